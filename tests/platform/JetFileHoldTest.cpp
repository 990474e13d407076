// Who has a file open, across processes: a child process (this test program again, running
// one disabled test) keeps a file open or holds it alone while this process tries the other.
#include "support/JetFixture.h"

#include "platform/db/JetFileHold.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

const char kChildPath[] = "ZQ_HOLD_CHILD_DB";
const char kChildMode[] = "ZQ_HOLD_CHILD_MODE";

bool WaitForFile(const QString& path, int ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path)) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

void Touch(const QString& path)
{
    QFile(path).open(QIODevice::WriteOnly);
}

// The other side: keeps the file open ("open"), holds it alone ("hold", or "briefhold" for
// 300 ms after it is ready), or tries the
// engine's write lock at once without waiting ("trywrite", printing the engine's answer);
// then says it is ready and stays until told to quit.
TEST(JetFileHoldChild, DISABLED_Run)
{
    const QString path = qEnvironmentVariable(kChildPath);
    const QString mode = qEnvironmentVariable(kChildMode);
    if (path.isEmpty())
        GTEST_SKIP() << "run by JetFileHoldTest";
    JetDb db;
    JetFileHold hold;
    if (mode == u"open") {
        db.Open(path);
    } else if (mode == u"hold" || mode == u"briefhold") {
        ASSERT_EQ(hold.Acquire(path, 0), JetFileHold::Held);
    } else if (mode == u"trywrite") {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        const int rc = sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        std::printf("rc=%d\n", rc);
        std::fflush(stdout);
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(raw);
    }
    Touch(path + QStringLiteral(".ready"));
    if (mode == u"briefhold") {
        QThread::msleep(300);
        hold.Release();
    }
    if (mode != u"trywrite") {
        ASSERT_TRUE(WaitForFile(path + QStringLiteral(".quit")));
    }
}

// A child process on the file; its destructor tells it to quit and waits for it.
class Child {
public:
    Child(const QString& path, const char* mode) : m_path(path)
    {
        QFile::remove(path + QStringLiteral(".ready"));
        QFile::remove(path + QStringLiteral(".quit"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildPath), path);
        env.insert(QString::fromLatin1(kChildMode), QString::fromLatin1(mode));
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=JetFileHoldChild.DISABLED_Run"),
                         QStringLiteral("--gtest_also_run_disabled_tests")});
        EXPECT_TRUE(m_process.waitForStarted());
        m_ready = WaitForFile(path + QStringLiteral(".ready"));
        EXPECT_TRUE(m_ready) << m_process.readAllStandardError().toStdString();
    }
    ~Child() { quit(); }
    bool ready() const { return m_ready; }
    // Ends the child and gives what it printed.
    QString quit()
    {
        if (m_process.state() == QProcess::NotRunning && m_done)
            return m_out;
        Touch(m_path + QStringLiteral(".quit"));
        if (!m_process.waitForFinished(60000))
            m_process.kill();
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process.exitCode(), 0) << m_process.readAllStandardOutput().toStdString();
        m_out = QString::fromLocal8Bit(m_process.readAllStandardOutput());
        m_done = true;
        return m_out;
    }

private:
    QString m_path;
    QProcess m_process;
    bool m_ready = false;
    bool m_done = false;
    QString m_out;
};

class JetFileHoldTest : public JetFileTest {
protected:
    QString path() { return db.GetName(); }
};

TEST_F(JetFileHoldTest, AReplacementWaitsForNoOtherProcessAndKeepsEveryOpenerOut)
{
    const QString file = path();
    db.Close();
    {
        // Another operator has the file open: no replacement, however often it is tried.
        Child other(file, "open");
        ASSERT_TRUE(other.ready());
        JetFileHold hold;
        EXPECT_EQ(hold.Acquire(file, 100), JetFileHold::OtherUsers);
        EXPECT_FALSE(hold.IsHeld());
        EXPECT_FALSE(JetFileHold::IsHeldHere(file));
        // This process may still open the file the refused replacement let go.
        db.Open(file);
        db.Close();
        other.quit();
        EXPECT_EQ(hold.Acquire(file, 0), JetFileHold::Held);
        EXPECT_TRUE(JetFileHold::IsHeldHere(file));
    }
    {
        // Another process replaces the file: a second replacement is refused at once, and
        // nobody opens the file before the holder is done.
        Child other(file, "hold");
        ASSERT_TRUE(other.ready());
        JetFileHold hold;
        EXPECT_EQ(hold.Acquire(file, 0), JetFileHold::OtherReplacing);
        db.SetDefaultBusyTimeout(150);
        try {
            db.Open(file);
            ADD_FAILURE() << "opened a file another process holds";
        } catch (const JetError& e) {
            EXPECT_EQ(e.kind(), JetErrorClass::Locked) << e.message().toStdString();
        }
        EXPECT_FALSE(db.IsOpen());
    }
    {
        // An opener waits for the holder to finish instead of failing.
        db.SetDefaultBusyTimeout(30000);
        Child other(file, "briefhold");
        ASSERT_TRUE(other.ready());
        QElapsedTimer timer;
        timer.start();
        ASSERT_NO_THROW(db.Open(file));
        EXPECT_GE(timer.elapsed(), 100);
        db.SetDefaultBusyTimeout(200);
    }
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From CerCls")), QStringLiteral("0"));
}

TEST_F(JetFileHoldTest, ThisProcesssOwnConnectionsNeitherBlockAHoldNorLoseTheirLocks)
{
    const QString file = path();
    {
        JetDb second;
        second.Open(file);
        JetFileHold hold;
        ASSERT_EQ(hold.Acquire(file, 0), JetFileHold::Held);
        JetDb third;
        ASSERT_NO_THROW(third.Open(file));
        EXPECT_EQ(third.OpenRecordset(QStringLiteral("Select Count(*) From CerCls")).getLong(0), 0);
    }
    // The hold is gone: another process opens the file again.
    EXPECT_FALSE(JetFileHold::IsHeldHere(file));
    {
        Child reader(file, "open");
        EXPECT_TRUE(reader.ready());
    }

    // Closing one connection of this process must not drop the engine's lock another one
    // holds on the same file: another process still finds the file locked.
    db.BeginTrans();
    db.Execute(QStringLiteral("Insert Into CerCls(CNO,NA) Values('Z','z')"), dbFailOnError);
    {
        JetDb passing;
        passing.Open(file);
    }
    Child writer(file, "trywrite");
    const QString said = writer.quit();
    EXPECT_TRUE(said.contains(QStringLiteral("\nrc=%1\n").arg(SQLITE_BUSY))) << said.toStdString();
    db.Rollback();
}

} // namespace
