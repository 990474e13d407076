/*
 * Writes a file type registration into a temporary folder and reads the files back as text or
 * images, then checks the quoting of program paths through a table of cases. The fixture fills one
 * set of registration details and names the four expected files by paths relative to the folder.
 * WriteFileTypeRegistration returns the files it wrote in that call, so its list shows both the
 * order of writing and what was skipped.
 */
#include "app/FileTypes.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class FileTypesTest : public ::testing::Test {
protected:
    FileTypesTest()
    {
        info.programPath = u"/opt/zelquin/bin/zelquin"_s;
        info.dataFileExt = u"rwd"_s;
        info.dataFileDesc = u"Zelquin财务数据文件"_s;
        info.internalName = u"Vkrw"_s;
        info.productName = u"Zelquin财务软件"_s;
    }
    // A file that can't be opened reads as an empty string, so a missing file shows up as a failed
    // contains check.
    QString read(const QString& relative)
    {
        QFile file(dir.file(relative));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TempDir dir;
    FileTypeRegistration info;
    const QString mime = u"mime/packages/zirurad-vkrw.xml"_s;
    const QString dataIcon = u"icons/hicolor/48x48/mimetypes/application-x-rwdfile.png"_s;
    const QString logIcon = u"icons/hicolor/48x48/mimetypes/application-x-vlgfile.png"_s;
    const QString desktop = u"applications/zirurad-vkrw.desktop"_s;
};

TEST_F(FileTypesTest, WritesTheTypesTheirIconsAndTheDesktopEntry)
{
    const QStringList written = WriteFileTypeRegistration(dir.path(), info);
    // The order counts here: types, data icon, log icon, then the desktop entry last. The
    // blocked-folder test relies on it.
    EXPECT_EQ(written, (QStringList{dir.file(mime), dir.file(dataIcon), dir.file(logIcon), dir.file(desktop)}));

    const QString types = read(mime);
    EXPECT_TRUE(types.contains(u"<mime-type type=\"application/x-rwdfile\">\n"
                               u"    <comment>Zelquin财务数据文件</comment>\n"
                               u"    <icon name=\"application-x-rwdfile\"/>\n"
                               u"    <glob pattern=\"*.rwd\"/>"_s));
    EXPECT_TRUE(types.contains(u"<mime-type type=\"application/x-vlgfile\">\n"
                               u"    <comment>Zelquin日志文件</comment>\n"
                               u"    <icon name=\"application-x-vlgfile\"/>\n"
                               u"    <glob pattern=\"*.vlg\"/>"_s));

    const QStringList entry = read(desktop).split(u'\n');
    EXPECT_TRUE(entry.contains(u"Exec=\"/opt/zelquin/bin/zelquin\" %f"_s));
    EXPECT_TRUE(entry.contains(u"MimeType=application/x-rwdfile;"_s));  // log files are not opened
    EXPECT_TRUE(entry.contains(u"Name=Zelquin财务软件"_s));

    for (const QString& icon : {dataIcon, logIcon}) {
        const QImage image(dir.file(icon));
        EXPECT_EQ(image.size(), QSize(48, 48)) << icon.toStdString();
    }
}

TEST_F(FileTypesTest, RewritesOnlyWhatChanged)
{
    WriteFileTypeRegistration(dir.path(), info);
    // The details are the same and the files are already there, so the second call writes nothing
    // and returns an empty list.
    EXPECT_TRUE(WriteFileTypeRegistration(dir.path(), info).isEmpty());
    info.programPath = u"/usr/bin/zelquin"_s;
    // Of the four files, the desktop entry alone holds the program path, so a changed path
    // rewrites that one.
    EXPECT_EQ(WriteFileTypeRegistration(dir.path(), info), QStringList{dir.file(desktop)});
    EXPECT_TRUE(read(desktop).contains(u"Exec=\"/usr/bin/zelquin\" %f"_s));
}

TEST_F(FileTypesTest, StopsQuietlyAtTheFirstFileThatCannotBeWritten)
{
    QFile blocker(dir.file(u"applications"_s));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The types file and the two icons are written before the blocked desktop entry is reached,
    // which gives 3.
    EXPECT_EQ(WriteFileTypeRegistration(dir.path(), info).size(), 3);
    EXPECT_FALSE(QFile::exists(dir.file(desktop)));

    TempDir other;
    QFile first(other.file(u"mime"_s));
    ASSERT_TRUE(first.open(QIODevice::WriteOnly));
    first.close();
    // Here the very first folder is blocked, so writing ends before the icons folder is made.
    EXPECT_TRUE(WriteFileTypeRegistration(other.path(), info).isEmpty());
    EXPECT_FALSE(QDir(other.file(u"icons"_s)).exists());
}

TEST(DesktopExecLineTest, ReservedCharactersAreEscaped)
{
    // A quote, dollar sign or backtick gets two backslashes in front, and a backslash becomes
    // four, because the value is escaped once for the quoted argument and again for the desktop
    // file's string. A percent sign is doubled, since a single one starts a field code such as the
    // closing %f. Spaces and Chinese characters need only the surrounding quotes.
    const struct {
        const char16_t* path;
        const char16_t* exec;
    } cases[] = {
        {u"/opt/zelquin", u"\"/opt/zelquin\" %f"},
        {u"/home/张三/程序 目录/zelquin", u"\"/home/张三/程序 目录/zelquin\" %f"},
        {u"/a\"b", u"\"/a\\\\\"b\" %f"},
        {u"/a$b`c", u"\"/a\\\\$b\\\\`c\" %f"},
        {u"/a\\b", u"\"/a\\\\\\\\b\" %f"},
        {u"/100%/x", u"\"/100%%/x\" %f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecLine(QString::fromUtf16(c.path)), QString::fromUtf16(c.exec));
}

} // namespace
