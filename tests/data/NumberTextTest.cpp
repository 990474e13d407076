/*
 * Checks how numbers become text and text becomes numbers: fixed-width codes, strict validation,
 * rounding, display with thousands separators, and amounts in Chinese words. Rounding is the
 * common thread: money and display figures round half away from zero on the decimal value as
 * written, not on its binary approximation. Beside the tables of known cases, a second
 * implementation in whole numbers serves as a yardstick for a large run of generated values.
 * Formatted texts are for display and do not read back while they hold separators.
 */
#include "data/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <random>
#include <string>

namespace {

// The result is 1 when the text shows the whole value. It is 0 when digits are cut, when a minus
// sign is lost, or when zero is left blank because keepZero is off.
struct FixedWidthCase {
    int value;
    int width;
    bool keepZero;
    const char16_t* text;
    int result;
};

TEST(NumberText, IntToFixedWidthPadsCutsAndReportsFit)
{
    // Cutting keeps the last digits, so 12345 at width 4 gives "2345". INT_MIN must work too,
    // although its magnitude 2147483648 does not fit an int: its last three digits are 648.
    const FixedWidthCase cases[] = {
        {7, 4, true, u"0007", 1},   {12345, 4, true, u"2345", 0}, {-7, 3, true, u"007", 0},
        {0, 4, false, u"", 0},      {0, 4, true, u"0000", 1},     {42, 2, false, u"42", 1},
        {INT_MIN, 3, true, u"648", 0},
    };
    for (const auto& c : cases) {
        // Starting from "old" shows that the text is replaced even when the result is empty.
        QString text = QStringLiteral("old");
        EXPECT_EQ(IntToFixedWidth(c.value, text, c.width, c.keepZero), c.result) << c.value;
        EXPECT_EQ(text, QString::fromUtf16(c.text)) << c.value;
    }
}

TEST(NumberText, StrToFixedWidthReadsTheLeadingInteger)
{
    // Reading skips leading blanks and stops at the first character that is no digit, so " 7x" is
    // 7. A text without a number counts as zero, which is blank or "00" depending on keepZero.
    const struct { const char16_t* in; int width; bool keepZero; const char16_t* out; int result; } cases[] = {
        {u"5", 2, false, u"05", 1}, {u"", 2, false, u"", 0}, {u"0", 2, false, u"", 0},
        {u"123", 2, false, u"23", 0}, {u" 7x", 3, true, u"007", 1}, {u"abc", 2, true, u"00", 1},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf16(c.in);
        EXPECT_EQ(StrToFixedWidth(text, c.width, c.keepZero), c.result) << text.toStdString();
        EXPECT_EQ(text, QString::fromUtf16(c.out));
    }
}

TEST(NumberText, IsValidNumberAcceptsPlainDecimalsOnly)
{
    // Limits of 0 or below switch the check off. Zeros that do not affect the value are not
    // counted: "012.500" has two integer digits and one decimal, so it passes 2 and 2. Unfinished
    // entries such as "-" and "." are accepted, and full-width digits are refused.
    const struct { const char16_t* text; int maxInt; int maxDec; int valid; } cases[] = {
        {u"-0.50", -1, -1, 1}, {u"007", -1, -1, 1}, {u"", -1, -1, 1},   {u"-", -1, -1, 1},
        {u".", -1, -1, 1},     {u"-0", -1, -1, 1},  {u"1-", -1, -1, 0}, {u"1.2.3", -1, -1, 0},
        {u"+1", -1, -1, 0},    {u" 1", -1, -1, 0},  {u" 7", -1, -1, 0}, {u"1 ", -1, -1, 0},
        {u"1,234.5", -1, -1, 0}, {u"1e3", -1, -1, 0}, {u"--5", -1, -1, 0}, {u"１２", -1, -1, 0},
        {u"012.500", 2, 2, 1}, {u"123", 2, 2, 0},   {u"1.234", 2, 2, 0}, {u"99.99", 2, 2, 1},
        {u"1234567", 0, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidNumber(QString::fromUtf16(c.text), c.maxInt, c.maxDec), c.valid)
            << QString::fromUtf16(c.text).toStdString() << " " << c.maxInt << "," << c.maxDec;
}

TEST(NumberText, StrToIntAndStrToDoubleReadOnlyValidNumbers)
{
    // A text that fails IsValidNumber reads as 0, so 0 may mean zero, nothing or nonsense. The
    // integer readers drop the fraction, 12.7 to 12, and stop at INT_MAX and INT_MIN instead of
    // wrapping round.
    const struct { const char16_t* text; int asInt; double asDouble; } cases[] = {
        {u"12.7", 12, 12.7},        {u"-0.50", 0, -0.5},   {u"-7", -7, -7.0},     {u"1,234.5", 0, 0.0},
        {u"-0", 0, 0.0},            {u" 7", 0, 0.0},        {u"1e3", 0, 0.0},       {u"", 0, 0.0},
        {u".", 0, 0.0},             {u"-", 0, 0.0},         {u".5", 0, 0.5},        {u"5.", 5, 5.0},
        {u"99999999999", INT_MAX, 99999999999.0}, {u"-99999999999", INT_MIN, -99999999999.0},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(StrToInt(text), c.asInt) << text.toStdString();
        EXPECT_EQ(StrToLong(text), c.asInt) << text.toStdString();
        EXPECT_DOUBLE_EQ(StrToDouble(text), c.asDouble) << text.toStdString();
    }
    EXPECT_EQ(IsAllDigits(u"0123"), 1);
    EXPECT_EQ(IsAllDigits(u""), 1);
    EXPECT_EQ(IsAllDigits(u"12a"), 0);
}

TEST(NumberText, FormatNumberFixedRoundsHalfAwayFromZero)
{
    EXPECT_DOUBLE_EQ(FormatNumberFixed(2.675, 2), 2.68);
    EXPECT_DOUBLE_EQ(FormatNumberFixed(-2.675, 2), -2.68);
    EXPECT_DOUBLE_EQ(FormatNumberFixed(1.005, 2), 1.01);
    EXPECT_DOUBLE_EQ(FormatNumberFixed(2.5, 0), 3.0);
    EXPECT_DOUBLE_EQ(FormatNumberFixed(1.23456, 4), 1.2346);
    // A negative number of places asks for no rounding and returns the value unchanged.
    EXPECT_DOUBLE_EQ(FormatNumberFixed(1.23456, -1), 1.23456);
}

// Money's one rule: half away from zero on the decimal value as written, whichever side of
// the tie its binary approximation falls.
TEST(NumberText, RoundDecimalsRoundsTheWrittenValueHalfAwayFromZero)
{
    // The written value has 15 significant digits. 1.005 is stored slightly too low, but written
    // that way it is 1.00500000000000, a true tie, and goes up to 1.01; 1.0049999 is below the tie
    // as written and goes down.
    const struct { double value; int decimals; double expected; } cases[] = {
        {1.005, 2, 1.01},               // binary 1.00499999...
        {2.675, 2, 2.68},               // binary 2.67499999...
        {1.015, 2, 1.02},               // binary 1.01499999...
        {0.125, 2, 0.13},               // an exact binary tie
        {-1.005, 2, -1.01},
        {-2.675, 2, -2.68},
        {-0.005, 2, -0.01},
        {1.0049999, 2, 1.0},            // just below a tie
        {1.0050001, 2, 1.01},           // just above
        {-1.0049999, 2, -1.0},
        {0.0049999999, 2, 0.0},         // written below the tie: no nudge carries it over
        {0.0005, 4, 0.0005},            // quantities keep four places
        {0.00005, 4, 0.0001},
        {-0.00005, 4, -0.0001},
        {3.00065, 4, 3.0007},           // binary 3.000649999...
        {0.00015, 4, 0.0002},           // binary 0.000149999...
        {0.000049999, 4, 0.0},
        {1.23456, 4, 1.2346},
        {999.995, 2, 1000.0},           // the carry runs into the integer part
        {9999999999.995, 2, 10000000000.0},
        {2345678.675, 2, 2345678.68},   // binary below the tie by more than any fixed nudge
        {123456789012.345, 2, 123456789012.35},
        {-98765432109.125, 2, -98765432109.13},
        {1.015 - 0.01, 2, 1.01},        // a difference a hair below 1.005 in binary
        {0.1 + 0.2, 2, 0.3},
        {2.5, 0, 3.0},
        {-2.5, 0, -3.0},
        {1234567890123456.0, 2, 1234567890123456.0}, // beyond the cent: unchanged
        {12.3456789, 6, 12.345679},
        {1.23456, -1, 1.23456},         // no rounding asked
    };
    // Compared exactly, with no tolerance: the result must be the very double that the expected
    // literal denotes.
    for (const auto& c : cases)
        EXPECT_EQ(RoundDecimals(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
    // Amounts keep two decimals and quantities four.
    EXPECT_EQ(RoundAmount(1.005), 1.01);
    EXPECT_EQ(RoundAmount(-2.675), -2.68);
    EXPECT_EQ(RoundQuantity(0.00005), 0.0001);
    EXPECT_EQ(RoundQuantity(-1.23455), -1.2346);
    // Zero comes back as +0, so no "-0" reaches a text or a sum's sign.
    EXPECT_FALSE(std::signbit(RoundAmount(-0.004)));
    // Values that are not finite pass through instead of turning into a figure.
    EXPECT_TRUE(std::isnan(RoundAmount(std::nan(""))));
    EXPECT_EQ(RoundAmount(INFINITY), INFINITY);
    // The display rounds by the same rule.
    EXPECT_EQ(FormatNumberFixed(2345678.675, 2), 2345678.68);
    EXPECT_EQ(FormatNumber(2345678.675, 0, 2, 2), QStringLiteral("2,345,678.68"));
    EXPECT_EQ(FormatNumber(-1.005, 0, 2, 2), QStringLiteral("-1.01"));
}

// The rule worked in whole numbers: the value written to 15 significant digits is a 15-digit
// integer times a power of ten; dropping the places below the decimals is an integer division,
// and a remainder of half the divisor or more carries the quotient up.
double RoundWrittenText(double value, int decimals)
{
    char buffer[64];
    // One digit before the point and 14 after it make 15 significant digits. The sign is taken off
    // here and put back at the end, so half away from zero becomes plain half up.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    std::uint64_t mantissa = 0;
    const char* p = buffer;
    // Gathers the digits without the point and leaves p on the exponent mark for the next step.
    // 2.675 is written 2.67500000000000e+00 and gives 267500000000000.
    for (; *p != 'e'; ++p)
        if (*p != '.')
            mantissa = mantissa * 10 + std::uint64_t(*p - '0');
    const int placeOfLastDigit = std::atoi(p + 1) - 14; // the mantissa counts 10^placeOfLastDigit
    // The number of written digits below the wanted place. For 2.675 to two decimals the last
    // digit counts 10^-14, so 14 - 2 = 12 digits go.
    const int dropped = -placeOfLastDigit - decimals;
    // Large values end here: for 5e12 to four decimals the last written digit counts 10^-2, so
    // nothing is dropped and the 15-digit text is read back.
    if (dropped <= 0) // no written digit lies below the decimals
        return value < 0 ? -std::strtod(buffer, nullptr) : std::strtod(buffer, nullptr);
    std::uint64_t quotient = 0;
    // At 15 the quotient is still zero, but the carry can make it one: 0.005 to two decimals has
    // mantissa 5*10^14, and twice that equals the divisor, giving 0.01. The limit also keeps the
    // divisor and the doubled remainder within 64 bits.
    if (dropped <= 15) {
        std::uint64_t divisor = 1;
        for (int i = 0; i < dropped; ++i)
            divisor *= 10;
        quotient = mantissa / divisor;
        // For 2.675 the quotient is 267 and the remainder 5*10^11; doubled, it equals the divisor
        // 10^12, so the quotient becomes 268.
        if ((mantissa % divisor) * 2 >= divisor)
            ++quotient;
    } // else the mantissa (below 10^15) is less than half the divisor: it rounds to zero
    // Returns before the sign is restored, so a small negative value gives +0 and not -0.
    if (quotient == 0)
        return 0.0;
    // Reading "268e-2" as text gives the double nearest to 2.68 in one step, with no inexact power
    // of ten multiplied in.
    const double rounded = std::strtod((std::to_string(quotient) + "e-" + std::to_string(decimals)).c_str(), nullptr);
    return value < 0 ? -rounded : rounded;
}

// Figures near and far from a half at the last place, of every size a ledger meets, agree with
// the rule worked on the written text, to the last bit.
TEST(NumberText, RoundDecimalsAgreesWithTheRuleOnTheWrittenText)
{
    // A fixed seed repeats the same figures on every run with the same library, so a failure can
    // be reproduced.
    std::mt19937_64 random(75);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int decimals = 0; decimals <= 8; ++decimals) {
        const double place = std::pow(10.0, -decimals);
        for (int i = 0; i < 20000; ++i) {
            // The exponent is drawn evenly, from 10^-9 up to 10^13, so small figures come up as
            // often as large ones.
            const double magnitude = std::pow(10.0, -9.0 + 22.0 * unit(random));
            double value = magnitude * unit(random);
            switch (i % 4) {
            case 0: // a half at the last place, written with few digits
                // With two decimals, 3.14159 becomes (314 + 0.5) * 0.01, that is 3.145.
                value = (std::floor(value / place) + 0.5) * place;
                break;
            case 1: // a few units of the last bit beside such a half
                // Moves to the neighbouring double, towards zero when i % 8 is 1 and upwards when
                // it is 5, so both sides of the half are tried.
                value = std::nextafter((std::floor(value / place) + 0.5) * place, i % 8 == 1 ? 0.0 : HUGE_VAL);
                break;
            case 2: // the sum of two amounts in cents
                value = double(random() % 10000000) / 100.0 + double(random() % 1000) / 100.0;
                break;
            default:
                break;
            }
            // Three and four share no factor, so each of the four kinds of value occurs with both
            // signs.
            if (i % 3 == 0)
                value = -value;
            const double expected = RoundWrittenText(value, decimals);
            const double rounded = RoundDecimals(value, decimals);
            // Comparing the bytes also tells -0 from +0, which an ordinary comparison would treat
            // as equal.
            ASSERT_EQ(std::memcmp(&rounded, &expected, sizeof rounded), 0)
                << std::setprecision(17) << value << " to " << decimals << ": " << rounded << " against " << expected;
        }
    }
}

TEST(NumberText, FormatNumberDisplayTexts)
{
    // Width 0 means as long as needed, and the sign of the width makes no difference in these
    // cases. When the text is too long the separators go first, and if it still does not fit the
    // field is filled with stars: -1234.5 fits a width of 7 without its comma but not 6. A value
    // that rounds to zero is left blank. Decimals beyond minDec lose their trailing zeros, and a
    // minDec above maxDec wins.
    const struct { double value; int width, minDec, maxDec; const char* text; } cases[] = {
        {1234567.891, 0, 0, 2, "1,234,567.89"},
        {1000, 0, 2, 2, "1,000.00"},
        {-1234.5, 0, 0, 2, "-1,234.5"},
        {12.3456789, 0, 0, 6, "12.345679"},
        {2.5, 0, 0, 6, "2.5"},
        {0.0000004, 0, 0, 6, ""},
        {0.004, 8, 0, 2, "        "},
        {-0.004, -8, 0, 2, "        "},
        {1234.5, 6, 0, 2, "1234.5"},
        {-1234.5, 7, 0, 2, "-1234.5"},
        {-1234.5, 6, 0, 2, "******"},
        {1234567.5, 17, 2, 2, "     1,234,567.50"},
        {-1234567.5, -14, 2, 2, " -1,234,567.50"},
        {-1234567.5, 11, 2, 2, "-1234567.50"},
        {100, 0, 0, 2, "100"},
        {123, 0, 0, 0, "123"},
        {999.996, 0, 0, 2, "1,000"},
        {0.5, 0, 4, 2, "0.5000"},
        {-0.01, 0, 0, 2, "-0.01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.width, c.minDec, c.maxDec), QString::fromLatin1(c.text))
            << c.value << " w" << c.width << " " << c.minDec << "/" << c.maxDec;
    EXPECT_EQ(DoubleToStr(-1234, 0, 2, 2), QStringLiteral("-1,234.00"));
}

TEST(NumberText, FormattedNumberWithSeparatorsDoesNotReadBack)
{
    const QString shown = FormatNumber(1234.5, 0, 0, 2);
    // The separator makes "1,234.5" invalid for StrToDouble, which answers 0 without any error;
    // commas have to be removed before a shown figure is read back.
    EXPECT_EQ(StrToDouble(shown), 0.0);
    QString plain = shown;
    plain.remove(u',');
    EXPECT_DOUBLE_EQ(StrToDouble(plain), 1234.5);
}

TEST(NumberText, AmountInWords)
{
    // Zero gives an empty text, and 整 closes an amount that has no 分. A run of zeros between
    // digits is read as a single 零, as in 1000010. A 零 also follows 元 when the ones digit is zero,
    // as in 10.5, or when there are no 角 before the 分, as in 1.05.
    const struct { double amount; const char16_t* words; } cases[] = {
        {0, u""},
        {0.004, u""},
        {0.05, u"伍分"},
        {0.5, u"伍角整"},
        {1, u"壹元整"},
        {10, u"壹拾元整"},
        {10.5, u"壹拾元零伍角整"},
        {1.05, u"壹元零伍分"},
        {10.05, u"壹拾元零伍分"},
        {100.07, u"壹佰元零柒分"},
        {100.1, u"壹佰元零壹角整"},
        {1234.56, u"壹仟贰佰叁拾肆元伍角陆分"},
        {1409.50, u"壹仟肆佰零玖元伍角整"},
        {100000, u"壹拾万元整"},
        {100001, u"壹拾万零壹元整"},
        {1000010, u"壹佰万零壹拾元整"},
        {1010000, u"壹佰零壹万元整"},
        {10000000.5, u"壹仟万元零伍角整"},
        {20000000.5, u"贰仟万元零伍角整"},
        {100000000, u"壹亿元整"},
        {100010000, u"壹亿零壹万元整"},
        {123456789.12, u"壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分"},
        {100000000000, u"壹仟亿元整"},
        {-12.34, u"负壹拾贰元叁角肆分"},
        {-1409.5, u"负壹仟肆佰零玖元伍角整"},
        {-100001, u"负壹拾万零壹元整"},
        {-0.05, u"负伍分"},
        // the sign is decided after rounding to cents
        {-0.007, u"负壹分"},
        {-0.004, u""},
        {0.007, u"壹分"},
        {0.995, u"玖角玖分"},
        {0.996, u"壹元整"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatAmountInWords(c.amount), QString::fromUtf16(c.words)) << c.amount;
}

TEST(NumberText, AmountDigitWordUnits)
{
    // The second argument is the power of ten: 0 is the 元 place, -2 the 分 place, and 9 to 11 are
    // the tens, hundreds and thousands of 亿. A zero digit still names the 万 and 亿 places, since
    // those units close a whole group of four digits. Places above 11 give an empty text.
    EXPECT_EQ(AmountDigitWord(3, 0), QStringLiteral("叁元"));
    EXPECT_EQ(AmountDigitWord(9, 9), QStringLiteral("玖拾"));
    EXPECT_EQ(AmountDigitWord(2, 10), QStringLiteral("贰佰"));
    EXPECT_EQ(AmountDigitWord(1, 11), QStringLiteral("壹仟"));
    EXPECT_EQ(AmountDigitWord(4, -2), QStringLiteral("肆分"));
    EXPECT_EQ(AmountDigitWord(0, 4), QStringLiteral("万"));
    EXPECT_EQ(AmountDigitWord(0, 8), QStringLiteral("亿"));
    EXPECT_EQ(AmountDigitWord(0, 3), QString());
    EXPECT_EQ(AmountDigitWord(5, 12), QString());
}

TEST(NumberText, DigitsInChineseAndSigns)
{
    // Digits are read one by one without units, as years are written, and a minus sign stays as it
    // is.
    EXPECT_EQ(FormatDigitsInChinese(2007), QStringLiteral("二○○七"));
    EXPECT_EQ(FormatDigitsInChinese(-1389), QStringLiteral("-一三八九"));
    EXPECT_EQ(FormatDigitsInChinese(0), QStringLiteral("○"));
    // Anything within 0.0000001 of zero, that bound included, counts as zero, so tiny remainders
    // of floating-point sums have no sign.
    EXPECT_EQ(SignOf(0.0000001), 0);
    EXPECT_EQ(SignOf(-0.0000001), 0);
    EXPECT_EQ(SignOf(0.00000011), 1);
    EXPECT_EQ(SignOf(-0.00000011), -1);
    EXPECT_EQ(SignOfInt(-3), -1);
    EXPECT_EQ(SignOfInt(0), 0);
    EXPECT_EQ(AbsInt(-5), 5);
    // The magnitude of INT_MIN does not fit an int, so the result stops at INT_MAX.
    EXPECT_EQ(AbsInt(INT_MIN), INT_MAX);
    EXPECT_EQ(AbsDouble(-2.5), 2.5);
}

TEST(NumberText, ScanDecimalIntReadsLikePercentD)
{
    // Blanks and a plus sign are accepted and reading ends at the first other character, unlike
    // StrToInt, which reads " 7" as 0. Too large a number stops at INT_MAX.
    EXPECT_EQ(ScanDecimalInt(u"  -12ab"), -12);
    EXPECT_EQ(ScanDecimalInt(u"+7"), 7);
    EXPECT_EQ(ScanDecimalInt(u"x1"), 0);
    EXPECT_EQ(ScanDecimalInt(u"3000000000"), INT_MAX);
}

} // namespace
