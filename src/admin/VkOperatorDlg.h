#pragma once

#include "admin/VkOpr.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

#include <QList>
#include <QString>
#include <QStringList>

class CVkEdit;
class CVkOperatorDlg;
class JetDb;
class QLabel;
class QStandardItem;
class QTabBar;

// The operators of the open year file (list 1044 of dialog 810): code and name, with
// "101" first. New, change and delete go through the edit dialog 811 and straight to OPR.
class CVkOperatorList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CVkOperatorList(QWidget* parent = nullptr);

    void SetDatabase(JetDb* db) { m_pDatabase = db; }
    // Reads the operators again and shows them; the selection is gone afterwards.
    void Refill();
    // The code of the selected row; "" without exactly one.
    QString SelectedCode() const;
    // Selects the operator of that code alone.
    bool SelectCode(const QString& code);
    const CVkOprArray& GetOperators() const { return m_oprs; }

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    QString GetDatabasePath() override;
    void OnNew() override;
    void OnOpen() override { OnModify(); }
    void OnModify() override;
    void OnDelete() override;

    // The code a new operator is offered: the highest listed code plus 1, three digits.
    QString ProposeCode() const;

private:
    CVkOprArray m_oprs;
    JetDb* m_pDatabase = nullptr;
    CVkOpr m_current;
};

// The rights of one operator on one tab (list 1046 of dialog 810): ticking grants a right
// at once, unticking revokes it. Operator "101" holds everything and shows one fixed row.
class CVkRightList : public CVkListCtrl {
    Q_OBJECT
public:
    explicit CVkRightList(QWidget* parent = nullptr);

    void SetDatabase(JetDb* db) { m_pDatabase = db; }
    // The application's right list (codes and names, "0001" first).
    void SetRights(const QStringList& codes, const QStringList& names);
    void SetOperator(const QString& code) { m_strOperator = code; }
    QString GetOperator() const { return m_strOperator; }
    void SetTabPrefix(const QString& prefix) { m_strPrefix = prefix; }
    // Builds the rows for the current operator and tab.
    void Refill();
    // The right code of a row; "" outside the rows.
    QString RowCode(int row) const { return m_shownCodes.value(row); }

    // Command 43116 "收授操作权": flips the tick of every selected row.
    void ToggleSelected();

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    QString GetDatabasePath() override;

protected:
    bool OnCommand(int command) override;

private:
    void OnItemChanged(QStandardItem* item);
    // Grants or revokes the right of the row; false (the message shown) when the year file
    // refused the change.
    bool StoreRight(int row, bool grant);
    void SetTickQuietly(int row, bool on);

    JetDb* m_pDatabase = nullptr;
    QStringList m_codes;
    QStringList m_names;
    QStringList m_shownCodes;
    QList<bool> m_ticks;
    QString m_strOperator = QStringLiteral("101");
    QString m_strPrefix = QStringLiteral("00");
    bool m_bFilling = false;
};

// The operators and rights dialog (810 "操作员及其操作权限表"): operators on the left, the
// rights of the selected one on the right, one tab per module after the shared rights.
class CVkOperatorDlg : public CVkDlg {
    Q_OBJECT
public:
    explicit CVkOperatorDlg(JetDb& database, QWidget* parent = nullptr);

    CVkOperatorList* GetOperatorList() const { return m_pOperators; }
    CVkRightList* GetRightList() const { return m_pRights; }
    QTabBar* GetTabs() const { return m_pTabs; }
    const QStringList& GetTabPrefixes() const { return m_prefixes; }

    // The operator list's selection or the tab changed: the rights shown follow.
    void OnOperatorChanged();
    void ShowOperatorHeading();
    void OnTabChanged(int index);

protected:
    bool OnInitDialog() override;
    // Enter changes the selected operator; the dialog stays open.
    void OnOK() override;
    bool OnCommand(int id) override;

private:
    JetDb& m_database;
    CVkOperatorList* m_pOperators = nullptr;
    CVkRightList* m_pRights = nullptr;
    QTabBar* m_pTabs = nullptr;
    QLabel* m_pLabel = nullptr;
    QStringList m_prefixes;
};

// Adding or changing one operator (811): code of three digits from 101, a name of at most
// eight bytes. Answers OK after the change was stored.
class CVkOperatorEditDlg : public CVkPosDlg {
    Q_OBJECT
public:
    CVkOperatorEditDlg(JetDb& database, const QString& code, const QString& name, int add,
                       QWidget* parent = nullptr);

    QString m_strName;
    QString m_strCode;
    int m_nAdd = 1;
    QString m_strOldName;
    QString m_strOldCode;

    // Renumbers an operator with his rights and every module reference in one transaction.
    static void RenumberOperator(JetDb& db, const QString& oldCode, const QString& newCode, const QString& name);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool ValidateInput() override;

private:
    JetDb& m_database;
    CVkEdit* m_pCode = nullptr;
    CVkEdit* m_pName = nullptr;
};
