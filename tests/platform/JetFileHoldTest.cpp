// Who has a file open, across processes: a child process (this test program again, running
// one disabled test) keeps a file open or holds it alone while this process tries the other.
#include "support/JetFixture.h"

#include "platform/db/JetFileHold.h"
#include "support/OtherProcess.h"

#include <QFile>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

using other_process::Child;

// The other side: keeps the file open ("open"), holds it alone ("hold", or "briefhold" for
// 300 ms after it is ready), or tries the
// engine's write lock at once without waiting ("trywrite", printing the engine's answer);
// then says it is ready and stays until told to quit. "pendingwrite" is another program's
// write on the engine alone, that never shares the file: a row written in a transaction kept
// open until it is told to quit, then committed (printing the engine's answer).
TEST(JetFileHoldChild, DISABLED_Run)
{
    const QString path = other_process::ChildPath();
    const QString mode = other_process::ChildMode();
    if (path.isEmpty())
        GTEST_SKIP() << "run by JetFileHoldTest";
    JetDb db;
    JetFileHold hold;
    if (mode == u"open") {
        db.Open(path);
    } else if (mode == u"hold" || mode == u"briefhold") {
        ASSERT_EQ(hold.Acquire(path, 0), JetFileHold::Held);
    } else if (mode == u"pendingwrite") {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE; CREATE TABLE Pending(NA TEXT); INSERT INTO Pending VALUES('pending')", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        other_process::SayReady(path);
        ASSERT_TRUE(other_process::WaitToQuit(path));
        std::printf("commit=%d\n", sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr));
        std::fflush(stdout);
        sqlite3_close_v2(raw);
        return;
    } else if (mode == u"trywrite") {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        const int rc = sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        std::printf("rc=%d\n", rc);
        std::fflush(stdout);
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(raw);
    }
    other_process::SayReady(path);
    if (mode == u"briefhold") {
        QThread::msleep(300);
        // Said before the hold goes: an open that waited for it ends after this.
        other_process::Touch(path + QStringLiteral(".released"));
        hold.Release();
    }
    if (mode != u"trywrite") {
        ASSERT_TRUE(other_process::WaitToQuit(path));
    }
}

constexpr char kChild[] = "JetFileHoldChild.DISABLED_Run";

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
        Child other(file, "open", kChild);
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
        Child other(file, "hold", kChild);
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
        Child other(file, "briefhold", kChild);
        ASSERT_TRUE(other.ready());
        ASSERT_NO_THROW(db.Open(file));
        EXPECT_TRUE(QFile::exists(file + QStringLiteral(".released"))) << "the open did not wait for the hold to go";
        db.SetDefaultBusyTimeout(200);
    }
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From CerCls")), QStringLiteral("0"));
}

// A program that writes the file through the engine alone, never sharing it as this program
// does: a hold waits for his open write to end, and while held, no such writer begins one.
TEST_F(JetFileHoldTest, AHoldWaitsForAnotherProgramsWriteAndKeepsSuchWritersOut)
{
    const QString file = path();
    db.Close();
    {
        Child writer(file, "pendingwrite", kChild);
        ASSERT_TRUE(writer.ready());
        JetFileHold hold;
        EXPECT_EQ(hold.Acquire(file, 100), JetFileHold::OtherUsers) << "held over another program's open write";
        EXPECT_FALSE(JetFileHold::IsHeldHere(file));
        EXPECT_TRUE(writer.quit().contains(QStringLiteral("commit=%1\n").arg(SQLITE_OK)));
        ASSERT_EQ(hold.Acquire(file, 0), JetFileHold::Held);
        Child trying(file, "trywrite", kChild);
        const QString said = trying.quit();
        EXPECT_TRUE(said.contains(QStringLiteral("\nrc=%1\n").arg(SQLITE_BUSY))) << "written while held: " << said.toStdString();
        // This process reads the held file as before.
        JetDb reader;
        ASSERT_NO_THROW(reader.Open(file));
        EXPECT_EQ(reader.OpenRecordset(QStringLiteral("Select NA From Pending")).getText(0),
                  QStringLiteral("pending"));
    }
    // Let go, the file takes writers again.
    Child trying(file, "trywrite", kChild);
    const QString said = trying.quit();
    EXPECT_TRUE(said.contains(QStringLiteral("\nrc=%1\n").arg(SQLITE_OK))) << said.toStdString();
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
        Child reader(file, "open", kChild);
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
    Child writer(file, "trywrite", kChild);
    const QString said = writer.quit();
    EXPECT_TRUE(said.contains(QStringLiteral("\nrc=%1\n").arg(SQLITE_BUSY))) << said.toStdString();
    db.Rollback();
}

} // namespace
