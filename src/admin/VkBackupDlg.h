#pragma once

#include "ui/VkDlg.h"

#include <QDate>
#include <QString>
#include <QStringList>

class JetFileHold;

class CVkEdit;
class QComboBox;
class QLabel;
class QPlainTextEdit;

// The backup and restore dialog (817). Backup (mode 0): the open year file is unloaded into
// the work file "<year file>.bak" beside it, which is then copied into a chosen folder as
// often as wanted. Restore (mode 1): the backup sets of the open year found under a chosen
// folder are listed, and the chosen one replaces the open year file; the file as it was is
// kept as "<year file>_vkSafety" first and put back when the operator declines a set of
// another account set. A restore ends with OK, after which the caller logs in again.
//
// Folders are written with "/" and end with one; with no folder saved (settings 9006/1 of
// the personal settings database) the home folder is offered.
class CVkBackupDlg : public CVkDlg {
    Q_OBJECT
public:
    CVkBackupDlg(int mode, QWidget* parent = nullptr);

    // Every file under the folder and its subfolders whose extension is "bak" and whose
    // name before it ends with the data-file extension, in any letter case.
    static QStringList FindBackupFiles(const QString& folder, const QString& dataExtension);
    // The default name of a backup file for that unit, day and year file.
    static QString DefaultBackupName(const QString& unit, const QDate& today, int year, const QString& dataExtension);
    // The name the safety copy of a restore had beside the year file (never the name of a backup
    // set). A restore no longer needs one (the year changes only by the engine's one write), so
    // such a file is what an earlier run left.
    static QString SafetyCopyPath(const QString& yearFile);

    // The steps of the confirm button.
    void OnConfirm();
    void OnUnload();
    void OnCopy();
    void OnRestore();
    void OnBrowse();
    void OnShowSource();
    void OnFileBox();

    int m_nMode = 0;
    // 0 unload, 1 copy, 2 copied at least once; 10 restore, 11 restored.
    int m_nStep = 0;
    QString m_strHint;
    QString m_strFileName;
    QString m_strButtonText;
    QString m_strLocation;
    QString m_strWorkFile;
    QString m_strDefaultName;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    // The confirm button runs the current step; only a finished restore closes the dialog.
    bool ValidateInput() override;
    bool OnCommand(int id) override;
    // After a restore the restored file must be logged in to: only the confirm button ends.
    void OnCancel() override;

private:
    void SetHint(const QString& hint);
    void SetConfirm(const QString& text, bool enabled = true);
    void SetLocation(QString folder);
    QString SavedFolder() const;
    void SaveFolder(const QString& folder);
    // Why the file is no set this year can be restored from, in the operator's words; "" when
    // it is one.
    QString UnusableSetReason(const QString& path);
    // Lists every set under the folder, an unusable one greyed with why; the first usable is
    // chosen and described, else the hint says what was found.
    void ListSets(const QString& folder);
    // The path of the set chosen in the list.
    QString SelectedSource() const;
    // The last word of a restore that left the year as it was.
    static QString YearUnchanged();
    // The hint once the set is unloaded: the copy goes to the default folder, or (`chosen`) to
    // the one the operator chose with 浏览.
    QString CopyHint(bool chosen) const;

    CVkEdit* m_pFileName = nullptr;
    QPlainTextEdit* m_pHint = nullptr;
    QLabel* m_pLocation = nullptr;
    QComboBox* m_pSources = nullptr;
};
