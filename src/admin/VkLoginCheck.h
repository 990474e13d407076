#pragma once

#include <QString>

#include <functional>

class CVkOpr;
class CVkYearFile;
class JetDb;
class QLineEdit;
class QWidget;

// What the two login dialogs check before they let an operator in, and the scans they share.

// The data version stamp of a year file (SysCsTab 9133): origin mark (0 this program's own
// format, another value data converted from SQL Server, -1 no row), version (5 is this
// program's; -1 no row) and the name of the software that last stamped it ("" none).
struct CVkDataVersion {
    int origin = -1;
    int version = -1;
    QString creator;
};
// A file another operator holds raises the busy error rather than reading as unstamped.
CVkDataVersion ReadDataVersion(JetDb& db);
// The version this program writes.
constexpr int kDataVersion = 5;

// Judges the version with the operator: a newer file is refused, an older one asked about
// (only Yes accepts), and data converted from SQL Server get a note. True when accepted.
bool AcceptDataVersion(JetDb& db);

// The password step: the operator logged in now (current) may log in again with an empty
// password; otherwise the typed password must be the stored one of the file's operator.
bool IsLoginPasswordAccepted(const CVkYearFile& file, const CVkOpr& current, const QString& typed);

// The checks once the year file is open with the chosen operator: the password (a wrong one
// is said and its edit gets the focus), the data version, and an older file's password still
// held as typed hashed now. The file is closed again either way; true when the login goes on.
bool CheckOpenedLogin(CVkYearFile& file, const CVkOpr& current, const QString& typed, QWidget* passwordEdit);

// Enter in the login dialogs: pressed in an empty password field it logs in at once (an empty
// password has nothing to confirm); elsewhere it moves on as in any dialog.
bool LogsInOnEnter(const QLineEdit* passwordEdit);

// At 确定 of a login dialog whose operators another operator's hold kept from being read
// (`unread` says so while none is chosen): the busy message with 重试, which reads them again
// (`read`) and keeps the typed password in `password` and its edit. False when the operator
// gives up.
bool ReadHeldOperatorsAgain(const std::function<bool()>& unread, const std::function<void()>& read, QString& password,
                            QLineEdit* passwordEdit);

// The input type of the password edits: digits and lower-case letters.
QString PasswordInputType();

// Whether a file title is a year as the login counts it: read as "%d", it writes back the
// same ("2007" counts; "02007" and "2007a" do not). The year, or 0.
bool IsYearTitle(const QString& title, int* year = nullptr);

// The smallest and largest year of the files "<year>.<ext>" in the folder and every folder
// below it (IsYearTitle); false when there is none. Linked folders are not followed.
bool ScanYearRange(const QString& root, const QString& extension, int& first, int& last);
// Every file "<year>.<ext>" in the folder and the folders below it, each folder's subfolders
// before its own file.
QStringList FindYearFiles(const QString& root, int year, const QString& extension);
