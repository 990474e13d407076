#pragma once

#include <QString>
#include <functional>

class JetDb;
class QWidget;

// What compacting one database file came to.
struct CompactOutcome {
    QString path;
    bool ok = false;
    // The failure's message; "" on success.
    QString message;
    qint64 sizeBefore = 0;
    // The size of the rebuilt copy; the size before when the file was kept as it was.
    qint64 sizeAfter = 0;
    // Whether the rebuilt copy took the file's place.
    bool replaced = false;
    // Whether the database is open again afterwards.
    bool reopened = false;
    // Whether other operators had the file open (the message is the busy message).
    bool busy = false;
};

// Rebuilds a database file without its free space: the database is closed, an empty copy
// "<path>_vkCopy" gets the tables from `createTables` and every row of the file, and takes
// the file's place in one rename only when it came out smaller. The file stays untouched
// until then; on any failure the copy is removed. The database is opened again at its path
// in every case (`path` names the file when the database is not open).
CompactOutcome CompactDatabaseFile(JetDb& db, const std::function<void(JetDb&)>& createTables,
                                   const QString& path = QString());

// Command 43113: compacts the open year file with the tables of a new year file, then shows
// the statistics (or the failure) and logs operation 8. When the file cannot be opened
// again the message is shown and `terminate` is called with 1.
void CompactDataFile(const std::function<void(int)>& terminate, QWidget* parent = nullptr);
// Command 43114: the same for the year's operation-log file (operation 9); nothing but a
// message while the log switch is off.
void CompactLogFile(const std::function<void(int)>& terminate, QWidget* parent = nullptr);
