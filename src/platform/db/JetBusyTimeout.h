#pragma once

#include <QString>

#include <cstdint>

// The milliseconds a database opened now waits for another connection's lock (see
// JetDb::SetDefaultBusyTimeout), for callers that wait in shorter steps of their own.
int JetDefaultBusyTimeout();

// What a thread does while it waits for a lock another operator holds (a statement the engine
// holds back, a file another process replaces). The program sets one for its window thread: it
// shows that the file is busy, keeps the windows painted and lets the operator stop waiting.
class JetBusyWaiter {
public:
    virtual ~JetBusyWaiter() = default;
    // Called every few milliseconds of a wait, `elapsedMs` into it; false ends the wait at once
    // (the statement fails with a Locked error). While it runs, the thread's databases refuse
    // statements (Locked), as while a query watch polls.
    virtual bool Waiting(std::int64_t elapsedMs) = 0;
    // The wait is over: the lock was taken or the wait given up.
    virtual void Over() = 0;
};
// One waiter for the process (null: waits only sleep); it decides for which thread it acts.
void SetJetBusyWaiter(JetBusyWaiter* waiter);
// The waiter set now (null: none), for one that watches the waits and hands them on.
JetBusyWaiter* GetJetBusyWaiter();

// One step of a wait `elapsedMs` into it, of at most `timeoutMs`: asks the waiter, then sleeps
// a little. False when the wait is to end (time is up, or the operator stopped it).
bool JetBusyWaitStep(std::int64_t elapsedMs, int timeoutMs);
// Tells the waiter that a wait of this thread has ended, if one was going on.
void JetBusyWaitOver();

// The database file (its path) of the last Locked error this thread raised: the file another
// operator holds, which the busy message names. "" when the layer could not tell which. Set as
// each Locked error is raised (the layer's own, and JetNoteBusyFile's callers').
QString JetBusyFile();
void JetNoteBusyFile(const QString& path);

// The database file this thread waits for now (or waited for last): the file another operator
// holds, which the waiting box names. Noted as each wait begins.
QString JetWaitingFile();
void JetNoteWaitingFile(const QString& path);

// A whole-file job found the file `path` kept open by other processes (and not only locked for
// a moment): the busy message names who keeps it open, where the program knows, and that the
// job can run only once they have left it. Noted by the hold, cleared by any other busy note.
bool JetFileKeptOpen(const QString& path);
void JetNoteFileKeptOpen(const QString& path);
