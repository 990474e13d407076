#pragma once

// A folder on a disk that fills up. Where the test may mount one (root, or a user allowed
// to), the folder is a small tmpfs of its own and the disk is really full; elsewhere it is an
// ordinary folder, and the program's file writer and the database engine are both told the
// disk is full once the room given has been written. Either way every test runs and checks.

#include "platform/FileWrite.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <iostream>
#include <optional>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace small_disk {

// The engine's writes, for the folder that could not be mounted: a budget of bytes after
// which every write fails as on a full disk.
inline qint64 g_engineRoom = -1;
using WriteCall = ssize_t (*)(int, const void*, size_t);
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
inline WriteCall g_write = nullptr;
inline PwriteCall g_pwrite = nullptr;
inline PwriteCall g_pwrite64 = nullptr;

inline size_t Allowed(size_t size)
{
    if (g_engineRoom < 0)
        return size;
    return size_t(std::min<qint64>(qint64(size), g_engineRoom));
}
inline ssize_t Spent(ssize_t n)
{
    if (n > 0 && g_engineRoom >= 0)
        g_engineRoom -= n;
    return n;
}
inline ssize_t Write(int fd, const void* p, size_t n)
{
    if (g_engineRoom == 0) {
        errno = ENOSPC;
        return -1;
    }
    return Spent(g_write(fd, p, Allowed(n)));
}
inline ssize_t Pwrite(int fd, const void* p, size_t n, off_t at)
{
    if (g_engineRoom == 0) {
        errno = ENOSPC;
        return -1;
    }
    return Spent(g_pwrite(fd, p, Allowed(n), at));
}
inline ssize_t Pwrite64(int fd, const void* p, size_t n, off_t at)
{
    if (g_engineRoom == 0) {
        errno = ENOSPC;
        return -1;
    }
    return Spent(g_pwrite64(fd, p, Allowed(n), at));
}

// Puts `replacement` in front of the engine's system call `name` (of its unix file system),
// keeping the call it stands in front of in `saved`. False where the engine does not let it;
// a call this build of the engine does not make needs nothing.
template <class Call>
bool PutInFrontOfEngineCall(const char* name, Call& saved, Call replacement)
{
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (!vfs || vfs->iVersion < 3)
        return false;
    sqlite3_syscall_ptr current = vfs->xGetSystemCall(vfs, name);
    if (!current)
        return true;
    saved = reinterpret_cast<Call>(current);
    return vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(replacement)) == SQLITE_OK;
}

// Puts the budget in front of the engine's writes once; it stays unlimited until set.
inline void GuardEngineWrites()
{
    static const bool guarded = PutInFrontOfEngineCall<WriteCall>("write", g_write, &Write)
                                && PutInFrontOfEngineCall<PwriteCall>("pwrite", g_pwrite, &Pwrite)
                                && PutInFrontOfEngineCall<PwriteCall>("pwrite64", g_pwrite64, &Pwrite64);
    EXPECT_TRUE(guarded);
}

} // namespace small_disk

class SmallDisk {
public:
    // Makes `folder` and, unless `mount` is false, mounts a disk of `bytes` there when the test may.
    SmallDisk(const QString& folder, qint64 bytes, bool mount = true) : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        m_mounted = mount
                    && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
        if (!m_mounted)
            small_disk::GuardEngineWrites();
        // Which of the two the run was, in its output.
        std::cout << "[ SmallDisk ] " << QFile::encodeName(folder).constData()
                  << (m_mounted ? ": a mounted tmpfs of " + std::to_string(bytes) + " bytes, really filled"
                                : std::string(": not mounted, the full disk injected at the file writer and the "
                                              "engine's write calls"))
                  << std::endl;
    }
    ~SmallDisk()
    {
        Unfill();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    QString Folder() const { return m_folder; }

    // Writes a file `name` of `bytes` on the disk (an older file a save must keep); its path.
    QString Put(const QString& name, const QByteArray& bytes) const
    {
        const QString path = m_folder + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
        return path;
    }
    // What the file at `path` holds now.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // From now on about `room` bytes more fit on the disk (a tmpfs counts whole pages).
    void Fill(qint64 room)
    {
        Unfill();
        if (!m_mounted) {
            SetWriteFault(WriteFault{room, ENOSPC, 0});
            small_disk::g_engineRoom = room;
            return;
        }
        struct statvfs disk {};
        ASSERT_EQ(::statvfs(QFile::encodeName(m_folder).constData(), &disk), 0);
        const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
        QFile filler(m_folder + QStringLiteral("/.filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const qint64 fill = std::max<qint64>(0, free - room);
        const QByteArray block(4096, 'x');
        for (qint64 done = 0; done < fill; done += block.size())
            if (filler.write(block.constData(), std::min<qint64>(block.size(), fill - done)) <= 0)
                break;
        filler.close();
    }
    // The disk has room again.
    void Unfill()
    {
        SetWriteFault(std::nullopt);
        small_disk::g_engineRoom = -1;
        if (m_mounted)
            QFile::remove(m_folder + QStringLiteral("/.filler"));
    }

private:
    QString m_folder;
    bool m_mounted = false;
};
