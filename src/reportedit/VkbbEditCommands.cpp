// The report view's clipboard, undo and redo commands.
#include "reportedit/VkbbDoc.h"
#include "reportedit/VkbbView.h"

#include "app/VkApp.h"
#include "data/VkFontHelper.h"
#include "docview/VkFormView.h"
#include "platform/Clipboard.h"
#include "report/BbDataType.h"

#include <algorithm>

namespace {

// Gives null when data type 3 is not found or is of another class, so both callers test the
// pointer and go on with plain text.
CBbDataType* ReportModule()
{
    return dynamic_cast<CBbDataType*>(FindDataType(3));
}

// The range collapses to the current cell, nothing selected in it.
void CollapseToCurrent(CVkbbData& d)
{
    d.rectSel = {d.ptCur.first, d.ptCur.second, d.ptCur.first, d.ptCur.second};
    d.arArea.clear();
    d.nSelMode = 0;
    d.nEditSelFrom = d.nEditSelTo = d.nEditCaret;
}

// A kind-2 entry of the cells that differ from the copy taken before the change.
void RecordChangedBlock(CVkbbDoc& doc, const CVkbbData& before)
{
    // GetChangedText gives the old text of the changed rectangle, and its corner in rect.
    // ReplayEntry hands both to PasteText, which puts the old text back and returns the text it
    // replaced. No difference means no undo step.
    CVkbbRect rect;
    const QString previous = doc.bbData.GetChangedText(before, rect);
    if (previous.isEmpty())
        return;
    CBbUndoRec entry;
    entry.nKind = 2;
    entry.nCol = rect.left;
    entry.nRow = rect.top;
    entry.sText = previous;
    doc.RecordUndo(entry, false, true, true);
}

} // namespace

// Returns true only when there was text and the clipboard took it, since OnEditCut deletes the
// selection on that answer. Chosen text inside a cell is mode 1, a range is mode 2, and zero or
// less means just the current cell.
bool CVkbbView::OnEditCopy()
{
    if (!m_pDocument || IsEmptyReport())
        return false;
    setFocus();
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    doc.ClampSelection();
    if (!d.arArea.isEmpty())
        return false;
    QString text;
    // With only the current cell chosen the copy takes that cell, as a one-cell range: a copy
    // that took nothing would leave another program's text for the next paste.
    if (d.nSelMode == 2 || d.nSelMode <= 0) {
        QString formatted;
        const CVkbbRect r = d.nSelMode == 2 ? doc.NormalizedRange()
                                            : CVkbbRect{d.ptCur.first, d.ptCur.second, d.ptCur.first, d.ptCur.second};
        for (int row = r.top; row <= r.bottom; ++row)
            for (int column = r.left; column <= r.right; ++column) {
                const QString cell = doc.GetCellText(column, row, doc.nLayer);
                // A tab ends a cell and a line feed ends a row, the last row too: cells A, B over
                // C, D give A tab B feed C tab D feed. An empty cell copied alone is thus a single
                // line feed, not an empty text that would make the copy fail.
                const QChar end = column == r.right ? u'\n' : u'\t';
                formatted += cell + end;
                text += CVkbbDoc::StripCodes(cell) + end;
            }
        // The clipboard gets the text without format codes, so the coded text is kept in the
        // module; OnEditPaste takes it only if its stripped form equals the clipboard's text.
        if (CBbDataType* module = ReportModule())
            module->sFormattedCopy = formatted;
    } else if (d.nEditSelFrom != d.nEditSelTo) {
        QString cell = doc.GetCellText(d.ptCur.first, d.ptCur.second, doc.nLayer);
        text = CVkbbDoc::CutTextRange(cell, d.nEditSelFrom, d.nEditSelTo);
    }
    return !text.isEmpty() && PutClipboardText(text, ClipboardFormatText);
}

void CVkbbView::OnEditCut()
{
    setFocus();
    // The copy runs even in a read-only report; there, or when the copy fails, nothing is deleted.
    if (OnEditCopy() && !m_pDocument->bReadOnly)
        ClearSelection();
}

void CVkbbView::ClearSelection()
{
    if (!m_pDocument || IsEmptyReport())
        return;
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    if (d.nSelMode == 1) {
        if (d.nEditSelFrom == d.nEditSelTo)
            return;
        CBbUndoRec entry;
        entry.nKind = 0;
        // The whole stored cell with all its layers is logged, since ReplayEntry writes the string
        // back over the arCell element; the edit below touches only the layer shown.
        entry.sText = d.GetCell(d.ptCur.first, d.ptCur.second);
        doc.RecordUndo(entry, true, true, true);
        QString cell = doc.GetCellText(d.ptCur.first, d.ptCur.second, doc.nLayer);
        CVkbbDoc::CutTextRange(cell, d.nEditSelFrom, d.nEditSelTo);
        doc.SetCellText(d.ptCur.first, d.ptCur.second, cell);
        // The selection may run backwards: from 5 to 2 leaves the caret at 2, where the removed
        // text began.
        d.nEditCaret = std::min(d.nEditSelFrom, d.nEditSelTo);
        d.nEditSelFrom = d.nEditSelTo = d.nEditCaret;
        SetCurrentCell(d.ptCur.first, d.ptCur.second, kRepaintFocus);
        return;
    }
    if (d.nSelMode != 2)
        return;
    const CVkbbData before = d;
    // The range only: extra ranges stay as they are.
    doc.ClampSelection();
    const CVkbbRect range = doc.NormalizedRange();
    for (int row = range.top; row <= range.bottom; ++row)
        for (int column = range.left; column <= range.right; ++column)
            doc.SetCellText(column, row, QString());
    d.ptCur = {range.left, range.top};
    // Set before CollapseToCurrent, which copies the caret into both selection ends.
    d.nEditCaret = 0;
    CollapseToCurrent(d);
    RecordChangedBlock(doc, before);
    SetCurrentCell(range.left, range.top);
    RedrawAllPanes(false);
}

void CVkbbView::OnEditPaste()
{
    if (!m_pDocument || IsEmptyReport() || m_pDocument->bReadOnly)
        return;
    QString clip;
    if (!GetClipboardText(clip, ClipboardFormatText))
        return;
    setFocus();
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    if (d.nSelMode == 1)
        ClearSelection();
    if (d.nSelMode == 2) {
        m_modifiers = Qt::NoModifier;
        BeforeMove(Qt::Key_Escape);
        return;
    }
    // A carriage return before a line feed belongs to the line end.
    clip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    int rows = 0, columns = 0;
    CVkFormView::MeasureClipboardText(clip, rows, columns);
    const int column = d.ptCur.first, row = d.ptCur.second;
    if (rows == 1 && columns == 1) {
        CBbUndoRec entry;
        entry.nKind = 0;
        entry.sText = d.GetCell(column, row);
        doc.RecordUndo(entry, true, true, true);
        QString cell = doc.GetCellText(column, row, doc.nLayer);
        std::int32_t caret = d.nEditCaret;
        const QString value = CVkFormView::GetClipboardCell(clip, 0, 0);
        // A copied empty cell (a line end alone) empties the cell: inserted, it would change
        // nothing and say nothing.
        if (value.isEmpty() && clip.contains(u'\n')) {
            cell.clear();
            caret = 0;
        } else {
            CVkbbDoc::InsertAtCaret(cell, value, caret);
        }
        doc.SetCellText(column, row, cell);
        d.nEditCaret = caret;
        d.nSelMode = 0;
        m_modifiers = Qt::NoModifier;
        BeforeMove(0);
        SetCurrentCell(column, row, kRepaintFocus);
        return;
    }
    QString block = clip;
    CBbDataType* module = ReportModule();
    // Equal text is taken as the sign that the clipboard still holds this module's last copy, so
    // the format codes come along. Otherwise the kept copy is stale and is dropped.
    if (module && !module->sFormattedCopy.isEmpty() && CVkbbDoc::StripCodes(module->sFormattedCopy) == clip)
        block = module->sFormattedCopy;
    else if (module)
        module->sFormattedCopy.clear();
    // A last line without a line feed is a row too.
    if (!block.endsWith(u'\n'))
        block += u'\n';
    const CVkbbData before = d;
    // The final line feed is cut before splitting; left in, it would give one more row holding an
    // empty cell, and the cell below the block would be emptied.
    const QStringList lines = block.left(block.size() - 1).split(u'\n');
    // What passes the grid's edge is dropped: with 10 rows and current row 8, only the first two
    // lines are written.
    for (int r = 0; r < lines.size() && row + r < d.nRowNum; ++r) {
        const QStringList cells = lines[r].split(u'\t');
        for (int c = 0; c < cells.size() && column + c < d.nColNum; ++c)
            doc.SetCellText(column + c, row + r, cells[c]);
    }
    d.nEditCaret = 0;
    CollapseToCurrent(d);
    RecordChangedBlock(doc, before);
    SetCurrentCell(column, row, kRepaintFocus);
    RedrawAllPanes(false);
}

// Undo and redo share this path: TakeEntry gives the step, the switch applies it and turns inverse
// into the step that reverses it, and RecordUndo logs that for the opposite direction.
void CVkbbView::ReplayEntry(bool undo)
{
    if (!m_pDocument)
        return;
    setFocus();
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    CBbUndoRec entry;
    if (!doc.TakeEntry(entry, undo))
        return;
    const bool layerChanged = doc.nLayer != entry.nLayer;
    doc.nLayer = entry.nLayer;
    CBbUndoRec inverse = entry;
    bool record = true;
    switch (entry.nKind) {
    case 0:
    case 1: {
        // With 5 columns, row 2 and column 3 give index 13. The row has no upper test of its own,
        // as the index is held against arCell's size.
        const qsizetype index = qsizetype(entry.nRow) * d.nColNum + entry.nCol;
        if (entry.nCol < 0 || entry.nRow < 0 || entry.nCol >= d.nColNum || index >= d.arCell.size()) {
            record = false;
            break;
        }
        inverse.sText = d.arCell[index];
        d.arCell[index] = entry.sText;
        d.nEditCaret = entry.nTextPos;
        CollapseToCurrent(d);
        SetCurrentCell(entry.nCol, entry.nRow);
        // CollapseToCurrent ran while ptCur still named the former cell, so the range is set again
        // for the restored one.
        d.rectSel = {entry.nCol, entry.nRow, entry.nCol, entry.nRow};
        if (layerChanged)
            RedrawAllPanes(false);
        break;
    }
    case 2:
    case 102:
    case 103:
        inverse.sText = d.PasteText(entry.sText, entry.nCol, entry.nRow);
        inverse.nTextPos = 0;
        record = !inverse.sText.isEmpty();
        if (record) {
            d.ptCur = {entry.nCol, entry.nRow};
            d.nEditCaret = 0;
            CollapseToCurrent(d);
            SetCurrentCell(entry.nCol, entry.nRow);
            RedrawAllPanes(false);
        }
        break;
    case 3: {
        // The old sizes are copied before ApplySizes, because DiffSizes needs them to fill the
        // inverse; kinds 4 and 5 follow the same order.
        const QList<std::int32_t> widths = d.arColWidth, heights = d.arRowHeight;
        doc.ApplySizes(entry);
        doc.DiffSizes(widths, heights, inverse);
        RedrawAllPanes(true);
        break;
    }
    case 4: {
        const QList<CVkbbPair> align = d.arAlign, from = d.arSpanFrom, to = d.arSpanTo;
        doc.ApplyAlignment(entry);
        doc.DiffAlignment(align, from, to, inverse);
        RedrawAllPanes(true);
        break;
    }
    case 5: {
        const QList<CVkbbPair> styles = d.arLineStyle, colors = d.arLineColor;
        const QList<COLORREF> backgrounds = d.arBackColor;
        doc.ApplyLines(entry);
        doc.DiffLines(styles, colors, backgrounds, inverse);
        RedrawAllPanes(true);
        break;
    }
    case 6:
        inverse.sText = doc.ApplyNumberFormatText(entry.sText);
        record = !inverse.sText.isEmpty();
        if (record)
            RedrawAllPanes(false);
        break;
    case 10: {
        // Row and column changes keep whole copies of the data. Undo puts the current data on the
        // redo list and takes the last undo copy in its place, so the copies must stay in step
        // with the kind-10 entries.
        QList<CVkbbData>& from = undo ? doc.undoSnaps : doc.redoSnaps;
        QList<CVkbbData>& to = undo ? doc.redoSnaps : doc.undoSnaps;
        if (from.isEmpty()) {
            record = false;
            break;
        }
        const QList<QStringView> parts = QStringView(entry.sText).split(u' ', Qt::SkipEmptyParts);
        std::int32_t v[4] = {};
        for (int i = 0; i < 4 && i < parts.size(); ++i)
            v[i] = parts[i].toInt();
        // An entry text of 2 0 3 0 makes change {2, 0, 3, 0} and reverse {2, 0, -3, 0}. Undo drops
        // the log's last item if it equals the change, otherwise it appends the reverse; in redo
        // the two swap roles.
        const CBbRowColChange change{v[0], v[1], v[2], v[3]};
        const CBbRowColChange reverse{v[0], v[1], -v[2], -v[3]};
        // Only the change itself comes off the log; anything else (a change logged before a
        // save that cleared the log) is undone by logging its reverse.
        const CBbRowColChange& dropped = undo ? change : reverse;
        QList<CBbRowColChange>& log = doc.rowColLog;
        const bool same = !log.isEmpty() && log.last().nCol == dropped.nCol && log.last().nRow == dropped.nRow
                          && log.last().nCols == dropped.nCols && log.last().nRows == dropped.nRows;
        if (same)
            log.removeLast();
        else
            log.append(undo ? reverse : change);
        to.append(d);
        d = from.takeLast();
        RedrawAllPanes(true);
        break;
    }
    default:
        record = false;
        break;
    }
    if (record)
        doc.RecordUndo(inverse, false, !undo, false);
    m_modifiers = Qt::NoModifier;
    BeforeMove(0);
    // The status bar names the cell the frame stands on, whichever kind of step came back.
    ShowCellPosition();
}
