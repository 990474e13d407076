/*
 * Shows and edits the attached split lines of the voucher line under the cursor, and keeps that
 * line's amount equal to their sum. Refresh moves the pane to another voucher line; edits go
 * through SetCellValue and OnCellEdited into the shared document, which look up codes and work out
 * quantity, price and amount. Each path ends in PushSum, which writes the sum into the voucher's
 * row and lets the voucher's undo history take both changes as one step. It compares the table
 * with the text kept in m_strTableAtRest, so that text must be renewed whenever the pane turns to
 * another line.
 */
#include "split/CkKjView.h"

#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/VkFontHelper.h"
#include "docview/FormDataType.h"
#include "docview/ForthView.h"
#include "platform/db/JetDb.h"
#include "split/CkDoc.h"
#include "split/CkDw.h"
#include "split/CkDwListDlg.h"
#include "split/CkView.h"
#include "split/CkKm.h"
#include "split/CkKmListDlg.h"
#include "split/CkpzChild.h"
#include "ui/VkDlg.h"
#include "ui/VkPrintDraw.h"
#include "voucher/ZwCerView.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {


void DefaultBeep()
{
    QApplication::beep();
}

// Kept behind a pointer so that the sound can be replaced through SetBeepHook; it is shared by
// every pane and is never null.
void (*g_beep)() = &DefaultBeep;

// Header text and width of each kind of column, in CCkDoc::AttachedColumn order.
const struct {
    const char16_t* header;
    int width;
} kColumns[] = {
    {u"摘要", 16}, {u"科目", 26}, {u"科目", 26}, {u"单位", 18}, {u"数量", 6}, {u"单价", 7}, {u"金额", 10},
};

// The kinds whose cells hold a code that is looked up, shown with a name and coloured by whether
// it was found.
bool IsCodeKind(int kind)
{
    return kind == CCkDoc::AC_FIRST || kind == CCkDoc::AC_SECOND || kind == CCkDoc::AC_UNIT;
}

} // namespace

// A null hook brings the default sound back, so Beep can call the pointer without a test.
void CCkKjView::SetBeepHook(void (*hook)())
{
    g_beep = hook ? hook : &DefaultBeep;
}

CCkKjView::CCkKjView(CVkDoc* document, QWidget* parent) : CThirdView(parent), m_pDocument(document) {}

CCkDoc* CCkKjView::GetCkDoc() const
{
    return dynamic_cast<CCkDoc*>(m_pDocument.data());
}

// The first voucher view attached to the document, or null; callers have to cope with a pane that
// has no voucher beside it.
CVkzwpzView* CCkKjView::GetVoucherView() const
{
    if (!m_pDocument)
        return nullptr;
    for (QWidget* view : m_pDocument->GetViews())
        if (auto* voucher = dynamic_cast<CVkzwpzView*>(view))
            return voucher;
    return nullptr;
}

void CCkKjView::Beep()
{
    g_beep();
}

// Gives -1 without a document, a value that matches none of the kinds and that HeaderOf and
// IsCodeKind both reject.
int CCkKjView::KindOf(int column) const
{
    const CCkDoc* doc = GetCkDoc();
    return doc ? doc->GetAttachedColumnKind(column) : -1;
}

int CCkKjView::ColumnOfKind(int kind) const
{
    const CCkDoc* doc = GetCkDoc();
    return doc ? doc->FindAttachedColumn(kind) : -1;
}

// Reads by kind, so callers need not know where a column stands. A column that is not shown gives
// an empty text, which counts as 0 once it is turned into a number.
QString CCkKjView::CellTextOf(int row, int kind) const
{
    const CCkDoc* doc = GetCkDoc();
    const int column = ColumnOfKind(kind);
    if (!doc || column < 0)
        return QString();
    QString text, type;
    int width = 0, decimals = 0;
    doc->GetAttachedCell(row, column, text, type, width, decimals);
    return text;
}

QString CCkKjView::CellCaption(int, int column, const QString& area)
{
    return area == kText ? HeaderOf(KindOf(column)) : QString();
}

// Falls back to the fixed header when there is no database, no category digit or no category name.
// Kinds outside kColumns give an empty text.
QString CCkKjView::HeaderOf(int kind) const
{
    if (kind < 0 || kind >= int(std::size(kColumns)))
        return QString();
    // A project column is headed with its category's name: the two of a line are told apart.
    const CCkDoc* doc = GetCkDoc();
    if (doc && doc->m_pDatabase && (kind == CCkDoc::AC_FIRST || kind == CCkDoc::AC_SECOND)) {
        const QString category = doc->m_subject.Text(kind == CCkDoc::AC_FIRST ? CZwSubt::K0 : CZwSubt::K1).trimmed();
        int quantity = 0;
        QString name;
        if (!category.isEmpty())
            CCkKm::GetProjectInfo(StrToInt(category), quantity, name, *doc->m_pDatabase);
        if (!name.trimmed().isEmpty())
            return name.trimmed();
    }
    return QString::fromUtf16(kColumns[kind].header);
}

// ---------------------------------------------------------------- set-up and following

void CCkKjView::OnInitialUpdate()
{
    CThirdView::OnInitialUpdate();
}

void CCkKjView::OnInitGrid()
{
    m_nMarginLeft = 10;
    m_nMarginTop = 2;
    m_nMarginRight = 10;
    m_nMarginBottom = 2;
    CCkDoc* doc = GetCkDoc();
    // The columns are built after the sizes and before the base's set-up, which then finds widths
    // and rows in place.
    SetAreaSizes(GetTextRowCount(), 1, 1, 0, 0);
    m_bLink = 0;
    m_bEditable = doc && !doc->m_bReadOnly ? 1 : 0;
    BuildColumns();
    CThirdView::OnInitGrid();
}

// Rebuilds headers and widths from the columns the document shows for the current line, so it has
// to run again whenever the subject or a display option changes.
void CCkKjView::BuildColumns()
{
    CCkDoc* doc = GetCkDoc();
    // The pane's own template under the voucher's module flag, numbered by its layout.
    m_form.nFlag = doc ? doc->m_nFlag : 0;
    m_form.sFna = QStringLiteral("记账凭证附表");
    m_form.nOpen = 0;
    m_form.nTopNum = 1;
    // On a voucher line that is not split the pane takes no input; OnDraw then paints a greeting
    // in place of the grid.
    setEnabled(doc && doc->IsSplitLine());
    if (!doc) {
        SetTextColumns(1, {kColumns[CCkDoc::AC_AMOUNT].width});
        return;
    }
    m_form.nForm = doc->GetLayoutNumber();
    m_form.m_topWords.clear();
    QList<int> widths;
    const int columns = doc->GetAttachedColumnCount();
    for (int c = 0; c < columns; ++c) {
        const int kind = doc->GetAttachedColumnKind(c);
        // The kind is used as an index into kColumns, so anything outside the table is left out.
        if (kind < 0 || kind > CCkDoc::AC_AMOUNT)
            continue;
        CFormTopWord block;
        // Header blocks count columns from 1, while the document's column index c starts at 0.
        block.Set(c + 1, 1, c + 1, 1, HeaderOf(kind));
        m_form.m_topWords.append(block);
        widths << kColumns[kind].width;
    }
    SetTextColumns(int(widths.size()), widths);
    EnsureRow();
}

// Keeps at least one line in the table, since an empty one would offer no cell to type into. The
// blank line goes into the document, not just onto the screen.
void CCkKjView::EnsureRow()
{
    CCkDoc* doc = GetCkDoc();
    if (!doc)
        return;
    int rows = doc->GetAttachedCount();
    if (rows == 0) {
        doc->AddEmptyAttached();
        rows = 1;
    }
    SetTextRowCount(rows);
    UpdateScrollSizes(false);
}

// Turns the pane to the given voucher line: the document selects its attached lines, then columns,
// cursor, print format and the resting text are set up anew.
void CCkKjView::Refresh(int row)
{
    CCkDoc* doc = GetCkDoc();
    if (!doc)
        return;
    // Remembered before SelectVoucherLine replaces them, to tell afterwards whether the undo
    // history still fits.
    const QString subject = doc->m_subject.Code();
    const int side = doc->m_nSide;
    // On 0 the pane leaves everything as it was, m_nVoucherRow included, so a later sum still goes
    // to the earlier line.
    if (doc->SelectVoucherLine(row) == 0)
        return;
    m_nVoucherRow = row;
    // The history belongs to the lines of one subject and side.
    if (doc->m_subject.Code() != subject || doc->m_nSide != side)
        ClearUndoHistory(QString());
    m_bEditable = !doc->m_bReadOnly ? 1 : 0;
    BuildColumns();
    // Anchor and caret go back together; a selection left from the previous line could point at
    // cells this one does not have.
    m_nRow = m_nAnchorRow = 0;
    m_nColumn = m_nAnchorColumn = 0;
    m_nCaret = m_nAnchorCaret = 0;
    m_strArea = m_strAnchorArea = kText;
    // The base's version is enough: the margins stand and BuildColumns has just run.
    CThirdView::OnInitGrid();
    // The pane's print format and widths are those of its layout.
    if (m_pYearDb && m_pYearDb->IsOpen() && m_pYearDb->TableExists(QStringLiteral("VKPAGESET")))
        m_printFormat.Load(*m_pYearDb, m_nFlag, m_printFormat.FieldMode);
    SyncColumnWidths();
    ReloadCurrentCell();
    UpdateScrollSizes(true);
    viewport()->update();
    // Comes last, so that the change of line itself does not look like an edit to the next
    // PushSum.
    KeepTableAtRest();
}

// ---------------------------------------------------------------- cells

void CCkKjView::GetCellValue(int row, int column, const QString& area, QString& text, QString& type, int& width,
                             int& decimals, int)
{
    // The defaults are set before the range check, so a cell outside the table reads as an empty
    // text of width 20.
    text.clear();
    type = QStringLiteral("STRING");
    width = 20;
    decimals = 0;
    CCkDoc* doc = GetCkDoc();
    if (doc && area == kText && row >= 0 && row < doc->GetAttachedCount())
        doc->GetAttachedCell(row, column, text, type, width, decimals);
}

// Stores a cell in the document without looking up codes or computing other cells; that is
// OnCellEdited's part, once the edit is finished.
void CCkKjView::SetCellValue(int row, int column, const QString& area, const QString& text)
{
    CCkDoc* doc = GetCkDoc();
    if (!doc || area != kText || row < 0 || row >= doc->GetAttachedCount())
        return;
    doc->SetAttachedCell(row, column, text);
    // Every key typed into an amount reaches the line, not only a finished edit.
    if (KindOf(column) == CCkDoc::AC_AMOUNT) {
        RedrawTotal();
        PushSum();
    }
}

// Cells are not refused one by one; OnInitGrid and Refresh set m_bEditable for the pane as a
// whole.
bool CCkKjView::CanEditCell(int, int, const QString&)
{
    return true;
}

// Adding or removing attached lines can change the total, so the voucher line is brought up to
// date at once.
void CCkKjView::ResizeRows(int delta)
{
    if (CCkDoc* doc = GetCkDoc())
        doc->ResizeAttached(delta);
    PushSum();
}

void CCkKjView::MoveRows(int first, int last, int count)
{
    if (CCkDoc* doc = GetCkDoc())
        doc->MoveAttached(first, last, count);
    PushSum();
}

// Anchor and cursor in the same place mean a plain click; a drag that selected something is left
// alone.
void CCkKjView::mouseReleaseEvent(QMouseEvent* event)
{
    CThirdView::mouseReleaseEvent(event);
    // A click into a filled code cell takes the code whole: what is typed next replaces it
    // rather than lengthening it into another code.
    if (event->button() != Qt::LeftButton || m_strArea != kText || m_nAnchorRow != m_nRow
        || m_nAnchorColumn != m_nColumn || m_nAnchorCaret != m_nCaret || !IsCodeKind(KindOf(m_nColumn)))
        return;
    const QString text = CellTextOf(m_nRow, KindOf(m_nColumn));
    if (text.isEmpty())
        return;
    // Anchor at 0 and caret at the end select the whole text: in a four-character code, from 0 to
    // 4.
    m_nAnchorCaret = 0;
    m_nCaret = int(text.size());
    viewport()->update();
}

void CCkKjView::focusOutEvent(QFocusEvent* event)
{
    // Leaving the pane finishes what was typed there: the line's codes are looked up and its
    // amount is the sum before the voucher takes the keys again.
    CommitCellEdit();
    CThirdView::focusOutEvent(event);
}

// Refreshes the found flag and the name of one code cell. The sound is for codes just typed; undo
// passes false and stays quiet.
void CCkKjView::LookUpCode(int row, int kind, const QString& text, bool sound)
{
    CCkDoc* doc = GetCkDoc();
    // The row counts shown lines and the index counts m_attached, where flags and names are kept
    // too; mixing them up would mark another line.
    const int index = doc ? doc->GetAttachedIndex(row) : -1;
    if (!doc || !doc->m_pDatabase || index < 0 || index >= doc->m_attached.size())
        return;
    JetDb& db = *doc->m_pDatabase;
    bool found = false;
    QString name;
    if (kind == CCkDoc::AC_UNIT) {
        CCkDw unit;
        if (!text.isEmpty()) {
            found = unit.Load(text, db);
            if (!found && sound)
                Beep();
        }
        name = found ? unit.NA : QString();
    } else {
        // A single character (the category's first level at most) is never looked up.
        const int category = kind == CCkDoc::AC_FIRST ? 0 : 1;
        if (text.size() >= 2) {
            // The full code comes from the attached line, not from the cell's text, so the cell
            // has to be stored before this runs.
            CCkKm project(doc->m_attached[index].KNOx[category]);
            const int rows = project.Find(db, 1);
            // Exactly one hit is a lowest-level project. More than one means it has sub-projects:
            // its name is shown, but the code still counts as not found.
            found = rows == 1;
            if (!found && sound)
                Beep();
            name = rows > 0 ? project.NA : QString();
        }
    }
    QString& flags = kind == CCkDoc::AC_UNIT    ? doc->m_unitFlags
                     : kind == CCkDoc::AC_FIRST ? doc->m_firstFlags
                                                : doc->m_secondFlags;
    QStringList& names = kind == CCkDoc::AC_UNIT    ? doc->m_unitNames
                         : kind == CCkDoc::AC_FIRST ? doc->m_firstNames
                                                    : doc->m_secondNames;
    // One character for each attached line, '1' for found; DrawFieldValue and GetFieldColor treat
    // a missing position like '0'.
    if (index < flags.size())
        flags[index] = found ? u'1' : u'0';
    if (index < names.size())
        names[index] = name;
}

// Writes a computed figure into another cell of the same line; a column that is not shown is
// passed over.
void CCkKjView::WriteAmountCell(int row, int kind, const QString& text)
{
    const int column = ColumnOfKind(kind);
    if (column < 0)
        return;
    // Within the edit's undo step: its undo gives back the figure this one computed.
    RecordCellUndo(row, column, kText);
    SetCellValue(row, column, kText, text);
    // If the cursor's cell is the one written, its loaded text follows, so that the grid's copy
    // and the document agree.
    if (row == m_nLoadedRow && column == m_nLoadedColumn && m_strLoadedArea == kText)
        m_strLoadedText = text;
    InvalidateLogical(GetCellRect(row, column, kText));
}

// Runs when a cell's edit is finished. Codes are looked up; of quantity, price and amount, the
// figure that depends on the edited one is worked out again, and the total and the voucher follow.
void CCkKjView::OnCellEdited(const QString& text, int row, int column, const QString& area)
{
    CCkDoc* doc = GetCkDoc();
    if (!doc || area != kText)
        return;
    const int kind = KindOf(column);
    // The edit is one step of the pane's history (the keys that made it fold into it), so that
    // one undo takes the whole of it back, never a key at a time through an empty amount.
    RecordCellUndo(row, column, kText);
    if (IsCodeKind(kind)) {
        LookUpCode(row, kind, text, true);
        InvalidateLogical(GetCellRect(row, column, kText));
    } else if (doc->m_bQuantityUsed && kind == CCkDoc::AC_QUANTITY) {
        // Quantity 3 at price 2.5 writes 7.50 as the amount. With a negative price the amount is
        // left as it stands.
        const double price = StrToDouble(CellTextOf(row, CCkDoc::AC_PRICE));
        if (price >= -0.00001)
            WriteAmountCell(row, CCkDoc::AC_AMOUNT, VoucherCellNumber(StrToDouble(text) * price, 2));
    } else if (doc->m_bQuantityUsed && kind == CCkDoc::AC_PRICE) {
        const double price = StrToDouble(text);
        if (price >= -0.00001)
            WriteAmountCell(row, CCkDoc::AC_AMOUNT,
                            VoucherCellNumber(price * StrToDouble(CellTextOf(row, CCkDoc::AC_QUANTITY)), 2));
    } else if (doc->m_bQuantityUsed && kind == CCkDoc::AC_AMOUNT) {
        const double quantity = StrToDouble(CellTextOf(row, CCkDoc::AC_QUANTITY));
        // Here the amount leads: 100 for a quantity of 3 gives 33.3333. A quantity near zero or a
        // negative result gives price 0.
        double price = std::fabs(quantity) > 0.00001 ? StrToDouble(text) / quantity : 0.0;
        if (price < -0.00001)
            price = 0.0;
        WriteAmountCell(row, CCkDoc::AC_PRICE, VoucherCellNumber(price, 4));
    }
    RedrawTotal();
    PushSum();
}

// Takes the table's present text as the state to which the next edit will be compared.
void CCkKjView::KeepTableAtRest()
{
    if (CCkDoc* doc = GetCkDoc())
        m_strTableAtRest = doc->AttachedTableText();
}

// Passes the pane's state on to the voucher line. Calling it without a change is harmless: no undo
// step is opened, and WriteLineSum returns when the amount already agrees.
void CCkKjView::PushSum()
{
    CCkDoc* doc = GetCkDoc();
    auto* voucher = dynamic_cast<CCkView*>(GetVoucherView());
    const QString now = doc ? doc->AttachedTableText() : QString();
    // The voucher's history takes the pane's edit with the line's amount: its undo then gives
    // back the attached lines and the sum together, never a sum nobody typed.
    const bool opened = voucher && !m_strTableAtRest.isEmpty() && now != m_strTableAtRest && m_nVoucherRow >= 0 &&
                        m_nVoucherRow < (doc ? doc->GetRowCount() : 0) &&
                        voucher->BeginAttachedEdit(m_nVoucherRow, m_strTableAtRest);
    // Runs between opening and closing the step, so that the new amount falls into it; without a
    // step the sum is still written.
    WriteLineSum();
    if (opened)
        voucher->EndUndoStep();
    // Renewed even when no step was opened, so the next edit is measured from here and not from an
    // older state.
    m_strTableAtRest = now;
}

// Puts the sum of the attached lines into the voucher row's debit or credit cell and empties the
// opposite one. It does nothing for a line that is not split or a pane that cannot be edited.
void CCkKjView::WriteLineSum()
{
    CCkDoc* doc = GetCkDoc();
    CVkzwpzView* voucher = GetVoucherView();
    if (!doc || !voucher || !doc->IsSplitLine() || !m_bEditable)
        return;
    const int row = m_nVoucherRow;
    // The voucher may have changed since Refresh. The row must still exist and carry the same
    // subject, or the sum would land on a different line.
    if (row < 0 || row >= doc->GetRowCount() || doc->GetCell(row, voucher->ColumnOf(VC_SUBJECT)).trimmed() != doc->m_subject.Code())
        return;
    const int debitColumn = voucher->ColumnOf(VC_DEBIT), creditColumn = voucher->ColumnOf(VC_CREDIT);
    if (debitColumn < 0 || creditColumn < 0)
        return;
    const double total = doc->SumAttached(0, doc->GetAttachedCount());
    // A side is chosen only once there is an amount to place; until then it stays 0 and nothing is
    // written.
    if (doc->m_nSide == 0 && std::fabs(total) > 0.0001) {
        // The column under the voucher's cursor decides; away from the amounts, the side the
        // subject's other lines leave free, debit when both are.
        const int column = voucher->GetCurrentRow() == row ? voucher->GetCurrentColumn() : -1;
        int debit = 0, credit = 0, neither = 0;
        doc->CountSubjectLines(doc->m_subject.Code(), debit, credit, neither);
        // Example: cursor on the summary, and the subject already has a debit line: the new one
        // becomes credit (-1). With no debit line it becomes debit (1).
        doc->m_nSide = column == creditColumn ? -1 : column == debitColumn ? 1 : debit ? -1 : 1;
        // Lines typed before the side was known take it now; those that have one keep it.
        for (CCkPm& line : doc->m_attached)
            if (line.KNO == doc->m_subject.Code() && line.F == 0)
                line.F = doc->m_nSide;
    }
    if (doc->m_nSide == 0)
        return;
    // The line's amount is its attached lines' sum whatever cell the voucher's cursor is on:
    // the voucher shows, totals and saves the line as the pane adds it up.
    const int column = doc->m_nSide > 0 ? debitColumn : creditColumn;
    const int other = doc->m_nSide > 0 ? creditColumn : debitColumn;
    const QString text = VoucherCellNumber(total, 2);
    // Nothing to do when the amount is in place and the opposite cell empty, which spares the
    // recalculation and redrawing on repeated calls.
    if (doc->m_rows[row][column] == text && doc->m_rows[row][other].isEmpty())
        return;
    // Written straight into the row's texts, so the recalculation, page sums and redrawing have to
    // be asked for by hand below.
    doc->m_rows[row][column] = text;
    doc->m_rows[row][other].clear();
    voucher->RecalcLineAmounts(text, row, column);
    voucher->RedrawPageSums();
    // When the voucher's cursor stands on one of the two amounts, its loaded text is out of date
    // and has to be read again.
    if (voucher->GetCurrentRow() == row && (voucher->GetCurrentColumn() == column || voucher->GetCurrentColumn() == other))
        voucher->ReloadCurrentCell();
    voucher->viewport()->update();
}

void CCkKjView::OnCellRestored(int row, int column, const QString& area)
{
    // An undone or redone attached cell: its line's amount follows in the same step.
    CThirdView::OnCellRestored(row, column, area);
    const int kind = area == kText ? KindOf(column) : -1;
    // Names and found flags are kept apart from the cell's text, so a restored code has to be
    // looked up again, without the sound.
    if (IsCodeKind(kind))
        LookUpCode(row, kind, CellTextOf(row, kind), false);
    RedrawTotal();
    PushSum();
}

// ---------------------------------------------------------------- drawing

void CCkKjView::OnDraw(CVkGridDC& dc)
{
    CCkDoc* doc = GetCkDoc();
    // Printing goes to the grid even when the line is not split; the greeting is for the screen.
    if (dc.printing || (doc && doc->IsSplitLine())) {
        CThirdView::OnDraw(dc);
        return;
    }
    // No split line: a greeting on grey over the whole pane.
    QPainter& p = *dc.painter;
    p.save();
    // The greeting is laid out in viewport pixels, so the grid's transform is dropped here and
    // brought back by restore().
    p.resetTransform();
    const QRect client = viewport()->rect();
    p.setClipRect(client);
    p.fillRect(client, QColor(192, 192, 192));
    LOGFONT logFont = GetAreaLogFont(QStringLiteral("TOPIC"), false);
    logFont.lfUnderline = 0;
    // Half as large again, whichever sign the height has: 20 becomes 30, and -13 becomes -19.
    logFont.lfHeight = logFont.lfHeight + logFont.lfHeight / 2;
    logFont.lfFaceName = QStringLiteral("楷体_GB2312");
    p.setFont(FontFromLogFont(logFont, p.device()));
    p.setPen(ColorFromColorref(GetAreaColor(QStringLiteral("TOPIC"))));
    TextOutAt(p, client.width() / 2, client.height() / 3, QStringLiteral("欢迎您使用Zelquin软件"), TA_CENTER);
    p.restore();
}

// Turns the stored text into the shown one: figures are formatted and set to the right, codes
// become names. The stored cell is not changed.
void CCkKjView::DrawFieldValue(CVkGridDC& dc, int row, int column, const QString& area)
{
    CCkDoc* doc = GetCkDoc();
    if (!doc || area != kText || row < 0 || row >= doc->GetAttachedCount())
        return;
    const int kind = KindOf(column);
    QString text = CellTextOf(row, kind);
    QString alignment = QStringLiteral("LEFT");
    const int index = doc->GetAttachedIndex(row);
    switch (kind) {
    case CCkDoc::AC_AMOUNT:
        text = FormatNumber(StrToDouble(text), 0, 2, 2);
        alignment = QStringLiteral("RIGHT");
        break;
    case CCkDoc::AC_PRICE:
        text = FormatNumber(StrToDouble(text), 0, 2, 4);
        alignment = QStringLiteral("RIGHT");
        break;
    case CCkDoc::AC_QUANTITY:
        text = FormatNumber(StrToDouble(text), 0, 0, 4);
        alignment = QStringLiteral("RIGHT");
        break;
    case CCkDoc::AC_FIRST:
    case CCkDoc::AC_SECOND:
    case CCkDoc::AC_UNIT: {
        const QStringList& names = kind == CCkDoc::AC_UNIT    ? doc->m_unitNames
                                   : kind == CCkDoc::AC_FIRST ? doc->m_firstNames
                                                              : doc->m_secondNames;
        // An index without a name gives an empty one, so lines whose code was not looked up yet
        // need no special case.
        const QString name = names.value(index);
        const bool empty = text.isEmpty();
        const QString& flags = kind == CCkDoc::AC_UNIT    ? doc->m_unitFlags
                               : kind == CCkDoc::AC_FIRST ? doc->m_firstFlags
                                                          : doc->m_secondFlags;
        // Code 01 named A shows A when found, or (01)A with codes switched on; not found and
        // without a name it shows (01).
        const bool found = index >= 0 && index < flags.size() && flags[index] == u'1';
        // A code not found keeps the code typed in sight, in blue: a name it lacks would leave
        // a blank the eye passes over.
        text = (doc->m_bShowCodes || !found) && !empty ? QStringLiteral("(%1)%2").arg(text, name) : name;
        // A line whose code is missing does not count: it says so, in the colour of a code
        // not found, rather than showing a blank the eye passes over.
        if (empty && std::fabs(doc->m_attached.value(index).MY) > 0.001)
            text = QStringLiteral("（未填）");
        break;
    }
    default: break;
    }
    DrawFieldText(row, column, dc, text, alignment, kText, 0);
}

// A COLORREF keeps blue in the high byte, so 0x00FF0000 is blue and not red. Codes are judged by
// their flag, amounts by whether the document counts the line.
COLORREF CCkKjView::GetFieldColor(int column, int row, const QString& area)
{
    CCkDoc* doc = GetCkDoc();
    const int kind = area == kText ? KindOf(column) : -1;
    if (doc && IsCodeKind(kind)) {
        const int index = doc->GetAttachedIndex(row);
        const QString& flags = kind == CCkDoc::AC_UNIT    ? doc->m_unitFlags
                               : kind == CCkDoc::AC_FIRST ? doc->m_firstFlags
                                                          : doc->m_secondFlags;
        if (index < 0 || index >= flags.size() || flags[index] != u'1')
            return 0x00FF0000;  // RGB(0, 0, 255)
    }
    // The amount of a line the sum leaves out is blue as its code is, from the key that made it.
    if (doc && kind == CCkDoc::AC_AMOUNT && row < doc->GetAttachedCount()
        && !doc->IsAttachedCounted(doc->GetAttachedIndex(row)) && std::fabs(StrToDouble(CellTextOf(row, kind))) > 0.001)
        return 0x00FF0000;
    return CThirdView::GetFieldColor(column, row, area);
}

// The label and its lines are drawn with the head, while the figure follows in DrawExtras; both
// are skipped when the form has no foot row.
void CCkKjView::DrawTop(CVkGridDC& dc)
{
    if (GetFormFootRowCount() > 0)
        DrawTotalRow(dc);
    CThirdView::DrawTop(dc);
}

void CCkKjView::DrawTotalRow(CVkGridDC& dc)
{
    // The label stands in the first shown column of summary, projects and unit.
    int labelColumn = -1;
    // The leftmost shown column wins, not the first in this list; -1 remains when none of the four
    // is shown.
    for (int kind : {int(CCkDoc::AC_SUMMARY), int(CCkDoc::AC_FIRST), int(CCkDoc::AC_SECOND), int(CCkDoc::AC_UNIT)}) {
        const int column = ColumnOfKind(kind);
        if (column >= 0 && (labelColumn < 0 || column < labelColumn))
            labelColumn = column;
    }
    if (labelColumn >= 0) {
        DrawFieldText(0, labelColumn, dc, QStringLiteral("合      计"), QStringLiteral("MID"), kFormFoot, 0);
        DrawFootColumnLines(dc, labelColumn);
    }
    DrawFootColumnLines(dc, ColumnOfKind(CCkDoc::AC_AMOUNT));
}

void CCkKjView::DrawFootColumnLines(CVkGridDC& dc, int column)
{
    // Also filters the -1 of a column that is not shown, so callers pass ColumnOfKind's result
    // unchecked. Nothing is drawn when printing onto a prepared form.
    if (column < 0 || column >= GetTextColumnCount() || IsOverlayPrint(dc))
        return;
    const int pen = dc.printing ? PixelsPerQuarterMm(dc.device()) : 1;
    const QColor color = ColorFromColorref(m_printFormat.FormLine);
    // The foot has its label in row 0, so the top of row 1 is the lower end of the line.
    const int top = GetCellTop(0, &dc, kFormFoot), bottom = GetCellTop(1, &dc, kFormFoot);
    // The left edge of the next column is the right edge of this one, which gives a line on both
    // sides.
    for (int c : {column, column + 1}) {
        const int x = GetColumnLeft(c, dc.printing, kText, 0);
        FillRule(*dc.painter, QRect(x - pen / 2, top, pen, bottom - top), color);
    }
}

// On screen the total covers the whole table. In print it covers the page alone or everything up
// to its end, as the template's bPageSum says.
double CCkKjView::GetTotalAmount(const CVkGridDC* dc)
{
    CCkDoc* doc = GetCkDoc();
    if (!doc)
        return 0.0;
    const int rows = doc->GetAttachedCount();
    int first = 0, end = rows;
    if (dc && dc->printing) {
        // With 10 rows a page, the second page starts at 10: a page sum adds rows 10 to 19, a
        // running one rows 0 to 19. The end is exclusive and stops at the last line.
        const int pageFirst = GetViewportTop(dc);
        first = doc->m_template.bPageSum ? pageFirst : 0;
        end = std::min(rows, pageFirst + std::max(0, GetRowsPerPage(true)));
    }
    return doc->SumAttached(std::max(0, first), end);
}

void CCkKjView::DrawExtras(CVkGridDC& dc)
{
    if (GetFormFootRowCount() > 0)
        DrawTotalAmount(dc);
    CThirdView::DrawExtras(dc);
}

// The range of lines depends on the device context, so the same call serves the screen and each
// printed page.
void CCkKjView::DrawTotalAmount(CVkGridDC& dc)
{
    const int column = ColumnOfKind(CCkDoc::AC_AMOUNT);
    if (column < 0 || column >= GetTextColumnCount())
        return;
    DrawFieldText(0, column, dc, FormatNumber(GetTotalAmount(&dc), 0, 2, 2), QStringLiteral("RIGHT"), kFormFoot, 0);
}

// Marks only the total's cell for repainting, and only when a foot row and an amount column exist;
// it is called with each key typed into an amount.
void CCkKjView::RedrawTotal()
{
    const int column = ColumnOfKind(CCkDoc::AC_AMOUNT);
    if (column >= 0 && GetFormFootRowCount() > 0 && GetRowsPerPage(false) > 0)
        InvalidateLogical(GetCellRect(0, column, kFormFoot));
}

// ---------------------------------------------------------------- menu and commands

void CCkKjView::OnPrepareContextMenu(QMenu* popup)
{
    if (!popup)
        return;
    // The pane's commands go in before 剪切's entry, found by its id; if the menu has none, the null
    // pointer makes Qt append them at the end.
    QAction* cut = nullptr;
    for (QAction* action : popup->actions())
        if (action->data().toInt() == ID_GRID_CUT) {
            cut = action;
            break;
        }
    const struct {
        int id;
        const char16_t* text;
    } items[] = {{ID_CK_SWITCH_PANE, u"窗口切换\tF6"},
                 {0, nullptr},
                 {ID_CK_PICK_UNIT, u"单位或部门...\tF2"},
                 {ID_CK_PICK_PROJECT, u"项目科目...\tF2"},
                 {ID_CK_DETAIL_BOOK, u"查明细账"},
                 {ID_CK_SHOW_SUMMARY, u"显示摘要栏"},
                 {ID_CK_SHOW_CODES, u"名称前显示代码"},
                 {0, nullptr}};
    for (const auto& item : items) {
        if (!item.id) {
            popup->insertSeparator(cut);
            continue;
        }
        auto* action = new QAction(QString::fromUtf16(item.text), popup);
        action->setData(item.id);
        action->setCheckable(item.id == ID_CK_SHOW_SUMMARY || item.id == ID_CK_SHOW_CODES);
        // Copied because the lambda runs after the loop, when the reference to the item is gone.
        const int id = item.id;
        QObject::connect(action, &QAction::triggered, this, [this, id] { RunViewCommand(id); });
        popup->insertAction(cut, action);
    }
}

void CCkKjView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = PrepareContextMenu();
    if (!menu) {
        event->accept();
        return;
    }
    // The marks are asked for through OnCmdMsg just before the menu opens, so they follow the
    // document's present options.
    for (QAction* action : menu->actions()) {
        const int id = action->data().toInt();
        if (id == ID_CK_SHOW_SUMMARY || id == ID_CK_SHOW_CODES) {
            CCmdUI ui(id);
            OnCmdMsg(id, &ui);
            action->setChecked(ui.m_nCheck != 0);
        }
    }
    menu->exec(event->globalPos());
    event->accept();
}

// Governs both the enabled state and the execution in OnCmdMsg. The detail book needs the right
// and a cursor in the text area; the other commands are free.
bool CCkKjView::IsCommandAllowed(int id)
{
    if (id == ID_CK_DETAIL_BOOK)
        return m_strArea == kText && HasRight(QStringLiteral("0101"));
    return true;
}

// With ui given the call only reports a command's state; without it the command is carried out.
// Some ids go to the voucher, some are handled on the spot, and unknown ones go to the base.
bool CCkKjView::OnCmdMsg(int id, CCmdUI* ui)
{
    CCkDoc* doc = GetCkDoc();
    switch (id) {
    case ID_CK_FLAG_BOX:
    case ID_GRID_FILE_NEW:
    case ID_GRID_FILE_OPEN:
        // The voucher's commands, also while the keyboard is in this pane: 文件→新建 opens the
        // next voucher as it does from the voucher grid.
        if (CVkzwpzView* voucher = GetVoucherView())
            return voucher->OnCmdMsg(id, ui);
        return false;
    case ID_CK_SWITCH_PANE:
        if (ui) {
            ui->Enable(true);
        } else if (auto* frame = m_pDocument ? dynamic_cast<CCkpzChild*>(m_pDocument->GetFrame()) : nullptr) {
            frame->ActivateNextPane(true);
        }
        return true;
    case ID_GRID_UNDO:
    case ID_GRID_REDO:
        // What is being typed is finished first: its undo is the whole edit of the cell.
        if (!ui)
            CommitCellEdit();
        return CThirdView::OnCmdMsg(id, ui);
    case ID_CK_PICK_PROJECT:
    case ID_CK_PICK_UNIT:
    case ID_CER_KEY_F2:
    case ID_CK_DETAIL_BOOK:
    case ID_CK_SHOW_SUMMARY:
    case ID_CK_SHOW_CODES:
        break;
    default:
        return CThirdView::OnCmdMsg(id, ui);
    }
    if (ui) {
        ui->Enable(doc && IsCommandAllowed(id));
        if (doc && id == ID_CK_SHOW_SUMMARY)
            ui->SetCheck(doc->m_bShowSummary ? 1 : 0);
        else if (doc && id == ID_CK_SHOW_CODES)
            ui->SetCheck(doc->m_bShowCodes ? 1 : 0);
        return true;
    }
    // A refused command is still reported as handled, so it is not passed on to be tried
    // elsewhere.
    if (!doc || !IsCommandAllowed(id))
        return true;
    switch (id) {
    case ID_CK_PICK_PROJECT: OnPickProject(); break;
    case ID_CK_PICK_UNIT: OnPickUnit(); break;
    case ID_CER_KEY_F2: OnKeyF2(); break;
    case ID_CK_DETAIL_BOOK: OnOpenDetailBook(); break;
    default: ToggleOption(id); break;
    }
    return true;
}

// The options decide which columns exist or how names read, so the pane is built anew for the
// voucher's current line instead of just repainted.
void CCkKjView::ToggleOption(int id)
{
    CCkDoc* doc = GetCkDoc();
    CVkzwpzView* voucher = GetVoucherView();
    if (!doc)
        return;
    int& option = id == ID_CK_SHOW_SUMMARY ? doc->m_bShowSummary : doc->m_bShowCodes;
    option = option ? 0 : 1;
    Refresh(voucher ? voucher->GetCurrentRow() : 0);
}

void CCkKjView::OnKeyF2()
{
    const int kind = m_strArea == kText ? KindOf(m_nColumn) : -1;
    if (kind == CCkDoc::AC_FIRST || kind == CCkDoc::AC_SECOND)
        OnPickProject();
    else if (kind == CCkDoc::AC_UNIT)
        OnPickUnit();
}

// Opens the project list, to choose a code when the cursor is in a project cell of an editable
// document, otherwise only to look.
void CCkKjView::OnPickProject(bool byEnter)
{
    CCkDoc* doc = GetCkDoc();
    if (!doc || !doc->m_pDatabase)
        return;
    const int kind = m_strArea == kText ? KindOf(m_nColumn) : -1;
    const bool selecting = (kind == CCkDoc::AC_FIRST || kind == CCkDoc::AC_SECOND) && !doc->UpdateReadOnly();
    // Kept before the dialog opens, so the answer goes to the cell it was asked for.
    const int row = m_nRow, column = m_nColumn;
    const int index = doc->GetAttachedIndex(row);
    const bool hasLine = index >= 0 && index < doc->m_attached.size();
    const int category = kind == CCkDoc::AC_SECOND ? 1 : 0;
    const QString digit = doc->m_subject.Text(category ? CZwSubt::K1 : CZwSubt::K0);
    // The starting point is a full code with its digit; an empty one falls back to the category's
    // digit, and to "0" when the subject has none.
    QString start = hasLine ? doc->m_attached[index].KNOx[category] : QString();
    if (start.isEmpty())
        start = digit.isEmpty() ? QStringLiteral("0") : digit;
    CCkKmListDlg dialog(*doc->m_pDatabase, selecting ? CVkCodeListDlg::PickLowestMode : 0, start, false, this);
    // A typed code that is no project is never taken for another in silence.
    if (selecting && hasLine && start.size() > 1 && CCkKm(start).Find(*doc->m_pDatabase, 1) != 1)
        dialog.StartAtTypedCode();
    dialog.SetTypingGoesBack(byEnter && selecting && hasLine);
    const int answer = dialog.DoModal();
    // Keys typed into the picker Enter opened go to the line; no project is taken for them.
    if (PutTypedBack(row, column, dialog.TypedBack()))
        return;
    if (answer != IDOK || !selecting || !hasLine || dialog.m_selectedCodes.isEmpty())
        return;
    // The list gives full codes, while the cell holds them without the category digit.
    PutPickedCode(row, column, dialog.m_selectedCodes.first().mid(1));
}

// Works as OnPickProject does for the unit cell: typed keys go back to the line first, and a
// picked unit counts only when the cell may be edited.
void CCkKjView::OnPickUnit(bool byEnter)
{
    CCkDoc* doc = GetCkDoc();
    if (!doc || !doc->m_pDatabase)
        return;
    const bool selecting = m_strArea == kText && KindOf(m_nColumn) == CCkDoc::AC_UNIT && !doc->UpdateReadOnly();
    const int row = m_nRow, column = m_nColumn;
    const int index = doc->GetAttachedIndex(row);
    const bool hasLine = index >= 0 && index < doc->m_attached.size();
    CCkDwListDlg dialog(selecting ? 1 : 0, hasLine ? doc->m_attached[index].DW : QString(), *doc->m_pDatabase, this);
    dialog.SetTypingGoesBack(byEnter && selecting && hasLine);
    const int answer = dialog.DoModal();
    if (PutTypedBack(row, column, dialog.TypedBack()))
        return;
    if (answer != IDOK || !selecting || !hasLine || dialog.unit.KNO.isEmpty())
        return;
    PutPickedCode(row, column, dialog.unit.KNO);
}

// A picked code goes in as if typed, so the line's code, flags and total follow.
void CCkKjView::PutPickedCode(int row, int column, const QString& code)
{
    // Stored first, because LookUpCode reads the project code from the attached line when
    // OnCellEdited calls it.
    SetCellValue(row, column, kText, code);
    OnCellEdited(code, row, column, kText);
    OnCellChanged(row, column, kText);
    SetCurrentCell(row, column, 0, kText);
    ReloadCurrentCell();
    m_bModified = 1;
    viewport()->update();
}

// Returns 0 when the cell is no code cell or its code is complete, and 1 when Enter was used up by
// opening a picker.
int CCkKjView::OnEnterKey()
{
    CCkDoc* doc = GetCkDoc();
    const int kind = m_strArea == kText ? KindOf(m_nColumn) : -1;
    const int index = doc ? doc->GetAttachedIndex(m_nRow) : -1;
    if (!doc || !doc->m_pDatabase || !IsCodeKind(kind) || index < 0 || index >= doc->m_attached.size())
        return 0;
    const CCkPm& line = doc->m_attached[index];
    if (kind == CCkDoc::AC_UNIT) {
        CCkDw unit;
        if (!line.DW.isEmpty() && unit.Load(line.DW, *doc->m_pDatabase))
            return 0;
        OnPickUnit(true);
        return 1;
    }
    const QString& code = line.KNOx[kind == CCkDoc::AC_FIRST ? 0 : 1];
    CCkKm project(code);
    // A code with sub-projects gives more than one hit and opens the picker too, as only a
    // lowest-level project completes the line.
    if (code.size() > 1 && project.Find(*doc->m_pDatabase, 1) == 1)
        return 0;
    OnPickProject(true);
    return 1;
}

// Builds the detail book's conditions in a fixed order: subject, first project, second project,
// unit. A dimension the subject lacks leaves an empty text to hold its place.
QStringList CCkKjView::GetDetailBookTexts() const
{
    CCkDoc* doc = GetCkDoc();
    if (!doc || !doc->m_pDatabase)
        return {};
    JetDb& db = *doc->m_pDatabase;
    const int index = doc->GetAttachedIndex(m_nRow);
    // Without a line under the cursor an empty record stands in, so the dimensions shown come out
    // blank.
    const CCkPm line = index >= 0 && index < doc->m_attached.size() ? doc->m_attached[index] : CCkPm();
    QStringList texts{doc->m_subject.Code()};
    const int shown[] = {doc->m_bFirstShown, doc->m_bSecondShown};
    for (int category : {0, 1}) {
        const QString digit = doc->m_subject.Text(category ? CZwSubt::K1 : CZwSubt::K0).trimmed();
        // A column may be hidden although the subject is split by it. Then its one lowest-level
        // project is looked up, and if there are several the text stays empty.
        CCkKm only;
        if (digit.isEmpty())
            texts << QString();
        else if (shown[category])
            texts << line.KNOx[category];
        else
            texts << (only.FindOnlyLeaf(StrToInt(digit), db) == 1 ? only.KNO : QString());
    }
    CCkDw unit;
    if (doc->m_subject.Text(CZwSubt::DW).trimmed().isEmpty())
        texts << QString();
    else if (doc->m_bUnitShown)
        texts << line.DW;
    else
        texts << (unit.LoadSingleUnit(db) == 1 ? unit.KNO : QString());
    return texts;
}

// The shortcut and the menu both end here; the texts are gathered for the line the cursor is on at
// that moment.
void CCkKjView::OnOpenDetailBook()
{
    CCkDoc* doc = GetCkDoc();
    if (!doc || m_strArea != kText)
        return;
    OpenModuleDocumentByKey(doc->m_nModule, 260, 0, GetDetailBookTexts());
}
