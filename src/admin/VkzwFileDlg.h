#pragma once

#include "admin/VkOpr.h"
#include "admin/VkYearFile.h"
#include "ui/VkDlg.h"

class CVkEdit;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QTreeView;

// The file-dialog login (806): the year file is picked in a file list of the data files,
// with a panel below for the operator and the password. OK validates file, operator,
// password and data version as the account-set dialog does. After OK the caller reads the
// path, the operator number and the file-dialog mode preference from GetYearFile().
class CVkzwFileDlg : public CVkDlg {
    Q_OBJECT
public:
    // filter: "<description>(*.<ext>)|*.<ext>||"; flags are those of the file dialog and
    // change nothing here (the list only opens).
    CVkzwFileDlg(const QString& operatorNo, bool openFileDialog, const QString& defaultExt,
                 const QString& initialFile, unsigned flags, const QString& filter, QWidget* parent = nullptr);
    ~CVkzwFileDlg() override;

    CVkYearFile& GetYearFile() { return m_yearFile; }
    QTreeView* GetFileList() const { return m_pFiles; }
    QString GetShownFolder() const { return m_strShownFolder; }
    // The folder shown once it has been listed (FolderListed), else empty.
    QString GetListedFolder() const { return m_strListedFolder; }

    // What choosing that file in the list does: a valid year file becomes the dialog's file
    // (with its default operator). A file another operator holds is the busy message with
    // 重试 (which reads it again); any other failure is told naming the file. Either way the
    // clicked file stays the chosen one, with 确定 greyed until it is read.
    void OnFileNameChange(const QString& path);
    // The operators of the dialog's file, "%3s  %s" in number order.
    void FillOperators();

signals:
    // The folder shown has been read whole and its rows put in their order: what the list
    // shows from now on stays until the folder changes on disk.
    void FolderListed(const QString& folder);

public:

    // The operator logged in now (empty at the first login).
    CVkOpr m_currentOpr;

    QString m_strDate;
    QString m_strPassword;
    QString m_strUnitName;
    QString m_strYear;
    QString m_strOperatorNo;
    QString m_strDefExt;
    bool m_bOperatorsBusy = false;  // the operators could not be read: another operator held the file
    QString m_strFileType;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;
    // Enter in an empty password logs in at once; after a typed one it goes on to 确定.
    void OnEnterKey() override;
    bool OnCommand(int id) override;
    // The operators of the opened file, "%3s  %s" in number order; a busy file raises.
    virtual QStringList ReadOperators(JetDb& db);

private:
    // Shows the folder of the path (else the data root, else the home folder) with the file
    // marked.
    void ShowInList(const QString& path);
    void ShowFolder(const QString& folder, const QString& file);
    void MarkChosenFile();
    // The folder's rows are all in: sorted now, not at the model's own later turn, then told.
    void FolderRead(const QString& folder);
    // The chosen file, its unit, year and operators, and 确定 show only while the folder
    // shown holds it: 确定 never opens a file the list does not show marked.
    void ShowChoice(bool shown);
    // The highlight is on the file 确定 opens or on no row: a folder (also one named like a
    // year file) is entered by a double-click, never chosen by a click.
    void KeepChosenHighlighted();
    void TakeChosenPath(const QString& path);

    CVkYearFile m_yearFile;
    QLineEdit* m_pFolder = nullptr;
    QTreeView* m_pFiles = nullptr;
    QFileSystemModel* m_pModel = nullptr;
    QLineEdit* m_pFileName = nullptr;
    QComboBox* m_pFileTypes = nullptr;
    QComboBox* m_pOperator = nullptr;
    CVkEdit* m_pPassword = nullptr;
    QLabel* m_pUnit = nullptr;
    QLabel* m_pYear = nullptr;
    QLabel* m_pDate = nullptr;
    QCheckBox* m_pSetDialog = nullptr;
    bool m_bSelecting = false;
    bool m_bChosenReadable = true;  // the chosen file opened (the initial one is tried at 确定)
    bool m_bChoiceShown = true;     // the folder shown holds the chosen file
    QString m_strShownFolder;
    QString m_strMarkedFile;
    QString m_strListedFolder;
};
