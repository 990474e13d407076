/*
 * Reads, rounds and formats numbers, including Chinese amounts in words, independently of the
 * user's locale. Text goes through IsValidNumber before StrToInt or StrToDouble reads it, while
 * ScanDecimalInt takes whatever digits lead. FormatNumber relies on RoundDecimals, which rounds
 * the decimal figure as written rather than its binary value: it tries plain arithmetic first and
 * works on digit texts only near a half or for large figures. Changing that rounding therefore
 * changes every formatted figure.
 */
#include "data/NumberText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <iterator>
#include <cmath>
#include <string>
#include <vector>

namespace {

// ASCII digits only; QChar::isDigit would also accept digits of other scripts, which the
// arithmetic on character codes here cannot read.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// "%.*lf" in the C locale, whatever the user's locale.
std::string Fixed(double value, int decimals)
{
    decimals = qBound(0, decimals, 1000);
    // Formulas and books format numbers by the million: the usual sizes stay off the heap.
    char local[400];
    std::vector<char> large;
    char* buffer = local;
    size_t size = sizeof local;
    // The largest double has 309 digits before the point, so 340 leaves room for sign and point
    // and the conversion cannot run out of space. Up to 60 decimals fit the local buffer.
    if (size_t(decimals) + 340 > size) {
        large.resize(size_t(decimals) + 340);
        buffer = large.data();
        size = large.size();
    }
    const auto result = std::to_chars(buffer, buffer + size, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// "%lf" of a text already known to be a plain number (or "inf" / "nan" from Fixed).
double ReadDouble(const std::string& text)
{
    double value = 0.0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large reads as infinity, too small as zero, as "%lf" does.
        const bool negative = !text.empty() && text[0] == '-';
        // from_chars reports too large and too small alike and leaves the value unset, so the
        // first character other than a sign or zero decides: a point means the integer part is
        // zero and the figure tiny, a digit means it is huge.
        const auto significant = text.find_first_not_of("-0");
        const bool large = significant != std::string::npos && text[significant] != '.';
        return large ? (negative ? -HUGE_VAL : HUGE_VAL) : (negative ? -0.0 : 0.0);
    }
    return result.ec == std::errc() ? value : 0.0;
}

} // namespace

int ScanDecimalInt(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Capped at every step, so any number of digits is harmless. The cap is one above INT_MAX
        // because the negative range reaches that far; the final clamp brings a positive value
        // down.
        if (value > qint64(INT_MAX) + 1)
            value = qint64(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

int IntToFixedWidth(int value, QString& text, int width, bool keepZero)
{
    if (value == 0 && !keepZero) {
        text.clear();
        return 0;
    }
    width = qMax(width, 0);
    // Widened first, because the absolute value of INT_MIN does not fit an int.
    text = QString::number(qAbs(qint64(value)));
    const bool fitted = text.size() <= width;
    // Keeps the low digits: 1234 at width 2 becomes "34" and returns 0. A negative value also
    // returns 0, with its digits written unsigned.
    if (!fitted)
        text = text.right(width);
    else
        text = text.rightJustified(width, u'0');
    return value >= 0 && fitted ? 1 : 0;
}

int StrToFixedWidth(QString& text, int width, bool keepZero)
{
    return IntToFixedWidth(ScanDecimalInt(text), text, width, keepZero);
}

int IsValidNumber(QStringView text, int maxIntegerDigits, int maxDecimals)
{
    if (!text.isEmpty() && text[0] == u'-')
        text = text.mid(1);
    const qsizetype point = text.indexOf(u'.');
    const QStringView integer = point < 0 ? text : text.left(point);
    const QStringView decimals = point < 0 ? QStringView() : text.mid(point + 1);
    for (QChar c : integer)
        if (!IsDigit(c))
            return 0;
    for (QChar c : decimals)
        if (!IsDigit(c))
            return 0;
    // Zeros that do not change the value are not counted: "007.50" passes with one integer digit
    // and one decimal allowed. A limit of 0 or less means no limit.
    qsizetype intDigits = integer.size();
    for (qsizetype i = 0; i < integer.size() && integer[i] == u'0'; ++i)
        --intDigits;
    qsizetype decimalDigits = decimals.size();
    for (qsizetype i = decimals.size() - 1; i >= 0 && decimals[i] == u'0'; --i)
        --decimalDigits;
    if (maxIntegerDigits > 0 && intDigits > maxIntegerDigits)
        return 0;
    if (maxDecimals > 0 && decimalDigits > maxDecimals)
        return 0;
    return 1;
}

int StrToInt(QStringView text)
{
    // The whole text must be a number: "12abc" gives 0 here although ScanDecimalInt alone reads
    // 12. Decimals are cut off, so "12.9" gives 12.
    return IsValidNumber(text, -1, -1) ? ScanDecimalInt(text) : 0;
}

long StrToLong(QStringView text)
{
    return StrToInt(text);
}

double StrToDouble(QStringView text)
{
    if (!IsValidNumber(text, -1, -1))
        return 0.0;
    bool hasDigit = false;
    for (QChar c : text)
        hasDigit = hasDigit || IsDigit(c);
    if (!hasDigit)
        return 0.0; // "", "-", "." and "-." read nothing
    return ReadDouble(text.toString().toStdString());
}

int IsAllDigits(QStringView text)
{
    for (QChar c : text)
        if (!IsDigit(c))
            return 0;
    return 1;
}

namespace {
// Powers of ten up to this size are exact in a double, so scaling by them adds no error beyond the
// one rounding of the operation.
constexpr double kScales[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
} // namespace

bool RoundDecimalsCount(double value, int decimals, double* count, double* rounded)
{
    // Most figures lie far from a half at the last kept place. Then rounding the value as
    // written (15 digits) and that to the decimals is rounding the value itself, and the count
    // of the last place divided by its power of ten is what reading "count e-decimals" gives:
    // the same figure without making texts. The margin covers the 15-digit rounding and the
    // error of the product.
    if (decimals < 0 || decimals >= int(std::size(kScales)) || !std::isfinite(value))
        return false;
    const double m = std::fabs(value) * kScales[decimals];
    // Written as a negated comparison so that an infinite product is refused too.
    if (!(m < 1e12))
        return false;
    const double whole = std::floor(m);
    const double fraction = m - whole;
    // Too close to a half to trust the product: 1.005 at 2 decimals scales to about 100.5 and goes
    // back to the caller undecided, while 1.237 scales to 123.7 and becomes 124. The count belongs
    // to the magnitude; only the rounded value carries the sign. On false neither output is
    // written.
    if (!(std::fabs(fraction - 0.5) > m * 1e-13))
        return false;
    *count = fraction > 0.5 ? whole + 1.0 : whole;
    const double magnitude = *count / kScales[decimals];
    *rounded = *count == 0.0 ? 0.0 : (value < 0 ? -magnitude : magnitude);  // zero as +0
    return true;
}

double RoundDecimals(double value, int decimals)
{
    if (decimals < 0 || !std::isfinite(value))
        return value;
    // Turns a negative zero into a plain one.
    if (value == 0.0)
        return 0.0;
    if (double count = 0, rounded = 0; RoundDecimalsCount(value, decimals, &count, &rounded))
        return rounded;
    // The value as written: "d.dddddddddddddde±x" to 15 significant digits, or the shortest
    // form that reads back exactly where 15 digits would reach into the integer part.
    char buffer[64];
    const double magnitude = std::fabs(value);
    // With 15 digits 1.005 is written as 1.00500000000000, although its binary value lies slightly
    // below; this is what makes it round up to 1.01.
    const auto written = magnitude < 1e15
        ? std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14)
        : std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    std::string digits;
    const char* p = buffer;
    for (; p < written.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
    int exponent = 0;
    // from_chars does not accept a plus sign, so it is stepped over.
    if (p < written.ptr)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), written.ptr, exponent);

    // digits[i] stands at the place 10^(exponent - i); the kept ones reach down to 10^-decimals.
    decimals = std::min(decimals, 400);
    // How many leading digits survive: 1.005 has exponent 0, so 0 + 2 + 1 = 3 digits, "100", and
    // the 5 after them rounds it to "101", read as 101e-2.
    const long keep = long(exponent) + decimals + 1;
    if (keep >= long(digits.size()))
        return ReadDouble(std::string(buffer, written.ptr)) * (value < 0 ? -1.0 : 1.0);
    std::string kept = keep > 0 ? digits.substr(0, size_t(keep)) : std::string();
    // At keep 0 the first digit itself decides: 0.005 at 2 decimals keeps nothing, and its 5
    // produces "1", that is 0.01. Below 0 the figure is under a tenth of the last place and falls
    // to zero.
    if (keep >= 0 && digits[size_t(keep)] >= '5') {
        size_t i = kept.size();
        // Carries through nines: 9.995 at 2 decimals turns "999" into "000", gains a leading 1 and
        // reads 1000e-2 = 10.
        while (i > 0 && kept[i - 1] == '9')
            kept[--i] = '0';
        if (i == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i - 1];
    }
    if (kept.find_first_not_of('0') == std::string::npos)
        return 0.0;
    const std::string text = kept + "e-" + std::to_string(decimals);
    double rounded = 0.0;  // only a result below the smallest double misses, and reads as 0
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return value < 0 ? -rounded : rounded;
}

double FormatNumberFixed(double value, int decimals)
{
    return RoundDecimals(value, decimals);
}

QString FormatNumber(double value, int width, int minDecimals, int maxDecimals)
{
    const int w = width == INT_MIN ? INT_MAX : qAbs(width);
    minDecimals = qMax(minDecimals, 0);
    maxDecimals = qMax(maxDecimals, minDecimals);

    const double rounded = FormatNumberFixed(value, maxDecimals);
    // The sign of the rounded figure as written (a text that is no number, "inf" or "nan",
    // counts as zero).
    std::string digits = Fixed(rounded, maxDecimals);
    // (Reading the digits back gives `rounded` itself.)
    const int sign = std::isfinite(rounded) ? SignOf(rounded) : 0;
    // Zero prints as blanks over the full width. SignOf's margin applies, so a rounded figure no
    // larger than 0.0000001 is blank too.
    if (sign == 0)
        return QString(w, u' ');
    if (digits[0] == '-')
        digits.erase(0, 1);
    const auto point = digits.find('.');
    const qsizetype intDigits = point == std::string::npos ? qsizetype(digits.size()) : qsizetype(point);
    if (point != std::string::npos) {
        // Drops trailing zeros down to minDecimals, then a point left bare: 1.500 becomes "1.5",
        // 2.000 becomes "2" when the minimum is 0.
        while (digits.size() - point - 1 > size_t(minDecimals) && digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.')
            digits.pop_back();
    }
    const qsizetype negative = sign < 0 ? 1 : 0;
    const qsizetype length = qsizetype(digits.size());
    // Asterisks replace a figure that does not fit, so that no cut number can be misread. Width 0
    // sets no limit.
    if (w > 0 && w < length + negative)
        return QString(w, u'*');

    const qsizetype separators = (intDigits - 1) / 3;
    QString text;
    // Commas are given up before the figure is: 1234567.5 needs 9 places plain and 11 grouped, so
    // width 10 prints it without commas and width 8 prints asterisks.
    if (w == 0 || w >= length + separators + negative) {
        std::string grouped;
        for (qsizetype i = 0; i < length; ++i) {
            if (i > 0 && i < intDigits && (intDigits - i) % 3 == 0)
                grouped.push_back(',');
            grouped.push_back(digits[size_t(i)]);
        }
        digits.swap(grouped);
    }
    text = QString::fromLatin1(digits);
    if (negative)
        text.prepend(u'-');
    return text.rightJustified(w, u' ');
}

QString DoubleToStr(int value, int width, int minDecimals, int maxDecimals)
{
    return FormatNumber(double(value), width, minDecimals, maxDecimals);
}

QString FormatDigitsInChinese(int value)
{
    static const char16_t numerals[] = u"○一二三四五六七八九";
    QString text = QString::number(value);
    // Digit by digit without place words, as years are written: 2007 becomes 二○○七. A minus sign
    // stays.
    for (QChar& c : text)
        if (IsDigit(c))
            c = QChar(numerals[c.unicode() - u'0']);
    return text;
}

QString AmountDigitWord(int digit, short place)
{
    static const char16_t* const digits[] = {u"", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};
    if (digit < 0 || digit > 9 || place > 11 || place < -2)
        return QString();
    QString unit;
    switch (place) {
    case -2: unit = QStringLiteral("分"); break;
    case -1: unit = QStringLiteral("角"); break;
    case 0: unit = QStringLiteral("元"); break;
    case 4: unit = QStringLiteral("万"); break;
    case 8: unit = QStringLiteral("亿"); break;
    default:
        unit = place % 4 == 1 ? QStringLiteral("拾") : place % 4 == 2 ? QStringLiteral("佰") : QStringLiteral("仟");
    }
    // A zero still yields the unit that closes its group of four, so that 10 keeps its 元 and
    // 100000 its 万.
    if (digit == 0)
        return place == 0 || place == 4 || place == 8 ? unit : QString();
    return QString::fromUtf16(digits[digit]) + unit;
}

QString FormatAmountInWords(double amount)
{
    if (!std::isfinite(amount))
        return QString();
    // The sign is decided on the rounded amount, so that -0.007 is "负壹分", not "壹分".
    std::string digits = Fixed(std::fabs(amount), 2);
    digits.erase(digits.find('.'), 1);
    if (digits.find_first_not_of('0') == std::string::npos)
        return QString();

    const int n = int(digits.size());
    QString words;
    for (int i = 0; i < n; ++i) {
        const int digit = digits[size_t(i)] - '0';
        // The last digit is the 分, place -2, and each step to the left adds one.
        const short place = short(qBound(-3, n - i - 3, 12));
        // A leading zero stands only for an amount below 1, which is worded without 元: 0.05 is 伍分.
        if (digit == 0) {
            if (i > 0)
                words += AmountDigitWord(0, place);
            continue;
        }
        // Looking only at the digit just before gives one 零 for a whole run of zeros: 1005.30
        // becomes 壹仟零伍元叁角整.
        if (i > 0 && digits[size_t(i) - 1] == '0' && !words.isEmpty())
            words += QStringLiteral("零");
        words += AmountDigitWord(digit, place);
    }
    // An empty 万 group still left its unit: 100000000 builds 壹亿万元, corrected here to 壹亿元.
    words.replace(QStringLiteral("亿万"), QStringLiteral("亿"));
    if (digits.back() == '0')
        words += QStringLiteral("整");
    return (amount < 0 ? QStringLiteral("负") : QString()) + words;
}

int AbsInt(int value) { return value >= 0 ? value : (value == INT_MIN ? INT_MAX : -value); }
double AbsDouble(double value) { return std::fabs(value); }

int SignOf(double value)
{
    // The margin treats tiny remainders of floating-point sums as zero. NaN fails both comparisons
    // and gives 0.
    if (value > 0.0000001)
        return 1;
    if (value < -0.0000001)
        return -1;
    return 0;
}

int SignOfInt(int value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }
