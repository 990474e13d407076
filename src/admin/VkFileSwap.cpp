#include "admin/VkFileSwap.h"

#include "platform/DatabaseErrorReason.h"
#include "platform/FileWrite.h"
#include "platform/Prompt.h"
#include "platform/db/JetBusyTimeout.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetFileCopy.h"
#include "platform/db/JetFileHold.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path FsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Why no file can be made under `path`: a folder or another non-file holds the name; "" when
// nothing does.
QString NameTaken(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.exists() || info.isFile())
        return QString();
    return info.isDir() ? QStringLiteral("这个名字被一个文件夹占用") : QStringLiteral("这个名字被一个不是普通文件的对象占用");
}

} // namespace

bool RemoveLinkAt(const QString& path)
{
    std::error_code error;
    const std::filesystem::path entry = FsPath(path);
    return !std::filesystem::is_symlink(std::filesystem::symlink_status(entry, error))
           || std::filesystem::remove(entry, error);
}

bool CopyFileComplete(const QString& from, const QString& to, QString* failure)
{
    return CopyFileWhole(from, to, failure);
}

bool CopyDatabaseComplete(const QString& from, const QString& to, QString* failure)
{
    try {
        JetCopyDatabaseFile(from, to);
        return true;
    } catch (const JetError& error) {
        if (failure)
            *failure = error.kind() == JetErrorClass::Locked
                           ? BusyFileMessage(from)
                           : FileFailureLines(error.file().isEmpty() ? to : error.file(), DatabaseErrorReason(error));
        return false;
    }
}

QString PutContentInPlace(const QString& replacement, const QString& target, JetFileHold& hold,
                          const std::function<QString()>& remake)
{
    const auto gone = qScopeGuard([&replacement] {
        QFile::remove(replacement + QStringLiteral("-journal"));
        QFile::remove(replacement);
    });
    // A new content that would not open never goes in.
    {
        JetDb check;
        if (QString why; !TryOpen(check, replacement, &why))
            return FileFailureLines(replacement, why);
        check.Close();
    }
    // Another program's commit that came in as the lock passed to the copy is in the file the
    // content is made from next time; a few such moments in a row are a file too busy to change.
    for (int attempt = 0; attempt < 5; ++attempt) {
        try {
            if (hold.PutContent(replacement, bool(remake)))
                return QString();
        } catch (const JetError& error) {
            if (error.kind() == JetErrorClass::Locked)
                return BusyFileMessage(target);
            return FileFailureLines(error.file().isEmpty() ? target : error.file(), DatabaseErrorReason(error));
        }
        if (const QString failure = remake(); !failure.isEmpty())
            return failure;
    }
    return BusyFileMessage(target);
}

QString NewFileFailure(const QString& path, const JetError& error)
{
    const QString taken = NameTaken(path);
    return FileFailureLines(path, taken.isEmpty() ? DatabaseErrorReason(error) : taken);
}

QString NameTakenFailure(const QString& path)
{
    const QString taken = NameTaken(path);
    return taken.isEmpty() ? QString() : FileFailureLines(path, taken);
}

bool TryOpen(JetDb& db, const QString& path, QString* failure)
{
    try {
        db.Open(path);
        return true;
    } catch (const JetError& error) {
        if (failure)
            *failure = DatabaseErrorText(error);
        return false;
    }
}

qint64 FileSizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

namespace {

QString HoldAlone(JetFileHold& hold, const QString& path, bool& busy, bool writeLock)
{
    busy = false;
    // As long as any other wait for another operator, which a test may shorten.
    switch (hold.Acquire(path, JetDefaultBusyTimeout(), writeLock)) {
    case JetFileHold::Held: return QString();
    case JetFileHold::Missing: return QStringLiteral("数据库文件“") + path + QStringLiteral("” 不存在！");
    case JetFileHold::OtherReplacing:
    case JetFileHold::OtherUsers: break;
    }
    busy = true;
    JetNoteBusyFile(path);
    return BusyFileMessage(path);
}

QString HoldAloneRetrying(JetFileHold& hold, const QString& path, QWidget* parent, bool writeLock)
{
    for (;;) {
        bool busy = false;
        const QString message = HoldAlone(hold, path, busy, writeLock);
        if (!busy)
            return message;
        if (!AskRetryReplacement(path, parent))
            return QString();
    }
}

} // namespace

QString HoldForReplacement(JetFileHold& hold, const QString& path, bool& busy)
{
    return HoldAlone(hold, path, busy, true);
}

bool AskRetryReplacement(const QString& path, QWidget* parent)
{
    // 取消 by default: a caller without a person (zwtool answers every box by its default)
    // gives up instead of waiting for as long as the other operator keeps the file.
    return VkBusyFileBox(path, MB_DEFBUTTON2, parent);
}

QString HoldForReplacementRetrying(JetFileHold& hold, const QString& path, QWidget* parent)
{
    return HoldAloneRetrying(hold, path, parent, true);
}

QString HoldForWorkRetrying(JetFileHold& hold, const QString& path, QWidget* parent)
{
    return HoldAloneRetrying(hold, path, parent, false);
}

void RemoveLeftovers(const QString& path, const QString& suffix)
{
    if (!JetFileHold::IsHeldHere(path))
        return;
    // Held alone, this run's name, the fixed name earlier versions used and an ended run's name
    // can only be what a killed run left.
    for (const QString& temporary : {SideFileName(path, suffix), path + suffix}) {
        QFile::remove(temporary + QStringLiteral("-journal"));
        QFile::remove(temporary);
    }
    const QFileInfo year(path);
    LeftoversOfEndedRuns(year.absolutePath(), year.fileName() + suffix, [](const QString& left) {
        if (QFileInfo(left).isDir())
            QDir(left).removeRecursively();
        else
            QFile::remove(left);
    });
}
