/*
 * Builds a MIME package, two PNG icons and a desktop entry in memory, then stores those whose
 * bytes differ from the files already there. The MIME type names tie them together: with the slash
 * turned into a dash they name the icon files, and the package and the desktop entry refer to the
 * same names. Changing how a type name is formed therefore changes several files at once.
 */
#include "app/FileTypes.h"

#include "app/AppResources.h"
#include "platform/FileWrite.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Also used inside a double-quoted attribute (the glob pattern), which works because toHtmlEscaped
// replaces the double quote as well as the angle brackets and the ampersand.
QString XmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QByteArray PngOf(int iconId)
{
    // The 48 x 48 size matches the 48x48 icon folder the result is stored in.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    LoadIconResource(iconId).pixmap(48, 48).toImage().save(&buffer, "PNG");
    return bytes;
}

// Writes the file when its content differs; false when it cannot be written.
bool WriteIfChanged(const QString& path, const QByteArray& content, bool& written)
{
    // True with written false means the file was already right; written turns true only after a
    // successful commit. A file that cannot be read counts as different and is written.
    written = false;
    if (QByteArray current; ReadWholeFile(path, current) && current == content)
        return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    WholeFileWriter file(path);
    if (!file.Begin() || !file.Write(content) || !file.Commit())
        return false;
    written = true;
    return true;
}

QString IconName(const QString& mimeType)
{
    QString name = mimeType;
    return name.replace(u'/', u'-');
}

} // namespace

QString DataFileMimeType(const FileTypeRegistration& info)
{
    return QStringLiteral("application/x-") + (info.dataFileExt + QStringLiteral("File")).toLower();
}

QString LogFileMimeType()
{
    return QStringLiteral("application/x-vlgfile");
}

QString DesktopExecLine(const QString& programPath)
{
    QString quoted;
    for (QChar c : programPath) {
        // These four keep a special meaning inside double quotes, so each gets a backslash. The
        // doubling below must come after this loop to catch the added backslashes too: a dollar
        // sign ends up behind two backslashes, and one backslash in the path becomes four.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // The value itself is a string of the entry format: its backslashes are doubled, and
    // "%" is the field-code character.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    // The file argument is appended after the percent signs were doubled and stays outside the
    // quotes, so it remains a field code while a percent sign in the path is literal.
    return u'"' + quoted + QStringLiteral("\" %f");
}

QStringList WriteFileTypeRegistration(const QString& dataHome, const FileTypeRegistration& info)
{
    const QString dataType = DataFileMimeType(info);
    const QString logType = LogFileMimeType();
    const QString base = QStringLiteral("zirurad-") + info.internalName.toLower();

    QString mime;
    mime += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    mime += QStringLiteral("<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    // Each line is filled by a single arg call before it is appended, so a "%1" inside a
    // description is kept as text and not replaced by a later value.
    const auto type = [&mime](const QString& name, const QString& comment, const QString& ext) {
        mime += QStringLiteral("  <mime-type type=\"%1\">\n").arg(name);
        mime += QStringLiteral("    <comment>%1</comment>\n").arg(XmlEscaped(comment));
        mime += QStringLiteral("    <icon name=\"%1\"/>\n").arg(IconName(name));
        mime += QStringLiteral("    <glob pattern=\"*.%1\"/>\n").arg(XmlEscaped(ext.toLower()));
        mime += QStringLiteral("  </mime-type>\n");
    };
    type(dataType, info.dataFileDesc, info.dataFileExt);
    type(logType, QStringLiteral("Zelquin日志文件"), QStringLiteral("vlg"));
    mime += QStringLiteral("</mime-info>\n");

    QString desktop;
    desktop += QStringLiteral("[Desktop Entry]\n");
    desktop += QStringLiteral("Type=Application\n");
    desktop += QStringLiteral("Name=") + info.productName + u'\n';
    desktop += QStringLiteral("Comment=") + info.dataFileDesc + u'\n';
    desktop += QStringLiteral("Exec=") + DesktopExecLine(info.programPath) + u'\n';
    desktop += QStringLiteral("Icon=") + IconName(dataType) + u'\n';
    // Only the data type is listed, which is why the log files get an icon but no program to open
    // them.
    desktop += QStringLiteral("MimeType=") + dataType + QStringLiteral(";\n");
    desktop += QStringLiteral("Terminal=false\n");
    desktop += QStringLiteral("Categories=Office;Finance;\n");

    // The contents, icons included, are produced in full on every call, because the comparison
    // needs the bytes even when nothing will be written.
    const struct {
        QString path;
        QByteArray content;
    } files[] = {
        {dataHome + QStringLiteral("/mime/packages/") + base + QStringLiteral(".xml"), mime.toUtf8()},
        {dataHome + QStringLiteral("/icons/hicolor/48x48/mimetypes/") + IconName(dataType) + QStringLiteral(".png"),
         PngOf(1)},
        {dataHome + QStringLiteral("/icons/hicolor/48x48/mimetypes/") + IconName(logType) + QStringLiteral(".png"),
         PngOf(2)},
        {dataHome + QStringLiteral("/applications/") + base + QStringLiteral(".desktop"), desktop.toUtf8()},
    };

    QStringList written;
    for (const auto& file : files) {
        bool changed = false;
        // What was written before the failure stays in place and is returned. An empty list can
        // thus mean either that nothing had changed or that the first write failed.
        if (!WriteIfChanged(file.path, file.content, changed))
            break;
        if (changed)
            written << file.path;
    }
    return written;
}
