#pragma once

#include <QString>

class JetDb;

// The damage check of a year file at its open (the engine's quick check, which reads every
// page). A file that passed it and is the same file, unchanged, since then is not read again:
// the same device, inode and size and the same modification and change times. No copy,
// restore or tool can set a change time, so a file written, cut or replaced since has another.
// A file changed in the last second is checked every time, because a write in the same tick
// of the file system's clock would leave its times as they were.
//
// `db` is the file at `path`, open. Returns what the engine found, empty when it is sound;
// raises as JetDb::QuickCheck does.
QString CheckYearFile(JetDb& db, const QString& path);
