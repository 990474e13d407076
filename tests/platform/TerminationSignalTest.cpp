#include "platform/TerminationSignal.h"

#include <QCoreApplication>
#include <csignal>
#include <gtest/gtest.h>

TEST(TerminationSignalTest, ASignalRunsTheHandlerFromTheEventLoop)
{
    int calls = 0;
    OnTerminationSignal([&calls] { ++calls; });
    std::raise(SIGTERM);
    EXPECT_EQ(calls, 0);  // not inside the signal handler
    for (int i = 0; i < 100 && calls == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(calls, 1);
    std::raise(SIGINT);
    for (int i = 0; i < 100 && calls == 1; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(calls, 2);
}
