/*
 * Carries a signal from the asynchronous handler into the event loop over a socket pair:
 * WriteSignal puts a byte into end 0, and the notifier watching end 1 takes it out and runs the
 * given handler. The pair belongs to the process, and -1 in it means that no object holds the
 * signals.
 */
#include "platform/TerminationSignal.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};

extern "C" void WriteSignal(int)
{
    // Only async-signal-safe work here: the notifier does the rest.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_pipe[0], &byte, 1);
}

} // namespace

TerminationSignalHandler::TerminationSignalHandler(std::function<void()> handler)
{
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
        return;
    m_installed = true;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[1], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [handler = std::move(handler)] {
                         char byte = 0;
                         // One byte is taken per activation; a byte still waiting activates the
                         // notifier again.
                         [[maybe_unused]] const auto read = ::read(g_pipe[1], &byte, 1);
                         handler();
                     });
    struct sigaction action = {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Redirected last, so the first byte already finds its reader, and the earlier actions are
    // kept for the destructor.
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &action, &m_previous[i]);
}

TerminationSignalHandler::~TerminationSignalHandler()
{
    if (!m_installed)
        return;
    // The signals go back first: none may write to the pair once it is closed.
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &m_previous[i], nullptr);
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}
