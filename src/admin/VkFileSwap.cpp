#include "admin/VkFileSwap.h"

#include "platform/DatabaseErrorReason.h"
#include "platform/FileWrite.h"
#include "platform/Prompt.h"
#include "platform/db/JetBusyTimeout.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetFileHold.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path FsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

bool RenameOver(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(FsPath(from), FsPath(to), error);
    return !error;
}

// Keeps the current content of `target` under `aside`: a second name for the same file
// where the file system has them, else a complete copy.
bool KeepAside(const QString& target, const QString& aside)
{
    QFile::remove(aside);
    std::error_code error;
    std::filesystem::create_hard_link(FsPath(target), FsPath(aside), error);
    return !error || CopyFileComplete(target, aside);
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

// The name the file being replaced keeps beside the target until the new one opens.
QString AsideName(const QString& target)
{
    return target + QStringLiteral("_vkPrevious");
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

bool ReplaceFileVerified(const QString& replacement, const QString& target, JetFileHold& hold,
                         const std::function<bool()>& opens)
{
    const QString aside = AsideName(target);
    const bool existed = QFileInfo::exists(target);
    // Never over a file another process may still use; and the new file stays this
    // process's alone until it is known to open, so nobody starts on it and then loses it
    // when the old one has to come back.
    JetFileHold newFile;
    if ((existed && (!hold.IsHeld() || !JetFileHold::IsHeldHere(target)))
        || newFile.Acquire(replacement, 0) != JetFileHold::Held) {
        QFile::remove(replacement);
        return false;
    }
    if (existed && !KeepAside(target, aside)) {
        QFile::remove(aside);
        QFile::remove(replacement);
        return false;
    }
    if (!RenameOver(replacement, target)) {
        QFile::remove(replacement);
        QFile::remove(aside);
        return false;
    }
    bool replaced = opens();
    if (replaced) {
        QFile::remove(aside);
    } else if (existed && RenameOver(aside, target)) {
        // The old file is back under the name, and still held.
        opens();
        return false;
    }
    // The caller's hold moves to the file now under the name while the new file is still
    // held here, so nobody gets in between.
    hold.Acquire(target, 0);
    return replaced;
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

QString ReplacementObstacle(const QString& target)
{
    return NameTakenFailure(AsideName(target));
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

QString HoldForReplacement(JetFileHold& hold, const QString& path, bool& busy)
{
    busy = false;
    // As long as any other wait for another operator, which a test may shorten.
    switch (hold.Acquire(path, JetDefaultBusyTimeout())) {
    case JetFileHold::Held: return QString();
    case JetFileHold::Missing: return QStringLiteral("数据库文件“") + path + QStringLiteral("” 不存在！");
    case JetFileHold::OtherReplacing:
    case JetFileHold::OtherUsers: break;
    }
    busy = true;
    JetNoteBusyFile(path);
    return BusyFileMessage(path);
}

bool AskRetryReplacement(const QString& path, QWidget* parent)
{
    // 取消 by default: a caller without a person (zwtool answers every box by its default)
    // gives up instead of waiting for as long as the other operator keeps the file.
    return VkBusyFileBox(path, MB_DEFBUTTON2, parent);
}

QString HoldForReplacementRetrying(JetFileHold& hold, const QString& path, QWidget* parent)
{
    for (;;) {
        bool busy = false;
        const QString message = HoldForReplacement(hold, path, busy);
        if (!busy)
            return message;
        if (!AskRetryReplacement(path, parent))
            return QString();
    }
}

void RemoveLeftovers(const QString& path, const QString& suffix)
{
    if (!JetFileHold::IsHeldHere(path))
        return;
    const QString temporary = path + suffix;
    QFile::remove(temporary + QStringLiteral("-journal"));
    QFile::remove(temporary);
}
