#pragma once

#include "admin/VkOpr.h"
#include "admin/VkYearFile.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

class CVkEdit;
class CVkOpenDataDlg;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

// The account-set list of the login dialog: unit name, supervisor and year file of every
// account set of the year. Its menu keeps open (enabled for exactly one row), find and the
// views; open, a double-click and Enter press the dialog's OK.
class CVkOpenDataList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CVkOpenDataList(CVkOpenDataDlg* dialog);

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    void CollectIcons(QList<int>& iconIds) override;
    void OnOpen() override;

protected:
    bool OnKeyPress(QKeyEvent* event) override;

private:
    CVkOpenDataDlg* m_pDialog;
};

// The login dialog of the account-set view (815 "打开Zelquin数据文件"): the account sets
// found below a root folder for one year, the operators of the chosen set, the password. OK
// validates everything (file, operator, password, data version) so that the application
// only has to open the chosen file. After OK the caller reads the path and operator number
// from GetYearFile(), its root folder and file-dialog mode preferences, and m_nListStyle.
class CVkOpenDataDlg : public CVkDlg {
    Q_OBJECT
public:
    CVkOpenDataDlg(const QString& operatorNo, const QString& path, const QString& rootDir, QWidget* parent = nullptr);
    ~CVkOpenDataDlg() override;

    CVkYearFile& GetYearFile() { return m_yearFile; }
    CVkOpenDataList* GetList() const { return m_pList; }

    // The year list from the root folder, then the account-set list.
    void FillYears();
    // The account sets of the selected year, then the operator list.
    void FillAccountSets();
    void FillOperators();
    // The time of the clock control, formatted as it shows it.
    static QString FormatClock(const QDateTime& time);

    // Set by the caller before the dialog runs and read back after OK: the list's view.
    int m_nListStyle = 0;
    // The operator logged in now (empty at the first login).
    CVkOpr m_currentOpr;

    QString m_strYear;
    QString m_strOperatorNo;
    QString m_strRoot;
    QString m_strPassword;
    QString m_strPath;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;
    // Enter in an empty password logs in at once; after a typed one it goes on to 确定.
    void OnEnterKey() override;
    bool OnCommand(int id) override;

private:
    void OnYearChosen();
    void OnOperatorChosen();
    void OnBrowse();
    void OnNew();
    void OnSearch();
    void OnClock();
    void RefillYears();

    CVkEdit* m_pPassword = nullptr;
    QComboBox* m_pYear = nullptr;
    QComboBox* m_pOperator = nullptr;
    CVkOpenDataList* m_pList = nullptr;
    QLineEdit* m_pRoot = nullptr;
    QCheckBox* m_pFileMode = nullptr;
    QLabel* m_pClock = nullptr;
    QTimer* m_pTimer = nullptr;
    CVkYearFile m_yearFile;
    bool m_bFilling = false;
    bool m_bOperatorsBusy = false;  // the operators could not be read: another operator held the file
};
