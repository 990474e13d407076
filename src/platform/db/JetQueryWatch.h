#pragma once

#include <functional>

struct sqlite3;

// Lets the operator stop a long query. While a watch lives on a thread, every statement run
// there asks its poll function every few thousand steps of the engine whether to go on; true
// stops the statement, which fails with a JetError of the Interrupted class (and so does each
// later one the poll stops). Watches nest: the innermost one asks.
//
// The poll function may let the window system run (paint, a click on a cancel button); while
// it runs, the databases of the thread refuse every statement (Locked), since the engine must
// not be re-entered from inside a running statement.
class JetQueryWatch {
public:
    explicit JetQueryWatch(std::function<bool()> poll);
    ~JetQueryWatch();
    JetQueryWatch(const JetQueryWatch&) = delete;
    JetQueryWatch& operator=(const JetQueryWatch&) = delete;

    // True while a poll function of this thread runs (or a busy wait's waiter, see Polling).
    static bool IsPolling();
    // While one lives, the thread counts as polling: for what else lets the window system run
    // in the middle of a statement.
    class Polling {
    public:
        Polling();
        ~Polling();
        Polling(const Polling&) = delete;
        Polling& operator=(const Polling&) = delete;
    };
    // Installs the engine's progress callback on a connection (the layer does so on open).
    static void Install(sqlite3* db);

private:
    static int Progress(void*);

    std::function<bool()> m_poll;
    JetQueryWatch* m_outer;
    bool m_bPolling = false;
};
