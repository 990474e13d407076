// The navigation keys of a report pane: the key table, the collapse before a move, moves by
// row, column and page. Home and End are with the caret keys (VkbbViewEdit.cpp).
#include "reportedit/VkbbView.h"

#include "reportedit/VkbbDoc.h"

#include <QKeyEvent>

// Filter for OnKeyDown, which ignores a key not listed here. Left and Right have no case of their
// own there and take its default branch, so a key added only to this list would be handled as a
// move by column.
bool CVkbbView::IsNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right: return true;
    default: return false;
    }
}

void CVkbbView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Stored before the tests below, since BeforeMove, MoveByKey and OnPageKey read the modifiers
    // from the view and not from a parameter.
    m_modifiers = modifiers;
    if (IsEmptyReport() || !IsNavigationKey(key))
        return;
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: DeleteChar(key); break;
    case Qt::Key_Tab:
        // Tab moves first and collapses afterwards, so BeforeMove works from the cell the move
        // ended on; the other moves here run BeforeMove first.
        OnHorzKey(key);
        BeforeMove(key);
        break;
    case Qt::Key_Escape: BeforeMove(key); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
        BeforeMove(key);
        OnVertKey(key);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        BeforeMove(key);
        OnPageKey(key);
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        BeforeMove(key);
        OnHomeEndKey(key);
        break;
    default:
        BeforeMove(key);
        OnHorzKey(key);
        break;
    }
    if (m_pDocument)
        m_pDocument->CloseTypingGroup();
}

void CVkbbView::keyReleaseEvent(QKeyEvent* event)
{
    m_modifiers = event->modifiers();
    // IsEmptyReport has to come first: m_pDocument is followed only once it has returned false.
    if (!IsEmptyReport() && m_pDocument->bbData.nSelMode > 0)
        RefreshFormatBar();
    QAbstractScrollArea::keyReleaseEvent(event);
}

// nSelMode is 0 without a selection, 1 for text marked inside the current cell and 2 for a range
// of cells. Without Shift either kind is dropped here; during a mouse drag nothing is done, so the
// dragged range stays.
void CVkbbView::BeforeMove(int key)
{
    if (key == Qt::Key_Backspace || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Delete
        || m_bTracking || IsEmptyReport())
        return;
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    const bool shift = m_modifiers & Qt::ShiftModifier;
    // A key never adds a range: Ctrl with a key jumps, it does not keep the old range.
    bool collapsed = doc.AddExtraRange(m_hitCell.first, m_hitCell.second, shift, false);
    if (!shift && d.nSelMode != 0) {
        // With ptCur at (2, 5) both corners of rectSel become (2, 5), and the two ends of the text
        // selection meet at the caret.
        d.nEditSelFrom = d.nEditSelTo = d.nEditCaret;
        d.rectSel = {d.ptCur.first, d.ptCur.second, d.ptCur.first, d.ptCur.second};
        d.nSelMode = 0;
        collapsed = true;
    }
    // With Shift these keys leave the scrolling to the move itself; Shift with Escape still goes
    // on to EnsureCellVisible.
    if (shift) {
        switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: return;
        default: break;
        }
    }
    EnsureCellVisible(collapsed);
}

namespace {

// One row (vertical) or column further: from the range end while extending (Shift or a drag),
// else from the current cell; a target not wholly in view scrolls all panes by one.
void MoveByKey(CVkbbView& view, CVkbbDoc& doc, bool vertical, int key)
{
    CVkbbData& d = doc.bbData;
    const bool extend = (view.GetModifiers() & Qt::ShiftModifier) || view.IsTracking();
    const bool ctrl = view.GetModifiers() & Qt::ControlModifier;
    // Right and bottom hold the moving end of the range; left and top, its anchor, are not written
    // here.
    CVkbbPair cell = extend ? CVkbbPair(d.rectSel.right, d.rectSel.bottom) : d.ptCur;
    // The cell goes in as the start and comes back as the target; on false the move ends before
    // the selection or the scroll position is touched.
    if (!(vertical ? view.NextRow(key, cell, ctrl) : view.NextColumn(key, cell, ctrl)))
        return;
    if (extend) {
        d.nSelMode = 2;
        d.rectSel.right = cell.first;
        d.rectSel.bottom = cell.second;
        doc.ClampSelection();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        d.nEditCaret = 0;
    }
    const QRect rect = view.GetCellRect(cell.first, cell.second);
    const QRect area = view.GetCellAreaRect();
    // The last pixel counts: a row at 95 with height 20 ends at 114 and is not shown in an area
    // whose bottom is 110.
    const bool shown = vertical ? rect.top() >= area.top() && rect.top() + rect.height() - 1 <= area.bottom()
                                : rect.left() >= area.left() && rect.left() + rect.width() - 1 <= area.right();
    if (!shown) {
        const bool back = key == Qt::Key_Up || key == Qt::Key_Left;
        // With Ctrl the target can be many cells away, where a scroll by one line would not reach
        // it.
        if (ctrl)
            view.EnsureCellVisible(true, cell.first, cell.second);
        else if (vertical)
            view.ScrollVertAllPanes(back ? CVkbbView::SB_LINEUP : CVkbbView::SB_LINEDOWN);
        else
            view.ScrollHorzAllPanes(back ? CVkbbView::SB_LINELEFT : CVkbbView::SB_LINERIGHT);
        if (!extend)
            view.SetCurrentCell(cell.first, cell.second);
        view.RedrawAllPanes(false);
        return;
    }
    if (extend)
        view.RedrawAllPanes(false);
    else
        view.SetCurrentCell(cell.first, cell.second);
}

} // namespace

void CVkbbView::OnVertKey(int key)
{
    if (!IsEmptyReport())
        MoveByKey(*this, *m_pDocument, true, key);
}

void CVkbbView::OnHorzKey(int key)
{
    if (IsEmptyReport())
        return;
    // The caret has the first try at Left and Right; true means the key is used up and no move by
    // column follows.
    if (key == Qt::Key_Left && CaretLeft())
        return;
    if (key == Qt::Key_Right && CaretRight())
        return;
    MoveByKey(*this, *m_pDocument, false, key);
}

void CVkbbView::OnPageKey(int key)
{
    if (IsEmptyReport())
        return;
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    const bool shift = m_modifiers & Qt::ShiftModifier;
    CVkbbPair cell = shift ? CVkbbPair(d.rectSel.right, d.rectSel.bottom) : d.ptCur;
    // On false neither the scroll position nor the selection changes.
    if (!PageRow(key, cell))
        return;
    ScrollVertAllPanes(key == Qt::Key_PageDown ? SB_PAGEDOWN : SB_PAGEUP);
    if (shift) {
        d.nSelMode = 2;
        d.rectSel.right = cell.first;
        d.rectSel.bottom = cell.second;
        doc.ClampSelection();
    } else {
        SetCurrentCell(cell.first, cell.second);
    }
    RedrawAllPanes(false);
}
