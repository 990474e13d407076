#pragma once

#include "books/ZwBookRow.h"
#include "books/ZwQueryView.h"
#include "docview/VkDoc.h"

#include <QStringList>

class CZwFaShengEDlg;

// Field codes of the balance table's columns.
enum ZwBalanceField : int {
    BT_CODE = 2,
    BT_NAME = 3,
    BT_OPEN_SIDE = 4,
    BT_OPEN = 20,
    BT_DEBIT = 23,
    BT_CREDIT = 24,
    BT_CLOSE_SIDE = 25,
    BT_CLOSE = 26,
    BT_OPEN_QTY = 30,
    BT_DEBIT_QTY = 33,
    BT_CREDIT_QTY = 34,
    BT_CLOSE_QTY = 36,
    BT_OPEN_PRICE = 40,
    BT_DEBIT_PRICE = 43,
    BT_CREDIT_PRICE = 44,
    BT_CLOSE_PRICE = 46,
};

// Hidden cells of a balance table row, after its data cells.
enum ZwBalanceExtra : int {
    BX_NAME = 0,
    BX_OPEN = 1,      // signed opening amount, "%.2lf"
    BX_CLOSE = 2,     // signed closing amount
    BX_OPEN_QTY = 3,  // signed opening quantity, "%.4lf"
    BX_CLOSE_QTY = 4,
};

// The balance and turnover table "账户余额及发生额表" of both book kinds: the accounts below
// one account (its direct sub-accounts, or its whole tree) with opening balance, turnover and
// closing balance over a date range, or the closing balances at one date (余额表), with
// quantities and prices when a listed account keeps them. The layout (form-template number)
// is with-turnover + 4 x mixed kinds. The figures are the book engine's LoadBalanceSums.
class CZwFaShengEDoc : public CVkDoc {
public:
    CZwFaShengEDoc();

    void OnInitDocument() override;
    void BuildGrid() override;
    void GetDefaultTitle(CFormTemplate& form) override;
    void GetDefaultColumns(CFormTemplate& form) override;
    int BindColumn(CFormTemplate& form, int column) override;
    void GetDefaultNotes(CFormTemplate& form) override;
    bool QueryBeforeLoad(bool bOpen) override;
    void OnOpenFrame() override;
    void MakeDefaultHeaderBlocks(CFormTemplate& form) override;
    void OnCloseDocument() override;
    // The account the table is drawn for, when it is one account's.
    QString GetTitleDetail() const override;

    // Rebuilds the grid rows from the accounts and their sums.
    virtual void FormatRows(const QStringList& codes, const QStringList& names, const CZwBalanceSums& sums);
    // The current code into `code`; 0 when it is empty, else with apply the parent becomes current.
    virtual int GoUpAccount(QString& code, int apply);
    // 1 when the account has sub-accounts; with apply it becomes the current account.
    virtual int GoDownAccount(const QString& code, int apply);
    // The accounts, their sums, the layout (grid rebuilt when it changed), the name, the rows.
    virtual void LoadData();

    // The accounts listed for the current code and level, and their sums, as LoadData reads
    // them (no window needed).
    void LoadSums(QStringList& codes, QStringList& names, CZwBalanceSums& sums);
    QStringList& Conditions();
    bool IsDoubleEntry() const { return m_nBookKind == 1; }
    int LayoutNumber() const { return m_nWithTurnover + 4 * m_nMixed; }
    QString QuantityHeading() const;
    QString PriceHeading() const;
    QString Extra(int row, int which) const { return m_rows.value(row).value(m_nDataCols + which); }

    int m_nBookKind = 1;
    QString m_strCode;
    QString m_strName;
    QString m_strStart;
    QString m_strEnd;
    QString m_strLevel = QStringLiteral("1");
    int m_nOption1 = 0;
    int m_nOption2 = 1;
    int m_nDropZeroBalance = 0;
    int m_nDropZeroTurnover = 0;
    int m_nWithTurnover = 0;
    int m_nMixed = 0;
    int m_nLayout = 0;
    QString m_strYear;
    // Set: the grid comes from the default template in memory (nothing stored).
    int m_bInMemoryTemplate = 0;

protected:
    // The dialog's dates, code, level and switches into the members and the nine stored texts.
    void TakeConditions(const CZwFaShengEDlg& dialog);

    int m_nEntryForm = 0;
    QStringList m_ownConditions;
};

// Its view: walking the account tree (子目余额, 后退), the level and option switches, the
// name in the code column of a layout without name column, and the per-page sums of the
// amount columns with the sides of the signed balances.
class CZwFaShengEView : public CZwQueryView {
public:
    explicit CZwFaShengEView(CZwFaShengEDoc* document, QWidget* parent = nullptr);
    CZwFaShengEDoc* GetBalanceDocument() const;

    virtual QString GetHeadFieldText(const QString& field);
    bool IsCommandAllowed(int id, CCmdUI* ui) override;
    QList<MenuItem> GetContextMenuItems() override;

    void OnGoDown();
    void OnGoUp();
    void OnRefresh();

    void OnInitGrid() override;
    void FillNoteWords(CFormHeadNote& note) override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    int DrawCustomField(CVkGridDC& dc, int row, int column, const QString& area) override;
    QString ShownCellText(int row, int column) override;
    bool ShowsNameForCode(int row, int column) const;
    void AddRowToSums(int row, QList<double>& sums) override;
    void DrawPageSums(const QStringList& texts, CVkGridDC& dc) override;

private:
    bool HasCodeColumn() const;
};

enum : int {
    ID_BALANCE_DOWN = 43013,
    ID_BALANCE_UP = 43012,
    ID_BALANCE_NEXT_LEVEL = 43515,
    ID_BALANCE_ALL_LEVELS = 43516,
    ID_BALANCE_DROP_ZERO_BALANCE = 43517,
    ID_BALANCE_DROP_ZERO_TURNOVER = 43518,
};
