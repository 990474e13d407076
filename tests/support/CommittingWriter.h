#pragma once

// Another program writing into a year file through the engine alone, as a plain client does,
// while this program works on the file: a row into SYSCSTAB (CS 77777, CSN its number) every
// 50 ms, through one connection held open ("held") or a new connection for each row ("new").
// It runs as a child of the test (support/OtherProcess.h), says it is ready after its first
// commit, and prints the engine's answer to every row when told to quit ("<number> <code>").

#include "support/OtherProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>

namespace committing_writer {

inline constexpr int kMark = 77777;

// The child side, run by a disabled test of the test program with the file and the mode.
inline void RunChild(const QString& path, const QString& mode)
{
    const auto open = [&path] {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_extended_result_codes(db, 1);
        // A write the program keeps waiting longer than this is told to have failed.
        sqlite3_busy_timeout(db, 20000);
        return db;
    };
    sqlite3* held = mode == QStringLiteral("held") ? open() : nullptr;
    QStringList answers;
    bool ready = false;
    QElapsedTimer clock;
    clock.start();
    for (int row = 1; !QFile::exists(path + QStringLiteral(".quit")); ++row) {
        sqlite3* db = held ? held : open();
        const QByteArray sql = QStringLiteral("INSERT INTO SYSCSTAB(CS,CSN,CSNA,CSVAL) VALUES(%1,%2,'writer','w')")
                                   .arg(kMark)
                                   .arg(row)
                                   .toLatin1();
        const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        if (!held)
            sqlite3_close_v2(db);
        answers << QStringLiteral("%1 %2").arg(row).arg(rc);
        if (rc == SQLITE_OK && !ready) {
            other_process::SayReady(path);
            ready = true;
        }
        // 20 rows a second, whatever a wait took.
        const qint64 due = qint64(row) * 50;
        if (clock.elapsed() < due)
            QThread::msleep(unsigned(due - clock.elapsed()));
    }
    if (held)
        sqlite3_close_v2(held);
    std::printf("%s\n", answers.join(u'\n').toLatin1().constData());
    std::fflush(stdout);
}

// What the writer was told.
struct Answers {
    QList<int> committed;  // the rows the engine said were committed, in order
    QStringList refused;   // "<row> <code>" of rows refused otherwise than as busy
    int busy = 0;          // rows told the file was busy for longer than the writer waits
};

inline Answers Read(const QString& printed)
{
    Answers answers;
    for (const QString& line : printed.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u' ');
        if (parts.size() != 2)
            continue;
        const int row = parts[0].toInt();
        const int code = parts[1].toInt();
        if (code == SQLITE_OK)
            answers.committed << row;
        else if ((code & 0xff) == SQLITE_BUSY)
            ++answers.busy;
        else
            answers.refused << line;
    }
    return answers;
}

// The committed rows missing from `present`.
inline QList<int> Missing(const Answers& answers, const QSet<int>& present)
{
    QList<int> missing;
    for (int row : answers.committed)
        if (!present.contains(row))
            missing << row;
    return missing;
}

} // namespace committing_writer
