#include "platform/FileWrite.h"

#include "support/OtherProcess.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// What the folder holds besides the disk's own filler.
QStringList Entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(u".filler"_s);
    return names;
}

// A file bigger than the room left, written in pieces as the archives write: every way the
// disk can refuse it leaves the old file whole under the name, nothing else in the folder,
// and the reason told. Run on a mounted disk where the test may, and always on the injected one.
TEST(WholeFileWriter, AFullDiskFailsTheSaveAndKeepsTheOldFile)
{
    const QByteArray content = QByteArray(100000, 'a') + QByteArray(60000, 'b');
    const struct {
        const char* name;
        qint64 room;  // after the old file
    } cases[] = {
        {"no room at all", 0},
        {"room for part of the file", 36864},
    };
    for (const bool mount : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mount ? ", disk mounted where possible" : ", injected"));
            TempDir dir;
            SmallDisk disk(dir.file(u"small"_s), 512 * 1024, mount);
            const QString target = disk.Folder() + u"/report.qrx"_s;
            WriteAll(target, "the old file");
            disk.Fill(c.room);

            WholeFileWriter out(target);
            ASSERT_TRUE(out.Begin()) << out.Reason().toStdString();
            for (qsizetype at = 0; at < content.size(); at += 1000)
                out.Write(content.mid(at, 1000));
            EXPECT_FALSE(out.Commit());
            EXPECT_TRUE(out.Failed());
            EXPECT_EQ(out.Reason(), u"磁盘已满"_s);
            EXPECT_EQ(out.Failure(), u"文件："_s + target + u"\n原因：磁盘已满"_s);
            disk.Unfill();
            EXPECT_EQ(ReadAll(target), QByteArray("the old file"));
            EXPECT_EQ(Entries(disk.Folder()), QStringList{u"report.qrx"_s});

            // With room again the same file goes in whole.
            WholeFileWriter again(target);
            ASSERT_TRUE(again.Begin());
            EXPECT_TRUE(again.Write(content));
            EXPECT_TRUE(again.Commit()) << again.Reason().toStdString();
            EXPECT_TRUE(ReadAll(target) == content);
        }
    }
}

TEST(WholeFileWriter, ASyncOrWriteTheSystemRefusesIsTheFailureItIs)
{
    const struct {
        const char* name;
        WriteFault fault;
        const char16_t* reason;
    } cases[] = {
        {"the sync fails", {1 << 20, 0, EIO}, u"磁盘读写出错"},
        {"over the quota", {10, EDQUOT, 0}, u"超出了磁盘配额"},
        {"a read-only disk", {0, EROFS, 0}, u"磁盘只读"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString target = dir.file(u"Format.int"_s);
        WriteAll(target, "old");
        WholeFileWriter out(target);
        ASSERT_TRUE(out.Begin());
        SetWriteFault(c.fault);
        out.Write(QByteArray(100, 'x'));
        const bool committed = out.Commit();
        SetWriteFault(std::nullopt);
        EXPECT_FALSE(committed);
        EXPECT_EQ(out.Reason(), QString::fromUtf16(c.reason));
        EXPECT_EQ(ReadAll(target), QByteArray("old"));
        EXPECT_EQ(Entries(dir.path()), QStringList{u"Format.int"_s});
    }
}

TEST(WholeFileWriter, ANameThatCannotTakeAFileIsRefusedAtTheStart)
{
    TempDir dir;
    QDir().mkpath(dir.file(u"a folder.bak"_s));
    const struct {
        QString target;
        const char16_t* reason;
    } cases[] = {
        {dir.file(u"a folder.bak"_s), u"这是一个文件夹"},
        {dir.file(u"no/such/folder/x.bak"_s), u"文件或文件夹不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        WholeFileWriter out(c.target);
        EXPECT_FALSE(out.Begin());
        EXPECT_EQ(out.Reason(), QString::fromUtf16(c.reason));
        EXPECT_FALSE(out.Commit());
    }
    EXPECT_TRUE(QFileInfo(dir.file(u"a folder.bak"_s)).isDir());
}

TEST(WholeFileWriter, AReplacedFileKeepsItsModeAndANewOneGetsTheUsual)
{
    TempDir dir;
    const QString kept = dir.file(u"kept"_s);
    WriteAll(kept, "old");
    ASSERT_TRUE(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString fresh = dir.file(u"fresh"_s);
    for (const QString& path : {kept, fresh}) {
        WholeFileWriter out(path);
        ASSERT_TRUE(out.Begin());
        EXPECT_TRUE(out.Write("new"));
        ASSERT_TRUE(out.Commit());
        EXPECT_EQ(ReadAll(path), QByteArray("new"));
    }
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666u & ~mask);
}

TEST(WholeFileWriter, AFileAbandonedLeavesNothingBehind)
{
    TempDir dir;
    const QString target = dir.file(u"set.bak"_s);
    {
        WholeFileWriter out(target);
        ASSERT_TRUE(out.Begin());
        out.Write("half");
    }
    WholeFileWriter cancelled(target);
    ASSERT_TRUE(cancelled.Begin());
    cancelled.Write("half");
    cancelled.Cancel();
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
}

// The other side: a save of its file begun and part-written (more than the writer gathers
// before handing it to the system), kept until it is killed or told to quit.
TEST(WholeFileWriterChild, DISABLED_Run)
{
    const QString path = other_process::ChildPath();
    if (path.isEmpty())
        GTEST_SKIP() << "run by WholeFileWriter tests";
    WholeFileWriter out(path);
    ASSERT_TRUE(out.Begin());
    ASSERT_TRUE(out.Write(QByteArray(200000, 'x')));
    other_process::SayReady(path);
    ASSERT_TRUE(other_process::WaitToQuit(path));
}

// A save killed half-way leaves its part-written file beside the target; the next save of that
// file removes it. A save still running in another process keeps its own, and names the
// writer never makes stay, however alike.
TEST(WholeFileWriter, WhatAKilledSaveLeftGoesWithTheNextSaveOfTheFile)
{
    TempDir dir;
    const QString target = dir.file(u"余额.txt"_s);
    WriteAll(target, "the old file");
    const QStringList others{u"余额.txt.backup"_s, u"余额.txt.vkPart"_s, u"余额.txt.vkPartx-1"_s, u"其他.txt.vkPart1-abcdef"_s};
    for (const QString& name : others)
        WriteAll(dir.file(name), "not the writer's");
    // What the folder holds but the named files and the children's signals.
    const auto temporaries = [&] {
        QStringList names = Entries(dir.path());
        names.removeAll(u"余额.txt"_s);
        for (const QString& name : others)
            names.removeAll(name);
        names.removeIf([](const QString& name) { return name.endsWith(u".ready"_s) || name.endsWith(u".quit"_s); });
        return names;
    };
    {
        other_process::Child killed(target, "", "WholeFileWriterChild.DISABLED_Run");
        ASSERT_TRUE(killed.ready());
        killed.kill();
    }
    const QStringList leftByKilled = temporaries();
    ASSERT_EQ(leftByKilled.size(), 1) << leftByKilled.join(u' ').toStdString();
    EXPECT_GE(QFileInfo(dir.file(leftByKilled[0])).size(), 65536);

    other_process::Child running(target, "", "WholeFileWriterChild.DISABLED_Run");
    ASSERT_TRUE(running.ready());
    QStringList runningOwn = temporaries();
    runningOwn.removeAll(leftByKilled[0]);
    ASSERT_EQ(runningOwn.size(), 1);

    WholeFileWriter out(target);
    ASSERT_TRUE(out.Begin());
    out.Write("the new file");
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(ReadAll(target), QByteArray("the new file"));
    EXPECT_EQ(temporaries(), runningOwn);
    for (const QString& name : others)
        EXPECT_EQ(ReadAll(dir.file(name)), QByteArray("not the writer's")) << name.toStdString();
    running.quit();
    EXPECT_TRUE(temporaries().isEmpty());
}

// A FIFO, a folder or a missing file is refused at once, naming why; only a plain file opens.
TEST(OpenPlainFileForReading, OnlyAPlainFileOpens)
{
    TempDir dir;
    const QString fifo = dir.file(u"fifo_rwd.bak"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString plain = dir.file(u"plain_rwd.bak"_s);
    WriteAll(plain, "set");
    const struct {
        QString path;
        bool opens;
        const char16_t* reason;
    } cases[] = {
        {fifo, false, u"不是普通文件"},
        {dir.path(), false, u"这是一个文件夹"},
        {dir.file(u"missing"_s), false, u"文件或文件夹不存在"},
        {plain, true, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QFile file;
        QString reason;
        EXPECT_EQ(OpenPlainFileForReading(file, c.path, &reason), c.opens);
        EXPECT_EQ(reason, QString::fromUtf16(c.reason));
        if (c.opens) {
            EXPECT_EQ(file.readAll(), QByteArray("set"));
        }
    }
}

} // namespace
