#include "platform/db/JetFileCopy.h"

#include "platform/FileWrite.h"
#include "platform/db/JetBusyTimeout.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "platform/db/JetFileHold.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

bool isBusyCode(int rc)
{
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

sqlite3* openForCopy(const QString& path, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &db,
                                   flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        JetError error = JetConnectionError(db, rc);
        sqlite3_close_v2(db);
        throw error;
    }
    sqlite3_extended_result_codes(db, 1);
    return db;
}

// The error of a copy that stopped: a lock names `source` as the busy file; what the reading side
// met (a damaged file) names `source`, the rest (a full disk, say) `target`.
JetError copyError(sqlite3* dest, int rc, const QString& source, const QString& target)
{
    if (isBusyCode(rc)) {
        JetNoteBusyFile(source);
        return JetError(JetErrorClass::Locked, QStringLiteral("The database '%1' is locked.").arg(source), QString(),
                        QString(), rc);
    }
    JetError error = JetConnectionError(dest, rc);
    const bool reading = (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT;
    return error.withSystemError(error.systemError(), reading ? source : target);
}

// Steps the backup `backup` by `pages` (-1: all), waiting as for another operator's lock while
// a connection of another program keeps the file.
int stepWaiting(sqlite3_backup* backup, int pages)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto over = qScopeGuard([] { JetBusyWaitOver(); });
    for (;;) {
        const int rc = sqlite3_backup_step(backup, pages);
        if (!isBusyCode(rc))
            return rc;
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (!JetBusyWaitStep(elapsed, JetDefaultBusyTimeout()))
            return rc;
    }
}

} // namespace

unsigned JetDataVersion(sqlite3* db)
{
    unsigned version = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

void JetCopyDatabaseFile(const QString& from, const QString& to)
{
    // A file another operator's program is replacing is waited for, as every open of it is.
    JetFileShare share;
    share.Acquire(from, JetDefaultBusyTimeout());
    sqlite3* source = openForCopy(from, SQLITE_OPEN_READONLY);
    const auto closeSource = qScopeGuard([source] { sqlite3_close_v2(source); });

    // Beside the target, under the writer's temporary name (a killed run's is cleared by the next).
    const QFileInfo target(to);
    const QString prefix = target.fileName() + QStringLiteral(".vkPart");
    LeftoversOfEndedRuns(target.absolutePath(), prefix,
                         [](const QString& left) { ::unlink(QFile::encodeName(left).constData()); });
    QString temporary;
    for (int attempt = 0; temporary.isEmpty(); ++attempt) {
        const QString name = target.absolutePath() + u'/' + prefix + TemporaryNameMark()
                             + QString::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temporary = name;
        } else if (errno != EEXIST || attempt > 100) {
            const int error = errno;
            throw JetError(JetErrorClass::IO, QStringLiteral("Cannot create '%1'.").arg(to)).withSystemError(error, to);
        }
    }
    const int mark = MarkInUse(temporary);
    const auto dropTemporary = [&temporary] {
        QFile::remove(temporary + QStringLiteral("-journal"));
        QFile::remove(temporary);
    };

    int rc = SQLITE_OK;
    std::optional<JetError> failure;
    {
        sqlite3* dest = nullptr;
        try {
            dest = openForCopy(temporary, SQLITE_OPEN_READWRITE);
        } catch (JetError& error) {
            failure = error.withSystemError(error.systemError(), to);
        }
        if (dest) {
            if (sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main")) {
                rc = stepWaiting(backup, -1);
                const int finished = sqlite3_backup_finish(backup);
                if (rc == SQLITE_DONE)
                    rc = finished;
            } else {
                rc = sqlite3_extended_errcode(dest);
            }
            if (rc != SQLITE_OK)
                failure = copyError(dest, rc, from, to);
            // The engine's descriptors on the copy go before the mark's: no lock of its is dropped.
            sqlite3_close_v2(dest);
        }
    }
    if (mark >= 0)
        ::close(mark);
    if (failure) {
        dropTemporary();
        throw *failure;
    }
    // The copy is the work of a job that replaces a year (the import's own backup): a year in use
    // is refused all the same, one nobody uses is not asked about again.
    if (QString reason; !PutFileInPlace(temporary, to, &reason, YearQuestion::Asked)) {
        dropTemporary();
        JetError error = JetError::Refusal(JetErrorClass::IO, reason);
        throw error.withSystemError(0, to);
    }
}

bool JetCopyContentInto(sqlite3* dest, const QString& source, const unsigned* unchangedSince)
{
    sqlite3* from = openForCopy(source, SQLITE_OPEN_READONLY);
    const auto closeSource = qScopeGuard([from] { sqlite3_close_v2(from); });
    const char* destFile = sqlite3_db_filename(dest, "main");
    const QString target = destFile ? QFile::decodeName(destFile) : QString();
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", from, "main");
    if (!backup)
        throw copyError(dest, sqlite3_extended_errcode(dest), target, target);
    // No page is copied before the file is locked and seen unchanged: a commit another program
    // made after the caller last looked would be lost under a content made without it.
    int rc = stepWaiting(backup, 0);
    if (rc == SQLITE_OK && unchangedSince && JetDataVersion(dest) != *unchangedSince) {
        sqlite3_backup_finish(backup);
        return false;
    }
    if (rc == SQLITE_OK)
        rc = stepWaiting(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        rc = finished;
    if (rc != SQLITE_OK)
        throw copyError(dest, rc, target, target);
    return true;
}
