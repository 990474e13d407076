// The voucher window's commands: the context menu and its enabling, review, paging and
// printing the chosen vouchers, lines from entry templates and the generator, the account
// book of a line, and the exchange gain/loss carry-forward.
#include "voucher/ZwCerView.h"

#include "admin/VkLogDb.h"
#include "admin/VkYearFile.h"
#include "app/VkApp.h"
#include "data/AccountCalendar.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/TypedText.h"
#include "data/VkDbset.h"
#include "docview/FormDataType.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwSubt.h"
#include "ledger/ZwWbt.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "ui/VkProgressDlg.h"
#include "ui/VkWaitBox.h"
#include "voucher/PzMakerHooks.h"
#include "voucher/VoucherStore.h"
#include "voucher/ZwAutCer.h"
#include "voucher/ZwAutCerRunDlg.h"
#include "voucher/ZwAutDirDlg.h"
#include "voucher/ZwCerDoc.h"

#include <QAction>
#include <QMenu>

#include <cmath>
#include <memory>

namespace {


// One table serves three readers: the menu is built from it in this order, IsViewCommand
// recognises commands by it, and its ids come back through OnCmdMsg. A new entry therefore also
// needs a case in OnCmdMsg, or choosing it does nothing, and a case in IsCommandAllowed unless it
// may run whenever a voucher document exists.
const struct {
    int id;
    const char16_t* label;
    bool separatorAfter;
} kMenuItems[] = {
    {ID_CER_NEXT_FREE_NUMBER, u"查找连续可用凭证号(&Y)\tF2", false},
    {ID_CER_MAX_NUMBER, u"查找最大凭证号(&M)\tCtrl+F2", false},
    {ID_CER_SUBJECT_PICKER, u"会计科目...(&S)\tF2", false},
    {ID_CER_ENTRY_TEMPLATE, u"分录模板...", false},
    {ID_CER_GENERATOR, u"凭证生成器...", false},
    {ID_CER_SUBJECT_BOOK, u"查分类账", true},
    {ID_CER_PREV_VOUCHER, u"上一张凭证\tCtrl+PaUp", false},
    {ID_CER_NEXT_VOUCHER, u"下一张凭证\tCtrl+PaDn", true},
    {ID_CER_REVIEW, u"复核登账\tF11", false},
    {ID_CER_CANCEL_REVIEW, u"取消复核\tF11", true},
    {ID_CER_EXCHANGE, u"结转汇兑损益", true},
    {ID_CER_PRINT_MANY, u"打印多张凭证", false},
    {ID_CER_OVERLAY_PRINT_MANY, u"套打多张凭证", true},
};

// Tells whether this view handles a command itself or leaves it to CForthView. The two key
// commands are tested apart because they have no menu entry of their own: F2 and F11 each stand
// for two menu items, and the choice between them is made when the key is pressed.
bool IsViewCommand(int id)
{
    if (id == ID_CER_KEY_F2 || id == ID_CER_KEY_F11)
        return true;
    for (const auto& item : kMenuItems)
        if (item.id == id)
            return true;
    return false;
}


} // namespace

// ---------------------------------------------------------------- menu and enabling

void CVkzwpzView::OnPrepareContextMenu(QMenu* popup)
{
    AddContextMenuItems(popup);
}

// Puts the voucher's items ahead of the grid's own Cut item. Inserting them one after another
// before the same action keeps the table's order. The popup is the parent of the new actions, so
// they are deleted with it.
void CVkzwpzView::AddContextMenuItems(QMenu* popup)
{
    if (!popup)
        return;
    // If the popup has no Cut item this stays null, and QMenu then appends the new items at its
    // end.
    QAction* before = nullptr;
    for (QAction* action : popup->actions())
        if (action->data().toInt() == ID_GRID_CUT) {
            before = action;
            break;
        }
    for (const auto& item : kMenuItems) {
        auto* action = new QAction(QString::fromUtf16(item.label), popup);
        action->setData(item.id);
        const int id = item.id;
        // The id is captured by value because the action fires long after this loop has finished.
        QObject::connect(action, &QAction::triggered, this, [this, id] { RunViewCommand(id); });
        popup->insertAction(before, action);
        if (item.separatorAfter)
            popup->insertSeparator(before);
    }
}

// Decides from the voucher's state, the cursor's area and the operator's rights whether a command
// may run. OnCmdMsg asks it both for greying an item and again before running it, so a rule added
// here covers the menu and the keys alike. It must stay free of side effects, as it can be called
// merely to draw a menu.
bool CVkzwpzView::IsCommandAllowed(int id)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc)
        return false;
    const bool text = m_strArea == kText;
    const bool writable = !doc->m_bReadOnly;
    switch (id) {
    case ID_CER_PREV_VOUCHER:
    case ID_CER_NEXT_VOUCHER:
    case ID_CER_PRINT_MANY:
    case ID_CER_OVERLAY_PRINT_MANY: return doc->m_nPosition >= 0;
    case ID_CER_SUBJECT_BOOK: return text && HasRight(QStringLiteral("0101"));
    case ID_CER_MAX_NUMBER:
    // Both number commands work on the header field noted as the voucher number, so the cursor
    // must stand in that field and the voucher must be writable.
    case ID_CER_NEXT_FREE_NUMBER: return !text && writable && NoteAt(m_nRow, m_nColumn, m_strArea) == u"凭证号";
    // Either right is enough. A read-only voucher or a cursor in the header is not ruled out here,
    // because OnEntryTemplate checks both and tells the operator why it refuses.
    case ID_CER_ENTRY_TEMPLATE: return HasRight(QStringLiteral("0121")) || HasRight(QStringLiteral("0122"));
    case ID_CER_REVIEW:
        // A voucher is reviewed by someone other than its maker: OPP holds the maker, and an empty
        // OPN means nobody has reviewed it yet. With maker 03, operator 03 is refused here and
        // operator 05 passes if the right is held.
        return doc->m_current.OPP != CurrentOperatorNo() && doc->m_current.OPN.isEmpty()
               && HasRight(QStringLiteral("0117"));
    case ID_CER_CANCEL_REVIEW:
        // A review is taken back by the operator who gave it, and not once the voucher's month is
        // closed. The months compare as text, which matches their order as long as both have two
        // digits: with "03" closed, a voucher of "04" can still be released and one of "03"
        // cannot.
        return doc->m_pDatabase && doc->m_current.OPN == CurrentOperatorNo()
               && doc->m_strClosedMonth < doc->m_current.TT && HasRight(QStringLiteral("0118"));
    case ID_CER_KEY_F11:
        // The key of both review items, under their rules and rights.
        return IsCommandAllowed(ID_CER_REVIEW) || IsCommandAllowed(ID_CER_CANCEL_REVIEW);
    case ID_CER_EXCHANGE: return text && HasRight(QStringLiteral("0124")) && writable;
    // From the header too, where a new voucher opens: the lines go in at the first row.
    case ID_CER_GENERATOR:
        return doc->m_strGeneratorMark.isEmpty() && HasFunctionRight(1, QStringLiteral("25")) && writable
               && doc->m_current.LY == u"0";
    // The subject picker and the F2 key come here; they need nothing beyond an open voucher
    // document.
    default: return true;
    }
}

bool CVkzwpzView::CommitsEditBefore(int id)
{
    // The picker and F2 take the typed code or number as it stands and finish it themselves.
    if (id == ID_CER_KEY_F2 || id == ID_CER_SUBJECT_PICKER)
        return false;
    return CForthView::CommitsEditBefore(id);
}

// Serves two kinds of call. With a CCmdUI it only sets the enabling and runs nothing; without one
// it runs the command. Ids that are not the view's own go on to CForthView in both cases.
bool CVkzwpzView::OnCmdMsg(int id, CCmdUI* ui)
{
    if (!IsViewCommand(id))
        return CForthView::OnCmdMsg(id, ui);
    if (ui) {
        ui->Enable(IsCommandAllowed(id));
        return true;
    }
    // Keys and direct calls can arrive without the item having been greyed first, so the rule is
    // tested again. A refused command still counts as handled, which keeps it from being passed on
    // to another handler.
    if (!IsCommandAllowed(id))
        return true;
    switch (id) {
    case ID_CER_NEXT_FREE_NUMBER: OnNextFreeNumber(); break;
    case ID_CER_MAX_NUMBER: OnMaxNumber(); break;
    case ID_CER_KEY_F2: OnKeyF2(); break;
    case ID_CER_SUBJECT_PICKER: OnSubjectPicker(); break;
    case ID_CER_ENTRY_TEMPLATE: OnEntryTemplate(); break;
    case ID_CER_GENERATOR: OnVoucherGenerator(); break;
    case ID_CER_SUBJECT_BOOK: OnOpenSubjectBook(); break;
    case ID_CER_PREV_VOUCHER: OnPrevVoucher(); break;
    case ID_CER_NEXT_VOUCHER: OnNextVoucher(); break;
    case ID_CER_REVIEW:
    case ID_CER_CANCEL_REVIEW:
    // Three ids share one handler because OnReview works out from the voucher itself whether to
    // review or to release.
    case ID_CER_KEY_F11: OnReview(); break;
    case ID_CER_EXCHANGE: OnCarryForwardExchange(); break;
    case ID_CER_PRINT_MANY: PrintSelection(false); break;
    case ID_CER_OVERLAY_PRINT_MANY: PrintSelection(true); break;
    default: break;
    }
    return true;
}

// ---------------------------------------------------------------- book, review, paging, printing

void CVkzwpzView::OnOpenSubjectBook()
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    const int subjectColumn = ColumnOf(VC_SUBJECT);
    // ColumnOf gives a negative number when the present layout has no subject column, and the
    // cursor's row can lie outside the voucher's rows. Either would make the cell read below
    // meaningless.
    if (!doc || subjectColumn < 0 || m_nRow < 0 || m_nRow >= doc->GetRowCount())
        return;
    const QString code = doc->GetCell(m_nRow, subjectColumn);
    if (!code.isEmpty())
        OpenModuleDocumentByKey(doc->m_nModule, 102, 0, {QStringLiteral("01"), QStringLiteral("12"), code});
}

// Reviews the voucher or takes its review back, whichever its present state allows. The database
// is changed first and the header in memory follows after success, so a refused call leaves the
// screen showing what is stored.
void CVkzwpzView::OnReview()
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || !doc->m_pDatabase || !doc->UpdateReadOnly())
        return;
    JetDb& db = *doc->m_pDatabase;
    CZwCerDir& header = doc->m_current;
    const QString op = CurrentOperatorNo();
    QString message;
    if (header.OPN.isEmpty() && header.OPP != op) {
        if (!CZwCerDir::Review(message, header.TT, header.CER, db)) {
            VkMessageBox(message, MB_KIND_REFUSED);
            return;
        }
        CVkAppServices* services = GetAppServices();
        CVkYearFile* year = services ? services->GetYearFilePtr() : nullptr;
        header.OPN = op;
        // The reviewer is shown as name and number, for instance "Name(05)"; without a year file
        // the name is empty and "(05)" remains.
        doc->m_strReviewer = (year ? year->GetOperatorName() : QString()) + u'(' + header.OPN + u')';
    } else if ((doc->m_strClosedMonth = ClosedMonthCode(db)) < header.TT && header.OPN == op) {
        if (!CZwCerDir::CancelReview(message, header.TT, header.CER, db)) {
            VkMessageBox(message, MB_KIND_REFUSED);
            return;
        }
        header.OPN.clear();
        doc->m_strReviewer.clear();
    } else {
        return;
    }
    viewport()->update();
}

// Moves the document to a neighbouring voucher and redraws. When the document cannot move, the
// view keeps its cursor, undo history and output as they were.
void CVkzwpzView::ShowVoucherAt(bool backwards)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || !doc->MoveToVoucher(backwards))
        return;
    ShowDocumentAfresh();
}

// Rebuilds the view around whatever voucher the document now holds. The grid and row count come
// first, since the cursor, the current cell's text and the scroll sizes set afterwards depend on
// them. The cursor goes to the first text cell because its old row may not exist in the new
// voucher.
void CVkzwpzView::ShowDocumentAfresh()
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc)
        return;
    OnInitGrid();
    SetTextRowCount(doc->GetRowCount());
    // The history was the other voucher's.
    ClearUndoHistory(QString());
    m_nRow = m_nColumn = m_nCaret = 0;
    m_strArea = kText;
    EnsureCurrentCellVisible();
    ReloadCurrentCell();
    UpdateScrollSizes(true);
    ClearOutputBox();
}

// Prints the shown voucher, steps to the next one and repeats, so the voucher on screen when it
// starts is the first to be printed. The view stays on the voucher reached after the last step.
void CVkzwpzView::PrintSelection(bool overlay)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc)
        return;
    // The chosen vouchers are kept in one string with seven characters for each, so a string of 21
    // characters gives three passes. Leftover characters short of seven are dropped by the
    // division.
    const int count = int(doc->m_strChosen.size() / 7);
    // The direct setting covers the whole run and is put back to 0 after the loop; a return added
    // in between would leave it on for later printing.
    SetPrintDirect(1);
    for (int i = 0; i < count; ++i) {
        if (overlay)
            OnOverlayPrint();
        else
            OnCmdMsg(ID_GRID_PRINT, nullptr);
        ShowVoucherAt(true);
    }
    SetPrintDirect(0);
}

// ---------------------------------------------------------------- lines from outside

bool CVkzwpzView::InsertEntryLines(const CZwP0Array& lines, const std::function<void()>& alsoInStep)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc)
        return false;
    if (lines.isEmpty()) {
        VkMessageBox(QStringLiteral("没有有效的凭证分录行！"), MB_KIND_FAILED);
        return false;
    }
    // What the voucher held: a line that cannot go in whole gives it back untouched, so that
    // no half-filled line is ever shown as what a template or the generator made.
    const int oldLayout = doc->Layout();
    const QList<QStringList> oldRows = doc->m_rows;
    const QStringList oldStates = doc->m_rowStates;
    const int oldRow = m_nRow, oldColumn = m_nColumn, oldCaret = m_nCaret;
    const QString oldArea = m_strArea;
    const QList<CVkUndoRecord> oldUndo = m_undoList, oldRedo = m_redoList;

    // From the header the lines go in at row 0; in the text area they go in before the cursor's
    // row.
    const int current = m_strArea == kText ? std::clamp(m_nRow, 0, doc->GetRowCount() - 1) : 0;
    SetCurrentCell(current, 0, 0, kText);
    const int n = int(lines.size());
    const int old = doc->GetRowCount();
    doc->ResizeRows(n);
    // The rows from the cursor down move by n to open the gap. With five rows, the cursor in row 2
    // and three lines, rows 2 to 4 become 5 to 7 and the new lines fill rows 2 to 4.
    doc->MoveRows(current, old - 1, n);
    SetTextRowCount(doc->GetRowCount());
    // One step: undo takes the lines out again, redo puts them back as they were made.
    BeginUndoStep();
    RecordRowsUndo(current, n);
    QStringList refusals;
    for (int i = 0; i < n; ++i) {
        const CZwP0& line = lines[i];
        const int row = current + i;
        // Reasons are gathered instead of stopping at the first, so the operator sees the trouble
        // of the whole batch in one message. The line is named by its position from 1, summary,
        // side, subject and amount.
        const auto refuse = [&](const QString& reason) {
            refusals << QStringLiteral("第%1条（%2 %3 %4 %5）：%6")
                            .arg(i + 1)
                            .arg(line.MRY, line.F < 0 ? QStringLiteral("贷") : QStringLiteral("借"), line.KNO,
                                 VoucherCellNumber(line.MY, 2), reason);
        };
        // A subject may widen the layout: the columns are counted afresh for every cell.
        for (int column = 0; column < doc->GetDataColumnCount(); ++column) {
            const int code = ColumnCode(column);
            QString text;
            switch (code) {
            case VC_SUMMARY: text = line.MRY; break;
            case VC_SUBJECT: text = line.KNO; break;
            // F chooses the side: 1 or more is debit, below 0 is credit. The opposite cell gets an
            // empty text, which also clears anything left in it.
            case VC_DEBIT: text = line.F >= 1 ? VoucherCellNumber(line.MY, 2) : QString(); break;
            case VC_CREDIT: text = line.F < 0 ? VoucherCellNumber(line.MY, 2) : QString(); break;
            case VC_QUANTITY: text = VoucherCellNumber(line.NU, 4); break;
            // The line has nothing for the other cells: the subject's name and the price its
            // subject and amounts have just filled stay as they are.
            default: continue;
            }
            const QString caption = doc->m_template.m_formulas.value(doc->m_dataColumnIndex.value(column)).sFormula.section(
                u'/', 0, 0);
            // A cell that cannot be edited is passed over silently when the line has nothing for
            // it; it is a refusal only if a value would be lost.
            if (!m_bFillAll && !CanEditCell(row, column, kText)) {
                if (!text.isEmpty())
                    refuse(QStringLiteral("“%1”栏此时不能录入").arg(caption));
                continue;
            }
            QString present, type;
            int width = 0, decimals = 0;
            // Called for the cell's type, width and decimals, which the check below needs; the
            // present value itself is not used.
            GetCellValue(row, column, kText, present, type, width, decimals);
            if (!ValidateTypedText(text, QString(), 0, type, width, decimals)) {
                refuse(QStringLiteral("“%1”栏不接受“%2”").arg(caption, text));
                continue;
            }
            // The old content must be recorded before it is overwritten, and the row must hold the
            // new text before OnCellEdited reacts to it.
            RecordCellUndo(row, column, kText);
            doc->m_rows[row][column] = text;
            OnCellEdited(text, row, column, kText);
            if (code != VC_SUBJECT)
                continue;
            // OnCellEdited may have replaced or cleared the code it was given. A cell that no
            // longer holds the text just written means the subject was not accepted for this line.
            if (doc->GetCell(row, column) != text) {
                refuse(QStringLiteral("科目有专门用途（凭证生成器或分项目核算），不能录入此行"));
            } else if (text.isEmpty()) {
                refuse(QStringLiteral("没有会计科目"));
            } else if (doc->m_pDatabase) {
                const int found = CountSubjectAndBelow(text, *doc->m_pDatabase);
                // The count covers the subject and those below it: 0 means it does not exist, 1
                // that it is a lowest-level subject, more that it has subjects below it and cannot
                // take a line.
                if (found != 1)
                    refuse(found == 0 ? QStringLiteral("会计科目不存在") : QStringLiteral("会计科目非最低级"));
            }
            SwitchLayoutIfNeeded();
        }
        // A line of zero the save may leave out, not one the operator typed.
        doc->SetMadeLine(row, true);
    }
    if (!refusals.isEmpty()) {
        // The saved rows have the old layout's columns, so the layout goes back before the rows
        // do.
        if (doc->Layout() != oldLayout) {
            int direction = 0;
            doc->ForEachNoteField(&direction);
            doc->SetLayout(oldLayout);
            m_printFormat.FieldMode = QString::number(oldLayout);
            CForthView::OnInitGrid();
        }
        doc->m_rows = oldRows;
        doc->m_rowStates = oldStates;
        EndUndoStep();
        // The lists are restored after EndUndoStep, since closing the step could otherwise leave
        // the abandoned insertion in the history.
        m_undoList = oldUndo;
        m_redoList = oldRedo;
        SetTextRowCount(doc->GetRowCount());
        SetCurrentCell(oldRow, oldColumn, oldCaret, oldArea);
        RedrawPageSums();
        ReloadCurrentCell();
        UpdateScrollSizes(true);
        VkMessageBox(QStringLiteral("下列分录不能放入凭证，凭证没有改动：\n") + refusals.join(u'\n'), MB_OK | MB_ICONERROR);
        return false;
    }
    if (alsoInStep)
        alsoInStep();
    EndUndoStep();
    // Undo records address cells by column number, and those numbers no longer fit once a subject
    // has switched the layout, so the history is dropped.
    if (doc->Layout() != oldLayout)
        ClearUndoHistory(kLayoutSwitchedNote);
    // The cursor lands just behind the new lines, on the row it stood on before, so a further
    // batch follows the first one.
    m_nRow = std::clamp(current + n, 0, std::max(0, doc->GetRowCount() - 1));
    m_nColumn = m_nCaret = 0;
    m_strArea = kText;
    SetTextRowCount(doc->GetRowCount());
    RedrawPageSums();
    EnsureCurrentCellVisible();
    ReloadCurrentCell();
    UpdateScrollSizes(true);
    m_bModified = 1;
    return true;
}

// Turns a voucher value that lies outside the grid into text for the undo record. RestoreUndoState
// is its mirror: a key added to one needs the same conversion in the other, or undo loses the
// value.
QString CVkzwpzView::UndoStateText(int key)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc)
        return QString();
    switch (key) {
    case kFetchFlagState: return doc->m_current.bz;
    case kGeneratorKindState: return QString::number(doc->m_nGeneratorKind);
    case kGeneratorMarkState: return doc->m_strGeneratorMark;
    default: return QString();
    }
}

void CVkzwpzView::RestoreUndoState(int key, const QString& text)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc)
        return;
    switch (key) {
    case kFetchFlagState: doc->m_current.bz = text; break;
    case kGeneratorKindState: doc->m_nGeneratorKind = text.toInt(); break;
    case kGeneratorMarkState: doc->m_strGeneratorMark = text; break;
    default: break;
    }
}

// Lets the operator pick a template, runs it and inserts the lines it makes. The checks that need
// no choice come before the picker, and the date is checked before the template runs. Lines that
// are refused also drop the template's run, so nothing of it stays with the voucher.
void CVkzwpzView::OnEntryTemplate()
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || !doc->m_pDatabase)
        return;
    if (doc->UpdateReadOnly()) {
        VkMessageBox(doc->ReadOnlyReason(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (m_strArea != kText) {
        VkMessageBox(QStringLiteral("请先把光标移到凭证的分录行上，分录模板的分录放在光标所在行之前！"), MB_KIND_REFUSED);
        return;
    }
    JetDb& db = *doc->m_pDatabase;
    CZwAutDirDlg picker(&db, true, this);
    if (picker.DoModal() != IDOK)
        return;
    const QString number = picker.m_strChosen;
    CZwAutDir entryTemplate;
    if (entryTemplate.Load(number, db).isEmpty())
        return;
    const QString message = doc->CheckVoucherDate();
    if (!message.isEmpty()) {
        VkMessageBox(message, MB_KIND_REFUSED);
        return;
    }
    CZwP0Array lines;
    if (!doc->RunEntryTemplate(number, this, lines))
        return;
    // The flag goes with the lines: undone, a voucher without them must not count as fetched.
    const bool inserted = InsertEntryLines(lines, [&] {
        // The state is recorded before the new value is assigned, because undo has to bring back
        // the old one.
        RecordStateUndo(kFetchFlagState);
        doc->m_current.bz = QString::number(entryTemplate.bz);
        KeepEntryTemplateRun();
    });
    if (!inserted)
        doc->DropEntryTemplateRun();
}

// Runs the attached generator and inserts its lines, keeping its kind and mark with them in one
// undo step. Once a mark is set IsCommandAllowed disables the command, so a voucher carries one
// marked run; undoing the lines clears the mark and enables it again.
void CVkzwpzView::OnVoucherGenerator()
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || !doc->m_pDatabase)
        return;
    CPzMakerHooks* generator = GetVoucherGenerator();
    if (!generator) {
        VkMessageBox(QStringLiteral("未选择在使用凭证生成器"), MB_OK | MB_ICONERROR);
        return;
    }
    CPzMakerRun run;
    // The voucher's date as typed: the generator opens on its month and tells of sources of
    // another month, whose lines the voucher books under its own date.
    if (doc->CheckVoucherDate().isEmpty())
        run.date = doc->m_current.T;
    if (!generator->Run(*doc->m_pDatabase, run))
        return;
    m_bEditAll = 1;
    // Only lines that went in mark their documents when the voucher is saved, and undone
    // they mark none.
    const bool inserted = InsertEntryLines(run.lines, [&] {
        RecordStateUndo(kGeneratorKindState);
        doc->m_nGeneratorKind = run.kind;
        // The mark is recorded and replaced only when the run has one; an unmarked run leaves the
        // generator available.
        if (!run.mark.isEmpty()) {
            RecordStateUndo(kGeneratorMarkState);
            doc->m_strGeneratorMark = run.mark;
        }
    });
    m_bEditAll = 0;
    if (inserted && !run.notice.isEmpty())
        VkMessageBox(run.notice, MB_KIND_DONE_EXCEPT, QString(), this);
    CVkLogDb(1, 8, QString());
}

// ---------------------------------------------------------------- exchange gain/loss

void CVkzwpzView::OnCarryForwardExchange()
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc)
        return;
    const QString message = doc->CheckVoucherDate();
    if (!message.isEmpty()) {
        VkMessageBox(message, MB_KIND_REFUSED);
        return;
    }
    CZwP0Array lines;
    BuildExchangeCarryLines(doc->m_current.TT, lines);
    InsertEntryLines(lines);
    CVkLogDb(1, 6, QStringLiteral("结转汇兑损益"));
}

// Collects the lines that bring foreign-currency subjects to the current rate, with their gain or
// loss lines behind them. The amounts are worked out as signed debits and given their proper side
// at the end, debits before credits.
void CVkzwpzView::BuildExchangeCarryLines(const QString& tt, CZwP0Array& result)
{
    CVkzwpzDoc* doc = GetVoucherDoc();
    result.clear();
    if (!doc || !doc->m_pDatabase)
        return;
    CVkWaitBox wait;
    VK_Dbset subjects(0, 0, 1, *doc->m_pDatabase);
    // Jet names an unnamed expression column Expr1000, and the field is bound by that name; giving
    // the query an alias would need the same change here.
    subjects.m_textNames = {QStringLiteral("Expr1000")};
    subjects.Open(QStringLiteral("Select Trim(KNO) From Subt Where Trim(FZ)='2' Order By KNO"));
    QStringList codes;
    for (; !subjects.IsEOF(); subjects.MoveNext())
        codes << subjects.m_textValues[0];
    CZwP0Array combined, gainLoss;
    if (!codes.isEmpty()) {
        wait.Hide();
        CVkProgressDlg progress;
        progress.Create(int(codes.size()));
        progress.Show();
        for (const QString& code : codes) {
            progress.StepIt();
            CZwP0 line;
            if (BuildExchangeLines(tt, code, line, gainLoss) != 0)
                combined << line;
        }
        progress.Hide();
    }
    combined << gainLoss;
    // Positive amounts stay debits; the second loop turns the rest into credits with a positive
    // amount. A gain of 100.00 gives a subject line of 100.00 and a gain/loss line of -100.00,
    // which becomes a credit of 100.00.
    for (const CZwP0& line : combined)
        if (line.MY > 0.001)
            result << line;
    for (CZwP0 line : combined)
        if (!(line.MY > 0.001)) {
            line.F = -1;
            line.MY = -line.MY;
            result << line;
        }
}

// Compares a subject's booked value with its foreign balance at the rate and fills the adjusting
// line, adding the opposite amount to the shared gain/loss line. It returns 0 when there is
// nothing to carry; the caller takes the line for any other result.
int CVkzwpzView::BuildExchangeLines(const QString& tt, const QString& code, CZwP0& line, CZwP0Array& gainLoss)
{
    line.Clear();
    CVkzwpzDoc* doc = GetVoucherDoc();
    if (!doc || !doc->m_pDatabase || CountSubjectAndBelow(code, *doc->m_pDatabase) != 1)
        return 0;
    JetDb& db = *doc->m_pDatabase;
    // Texts are stored trimmed, so the code compares as it stands and uses the code index.
    JetRecordset balance = db.OpenRecordset(
        QStringLiteral("Select Count(*),Sum(f*My),Sum(f*Nu) From P0 Where KNO=? And TT<=? And Mk='4'"), {code, tt});
    // An aggregate query returns a row even when nothing matched, with null sums, so the count
    // decides whether there is a balance.
    if (balance.isEOF() || balance.getLong(0) == 0)
        return 0;
    const double base = balance.getDouble(1), foreign = balance.getDouble(2);
    const int month = StrToInt(tt);
    const double rate = GetExchangeRate(FormatMonthBoundary(db, month, true), code, db, 1);
    // A rate of zero would value the foreign balance at nothing and write off the whole booked
    // amount, so such a subject is left alone.
    if (std::fabs(rate) < 1e-6)
        return 0;
    // Rounded to the cent before it reaches either line, so the voucher balances exactly.
    const double difference = FormatNumberFixed(rate * foreign - base, 2);
    if (std::fabs(difference) < 0.001)
        return 0;
    line.MY = difference;
    line.KNO = code;
    line.F = 1;
    line.MRY = difference >= 0 ? QStringLiteral("转出%1月份汇兑收益").arg(month)
                               : QStringLiteral("转出%1月份汇兑损失").arg(month);
    CZwSubt subject(1);
    subject.Code() = code;
    subject.Find(db, VK_FIND_SELF, false);
    QString name, gainLossSubject;
    if (!GetCurrencyInfo(subject.Text(CZwSubt::FZN).trimmed(), name, gainLossSubject, db))
        return 1;
    int index = -1;
    // Subjects whose currencies share a gain/loss subject are gathered in one line. A position is
    // kept instead of a reference because appending to the list may move its elements.
    for (int i = 0; i < gainLoss.size(); ++i)
        if (gainLoss[i].KNO == gainLossSubject) {
            index = i;
            break;
        }
    if (index < 0) {
        if (CountSubjectAndBelow(gainLossSubject, db) != 1)
            return 1;
        CZwP0 shared;
        shared.KNO = gainLossSubject;
        shared.F = 1;
        shared.MY = 0.0;
        gainLoss << shared;
        index = int(gainLoss.size()) - 1;
    }
    CZwP0& shared = gainLoss[index];
    // The opposite of the difference is added up. A gain of 100.00 and then a loss of 30.00 give
    // -100.00 and then -70.00, a credit of 70.00 against the two subject lines' debit of 100.00
    // and credit of 30.00.
    shared.MY = FormatNumberFixed(shared.MY - difference, 2);
    // Gains and losses that cancel out leave no line; a later subject with the same gain/loss
    // subject simply starts a new one.
    if (std::fabs(shared.MY) < 0.001) {
        gainLoss.removeAt(index);
        return 1;
    }
    // The wording is set again after each addition because the sign, and with it gain or loss, may
    // have changed.
    shared.MRY = shared.MY >= 0 ? QStringLiteral("转入%1月份汇兑损失").arg(month)
                                : QStringLiteral("转入%1月份汇兑收益").arg(month);
    return 2;
}
