#pragma once

#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"

class CCostSheetDlg;
class JetDb;

// Whether the cost sheet of a month may be deleted: not when any of its voucher slots is
// filled ("本月成本单已作会计处理！"), not by an operator other than the one who computed it
// ("操作员不一致！"), and with refuseMiddle not before the last computed month ("不能删除中间
// 月份的成本单！"). A month without a sheet may. The explanation is empty unless refused.
bool CanDeleteCostSheet(int month, QString& explanation, bool refuseMiddle, JetDb& db);

// The computed months of the inventory file (list 1012 of dialog 932): month, operator and
// the four cost-voucher slots of each sheet. Only the last month's sheet can be deleted, by
// its operator, after a question.
class CCostSheetList : public CVkListCtrl {
    Q_OBJECT
public:
    CCostSheetList(JetDb& database, int iconId, CCostSheetDlg* dialog, QWidget* parent = nullptr);

    void BuildColumns();
    // Reads the sheets again and selects the month's row, else the first.
    void Refresh(int month);
    // The month of a row: the number its first cell begins with.
    int GetRowMonth(int row) const;

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    int GetClipboardFormat() override { return 512; }
    QString GetDatabasePath() override;
    void CollectIcons(QList<int>& iconIds) override { iconIds << m_nIconId; }
    void OnOpen() override;
    void OnDelete() override;
    void OnNew() override {}
    void OnModify() override {}
    void OnPaste() override {}

private:
    JetDb& m_database;
    int m_nIconId;
    CCostSheetDlg* m_pDialog;
};

// Dialog 932: picks a month's cost sheet. With a cost kind set (1 sales cost, 2 internal
// transfer, 3 issue, 4 relocation) OK takes only a month whose slot of that kind is empty;
// GetMonth is the picked month after OK.
class CCostSheetDlg : public CVkDlg {
    Q_OBJECT
public:
    CCostSheetDlg(int month, const QString& title, int iconId, JetDb& database, QWidget* parent = nullptr);

    void SetCostKind(int kind) { m_nCostKind = kind; }
    int GetMonth() const { return m_nMonth; }
    CCostSheetList* GetList() const { return m_pList; }
    bool ValidateInput() override;

protected:
    bool OnInitDialog() override;

private:
    int m_nMonth;
    int m_nCostKind = 0;
    CCostSheetList* m_pList;
};
