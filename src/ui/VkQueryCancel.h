#pragma once

#include "platform/db/JetQueryWatch.h"

#include "platform/WaitCancelBox.h"

#include <QElapsedTimer>
#include <optional>

// Lets the operator stop the queries of a long calculation (a formula, a report). Built on
// the stack around the work: once a query has run past a second, a small box (object name
// "VkQueryCancel") shows "取消";
// its button or Esc stops the running query and every later one of the work, which then end
// with a JetError of the Interrupted class. Only in the window thread of a program with
// windows; elsewhere it does nothing. Nested ones leave it to the outermost.
//
// Work the operator did not ask for and must not wait on (a formula tried as its cell is left)
// runs inside an Unattended: no box, the keyboard is never taken, and what is typed meanwhile
// stays queued in the window system, to arrive in order once the work is done, where it would
// have gone had the work taken no time; only painting goes on. Past the limit the queries stop
// as by 取消.
class CVkQueryCancel {
public:
    class Unattended {
    public:
        explicit Unattended(int limitMs);
        ~Unattended();
        Unattended(const Unattended&) = delete;
        Unattended& operator=(const Unattended&) = delete;

    private:
        int m_nOuterLimitMs;
    };

    CVkQueryCancel();
    ~CVkQueryCancel();
    CVkQueryCancel(const CVkQueryCancel&) = delete;
    CVkQueryCancel& operator=(const CVkQueryCancel&) = delete;

    // True for the one that watches (the outermost, in the window thread).
    bool IsWatching() const { return m_watch.has_value(); }

    // How long a query runs before the box shows, in milliseconds (1000).
    static constexpr int kShowAfterMs = 1000;

private:
    bool Poll();

    std::optional<JetQueryWatch> m_watch;
    int m_nLimitMs = 0;  // unattended: the queries stop past it; 0 for the operator's work
    WaitCancelBox m_box;
    QElapsedTimer m_clock;
    qint64 m_nLastPump = 0;
};
