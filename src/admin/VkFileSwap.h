#pragma once

#include <QString>
#include <functional>

class JetDb;
class JetError;
class JetFileHold;
class QWidget;

// Whole-file work of the backup, the restore, the compaction and the import. A year file that
// a connection of the program may have open is read and written only through the engine: its
// content is copied out by the engine and a new content copied in by it, under its lock, so
// the file never moves under another program's connection and no plain handle of this process
// drops the engine's locks on it. Other files (a backup set, a picture) are copied whole:
// the copy takes the target's name in one rename once it is complete.

// Copies `from` to `to`, replacing `to` only when the copy is complete (on disk). False when
// the source cannot be read or the copy cannot be written; `to`, a link included, is then as
// it was, and `failure` (when given) names the file that failed and why. The copy is a new file of the folder: a link named `to` is replaced, never followed,
// and neither a file linked to `to` nor `from` is written. Never for a database file.
bool CopyFileComplete(const QString& from, const QString& to, QString* failure = nullptr);
// CopyFileComplete for a database file, copied by the engine (JetCopyDatabaseFile) in one read.
// A busy file gives the busy message naming it.
bool CopyDatabaseComplete(const QString& from, const QString& to, QString* failure = nullptr);
// Removes a symbolic link named `path` (not what it points to), so that a file written there
// is a new file of the folder. True when no link is there any more.
bool RemoveLinkAt(const QString& path);

// Puts the database `replacement`, complete beside `target` and closed, in place of the content
// of `target`, a database the caller has closed and holds alone through `hold`
// (HoldForReplacement): first `replacement` must open, then the engine copies it in under its
// lock (JetFileHold::PutContent), so `target` keeps its place and every connection of any
// program stays on it. `remake`, for a content made from `target`, makes `replacement` again
// when another program committed to `target` in between ("" when it did, else its message);
// null where the content does not come from `target` (a restore). Empty when the new content is
// in place; else the message lines, `target` then as it was. `replacement` is gone either way;
// `hold` still holds `target`. The one way compaction, restore and import change a whole file.
QString PutContentInPlace(const QString& replacement, const QString& target, JetFileHold& hold,
                          const std::function<QString()>& remake = nullptr);

// Why a new database file could not be made at `path` (beside the one it is to replace), as the
// lines naming the file and why: a folder or another non-file holding the name is named as
// such, else the engine's reason.
QString NewFileFailure(const QString& path, const JetError& error);

// What holds the name `path` where a file is to be written, a folder or another non-file (never
// a link, which the writers replace), as the lines naming it and why; empty when nothing does.
QString NameTakenFailure(const QString& path);

// Holds the database file `path` alone for a whole-file replacement (JetFileHold), waiting for
// the other operators as for another's lock (the waiting box with 取消, for as long as any such
// wait). Empty when held; else the message for the operator: the file is missing, or (`busy`
// set) the busy message naming the file, when another replacement runs or other operators
// have the file open.
QString HoldForReplacement(JetFileHold& hold, const QString& path, bool& busy);
// Whether the operator, told that others use `path` as every wait for another operator ends
// (VkBusyFileBox: the work, the file, 重试 and 取消, 取消 the default), asks to try again.
bool AskRetryReplacement(const QString& path, QWidget* parent);
// HoldForReplacement for a command: when others use the file, the operator is told so with
// 重试, which tries again. Empty when held or when the operator gave up (`hold` then not held);
// else the message still to show.
QString HoldForReplacementRetrying(JetFileHold& hold, const QString& path, QWidget* parent);
// HoldForReplacementRetrying for a job that changes the file through the program's own
// connection rather than replacing it (the year-end): other operators are waited for and told
// alike, but the engine's write lock stays free for the job's own statements.
QString HoldForWorkRetrying(JetFileHold& hold, const QString& path, QWidget* parent);

// Removes what a replacement of `path` killed half-way left beside it: the temporary file
// named by `suffix` and its journal. Only while the caller holds `path` alone, so no other
// replacement can be writing them.
void RemoveLeftovers(const QString& path, const QString& suffix);

// Opens `db` on `path`: false, and `db` closed, when the file does not open (why, for the
// operator, in `failure` when given). What the replacements ask of the file in place, and how
// they open the old one again.
bool TryOpen(JetDb& db, const QString& path, QString* failure = nullptr);

// The size of a file in bytes; 0 when it does not exist.
qint64 FileSizeOf(const QString& path);
