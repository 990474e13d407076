/*
 * Writes and reads clipboard text under a MIME type derived from the format number; both
 * directions use ClipboardMimeType, so they agree on it. Each call first checks for a GUI
 * application, because a console-only process has no clipboard to use.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

QString ClipboardMimeType(int format)
{
    if (format == ClipboardFormatText || format == ClipboardFormatUnicodeText)
        return QStringLiteral("text/plain");
    return QStringLiteral("application/x-zelquin-clipboard-%1").arg(format);
}

bool PutClipboardText(const QString& text, int format)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // Setting new data replaces the former contents in all formats, so one call leaves a single
    // format number's text.
    auto* data = new QMimeData;
    const QString type = ClipboardMimeType(format);
    if (type == QLatin1String("text/plain"))
        data->setText(text);
    else
        data->setData(type, text.toUtf8());
    clipboard->setMimeData(data); // the clipboard owns it now
    return true;
}

bool GetClipboardText(QString& text, int format)
{
    text.clear();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    const QMimeData* data = clipboard->mimeData();
    const QString type = ClipboardMimeType(format);
    if (!data || !data->hasFormat(type))
        return false;
    // Private formats hold UTF-8 bytes, as PutClipboardText wrote them; decoding otherwise would
    // garble Chinese text.
    text = type == QLatin1String("text/plain") ? data->text() : QString::fromUtf8(data->data(type));
    return true;
}
