#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class JetDb;
class QWidget;

// The clipboard text of list rows and tree items: the word "复制" (copy) or "剪切" (cut),
// the path of the database the rows come from and "\n", then each row's text and "\n".
// Every list, tree and code list writes and reads rows in this form, so rows copied in one
// can be pasted in another, also across databases.

QString BuildListClipboardText(bool cut, const QString& databasePath, const QStringList& rows);

// Reads such a text: false when it begins with neither word or has no source path of at
// least 2 characters; a last piece without "\n" is not a row.
bool ParseListClipboardText(const QString& text, QStringList& rows, bool& cut, QString& sourcePath);

// Reads the rows in that clipboard format. A cut empties the clipboard, so cut rows are
// pasted once only. False (rows empty) when the clipboard holds no such text.
bool ReadListClipboard(int format, QStringList& rows, bool& cut, QString& sourcePath);

// Whether the clipboard holds data in that format.
bool ClipboardHasFormat(int format);

// Empties the clipboard of every format.
void EmptyClipboard();

// Whether two paths name one database file (the same file by any path).
bool SameDatabasePath(const QString& a, const QString& b);
// Opens the year file rows were copied from, read-only: only an existing year file (".rwd")
// is read, since the path comes from the clipboard. Null, after "打开源数据库：<path> 失败！",
// when it may not be used; `opened` owns the database.
JetDb* OpenListPasteSource(const QString& path, std::unique_ptr<JetDb>& opened, QWidget* parent = nullptr);
