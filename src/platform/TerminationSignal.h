#pragma once

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

// The desktop session or a terminal asks the program to end (SIGTERM, SIGINT, SIGHUP), as
// the system's end-of-session message does: the handler runs on the GUI thread, from the
// event loop, so the program can close its main window the ordinary way. Make one, after
// the QApplication exists; while it lives the signals reach its handler, and its end puts
// back what the process did with them before, so no signal reaches a handler that is gone.
// A second one while the first lives installs nothing.
class TerminationSignalHandler {
public:
    explicit TerminationSignalHandler(std::function<void()> handler);
    ~TerminationSignalHandler();
    TerminationSignalHandler(const TerminationSignalHandler&) = delete;
    TerminationSignalHandler& operator=(const TerminationSignalHandler&) = delete;

    bool installed() const { return m_installed; }

private:
    bool m_installed = false;
    struct sigaction m_previous[3] = {};
    std::unique_ptr<QSocketNotifier> m_notifier;
};
