/*
 * Checks CVkTextFile against real files in a temporary folder. Text given to WriteText must reach
 * the disk as GB18030 with CR LF line ends, but only when Close or the destructor puts it in
 * place; until then the target holds its old bytes. ReadToken then takes files apart by
 * delimiters. The two byte helpers use QFile directly, so an encoding error cannot cancel out
 * between writing and reading.
 */
#include "data/TextFile.h"

#include "platform/TextCodec.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The marker text keeps a file that cannot be opened apart from one that is merely empty.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // In a helper this assertion leaves only the helper; the calling test is marked failed but
    // runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(TextFile, WritesGb18030WithCrLf)
{
    TempDir dir;
    const QString path = dir.file(u"科目.txt"_s);
    CVkTextFile file;
    ASSERT_TRUE(file.OpenWrite(path));
    WriteText(file, u"1001\t现金"_s, u"\n"_s);
    // The line feed inside the text becomes CR LF just like the terminator, so two calls give
    // three lines.
    WriteText(file, u"1002\n银行"_s, u"\n"_s);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), ToGb18030(u"1001\t现金\r\n1002\r\n银行\r\n"_s));
}

TEST(TextFile, ReplacesTheFileOnlyWhenClosed)
{
    TempDir dir;
    const QString path = dir.file(u"out.txt"_s);
    WriteBytes(path, "old");
    {
        CVkTextFile file;
        ASSERT_TRUE(file.OpenWrite(path));
        WriteText(file, u"new"_s, QString());
        EXPECT_EQ(ReadBytes(path), QByteArray("old"));
    } // closing at the end of the scope puts the content in place
    EXPECT_EQ(ReadBytes(path), QByteArray("new"));

    CVkTextFile nowhere;
    EXPECT_FALSE(nowhere.OpenWrite(dir.file(u"no/such/folder.txt"_s)));
    EXPECT_FALSE(nowhere.OpenRead(dir.file(u"missing.txt"_s)));
}

// An exchange file the disk cannot take whole: Close fails with the system's reason and the
// file keeps what it held.
TEST(TextFile, AFileTheDiskCannotTakeFailsAtCloseWithTheReason)
{
    for (const bool mount : {true, false}) {
        SCOPED_TRACE(mount ? "mounted where possible" : "injected");
        TempDir dir;
        SmallDisk disk(dir.file(u"small"_s), 256 * 1024, mount);
        const QString path = disk.Folder() + u"/凭证.txt"_s;
        WriteBytes(path, "old");
        disk.Fill(4096);
        CVkTextFile file;
        ASSERT_TRUE(file.OpenWrite(path));
        // Each line takes 24 bytes of GB18030 plus CR LF, about 52,000 bytes in all.
        for (int i = 0; i < 2000; ++i)
            WriteText(file, u"20070110\t记\t1\t现金日记账"_s, u"\n"_s);
        const bool closed = file.Close();
        disk.Unfill();
        EXPECT_FALSE(closed);
        EXPECT_EQ(file.Reason(), u"磁盘已满"_s);
        EXPECT_EQ(file.Failure(), u"文件："_s + path + u"\n原因：磁盘已满"_s);
        EXPECT_EQ(ReadBytes(path), QByteArray("old"));
    }
}

TEST(TextFile, ReadTokenSkipsDelimiterRuns)
{
    TempDir dir;
    const QString path = dir.file(u"in.txt"_s);
    WriteBytes(path, ";;ab;c");
    CVkTextFile file;
    ASSERT_TRUE(file.OpenRead(path));
    QString token;
    // The result says whether the end was reached: "ab" stops at a delimiter, "c" at the end of
    // the file.
    EXPECT_FALSE(ReadToken(file, token, u";"_s));
    EXPECT_EQ(token, u"ab"_s);
    EXPECT_TRUE(ReadToken(file, token, u";"_s));
    EXPECT_EQ(token, u"c"_s);
    EXPECT_TRUE(ReadToken(file, token, u";"_s));
    EXPECT_TRUE(token.isEmpty());
}

TEST(TextFile, ReadsLinesOfAnExchangeFile)
{
    TempDir dir;
    const QString path = dir.file(u"in.txt"_s);
    WriteBytes(path, ToGb18030(u"[帐套]\r\n\r\n单位=测试\r\n末行"_s));
    CVkTextFile file;
    ASSERT_TRUE(file.OpenRead(path));
    QStringList lines;
    QString token;
    bool end = false;
    while (!end) {
        // The last token arrives together with the end flag, so it must be stored before the loop
        // tests the flag.
        end = ReadToken(file, token, u"\n\r"_s);
        if (!token.isEmpty())
            lines << token;
    }
    EXPECT_EQ(lines, (QStringList{u"[帐套]"_s, u"单位=测试"_s, u"末行"_s}));

    // Without delimiters the token is the whole rest, CR LF read as LF.
    ASSERT_TRUE(file.OpenRead(path));
    EXPECT_TRUE(ReadToken(file, token, QString()));
    EXPECT_EQ(token, u"[帐套]\n\n单位=测试\n末行"_s);
}

} // namespace
