#pragma once

#include "platform/db/JetDb.h"

#include <QString>

// The open year data file of an account set with the operator logged in to it. One object,
// owned by the application; its database is what GetYearDatabase gives every subsystem.
// This holds what the application shell uses of it; the login fills it.
class CVkYearFile {
public:
    CVkYearFile() = default;
    virtual ~CVkYearFile() = default;
    CVkYearFile(const CVkYearFile&) = delete;
    CVkYearFile& operator=(const CVkYearFile&) = delete;

    // Closes the year database when it is open.
    void Close();

    QString GetPathName() const;
    QString GetOperatorNo() const { return m_strOperatorNo; }
    QString GetOperatorName() const { return m_strOperatorName; }
    QString GetPassword() const { return m_strPassword; }
    // The unit name (SYSTAB.NA) kept since the file was opened; reread reads it again first.
    QString GetUnitName(bool reread = false);
    // The operator's right codes separated by blanks, as LoadRights read them.
    QString GetRights() const { return m_strRights; }
    // Reads the operator's rows of PWR into the right text; empty when the database is not open.
    void LoadRights();

    JetDb m_database;
    QString m_strRootDir;
    int m_nDialogMode = 1;  // 1 file dialog, 0 account-set dialog
    int m_nListStyle = 0;
    QString m_strOperatorNo;
    QString m_strOperatorName;
    QString m_strPassword;
    QString m_strRights;
    QString m_strUnitName;
};
