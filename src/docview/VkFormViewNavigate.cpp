// The current cell and the selection, keys, mouse, header selection and resizing.
#include "docview/VkFormView.h"

#include "data/NumberText.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>

namespace {


} // namespace

QRect CVkFormView::CellBox(int row, int column, const QString& area)
{
    // A TEXT cell with the grid lines above and left of it, which its inversion covers; a
    // HEAD or FOOT item with its frame.
    if (area == kText)
        return WinRect(GetColumnLeft(column, false, kText, 0), GetCellTop(row, nullptr, kText),
                       GetColumnLeft(column + 1, false, kText, 0), GetCellTop(row + 1, nullptr, kText));
    return GetCellRect(row, column, area);
}

// Moves the current cell, the caret and, unless a selection is being extended, the anchor; the key
// and mouse handlers below end up here. A name that is not a cell area changes nothing, so the
// mouse handlers may pass on what HitTest found.
void CVkFormView::SetCurrentCell(int row, int column, int caret, const QString& area, int clickX, int clickY,
                                 bool updateSelection)
{
    if (!IsCellArea(area))
        return;
    // The loaded fields hold the cell being edited and its text on arrival. If the text differs on
    // leaving, the rules run while the fields still describe the old cell; then they take over the
    // new one, together with the undo list's size.
    if (m_bEditable && (row != m_nLoadedRow || column != m_nLoadedColumn || area != m_strLoadedArea)) {
        const QString present = CellText(m_nLoadedRow, m_nLoadedColumn, m_strLoadedArea);
        if (present != m_strLoadedText)
            RunEditRules(m_strLoadedText, present, m_nLoadedRow, m_nLoadedColumn, m_strLoadedArea);
        m_nLoadedRow = row;
        m_nLoadedColumn = column;
        m_strLoadedArea = area;
        m_strLoadedText = CellText(row, column, area);
        m_nLoadedUndoSize = m_undoList.size();
    }
    const bool changed = row != m_nRow || column != m_nColumn || area != m_strArea;
    QRegion dirty;
    // A current TEXT row that is scrolled off the page has nothing on the screen to repaint.
    if (!(m_strArea == kText && !IsTextRowShown(m_nRow)))
        dirty += CellBox(m_nRow, m_nColumn, m_strArea);
    if (changed)
        OnLeaveCell(m_nRow, m_nColumn, m_strArea);

    const EditCellLayout layout = LayoutEditCell(row, column, caret, area, clickX, clickY);
    // Taken before the anchor and the current cell move, because the repaint below needs both the
    // old and the new block.
    const QRect oldSelection =
        GetSelectionRect(m_nAnchorRow, m_nRow, m_nAnchorColumn, m_nColumn, 0, 0, m_strAnchorArea, m_strArea);
    if (updateSelection && !IsSelecting()) {
        m_nAnchorRow = row;
        m_nAnchorColumn = column;
        m_nAnchorCaret = layout.caret;
        m_strAnchorArea = area;
    }
    m_nCaret = layout.caret;
    // OnLeaveCell and OnCellChanged both run while m_nRow, m_nColumn and m_strArea still name the
    // old cell; at this point m_nCaret already belongs to the new one.
    if (changed)
        OnCellChanged(row, column, area);
    m_nRow = row;
    m_nColumn = column;
    m_strArea = area;

    const QRect newSelection =
        GetSelectionRect(m_nAnchorRow, m_nRow, m_nAnchorColumn, m_nColumn, 0, 0, m_strAnchorArea, m_strArea);
    // Only the part whose selected state changed is repainted: growing a block from rows 2-4 to
    // rows 2-5 invalidates row 5 alone. The old and the new current cell are added whole.
    dirty += QRegion(oldSelection).xored(QRegion(newSelection));
    dirty += CellBox(row, column, area);
    InvalidateLogical(dirty);
    if (m_bEditable && m_bFocus) {
        ShowCaretIfVisible(true);
        RestartCaretBlink();
    }
}

void CVkFormView::EnsureCurrentCellVisible()
{
    const int n = GetRowsPerPage(false);
    if (m_strArea == kText && n > 0) {
        const int f = GetFirstVisibleRow();
        const int r = m_nRow;
        if (r < f || r >= f + n) {
            // From four rows a page the target keeps two rows below it: with n = 20 and r = 50 the
            // page runs from 33 to 52. Smaller pages put it last. The clamp below keeps the start
            // between 0 and the last full page.
            int first = n < 4 ? r - n + 1 : r - n + 3;
            first = std::max(0, std::min(first, m_nTextRows - n));
            OnVScroll(SB_THUMBTRACK, first);
        }
    }
    if (!IsCellArea(m_strArea))
        return;
    QScrollBar* bar = horizontalScrollBar();
    const int s = bar->value();
    const int w = viewport()->width();
    const QRect rect = GetCellRect(m_nRow, m_nColumn, m_strArea);
    // The outermost columns scroll all the way, so that the grid's edge and margin come into view
    // with the cell.
    if (m_strArea == kText && m_nColumn == GetTextColumnCount() - 1 && GetPageSize(false).width() > w + s) {
        bar->setValue(bar->maximum());
        return;
    }
    if (m_strArea == kText && m_nColumn == 0 && s > 0) {
        bar->setValue(0);
        return;
    }
    if (rect.left() > w + s) {
        bar->setValue(m_nMarginLeft + 2 * rect.left());
    } else if (rect.left() < s) {
        const int to = rect.left() - GetCharUnit(kText, false) - m_nMarginLeft;
        if (to >= 0)
            bar->setValue(to);
    }
}

// Remembers the cell at entry, since the handlers move it themselves and the comparison at the end
// tells whether it changed. A caret step inside the cell is no change, so TakeCellWhole is left
// out then. Keys not handled return before the view is scrolled.
void CVkFormView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    m_modifiers = modifiers;
    const int n = GetRowsPerPage(false);
    if (n < 1)
        return;
    const int row = m_nRow, column = m_nColumn;
    const QString area = m_strArea;
    bool handled = true;
    switch (key) {
    case Qt::Key_Escape:
        handled = RestoreEnteredText();
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        DeleteChar(key);
        break;
    case Qt::Key_Tab:
        // Shift+Tab steps back a cell as Tab steps on; it selects nothing, or what is typed
        // next would meet a selection of two cells and go nowhere.
        // (With Ctrl held it is the window list's key, and moves as it always did.)
        if (IsShiftHeld()) {
            if (!IsCtrlHeld())
                m_modifiers &= ~Qt::ShiftModifier;
            MoveLeft(key);
        } else {
            MoveRight(key);
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        MoveRight(Qt::Key_Return);
        break;
    case Qt::Key_PageUp:
        handled = m_strArea == kText;
        if (handled) {
            OnVScroll(SB_PAGEUP, 0);
            SetCurrentCell(std::max(m_nRow - n, 0), m_nColumn, m_nCaret, kText, 0, 0, true);
        }
        break;
    case Qt::Key_PageDown:
        handled = m_strArea == kText;
        if (handled) {
            // Page and current row move by the same n, so the row keeps its place on the screen
            // until one of them meets an end: row 45 of 50 with n = 20 goes to 49.
            OnVScroll(SB_PAGEDOWN, 0);
            SetCurrentCell(std::min(m_nRow + n, m_nTextRows - 1), m_nColumn, m_nCaret, kText, 0, 0, true);
        }
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        MoveHomeEnd(key);
        break;
    case Qt::Key_Left:
        MoveLeft(key);
        break;
    case Qt::Key_Up:
        MoveUp();
        break;
    case Qt::Key_Right:
        MoveRight(key);
        break;
    case Qt::Key_Down:
        MoveDown();
        break;
    default:
        handled = false;
        break;
    }
    if (!handled)
        return;
    if ((row != m_nRow || column != m_nColumn || area != m_strArea) && !IsSelecting())
        TakeCellWhole();
    EnsureCurrentCellVisible();
}

// False means the cell's edge stopped an arrow key, which sends MoveLeft and MoveRight on to the
// neighbouring cell. Home and End succeed even if the caret is there already.
bool CVkFormView::MoveCaretInCell(int key, int& caret)
{
    QString text = CellText(m_nRow, m_nColumn, m_strArea);
    const int length = int(text.size());
    switch (key) {
    case Qt::Key_End:
        caret = length;
        return true;
    case Qt::Key_Home:
        caret = 0;
        return true;
    case Qt::Key_Left:
        if (caret < 1) {
            caret = 0;
            return false;
        }
        // A step is at least one position, so a length of zero cannot hold the caret in place. The
        // length is measured from inside the text even when the caret lies past its end.
        caret = std::max(0, caret - std::max(1, CharLengthBefore(text, std::min(caret, length))));
        return true;
    case Qt::Key_Right:
        if (caret >= length) {
            caret = 0;
            return false;
        }
        caret = std::min(length, caret + std::max(1, CharLengthAt(text, caret)));
        return true;
    default:
        return true;
    }
}

// With Ctrl it goes to the first or last TEXT cell from whichever area is current. Without it, an
// editable view moves the caret inside the cell and a read-only one goes to the line's first or
// last cell.
void CVkFormView::MoveHomeEnd(int key)
{
    if (IsCtrlHeld()) {
        QScrollBar* bar = horizontalScrollBar();
        if (key == Qt::Key_Home) {
            bar->setValue(0);
            OnVScroll(SB_TOP, 0);
            SetCurrentCell(0, 0, 0, kText, 0, 0, true);
        } else {
            bar->setValue(bar->maximum());
            OnVScroll(SB_BOTTOM, 0);
            SetCurrentCell(m_nTextRows - 1, GetTextColumnCount() - 1, 0, kText, 0, 0, true);
        }
        return;
    }
    if (!m_bEditable) {
        const int column = key == Qt::Key_Home ? 0 : GetItemCount(m_nRow, m_strArea) - 1;
        SetCurrentCell(m_nRow, std::max(0, column), 0, m_strArea, 0, 0, true);
        return;
    }
    int caret = m_nCaret;
    MoveCaretInCell(key, caret);
    SetCurrentCell(m_nRow, m_nColumn, caret, m_strArea, 0, 0, true);
}

// False both at the cell's edge and in a read-only view, where the arrows therefore move from cell
// to cell. The caret that MoveCaretInCell sets on failure is dropped with the local copy.
bool CVkFormView::StepCaretInCell(int key)
{
    int caret = m_nCaret;
    if (!m_bEditable || !MoveCaretInCell(key, caret))
        return false;
    SetCurrentCell(m_nRow, m_nColumn, caret, m_strArea, 0, 0, true);
    return true;
}

// The Right key tries a caret step first, while Tab and Return go straight to the next cell. In
// the last cell Right stays put and the other two go on to the next line.
void CVkFormView::MoveRight(int key)
{
    if (key == Qt::Key_Right && StepCaretInCell(key))
        return;
    if (!IsCellArea(m_strArea))
        return;
    const int count = GetItemCount(m_nRow, m_strArea);
    const int next = std::min(m_nColumn + 1, count - 1);
    if (next <= m_nColumn) {
        // Tab goes on from a line's last cell as Enter does: kept there, the keys typed next
        // would land behind its figure.
        if (key == Qt::Key_Return || key == Qt::Key_Tab)
            MoveToNextLineStart();
        return;
    }
    const QRect rect = GetCellRect(m_nRow, next, m_strArea);
    QScrollBar* bar = horizontalScrollBar();
    const int right = rect.left() + rect.width();
    // Scrolls just far enough: a right edge at 900 in a viewport 640 wide gives 260. The last TEXT
    // column goes to the maximum instead, which shows the right margin as well.
    if (right > viewport()->width() + bar->value()) {
        if (m_strArea == kText && next == count - 1)
            bar->setValue(bar->maximum());
        else
            bar->setValue(right - viewport()->width());
    }
    SetCurrentCell(m_nRow, next, 0, m_strArea, 0, 0, true);
}

// MoveDown keeps the column, so column 0 has to be set first. When that leaves an edited cell, its
// rules run before MoveDown checks whether the line is filled and a new one is due.
void CVkFormView::MoveToNextLineStart()
{
    SetCurrentCell(m_nRow, 0, 0, m_strArea, 0, 0, true);
    MoveDown();
}

// MoveUp keeps the column or limits it to a shorter line, hence the second step to the last cell.
// If MoveUp found no line above, the cell stays as it is.
void CVkFormView::MoveToPreviousLineEnd()
{
    const int row = m_nRow;
    const QString area = m_strArea;
    MoveUp();
    if (row == m_nRow && area == m_strArea)
        return;
    const int last = GetItemCount(m_nRow, m_strArea) - 1;
    if (last > m_nColumn)
        SetCurrentCell(m_nRow, last, 0, m_strArea, 0, 0, true);
}

// Ends as OnKeyDown does: a newly entered cell is taken whole unless a selection is being
// extended, and is then scrolled into view.
void CVkFormView::EnterNextLineByKey()
{
    const int row = m_nRow, column = m_nColumn;
    const QString area = m_strArea;
    MoveToNextLineStart();
    if ((row != m_nRow || column != m_nColumn || area != m_strArea) && !IsSelecting())
        TakeCellWhole();
    EnsureCurrentCellVisible();
}

void CVkFormView::MoveLeft(int key)
{
    if (key == Qt::Key_Left && StepCaretInCell(key))
        return;
    if (!IsCellArea(m_strArea))
        return;
    const int previous = std::max(m_nColumn - 1, 0);
    if (previous == m_nColumn) {
        // Shift+Tab goes back from a line's first cell to the last cell of the line before,
        // as Tab goes on from a line's last cell.
        if (key == Qt::Key_Tab && !IsCtrlHeld())
            MoveToPreviousLineEnd();
        return;
    }
    const QRect rect = GetCellRect(m_nRow, previous, m_strArea);
    QScrollBar* bar = horizontalScrollBar();
    // Column 0 scrolls fully back and not just to its own edge, so that the left margin shows
    // again.
    if (rect.left() < bar->value())
        bar->setValue(previous == 0 ? 0 : rect.left());
    SetCurrentCell(m_nRow, previous, 0, m_strArea, 0, 0, true);
}

namespace {

// The nearest line from `from` in steps of `step` that has items; -1 when none.
int NearestLineWithItems(const CVkFormView& view, const QString& area, int from, int step, int lines)
{
    for (int line = from; line >= 0 && line < lines; line += step)
        if (view.GetItemCount(line, area) > 0)
            return line;
    return -1;
}

} // namespace

// The areas follow each other as head, TEXT and foot, and lines without items are passed over. The
// column is kept but limited to the new line's last item: column 5 becomes 2 on a line of three.
void CVkFormView::MoveUp()
{
    const int c = m_nColumn;
    const int f = GetFirstVisibleRow();
    const int n = GetRowsPerPage(false);
    int row = m_nRow, column = m_nColumn;
    QString area = m_strArea;
    if (m_strArea == kText) {
        if (m_nRow > 0) {
            row = m_nRow - 1;
            if (row < f)
                OnVScroll(SB_LINEUP, 0);
        } else {
            const int line = NearestLineWithItems(*this, kHead, m_nHeadLines - 1, -1, m_nHeadLines);
            if (line >= 0) {
                row = line;
                column = std::min(c, GetItemCount(line, kHead) - 1);
                area = kHead;
            }
        }
    } else if (m_strArea == kHead) {
        const int line = NearestLineWithItems(*this, kHead, m_nRow - 1, -1, m_nHeadLines);
        if (line >= 0) {
            row = line;
            column = std::min(c, GetItemCount(line, kHead) - 1);
        }
    } else if (m_strArea == kFoot) {
        const int line = NearestLineWithItems(*this, kFoot, m_nRow - 1, -1, m_nFootLines);
        if (line >= 0) {
            row = line;
            column = std::min(c, GetItemCount(line, kFoot) - 1);
        } else {
            // From the foot it goes to the last row that is both on the page and in the table:
            // with f = 10, n = 20 and 25 rows that is row 24, and the page need not scroll.
            row = std::min(f + n, m_nTextRows) - 1;
            column = std::min(c, GetTextColumnCount() - 1);
            area = kText;
        }
    }
    if (row == m_nRow && column == m_nColumn && area == m_strArea)
        return;
    SetCurrentCell(row, column, m_nCaret, area, 0, 0, true);
}

void CVkFormView::MoveDown()
{
    const int c = m_nColumn;
    const int f = GetFirstVisibleRow();
    const int n = GetRowsPerPage(false);
    int row = m_nRow, column = m_nColumn;
    QString area = m_strArea;
    if (m_strArea == kText) {
        // A filled last row first brings a new one. The test below then sees the raised
        // m_nTextRows and moves into the new row instead of the foot.
        if (m_nRow == m_nTextRows - 1)
            AppendRowIfFilled();
        if (m_nRow + 1 < m_nTextRows) {
            row = m_nRow + 1;
            if (row >= f + n)
                OnVScroll(SB_LINEDOWN, 0);
        } else if (GetMaxLineItems(kFoot) >= 1) {
            // The foot was checked for items beforehand, because the line found here is used
            // without a test for -1.
            const int line = NearestLineWithItems(*this, kFoot, 0, 1, m_nFootLines);
            row = line;
            column = std::min(c, GetItemCount(line, kFoot) - 1);
            area = kFoot;
        }
    } else if (m_strArea == kHead) {
        const int line = NearestLineWithItems(*this, kHead, m_nRow + 1, 1, m_nHeadLines);
        if (line >= 0) {
            row = line;
            column = std::min(c, GetItemCount(line, kHead) - 1);
        } else {
            // Down from the head it enters the first row shown, not row 0, so the page stays where
            // it is.
            row = f;
            column = std::min(c, GetTextColumnCount() - 1);
            area = kText;
        }
    } else if (m_strArea == kFoot) {
        const int line = NearestLineWithItems(*this, kFoot, m_nRow + 1, 1, m_nFootLines);
        if (line >= 0) {
            row = line;
            column = std::min(c, GetItemCount(line, kFoot) - 1);
        }
    }
    if (row == m_nRow && column == m_nColumn && area == m_strArea)
        return;
    SetCurrentCell(row, column, m_nCaret, area, 0, 0, true);
}

// A number counts when it is not zero and a string when it is not empty; other types do not count.
// A line holding only zeros and empty texts is therefore unfilled, and one filled cell settles the
// matter.
bool CVkFormView::IsRowFilled(int row)
{
    for (int column = 0; column < GetTextColumnCount(); ++column) {
        QString text, type;
        int width = 0, decimals = 0;
        GetCellValue(row, column, kText, text, type, width, decimals);
        // Every text type's descriptor holds "STRING" ("CLASSNOSTRING" too); a blank counts.
        if (type.contains(QLatin1String("NUMBER")) ? SignOf(StrToDouble(text)) != 0
                                                   : type.contains(QLatin1String("STRING")) && !text.isEmpty())
            return true;
    }
    return false;
}

// An unfilled last row brings no further one, so repeated Down presses do not pile up empty lines.
void CVkFormView::AppendRowIfFilled()
{
    if (CanAppendRows() && m_bEditable && IsRowFilled(m_nRow))
        AppendTextRow();
}

// ResizeRows comes before the count goes up, and the scroll range follows at once so that the new
// row can be reached. No repaint is asked for here.
void CVkFormView::AppendTextRow()
{
    ResizeRows(1);
    ++m_nTextRows;
    UpdateScrollSizes(false);
}

// Finds the start of the empty run at the table's end: with rows 0 to 5 filled and 6 to 9 empty it
// gives 6. An empty row between filled ones is not found. If the last row is filled, a new one is
// added, or the filled row itself is returned where rows cannot be added.
int CVkFormView::FirstEmptyRow()
{
    const int last = m_nTextRows - 1;
    if (!IsRowFilled(last)) {
        int row = last;
        while (row > 0 && !IsRowFilled(row - 1))
            --row;
        return row;
    }
    if (!CanAppendRows() || !m_bEditable)
        return last;
    AppendTextRow();
    return last + 1;
}

// Selects a line, a column or the whole table by setting the anchor at the far end and extending
// to the near one, so the current cell ends up at the top or left. A click on header column 2 with
// 50 rows anchors at row 49 and ends at row 0.
bool CVkFormView::SelectByHeader(int row, int column, const QString& name)
{
    const int lastRow = m_nTextRows - 1, lastColumn = GetTextColumnCount() - 1;
    int farRow, farColumn, nearRow, nearColumn;
    if (name == QLatin1String("TEXTL")) {
        farRow = row, farColumn = lastColumn, nearRow = row, nearColumn = 0;
    } else if (name == QLatin1String("FORMHEAD")) {
        farRow = lastRow, farColumn = column, nearRow = 0, nearColumn = column;
    } else if (name == QLatin1String("FORMHEADL")) {
        farRow = lastRow, farColumn = lastColumn, nearRow = 0, nearColumn = 0;
    } else {
        return false;
    }
    // During a drag or with Shift the anchor is left alone, so the selection stretches from where
    // it began.
    if (m_nMouseState == 0 && !IsShiftHeld())
        SetCurrentCell(farRow, farColumn, 0, kText, 0, 0, true);
    // Marks the next move as an extension, so the anchor at the far end stays; it is cleared again
    // before returning.
    m_bExtend = 1;
    SetCurrentCell(nearRow, nearColumn, 0, kText, 0, 0, true);
    EnsureCurrentCellVisible();
    m_bExtend = 0;
    if (name == QLatin1String("FORMHEAD") && GetFirstVisibleRow() > 0)
        UpdateScrollSizes(true);
    return true;
}

// False means that no row fits in the window, and the mouse handlers then do nothing.
bool CVkFormView::MouseHit(QPoint point, Qt::KeyboardModifiers modifiers, int& row, int& column, QString& name,
                           bool press)
{
    m_modifiers = modifiers;
    if (GetRowsPerPage(false) <= 0)
        return false;
    HitTest(point, row, column, name);
    // A drag or a cursor over the empty lines is over the last row; only a press goes further.
    if (name == kBelowLastRow && !press) {
        row = m_nTextRows - 1;
        name = kText;
    }
    return true;
}

void CVkFormView::OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers)
{
    int row = 0, column = 0;
    QString name;
    if (!MouseHit(point, modifiers, row, column, name, true))
        return;
    if (name == kBelowLastRow) {
        // An empty ruled line below the rows: the typing goes to the first empty line, in the
        // column clicked, never into the cell that was current.
        SetCurrentCell(FirstEmptyRow(), column, 0, kText, 0, 0, true);
        EnsureCurrentCellVisible();
        m_nMouseState = 1;
        return;
    }
    if (!SelectByHeader(row, column, name))
        SetCurrentCell(row, column, 0, name, point.x(), point.y(), true);
    // State 1 is a selection drag. TrackResize has to come after it, because a press on a border
    // raises the state to 2.
    m_nMouseState = 1;
    TrackResize(point, QStringLiteral("DOWN"), row, column, name);
}

// State 0 is no drag, and just the cursor follows. State 2 drags a border. Otherwise the selection
// follows the mouse, by whole lines or columns while it is over the headers.
void CVkFormView::OnMouseMove(QPoint point, Qt::KeyboardModifiers modifiers)
{
    int row = 0, column = 0;
    QString name;
    if (!MouseHit(point, modifiers, row, column, name))
        return;
    if (m_nMouseState == 0)
        UpdateCursor(point, row, column, name);
    else if (m_nMouseState == 2)
        TrackResize(point, QStringLiteral("MOVE"), row, column, name);
    else if (!SelectByHeader(row, column, name))
        SetCurrentCell(row, column, 0, name, point.x(), point.y(), true);
}

void CVkFormView::OnLButtonUp(QPoint point, Qt::KeyboardModifiers modifiers)
{
    int row = 0, column = 0;
    QString name;
    if (!MouseHit(point, modifiers, row, column, name))
        return;
    if (m_nMouseState == 2)
        TrackResize(point, QStringLiteral("UP"), row, column, name);
    m_nMouseState = 0;
}

// Drags a column or row border. Until UP only the guide line moves; widths and spacing change at
// the end. The border is the one stored at DOWN, whatever the mouse passes over later.
void CVkFormView::TrackResize(QPoint point, const QString& phase, int row, int column, const QString& name)
{
    const bool down = phase == QLatin1String("DOWN"), move = phase == QLatin1String("MOVE"),
               up = phase == QLatin1String("UP");
    // The point in the grid's coordinates, like the bounds.
    const QPoint p(point.x() + horizontalScrollBar()->value(), point.y() + GetFirstVisibleRow());
    if (down) {
        if (name != QLatin1String("TEXTH") && name != QLatin1String("TEXTV"))
            return;
        m_dragStart = p;
        m_strDragName = name;
        m_nDragRow = row;
        m_nDragColumn = column;
        m_nMouseState = 2;
    }
    const int columns = GetTextColumnCount();
    const int left = GetColumnLeft(0, false, kText, 0);
    const int top = GetCellTop(0, nullptr, QStringLiteral("FORMHEAD"));
    const int bottom = GetCellTop(0, nullptr, kFoot);
    const int x = std::max(p.x(), left);
    const int y = std::min(bottom, std::max(p.y(), top));
    if (move || up) {
        // The old line is invalidated before its coordinates are overwritten below, or its trace
        // would stay on the screen.
        InvalidateLogical(TrackLineRect());
        m_bTrackLineShown = 0;
    }
    if (down || move) {
        m_nLastTrackX = x;
        m_nLastTrackY = y;
        m_bTrackLineShown = 1;
        InvalidateLogical(TrackLineRect());
    }
    if (!up)
        return;
    if (m_strDragName == QLatin1String("TEXTH")) {
        const int target = std::clamp(m_nDragColumn - 1, 0, columns - 1);
        const int c = std::max(1, GetCharUnit(kText, false));
        if (x != m_dragStart.x() && target < columns) {
            // The dragged distance is added in pixels and the sum cut to whole characters: c = 8,
            // width 10 and 20 pixels to the right give 100 / 8 = 12. A drag far to the left ends
            // at width 0.
            m_columnWidths[target] = std::max(0, x + c * m_columnWidths[target] - m_dragStart.x()) / c;
            UpdateScrollSizes(true);
        }
    } else if (m_strDragName == QLatin1String("TEXTV") && y != m_dragStart.y()) {
        // The rows share one spacing, so dragging a single border changes the gap of the whole
        // grid, and through PageRow that of the printed page too.
        const int g0 = GetLineSpacing(false);
        int gap = g0 + (y - m_dragStart.y());
        if (gap <= 2)
            gap = 3;
        m_printFormat.PageRow = int(gap / m_fScreenSpacingScale);
        // Converting to PageRow and back cuts fractions twice and can end below 3; the smallest
        // gap is then converted directly.
        if (GetLineSpacing(false) < 3)
            m_printFormat.PageRow = int(3 / m_fScreenSpacingScale);
        // Each step lowers the spacing, so both loops end.
        while (m_printFormat.PageRow > 0 && GetLineSpacing(false) > 2 && GetRowsPerPage(false) <= 0)
            --m_printFormat.PageRow;
        while (m_printFormat.PageRow > 0 && GetLineSpacing(true) > 2 && GetRowsPerPage(true) <= 0)
            --m_printFormat.PageRow;
        if (GetLineSpacing(false) != g0) {
            // A new pitch changes the number of rows per page. The range is set first, the view
            // then goes to the top, and the second call repaints from there.
            UpdateScrollSizes(true);
            OnVScroll(SB_TOP, 0);
            UpdateScrollSizes(true);
        }
    }
    m_strDragName.clear();
}

// position counts for the two thumb codes; the others start from the first row shown. The result
// stays between 0 and the last full page: with 50 rows and 20 per page, a page down from 25 gives
// 45, cut to 30.
void CVkFormView::OnVScroll(int code, int position)
{
    const int n = GetRowsPerPage(false);
    if (n <= 0)
        return;
    const int p = std::max(1, n);
    const int current = GetFirstVisibleRow();
    int to = code == SB_THUMBPOSITION || code == SB_THUMBTRACK ? position : current;
    switch (code) {
    case SB_LINEUP: to -= 1; break;
    case SB_LINEDOWN: to += 1; break;
    case SB_PAGEUP: to -= p; break;
    case SB_PAGEDOWN: to += p; break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = m_nTextRows - p; break;
    default: break;
    }
    to = std::max(0, to);
    to = p < m_nTextRows ? std::min(m_nTextRows - p, to) : 0;
    if (to == current)
        return;
    QScrollBar* bar = verticalScrollBar();
    // QScrollBar cuts a value above its maximum, so a range that lags behind the row count is
    // raised first.
    if (bar->maximum() < to)
        bar->setMaximum(m_nTextRows - p);
    bar->setValue(to);
}

// One row per call, however large delta is; a delta of zero counts as down.
void CVkFormView::OnMouseWheel(int delta)
{
    OnVScroll(delta <= 0 ? SB_LINEDOWN : SB_LINEUP, 0);
}

QCursor CVkFormView::GridCursor(int id)
{
    // The resize and header cursors, drawn: black shapes with a white outline.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    // The hot spot is the pixel whose position the mouse reports: the centre for the two resize
    // arrows, the arrow's tip for the three header cursors below.
    QPoint hot(16, 16);
    const auto arrowPair = [&p](bool across) {
        // A two-headed arrow across a double bar.
        QPolygon arrow;
        if (across)
            arrow << QPoint(3, 16) << QPoint(9, 10) << QPoint(9, 14) << QPoint(23, 14) << QPoint(23, 10)
                  << QPoint(29, 16) << QPoint(23, 22) << QPoint(23, 18) << QPoint(9, 18) << QPoint(9, 22);
        else
            arrow << QPoint(16, 3) << QPoint(22, 9) << QPoint(18, 9) << QPoint(18, 23) << QPoint(22, 23)
                  << QPoint(16, 29) << QPoint(10, 23) << QPoint(14, 23) << QPoint(14, 9) << QPoint(10, 9);
        p.drawPolygon(arrow);
        if (across) {
            p.drawRect(13, 6, 2, 20);
            p.drawRect(17, 6, 2, 20);
        } else {
            p.drawRect(6, 13, 20, 2);
            p.drawRect(6, 17, 20, 2);
        }
    };
    switch (id) {
    case 351:
        arrowPair(true);
        break;
    case 350:
        arrowPair(false);
        break;
    case 352:
        p.drawPolygon(QPolygon({QPoint(4, 12), QPoint(18, 12), QPoint(18, 6), QPoint(28, 16), QPoint(18, 26),
                                QPoint(18, 20), QPoint(4, 20)}));
        hot = QPoint(28, 16);
        break;
    case 353:
        p.drawPolygon(QPolygon({QPoint(12, 4), QPoint(20, 4), QPoint(20, 18), QPoint(26, 18), QPoint(16, 28),
                                QPoint(6, 18), QPoint(12, 18)}));
        hot = QPoint(16, 28);
        break;
    case 354:
        p.drawPolygon(QPolygon({QPoint(4, 8), QPoint(8, 4), QPoint(20, 16), QPoint(22, 10), QPoint(26, 26),
                                QPoint(10, 22), QPoint(16, 20)}));
        hot = QPoint(26, 26);
        break;
    default:
        return QCursor(Qt::ArrowCursor);
    }
    // The painter has to let go of the pixmap before the cursor is made from it.
    p.end();
    return QCursor(pixmap, hot.x(), hot.y());
}
