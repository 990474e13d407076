/*
 * Registers itself as SQLite's default file system and passes each call on to the previous
 * default, except that a chosen kind of call on a matching file returns an I/O error instead. A
 * file is matched once, when it is opened, and the answer is kept in its File record; the kind of
 * call to fail is looked up at each call. Both settings are globals shared by all connections, so
 * one FailingCalls at a time should live, made before the connections it is to affect are opened.
 */
#pragma once

// A disk that fails a read, a write or a sync of any file of a connection (the database or
// its journal) without the system saying why, as a disk going bad reports through its syncs:
// a layer over the engine's default file system that fails the chosen call on the files
// under one folder.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <sqlite3.h>

namespace failing_calls {

enum Call { None, Read, Write, Sync, Truncate };
// SQLite handles this record as a plain sqlite3_file, so base must stay the first member for the
// casts back to File to hold.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool under;
};
inline sqlite3_vfs* g_real = nullptr;
inline sqlite3_vfs g_vfs{};
inline sqlite3_io_methods g_methods{};
inline Call g_fail = None;
inline QByteArray g_folder;
inline bool g_journalOnly = false;

inline sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
// A failing call never reaches the real file, so its contents stay as they were.
inline bool Fails(sqlite3_file* f, Call call) { return g_fail == call && reinterpret_cast<File*>(f)->under; }
inline int XClose(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
inline int XRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at)
{
    return Fails(f, Read) ? SQLITE_IOERR_READ : Real(f)->pMethods->xRead(Real(f), p, n, at);
}
inline int XWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at)
{
    return Fails(f, Write) ? SQLITE_IOERR_WRITE : Real(f)->pMethods->xWrite(Real(f), p, n, at);
}
inline int XTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return Fails(f, Truncate) ? SQLITE_IOERR_TRUNCATE : Real(f)->pMethods->xTruncate(Real(f), size);
}
inline int XSync(sqlite3_file* f, int flags)
{
    return Fails(f, Sync) ? SQLITE_IOERR_FSYNC : Real(f)->pMethods->xSync(Real(f), flags);
}
inline int XFileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
inline int XLock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
inline int XUnlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
inline int XCheckReserved(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
inline int XFileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
inline int XSectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
inline int XDevice(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
inline int XOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    File* f = reinterpret_cast<File*>(file);
    // The real file's record lies right behind this one, in the same block that SQLite allocates
    // by szOsFile.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    // SQLite passes a null name for temporary files; the empty path matches no folder, so they
    // never fail.
    const QByteArray path = name ? QByteArray(name) : QByteArray();
    f->under = !g_folder.isEmpty() && path.startsWith(g_folder) && (!g_journalOnly || path.endsWith("-journal"));
    const int rc = g_real->xOpen(g_real, name, f->real, flags, outFlags);
    // SQLite closes a file whose pMethods is set, even after a failed open, so this must mirror
    // what the real open left.
    f->base.pMethods = f->real->pMethods ? &g_methods : nullptr;
    return rc;
}
inline int XDelete(sqlite3_vfs*, const char* name, int syncDir) { return g_real->xDelete(g_real, name, syncDir); }
inline int XAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
inline int XFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return g_real->xFullPathname(g_real, name, n, out);
}
inline int XRandomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
inline int XSleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
inline int XCurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
inline int XLastError(sqlite3_vfs*, int n, char* out) { return g_real->xGetLastError(g_real, n, out); }
inline int XCurrentTime64(sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); }

// The layer is the default while it lives; connections opened meanwhile go through it.
class FailingCalls {
public:
    explicit FailingCalls(const QString& folder)
    {
        // Fetched before the layer is registered, or it would find itself and call itself without
        // end.
        g_real = sqlite3_vfs_find(nullptr);
        // Version 1 ends at xDeviceCharacteristics, so SQLite doesn't call the null shared-memory
        // and mapping methods behind it.
        g_methods = {1,        XClose, XRead,         XWrite,       XTruncate,   XSync,   XFileSize,
                     XLock,    XUnlock, XCheckReserved, XFileControl, XSectorSize, XDevice, nullptr,
                     nullptr,  nullptr, nullptr,       nullptr,      nullptr};
        g_vfs = {};
        g_vfs.iVersion = 2;
        // With a 24-byte File and a real size of 120, SQLite allocates 144 bytes and the real
        // record starts at byte 24.
        g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
        g_vfs.mxPathname = g_real->mxPathname;
        g_vfs.zName = "failing-calls";
        g_vfs.xOpen = XOpen;
        g_vfs.xDelete = XDelete;
        g_vfs.xAccess = XAccess;
        g_vfs.xFullPathname = XFullPathname;
        g_vfs.xRandomness = XRandomness;
        g_vfs.xSleep = XSleep;
        g_vfs.xCurrentTime = XCurrentTime;
        g_vfs.xGetLastError = XLastError;
        g_vfs.xCurrentTimeInt64 = XCurrentTime64;
        // The closing '/' keeps "/tmp/ab/x" from matching "/tmp/a". The folder must exist, as
        // canonicalFilePath is empty otherwise.
        g_folder = QFile::encodeName(QFileInfo(folder).canonicalFilePath()) + '/';
        sqlite3_vfs_register(&g_vfs, 1);
    }
    ~FailingCalls()
    {
        g_fail = None;
        // The real system becomes the default again before the layer leaves the list.
        sqlite3_vfs_register(g_real, 1);
        sqlite3_vfs_unregister(&g_vfs);
    }
    // The kind of call applies at once, also to open files, and None ends the fault; journalOnly
    // counts only for files opened afterwards.
    void Fail(Call call, bool journalOnly)
    {
        g_fail = call;
        g_journalOnly = journalOnly;
    }
};

} // namespace failing_calls
