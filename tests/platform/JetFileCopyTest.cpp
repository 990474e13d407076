// A database file is copied out and given a new content only by the engine, and nothing the
// program does with a file a connection of it has open drops the engine's locks on it. The
// locks are looked at as another process meets them: an open-file-description lock conflicts
// with this process's own record locks, as with any other process's.
#include "platform/FileWrite.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetFileCopy.h"
#include "platform/db/JetFileHold.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Whether a process holds the engine's write lock (its RESERVED byte) on the file.
bool WriteLockHeld(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0x40000001;
    fl.l_len = 1;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    // This probe's own close must not drop them either.
    JetCloseDescriptor(fd);
    return held;
}

QStringList Names(JetDb& db)
{
    QStringList names;
    for (JetRecordset rs = db.OpenRecordset(u"Select NA From T Order By NA"_s); !rs.isEOF(); rs.moveNext())
        names << rs.getText(0);
    return names;
}

class JetFileCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Create(path);
        db.Execute(u"Create Table T(NA Char(20))"_s, dbFailOnError);
        db.Execute(u"Insert Into T(NA) Values('已有')"_s, dbFailOnError);
    }
    TempDir dir;
    const QString path = dir.file(u"2007.rwd"_s);
    JetDb db;
};

// A write of the program under way keeps its lock through every way the program may meet the
// file meanwhile: a plain read of it (refused), a copy by the engine, a second connection
// opened and closed.
TEST_F(JetFileCopyTest, TheEnginesLocksStayThroughEveryReadOfTheFile)
{
    JetTransaction write(db);
    db.Execute(u"Insert Into T(NA) Values('未提交')"_s, dbFailOnError);
    ASSERT_TRUE(WriteLockHeld(path));

    QFile plain;
    QString why;
    EXPECT_FALSE(OpenPlainFileForReading(plain, path, &why));
    EXPECT_EQ(why, u"这是本程序正在使用的数据文件"_s);
    EXPECT_TRUE(WriteLockHeld(path)) << "a plain read dropped the engine's lock";

    QString failure;
    EXPECT_FALSE(CopyFileWhole(path, dir.file(u"plain.rwd"_s), &failure));
    EXPECT_TRUE(WriteLockHeld(path)) << "a plain copy dropped the engine's lock";

    const QString copy = dir.file(u"copy.rwd"_s);
    JetCopyDatabaseFile(path, copy);
    EXPECT_TRUE(WriteLockHeld(path)) << "the engine's copy dropped the lock";
    {
        JetDb second;
        second.Open(path, true);
        second.Close();
    }
    EXPECT_TRUE(WriteLockHeld(path)) << "a second connection's close dropped the lock";
    write.commit();
    EXPECT_FALSE(WriteLockHeld(path));

    // The copy is the file as committed when it was made.
    JetDb copied;
    copied.Open(copy, true);
    EXPECT_EQ(Names(copied), QStringList{u"已有"_s});
    EXPECT_TRUE(QDir(dir.path()).entryList({u"*vkPart*"_s}, QDir::Files | QDir::Hidden).isEmpty());
}

// A new content goes into the file itself: a connection held open across it sees the whole new
// content and writes on; a commit of another connection after the caller looked keeps the
// content from going in, so a content made from the file is made again.
TEST_F(JetFileCopyTest, ANewContentGoesIntoTheFileUnlessItChangedSinceItWasSeen)
{
    const QString side = dir.file(u"side.rwd"_s);
    {
        JetDb fresh;
        fresh.Create(side);
        fresh.Execute(u"Create Table T(NA Char(20))"_s, dbFailOnError);
        fresh.Execute(u"Insert Into T(NA) Values('新的')"_s, dbFailOnError);
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3* dest = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &dest, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(dest, "SELECT count(*) FROM T", nullptr, nullptr, nullptr), SQLITE_OK);
    const unsigned seen = JetDataVersion(dest);
    ASSERT_EQ(sqlite3_exec(other, "INSERT INTO T(NA) VALUES('后来的')", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_FALSE(JetCopyContentInto(dest, side, &seen));
    EXPECT_EQ(Names(db), (QStringList{u"后来的"_s, u"已有"_s}));

    ASSERT_EQ(sqlite3_exec(dest, "SELECT count(*) FROM T", nullptr, nullptr, nullptr), SQLITE_OK);
    const unsigned now = JetDataVersion(dest);
    EXPECT_TRUE(JetCopyContentInto(dest, side, &now));
    EXPECT_EQ(Names(db), QStringList{u"新的"_s});
    EXPECT_TRUE(QFile::exists(path));
    // The other connection stayed on the file: it writes on, into the new content.
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO T(NA) VALUES('之后')", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(other);
    EXPECT_EQ(Names(db), (QStringList{u"之后"_s, u"新的"_s}));
    sqlite3_close_v2(dest);
    sqlite3_close_v2(other);
}

} // namespace
