/*
 * Shows a CVkDoc as an editable grid with head and foot fields, and draws a row of sums beneath
 * the data rows. The grid base asks for cell texts, captions and painting, and this class answers
 * from the document; edits go back the same way. A change to the data rows drops the stored screen
 * sums and repaints the sum row, while a printed page works out its own sums as it is drawn. The
 * last part handles the print preview and reopening the entry in a new window.
 */
#include "docview/ForthView.h"

#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "app/VkTemplateBox.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/VkFontHelper.h"
#include "docview/FormChildFrm.h"
#include "docview/GridPrintJob.h"
#include "docview/VkDocTemplate.h"
#include "formula/CaculateChild.h"
#include "platform/Prompt.h"
#include "ui/VkPrintDraw.h"

#include <QListWidget>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

namespace {


// The sum goes out with at most six decimals and without grouping commas, so 1234.5 becomes
// "1234.5": plain text that can stand in a cell, be used by the column formulas and be read back
// by StrToDouble.
QString SumText(double sum)
{
    return ReplaceAll(FormatNumber(sum, 0, 0, 6), QStringLiteral(","), QString());
}

// Null until the application and its main frame exist, so each caller tests the result before
// using it.
COutBox* InfoBox()
{
    CVkApp* app = GetVkApp();
    CVkMainFrm* frame = app ? app->GetMainFrame() : nullptr;
    return frame ? frame->GetInfoBox() : nullptr;
}

} // namespace

CForthView::CForthView(CVkDoc* document, QWidget* parent) : CThirdView(parent), m_pDocument(document) {}

// A column whose kind is not 0 counts as numeric even when its type is a text type. Sums, sum
// rules and the choice of the caption column all rest on this test, not on the type alone.
bool CForthView::IsNumericColumn(const CVkDocColumn& column)
{
    return IsNumberType(column.type) || column.kind != 0;
}

bool CForthView::IsPageSum() const
{
    return m_pDocument && m_pDocument->m_template.bPageSum != 0;
}

QListWidget* CForthView::GetOutBoxList()
{
    COutBox* box = InfoBox();
    return box ? box->GetList() : nullptr;
}

void CForthView::AddOutBoxNote(const QString& text)
{
    if (COutBox* box = InfoBox())
        box->AddNote(text);
}

// ---------------------------------------------------------------- set-up

void CForthView::OnInitGrid()
{
    // The stored sums are dropped before the document is tested, so a view without a document
    // holds none either.
    InvalidateSums();
    CVkDoc* doc = m_pDocument;
    if (!doc)
        return;
    // Must come before m_bEditable is set, which is taken from the m_bReadOnly that this call
    // brings up to date.
    doc->UpdateReadOnly();
    m_nMarginLeft = m_nMarginTop = m_nMarginRight = m_nMarginBottom = 10;
    m_bEditable = doc->m_bReadOnly ? 0 : 1;
    SetTextRowCount(doc->GetRowCount());
    SetColumnWidths(doc->m_dataWidths);
    if (m_bEditable && ShowsInfoBox())
        if (COutBox* box = InfoBox())
            box->show();
    // The list is emptied for a read-only document too, although the box itself is only brought up
    // for an editable one.
    if (QListWidget* list = GetOutBoxList())
        list->clear();
    // The base set-up runs last, when margins, row count and column widths are already in place.
    CThirdView::OnInitGrid();
}

void CForthView::OnInitialUpdate()
{
    CThirdView::OnInitialUpdate();
}

// Without a new layout, only the current cell is set again. With one, the grid is built anew and
// the old position is fitted into it: the area first, then row and column, then the caret, since
// each step depends on the one before.
void CForthView::OnPropertiesClosed(bool relaid)
{
    if (!relaid) {
        SetCurrentCell(m_nRow, m_nColumn, m_nCaret, m_strArea, 0, 0, false);
        return;
    }
    // Position, caret and changed mark are copied before OnInitialUpdate and put back after it, so
    // whatever the set-up does to them has no lasting effect.
    int row = m_nRow;
    int column = m_nColumn;
    QString area = m_strArea;
    const int caret = m_nCaret;
    const bool changed = IsChangedMarkSet();
    OnInitialUpdate();
    SetChangedMark(changed);
    // The records name the old columns.
    ClearUndoHistory(QStringLiteral("栏目已改变，此前的修改不能再撤消"));
    m_bFocus = hasFocus() ? 1 : 0;
    // A HEAD or FOOT line or item that is gone sends the cell back to the rows.
    if (area != kText) {
        const int lines = area == QLatin1String("HEAD") ? GetHeadLineCount() : GetFootLineCount();
        // The line must still exist and hold at least one item; then the column is cut to its last
        // item. With 3 items left, column 5 becomes 2.
        if (row < lines && GetItemCount(row, area) > 0) {
            column = std::min(column, GetItemCount(row, area) - 1);
        } else {
            area = kText;
            row = column = 0;
        }
    }
    if (area == kText) {
        row = std::min(row, GetTextRowCount() - 1);
        // The outer max keeps the column at 0 when the new layout has no columns, where the count
        // less one would be -1.
        column = std::max(0, std::min(column, GetTextColumnCount() - 1));
    }
    m_nRow = row;
    m_nColumn = column;
    m_strArea = area;
    // The same position may now hold a shorter text, so the caret is cut to its length. A caret
    // between the two halves of a surrogate pair moves back one unit, otherwise typing there would
    // split a character.
    const QString text = CellText(row, column, area);
    m_nCaret = std::min(caret, int(text.size()));
    if (m_nCaret > 0 && m_nCaret < text.size() && text[m_nCaret].isLowSurrogate())
        --m_nCaret;
    EnsureCurrentCellVisible();
    ReloadCurrentCell();
    UpdateScrollSizes(true);
    viewport()->update();
}

// The pointer leads into the document itself, so it is valid only as long as the document is.
const CFormTemplate* CForthView::GetTemplateSource()
{
    return m_pDocument ? &m_pDocument->m_template : nullptr;
}

bool CForthView::ShowsInfoBox()
{
    return true;
}

bool CForthView::GetDocumentTitle(QString& title)
{
    if (!m_pDocument)
        return false;
    title = m_pDocument->GetTitle();
    return true;
}

// ---------------------------------------------------------------- cells through the document

void CForthView::GetCellValue(int row, int column, const QString& area, QString& text, QString& type, int& width,
                              int& decimals, int)
{
    // All four results get defaults first, so the caller has usable values even without a
    // document.
    text.clear();
    type = QStringLiteral("STRING");
    width = 20;
    decimals = 0;
    if (m_pDocument)
        m_pDocument->GetCellText(row, column, area, text, type, width, decimals);
}

void CForthView::SetCellValue(int row, int column, const QString& area, const QString& text)
{
    if (!m_pDocument)
        return;
    m_pDocument->SetCellText(row, column, area, text);
    // Only the data rows enter the sums; a changed head or foot field leaves them valid.
    if (area == kText)
        RedrawPageSums();
}

// For a data cell the caption is the first field of the column's format string:
// "Amount/NUMBER/RIGHT" gives "Amount". For a head or tail field it is the prompt. Positions out
// of range fall through the value() defaults to index -1 and end as an empty text.
QString CForthView::CellCaption(int row, int column, const QString& area)
{
    if (!m_pDocument)
        return QString();
    const CFormTemplate& form = m_pDocument->m_template;
    if (area == kText)
        return form.m_formulas.value(m_pDocument->m_dataColumnIndex.value(column, -1)).sFormula.section(u'/', 0, 0);
    const QList<QList<int>>& fields = area == kHead ? m_pDocument->m_headFields : m_pDocument->m_tailFields;
    return form.m_headNotes.value(fields.value(row).value(column, -1)).sNote;
}

void CForthView::ResizeRows(int delta)
{
    if (m_pDocument)
        m_pDocument->ResizeRows(delta);
    RedrawPageSums();
}

void CForthView::MoveRows(int first, int last, int count)
{
    if (m_pDocument)
        m_pDocument->MoveRows(first, last, count);
    RedrawPageSums();
}

namespace {
// Between the hidden cells, and before the state text: neither is ever typed into a cell.
constexpr QChar kHiddenCellEnd = QChar(0x1F);
constexpr QChar kHiddenStateStart = QChar(0x1E);
} // namespace

void CForthView::GoToCell(int row, int column)
{
    // std::clamp needs a lower bound no greater than the upper one, which an empty grid could not
    // give.
    if (GetTextRowCount() < 1 || GetTextColumnCount() < 1)
        return;
    SetCurrentCell(std::clamp(row, 0, GetTextRowCount() - 1), std::clamp(column, 0, GetTextColumnCount() - 1), 0, kText);
    EnsureCurrentCellVisible();
    viewport()->update();
}

// Removes the given rows as one undo step. The list must be in ascending order, because it is
// walked from its end: with rows 1 and 3, row 3 goes first and 1 still names the same row. Numbers
// outside the grid are passed over.
bool CForthView::DropRows(const QList<int>& rows)
{
    if (!m_pDocument)
        return false;
    BeginUndoStep();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const int row = *it;
        if (row < 0 || row >= GetTextRowCount())
            continue;
        // The cells are recorded while the row still exists; the record of the removal follows
        // them.
        for (int c = 0; c < GetTextColumnCount(); ++c)
            RecordCellUndo(row, c, kText);
        if (GetTextRowCount() > 1) {
            RemoveTextRows(row, 1);
            RecordRowsUndo(row, -1);
        } else {
            // One row always remains: it is emptied instead.
            for (int c = 0; c < GetTextColumnCount(); ++c)
                SetCellValue(row, c, kText, QString());
        }
    }
    EndUndoStep();
    // The current row may have been removed from the end, so it is cut to the last one left, with
    // the caret at the start.
    if (GetCurrentArea() == kText)
        SetCurrentCell(std::min(GetCurrentRow(), GetTextRowCount() - 1), GetCurrentColumn(), 0, kText);
    UpdateScrollSizes(true);
    RedrawPageSums();
    return true;
}

// Packs what the grid does not show of a row into one text: the cells from m_nDataCols on, joined
// by 0x1F, then 0x1E and the row's state. Hidden cells "a" and "b" with state "s" give a, 0x1F, b,
// 0x1E, s. RestoreRowHidden takes it apart again, so both must keep to this form.
bool CForthView::RowHiddenText(int row, QString& text)
{
    const CVkDoc* doc = m_pDocument;
    if (!doc || row < 0 || row >= doc->GetRowCount())
        return false;
    text = doc->m_rows[row].mid(doc->m_nDataCols).join(kHiddenCellEnd) + kHiddenStateStart + doc->m_rowStates.value(row);
    return true;
}

void CForthView::RestoreRowHidden(int row, const QString& text)
{
    CVkDoc* doc = m_pDocument;
    if (!doc || row < 0 || row >= doc->GetRowCount())
        return;
    const qsizetype split = text.lastIndexOf(kHiddenStateStart);
    if (split < 0)
        return;
    // A row without hidden cells gives one empty piece here, not none. The loop is bounded by the
    // row's own size as well, so that piece is not written and the row never grows.
    const QStringList cells = text.left(split).split(kHiddenCellEnd);
    QStringList& rowCells = doc->m_rows[row];
    for (int i = 0; i < cells.size() && doc->m_nDataCols + i < rowCells.size(); ++i)
        rowCells[doc->m_nDataCols + i] = cells[i];
    // A state of other columns (made before a relayout) would mark the wrong cells.
    if (const QString state = text.mid(split + 1); row < doc->m_rowStates.size() && state.size() == doc->m_rowStates[row].size())
        doc->m_rowStates[row] = state;
    RedrawPageSums();
}

// Reads the document again and rebuilds what depends on it in order: the row count, then the
// formulas, then the number formats, then the column widths, which are fitted to the finished
// texts.
void CForthView::Refresh()
{
    CVkDoc* doc = m_pDocument;
    if (!doc)
        return;
    doc->OnOpenFrame();
    SetTextRowCount(doc->GetRowCount());
    ClearUndoHistory(QStringLiteral("已重新读入，此前的修改不能再撤消"));
    doc->EvalAllRows();
    doc->FormatNumberColumns();
    FitColumnsToTexts();
    InvalidateSums();
    // Fewer rows may have come back. The anchor moves together with the current row, so no
    // selection reaches beyond the end.
    if (m_nRow > GetTextRowCount() - 1 && m_strArea == kText)
        m_nRow = m_nAnchorRow = GetTextRowCount() - 1;
    EnsureCurrentCellVisible();
    ReloadCurrentCell();
    UpdateScrollSizes(true);
}

// ---------------------------------------------------------------- painting

void CForthView::DrawFieldValue(CVkGridDC& dc, int row, int column, const QString& area)
{
    CVkDoc* doc = m_pDocument;
    if (!doc)
        return;
    const bool head = area == QLatin1String("HEAD");
    const bool foot = area == QLatin1String("FOOT") || area == QLatin1String("TAIL");
    if (IsOverlayPrint(dc) && (head || foot)) {
        // Only the fields marked for overlay printing go onto the pre-printed form.
        const int field = (head ? doc->m_headFields : doc->m_tailFields).value(row).value(column, -1);
        if (field >= 0 && field < doc->m_template.m_headNotes.size() && doc->m_template.m_headNotes[field].bIsUse == 0)
            return;
    }
    // A derived view may draw the field itself and return nonzero to end here. The overlay test
    // stands before it, so a field left out of overlay printing never reaches the derived view.
    if (DrawCustomField(dc, row, column, area))
        return;
    if (area == kText) {
        if (row < 0 || row >= doc->GetRowCount() || column < 0 || column >= doc->GetDataColumnCount())
            return;
        DrawFieldText(row, column, dc, ShownCellText(row, column), doc->GetDataColumn(column).align, kText, 0);
        return;
    }
    if (head || foot) {
        QString text, type;
        int width = 0, decimals = 0;
        GetCellValue(row, column, area, text, type, width, decimals);
        // Head and foot fields pass the x of their line item where data cells pass a column
        // number, and "PERCENT" in place of an alignment.
        DrawFieldText(row, GetLineItem(area, row, column).x(), dc, text, QStringLiteral("PERCENT"), area, 0);
    }
}

// The default draws nothing; its 0 lets the normal drawing go on.
int CForthView::DrawCustomField(CVkGridDC&, int, int, const QString&)
{
    return 0;
}

QString CForthView::ShownCellText(int row, int column)
{
    CVkDoc* doc = m_pDocument;
    if (!doc || row < 0 || row >= doc->GetRowCount() || column < 0 || column >= doc->GetDataColumnCount())
        return CThirdView::ShownCellText(row, column);
    const CVkDocColumn& c = doc->GetDataColumn(column);
    const QString& text = doc->GetCell(row, column);
    // Only the type decides here, unlike in IsNumericColumn: a text column with a kind other than
    // 0 shows its text as it is.
    return IsNumberType(c.type) ? FormatNumber(StrToDouble(text), 0, c.minDecimals, c.maxDecimals) : text;
}

void CForthView::DrawExtras(CVkGridDC& dc)
{
    // Without a sum row in the form's foot, nothing is summed or drawn. Otherwise the figures come
    // before the base drawing and the rules after it.
    const bool sums = GetFormFootRowCount() > 0;
    if (sums)
        ComputePageSums(dc);
    CThirdView::DrawExtras(dc);
    if (sums)
        DrawSumLines(dc);
}

void CForthView::DrawTop(CVkGridDC& dc)
{
    if (GetFormFootRowCount() > 0)
        DrawSumFooter(dc);
    CThirdView::DrawTop(dc);
}

void CForthView::DrawSumFooter(CVkGridDC& dc)
{
    DrawSumCaption(dc);
    DrawSumLines(dc);
}

void CForthView::DrawSumLines(CVkGridDC& dc)
{
    if (!m_pDocument)
        return;
    // Both counts bound the loop, because the column is looked up in the document and its edges in
    // the grid.
    for (int i = 0; i < m_pDocument->GetDataColumnCount() && i < GetTextColumnCount(); ++i)
        if (IsNumericColumn(m_pDocument->GetDataColumn(i)))
            DrawSumColumnLines(i, dc);
}

// Draws the rules at the left and right edge of one column in the sum row; the right edge is the
// left edge of the next column. Overlay printing leaves them out.
void CForthView::DrawSumColumnLines(int column, CVkGridDC& dc)
{
    if (IsOverlayPrint(dc) || column < 0)
        return;
    const int pw = PixelsPerQuarterMm(dc.device());
    const QColor color = ColorFromColorref(m_printFormat.FormLine);
    const int top = GetCellTop(0, &dc, kFormFoot), bottom = GetCellTop(1, &dc, kFormFoot);
    for (int c : {column, column + 1}) {
        const int x = GetColumnLeft(c, dc.printing, kText, 0);
        // The rule is centred on the edge and runs half its thickness past both ends, so it meets
        // the horizontal lines. With pw 4, x 100, top 200 and bottom 230 it covers x 98 to 101 and
        // y 198 to 231.
        FillRule(*dc.painter, QRect(x - pw / 2, top - pw / 2, pw, bottom - top + pw), color);
    }
}

// Finds the widest column in the first run of non-numeric columns, the leftmost one on a tie, or
// -1 when every column is numeric. For a number, texts of width 8 and 20, a number and a text of
// width 30 the result is column 2: the run ends at the second number.
int CForthView::GetSumCaptionColumn() const
{
    if (!m_pDocument)
        return -1;
    const CVkDoc& doc = *m_pDocument;
    int column = 0;
    const int count = doc.GetDataColumnCount();
    while (column < count && IsNumericColumn(doc.GetDataColumn(column)))
        ++column;
    int best = -1;
    for (; column < count && !IsNumericColumn(doc.GetDataColumn(column)); ++column)
        if (best < 0 || doc.m_dataWidths.value(column) > doc.m_dataWidths.value(best))
            best = column;
    return best;
}

QString CForthView::GetSumCaption(bool printing) const
{
    const int column = GetSumCaptionColumn();
    if (column < 0)
        return QString();
    // A printed page without the page-sum mark carries the total from row 0 on, so it gets the
    // word for a running total. The screen and page sums get the plain word.
    const QString caption = IsPageSum() || !printing ? QStringLiteral("合计") : QStringLiteral("累计");
    const int width = m_pDocument->m_dataWidths.value(column);
    // A wide column has its two characters spread apart: width 20 puts (20 - 4) / 3 = 5 blanks
    // between them, width 7 puts one. Both captions end in the same character, so it can be added
    // as a constant.
    if (width > 6)
        return caption.left(1) + QString((width - 4) / 3, u' ') + QStringLiteral("计");
    return caption;
}

void CForthView::DrawSumCaption(CVkGridDC& dc)
{
    const int column = GetSumCaptionColumn();
    if (column >= 0)
        DrawFieldText(0, column, dc, GetSumCaption(dc.printing), QStringLiteral("MID"), kFormFoot, 0);
}

// ---------------------------------------------------------------- sums

void CForthView::InvalidateSums()
{
    m_bSumsValid = false;
    m_screenSums.clear();
}

void CForthView::RedrawPageSums()
{
    // The stored sums are dropped even when nothing can be repainted, so the next GetSumTexts
    // works them out again.
    InvalidateSums();
    if (GetFormFootRowCount() < 1 || GetRowsPerPage(false) <= 0)
        return;
    const int top = GetCellTop(0, nullptr, kFormFoot);
    // Only the strip of the sum row is repainted, across the wider of window and page.
    InvalidateLogical(QRect(0, top, std::max(viewport()->width(), GetPageSize(false).width()) + 1,
                            GetCellTop(1, nullptr, kFormFoot) - top + 1));
}

void CForthView::AddRowToSums(int row, QList<double>& sums)
{
    CVkDoc* doc = m_pDocument;
    for (int i = 0; i < doc->GetDataColumnCount() && i < sums.size(); ++i) {
        const CVkDocColumn& c = doc->GetDataColumn(i);
        // Only columns with total 1 are added up; the others stay at 0 until a formula fills them.
        if (c.total == 1 && IsNumericColumn(c))
            sums[i] += StrToDouble(doc->GetCell(row, i));
    }
}

// Gives one text per data column for the rows from firstRow up to, but not including, lastRow.
// Totals are added up directly; other columns take the result of their formula over the sums.
QStringList CForthView::ComputeSumTexts(int firstRow, int lastRow)
{
    CVkDoc* doc = m_pDocument;
    const int n = doc->GetDataColumnCount();
    QList<double> sums(n, 0.0);
    for (int r = firstRow; r < lastRow; ++r)
        AddRowToSums(r, sums);
    QStringList texts;
    for (double sum : sums)
        texts << SumText(sum);
    // The column formulas over the row of sums: a ratio column shows the ratio of the sums.
    CCaculateChild evaluator;
    QList<int> columns;
    QStringList formulas;
    if (doc->CompileFormulas(evaluator, columns, formulas)) {
        QStringList row;
        QString state;
        doc->MakeEmptyRow(row, state);
        for (int i = 0; i < n && i < row.size(); ++i)
            row[i] = texts[i];
        // The row of sums joins the document's rows for a moment, because EvalRowFormulas works on
        // a row index. It must be taken off again before this function returns, or it would count
        // as data. With sums 300 and 100, a quotient column gives 3 here, not the sum of the rows'
        // quotients.
        doc->m_rows.append(row);
        const int index = int(doc->m_rows.size()) - 1;
        doc->EvalRowFormulas(evaluator, columns, formulas, index);
        for (int i = 0; i < n; ++i)
            texts[i] = doc->m_rows[index].value(i);
        doc->m_rows.removeLast();
    }
    // A total is never overwritten by a formula.
    for (int i = 0; i < n; ++i)
        if (doc->GetDataColumn(i).total == 1 && IsNumericColumn(doc->GetDataColumn(i)))
            texts[i] = SumText(sums[i]);
    return texts;
}

QStringList CForthView::GetSumTexts(bool printing, int firstRow)
{
    if (!m_pDocument)
        return {};
    const int rows = m_pDocument->GetRowCount();
    if (!printing) {
        // On the screen the sums cover all rows and are kept until InvalidateSums, so scrolling
        // and repainting do not add them up again.
        if (!m_bSumsValid) {
            m_screenSums = ComputeSumTexts(0, rows);
            m_bSumsValid = true;
        }
        return m_screenSums;
    }
    // With 50 rows, 20 to a page, the page starting at row 20 sums rows 20 to 39 under the
    // page-sum mark and rows 0 to 39 without it. The last page ends at row 50, not 60. Printed
    // sums are not kept, as they differ from page to page.
    const int start = IsPageSum() ? firstRow : 0;
    const int end = std::min(rows, firstRow + GetRowsPerPage(true));
    return ComputeSumTexts(start, end);
}

void CForthView::ComputePageSums(CVkGridDC& dc)
{
    if (!m_pDocument)
        return;
    DrawPageSums(GetSumTexts(dc.printing, GetViewportTop(&dc)), dc);
}

void CForthView::DrawPageSums(const QStringList& texts, CVkGridDC& dc)
{
    CVkDoc* doc = m_pDocument;
    for (int i = 0; i < doc->GetDataColumnCount() && i < texts.size() && i < GetTextColumnCount(); ++i) {
        const CVkDocColumn& c = doc->GetDataColumn(i);
        // A numeric column with total 0 keeps its place in the sum row blank, even though a text
        // was worked out for it.
        if (!IsNumericColumn(c) || c.total == 0)
            continue;
        // The plain sum text is formatted again with the column's own decimals, so a total looks
        // like the cells above it.
        const QString shown = FormatNumber(StrToDouble(texts[i]), 0, c.minDecimals, c.maxDecimals);
        DrawFieldText(0, i, dc, shown, QStringLiteral("RIGHT"), kFormFoot, 0);
    }
}

// ---------------------------------------------------------------- commands

bool CForthView::OnCmdMsg(int id, CCmdUI* ui)
{
    switch (id) {
    case ID_GRID_PRINT_PREVIEW:
    case ID_GRID_OVERLAY_PREVIEW:
    case ID_GRID_FILE_NEW:
    case ID_GRID_FILE_OPEN:
        break;
    default:
        return CThirdView::OnCmdMsg(id, ui);
    }
    // An entry that is only opened makes nothing new: File New would close the window for
    // nothing.
    const bool enabled = id != ID_GRID_FILE_NEW || !m_pDocument || m_pDocument->m_entry.bOpenOnly == 0;
    // With a ui object the call only asks for the command's state; nothing is run.
    if (ui) {
        ui->Enable(enabled);
        return true;
    }
    // A disabled command still counts as handled, so it is not passed on.
    if (!enabled)
        return true;
    switch (id) {
    case ID_GRID_PRINT_PREVIEW: OnFilePrintPreview(); break;
    case ID_GRID_OVERLAY_PREVIEW: OnOverlayPreview(); break;
    case ID_GRID_FILE_NEW: ReopenEntry(false); break;
    case ID_GRID_FILE_OPEN: ReopenEntry(true); break;
    default: break;
    }
    return true;
}

void CForthView::OnOverlayPreview()
{
    // Must be set before the preview starts, as the drawing depends on it; OnEndPrintPreview
    // clears it, so the next ordinary preview is complete.
    m_bOverlay = 1;
    OnFilePrintPreview();
}

void CForthView::OnFilePrintPreview()
{
    auto* frame = m_pDocument ? qobject_cast<CFormChildFrm*>(m_pDocument->GetFrame()) : nullptr;
    QToolBar* tools = frame ? frame->GetFrameToolBar() : nullptr;
    QStatusBar* status = frame ? frame->GetFrameStatusBar() : nullptr;
    COutBox* info = InfoBox();
    // The state is noted before anything is hidden, and by isHidden rather than isVisible: a bar
    // inside a window that is itself not shown still counts as shown and comes back.
    m_bToolBarShown = tools && !tools->isHidden();
    m_bStatusBarShown = status && !status->isHidden();
    m_bInfoBoxShown = info && !info->isHidden();
    m_bTemplateBoxShown = IsTemplateBoxVisible();
    if (tools)
        tools->hide();
    if (status)
        status->hide();
    if (info)
        info->hide();
    ShowTemplateBox(false);
    CVkGridPrintJob job(*this);
    job.PrintPreview();
    OnEndPrintPreview();
}

void CForthView::OnEndPrintPreview()
{
    // Frame, bars and box are looked up again instead of being kept from before the preview, and
    // each is tested, as any may be absent.
    auto* frame = m_pDocument ? qobject_cast<CFormChildFrm*>(m_pDocument->GetFrame()) : nullptr;
    if (frame && frame->GetFrameToolBar())
        frame->GetFrameToolBar()->setVisible(m_bToolBarShown);
    if (frame && frame->GetFrameStatusBar())
        frame->GetFrameStatusBar()->setVisible(m_bStatusBarShown);
    if (COutBox* info = InfoBox())
        info->setVisible(m_bInfoBoxShown);
    if (m_bTemplateBoxShown)
        ShowTemplateBox(true);
    m_bOverlay = 0;
    UpdateScrollSizes(true);
}

void CForthView::ReopenEntry(bool bOpen)
{
    CVkDoc* doc = m_pDocument;
    if (!doc)
        return;
    // Entry, document template and frame are taken now, because closing may destroy the document.
    // The entry is a copy, and the QPointer turns null if the frame is deleted.
    const VkDocEntry entry = doc->m_entry;
    CVkDocTemplate* docTemplate = doc->GetDocTemplate();
    QPointer<QWidget> frame = doc->GetFrame();
    // The window is closed first (it asks about unsaved changes); the view may go with it. A
    // failure told meanwhile (the operator gave up on a file another operator holds, say) ends
    // the command: the opening would only wait for the same file again.
    {
        const FailureReasonScope closing{QString()};
        doc->OnCmdMsg(ID_FILE_CLOSE, nullptr);
        // A frame still visible means that the closing was refused, so the old window stays and no
        // new one opens.
        if ((frame && frame->isVisible()) || !closing.reason().isEmpty())
            return;
    }
    // An entry that is only opened stops here for a new document but passes when bOpen is true.
    if (!docTemplate || !entry.bEnabled || (!bOpen && entry.bOpenOnly))
        return;
    if (docTemplate->OpenEntry(entry, bOpen, true, false))
        ShowTemplateBox(false);
}
