/*
 * Checks how CVkPath judges and splits a path, words its status and creates folders. The
 * constructor parses the text and leaves a status in m_nStatus beside the parts; the folder calls
 * set that status anew, and GetStatusText turns it into a message. In these tests 1 means usable,
 * 0 empty, 2 an existing file, 4 a drive or share, 5 a server without a share, -1 a malformed name
 * and -21 a folder that could not be made.
 */
#include "data/VkPath.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(VkPath, StatusOfPaths)
{
    const QString existing = QDir::tempPath();
    // A colon passes as a drive mark but not inside a name: C:\Data gives 4, /home/a:b gives -1.
    const struct { QString path; int status; } cases[] = {
        {QString(), 0},
        {u"/tmp/a?b"_s, -1},
        {u"a*b"_s, -1},
        {u"a|b"_s, -1},
        {u"a\"b"_s, -1},
        {u"C:\\Data\\2007.rwd"_s, 4},
        {u"\\\\server"_s, 5},
        {u"//server"_s, 5},
        {u"//server/share/a"_s, 4},
        {u"///server"_s, -1},
        {u"abc/def"_s, 1},
        {u"abc\\def"_s, 1},
        {existing + u"/x/2007.rwd"_s, 1},
        {u".config/zelquin"_s, 1},
        {u"."_s, 1},
        {u".."_s, 1},
        {u"../a"_s, 1},
        {u"/home/a:b"_s, -1},
    };
    for (const auto& c : cases) {
        CVkPath path(c.path);
        EXPECT_EQ(path.m_nStatus, c.status) << c.path.toStdString();
        // Both kinds of slash separate levels, yet the stored path name keeps the text as given.
        EXPECT_EQ(path.m_strPathName, c.path);
    }
}

TEST(VkPath, PartsOfAPath)
{
    CVkPath file(u"/srv/acc/2007.rwd"_s);
    EXPECT_EQ(file.m_strTitle, u"2007"_s);
    EXPECT_EQ(file.m_strExtension, u"rwd"_s);
    EXPECT_TRUE(file.m_strDrive.isEmpty());

    CVkPath relative(u"abc\\def"_s);
    EXPECT_EQ(relative.m_strTitle, u"def"_s);
    EXPECT_TRUE(relative.m_strExtension.isEmpty());
    QString root, rest;
    // A relative path gets the root ./ and a rest written with forward slashes.
    relative.Parse(u"abc\\def"_s, root, rest);
    EXPECT_EQ(root, u"./"_s);
    EXPECT_EQ(rest, u"abc/def"_s);

    // The extension belongs to the last level only.
    CVkPath dotted(u"a.b/c"_s);
    EXPECT_EQ(dotted.m_strTitle, u"c"_s);
    EXPECT_TRUE(dotted.m_strExtension.isEmpty());

    CVkPath drive(u"C:\\Data\\2007.rwd"_s);
    EXPECT_EQ(drive.m_strDrive, u"C"_s);

    CVkPath share(u"//server/share/a"_s);
    EXPECT_EQ(share.m_strServer, u"server"_s);
    EXPECT_EQ(share.m_strDrive, u"share"_s);
}

TEST(VkPath, StatusTexts)
{
    const struct { QString path; int status; const char16_t* text; } cases[] = {
        {QString(), 0, u"文件名为空！"},
        {u"a/b"_s, 1, u"文件名正确！"},
        {u"C:\\x"_s, 4, u"文件名中含有无效驱动器名！"},
        {u"//server"_s, 5, u"文件名无驱动器名！"},
        {u"a<b"_s, -1, u"文件名不能包含以下字母！\n\n\t/?*\\|<>\""},
    };
    for (const auto& c : cases) {
        CVkPath path(c.path);
        QString text;
        EXPECT_EQ(path.GetStatusText(text), c.status);
        EXPECT_EQ(text, QString::fromUtf16(c.text));
    }
    CVkPath path;
    // Set by hand: the message depends on this member, not on the path, which is empty here.
    path.m_nStatus = -21;
    QString text;
    EXPECT_EQ(path.GetStatusText(text), -21);
    EXPECT_EQ(text, u"创建文件夹失败！"_s);
    // The text still holds the previous message, so an unknown status must clear it.
    path.m_nStatus = 99;
    EXPECT_EQ(path.GetStatusText(text), 99);
    EXPECT_TRUE(text.isEmpty());
}

TEST(VkPath, CheckFolderExistsTellsFilesFromFolders)
{
    TempDir dir;
    QFile file(dir.file(u"2007.rwd"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    CVkPath folder(dir.path());
    folder.CheckFolderExists();
    EXPECT_EQ(folder.m_nStatus, 1);

    CVkPath existing(dir.file(u"2007.rwd"_s));
    existing.CheckFolderExists();
    EXPECT_EQ(existing.m_nStatus, 2);

    // A missing path gives the same 1 as a folder, so 1 does not prove that anything exists.
    CVkPath missing(dir.file(u"2008.rwd"_s));
    missing.CheckFolderExists();
    EXPECT_EQ(missing.m_nStatus, 1);
}

TEST(VkPath, CreateFolderMakesEveryMissingLevel)
{
    TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"x"_s));
    // The level x exists already and the two below it do not. The backslashes must become folder
    // levels, not parts of one name.
    const QString target = dir.path() + u"\\x\\y\\账套"_s;
    CVkPath path(target);
    path.CreateFolder(target);
    EXPECT_EQ(path.m_nStatus, 1);
    EXPECT_TRUE(QDir(dir.file(u"x/y/账套"_s)).exists());

    // A file in the way of a level.
    QFile blocker(dir.file(u"file"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString blocked = dir.file(u"file/sub"_s);
    CVkPath failing(blocked);
    failing.CreateFolder(blocked);
    EXPECT_EQ(failing.m_nStatus, -21);

    // A path that names an existing file is not a folder to create.
    CVkPath isFile(dir.file(u"file"_s));
    isFile.CreateFolder(dir.file(u"file"_s));
    EXPECT_EQ(isFile.m_nStatus, 2);

    // The name is malformed, so the status stays -1 and does not become -21.
    CVkPath bad(u"a?b"_s);
    bad.CreateFolder(u"a?b"_s);
    EXPECT_EQ(bad.m_nStatus, -1);
}

TEST(VkPath, DataRootIsInTheHomeFolder)
{
    EXPECT_EQ(GetDataRootFolder(), QDir::homePath() + u"/Zelquin数据/"_s);
}

} // namespace
