#pragma once

#include "docview/ForthView.h"
#include "voucher/ZwCerDir.h"

#include <functional>

class CVkzwpzDoc;
class QMenu;

// Commands of the voucher window's view.
enum : int {
    ID_CER_MAX_NUMBER = 43202,
    ID_CER_KEY_F2 = 43201,
    ID_CER_NEXT_FREE_NUMBER = 43704,
    ID_CER_SUBJECT_PICKER = 43502,
    ID_CER_ENTRY_TEMPLATE = 43505,
    ID_CER_GENERATOR = 43710,
    ID_CER_SUBJECT_BOOK = 43111,
    ID_CER_PREV_VOUCHER = 43012,
    ID_CER_NEXT_VOUCHER = 43013,
    ID_CER_REVIEW = 43701,
    ID_CER_CANCEL_REVIEW = 43702,
    ID_CER_KEY_F11 = 43705,
    ID_CER_EXCHANGE = 43706,
    ID_CER_PRINT_MANY = 43711,
    ID_CER_OVERLAY_PRINT_MANY = 43712,
};

// The status bar's word when a switch of the voucher's layout moved the columns and the
// editing history had to go.
inline const QString kLayoutSwitchedNote = QStringLiteral("凭证格式已切换，此前的修改不能再撤消");

// The grid view of the voucher window: which cells the operator may type into, what follows
// a finished cell edit (number field, subject look-up, amount arithmetic), the subject
// information in the output box, the switch between the narrow and the wide layout, and the
// drawn voucher form (head and tail fields, the printed number with its page part, the total
// line with the debit-credit difference). Its commands number the voucher, pick subjects,
// review, page through and print the chosen vouchers, fill lines from entry templates, the
// generator and the exchange gain/loss carry-forward, and open a line's account book.
class CVkzwpzView : public CForthView {
public:
    explicit CVkzwpzView(CVkzwpzDoc* document, QWidget* parent = nullptr);

    CVkzwpzDoc* GetVoucherDoc() const;

    // ---- the grid's operations, in slot order
    void OnInitGrid() override;
    // A new voucher opens on its number field, taken whole.
    void OnInitialUpdate() override;
    void GetCellValue(int row, int column, const QString& area, QString& text, QString& type, int& width,
                      int& decimals, int reserved = 0) override;
    bool CanEditCell(int row, int column, const QString& area) override;
    void OnTypingRefused(int row, int column, const QString& area) override;
    void OnCellEdited(const QString& text, int row, int column, const QString& area) override;
    // A quantity (foreign amount) and an amount of opposite signs: "数量、金额的符号不匹配！"
    // ("外币与本位币金额的符号不匹配！" on a foreign-currency line), the figure typed refused.
    QString CellEditRefusal(const QString& before, const QString& text, int row, int column,
                            const QString& area) override;
    void OnCellRestored(int row, int column, const QString& area) override;
    // The header values a command sets beside its lines, kept in its undo step: the fetch
    // flag (bz), the generator's kind and mark.
    enum : int { kFetchFlagState = 0, kGeneratorKindState = 1, kGeneratorMarkState = 2 };
    QString UndoStateText(int key) override;
    void RestoreUndoState(int key, const QString& text) override;
    void OnCellChanged(int row, int column, const QString& area) override;
    void OnLeaveCell(int row, int column, const QString& area) override;
    virtual QString GetSystemNoteText(const QString& note, const QString& text);
    virtual COLORREF GetCellColor(int column, int row, const QString& area);
    virtual void AddContextMenuItems(QMenu* popup);
    virtual bool IsCommandAllowed(int id);
    int OnEnterKey() override;
    virtual void DrawNoteFields(CVkGridDC& dc);
    virtual bool DrawCustomCell(CVkGridDC& dc, int row, int column, const QString& area);
    virtual void DrawFormFoot(CVkGridDC& dc);
    void ComputePageSums(CVkGridDC& dc) override;

    // ---- what the framework asks, routed to the operations above
    COLORREF GetFieldColor(int column, int row, const QString& area) override;
    void DrawNotes(CVkGridDC& dc) override;
    int DrawCustomField(CVkGridDC& dc, int row, int column, const QString& area) override;
    QString ShownCellText(int row, int column) override;
    bool ShowsNameForCode(int row, int column) const;
    void DrawSumFooter(CVkGridDC& dc) override;
    // The total line's rules are DrawFormFoot's.
    void DrawSumLines(CVkGridDC&) override {}
    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsContextCommandEnabled(int id) override { return IsCommandAllowed(id); }
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    bool CommitsEditBefore(int id) override;

    // ---- cells
    void ApplySubjectCode(const QString& code, int row, int column);
    // The other figures of the line follow the one edited (price from amount and quantity,
    // amount from price and quantity, one side only); figures whose signs disagree give
    // nothing: no figure is written over with a price that would have to be negative.
    void RecalcLineAmounts(const QString& text, int row, int column);
    // The refusal a line's figures deserve when its quantity and amount have opposite signs
    // (with `text` in `column`); "" when they agree or one of them is zero.
    QString SignMismatch(const QString& text, int row, int column) const;
    void SetNoteFieldText(const QString& text, int row, int column, const QString& area);
    // After the voucher's date was typed: the number field shows the number the save will
    // give in its month (CVkzwpzDoc::FollowMonthWithNumber).
    void ShowNumberOfMonth();
    void ShowSubjectInfo(int row, const QString& code);
    void FillExchangeRate(int row, int column);
    void SwitchLayoutIfNeeded();
    // Debit and credit of the rows the device shows (a printed page: up to its end).
    void SumDebitCredit(double& debit, double& credit, CVkGridDC& dc);
    // The field code of a data column (-1 none) and the data column of a field code.
    int ColumnCode(int column) const;
    int ColumnOf(int code) const;
    // The note of the HEAD or FOOT field (row, item); "" elsewhere.
    QString NoteAt(int row, int column, const QString& area) const;

    // ---- commands
    void GenerateVoucherNumber(bool maximum);
    void OnNextFreeNumber();
    void OnMaxNumber();
    void OnKeyF2();
    // F2 and the menu; `byEnter`: the picker Enter opened by itself, whose typed keys go back
    // to the subject cell instead of choosing a subject.
    void OnSubjectPicker(bool byEnter = false);
    void OnOpenSubjectBook();
    void OnReview();
    void ShowVoucherAt(bool backwards);
    // The document's voucher drawn anew, its undo history gone with the one it replaced.
    virtual void ShowDocumentAfresh();
    void OnPrevVoucher() { ShowVoucherAt(false); }
    void OnNextVoucher() { ShowVoucherAt(true); }
    void PrintSelection(bool overlay);
    // Puts the lines in before the current row; false, with the voucher as it was and a message
    // naming every line that cannot go in and why, unless all of them go in whole. When they
    // went in, `alsoInStep` runs inside their undo step (header values set with the lines,
    // each after RecordStateUndo).
    bool InsertEntryLines(const CZwP0Array& lines, const std::function<void()>& alsoInStep = {});
    // 43505: a template chosen in dialog 872, run by the document (RunEntryTemplate), its
    // lines inserted and the voucher's fetch flag set to the template's.
    virtual void OnEntryTemplate();
    // Inside the undo step of a template's lines: a derived view records there what the
    // document's run changed beside them (RecordStateUndo). Nothing here.
    virtual void KeepEntryTemplateRun() {}
    void OnVoucherGenerator();
    void OnCarryForwardExchange();
    void BuildExchangeCarryLines(const QString& tt, CZwP0Array& result);
    // 0 no line, 1 the subject's line in `line`, 2 also a gain/loss line changed.
    int BuildExchangeLines(const QString& tt, const QString& code, CZwP0& line, CZwP0Array& gainLoss);

    // While set, every line cell is editable (the generator's insertion).
    int m_bEditAll = 0;
    // While set, InsertEntryLines writes every cell without asking CanEditCell.
    int m_bFillAll = 0;

protected:
    // A click into the number, month or day field takes its figure whole: what is typed
    // replaces it, as it does in a cell entered by a key.
    void mousePressEvent(QMouseEvent* event) override;
    // True while the main frame's output box is shown.
    bool IsOutBoxShown() const;
    void AddOutputLine(const QString& line);
    void ClearOutputBox();
    // Writes a cell of the current document row-wise and repaints it.
    void WriteCell(int row, int column, const QString& text);
};

// A number as the voucher's cells hold it: at most `decimals` places, no group separators,
// zero as an empty text.
QString VoucherCellNumber(double value, int decimals);

// Makes the voucher view known to the template registry, with the frame resource of the
// ledger's windows (309) when nobody described it yet.
void RegisterVoucherView();
