/*
 * Turns typed text into a file name part, character for character: "../a.b" becomes "___a.b", and
 * an empty text stays empty.
 */
#include "platform/FileNameText.h"

QString FileNamePartOf(const QString& text, QChar replacement, const QString& alsoReplaced)
{
    QString part = text;
    for (QChar& ch : part)
        if (ch == u'/' || ch == u'\\' || ch.unicode() < 0x20 || ch.unicode() == 0x7f || alsoReplaced.contains(ch))
            ch = replacement;
    for (QChar& ch : part) {
        if (ch != u'.')
            break;
        ch = replacement;
    }
    return part;
}
