/*
 * Decides whether an operator may open a year file, and finds the year files in a folder tree.
 * Once a file is open with the chosen operator, CheckOpenedLogin tests the password, then the data
 * version stamp, then hashes a password still stored as typed, and closes the file whatever the
 * outcome. The error of a file held by another operator travels out to where the login began. The
 * scans go by file names alone and open none of the files.
 */
#include "admin/VkLoginCheck.h"

#include "admin/VkOpr.h"
#include "admin/VkYearFile.h"
#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

// The fields start at -1 and are filled only from rows that exist, so a file without row 1 ends
// with version -1, which is below kDataVersion and makes AcceptDataVersion ask about an upgrade.
CVkDataVersion ReadDataVersion(JetDb& db)
{
    CVkDataVersion result;
    try {
        CSysCsTab row;
        if (CSysCsTab(&db).Read(9133, 1, row) == 1) {
            result.origin = StrToLong(row.CsNa);
            result.version = StrToLong(row.CsVal);
        }
        if (CSysCsTab(&db).Read(9133, 2, row) == 1)
            result.creator = row.CsVal;
    } catch (const JetError& error) {
        // A file another operator holds is no older file (its upgrade would be offered): the
        // busy message where the login began, with 重试.
        PassOnBusyFile(error);
        // A file without the settings table carries no stamp: it counts as older.
    }
    return result;
}

// With kDataVersion 5, version 6 is refused, 5 passes without a question, and 4 or the missing
// stamp's -1 is asked about; No and Cancel both refuse. Nothing is upgraded here: true only says
// that the operator agreed. The SQL Server note comes last and does not change the answer.
bool AcceptDataVersion(JetDb& db)
{
    const CVkDataVersion stamp = ReadDataVersion(db);
    if (stamp.version > kDataVersion) {
        VkMessageBox(QStringLiteral("这是高版本软件“%1”创建的数据文件,不能打开！").arg(stamp.creator), MB_ICONERROR);
        return false;
    }
    if (stamp.version < kDataVersion
        && VkMessageBox(QStringLiteral("这是低版本软件“%1”创建的数据文件，要升级数据吗？").arg(stamp.creator),
                        MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    if (stamp.origin != 0 && stamp.origin != -1)
        VkMessageBox(QStringLiteral("此文件中的数据原来是%1数据库格式的，").arg(QStringLiteral("SQL Server"))
                         + QStringLiteral("用此版软件打开后，需要手工修改部份公式，方可正常使用！"),
                     MB_ICONINFORMATION);
    return true;
}

bool IsLoginPasswordAccepted(const CVkYearFile& file, const CVkOpr& current, const QString& typed)
{
    // The stored forms are compared: equal hashes come from the same stored password, which
    // the operator logged in now has already proved to know.
    if (typed.isEmpty() && file.GetOperatorName() == current.m_strName && file.GetPassword() == current.m_strPassword)
        return true;
    return IsOperatorPassword(file.GetPassword(), typed);
}

QString PasswordInputType()
{
    return QStringLiteral("STRING 0123456789abcdefghijklmnopqrstuvwxyz");
}

// The title "0" counts too and gives the year 0, so a caller must go by the return value and not
// by *year.
bool IsYearTitle(const QString& title, int* year)
{
    bool ok = false;
    const int value = title.toInt(&ok);
    const bool counts = ok && QString::number(value) == title;
    if (year)
        *year = counts ? value : 0;
    return counts;
}

namespace {

QFileInfoList SubFolders(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                                      QDir::Name);
}

// found seeds both ends: of 2009 and then 2007, the first sets both to 2009 and the second lowers
// only first. Folders more than 64 levels below the root are not read.
void ScanFolder(const QString& folder, const QString& extension, int& first, int& last, bool& found, int depth)
{
    if (depth > 64)
        return;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.") + extension},
                                                           QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& file : files) {
        int year = 0;
        // Name filters of QDir ignore case by default, so the suffix is compared again exactly.
        if (file.suffix() != extension || !IsYearTitle(file.completeBaseName(), &year))
            continue;
        first = found ? std::min(first, year) : year;
        last = found ? std::max(last, year) : year;
        found = true;
    }
    for (const QFileInfo& sub : SubFolders(folder))
        ScanFolder(sub.absoluteFilePath(), extension, first, last, found, depth + 1);
}

void CollectFolder(const QString& folder, const QString& name, QStringList& files, int depth)
{
    if (depth > 64)
        return;
    for (const QFileInfo& sub : SubFolders(folder))
        CollectFolder(sub.absoluteFilePath(), name, files, depth + 1);
    const QFileInfo own(QDir(folder).filePath(name));
    if (own.exists() && !own.isDir())
        files << own.absoluteFilePath();
}

} // namespace

bool ScanYearRange(const QString& root, const QString& extension, int& first, int& last)
{
    bool found = false;
    first = last = 0;
    if (!root.isEmpty() && QFileInfo(root).isDir())
        ScanFolder(QFileInfo(root).absoluteFilePath(), extension, first, last, found, 0);
    return found;
}

QStringList FindYearFiles(const QString& root, int year, const QString& extension)
{
    QStringList files;
    if (!root.isEmpty() && QFileInfo(root).isDir())
        CollectFolder(QFileInfo(root).absoluteFilePath(), QString::number(year) + u'.' + extension, files, 0);
    return files;
}

bool CheckOpenedLogin(CVkYearFile& file, const CVkOpr& current, const QString& typed, QWidget* passwordEdit)
{
    if (!IsLoginPasswordAccepted(file, current, typed)) {
        // Closed before the box appears, so the file is not kept open while the operator reads the
        // message.
        file.Close();
        VkMessageBox(QStringLiteral("操作员口令不正确！"), MB_ICONEXCLAMATION);
        if (passwordEdit)
            passwordEdit->setFocus();
        return false;
    }
    bool accepted = false;
    try {
        accepted = AcceptDataVersion(file.m_database);
        // A password an older file still holds as typed is hashed at its first good login.
        QString stored;
        if (accepted && ConvertPlainPassword(file.m_database, file.GetOperatorNo(), file.GetPassword(), typed, &stored))
            file.SetPassword(stored);
    } catch (const JetError& error) {
        // Closing comes first because PassOnBusyFile leaves this function by an exception when the
        // file is held, and the lines after it would not run.
        file.Close();
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        return false;
    }
    file.Close();
    return accepted;
}

bool ReadHeldOperatorsAgain(const std::function<bool()>& unread, const std::function<void()>& read, QString& password,
                            QLineEdit* passwordEdit)
{
    // Each round asks, then reads; a read that still finds no operators leads to the next
    // question. If they are already there at the first test, nothing is asked or changed.
    while (unread()) {
        if (!CVkYearFile().AskRetryBusy(QStringLiteral("读取操作员")))
            return false;
        // Reading the operators again clears the password; the one typed still stands.
        const QString typed = password;
        read();
        password = typed;
        if (passwordEdit)
            passwordEdit->setText(typed);
    }
    return true;
}

bool LogsInOnEnter(const QLineEdit* passwordEdit)
{
    return passwordEdit && QApplication::focusWidget() == passwordEdit && passwordEdit->isEnabled()
           && passwordEdit->text().isEmpty();
}
