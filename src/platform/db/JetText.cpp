/*
 * Converts between numbers and text, and compares or folds text without regard to ASCII case.
 * Reading comes in two grades: JetTextToNumber takes the whole text or refuses it, while JetVal
 * takes the leading part that reads as a number, strips the blanks and hands the result to
 * JetTextToNumber. No locale takes part, and no state is kept between calls. JetTextCompare also
 * ignores trailing blanks, which the folding functions keep, so folded keys agree with it only for
 * text trimmed first.
 */
#include "platform/db/JetText.h"

#include <charconv>
#include <cmath>
#include <string>

// The caller provides kJetNumberTextMax chars; no terminator is written, so only the returned
// length tells where the text ends. Fifteen digits hide binary noise: 0.1 + 0.2 gives "0.3", and
// 1e20 gives "1E+20".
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

// The result points into the caller's characters and lives no longer than they do.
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
    // The sign is taken off here and applied at the end, because from_chars refuses a leading "+".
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
    // "5." and ".5" pass; an empty text, a lone sign or a lone "." does not.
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
        // The index is shifted because number starts after blanks and sign: in " -1D3" first is 2
        // and expAt 3, so position 1 of "1D3" changes.
        withE[expAt - first] = 'e';
        number = withE;
    }
    double value = 0;
    auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars leaves value untouched here, so the sign of the exponent decides: "1E-400" is 0,
    // "1E400" is refused.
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
        // Without this check the cast to char would drop the high byte and turn U+0131 into the
        // digit "1".
        if (c.unicode() > 0x7F)
            return std::nullopt;
        ascii.push_back(char(c.unicode()));
    }
    return JetTextToNumber(std::string_view(ascii));
}

// "12 34abc" gives 1234, and text with no leading number gives 0. Empty comes back only for a
// value too large.
std::optional<double> JetVal(std::string_view s)
{
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; };
    std::size_t i = 0;
    // Val ignores blanks, TABs and line feeds wherever they are, even inside the digits.
    auto skip = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n'))
            ++i;
    };
    // Moves i past the blanks, so s[i] right after a call is the character just returned; "\0"
    // ends the loops below.
    auto peek = [&]() -> char {
        skip();
        return i < s.size() ? s[i] : '\0';
    };

    if (peek() == '&' && i + 1 < s.size()) {
        const char kind = lower(s[i + 1]);
        if (kind == 'h' || kind == 'o') {
            const unsigned base = kind == 'h' ? 16 : 8;
            i += 2;
            std::uint64_t value = 0;
            for (char c = lower(peek()); c; c = lower(peek())) {
                unsigned digit;
                if (c >= '0' && c <= '9')
                    digit = unsigned(c - '0');
                else if (c >= 'a' && c <= 'f')
                    digit = unsigned(c - 'a' + 10);
                else
                    break;
                // A digit outside the base ends the number instead of failing it: "&O18" is 1.
                if (digit >= base)
                    break;
                value = value * base + digit;
                // Tested after each digit, so value cannot overflow its 64 bits however long the
                // text is.
                if (value > 0xFFFFFFFFu)
                    return std::nullopt;
                ++i;
            }
            // Hex and octal constants are 16-bit when they fit, else 32-bit, both signed:
            // &HFFFF is -1, &H10000 is 65536.
            return double(value <= 0xFFFF ? std::int16_t(std::uint16_t(value)) : std::int32_t(std::uint32_t(value)));
        }
    }

    std::string text;
    if (peek() == '+' || peek() == '-')
        text += s[i++];
    bool point = false;
    int digits = 0;
    for (char c = peek(); c; c = peek()) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.' && !point)
            point = true;
        else
            break;
        text += c;
        ++i;
    }
    if (digits == 0)
        return 0.0;
    const char e = lower(peek());
    if (e == 'e' || e == 'd') {
        // The exponent counts only when digits follow; "1E" is 1.
        const std::size_t mark = i;
        // Collected apart from text, so that a bare "E+" can be dropped whole; "d" is turned into
        // "e" on the way.
        std::string exponent = "e";
        ++i;
        if (peek() == '+' || peek() == '-')
            exponent += s[i++];
        for (char c = peek(); c >= '0' && c <= '9'; c = peek()) {
            exponent += c;
            ++i;
        }
        if (exponent.back() >= '0' && exponent.back() <= '9')
            text += exponent;
        else
            i = mark;
    }
    // The text built above always fits the strict grammar, so only the range can make this fail.
    return JetTextToNumber(std::string_view(text));
}

int JetTextCompare(const char* a, int aLen, const char* b, int bLen)
{
    while (aLen > 0 && a[aLen - 1] == ' ')
        --aLen;
    while (bLen > 0 && b[bLen - 1] == ' ')
        --bLen;
    const int n = aLen < bLen ? aLen : bLen;
    // Compared as unsigned, UTF-8 bytes above 0x7F sort after all ASCII, whatever the sign of
    // char.
    const auto* ua = reinterpret_cast<const unsigned char*>(a);
    const auto* ub = reinterpret_cast<const unsigned char*>(b);
    for (int i = 0; i < n; ++i) {
        unsigned ca = ua[i], cb = ub[i];
        if (ca == cb)
            continue;
        // One unsigned test covers both ends of A to Z, since anything below "A" wraps to a huge
        // number.
        if (ca - 'A' < 26u)
            ca += 'a' - 'A';
        if (cb - 'A' < 26u)
            cb += 'a' - 'A';
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // With an equal common part the shorter text comes first; "abc  " and "ABC" both have length 3
    // by now and give 0.
    return (aLen > bLen) - (aLen < bLen);
}

QString JetTextFolded(QString text)
{
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return text;
}

void JetTextFolded(QByteArrayView utf8, QByteArray& key)
{
    // Only single ASCII bytes change, so the length stays that of the input, and whatever key held
    // before is overwritten.
    key.resize(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        key[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
}
