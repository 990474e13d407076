// The split balance and turnover sums: prefixes, quantities and their flag, dates, switches.
#include "SplitStoreFixture.h"

#include "split/CkPm.h"

using namespace Qt::StringLiterals;

namespace {

// Subject 1801, first date 20070201, last date 20070331:
//   opening 10101/0001 100, opening 102/0003 50
//   20070110 10101/0001 debit 7 qty 1 (before the first date)
//   20070215 10101/0001 debit 5 qty 2        20070220 10102/0003 credit 3
//   20070301 10101/0001 debit 1000, not reviewed
//   20070405 10101/0001 debit 9 (after the last date)
// and lines that never count: reported in from 0001, and on subject 1803.
class CkBalanceSumsTest : public SplitStoreTest {
protected:
    void fill(JetDb& db) override
    {
        SplitStoreTest::fill(db);
        // Each row gives the date, voucher number, first project, unit, side (1 debit, -1 credit),
        // amount, quantity, review mark, reported-in mark and subject. An empty voucher number
        // goes with an opening line. The amounts differ enough that a line counted by mistake can
        // be told from the error in a sum: 400 too much points to the reported-in line, 9 to the
        // one after the last date.
        addLines(db, {
            {"20070101", "", "10101", "0001", 1, 100, 0, "4", "0", "1801"},
            {"20070101", "", "102", "0003", 1, 50, 0, "4", "0", "1801"},
            {"20070110", "0001", "10101", "0001", 1, 7, 1, "4", "0", "1801"},
            {"20070215", "0002", "10101", "0001", 1, 5, 2, "4", "0", "1801"},
            {"20070220", "0003", "10102", "0003", -1, 3, 0, "4", "0", "1801"},
            {"20070301", "0004", "10101", "0001", 1, 1000, 0, "0", "0", "1801"},
            {"20070405", "0005", "10101", "0001", 1, 9, 0, "4", "0", "1801"},
            {"20070216", "0000", "10101", "0001", 1, 400, 4, "4", "1", "1801"},
            {"20070215", "0006", "10101", "", 1, 600, 6, "4", "0", "1803"},
        });
    }

    // A case names just the fields it changes. Designated initializers have to follow the
    // declaration order, so moving a field here means reordering the case tables too.
    struct Case {
        const char* name;
        int grouping = 0;
        int quantityDimension = 0;
        // Value passed in by reference; the call may change it, and flagOut holds what must come
        // back.
        int flag = 0;
        int unreviewed = 0;
        int dropBalance = 0;
        int dropTurnover = 0;
        CCkProjects projects{};
        const char* unit = "";
        QStringList codes;
        QStringList expected;  // "code:debit|debit qty|credit|credit qty|closing|closing qty (name)"
        int flagOut = 0;
    };

    void check(const Case& c)
    {
        // The call rewrites its lists in place: it shortens project codes by their leading
        // category digit and can drop entries. Working on a copy keeps the case's input intact.
        QStringList codes = c.codes;
        QStringList names;
        // Names are made from the full input code, so after the call each one still tells which
        // input its row came from: "01" must stand beside 名101.
        for (const QString& code : codes)
            names << u"名"_s + code;
        CZwBalanceSums sums;
        sums[0] = {42};  // replaced, not added to
        int flag = c.flag;
        EXPECT_EQ(CCkPm::LoadBalanceSums(c.unreviewed, c.dropBalance, c.dropTurnover, u"1801"_s, c.projects,
                                         QString::fromLatin1(c.unit), u"20070201"_s, u"20070331"_s, db(), c.grouping,
                                         c.quantityDimension, flag, codes, names, sums),
                  c.expected.size())
            << c.name;
        QStringList got;
        for (int i = 0; i < codes.size(); ++i) {
            QStringList values;
            // A sum list that is too short shows as "?" instead of being read past its end.
            // QString::number keeps six significant digits, so larger figures in new cases would
            // appear in exponent form.
            for (const QList<double>& sum : sums)
                values << (i < sum.size() ? QString::number(sum[i]) : u"?"_s);
            got << codes[i] + u':' + values.join(u'|') + u" ("_s + names.value(i) + u')';
        }
        EXPECT_EQ(got, c.expected) << c.name;
        // A sum list longer than the codes would not show in the rows built above, hence the
        // separate size check.
        for (const QList<double>& sum : sums)
            EXPECT_EQ(sum.size(), codes.size()) << c.name;
        EXPECT_EQ(flag, c.flagOut) << c.name;
    }
};

TEST_F(CkBalanceSumsTest, ProjectsAndTheQuantityFlag)
{
    const QStringList three{u"1"_s, u"101"_s, u"10101"_s};
    // Closing for 10101 is 100 + 7 + 5 = 112: the line before the first date counts in the balance
    // but not in the turnover. Adding the credit of 3 on 10102 gives 109 for 101, and the opening
    // 50 on 102 gives 159 for 1. With the flag set and quantities taken from the grouped category
    // itself, the flag comes back as 0 when no listed code carries quantities of its own.
    const Case cases[] = {
        {.name = "no quantity flag",
         .codes = three,
         .expected = {u":5|0|3|0|159|0 (名1)"_s, u"01:5|0|3|0|109|0 (名101)"_s, u"0101:5|2|0|0|112|3 (名10101)"_s}},
        {.name = "quantities of another category",
         .quantityDimension = 1,
         .flag = 1,
         .codes = three,
         .expected = {u":5|2|3|0|159|3 (名1)"_s, u"01:5|2|3|0|109|3 (名101)"_s, u"0101:5|2|0|0|112|3 (名10101)"_s},
         .flagOut = 1},
        {.name = "quantities of this category, a code of its own",
         .flag = 1,
         .codes = three,
         .expected = {u":5|0|3|0|159|0 (名1)"_s, u"01:5|0|3|0|109|0 (名101)"_s, u"0101:5|2|0|0|112|3 (名10101)"_s},
         .flagOut = 1},
        {.name = "quantities of this category, no code of its own",
         .flag = 1,
         .codes = {u"1"_s, u"101"_s},
         .expected = {u":5|0|3|0|159|0 (名1)"_s, u"01:5|0|3|0|109|0 (名101)"_s},
         .flagOut = 0},
        {.name = "unreviewed lines",
         .unreviewed = 1,
         .codes = {u"101"_s},
         .expected = {u"01:1005|0|3|0|1109|0 (名101)"_s}},
        {.name = "one unit and a project prefix",
         .projects = {u"10"_s, u""_s},
         .unit = "0003",
         .codes = {u"1"_s, u"102"_s},
         .expected = {u":0|0|3|0|47|0 (名1)"_s, u"02:0|0|0|0|50|0 (名102)"_s}},
        {.name = "by unit",
         .grouping = 2,
         .codes = {u""_s, u"0001"_s, u"0003"_s, u"0009"_s},
         .expected = {u":5|0|3|0|159|0 (名)"_s, u"0001:5|2|0|0|112|3 (名0001)"_s, u"0003:0|0|3|0|47|0 (名0003)"_s,
                      u"0009:0|0|0|0|0|0 (名0009)"_s}},
    };
    for (const Case& c : cases)
        check(c);
}

TEST_F(CkBalanceSumsTest, Switches)
{
    // 102 has a balance but no turnover, and 109 has neither, which separates the two switches:
    // zero balance drops 109, zero turnover drops both.
    const QStringList six{u"1"_s, u"101"_s, u"10101"_s, u"10102"_s, u"102"_s, u"109"_s};
    const QString c1 = u":5|0|3|0|159|0 (名1)"_s, c101 = u"01:5|0|3|0|109|0 (名101)"_s,
                  c10101 = u"0101:5|2|0|0|112|3 (名10101)"_s, c10102 = u"0102:0|0|3|0|-3|0 (名10102)"_s,
                  c102 = u"02:0|0|0|0|50|0 (名102)"_s, c109 = u"09:0|0|0|0|0|0 (名109)"_s;
    // With both switches on, 102 still goes although its balance is 50, so failing one test is
    // enough to drop a row. The remaining codes keep their input order.
    const Case cases[] = {
        {.name = "none", .codes = six, .expected = {c1, c101, c10101, c10102, c102, c109}},
        {.name = "zero balance", .dropBalance = 1, .codes = six, .expected = {c1, c101, c10101, c10102, c102}},
        {.name = "zero turnover", .dropTurnover = 1, .codes = six, .expected = {c1, c101, c10101, c10102}},
        {.name = "both", .dropBalance = 1, .dropTurnover = 1, .codes = six, .expected = {c1, c101, c10101, c10102}},
    };
    for (const Case& c : cases)
        check(c);
}

} // namespace
