// What lies under a point of a report pane, and where the navigation keys lead.
#include "reportedit/VkbbView.h"

#include "reportedit/VkbbDoc.h"

#include <algorithm>

// Returns 11 over the current cell, 10 over another place in the cell area and 0 elsewhere. While
// the mouse is tracked, a point outside still fills in the cell, though the result is 0. An index
// may be -1 before the first cell or equal to the count past the last, even with 10, so callers
// must check the range.
int CVkbbView::HitTestCell(QPoint point, CVkbbPair& cell, QRect* rect, int* cursor) const
{
    cell = CVkbbPair(-1, -1);
    if (IsEmptyReport())
        return 0;
    const CVkbbData& d = m_pDocument->bbData;
    const QRect area = GetCellAreaRect();
    const bool inside = area.contains(point);
    if (!inside && !m_bTracking)
        return 0;
    const QPoint origin = GetCellOrigin(m_nFirstCol, m_nFirstRow);
    if (point.x() >= area.left()) {
        int c = m_nFirstCol, left = origin.x();
        // The pixel on a boundary belongs to the next column, and hidden ones are passed over:
        // with widths 50, 0 and 80 starting at 40, x 90 goes past the first two and gives the
        // third.
        while (c < d.nColNum && point.x() >= left + ColumnPixels(c))
            left += ColumnPixels(c++);
        cell.first = c;
    }
    if (point.y() >= area.top()) {
        int r = m_nFirstRow, top = origin.y();
        while (r < d.nRowNum && point.y() >= top + RowPixels(r))
            top += RowPixels(r++);
        cell.second = r;
    }
    if (rect)
        *rect = GetCellRect(cell.first, cell.second);
    if (!inside)
        return 0;
    if (cell == d.ptCur) {
        if (cursor)
            *cursor = kCursorIBeam;
        return 11;
    }
    if (cursor)
        *cursor = kCursorSelect;
    return 10;
}

// Returns 1 to select, 2 to drag a boundary, 3 to pull a hidden column or row open, and 0 for
// none. An index of -1 means the whole of that direction, so the corner gives -1 for both. For 2
// and 3 the tracker holds the boundary and grabOffset the pointer's distance from it, from -3 to
// 2.
int CVkbbView::HitTestHeader(QPoint point, CVkbbPair& cell, QPoint& tracker, int& grabOffset, int* cursor) const
{
    tracker = QPoint(0, 0);
    grabOffset = 0;
    cell = CVkbbPair(-1, -1);
    if (IsEmptyReport())
        return 0;
    const CVkbbData& d = m_pDocument->bbData;
    const QPoint s = GetScrollPosition();
    const QSize band = GetHeaderSize();
    const int clientWidth = viewport()->width(), clientHeight = viewport()->height();
    const auto set = [cursor](int id) {
        if (cursor)
            *cursor = id;
    };
    // The bands stay put on the screen, so in report coordinates they move along with the scroll
    // position.
    const QRect corner(s, band);
    const QRect letters(s.x() + band.width(), s.y(), clientWidth - band.width(), band.height());
    const QRect numbers(s.x(), s.y() + band.height(), band.width(), clientHeight - band.height());
    if (corner.contains(point)) {
        set(kCursorSelect);
        return 1;
    }
    if (letters.contains(point)) {
        const int x = point.x();
        int left = GetCellOrigin(m_nFirstCol, -1).x();
        for (int c = m_nFirstCol; c < d.nColNum; ++c) {
            const int right = left + ColumnPixels(c);
            if (x >= left && x < right - 3) {
                cell = CVkbbPair(c, -1);
                set(kCursorSelect);
                return 1;
            }
            // For a column from 40 to 100, x 40 to 96 selects it and 97 to 102 takes hold of its
            // right boundary.
            if (x >= right - 3 && x < right + 3) {
                tracker = QPoint(right, 0);
                grabOffset = x - right;
                // With a hidden column behind the boundary its two sides differ: from 97 to 99 the
                // visible column is resized, from 100 to 102 the hidden one is opened.
                if (c + 1 < d.nColNum && ColumnPixels(c + 1) == 0 && x >= right) {
                    cell = CVkbbPair(c + 1, -1);
                    set(kCursorRevealColumn);
                    return 3;
                }
                cell = CVkbbPair(c, -1);
                set(kCursorColumnBoundary);
                return 2;
            }
            left = right;
        }
        return 0;
    }
    // The same rules as for the letters, turned to rows: three pixels on each side of the lower
    // edge, the lower side opening a hidden row.
    if (numbers.contains(point)) {
        const int y = point.y();
        int top = GetCellOrigin(-1, m_nFirstRow).y();
        for (int r = m_nFirstRow; r < d.nRowNum; ++r) {
            const int bottom = top + RowPixels(r);
            if (y >= top && y < bottom - 3) {
                cell = CVkbbPair(-1, r);
                set(kCursorSelect);
                return 1;
            }
            if (y >= bottom - 3 && y < bottom + 3) {
                tracker = QPoint(0, bottom);
                grabOffset = y - bottom;
                if (r + 1 < d.nRowNum && RowPixels(r + 1) == 0 && y >= bottom) {
                    cell = CVkbbPair(-1, r + 1);
                    set(kCursorRevealRow);
                    return 3;
                }
                cell = CVkbbPair(-1, r);
                set(kCursorRowBoundary);
                return 2;
            }
            top = bottom;
        }
    }
    return 0;
}

namespace {

// The next index with a positive size forwards or backwards from `at`, or with `far` the
// last (first) such index; -1 when there is none.
template <class Size>
int NextShown(int at, int count, bool forwards, bool far, Size size)
{
    // The search starts from the far end and does not look at the current index, so it may return
    // that very index; the callers take this as no move.
    if (far) {
        if (forwards) {
            for (int i = count - 1; i >= 0; --i)
                if (size(i) > 0)
                    return i;
        } else {
            for (int i = 0; i < count; ++i)
                if (size(i) > 0)
                    return i;
        }
        return -1;
    }
    // Hidden entries are stepped over: with sizes 20, 0 and 20, going forwards from 0 gives 2.
    for (int i = forwards ? at + 1 : at - 1; i >= 0 && i < count; i += forwards ? 1 : -1)
        if (size(i) > 0)
            return i;
    return -1;
}

} // namespace

// Return and Enter lead down like the Down key. The cell is changed only when true is returned,
// and then only its row.
bool CVkbbView::NextRow(int key, CVkbbPair& cell, bool ctrl) const
{
    if (IsEmptyReport())
        return false;
    const bool forwards = key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!forwards && key != Qt::Key_Up)
        return false;
    const int row = NextShown(cell.second, m_pDocument->bbData.nRowNum, forwards, ctrl,
                              [this](int r) { return RowPixels(r); });
    if (row < 0 || row == cell.second)
        return false;
    cell.second = row;
    return true;
}

// The counterpart for columns, where Tab leads right like the Right key.
bool CVkbbView::NextColumn(int key, CVkbbPair& cell, bool ctrl) const
{
    if (IsEmptyReport())
        return false;
    const bool forwards = key == Qt::Key_Right || key == Qt::Key_Tab;
    if (!forwards && key != Qt::Key_Left)
        return false;
    const int column = NextShown(cell.first, m_pDocument->bbData.nColNum, forwards, ctrl,
                                 [this](int c) { return ColumnPixels(c); });
    if (column < 0 || column == cell.first)
        return false;
    cell.first = column;
    return true;
}

// Moves by about one pane height, measured in pixels because rows differ in height.
bool CVkbbView::PageRow(int key, CVkbbPair& cell) const
{
    if (IsEmptyReport())
        return false;
    const int last = m_pDocument->bbData.nRowNum - 1;
    const int height = GetCellAreaRect().height();
    const int top = GetCellOrigin(-1, cell.second).y();
    int row = cell.second;
    if (key == Qt::Key_PageDown) {
        if (m_nFirstRow >= last || cell.second >= last)
            return false;
        int bottom = top + RowPixels(row);
        while (row < last) {
            ++row;
            bottom += RowPixels(row);
            // Stops at the row whose lower edge reaches a full pane below the current row's top:
            // with rows of 20 and a pane of 100, row 0 leads to row 4.
            if (bottom >= top + height)
                break;
        }
    } else if (key == Qt::Key_PageUp) {
        if (m_nFirstRow <= 0 || cell.second <= 0)
            return false;
        // The row above is taken in any case, so a row taller than the pane cannot block the key.
        // More rows follow while they fit whole: with rows of 20 and a pane of 100, row 10 leads
        // to row 5.
        row = cell.second - 1;
        int rowTop = top - RowPixels(row);
        while (row > 0 && rowTop - RowPixels(row - 1) >= top - height) {
            --row;
            rowTop -= RowPixels(row);
        }
    } else {
        return false;
    }
    if (row == cell.second)
        return false;
    cell.second = row;
    return true;
}
