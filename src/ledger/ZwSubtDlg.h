#pragma once

#include "ui/VkCodeListDlg.h"

#include <QStringList>

class CVkEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Browses, picks and maintains subjects (ledger flag 1: SUBT, lines in P0) or single-entry
// accounts (0: XM, PX) one level at a time. Kind 0 maintains (with or without opening
// balances), 1 picks a lowest-level subject, 2 and 3 any subject; the query flag adds the
// month range and the book options of a book query.
class CZwSubtDlg : public CVkCodeListDlg {
    Q_OBJECT
public:
    CZwSubtDlg(int ledger, JetDb& db, int kind, const QString& code, int query, int openBalance, int unreviewed,
               int ownBook, int multiColumn, int hideEmpty, QWidget* parent = nullptr);

    // Set by a caller before DoModal: "yyyy" + start month + end month.
    QString m_strQueryTime;
    int m_nParentsMayBeChosen = 0;

    // Results after OK.
    QString m_strCurrent;
    QString m_strStartMonth;
    QString m_strEndMonth;
    int m_nUnreviewed = 0;
    int m_nOwnBook = 0;
    int m_nCounter = 0;
    int m_nMultiColumn = 0;
    int m_nHideEmpty = 0;
    QStringList m_selectedCodes;

    bool FilterCommand(int command) override;
    void SetupColumns() override;
    void FillList() override;
    void PrepareListMenu(QMenu* popup) override;
    bool IsListCommandAllowed(int command) override;
    void CollectListIcons(QList<int>& iconIds) override;
    int GetListColumnFormat(int column) override;
    int GetListClipboardFormat() override;
    void CloseOK() override;
    bool CodeExists(const QString& code) override;
    bool IsCodeReferenced(const QString& code) override;
    bool IsLowestLevel(const QString& code) override;
    bool CanEnterLevel(const QString& code) override;
    bool EditItem(QString& code, bool isNew) override;
    bool CanDelete(const QString& code) override;
    void DeleteItem(const QString& code) override;
    int CollectCodes(int number, QStringList& codes) override;
    bool PasteItem(JetDb& source, const QString& code, QString& newCode, bool cut) override;
    void InitControls() override;
    void OnListReady() override;

    // Every code of the listed subjects and of their descendants, in load order.
    int ExpandToSubtrees(JetDb& db, QStringList& codes);
    void OnAttributes();
    void ChooseFocused();
    void OnCloseOrBack();
    void UpdateMultiColumnChecks();
    bool HasMaintenanceRight() const { return m_bMaintain; }

protected:
    bool OnCommand(int id) override;
    bool DoDataExchange(bool saveAndValidate) override;
    void OnOK() override;

private:
    void OnListItemChanged();
    QString Table() const;

    JetDb& m_db;
    int m_nLedger;
    int m_nQuery;
    int m_nOpenBalance;
    bool m_bMaintain;
    QString m_strParentDL;

    CVkEdit* m_pCurrent;
    QLabel* m_pParentCaption;
    QLabel* m_pQueryCaption;
    QLineEdit* m_pStart;
    QLineEdit* m_pEnd;
    QCheckBox* m_pUnreviewed;
    QCheckBox* m_pOwnBook;
    QCheckBox* m_pCounter;
    QCheckBox* m_pMulti;
    QCheckBox* m_pHideEmpty;
    QPushButton* m_pClose;
    QWidget* m_pQueryRow;
    QWidget* m_pTotalsRow;
    QLabel* m_pDebitTotal;
    QLabel* m_pCreditTotal;
    QLabel* m_pNetTotal;
};
