/*
 * Tests copying rows between two database files, first table by table and then for a whole file.
 * The fixture adds a second database, target, with the ledger tables; tests write rows to db, copy
 * them with CopyTableRows and compare the target's content as one line of text. Failures of a
 * single table arrive as JetError, while CopyDatabaseTables takes file paths and returns a
 * message, empty on success. Progress is observed through a label and its parent window.
 */
#include "data/TableCopy.h"
#include "data/VkDbset.h"
#include "platform/DatabaseErrorReason.h"
#include "support/JetFixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QTimerEvent>

namespace {

class TableCopyTest : public JetFileTest {
protected:
    void SetUp() override
    {
        // The base class has to go first, since it prepares the folder in which the target file is
        // created.
        JetFileTest::SetUp();
        target.Create(dir.file(QStringLiteral("2008.rwd")));
        for (const char* ddl : kLedgerTables)
            target.Execute(QString::fromUtf8(ddl), dbFailOnError);
    }
    // Joins columns with commas and rows with bars, as in 01,a|02,b. Nulls are spelled out, so a
    // Null that turned into an empty text shows up in the comparison.
    QString targetRows(const QString& sql)
    {
        QStringList out;
        for (JetRecordset rs = target.OpenRecordset(sql); !rs.isEOF(); rs.moveNext()) {
            QStringList cols;
            for (int c = 0; c < rs.columnCount(); ++c)
                cols << (rs.isNull(c) ? QStringLiteral("<null>") : rs.getText(c));
            out << cols.join(QLatin1Char(','));
        }
        return out.join(QLatin1Char('|'));
    }

    JetDb target;
};

// Counts the timer events a progress window's parent gets.
class TickCounter : public QWidget {
public:
    int ticks = 0;

protected:
    // Progress arrives as timer events with id 0, an id that Qt does not give to a running timer,
    // so events of real timers are not counted.
    void timerEvent(QTimerEvent* e) override { ticks += e->timerId() == 0; }
};

TEST_F(TableCopyTest, CopiesEveryValueExactly)
{
    exec({"Insert Into WBR(WNO,T,MY1,MY2) Values('01','20070101',1,6.8346123456789)",
          "Insert Into CerCls(CNO,NA) Values('A','it''s 现金  ')"});
    exec(QStringLiteral("Insert Into WBR(WNO,T,MY1) Values('02','20070101',0.1)"));
    CopyTableRows(db, target, QStringLiteral("Wbr"));
    CopyTableRows(db, target, QStringLiteral("CERCLS"));
    EXPECT_EQ(targetRows(QStringLiteral("Select WNO,T,MY1,MY2 From WBR Order By WNO")),
              QStringLiteral("01,20070101,1,6.8346123456789|02,20070101,0.1,<null>"));
    // Compared without tolerance: the number must arrive with all its digits, not rounded on a way
    // through text.
    EXPECT_EQ(ExecScalarDouble(target, QStringLiteral("Select Sum(MY2) From WBR")), 6.8346123456789);
    // The bar marks where the text ends, showing that the two blanks stored after 现金 are not part
    // of the value read.
    EXPECT_EQ(targetRows(QStringLiteral("Select NA+'|' From CerCls")), QStringLiteral("it's 现金|"));
}

TEST_F(TableCopyTest, KeysSkipRowsTheDestinationHolds)
{
    exec({"Insert Into WBT(WNO,NA,HO) Values('01','美元','')", "Insert Into WBT(WNO,NA,HO) Values('02','日元','')"});
    // Key 01 is already in the target under another name, which must survive the copy.
    target.Execute(QStringLiteral("Insert Into WBT(WNO,NA,HO) Values('01','自己的','')"), dbFailOnError);
    TickCounter dialog;
    QLabel* label = new QLabel(&dialog);
    CopyTableRows(db, target, QStringLiteral("Wbt"), label, {QStringLiteral("WNo")});
    EXPECT_EQ(targetRows(QStringLiteral("Select WNO,NA From WBT Order By WNO")), QStringLiteral("01,自己的|02,日元"));
    // Two source rows give two ticks although one row was added: skipped rows count as progress
    // too.
    EXPECT_EQ(dialog.ticks, 2);
    EXPECT_EQ(label->text(), QStringLiteral("02  "));
    // A key naming no column leaves the key check malformed: that is the caller's error.
    EXPECT_THROW(CopyTableRows(db, target, QStringLiteral("Wbt"), nullptr, {QStringLiteral("NoSuchKey")}), JetError);
}

// A row whose key columns are partly empty is found again by its key: copying twice (a year-end
// carried again) adds nothing.
TEST_F(TableCopyTest, AnEmptyKeyColumnIsAKeyValueToo)
{
    // The first row has Null in T. In SQL, T = Null is not true even for Null, so a plain
    // comparison would miss the row on the second pass and add it again.
    exec({"Insert Into WBR(WNO,MY1) Values('01',1)", "Insert Into WBR(WNO,T,MY1) Values('01','20070101',2)"});
    for (int pass = 0; pass < 2; ++pass)
        CopyTableRows(db, target, QStringLiteral("Wbr"), nullptr, {QStringLiteral("WNo"), QStringLiteral("T")});
    EXPECT_EQ(targetRows(QStringLiteral("Select WNO,T,MY1 From WBR Order By MY1")),
              QStringLiteral("01,<null>,1|01,20070101,2"));
}

TEST_F(TableCopyTest, RefusedTablesCopyNothing)
{
    TickCounter dialog;
    QLabel* label = new QLabel(QStringLiteral("untouched"), &dialog);
    // The source table is empty, so the call ends before it touches the label or reports progress.
    CopyTableRows(db, target, QStringLiteral("CERCLS"), label, {QStringLiteral("CNO")});  // no rows
    EXPECT_EQ(dialog.ticks, 0);
    EXPECT_EQ(label->text(), QStringLiteral("untouched"));

    exec(QStringLiteral("Create Table OnlyHere(A Long)"));
    // The target's S holds 2 characters and the source's 10. The row with ok fits, while too long,
    // with 8, does not; the count of 0 further down shows that the fitting row was taken back as
    // well.
    target.Execute(QStringLiteral("Create Table Narrow(A Long, S Char(2))"), dbFailOnError);
    exec(QStringLiteral("Create Table Narrow(A Long, S Char(10))"));
    exec({"Insert Into Narrow(A,S) Values(1,'ok')", "Insert Into Narrow(A,S) Values(2,'too long')"});
    // Each refusal is raised with what failed, for the caller to name (a busy file to try
    // again); a row the destination refuses undoes the whole table, not only that row.
    const struct {
        const char* table;
        JetErrorClass kind;
        const char* told;
    } refusals[] = {
        {"OnlyHere", JetErrorClass::MissingObject, "数据文件中没有表“OnlyHere”！"},
        {"Narrow", JetErrorClass::Constraint, "数据超出了字段的长度！"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.table);
        try {
            CopyTableRows(db, target, QString::fromUtf8(r.table));
            // Reached when no error was raised, which fails the test.
            ADD_FAILURE() << "copied";
        } catch (const JetError& error) {
            EXPECT_EQ(error.kind(), r.kind);
            EXPECT_EQ(DatabaseErrorReason(error), QString::fromUtf8(r.told));
        }
    }
    EXPECT_EQ(targetRows(QStringLiteral("Select Count(*) From Narrow")), QStringLiteral("0"));
    // No transaction may stay open after a refusal, or later work would run inside it.
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
}

// Dates, memos, yes/no, currency and single numbers and Nulls of every kind are copied as they
// stand, into a table of another database made from the source's own definition.
TEST_F(TableCopyTest, EveryKindOfColumnIsCopiedAsItStands)
{
    exec(QStringLiteral("Create Table 备注(KNO Char(25), 说明 Char(100), D DateTime, M Memo, Y Bit, C Currency, F Single)"));
    exec(QStringLiteral("Create Index 备注 On 备注(KNO,D)"));
    // std::monostate stands for Null. D gets a date as text in one row and a plain number in the
    // other, and each must come back in the form it was stored, without being converted to match.
    const JetValues rows[] = {
        {QStringLiteral("1601-1"), QStringLiteral("车床"), QStringLiteral("2007-06-20"), QString(300, u'记'), std::int64_t(1),
         12.34, 0.5},
        {QStringLiteral("1601-2"), std::monostate{}, 39253.5, std::monostate{}, std::monostate{}, std::monostate{}, 2.0},
    };
    for (const JetValues& row : rows)
        db.Execute(QStringLiteral("Insert Into 备注(KNO,说明,D,M,Y,C,F) Values(?,?,?,?,?,?,?)"), row, dbFailOnError);
    // The target has no such table yet, and CopyTableRows raises an error for a missing table
    // instead of making one. The definition therefore has to be copied before the rows.
    MakeTableLike(target, ReadTableDefinition(db, QStringLiteral("备注")));
    CopyTableRows(db, target, QStringLiteral("备注"));
    const QString all = QStringLiteral("Select KNO,说明,D,M,Y,C,F From 备注 Order By KNO");
    EXPECT_EQ(targetRows(all), QStringLiteral("1601-1,车床,2007-06-20,%1,1,12.34,0.5|1601-2,<null>,39253.5,<null>,<null>,<null>,2")
                                   .arg(QString(300, u'记')));
    QStringList kinds;
    // Each column is written as name:type:size. The declared length shows up for the Char columns,
    // as in KNO:10:25, and the others have size 0.
    for (const JetFieldInfo& field : target.Fields(QStringLiteral("备注")))
        kinds << QStringLiteral("%1:%2:%3").arg(field.name).arg(field.type).arg(field.size);
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("KNO:10:25"), QStringLiteral("说明:10:100"), QStringLiteral("D:8:0"),
                                  QStringLiteral("M:12:0"), QStringLiteral("Y:1:0"), QStringLiteral("C:5:0"),
                                  QStringLiteral("F:6:0")}));
    ASSERT_EQ(target.Indexes(QStringLiteral("备注")).size(), 1u);
    // The index comes along with the definition, and its columns keep their order.
    EXPECT_EQ(target.Indexes(QStringLiteral("备注"))[0].fields, (QStringList{QStringLiteral("KNO"), QStringLiteral("D")}));
    // A field a table of that name lacks is added; what it has stays.
    target.Execute(QStringLiteral("Create Table Narrow2(A Long)"), dbFailOnError);
    exec(QStringLiteral("Create Table Narrow2(A Long, B Char(4))"));
    MakeTableLike(target, ReadTableDefinition(db, QStringLiteral("Narrow2")));
    EXPECT_TRUE(target.TableHasField(QStringLiteral("Narrow2"), QStringLiteral("B")));
}

TEST_F(TableCopyTest, WholeFileCopyReportsTheFirstFailure)
{
    exec({"Insert Into SUBT(KNO,NA,CLAS) Values('1001','现金',1)",
          "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','',0,'年初余额','1001',1,100.5,0,'4','01')"});
    // The names are taken while the databases are open; both are then closed because the copy
    // opens the files itself, by path.
    const QString source = db.GetName();
    const QString dest = target.GetName();
    db.Close();
    target.Close();
    EXPECT_EQ(CopyDatabaseTables(source, dest), QString());
    JetDb copy;
    copy.Open(dest);
    EXPECT_EQ(ExecScalarString(copy, QStringLiteral("Select Max(NA) From SUBT")), QStringLiteral("现金"));
    EXPECT_EQ(ExecScalarDouble(copy, QStringLiteral("Select Sum(MY) From P0 Where Cer=''")), 100.5);
    copy.Close();

    const QString missing = dir.file(QStringLiteral("2009.rwd"));
    EXPECT_EQ(CopyDatabaseTables(source, missing), QStringLiteral("“") + missing + QStringLiteral("” 不存在！"));
    // Asking for a copy into a missing file must not create that file.
    EXPECT_FALSE(QFileInfo::exists(missing));
    const QString nowhere = dir.file(QStringLiteral("nowhere.rwd"));
    EXPECT_EQ(CopyDatabaseTables(nowhere, dest),
              QStringLiteral("打开 “") + nowhere + QStringLiteral("” 失败！\n找不到数据文件！"));

    // A table the destination lacks is made from the source's definition, with its rows; a row
    // the destination's own table refuses stops the copy, naming the table and why.
    {
        // Each block limits the life of its JetDb, so the object is gone before the next copy
        // opens the same file.
        JetDb extra;
        extra.Open(source);
        extra.Execute(QStringLiteral("Create Table OnlyInSource(A Long, D DateTime)"), dbFailOnError);
        extra.Execute(QStringLiteral("Insert Into OnlyInSource(A,D) Values(1,'2007-12-31')"), dbFailOnError);
    }
    EXPECT_EQ(CopyDatabaseTables(source, dest), QString());
    {
        JetDb made;
        made.Open(dest);
        EXPECT_EQ(ExecScalarString(made, QStringLiteral("Select Max(D) From OnlyInSource")), QStringLiteral("2007-12-31"));
        // Sets up the refusal for the last copy: the target's Narrow is too small for the 8
        // characters the source is given below.
        made.Execute(QStringLiteral("Create Table Narrow(A Long, S Char(2))"), dbFailOnError);
    }
    {
        JetDb extra;
        extra.Open(source);
        extra.Execute(QStringLiteral("Create Table Narrow(A Long, S Char(10))"), dbFailOnError);
        extra.Execute(QStringLiteral("Insert Into Narrow(A,S) Values(2,'too long')"), dbFailOnError);
    }
    // The message names the table first and then gives the reason on a second line, in the same
    // words as for the single table copy above.
    EXPECT_EQ(CopyDatabaseTables(source, dest), QStringLiteral("拷贝表 “Narrow” 失败！\n数据超出了字段的长度！"));
}

} // namespace
