/*
 * Takes report paths apart and puts them together, after turning backslashes into "/". A numeric
 * reference is a folder followed by all-digit levels: the report number, then the sub-table
 * levels. ParseReportPath splits such a reference, and BuildReportPath uses it on both reference
 * and base to complete a relative one. On disk, IsReportFilePath climbs from a sub-table to its
 * report, while ListSubtableFiles goes down from a report through WalkFolder.
 */
#include "data/VkFontHelper.h"

#include "data/NumberText.h"
#include "data/TextUtil.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString Normalised(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

// Where the extension's point stands, or -1 when the last level has none.
qsizetype ExtensionPoint(const QString& normalised)
{
    // A point before the last slash belongs to a folder name: "a.b/c" has its point at 1 and its
    // slash at 3, so it has no extension.
    const qsizetype point = normalised.lastIndexOf(u'.');
    return point > normalised.lastIndexOf(u'/') ? point : -1;
}

// The file title.ext in the folder, the extension in any case; "" when there is none.
QString FindWithExtension(const QString& folder, const QString& title, const QString& extension)
{
    const QString base = folder + u'/' + title + u'.';
    for (const QString& candidate : {base + extension.toUpper(), base + extension.toLower()})
        if (QFileInfo::exists(candidate))
            return candidate;
    // The listing finds mixed-case extensions such as "Qrx" on file systems that tell case apart.
    // The title must still match exactly, and the size test rules out names with more text between
    // title and extension.
    const QString prefix = title + u'.';
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : entries)
        if (name.size() == prefix.size() + extension.size() && name.startsWith(prefix)
            && name.endsWith(extension, Qt::CaseInsensitive))
            return folder + u'/' + name;
    return QString();
}

QString JoinReference(const QString& folder, std::int32_t number, const QString& subTable)
{
    QString reference = folder.isEmpty() ? QString::number(number) : folder + u'/' + QString::number(number);
    if (!subTable.isEmpty())
        reference += u'/' + Normalised(subTable);
    return reference;
}

} // namespace

QString CVkFontHelper::GetFileExtension(const QString& path)
{
    const QString p = Normalised(path);
    const qsizetype point = ExtensionPoint(p);
    return point < 0 ? QString() : p.mid(point + 1).toUpper();
}

QString CVkFontHelper::GetFileTitleOnly(const QString& path)
{
    QString p = Normalised(path);
    const qsizetype point = ExtensionPoint(p);
    if (point >= 0)
        p.truncate(point);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

// One trailing slash is dropped first, so "a/b/" gives "a". A bare name gives "", and so does a
// path directly below the root, such as "/a".
QString CVkFontHelper::GetFolderOfPath(const QString& path)
{
    QString p = Normalised(path);
    if (p.endsWith(u'/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    return slash < 0 ? QString() : p.left(slash);
}

QString CVkFontHelper::IsReportFilePath(const QString& subTablePath)
{
    QString p = Normalised(subTablePath);
    const qsizetype point = ExtensionPoint(p);
    if (point >= 0)
        p.truncate(point);
    // Each pass takes one level off and looks for a report of that name beside it, so the nearest
    // report wins. For "r/sales/1/2.qrs" it tries "2.QRX" in "r/sales/1", then "1.QRX" in
    // "r/sales", then "sales.QRX" in "r". The climb ends when no folder is left.
    for (;;) {
        const QString level = p.mid(p.lastIndexOf(u'/') + 1);
        if (level.isEmpty())
            return QString();
        p = GetFolderOfPath(p);
        if (p.isEmpty())
            return QString();
        const QString found = FindWithExtension(p, level, QStringLiteral("QRX"));
        if (!found.isEmpty())
            return found;
    }
}

bool CVkFontHelper::ListSubtableFiles(const QString& reportPath)
{
    const QString folder = GetFolderOfPath(reportPath);
    const QString title = GetFileTitleOnly(reportPath);
    // The sub-tables of "d/sales.qrx" are looked for below "d/sales". WalkFolder overwrites this
    // local with the file it finds; the caller learns only whether there is one.
    QString subFolder = folder.isEmpty() ? title : folder + u'/' + title;
    return WalkFolder(QStringLiteral("*.QRS"), subFolder);
}

// Searches depth first in name order, a folder's own files before its subfolders. The folder
// argument is also the result: on true it holds the path of the file found, on false it may hold
// the last subfolder tried, so callers must not reuse it as the start.
bool CVkFontHelper::WalkFolder(const QString& pattern, QString& folder)
{
    folder = Normalised(folder);
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    for (QChar c : pattern)
        if (QStringView(u" #%;/\\").contains(c))
            return false;
    const QDir dir(folder);
    // Name filters ignore case, so "*.QRS" also finds "a.qrs".
    const QFileInfoList files = dir.entryInfoList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
    if (!files.isEmpty()) {
        folder = files.first().filePath();
        return true;
    }
    // Linked folders are not followed: a link back up would never end the walk.
    const QFileInfoList folders =
        dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& sub : folders) {
        folder = sub.filePath();
        if (WalkFolder(pattern, folder))
            return true;
    }
    return false;
}

// Returns 1 for a numeric reference, 2 for a QRX file, 3 for a QRS file and -2 for another
// extension. The output arguments are written only with 1.
int CVkFontHelper::ParseReportPath(const QString& reference, QString& folder, std::int32_t& number,
                                   QString& subTable)
{
    const QString copy = Normalised(reference);
    const QString extension = GetFileExtension(copy);
    if (extension == u"QRX")
        return 2;
    if (extension == u"QRS")
        return 3;
    if (!extension.isEmpty())
        return -2;

    QString rest = copy;
    QString sub;
    QString last;
    // Digit levels are taken from the end, each one held in last until the next shows it was not
    // the report number. "d/5/2/3" leaves folder "d", number 5 and sub-table "2\3". The empty
    // title needs its own test because IsAllDigits accepts it and the loop would not end; the
    // extension test keeps a folder such as "5.x" from being read as 5.
    for (;;) {
        const QString title = GetFileTitleOnly(rest);
        if (title.isEmpty() || !GetFileExtension(rest).isEmpty() || !IsAllDigits(title))
            break;
        rest = GetFolderOfPath(rest);
        if (!last.isEmpty())
            sub = sub.isEmpty() ? last : last + u'\\' + sub;
        last = title;
    }
    folder = rest;
    number = ScanDecimalInt(last);
    subTable = sub;
    return 1;
}

void CVkFontHelper::BuildReportPath(QString& reference, const QString& base)
{
    reference = Normalised(reference);
    QString baseFolder, baseSub;
    std::int32_t baseNumber = 0;
    if (ParseReportPath(base, baseFolder, baseNumber, baseSub) != 1)
        return;
    QString folder, sub;
    std::int32_t number = 0;
    if (ParseReportPath(reference, folder, number, sub) != 1)
        return;
    // A reference with its own folder does not need the base. It is only rebuilt, which also drops
    // leading zeros from the report number.
    if (!folder.isEmpty()) {
        reference = JoinReference(folder, number, sub);
        return;
    }
    // Relative to the base: the given levels replace as many levels at the end of the
    // base's report number and sub-table number.
    const QString given = reference;
    QStringList levels{QString::number(baseNumber)};
    if (!baseSub.isEmpty())
        levels += baseSub.split(u'\\');
    const int givenLevels = CountFields(given, u'/', u'"');
    // With base "d/5/2/3", the reference "7" gives "d/5/2/7" and "7/8" gives "d/5/7/8". A
    // reference with more levels than the base replaces them all; the lower bound of 0 is needed
    // because mid takes a length of -1 as the whole list.
    levels = levels.mid(0, qMax<qsizetype>(0, levels.size() - givenLevels));
    levels.append(given);
    if (!baseFolder.isEmpty())
        levels.prepend(baseFolder);
    reference = levels.join(u'/');
}
