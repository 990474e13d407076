#pragma once

#include <QString>
#include <QStringList>

// What the desktop is told about the program's file types: the data files ("*.<ext>",
// opened by the program) and the operation-log files ("*.vlg", shown with their own icon,
// not opened).
struct FileTypeRegistration {
    QString programPath;      // the executable
    QString dataFileExt;      // "rwd"
    QString dataFileDesc;     // "Zelquin财务数据文件"
    QString internalName;     // "Vkrw": names the files written
    QString productName;      // the desktop entry's name
};

// The MIME type names of the two kinds of file ("application/x-rwdfile", "application/x-vlgfile").
QString DataFileMimeType(const FileTypeRegistration& info);
QString LogFileMimeType();

// Writes, below the user's data folder (~/.local/share), the shared-mime-info package
// (mime/packages), the two type icons (icons/hicolor/48x48/mimetypes) and the desktop entry
// (applications), each only when its content differs from what is there. Returns the paths
// written; stops silently at the first file that cannot be written.
QStringList WriteFileTypeRegistration(const QString& dataHome, const FileTypeRegistration& info);

// The desktop entry's Exec value for a program path: quoted, with the characters the entry
// format reserves escaped, followed by the file argument.
QString DesktopExecLine(const QString& programPath);
