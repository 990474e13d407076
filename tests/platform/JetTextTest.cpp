/*
 * Pins down the text rules of the Jet layer: how numbers become text, how text becomes a number,
 * which trailing blanks are dropped and how two texts compare. The tests share no state; most walk
 * a table of inputs and expected results. Where a conversion has two forms, the same row goes
 * through both, so the forms cannot drift apart.
 */
#include "platform/db/JetText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

TEST(JetText, NumberTextWritesFifteenDigitsWithoutTrailingZeros)
{
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is 0.30000000000000004 as a double,
    // rounds to 0.300000000000000 and loses its zeros. The exponent form starts at 1E+15, the
    // first whole number that needs sixteen digits, and is back for 0.00001; its exponent has at
    // least two digits.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {5.0, "5"},
        {100.0, "100"},
        {-0.5, "-0.5"},
        {1234.5, "1234.5"},
        {12.50, "12.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1.5e16, "1.5E+16"},
        {1e100, "1E+100"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1e-7, "1E-07"},
        {-1.5e-10, "-1.5E-10"},
        {0.0, "0"},
        {-0.0, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JetNumberText(c.value), QString::fromLatin1(c.text));
        char buf[kJetNumberTextMax];
        const int n = JetNumberTextTo(buf, c.value);
        // The returned count marks the end of the text, so no terminating zero is relied on.
        EXPECT_EQ(std::string(buf, std::size_t(n)), c.text);
    }
    // The longest form still fits the buffer the callers reserve.
    char buf[kJetNumberTextMax];
    // Sign, 15 digits, point and E-300 make 22 characters.
    EXPECT_LE(JetNumberTextTo(buf, -1.23456789012345e-300), kJetNumberTextMax);
}

TEST(JetText, NumberTextOfWholeNumbersIsPlainDecimal)
{
    EXPECT_EQ(JetNumberText(std::int64_t(0)), QStringLiteral("0"));
    EXPECT_EQ(JetNumberText(std::int64_t(-42)), QStringLiteral("-42"));
    // Beyond 15 digits a whole number is not rounded, unlike a double.
    EXPECT_EQ(JetNumberText(std::numeric_limits<std::int64_t>::min()),
              QStringLiteral("-9223372036854775808"));
}

TEST(JetText, RTrimDropsBlanksOnly)
{
    const struct {
        const char16_t* text;
        const char16_t* trimmed;
    } cases[] = {
        {u"ab  ", u"ab"},
        {u"  a b ", u"  a b"},
        {u"ab\t", u"ab\t"},
        {u"会计\u3000", u"会计\u3000"},  // the ideographic space is not a blank
        {u"   ", u""},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JetRTrim(c.text).toString().toStdU16String(), std::u16string(c.trimmed));
}

TEST(JetText, TextToNumberAcceptsJetNumericTextsOnly)
{
    // An empty optional means refused. The two range ends differ: 1e-400 underflows to an accepted
    // 0, while 1e400 overflows and is refused.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12", 12.0},
        {" -3.5 ", -3.5},
        {"+4", 4.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1D2", 100.0},
        {"1d+2", 100.0},
        {"25E-2", 0.25},
        {"007", 7.0},
        {"1e-400", 0.0},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"1-2", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.3", std::nullopt},
        {"--1", std::nullopt},
        {"1 2", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"e5", std::nullopt},
        {"1e5x", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1,5", std::nullopt},
        {"1e400", std::nullopt},
        {"\t1", std::nullopt},
        {"\xEF\xBC\x91", std::nullopt},  // a full-width digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JetTextToNumber(std::string_view(c.text)), c.value);
        EXPECT_EQ(JetTextToNumber(QString::fromUtf8(c.text)), c.value);
    }
}

TEST(JetText, CompareFoldsAsciiCaseAndIgnoresTrailingBlanks)
{
    // Trailing blanks are dropped, not padded to equal length: with padding, "a" against "a\t"
    // would give 1, because a TAB (9) is below a blank (32).
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"a", "A  ", 0},
        {"ABCdef", "abcDEF", 0},
        {"", "   ", 0},
        {"ab", "B", -1},
        {"a", "a-", -1},
        {"a", "a\t", -1},       // a TAB is not a blank
        {"a b", "a", 1},        // inner blanks count
        {"Z", "a", 1},
        {"_", "A", -1},         // folded 'a' sorts after '_' whichever case it has
        {"zzz", "中", -1},      // UTF-8 lead bytes sort after ASCII
        {"中文", "中", 1},
        {"\xC3\x80", "\xC3\xA0", -1},  // only ASCII folds: U+00C0 and U+00E0 stay apart
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        // Lengths are in bytes: 中 counts three.
        const int la = int(std::strlen(c.a)), lb = int(std::strlen(c.b));
        EXPECT_EQ(sign(JetTextCompare(c.a, la, c.b, lb)), c.sign);
        // Swapped arguments must give the opposite sign, or a sort built on this order would be
        // inconsistent.
        EXPECT_EQ(sign(JetTextCompare(c.b, lb, c.a, la)), -c.sign);
    }
}
