// Conversion of sub-subjects into project subjects or units and back: the code mappings,
// the checks in order, the rewritten lines against independent sums, and failures that
// leave every table as it was.
#include "ledger/LedgerTestSupport.h"

#include "app/CmdTarget.h"
#include "data/SysCsTab.h"
#include "platform/Prompt.h"
#include "split/CkConvert.h"
#include "split/CkConvertDlg.h"
#include "split/CkType.h"
#include "split/SplitSetupCommands.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

// The helpers write subjects, lines, projects and units straight into an empty year file. Results
// are then checked in three ways: sums compares totals per voucher and side before and after a
// conversion, dump compares whole tables around a failed one, and settings and rows read single
// values. The mappings take the code lengths from what LoadCodeStructure last loaded, not from an
// argument.
class CkConvertTest : public LedgerAppTest {
protected:
    // The code lengths sit in the object GetCkType returns, outside the fixture. They are read
    // again from the new year file, since an earlier test may have loaded others through
    // setLength.
    void SetUp() override
    {
        LedgerAppTest::SetUp();
        makeYearFile([](JetDb&) {});
        GetCkType()->LoadCodeStructure(db());
    }
    // An op of 0 is a plain subject and an op of a is a split one; k0 and k1 are then the category
    // digits of its projects, and dw 1 means by unit. CLAS is 1 for sub-subjects as well, so in
    // these tests the level shows in the dashes of the code.
    void subject(const char* code, const char16_t* name, const char* op = "0", const char* k0 = "", const char* k1 = "",
                 const char* dw = "")
    {
        db().Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) Values(?,?,1,?,'0','','',1,0,?,?,?)"_s,
                     {QString::fromLatin1(code), QString::fromUtf16(name), QString::fromLatin1(op),
                      QString::fromLatin1(k0), QString::fromLatin1(k1), QString::fromLatin1(dw)},
                     dbFailOnError);
    }
    // A ledger line; mk "4" is posted.
    void line(const char* code, const char* tt, const char* cer, int rn, int f, double my, double nu = 0,
              const char* mk = "4")
    {
        // tt is the month and goes into the date too, as the 15th. An empty cer with rn 0 makes an
        // opening line. The side is in f, 1 for debit and -1 for credit, and my stays positive.
        db().Execute(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(?,?,?,'摘要',?,?,?,?,?,?,'101','0','0')"_s,
                     {u"2007"_s + QString::fromLatin1(tt) + u"15"_s, QString::fromLatin1(cer), std::int64_t(rn),
                      QString::fromLatin1(code), std::int64_t(f), my, nu, QString::fromLatin1(mk), QString::fromLatin1(tt)},
                     dbFailOnError);
    }
    // A split line together with its share of the ledger line of the voucher and side.
    void splitLine(const char* code, const char* kno0, const char* kno1, const char* dw, const char* cer, int f, double my,
                   double nu = 0)
    {
        // Writes the PM row alone, fixed to February 15, posted and with JC 0. The caller adds the
        // P0 line with tt 02 and a matching total, or comparisons between the two books mean
        // nothing.
        db().Execute(u"Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,OPNO,LY,bz,JC) "
                     u"Values('20070215',?,1,'摘要',?,?,?,?,?,?,?,'4','02','101','0','0','0')"_s,
                     {QString::fromLatin1(cer), QString::fromLatin1(code), QString::fromLatin1(kno0),
                      QString::fromLatin1(kno1), QString::fromLatin1(dw), std::int64_t(f), my, nu},
                     dbFailOnError);
    }
    void project(const char* code, const char16_t* name = u"项")
    {
        db().Execute(u"Insert Into PRG(KNO,NA,UN) Values(?,?,'')"_s, {QString::fromLatin1(code), QString::fromUtf16(name)},
                     dbFailOnError);
    }
    void unit(const char* code, const char16_t* name = u"单位")
    {
        db().Execute(u"Insert Into CKDW(KNO,NA,Path) Values(?,?,'')"_s, {QString::fromLatin1(code), QString::fromUtf16(name)},
                     dbFailOnError);
    }
    void setLength(int key, int length)
    {
        // The old row goes first so that the key has one length, and the structure is loaded again
        // because the mappings use the loaded lengths, not the table.
        CSysCsTab table(&db());
        table.Delete(kCkCodeStructureCs, key);
        CSysCsTab row;
        row.Set(kCkCodeStructureCs, key, QString(), QString::number(length));
        table.Insert(row);
        GetCkType()->LoadCodeStructure(db());
    }
    // Every row of the five tables a conversion touches.
    QStringList dump()
    {
        QStringList out;
        for (const char* table : {"SUBT", "P0", "PM", "PRG", "CKDW"}) {
            QStringList rows;
            for (JetRecordset rs = db().OpenRecordset(u"Select * From "_s + QString::fromLatin1(table)); !rs.isEOF();
                 rs.moveNext()) {
                QStringList cells;
                for (int c = 0; c < rs.columnCount(); ++c)
                    cells << rs.getText(c);
                rows << cells.join(u'|');
            }
            // Sorted, because a table that was changed and rolled back need not return its rows in
            // the same order.
            rows.sort();
            out << QString::fromLatin1(table) + u':' + rows.join(u';');
        }
        return out;
    }
    // Amount and quantity per voucher and side of the lines a condition selects.
    QMap<QString, QString> sums(const QString& table, const QString& where)
    {
        // The key is month/voucher/side without the subject, so totals of the sub-subjects can be
        // compared with those of the parent afterwards, and P0 with PM. The fixed decimals, two
        // for amounts and four for quantities, keep the tail of a binary sum out of the text.
        QMap<QString, QString> out;
        for (JetRecordset rs = db().OpenRecordset(u"Select TT,CER,F,Sum(MY),Sum(NU) From "_s + table + u" Where "_s + where +
                                                  u" Group By TT,CER,F"_s);
             !rs.isEOF(); rs.moveNext())
            out[rs.getText(0) + u'/' + rs.getText(1) + u'/' + rs.getText(2)] =
                QString::number(rs.getDouble(3), 'f', 2) + u'/' + QString::number(rs.getDouble(4), 'f', 4);
        return out;
    }
    QString settings(const QString& code)
    {
        JetRecordset rs = db().OpenRecordset(u"Select OP,K0,K1,DW From SUBT Where KNO=?"_s, {code});
        return rs.isEOF() ? u"<none>"_s
                          : QStringList{rs.getText(0), rs.getText(1), rs.getText(2), rs.getText(3)}.join(u'|');
    }
    QStringList rows(const QString& sql) { return Column(db(), sql); }
};

// A project code is the category digit followed by the fields padded to the level lengths:
// 1801-3-12 in category 3 gives 3, 03 and 12, so 30312. The way back drops the digit and the
// leading zeros. A field wider than its level is refused, as 123 in a level of 2, and so is a
// subject code above 25 characters: the 21 of longParent plus -1-1 just fits, plus -1-12 does not.
TEST_F(CkConvertTest, CodeMappings)
{
    const QString longParent = u"1801-1001-2002-3003-4"_s;  // 21 characters
    const struct {
        const char* what;
        int unitLength;  // 0: the default
        std::function<bool(QString&)> map;
        QString code;
        QString expected;  // empty: refused
        QString message;
    } cases[] = {
        {"into project", 0, [](QString& c) { return SubjectCodeToProjectCode(c, u"1801"_s, 3); }, u"1801-3-12"_s,
         u"30312"_s, {}},
        {"back from project", 0, [](QString& c) { return ProjectCodeToSubjectCode(c, u"1801"_s, 3); }, u"30312"_s,
         u"1801-3-12"_s, {}},
        {"first field too long", 0, [](QString& c) { return SubjectCodeToProjectCode(c, u"1801"_s, 3); }, u"1801-123"_s,
         {}, u"根据会计科目1801-123的要求，第3项目的第1级的级长过小，请增加级长后再转换！"_s},
        {"second field too long", 0, [](QString& c) { return SubjectCodeToProjectCode(c, u"1801"_s, 3); },
         u"1801-1-123"_s, {}, u"根据会计科目1801-1-123的要求，第3项目的第2级的级长过小，请增加级长后再转换！"_s},
        {"no fourth level", 0, [](QString& c) { return SubjectCodeToProjectCode(c, u"1801"_s, 0); }, u"1801-1-2-3-4"_s,
         {}, u"根据会计科目1801-1-2-3-4的要求，第0项目的第4级的级长过小，请增加级长后再转换！"_s},
        {"into unit", 0, [](QString& c) { return SubjectCodeToUnitCode(c); }, u"1801-7"_s, u"007"_s, {}},
        {"unit at length 2", 2, [](QString& c) { return SubjectCodeToUnitCode(c); }, u"1801-99"_s, u"99"_s, {}},
        {"unit 100 at length 2", 2, [](QString& c) { return SubjectCodeToUnitCode(c); }, u"1801-100"_s, {}, {}},
        {"back from unit", 0, [](QString& c) { return UnitCodeToSubjectCode(c, u"1801"_s); }, u"007"_s, u"1801-7"_s, {}},
        {"25 characters", 0, [&](QString& c) { return ProjectCodeToSubjectCode(c, longParent, 3); }, u"30101"_s,
         longParent + u"-1-1"_s, {}},
        {"26 characters", 0, [&](QString& c) { return ProjectCodeToSubjectCode(c, longParent, 3); }, u"30112"_s, {},
         u"取消按项目核算后产生的会计科目"_s + longParent + u"-1-12代码过长！"_s},
        {"26 from a unit", 0, [&](QString& c) { return UnitCodeToSubjectCode(c, longParent + u"-1"_s); }, u"012"_s, {}, {}},
    };
    for (const auto& c : cases) {
        // Set anew for each case, so that length 2 does not reach the next one. At length 3 the
        // sub-subject 7 becomes 007; at length 2, 99 still fits and 100 does not.
        setLength(kCkUnitCodeLengthKey, c.unitLength ? c.unitLength : 3);
        PromptScript script;
        QString code = c.code;
        EXPECT_EQ(c.map(code), !c.expected.isEmpty()) << c.what;
        // A refused mapping leaves the code as it was passed in. The unit mappings refuse without
        // a message; ConvertSubSubjectsToUnits is where the subject gets named.
        EXPECT_EQ(code, c.expected.isEmpty() ? c.code : c.expected) << c.what;
        EXPECT_EQ(script.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.what;
    }
}

// 1801 has a quantity leaf 1801-1 with posted lines, a parent 1801-2 with leaves 1801-2-1
// (an unposted voucher shares a voucher with 1801-1) and 1801-2-3 (an opening line).
TEST_F(CkConvertTest, PlainSubSubjectsBecomeProjectsWithTheirLines)
{
    // 1801-1 has two debits in voucher 0001, 100.10 and 1.25, which must meet in one ledger line
    // of 101.35 with quantity 4 while PM keeps both. In voucher 0002 the credits 40 of 1801-1 and
    // 5 of 1801-2-1 meet as 45, though one is posted and the other is not.
    subject("1801", u"在建工程");
    subject("1801-1", u"一号楼");
    subject("1801-2", u"二期");
    subject("1801-2-1", u"道路");
    subject("1801-2-3", u"绿化");
    subject("1001", u"现金");
    line("1801-1", "01", "0001", 1, 1, 100.10, 2.5);
    line("1801-1", "01", "0001", 2, 1, 1.25, 1.5);
    line("1001", "01", "0001", 3, -1, 101.35);
    line("1801-1", "02", "0002", 1, -1, 40, 1);
    line("1801-2-1", "02", "0002", 2, 1, 15.5, 0, "0");
    line("1801-2-1", "02", "0002", 3, -1, 5, 0, "0");
    line("1001", "02", "0002", 4, 1, 29.5, 0, "0");
    line("1801-2-3", "01", "", 0, 1, 70);
    const QString subtree = u"KNO Like '1801-*'"_s;
    const auto before = sums(u"P0"_s, subtree);
    const auto others = sums(u"P0"_s, u"KNO='1001'"_s);
    // The signed total is 70 and not 0, as the opening line has no counterpart; what matters is
    // that it stays the same.
    const double trial = db().OpenRecordset(u"Select Sum(F*MY) From P0"_s).getDouble(0);

    PromptScript script;
    ASSERT_TRUE(ConvertSubSubjectsToProjects(u"1801"_s, 3, db()));
    EXPECT_EQ(script.messages(), QStringList{u"数据转换完毕！"_s});

    EXPECT_EQ(settings(u"1801"_s), u"a|3||"_s);
    EXPECT_TRUE(rows(u"Select KNO From SUBT Where KNO Like '1801-*'"_s).isEmpty());
    // Non-leaf sub-subjects become non-leaf project subjects.
    EXPECT_EQ(rows(u"Select KNO+':'+NA From PRG Order By KNO"_s),
              (QStringList{u"301:一号楼"_s, u"302:二期"_s, u"30201:道路"_s, u"30203:绿化"_s}));
    // Every line is a split line of 1801 on its project, quantities kept; per voucher and
    // side the ledger holds one line with the same totals as before and as the split lines.
    EXPECT_EQ(sums(u"P0"_s, u"KNO='1801'"_s), before);
    EXPECT_EQ(sums(u"PM"_s, u"KNO='1801' And JC='0'"_s), before);
    EXPECT_EQ(rows(u"Select Count(*) From P0 Where KNO='1801' And RN<>0"_s), QStringList{u"0"_s});
    // The order shows that RN is kept: 100.1 stands before 1.25, and 40 before 15.5 and 5, which
    // sorting by MY alone would turn round. The marks stay with their lines.
    EXPECT_EQ(rows(u"Select KNO0+'|'+Trim(Str(F*MY))+'|'+Trim(Str(F*NU))+'|'+MK From PM Order By TT,CER,RN,MY"_s),
              (QStringList{u"30203|70|0|4"_s, u"301|100.1|2.5|4"_s, u"301|1.25|1.5|4"_s, u"301|-40|-1|4"_s,
                           u"30201|15.5|0|0"_s, u"30201|-5|0|0"_s}));
    EXPECT_EQ(rows(u"Select Count(*) From PM Where KNO1<>'' Or DW<>''"_s), QStringList{u"0"_s});
    EXPECT_EQ(sums(u"P0"_s, u"KNO='1001'"_s), others);
    EXPECT_NEAR(db().OpenRecordset(u"Select Sum(F*MY) From P0"_s).getDouble(0), trial, 1e-9);
}

TEST_F(CkConvertTest, SplitLeavesAreMergedIntoTheNewDimension)
{
    // The leaves are split already, so the new project joins what they have, and the lower
    // category takes the first place. Category 2 pushes 5 to the second, so 1801-1 with 501
    // becomes 201/501; category 4 goes behind an existing 1 and gives 101/401. A unit stays in its
    // own column.
    const struct {
        const char* what;
        const char* k0;  // the leaves' split
        const char* k1;
        const char* dw;
        int category;
        const char* settings;  // of S afterwards
        const char* lines;     // KNO0/KNO1/DW of the two lines afterwards
    } cases[] = {
        // A project of a higher category moves to the second place.
        {"category 5 into 2", "5", "", "", 2, "a|2|5|", "201/501/,202/502/"},
        {"category 1 into 4", "1", "", "", 4, "a|1|4|", "101/401/,102/402/"},
        {"unit only into 0", "", "", "1", 0, "a|0||1", "001//001,002//002"},
    };
    for (const auto& c : cases) {
        // One year file serves all cases. PRG is emptied too, as a conversion adds projects to it.
        db().Execute(u"Delete From SUBT"_s, dbFailOnError);
        db().Execute(u"Delete From P0"_s, dbFailOnError);
        db().Execute(u"Delete From PM"_s, dbFailOnError);
        db().Execute(u"Delete From PRG"_s, dbFailOnError);
        subject("1801", u"在建工程");
        subject("1801-1", u"甲", "a", c.k0, c.k1, c.dw);
        subject("1801-2", u"乙", "a", c.k0, c.k1, c.dw);
        const bool byUnit = *c.dw != 0;
        // Gives the leaves' own project codes, such as 501 and 502 for category 5. For a split by
        // unit they stay empty, and the units 001 and 002 tell the lines apart.
        const QByteArray first = byUnit ? QByteArray() : QByteArray(c.k0) + "01";
        const QByteArray second = byUnit ? QByteArray() : QByteArray(c.k0) + "02";
        splitLine("1801-1", first.constData(), "", byUnit ? "001" : "", "0003", 1, 30, 3);
        splitLine("1801-2", second.constData(), "", byUnit ? "002" : "", "0003", 1, 12);
        line("1801-1", "02", "0003", 1, 1, 30, 3);
        line("1801-2", "02", "0003", 2, 1, 12);
        const auto before = sums(u"P0"_s, u"KNO Like '1801-*'"_s);

        PromptScript script;
        ASSERT_TRUE(ConvertSubSubjectsToProjects(u"1801"_s, c.category, db())) << c.what;
        EXPECT_EQ(settings(u"1801"_s), QString::fromLatin1(c.settings)) << c.what;
        EXPECT_EQ(rows(u"Select KNO0+'/'+KNO1+'/'+DW From PM Where KNO='1801' Order By MY Desc"_s).join(u','),
                  QString::fromLatin1(c.lines))
            << c.what;
        EXPECT_EQ(sums(u"P0"_s, u"KNO='1801'"_s), before) << c.what;
        EXPECT_EQ(rows(u"Select Sum(NU) From PM"_s), QStringList{u"3"_s}) << c.what;
    }
}

TEST_F(CkConvertTest, UnitsAndBackAgain)
{
    subject("1131", u"应收账款");
    subject("1131-1", u"东厂");
    subject("1131-2", u"西厂");
    subject("1131-12", u"北厂");
    unit("002", u"原有西厂");
    line("1131-1", "01", "0001", 1, 1, 10);
    line("1131-2", "01", "0001", 2, 1, 20.25, 4);
    line("1131-12", "01", "0001", 3, -1, 5);
    line("1131-12", "03", "0004", 1, 1, 8, 0, "0");
    line("1131-1", "01", "", 0, 1, 100);
    // The snapshot holds row number, mark and subject code. It must come back unchanged after both
    // conversions, so these have to survive in PM while the ledger lines of a voucher and side are
    // merged.
    const auto lines = rows(u"Select TT+CER+'|'+Trim(Str(RN))+'|'+Trim(Str(F*MY))+'|'+Trim(Str(NU))+'|'+MK+'|'+KNO "
                            u"From P0 Order By TT,CER,RN"_s);
    const auto before = sums(u"P0"_s, u"KNO Like '1131-*'"_s);

    {
        PromptScript script;
        ASSERT_TRUE(ConvertSubSubjectsToUnits(u"1131"_s, db()));
    }
    EXPECT_EQ(settings(u"1131"_s), u"a|||1"_s);
    // A unit that exists keeps its name.
    EXPECT_EQ(rows(u"Select KNO+':'+NA From CKDW Order By KNO"_s),
              (QStringList{u"001:东厂"_s, u"002:原有西厂"_s, u"012:北厂"_s}));
    EXPECT_EQ(sums(u"P0"_s, u"KNO='1131'"_s), before);
    EXPECT_EQ(sums(u"PM"_s, u"KNO='1131'"_s), before);
    EXPECT_EQ(rows(u"Select DW From PM Where MY=5"_s), QStringList{u"012"_s});

    // Undoing the only dimension gives plain sub-subjects numbered as the units, one ledger
    // line per former split line, and no split line of the subject.
    {
        PromptScript script;
        // The second argument picks the dimension to undo: 0 the first project, 1 the second, 2
        // the unit.
        ASSERT_TRUE(RevertSplitToSubSubjects(u"1131"_s, 2, db()));
        EXPECT_EQ(script.messages(), QStringList{u"数据转换完毕！"_s});
    }
    EXPECT_EQ(settings(u"1131"_s), u"0|||"_s);
    // The names come from the units, so 1131-2 returns as 原有西厂 and not under its former name. CLAS
    // is now 2, the level of the new code, and text order puts 1131-12 before 1131-2.
    EXPECT_EQ(rows(u"Select KNO+':'+NA+':'+OP+':'+Trim(Str(CLAS)) From SUBT Where KNO Like '1131-*' Order By KNO"_s),
              (QStringList{u"1131-1:东厂:0:2"_s, u"1131-12:北厂:0:2"_s, u"1131-2:原有西厂:0:2"_s}));
    EXPECT_EQ(rows(u"Select Count(*) From PM"_s), QStringList{u"0"_s});
    EXPECT_EQ(rows(u"Select TT+CER+'|'+Trim(Str(RN))+'|'+Trim(Str(F*MY))+'|'+Trim(Str(NU))+'|'+MK+'|'+KNO "
                   u"From P0 Order By TT,CER,RN"_s),
              lines);
}

TEST_F(CkConvertTest, UndoOfOneOfTwoProjects)
{
    subject("5001", u"生产成本", "a", "1", "2", "");
    project("101", u"甲产品");
    project("102", u"乙产品");
    project("201", u"一车间");
    project("202", u"二车间");
    // Undoing the first project turns 101 into 5001-1 and 102 into 5001-2, and the category 2
    // codes move from KNO1 to KNO0. In the ledger the debits 40 and 2.5 of 101 join as 42.5 with
    // quantity 1 on 5001-1, and the credit 7 of 102 goes to 5001-2.
    splitLine("5001", "101", "201", "", "0005", 1, 40);
    splitLine("5001", "101", "202", "", "0005", 1, 2.5, 1);
    splitLine("5001", "102", "201", "", "0005", -1, 7);
    line("5001", "02", "0005", 1, 1, 42.5, 1);
    line("5001", "02", "0005", 2, -1, 7);

    {
        PromptScript script;
        ASSERT_TRUE(RevertSplitToSubSubjects(u"5001"_s, 0, db()));
    }
    // The new sub-subjects are split by the former second project, now the first.
    EXPECT_EQ(settings(u"5001"_s), u"0|||"_s);
    EXPECT_EQ(settings(u"5001-1"_s), u"a|2||"_s);
    EXPECT_EQ(settings(u"5001-2"_s), u"a|2||"_s);
    EXPECT_EQ(rows(u"Select KNO+'|'+KNO0+'|'+KNO1+'|'+Trim(Str(F*MY)) From PM Order By MY"_s),
              (QStringList{u"5001-1|202||2.5"_s, u"5001-2|201||-7"_s, u"5001-1|201||40"_s}));
    EXPECT_EQ(rows(u"Select KNO+'|'+Trim(Str(F*MY))+'|'+Trim(Str(NU)) From P0 Order By KNO,F"_s),
              (QStringList{u"5001-1|42.5|1"_s, u"5001-2|-7|0"_s}));
}

// All cases share one set of books, which works because a refusal must leave no trace; dump is
// taken anew before each to prove it. The order of the checks matters for 1806: with category 0
// its leaves, split by 1 and by 2, disagree, but with category 1 the clash with the first leaf is
// reported instead.
TEST_F(CkConvertTest, RefusalsChangeNothing)
{
    subject("1801", u"无子目");
    subject("1802", u"两级");
    subject("1802-1", u"甲");
    subject("1802-1-1", u"甲一");
    subject("1803", u"作它用");
    subject("1803-1", u"甲", "1");
    subject("1804", u"长号");
    subject("1804-123", u"甲");
    subject("1805", u"混合");
    subject("1805-1", u"甲");
    subject("1805-2", u"乙", "a", "1");
    subject("1806", u"不一致");
    subject("1806-1", u"甲", "a", "1");
    subject("1806-2", u"乙", "a", "2");
    subject("1807", u"两项目");
    subject("1807-1", u"甲", "a", "1", "2");
    subject("1808", u"按单位");
    subject("1808-1", u"甲", "a", "", "", "1");
    subject("1809", u"已有项目");
    subject("1809-1", u"甲");
    // The line makes 1809-1 a leaf in use. In category 4 it would become 401, which has the child
    // 40101 below, and a project with children may not hold lines.
    line("1809-1", "01", "0001", 1, 1, 5);
    project("401");
    project("40101");
    subject("1810", u"按项目", "a", "4");
    subject("1811", u"单位码");
    subject("1811-1000", u"甲");
    const QString longSubject = u"1000000000000000000000"_s;  // 22 characters
    subject("1000000000000000000000", u"长科目", "a", "4");

    const struct {
        const char* what;
        std::function<bool()> run;
        QString message;
    } cases[] = {
        {"no sub-subjects", [&] { return ConvertSubSubjectsToProjects(u"1801"_s, 0, db()); }, u"该会计科目无子目！"_s},
        {"no children for units", [&] { return ConvertSubSubjectsToUnits(u"1801"_s, db()); }, u"该会计科目无子目！"_s},
        {"two levels into units", [&] { return ConvertSubSubjectsToUnits(u"1802"_s, db()); },
         u"能单位化核算的会计科目应只有一级子目！"_s},
        {"used elsewhere", [&] { return ConvertSubSubjectsToProjects(u"1803"_s, 0, db()); }, u"该会计科目有的子目已作它用！"_s},
        {"level too short", [&] { return ConvertSubSubjectsToProjects(u"1804"_s, 0, db()); },
         u"根据会计科目1804-123的要求，第0项目的第1级的级长过小，请增加级长后再转换！"_s},
        {"mixed leaves", [&] { return ConvertSubSubjectsToProjects(u"1805"_s, 0, db()); },
         u"会计科目1805的最低级子目不全是普通科目、或不全是分项目单位核算的科目！"_s},
        {"different categories", [&] { return ConvertSubSubjectsToProjects(u"1806"_s, 0, db()); },
         u"会计科目1806-2的项目类型、或核算模式与其它不一致！"_s},
        {"two projects already", [&] { return ConvertSubSubjectsToProjects(u"1807"_s, 0, db()); },
         u"会计科目1807-1不能再按项目核算！"_s},
        {"same category", [&] { return ConvertSubSubjectsToProjects(u"1806"_s, 1, db()); },
         u"所选项目类别号不能与当前科目已有的项目类别号重复！"_s},
        {"already by unit", [&] { return ConvertSubSubjectsToUnits(u"1808"_s, db()); }, u"会计科目1808-1已经按单位核算！"_s},
        {"used leaf onto a parent project", [&] { return ConvertSubSubjectsToProjects(u"1809"_s, 4, db()); },
         u"会计科目1809-1已按项目核算或是在使用最低级明细科目，\n但转换后的项目科目01非最低级明细科目！"_s},
        {"unit code too short", [&] { return ConvertSubSubjectsToUnits(u"1811"_s, db()); },
         u"由于单位码长太小，会计科目1811-1000无法单位化！"_s},
        {"not split", [&] { return RevertSplitToSubSubjects(u"1801"_s, 0, db()); }, u"该科目并没有按项目、单位核算！"_s},
        {"not by unit", [&] { return RevertSplitToSubSubjects(u"1810"_s, 2, db()); }, u"该科目并没有按单位核算！"_s},
        {"no second project", [&] { return RevertSplitToSubSubjects(u"1810"_s, 1, db()); }, u"该科目并没有按第2项目核算！"_s},
        // 401 gives 24 characters, 40101 26.
        {"undo too long", [&] { return RevertSplitToSubSubjects(longSubject, 0, db()); },
         u"取消按项目核算后产生的会计科目"_s + longSubject + u"-1-1代码过长！"_s},
    };
    for (const auto& c : cases) {
        const QStringList before = dump();
        PromptScript script;
        EXPECT_FALSE(c.run()) << c.what;
        EXPECT_EQ(script.messages(), QStringList{c.message}) << c.what;
        EXPECT_EQ(dump(), before) << c.what;
    }
}

// The last statement of a run fails: every table is as it was before the run.
TEST_F(CkConvertTest, AFailureAtTheLastStatementUndoesTheRun)
{
    subject("1801", u"在建工程");
    subject("1801-1", u"甲");
    subject("1801-2", u"乙");
    line("1801-1", "01", "0001", 1, 1, 10, 1);
    line("1801-2", "01", "0001", 2, -1, 10);
    subject("1901", u"分单位", "a", "", "", "1");
    unit("001");
    unit("002");
    splitLine("1901", "", "", "001", "0002", 1, 3);
    splitLine("1901", "", "", "002", "0002", 1, 4);
    line("1901", "02", "0002", 1, 1, 7);

    // The triggers aim at the end of the work: the conversions write the ledger lines of 1801
    // last, and the undo deletes the split lines last. The other tables have been changed by then,
    // so a change that was not undone would show in the dump.
    const struct {
        const char* what;
        const char* trigger;  // fails the run's last statement
        std::function<bool()> run;
    } cases[] = {
        {"into projects", "BEFORE INSERT ON P0 WHEN NEW.KNO='1801'",
         [&] { return ConvertSubSubjectsToProjects(u"1801"_s, 0, db()); }},
        {"into units", "BEFORE INSERT ON P0 WHEN NEW.KNO='1801'", [&] { return ConvertSubSubjectsToUnits(u"1801"_s, db()); }},
        {"undo", "BEFORE DELETE ON PM", [&] { return RevertSplitToSubSubjects(u"1901"_s, 2, db()); }},
    };
    for (const auto& c : cases) {
        // Dropped again at the end of the pass; left standing, the trigger would block the
        // creation of the next one, which has the same name, and the good runs below.
        db().ExecuteNative(u"CREATE TRIGGER injected "_s + QString::fromLatin1(c.trigger) +
                           u" BEGIN SELECT RAISE(ABORT,'injected'); END"_s);
        const QStringList before = dump();
        PromptScript script;
        EXPECT_FALSE(c.run()) << c.what;
        ASSERT_EQ(script.messages().size(), 1) << c.what;
        EXPECT_TRUE(script.messages().first().endsWith(u"数据不符合数据表的要求！"_s)) << c.what;
        EXPECT_EQ(dump(), before) << c.what;
        db().ExecuteNative(u"DROP TRIGGER injected"_s);
    }
    // Without the failure the same runs go through.
    PromptScript script;
    EXPECT_TRUE(ConvertSubSubjectsToUnits(u"1801"_s, db()));
    EXPECT_TRUE(RevertSplitToSubSubjects(u"1901"_s, 2, db()));
}

} // namespace

namespace {

// Commands 43811 and 43812 open dialog 961, which runs a conversion and stays open.
TEST_F(CkConvertTest, TheDialogRunsConversionsAndStaysOpen)
{
    subject("1801", u"在建工程");
    subject("1801-1", u"甲");
    line("1801-1", "01", "0001", 1, 1, 10);
    app.GetYearFile().m_strOperatorNo = u"007"_s;
    // Without rights both commands are still recognised but disabled; with 0140 they are enabled.
    // The granting string comes last, and the commands sent further down run under it.
    for (const char* rights : {"", "0140"}) {
        app.GetYearFile().m_strRights = QString::fromLatin1(rights);
        for (int id : {ID_SPLIT_CONVERT, ID_SPLIT_REVERT}) {
            CCmdUI ui(id);
            EXPECT_TRUE(OnSplitSetupCommand(id, &ui));
            EXPECT_EQ(ui.m_bEnabled, *rights != 0) << id << rights;
        }
    }
    QStringList shownNames, kinds;
    bool kindEnabledByUnit = true;
    // The handlers serve the dialogs in the order these open, the first for the conversion and the
    // second for the undo. They gather values in the captured lists, which are checked after both
    // dialogs are done.
    VkModalScript modal;
    modal.then([&](CVkDlg& dialog) {
        auto* account = dialog.GetDlgItemAs<QLineEdit>(CCkConvertDlg::IDC_ACCOUNT);
        auto* kind = dialog.GetDlgItemAs<QComboBox>(CCkConvertDlg::IDC_KIND);
        for (int i = 0; i < kind->count(); ++i)
            kinds << kind->itemText(i);
        account->setText(u"1801-9"_s);
        shownNames << dialog.GetDlgItemAs<QLineEdit>(CCkConvertDlg::IDC_NAME)->text();
        dialog.SendCommand(IDOK);  // no such subject
        account->setText(u"1801"_s);
        shownNames << dialog.GetDlgItemAs<QLineEdit>(CCkConvertDlg::IDC_NAME)->text();
        // The list of categories belongs to the split by project, so choosing the unit disables
        // it. Back on the project, index 2 is category 2, as the list starts at 0.
        dialog.GetDlgItemAs<QRadioButton>(CCkConvertDlg::IDC_BY_UNIT)->setChecked(true);
        kindEnabledByUnit = kind->isEnabled();
        dialog.GetDlgItemAs<QRadioButton>(CCkConvertDlg::IDC_BY_PROJECT)->setChecked(true);
        kind->setCurrentIndex(2);
        dialog.SendCommand(IDOK);
        shownNames << dialog.GetDlgItemAs<QLineEdit>(CCkConvertDlg::IDC_NAME)->text();
    });
    modal.then([&](CVkDlg& dialog) {
        // Nothing is chosen besides the account, so the undo runs with the dialog's initial
        // choice. That has to be the first project: 1801 has no other dimension, and another
        // choice would be refused.
        dialog.GetDlgItemAs<QLineEdit>(CCkConvertDlg::IDC_ACCOUNT)->setText(u"1801"_s);
        dialog.SendCommand(IDOK);
    });
    PromptScript script;
    EXPECT_TRUE(app.OnCmdMsg(ID_SPLIT_CONVERT, nullptr));
    EXPECT_TRUE(app.OnCmdMsg(ID_SPLIT_REVERT, nullptr));
    ASSERT_EQ(modal.shown().size(), 2u);
    EXPECT_EQ(modal.shown()[0].templateId, 961u);
    EXPECT_EQ(modal.shown()[0].caption, u"将会计科目的子目项目化或单位化 ..."_s);
    EXPECT_TRUE(modal.shown()[0].leftOpen);
    EXPECT_EQ(modal.shown()[1].caption, u"撤销会计科目的分项目、单位核算模式 ..."_s);
    EXPECT_TRUE(modal.shown()[1].leftOpen);
    EXPECT_EQ(kinds.size(), 10);
    EXPECT_EQ(kinds.value(2), u"2"_s);
    EXPECT_FALSE(kindEnabledByUnit);
    // A plain subject shows its own name, a split one its full name.
    EXPECT_EQ(shownNames, (QStringList{QString(), u"在建工程"_s, u"在建工程"_s}));
    EXPECT_EQ(script.messages(), (QStringList{u"应指定一个存在的会计科目！"_s, u"数据转换完毕！"_s, u"数据转换完毕！"_s}));
    // Converted into category 2 and back.
    EXPECT_EQ(rows(u"Select KNO From PRG"_s), QStringList{u"201"_s});
    // The undo leaves the project 201 in PRG, but the subject is plain again and its line is back
    // on 1801-1.
    EXPECT_EQ(settings(u"1801"_s), u"0|||"_s);
    EXPECT_EQ(rows(u"Select KNO+'|'+Trim(Str(MY)) From P0"_s), QStringList{u"1801-1|10"_s});
}

} // namespace
