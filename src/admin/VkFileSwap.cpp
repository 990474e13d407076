#include "admin/VkFileSwap.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

} // namespace

bool CopyFileComplete(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile destination(to);
    if (!destination.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(buffer.data(), buffer.size());
        if (n < 0) {
            destination.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (destination.write(buffer.constData(), n) != n) {
            destination.cancelWriting();
            return false;
        }
    }
    return destination.commit();
}

bool ReplaceFileVerified(const QString& replacement, const QString& target, const std::function<bool()>& opens)
{
    const QString aside = target + QStringLiteral("_vkPrevious");
    const bool existed = QFileInfo::exists(target);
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
    if (opens()) {
        QFile::remove(aside);
        return true;
    }
    if (existed && RenameOver(aside, target))
        opens();
    return false;
}

qint64 FileSizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}
