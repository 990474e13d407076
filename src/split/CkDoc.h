#pragma once

#include "ledger/ZwSubt.h"
#include "split/CkPm.h"
#include "voucher/ZwCerDoc.h"

#include <QString>
#include <QStringList>

class QWidget;

// The voucher window's document under split accounting: the plain voucher document whose
// lines on split subjects (OP "a") carry attached lines of PM dividing their amount by first
// project, second project and unit. It holds every attached line of the open voucher in one
// list (loaded with each voucher), serves the attached-lines pane below the voucher grid
// and writes the attached lines in the voucher's save, each split line taking their sum.
//
// The pane works on the attached lines of the current voucher line: those whose KNO is the
// line's subject and whose F is its side. A voucher holds at most one debit and one credit
// line per split subject, since PM keeps no voucher line number.
class CCkDoc : public CVkzwpzDoc {
public:
    // The pane's columns, left to right; each is shown only under its condition.
    enum AttachedColumn { AC_SUMMARY = 0, AC_FIRST, AC_SECOND, AC_UNIT, AC_QUANTITY, AC_PRICE, AC_AMOUNT };
    // FindPane's kinds.
    enum PaneKind { PANE_VOUCHER = 0, PANE_ATTACHED = 1 };

    CCkDoc();
    ~CCkDoc() override;

    // --- the voucher document's operations ---
    // Writes the two display options back into the template's option texts 12 and 13.
    void OnCloseDocument() override;
    // Reads the two display options from the template's option texts 12 and 13.
    void OnInitDocument() override;
    void OnNewFrame() override;
    // The base's save; a refusal of the attached lines is shown once the save is undone.
    bool SaveData(bool bSaveAs) override;
    // The voucher's change test, and for a stored voucher a change of its attached lines
    // alone counts too; a new voucher with nothing to store is no change.
    bool IsDataModified(QString& prompt) override;
    // The voucher's rows (one empty row when it has none) and its attached lines, then row 0
    // as the current line.
    void FillRowsFromEntries() override;
    // Checks the attached lines of every split line, sets the line to their sum and writes
    // them as PM rows 1.. inside the save's transaction. False (nothing written, the message
    // kept for SaveData) for a split line whose attached lines cannot all be stored, store
    // nothing or sum to zero, and for two lines of one split subject and side.
    bool OnHeaderInserted(CZwCerDir header, CZwP0Array& lines, JetDb& db) override;
    // The split run of the template (CCkAutCerRunDlg); on OK its attached lines join the
    // list and its lines are handed back for the voucher view to insert. Cancel keeps nothing.
    bool RunEntryTemplate(const QString& number, QWidget* parent, CZwP0Array& lines) override;
    void DropEntryTemplateRun() override;
    // The attached lines the last template run appended (and any appended after them), taken
    // out again: the voucher view records the table without them in the template's undo step
    // and appends them anew.
    CCkPmArray TakeEntryTemplateRun();
    // The whole attached table (lines, names, shown texts, flags) as one text for an undo
    // step, and put back from such a text.
    QString AttachedTableText() const;
    void SetAttachedTableText(const QString& text);

    // --- the current voucher line ---
    // Makes grid row `row` the current line: subject, side, shown columns. 0 (nothing
    // changed) when the grid lacks the subject, debit or credit column, else 2.
    int SelectVoucherLine(int row);
    // Over the grid rows carrying the code: some row with a debit above 0.00001, some row
    // (without debit) with a credit above 0.00001, some row with neither.
    void CountSubjectLines(const QString& code, int& hasDebit, int& hasCredit, int& hasNeither) const;
    // True when the current line's subject is a split subject.
    bool IsSplitLine() const;

    // --- the pane's rows and cells (pane row n = the current line's n-th attached line) ---
    int GetAttachedCount() const;
    // The list index of the current line's n-th attached line; the list size when none.
    int GetAttachedIndex(int n) const;
    // Appends an attached line of the current subject and side.
    void AddEmptyAttached();
    // n > 0 inserts n lines after the current line's last one; n <= 0 removes up to -n from
    // its end, leaving one empty line when none remains.
    void ResizeAttached(int n);
    // Mirrors the grid's move of rows first..last by count on the current line's lines.
    void MoveAttached(int first, int last, int count);
    // The pane's shown columns and the kind (AttachedColumn) of each; -1 outside.
    int GetAttachedColumnCount() const;
    int GetAttachedColumnKind(int column) const;
    // The pane column of a kind; -1 when not shown.
    int FindAttachedColumn(int kind) const;
    void GetAttachedCell(int row, int column, QString& text, QString& type, int& width, int& decimals) const;
    // Stores a typed cell; flags and names are left to the pane.
    void SetAttachedCell(int row, int column, const QString& text);
    // The amounts of pane rows first..end-1, leaving out rows whose shown project or unit
    // is flagged "0" (IsAttachedCounted).
    double SumAttached(int first, int end) const;
    // Whether list entry `index` of the current line counts in its sum: every code its pane
    // shows names a lowest-level project or a unit.
    bool IsAttachedCounted(int index) const;
    // What keeps list entry `index` of a line on `subject` out of the sum, by code in the
    // operator's words ("单位未填", "项目“0909”不存在或不是最低级"); empty when nothing.
    QStringList AttachedCodeFaults(const CZwSubt& subject, int index) const;
    // Appends records with their names, flags and display texts.
    void AppendAttachedLines(const CCkPmArray& list);
    // Removes the attached lines of a voucher line (subject and side) with their texts.
    void RemoveAttachedLinesOf(const QString& subject, int side);
    // Looks up the project code (category digit included) and unit code of list entry
    // `index` again, setting its flag and name as loading does.
    void RefreshAttachedNames(int index);
    // 10 + 2 x first shown + 2 x second shown + unit shown + 4 x summary shown + 8 x quantity.
    int GetLayoutNumber() const;
    // The voucher view (PANE_VOUCHER) or the attached-lines pane (PANE_ATTACHED); nullptr
    // when the document has none.
    QWidget* FindPane(int kind) const;

    // --- state; every load resets it ---
    CCkPmArray m_attached;
    // Parallel to m_attached.
    QStringList m_firstNames, m_secondNames, m_unitNames;
    QStringList m_amountTexts, m_quantityTexts, m_priceTexts;
    // One character per attached line: "1" when the code exists as a lowest-level project
    // (a unit), else "0".
    QString m_firstFlags, m_secondFlags, m_unitFlags;
    // The current line: its subject (empty code when none), side (1, -1, 0 unknown) and the
    // pane columns it shows.
    CZwSubt m_subject{1};
    int m_nSide = 0;
    int m_bFirstShown = 0;
    int m_bSecondShown = 0;
    int m_bUnitShown = 0;
    int m_bQuantityUsed = 0;
    // Display options carried by the template: summary column, codes before names.
    int m_bShowSummary = 0;
    int m_bShowCodes = 0;
    // Why the last save's attached lines were refused; empty otherwise.
    QString m_strAttachedRefusal;

private:
    void ClearAttached();
    void InsertAttachedAt(int index, const CCkPm& line);
    void RemoveAttachedAt(int index);
    // The attached lines before the last template run appended its own.
    int m_nAttachedBeforeRun = 0;
    // The grid row that holds the split line (subject, side); -1 when none.
    int FindGridLine(const QString& subject, int side) const;
    // The split lines as the last save's transaction set them.
    CZwP0Array m_savedSums;
    // The attached lines a save stores (amount from 0.001), one text each, in list order.
    QStringList AttachedKeys() const;
    // AttachedKeys as last loaded or saved.
    QStringList m_savedAttached;
};
