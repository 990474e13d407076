#include "platform/db/JetQueryWatch.h"

#include <sqlite3.h>

namespace {

// Steps of the engine between two calls of the callback: far below a millisecond of work,
// and cheap when no watch is there.
constexpr int kStepsPerCall = 4000;

thread_local JetQueryWatch* t_watch = nullptr;
thread_local int t_polling = 0;

} // namespace

JetQueryWatch::JetQueryWatch(std::function<bool()> poll) : m_poll(std::move(poll)), m_outer(t_watch)
{
    t_watch = this;
}

JetQueryWatch::~JetQueryWatch()
{
    t_watch = m_outer;
}

bool JetQueryWatch::IsPolling()
{
    return t_polling > 0;
}

JetQueryWatch::Polling::Polling()
{
    ++t_polling;
}

JetQueryWatch::Polling::~Polling()
{
    --t_polling;
}

void JetQueryWatch::Install(sqlite3* db)
{
    sqlite3_progress_handler(db, kStepsPerCall, &JetQueryWatch::Progress, nullptr);
}

int JetQueryWatch::Progress(void*)
{
    JetQueryWatch* watch = t_watch;
    // A statement the poll function itself got running (it is refused) never polls again.
    if (!watch || watch->m_bPolling || !watch->m_poll)
        return 0;
    watch->m_bPolling = true;
    ++t_polling;
    bool stop = false;
    try {
        stop = watch->m_poll();
    } catch (...) {
        // Nothing may unwind through the engine.
        stop = true;
    }
    --t_polling;
    watch->m_bPolling = false;
    return stop ? 1 : 0;
}
