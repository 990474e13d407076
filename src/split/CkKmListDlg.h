#pragma once

#include "ui/VkCodeListDlg.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Dialog 955 "项目科目表": the project subjects of one category, one level at a time. Kind 0
// maintains (and, with an opening mode set, enters the opening balances of a split subject
// by project), 1 picks a lowest-level project subject, 2 any. Codes shown and the current
// parent (m_strLevelCode) leave out the category digit. New, modify, delete, paste and the
// level lengths need right 0111. Copies go on the clipboard in format 539: the source path,
// then the full codes.
class CCkKmListDlg : public CVkCodeListDlg {
    Q_OBJECT
public:
    enum {
        IDD = 955,
        IDC_LIST = 1000,
        IDC_PARENT = 1001,
        IDC_CATEGORY = 1006,
        IDC_LEVEL_LENGTH = 1007,
        IDC_BACK = 1010,
        IDC_NEW = 1017,
        IDC_MODIFY = 1018,
        IDC_DELETE = 1019,
        IDC_TOTAL_SIDE = 1025,
        IDC_TOTAL_AMOUNT = 1026,
        IDC_TOTAL_CAPTION = 1027,
        IDC_CATEGORY_NAME = 1066,
        kClipboardFormat = 539,
    };
    // code: the category digit, then the project code to select (empty: "0").
    CCkKmListDlg(JetDb& db, int kind, const QString& code, bool categorySwitch, QWidget* parent = nullptr);

    // Set by an opener of the opening-balance entry before DoModal: -1 the plain list, 0 or
    // 1 the opening balances by first or second project of the split subject, with the other
    // project's code and the unit fixed.
    int m_nOpeningMode = -1;
    QString m_strSplitSubject;
    QString m_strOtherProject;
    QString m_strUnit;
    // The full codes chosen by OK.
    QStringList m_selectedCodes;

    int GetCategory() const { return m_nCategory; }
    // Before DoModal, for a typed code that is no lowest-level project: the list opens at the
    // level of the code's longest existing parent with the nearest code current and no row
    // chosen, so that OK and Enter take nothing until the operator picks a row; Esc leaves the
    // code as typed.
    void StartAtTypedCode();
    // Stores a level's length in Cs 9150 (no row for the default length) and reloads the
    // code structure, in one transaction.
    void StoreLevelLength(int level, int length);
    // The level-length combo was set to an index: asks, rewrites the codes and stores it.
    void ChangeLevelLength(int length);
    void ChangeCategory(int category);
    void Paste();

    bool FilterCommand(int command) override;
    void FillList() override;
    void PrepareListMenu(QMenu* popup) override;
    bool IsListCommandAllowed(int command) override;
    int GetListColumnFormat(int column) override;
    int GetListClipboardFormat() override;
    void CloseOK() override;
    bool CodeExists(const QString& code) override;
    bool IsCodeReferenced(const QString& code) override;
    bool IsLowestLevel(const QString& code) override;
    bool CanEnterLevel(const QString& code) override;
    QString GetParentCode(const QString& code) override;
    bool EditItem(QString& code, bool isNew) override;
    bool CanDelete(const QString& code) override;
    void DeleteItem(const QString& code) override;
    void CopyToClipboard(bool cut) override;
    void InitControls() override;
    void OnListReady() override;

protected:
    bool OnCommand(int id) override;

private:
    QString Full(const QString& code) const { return QString::number(m_nCategory) + code; }
    void FillLevelLengths();
    void SetColumns(bool quantity);

    JetDb& m_db;
    int m_nCategory = 0;
    // StartAtTypedCode's code (without the category digit); empty otherwise.
    QString m_strTyped;
    bool m_bEditRight;
    bool m_bCategorySwitch;
    QList<int> m_columnFormats;
    QComboBox* m_pCategory;
    QComboBox* m_pLevelLength;
    QLineEdit* m_pParent;
    QPushButton* m_pBack;
    QWidget* m_pTotals;
    QLabel* m_pTotalSide;
    QLabel* m_pTotalAmount;
};

// The project picker of the split selection dialogs: the list of the category as a picker of
// a lowest-level subject, starting at code (without the category digit); true with the
// chosen code in it.
bool PickProjectSubject(JetDb& db, int category, QString& code, QWidget* parent);

// Dialog 963 "项目名、项目核算方式": the name and quantity flag of one project category
// (settings Cs 9011).
class CCkProjectDlg : public CVkDlg {
    Q_OBJECT
public:
    enum { IDD = 963, IDC_NUMBER = 1063, IDC_NAME = 1064, IDC_QUANTITY = 1065 };
    CCkProjectDlg(int category, JetDb& db, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    bool ValidateInput() override;

private:
    int m_nCategory;
    JetDb& m_db;
    QLineEdit* m_pName;
    class QCheckBox* m_pQuantity;
};
