#pragma once

// A disk that fails under one folder: every read and write of a file there ends in EIO, as
// on a disk going bad. No loop device or device-mapper error target is made (a test may not
// be allowed to, and one shared by parallel tests would fail the others' files): the fault is
// put in at the lowest seams there are, the engine's system calls (the unix file system's
// read and write calls, for the files under the folder only) and the file writer's I/O seam
// (WriteFault, for this thread). The test's output says so.

#include "platform/FileWrite.h"
#include "support/SmallDisk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <climits>
#include <unistd.h>

namespace failing_disk {

inline QByteArray g_folder;  // with its last '/'; empty: no fault
using ReadCall = ssize_t (*)(int, void*, size_t);
using PreadCall = ssize_t (*)(int, void*, size_t, off_t);
using WriteCall = ssize_t (*)(int, const void*, size_t);
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
inline ReadCall g_read = nullptr;
inline PreadCall g_pread = nullptr;
inline PreadCall g_pread64 = nullptr;
inline WriteCall g_write = nullptr;
inline PwriteCall g_pwrite = nullptr;
inline PwriteCall g_pwrite64 = nullptr;

// Whether `fd` is a file under `folder` (with its last '/'; empty: none is).
inline bool IsUnder(int fd, const QByteArray& folder)
{
    if (folder.isEmpty())
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = 0;
    return std::strncmp(target, folder.constData(), size_t(folder.size())) == 0;
}

// Whether `fd` is a file under the failing folder.
inline bool Failing(int fd)
{
    if (!IsUnder(fd, g_folder))
        return false;
    errno = EIO;
    return true;
}

inline ssize_t Read(int fd, void* p, size_t n) { return Failing(fd) ? -1 : g_read(fd, p, n); }
inline ssize_t Pread(int fd, void* p, size_t n, off_t at) { return Failing(fd) ? -1 : g_pread(fd, p, n, at); }
inline ssize_t Pread64(int fd, void* p, size_t n, off_t at) { return Failing(fd) ? -1 : g_pread64(fd, p, n, at); }
inline ssize_t Write(int fd, const void* p, size_t n) { return Failing(fd) ? -1 : g_write(fd, p, n); }
inline ssize_t Pwrite(int fd, const void* p, size_t n, off_t at) { return Failing(fd) ? -1 : g_pwrite(fd, p, n, at); }
inline ssize_t Pwrite64(int fd, const void* p, size_t n, off_t at)
{
    return Failing(fd) ? -1 : g_pwrite64(fd, p, n, at);
}

// Puts the fault in front of the engine's calls once; it stays off until a folder is set.
inline bool GuardEngineCalls()
{
    using small_disk::PutInFrontOfEngineCall;
    static const bool guarded = PutInFrontOfEngineCall<ReadCall>("read", g_read, &Read)
                                && PutInFrontOfEngineCall<PreadCall>("pread", g_pread, &Pread)
                                && PutInFrontOfEngineCall<PreadCall>("pread64", g_pread64, &Pread64)
                                && PutInFrontOfEngineCall<WriteCall>("write", g_write, &Write)
                                && PutInFrontOfEngineCall<PwriteCall>("pwrite", g_pwrite, &Pwrite)
                                && PutInFrontOfEngineCall<PwriteCall>("pwrite64", g_pwrite64, &Pwrite64);
    return guarded;
}

} // namespace failing_disk

// While it lives, the disk of `folder` fails: the engine's reads and writes of its files end
// in EIO, and, with `writer`, every read, write and sync of the file writer on this thread
// (which does not know the folder: for a test whose writer works only there).
class FailingDisk {
public:
    explicit FailingDisk(const QString& folder, bool writer = true)
    {
        EXPECT_TRUE(failing_disk::GuardEngineCalls());
        failing_disk::g_folder = QFile::encodeName(QFileInfo(folder).canonicalFilePath()) + '/';
        if (writer)
            SetWriteFault(WriteFault{0, EIO, EIO, -1, EIO});
        std::cout << "[ FailingDisk ] " << failing_disk::g_folder.constData()
                  << ": EIO injected at the engine's read/write system calls"
                  << (writer ? " and the file writer's I/O seam" : "") << " (no loop device)" << std::endl;
    }
    ~FailingDisk()
    {
        failing_disk::g_folder.clear();
        SetWriteFault(std::nullopt);
    }
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;
};

// While it lives, the engine's reads and writes of one file (and of its journal beside it) end
// in EIO: a year on a failing disk beside a sound one.
class FailingFile {
public:
    explicit FailingFile(const QString& path)
    {
        EXPECT_TRUE(failing_disk::GuardEngineCalls());
        failing_disk::g_folder = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        std::cout << "[ FailingFile ] " << failing_disk::g_folder.constData()
                  << ": EIO injected at the engine's read/write system calls for this file and its journal" << std::endl;
    }
    ~FailingFile() { failing_disk::g_folder.clear(); }
    FailingFile(const FailingFile&) = delete;
    FailingFile& operator=(const FailingFile&) = delete;
};
