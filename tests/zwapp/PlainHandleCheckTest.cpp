// No source opens, copies or renames a file through a plain handle of the program except
// through the one writer and reader (platform/FileWrite.h), which refuse a year file in use:
// the close of any descriptor of a file drops every lock the process holds on it, the engine's
// among them (another program's commits then went into a file about to be put aside), a rename
// leaves other programs' connections on the file renamed away, and a save over the year turns
// it into something else. A year file is read and written only by the engine (platform/db/
// JetFileCopy.h). Every other call is judged by what it can open: its first argument, named
// below with the file it stands in; a new one fails here until it is looked at and added.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// What opens a file with a plain handle (a QFile named by a path, a system open), copies one
// through such a handle, or renames one. The writer's and the reader's own calls
// (OpenPlainFileForReading, ReadWholeFile, WholeFileWriter, CopyFileWhole, PutFileInPlace,
// PartFile) pass the rule and are not plain.
const QRegularExpression kPlainUse(
    uR"((\bQFile(\s+\w+)?|\bsetFileName|[^\w]::open|\bfopen|\bfreopen|\bopenat|fstream\s*\w*|QFile::copy|QFile::link|QFile::rename|[^\w]rename|create_hard_link|copy_file|QSaveFile\s*\w*)\()"_s);

// The first argument of the call that begins at `open` (just past its "(") in `text`.
QString FirstArgument(const QString& text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'(')
            ++depth;
        else if (c == u')' && depth-- == 0)
            return text.mid(open, i - open).trimmed();
        else if (c == u',' && depth == 0)
            return text.mid(open, i - open).trimmed();
    }
    return text.mid(open).trimmed();
}

struct Exception {
    const char* file;    // under src/ or tools/
    const char* opens;   // the call's first argument: what it opens
    const char* why;
};

// The writer and the reader themselves: the rule, their temporary files and their folder.
const char* const kRuleFiles[] = {"src/platform/FileWrite.cpp"};

const Exception kExceptions[] = {
    {"src/platform/db/JetDb.cpp", "native.constData()",
     "Create claims a new name (O_EXCL) and closes it before the engine opens the file"},
    {"src/platform/db/JetFileCopy.cpp", "QFile::encodeName(name).constData()",
     "makes the new, empty file of a name of its own (O_EXCL) a copy goes into, before the engine opens it"},
    {"src/platform/db/JetFileHold.cpp", "native.constData()",
     "the layer's own descriptor for its open-file-description locks, closed only once no descriptor of the "
     "engine's is open on the file (JetCloseDescriptor)"},
    {"src/platform/db/JetFileHold.cpp", "QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData()",
     "JetFileUseOf: a descriptor that only asks whether another process has the file open, closed the layer's way"},
    {"src/app/StandardInterface.cpp", "QFile::encodeName(dir.filePath(name)).constData()",
     "a killed export's files, in its own stage folder, take the names of the set in the folder chosen"},
    {"src/app/StandardInterface.cpp", "QFile::encodeName(from).constData()",
     "the export's files and the older set's move between its own stage and the folder chosen, by the set's names"},
};

TEST(PlainHandleCheck, NoSourceOpensAFileWithAPlainHandleOutsideTheWriter)
{
    // The checkout: src/ and tools/ beside it.
    const QString root = QDir(QStringLiteral(ZQ_SOURCE_DIR "/..")).canonicalPath();
    QStringList found;
    QStringList read;
    for (const QString& top : {u"src"_s, u"tools"_s}) {
        for (QDirIterator it(root + u'/' + top, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            read << relative;
            if (std::ranges::any_of(kRuleFiles, [&](const char* f) { return relative == QLatin1String(f); }))
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            int number = 0;
            for (const QByteArray& raw : file.readAll().split('\n')) {
                ++number;
                const QString line = QString::fromUtf8(raw).trimmed();
                if (line.startsWith(u"//"_s))
                    continue;
                for (auto match = kPlainUse.globalMatch(line); match.hasNext();) {
                    const QRegularExpressionMatch call = match.next();
                    const QString opens = FirstArgument(line, call.capturedEnd());
                    const auto named = std::ranges::find_if(kExceptions, [&](const Exception& e) {
                        return relative == QLatin1String(e.file) && opens == QString::fromUtf8(e.opens);
                    });
                    if (named != std::end(kExceptions))
                        found << QString::fromUtf8(named->file) + u'|' + QString::fromUtf8(named->opens);
                    EXPECT_NE(named, std::end(kExceptions))
                        << relative.toStdString() << ':' << number << ": " << line.toStdString() << "\n  opens \""
                        << opens.toStdString()
                        << "\" with a plain handle: a file the operator names only through the writer and reader "
                           "(platform/FileWrite.h), a year file only through the engine; else name it here";
                }
            }
        }
    }
    // Both trees were read, tools/ included.
    EXPECT_TRUE(read.contains(u"tools/zwtool/main.cpp"_s));
    EXPECT_TRUE(read.contains(u"src/split/CkDataFile.cpp"_s));
    // The list stays true: a place that no longer opens a file leaves it.
    for (const Exception& e : kExceptions)
        EXPECT_TRUE(found.contains(QString::fromUtf8(e.file) + u'|' + QString::fromUtf8(e.opens)))
            << e.file << " \"" << e.opens << "\" (" << e.why << ") no longer does";
}

// The check finds what it is for: each kind of plain use, with the argument it is judged by,
// and leaves the rule's own calls alone.
TEST(PlainHandleCheck, ItFindsEachPlainUseByWhatItOpens)
{
    const struct {
        const char* line;
        const char* opens;  // "" when the line is no plain use
    } cases[] = {
        {"QFile file(path);", "path"},
        {"if (QFile(m_strPath).open(QIODevice::ReadOnly))", "m_strPath"},
        {"file.setFileName(chosen);", "chosen"},
        {"const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY);", "QFile::encodeName(p).constData()"},
        {"FILE* f = fopen(name, \"rb\");", "name"},
        {"std::ifstream in(path.toStdString());", "path.toStdString()"},
        {"QFile::copy(from, to);", "from"},
        {"std::rename(a, b);", "a"},
        {"QFile::rename(building, path)", "building"},
        {"QSaveFile out(target);", "target"},
        {"std::filesystem::copy_file(a, b);", "a"},
        {"if (!OpenPlainFileForReading(file, path))", ""},
        {"ReadWholeFile(path, bytes);", ""},
        {"QFileInfo info(path);", ""},
        {"QFile file;", ""},
        {"QFile::encodeName(path)", ""},
        {"WholeFileWriter out(path);", ""},
    };
    for (const auto& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        const QRegularExpressionMatch call = kPlainUse.match(line);
        EXPECT_EQ(call.hasMatch() ? FirstArgument(line, call.capturedEnd()) : QString(), QString::fromUtf8(c.opens))
            << c.line;
    }
}

} // namespace
