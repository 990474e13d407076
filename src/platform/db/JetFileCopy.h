#pragma once

#include <QString>

struct sqlite3;

// Copies of a database file and new content for one, made by the engine itself. A file that a
// connection of this process may have open is never read or written through a plain handle of
// the process: closing one drops every lock the process holds on the file, the engine's among
// them, and another program's writer then commits where the engine thinks nobody can.

// Copies the database `from` into the new file `to` through the engine's online backup, in one
// read of the whole file: another program's commit is in the copy whole or not at all. The copy
// is written beside `to` and takes the name only when whole and on disk; `to` (a link
// included) is as it was until then. Raises JetError: Locked when another operator's write
// kept the file past the wait, else the error with the file it met (`file()`).
void JetCopyDatabaseFile(const QString& from, const QString& to);

// The engine's count of changes of the database of `db` (its own and any other connection's),
// as far as the connection has seen them.
unsigned JetDataVersion(sqlite3* db);

// Puts the content of the database file `source` in place of the content of `dest`'s main
// database, through the engine's online backup, in one write transaction on that file: every
// connection of any program on the file waits for it and then sees the whole new content (a
// crash leaves the old content, as for any write). `dest` is in no transaction. With
// `unchangedSince` given, the file must not have changed since `dest` saw that version
// (JetDataVersion): when another program committed meanwhile, nothing is put and the answer is
// false, so that a content made from the file is made again. Raises JetError as
// JetCopyDatabaseFile does.
bool JetCopyContentInto(sqlite3* dest, const QString& source, const unsigned* unchangedSince);
