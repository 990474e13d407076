#pragma once

// Crash tests: a file-system layer over SQLite's default one that, once armed, kills its
// process with SIGKILL just before the n-th change it would make to the disk (a write, a
// truncate, a sync or a delete of any file: databases, journals, super-journals). A test
// installs it before the files are opened, forks, arms it in the child and runs the work
// there; the parent then opens the files as the next run of the program would and checks
// what a crash at that step left. RunKilledAt does the fork, arm and wait.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace crashing_vfs {

struct File {
    sqlite3_file base;
    sqlite3_file* real;  // the default layer's file, allocated right after this one
};

inline sqlite3_vfs* g_real = nullptr;
inline sqlite3_vfs g_vfs{};
inline sqlite3_io_methods g_methods{};
inline int g_killAt = 0;   // 0: disarmed
inline int g_changes = 0;

inline void Change()
{
    if (g_killAt > 0 && ++g_changes == g_killAt)
        ::raise(SIGKILL);
}

inline sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

inline int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
inline int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return Real(f)->pMethods->xRead(Real(f), p, n, at); }
inline int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at)
{
    Change();
    return Real(f)->pMethods->xWrite(Real(f), p, n, at);
}
inline int Truncate(sqlite3_file* f, sqlite3_int64 size)
{
    Change();
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
inline int Sync(sqlite3_file* f, int flags)
{
    Change();
    return Real(f)->pMethods->xSync(Real(f), flags);
}
inline int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
inline int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
inline int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
inline int CheckReserved(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
inline int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
inline int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
inline int Device(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

inline int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    File* f = reinterpret_cast<File*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    const int rc = g_real->xOpen(g_real, name, f->real, flags, outFlags);
    f->base.pMethods = f->real->pMethods ? &g_methods : nullptr;
    return rc;
}
inline int Delete(sqlite3_vfs*, const char* name, int syncDir)
{
    Change();
    return g_real->xDelete(g_real, name, syncDir);
}
inline int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
inline int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return g_real->xFullPathname(g_real, name, n, out); }
inline int Randomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
inline int Sleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
inline int CurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
inline int LastError(sqlite3_vfs*, int n, char* out) { return g_real->xGetLastError(g_real, n, out); }
inline int CurrentTime64(sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); }

// Makes the layer the default for connections opened from now on (once per process).
inline void Install()
{
    if (g_real)
        return;
    g_real = sqlite3_vfs_find(nullptr);
    // Version 1 files: no shared memory, so no WAL; the program keeps rollback journals.
    g_methods = {1, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReserved, FileControl, SectorSize,
                 Device, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    g_vfs = {};
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "crashing";
    g_vfs.xOpen = Open;
    g_vfs.xDelete = Delete;
    g_vfs.xAccess = Access;
    g_vfs.xFullPathname = FullPathname;
    g_vfs.xRandomness = Randomness;
    g_vfs.xSleep = Sleep;
    g_vfs.xCurrentTime = CurrentTime;
    g_vfs.xGetLastError = LastError;
    g_vfs.xCurrentTimeInt64 = CurrentTime64;
    sqlite3_vfs_register(&g_vfs, 1);
}

// Puts the default layer back; connections opened through this one keep working.
inline void Uninstall()
{
    if (!g_real)
        return;
    sqlite3_vfs_register(g_real, 1);
}

enum class Outcome { Killed, Finished, Failed };

// Runs work in a child process killed just before its n-th change to the disk. Finished:
// the work ended before that step; Failed: it returned false, raised, or died otherwise.
inline Outcome RunKilledAt(int n, const std::function<bool()>& work)
{
    // The child of a fork has only the forking thread: a lock another thread held at that
    // moment (the allocator's, a Qt mutex) stays locked there for good, and the child hangs.
    // Qt's pool workers only idle until they expire, so they are ended now; a test that left
    // any other thread behind is named here instead.
    QThreadPool::globalInstance()->waitForDone();
    // A worker the pool has let go is still on its way out for a moment: it is waited for.
    QStringList tasks;
    for (const QDeadlineTimer deadline(30000);;) {
        tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (tasks.size() == 1 || deadline.hasExpired())
            break;
        QThread::msleep(2);
    }
    if (tasks.size() != 1) {
        QStringList names;
        for (const QString& task : tasks) {
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
            if (comm.open(QIODevice::ReadOnly))
                names << QString::fromUtf8(comm.readAll()).trimmed();
        }
        ADD_FAILURE() << "a crash test forks only a process of one thread; this one has " << tasks.size()
                      << " (an earlier test left a thread running): " << names.join(u", ").toStdString();
        return Outcome::Failed;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        bool ok = false;
        g_changes = 0;
        g_killAt = n;
        try {
            ok = work();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 3);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return Outcome::Failed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return Outcome::Killed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Finished : Outcome::Failed;
}

} // namespace crashing_vfs
