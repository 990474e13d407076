#pragma once

#include "ledger/ZwSubt.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

class CVkEdit;
class JetDb;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

// The accounting-mode text of a split subject: the labels of K0 and K1 and "单位", those set,
// joined by "×". `labels` are the ten category labels (CCkKm::GetProjectNames).
QString SplitModeText(const CZwSubt& subject, const QStringList& labels);

// The enabling rule the split lists share: new needs right 0111; open one selected row and
// either picking or the right; modify and delete one row and the right. -1 for any other
// command (the list decides).
int SplitListCommandRule(int command, int selectedCount, bool picking);

// The split subjects (list 1000 of dialog 952): code, full name, accounting mode and balance
// side. New, modify and free need right 0111; no clipboard commands. Mode 1 picks a subject.
class CCkModeListCtrl : public CVkListCtrl {
    Q_OBJECT
public:
    CCkModeListCtrl(int mode, JetDb& database, QWidget* parent = nullptr);

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    QString GetDatabasePath() override;
    void OnNew() override;
    void OnOpen() override;
    void OnModify() override;
    // Frees the selected subject without asking; afterwards the row at the same place, or
    // the one before it, is selected.
    void OnDelete() override;
    void Fill();
    void SelectCode(const QString& code);
    QString SelectedCode() const;

private:
    int m_nMode;
    JetDb& m_database;
};

// Dialog 952 "设置核算模式": mode 0 maintains the split subjects, mode 1 picks one (after
// IDOK the record holds it with its full name and settings).
class CCkModeListDlg : public CVkDlg {
    Q_OBJECT
public:
    enum { IDD = 952, IDC_LIST = 1000 };
    CCkModeListDlg(int mode, const QString& code, JetDb& database, QWidget* parent = nullptr);
    CCkModeListCtrl* GetList() const { return m_pList; }

    CZwSubt m_subject{1};
    QStringList m_selected;

protected:
    bool OnInitDialog() override;
    bool ValidateInput() override;

private:
    int m_nMode;
    QString m_strCode;
    JetDb& m_database;
    CCkModeListCtrl* m_pList;
};

// Dialog 953: makes a subject split (mode 1) or changes its mode (mode 0).
class CCkModeDlg : public CVkPosDlg {
    Q_OBJECT
public:
    enum {
        IDD = 953,
        IDC_ACCOUNT = 1004,
        IDC_NAME = 1005,
        IDC_PICK = 1006,
        IDC_FIRST = 1007,
        IDC_SECOND = 1008,
        IDC_UNIT = 1009,
        IDC_DEBIT = 1085,
        IDC_CREDIT = 1086,
    };
    CCkModeDlg(int mode, const QString& code, JetDb& database, QWidget* parent = nullptr);

    CZwSubt m_subject{1};
    CZwSubt m_previous{1};

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool ValidateInput() override;

private:
    void RefreshName();
    void Pick();
    bool Refuse(const QString& message, QWidget* focus);

    int m_nMode;
    QString m_strCode;
    JetDb& m_database;
    CVkEdit* m_pAccount;
    QLineEdit* m_pName;
    QComboBox* m_pFirst;
    QComboBox* m_pSecond;
    QCheckBox* m_pUnit;
    QRadioButton* m_pDebit;
    QRadioButton* m_pCredit;
};
