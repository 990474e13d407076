#pragma once

#include "ui/VkDlg.h"

class CVkEdit;
class JetDb;
class QFileInfo;
class QListWidget;

// The new-year-file dialog (813 "建立新年度数据文件"): makes the year file of one more year in
// an account-set folder, from the nearest year file already there (unit data, operators and
// rights, print settings, form templates, settings with the calendar moved to the new year,
// variables) or, in an empty folder, from the defaults. Delete in the year list deletes a
// year file. It stays open after each creation; "&X.关闭" closes it.
//
// A file is built under a hidden temporary name and takes its real name only when it is
// complete, so a failure leaves no half-made year file behind.
class CVkNewYearFileDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CVkNewYearFileDlg(QWidget* parent = nullptr);

    // Copies the unit row with the new year, the shared tables through the application's hook,
    // moves the calendar by the difference of years and drops the settings a new year does
    // not keep. False when the source has no unit row or a table could not be taken over.
    bool CopyYearInfo(JetDb& source, JetDb& target);
    // The typed folder made absolute with a trailing "/", its missing levels created; "" when
    // it is not a valid folder name or cannot be created.
    static QString NormaliseFolder(const QString& typed);

    // Rebuilds the list of the folder's year files and the create button's state.
    void FillYearList();
    // Whether the file opens as a year file; one another operator holds is said with 重试 and
    // 取消, and listed after 取消 (its year exists).
    bool IsListedYearFile(const QFileInfo& file, const QString& extension);
    void ShowListFocus();
    void UpdateCreateButton();
    // Deletes the year file of the selected entry (the Delete key).
    void OnDeleteYearFile();

    QString m_strPath;
    QString m_strYear;
    QString m_strNewFolder;
    QString m_strNewYear;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    // "&N.新建": creates the file and keeps the dialog open.
    bool ValidateInput() override;
    bool OnCommand(int id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateYearFile();
    void OnPathChanged();
    void OnBrowse();

    CVkEdit* m_pPath = nullptr;
    CVkEdit* m_pYear = nullptr;
    QListWidget* m_pList = nullptr;
    bool m_bFilling = false;
};

// Moves an eight-digit date by whole years; the 29th of February becomes the 28th in a year
// without it. Anything else is returned unchanged.
QString ShiftDateByYears(const QString& date, int years);
// The rows of a year file made from the defaults (no earlier year copied): every module's
// defaults of the year through the application, and this program's data version. The
// system and module tables must exist.
void InsertDefaultYearRows(JetDb& target, int year);
