#include "split/CkCaculate.h"

#include <gtest/gtest.h>

namespace {

// Summary rows: subject, first project, second project, unit, mark, then balance, month
// debit, month credit, debit and credit up to the month, and the same five for quantities.
struct Row {
    const char* texts[5];
    double sums[10];
};

const Row kRows[] = {
    {{"1001", "10101", "20101", "001", ""}, {100, 30, 10, 300, 50, 5, 1, 2, 6, 3}},
    {{"1001-01", "10102", "", "001", "1"}, {50, 20, 5, 60, 15, 2, 1, 0, 3, 1}},
    {{"1002", "10201", "", "002", "0"}, {1000, 0, 400, 100, 700, 0, 0, 0, 0, 0}},
    {{"2001", "10101", "", "001", "0"}, {-80, 0, 80, 0, 80, 0, 0, 0, 0, 0}},
    // Begins with 1001 without being one of its sub-codes.
    {{"10011", "10101", "", "001", ""}, {9, 9, 0, 9, 0, 0, 0, 0, 0, 0}},
};

struct Case {
    const char* formula;
    const char* keys[3];  // the row's hidden key cells: subject, first project, unit
    int moneyUnit;
    bool ok;
    const char* text;  // expected result when ok
    int type;
    int error;         // expected code on failure
};

Case Ok(const char* f, std::initializer_list<const char*> keys, const char* text, int unit = 1,
        int type = CCaculate::TypeNumber)
{
    Case c{f, {"", "", ""}, unit, true, text, type, 0};
    int i = 0;
    for (const char* k : keys)
        c.keys[i++] = k;
    return c;
}
Case Err(const char* f, int error, std::initializer_list<const char*> keys = {})
{
    Case c = Ok(f, keys, "");
    c.ok = false;
    c.error = error;
    return c;
}
constexpr int T = CCaculate::TypeText;

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.formula << " [" << c.keys[0] << "|" << c.keys[1] << "|" << c.keys[2] << "]";
}

class CkCaculateTable : public ::testing::TestWithParam<Case> {};

TEST_P(CkCaculateTable, EvaluatesOnTheRowPath)
{
    const Case& c = GetParam();
    CCkSummaryRows rows;
    for (const Row& r : kRows)
        rows.Append(r.texts[0], r.texts[1], r.texts[2], r.texts[3], r.texts[4], r.sums);
    CCkRptLayout layout;
    layout.nRowElement[0] = 3;  // subject
    layout.nRowElement[1] = 0;  // first project
    layout.nRowElement[2] = 2;  // unit
    layout.nMoneyUnit = c.moneyUnit;

    // The walk over every row, the key index and the path found once by the caller (in row
    // and in subject order) must give the same answers.
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode == 0 ? "walked" : mode == 1 ? "indexed" : "cached path");
        if (mode == 1)
            rows.BuildIndex();
        ASSERT_EQ(rows.IsIndexed(), mode > 0);
        CCkCaculate calc;
        calc.m_pRows = &rows;
        calc.m_pDoc = &layout;
        calc.m_rowKeys = {c.keys[0], c.keys[1], c.keys[2]};
        const int fields[3] = {CCkCaculate::FieldOfElement(3), CCkCaculate::FieldOfElement(0),
                               CCkCaculate::FieldOfElement(2)};
        const QString keys[3] = {c.keys[0], c.keys[1], c.keys[2]};
        const std::vector<qsizetype> path = rows.FindPath(fields, keys);
        std::vector<qsizetype> bySubject = path;
        rows.SortBySubject(bySubject);
        if (mode == 2) {
            calc.m_pPathRows = &path;
            calc.m_pPathRowsBySubject = &bySubject;
        }
        QString result;
        int type = 0;
        const bool ok = calc.Evaluate(result, type, QString::fromUtf8(c.formula));
        ASSERT_EQ(ok, c.ok) << result.toStdString() << " error " << calc.m_nError;
        if (ok) {
            EXPECT_EQ(result, QString::fromUtf8(c.text));
            EXPECT_EQ(type, c.type);
        } else {
            EXPECT_EQ(calc.m_nError, c.error);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Functions, CkCaculateTable,
    ::testing::Values(
        // prg: 0 and no argument the subject key, 1 the first project, 3 the unit.
        Ok("prg(0)", {"1001", "101", "001"}, "1001", 1, T), Ok("prg()", {"1001", "101", "001"}, "1001", 1, T),
        Ok("prg(1)", {"1001", "101", "001"}, "101", 1, T), Ok("prg(3)", {"1001", "101", "001"}, "001", 1, T),
        Ok("prg(2)", {"1001", "101", "001"}, "", 1, T),   // no position holds the second project
        Ok("prg(3)", {"1001", "101"}, "", 1, T),          // the row does not reach the unit
        Ok("prg(\"x\")", {"1001"}, "1001", 1, T),         // invalid text reads as 0
        // The argument is evaluated by an evaluator that has this one's context.
        Ok("prg(len(prg(1))-2)", {"1001", "101"}, "101", 1, T),
        Err("prg(4)", 0, {"1001"}), Err("prg(-1)", 0), Err("prg(1,2)", -12), Err("prg(zz(1))", -7),
        // Closing balance, debit side: 1001 and its sub-codes, not 10011.
        Ok("y(1001)", {}, "150"), Ok("yjm(1001)", {}, "150"), Ok("yd(1001)", {}, "-150"),
        Ok("Y(1001)", {}, "7"),                             // quantities
        Ok("y(1001)", {"1001"}, "100"),                     // the subject key is compared whole
        Ok("y(1001)", {"", "101"}, "150"),                  // project keys as beginnings
        Ok("y(1001)", {"", "102"}, ""),                     // nothing on the path: zero is empty
        Ok("y()", {"", "", "002"}, "1000"), Ok("y(10*)", {}, "1159"),
        // Start balance: the month's, or the year's with "1".
        Ok("yc(1001)", {}, "115"), Ok("yc(1001,1)", {}, "-145"), Ok("yc(1001, 1 )", {}, "-145"),
        Ok("yc(1001,2)", {}, "115"),
        // Turnovers of the month or the year.
        Ok("fj(1001)", {}, "50"), Ok("f(1001)", {}, "50"), Ok("fj(1001,1)", {}, "360"),
        Ok("fj(1001)", {"1001", "", "001"}, "30"), Ok("nj(1001)", {}, "35"), Ok("nd(1001)", {}, "-35"),
        // Argument fields: subject \ first project \ second project \ unit.
        Ok("fd(\\101;102)", {}, "495"), Ok("fd( \\ 101 ; )", {}, "95"), Ok("fd(\\\\201)", {}, "10"),
        Ok("y(\\\\\\002)", {}, "1000"), Ok("y(1001;1002\\101)", {}, "150"),
        Ok("y(\"1\\2\\3\\4\\5\")", {}, ""),                 // quoted separators do not count
        Err("y(1\\2\\3\\4\\5)", 0),
        // Mark digits: the row's mark must occur in them; an empty mark always does.
        Ok("y0(1001)", {}, "100"), Ok("y01(1001)", {}, "150"), Ok("y0(2001)", {}, "-80"), Ok("y1(2001)", {}, ""),
        // Money units.
        Ok("y(1002)", {}, "1", 3), Ok("y(1002)", {}, "1000", 0), Ok("y(1002)", {}, "10", 2),
        // Names that are not of the family, and too many arguments.
        Err("t(1001)", -7), Err("tjm(1001)", -7), Err("yx(1001)", -7), Err("q(1)", -7),
        Err("y(1001,1,2)", -12)));

TEST(CkCaculate, EmptyEvaluatorFailsInsteadOfReading)
{
    CCkCaculate calc;
    QString result;
    int type = 0;
    EXPECT_FALSE(calc.Evaluate(result, type, QStringLiteral("y(1001)")));
    EXPECT_FALSE(calc.Evaluate(result, type, QStringLiteral("prg(0)")));
    CCkRptLayout layout;
    calc.m_pDoc = &layout;
    ASSERT_TRUE(calc.Evaluate(result, type, QStringLiteral("y(1001)")));  // no rows: zero
    EXPECT_EQ(result, QString());
}

TEST(CkCaculate, FormatMoney)
{
    struct {
        double value;
        int unit;
        const char* text;
    } cases[] = {
        {0.004, 0, ""},           {-0.004, 0, ""},       {1234.5, 3, "1"},   {1234567.891, 0, "1234567.89"},
        {1234567.891, 1, "1234568"}, {1234.5, 0, "1234.5"}, {-1500, 2, "-15"}, {12345678, 4, "1235"},
        {123456789, 6, "1"},      {2000000, 5, "2"},     {1234.4, 9, "1234"}, {0, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CkFormatMoney(c.value, c.unit), QString::fromUtf8(c.text)) << c.value << " unit " << c.unit;
}

} // namespace
