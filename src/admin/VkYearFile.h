#pragma once

#include "platform/db/JetDb.h"

#include <QString>

class QWidget;

// The open year data file of an account set with the operator logged in to it. The
// application owns one object for the whole run; its database is what GetYearDatabase gives
// every subsystem. The login dialogs and the year-file dialogs hold their own objects to
// probe and validate a file before the application opens it.
//
// A year file is named by its four-digit year and the data-file extension ("2007.rwd"); its
// one-row table SYSTAB holds the unit data, OPR and PWR the operators and their rights.
class CVkYearFile {
public:
    CVkYearFile();
    virtual ~CVkYearFile();
    // Copies take every text and number, the opened flag included, but not the database or
    // the three login preferences: a copy has a closed database of its own.
    CVkYearFile(const CVkYearFile& other);
    CVkYearFile& operator=(const CVkYearFile& other);

    // Validates the path (CheckPath), opens the database shared and writable, reads SYSTAB
    // and resolves the operator (the given one, else the lowest number other than "101",
    // "101" only when alone). 1 on success, 0 on failure; with showMessages every failure
    // shows its message. The extension is the one a path without its own gets. A file that
    // another operator holds is reported busy (-14, with a retry when shown); one that fails
    // the engine's check is refused as damaged (-15) before anything reads or upgrades it.
    int Open(const QString& path, const QString& operatorNo, int showMessages, const QString& extension);
    // Whether `path` opens as Open would open it for operator "101", by reading only: nothing
    // is written to the file, and a journal another program left beside it is never rolled
    // back (such a file is not recognised). No message; the database is closed again.
    int Recognise(const QString& path, const QString& extension);
    // Closes the database when it is open; every other field stays.
    void Close();
    // Whether the last open succeeded (closing does not clear it).
    int IsOpen() const { return m_nOpened; }
    // The operator's right codes from PWR; 1 when at least one was found.
    int LoadRights();

    // The last-use values under "Software\ZiRurad\<internal>\<edition>". Load answers 1 only
    // when all five are present; the values before the first missing one are filled in.
    static int LoadLastUse(QString& dataPath, QString& operatorNo, const QString& internalName,
                           const QString& edition, QString& rootDir, int& fileDialogMode, int& listStyle);
    static void SaveLastUse(const QString& dataPath, const QString& operatorNo, const QString& internalName,
                            const QString& edition, const QString& rootDir, int fileDialogMode, int listStyle);

    // The year-file name rule. Completes the path with the extension, finds the file and
    // checks it: 1, or 0 after the code's message (when shown). `lastCode` keeps the code.
    int CheckPath(QString& path, QString& folder, int& year, int showMessages);
    // Reads SYSTAB into the fields: 1, or 0 with code -9 (no row) or -10 (year differs).
    int ReadSystemInfo(int showMessages);
    // Shows the message of a code when asked; always 0.
    int ShowOpenError(int code, int showMessages);
    // The message of a code ("" for none).
    QString GetOpenErrorText(int code) const;
    // The message as shown: the file the code is about on the line above its text.
    QString GetOpenErrorMessage(int code) const;
    // The busy message (code -14) after the work the waiting box named (the command's), else
    // `work` ("打开年度文件"), with 重试 and 取消: true for 重试.
    bool AskRetryBusy(const QString& work, QWidget* parent = nullptr) const;
    // The kind of box a code's message is (Prompt.h): a refusal for an operator not in the
    // file, a file that cannot be used for the others.
    static unsigned OpenErrorKind(int code);
    int GetLastCode() const { return m_nLastCode; }

    // Setters of the dialogs that edit the data; the callers write the tables.
    void SetUnitInfo(const QString& unitName, const QString& supervisor, const QString& legal, const QString& t13);
    void SetAccountSetNo(const QString& code) { m_strAN = code; }
    void SetOperatorName(const QString& name) { m_strOperatorName = name; }
    // The stored form of the operator's password (a hash, or "" for none).
    void SetPassword(const QString& stored) { m_strPassword = stored; }
    void SetPathAndOperator(const QString& path, const QString& operatorNo);

    QString GetFolder() const { return m_strFolder; }
    QString GetPathName() const { return m_strPath; }
    QString GetOperatorNo() const { return m_strOperatorNo; }
    QString GetOperatorName() const { return m_strOperatorName; }
    // The operator's password as stored: a hash, never the typed text.
    QString GetPassword() const { return m_strPassword; }
    // The right codes separated by blanks.
    QString GetRights() const { return m_strRights; }
    QString GetExtension() const { return m_strExt; }

    // With refresh, SYSTAB is read again first (silently), so a caller sees what another
    // dialog or computer stored; a file another operator holds throws its busy error on to
    // the command (重试) rather than answer with the values read before.
    QString GetUnitName(bool refresh = false);
    QString GetKJ(bool refresh = false);
    QString GetAccountSetNo(bool refresh = false);
    QString GetT1(bool refresh = false);
    QString GetT13(bool refresh = false);
    int GetYear(bool refresh = false);
    int GetMonth(bool refresh = false);
    // The closed months as two digits, "00" to "12".
    QString GetMonthCode(bool refresh = false);
    // The year file of the next (previous false) or the previous year in the same folder;
    // "" when it does not exist.
    QString GetAdjacentYearPath(bool previous) const;

    JetDb m_database;
    // Login preferences: the folder whose subfolders are account sets, which login dialog
    // comes next (1 the file dialog, 0 the account-set dialog) and the account-set list's view.
    QString m_strRootDir;
    int m_nDialogMode = 0;
    int m_nListStyle = 0;

    QString m_strFolder;
    QString m_strPath;
    int m_nOpened = 0;
    QString m_strUnitName;
    QString m_strKJ;
    int m_nYear = 0;
    int m_nMonth = 0;
    QString m_strOperatorNo;
    QString m_strOperatorName;
    QString m_strAN;
    QString m_strPassword;
    QString m_strRights;
    QString m_strExt = QStringLiteral("CWD");
    QString m_strT1;
    QString m_strT13;

private:
    void CopyFields(const CVkYearFile& other);
    int OpenOnce(const QString& path, const QString& operatorNo, int showMessages, const QString& extension);
    // The code of a database error met while opening: a file another operator holds is
    // busy (-14), never missing or damaged; one with broken pages is damaged (-15);
    // anything else gives `otherwise`.
    static int CodeOf(const JetError& error, int otherwise);
    // Refreshes the unit row when asked; a busy file is passed on (PassOnBusyFile).
    void Refresh(bool refresh);
    // ReadSystemInfo; with passOnBusy a file another operator holds is thrown on instead of
    // told as -14.
    int ReadSystemRow(int showMessages, bool passOnBusy);
    int ResolveOperator(const QString& operatorNo, int showMessages);
    // ShowOpenError for a database error met while opening (CodeOf, -13 otherwise).
    int ShowOpenFailure(const JetError& error, int showMessages);

    int m_nLastCode = 0;
    QString m_strTriedPath;  // the file the last open was about, completed with its extension
    QString m_strOpenRefusal;  // the layer's own words for why the file could not be opened (-13)
    bool m_bReadOnly = false;  // Recognise: every open of the file reads only
    bool m_bRetry = false;  // the operator asked to try a busy file again
};
