/*
 * Extends the voucher grid so that it works beside a pane holding the split lines of the current
 * row. The document owns those attached lines; the view finds the pane and the flag box through
 * the document when it needs them and does without them if they are absent. Subject edits are
 * checked before they are applied, and moving between cells refreshes the pane and settles the
 * debit or credit side of a split line. Deleting, undoing and template runs keep grid rows and
 * attached lines together by recording the attached table as text inside the grid's undo step.
 */
#include "split/CkView.h"

#include "data/NumberText.h"
#include "platform/Prompt.h"
#include "split/CkDoc.h"
#include "split/CkKjView.h"
#include "split/CkpzChild.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {


} // namespace

CCkView::CCkView(CVkzwpzDoc* document, QWidget* parent) : CVkzwpzView(document, parent) {}

CCkDoc* CCkView::GetCkDoc() const
{
    // Null when the voucher document is of another class; the callers then fall back to the plain
    // voucher behaviour or do nothing.
    return dynamic_cast<CCkDoc*>(GetVoucherDoc());
}

CCkKjView* CCkView::GetPane() const
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc)
        return nullptr;
    // Searched anew on each call, so no pointer to a closed pane is kept.
    for (QWidget* view : doc->GetViews())
        if (auto* pane = dynamic_cast<CCkKjView*>(view))
            return pane;
    return nullptr;
}

CCkFlagBox* CCkView::GetFlagBox() const
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    auto* frame = doc ? dynamic_cast<CCkpzChild*>(doc->GetFrame()) : nullptr;
    return frame ? frame->GetFlagBox() : nullptr;
}

void CCkView::RefreshPane(int row)
{
    if (CCkKjView* pane = GetPane())
        pane->Refresh(row);
}

// Opens an undo step for an edit made to the attached lines. True means the step is open and still
// has to be ended by the caller; false means nothing was recorded, because an undo is being
// replayed or another step is already open. tableBefore is the attached table's text from before
// the edit.
bool CCkView::BeginAttachedEdit(int row, const QString& tableBefore)
{
    if (m_bReplaying || m_nUndoStep)
        return false;
    BeginUndoStep();
    RecordStateUndo(kAttachedTableState, tableBefore);
    // The debit and credit cells go into the same step, since they show the sums of the attached
    // lines and must come back with them. A column that is not shown is left out.
    for (const int code : {VC_DEBIT, VC_CREDIT})
        if (const int column = ColumnOf(code); column >= 0)
            RecordCellUndo(row, column, kText);
    return true;
}

// ---------------------------------------------------------------- the grid's operations

void CCkView::OnInitGrid()
{
    CVkzwpzView::OnInitGrid();
    ShowFetchFlag();
}

void CCkView::ShowFetchFlag()
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    CCkFlagBox* box = GetFlagBox();
    // The clamp keeps a stored value outside the list from selecting nothing: 12 shows entry 9.
    // The document's own value is not changed.
    if (doc && box)
        box->setCurrentIndex(std::clamp(StrToInt(doc->m_current.bz), 0, 9));
}

void CCkView::OnCellEdited(const QString& text, int row, int column, const QString& area)
{
    CCkDoc* doc = GetCkDoc();
    if (!doc || area != kText || column != ColumnOf(VC_SUBJECT)) {
        CVkzwpzView::OnCellEdited(text, row, column, area);
        return;
    }
    // A pasted row, or lines the generator puts in, take their subjects as they come.
    const bool wholeRows = std::abs(GetAnchorColumn() - GetCurrentColumn()) == GetTextColumnCount() - 1;
    if (!m_bEditAll && !wholeRows) {
        if (!doc->IsSubjectFree(text)) {
            // PM keeps no line number: one debit and one credit line per subject at most.
            int debit = 0, credit = 0, neither = 0;
            doc->CountSubjectLines(text, debit, credit, neither);
            // With both sides taken there is no side left for another line of this subject, so the
            // cell is emptied and the code is not applied. Lines without an amount do not block
            // it.
            if (debit && credit) {
                WriteCell(row, column, QString());
                return;
            }
        }
        RefreshPane(row);
    }
    ApplySubjectCode(text, row, column);
}

void CCkView::OnTypingRefused(int row, int column, const QString& area)
{
    CCkDoc* doc = GetCkDoc();
    // Only the amount cells of a split line get this message; refused typing elsewhere is answered
    // by the base class.
    if (doc && area == kText && doc->IsSplitLine() && (column == ColumnOf(VC_DEBIT) || column == ColumnOf(VC_CREDIT))) {
        VkMessageBox(QStringLiteral("此科目分项目、单位核算，金额由记账凭证附表的分项金额汇总而来，请按F6到附表中录入！"),
                     MB_ICONEXCLAMATION, QString(), this);
        return;
    }
    CVkzwpzView::OnTypingRefused(row, column, area);
}

void CCkView::OnCellChanged(int row, int column, const QString& area)
{
    CVkzwpzView::OnCellChanged(row, column, area);
    CCkDoc* doc = GetCkDoc();
    CCkKjView* pane = GetPane();
    if (!doc || !pane || area != kText)
        return;
    pane->Refresh(row);
    if (!m_bEditable)
        return;
    // The link starts off on each move and is switched on again only by the last line, so every
    // early return below leaves the pane unlinked.
    pane->SetLink(false);
    const int debitColumn = ColumnOf(VC_DEBIT), creditColumn = ColumnOf(VC_CREDIT);
    const int code = ColumnCode(column);
    if (!doc->IsSplitLine() || code < 0 || code % 100 < 20 || debitColumn < 0 || creditColumn < 0)
        return;
    if (doc->m_nSide == 0 && (column == debitColumn || column == creditColumn)) {
        // The side the subject's other lines leave free; the column's when both are.
        int debit = 0, credit = 0, neither = 0;
        doc->CountSubjectLines(doc->m_subject.Code(), debit, credit, neither);
        // 1 is debit and -1 is credit. If another line of the subject is on the debit side, this
        // one becomes credit even when the cursor stands in the debit column; with no other
        // amounts, the column decides.
        doc->m_nSide = debit ? -1 : credit ? 1 : column == debitColumn ? 1 : -1;
        // The lines typed before the side was known (their sum still 0: codes not found) are
        // this line's: they take its side rather than drop out of the pane.
        for (CCkPm& line : doc->m_attached)
            if (line.KNO == doc->m_subject.Code() && line.F == 0)
                line.F = doc->m_nSide;
        pane->EnsureRow();
        pane->KeepTableAtRest();
    }
    // The amount column must match the side. A line just set to -1 from the debit column therefore
    // stays unlinked until the cursor moves to the credit column.
    pane->SetLink((doc->m_nSide == 1 && column == debitColumn) || (doc->m_nSide == -1 && column == creditColumn));
}

void CCkView::AddContextMenuItems(QMenu* popup)
{
    CVkzwpzView::AddContextMenuItems(popup);
    if (!popup)
        return;
    // Stays null when the popup has no cut item; Qt then adds the new item and the separator at
    // the end instead of above it.
    QAction* cut = nullptr;
    for (QAction* action : popup->actions())
        if (action->data().toInt() == ID_GRID_CUT) {
            cut = action;
            break;
        }
    auto* action = new QAction(QStringLiteral("窗口切换\tF6"), popup);
    action->setData(int(ID_CK_SWITCH_PANE));
    // Greyed as F6 is, while the attached lines' pane takes nothing.
    QObject::connect(popup, &QMenu::aboutToShow, action, [this, action] {
        auto* frame = GetVoucherDoc() ? dynamic_cast<CCkpzChild*>(GetVoucherDoc()->GetFrame()) : nullptr;
        action->setEnabled(frame && frame->CanActivateNextPane());
    });
    // Sent as a command, so the menu item takes the same route as ID_CK_SWITCH_PANE from
    // elsewhere.
    QObject::connect(action, &QAction::triggered, this, [this] { OnCmdMsg(ID_CK_SWITCH_PANE, nullptr); });
    popup->insertAction(cut, action);
    popup->insertSeparator(cut);
}

bool CCkView::IsCommandAllowed(int id)
{
    return CVkzwpzView::IsCommandAllowed(id);
}

// ---------------------------------------------------------------- commands

bool CCkView::OnCmdMsg(int id, CCmdUI* ui)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    // A non-null ui only asks whether the command is enabled; a null ui carries it out. Nothing
    // may be changed on the ui path.
    switch (id) {
    case ID_CK_FLAG_BOX:
        if (ui)
            ui->Enable(doc && !doc->UpdateReadOnly());
        else
            OnFlagBoxCloseUp();
        return true;
    case ID_CK_SWITCH_PANE: {
        auto* frame = doc ? dynamic_cast<CCkpzChild*>(doc->GetFrame()) : nullptr;
        if (ui)
            ui->Enable(frame && frame->CanActivateNextPane());
        else if (frame)
            frame->ActivateNextPane(false);
        return true;
    }
    case ID_GRID_DELETE:
        // When DeleteSplitLines returns false, it has changed nothing and the ordinary delete
        // runs.
        if (!ui && DeleteSplitLines())
            return true;
        return CVkzwpzView::OnCmdMsg(id, ui);
    case ID_GRID_UNDO:
    case ID_GRID_REDO: {
        // The base class has to replay the step first, so that the pane is refreshed from the
        // restored lines.
        const bool handled = CVkzwpzView::OnCmdMsg(id, ui);
        // A step may have put back or taken away split lines and their attached table.
        if (!ui && m_strArea == kText)
            RefreshPane(m_nRow);
        return handled;
    }
    case ID_CER_PREV_VOUCHER:
    case ID_CER_NEXT_VOUCHER:
        if (ui) {
            ui->Enable(IsCommandAllowed(id));
        } else if (IsCommandAllowed(id)) {
            OnStepVoucher(id == ID_CER_PREV_VOUCHER);
        }
        return true;
    default:
        return CVkzwpzView::OnCmdMsg(id, ui);
    }
}

// Handles a deletion only when whole rows are selected in an editable voucher and at least one
// holds a split subject; true means the deletion has been carried out.
bool CCkView::DeleteSplitLines()
{
    CCkDoc* doc = GetCkDoc();
    const int first = std::min(GetAnchorRow(), GetCurrentRow()), last = std::max(GetAnchorRow(), GetCurrentRow());
    const bool wholeRows = m_strArea == kText && GetAnchorArea() == kText
                           && std::min(GetAnchorColumn(), GetCurrentColumn()) == 0
                           && std::max(GetAnchorColumn(), GetCurrentColumn()) == GetTextColumnCount() - 1;
    if (!doc || !m_bEditable || !wholeRows)
        return false;
    // The split lines among the rows: their amounts are their attached lines'.
    QList<std::pair<QString, int>> lines;
    for (int row = first; row <= last && row < doc->GetRowCount(); ++row) {
        const QString code = doc->RowCell(row, VC_SUBJECT).trimmed();
        // The side comes from the first amount that is not zero, debit before credit; the small
        // tolerance absorbs floating-point remains. A line with neither amount gets 0. This is
        // read now because the rows are gone after the delete.
        const int side = std::fabs(StrToDouble(doc->RowCell(row, VC_DEBIT))) > 0.00001    ? 1
                         : std::fabs(StrToDouble(doc->RowCell(row, VC_CREDIT))) > 0.00001 ? -1
                                                                                            : 0;
        if (!code.isEmpty() && !doc->IsSubjectFree(code))
            lines << std::pair{code, side};
    }
    if (lines.isEmpty())
        return false;
    // The lines go whole, their own amounts too, and their attached lines in the same step.
    const int stepBefore = m_nLastUndoStep;
    m_bEditAll = 1;
    CVkzwpzView::OnCmdMsg(ID_GRID_DELETE, nullptr);
    m_bEditAll = 0;
    // Reopens the step just recorded and adds the attached table to it, so one undo brings back
    // rows and attached lines together. It must happen before RemoveAttachedLinesOf, or the saved
    // text would already lack the lines.
    if (m_nLastUndoStep != stepBefore) {
        m_nUndoStep = m_nLastUndoStep;
        RecordStateUndo(kAttachedTableState);
        EndUndoStep();
    }
    for (const auto& [code, side] : lines)
        doc->RemoveAttachedLinesOf(code, side);
    if (CCkKjView* pane = GetPane())
        pane->ClearUndoHistory(QString());
    RefreshPane(m_nRow);
    return true;
}

void CCkView::OnStepVoucher(bool backwards)
{
    if (backwards)
        OnPrevVoucher();
    else
        OnNextVoucher();
}

void CCkView::ShowDocumentAfresh()
{
    CVkzwpzView::ShowDocumentAfresh();
    // Undo entries made for the previous content must not be replayed on the newly shown voucher.
    if (CCkKjView* pane = GetPane())
        pane->ClearUndoHistory(QString());
    RefreshPane(0);
}

void CCkView::OnEntryTemplate()
{
    // The flag covers only the base call and is cleared straight after it, so later edits are not
    // treated as a template fill.
    m_bFillAll = 1;
    CVkzwpzView::OnEntryTemplate();
    m_bFillAll = 0;
    ShowFetchFlag();
    if (m_strArea == kText)
        RefreshPane(m_nRow);
}

QString CCkView::UndoStateText(int key)
{
    CCkDoc* doc = GetCkDoc();
    // The text returned here is what RestoreUndoState later receives for the same key, so the two
    // must handle the same keys and format.
    if (key == kAttachedTableState)
        return doc ? doc->AttachedTableText() : QString();
    return CVkzwpzView::UndoStateText(key);
}

void CCkView::RestoreUndoState(int key, const QString& text)
{
    if (key == kAttachedTableState) {
        if (CCkDoc* doc = GetCkDoc())
            doc->SetAttachedTableText(text);
        // The pane's history named rows of the table that has just been replaced.
        if (CCkKjView* pane = GetPane()) {
            pane->ClearUndoHistory(QString());
            pane->KeepTableAtRest();
        }
        return;
    }
    CVkzwpzView::RestoreUndoState(key, text);
    // The base class restores the value first; the box only displays it and has to follow.
    if (key == kFetchFlagState)
        ShowFetchFlag();
}

void CCkView::KeepEntryTemplateRun()
{
    CCkDoc* doc = GetCkDoc();
    if (!doc)
        return;
    // The run appended its attached lines before the step began: the step records the table
    // as the run found it, and undone it gives no line of the template back to the voucher.
    const CCkPmArray made = doc->TakeEntryTemplateRun();
    RecordStateUndo(kAttachedTableState);
    doc->AppendAttachedLines(made);
}

void CCkView::OnFlagBoxCloseUp()
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    CCkFlagBox* box = GetFlagBox();
    if (!doc || !box || doc->UpdateReadOnly())
        return;
    // No selection counts as entry 0, and the box is made to show it.
    int chosen = box->currentIndex();
    if (chosen < 0) {
        chosen = 0;
        box->setCurrentIndex(0);
    }
    // Only a real change marks the voucher as modified. Choosing 0 while the stored text is not a
    // number leaves that text as it is, since it already reads as 0.
    if (chosen != StrToInt(doc->m_current.bz)) {
        doc->m_current.bz = QString::number(chosen);
        m_bModified = 1;
    }
}
