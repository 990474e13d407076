/*
 * Checks the rules behind entry types, first on values in memory and then on rows in the Flxz
 * table. The in-memory tests cover how a voucher matches a pair of pattern lists, when two pairs
 * overlap, and which two types of a list collide first. The fixture tests store types, run a
 * voucher against them, and insert, move, load and delete by code. Small builders make lines and
 * types so that each table row can spell out its input. A direction of 1 is the debit side and -1
 * the credit side throughout.
 */
#include "VoucherTestSupport.h"

namespace {

// kno is the subject, f the side (1 debit, -1 credit) and my the amount, which is passed as a
// positive number on both sides.
CZwP0 Line(const char* kno, int f, double my)
{
    CZwP0 l;
    l.MRY = QStringLiteral("摘要");
    l.KNO = QString::fromLatin1(kno);
    l.F = f;
    l.MY = my;
    return l;
}

CZwP0Array LineArray(std::initializer_list<CZwP0> lines)
{
    CZwP0Array out;
    for (const CZwP0& l : lines)
        out << l;
    return out;
}

// The name follows from the code, which lets a test recognise the reported type by either of them.
CZwFlxz Type(const char* code, const char* debit, const char* credit, int use0, int use1)
{
    CZwFlxz t;
    t.KNO = QString::fromLatin1(code);
    t.NA = QStringLiteral("类型") + t.KNO;
    t.KNOJ = QString::fromLatin1(debit);
    t.KNOD = QString::fromLatin1(credit);
    t.Use0 = use0;
    t.Use1 = use1;
    return t;
}

TEST(EntryTypes, MatchVoucher)
{
    // In these cases 0 means no match, 1 a match with at least one side free of other subjects,
    // and 2 a match with both sides mixed. For 1 the amount is the smaller matched sum: 1001 with
    // 300 and 1002 with 200 against 5101 with 500 gives min(300, 500) = 300. For 0 and 2 it is 0.
    // In the tiny-amount case 1001 drops out with 0.000005, and 1002 is left, which the debit
    // pattern does not meet.
    const struct {
        const char* what;
        const char* debit;
        const char* credit;
        CZwP0Array lines;
        int result;
        double amount;
    } cases[] = {
        {"clean booking below a pattern", "1001", "5*", LineArray({Line("1001-01", 1, 80), Line("5101", -1, 80)}), 1, 80},
        {"debit side does not match", "1001", "5*", LineArray({Line("1002", 1, 80), Line("5101", -1, 80)}), 0, 0},
        {"debit side carries another subject", "1001", "5*",
         LineArray({Line("1001", 1, 300), Line("1002", 1, 200), Line("5101", -1, 500)}), 1, 300},
        {"credit side carries another subject", "1001", "5*",
         LineArray({Line("1001", 1, 500), Line("5101", -1, 300), Line("2101", -1, 200)}), 1, 300},
        {"both sides mixed", "1001", "5*",
         LineArray({Line("1001", 1, 300), Line("1002", 1, 200), Line("5101", -1, 400), Line("2101", -1, 100)}), 2, 0},
        {"a line below 0.00001 is left out", "1001", "5*",
         LineArray({Line("1001", 1, 0.000005), Line("1002", 1, 10), Line("5101", -1, 10)}), 0, 0},
        {"patterns tried in list order", "1002;1001", "2*;5*", LineArray({Line("1001", 1, 5), Line("5101", -1, 5)}), 1, 5},
        {"an empty list matches nothing", "", "5*", LineArray({Line("1001", 1, 5), Line("5101", -1, 5)}), 0, 0},
        {"? stands for one character", "100?", "5*", LineArray({Line("1003", 1, 5), Line("5101", -1, 5)}), 1, 5},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows that the call writes the amount even when nothing matches, since 0
        // is expected then.
        double amount = -1;
        EXPECT_EQ(CZwFlxz::MatchVoucher(QString::fromLatin1(c.debit), QString::fromLatin1(c.credit), c.lines, amount),
                  c.result)
            << c.what;
        EXPECT_DOUBLE_EQ(amount, c.amount) << c.what;
    }
}

TEST(EntryTypes, PatternsOverlap)
{
    // The test is not symmetric: each debit pattern of a needs a partner in b, but b may have
    // patterns left over. So 1001;1002 against 1001 fails and 1001 against 1001;1002 succeeds. Two
    // patterns meet when either lies below the other, as 1001 and 1001-01 do in both orders, and
    // both sides of the pair have to meet.
    const struct {
        EntryPatternPair a, b;
        bool overlap;
    } cases[] = {
        {{"1001", "5*"}, {"1001-01", "5101"}, true},
        {{"1001-01", "5101"}, {"1001", "5*"}, true},
        {{"1001;1002", "5*"}, {"1001", "5*"}, false},  // 1002 meets nothing on the other's debit side
        {{"1001", "5*"}, {"1001;1002", "5*"}, true},
        {{"1001", "5*"}, {"1002", "5*"}, false},
        {{"1001", "5*"}, {"1001", "2101"}, false},
        {{"1001", ""}, {"1001", ""}, true},  // an empty list is one empty pattern
        {{"1001", ""}, {"1001", "5101"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EntryPatternsOverlap(c.a, c.b), c.overlap)
            << c.a.first.toStdString() << "/" << c.a.second.toStdString() << " vs " << c.b.first.toStdString() << "/"
            << c.b.second.toStdString();
}

TEST(EntryTypes, UniquenessNamesTheFirstOverlappingPair)
{
    // Row i describes sets[i] below. A new case needs a row here, a filled set, and the array size
    // and loop bound raised together.
    const struct {
        const char* what;
        CZwFlxzArray types;
        bool unique;
        int first, second;
    } cases[] = {
        {"same patterns, both clean", {}, false, 0, 1},
        {"second and third overlap", {}, false, 1, 2},
        {"no direction with rule 1", {}, true, -1, -1},
        {"reversed direction overlaps", {}, false, 0, 1},
    };
    CZwFlxzArray sets[4];
    sets[0] << Type("0001", "1001", "5*", 1, 2) << Type("0002", "1001", "5*", 1, 2);
    // 0001 books from 1002 and meets neither of the others. 0002 (1001 to 5101) and 0003 (1001-*
    // to 5*) cross on both sides with Use0 = 1, so the pair reported is 1 and 2, counted from
    // zero.
    sets[1] << Type("0001", "1002", "5*", 1, 2) << Type("0002", "1001", "5101", 1, 0) << Type("0003", "1001-*", "5*", 1, 2);
    // The patterns are identical, but the use values are only 0 and 2. Without a 1 in some
    // direction there is nothing to collide, and both indexes stay at -1.
    sets[2] << Type("0001", "1001", "5*", 0, 2) << Type("0002", "1001", "5*", 0, 0);
    // 0001 has its rule 1 on the reversed direction: 5* to 1001 read backwards is 1001 to 5*,
    // which crosses the forward rule of 0002.
    sets[3] << Type("0001", "5*", "1001", 0, 1) << Type("0002", "1001", "5101", 1, 2);
    for (int i = 0; i < 4; ++i) {
        int first = -1, second = -1;
        EXPECT_EQ(CheckEntryTypesUnique(sets[i], first, second), cases[i].unique) << cases[i].what;
        EXPECT_EQ(first, cases[i].first) << cases[i].what;
        EXPECT_EQ(second, cases[i].second) << cases[i].what;
    }
}

class EntryTypeStoreTest : public VoucherTest {
protected:
    void store(const CZwFlxz& type)
    {
        // Insert works on a copy, so callers can hand over temporaries and constants.
        CZwFlxz copy = type;
        ASSERT_TRUE(copy.Insert(db()));
    }
};

TEST_F(EntryTypeStoreTest, CheckVoucherAgainstEveryType)
{
    const CZwP0Array booking = LineArray({Line("1001-01", 1, 100), Line("5101", -1, 100)});
    // Both sides carry a foreign subject: 1002 with 50 beside 1001-01 on the debit side, and 2101
    // with 30 beside 5101 on the credit side. Each side adds up to 150, so the voucher balances
    // and only the mixing breaks the rule.
    const CZwP0Array mixed =
        LineArray({Line("1001-01", 1, 100), Line("1002", 1, 50), Line("5101", -1, 120), Line("2101", -1, 30)});
    const CZwP0Array reversed = LineArray({Line("5101", 1, 100), Line("1001", -1, 100)});
    const CZwP0Array other = LineArray({Line("1002", 1, 100), Line("5101", -1, 100)});
    // use0 rules the direction as written and use1 the reversed one: 0 forbids the booking, 1
    // allows it only when clean, and a use1 of 2 sets no rule. A use0 of 2 fails even for lines
    // that the type does not meet, as the last row shows. The lines are held by reference, so the
    // arrays above must outlive the table.
    const struct {
        const char* what;
        int use0, use1;
        const CZwP0Array& lines;
        bool passes;
    } cases[] = {
        {"forbidden booking", 0, 2, booking, false},
        {"forbidden booking, other subject", 0, 2, other, true},
        {"clean booking allowed", 1, 2, booking, true},
        {"mixed booking breaks a clean rule", 1, 2, mixed, false},
        {"reversed booking forbidden", 1, 0, reversed, false},
        {"reversed booking without rule", 1, 2, reversed, true},
        {"reversed clean booking allowed", 1, 1, reversed, true},
        {"own rule above 1 always breaks", 2, 2, other, false},
    };
    for (const auto& c : cases) {
        // Each round stores the codes 0001 and 0002 again, and a taken code is refused, so the
        // table has to be emptied first.
        exec(QStringLiteral("Delete From Flxz"));
        store(Type("0001", "9999", "5*", 1, 0));  // a type none of the lines meets, checked first
        store(Type("0002", "1001", "5*", c.use0, c.use1));
        // CheckVoucher fills the object it is called on with the type that was broken; its code
        // and name are therefore read only after a failure.
        CZwFlxz violated;
        EXPECT_EQ(violated.CheckVoucher(c.lines, db()), c.passes) << c.what;
        if (!c.passes) {
            EXPECT_EQ(violated.KNO, QStringLiteral("0002")) << c.what;
            EXPECT_EQ(violated.NA, QStringLiteral("类型0002")) << c.what;
        }
    }
}

TEST_F(EntryTypeStoreTest, StoreRefusesTakenCodesWithItsMessage)
{
    EXPECT_EQ(NextEntryTypeCode(db()), QStringLiteral("0001"));
    store(Type("0001", "1001", "5*", 1, 2));
    CZwFlxz quoted = Type("0007", "1002", "2*", 0, 1);
    // The apostrophe would end a string literal in SQL put together by hand; the name must come
    // back from Load unchanged.
    quoted.NA = QStringLiteral("O'Neil的类型");
    store(quoted);
    // The next code follows the highest one, 0007, and does not fill the gap from 0002 to 0006.
    EXPECT_EQ(NextEntryTypeCode(db()), QStringLiteral("0008"));

    CZwFlxz loaded;
    ASSERT_TRUE(loaded.Load(QStringLiteral("0007"), db()));
    EXPECT_EQ(loaded.NA, QStringLiteral("O'Neil的类型"));
    EXPECT_EQ(loaded.KNOJ, QStringLiteral("1002"));
    EXPECT_EQ(loaded.Use0, 0);
    EXPECT_EQ(loaded.Use1, 1);
    EXPECT_FALSE(loaded.Load(QStringLiteral("0002"), db()));

    const auto before = DumpTable(db(), QStringLiteral("Flxz"));
    {
        PromptScript script;
        CZwFlxz twice = Type("0001", "1", "2", 1, 1);
        EXPECT_FALSE(twice.Insert(db()));
        // Update takes the old code as its argument and the new one from the object. Moving 0007
        // onto 0001 has to fail with a message that differs from the one Insert gives.
        CZwFlxz moved = Type("0001", "1002", "2*", 0, 1);
        EXPECT_FALSE(moved.Update(QStringLiteral("0007"), db()));
        EXPECT_EQ(script.messages(), QStringList({"该顺序码已被使用！", "目标顺序码已存在！"}));
        EXPECT_EQ(script.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
    }
    EXPECT_EQ(DumpTable(db(), QStringLiteral("Flxz")), before);

    // The same move to the free code 0003 must replace the row and not add one: 0007 is gone from
    // the list of codes afterwards.
    CZwFlxz moved = Type("0003", "1002", "2*", 1, 1);
    {
        PromptScript script;
        EXPECT_TRUE(moved.Update(QStringLiteral("0007"), db()));
        EXPECT_TRUE(script.messages().isEmpty());
    }
    EXPECT_EQ(column(QStringLiteral("Select KNO From Flxz Order By KNO")), QStringList({"0001", "0003"}));
    EXPECT_TRUE(CZwFlxz::Delete(QStringLiteral("0001"), db()));
    CZwFlxzArray all;
    // After the deletion only the moved type is left. Its Use0 of 1 comes from the update, as the
    // row was first stored with 0.
    EXPECT_EQ(CZwFlxzArray::LoadAll(all, db(), QString()), 1);
    EXPECT_EQ(all[0].Use0, 1);
}

} // namespace
