/*
 * Tests how report references are split, parsed, completed and traced to files. A reference is
 * either a path into an .RWD file followed by numbers, such as 2007.RWD\5\2, or the path of a .QRX
 * or .QRS file. The first tests work on text alone and accept both kinds of slash; the last two
 * create empty files in a temporary folder and search the real file system.
 */
#include "data/VkFontHelper.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Makes the folders first, because opening a file for writing does not create them. The path needs
// a slash: without one, left(-1) returns the whole path and a folder takes the file's name. A
// failed assertion here ends Touch but not the test that called it.
void Touch(const QString& path)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(ReportPath, SplittingPaths)
{
    const struct { const char16_t* path; const char16_t* extension; const char16_t* title; const char16_t* folder; } cases[] = {
        {u"C:\\acc\\2007.rwd", u"RWD", u"2007", u"C:/acc"},
        {u"C:\\acc\\2007.rwd\\5\\2", u"", u"2", u"C:/acc/2007.rwd/5"},
        {u"/home/u/Zelquin数据/2007.rwd", u"RWD", u"2007", u"/home/u/Zelquin数据"},
        {u"a.b\\c", u"", u"c", u"a.b"},
        {u"x.qrx", u"QRX", u"x", u""},
        {u"x.", u"", u"x", u""},
        {u"C:\\", u"", u"", u""},
        {u"C:\\a\\", u"", u"", u"C:"},
        {u"D:/rep/Income.Qrx", u"QRX", u"Income", u"D:/rep"},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf16(c.path);
        EXPECT_EQ(CVkFontHelper::GetFileExtension(path), QString::fromUtf16(c.extension)) << path.toStdString();
        EXPECT_EQ(CVkFontHelper::GetFileTitleOnly(path), QString::fromUtf16(c.title)) << path.toStdString();
        EXPECT_EQ(CVkFontHelper::GetFolderOfPath(path), QString::fromUtf16(c.folder)) << path.toStdString();
    }
}

TEST(ReportPath, ParseReferences)
{
    // Kind 1 is a place in an .RWD file, 2 a .QRX file, 3 a .QRS file and -2 another extension.
    // For kind 1 the first number after the folder is split off and the rest is joined with
    // backslashes: 2007.rwd/12/3/4 gives 12 and 3\4. A lone number leaves the folder empty, a lone
    // word leaves the number 0.
    const struct { const char16_t* reference; int kind; const char16_t* folder; int number; const char16_t* sub; } cases[] = {
        {u"C:\\ACC\\2007.RWD\\5\\2\\3", 1, u"C:/ACC/2007.RWD", 5, u"2\\3"},
        {u"5\\2", 1, u"", 5, u"2"},
        {u"5", 1, u"", 5, u""},
        {u"ABC", 1, u"ABC", 0, u""},
        {u"/home/U/Books/2007.Rwd/7", 1, u"/home/U/Books/2007.Rwd", 7, u""},
        {u"/home/u/2007.rwd\\5/2\\11", 1, u"/home/u/2007.rwd", 5, u"2\\11"},
        {u"/home/u/单位/2007.rwd/12/3/4", 1, u"/home/u/单位/2007.rwd", 12, u"3\\4"},
        {u"x.QRX", 2, u"-", -1, u"-"},
        {u"/r/Income/1/y.qrs", 3, u"-", -1, u"-"},
        {u"z.txt", -2, u"-", -1, u"-"},
    };
    for (const auto& c : cases) {
        // These starting values show whether the outputs were written: for the kinds other than 1
        // they must still be there afterwards.
        QString folder = u"-"_s, sub = u"-"_s;
        std::int32_t number = -1;
        const QString reference = QString::fromUtf16(c.reference);
        EXPECT_EQ(CVkFontHelper::ParseReportPath(reference, folder, number, sub), c.kind) << reference.toStdString();
        EXPECT_EQ(folder, QString::fromUtf16(c.folder)) << reference.toStdString();
        EXPECT_EQ(number, c.number) << reference.toStdString();
        EXPECT_EQ(sub, QString::fromUtf16(c.sub)) << reference.toStdString();
    }
}

TEST(ReportPath, BuildReferences)
{
    // A numeric reference replaces as many levels at the end of the base as it has itself: on
    // 2007.RWD\5\2, 3 gives 5/3 and 4\1 gives 4/1. References that name a file of their own ignore
    // the base and just get forward slashes.
    const struct { const char16_t* reference; const char16_t* base; const char16_t* built; } cases[] = {
        {u"3", u"C:\\ACC\\2007.RWD\\5\\2", u"C:/ACC/2007.RWD/5/3"},
        {u"4\\1", u"C:\\ACC\\2007.RWD\\5\\2", u"C:/ACC/2007.RWD/4/1"},
        {u"4/1", u"C:\\ACC\\2007.RWD\\5\\2", u"C:/ACC/2007.RWD/4/1"},
        {u"C:\\ACC\\2006.RWD\\5\\2", u"C:\\ACC\\2007.RWD\\5\\2", u"C:/ACC/2006.RWD/5/2"},
        {u"3", u"C:\\ACC\\2007.RWD\\5", u"C:/ACC/2007.RWD/3"},
        {u"9", u"/home/u/2007.rwd/5/2/1", u"/home/u/2007.rwd/5/2/9"},
        {u"/d/Books/2007.rwd/5", u"/home/u/2007.rwd/1", u"/d/Books/2007.rwd/5"},
        {u"a\\b.QRS", u"/r/x.QRX", u"a/b.QRS"},
        {u"3", u"5\\2", u"5/3"},
        {u"b.QRX", u"/home/u/2007.rwd/5", u"b.QRX"},
    };
    for (const auto& c : cases) {
        QString reference = QString::fromUtf16(c.reference);
        CVkFontHelper::BuildReportPath(reference, QString::fromUtf16(c.base));
        EXPECT_EQ(reference, QString::fromUtf16(c.built)) << QString::fromUtf16(c.reference).toStdString();
    }
}

TEST(ReportPath, BuiltReferencesParseBackToTheirParts)
{
    // The last row has three numbers against the two of its base; the replacement stops at the
    // .RWD file, so the result is 2007.RWD/4/1/2 and the folder stays whole.
    const struct { const char16_t* reference; const char16_t* base; const char16_t* folder; int number; const char16_t* sub; } cases[] = {
        {u"3", u"C:\\ACC\\2007.RWD\\5\\2", u"C:/ACC/2007.RWD", 5, u"3"},
        {u"/home/u/数据/2007.rwd/5", u"/x/2007.rwd/1", u"/home/u/数据/2007.rwd", 5, u""},
        {u"/home/u/数据/2007.rwd\\5\\2\\11", u"/x/2007.rwd/1", u"/home/u/数据/2007.rwd", 5, u"2\\11"},
        {u"4\\1\\2", u"/Home/Acc/2007.RWD/5/2", u"/Home/Acc/2007.RWD", 4, u"1\\2"},
    };
    for (const auto& c : cases) {
        QString reference = QString::fromUtf16(c.reference);
        CVkFontHelper::BuildReportPath(reference, QString::fromUtf16(c.base));
        QString folder, sub;
        std::int32_t number = -1;
        ASSERT_EQ(CVkFontHelper::ParseReportPath(reference, folder, number, sub), 1) << reference.toStdString();
        EXPECT_EQ(folder, QString::fromUtf16(c.folder));
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(sub, QString::fromUtf16(c.sub));
        // Building a second time must change nothing, so callers may pass a reference that is
        // already complete.
        QString again = reference;
        CVkFontHelper::BuildReportPath(again, QString::fromUtf16(c.base));
        EXPECT_EQ(again, reference) << "a complete reference is left as it is";
    }
}

TEST(ReportPath, OwnerReportFileOnACaseSensitiveFileSystem)
{
    TempDir dir;
    const QString root = dir.path();
    Touch(root + u"/rep/Income.qrx"_s);
    Touch(root + u"/rep/Income/1/2.QRS"_s);
    Touch(root + u"/rep/income.QRX"_s); // another report: the title's case counts

    // The owner is found by going up the folders and looking beside each for a .QRX file of the
    // same title. Folder Income matches Income.qrx: the extension may be in either case, the title
    // may not.
    EXPECT_EQ(CVkFontHelper::IsReportFilePath(root + u"/rep/Income/1/2.QRS"_s), root + u"/rep/Income.qrx"_s);
    EXPECT_EQ(CVkFontHelper::IsReportFilePath(root + u"\\rep\\Income\\1\\2.QRS"_s), root + u"/rep/Income.qrx"_s);

    Touch(root + u"/rep/Income/1.QrX"_s); // the innermost level is tried first
    EXPECT_EQ(CVkFontHelper::IsReportFilePath(root + u"/rep/Income/1/2.QRS"_s), root + u"/rep/Income/1.QrX"_s);

    Touch(root + u"/other/Cost/3.QRS"_s);
    // There is no Cost.qrx beside the folder Cost, and a bare file name has no folders to climb,
    // so both give an empty path.
    EXPECT_EQ(CVkFontHelper::IsReportFilePath(root + u"/other/Cost/3.QRS"_s), QString());
    EXPECT_EQ(CVkFontHelper::IsReportFilePath(u"3.QRS"_s), QString());
}

TEST(ReportPath, SubtableFilesAndFolderWalk)
{
    TempDir dir;
    const QString root = dir.path();
    Touch(root + u"/rep/Income.QRX"_s);
    Touch(root + u"/rep/Cost.QRX"_s);
    Touch(root + u"/rep/Income/1/2.qrs"_s);
    QDir().mkpath(root + u"/rep/Cost/empty/deeper"_s);

    // The subtables of a report lie in the folder named after it. Income has a .qrs file two
    // levels down, while Cost has nothing but empty folders.
    EXPECT_TRUE(CVkFontHelper::ListSubtableFiles(root + u"/rep/Income.QRX"_s));
    EXPECT_FALSE(CVkFontHelper::ListSubtableFiles(root + u"/rep/Cost.QRX"_s));

    // The second argument works both ways: it carries the starting folder in and the path of the
    // file found out. The closing slash must not be doubled in the result, and the pattern matches
    // 2.qrs despite the case.
    QString folder = root + u"/rep/"_s;
    EXPECT_TRUE(CVkFontHelper::WalkFolder(u"*.QRS"_s, folder));
    EXPECT_EQ(folder, root + u"/rep/Income/1/2.qrs"_s);

    folder = root + u"/rep/Cost"_s;
    EXPECT_FALSE(CVkFontHelper::WalkFolder(u"*.QRS"_s, folder));
    // These patterns hold a separator, a blank or another refused character. They are turned down
    // with the folder argument left as it was, although root does contain a .qrs file.
    for (const QString& refused : {u"*.Q;RS"_s, u"a b"_s, u"#*"_s, u"%*"_s, u"x/y"_s, u"x\\y"_s}) {
        folder = root;
        EXPECT_FALSE(CVkFontHelper::WalkFolder(refused, folder)) << refused.toStdString();
        EXPECT_EQ(folder, root);
    }

    // A link back up the tree does not make the walk endless.
    ASSERT_TRUE(QFile::link(root + u"/rep"_s, root + u"/rep/Cost/empty/loop"_s));
    // The link leads to rep, which holds Income/1/2.qrs, so a false result also shows that the
    // walk does not go through links.
    folder = root + u"/rep/Cost"_s;
    EXPECT_FALSE(CVkFontHelper::WalkFolder(u"*.QRS"_s, folder));
}

} // namespace
