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
class CVkQueryCancel {
public:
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
    WaitCancelBox m_box;
    QElapsedTimer m_clock;
    qint64 m_nLastPump = 0;
};
