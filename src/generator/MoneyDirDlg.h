#pragma once

#include "generator/InvData.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

class CMoneyDirDlg;
class CVkEdit;
class JetDb;

// The money accounts of an inventory file (list 1022 of dialog 936): code and name, in the
// order MoneyDirReadAll gives. In selecting mode opening a row picks it.
class CMoneyDirList : public CVkListCtrl {
    Q_OBJECT
public:
    CMoneyDirList(JetDb& database, bool selecting, CMoneyDirDlg* dialog, QWidget* parent = nullptr);

    void Refresh();
    // Selects and shows the first row of that code; false when there is none.
    bool SelectCode(const QString& code);
    const CVkStringTripleArray& GetAccounts() const { return m_accounts; }

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override { return 512; }
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override { iconIds << 644; }
    void OnNew() override;
    void OnOpen() override;
    void OnModify() override;
    void OnDelete() override;
    void OnCut() override {}
    void OnCopy() override {}
    void OnPaste() override {}

private:
    // The screen point the edit dialog is placed at: the list's bottom-left corner.
    QPoint EditPosition() const;

    JetDb& m_database;
    bool m_bSelecting;
    CMoneyDirDlg* m_pDialog;
    CVkStringTripleArray m_accounts;
};

// Dialog 936 "货币资金帐户目录...". Constructed with the inventory database, the initial code
// and the mode (1 selecting, 0 maintaining); after OK in selecting mode GetCode is the chosen
// account's code.
class CMoneyDirDlg : public CVkDlg {
    Q_OBJECT
public:
    CMoneyDirDlg(JetDb& database, const QString& code, int selecting, QWidget* parent = nullptr);

    QString GetCode() const { return m_strCode; }
    CMoneyDirList* GetList() const { return m_pList; }
    bool ValidateInput() override;

protected:
    bool OnInitDialog() override;

private:
    QString m_strCode;
    bool m_bSelecting;
    CMoneyDirList* m_pList;
};

// Dialog 937: adds or changes one account. Codes are whole numbers stored with four digits;
// a change keeps the account's third text (MNo).
class CMoneyDirEditDlg : public CVkPosDlg {
    Q_OBJECT
public:
    CMoneyDirEditDlg(const CVkStringTriple& account, int x, int y, JetDb& database, bool add, QWidget* parent = nullptr);

    const CVkStringTriple& GetAccount() const { return m_account; }

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;

private:
    CVkStringTriple m_account;
    QString m_strOldCode;
    JetDb& m_database;
    bool m_bAdd;
    QPoint m_position;
    CVkEdit* m_pCode;
    CVkEdit* m_pName;
};
