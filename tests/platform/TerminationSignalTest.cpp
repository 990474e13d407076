#include "platform/TerminationSignal.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <csignal>
#include <gtest/gtest.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void ProcessEventsUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 100 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(TerminationSignalTest, ASignalRunsTheHandlerFromTheEventLoopWhileItLives)
{
    // What the process did with the signals before is recognisable (ignored), and comes
    // back at the end of the test whatever happens in it.
    struct sigaction original[3] = {};
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(::sigaction(kSignals[i], &ignore, &original[i]), 0);
    const auto restore = qScopeGuard([&] {
        for (int i = 0; i < 3; ++i)
            ::sigaction(kSignals[i], &original[i], nullptr);
    });

    int calls = 0;
    {
        const TerminationSignalHandler handler([&calls] { ++calls; });
        ASSERT_TRUE(handler.installed());
        // Only one listens at a time.
        const TerminationSignalHandler second([] { ADD_FAILURE() << "the second handler ran"; });
        EXPECT_FALSE(second.installed());
        std::raise(SIGTERM);
        EXPECT_EQ(calls, 0);  // not inside the signal handler
        ProcessEventsUntil([&] { return calls != 0; });
        EXPECT_EQ(calls, 1);
        std::raise(SIGINT);
        ProcessEventsUntil([&] { return calls != 1; });
        EXPECT_EQ(calls, 2);
        std::raise(SIGHUP);
        ProcessEventsUntil([&] { return calls != 2; });
        EXPECT_EQ(calls, 3);
    }
    // Gone: the earlier actions are back, and a signal now reaches nothing of the handler's.
    for (int i = 0; i < 3; ++i) {
        struct sigaction now = {};
        ASSERT_EQ(::sigaction(kSignals[i], nullptr, &now), 0);
        EXPECT_TRUE(now.sa_handler == SIG_IGN) << "signal " << kSignals[i];
    }
    std::raise(SIGTERM);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(calls, 3);

    // A new one may listen again once the first is gone.
    {
        const TerminationSignalHandler again([&calls] { ++calls; });
        ASSERT_TRUE(again.installed());
        std::raise(SIGHUP);
        ProcessEventsUntil([&] { return calls != 3; });
        EXPECT_EQ(calls, 4);
    }
}

} // namespace
