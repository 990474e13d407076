#pragma once

#include "generator/InvData.h"
#include "generator/InvDirList.h"

// The goods-money settlement sheets of one type (list 1004 of dialog 935): 0 payments, 1
// receipts, filtered by month, operator and partner and narrowed by the voucher switches.
// In the browsing role it deletes the sheets of the logged-in operator that have no voucher
// period, each sheet with its lines at once.
class CMoneySheetDirList : public CInvDirList {
    Q_OBJECT
public:
    CMoneySheetDirList(JetDb& database, const VkDocEntry& entry, int type, CVkDlg* dialog, QWidget* parent = nullptr);

    void BuildColumns();
    void Refresh() override;
    bool CanDelete(const QString& number);

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    void OnDelete() override;

    QString m_strOperator;
    CMoneySheetDirRec m_current;

protected:
    QString SameVoucherCondition(const QString& number) override;
};

// Dialog 935 "货款结算单目录", captioned with the entry's title. The filter list (five texts:
// current number, month, operator, partner, voucher switch) gives the start and gets the
// filters back after OK.
class CMoneySheetDirDlg : public CInvDirDlg {
    Q_OBJECT
public:
    CMoneySheetDirDlg(int type, QStringList& filters, const VkDocEntry& entry, JetDb& database,
                      QWidget* parent = nullptr);

    CMoneySheetDirList* GetList() const { return m_pList; }
    void OnCloseUpOperator();

protected:
    bool OnInitDialog() override;
    bool ReadCurrent(const QString& number) override;
    void StoreFilters() override;

private:
    CMoneySheetDirList* m_pList;
    QComboBox* m_pOperator;
};
