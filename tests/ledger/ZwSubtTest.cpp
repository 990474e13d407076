// Subjects and single-entry accounts: code rules, next codes, and the references that follow
// a subject when it is recoded, gets its first child or loses its only child.
#include "app/AppTestSupport.h"
#include "ledger/ZwDataType.h"
#include "ledger/ZwSubt.h"
#include "LedgerTestSupport.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "singlebook/XmDataType.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test starts from a new database file that holds the tables of both kinds of books plus
// XREF, which a test module declares as dependent on SUBT. Subjects are stored through Insert, so
// the reference moves it causes are part of a test's setup. The helpers write a code into each
// referring place and read all places back as one sorted list, so a single comparison shows both
// what moved and what stayed. The prompt script collects the messages that the refusal checks
// read.
class ZwSubtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Create(dir.file(u"2007.rwd"_s));
        CZwDataType().CreateTables(db);
        CXmDataType().CreateTables(db);
        // A further module that refers to subjects from a table of its own.
        db.Execute(u"CREATE TABLE XREF(SKNO CHAR(25))"_s, dbFailOnError);
        auto other = std::make_unique<TestModule>(7, u"其他"_s);
        // This entry ties XREF.SKNO to SUBT. It is set before Initialize and before the app takes
        // the module over; without it the tests that expect XREF to follow a subject would fail.
        other->dependents[u"SUBT"_s] = {{u"XREF"_s, u"SKNO"_s}};
        other->Initialize();
        app.keep(std::move(other));
        // This module declares no dependents here, so the reference work also meets one that adds
        // nothing.
        app.add(8, u"空"_s);
    }

    CZwSubt subject(const QString& code, int ledger = 1)
    {
        CZwSubt s(ledger);
        s.Code() = code;
        s.Name() = u"科目"_s + code;
        s.Text(CZwSubt::OP) = u"0"_s;
        s.Text(CZwSubt::FZ) = u"0"_s;
        return s;
    }
    // Codes are stored in the order given, so list a parent before its children. A failed
    // ASSERT_TRUE leaves only this helper; the calling test goes on.
    void insert(std::initializer_list<const char*> codes, int ledger = 1)
    {
        for (const char* code : codes) {
            CZwSubt s = subject(QString::fromLatin1(code), ledger);
            ASSERT_TRUE(s.Insert(db, true)) << code;
        }
    }
    void exec(std::initializer_list<const char*> statements) { ExecAll(db, statements); }
    QStringList column(const QString& sql) { return Column(db, sql); }
    // Every place a subject code stands, as "table.field=code", sorted.
    QStringList references()
    {
        QStringList out;
        // Only the first element spells out std::pair; it fixes the element type to which the
        // braced rest are converted. AST stands three times because it holds a code in three
        // fields.
        for (const auto& [table, field] : {std::pair{"P0", "KNO"}, {"Wbt", "HO"}, {"PzMakerKno", "ZWNO"}, {"PM", "KNO"},
                                          {"AST", "KNO"}, {"AST", "MO"}, {"AST", "ZO"}, {"XREF", "SKNO"}})
            for (const QString& code : column(QStringLiteral("Select %1 From %2").arg(QLatin1String(field), QLatin1String(table))))
                out << QStringLiteral("%1.%2=%3").arg(QLatin1String(table), QLatin1String(field), code);
        out.sort();
        return out;
    }
    // Writes one row into each of six tables, which makes eight references since AST takes the
    // code three times. A new referring place has to be added here, in references() and in
    // referencesTo() together, or the lists no longer match.
    void addLinesAndReferences(const char* code)
    {
        const QString c = QString::fromLatin1(code);
        const JetValues v{c};
        db.Execute(u"INSERT INTO P0(T,CER,RN,KNO,F,MY,MK,TT) VALUES('20070105','0001',1,?,1,10,'4','01')"_s, v, dbFailOnError);
        db.Execute(u"INSERT INTO Wbt(WNO,NA,HO) VALUES('USD','美元',?)"_s, v, dbFailOnError);
        db.Execute(u"INSERT INTO PzMakerKno(Fn,Rn,ZWNO) VALUES(1,1,?)"_s, v, dbFailOnError);
        db.Execute(u"INSERT INTO PM(T,CER,KNO,F,MY,MK,TT) VALUES('20070105','0001',?,1,10,'4','01')"_s, v, dbFailOnError);
        db.Execute(u"INSERT INTO AST(KNO,MO,ZO) VALUES(?,?,?)"_s, {c, c, c}, dbFailOnError);
        db.Execute(u"INSERT INTO XREF(SKNO) VALUES(?)"_s, v, dbFailOnError);
    }
    // The list references() gives after one addLinesAndReferences(code), sorted the same way so
    // that the two compare directly.
    QStringList referencesTo(const QString& code)
    {
        QStringList out;
        for (const char* r : {"P0.KNO", "PM.KNO", "PzMakerKno.ZWNO", "Wbt.HO", "XREF.SKNO", "AST.KNO", "AST.MO", "AST.ZO"})
            out << QString::fromLatin1(r) + u'=' + code;
        out.sort();
        return out;
    }

    UserFolders folders;
    TestApp app;
    // Members are destroyed in reverse order, so db goes before the folder that holds its file.
    TempDir dir;
    JetDb db;
    PromptScript script;
};

TEST_F(ZwSubtTest, CodeRules)
{
    // A later segment may not begin with 0 ("1-01"), while the first may ("01"). A code of 25
    // characters passes and one of 26 does not.
    const struct {
        QString code;
        bool accepted;
    } cases[] = {
        {u"1-01"_s, false}, {u"-1"_s, false},      {u"1-"_s, false},    {u"1--2"_s, false},
        {u"1a"_s, false},   {QString(26, u'1'), false}, {u"1-10-3"_s, true}, {u"01"_s, true},
        {QString(25, u'1'), true}, {u"1001-9-12"_s, true},
    };
    for (const auto& c : cases) {
        CZwSubt s = subject(c.code);
        // The level is made to agree with the code, hyphens plus one, so "1001-9-12" gets 3 and
        // only the form of the code decides the result.
        s.Long(CZwSubt::CLAS) = int(c.code.count(u'-')) + 1;
        EXPECT_EQ(s.Validate(false), c.accepted) << c.code.toStdString();
    }
    CZwSubt unnamed = subject(u"1001"_s);
    unnamed.Name().clear();
    EXPECT_FALSE(unnamed.Validate(true));
    // This is the first message of the whole test, so it also shows that the refusals above,
    // validated with false, prompted nothing.
    EXPECT_EQ(script.messages().value(0), u"“账户名称”不能为空！"_s);
}

TEST_F(ZwSubtTest, LedgerFlagChoosesTheTables)
{
    CZwSubt account;  // single-entry books by default
    account.Code() = u"1001"_s;
    account.Name() = u"现金"_s;
    ASSERT_TRUE(account.Insert(db, true));
    EXPECT_EQ(column(u"Select KNO From XM"_s), QStringList{u"1001"_s});
    EXPECT_TRUE(column(u"Select KNO From SUBT"_s).isEmpty());
    // Copies made by the base keep the flag.
    CVkDataArray list;
    account.LoadList(db, list, VK_FIND_SELF);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(static_cast<CZwSubt&>(list[0]).IsLedger(), 0);

    insert({"1002"});
    // subject() sets no CLAS, yet the stored row has level 1.
    EXPECT_EQ(column(u"Select KNO & '/' & CLAS From SUBT"_s), QStringList{u"1002/1"_s});
    EXPECT_EQ(GetCurrencyName(u"USD"_s, db), QString());
    exec({"INSERT INTO Wbt(WNO,NA,HO) VALUES('USD','美元','')"});
    EXPECT_EQ(GetCurrencyName(u"USD"_s, db), u"美元"_s);
}

TEST_F(ZwSubtTest, NextCodeFollowsTheLargestSegment)
{
    insert({"1001", "1001-1", "1001-2", "1001-3", "1001-4", "1001-5", "1001-6", "1001-7", "1001-8", "1001-9", "1002",
            "1002-1"});
    // The largest last segment among the direct children is raised by one, 9 to 10. A subject
    // without children starts at 1, and an empty code asks for the next top-level code, here 1002
    // plus one.
    EXPECT_EQ(subject(u"1001"_s).GetNextCode(db), u"1001-10"_s);
    EXPECT_EQ(subject(u"1002-1"_s).GetNextCode(db), u"1002-1-1"_s);
    EXPECT_EQ(subject(QString()).GetNextCode(db), u"1003"_s);
}

TEST_F(ZwSubtTest, RecodingMovesEveryReferenceOfTheSubtreeOnly)
{
    // 10011 begins with the same characters as 1001 but is no child of it; a match on the bare
    // prefix without the hyphen would wrongly move it.
    insert({"1001", "1001-1", "10011"});
    addLinesAndReferences("1001-1");
    addLinesAndReferences("10011");
    CZwSubt old = subject(u"1001"_s);
    ASSERT_EQ(old.Find(db, VK_FIND_SELF, true), 1);
    CZwSubt renamed = old;
    renamed.Code() = u"1002"_s;
    ASSERT_TRUE(renamed.Modify(db, old, true));
    EXPECT_EQ(column(u"Select KNO From SUBT Order By KNO"_s), (QStringList{u"10011"_s, u"1002"_s, u"1002-1"_s}));
    QStringList expected = referencesTo(u"1002-1"_s) + referencesTo(u"10011"_s);
    // Two sorted lists joined are not sorted as a whole, so the sum is sorted again.
    expected.sort();
    EXPECT_EQ(references(), expected);
}

TEST_F(ZwSubtTest, FirstChildTakesTheLinesAndDeletingItGivesThemBack)
{
    insert({"1001"});
    addLinesAndReferences("1001");
    insert({"1001-1"});
    EXPECT_EQ(references(), referencesTo(u"1001-1"_s));
    insert({"1001-2"});
    EXPECT_EQ(references(), referencesTo(u"1001-1"_s));

    // Referenced and with a sibling: refused.
    CZwSubt first = subject(u"1001-1"_s);
    EXPECT_FALSE(first.Delete(db, true));
    EXPECT_EQ(script.messages().value(0), u"“1001-1”已被引用，不能删除！"_s);
    CZwSubt second = subject(u"1001-2"_s);
    // Nothing refers to 1001-2, so it can go. That leaves 1001-1, refused a moment ago, without a
    // sibling, and the same delete now succeeds.
    ASSERT_TRUE(second.Delete(db, true));
    // The only child now: its references go back to the parent.
    first = subject(u"1001-1"_s);
    ASSERT_TRUE(first.Delete(db, true));
    EXPECT_EQ(column(u"Select KNO From SUBT"_s), QStringList{u"1001"_s});
    EXPECT_EQ(references(), referencesTo(u"1001"_s));
}

TEST_F(ZwSubtTest, FailedRecodeChangesNothing)
{
    insert({"1001", "1001-1"});
    addLinesAndReferences("1001-1");
    // The trigger makes the recode fail at AST. ABORT undoes only the failing statement, so
    // whatever Modify wrote before it must be taken back by a rollback.
    db.ExecuteNative(u"CREATE TRIGGER refuse BEFORE UPDATE ON AST BEGIN SELECT RAISE(ABORT,'refused'); END"_s);
    const QStringList before = references();
    CZwSubt old = subject(u"1001"_s);
    CZwSubt renamed = old;
    renamed.Code() = u"1002"_s;
    EXPECT_THROW(renamed.Modify(db, old, true), JetError);
    EXPECT_EQ(column(u"Select KNO From SUBT Order By KNO"_s), (QStringList{u"1001"_s, u"1001-1"_s}));
    EXPECT_EQ(references(), before);
    // The workspace is shared by the whole process; a transaction left open here would reach into
    // later tests.
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
}

TEST_F(ZwSubtTest, ReferenceChecksPerPlace)
{
    insert({"1001", "1001-1", "1001-2", "1002", "1002-1", "1003"});
    // The cases build on each other: rows stay, and a null sql checks the state left so far. The
    // order matters, as the Wbt row for 1001-2 would turn the earlier answer for 1001 from 0 to 1.
    const struct {
        const char* sql;
        const char* code;
        int referenced;
    } cases[] = {
        {nullptr, "1001", 0},
        // Split lines and cards name exact codes; the others cover the subtree.
        {"INSERT INTO PM(KNO) VALUES('1001-1')", "1001", 0},
        {nullptr, "1001-1", 1},
        {"INSERT INTO AST(KNO,MO,ZO) VALUES('','','1002-1')", "1002", 0},
        {nullptr, "1002-1", 1},
        {"INSERT INTO Wbt(HO) VALUES('1001-2')", "1001", 1},
        {"INSERT INTO XREF(SKNO) VALUES('1002-1')", "1002", 1},
        {nullptr, "1003", 0},
        {"UPDATE SUBT SET OP='a' WHERE KNO='1003'", "1003", 1},
    };
    for (const auto& c : cases) {
        if (c.sql)
            exec({c.sql});
        CZwSubt s = subject(QString::fromLatin1(c.code));
        EXPECT_EQ(s.IsReferenced(db), c.referenced) << (c.sql ? c.sql : "") << ' ' << c.code;
    }
}

TEST_F(ZwSubtTest, BatchAuxiliaryKindReachesLowestLevelSubjectsOnly)
{
    insert({"1001", "1001-1", "1001-2"});
    CZwSubt base(1);
    CVkDataArray selection;
    base.MakeSelection(db, {u"1001"_s, u"1001-1"_s, u"1001-2"_s}, selection);
    ASSERT_EQ(selection.GetSize(), 3);
    // flags marks with "1" the fields to write and values holds what goes into them; here FZ alone
    // is marked.
    CZwSubt flags(1), values(1);
    for (QString& t : flags.m_textValues)
        t = u"0"_s;
    flags.Text(CZwSubt::FZ) = u"1"_s;
    values.Text(CZwSubt::FZ) = u"1"_s;
    base.ModifySelection(db, flags, values, selection);
    EXPECT_EQ(column(u"Select KNO & '=' & FZ From SUBT Order By KNO"_s),
              (QStringList{u"1001=0"_s, u"1001-1=1"_s, u"1001-2=1"_s}));
    // The parent is given '2' directly, and the selection is then made again from the changed
    // rows. Unlike "1", which passed the parent by, the value "0" ends up on it too.
    exec({"UPDATE SUBT SET FZ='2' WHERE KNO='1001'"});
    values.Text(CZwSubt::FZ) = u"0"_s;
    base.MakeSelection(db, {u"1001"_s, u"1001-1"_s, u"1001-2"_s}, selection);
    base.ModifySelection(db, flags, values, selection);
    EXPECT_EQ(column(u"Select KNO & '=' & FZ From SUBT Order By KNO"_s),
              (QStringList{u"1001=0"_s, u"1001-1=0"_s, u"1001-2=0"_s}));
}

} // namespace
