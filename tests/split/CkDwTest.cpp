// Units and departments: next code, lookups, changes with the split lines they recode, the
// code length.
#include "SplitStoreFixture.h"

#include "platform/Prompt.h"
#include "split/CkDw.h"
#include "support/VoucherInvariants.h"

using namespace Qt::StringLiterals;

namespace {

// Fixture for the unit table. It starts from two units, 0001 甲 and 0003 乙, which the expected
// lists below rely on; setUnits replaces them, while addUnitLines puts split lines into PM that
// name them.
class CkDwTest : public SplitStoreTest {
protected:
    void setUnitLength(int length)
    {
        db().Execute(u"Update SysCsTab Set CsVal=? Where Cs=9150 And CsN=101"_s, {QString::number(length)},
                     dbFailOnError);
        // The table write alone does not reach the structure already loaded, so it is read again;
        // NextCode depends on the new length.
        GetCkType()->LoadCodeStructure(db());
    }
    void setUnits(const QStringList& codes)
    {
        db().Execute(u"Delete From CkDw"_s, dbFailOnError);
        for (const QString& c : codes)
            addUnit(db(), c, u"单位"_s + c);
    }
    QStringList units() { return Column(db(), u"Select KNO From CkDw Order By KNO"_s); }
    QStringList lineUnits() { return Column(db(), u"Select DW From PM Order By RN"_s); }
    // An own line on 0001, a reported-in line from 0001, one on 0003 and one naming no unit.
    void addUnitLines()
    {
        const char* dws[] = {"0001", "0001", "0003", ""};
        for (int i = 0; i < 4; ++i) {
            Line l;
            l.dw = QString::fromLatin1(dws[i]);
            l.jc = i == 1 ? u"1"_s : u"0"_s;
            l.kno0 = u"10101"_s;
            l.my = 1;
            l.rn = i + 1;
            addLine(db(), l);
        }
    }
};

TEST_F(CkDwTest, NextCode)
{
    const struct {
        int length;
        QStringList codes;
        const char* next;  // "" when the length is used up
    } cases[] = {
        {4, {}, "0001"},
        {4, {u"0001"_s, u"0007"_s}, "0008"},
        {2, {u"07"_s, u"98"_s}, "99"},
        {2, {u"00"_s, u"99"_s}, ""},
        {1, {u"9"_s}, ""},
    };
    // The next code is the highest one plus 1, padded with zeros to the length: 0001 and 0007 give
    // 0008, and the gap at 0002 is not filled. With 00 and 99 at length 2 the result is empty,
    // although 01 to 98 are free.
    for (const auto& c : cases) {
        setUnitLength(c.length);
        setUnits(c.codes);
        CCkDw unit(u"keep"_s);
        EXPECT_EQ(unit.NextCode(db()), QString::fromLatin1(c.next)) << c.length << ' ' << c.codes.join(u',').toStdString();
        EXPECT_EQ(unit.KNO, u"keep"_s);
    }
}

TEST_F(CkDwTest, LoadListLoadAndSingleUnit)
{
    CCkDw unit;
    // LoadList appends and returns the size of the whole list: the x already there plus the two
    // stored units make 3, so 0001 sits at index 1.
    CCkDwArray list{CCkDw(u"x"_s)};
    EXPECT_EQ(unit.LoadList(list, db()), 3);
    EXPECT_EQ(list[1].KNO, u"0001"_s);
    EXPECT_EQ(list[2].NA, u"乙"_s);
    EXPECT_EQ(unit.KNO, u"0003"_s);  // the last unit read
    CCkDwArray some;
    EXPECT_EQ(unit.LoadList(some, db(), u"Where NA=?"_s, {u"甲"_s}), 1);
    EXPECT_EQ(some[0].KNO, u"0001"_s);

    // The code stays as the caller wrote it; a missing code leaves the record alone.
    CCkDw found(u"old"_s, u"旧"_s, u"/old"_s);
    EXPECT_FALSE(found.Load(u"0002"_s, db()));
    EXPECT_EQ(found.NA, u"旧"_s);
    // The trailing space is ignored when the code is looked up. A hit overwrites name and folder,
    // so the old folder gives way to the stored empty one.
    EXPECT_TRUE(found.Load(u"0001 "_s, db()));
    EXPECT_EQ(found.KNO, u"0001 "_s);
    EXPECT_EQ(found.NA, u"甲"_s);
    EXPECT_EQ(found.Path, QString());

    CCkDw single(u"old"_s);
    // The return value is the number of units, and the record is filled only when that is exactly
    // 1. With two units the code stays old.
    EXPECT_EQ(single.LoadSingleUnit(db()), 2);
    EXPECT_EQ(single.KNO, u"old"_s);
    setUnits({u"0005"_s});
    EXPECT_EQ(single.LoadSingleUnit(db()), 1);
    EXPECT_EQ(single.KNO, u"0005"_s);
    EXPECT_EQ(single.NA, u"单位0005"_s);
    setUnits({});
    EXPECT_EQ(single.LoadSingleUnit(db()), 0);
}

TEST_F(CkDwTest, InsertRefusesATakenCodeAndStoresQuotesAsTyped)
{
    PromptScript script;
    // An apostrophe would end a quoted SQL text early, so reading back the same name and folder
    // shows that both arrive as plain data.
    CCkDw fresh(u"0002"_s, u"O'Brien 部"_s, u"/data/o'brien"_s);
    EXPECT_EQ(fresh.Insert(db()), 1);
    CCkDw copy;
    ASSERT_TRUE(copy.Load(u"0002"_s, db()));
    EXPECT_EQ(copy.NA, fresh.NA);
    EXPECT_EQ(copy.Path, fresh.Path);
    EXPECT_TRUE(script.messages().isEmpty());

    CCkDw taken(u"0001"_s, u"重复"_s);
    EXPECT_EQ(taken.Insert(db()), 0);
    EXPECT_EQ(script.messages(), QStringList{u"该代码已被使用！"_s});
    EXPECT_EQ(script.shown().back().style & MB_ICONERROR, unsigned(MB_ICONERROR));
    EXPECT_EQ(Column(db(), u"Select NA From CkDw Where KNO='0001'"_s), QStringList{u"甲"_s});
}

TEST_F(CkDwTest, ModifyRecodesOwnAndReportedLines)
{
    addUnitLines();
    PromptScript script;
    // Its own code with a new name and folder: PM stays as it is.
    CCkDw unit(u"0001"_s, u"甲厂"_s, u"/sets/a"_s);
    // The object carries the new values and the argument names the code they replace.
    EXPECT_EQ(unit.Modify(u"0001"_s, db()), 1);
    EXPECT_EQ(lineUnits(), (QStringList{u"0001"_s, u"0001"_s, u"0003"_s, u""_s}));
    // A free code: the unit's own and reported-in lines follow it.
    unit.KNO = u"0005"_s;
    EXPECT_EQ(unit.Modify(u"0001"_s, db()), 1);
    EXPECT_EQ(units(), (QStringList{u"0003"_s, u"0005"_s}));
    EXPECT_EQ(lineUnits(), (QStringList{u"0005"_s, u"0005"_s, u"0003"_s, u""_s}));
    CCkDw moved;
    ASSERT_TRUE(moved.Load(u"0005"_s, db()));
    EXPECT_EQ(moved.NA, u"甲厂"_s);
    EXPECT_EQ(moved.Path, u"/sets/a"_s);
    EXPECT_TRUE(script.messages().isEmpty());

    // Onto another unit's code, or from a code that is gone: refused, nothing changed.
    const auto before = DumpVoucherTables(db());
    const QStringList unitsBefore = DumpTable(db(), u"CkDw"_s);
    const struct {
        const char* to;
        const char* from;
    } refused[] = {{"0003", "0005"}, {"0007", "0002"}};
    for (const auto& r : refused) {
        CCkDw change(QString::fromLatin1(r.to), u"新"_s);
        // One target code is taken, the other change has no row to start from; both return 0 with
        // the same message text.
        EXPECT_EQ(change.Modify(QString::fromLatin1(r.from), db()), 0) << r.to;
    }
    EXPECT_EQ(script.messages(), (QStringList{u"目标代码已存在！"_s, u"目标代码已存在！"_s}));
    EXPECT_EQ(DumpTable(db(), u"CkDw"_s), unitsBefore);
    EXPECT_EQ(DumpVoucherTables(db()), before);
}

TEST_F(CkDwTest, AFailedRecodingChangesNoRow)
{
    addUnitLines();
    const QStringList unitsBefore = DumpTable(db(), u"CkDw"_s);
    const QStringList linesBefore = DumpTable(db(), u"PM"_s);
    // Two PM rows name 0001, so the recoding has rows to update and runs into the failure. An
    // engine error comes out as an exception, not as the 0 of a refusal.
    breakUpdates(u"PM"_s);
    CCkDw unit(u"0009"_s, u"甲"_s);
    EXPECT_THROW(unit.Modify(u"0001"_s, db()), JetError);
    EXPECT_EQ(DumpTable(db(), u"CkDw"_s), unitsBefore);
    EXPECT_EQ(DumpTable(db(), u"PM"_s), linesBefore);
}

TEST_F(CkDwTest, DeleteRefusesAUnitAnyLineNames)
{
    // The only line on 0001 is reported in from it.
    Line reported;
    reported.dw = u"0001"_s;
    reported.jc = u"1"_s;
    reported.cer = u"0000"_s;
    reported.my = 5;
    addLine(db(), reported);
    addUnit(db(), u"0004"_s, u"丙"_s);
    PromptScript script;
    // Delete goes by the code passed in, so an empty record will do. A reported-in line counts as
    // a use just like an own line.
    EXPECT_EQ(CCkDw().Delete(u"0001"_s, db()), 0);
    EXPECT_EQ(script.messages(), QStringList{u"此单位已被引用！"_s});
    EXPECT_EQ(CCkDw().Delete(u"0004"_s, db()), 1);
    EXPECT_EQ(units(), (QStringList{u"0001"_s, u"0003"_s}));
    EXPECT_EQ(script.messages().size(), 1);
}

TEST_F(CkDwTest, ChangeCodeLength)
{
    addUnitLines();
    PromptScript script;
    // "0120" needs three digits: refused, nothing changed.
    addUnit(db(), u"0120"_s, u"丁"_s);
    EXPECT_EQ(CCkDw::ChangeCodeLength(4, 2, db()), 0);
    EXPECT_EQ(script.messages(), QStringList{u"单位或部门代码的长度过小！"_s});
    EXPECT_EQ(units(), (QStringList{u"0001"_s, u"0003"_s, u"0120"_s}));

    // 0099 has two leading zeros to lose, so shortening to 2 digits now fits and gives 99; a blank
    // unit in PM stays blank.
    db().Execute(u"Update CkDw Set KNO='0099' Where KNO='0120'"_s, dbFailOnError);
    EXPECT_EQ(CCkDw::ChangeCodeLength(4, 2, db()), 1);
    EXPECT_EQ(units(), (QStringList{u"01"_s, u"03"_s, u"99"_s}));
    EXPECT_EQ(lineUnits(), (QStringList{u"01"_s, u"01"_s, u"03"_s, u""_s}));

    // Lengthening pads with zeros on the left, so 01 becomes 0001 and the codes from before the
    // shortening return.
    EXPECT_EQ(CCkDw::ChangeCodeLength(2, 4, db()), 1);
    EXPECT_EQ(units(), (QStringList{u"0001"_s, u"0003"_s, u"0099"_s}));
    EXPECT_EQ(lineUnits(), (QStringList{u"0001"_s, u"0001"_s, u"0003"_s, u""_s}));
    EXPECT_EQ(CCkDw::ChangeCodeLength(4, 4, db()), 1);
    EXPECT_EQ(units(), (QStringList{u"0001"_s, u"0003"_s, u"0099"_s}));
    EXPECT_EQ(script.messages().size(), 1);

    // Both tables change together or not at all.
    breakUpdates(u"PM"_s);
    // Every code fits three digits, so the call is not refused and reaches PM, where it fails; the
    // units must then still have four digits.
    EXPECT_THROW(CCkDw::ChangeCodeLength(4, 3, db()), JetError);
    EXPECT_EQ(units(), (QStringList{u"0001"_s, u"0003"_s, u"0099"_s}));
}

} // namespace
