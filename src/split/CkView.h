#pragma once

#include "voucher/ZwCerView.h"

class CCkDoc;
class CCkKjView;
class CCkFlagBox;

// The voucher grid of the split-accounting voucher window: the plain voucher view, except
// that split subjects are accepted (a third line of one after a debit and a credit line is
// refused by emptying its subject cell), the attached-lines pane below follows every move of
// the cursor in the rows, the side of a split line is decided when the cursor first reaches
// an amount column, and the tool bar's fetch-flag box shows and sets the voucher's bz. No
// information box.
class CCkView : public CVkzwpzView {
public:
    explicit CCkView(CVkzwpzDoc* document, QWidget* parent = nullptr);

    // Null when the window's document is not a split voucher document.
    CCkDoc* GetCkDoc() const;
    // The attached-lines pane of the window; null without one.
    CCkKjView* GetPane() const;
    // The frame's fetch-flag box; null without one.
    CCkFlagBox* GetFlagBox() const;

    // ---- the voucher view's operations, in slot order
    void OnInitGrid() override;
    void OnCellEdited(const QString& text, int row, int column, const QString& area) override;
    void OnTypingRefused(int row, int column, const QString& area) override;
    void OnCellChanged(int row, int column, const QString& area) override;
    // Beside the voucher's header values, a template's step keeps the attached table.
    enum : int { kAttachedTableState = 3 };
    QString UndoStateText(int key) override;
    // An undone or redone header value: the box shows the fetch flag it left; an attached
    // table put back leaves the pane without history.
    void RestoreUndoState(int key, const QString& text) override;
    // The template's attached lines join its undo step.
    void KeepEntryTemplateRun() override;
    void AddContextMenuItems(QMenu* popup) override;
    bool IsCommandAllowed(int id) override;
    bool ShowsInfoBox() override { return false; }

    // Undo and redo also rebuild the pane for the row the cursor is left on.
    bool OnCmdMsg(int id, CCmdUI* ui) override;

    // The box's close-up: the picked digit (none picks "0") becomes bz when it differs.
    void OnFlagBoxCloseUp();
    // Selects the box item of the header's bz.
    void ShowFetchFlag();
    // 43505: the split template run (the document's), its lines put in without the cell-edit
    // check; the box shows the template's bz and the pane follows the cursor's row.
    void OnEntryTemplate() override;
    // Pages to the previous or next voucher; the pane follows row 0.
    void OnStepVoucher(bool backwards);
    // Rebuilds the pane for a grid row.
    void RefreshPane(int row);
    // The voucher drawn anew, the pane on its first line without history.
    void ShowDocumentAfresh() override;
    // An edit of the pane as a step of the voucher's own history: the line's amounts and the
    // attached table as they were before it (`tableBefore`), so the voucher's undo gives that
    // screen back whole. True when it opened the step, which EndUndoStep then closes; false
    // inside a step or a replay.
    bool BeginAttachedEdit(int row, const QString& tableBefore);
    // 删除 over whole rows that hold split lines: the rows go, amounts included, and the
    // lines' attached lines with them, in one undo step. False when the selection is no
    // such rows (the plain 删除 runs).
    bool DeleteSplitLines();
};
