// Project subjects: lookups, changes with what they recode, level lengths, paste and the
// project categories.
#include "ledger/LedgerTestSupport.h"

#include "platform/Prompt.h"
#include "split/CkKm.h"
#include "split/CkType.h"

#include <QComboBox>

using namespace Qt::StringLiterals;

namespace {

// A year file with the default structure (2, 2, 2) and the project subjects of category 0:
// 001 with 00101 and 00102 (its child 0010201), 002; split lines of subject 1801 on them.
class CkKmTest : public LedgerAppTest {
protected:
    // fill is called from here and not from a constructor, so a derived fixture's override takes
    // effect and its rows are already in the year file when the test body starts.
    void SetUp() override
    {
        LedgerAppTest::SetUp();
        makeYearFile([this](JetDb& db) { fill(db); });
        GetCkType()->CreateTables(db());
    }
    // The amounts 10, 20 and 30 rise with the order of the rows and lines() sorts by them, so the
    // expected lists name the three lines in this order. 00102 stands only in the second code
    // column and 002 in both, which lets a test notice a recode that forgets KNO1.
    virtual void fill(JetDb& db)
    {
        for (const char* code : {"001", "00101", "00102", "0010201", "002"})
            addSubject(db, QString::fromLatin1(code), u"项目"_s + QString::fromLatin1(code));
        addLine(db, u"00101"_s, u""_s, 10);
        addLine(db, u"0010201"_s, u"002"_s, 20);
        addLine(db, u"002"_s, u"00102"_s, 30);
    }
    // Writes straight into PRG and so bypasses CCkKm::Insert with its checks and its takeover of
    // the parent's lines. A test can add a child this way without any booked line moving.
    static void addSubject(JetDb& db, const QString& code, const QString& name, const QString& unit = QString())
    {
        db.Execute(u"Insert Into PRG(KNO,NA,UN) Values(?,?,?)"_s, {code, name, unit}, dbFailOnError);
    }
    // The voucher number decides the kind of line: the default 0001 gives a voucher's line, an
    // empty one an opening line. Date, month, subject 1801 and the debit side are the same for
    // all.
    static void addLine(JetDb& db, const QString& kno0, const QString& kno1, double amount, const QString& cer = u"0001"_s)
    {
        db.Execute(u"Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,OPNO,LY,bz,JC) "
                   u"Values('20070115',?,1,'','1801',?,?,'',1,?,0,'0','01','101','0','0','0')"_s,
                   {cer, kno0, kno1, amount}, dbFailOnError);
    }
    QStringList subjects() { return Column(db(), u"Select KNO From PRG Order By KNO"_s); }
    // Sorted by the amount, which a recode leaves alone, so a position in the list means the same
    // booking before and after a change. An empty second code leaves nothing behind the slash, as
    // in "00101/".
    QStringList lines()
    {
        QStringList out;
        for (JetRecordset rs = db().OpenRecordset(u"Select KNO0,KNO1 From PM Order By MY"_s); !rs.isEOF(); rs.moveNext())
            out << rs.getText(0) + u'/' + rs.getText(1);
        return out;
    }
    QString name(const QString& code)
    {
        return Column(db(), u"Select NA From PRG Where KNO='"_s + code + u"'"_s).value(0, u"<none>"_s);
    }
    // Every later update of PM fails, as a full disk or a lock would.
    void breakLineUpdates()
    {
        // The trigger fires per row, so an update that matches no line still passes. ABORT takes
        // back only the failing statement and leaves a surrounding transaction open; rows of PRG
        // changed before it stay changed unless the caller rolls back.
        db().ExecuteNative(u"CREATE TRIGGER pm_broken BEFORE UPDATE ON PM BEGIN SELECT RAISE(ABORT,'disk full'); END"_s);
    }
};

TEST_F(CkKmTest, LookupsAndSearchModes)
{
    // Mode 0 looks for the code itself, mode 1 for the code with everything below it, mode 2 for
    // its direct children. For 001 that makes 4 subjects in mode 1 and 2 in mode 2. The single
    // digit 0 is the category and stands above all five. 0010 finds nothing in mode 1 although it
    // is a textual prefix of 00101, because no level ends after four digits.
    const struct {
        const char* code;
        int mode;
        int count;
        const char* loaded;
    } finds[] = {{"00102", 0, 1, "00102"}, {"001", 1, 4, "001"},   {"001", 2, 2, "00101"}, {"0", 2, 2, "001"},
                 {"0", 1, 5, "001"},       {"0010", 1, 0, ""},      {"0010201", 2, 0, ""},  {"003", 0, 0, ""}};
    for (const auto& f : finds) {
        CCkKm km(QString::fromLatin1(f.code));
        EXPECT_EQ(km.Find(db(), f.mode), f.count) << f.code << ' ' << f.mode;
        // A hit loads the first match in code order, so mode 2 on 001 leaves 00101 in the object.
        // Without a hit the code asked for stays in place.
        EXPECT_EQ(km.KNO, f.count ? QString::fromLatin1(f.loaded) : QString::fromLatin1(f.code)) << f.code;
    }
    // With one category digit and levels of 2, 2 and 2, a valid code has 1, 3, 5 or 7 digits. The
    // parent is the code cut back to the previous length; a bare category has none, and neither
    // has 0010, which ends inside a level.
    EXPECT_EQ(CCkKm::GetParentCode(u"0010201"_s), u"00102"_s);
    EXPECT_EQ(CCkKm::GetParentCode(u"001"_s), u"0"_s);
    EXPECT_EQ(CCkKm::GetParentCode(u"0"_s), QString());
    EXPECT_EQ(CCkKm::GetParentCode(u"0010"_s), QString());

    CCkKm top(u"001"_s);
    // 7 is 1 + 2 + 2 + 2, and also the length of 0010201, the longest code below 001.
    EXPECT_EQ(top.GetMaxCodeLength(db()), 7);
    CCkKmArray below;
    // The depth of 1 stops at the direct children, so the grandchild 0010201 is not in the array.
    top.LoadDescendants(db(), below, 1);
    ASSERT_EQ(below.size(), 2);
    EXPECT_EQ(below[0].KNO, u"00101"_s);
    EXPECT_EQ(below[1].KNO, u"00102"_s);

    // 002 and 0010201 and 00101 are lowest-level subjects of category 0.
    CCkKm leaf;
    // Three leaves exist but the answer is 2: the result tells none, exactly one, or more than
    // one, and is not a full count. Only the answer 1 means that the object holds the leaf.
    EXPECT_EQ(leaf.FindOnlyLeaf(0, db()), 2);
    EXPECT_EQ(leaf.FindOnlyLeaf(5, db()), 0);
    addSubject(db(), u"501"_s, u"唯一"_s, u"吨"_s);
    EXPECT_EQ(leaf.FindOnlyLeaf(5, db()), 1);
    EXPECT_EQ(leaf.KNO, u"501"_s);
    EXPECT_EQ(leaf.UN, u"吨"_s);
    // Once it has children, 501 is no leaf any more. The two new subjects are, so the answer goes
    // from 1 to 2.
    addSubject(db(), u"50101"_s, u"甲"_s);
    addSubject(db(), u"50102"_s, u"乙"_s);
    EXPECT_EQ(leaf.FindOnlyLeaf(5, db()), 2);
}

TEST_F(CkKmTest, ValidateInsertAndTakeOver)
{
    // The rows share one file and run in order. 00201 is accepted first and becomes the first
    // child of 002, which the checks after the loop rely on; the refused rows must leave nothing
    // behind.
    const struct {
        const char* code;
        const char16_t* name;
        const char16_t* unit;
        const char16_t* message;  // empty: accepted
    } cases[] = {
        {"00201", u"新项目", u"", u""},
        {"00202", u"", u"吨", u"“科目名称”不能为空！"},
        {"0020a", u"新项目", u"", u"科目代码 ：“0020a”不合适！"},
        {"00203", u"新|项目", u"", u"科目名称 ：“新|项目”不合适！"},
        {"", u"新项目", u"", u"“科目代码”不能为空！"},
        {"00101", u"重复", u"", u"产生重码，不能插入！"},
        {"00204", u"引号'名", u"", u"科目名称 ：“引号'名”不合适！"},
    };
    for (const auto& c : cases) {
        // A fresh script for each case, so the messages compared below belong to this case alone.
        PromptScript script;
        CCkKm km(QString::fromLatin1(c.code), QString::fromUtf16(c.name), QString::fromUtf16(c.unit));
        const QString message = QString::fromUtf16(c.message);
        EXPECT_EQ(km.Insert(db(), true), message.isEmpty()) << c.code;
        EXPECT_EQ(script.messages(), message.isEmpty() ? QStringList() : QStringList{message}) << c.code;
    }
    // The duplicate was refused without adding a second row under the same code.
    EXPECT_EQ(Column(db(), u"Select Count(*) From PRG Where KNO='00101'"_s), QStringList{u"1"_s});
    // 00201 was 002's first child: the lines booked on 002, in either column, moved to it.
    EXPECT_EQ(lines(), (QStringList{u"00101/"_s, u"0010201/00201"_s, u"00201/00102"_s}));
    // A second child moves nothing.
    EXPECT_TRUE(CCkKm(u"00202"_s, u"第二"_s).Insert(db(), false));
    // 00202 was refused above for its empty name; that it goes in now shows that the refusal
    // stored no row. The lines stay on 00201, the child that took them over.
    EXPECT_EQ(lines(), (QStringList{u"00101/"_s, u"0010201/00201"_s, u"00201/00102"_s}));
}

TEST_F(CkKmTest, ModifyMovesTheSubtreeAndTheLines)
{
    // The code stays the same here, so only the subject's own fields change and the subtree keeps
    // its codes.
    CCkKm renamed(u"001"_s, u"新名"_s, u"件"_s);
    EXPECT_TRUE(renamed.Modify(db(), CCkKm(u"001"_s), true));
    EXPECT_EQ(name(u"001"_s), u"新名"_s);
    EXPECT_EQ(subjects(), (QStringList{u"001"_s, u"00101"_s, u"00102"_s, u"0010201"_s, u"002"_s}));

    // The new code replaces the old one as a prefix in the whole subtree: 0010201 becomes 0030201.
    // Lines follow in both columns, so 002/00102 turns into 002/00302, while 002 itself is not
    // touched.
    CCkKm moved(u"003"_s, u"新名"_s);
    EXPECT_TRUE(moved.Modify(db(), CCkKm(u"001"_s), true));
    EXPECT_EQ(subjects(), (QStringList{u"002"_s, u"003"_s, u"00301"_s, u"00302"_s, u"0030201"_s}));
    EXPECT_EQ(lines(), (QStringList{u"00301/"_s, u"0030201/002"_s, u"002/00302"_s}));

    // These run on the codes left by the move above. The last one fails because of a child:
    // 0030201 would become 003029901, nine digits where the structure ends at seven.
    const struct {
        const char* from;
        const char* to;
        const char16_t* message;
    } refusals[] = {{"003", "002", u"目标代码“002”产生重码，不能修改！"},
                    {"009", "008", u"源对象“009”已不存在，不能修改！"},
                    {"00302", "0030299", u"源对象“00302”修改成“0030299”后代码超长，不能修改！"}};
    const QStringList before = subjects();
    for (const auto& r : refusals) {
        PromptScript script;
        CCkKm target(QString::fromLatin1(r.to), u"名"_s);
        EXPECT_FALSE(target.Modify(db(), CCkKm(QString::fromLatin1(r.from)), true)) << r.from;
        EXPECT_EQ(script.messages(), QStringList{QString::fromUtf16(r.message)});
        EXPECT_EQ(subjects(), before);
    }
}

TEST_F(CkKmTest, FailedRecodeChangesNoRow)
{
    // Set only now, after the fixture has written its rows and before the first change. Each of
    // the three operations below has to update PM and therefore fails part way.
    breakLineUpdates();
    const QStringList before = subjects();
    const QStringList linesBefore = lines();
    CCkKm moved(u"004"_s, u"新名"_s);
    EXPECT_THROW(moved.Modify(db(), CCkKm(u"001"_s), true), JetError);
    EXPECT_EQ(subjects(), before);
    // The name is compared too, since the move would also have written the new name into the
    // subject's row.
    EXPECT_EQ(name(u"001"_s), u"项目001"_s);
    EXPECT_THROW(CCkKm::ChangeLevelLength(db(), 0, 1, 2, 3), JetError);
    EXPECT_EQ(subjects(), before);
    // The first child's takeover of its parent's lines fails as well: no child is left behind.
    EXPECT_THROW(CCkKm(u"00201"_s, u"新"_s).Insert(db(), true), JetError);
    EXPECT_EQ(subjects(), before);
    EXPECT_EQ(lines(), linesBefore);
    // Three exceptions have passed through open changes by now; a depth of 0 shows that none of
    // them left a transaction open.
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
}

TEST_F(CkKmTest, DeleteRefusesUsedSubjects)
{
    PromptScript script;
    // 00102 is used only in the second project column.
    EXPECT_FALSE(CCkKm(u"00102"_s).Delete(db(), true));
    EXPECT_EQ(script.messages(), QStringList{u"“00102”已被引用，不能删除！"_s});
    // 001 is on no line itself, but its descendants 00101, 0010201 and 00102 are, and that is
    // enough to refuse.
    EXPECT_FALSE(CCkKm(u"001"_s).Delete(db(), false));
    // The star is the Jet wildcard. The condition covers all three lines of the fixture, so
    // nothing refers to the subtree any more, and deleting 001 takes its descendants along.
    db().Execute(u"Delete From PM Where KNO1='00102' Or KNO0 Like '001*'"_s, dbFailOnError);
    EXPECT_TRUE(CCkKm(u"001"_s).Delete(db(), true));
    EXPECT_EQ(subjects(), QStringList{u"002"_s});
}

TEST_F(CkKmTest, NextCodeAndAFullLevel)
{
    // The next code is the highest child plus one, or 01 where there is no child yet: 001 has
    // 00101 and 00102 and gives 00103, while 00101 gives 0010101. A parent that is empty or ends
    // inside a level comes back unchanged.
    const struct {
        const char* parent;
        const char* next;
    } cases[] = {{"0", "003"}, {"001", "00103"}, {"00101", "0010101"}, {"", ""}, {"7", "701"}, {"0010", "0010"}};
    for (const auto& c : cases)
        EXPECT_EQ(CCkKm(QString::fromLatin1(c.parent)).GetNextCode(db()), QString::fromLatin1(c.next)) << c.parent;
    PromptScript script;
    // The fourth level has no length: 0010201 can have no child.
    EXPECT_EQ(CCkKm(u"0010201"_s).GetNextCode(db()), QString());
    // 99 is the last number of two digits. The free numbers 03 to 98 are not offered, because the
    // search goes on from the highest code and does not fill gaps.
    addSubject(db(), u"00199"_s, u"最后"_s);
    EXPECT_EQ(CCkKm(u"001"_s).GetNextCode(db()), QString());
    EXPECT_EQ(script.messages(), QStringList(2, u"本级代码已用完，不能再增加项目科目！"_s));
    // With false the full level is still reported by the empty result, but without a message.
    EXPECT_EQ(CCkKm(u"001"_s).GetNextCode(db(), false), QString());
    EXPECT_EQ(script.messages().size(), 2);
}

TEST_F(CkKmTest, LevelLengthChanges)
{
    PromptScript script;
    // Level 1 holds 01, 02: two digits shrink to one.
    EXPECT_TRUE(CCkKm::ChangeLevelLength(db(), 0, 1, 2, 1));
    // Only the digits of the changed level shrink. 0010201 reads 0, 01, 02, 01 by levels and
    // becomes 0, 01, 2, 01, that is 001201; the levels before and after keep their width.
    EXPECT_EQ(subjects(), (QStringList{u"001"_s, u"0011"_s, u"0012"_s, u"001201"_s, u"002"_s}));
    EXPECT_EQ(lines(), (QStringList{u"0011/"_s, u"001201/002"_s, u"002/0012"_s}));
    // Back to two, then a number 12 at level 1 cannot shrink.
    EXPECT_TRUE(CCkKm::ChangeLevelLength(db(), 0, 1, 1, 2));
    EXPECT_EQ(subjects(), (QStringList{u"001"_s, u"00101"_s, u"00102"_s, u"0010201"_s, u"002"_s}));
    addSubject(db(), u"00112"_s, u"十二"_s);
    EXPECT_FALSE(CCkKm::ChangeLevelLength(db(), 0, 1, 2, 1));
    EXPECT_FALSE(CCkKm::ChangeLevelLength(db(), 0, 0, 2, 13));
    EXPECT_TRUE(CCkKm::ChangeLevelLength(db(), 0, 3, 0, 0));
    EXPECT_FALSE(CCkKm::ChangeLevelLength(db(), 0, 3, -1, 2));
    // A level without codes takes any length that fits.
    EXPECT_TRUE(CCkKm::ChangeLevelLength(db(), 0, 2, 2, 1));
    // Three calls returned false but only two messages came, so one of the refusals is silent.
    EXPECT_EQ(script.messages(), (QStringList{u"本级代码长度过小！"_s, u"代码长度超界！"_s}));
    // The five subjects of the fixture and 00112: changing a length recodes subjects and neither
    // adds nor drops one.
    EXPECT_EQ(subjects().size(), 6);
}

TEST_F(CkKmTest, PasteWithinTheFileAndFromAnother)
{
    // The code goes in as the source subject and comes back as the new subject's own digits
    // without its parent: 03 for 003 under category 0. After a refusal it keeps the value it had.
    QString code = u"001"_s;
    CCkKm paste;
    ASSERT_TRUE(paste.Paste(db(), db(), u"0"_s, code));
    EXPECT_EQ(code, u"03"_s);
    EXPECT_EQ(name(u"003"_s), u"复件：项目001"_s);
    EXPECT_EQ(subjects().mid(5), (QStringList{u"003"_s, u"00301"_s, u"00302"_s, u"0030201"_s}));
    // Only the top of the copied subtree gets the copy prefix; the subjects below keep their
    // names.
    EXPECT_EQ(name(u"0030201"_s), u"项目0010201"_s);
    code = u"003"_s;
    ASSERT_TRUE(paste.Paste(db(), db(), u"0"_s, code));
    // The source 003 is itself a copy, and its prefix is not doubled.
    EXPECT_EQ(name(u"004"_s), u"复件：项目001"_s);

    // Another year file: where the target exists nothing is pasted, silently; a second child
    // that cannot be pasted undoes its first sibling and its parent.
    JetDb other;
    other.Create(dir.file(u"other.rwd"_s));
    app.CreateSystemTables(other);
    addSubject(other, u"00102"_s, u"已有"_s);
    addSubject(other, u"002"_s, u"已有"_s);
    PromptScript script;
    code = u"002"_s;
    EXPECT_FALSE(paste.Paste(other, db(), u"0"_s, code));
    code = u"001"_s;
    EXPECT_FALSE(paste.Paste(other, db(), u"0"_s, code));
    EXPECT_EQ(code, u"001"_s);
    EXPECT_EQ(Column(other, u"Select KNO From PRG Order By KNO"_s), (QStringList{u"00102"_s, u"002"_s}));
    // Under 002 the grandchild 0010201 would need a fourth level, which has no length.
    code = u"001"_s;
    EXPECT_FALSE(paste.Paste(other, db(), u"002"_s, code));
    // The subjects that did fit under 002 are gone again as well, so a paste is all or nothing.
    EXPECT_EQ(Column(other, u"Select KNO From PRG Order By KNO"_s), (QStringList{u"00102"_s, u"002"_s}));
    // Where nothing is in the way the whole subtree comes over.
    other.Execute(u"Delete From PRG Where KNO='00102'"_s, dbFailOnError);
    code = u"001"_s;
    EXPECT_TRUE(paste.Paste(other, db(), u"0"_s, code));
    // In a file where 001 is free the subject keeps its number and is not given the next one,
    // which would be 003.
    EXPECT_EQ(code, u"01"_s);
    EXPECT_EQ(Column(other, u"Select KNO From PRG Order By KNO"_s),
              (QStringList{u"001"_s, u"00101"_s, u"00102"_s, u"0010201"_s, u"002"_s}));
    EXPECT_EQ(Column(other, u"Select NA From PRG Where KNO='0010201'"_s), QStringList{u"项目0010201"_s});
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST_F(CkKmTest, OpeningBalancesOfTheChildren)
{
    // Opening lines of 1801: 0010201 with 002 in the other column, unit 001.
    db().Execute(u"Delete From PM"_s, dbFailOnError);
    addLine(db(), u"00101"_s, u""_s, 1.25, u""_s);
    addLine(db(), u"0010201"_s, u"002"_s, 2.5, u""_s);
    addLine(db(), u"00102"_s, u""_s, 4, u""_s);
    addLine(db(), u"002"_s, u""_s, 8, u""_s);
    addLine(db(), u"002"_s, u""_s, 100);  // a voucher's line, not an opening one
    CCkKmArray children;
    QList<double> amounts, quantities;
    // Starts at -1 so that a call that does not set it is noticed.
    int own = -1;
    CCkKm category(u"0"_s);
    // Each child's amount includes everything below it: 001 gets 1.25 + 2.5 + 4 = 7.75 and 002
    // gets 8, without the 100 of the voucher's line.
    EXPECT_EQ(category.LoadChildBalances(u"1801"_s, QString(), QString(), 0, db(), children, amounts, quantities, own), 2);
    EXPECT_EQ(amounts, (QList<double>{7.75, 8.0}));
    EXPECT_EQ(own, 0);  // category 0 carries no quantities
    CCkKm::SaveProjectInfo(0, 1, u"工程"_s, db());
    children.clear();
    CCkKm top(u"001"_s);
    EXPECT_EQ(top.LoadChildBalances(u"1801"_s, u"002"_s, QString(), 0, db(), children, amounts, quantities, own), 2);
    // The other column now has to be 002, which leaves the single line of 2.5. It counts for
    // 00102, the child above 0010201, and 00101 stays in the result with 0. The amounts were not
    // cleared before the call, which starts the list anew.
    EXPECT_EQ(amounts, (QList<double>{0.0, 2.5}));
    EXPECT_EQ(own, 0);  // the line sits on a grandchild
    children.clear();
    EXPECT_EQ(top.LoadChildBalances(u"1801"_s, QString(), QString(), 0, db(), children, amounts, quantities, own), 2);
    // An empty other project does not restrict, so the line with 002 counts as well: 4 + 2.5 = 6.5
    // for 00102. Here lines sit on the children themselves, and own becomes 1.
    EXPECT_EQ(amounts, (QList<double>{1.25, 6.5}));
    EXPECT_EQ(own, 1);
}

TEST_F(CkKmTest, ProjectCategories)
{
    // Saving the same category twice replaces the first entry, so the later flag and label are the
    // ones read back.
    CCkKm::SaveProjectInfo(3, 1, u"工程"_s, db());
    CCkKm::SaveProjectInfo(3, 0, u"合同"_s, db());
    int quantity = -1;
    QString label;
    CCkKm::GetProjectInfo(3, quantity, label, db());
    EXPECT_EQ(quantity, 0);
    EXPECT_EQ(label, u"合同"_s);
    // Category 4 was never saved; both outputs are still written, so nothing of category 3 remains
    // in them.
    CCkKm::GetProjectInfo(4, quantity, label, db());
    EXPECT_EQ(quantity, 0);
    EXPECT_EQ(label, QString());
    QComboBox first, second;
    QComboBox* combos[] = {&first, &second};
    // An entry from before the call must disappear, or the count below would be 11.
    second.addItem(u"旧"_s);
    CCkKm::FillProjectCombos(2, combos, db());
    for (QComboBox* combo : combos) {
        ASSERT_EQ(combo->count(), 10);
        // An item is the category digit followed by its label, so the index equals the category;
        // one without a label shows only the digit.
        EXPECT_EQ(combo->itemText(3), u"3合同"_s);
        EXPECT_EQ(combo->itemText(9), u"9"_s);
    }
}

} // namespace
