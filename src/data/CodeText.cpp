/*
 * Converts and tests short code texts: column letters, wildcard patterns, level codes and trailing
 * numbers, plus one colour lookup. The functions keep no state and work on UTF-16 units; only the
 * single-character wildcard of the matcher treats a surrogate pair as one character. Failure shows
 * in the return value, and the one function that edits its argument does so only on success.
 */
#include "data/CodeText.h"

#include <QGuiApplication>
#include <QPalette>

#include <climits>

int ColumnLettersToNumber(QStringView letters)
{
    if (letters.isEmpty())
        return -1;
    // Base 26 without a zero digit, so each letter counts 1 to 26 and one is taken off at the end:
    // "BA" gives 2, then 26 * 2 + 1 = 53, column 52.
    qint64 n = 0;
    for (QChar c : letters) {
        int value = c.unicode() < 0x80 ? (c.unicode() - u'A') % 26 : 0;
        if (value < 0)
            value = 0;
        n = 26 * n + value + 1;
        // Tested on every letter, so that a long text stops here before the 64-bit sum can
        // overflow.
        if (n - 1 > INT_MAX)
            return -1;
    }
    return int(n - 1);
}

QString ColumnNumberToLetters(int column)
{
    if (column < 0)
        return QString();
    QString letters(QChar(u'A' + column % 26));
    int q = column / 26;
    // The q - 1 makes up for the missing zero digit: 702 gives A with q 27, then A with q 1, then
    // A, so "AAA".
    while (q > 0) {
        letters.prepend(QChar(u'A' + (q - 1) % 26));
        column = q - 1;
        q = column / 26;
    }
    return letters;
}

int IsAllCharsInSet(QStringView text, QStringView set)
{
    for (QChar c : text)
        if (!set.contains(c))
            return 0;
    return 1;
}

int MinInt(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
int MaxInt(std::int32_t a, std::int32_t b) { return a > b ? a : b; }

int MatchPattern(QStringView text, QStringView pattern, QChar one, QChar any)
{
    enum { Exact, OneChar, AnyRun } state = Exact;
    while (!pattern.isEmpty()) {
        if (pattern[0] == one) {
            pattern = pattern.mid(1);
            if (state != AnyRun)
                state = OneChar;
            if (text.isEmpty())
                return 0;
            const qsizetype step = text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate() ? 2 : 1;
            text = text.mid(step);
        } else if (pattern[0] == any) {
            pattern = pattern.mid(1);
            // Nothing resets this state, so one run wildcard frees the place of all later
            // literals.
            state = AnyRun;
        }
        qsizetype end = 0;
        while (end < pattern.size() && pattern[end] != one && pattern[end] != any)
            ++end;
        if (end == 0)
            continue;
        const QStringView piece = pattern.left(end);
        pattern = pattern.mid(end);
        // The leftmost find is enough without backtracking, because later literals may stand
        // anywhere in what remains.
        const qsizetype at = state == AnyRun ? text.indexOf(piece) : (text.startsWith(piece) ? 0 : -1);
        if (at < 0)
            return 0;
        text = text.mid(at + piece.size());
    }
    return state == AnyRun || text.isEmpty() ? 1 : 0;
}

COLORREF GetContrastColor(COLORREF colour, int keep)
{
    if (keep)
        return colour;
    static const COLORREF pairs[][2] = {
        {RGB(0, 0, 0), RGB(255, 255, 255)},       {RGB(128, 0, 0), RGB(0, 255, 255)},
        {RGB(255, 0, 0), RGB(0, 128, 128)},       {RGB(0, 128, 0), RGB(255, 0, 255)},
        {RGB(128, 128, 0), RGB(0, 0, 255)},       {RGB(0, 255, 0), RGB(128, 0, 128)},
        {RGB(255, 255, 0), RGB(0, 0, 128)},       {RGB(128, 128, 128), RGB(192, 192, 192)},
    };
    // The table is read both ways: black gives white and white gives black.
    for (const auto& pair : pairs) {
        if (colour == pair[0])
            return pair[1];
        if (colour == pair[1])
            return pair[0];
    }
    return ColorrefFromColor(QGuiApplication::palette().color(QPalette::WindowText));
}

int IsValidLevelText(QStringView text, int maxSeparators, QChar separator)
{
    if (text.isEmpty())
        return 1;
    if (text.front() == separator || text.back() == separator)
        return 0;
    int separators = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == separator) {
            ++separators;
            // Only levels after a separator are tested for a leading zero: "0.1" passes and "1.01"
            // does not, with "." as separator.
            if (i + 1 < text.size() && (text[i + 1] == separator || text[i + 1] == u'0'))
                return 0;
        } else if (c < u'0' || c > u'9') {
            return 0;
        }
    }
    return maxSeparators < 0 || separators <= maxSeparators ? 1 : 0;
}

int IncrementTrailingNumber(QString& text, int up)
{
    qsizetype start = text.size();
    while (start > 0 && text[start - 1] >= u'0' && text[start - 1] <= u'9')
        --start;
    if (start == text.size())
        return 0;
    // Works on a copy, so the early return in the loop leaves the caller's text whole.
    QString digits = text.mid(start);
    qsizetype i = digits.size() - 1;
    for (;; --i) {
        if (i < 0)
            return 0; // the number would need another digit
        const QChar c = digits[i];
        if (up ? c != u'9' : c != u'0') {
            digits[i] = QChar(c.unicode() + (up ? 1 : -1));
            break;
        }
        // Carry or borrow into the next digit to the left: "A199" up turns both nines to 0 and the
        // 1 to 2, "A200".
        digits[i] = up ? u'0' : u'9';
    }
    text = text.left(start) + digits;
    return 1;
}
