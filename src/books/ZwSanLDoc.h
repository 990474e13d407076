#pragma once

#include "books/ZwBookRow.h"
#include "books/ZwColBookRow.h"
#include "books/ZwQtyBookRow.h"
#include "docview/VkDoc.h"

#include <QList>
#include <QStringList>

// Field codes of the book's columns.
enum ZwBookField : int {
    BF_YEAR = 2,
    BF_MONTH = 3,
    BF_DAY = 4,
    BF_CER = 5,
    BF_SUMMARY = 6,
    BF_DEBIT = 20,
    BF_CREDIT = 22,
    BF_SIDE = 23,
    BF_BALANCE = 24,
    BF_DEBIT_QTY = 30,
    BF_CREDIT_QTY = 32,
    BF_BALANCE_QTY = 34,
    BF_DEBIT_PRICE = 40,
    BF_CREDIT_PRICE = 42,
    BF_BALANCE_PRICE = 44,
    BF_OPERATOR = 50,
};

// The account book window "会计账簿" of both book kinds (1 the ledger: SUBT and P0; 2 the
// single-entry books: XM and PX): one account, a pattern or a parent with its sub-accounts
// over a range of accounting months, as amount (layout 0), quantity-amount (1),
// foreign-currency (2) or multi-column book (9). The layout is also the form-template number,
// so each layout keeps its own stored template. The rows come from the book engine; each row
// carries two hidden cells after the data columns: its date (eight digits) and voucher
// number (empty on opening, total, year-to-date, year-end and carry lines).
//
// The split-accounting ledger derives from it: the hooks and the operations after them stay
// virtual.
class CZwSanLDoc : public CVkDoc {
public:
    CZwSanLDoc();

    // ---- hooks of the grid document
    void OnInitDocument() override;
    void BuildGrid() override;
    void GetDefaultTitle(CFormTemplate& form) override;
    void GetDefaultColumns(CFormTemplate& form) override;
    int BindColumn(CFormTemplate& form, int column) override;
    void GetDefaultNotes(CFormTemplate& form) override;
    // Exactly three texts: start month, end month ("01" <= start <= end <= "12") and a code.
    bool OpenWithParams(QStringList params) override;
    bool QueryBeforeLoad(bool bOpen) override;
    void OnOpenFrame() override;
    void MakeDefaultHeaderBlocks(CFormTemplate& form) override;
    // A book is never saved: no question on closing.
    void OnCloseDocument() override;
    // The kind of book and the account it is of: its code and full name.
    QString GetTitleDetail() const override;

    // ---- the book's own operations
    // Account, several-accounts flag, period caption, auxiliary text, layout, title, detail flag.
    virtual void MakeCaption();
    // Computes and lays out the rows; the engine's row count.
    virtual int BuildBook();
    virtual int LayoutAmountBook(CZwBookRowArray& rows);
    virtual int LayoutQtyBook(CZwQtyBookRowArray& rows);
    virtual int LayoutColumnBook(int count, CZwColBookRowArray& rows);

    // ---- services
    // Columns, names, widths and debit count of the multi-column book, with the empty
    // columns removed when asked; the rows by voucher (detail) or by month.
    int LoadColumnBookRows(CZwColBookRowArray& rows);
    // Takes out the columns in which no row holds more than 0.00001 (all of them without
    // rows), from the column lists and every row; the debit count and column count follow.
    void RemoveEmptyColumns(CZwColBookRowArray& rows);
    // "#fy" of every header block becomes the year and "年".
    void SetYearInHeaders();
    // The nine condition texts (the template's list; the document's own without a template).
    QStringList& Conditions();
    // Output mode 0 auto, 1 detail, 2 summary: the detail flag it gives.
    int DetailFlagFor(int mode) const;
    bool IsDoubleEntry() const { return m_nBookKind == 1; }
    QString LineTable() const { return IsDoubleEntry() ? QStringLiteral("P0") : QStringLiteral("PX"); }
    // Hidden cells of a row: its date and its voucher number.
    QString RowDate(int row) const;
    QString RowCer(int row) const;
    // The year-end line is due: the next year's file exists, or (double-entry) the year is closed.
    bool IsYearCarriedForward();
    // The quantity and price names of the layout.
    QString QuantityName() const;
    QString PriceName() const;

    int m_nBookKind = 1;
    int m_nLayout = 0;
    QString m_strCode;
    QString m_strFullName;
    QString m_strStart = QStringLiteral("01");
    QString m_strEnd = QStringLiteral("12");
    QString m_strYear;
    QString m_strPeriod;
    QString m_strAux;
    QString m_strBookTitle;
    int m_nOutputMode = 0;
    int m_nDetail = 1;
    int m_nOption1 = 0;
    int m_nOption2 = 1;
    int m_nSeveral = 0;
    int m_nMultiWish = 0;
    int m_nHideEmpty = 1;
    int m_nColumnCount = 0;
    int m_nDebitColumns = 0;
    QStringList m_colCodes;
    QStringList m_colNames;
    QList<int> m_colWidths;
    // Set: the grid comes from the default template in memory (nothing stored).
    int m_bInMemoryTemplate = 0;

protected:
    // Row i's cell of a field code; nothing when the column is not shown.
    void SetFieldText(int row, int code, const QString& text);
    // A new empty row with the date, voucher number, summary and operator texts filled.
    int AddBookRow(const QString& year, const QString& month, const QString& day, const QString& cer,
                   const QString& summary, const QString& opno);
    // The grid after the rows are laid out: at least one row, formulas evaluated, numbers
    // formatted. Returns the count given.
    int FinishBook(int count);
    // The sub-account columns after the summary, the column tables and the header blocks.
    void InsertBookColumns();

    int m_nEntryForm = 0;
    QStringList m_ownConditions;
};

void RegisterBookClasses();
