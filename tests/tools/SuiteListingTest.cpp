// The registration of a test executable's suites, run by ctest as it is in every test run: a
// listing that fails (here a timeout) fails that run and every following one until a listing
// succeeds, and is never kept as a list that runs none of the executable's suites.
#include "support/TempDir.h"
#include "support/ToolPaths.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct CtestRun {
    int exitCode = -1;
    QString out;
};

class SuiteListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A test executable whose listing hangs while the file "slow" lies beside it; its
        // one suite passes.
        exe = dir.file(QStringLiteral("fake"));
        QFile script(exe);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "if [ \"$1\" = --gtest_list_tests ]; then\n"
                     "  [ -e \"$0.slow\" ] && exec sleep 30\n"
                     "  printf 'Fake.\\n  Passes\\n'\n"
                     "fi\n"
                     "exit 0\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile ctestFile(dir.file(QStringLiteral("CTestTestfile.cmake")));
        ASSERT_TRUE(ctestFile.open(QIODevice::WriteOnly));
        ctestFile.write(QStringLiteral("set(ZQ_EXE [==[%1]==])\n"
                                       "set(ZQ_LABEL t)\n"
                                       "set(ZQ_LIST [==[%2]==])\n"
                                       "set(ZQ_ENV A=1)\n"
                                       "set(ZQ_CMAKE [==[%3]==])\n"
                                       "set(ZQ_LIST_TIMEOUT 0.5)\n"
                                       "include([==[%4]==])\n")
                            .arg(exe, dir.file(QStringLiteral("fake_suites.cmake")), CmakePath(),
                                 SuiteTestsScriptPath())
                            .toUtf8());
    }
    void slow(bool on)
    {
        const QString flag = exe + QStringLiteral(".slow");
        if (on) {
            QFile file(flag);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else {
            QFile::remove(flag);
        }
    }
    CtestRun ctest()
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(CtestPath(), {QStringLiteral("--test-dir"), dir.path(), QStringLiteral("--output-on-failure"),
                              QStringLiteral("--no-tests=error")});
        EXPECT_TRUE(p.waitForStarted()) << CtestPath().toStdString();
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAll())};
    }

    TempDir dir;
    QString exe;
};

TEST_F(SuiteListingTest, AListingThatTimesOutFailsEveryRunUntilOneSucceeds)
{
    slow(true);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const CtestRun r = ctest();
        EXPECT_NE(r.exitCode, 0) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("t/LISTING"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Listing the suites of ") + exe)) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("t/Fake"))) << r.out.toStdString();
    }
    // The listing succeeds now, the executable unchanged: its suites run again.
    slow(false);
    const CtestRun r = ctest();
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("t/Fake"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("t/LISTING"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("100% tests passed"))) << r.out.toStdString();
}

} // namespace
