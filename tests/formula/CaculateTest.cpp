/*
 * Runs formula texts through CCaculate and compares the value, its type (4 goes with figures, 5
 * with texts), the error code and the error position with expected ones. Small builder functions
 * turn a formula and its expectation into a Case, and one parameterised test body runs all of
 * these. Separate tests cover number texts, dates, argument splitting, cell references and strict
 * reading. Two subclasses then show how hooks, child evaluators and the nesting limit work
 * together. Settings such as m_bComments are put on the evaluator before Evaluate, and GetError is
 * read after it.
 */
#include "formula/Caculate.h"

#include "data/NumberText.h"

#include <QDate>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One row of the evaluator's table. ok: the expected text and type. Otherwise the expected
// error code and the byte position where the scan stood (-1: not checked).
struct Case {
    // The builders below fill the leading fields by position, so reordering them would change the
    // meaning of each row.
    const char* formula;
    bool ok;
    const char* text;
    int type;
    // Read only when ok is false. A 0 there means a failure told by message alone, without a
    // number.
    int error = 0;
    int position = -1;
    // Comment mode, the pass filter and the current pass.
    bool comments = false;
    // With the filter on, a formula whose pass differs from the current one gives an empty value
    // instead of being calculated.
    bool filter = false;
    int pass = 0;
    // Null leaves the remark unchecked; likewise -1 for formulaPass below.
    const char* remark = nullptr;
    int formulaPass = -1;
};

Case Ok(const char* formula, const char* text, int type) { return {formula, true, text, type}; }
// The empty text and type 0 are only fillers, since the test body compares neither for a failing
// row.
Case Err(const char* formula, int error, int position = -1) { return {formula, false, "", 0, error, position}; }
Case Cm(const char* formula, const char* text, int type, const char* remark = nullptr)
{
    Case c{formula, true, text, type};
    c.comments = true;
    c.remark = remark;
    return c;
}

// GoogleTest prints a failing parameter through this operator. It must stay in the namespace of
// Case, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.formula; }

// Carries the rows of the three tables below. Some rules they hold: the sign binds before the
// power, so -2^2 is 4, and powers group from the right, so 2^3^2 is 2^9=512. With limits 0, 500,
// 2000 and rates 0.05, 0.1, 0.15, caseif charges each band at its own rate: 1500 gives
// 500*0.05+1000*0.1=125. The function caseone returns just the rate of the band reached, 0.1.
class EvaluatorTable : public ::testing::TestWithParam<Case> {};

TEST_P(EvaluatorTable, GivesTheTextTypeOrError)
{
    const Case& c = GetParam();
    CCaculate calc;
    calc.m_bComments = c.comments;
    calc.m_bPassFilter = c.filter;
    calc.m_nPass = c.pass;
    QString result;
    int type = 0;
    const bool ok = calc.Evaluate(result, type, QString::fromUtf8(c.formula));
    // No row expects 99 or -99, so a value GetError did not write cannot pass for a result.
    int code = 99;
    int position = -99;
    QString message;
    const bool failed = calc.GetError(&code, message, &position);
    if (c.ok) {
        ASSERT_TRUE(ok) << "error " << code << " " << message.toStdString();
        // The exact text matters because zero has several forms: 2-2 gives an empty text,
        // comparing two texts gives "0", and abs-like functions give "0.000000". An operator
        // brings a function's six places back to the short form, so abs(-2)+0 is "2".
        EXPECT_EQ(result, QString::fromUtf8(c.text));
        EXPECT_EQ(type, c.type);
        EXPECT_FALSE(failed);
    } else {
        ASSERT_FALSE(ok) << "gave " << result.toStdString();
        EXPECT_EQ(code, c.error);
        // GetError returns true only for a negative code. For formatcode(123, 2) both Evaluate and
        // GetError return false, so callers cannot take GetError alone as the sign of success.
        EXPECT_EQ(failed, c.error < 0);
        if (c.position >= 0) {
            // A byte offset counted from 0, with a Chinese character taking two bytes. In
            // "1+foo(1)" the name starts at 2; a multiplication of the quoted 中 by 2 is six bytes
            // long, and its error stands at the end, 6.
            EXPECT_EQ(position, c.position);
        }
    }
    if (c.remark) {
        EXPECT_EQ(calc.GetRemark(), QString::fromUtf8(c.remark));
    }
    if (c.formulaPass >= 0) {
        EXPECT_EQ(calc.m_nFormulaPass, c.formulaPass);
    }
}

// Builds a row for the pass filter. Comment mode is on too, since that is where a prefix such as
// "2:" is split off. A formula without a prefix belongs to pass 0, so "1+1" is empty in pass 2,
// and "02:" counts as pass 2. The type is 4 even for a skipped formula.
Case Pass(const char* formula, int current, const char* text, int formulaPass)
{
    Case c{formula, true, text, 4};
    c.comments = true;
    c.filter = true;
    c.pass = current;
    c.formulaPass = formulaPass;
    return c;
}

Case CmErr(const char* formula, int error)
{
    // Position 0 is really compared here, as only -1 switches the check off. In comment mode an
    // unclosed quote is reported at the formula's start, whereas the plain reading of an unclosed
    // "abc reports 4, its end.
    Case c = Err(formula, error, 0);
    c.comments = true;
    return c;
}

// Operators, precedence, number and text forms, tokens and every error of the base.
INSTANTIATE_TEST_SUITE_P(Operators, EvaluatorTable, ::testing::Values(
    Ok("", "", 4), Ok("   ", "", 4),
    Ok("1+2*3", "7", 4), Ok("[1+2]*3", "9", 4), Ok("(1+2]*3", "9", 4), Ok("2^3^2", "512", 4),
    Ok("-2^2", "4", 4), Ok("2^-1", "0.5", 4), Ok("10/4", "2.5", 4), Ok("1/3", "0.333333", 4),
    Ok("0.1+0.2", "0.3", 4), Ok("2-2", "", 4), Ok("1=2", "", 4), Ok("3>2>1", "", 4),
    Ok("1234567.125*1", "1234567.125", 4), Ok("0.0000004*1", "", 4), Ok("-0.5*1", "-0.5", 4),
    Ok("2.5*2-1", "4", 4), Ok("10-2-3", "5", 4), Ok("12/2/3", "2", 4),
    Ok("007", "007", 4), Ok("+007", "7", 4), Ok("007*1", "7", 4), Ok("5.", "5.", 4), Ok(".5+0", "0.5", 4),
    Ok("1e3+1", "1e31", 5), Ok("1.2.3", "1.2.3", 5), Ok("12ab", "12ab", 5),
    Ok("\"ab\"+\"cd\"", "abcd", 5), Ok("\"ab\"-\"cd\"", "ab-cd", 5),
    Ok("\"a\"+1", "a1", 5), Ok("1.50+\"x\"", "1.5x", 5), Ok("0+\"x\"", "x", 5),
    Ok("1=\"1\"", "1", 4), Ok("0=\"\"", "1", 4), Ok("\"abc\"<\"abd\"", "1", 4), Ok("\"b\"<\"a\"", "0", 4),
    Ok("\"a\"=\"A\"", "0", 4), Ok("\"b\">=\"b\"", "1", 4), Ok("\"b\"!=\"b\"", "0", 4),
    // Chinese texts order by their GBK bytes: 啊 (B0A1) before 中 (D6D0), although U+554A > U+4E2D.
    Ok("\"啊\"<\"中\"", "1", 4),
    Ok("1=1.00000001", "1", 4), Ok("1>=1.00000001", "", 4), Ok("1!=1.00000001", "", 4), Ok("1!=1.001", "1", 4),
    Ok("1.00000001>1", "", 4), Ok("1<1.00000001", "", 4), Ok("1<=1", "1", 4),
    Ok("2&&3", "1", 4), Ok("2&&0", "", 4), Ok("0||0.00000001", "", 4), Ok("2||0", "1", 4),
    Ok("1<2&&2<3", "1", 4), Ok("1+1=2", "1", 4),
    Ok("!0", "1", 4), Ok("!5", "", 4), Ok("!0.00000001", "1", 4),
    Ok("abc", "abc", 5), Ok("abc def", "abc", 5), Ok("1 2", "1", 4), Ok("中文", "中文", 5),
    Ok("a,b:c", "a,b:c", 5), Ok("1 \r\n+\t2", "3", 4),
    Ok("\"\"", "", 4), Ok("\"\"+\"a\"", "", 4), Ok("\"a\"+\"\"", "a", 5),
    Ok("1 \"+\" 2", "3", 4), Ok("2 \"^\" 3", "8", 4), Ok("\"(1)\"", "(1)", 5),
    Ok("2 \">=\" 1", "1", 4), Ok("0 \"||\" 1", "1", 4), Ok("1 \"+x\" 2", "1", 4), Ok("1 \"=>\" 2", "1", 4),
    Ok("10^400", "inf", 4),
    // Every operator reads its operands from their number text: six places, "inf" as 0.
    Ok("1/3*3", "0.999999", 4), Ok("-(2/3)-2/3", "-1.333334", 4), Ok("1.0000005*1", "1.000001", 4),
    Ok("10^400*0", "", 4), Ok("10^400=0", "1", 4), Ok("(1/3)+\"x\"", "0.333333x", 5),
    Err("1/0", -2, 3), Err("1/0.00000001", -2), Err("2/\"a\"", -2), Err("0^0", -10), Err("\"a\"^0", -10),
    Err("\"a\"*2", -14), Err("\"a\"/2", -14), Err("-\"a\"", -14), Err("+\"a\"", -14), Err("\"a\"&&\"b\"", -14),
    Err("--1", -8, 2), Err("1 <> 2", -8), Err("1==1", -8), Err("*2", -8, 1),
    Err("1 & 2", -9, 3), Err("1|2", -9),
    // An operator whose operand is missing at the end: never read as an empty operand.
    // Told at the operator.
    Err("1+", -9, 1), Err("5-", -9, 1), Err("2*", -9, 1), Err("2/", -9, 1), Err("2^", -9, 1), Err("1>", -9, 1),
    Err("1>= ", -9, 1), Err("1&&", -9, 1), Err("1||", -9, 1), Err("-", -9, 0), Err("!", -9, 0), Err("(1)*", -9, 3), Err("(1+2", -1, 4), Err("1+2)", -1, 4), Err(")", -1, 1),
    Err("\"abc", -13, 4), Err("abs(1", -5, 5), Err("#x", -6, 0), Err("#x.y", -4), Err("foo(1)", -7, 0),
    Err("1+foo(1)", -7, 2), // at the name
    // The position counts GBK bytes of the formula.
    Err("\"中\"*2", -14, 6), Err("#x_1", -6), Err("#", -6), Err("#中", -4)));

// Comment mode, remarks and the pass prefix and filter.
INSTANTIATE_TEST_SUITE_P(Comments, EvaluatorTable, ::testing::Values(
    Cm("1+2 // note", "3", 4), Cm("// all of it", "", 4), Cm("1+2 // a\n+5", "3", 4),
    Cm("1+/*x*/2", "3", 4), Cm("1{remark}+2", "3", 4, "remark"), Cm("{a}1{b}", "1", 4, "b"),
    Cm("1+2{open", "3", 4, "open"), Cm("\"a//b\"", "a//b", 5), Cm("\"a{b}\"", "a{b}", 5),
    Cm("\"a/*b*/\"", "a/*b*/", 5), Cm("1/* a // b */+2", "1", 4), Cm("1/*x", "1", 4),
    Cm("{\"}2", "2", 4), Cm("  12:5*2", "10", 4), Cm("123:4", "123:4", 5), Cm("a:1", "a:1", 5),
    Cm("::1", "::1", 5), Cm(":1:2", ":1:2", 5), Cm("1::2", ":2", 5),
    CmErr("\"a//b", -13), CmErr("\"a{b", -13),
    Pass("2:1+1", 2, "2", 2), Pass("1:1+1", 2, "", 1), Pass("1+1", 2, "", 0), Pass("0:1+1", 0, "2", 0),
    Pass("{c}02:7", 2, "7", 2)));

// Built-in functions with their argument rules, result forms and errors.
INSTANTIATE_TEST_SUITE_P(Functions, EvaluatorTable, ::testing::Values(
    Ok("abs(-2)", "2.000000", 4), Ok("abs(-2)+0", "2", 4), Ok("sign(-3)", "-1.000000", 4), Ok("sign(0.00000001)", "0.000000", 4),
    Ok("sqrt(2)", "1.414214", 4), Ok("sqrt(-0.0000005)", "0.000000", 4), Ok("absz(-3)", "0.000000", 4), Ok("absz(3)", "3.000000", 4),
    Ok("absf(-3)", "3.000000", 4), Ok("exp(0)", "1.000000", 4), Ok("ln(1)", "0.000000", 4), Ok("log(1000)", "3.000000", 4),
    Ok("sin(0)", "0.000000", 4), Ok("cos(0)", "1.000000", 4), Ok("tg(0)", "0.000000", 4), Ok("ctg(1)", "0.642093", 4),
    Ok("arcsin(1)", "1.570796", 4), Ok("arccos(1)", "0.000000", 4), Ok("arctg(1)", "0.785398", 4), Ok("abs([1+2]*-1)", "3.000000", 4),
    Err("sqrt(-1)", -15), Err("ln(-0.1)", -15), Err("log(-2)", -15), Err("abs()", -11), Err("abs(1,2)", -12),
    Err("abs(\"a\")", -14), Err("abs(1/0)", -2), Err("Abs(1)", -7), Err("IIF(1,2,3)", -7), Err("Round(2.5)", -7),
    Err("a.b(1)", -4),
    Ok("iif(1,\"y\",\"n\")", "y", 5), Ok("iif(0, 1/0, 7)", "7", 4), Ok("iif(1, 5, 1/0)", "5", 4),
    Ok("iif(0.00000001, 1, 2)", "2", 4), Ok("iif(\"a\"=\"a\", 1, 2)", "1", 4), Ok("iif(1, iif(0,1,2), 3)", "2", 4),
    Err("iif(, 1, 2)", -11), Err("iif(1, 2)", -11), Err("iif(1, , 2)", -11), Err("iif(1,2,3,4)", -12), Err("iif(\"a\",1,2)", -14),
    Ok("caseif(1500, 0, 500, 2000, 0.05, 0.1, 0.15)", "125.000000", 4),
    Ok("caseone(1500, 0, 500, 2000, 0.05, 0.1, 0.15)", "0.100000", 4),
    Ok("caseif(3000, 0, 500, 2000, 0.05, 0.1, 0.15)", "325.000000", 4),
    Ok("caseif(-100, 0, 500, 0.05, 0.1)", "-5.000000", 4), Ok("caseone(500, 0, 500, 0.05, 0.1)", "0.050000", 4),
    Ok("caseif()", "0", 4), Ok("caseif(1.50)", "1.50", 4),
    Err("caseif(1, 2)", -11), Err("caseif(\"a\")", -14), Err("caseone(1, 0, \"x\")", -14),
    Ok("strrepl(\"a-b-c\", \"-\", \"\")", "abc", 5), Ok("strrepl(12.50, \"0\", \"9\")", "12.59", 5),
    Ok("strrepl(\"aaa\", \"aa\", \"b\")", "ba", 5), Ok("strrepl(\"abc\", \"\", \"x\")", "abc", 5),
    Err("strrepl(\"a\", , \"b\")", -11), Err("strrepl(\"a\", \"b\")", -11), Err("strrepl(1,2,3,4)", -12),
    Ok("formatcode(7, 3)", "007", 5), Ok("formatcode(\"ab\", 4, \"*\")", "**ab", 5), Ok("formatcode(12.50, 6)", "012.50", 5),
    Ok("formatcode(7, 8.9)", "00000007", 5), Ok("formatcode(\"中\", 3)", "0中", 5),
    Err("formatcode(123, 2)", 0), Err("formatcode(1, 3, \"ab\")", 0), Err("formatcode(1, 3, \"中\")", 0),
    Err("formatcode(1)", -11), Err("formatcode(1,2,3,4)", -12), Err("formatcode(1, )", -11), Err("formatcode(1, 3, )", -11),
    Err("formatcode(1, \"a\")", -14),
    Ok("round(2.675, 2)", "2.68", 4), Ok("round(2.5)", "3", 4), Ok("round(-2.5)", "-3", 4), Ok("round(2.345, 2)", "2.35", 4),
    Ok("round(2, 2)", "2.00", 4), Ok("round(1.5, 0, 3)", "1.5", 4), Ok("round(0.4)", "", 4),
    Ok("round([1+2]*3, 1)", "9.0", 4), Ok("round(1234567, 0)", "1234567", 4),
    Err("round()", -11), Err("round(1,2,3,4)", -12), Err("round(\"a\")", -14), Err("round(1, \"a\")", -14),
    Ok("len(\"中文\")", "4", 4), Ok("len(12.50)", "4", 4), Ok("len(0)", "0", 4), Ok("len(\"abc\")", "3", 4),
    Ok("val(\"12abc\")", "12", 4), Ok("val(\"abc\")", "", 4), Ok("val(\" 7\")", "7", 4), Ok("val(\"1e3\")", "1000", 4),
    Err("len()", -11), Err("val(1,2)", -12),
    Ok("str(\"abcdef\", 2)", "cdef", 5), Ok("str(\"abcdef\", 2, 3)", "cde", 5), Ok("str(\"abc\", 5)", "", 5),
    Ok("str(\"abc\", -1, 2)", "ab", 5), Ok("str(\"abc\", 1, -2)", "", 5), Ok("str(\"abcdef\", 2.7, 1)", "c", 5),
    Ok("str(12.50)", "12.5", 5), Ok("str(0)", "", 5),
    Ok("left(\"abc\")", "abc", 5), Ok("left(\"abc\", 2)", "ab", 5), Ok("left(\"abc\", -1)", "", 5),
    Ok("right(\"abc\", 9)", "abc", 5), Ok("right(\"abc\", 2)", "bc", 5), Ok("right(\"abc\", 0)", "", 5),
    // Byte positions over GBK characters: a cut never leaves half a character.
    Ok("left(\"中文字\", 3)", "中", 5), Ok("left(\"中文字\", 4)", "中文", 5), Ok("right(\"中文字\", 3)", "字", 5),
    Ok("str(\"a中文\", 1, 2)", "中", 5), Ok("str(\"a中文\", 2, 2)", "", 5), Ok("str(\"a中文\", 2)", "文", 5),
    Ok("left(\"ab中\", 3)", "ab", 5),
    Err("str()", -11), Err("str(1,2,3,4)", -12), Err("left(1,2,3)", -12), Err("str(\"abc\", \"a\")", -14),
    Ok("trim(\" a \")", "a", 5), Ok("len(trim(\" a \"))", "1", 4), Ok("triml(\"  a \")", "a ", 5), Ok("trimr(\" a  \")", " a", 5),
    Ok("trim(5)", "5", 5), Err("trim()", -11), Err("trim(1,2)", -12),
    Err("date(1,2)", -12), Err("date(\"a\")", -14),
    Ok("money(12.5)", "壹拾贰元伍角整", 5), Ok("money(0)", "", 5), Ok("num(2007.9)", "二○○七", 5),
    Err("money()", -11), Err("num(\"x\")", -14), Err("money(1,2)", -12)));

// The number texts are FormatNumber's figures without the grouping, whichever way they are
// made: over magnitudes from 10^-9 to 10^16, ties at the last place and their neighbours.
TEST(CaculateTest, NumberTextsAreTheFormattedFiguresWithoutGrouping)
{
    // The fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 random(20071231);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Picked by hand: both zeros, halves, values just under and at half of the sixth place, and
    // figures whose rounding carries into the whole part, such as 999999.9999995.
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.005, 2.675, 0.0000005, -0.0000005, 0.00000049,
                                  999999.9999995, 999999999999.5, 1e12, 123456789012.345, 0.1 + 0.2};
    for (int i = 0; i < 40000; ++i) {
        // The exponent runs from -9 up to 16, which spreads the values evenly over the magnitudes
        // instead of crowding them at the large end.
        const double magnitude = std::pow(10.0, -9.0 + 25.0 * unit(random));
        values.push_back((i % 2 ? -1 : 1) * magnitude * unit(random));
        // A tie at six places, and the doubles on either side of it.
        const double tie = (std::floor(unit(random) * 1e9) + 0.5) / 1e6;
        // For example 1234567.5/1e6 is 1.2345675, halfway between 1.234567 and 1.234568. The
        // division seldom gives that value exactly, which makes rounding here delicate.
        values.push_back(tie);
        // The nearest double below the tie; the next line takes the one above it and negates it,
        // so that negative rounding is met as well.
        values.push_back(std::nextafter(tie, 0.0));
        values.push_back(-std::nextafter(tie, 1e300));
    }
    // That is 14+4*40000 values with seven pairs of place limits each, over a million comparisons.
    // The ASSERT stops at the first difference instead of flooding the output.
    for (const double v : values)
        for (const auto& [minimum, maximum] : {std::pair{0, 6}, std::pair{0, 2}, std::pair{2, 2}, std::pair{0, 0},
                                              std::pair{1, 4}, std::pair{3, 15}, std::pair{0, 9}}) {
            // Only the grouping commas go; the decimal point stays and must agree with
            // PlainNumber.
            const QString expected = FormatNumber(v, 0, minimum, maximum).remove(u',');
            ASSERT_EQ(CCaculate::PlainNumber(v, minimum, maximum), expected)
                << v << " " << minimum << ".." << maximum;
        }
    // At six places this rounds to zero, which NumberText writes as an empty text without a minus
    // sign. The next value lies on the tie and rounds away from zero.
    EXPECT_EQ(CCaculate::NumberText(-0.0000004), QString());
    EXPECT_EQ(CCaculate::NumberText(-0.0000005), u"-0.000001"_s);
    EXPECT_EQ(CCaculate::NumberText(1234567.125), u"1234567.125"_s);
}

// The clock functions use the operator's local calendar day.
TEST(CaculateTest, DateUsesTheLocalDate)
{
    CCaculate calc;
    QString result;
    int type = 0;
    // The day is read before and after the call, and either one is accepted, so midnight passing
    // in between does not fail the test.
    const QDate before = QDate::currentDate();
    ASSERT_TRUE(calc.Evaluate(result, type, u"date()"_s));
    const QDate after = QDate::currentDate();
    EXPECT_EQ(type, 5);
    EXPECT_TRUE(result == before.toString(u"yyyyMMdd"_s) || result == after.toString(u"yyyyMMdd"_s)) << result.toStdString();
    const struct {
        const char16_t* formula;
        // The declared pointer type picks the QDate overloads that take no calendar argument.
        int (QDate::*part)() const;
    } parts[] = {{u"date(0)", &QDate::year}, {u"date(1)", &QDate::month}, {u"date(1.9)", &QDate::month},
                 {u"date(2)", &QDate::day}, {u"date(-5)", &QDate::day}};
    // The argument is cut to a whole number, so 1.9 asks for the month like 1. A negative argument
    // such as -5 gives the day, as 2 does.
    for (const auto& p : parts) {
        ASSERT_TRUE(calc.Evaluate(result, type, QString::fromUtf16(p.formula)));
        EXPECT_EQ(type, 4);
        EXPECT_EQ(result, QString::number((QDate::currentDate().*p.part)())) << QString::fromUtf16(p.formula).toStdString();
    }
}

TEST(CaculateTest, EvaluateNumberReadsNumbersAndRefusesTexts)
{
    CCaculate calc;
    // Starts at a value none of the formulas gives, so each expectation proves that value was
    // written.
    double value = 5;
    ASSERT_TRUE(calc.EvaluateNumber(&value, u"1/4"_s));
    EXPECT_DOUBLE_EQ(value, 0.25);
    ASSERT_TRUE(calc.EvaluateNumber(&value, QString()));
    // An empty formula is a success and reads as 0, not as a missing value.
    EXPECT_EQ(value, 0.0);
    value = 5;
    // A quoted figure stays a text: it is refused with -14 although it could be read as 7, and the
    // output is set to 0, not left at 5.
    EXPECT_FALSE(calc.EvaluateNumber(&value, u"\"7\""_s));
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(calc.m_nError, -14);
    // Each evaluation starts afresh.
    ASSERT_TRUE(calc.EvaluateNumber(&value, u"2"_s));
    // The -14 of the failed call must be gone after the successful one. Starting code at 1 shows
    // that GetError wrote the 0.
    int code = 1, position = 0;
    QString text;
    EXPECT_FALSE(calc.GetError(&code, text, &position));
    EXPECT_EQ(code, 0);
}

TEST(CaculateTest, ErrorTextsAndTheMessageOfCodeZero)
{
    const struct {
        const char16_t* formula;
        const char* text;
    } cases[] = {
        {u"(1", "括号出错！"}, {u"1/0", "除数为零！"}, {u"#a.b", "函数名或变量名中有非法字符！"}, {u"abs(", "函数无右括号！"},
        {u"#a", "变量名出错！"}, {u"f(1)", "函数名出错！"}, {u"--1", "符号出错！"}, {u"1&2", "运算符号出错！"},
        {u"0^0", "幂运算出错！"}, {u"abs()", "函数参数数目过少！"}, {u"abs(1,2)", "函数参数数目过多！"},
        {u"\"a", "引号不配对！"}, {u"\"a\"*1", "数据类型不匹配！"}, {u"ln(-1)", "数学函数的定义域出错！"},
    };
    // One evaluator serves all rows, so each text also shows that the error before it was
    // replaced.
    CCaculate calc;
    for (const auto& c : cases) {
        QString result, text;
        int type = 0, code = 0, position = -1;
        ASSERT_FALSE(calc.Evaluate(result, type, QString::fromUtf16(c.formula)));
        EXPECT_TRUE(calc.GetError(&code, text, &position));
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << QString::fromUtf16(c.formula).toStdString();
    }
    QString result, text;
    int type = 0, code = 7, position = -1;
    // For code 0, GetError hands back m_strMessage. The text set here before the call comes out
    // unchanged, so neither Evaluate nor this failure of formatcode overwrites it. GetError
    // returns false but still fills code and text.
    calc.m_strMessage = u"自定义"_s;
    ASSERT_FALSE(calc.Evaluate(result, type, u"formatcode(123, 2)"_s));
    EXPECT_FALSE(calc.GetError(&code, text, &position));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text, u"自定义"_s);
}

// A report cell's formula is read strictly: a token that begins like a number is one, and
// nothing follows the formula; function arguments keep their own forms ("1:3", codes). The form
// check runs no function and tells where the reading stopped.
TEST(CaculateTest, StrictReportFormulasAndTheFormCheck)
{
    // Positions count characters from 1. In "{注}abs(1) 5" the remark takes 3 and the call 6, then
    // comes a blank, so the leftover 5 stands at 11.
    const struct {
        QString formula;
        // Compared only for the codes -3 and -8, in the evaluating loop further down; CheckForm
        // itself is judged by its result and position.
        int strictError;  // 0 reads
        int position;     // 1-based character where the form check stopped, 0 when it reads
    } cases[] = {
        {u"6602管理费用"_s, -3, 1},
        {u"1+6602管理费用"_s, -3, 3},
        {u"2*(3+4)"_s, 0, 0},
        {u"1+1 管理费用"_s, -8, 5},
        {u"yjm(\"6602\""_s, -5, 11},
        {u"(1+2"_s, -1, 5},
        {u"1+2)"_s, -1, 5},
        {u"\"管理费用"_s, -13, 0},
        {u"\"管理费用\""_s, 0, 0},
        {u"nosuch(1:3,\"a\")+#x*2"_s, 0, 0},  // functions and variables are not run by the check
        {u"1:fj(1001,1:3) // 注释"_s, 0, 0},
        {u"#x y"_s, -8, 4},
        {u"  "_s, 0, 0},
        // Positions count the formula as given: comments, leading blanks and the pass prefix.
        {u"abs(1) /* 注 */ 5"_s, -8, 16},
        {u"{注}abs(1) 5"_s, -8, 11},
        {u"1:abs(1) 5 // 注"_s, -8, 10},
        {u"  abs(1) 5"_s, -8, 10},
        // Blanks between a function's name and its bracket are blanks between tokens; a name
        // split by one is not.
        {u"abs (1)+abs\t[2]"_s, 0, 0},
        {u"ab s(1)"_s, -8, 4},
        {u"abs(1)abs(2)"_s, -8, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula.toStdString());
        QString text;
        int position = 0;
        const bool reads = CCaculate::CheckForm(c.formula, true, &text, &position);
        // Position 0 normally means the formula reads. The unclosed quote, -13, is the exception:
        // it must fail, but its position is not compared.
        if (c.position == 0 && c.strictError != -13) {
            EXPECT_TRUE(reads) << text.toStdString();
        } else {
            EXPECT_FALSE(reads);
            // A refusal must come with a text that can be shown to the user.
            EXPECT_FALSE(text.isEmpty());
            if (c.position) {
                EXPECT_EQ(position, c.position);
            }
        }
    }
    // Without strictness the same texts keep their old readings.
    CCaculate loose;
    QString result;
    int type = 0;
    // Without strict reading, a token starting with digits that is no number becomes a text, and
    // the words after a finished "1+1" are ignored.
    ASSERT_TRUE(loose.Evaluate(result, type, u"6602管理费用"_s));
    EXPECT_EQ(result, u"6602管理费用"_s);
    ASSERT_TRUE(loose.Evaluate(result, type, u"1+1 管理费用"_s));
    EXPECT_EQ(result, u"2"_s);
    CCaculate strict;
    strict.m_bStrict = true;
    // Needed because some rows carry comments, a remark or a pass prefix, which strict reading
    // alone does not remove.
    strict.m_bComments = true;
    for (const auto& c : cases)
        if ((c.strictError == -3 || c.strictError == -8) && !c.formula.startsWith(u'#')) {
            // Here the formulas are really evaluated. Rows beginning with # were left out:
            // evaluation would look up the variable #x, unknown to this class, before it reached
            // the leftover y.
            EXPECT_FALSE(strict.Evaluate(result, type, c.formula)) << c.formula.toStdString();
            EXPECT_EQ(strict.m_nError, c.strictError) << c.formula.toStdString();
        }
    ASSERT_TRUE(strict.Evaluate(result, type, u"2*(3+4)"_s));
    EXPECT_EQ(result, u"14"_s);
    // Evaluated, a blank before the bracket calls the function, and the error's place is the
    // same in the formula as given, in characters and in GB18030 bytes.
    ASSERT_TRUE(strict.Evaluate(result, type, u"abs (-2)"_s));
    // The function's text is "2.000000"; reading it as a number keeps its six places out of the
    // comparison.
    EXPECT_EQ(CCaculate::ReadNumber(result), 2.0);
    ASSERT_FALSE(strict.Evaluate(result, type, u"abs(1) /* 注 */ 5"_s));
    // The two equal figures are counted differently. This one counts characters from 1, and 15
    // characters stand before the 5. GetError's counts bytes from 0, and those 15 characters take
    // 16 bytes because 注 takes two.
    EXPECT_EQ(strict.ErrorCharacter(), 16);
    int code = 0, bytes = 0;
    QString text;
    EXPECT_TRUE(strict.GetError(&code, text, &bytes));
    EXPECT_EQ(bytes, 16);  // 注 is two bytes
}

// A text that reads as a formula calling a function or naming a variable: what a text cell
// holds when a formula was typed into the wrong layer. Words, figures and dates are none.
TEST(CaculateTest, ATextReadsAsAFormulaWhenItCallsAFunction)
{
    // A formula needs a function call or a # variable and must also read to its end: "1+2" has
    // neither, and "fd(1122,1:3" lacks its closing bracket. A pass prefix does not stand in the
    // way. The label 应收账款(元) looks like a call but counts as words.
    const struct {
        QString text;
        bool formula;
    } cases[] = {
        {u"fd(1122,1:3)"_s, true},     {u"fd (1122,1:3)+2"_s, true}, {u"sum(\"E2:E4\")"_s, true},
        {u"#ymd"_s, true},             {u"1:yjm(1002,12)"_s, true},  {u"合计"_s, false},
        {u"123.45"_s, false},          {u"2007-01"_s, false},        {u"1+2"_s, false},
        {u"应收账款(元)"_s, false},    {u"fd(1122,1:3"_s, false},    {u"  "_s, false},
        {u"6602管理费用"_s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCaculate::ReadsAsFormula(c.text), c.formula) << c.text.toStdString();
}

TEST(CaculateTest, ArgumentUtilities)
{
    // Commas inside quotes, round brackets or square brackets do not separate, so six commas make
    // only four arguments.
    const QString args = u"1, \"a,b\", f(2,3), [4,5]"_s;
    EXPECT_EQ(CCaculate::CountArguments(args), 4);
    EXPECT_EQ(CCaculate::CountArguments(u" \t\r\n"), 0);
    // A blank text has no arguments, but one comma makes two empty ones.
    EXPECT_EQ(CCaculate::CountArguments(u","), 2);
    int start = 0, end = 0;
    EXPECT_EQ(CCaculate::GetArgument(args, 0, &start, &end), u"1"_s);
    EXPECT_EQ(start, 0);
    // The end lies one past the argument's last character. The comma takes position 1, so the next
    // argument starts at 2 and keeps its leading blank.
    EXPECT_EQ(end, 1);
    EXPECT_EQ(CCaculate::GetArgument(args, 1, &start, &end), u" \"a,b\""_s);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(CCaculate::GetArgument(args, 2), u" f(2,3)"_s);
    EXPECT_EQ(CCaculate::GetArgument(args, 3), u" [4,5]"_s);
    EXPECT_EQ(CCaculate::GetArgument(args, 4, &start, &end), QString());
    // An index past the last argument gives an empty text, just as an empty argument would; the
    // start of -1 tells the two apart.
    EXPECT_EQ(start, -1);

    CCaculate calc;
    EXPECT_TRUE(calc.CheckArgumentCount(u"1,2"_s, 2));
    EXPECT_FALSE(calc.CheckArgumentCount(u"1"_s, 2));
    // Too few arguments set -11 and too many set -12, for the exact count and for the range alike.
    EXPECT_EQ(calc.m_nError, -11);
    EXPECT_FALSE(calc.CheckArgumentRange(u"1,2,3"_s, 0, 2));
    EXPECT_EQ(calc.m_nError, -12);
}

// A subclass's hooks: variables and functions it adds, its context in every child, and a
// child's failure handed back with its message and remark.
class TestEvaluator : public CCaculate {
public:
    // Children must be of the same class; a plain CCaculate would know neither #ctx nor the added
    // functions.
    std::unique_ptr<CCaculate> CreateInstance() const override { return std::make_unique<TestEvaluator>(); }
    // A child starts with an empty context, so the parent's is copied in. The cast relies on the
    // child having been made by this class's CreateInstance.
    void CopyContextTo(CCaculate* child) override { static_cast<TestEvaluator*>(child)->m_strContext = m_strContext; }
    // Answers its own name, which arrives with the leading #, and leaves others to the base class,
    // which fails with -6 for one it does not know.
    bool EvaluateVariable(const QString& name, QString& result, int& type) override
    {
        if (name == u"#ctx") {
            result = m_strContext;
            type = 5;
            return true;
        }
        return CCaculate::EvaluateVariable(name, result, type);
    }
    // The arguments arrive as unevaluated text, so a function chooses itself what to calculate and
    // how. Names it does not handle go on to the base class.
    bool EvaluateFunction(const QString& name, const QString& arguments, QString& result, int& type) override
    {
        if (name == u"twice") {
            const auto child = CreateChild();
            double x = 0;
            // The inner formula runs in a child, and EvaluateNumberIn brings a failure there back
            // to this evaluator. Returning false at once keeps that error for the caller.
            if (!EvaluateNumberIn(*child, arguments, &x))
                return false;
            result = NumberText(2 * x);
            type = 4;
            return true;
        }
        if (name == u"fails") {
            // Fails with a message and no error code, the way a module reports something the
            // numbered errors do not cover.
            m_strMessage = u"模块说明"_s;
            return false;
        }
        return CCaculate::EvaluateFunction(name, arguments, result, type);
    }
    QString m_strContext;
};

TEST(CaculateTest, SubclassHooksReachEveryChild)
{
    TestEvaluator calc;
    calc.m_strContext = u"ctx"_s;
    QString result;
    int type = 0;
    // The argument abs(-3) is worked out in the child as 3, doubled to 6, and the outer formula
    // adds 1.
    ASSERT_TRUE(calc.Evaluate(result, type, u"twice(abs(-3)) + 1"_s));
    EXPECT_EQ(result, u"7"_s);
    // The first part gives "ct" and the second, from position 2 on, "x". Both read #ctx inside a
    // function's argument, which works only if the context travels along.
    ASSERT_TRUE(calc.Evaluate(result, type, u"left(#ctx, 2) + str(#ctx, 2)"_s));
    EXPECT_EQ(result, u"ctx"_s);
    EXPECT_EQ(type, 5);
    ASSERT_FALSE(calc.Evaluate(result, type, u"abs(twice(#nothing))"_s));
    // The unknown variable's code comes up through twice and abs to the outermost evaluator
    // without being replaced on the way.
    EXPECT_EQ(calc.m_nError, -6);
    ASSERT_FALSE(calc.Evaluate(result, type, u"abs(fails(1))"_s));
    int code = 1, position = 0;
    QString text;
    // False here means only that no negative code was set; the text that fails() left must still
    // arrive through abs.
    EXPECT_FALSE(calc.GetError(&code, text, &position));
    EXPECT_EQ(text, u"模块说明"_s);
}

TEST(CaculateTest, SplitNameNumberAndCellReferences)
{
    // The name is cut at its first digit, and the call succeeds only if nothing but digits follow.
    // Both parts are written on failure too: "a1b" gives "a" and "1b".
    const struct {
        const char16_t* name;
        bool ok;
        const char16_t* before;
        const char16_t* number;
    } names[] = {{u"bb12", true, u"bb", u"12"}, {u"a1b", false, u"a", u"1b"}, {u"abc", true, u"abc", u""}, {u"7", true, u"", u"7"}};
    for (const auto& n : names) {
        // Starting number as "x" shows that it is emptied when the name holds no digit.
        QString name = QString::fromUtf16(n.name), number = u"x"_s;
        EXPECT_EQ(CCaculate::SplitNameNumber(name, number), n.ok);
        EXPECT_EQ(name, QString::fromUtf16(n.before));
        EXPECT_EQ(number, QString::fromUtf16(n.number));
    }

    // Columns and rows count from 0: in AB12 the column is 1*26+2-1=27 and the row 12-1=11. One or
    // two capitals and one to three digits are accepted, and row 0 is refused. In "A1x" the
    // trailing letter is ignored. A column of -1 marks a reference that must fail with -200.
    const struct {
        const char16_t* ref;
        int column;
        int row;
    } cells[] = {{u"A1", 0, 0}, {u"AB12", 27, 11}, {u"Z999", 25, 998}, {u"A1x", 0, 0},
                 {u"a1", -1, 0}, {u"ABC1", -1, 0}, {u"A", -1, 0}, {u"A1234", -1, 0}, {u"A0", -1, 0}, {u"1", -1, 0}};
    CCaculate calc;
    for (const auto& c : cells) {
        int cell[2] = {-5, -5};
        calc.m_nError = 0;
        const bool ok = calc.ParseCellRef(QString::fromUtf16(c.ref), cell);
        EXPECT_EQ(ok, c.column >= 0) << QString::fromUtf16(c.ref).toStdString();
        if (ok) {
            EXPECT_EQ(cell[0], c.column);
            EXPECT_EQ(cell[1], c.row);
        } else {
            EXPECT_EQ(calc.m_nError, -200);
        }
    }
    int first[2], last[2];
    // A single cell counts as a range that ends where it begins.
    ASSERT_TRUE(calc.ParseCellRange(u"B3"_s, first, last));
    EXPECT_EQ(last[0], 1);
    EXPECT_EQ(last[1], 2);
    ASSERT_TRUE(calc.ParseCellRange(u"C7:A1"_s, first, last));
    // The corners stay in the order they were written, unlike month ranges, so a caller that loops
    // over the cells has to sort them itself.
    EXPECT_EQ(first[0], 2);
    EXPECT_EQ(first[1], 6);
    EXPECT_EQ(last[0], 0);
    EXPECT_FALSE(calc.ParseCellRange(u"A1:b2"_s, first, last));
}

} // namespace

namespace {

QString Repeated(const QString& part, int times)
{
    QString out;
    // Room for the whole result is taken at once, since the tests below repeat pieces up to 50000
    // times.
    out.reserve(part.size() * times);
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// A formula built by wrapping the innermost text `times` times in open ... close.
QString Nested(const QString& open, const QString& inner, const QString& close, int times)
{
    // Two rounds of brackets around 1, for example, give ((1)).
    return Repeated(open, times) + inner + Repeated(close, times);
}

} // namespace

// Formulas nested deeper than the evaluator allows, or growing a text without bound, fail
// with a message instead of overflowing the stack or running for minutes; formulas just
// inside the bounds still give their value.
TEST(CaculateTest, DeepNestingAndHugeTextsFailWithAMessage)
{
    // Taken from the class, so the rows move with the limit: deep-1 levels must still work, while
    // deep rounds of "([" open twice as many brackets and must fail.
    const int deep = CCaculate::kMaxNesting;
    // Nine nested strrepl, each multiplying the text by 100: past the bound at the third.
    const QString grow = u"strrepl(%1, \"x\", \""_s + QString(100, u'x') + u"\")"_s;
    // Ten characters grow to 1000, then 100000, then 10000000, which exceeds the limit of 1000000.
    QString strrepl9 = u"\"xxxxxxxxxx\""_s;
    for (int i = 0; i < 9; ++i)
        strrepl9 = grow.arg(strrepl9);
    // The row of 2^ has no brackets at all, yet powers group from the right and so nest as well.
    // Ten doublings of the a in "ab" give 2^10=1024 of them followed by b. Six tenfold steps give
    // exactly 1000000 characters, the largest text still allowed.
    const struct {
        QString formula;
        bool ok;
        QString text;  // the value, or what the message mentions
    } cases[] = {
        {Nested(u"("_s, u"1"_s, u")"_s, 20000), false, u"嵌套"_s},
        {Nested(u"abs("_s, u"-1"_s, u")"_s, 10000), false, u"嵌套"_s},
        {Nested(u"iif(1,"_s, u"2"_s, u",0)"_s, 5000), false, u"嵌套"_s},
        {Repeated(u"2^"_s, 50000) + u"1"_s, false, u"嵌套"_s},
        {Nested(u"(["_s, u"\"a\""_s, u"])"_s, deep), false, u"嵌套"_s},
        {strrepl9, false, u"1000000"_s},
        {u"formatcode(1, 2000000000)"_s, false, u"1000000"_s},
        {Nested(u"("_s, u"7"_s, u")"_s, deep - 1), true, u"7"_s},
        {Nested(u"abs("_s, u"-3"_s, u")"_s, deep - 1), true, u"3.000000"_s},
        {Nested(u"strrepl("_s, u"\"ab\""_s, u", \"a\", \"aa\")"_s, 10), true, QString(1024, u'a') + u'b'},
        {Nested(u"strrepl("_s, u"\"x\""_s, u", \"x\", \"xxxxxxxxxx\")"_s, 6), true, QString(1000000, u'x')},
    };
    for (const auto& c : cases) {
        // A new evaluator for each row, so that no depth or message carries over from the one
        // before.
        CCaculate calc;
        QString result;
        int type = 0;
        const bool ok = calc.Evaluate(result, type, c.formula);
        // Only the first 60 characters are printed, as some formulas run to 100000 and more.
        EXPECT_EQ(ok, c.ok) << c.formula.left(60).toStdString();
        int code = 99;
        int position = 0;
        QString message;
        calc.GetError(&code, message, &position);
        if (c.ok) {
            EXPECT_EQ(result, c.text) << c.formula.left(60).toStdString();
        } else {
            // Both limits are reported with code 0, so the message is the only thing that names
            // the cause.
            EXPECT_EQ(code, 0) << c.formula.left(60).toStdString();
            EXPECT_TRUE(message.contains(c.text)) << message.toStdString();
        }
    }
}

// A child evaluator knows how deep it stands, also when it is made by a subclass hook.
TEST(CaculateTest, NestingCountsAcrossChildEvaluatorsAndVariables)
{
    // Defined inside the test, since nothing else needs it. CreateInstance returns the same type,
    // so #again is known at each level.
    struct Looping : CCaculate {
        std::unique_ptr<CCaculate> CreateInstance() const override { return std::make_unique<Looping>(); }
        // "#again" is "#again+1": a variable that never ends unless the depth stops it.
        bool EvaluateVariable(const QString& name, QString& result, int& type) override
        {
            if (name != u"#again")
                return CCaculate::EvaluateVariable(name, result, type);
            // CreateChild is used, not CreateInstance directly, so that the child learns its
            // depth. Each level evaluates #again+1 in a further child until the limit refuses, and
            // EvaluateIn hands that failure back up.
            const std::unique_ptr<CCaculate> child = CreateChild();
            return EvaluateIn(*child, u"#again+1"_s, result, type);
        }
    };
    Looping calc;
    QString result;
    int type = 0;
    EXPECT_FALSE(calc.Evaluate(result, type, u"#again"_s));
    int code = 99, position = 0;
    QString message;
    calc.GetError(&code, message, &position);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(message.contains(u"嵌套"_s)) << message.toStdString();
    // The same evaluator works again afterwards.
    ASSERT_TRUE(calc.Evaluate(result, type, u"abs(abs(-2))+(1)"_s));
    // Gives 2+1. The depth reached in the failed run must have been taken back, or these few
    // brackets would be refused too.
    EXPECT_EQ(result, u"3"_s);
}
