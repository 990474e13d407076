/*
 * Trims, splits and filters texts and cuts off half characters at their end, keeping no state
 * between calls. CountFields and GetField walk the text by one quoting rule, so GetField finds a
 * field for each n from 0 to CountFields minus 1. TrimText changes its argument; the other
 * functions leave theirs alone.
 */
#include "data/TextUtil.h"

#include "platform/TextCodec.h"

namespace {

bool IsCSpace(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

} // namespace

QString ReplaceAll(const QString& text, const QString& sought, const QString& replacement)
{
    // QString::replace with an empty search text would insert the replacement around every
    // character.
    if (sought.isEmpty())
        return text;
    QString result = text;
    result.replace(sought, replacement);
    return result;
}

int TrimText(QString& text, int mode)
{
    switch (mode) {
    case 1: {
        qsizetype i = 0;
        while (i < text.size() && IsCSpace(text[i]))
            ++i;
        text.remove(0, i);
        break;
    }
    case 2: {
        qsizetype n = text.size();
        while (n > 0 && IsCSpace(text[n - 1]))
            --n;
        text.truncate(n);
        break;
    }
    case 3:
        text.remove(u' ');
        break;
    default:
        break;
    }
    // Judged after the trimming. Mode 3 takes out only the space, so a text of one tab stays as it
    // is and still gives 1.
    for (QChar c : std::as_const(text))
        if (!IsCSpace(c))
            return 0;
    return 1;
}

int CountFields(QStringView text, QChar separator, QChar quote)
{
    int count = 1;
    bool quoted = false;
    for (QChar c : text) {
        if (!quote.isNull() && c == quote)
            quoted = !quoted;
        else if (c == separator && !quoted)
            ++count;
    }
    return count;
}

QString GetField(QStringView text, int n, QChar separator, QChar quote)
{
    if (n < 0)
        return QString();
    int field = 0;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull() && c == quote) {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            // With a comma and a double quote, a,"b,c",d gives "b,c" for n = 1: the comma inside
            // is passed over while quoted is set.
            if (field == n)
                return text.mid(start, i - start).toString();
            ++field;
            start = i + 1;
        }
    }
    // The last field has no separator after it, so it is taken here; "a," has an empty field 1.
    return field == n ? text.mid(start).toString() : QString();
}

QString TrimCharSet(const QString& text, QStringView set)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && set.contains(text[first]))
        ++first;
    while (last > first && set.contains(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

QString RemoveChars(const QString& text, QStringView set)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (!set.contains(c))
            result.append(c);
    return result;
}

QString TextBeforeLastChar(const QString& text, QChar ch)
{
    const qsizetype at = text.lastIndexOf(ch);
    return at < 0 ? QString() : text.left(at);
}

QByteArray DropBrokenTrailingByte(const QByteArray& bytes)
{
    return bytes.left(Gb18030WholeLength(bytes));
}

QString DropBrokenTrailingByte(const QString& text)
{
    // A whole pair ends in a low surrogate and so stays.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        return text.left(text.size() - 1);
    return text;
}
