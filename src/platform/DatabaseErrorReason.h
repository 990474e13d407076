#pragma once

#include <QString>

class JetError;

// What went wrong, in the operator's words: a Chinese sentence (ending in "！") built from the
// error's class and what the engine named (a table, a field, the word a syntax error stands
// at), never the engine's own text or the statement, which belong in the log. A file another
// operator holds is BusyFileMessage of the file the error met (JetBusyFile).
QString DatabaseErrorReason(const JetError& error);

// Whether the engine's failure was the disk's (EIO): told as a disk error naming the file,
// never as a damaged file, which would invite a restore over a good year.
bool IsDiskError(const JetError& error);
// "磁盘读写出错，无法读写数据文件“…”！" for the file at `path`.
QString DiskErrorMessage(const QString& path);

// Whether the engine refused a formula's statement by the read rule of a query-only
// connection: data it may not read, or any write. DatabaseErrorReason tells it in the words
// the windows use.
bool IsReadRuleError(const JetError& error);

// "数据文件“2008.rwd”正忙，请稍后再试！" for the file at `path` (its name only);
// "数据文件正忙，请稍后再试！" when the file is not known. When a whole-file job found the file
// kept open by other processes (JetFileKeptOpen) and the program knows who (the holder
// teller), it names them and says that the job can run once they have left the year.
QString BusyFileMessage(const QString& path);

// Who keeps the year file at `path` open, in the operator's words ("操作员102（张三）"), as the
// program that knows its operators tells it (from the year's log); "" when it cannot tell.
using FileHolderTeller = QString (*)(const QString& path);
void SetFileHolderTeller(FileHolderTeller teller);
// What the holder teller says of `path` ("" when none is set or it cannot tell).
QString FileHolders(const QString& path);
