/*
 * Evaluates report formulas as text and compares the result, error number and type code with fixed
 * expectations. The fixture gives the calculator a 3 by 3 default report, a current cell and the
 * default variables, and names that report inside the year file, so a formula can draw on cells,
 * on the report's path and on the database. A second year file built on the spot serves the
 * formulas that reach back a year, and the last test pins the default variables by position.
 */
#include "ReportFixture.h"

#include "data/NumberText.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

class BbFunctionsTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        CBbDataType().GetTemplateVariables(e.m_varTab);
        // Cells are listed row by row, so column A holds 1, 2, 3 and column B "1,234.50",
        // "1234.50" and an empty cell. The path names sub-table 3 of report 5, which the dir() and
        // # cases take apart.
        e.EditDefaultReport().Set(yearFile() + u"\\5\\3"_s, 3, 3,
                              {u"1"_s, u"1,234.50"_s, u"x"_s, u"2"_s, u"1234.50"_s, QString(), u"3"_s, QString(), QString()});
        // Column and row count from 0: 1 and 1 mean cell B2, hence #u gives B2 and col()+row()*10
        // gives 2+2*10=22.
        e.m_nCurCol = 1;
        e.m_nCurRow = 1;
        exec(u"Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(5,'','资产负债表','')"_s);
    }
    CCaculateChild e;
};

TEST_F(BbFunctionsTest, TheFunctionsAndVariablesOnASubTableOfTheYearFile)
{
    // Type 4 goes with numbers and 5 with text; 0 marks the failing formulas, whose type is not
    // compared. With get(#v)>1 the sum takes 2, 3 and twice 1234.5, which makes 2474.
    const struct {
        QString formula;
        QString result;
        int type;
    } cases[] = {
        {u"sum(A1:A3)"_s, u"6.000000"_s, 4},
        {u"sum(A3:A1)"_s, u"6.000000"_s, 4},
        {u"sum(A1:A9)"_s, u"6.000000"_s, 4},
        {u"sum(A1:A3,\"\")"_s, u"6.000000"_s, 4},
        {u"sum(A1:A3;B1:B2)"_s, u"2475.000000"_s, 4},  // "1,234.50" adds 1234.5
        {u"count(A1:C3)"_s, u"9.000000"_s, 4},
        {u"count(A1:C3,,#k)"_s, u"3.000000"_s, 4},
        {u"sum(A1:C3,,get(#v)>1)"_s, u"2474.000000"_s, 4},
        {u"get(B2)"_s, u"1234.5"_s, 4},
        {u"get(B1)"_s, u"1,234.50"_s, 5},
        {u"get(A1:B2)"_s, u"error -200"_s, 0},
        {u"get(A1;B1)"_s, u"error -200"_s, 0},
        {u"get(D1)"_s, u"error -200"_s, 0},
        {u"get(A1,a;b)"_s, u"error -203"_s, 0},
        {u"char(27)"_s, u"AA"_s, 5},
        {u"char(1)"_s, u"A"_s, 5},
        {u"char(\"1\")"_s, u"error -14"_s, 0},
        {u"col()+row()*10"_s, u"22"_s, 4},
        {u"#u"_s, u"B2"_s, 5},
        {u"#t"_s, u"1234.5"_s, 4},
        {u"dir()"_s, yearFile() + u"\\5\\3"_s, 5},
        {u"dir(1)"_s, yearFile() + u"/5"_s, 5},
        {u"dir(2)"_s, yearFile(), 5},
        {u"dirt()"_s, u"3"_s, 5},
        {u"#y"_s, u"3"_s, 4},
        {u"#h"_s, u"5"_s, 4},
        {u"#n"_s, u"2007"_s, 4},
        {u"#m"_s, u"31"_s, 4},
        {u"#jc"_s, u"1"_s, 4},
        {u"#y1"_s, u"1:3"_s, 5},
        {u"bbna()"_s, u"资产负债表"_s, 5},
        {u"bbna(\"a.QRX\")"_s, u"error -202"_s, 0},
        {u"page()"_s, QString(QChar(0x14)), 5},
        {u"totalpage()"_s, QString(QChar(0x15)), 5},
        {u"row(1)"_s, u"error -12"_s, 0},
        {u"Dir()"_s, u"error -7"_s, 0},
    };
    for (const auto& c : cases) {
        int type = 0;
        EXPECT_EQ(Eval(e, c.formula, &type), c.result) << c.formula.toStdString();
        if (c.type) {
            EXPECT_EQ(type, c.type) << c.formula.toStdString();
        }
    }

    // Without a default report sum fails; a deeper sub-table has its level; a sub-table file's
    // name is no number.
    CCaculateChild none;
    EXPECT_EQ(Eval(none, u"sum(A1)"_s), u"error -201"_s);
    CCaculateChild deeper;
    CBbDataType().GetTemplateVariables(deeper.m_varTab);
    deeper.EditDefaultReport().Set(yearFile() + u"\\5\\3\\1"_s, 1, 1, {QString()});
    EXPECT_EQ(Eval(deeper, u"#jc"_s), u"2"_s);
    CCaculateChild file;
    file.EditDefaultReport().Set(u"/r/x.QRS"_s, 1, 1, {QString()});
    EXPECT_EQ(Eval(file, u"dirn()"_s), u"error -14"_s);
}

TEST_F(BbFunctionsTest, LastYearsFileAndTableOnThisSystemsPaths)
{
    JetDb last;
    last.Create(folders.path(u"2006.rwd"_s));
    app.CreateSystemTables(last);
    app.InsertSystemDefaults(last, 2006);
    last.Execute(u"Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values('1001','现金',1,'','','',0,0)"_s,
                 dbFailOnError);
    last.Execute(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                 "Values('20060315','0001',1,'收款','1001',1,123.45,0,'4','03','101','0','0')"_s,
                 dbFailOnError);
    CVkbbData sub = Model(2, 1, {u"7"_s, u"8"_s}, 3);
    ASSERT_TRUE(sub.SaveToDb(5, u"3"_s, false, last));
    // Closed before evaluating, so the formulas have to reach the 2006 file through its path.
    last.Close();

    // The year file's name stands in the path like a folder and ".." steps back out of it; the two
    // evaluations below need that path to open as a file even so.
    EXPECT_EQ(Eval(e, u"#z1"_s), yearFile() + u"\\..\\2006.rwd"_s);
    EXPECT_EQ(Eval(e, u"fj(1001,3,#z1)"_s), u"123.45"_s);
    EXPECT_EQ(Eval(e, u"get(B1,#d1)"_s), u"8"_s);
}

TEST(BbDefaultVariables, TheTwentyFiveInTheirOrder)
{
    CVkVarTab table;
    CBbDataType().GetTemplateVariables(table);
    QStringList names;
    for (const CVkVar& v : table.vars)
        names << v.strName;
    EXPECT_EQ(names.join(u' '), u"#z #z1 #z2 #d #d1 #c #r #n #y #h #m #ymd #ym #u #t #tc #tr #sr #sc #v #k #y1 #y2 #ty #jc"_s);
    EXPECT_EQ(table.vars[1].strFormula, u"zw()+\"\\..\\\"+str(#n-1)+right(zw(),4)"_s);
    // Position 14 is #t, stored with type 100 although evaluating it on B2 gives a number of type
    // 4.
    EXPECT_EQ(table.vars[14].nType, 100);
}

} // namespace
