#include "platform/db/JetText.h"

#include <charconv>
#include <cmath>
#include <string>

int JetNumberTextTo(char* out, double value)
{
    // Zero first: "%.15G" would write "-0" for negative zero.
    if (value == 0.0) {
        out[0] = '0';
        return 1;
    }
    // to_chars with general format and precision 15 is "%.15G" without the locale's
    // decimal separator (the application runs under the user's locale).
    auto res = std::to_chars(out, out + kJetNumberTextMax, value, std::chars_format::general, 15);
    for (char* p = out; p != res.ptr; ++p) {
        if (*p == 'e')
            *p = 'E';
    }
    return int(res.ptr - out);
}

QString JetNumberText(double value)
{
    char buf[kJetNumberTextMax];
    return QString::fromLatin1(buf, JetNumberTextTo(buf, value));
}

QString JetNumberText(std::int64_t value)
{
    return QString::number(static_cast<qlonglong>(value));
}

QStringView JetRTrim(QStringView text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.first(n);
}

std::optional<double> JetTextToNumber(std::string_view s)
{
    std::size_t i = 0, end = s.size();
    while (i < end && s[i] == ' ')
        ++i;
    while (end > i && s[end - 1] == ' ')
        --end;

    // The grammar is checked here rather than left to from_chars, which would accept
    // "inf", "nan" and hex, and stop silently at the first foreign character.
    bool negative = false;
    if (i < end && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    const std::size_t first = i;
    int digits = 0;
    bool point = false;
    for (; i < end; ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            ++digits;
        else if (s[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return std::nullopt;
    std::size_t expAt = std::string_view::npos;
    bool negativeExp = false;
    if (i < end && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        expAt = i++;
        if (i < end && (s[i] == '+' || s[i] == '-'))
            negativeExp = s[i++] == '-';
        const std::size_t expDigits = i;
        while (i < end && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i == expDigits)
            return std::nullopt;
    }
    if (i != end)
        return std::nullopt;

    std::string_view number = s.substr(first, end - first);
    std::string withE;  // from_chars knows only E as the exponent letter
    if (expAt != std::string_view::npos && (s[expAt] == 'd' || s[expAt] == 'D')) {
        withE.assign(number);
        withE[expAt - first] = 'e';
        number = withE;
    }
    double value = 0;
    auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small to represent is zero; too large is no number.
        if (!negativeExp)
            return std::nullopt;
        value = 0.0;
    } else if (res.ec != std::errc() || res.ptr != number.data() + number.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<double> JetTextToNumber(QStringView text)
{
    // A numeric text is ASCII; anything else cannot convert.
    std::string ascii;
    ascii.reserve(std::size_t(text.size()));
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        ascii.push_back(char(c.unicode()));
    }
    return JetTextToNumber(std::string_view(ascii));
}

int JetTextCompare(const char* a, int aLen, const char* b, int bLen)
{
    while (aLen > 0 && a[aLen - 1] == ' ')
        --aLen;
    while (bLen > 0 && b[bLen - 1] == ' ')
        --bLen;
    const int n = aLen < bLen ? aLen : bLen;
    const auto* ua = reinterpret_cast<const unsigned char*>(a);
    const auto* ub = reinterpret_cast<const unsigned char*>(b);
    for (int i = 0; i < n; ++i) {
        unsigned ca = ua[i], cb = ub[i];
        if (ca == cb)
            continue;
        if (ca - 'A' < 26u)
            ca += 'a' - 'A';
        if (cb - 'A' < 26u)
            cb += 'a' - 'A';
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return (aLen > bLen) - (aLen < bLen);
}
