/*
 * Decides, at each insertion, whether a field's text would still be acceptable. ValidateTypedText
 * builds the text as it would stand afterwards, then picks one check by the descriptor's leading
 * word and hands it what it needs of the rest and the limits. Numbers, dates and codes are judged
 * on that resulting text; strings are measured on it, but their character classes are tested only
 * on what was typed. Nothing is kept between calls, and a descriptor of no known kind accepts
 * everything.
 */
#include "data/TypedText.h"

#include "data/CodeText.h"
#include "data/DateText.h"
#include "data/NumberText.h"
#include "platform/TextCodec.h"

#include <algorithm>

namespace {

QStringView SkipBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    return text.mid(i);
}

// Splits at the first blank after the first character: the parts before and after it.
std::pair<QStringView, QStringView> SplitParameters(QStringView rest)
{
    // "-50 100" splits into "-50" and "100"; without a blank the second part is empty.
    const qsizetype blank = rest.size() > 1 ? rest.indexOf(u' ', 1) : -1;
    if (blank > 0)
        return {rest.left(blank), rest.mid(blank + 1)};
    return {rest, QStringView()};
}

QString WithoutBlanks(QStringView text)
{
    QString result = text.toString();
    result.remove(u' ');
    return result;
}

bool ValidNumber(const QString& candidate, QStringView parameters, int limit1, int limit2)
{
    if (!IsValidNumber(candidate, limit1, limit2))
        return false;
    const QStringView rest = SkipBlanks(parameters);
    if (rest.isEmpty())
        return true;
    const auto [minPart, maxPart] = SplitParameters(rest);
    const QString minText = minPart.toString();
    const QString maxText = WithoutBlanks(maxPart);
    if (minText == u"-" && maxText == u"+")
        return true;
    const double value = StrToDouble(candidate);
    const double minimum = StrToDouble(minText);
    const double maximum = StrToDouble(maxText);
    if (minText != u"-") {
        // A positive minimum is not enforced, so that a number can be typed digit by digit.
        if (minimum > -1e-7 && (value < 0 || candidate.startsWith(u'-')))
            return false;
        // A negative minimum holds at once, since more digits only take the value further down:
        // with -50, -60 is refused.
        if (minimum < 0 && value < minimum)
            return false;
    }
    if (maxText != u"-" && !maxText.isEmpty()) {
        // With a maximum of -5, 3 is refused but -3 passes, as it may yet grow to -35.
        if (maximum < 0 && value > 1e-6)
            return false;
        if (maximum > 0 && value > maximum)
            return false;
    }
    return true;
}

bool ValidTime(const QString& candidate, int layout)
{
    // The layout's decimal digits are flags: 111 allows 8 digits, 110 allows 6, and 11 allows 4
    // with the month starting at index 0.
    const bool hasYear = (layout / 100) % 10 != 0;
    const bool hasMonth = (layout / 10) % 10 != 0;
    const bool hasDay = layout % 10 != 0;
    const int digits = (hasYear ? 4 : 0) + (hasMonth ? 2 : 0) + (hasDay ? 2 : 0);
    if (!IsValidNumber(candidate, digits, 0))
        return false;
    const QString year = hasYear ? candidate.left(4) : QString();
    const qsizetype monthAt = hasYear ? 4 : 0;
    const QString month = hasMonth ? candidate.mid(monthAt, 2) : QString();
    const QString day = hasDay ? candidate.mid(monthAt + (hasMonth ? 2 : 0)) : QString();
    if (hasYear && year.compare(u"1990") < 0)
        return false;
    // Parts compare as text, and an absent part is empty and sorts before "01". So 2024 under
    // layout 111 is refused here.
    if (hasMonth && (month.compare(u"01") < 0 || month.compare(u"12") > 0))
        return false;
    if (hasDay && (day.compare(u"01") < 0 || day.compare(u"31") > 0))
        return false;
    if (hasMonth && hasDay) {
        const int dayNumber = ScanDecimalInt(day);
        // The leap year 2000 stands in for a missing year, so that 0229 passes under layout 11.
        const int last = DaysInMonth(hasYear ? ScanDecimalInt(year) : 2000, ScanDecimalInt(month));
        if (dayNumber < 1 || dayNumber > last)
            return false;
    }
    return true;
}

bool ValidCode(QString candidate, QStringView parameters, bool atEnd, int limit1, int limit2)
{
    // Measured before the extra digit is added below, so that digit takes up none of the allowed
    // width.
    if (limit2 > 0 && Gb18030Width(candidate) > limit2)
        return false;
    const QString rest = WithoutBlanks(parameters);
    const QChar separator = rest.isEmpty() ? QChar(u'-') : rest[0];
    // A separator typed at the end must pass the rule against a trailing separator.
    if (atEnd)
        candidate += u'1';
    return IsValidLevelText(candidate, limit1, separator) != 0;
}

bool ValidString(const QString& typed, const QString& candidate, QStringView parameters, int limit1)
{
    if (limit1 > 0 && Gb18030Width(candidate) > limit1)
        return false;
    const auto [allowed, refused] = SplitParameters(SkipBlanks(parameters));
    // Each typed character must be allowed and not one may be refused. With NOT and |[]' a typed
    // "a|" gives 1 and then 0, so it fails.
    return CheckCharClasses(allowed, typed) == 1 && CheckCharClasses(refused, typed) == -1;
}

} // namespace

bool CharInClass(QStringView classText, char32_t ch)
{
    if (classText.startsWith(u"NOT"))
        return true;
    if (classText.startsWith(u"UPPERCHAR"))
        return ch >= 'A' && ch <= 'Z';
    if (classText.startsWith(u"LOWERCHAR"))
        return ch >= 'a' && ch <= 'z';
    if (classText.startsWith(u"SPACE"))
        return ch == ' ' || (ch >= '\t' && ch <= '\r');
    if (classText.startsWith(u"DIGIT"))
        return ch >= '0' && ch <= '9';
    if (classText.startsWith(u"ASCII"))
        return ch < 0x80;
    // Must come before CHAR, which is a prefix of this name and would shut out the digits.
    if (classText.startsWith(u"CHAR_DIGIT"))
        return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    if (classText.startsWith(u"CHAR"))
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    for (char32_t c : classText.toUcs4())
        if (c == ch)
            return true;
    return false;
}

int CheckCharClasses(QStringView classText, QStringView text)
{
    // Characters, not bytes: a Chinese character is never taken for the "[" or "|" that
    // its second byte may equal.
    bool all = true;
    bool none = true;
    for (char32_t ch : text.toUcs4()) {
        if (CharInClass(classText, ch))
            none = false;
        else
            all = false;
    }
    if (all)
        return 1;
    return none ? -1 : 0;
}

int ValidateTypedText(const QString& typed, const QString& current, int position, const QString& descriptor,
                      std::int32_t limit1, std::int32_t limit2)
{
    // The string check relies on this: an empty text gives 1 for the refused class too and would
    // fail there.
    if (typed.isEmpty())
        return 1;
    const QString type = descriptor == u"MDBSTRING" ? QStringLiteral("STRING NOT |[]'") : descriptor;
    if (type.isEmpty())
        return 1;
    // A position outside the current text moves to its nearest end. Typing 5 at position 1 in "12"
    // gives "152".
    const qsizetype at = std::clamp<qsizetype>(position, 0, current.size());
    const QString candidate = current.left(at) + typed + current.mid(at);

    const QStringView d = SkipBlanks(type);
    if (d.startsWith(u"NUMBER"))
        return ValidNumber(candidate, d.mid(6), limit1, limit2);
    if (d.startsWith(u"TIMESTRING"))
        return ValidTime(candidate, limit1);
    // A whole text passed with "" and 0 counts as typed at the end, so "01-" is tested as "01-1".
    if (d.startsWith(u"CLASSNOSTRING"))
        return ValidCode(candidate, d.mid(13), position >= current.size(), limit1, limit2);
    if (d.startsWith(u"STRING"))
        return ValidString(typed, candidate, d.mid(6), limit1);
    return 1;
}
