/*
 * Changes the grid of a report: rows and columns are inserted or deleted, sizes and number formats
 * are set, and the view commands drive this through dialogs. Cells and grid points lie in flat
 * lists, row after row, so a new column count shifts nearly every index; the lists are therefore
 * rebuilt whole through maps from new index to old. A command asks its dialog, keeps the old
 * state, changes the document, redraws and records an undo entry. For rows and columns the entry
 * must exist before the check of moved references, because its question can undo the edit at once.
 */
#include "platform/Prompt.h"
#include "reportedit/VkbbDoc.h"
#include "reportedit/VkbbNumFormatDlg.h"
#include "reportedit/VkbbRowColDlg.h"
#include "reportedit/VkbbRowHeightDlg.h"
#include "reportedit/VkbbView.h"

#include <algorithm>
#include <functional>

namespace {

// Where an entry of the grown list comes from: an index of the old list, or -1 for the
// entry given.
template <class T> QList<T> Remap(const QList<T>& old, qsizetype size, const T& fallback,
                                  const std::function<qsizetype(qsizetype)>& source, const T& fresh)
{
    QList<T> list;
    list.reserve(size);
    for (qsizetype i = 0; i < size; ++i) {
        const qsizetype from = source(i);
        // A list may be shorter than its grid. An old index past its end then gives the fallback,
        // while a negative index marks a cell or point with no source at all.
        list.append(from < 0 ? fresh : from < old.size() ? old[from] : fallback);
    }
    return list;
}

using IndexMap = std::function<qsizetype(qsizetype)>;

// In 0.1 mm: a new row is 7.0 mm high and a new column 30.0 mm wide when there is no line to copy
// the size from.
constexpr std::int32_t kNewRowHeight = 70;
constexpr std::int32_t kNewColumnWidth = 300;
const CVkbbPair kPlainStyle(1, 1);
const CVkbbPair kGreyLines(CVkbbData::kDefaultLineColor, CVkbbData::kDefaultLineColor);
const CVkbbPair kNoPair(0, 0);
const CVkbbPair kNumberFormat(2, 2);

// Rebuilds every per-cell and per-point list of the report: the look of each cell from the
// cell `look` names, its text and number format from the one `text` names, each grid point
// from the point `point` names (-1: a new entry with the defaults).
void Rebuild(CVkbbData& d, qsizetype cells, qsizetype points, const IndexMap& look, const IndexMap& text,
             const IndexMap& point)
{
    // Alignment and span bounds go through the same map, so a copied cell never gets a span code
    // without the bounds that belong to it. Text and number format travel together through the
    // other map.
    d.arBackColor = Remap(d.arBackColor, cells, CVkbbData::kDefaultBackColor, look, CVkbbData::kDefaultBackColor);
    d.arAlign = Remap(d.arAlign, cells, kNoPair, look, kNoPair);
    d.arSpanFrom = Remap(d.arSpanFrom, cells, kNoPair, look, kNoPair);
    d.arSpanTo = Remap(d.arSpanTo, cells, kNoPair, look, kNoPair);
    d.arNumFmt = Remap(d.arNumFmt, cells, kNumberFormat, text, kNumberFormat);
    d.arCell = Remap(d.arCell, cells, QString(), text, QString());
    d.arLineStyle = Remap(d.arLineStyle, points, kPlainStyle, point, kPlainStyle);
    d.arLineColor = Remap(d.arLineColor, points, kGreyLines, point, kGreyLines);
}

// Inserts `count` rows (`rows`) or columns before `start` (past the end: at the end). The
// template line: its look goes to the new lines, inserted after it; the texts and number
// formats make room at the start line, so the line that moves keeps its text and its look.
void InsertLines(CVkbbData& d, bool rows, int start, int count)
{
    if (count <= 0)
        return;
    const int W = std::max(d.nColNum, 0), H = std::max(d.nRowNum, 0);
    const int size = rows ? H : W;
    // Any start outside the grid means appending, so a negative start does not insert at the
    // front.
    if (start < 0 || start > size)
        start = size;
    // The line at the start is the template; when appending it is the last line, and in an empty
    // grid there is none (-1).
    const int t = size == 0 ? -1 : start < size ? start : size - 1;
    const int n = count;
    // The half of a cell's pair that runs along the lines inserted.
    std::int32_t CVkbbPair::*along = rows ? &CVkbbPair::second : &CVkbbPair::first;
    if (t >= 0)
        for (qsizetype i = 0; i < qsizetype(W) * H && i < d.arAlign.size(); ++i) {
            if (d.arAlign[i].*along <= 3)
                continue;
            if (i < d.arSpanFrom.size() && d.arSpanFrom[i].*along > t)
                d.arSpanFrom[i].*along += n;
            if (i < d.arSpanTo.size() && d.arSpanTo[i].*along >= t)
                d.arSpanTo[i].*along += n;
        }
    // Format lines: t + 1 .. t + n are copies of t (none without a template).
    const auto formatLine = [t, n](int k) { return k <= t ? k : k <= t + n ? (t < 0 ? -1 : t) : k - n; };
    const auto textLine = [start, n](int k) { return k < start ? k : k < start + n ? -1 : k - n; };
    const int newW = rows ? W : W + n, newH = rows ? H + n : H;
    // An index of the grown grid, `width` wide, to one of the old, `oldWidth` wide, the grown
    // axis through `line`.
    const auto grid = [rows](int width, int oldWidth, auto line) {
        // The returned map outlives this call, so widths and line map are captured by value. Only
        // the grown axis goes through the line map; the other coordinate is kept, and the old
        // width turns the pair back into an index.
        return [rows, width, oldWidth, line](qsizetype i) -> qsizetype {
            const int r = int(i / std::max(width, 1)), c = int(i % std::max(width, 1));
            const int from = line(rows ? r : c);
            if (from < 0)
                return -1;
            return rows ? qsizetype(from) * oldWidth + c : qsizetype(r) * oldWidth + from;
        };
    };
    // A grid of W by H cells has one more point than cells in both directions, for the closing
    // right and bottom borders.
    const qsizetype cellCount = qsizetype(newW) * newH, pointCount = qsizetype(newW + 1) * (newH + 1);
    Rebuild(d, cellCount, pointCount, grid(newW, W, formatLine), grid(newW, W, textLine),
            grid(newW + 1, W + 1, formatLine));
    QList<std::int32_t>& sizes = rows ? d.arRowHeight : d.arColWidth;
    const std::int32_t fresh = rows ? kNewRowHeight : kNewColumnWidth;
    const std::int32_t copied = t >= 0 && t < sizes.size() ? sizes[t] : fresh;
    // The size list is first brought to the old line count, so that the insert position exists
    // even if the list was short.
    sizes.resize(size, fresh);
    sizes.insert(start, n, copied);
    (rows ? d.nRowNum : d.nColNum) = size + n;
}

} // namespace

// ---- insertion ---------------------------------------------------------------------------

void CVkbbDoc::InsertRows(int start, int count)
{
    InsertLines(bbData, true, start, count);
}

void CVkbbDoc::InsertColumns(int start, int count)
{
    InsertLines(bbData, false, start, count);
}

// ---- deletion ----------------------------------------------------------------------------

bool CVkbbDoc::DeleteRowsColumns(int column, int row, int columns, int rows)
{
    CVkbbData& d = bbData;
    const int W = std::max(d.nColNum, 0), H = std::max(d.nRowNum, 0);
    const int a = column, b = row, c = columns, n = rows;
    // One of the counts may be 0, which leaves that axis alone, but not both. All checks come
    // before the first change, so false means an untouched report.
    if (c < 0 || n < 0 || (c == 0 && n == 0) || a < 0 || b < 0 || (a >= W && b >= H))
        return false;
    // The sums are 64-bit so that a huge count cannot wrap round and pass the test.
    if (qint64(a) + c > W || qint64(b) + n > H)
        return false;
    const int newW = W - c, newH = H - n;
    // Deleted rows take their top borders and deleted columns their left ones: the line below
    // (right of) the last one deleted stays.
    const auto keptRow = [b, n](int r) { return r < b ? r : r + n; };
    // The map gives the old index of a kept line. Deleting 2 columns at 1 from 5 turns new columns
    // 0, 1, 2 into old 0, 3, 4, and point columns 0 to 3 into old 0, 3, 4, 5, so the right frame
    // survives.
    const auto keptColumn = [a, c](int k) { return k < a ? k : k + c; };
    const auto cells = [&](qsizetype i) -> qsizetype {
        return qsizetype(keptRow(int(i / std::max(newW, 1)))) * W + keptColumn(int(i % std::max(newW, 1)));
    };
    const auto points = [&](qsizetype i) -> qsizetype {
        return qsizetype(keptRow(int(i / (newW + 1)))) * (W + 1) + keptColumn(int(i % (newW + 1)));
    };
    const qsizetype cellCount = qsizetype(newW) * newH, pointCount = qsizetype(newW + 1) * (newH + 1);
    Rebuild(d, cellCount, pointCount, cells, cells, points);
    // Short lists are filled up first; otherwise the removal would hit fewer entries than lines
    // deleted.
    d.arRowHeight.resize(H, kNewRowHeight);
    d.arRowHeight.remove(b, n);
    d.arColWidth.resize(W, kNewColumnWidth);
    d.arColWidth.remove(a, c);
    d.nColNum = newW;
    d.nRowNum = newH;

    // Spans lose what was deleted; one that starts inside the deleted part starts where it
    // ends. A span left with one column (row) is the plain code again.
    const auto repair = [](std::int32_t& first, std::int32_t& last, int start, int count) {
        // Example with start 2 and count 2: a span 1 to 4 becomes 1 to 2. A span 3 to 5 becomes 2
        // to 3, its first line moving up to where the deleted part began. A span 1 to 3 ends at
        // start - 1, so it becomes 1 to 1.
        if (first >= start + count)
            first -= count;
        else if (first >= start)
            first = start;
        if (last >= start + count)
            last -= count;
        else if (last >= start)
            last = start - 1;
    };
    for (qsizetype i = 0; i < cellCount; ++i) {
        CVkbbPair& align = d.arAlign[i];
        CVkbbPair& from = d.arSpanFrom[i];
        CVkbbPair& to = d.arSpanTo[i];
        if (align.first > 3) {
            repair(from.first, to.first, a, c);
            // The remainder of the code by 4 keeps the plain alignment inside it: 6 becomes 2. The
            // bounds go back to 0, as cells without a span have them.
            if (from.first >= to.first) {
                align.first %= 4;
                from.first = to.first = 0;
            }
        }
        if (align.second > 3) {
            repair(from.second, to.second, b, n);
            if (from.second >= to.second) {
                align.second %= 4;
                from.second = to.second = 0;
            }
        }
    }

    // The new counts must be stored by now, since the adjustment clamps to them.
    AdjustCellAfterDelete(d.ptCur, a, b, c, n);
    CVkbbPair anchor(d.rectSel.left, d.rectSel.top), end(d.rectSel.right, d.rectSel.bottom);
    AdjustCellAfterDelete(anchor, a, b, c, n);
    AdjustCellAfterDelete(end, a, b, c, n);
    d.rectSel = {anchor.first, anchor.second, end.first, end.second};
    d.nSelMode = 0;
    // Extra ranges may name cells that are gone.
    d.arArea.clear();
    return true;
}

void CVkbbDoc::AdjustCellAfterDelete(CVkbbPair& cell, int column, int row, int columns, int rows) const
{
    const auto adjust = [](std::int32_t& p, int start, int count, int size) {
        if (p >= start + count)
            p -= count;
        else if (p >= start)
            p = start;
        p = std::clamp(p, 0, std::max(size - 1, 0));
    };
    adjust(cell.first, column, columns, bbData.nColNum);
    adjust(cell.second, row, rows, bbData.nRowNum);
}

// ---- sizes -------------------------------------------------------------------------------

void CVkbbDoc::GetSelectionSizes(CVkbbRect& range, CVkbbPair& sizes, bool uniform[2]) const
{
    const CVkbbData& d = bbData;
    // Without a range selection the cursor cell is the range. Extra ranges are not looked at.
    range = d.nSelMode == 2 ? NormalizedRange() : CVkbbRect{d.ptCur.first, d.ptCur.second, d.ptCur.first, d.ptCur.second};
    const auto at = [](const QList<std::int32_t>& list, int i) { return i >= 0 && i < list.size() ? list[i] : 0; };
    // The first column and row supply the sample sizes; a line that differs clears the flag of its
    // axis, 0 for widths and 1 for heights.
    sizes = {at(d.arColWidth, range.left), at(d.arRowHeight, range.top)};
    uniform[0] = uniform[1] = true;
    for (int c = range.left; c <= range.right && c < d.nColNum; ++c)
        if (at(d.arColWidth, c) != sizes.first)
            uniform[0] = false;
    for (int r = range.top; r <= range.bottom && r < d.nRowNum; ++r)
        if (at(d.arRowHeight, r) != sizes.second)
            uniform[1] = false;
}

void CVkbbDoc::SetSizes(CVkbbRect range, int width, int height, bool setWidth, bool setHeight)
{
    CVkbbData& d = bbData;
    if (range.left > range.right)
        std::swap(range.left, range.right);
    if (range.top > range.bottom)
        std::swap(range.top, range.bottom);
    if (setHeight) {
        // Resizing to the row count makes the index below valid even for a list that was too
        // short.
        d.arRowHeight.resize(std::max(d.nRowNum, 0), kNewRowHeight);
        for (int r = std::max(range.top, 0); r <= range.bottom && r < d.nRowNum; ++r)
            d.arRowHeight[r] = height;
    }
    if (setWidth) {
        d.arColWidth.resize(std::max(d.nColNum, 0), kNewColumnWidth);
        for (int c = std::max(range.left, 0); c <= range.right && c < d.nColNum; ++c)
            d.arColWidth[c] = width;
    }
}

void CVkbbDoc::RecordRowColChange(const CVkbbData& before, int column, int row, int columns, int rows)
{
    // Takes the state from before the edit, so the caller copies it first and calls this
    // afterwards. Deletions have negative counts: removing 2 rows at row 1 gives the text "0 1 0
    // -2 ". Cursor and caret also come from the old state.
    undoSnaps.append(before);
    rowColLog.append({column, row, columns, rows});
    CBbUndoRec entry;
    entry.nKind = 10;
    entry.sText = QStringLiteral("%1 %2 %3 %4 ").arg(column).arg(row).arg(columns).arg(rows);
    entry.nCol = before.ptCur.first;
    entry.nRow = before.ptCur.second;
    entry.nTextPos = before.nEditCaret;
    RecordUndo(entry, false, true, true);
}

// ---- commands ----------------------------------------------------------------------------

bool CVkbbView::OnUpdateInsertRowsCols(CCmdUI* ui) const
{
    // Both counts must be below their limits, even if only the other axis is to grow. The ui
    // pointer may be null, as when OnInsertRowsCols uses this as its own check.
    const bool enable = m_pDocument && m_pDocument->bbData.nRowNum < CVkbbDoc::kMaxEditRows
                        && m_pDocument->bbData.nColNum < CVkbbDoc::kMaxEditColumns && !m_pDocument->bReadOnly;
    if (ui)
        ui->Enable(enable);
    return enable;
}

void CVkbbView::OnInsertRowsCols()
{
    if (!OnUpdateInsertRowsCols())
        return;
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    CVkbbRowColDlg dialog(1);
    dialog.m_nRows = d.nRowNum;
    dialog.m_nColumns = d.nColNum;
    dialog.m_nCurrentRow = d.ptCur.second;
    dialog.m_nCurrentColumn = d.ptCur.first;
    if (dialog.DoModal() != IDOK)
        return;
    // Only a real change is logged: a logged change reaches every sub-table at the save.
    if (dialog.m_nRowCount <= 0 && dialog.m_nColumnCount <= 0)
        return;
    const CVkbbData before = d;
    // The two calls read the counts afresh, so the second works on the grid the first one left. A
    // count of 0 or less does nothing there, which is why the log gets it as 0.
    doc.InsertColumns(dialog.m_nStartColumn, dialog.m_nColumnCount);
    doc.InsertRows(dialog.m_nStartRow, dialog.m_nRowCount);
    doc.RecordRowColChange(before, dialog.m_nStartColumn, dialog.m_nStartRow, std::max(dialog.m_nColumnCount, 0),
                           std::max(dialog.m_nRowCount, 0));
    RedrawAllPanes(true);
    TellMovedReferences(before, true, dialog.m_nStartColumn, dialog.m_nStartRow, std::max(dialog.m_nColumnCount, 0),
                        std::max(dialog.m_nRowCount, 0));
}

void CVkbbView::TellMovedReferences(const CVkbbData& before, bool insertion, int column, int row, int columns,
                                    int rows)
{
    // Lines added past the end move nothing.
    if (column < 0 || column >= before.nColNum)
        columns = 0;
    if (row < 0 || row >= before.nRowNum)
        rows = 0;
    if (columns == 0 && rows == 0)
        return;
    // The snapshot has the cells as they were; the variables (which copies leave out) are the
    // report's own, unchanged by the edit.
    CVkbbData scanned = before;
    scanned.varTab = m_pDocument->bbData.varTab;
    const QStringList formulas = scanned.FormulasReferringToMovedCells(column, row, columns, rows, !insertion);
    if (formulas.isEmpty())
        return;
    // Formulas keep their texts, as stored reports expect: they now point at other cells.
    constexpr int kShown = 5;
    QString text = QStringLiteral("%1行、栏后，有 %2 个公式引用的单元格移动了位置，公式未改动，")
                       .arg(insertion ? QStringLiteral("插入") : QStringLiteral("删除"))
                       .arg(formulas.size()) +
                   QStringLiteral("它们现在指向别的单元格：\n\n") + formulas.mid(0, kShown).join(u'\n');
    if (formulas.size() > kShown)
        text += QStringLiteral("\n……（共 %1 个）").arg(formulas.size());
    text += QStringLiteral("\n\n撤销这次%1吗？").arg(insertion ? QStringLiteral("插入") : QStringLiteral("删除"));
    // No is the default button. Yes undoes the newest entry, so the edit must already be recorded
    // when this is asked.
    if (VkMessageBox(text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, QString(), this) == IDYES)
        OnEditUndo();
}

void CVkbbView::OnDeleteRowsCols()
{
    if (!OnUpdateFormatCommand())
        return;
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    CVkbbRowColDlg dialog(0);
    dialog.m_nRows = d.nRowNum;
    dialog.m_nColumns = d.nColNum;
    dialog.m_nCurrentRow = d.ptCur.second;
    dialog.m_nCurrentColumn = d.ptCur.first;
    if (dialog.DoModal() != IDOK)
        return;
    const CVkbbData before = d;
    // A refusal has changed nothing, so nothing is recorded or redrawn.
    if (!doc.DeleteRowsColumns(dialog.m_nStartColumn, dialog.m_nStartRow, dialog.m_nColumnCount,
                               dialog.m_nRowCount))
        return;
    doc.RecordRowColChange(before, dialog.m_nStartColumn, dialog.m_nStartRow, -dialog.m_nColumnCount,
                           -dialog.m_nRowCount);
    RedrawAllPanes(true);
    // Here the counts are positive, unlike in the log above; the flag tells a deletion from an
    // insertion.
    TellMovedReferences(before, false, dialog.m_nStartColumn, dialog.m_nStartRow, dialog.m_nColumnCount,
                        dialog.m_nRowCount);
}

void CVkbbView::OnFormatSizes()
{
    if (IsEmptyReport())
        return;
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    CVkbbRect range;
    CVkbbPair sizes;
    bool uniform[2] = {};
    doc.GetSelectionSizes(range, sizes, uniform);
    CVkbbRowHeightDlg dialog;
    dialog.m_rowHeights = d.arRowHeight;
    dialog.m_colWidths = d.arColWidth;
    dialog.m_nRows = d.nRowNum;
    dialog.m_nColumns = d.nColNum;
    dialog.m_range = range;
    dialog.m_nWidth = sizes.first;
    dialog.m_nHeight = sizes.second;
    // Sizes that differ within the range start as "keep", so confirming the dialog does not level
    // them by accident.
    dialog.m_bSetWidth = uniform[0];
    dialog.m_bSetHeight = uniform[1];
    if (dialog.DoModal() != IDOK)
        return;
    // Copies from before the change, for DiffSizes to compare with; without a difference no undo
    // entry is made.
    const QList<std::int32_t> widths = d.arColWidth, heights = d.arRowHeight;
    doc.SetSizes(dialog.m_range, dialog.m_nWidth, dialog.m_nHeight, dialog.m_bSetWidth, dialog.m_bSetHeight);
    RedrawAllPanes(true);
    EnsureCellVisible(false);
    CBbUndoRec entry;
    if (doc.DiffSizes(widths, heights, entry))
        doc.RecordUndo(entry, true, true, true);
}

void CVkbbView::OnFormatNumber()
{
    if (IsEmptyReport())
        return;
    CVkbbDoc& doc = *m_pDocument;
    CVkbbPair format;
    bool uniform = false;
    doc.IsNumberFormatUniform(format, uniform);
    CVkbbNumFormatDlg dialog(format.first, format.second, uniform);
    if (dialog.DoModal() != IDOK || dialog.IsKept())
        return;
    const CVkbbPair chosen = dialog.GetResult();
    CBbUndoRec entry;
    entry.nKind = 6;
    // The returned text lists the old formats of the changed cells and so serves as the undo data.
    // Empty means that no cell changed.
    entry.sText = doc.SetNumberFormat(chosen.first, chosen.second, true);
    if (entry.sText.isEmpty())
        return;
    RedrawAllPanes(false);
    doc.RecordUndo(entry, true, true, true);
}
