#pragma once

#include <QString>

// A file or folder path typed by the operator: checked, split into its parts, and its
// missing folders created. "\" is read as "/". There are no drive letters: a path with a
// drive ("C:\...") names a root that does not exist.
class CVkPath {
public:
    CVkPath() = default;
    explicit CVkPath(const QString& path) { SetPath(path); }
    virtual ~CVkPath() = default;

    // Sets the path and checks it: status 1 when well formed, else the fault's code.
    void SetPath(const QString& path);
    // Splits a path into its root ("/", "./", "../", a network root "//server/share/") and
    // the rest; sets a failure status (0, -1, 4, 5) and leaves it at that.
    void Parse(const QString& path, QString& root, QString& rest);
    // Status 2 when the path (status 1 so far) names an existing file that is not a folder.
    void CheckFolderExists();
    // Creates every missing folder of the path, level by level; -21 when one fails.
    void CreateFolder(const QString& path);
    // The status's message ("" for an unknown code); returns the status.
    int GetStatusText(QString& text) const;

    QString m_strPathName;
    QString m_strExtension;
    QString m_strTitle;
    QString m_strDrive;
    QString m_strServer;
    int m_nStatus = 0;
};

// The folder under which the account sets are kept: "Zelquin数据" in the user's home folder,
// with a trailing "/".
QString GetDataRootFolder();

// True when both paths name one existing file (links and "." resolved).
bool SameExistingFile(const QString& a, const QString& b);
