// The mouse in a report pane: press, click, drag selection with its auto-scroll timer,
// boundary drags that resize rows and columns, the cursors and the context menu.
#include "reportedit/VkbbView.h"

#include "data/CodeText.h"
#include "docview/FormChildFrm.h"
#include "docview/VkFormView.h"
#include "platform/Clipboard.h"
#include "reportedit/VkbbChildFrm.h"
#include "reportedit/VkbbDoc.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

constexpr int kReportCalcCommand = 43319;

// The thick cross of cell selection, drawn once.
QCursor SelectCursor()
{
    // Built on the first call and not at program start, because a QPixmap needs the application
    // object to exist.
    static const QCursor cursor = [] {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        const QRect bars[] = {QRect(12, 4, 8, 24), QRect(4, 12, 24, 8)};
        for (const QRect& bar : bars)
            p.fillRect(bar, Qt::black);
        // Both black bars are down before the first white one. Finishing the bars one by one would
        // leave the black rim of the second across the white of the first. The 8 by 24 bar keeps a
        // white core of 6 by 22.
        for (const QRect& bar : bars)
            p.fillRect(bar.adjusted(1, 1, -1, -1), Qt::white);
        // The painter has to let go of the pixmap before the cursor takes it. The hot spot (16,
        // 16) is the middle of the cross.
        p.end();
        return QCursor(pixmap, 16, 16);
    }();
    return cursor;
}

QCursor CursorOf(int id)
{
    // The ids come from the hit tests; kCursorArrow and unknown ids both end in the default
    // branch.
    switch (id) {
    case CVkbbView::kCursorSelect: return SelectCursor();
    case CVkbbView::kCursorColumnBoundary: return QCursor(Qt::SizeHorCursor);
    case CVkbbView::kCursorRowBoundary: return QCursor(Qt::SizeVerCursor);
    case CVkbbView::kCursorRevealColumn: return QCursor(Qt::SplitHCursor);
    case CVkbbView::kCursorRevealRow: return QCursor(Qt::SplitVCursor);
    case CVkbbView::kCursorIBeam: return QCursor(Qt::IBeamCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

bool IsRowBoundary(CVkbbPair hit)
{
    // A header hit has -1 in the part that does not apply: (-1, 4) belongs to row 4, (2, -1) to
    // column 2. The answer has a meaning only for boundary hits, kinds 2 and 3.
    return hit.first < 0;
}

} // namespace

// ---- events ------------------------------------------------------------------------------

void CVkbbView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Event positions are relative to the viewport; the handlers add the scroll position to get
    // the logical coordinates in which cells are measured.
    OnLButtonDown(event->position().toPoint(), event->modifiers());
    event->accept();
}

void CVkbbView::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint(), event->modifiers());
    event->accept();
}

void CVkbbView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    OnLButtonUp(event->position().toPoint(), event->modifiers());
    event->accept();
}

void CVkbbView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // The view is the menu's parent, so without this owner a menu would stay behind as a child
    // after each right click. Actions are triggered while exec runs, before the menu is deleted.
    std::unique_ptr<QMenu> menu(CreateContextMenu());
    if (menu)
        menu->exec(event->globalPos());
}

bool CVkbbView::IsTimerActive() const
{
    return m_pTrackTimer->isActive();
}

// ---- press, move, release --------------------------------------------------------------

void CVkbbView::OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers)
{
    m_modifiers = modifiers;
    if (IsEmptyReport())
        return;
    setFocus(Qt::MouseFocusReason);
    // Closed before the click changes the caret or the selection, so the typing before it is a
    // group of its own.
    m_pDocument->CloseTypingGroup();
    const QPoint logical = point + GetScrollPosition();
    m_lastPoint = logical;
    // The cells are asked first. For a boundary the header test also fills m_tracker and
    // m_nGrabOffset, which the resize drag starts from.
    int kind = HitTestCell(logical, m_hitCell);
    if (kind == 0)
        kind = HitTestHeader(logical, m_hitCell, m_tracker, m_nGrabOffset);
    // The kind of the press steers the whole drag: 0 is no hit, 1 a header, 2 and 3 a boundary, 11
    // a place where text inside the cell can be marked. The remaining values are handled as a
    // plain cell.
    m_nHitKind = kind;
    if (kind == 0)
        return;
    if (kind == 2 || kind == 3)
        TrackResize(logical, 0);
    else
        ClickAt(logical);
    // Raised only after the press has been handled, because MoveByKey extends the range and
    // BeforeMove does nothing while it is set. The timer also runs during a boundary drag, where
    // TrackSelection returns at once.
    m_bTracking = true;
    m_pTrackTimer->start();
}

void CVkbbView::OnMouseMove(QPoint point, Qt::KeyboardModifiers modifiers)
{
    m_modifiers = modifiers;
    if (IsEmptyReport())
        return;
    const QPoint logical = point + GetScrollPosition();
    // Kept for OnTimer, which has no mouse position of its own.
    m_lastPoint = logical;
    if (m_bTracking) {
        if (m_nHitKind == 2 || m_nHitKind == 3)
            TrackResize(logical, 1);
        else if (m_nHitKind != 0)
            TrackSelection(logical);
        return;
    }
    // Not dragging: the hit tests only choose the cursor.
    int cursor = kCursorArrow;
    // Locals take the results, so that moving the mouse without a button leaves m_hitCell,
    // m_tracker and m_nGrabOffset alone.
    CVkbbPair cell;
    QPoint tracker;
    int grab = 0;
    if (HitTestCell(logical, cell, nullptr, &cursor) == 0 && HitTestHeader(logical, cell, tracker, grab, &cursor) == 0)
        cursor = kCursorArrow;
    viewport()->setCursor(CursorOf(cursor));
}

void CVkbbView::OnLButtonUp(QPoint point, Qt::KeyboardModifiers modifiers)
{
    m_modifiers = modifiers;
    // The last resize phase needs m_nHitKind and the drag state, so it runs before they are reset
    // below.
    if (!IsEmptyReport() && m_bTracking && (m_nHitKind == 2 || m_nHitKind == 3))
        TrackResize(point + GetScrollPosition(), 2);
    if (!IsEmptyReport() && m_pDocument->bbData.nSelMode > 0)
        RefreshFormatBar();
    // Reset even when the report has become empty, so that a drag cannot outlive its button.
    m_pTrackTimer->stop();
    m_bTracking = false;
    m_nHitKind = 0;
}

void CVkbbView::OnTimer()
{
    // Replays the last point: while it lies beyond an edge of the cell area, each tick scrolls one
    // step further with the mouse at rest.
    if (m_bTracking)
        TrackSelection(m_lastPoint);
}

// ---- selection ---------------------------------------------------------------------------

void CVkbbView::ClickAt(QPoint point)
{
    if (IsEmptyReport())
        return;
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    const bool shift = m_modifiers & Qt::ShiftModifier;
    const bool ctrl = m_modifiers & Qt::ControlModifier;
    const CVkbbPair hit = m_hitCell;
    // Called while rectSel still holds the range from before the click; the code below then writes
    // the new one.
    doc.AddExtraRange(hit.first, hit.second, shift, ctrl);
    const int lastColumn = d.nColNum - 1, lastRow = d.nRowNum - 1;
    if (!shift && !ctrl) {
        if (m_nHitKind == 1) {
            d.nSelMode = 2;
            CVkbbPair current = d.ptCur;
            // A negative part of the hit selects that whole direction. The header of the third
            // column is hit (2, -1): columns 2 to 2, rows 0 to lastRow, current cell (2, 0). The
            // corner (-1, -1) selects everything, with (0, 0) as the current cell.
            if (hit.first >= 0) {
                d.rectSel.left = d.rectSel.right = current.first = hit.first;
            } else {
                d.rectSel.left = 0;
                d.rectSel.right = lastColumn;
                current.first = 0;
            }
            if (hit.second >= 0) {
                d.rectSel.top = d.rectSel.bottom = current.second = hit.second;
            } else {
                d.rectSel.top = 0;
                d.rectSel.bottom = lastRow;
                current.second = 0;
            }
            d.nEditCaret = 0;
            doc.ClampSelection();
            SetCurrentCell(current.first, current.second);
            RedrawAllPanes(false);
            return;
        }
        d.rectSel = {hit.first, hit.second, hit.first, hit.second};
        doc.ClampSelection();
        // A click that drops a range of cells only moves the current cell. Without a range the
        // click point is passed on as well, so the place inside the cell counts. The old mode must
        // be tested before it is cleared.
        if (d.nSelMode == 2) {
            d.nSelMode = 0;
            SetCurrentCell(hit.first, hit.second);
            RedrawAllPanes(false);
            return;
        }
        d.nSelMode = 0;
        SetCurrentCellAt(point, kMoveFocus);
        doc.ClampSelection();
        return;
    }
    if (m_nHitKind == 1) {
        d.nSelMode = 2;
        // Only right and bottom move for a header that was hit, so the range grows from its
        // anchor. With left at 1, a Shift click on column header 4 gives columns 1 to 4 over all
        // rows.
        if (hit.first < 0) {
            d.rectSel.left = 0;
            d.rectSel.right = lastColumn;
            d.ptCur.first = 0;
        } else {
            d.rectSel.right = hit.first;
        }
        if (hit.second < 0) {
            d.rectSel.top = 0;
            d.rectSel.bottom = lastRow;
            d.ptCur.second = 0;
        } else {
            d.rectSel.bottom = hit.second;
        }
        d.nEditCaret = 0;
        doc.ClampSelection();
        SetCurrentCell(d.ptCur.first, d.ptCur.second);
        RedrawAllPanes(false);
        return;
    }
    // Shift or Ctrl in text marks text as long as there is no range of cells; with a range it
    // falls through and moves the range's end.
    if (m_nHitKind == 11 && d.nSelMode != 2) {
        d.nSelMode = 1;
        doc.ClampSelection();
        SetCurrentCellAt(point, kRepaintFocus);
        return;
    }
    d.nSelMode = 2;
    d.rectSel.right = hit.first;
    d.rectSel.bottom = hit.second;
    doc.ClampSelection();
    RedrawAllPanes(false);
}

// Runs for mouse moves and timer ticks alike. A point in text marks text, a header drag extends
// whole rows or columns, a point outside the cells scrolls, and a point in a cell moves the end of
// the range there.
void CVkbbView::TrackSelection(QPoint point)
{
    if (!m_bTracking || m_nHitKind == 0 || m_nHitKind == 2 || m_nHitKind == 3 || IsEmptyReport())
        return;
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    CVkbbPair cell;
    // The cell is read further down even when the kind is 0: an index of nRowNum or nColNum and
    // above stands for a point past the last row or column.
    const int kind = HitTestCell(point, cell);
    if (kind == 11 && m_nHitKind != 1) {
        // The old mode is kept because both tests below ask what was selected before this move.
        const int mode = d.nSelMode;
        d.nSelMode = 1;
        if (mode == 2) {
            d.rectSel.right = cell.first;
            d.rectSel.bottom = cell.second;
            doc.ClampSelection();
            // The flag is lowered for this one redraw, so code that tests it there acts as outside
            // a drag. The button is still down, so it is raised again at once.
            m_bTracking = false;
            RedrawAllPanes(false);
            m_bTracking = true;
            return;
        }
        SetCurrentCellAt(point, kRepaintFocus);
        // A small movement that has not marked a character leaves the cell without a selection, as
        // a plain click would.
        if (mode == 0 && d.nEditSelFrom == d.nEditSelTo)
            d.nSelMode = 0;
        return;
    }
    if (kind == 0 || m_nHitKind == 1) {
        d.nSelMode = 2;
        if (m_nHitKind == 1) {
            // A press on a row header gave (-1, row), on a column header (column, -1). Dragging
            // from row header 4 to row 7 sets only the bottom to 7; left and right keep the full
            // width.
            const bool rowDrag = m_hitCell.first < 0 && m_hitCell.second >= 0;
            const bool columnDrag = m_hitCell.second < 0 && m_hitCell.first >= 0;
            if (!rowDrag && !columnDrag)
                return;  // the corner
            if (rowDrag && cell.second >= 0 && cell.second < d.nRowNum) {
                // The timer brings the same row again and again; only a change is worth a redraw.
                if (d.rectSel.bottom != cell.second) {
                    d.rectSel.bottom = cell.second;
                    RedrawAllPanes(false);
                }
                return;
            }
            if (columnDrag && cell.first >= 0 && cell.first < d.nColNum) {
                if (d.rectSel.right != cell.first) {
                    d.rectSel.right = cell.first;
                    RedrawAllPanes(false);
                }
                return;
            }
        }
        // Auto-scroll: one step towards the point, and the point moved far past that edge so
        // that the timer repeats the step until the mouse comes back.
        const QRect area = GetCellAreaRect();
        // A row header drag scrolls up and down only, a column header drag only sideways.
        const bool rowsOnly = m_nHitKind == 1 && m_hitCell.first < 0;
        const bool columnsOnly = m_nHitKind == 1 && m_hitCell.second < 0;
        // One side is served per call, rows before columns, so a point beyond a corner scrolls by
        // rows.
        int side = -1;  // 0 top, 1 bottom, 2 left, 3 right
        if (!columnsOnly && point.y() < area.top())
            side = 0;
        else if (!columnsOnly && (point.y() > area.bottom() || cell.second >= d.nRowNum))
            side = 1;
        else if (!rowsOnly && point.x() < area.left())
            side = 2;
        else if (!rowsOnly && (point.x() > area.right() || cell.first >= d.nColNum))
            side = 3;
        if (side < 0)
            return;
        // These calls skip BeforeMove, and m_bTracking makes MoveByKey extend the range instead of
        // moving the current cell.
        switch (side) {
        case 0: OnVertKey(Qt::Key_Up); break;
        case 1: OnVertKey(Qt::Key_Down); break;
        case 2: OnHorzKey(Qt::Key_Left); break;
        default: OnHorzKey(Qt::Key_Right); break;
        }
        // Taken after the step, since the scroll position may have changed. With scroll position
        // 200 and a viewport 400 high the point goes to y 699, which is 100 pixels below the last
        // visible line.
        const QRect client = QRect(GetScrollPosition(), viewport()->size()).adjusted(-100, -100, 100, 100);
        switch (side) {
        case 0: m_lastPoint.setY(client.top()); break;
        case 1: m_lastPoint.setY(client.bottom()); break;
        case 2: m_lastPoint.setX(client.left()); break;
        default: m_lastPoint.setX(client.right()); break;
        }
        return;
    }
    // Movement inside one cell, and ticks without movement, end here without a redraw.
    if (cell != CVkbbPair(d.rectSel.right, d.rectSel.bottom)) {
        d.nSelMode = 2;
        d.rectSel.right = cell.first;
        d.rectSel.bottom = cell.second;
        doc.ClampSelection();
        RedrawAllPanes(false);
    }
}

// ---- boundary drags ----------------------------------------------------------------------

void CVkbbView::TrackResize(QPoint point, int phase)
{
    if (IsEmptyReport())
        return;
    const bool row = IsRowBoundary(m_hitCell);
    const QList<CVkbbView*> panes = Panes();
    const int index = GetPaneIndex();
    // The panes of this splitter row (a row boundary) or column (a column boundary) track
    // together.
    QList<CVkbbView*> group;
    // Panes are numbered two to a splitter row: 0 and 1, then 2 and 3. From pane 3 a row boundary
    // takes panes 2 and 3, a column boundary panes 1 and 3.
    for (int i = 0; i < panes.size(); ++i)
        if (panes[i] == this || (row ? i / 2 == index / 2 : i % 2 == index % 2))
            group.append(panes[i]);
    // Phase 0 is the press, 1 a move, 2 the release. At the press the other panes get this pane's
    // hit, because each one works out and paints its line from its own members.
    if (phase == 0)
        for (CVkbbView* pane : group) {
            pane->m_hitCell = m_hitCell;
            pane->m_tracker = m_tracker;
            pane->m_nGrabOffset = m_nGrabOffset;
            pane->m_nHitKind = m_nHitKind;
        }
    for (CVkbbView* pane : group)
        pane->DrawResizeTracker(point, phase);
    if (phase == 2) {
        // The sizes belong to the shared document, so one pane applies them; doing it in each
        // would repeat the change. The pane under the mouse clears its own hit kind in
        // OnLButtonUp.
        group.last()->FinishResize();
        for (CVkbbView* pane : group)
            if (pane != this)
                pane->m_nHitKind = 0;
    }
}

void CVkbbView::PaintTracker(CVkbbDC& dc)
{
    if (!m_bTrackerShown)
        return;
    const QPoint s = GetScrollPosition();
    const QRect line = IsRowBoundary(m_hitCell) ? QRect(s.x(), m_tracker.y(), viewport()->width(), 1)
                                                : QRect(m_tracker.x(), s.y(), 1, viewport()->height());
    dc.painter->save();
    // Difference with white inverts what lies below, so the line shows on light and dark cells
    // alike. The mode must not stay on the painter, hence save and restore.
    dc.painter->setCompositionMode(QPainter::CompositionMode_Difference);
    dc.painter->fillRect(line, Qt::white);
    dc.painter->restore();
}

// Paints nothing itself: it moves the tracker, marks the old and the new line for repainting, and
// PaintTracker draws the line in the paint event that follows.
void CVkbbView::DrawResizeTracker(QPoint point, int phase)
{
    const bool row = IsRowBoundary(m_hitCell);
    const QPoint s = GetScrollPosition();
    // Reads m_tracker at the time of the call, so the first call gives the old place and the one
    // after the assignment the new. The scroll position is taken off because update() wants
    // viewport coordinates.
    const auto lineRect = [&] {
        return row ? QRect(0, m_tracker.y() - s.y(), viewport()->width(), 1)
                   : QRect(m_tracker.x() - s.x(), 0, 1, viewport()->height());
    };
    const QRect area = GetCellAreaRect();
    // The offset keeps the line from jumping to the mouse: with an offset of 3, a point at 143
    // puts the line at 140.
    const int position = (row ? point.y() : point.x()) - m_nGrabOffset;
    const bool inside = row ? position >= area.top() && position <= area.bottom()
                            : position >= area.left() && position <= area.right();
    // Past the cell area the line stays at its last place. Press and release come through in any
    // case, so that m_bTrackerShown is switched on and off.
    if (inside || phase != 1) {
        viewport()->update(lineRect());
        if (phase == 1) {
            (row ? m_tracker.ry() : m_tracker.rx()) = position;
            viewport()->update(lineRect());
        }
        m_bTrackerShown = phase != 2;
    }
    ShowSizeReadout(phase);
}

// Turns the final tracker position into sizes in the document and records one undo entry for the
// whole drag.
void CVkbbView::FinishResize()
{
    if (IsEmptyReport())
        return;
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    const bool row = IsRowBoundary(m_hitCell);
    const int dragged = row ? m_hitCell.second : m_hitCell.first;
    if (dragged < 0 || dragged >= (row ? d.nRowNum : d.nColNum))
        return;
    // The sizes from before the drag, which DiffSizes compares with the new ones at the end.
    const QList<std::int32_t> widths = d.arColWidth, heights = d.arRowHeight;
    const auto start = [&](int i) { return row ? GetCellOrigin(-1, i).y() : GetCellOrigin(i, -1).x(); };
    const int tracker = row ? m_tracker.y() : m_tracker.x();
    int applied = 0;
    // From the dragged row up: a boundary dragged above a row's top hides that row and goes
    // on with the one before.
    for (int i = dragged; i >= 0; --i) {
        // Rows start at 100, 120 and 140, and the lower boundary of the third is dragged to 110.
        // It gets -30 and is hidden, the second gets -10 and is hidden, the first gets 10 and
        // becomes 10 pixels high, which ends the loop.
        const int diff = tracker - start(i);
        if (i == dragged) {
            // A boundary dropped where it was changes nothing and leaves no undo entry.
            if (diff == (row ? RowPixels(i) : ColumnPixels(i)))
                return;
            applied = std::max(0, diff);
        }
        const int pixels = std::max(0, diff);
        if (row)
            doc.SetRowHeightFromPixels(i, pixels);
        else
            doc.SetColumnWidthFromPixels(i, pixels);
        if (diff >= 0)
            break;
    }
    // The size passed on is that of the dragged row or column itself, 0 if it was hidden, and not
    // that of the ones before it.
    doc.SetRangeSizeFromPixels(row ? -1 : dragged, row ? dragged : -1, applied);
    RedrawAllPanes(true);
    EnsureCellVisible(true);
    CBbUndoRec entry;
    // Compared after the last size call, so hidden neighbours are undone together with the dragged
    // row or column.
    if (doc.DiffSizes(widths, heights, entry))
        doc.RecordUndo(entry, true, true, true);
}

void CVkbbView::ShowSizeReadout(int phase)
{
    if (IsEmptyReport())
        return;
    if (phase == 2) {
        ShowStatusText(0, QString());
        return;
    }
    const CVkbbData& d = m_pDocument->bbData;
    const bool row = IsRowBoundary(m_hitCell);
    // Pixels per millimetre at the current zoom. With nScrFact 100 and dScreenY 0.378 the factor
    // is 3.78, so 189 pixels read as 50.0. The test below keeps a missing scale from becoming a
    // division by zero.
    const double factor = d.nScrFact * (row ? m_pDocument->dScreenY : m_pDocument->dScreenX) * 0.01 * 10;
    if (factor <= 0)
        return;
    if (row) {
        const int pixels = m_tracker.y() - GetCellOrigin(-1, m_hitCell.second).y();
        ShowStatusText(0, QString::asprintf("%d 行高：%.1f毫米", m_hitCell.second + 1, pixels / factor));
    } else {
        const int pixels = m_tracker.x() - GetCellOrigin(m_hitCell.first, -1).x();
        ShowStatusText(0, ColumnNumberToLetters(m_hitCell.first) + QString::asprintf(" 栏宽：%.1f毫米", pixels / factor));
    }
}

// ---- context menu ------------------------------------------------------------------------

QMenu* CVkbbView::CreateContextMenu()
{
    // Null tells contextMenuEvent to show nothing; otherwise the caller owns the menu.
    if (IsEmptyReport())
        return nullptr;
    const CVkbbDoc& doc = *m_pDocument;
    const CVkbbData& d = doc.bbData;
    const bool readOnly = doc.bReadOnly != 0;
    QString clip;
    const bool calc = !readOnly && doc.nLayer != 2 && doc.bSubTable
                      && (doc.nSaveForm != 1 || (doc.nNo > 0 && !doc.sSubNo.isEmpty()));
    struct Item {
        int id;
        const char16_t* text;
        bool enabled;
    };
    // An id of 0 makes a separator. Cut needs a selection and Copy does not, but extra ranges in
    // arArea switch both off.
    const Item items[] = {
        {ID_GRID_UNDO, u"撤消(&U)\tCtrl+Z", !readOnly && !doc.undoLog.isEmpty()},
        {ID_GRID_REDO, u"恢复撤消(&R)\tCtrl+Y", !readOnly && !doc.redoLog.isEmpty()},
        {0, nullptr, true},
        {ID_GRID_CUT, u"剪切(&T)\tCtrl+X", !readOnly && d.nSelMode > 0 && d.arArea.isEmpty()},
        {ID_GRID_COPY, u"复制(&C)\tCtrl+C", d.arArea.isEmpty()},
        {ID_GRID_PASTE, u"粘贴(&P)\tCtrl+V", !readOnly && GetClipboardText(clip, ClipboardFormatText)},
        {0, nullptr, true},
        {kReportCalcCommand, u"报表计算...\tF5", calc},
    };
    auto* menu = new QMenu(this);
    for (const Item& item : items) {
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = MakeCommandAction(menu, item.id, QString::fromUtf16(item.text));
        action->setEnabled(item.enabled);
        // Copied for the lambda, which runs after this function has returned, when the item table
        // is gone.
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] {
            // The document and its frame are looked up when the action is triggered. Without a
            // frame the view handles the command itself.
            if (CVkbbChildFrm* frame = m_pDocument ? m_pDocument->GetFrame() : nullptr)
                RunFrameCommand(frame, id);
            else
                OnCmdMsg(id, nullptr);
        });
        menu->addAction(action);
    }
    return menu;
}
