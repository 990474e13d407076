#pragma once

#include <QString>
#include <cstdint>

// Who has a database file open, across processes. Every JetDb shares the file it opens for
// as long as it stays open; a whole-file replacement (compaction, restore, import) holds the
// file alone, so it never renames over a file another operator still uses, and nobody opens
// the file while the replacement is built and put in place.
//
// The locks are open-file-description locks on two bytes of the engine's lock page, which
// the engine itself never reads, writes or locks. One descriptor per file and process: the
// connections of one process never conflict among themselves, and closing a descriptor never
// drops the engine's own locks while a connection of the process still uses the file.

// A share of one file, kept by an open connection. Acquire waits up to `waitMs` while
// another process holds the file alone and then raises JetError (Locked); it raises IO when
// the file cannot be found.
class JetFileShare {
public:
    JetFileShare() = default;
    ~JetFileShare() { Release(); }
    JetFileShare(const JetFileShare&) = delete;
    JetFileShare& operator=(const JetFileShare&) = delete;

    void Acquire(const QString& path, int waitMs);
    void Release();
    bool IsHeld() const { return m_key != 0; }

private:
    std::uint64_t m_key = 0;
};

// The sole hold of one file by this process. Only one replacement of a file runs at a time:
// a second one is refused at once. The first then waits up to `waitMs` for the other
// processes that have the file open to close it, as for another operator's lock (the waiting
// box, whose 取消 ends the wait); when they do not, it is refused too.
class JetFileHold {
public:
    enum Result { Held, OtherReplacing, OtherUsers, Missing };

    JetFileHold() = default;
    ~JetFileHold() { Release(); }
    JetFileHold(const JetFileHold&) = delete;
    JetFileHold& operator=(const JetFileHold&) = delete;

    // With `writeLock` false the engine's write lock is left free for this process's own
    // connections: for a job that writes the held file itself (the year-end), not a replacement.
    Result Acquire(const QString& path, int waitMs, bool writeLock = true);
    void Release();
    bool IsHeld() const { return m_key != 0; }

    // Whether this process holds the file now at `path` alone (through any JetFileHold).
    static bool IsHeldHere(const QString& path);

    // Puts the content of the database file `source` (complete and checked) in place of the held
    // file's content through the engine, in one write of its own on the file (JetCopyContentInto):
    // the file stays where it is, so every connection of any program stays on it. With
    // `keepCommits`, a content made from the held file: should another program commit in the
    // moment the hold's write lock passes to the copy, nothing is put and the answer is false
    // (the caller makes its content again). The hold goes on afterwards. Raises JetError.
    bool PutContent(const QString& source, bool keepCommits);

private:
    std::uint64_t m_key = 0;
};

// Who has the file at `path` open: a connection of this process (JetFileInUseHere), or another
// process of the program (its share or its hold of the file); Nobody also for a file that is
// not there or that cannot be told.
enum class JetFileUse { Nobody, Here, Elsewhere };
JetFileUse JetFileUseOf(const QString& path);
// Whether another process shares or holds the file `fd` (a plain descriptor of this process,
// on a file no connection of this process has open) is open on.
bool JetFileOpenElsewhere(int fd);
// Whether the database file at `path` has the table `table` (its name in any case), read by a
// connection of the engine's own that shares nothing (so no other process takes it for a user
// of the file, as a JetDb would be); false for a file the engine cannot read at once.
bool JetFileHasTable(const QString& path, const QString& table);
// The byte of the engine's lock page every process that has the file open share-locks (an
// open-file-description read lock), and the one a replacement takes alone next to it.
inline constexpr std::int64_t kJetUsersLockByte = 0x40000800;

// Whether a connection of this process may have the file (its device and inode numbers) open:
// one the layer shares or holds, or one whose descriptor is kept open for the engine's locks.
// Such a file is read through the engine only (JetFileCopy.h).
bool JetFileInUseHere(std::uint64_t device, std::uint64_t inode);
// Closes a plain descriptor of this process once no connection of the engine's can be on its
// file: closing any descriptor of a file drops every lock the process holds on it, the
// engine's among them. Until then it stays open, holding no lock of its own.
void JetCloseDescriptor(int fd);
