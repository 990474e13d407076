#pragma once

// Another process on a file: this test program again, running one disabled test of its own
// (the child side) with the file and a mode in its environment. The child does what the mode
// says, touches "<file>.ready" once it has (or is about to wait), and stays until told to quit
// by "<file>.quit"; what it printed comes back from quit().

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace other_process {

inline constexpr char kPathVariable[] = "ZQ_OTHER_PROCESS_DB";
inline constexpr char kModeVariable[] = "ZQ_OTHER_PROCESS_MODE";

inline bool WaitForFile(const QString& path, int ms = 60000)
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

inline void Touch(const QString& path)
{
    QFile(path).open(QIODevice::WriteOnly);
}

// The child side: its file and mode (empty when the test runs in the parent).
inline QString ChildPath() { return qEnvironmentVariable(kPathVariable); }
inline QString ChildMode() { return qEnvironmentVariable(kModeVariable); }
inline void SayReady(const QString& path) { Touch(path + QStringLiteral(".ready")); }
inline bool WaitToQuit(const QString& path) { return WaitForFile(path + QStringLiteral(".quit")); }

// The id of a process that has ended: started, finished and waited for, as a killed run's would
// be, for the names such a run leaves.
inline qint64 EndedProcessId()
{
    QProcess process;
    process.start(QStringLiteral("true"), {});
    EXPECT_TRUE(process.waitForStarted());
    const qint64 pid = process.processId();
    EXPECT_TRUE(process.waitForFinished(60000));
    return pid;
}

// The parent side; the destructor tells the child to quit and waits for it.
class Child {
public:
    // `childTest` is the child's test, "Suite.DISABLED_Name". With `waitReady` false the
    // constructor returns once the child has started.
    Child(const QString& path, const char* mode, const char* childTest, bool waitReady = true) : m_path(path)
    {
        QFile::remove(path + QStringLiteral(".ready"));
        QFile::remove(path + QStringLiteral(".quit"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPathVariable), path);
        env.insert(QString::fromLatin1(kModeVariable), QString::fromLatin1(mode));
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=") + QString::fromLatin1(childTest),
                         QStringLiteral("--gtest_also_run_disabled_tests")});
        EXPECT_TRUE(m_process.waitForStarted());
        if (waitReady) {
            m_ready = WaitForFile(path + QStringLiteral(".ready"));
            EXPECT_TRUE(m_ready) << m_process.readAllStandardError().toStdString();
        }
    }
    ~Child() { quit(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool ready() const { return m_ready; }
    // Waits up to `ms` for the child to say it is ready.
    bool waitReady(int ms)
    {
        m_ready = m_ready || WaitForFile(m_path + QStringLiteral(".ready"), ms);
        return m_ready;
    }
    // Ends the child at once (SIGKILL), as a crash or a power cut would, mid-work.
    void kill()
    {
        m_process.kill();
        EXPECT_TRUE(m_process.waitForFinished(60000));
        m_out = QString::fromLocal8Bit(m_process.readAllStandardOutput());
        m_done = true;
    }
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

} // namespace other_process
