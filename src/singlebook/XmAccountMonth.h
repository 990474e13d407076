#pragma once

#include "books/BookText.h"
#include "docview/ForthView.h"
#include "docview/VkDoc.h"
#include "singlebook/XmBookEntry.h"
#include "ui/VkDlg.h"

#include <initializer_list>

class CVkEdit;
class QAction;
class QMenu;
class QCheckBox;
class QPushButton;

// Field codes of the entry windows' columns.
enum XmColumn : int {
    XC_DAY = 1,
    XC_SUMMARY = 2,
    XC_SIDE = 3,
    XC_QUANTITY = 10,
    XC_RATE = 14,
    XC_DEBIT = 20,
    XC_CREDIT = 22,
};

// The condition dialog of the account-month window (880 "按账户录入数据"): year 1194, month
// 1195, account 1105, read-only box 1000, open 1196, browse 1193, cancel 2. Open is enabled
// while year, month and account are filled; its checks keep the dialog open with the focus
// on the field at fault. Without the data-entry right "0213" the read-only box is ticked
// and cannot be changed.
class CXmAccountMonthDlg : public CVkDlg {
    Q_OBJECT
public:
    CXmAccountMonthDlg(JetDb& db, const QStringList& params, QWidget* parent = nullptr);

    QString m_strYear;
    QString m_strMonth;
    QString m_strCode;
    bool m_bReadOnly = false;
    // "yyyymm" after a good check.
    QString m_strMonthText;

    bool ValidateInput() override;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(int id) override;

private:
    void OnEditChangeUpdate();
    void OnBrowse();
    bool Refuse(const QString& message, QWidget* focus);

    JetDb& m_db;
    CVkEdit* m_year = nullptr;
    CVkEdit* m_month = nullptr;
    CVkEdit* m_code = nullptr;
    QCheckBox* m_readOnly = nullptr;
    QPushButton* m_open = nullptr;
};

// What the two entry documents share: the parameter list, the lines of the output box and
// the save sequence (read-only refusal, problem rows refuse the whole save, the store, log 202).
class CXmEntryDoc : public CVkDoc {
public:
    // The rows as records; the number of problem rows, each reported in the output box.
    virtual int CollectEntries(CXmBookEntryArray& entries) = 0;
    // The cell of a row by field code; "" when the column is not shown.
    QString RowCell(int row, int code) const;
    void SetRowCell(int row, int code, const QString& text);
    QStringList& Params();
    // What the last save wrote into the output box.
    const QStringList& OutputLines() const { return m_outLines; }
    void Output(const QString& line);
    void ClearOutput();
    // The read-only parameter, or an operator without the data-entry right.
    bool IsReadOnly() override;
    // True until the first OnInitDocument has run.
    bool m_bFirstInit = true;
    // On opening: the document's period dialog (AskForPeriod) decides; without a year file
    // nothing opens.
    bool QueryBeforeLoad(bool bOpen) override;

protected:
    // The start of OnInitDocument: the first time the auxiliary state is cleared; sets the
    // hidden cells of a row and returns the parameters, for the caller to default.
    QStringList& StartInit(int extraCells, int& auxiliary);
    // Runs the document's period dialog over the parameters; false when it was cancelled.
    virtual bool AskForPeriod(JetDb& db, QStringList& params) = 0;
    // Collects, refuses on problems, stores with SaveBookEntries and writes log 202.
    bool SaveCollected(const QString& account, const QString& period, int mode, const QString& logNote);
    // The binding of a column of an entry form: 1 for the types always bound, 1 or 0 for the
    // quantity and rate columns by whether auxiliary columns are wanted, 2 for the others.
    static int BindEntryColumn(const CFormTemplate& form, int column, std::initializer_list<int> bound,
                               bool auxiliary);
    // The tail fields of both entry forms: supervisor, bookkeeper and cashier, the last two
    // with their words at the given positions and the operator six places after.
    static QList<books::BookNote> SignatureNotes(int bookkeeperAt, int cashierAt);

    // The stored records the window shows, as loaded or as its last save left them: the save
    // refuses when the operator's stored records are no longer these.
    CXmBookEntryArray m_opened;

private:
    QStringList m_ownParams;
    QStringList m_outLines;
};

// The document of "按户数据录入" (template 120): one account's records of one month, the
// operator's own rows editable, other operators' rows shown. Parameters: year, month (two
// digits), account code, read-only flag ("1"). Each row has two hidden cells; the second
// holds the operator of a row entered by someone else.
class CVkxmDoc1 : public CXmEntryDoc {
public:
    CVkxmDoc1();

    void OnInitDocument() override;
    void GetDefaultTitle(CFormTemplate& form) override;
    void GetDefaultColumns(CFormTemplate& form) override;
    // 1 for the day, summary, side and amount columns; quantity and rate exactly when the
    // account has an auxiliary kind; others as stored.
    int BindColumn(CFormTemplate& form, int column) override;
    void GetDefaultNotes(CFormTemplate& form) override;
    void OnNewFrame() override;
    // Reads the account, its records of the month and the opening balance, and fills the grid.
    void OnOpenFrame() override;
    // The save: refused for a read-only document or any problem row (nothing written);
    // otherwise the operator's records of the account-month are replaced and log 202 written.
    bool SaveData(bool bSaveAs) override;
    bool IsDataModified(QString& prompt) override;

    // The rows as records (the operator's own rows only); the number of problem rows, each
    // reported in the output box.
    int CollectEntries(CXmBookEntryArray& entries) override;
    // The row's operator when someone else entered it, else "".
    QString RowOperator(int row) const;

    QString m_strMonth;       // "yyyymm"
    QString m_strAuxName;     // unit or currency name
    QString m_strCode;
    QString m_strName;
    double m_dOpening = 0.0;
    int m_nSignCheck = 0;     // 2: quantities and amounts must share their sign
    int m_nAuxKind = 0;       // 0 none, 1 quantity, 2 foreign currency
    QString m_strCurrency;    // FZN of the account

protected:
    // The condition dialog: year, month, account and the read-only box.
    bool AskForPeriod(JetDb& db, QStringList& params) override;
};

// What the two entry views share: columns by field code, amounts following quantity and
// rate, cell writes with their redraw, the side codes drawn as words and the output box.
class CXmEntryView : public CForthView {
public:
    explicit CXmEntryView(CVkDoc* document, QWidget* parent = nullptr);

    void RecomputeAmounts(const QString& text, int row, int column);
    // The side-code cell (field `sideCode`) of a row that holds an amount shows what the save
    // stores for it: "0" for an empty code or any but "1" and "2", after whatever edit (a
    // typed amount, the code deleted, a paste). `edited` is the text just given to
    // `editedColumn`, which the row may not hold yet.
    void ShowStoredSideCode(int row, int sideCode, int editedColumn = -1, const QString& edited = QString());
    int ColumnCode(int column) const;
    int ColumnOf(int code) const;
    // True while the main frame's output box is shown.
    bool IsOutBoxShown() const;
    bool ShowsInfoBox() override { return false; }

protected:
    void WriteCell(int row, int column, const QString& text);
    // Writes the account's rate of the date into an empty rate cell, as if typed; nothing
    // when the currency table has none.
    void WriteRateOfDay(int row, int column, const QString& date, const QString& account, JetDb& db);
    // The field code of a changed text cell of a row while the output box is shown; -1
    // otherwise, when the output box has nothing to follow.
    int OutBoxFieldOf(int row, int column, const QString& area) const;
    // The menu entry before which the entry views insert their own (the grid's 剪切).
    static QAction* InsertionPoint(QMenu* popup);
    // The side code of the column of `code` drawn as 本账达/对方达/双方达; 0 elsewhere.
    int DrawSideCode(CVkGridDC& dc, int row, int column, const QString& area, int code);
    // The words a record cell of the side-code column (field `code`) shows; false for any
    // other cell. Find searches these words, as drawn, not the stored digit.
    bool SideCodeWords(int row, int column, int code, QString& words) const;
};

// The grid view of "按户数据录入": other operators' rows grey and locked, the side codes
// drawn as 本账达/对方达/双方达, amounts following quantity and rate, days checked against
// the month, rates filled from the currency table, and the month's opening and closing
// balances in the note fields.
class CVkxmView1 : public CXmEntryView {
public:
    explicit CVkxmView1(CVkxmDoc1* document, QWidget* parent = nullptr);
    CVkxmDoc1* GetBookDoc() const;

    void OnInitGrid() override;
    void GetCellValue(int row, int column, const QString& area, QString& text, QString& type, int& width,
                      int& decimals, int reserved = 0) override;
    bool CanEditCell(int row, int column, const QString& area) override;
    void OnCellEdited(const QString& text, int row, int column, const QString& area) override;
    void OnCellChanged(int row, int column, const QString& area) override;
    void OnLeaveCell(int row, int column, const QString& area) override;
    COLORREF GetFieldColor(int column, int row, const QString& area) override;
    int DrawCustomField(CVkGridDC& dc, int row, int column, const QString& area) override;
    QString ShownCellText(int row, int column) override;
    void FillNoteWords(CFormHeadNote& note) override;
    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsContextCommandEnabled(int id) override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    void ComputePageSums(CVkGridDC& dc) override;
    // The page sums leave out the rows booked by the counterpart only, as the month-end
    // balance and the books do, so that 月初 + 合计 gives 月末 on one screen.
    void AddRowToSums(int row, QList<double>& sums) override;

    // The text of a system note field ("月初余额", "月末余额", "账户代码", ...).
    QString NoteText(const QString& note) const;
    void CheckDayCell(int row, int column);
    void FillExchangeRate(int row, int column);
    // The month-end balance over every shown row but those booked by the counterpart only.
    void UpdateMonthEndBalance();
    bool IsCounterpartOnly(int row) const;
    // "查账": the account's book (template 122) for the whole year.
    void OnOpenBook();

    QString m_strMonthEnd;
};

// Exchanges the texts of a condition dialog's edits with their members (read trimmed),
// with each edit's change signal held while its text is set.
void ExchangeEditTexts(bool save, const QList<std::pair<CVkEdit*, QString*>>& fields);

// The balance text of the notes: |value| with two decimals and separators, "" at zero,
// followed by "(借)" or "(贷)".
QString BookBalanceText(double value);

// Registers the documents, views and the frame resource of the account-month window.
void RegisterAccountMonthClasses();

enum : int { ID_XM_OPEN_BOOK = 43111 };
