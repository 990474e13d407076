#include "platform/db/JetFileHold.h"

#include "platform/db/JetBusyTimeout.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "platform/db/JetFileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The engine locks the first 512 bytes after 1 GiB (its lock page, never part of the data);
// these two lie further into that page, where the engine never comes.
constexpr off_t kLockPage = 0x40000000;
constexpr off_t kUsersByte = kJetUsersLockByte;    // shared by every open connection
static_assert(kUsersByte == kLockPage + 0x800);
constexpr off_t kReplaceByte = kLockPage + 0x801;  // taken by the one replacement running

struct Entry {
    std::uint64_t id = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    int fd = -1;
    QString path;  // absolute, as opened
    bool locking = true;  // false where the file system has no such locks: nothing to tell
    int shares = 0;
    int holds = 0;
    // While held: a connection of the engine's own in a write transaction on the file, so that
    // no writer of any program (one that never shares the file as ours do) begins a write, and
    // one that had begun commits before the hold is taken. In this process, too, it keeps
    // every other connection from writing; reading stays open to them all.
    sqlite3* writeLock = nullptr;
};

std::mutex g_mutex;
std::vector<Entry> g_entries;
std::uint64_t g_nextId = 1;
// Descriptors done with but still open: closing one would drop the engine's locks on the file
// while a connection of the process still has it open (every lock a process holds on a file
// goes with the close of any of its descriptors on it).
std::vector<int> g_parked;

enum class LockAnswer { Done, Conflict, Unsupported };

LockAnswer setLock(int fd, short type, off_t byte)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return LockAnswer::Done;
    return errno == EAGAIN || errno == EACCES ? LockAnswer::Conflict : LockAnswer::Unsupported;
}

// Whether a descriptor of this process other than `fd` and the parked ones is open on the file.
bool otherDescriptorsOn(dev_t dev, ino_t ino, int fd)
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return true;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const int other = std::atoi(entry->d_name);
        if (other == fd || other == ::dirfd(dir) || std::ranges::find(g_parked, other) != g_parked.end())
            continue;
        struct stat st = {};
        if (::fstat(other, &st) == 0 && st.st_dev == dev && st.st_ino == ino) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Closes the parked descriptors of files no other descriptor of the process is open on.
void closeParked()
{
    std::erase_if(g_parked, [](int fd) {
        struct stat st = {};
        if (::fstat(fd, &st) == 0 && otherDescriptorsOn(st.st_dev, st.st_ino, fd))
            return false;
        ::close(fd);
        return true;
    });
}

// Done with a descriptor of ours on a database file: its own locks go at once, and the
// descriptor itself once no connection of the engine's can be on the file.
void closeDescriptor(int fd)
{
    setLock(fd, F_UNLCK, kUsersByte);
    setLock(fd, F_UNLCK, kReplaceByte);
    g_parked.push_back(fd);
    closeParked();
}

Entry* findEntry(dev_t dev, ino_t ino)
{
    for (Entry& e : g_entries)
        if (e.dev == dev && e.ino == ino)
            return &e;
    return nullptr;
}

Entry* findEntry(std::uint64_t id)
{
    for (Entry& e : g_entries)
        if (e.id == id)
            return &e;
    return nullptr;
}

bool statPath(const QString& path, struct stat& st)
{
    return ::stat(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &st) == 0;
}

// Opens a descriptor on the file now at `path` and takes the users byte in `type`; the
// descriptor must still name the file at `path` afterwards (it may have been replaced in
// between), else the caller tries again.
enum class OpenAnswer { Done, Conflict, Missing, Replaced };
OpenAnswer openLocked(const QString& path, short type, Entry& out)
{
    const QByteArray native = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && type == F_RDLCK)
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return OpenAnswer::Missing;
    const LockAnswer answer = setLock(fd, type, kUsersByte);
    if (answer == LockAnswer::Conflict) {
        closeDescriptor(fd);
        return OpenAnswer::Conflict;
    }
    struct stat byFd = {};
    struct stat byPath = {};
    if (::fstat(fd, &byFd) != 0 || !statPath(path, byPath) || byFd.st_dev != byPath.st_dev
        || byFd.st_ino != byPath.st_ino) {
        closeDescriptor(fd);
        return OpenAnswer::Replaced;
    }
    out.fd = fd;
    out.path = QFileInfo(path).absoluteFilePath();
    out.dev = byFd.st_dev;
    out.ino = byFd.st_ino;
    out.locking = answer == LockAnswer::Done;
    return OpenAnswer::Done;
}

enum class WriteLockAnswer { Done, Busy, Unavailable };

// Takes the engine's write lock on the file at `path` for `e`, without waiting. Unavailable
// where the engine cannot write the file at all (a damaged or read-only file): then no writer
// can, and the replacement goes on without it.
WriteLockAnswer takeWriteLock(Entry& e, const QString& path)
{
    if (e.writeLock)
        return WriteLockAnswer::Done;
    sqlite3* db = nullptr;
    // The engine's own file system by name: whatever file system is put in front of it for the
    // connections that use the file (a test's), the lock is the one they all meet.
    if (sqlite3_open_v2(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, "unix")
        != SQLITE_OK) {
        sqlite3_close_v2(db);
        return WriteLockAnswer::Unavailable;
    }
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        e.writeLock = db;
        return WriteLockAnswer::Done;
    }
    sqlite3_close_v2(db);
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED ? WriteLockAnswer::Busy
                                                                      : WriteLockAnswer::Unavailable;
}

// Lets the engine's write lock go. Before the descriptor of the entry closes: a close drops
// every lock the process has on the file, the engine's included, and the engine keeps its own
// descriptor open while another connection of the process still has the file locked.
void dropWriteLock(Entry& e)
{
    if (!e.writeLock)
        return;
    sqlite3_exec(e.writeLock, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(e.writeLock);
    e.writeLock = nullptr;
}

// Gives up one share or hold of an entry; the descriptor goes with the last one, when no
// connection of this process uses the file any more.
void releaseEntry(std::uint64_t id, bool hold)
{
    std::lock_guard lock(g_mutex);
    Entry* e = findEntry(id);
    if (!e)
        return;
    (hold ? e->holds : e->shares) -= 1;
    if (e->holds <= 0)
        dropWriteLock(*e);
    if (e->shares <= 0 && e->holds <= 0) {
        closeDescriptor(e->fd);
        std::erase_if(g_entries, [id](const Entry& x) { return x.id == id; });
        return;
    }
    if (hold && e->holds == 0 && e->locking) {
        setLock(e->fd, F_RDLCK, kUsersByte);
        setLock(e->fd, F_UNLCK, kReplaceByte);
    }
}

using Clock = std::chrono::steady_clock;

} // namespace

void JetFileShare::Acquire(const QString& path, int waitMs)
{
    Release();
    // Waited for as for another operator's lock: the operator sees it and may stop it.
    const auto start = Clock::now();
    const auto over = qScopeGuard([] { JetBusyWaitOver(); });
    JetNoteWaitingFile(path);
    for (;;) {
        {
            std::lock_guard lock(g_mutex);
            struct stat st = {};
            if (!statPath(path, st))
                throw JetError(JetErrorClass::IO, QStringLiteral("Could not find file '%1'.").arg(path));
            if (Entry* e = findEntry(st.st_dev, st.st_ino)) {
                ++e->shares;
                m_key = e->id;
                return;
            }
            Entry fresh;
            const OpenAnswer answer = openLocked(path, F_RDLCK, fresh);
            if (answer == OpenAnswer::Missing)
                throw JetError(JetErrorClass::IO, QStringLiteral("Could not find file '%1'.").arg(path));
            if (answer == OpenAnswer::Done) {
                fresh.id = g_nextId++;
                fresh.shares = 1;
                g_entries.push_back(fresh);
                m_key = fresh.id;
                return;
            }
            if (answer == OpenAnswer::Replaced)
                continue;
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (!JetBusyWaitStep(elapsed, waitMs)) {
            JetNoteBusyFile(QFileInfo(path).absoluteFilePath());
            JetNoteFileKeptOpen(QString());
            throw JetError(JetErrorClass::Locked,
                           QStringLiteral("The database '%1' is held by another operator's compaction, restore or import.")
                               .arg(path));
        }
    }
}

void JetFileShare::Release()
{
    if (m_key)
        releaseEntry(m_key, false);
    m_key = 0;
}

JetFileHold::Result JetFileHold::Acquire(const QString& path, int waitMs, bool writeLock)
{
    // The file held already stays held without a moment let go, in which another writer
    // could get in.
    if (m_key) {
        std::lock_guard lock(g_mutex);
        struct stat st = {};
        const Entry* e = findEntry(m_key);
        if (e && statPath(path, st) && e->dev == st.st_dev && e->ino == st.st_ino)
            return Held;
    }
    Release();
    std::uint64_t id = 0;
    {
        std::lock_guard lock(g_mutex);
        for (;;) {
            struct stat st = {};
            if (!statPath(path, st))
                return Missing;
            if (Entry* e = findEntry(st.st_dev, st.st_ino)) {
                if (e->holds > 0) {
                    ++e->holds;
                    m_key = e->id;
                    return Held;
                }
                if (e->locking && setLock(e->fd, F_WRLCK, kReplaceByte) == LockAnswer::Conflict)
                    return OtherReplacing;
                ++e->holds;
                id = e->id;
                break;
            }
            Entry fresh;
            const OpenAnswer answer = openLocked(path, F_RDLCK, fresh);
            if (answer == OpenAnswer::Missing)
                return Missing;
            if (answer == OpenAnswer::Conflict)
                return OtherReplacing;
            if (answer == OpenAnswer::Replaced)
                continue;
            if (fresh.locking && setLock(fresh.fd, F_WRLCK, kReplaceByte) == LockAnswer::Conflict) {
                closeDescriptor(fresh.fd);
                return OtherReplacing;
            }
            fresh.id = g_nextId++;
            fresh.holds = 1;
            g_entries.push_back(fresh);
            id = fresh.id;
            break;
        }
    }
    // The replacement's own turn is taken; now every other user must have closed the file,
    // and every other writer, of whatever program, finished. Waited for as for another
    // operator's lock: the operator sees it and may stop it.
    const auto start = Clock::now();
    const auto over = qScopeGuard([] { JetBusyWaitOver(); });
    for (;;) {
        {
            std::lock_guard lock(g_mutex);
            Entry* e = findEntry(id);
            if ((!e->locking || setLock(e->fd, F_WRLCK, kUsersByte) == LockAnswer::Done)
                && (!writeLock || takeWriteLock(*e, path) != WriteLockAnswer::Busy)) {
                m_key = id;
                return Held;
            }
        }
        // The waiting box names this file, whatever connection waited last before the hold.
        JetNoteWaitingFile(path);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (!JetBusyWaitStep(elapsed, waitMs)) {
            releaseEntry(id, true);
            JetNoteFileKeptOpen(path);
            return OtherUsers;
        }
    }
}

void JetFileHold::Release()
{
    if (m_key)
        releaseEntry(m_key, true);
    m_key = 0;
}

bool JetFileHold::IsHeldHere(const QString& path)
{
    std::lock_guard lock(g_mutex);
    struct stat st = {};
    if (!statPath(path, st))
        return false;
    const Entry* e = findEntry(st.st_dev, st.st_ino);
    return e && e->holds > 0;
}

bool JetFileHold::PutContent(const QString& source, bool keepCommits)
{
    sqlite3* dest = nullptr;
    QString path;
    {
        std::lock_guard lock(g_mutex);
        const Entry* e = findEntry(m_key);
        if (!e)
            throw JetError(JetErrorClass::IO, QStringLiteral("The database is not held."));
        dest = e->writeLock;
        path = e->path;
    }
    // Without the engine's write lock (a damaged file, or a writer that came in after an
    // earlier copy) a commit since the content was made cannot be told: the lock is taken now,
    // and a content made from the file is made again under it.
    const bool locked = dest && !sqlite3_get_autocommit(dest);
    bool ownConnection = false;
    if (!dest) {
        if (const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &dest,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, "unix");
            rc != SQLITE_OK) {
            JetError error = JetConnectionError(dest, rc);
            sqlite3_close_v2(dest);
            throw error;
        }
        ownConnection = true;
    }
    const auto holdAgain = qScopeGuard([dest, ownConnection] {
        if (ownConnection) {
            sqlite3_close_v2(dest);
            return;
        }
        sqlite3_busy_timeout(dest, JetDefaultBusyTimeout());
        sqlite3_exec(dest, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_busy_timeout(dest, 0);
    });
    if (keepCommits && !locked)
        return false;
    // The hold's write lock passes to the copy; the version the file had under it tells whether
    // a writer got in between.
    sqlite3_exec(dest, "ROLLBACK", nullptr, nullptr, nullptr);
    const unsigned since = JetDataVersion(dest);
    return JetCopyContentInto(dest, source, keepCommits ? &since : nullptr);
}

bool JetFileInUseHere(std::uint64_t device, std::uint64_t inode)
{
    std::lock_guard lock(g_mutex);
    closeParked();
    if (findEntry(dev_t(device), ino_t(inode)))
        return true;
    return std::ranges::any_of(g_parked, [device, inode](int fd) {
        struct stat st = {};
        return ::fstat(fd, &st) == 0 && std::uint64_t(st.st_dev) == device && std::uint64_t(st.st_ino) == inode;
    });
}

bool JetFileHasTable(const QString& path, const QString& table)
{
    sqlite3* db = nullptr;
    bool found = false;
    if (sqlite3_open_v2(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, "unix")
        == SQLITE_OK) {
        // A writer's commit holds readers off for a moment only.
        sqlite3_busy_timeout(db, 500);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND lower(name)=lower(?1)", -1,
                               &statement, nullptr)
            == SQLITE_OK) {
            const QByteArray name = table.toUtf8();
            sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            found = sqlite3_step(statement) == SQLITE_ROW;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return found;
}

bool JetFileOpenElsewhere(int fd)
{
    // A lock any process could not take over both bytes means a share or a hold; this
    // descriptor has none of its own, so none is this process's.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kUsersByte;
    fl.l_len = 2;
    return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

JetFileUse JetFileUseOf(const QString& path)
{
    std::lock_guard lock(g_mutex);
    // A descriptor parked only for a file the process has since let go of counts no more.
    closeParked();
    struct stat st = {};
    if (!statPath(path, st) || !S_ISREG(st.st_mode))
        return JetFileUse::Nobody;
    if (findEntry(st.st_dev, st.st_ino)
        || std::ranges::any_of(g_parked, [&st](int fd) {
               struct stat parked = {};
               return ::fstat(fd, &parked) == 0 && parked.st_dev == st.st_dev && parked.st_ino == st.st_ino;
           }))
        return JetFileUse::Here;
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return JetFileUse::Nobody;
    const bool elsewhere = JetFileOpenElsewhere(fd);
    // The engine may have opened the file in between: the descriptor goes the safe way.
    closeDescriptor(fd);
    return elsewhere ? JetFileUse::Elsewhere : JetFileUse::Nobody;
}

void JetCloseDescriptor(int fd)
{
    std::lock_guard lock(g_mutex);
    closeDescriptor(fd);
}
