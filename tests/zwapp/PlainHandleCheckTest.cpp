// No source opens, copies or renames a year file through a plain handle of the program while
// a connection of the engine's may hold it: the close of any descriptor of a file drops every
// lock the process holds on it, the engine's among them (another program's commits then went
// into a file about to be put aside), and a rename leaves other programs' connections on the
// file renamed away. A year file is read and written only by the engine (platform/db/
// JetFileCopy.h). Every place below that opens a file otherwise is named, with the files it
// opens; a new one fails here until it is looked at and added.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// What opens a file with a plain handle, copies one through such a handle, or renames one.
const QRegularExpression kPlainUse(
    uR"(OpenPlainFileForReading\(|\.open\((QIODevice|fd)|QFile::copy|[^\w]::open\(|\bfopen\(|fstream|CopyFileWhole\(|CopyFileComplete\(|rename\(|create_hard_link|PutFileInPlace\(|QSaveFile)"_s);

struct Exception {
    const char* file;  // under src/
    const char* text;  // what the line does, as it reads
    const char* why;
};

const Exception kExceptions[] = {
    {"platform/FileWrite.h", "", "declares the plain writer and reader"},
    {"platform/FileWrite.cpp", "",
     "the writer's own temporary files and their folder, /proc/self/status, and OpenPlainFileForReading, which "
     "refuses a file a connection of the program has open (JetFileInUseHere) and never closes a descriptor on one"},
    {"admin/VkBackupDlg.cpp", "OpenPlainFileForReading(file, path, &why)",
     "reads the head of a backup set the restore lists (a set, never a live year file)"},
    {"ui/VkDib.cpp", "OpenPlainFileForReading(file, path)",
     "reads a picture chosen as the background (a bitmap, never a year file)"},
    {"platform/db/JetDb.cpp", "O_WRONLY | O_CREAT | O_EXCL",
     "Create claims a new name and closes it before the engine opens the file"},
    {"platform/db/JetFileCopy.cpp", "O_WRONLY | O_CREAT | O_EXCL",
     "makes the new, empty file a copy goes into, before the engine opens it"},
    {"platform/db/JetFileCopy.cpp", "PutFileInPlace(temporary, to",
     "the finished copy, which the engine has closed, takes the copy's name (never a year file's)"},
    {"platform/db/JetFileHold.cpp", "::open(native.constData()",
     "the layer's own descriptor for its open-file-description locks, closed only once no descriptor of the "
     "engine's is open on the file (JetCloseDescriptor)"},
    {"admin/VkFileSwap.h", "bool CopyFileComplete(", "declares CopyFileComplete, for files that are no database"},
    {"admin/VkFileSwap.cpp", "CopyFileComplete(const QString& from", "CopyFileComplete, for files that are no database"},
    {"admin/VkFileSwap.cpp", "return CopyFileWhole(from, to, failure)", "the same"},
    {"admin/VkBackupDlg.cpp", "CopyFileComplete(m_strWorkFile, m_strFileName", "拷贝 copies the set 卸出 wrote"},
    {"admin/VkMDBBak.cpp", "OpenPlainFileForReading(file, fileName", "backup sets"},
    {"admin/VkNewAccountSetDlg.cpp", "file.open(QIODevice::ReadOnly)", "the system's table of mounted volumes"},
    {"admin/VkNewYearFileDlg.cpp", "QFile::rename(buildPath, finalPath)",
     "the new year file, built under a hidden name of this run and closed, takes a name no file holds"},
    {"app/FileTypes.cpp", ".open(QIODevice", "the desktop's file-type descriptions"},
    {"app/StandardInterface.cpp", ".open(QIODevice::ReadOnly)", "the interface's text files"},
    {"app/StandardInterface.cpp", "std::rename(", "the export folder's files"},
    {"app/VkMainFrm.cpp", "CopyFileComplete(source, target", "the background picture"},
    {"data/TextFile.cpp", "file.open(QIODevice::ReadOnly)", "text files"},
    {"report/VkbbFile.cpp", "file.open(QIODevice::ReadOnly)", "report files"},
    {"split/CkDataFile.cpp", "PutFileInPlace(", "the 报出数据 file, built whole and closed, takes the export's name"},
    {"ui/VkDib.cpp", "file.open(QIODevice::ReadOnly)", "pictures"},
    {"ui/VkDlg.cpp", "CopyFileWhole(chosen, target", "the background picture"},
};

TEST(PlainHandleCheck, NoSourceOpensAYearFileWithAPlainHandle)
{
    const QString root = QStringLiteral(ZQ_SOURCE_DIR);
    QStringList found;
    for (QDirIterator it(root, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString relative = path.mid(root.size() + 1);
        int number = 0;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            ++number;
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(u"//"_s) || !kPlainUse.match(line).hasMatch())
                continue;
            const auto named = std::ranges::find_if(kExceptions, [&](const Exception& e) {
                return relative == QLatin1String(e.file) && line.contains(QString::fromUtf8(e.text));
            });
            if (named != std::end(kExceptions))
                found << QString::fromUtf8(named->file) + u'|' + QString::fromUtf8(named->text);
            EXPECT_NE(named, std::end(kExceptions)) << relative.toStdString() << ':' << number << ": " << line.toStdString()
                               << "\n  opens, copies or renames a file with a plain handle: a year file only "
                                  "through the engine (platform/db/JetFileCopy.h); else name it here";
        }
    }
    // The list stays true: a place that no longer opens a file leaves it.
    for (const Exception& e : kExceptions)
        EXPECT_TRUE(found.contains(QString::fromUtf8(e.file) + u'|' + QString::fromUtf8(e.text)))
            << e.file << " \"" << e.text << "\" (" << e.why << ") no longer does";
}

} // namespace
