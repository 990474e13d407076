#pragma once

#include "docview/VkDoc.h"
#include "voucher/ZwCerDir.h"

#include <QStringList>

class QWidget;

// Field codes of the voucher columns.
enum VoucherColumn : int {
    VC_SUMMARY = 1,
    VC_SUBJECT = 2,
    VC_SUBJECT_NAME = 3,
    VC_QUANTITY = 10,
    VC_PRICE = 14,
    VC_DEBIT = 20,
    VC_CREDIT = 22,
};

// The hidden cells after a row's data cells: the subject name (when no name column is shown),
// the subject's auxiliary kind FZ, the quantity as text, and "1" on a line an entry template
// or the voucher generator wrote (a zero line of theirs is left out by the save).
enum VoucherHiddenCell : int {
    VH_NAME = 0,
    VH_FZ = 1,
    VH_QUANTITY = 2,
    VH_MADE = 3,
    VH_COUNT = 4,
};

// Why a saved line holding a debit and a credit is refused.
inline const QString kBothSidesNote = QStringLiteral("借方、贷方不能同时有金额");

// The document of the voucher window "记账凭证" (module flag 100): the voucher being typed or
// shown, its rows, head fields and saving. Narrow layout (form number 0) or wide layout
// (form number 1, with the quantity or foreign-amount and price columns). Each row holds its
// data cells and three hidden cells: the subject name when no name column is shown, the
// subject's auxiliary kind FZ, the quantity as text.
class CVkzwpzDoc : public CVkDoc {
public:
    CVkzwpzDoc();
    ~CVkzwpzDoc() override;

    // --- hooks of the grid document ---
    void OnInitDocument() override;
    // The last date used and the other conditions are the voucher window's, whichever layout
    // its last voucher needed.
    int ConditionsForm() const override { return 0; }
    void GetDefaultTitle(CFormTemplate& form) override;
    void GetDefaultColumns(CFormTemplate& form) override;
    int BindColumn(CFormTemplate& form, int column) override;
    void GetDefaultNotes(CFormTemplate& form) override;
    bool IsReadOnly() override;
    // Why the voucher cannot be changed, as the operator is told; "" when it can.
    QString ReadOnlyReason();
    bool OpenWithParams(QStringList params) override;
    bool QueryBeforeLoad(bool bOpen) override;
    void OnNewFrame() override;
    void OnOpenFrame() override;
    // The voucher's month and number ("1月 记001"); before its first save "(新)", with a
    // number from the second new voucher open at once on ("(新2)").
    QString GetTitleDetail() const override;
    // param points at an int: 1 header into the note texts, 0 typed texts into the header.
    void OnNoteField(int field, QString& text, void* param) override;
    // Saves the voucher; a file another operator holds is the busy message, and 重试 saves
    // it again (取消: not saved, the window keeps what was typed).
    bool SaveData(bool bSaveAs) override;
    bool IsDataModified(QString& prompt) override;
    void OnCloseDocument() override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;

    // --- operations a derived voucher document overrides ---
    virtual void FillRowsFromEntries();
    // After the header is stored, before the lines, inside the save's transaction; it may
    // change the lines about to be written (an empty list stores no line); false
    // undoes the save.
    virtual bool OnHeaderInserted(CZwCerDir header, CZwP0Array& lines, JetDb& db);
    // Runs entry template `number` at the voucher's date (dialog 877 by default); true on
    // OK with the lines to put into the voucher. The voucher view's command 43505 calls it
    // once the template is chosen and the date checked.
    virtual bool RunEntryTemplate(const QString& number, QWidget* parent, CZwP0Array& lines);
    // The voucher refused the lines of the last RunEntryTemplate: what the run added beside
    // them goes too.
    virtual void DropEntryTemplateRun() {}

    // --- other operations ---
    bool StepSelection(CZwCerDir& header, bool backwards);
    bool MoveToVoucher(bool backwards);
    void CollectGridLines(CZwP0Array& lines, QStringList& names, QStringList& fzMarks, QString& subjectMarks);
    void RefillGridLines(const CZwP0Array& lines, const QStringList& names, const QStringList& fzMarks,
                         const QString& subjectMarks);
    bool IsSubjectFree(const QString& code);
    // A row's quantity or foreign amount: its cell, or its hidden cell in the narrow layout.
    double RowQuantity(int row) const;
    // The wide layout is needed while a line is on a quantity or foreign-currency subject or
    // holds a quantity: a narrow one would hide a figure that is stored.
    bool NeedsWideLayout() const;
    // Number of rejected rows; one line per accepted row is appended. A row with both a debit
    // and a credit is rejected with kBothSidesNote after its "第n行：", a row showing a
    // summary or a subject without an amount or a quantity with "无金额！"; each rejected
    // row is a RowFaults entry. Such a row that a template or the generator wrote is left
    // out instead (m_madeZeroRows).
    int CheckEntryLines(CZwP0Array& lines);
    bool IsMadeLine(int row) const { return row >= 0 && row < m_rows.size() && m_rows[row].value(m_nDataCols + VH_MADE) == u"1"; }
    void SetMadeLine(int row, bool made);
    // After a good save: the zero lines it left out leave the screen, named in the info box
    // and a message ("第3行无金额，未存入").
    void TakeOffMadeZeroRows();
    QString CheckVoucherDate();
    QString ValidateVoucherDate();
    // One attempt of SaveData; a busy file raises (Locked) with nothing stored.
    bool SaveOnce(bool bSaveAs);
    // What a voucher moved out of its month leaves there: the gap in its class's numbers in
    // words, or empty when it was the last of them.
    QString GapLeftBehind(const CZwCerDir& left, JetDb& db);
    // The number follows the month: a month changed under the number this window drew (the
    // stored voucher's own, or one this rule gave) takes that month's first free number, and
    // back in its own month the voucher has its own number again; a number the operator
    // typed stays. True when the number changed (the face is the caller's).
    bool FollowMonthWithNumber();
    // "凭证中没有分录，未存盘" in the info box and a message; false.
    bool SayNothingStored();
    // The window becomes a new voucher (its stored one was deleted), its views drawn afresh.
    void StartNewVoucher();
    // After a month of `db` was closed: every open voucher window reads the closed months
    // again, and a new voucher proposed in a closed month moves to the first day of the first
    // open one, with that month's number (a number typed stays), so no window offers a closed
    // month whatever the road to its next save or to Ctrl+N.
    static void FollowClosedMonths(JetDb& db);
    // The rows turned into cells by field code, for code and tests: "" when the column is
    // not shown.
    QString RowCell(int row, int code) const;
    void SetRowCell(int row, int code, const QString& text);

    // The template's parameter list (14 entries).
    QStringList& Params();
    // The lines written into the main frame's output box by the last save or check.
    const QStringList& OutputLines() const { return m_outLines; }
    // Sets the form number (0 narrow, 1 wide) and rebuilds the grid.
    void SetLayout(int form);
    int Layout() const { return m_entry.nForm; }

    CZwCerDir m_current;
    CZwCerDir m_loaded;
    QString m_strPreparer;
    QString m_strReviewer;
    QString m_strGeneratorMark;
    // The last month closed ("00" none), read with the voucher's lines: the state of 取消凭证复核
    // is asked on every idle turn and must not wait for the file.
    QString m_strClosedMonth = QStringLiteral("00");
    int m_nGeneratorKind = 0;
    int m_bBrowse = 0;
    int m_nPosition = -1;
    QString m_strChosen;

protected:
    void Output(const QString& line);
    void ClearOutput();
    // Message box and output box; false.
    bool Refuse(const QString& message, bool suffix);
    void ReloadFromHeader(const CZwCerDir& header);

private:
    // An empty row appended; its index.
    int AppendRow();
    QStringList m_ownParams;
    QStringList m_outLines;
    QList<int> m_madeZeroRows;
    // The month and number a new voucher drew: a changed month takes that month's number.
    QString m_strDrawnTT, m_strDrawnCER;
    // The number FollowMonthWithNumber gave for a month other than the voucher's own.
    QString m_strGivenCER;
    // Which of the new vouchers open at once this is (1 the first), while it is not saved.
    int m_nNewSerial = 0;
};

// How the document opens the voucher directory: mode 0 (this document), browse set when the
// operator chose to page; true on OK. The directory installs it; without one nothing opens.
using VoucherDirectoryRunner = bool (*)(CVkzwpzDoc* document, int mode, bool& browse);
void SetVoucherDirectoryRunner(VoucherDirectoryRunner runner);

// Makes the voucher window's classes known to the template registry.
void RegisterVoucherClasses();

// Operator text as the window shows it: name + "(" + code + ")"; "" for an unknown code.
QString VoucherOperatorText(const QString& code, JetDb& db);
