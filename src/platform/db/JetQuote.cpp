/*
 * Builds the pieces of a Jet SQL text by plain text replacement or number formatting, each
 * function handing back a new string.
 */
#include "platform/db/JetQuote.h"

#include <charconv>

QString JetEscape(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

QString JetQuote(const QString& text)
{
    return QLatin1Char('\'') + JetEscape(text) + QLatin1Char('\'');
}

QString JetDoubleLiteral(double value)
{
    char buf[64];
    // std::to_chars gives the shortest text that reads back to the same double, locale-free.
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

QString JetLikeLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // "]" needs no brackets of its own: "5*[a]" becomes "5[*][[]a]", and every other character
        // passes through as it is.
        if (c == u'*' || c == u'?' || c == u'#' || c == u'[') {
            out += QLatin1Char('[');
            out += c;
            out += QLatin1Char(']');
        } else {
            out += c;
        }
    }
    return out;
}
