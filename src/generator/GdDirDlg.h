#pragma once

#include "generator/InvData.h"
#include "generator/InvDirList.h"
#include "generator/InvOptions.h"

class CGdDirDlg;
class QLabel;

// The goods documents of one type (list 1004 of dialog 927), filtered by month, issuer,
// keeper and partner and narrowed by two pairs of view switches. In the picking role it only
// selects; in the browsing role it deletes documents and confirms or cancels their receipt
// formalities, each document judged again right before.
class CGdDirList : public CInvDirList {
    Q_OBJECT
public:
    CGdDirList(JetDb& database, const VkDocEntry& entry, int type, CVkDlg* dialog, QWidget* parent = nullptr);

    void BuildColumns();
    void Refresh() override;

    bool CanDelete(const QString& number);
    bool CanChangeReceipt(const QString& number, bool& confirming);

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsCommandAllowed(int command) override;
    void OnDelete() override;
    void OnChangeReceipt();

    QString m_strIssuer, m_strKeeper;
    bool m_bReceived = false, m_bNotReceived = false;
    CGdDirRec m_current;
    CInvOptions m_options;

protected:
    bool OnCommand(int command) override;
    QString SameVoucherCondition(const QString& number) override;

private:
    // The voucher switches and column belong to purchases, sales and loss-and-gain documents.
    bool HasVoucherSwitches() const { return m_nType <= 1 || m_nType == 5; }
};

// Dialog 927 "存货单据目录", captioned with the entry's title. The filter list (seven texts:
// current number, month, issuer, keeper, partner, receipt switch, voucher switch) gives the
// start and gets the filters back after OK. Types above 3 have no partner filter.
class CGdDirDlg : public CInvDirDlg {
    Q_OBJECT
public:
    CGdDirDlg(int type, QStringList& filters, const VkDocEntry& entry, JetDb& database, QWidget* parent = nullptr);

    CGdDirList* GetList() const { return m_pList; }
    void OnCloseUpIssuer();
    void OnCloseUpKeeper();

protected:
    bool OnInitDialog() override;
    bool ReadCurrent(const QString& number) override;
    void StoreFilters() override;

private:
    CGdDirList* m_pList;
    QComboBox* m_pIssuer;
    QComboBox* m_pKeeper;
    QLabel* m_pPartnerLabel;
};
