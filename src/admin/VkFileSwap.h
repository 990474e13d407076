#pragma once

#include <QString>
#include <functional>

class JetDb;
class JetError;
class JetFileHold;
class QWidget;

// Whole-file writes of the backup, the restore, the compaction and the import. A file is never written
// in place: the new content goes to a temporary file in the target's folder, which takes
// the target's name in one rename once it is complete, so the name always holds a whole
// file, the old one or the new one.

// Copies `from` to `to`, replacing `to` only when the copy is complete (on disk). False when
// the source cannot be read or the copy cannot be written; `to`, a link included, is then as
// it was, and `failure` (when given) names the file that failed and why. The copy is a new file of the folder: a link named `to` is replaced, never followed,
// and neither a file linked to `to` nor `from` is written.
bool CopyFileComplete(const QString& from, const QString& to, QString* failure = nullptr);
// Removes a symbolic link named `path` (not what it points to), so that a file written there
// is a new file of the folder. True when no link is there any more.
bool RemoveLinkAt(const QString& path);

// Puts the complete file `replacement` in place of `target`, a database that the caller has
// closed and holds alone through `hold` (HoldForReplacement), and asks `opens` whether the new
// file can be used. When it cannot, the old file goes back in its place and `opens` is asked
// again. The old content is kept aside until then, so no step leaves `target` without a whole
// file. Afterwards `hold` holds the file under the name, the new one or the old, so that what
// the caller does next with it (a fall-back, say) runs before anyone else can open it. True
// when the replacement is in place and opened; `replacement` is gone either way. The one way
// compaction, restore and import put a file in place.
bool ReplaceFileVerified(const QString& replacement, const QString& target, JetFileHold& hold,
                         const std::function<bool()>& opens);

// Why a new database file could not be made at `path` (beside the one it is to replace), as the
// lines naming the file and why: a folder or another non-file holding the name is named as
// such, else the engine's reason.
QString NewFileFailure(const QString& path, const JetError& error);

// What holds the name `path` where a file is to be written, a folder or another non-file (never
// a link, which the writers replace), as the lines naming it and why; empty when nothing does.
QString NameTakenFailure(const QString& path);

// When a replacement of `target` failed: what stands in the way under the name the old file
// is kept aside by ("_vkPrevious"), a folder or another non-file, as the lines naming it and
// why; empty when nothing does.
QString ReplacementObstacle(const QString& target);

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
