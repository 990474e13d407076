/*
 * Carries list rows between windows as clipboard text and opens the database they came from. The
 * text is a copy or cut word, the source path and a line break, then one line per row; the builder
 * and the parser must agree on this layout. Reading a cut empties the clipboard once the text has
 * parsed. A paste can then compare the path with its own database and open the source when they
 * differ.
 */
#include "ui/ListClipboard.h"

#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

namespace {

const QString kCopyWord = QStringLiteral("复制");
const QString kCutWord = QStringLiteral("剪切");

QClipboard* TheClipboard()
{
    // QGuiApplication::clipboard needs a GUI application, so a console process gets null and the
    // callers treat that as an empty clipboard.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

} // namespace

// A cut of rows r1 and r2 from D:/a.rwd gives "剪切D:/a.rwd", "r1" and "r2", each ended by a line
// break. A row must not contain a line break itself, or it would be read back as two.
QString BuildListClipboardText(bool cut, const QString& databasePath, const QStringList& rows)
{
    QString text = cut ? kCutWord : kCopyWord;
    text += databasePath;
    text += u'\n';
    for (const QString& row : rows) {
        text += row;
        text += u'\n';
    }
    return text;
}

bool ParseListClipboardText(const QString& text, QStringList& rows, bool& cut, QString& sourcePath)
{
    rows.clear();
    cut = false;
    if (text.startsWith(kCopyWord))
        cut = false;
    else if (text.startsWith(kCutWord))
        cut = true;
    else
        return false;
    // Both words are two characters long, so one offset serves copy and cut; a word of another
    // length would shift the path.
    const qsizetype start = kCopyWord.size();
    const qsizetype end = text.indexOf(u'\n', start);
    if (end < 0)
        return false;
    const QString path = text.mid(start, end - start);
    if (path.size() < 2)
        return false;
    // Assigned only once the header is accepted, so a refused text leaves the caller's path
    // unchanged, while rows has already been emptied.
    sourcePath = path;
    qsizetype from = end + 1;
    // A row counts only with its closing line break: "r1", an empty line and an unterminated "r2"
    // give two rows, "r1" and an empty one.
    for (qsizetype next = text.indexOf(u'\n', from); next >= 0; next = text.indexOf(u'\n', from)) {
        rows.append(text.mid(from, next - from));
        from = next + 1;
    }
    return true;
}

bool ReadListClipboard(int format, QStringList& rows, bool& cut, QString& sourcePath)
{
    rows.clear();
    cut = false;
    QString text;
    if (!GetClipboardText(text, format))
        return false;
    if (!ParseListClipboardText(text, rows, cut, sourcePath))
        return false;
    // A cut can be pasted only once; a copy stays for further pastes.
    if (cut)
        EmptyClipboard();
    return true;
}

bool ClipboardHasFormat(int format)
{
    QClipboard* clipboard = TheClipboard();
    if (!clipboard)
        return false;
    const QMimeData* data = clipboard->mimeData();
    return data && data->hasFormat(ClipboardMimeType(format));
}

void EmptyClipboard()
{
    if (QClipboard* clipboard = TheClipboard())
        clipboard->clear();
}

bool SameDatabasePath(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    // canonicalFilePath is empty for a file that doesn't exist, so the check keeps two different
    // missing files from counting as the same one.
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// The returned pointer is owned by `opened` and is valid only as long as the caller keeps that.
// Null means the failure has already been shown to the user.
JetDb* OpenListPasteSource(const QString& path, std::unique_ptr<JetDb>& opened, QWidget* parent)
{
    const QFileInfo file(path);
    bool usable = file.isFile() && file.suffix().compare(QStringLiteral("rwd"), Qt::CaseInsensitive) == 0;
    if (usable) {
        opened = std::make_unique<JetDb>();
        try {
            opened->Open(path, true);
        } catch (const JetError& error) {
            // A source file another operator holds is busy, not a file that cannot be opened:
            // it goes to the paste command's 重试.
            opened.reset();
            PassOnBusyFile(error);
            usable = false;
        }
    }
    if (!usable) {
        // Also drops a database the caller's pointer held before, in case the path was refused
        // without an attempt to open it.
        opened.reset();
        VkMessageBox(QStringLiteral("打开源数据库：") + path + QStringLiteral(" 失败！"), MB_OK, QString(), parent);
        return nullptr;
    }
    return opened.get();
}
