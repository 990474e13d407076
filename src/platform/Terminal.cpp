/*
 * Encodes text and newline together, then writes and flushes them at once.
 */
#include "platform/Terminal.h"

#include <QByteArray>

#include <cstdio>

void TellOnTerminal(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
