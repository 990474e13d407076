/*
 * Exercises the editing operations of coded records on a small ledger: insert, modify, delete,
 * paste and changes to a selection. A code such as 1001-1 carries its place in a tree, so changing
 * one row also moves its descendants, their levels and the references held in other tables. Each
 * test starts from the same tree, runs one or a few operations, and compares whole tables and
 * prompt texts. Refused or failing operations must leave the tables exactly as a snapshot taken
 * beforehand.
 */
#include "VkDataTestRecords.h"

#include "platform/Prompt.h"

using namespace Qt::StringLiterals;

namespace {

// 1001 with a two-level subtree and references to several of its codes; 10011 shares the
// digits but is not below 1001.
class VkDataEditTest : public CodedRecordTest {
protected:
    void SetUp() override
    {
        // The base class comes first, since the rows below are written to the database it
        // prepares.
        CodedRecordTest::SetUp();
        subject(u"1001"_s, u"现金"_s);
        subject(u"1001-1"_s, u"人民币"_s);
        subject(u"1001-1-1"_s, u"零用"_s);
        subject(u"1001-1-2"_s, u"备用"_s);
        subject(u"10011"_s, u"其他"_s);
        subject(u"1002"_s, u"银行存款"_s);
        // References sit on an inner code, a leaf, the look-alike 10011 and the childless 1002, so
        // a recode that reaches too far or not far enough shows up. The currency row puts a
        // reference in a second table.
        line(u"1001-1"_s);
        line(u"1001-1-2"_s);
        line(u"10011"_s);
        line(u"1002"_s);
        currency(u"USD"_s, u"1001-1-1"_s);
    }

    // Holds the rows of the subject table and of both tables that refer to it, so one comparison
    // covers everything an operation on subjects can change here.
    struct Snapshot {
        QStringList subt, p0, wbt;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() { return {table(u"Subt"_s), table(u"P0"_s), table(u"Wbt"_s)}; }

    // The stored record of a code, as the dialogs would load it.
    TestSubject stored(const QString& code)
    {
        TestSubject r(code);
        // A failed lookup only marks the test as failed; the record is returned all the same, with
        // just its code set.
        EXPECT_EQ(r.Find(db, 0, true), 1) << code.toStdString();
        return r;
    }
};

} // namespace

TEST_F(VkDataEditTest, ValidationRefusesEmptyMistypedAndSubclassRefusedFields)
{
    // Each refused row has a single fault, so the one expected message names it. A name of blanks
    // counts as empty, and 13 is the highest level accepted. The level is reported with two
    // decimals, hence "14.00".
    const struct {
        const char16_t* code;
        const char16_t* name;
        const char16_t* op;
        int level;
        const char16_t* message;  // "" when accepted
    } cases[] = {
        {u"1003", u"存货", u"0", 0, u""},
        {u"1003", u"", u"0", 0, u"“科目名称”不能为空！"},
        {u"1003", u"   ", u"0", 0, u"“科目名称”不能为空！"},
        {u"", u"存货", u"0", 0, u"“科目代码”不能为空！"},
        {u"10a3", u"存货", u"0", 0, u"科目代码 ：“10a3”不合适！"},
        {u"1003--1", u"存货", u"0", 0, u"科目代码 ：“1003--1”不合适！"},
        {u"1003", u"存[货]", u"0", 0, u"科目名称 ：“存[货]”不合适！"},
        {u"1003", u"存货", u"7", 0, u"使用标志 ：“7”不合适！"},
        {u"1003", u"存货", u"0", 14, u"级次 ：“14.00”不合适！"},
        {u"1003", u"存货", u"0", 13, u""},
    };
    for (const auto& c : cases) {
        TestSubject r(QString::fromUtf16(c.code), QString::fromUtf16(c.name), QString::fromUtf16(c.op));
        // The constructor takes only the three texts, so the level has to be set directly.
        r.m_longValues[TestSubject::CLAS] = c.level;
        const QString expected = QString::fromUtf16(c.message);
        {
            // This script ends with the inner block, so the silent run below starts with one of
            // its own.
            PromptScript prompts;
            EXPECT_EQ(r.Validate(true), expected.isEmpty()) << expected.toStdString();
            EXPECT_EQ(prompts.messages(), expected.isEmpty() ? QStringList() : QStringList{expected});
        }
        PromptScript silent;
        // Without messages the verdict has to be the same; only the prompts disappear.
        EXPECT_EQ(r.Validate(false), expected.isEmpty());
        EXPECT_TRUE(silent.shown().empty());
    }
}

TEST_F(VkDataEditTest, TheFirstChildOfALeafTakesItsReferencesAndLaterChildrenDoNot)
{
    PromptScript prompts;
    TestSubject first(u"1002-1"_s, u"工行"_s);
    ASSERT_TRUE(first.Insert(db, true));
    // Insert works out the level from the code: one separator makes 2. The record passed in is
    // updated too, not just the row.
    EXPECT_EQ(first.m_longValues[TestSubject::CLAS], 2);
    // 1002 had no children, so its line moves to 1002-1; the other three lines stay.
    EXPECT_EQ(lineCodes(), (QStringList{u"1001-1"_s, u"1001-1-2"_s, u"10011"_s, u"1002-1"_s}));

    line(u"1002"_s, 5.0);  // a reference made while 1002 already has a child stays on 1002
    TestSubject second(u"1002-2"_s, u"农行"_s);
    ASSERT_TRUE(second.Insert(db, true));
    // The line added above is still on 1002, because 1002-1 already existed when the second child
    // came.
    EXPECT_EQ(lineCodes(), (QStringList{u"1001-1"_s, u"1001-1-2"_s, u"10011"_s, u"1002"_s, u"1002-1"_s}));
    EXPECT_TRUE(subjects().contains(u"1002-2:2:农行"_s));

    TestSubject top(u"1003"_s, u"存货"_s);
    ASSERT_TRUE(top.Insert(db, true));
    EXPECT_EQ(top.m_longValues[TestSubject::CLAS], 1);
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(VkDataEditTest, RefusedInsertsLeaveTheTablesAsTheyWere)
{
    const Snapshot before = snapshot();
    {
        PromptScript prompts;
        TestSubject duplicate(u"1002"_s, u"又一个"_s);
        EXPECT_FALSE(duplicate.Insert(db, true));
        EXPECT_EQ(prompts.messages(), QStringList{u"产生重码，不能插入！"_s});
    }
    {
        // Passes validation, but the table refuses the two-letter flag.
        PromptScript prompts;
        TestSubject tooWide(u"1003"_s, u"存货"_s, u"xx"_s);
        EXPECT_FALSE(tooWide.Insert(db, true));
        EXPECT_EQ(prompts.messages(), QStringList{u"插入失败，可能是某些字段不合要求！"_s});
    }
    {
        PromptScript prompts;
        TestSubject quiet(u"1002"_s, u"又一个"_s);
        EXPECT_FALSE(quiet.Insert(db, false));
        EXPECT_TRUE(prompts.shown().empty());
    }
    // An engine error while the references move undoes the insert too.
    TestSubject::failInRecode = true;
    // As the first child of 1002, this record makes the insert move references, which is the step
    // where the failure is armed. A second child would not get there.
    TestSubject child(u"1002-1"_s, u"工行"_s);
    EXPECT_THROW(child.Insert(db, true), JetError);
    // Depth 0 means that the exception left no transaction open on the shared workspace, where it
    // would swallow later work.
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(VkDataEditTest, ModifyRecodesTheSubtreeLevelsAndReferences)
{
    PromptScript prompts;
    TestSubject r = stored(u"1001"_s);
    // Modify needs both states: the old record finds the stored row and its subtree, the new one
    // supplies the values.
    const TestSubject old = r;
    r.m_textValues[TestSubject::KNO] = u"1003"_s;
    r.m_textValues[TestSubject::NA] = u"库存现金"_s;
    ASSERT_TRUE(r.Modify(db, old, true));
    // Below the changed code only the leading part is replaced: 1001-1-2 becomes 1003-1-2. 10011
    // also starts with 1001 but has no separator after it, so it stays.
    EXPECT_EQ(subjects(), (QStringList{u"10011:1:其他"_s, u"1002:1:银行存款"_s, u"1003:1:库存现金"_s,
                                       u"1003-1:2:人民币"_s, u"1003-1-1:3:零用"_s, u"1003-1-2:3:备用"_s}));
    EXPECT_EQ(lineCodes(), (QStringList{u"10011"_s, u"1002"_s, u"1003-1"_s, u"1003-1-2"_s}));
    EXPECT_EQ(currencyCodes(), QStringList{u"1003-1-1"_s});

    // Up one level: the subtree's levels drop with it.
    TestSubject rmb = stored(u"1003-1"_s);
    const TestSubject oldRmb = rmb;
    rmb.m_textValues[TestSubject::KNO] = u"1004"_s;
    ASSERT_TRUE(rmb.Modify(db, oldRmb, true));
    // 1003-1 was at level 2 and is now 1004 at level 1, so 1003-1-1 goes from level 3 to 2 as
    // 1004-1.
    EXPECT_EQ(subjects(), (QStringList{u"10011:1:其他"_s, u"1002:1:银行存款"_s, u"1003:1:库存现金"_s, u"1004:1:人民币"_s,
                                       u"1004-1:2:零用"_s, u"1004-2:2:备用"_s}));
    EXPECT_EQ(lineCodes(), (QStringList{u"10011"_s, u"1002"_s, u"1004"_s, u"1004-2"_s}));
    EXPECT_EQ(currencyCodes(), QStringList{u"1004-1"_s});
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(VkDataEditTest, ModifyKeepingTheKeyRewritesOnlyTheRow)
{
    TestSubject r = stored(u"1001-1"_s);
    const TestSubject old = r;
    r.m_textValues[TestSubject::NA] = u"本币"_s;
    r.m_longValues[TestSubject::DLF] = 3;
    // Taken before the change, as no reference may move while the code stays the same.
    const QStringList lines = lineCodes();
    ASSERT_TRUE(r.Modify(db, old, true));
    EXPECT_EQ(subjects(), (QStringList{u"1001:1:现金"_s, u"1001-1:2:本币"_s, u"1001-1-1:3:零用"_s, u"1001-1-2:3:备用"_s,
                                       u"10011:1:其他"_s, u"1002:1:银行存款"_s}));
    EXPECT_EQ(text(u"Select DLF From Subt Where KNO='1001-1'"_s), u"3"_s);
    EXPECT_EQ(lineCodes(), lines);
}

TEST_F(VkDataEditTest, RefusedModificationsChangeNothing)
{
    const struct {
        const char16_t* from;
        const char16_t* to;
        const char16_t* message;
    } cases[] = {
        {u"1001", u"1002", u"目标代码“1002”产生重码，不能修改！"},
        {u"1001", u"1001-9", u"目标代码“1001-9”在源对象“1001”之下，不能修改！"},
        {u"1001-1", u"1001-1-1-1", u"目标代码“1001-1-1-1”在源对象“1001-1”之下，不能修改！"},
        // The longest code below 1001 has 8 characters; the column takes 25.
        {u"1001", u"1234567890123456789012", u"源对象“1001”修改成“1234567890123456789012”后代码超长，不能修改！"},
        {u"1009", u"1008", u"源对象“1009”已不存在，不能修改！"},
    };
    const Snapshot before = snapshot();
    for (const auto& c : cases) {
        PromptScript prompts;
        // Both records carry a name so that validation passes and the refusal comes from the check
        // on codes.
        TestSubject old(QString::fromUtf16(c.from), u"名称"_s);
        TestSubject r(QString::fromUtf16(c.to), u"名称"_s);
        EXPECT_FALSE(r.Modify(db, old, true)) << QString::fromUtf16(c.to).toStdString();
        EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf16(c.message)});
        EXPECT_EQ(snapshot(), before);
    }
    // A code that only grows to the limit is accepted.
    TestSubject old = stored(u"1001"_s);
    TestSubject r = old;
    // The longest descendant adds the 4 characters of "-1-2" to these 21, which makes exactly 25.
    // The refused code above has 22 and would need 26.
    r.m_textValues[TestSubject::KNO] = u"123456789012345678901"_s;
    EXPECT_TRUE(r.Modify(db, old, false));
    EXPECT_TRUE(subjects().contains(u"123456789012345678901-1-2:3:备用"_s));
}

TEST_F(VkDataEditTest, ANewRowTheTableRefusesKeepsTheOldOne)
{
    PromptScript prompts;
    const Snapshot before = snapshot();
    TestSubject r = stored(u"1002"_s);
    const TestSubject old = r;
    r.m_textValues[TestSubject::KNO] = u"1003"_s;
    // The new code is free and this flag passes validation, so the refusal comes from the table
    // itself, when the new row is written. The old row and its line must still be there
    // afterwards.
    r.m_textValues[TestSubject::OP] = u"xx"_s;
    EXPECT_FALSE(r.Modify(db, old, true));
    EXPECT_EQ(prompts.messages(), QStringList{u"修改失败，可能是某些字段不合要求！"_s});
    EXPECT_EQ(snapshot(), before);
}

TEST_F(VkDataEditTest, AFailureInTheMiddleOfAModifyLeavesEveryTableAsItWas)
{
    const Snapshot before = snapshot();
    TestSubject::failInRecode = true;  // fails after the lines are rewritten, before the currencies
    TestSubject r = stored(u"1001"_s);
    const TestSubject old = r;
    r.m_textValues[TestSubject::KNO] = u"1003"_s;
    EXPECT_THROW(r.Modify(db, old, true), JetError);
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    // The lines had already been rewritten when the error came, so equal tables prove that
    // finished steps are undone as well.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(VkDataEditTest, PartnersRecodeOnlyWithinTheirOwnKey)
{
    // The same codes exist under A1 and B2. A recode that looked at the code alone would move the
    // rows and lines of B2 too.
    partner(u"A1"_s, u"7"_s, u"甲"_s, 0.17);
    partner(u"A1"_s, u"7-1"_s, u"甲一"_s);
    partner(u"B2"_s, u"7"_s, u"乙"_s);
    partner(u"B2"_s, u"7-1"_s, u"乙一"_s);
    partnerLine(u"A1"_s, u"7-1"_s);
    partnerLine(u"B2"_s, u"7-1"_s);

    TestPartner r(u"A1"_s, u"7"_s);
    ASSERT_EQ(r.Find(db, 0, true), 1);
    EXPECT_DOUBLE_EQ(r.m_doubleValues[TestPartner::RATE], 0.17);
    const TestPartner old = r;
    r.m_textValues[TestPartner::KNO] = u"8"_s;
    // This sum is not exactly 0.3 in binary. The table listing shows it as 0.3, so the number is
    // also read back and compared without tolerance.
    r.m_doubleValues[TestPartner::RATE] = 0.1 + 0.2;
    ASSERT_TRUE(r.Modify(db, old, true));
    // Rows are listed in the order of their joined text: "0.3|" comes before "0|", and "7-1|"
    // before "7|", because both "." and "-" sort ahead of the bar.
    EXPECT_EQ(table(u"Frd"_s), (QStringList{u"0.3|A1|8|甲|"_s, u"0|A1|8-1|甲一|"_s, u"0|B2|7-1|乙一|"_s,
                                            u"0|B2|7|乙|"_s}));
    EXPECT_EQ(number(u"Select RATE From Frd Where KNO='8'"_s), 0.1 + 0.2);  // stored at full precision
    EXPECT_EQ(table(u"P3"_s), (QStringList{u"A1|8-1|1"_s, u"B2|7-1|1"_s}));
}

TEST_F(VkDataEditTest, DeletingAnUnreferencedRecordRemovesItsWholeSubtree)
{
    // The pattern also takes the line on 10011, which does no harm here: what matters is that
    // nothing refers to 1001 or its descendants any more.
    exec(u"Delete From P0 Where KNO Like '1001*'"_s);
    // The currency row points at 1001-1-1, and a reference below the deleted code would count as
    // well.
    exec(u"Delete From Wbt"_s);
    TestSubject r(u"1001"_s);
    ASSERT_TRUE(r.Delete(db, true));
    EXPECT_EQ(subjects(), (QStringList{u"10011:1:其他"_s, u"1002:1:银行存款"_s}));
}

TEST_F(VkDataEditTest, DeletingAReferencedOnlyChildHandsEverythingToItsParent)
{
    TestSubject r(u"1001-1"_s);
    ASSERT_TRUE(r.Delete(db, true));
    // After a successful delete with a handover, the record itself names the parent.
    EXPECT_EQ(r.code(), u"1001"_s);
    // The descendants close the gap: 1001-1-1 at level 3 becomes 1001-1 at level 2, and 1001-1-2
    // becomes 1001-2.
    EXPECT_EQ(subjects(), (QStringList{u"1001:1:现金"_s, u"1001-1:2:零用"_s, u"1001-2:2:备用"_s, u"10011:1:其他"_s,
                                       u"1002:1:银行存款"_s}));
    // References to the deleted code end on the parent; those below it move up with their rows.
    EXPECT_EQ(lineCodes(), (QStringList{u"1001"_s, u"1001-2"_s, u"10011"_s, u"1002"_s}));
    EXPECT_EQ(currencyCodes(), QStringList{u"1001-1"_s});
}

TEST_F(VkDataEditTest, RefusedDeletionsChangeNothing)
{
    subject(u"1001-2"_s, u"外币"_s);  // 1001-1 now has a sibling
    line(u"1009-1"_s);               // a reference to a code that is not stored
    const struct {
        const char16_t* code;
        const char16_t* message;
    } cases[] = {
        {u"1001-1", u"“1001-1”已被引用，不能删除！"},
        {u"1001-1-2", u"“1001-1-2”已被引用，不能删除！"},
        {u"1009-1", u"“1009-1”已不存在！"},
    };
    const Snapshot before = snapshot();
    for (const auto& c : cases) {
        PromptScript prompts;
        TestSubject r(QString::fromUtf16(c.code));
        EXPECT_FALSE(r.Delete(db, true));
        EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf16(c.message)});
        EXPECT_EQ(snapshot(), before);
    }
    // The same refusal without messages must stay silent.
    PromptScript silent;
    TestSubject r(u"1001-1"_s);
    EXPECT_FALSE(r.Delete(db, false));
    EXPECT_TRUE(silent.shown().empty());
}

TEST_F(VkDataEditTest, TheOnlyReferencedTopLevelRecordIsNotDeleted)
{
    // One top-level record with descendants and a reference: there is no parent to take the
    // references, and deleting it alone would orphan its subtree.
    exec(u"Delete From Subt Where KNO<>'1001' And KNO Not Like '1001-*'"_s);
    // 1001 is now without siblings, like 1001-1 in the handover test; the missing parent makes the
    // difference.
    line(u"1001"_s);
    const Snapshot before = snapshot();
    PromptScript prompts;
    TestSubject r(u"1001"_s);
    EXPECT_FALSE(r.Delete(db, true));
    EXPECT_EQ(prompts.messages(), QStringList{u"“1001”已被引用，不能删除！"_s});
    EXPECT_EQ(snapshot(), before);
}

TEST_F(VkDataEditTest, AFailureWhileDeletingLeavesEveryTableAndTheRecordAsTheyWere)
{
    const Snapshot before = snapshot();
    TestSubject::failInRecode = true;
    TestSubject r = stored(u"1001-1"_s);
    EXPECT_THROW(r.Delete(db, true), JetError);
    // A successful delete would have changed the code to 1001, so the record has to be left alone
    // or put back when the tables are.
    EXPECT_EQ(r.code(), u"1001-1"_s);
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(VkDataEditTest, ARecordWithoutACodeIsNeverTakenForTheWholeTable)
{
    subject(QString(), u"无代码"_s);
    // The row with the empty code sorts first, so the list without its first entry is what must
    // remain.
    const QStringList others = subjects().mid(1);
    // Braces are needed: with parentheses this line would declare a function.
    TestSubject empty{QString()};
    // Every code starts with the empty text, so a subtree search by prefix alone would delete the
    // whole table.
    ASSERT_TRUE(empty.Delete(db, true));
    EXPECT_EQ(subjects(), others);

    subject(QString(), u"无代码"_s);
    TestSubject old{QString()};
    ASSERT_EQ(old.Find(db, 0, true), 1);
    TestSubject r = old;
    r.m_textValues[TestSubject::KNO] = u"1005"_s;
    ASSERT_TRUE(r.Modify(db, old, true));
    // Only the row without a code becomes 1005; the others keep their codes and levels.
    EXPECT_EQ(subjects(), (QStringList{u"1001:1:现金"_s, u"1001-1:2:人民币"_s, u"1001-1-1:3:零用"_s,
                                       u"1001-1-2:3:备用"_s, u"10011:1:其他"_s, u"1002:1:银行存款"_s, u"1005:1:无代码"_s}));
}

TEST_F(VkDataEditTest, PastingARecordOntoItselfMakesACopyUnderTheNextFreeCode)
{
    subject(u"1003"_s, u"存货"_s);
    subject(u"1004"_s, u"应收"_s);
    PromptScript prompts;
    TestSubject r(u"1001"_s);
    // The first database receives the records and the second supplies them; here both are the
    // same, and source and target share a code. That asks for a copy instead of a refusal.
    ASSERT_TRUE(r.Paste(db, db, TestSubject(u"1001"_s), true));
    EXPECT_EQ(r.code(), u"10012"_s);  // 10011 is the largest top-level code
    QStringList copied;
    for (const QString& s : subjects())
        if (s.startsWith(u"10012"))
            copied << s;
    // The copy prefix goes on the top record only; the descendants keep their names and follow the
    // new code.
    EXPECT_EQ(copied, (QStringList{u"10012:1:复件：现金"_s, u"10012-1:2:人民币"_s, u"10012-1-1:3:零用"_s,
                                   u"10012-1-2:3:备用"_s}));

    // A copy of the copy keeps a single prefix.
    TestSubject again(u"10012"_s);
    ASSERT_TRUE(again.Paste(db, db, TestSubject(u"10012"_s), true));
    EXPECT_EQ(again.code(), u"10013"_s);
    EXPECT_TRUE(subjects().contains(u"10013:1:复件：现金"_s));

    // Below a parent the copy takes the next free sibling code.
    TestSubject child(u"1001-1-1"_s);
    ASSERT_TRUE(child.Paste(db, db, TestSubject(u"1001-1-1"_s), true));
    // 1001-1-1 and 1001-1-2 are taken, so the copy gets 3 as its last level.
    EXPECT_EQ(child.code(), u"1001-1-3"_s);
    EXPECT_TRUE(subjects().contains(u"1001-1-3:3:复件：零用"_s));
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(VkDataEditTest, PastingFromAnotherFile)
{
    TempDir otherDir;
    JetDb other;
    other.Create(otherDir.file(u"2008.rwd"_s));
    // The second file needs the same tables before any rows can be pasted into it.
    for (const char* ddl : kLedgerTables)
        other.Execute(QString::fromUtf8(ddl), dbFailOnError);
    other.Execute(u"Insert Into Subt(KNO,NA,CLAS) Values ('1001','别处',1)"_s, dbFailOnError);
    other.Execute(u"Insert Into Subt(KNO,NA,CLAS) Values ('2001','负债',1)"_s, dbFailOnError);

    const QStringList otherBefore = tableOf(other, u"Subt"_s);
    {
        PromptScript prompts;
        TestSubject onto(u"1001"_s);
        // 1001 exists in the receiving file with a different name. Since the two files differ, the
        // equal codes do not lead to a copy, and the paste is refused.
        EXPECT_FALSE(onto.Paste(other, db, TestSubject(u"1001"_s), true));
        EXPECT_EQ(prompts.messages(), QStringList{u"目标对象“1001”已存在，不能覆盖！"_s});
        EXPECT_EQ(tableOf(other, u"Subt"_s), otherBefore);
    }
    // Onto a free code: the whole subtree, rebased, with its levels and non-key values.
    TestSubject target(u"2001-5"_s);
    ASSERT_TRUE(target.Paste(other, db, TestSubject(u"1001-1"_s), true));
    EXPECT_EQ(target.code(), u"2001-5"_s);
    QStringList pasted;
    // Reads the receiving file directly. 1001-1 arrives as 2001-5 and its child 1001-1-1 as
    // 2001-5-1, one level deeper.
    for (JetRecordset rs = other.OpenRecordset(u"Select KNO,CLAS,NA From Subt Order By KNO"_s); !rs.isEOF();
         rs.moveNext())
        pasted << QStringLiteral("%1:%2:%3").arg(rs.getText(0)).arg(rs.getLong(1)).arg(rs.getText(2));
    EXPECT_EQ(pasted, (QStringList{u"1001:1:别处"_s, u"2001:1:负债"_s, u"2001-5:2:人民币"_s, u"2001-5-1:3:零用"_s,
                                   u"2001-5-2:3:备用"_s}));

    // A source that is not stored is reported even when no messages were asked for.
    PromptScript prompts;
    TestSubject missing(u"3001"_s);
    EXPECT_FALSE(missing.Paste(other, db, TestSubject(u"1009"_s), false));
    EXPECT_EQ(prompts.messages(), QStringList{u"源对象“1009”已不存在，不能粘贴！"_s});
}

TEST_F(VkDataEditTest, CommonValuesOfASelection)
{
    // Gives both stored members of the selection the same flag, so that one text field is shared
    // while code and name differ.
    exec(u"Update Subt Set OP='1' Where KNO='1002' Or KNO='10011'"_s);
    CVkDataArray selection;
    selection.Add(TestSubject(u"1002"_s));
    selection.Add(TestSubject(u"10011"_s));
    selection.Add(TestSubject(u"1009"_s));  // gone from the table
    TestSubject r, flags, common;
    r.GetCommonValues(db, flags, common, selection);
    // The record that is no longer stored was removed from the caller's selection.
    ASSERT_EQ(selection.GetSize(), 2);
    EXPECT_EQ(selection[1].m_textValues[TestSubject::NA], u"其他"_s);  // refreshed from the table
    EXPECT_EQ(flags.m_longValues, (QList<std::int32_t>{1, 1}));
    // A flag of 1 marks a field whose value is the same throughout the selection. The texts are in
    // the order code, name, use flag.
    EXPECT_EQ(flags.m_textValues, (QStringList{u"0"_s, u"0"_s, u"1"_s}));
    EXPECT_EQ(common.m_textValues[TestSubject::OP], u"1"_s);

    CVkDataArray single;
    single.Add(TestSubject(u"1001-1"_s));
    r.GetCommonValues(db, flags, common, single);
    // With a single record every field counts as common, the code included.
    EXPECT_EQ(flags.m_textValues, (QStringList{u"1"_s, u"1"_s, u"1"_s}));
    EXPECT_EQ(common.m_textValues[TestSubject::NA], u"人民币"_s);
}

TEST_F(VkDataEditTest, ModifyingASelectionWritesTheFlaggedFieldsOnly)
{
    exec(u"Update Subt Set OP='1'"_s);
    CVkDataArray selection;
    selection.Add(TestSubject(u"1001"_s));
    selection.Add(TestSubject(u"1002"_s));
    TestSubject flags, values;
    flags.m_longValues = {0, 0};
    flags.m_textValues = {u"0"_s, u"1"_s, u"0"_s};
    // Only the name is flagged. The code 9999, the flag 2 and the numbers 7 are bait that must not
    // reach the table.
    values.m_textValues = {u"9999"_s, u"统一"_s, u"2"_s};
    values.m_longValues = {7, 7};
    TestSubject r;
    r.ModifySelection(db, flags, values, selection);
    EXPECT_EQ(subjects(), (QStringList{u"1001:1:统一"_s, u"1001-1:2:人民币"_s, u"1001-1-1:3:零用"_s,
                                       u"1001-1-2:3:备用"_s, u"10011:1:其他"_s, u"1002:1:统一"_s}));
    // An empty result shows that the unflagged 2 was written to no row.
    EXPECT_EQ(column(u"Select OP From Subt Where OP<>'1'"_s), QStringList());

    // The subclass may keep a field on one record: no "0" use flag for a subject with children.
    flags.m_textValues = {u"0"_s, u"0"_s, u"1"_s};
    values.m_textValues = {QString(), QString(), u"0"_s};
    r.ModifySelection(db, flags, values, selection);
    // 1001 has children and keeps "1", while 1002 has none and takes "0"; one refusal does not
    // stop the rest of the selection.
    EXPECT_EQ(text(u"Select OP From Subt Where KNO='1001'"_s), u"1"_s);
    EXPECT_EQ(text(u"Select OP From Subt Where KNO='1002'"_s), u"0"_s);
}
