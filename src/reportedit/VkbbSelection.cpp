// The selection shared by the panes, and the alignment, spans and lines of what it covers.
#include "reportedit/VkbbDoc.h"

#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "platform/TextCodec.h"

#include <algorithm>

namespace {

// The per-cell lists may be shorter than the grid, so reads go through here and a missing entry
// counts as the default.
template <class T>
T ValueAt(const QList<T>& list, qsizetype index, T fallback)
{
    return index >= 0 && index < list.size() ? list[index] : fallback;
}

// Never shortens a list. Writers call it before they index, and must take references only
// afterwards, since appending may move the data.
template <class T>
void GrowTo(QList<T>& list, qsizetype size, T fill)
{
    while (list.size() < size)
        list.append(fill);
}

} // namespace

// ---- selection ---------------------------------------------------------------------------

CVkbbRect CVkbbDoc::NormalizedRange() const
{
    // The stored corners may be in any order, because the anchor stays in left and top while the
    // other corner can lie before it.
    const CVkbbRect& s = bbData.rectSel;
    return {std::min(s.left, s.right), std::min(s.top, s.bottom), std::max(s.left, s.right),
            std::max(s.top, s.bottom)};
}

// A row of -1 asks about a whole column, a column of -1 about a whole row, and both about the
// whole grid. These count as selected only if the range runs over the full other axis: with 5
// rows, top 0 and bottom 4. The ends are 64-bit so that adding 1 cannot overflow.
bool CVkbbDoc::RangeContains(const CVkbbRect& range, int column, int row) const
{
    const qint64 right = qint64(range.right) + 1, bottom = qint64(range.bottom) + 1;
    const bool columnInside = range.left <= column && column < right;
    const bool rowInside = range.top <= row && row < bottom;
    const bool allRows = range.top == 0 && bottom == bbData.nRowNum;
    const bool allColumns = range.left == 0 && right == bbData.nColNum;
    if (column >= 0 && row >= 0)
        return columnInside && rowInside;
    if (column >= 0)
        return row == -1 && columnInside && allRows;
    if (row >= 0)
        return column == -1 && rowInside && allColumns;
    return column == -1 && row == -1 && allRows && allColumns;
}

// Outside mode 2 no cell counts as selected, whatever the stored ranges hold. The extra ranges
// count as much as the current one.
bool CVkbbDoc::IsCellSelected(int column, int row) const
{
    if (bbData.nSelMode != 2)
        return false;
    for (const CVkbbRect& range : bbData.arArea)
        if (RangeContains(range, column, row))
            return true;
    return RangeContains(NormalizedRange(), column, row);
}

// Moves the corners into the grid without sorting them; on an empty grid they become 0. Extra
// ranges are left as they are, so loops over them must check bounds themselves.
void CVkbbDoc::ClampSelection()
{
    CVkbbRect& s = bbData.rectSel;
    const int lastColumn = std::max(0, bbData.nColNum - 1), lastRow = std::max(0, bbData.nRowNum - 1);
    s.left = std::clamp(s.left, 0, lastColumn);
    s.right = std::clamp(s.right, 0, lastColumn);
    s.top = std::clamp(s.top, 0, lastRow);
    s.bottom = std::clamp(s.bottom, 0, lastRow);
}

// Shift leaves everything alone, as it extends the current range. A plain click drops the extra
// ranges, and true is returned only if there were some to drop.
bool CVkbbDoc::AddExtraRange(int column, int row, bool shift, bool ctrl)
{
    CVkbbData& d = bbData;
    if (shift)
        return false;
    if (!ctrl) {
        const bool had = !d.arArea.isEmpty();
        d.arArea.clear();
        return had;
    }
    // The current range joins the extra ones before its anchor moves. Right and bottom keep their
    // old values here, so the new range is complete only once the other corner is set.
    d.arArea.append(NormalizedRange());
    d.nSelMode = 2;
    d.rectSel.left = column;
    d.rectSel.top = row;
    return false;
}

QString CVkbbDoc::GetSelectionSumExpression() const
{
    const CVkbbData& d = bbData;
    if (d.nSelMode == 0)
        return QString();
    // The current range goes last, so the terms follow the order in which the ranges were added,
    // row by row within a range. Cells holding 12, a word and 7 give "12+7".
    QList<CVkbbRect> ranges = d.arArea;
    ranges.append(NormalizedRange());
    QString expression;
    for (const CVkbbRect& range : ranges)
        for (int r = std::max(0, range.top); r <= range.bottom && r < d.nRowNum; ++r)
            for (int c = std::max(0, range.left); c <= range.right && c < d.nColNum; ++c) {
                QString text = GetCellLayer(d.GetCell(c, r), nLayer, false);
                if (TrimText(text, 3))
                    continue;
                // "-" and "." pass the number test but are no numbers to add.
                const bool digit = std::any_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isDigit(); });
                if (digit && IsValidNumber(text, 0, 0))
                    expression += text + u'+';
            }
    if (expression.endsWith(u'+'))
        expression.chop(1);
    return expression;
}

// ---- alignment and spans -------------------------------------------------------------------

void CVkbbDoc::GetSelectionAlignment(CVkbbPair& align, bool uniform[2], bool& several)
{
    align = CVkbbPair(0, 0);
    uniform[0] = uniform[1] = true;
    several = false;
    CVkbbData& d = bbData;
    if (d.nRowNum <= 0 || d.nColNum <= 0)
        return;
    if (d.nSelMode == 2 && !d.arArea.isEmpty())
        several = true;
    // For a lone cursor cell a span code clears the flag of its direction, since the alignment
    // then belongs to the span and not to this cell.
    if (d.nSelMode < 2) {
        align = ValueAt(d.arAlign, d.CellIndex(d.ptCur.first, d.ptCur.second), CVkbbPair(0, 0));
        if (align.first > 3)
            uniform[0] = false;
        if (align.second > 3)
            uniform[1] = false;
        return;
    }
    // The clamp changes the stored selection, which is why this method is not const. It must
    // precede the sample, whose index is taken straight from the corner.
    ClampSelection();
    align = ValueAt(d.arAlign, d.CellIndex(d.rectSel.left, d.rectSel.top), CVkbbPair(0, 0));
    QList<CVkbbRect> ranges = d.arArea;
    ranges.append(NormalizedRange());
    for (const CVkbbRect& range : ranges)
        for (int r = std::max(0, range.top); r <= range.bottom && r < d.nRowNum; ++r)
            for (int c = std::max(0, range.left); c <= range.right && c < d.nColNum; ++c) {
                const CVkbbPair cell = ValueAt(d.arAlign, d.CellIndex(c, r), CVkbbPair(0, 0));
                if (cell.first != align.first)
                    uniform[0] = false;
                if (cell.second != align.second)
                    uniform[1] = false;
                // Once both directions differ, further cells cannot change the result.
                if (!uniform[0] && !uniform[1])
                    return;
            }
}

bool CVkbbDoc::SetSelectionAlignment(int horizontal, int vertical, bool setH, bool setV)
{
    CVkbbData& d = bbData;
    if (d.nRowNum <= 0 || d.nColNum <= 0)
        return false;
    if (d.nSelMode < 2) {
        const int c = d.ptCur.first, r = d.ptCur.second;
        if (c < 0 || r < 0 || c >= d.nColNum || r >= d.nRowNum)
            return false;
        const CVkbbPair old = ValueAt(d.arAlign, d.CellIndex(c, r), CVkbbPair(0, 0));
        // One cell cannot hold a span, so the code is reduced to 0 to 3: 6 becomes 2, and the
        // added 4 turns -1 into 3.
        const auto plain = [](int code) { return ((code % 4) + 4) % 4; };
        const CVkbbPair pair(setH ? plain(horizontal) : old.first, setV ? plain(vertical) : old.second);
        if (pair == old)
            return false;
        // The span must be dissolved while the cell still has its old code. Once a plain code is
        // written, UnspanCell would see no span and leave the other cells pointing at it.
        UnspanCell(c, r, setH, setV);
        // UnspanCell returns before growing the list when there is no span, so the list is grown
        // here too.
        GrowTo(d.arAlign, qsizetype(d.nRowNum) * d.nColNum, CVkbbPair(0, 0));
        d.arAlign[d.CellIndex(c, r)] = pair;
        return true;
    }
    const CVkbbRect range = NormalizedRange();
    if (d.arArea.isEmpty()) {
        // Spans that reach beyond the range are dissolved first; writing alone would leave their
        // outer cells with codes of a broken span.
        ClearSpansIn(range, setH, setV);
        SetAlignRange(horizontal, vertical, range, setH, setV);
        return true;
    }
    // One span cannot cover several separate ranges, so span codes are refused before anything is
    // changed.
    if ((setH && horizontal >= 4) || (setV && vertical >= 4))
        return false;
    QList<CVkbbRect> ranges = d.arArea;
    ranges.append(range);
    for (const CVkbbRect& each : ranges) {
        ClearSpansIn(each, setH, setV);
        SetAlignRange(horizontal, vertical, each, setH, setV);
    }
    return true;
}

void CVkbbDoc::ClearSpansIn(const CVkbbRect& rect, bool setH, bool setV)
{
    const CVkbbData& d = bbData;
    for (int r = std::max(0, rect.top); r <= rect.bottom && r < d.nRowNum; ++r)
        for (int c = std::max(0, rect.left); c <= rect.right && c < d.nColNum; ++c) {
            // The code is read anew for each cell, because dissolving a span also clears cells
            // this loop has yet to reach, and these then need no second pass.
            const CVkbbPair align = ValueAt(d.arAlign, d.CellIndex(c, r), CVkbbPair(0, 0));
            if ((align.first > 3 && setH) || (align.second > 3 && setV))
                UnspanCell(c, r, setH, setV);
        }
}

void CVkbbDoc::UnspanCell(int column, int row, bool setH, bool setV)
{
    // Clears a whole span from whichever of its cells is given, relying on the bounds that
    // SetAlignRange stores in all of them. It does nothing if no span runs in a direction to be
    // set.
    CVkbbData& d = bbData;
    if (column < 0 || row < 0 || column >= d.nColNum || row >= d.nRowNum)
        return;
    const int index = d.CellIndex(column, row);
    const CVkbbPair align = ValueAt(d.arAlign, index, CVkbbPair(0, 0));
    const bool acrossColumns = align.first > 3, acrossRows = align.second > 3;
    if (!(setH && acrossColumns) && !(setV && acrossRows))
        return;
    // Every cell of the span rectangle, so that no cell keeps codes of a span that is gone.
    const CVkbbPair from = ValueAt(d.arSpanFrom, index, CVkbbPair(column, row));
    const CVkbbPair to = ValueAt(d.arSpanTo, index, CVkbbPair(column, row));
    int c0 = column, c1 = column, r0 = row, r1 = row;
    // Only directions with a span code use the stored bounds; the other stays at the cell itself.
    // A cell at column 2 with bounds 1 and 3 and no row span clears columns 1 to 3 of its own row.
    if (acrossColumns) {
        c0 = std::min(from.first, to.first);
        c1 = std::max(from.first, to.first);
    }
    if (acrossRows) {
        r0 = std::min(from.second, to.second);
        r1 = std::max(from.second, to.second);
    }
    // The cell itself is kept inside the rectangle whatever the bounds say, and the clamp keeps
    // the indexing below within the grid.
    c0 = std::clamp(std::min(c0, column), 0, d.nColNum - 1);
    c1 = std::clamp(std::max(c1, column), 0, d.nColNum - 1);
    r0 = std::clamp(std::min(r0, row), 0, d.nRowNum - 1);
    r1 = std::clamp(std::max(r1, row), 0, d.nRowNum - 1);
    const qsizetype cells = qsizetype(d.nRowNum) * d.nColNum;
    GrowTo(d.arAlign, cells, CVkbbPair(0, 0));
    GrowTo(d.arSpanFrom, cells, CVkbbPair(0, 0));
    GrowTo(d.arSpanTo, cells, CVkbbPair(0, 0));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const int i = d.CellIndex(c, r);
            // The directions are cleared apart: in a span over rows and columns with only setH,
            // the vertical codes and bounds stay. The alignment becomes 0, not the plain part of
            // the old code.
            if (setH && d.arAlign[i].first > 3) {
                d.arAlign[i].first = 0;
                d.arSpanFrom[i].first = d.arSpanTo[i].first = 0;
            }
            if (setV && d.arAlign[i].second > 3) {
                d.arAlign[i].second = 0;
                d.arSpanFrom[i].second = d.arSpanTo[i].second = 0;
            }
        }
}

void CVkbbDoc::SetAlignRange(int horizontal, int vertical, const CVkbbRect& rect, bool setH, bool setV)
{
    CVkbbData& d = bbData;
    const int c0 = std::max(0, rect.left), r0 = std::max(0, rect.top);
    const int c1 = std::min(rect.right, d.nColNum - 1), r1 = std::min(rect.bottom, d.nRowNum - 1);
    if (c0 > c1 || r0 > r1)
        return;
    const qsizetype cells = qsizetype(d.nRowNum) * d.nColNum;
    GrowTo(d.arAlign, cells, CVkbbPair(0, 0));
    GrowTo(d.arSpanFrom, cells, CVkbbPair(0, 0));
    GrowTo(d.arSpanTo, cells, CVkbbPair(0, 0));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const int i = d.CellIndex(c, r);
            if (setH) {
                // Codes from 4 up are spans, and each cell then stores the bounds of the
                // rectangle. Code 6 over columns 1 to 3 gives all three cells the code 6 with
                // bounds 1 and 3. Plain codes reset the bounds to 0.
                d.arAlign[i].first = horizontal;
                d.arSpanFrom[i].first = horizontal >= 4 ? rect.left : 0;
                d.arSpanTo[i].first = horizontal >= 4 ? rect.right : 0;
            }
            if (setV) {
                d.arAlign[i].second = vertical;
                d.arSpanFrom[i].second = vertical >= 4 ? rect.top : 0;
                d.arSpanTo[i].second = vertical >= 4 ? rect.bottom : 0;
            }
        }
}

// ---- lines and background ------------------------------------------------------------------

bool CVkbbDoc::GetSelectionLines(CVkbbLines& lines) const
{
    const CVkbbData& d = bbData;
    // Several ranges have no common frame, so false is returned and the caller's lines stay as
    // they were.
    if (d.nRowNum <= 0 || d.nColNum <= 0 || (d.nSelMode == 2 && !d.arArea.isEmpty()))
        return false;
    lines = CVkbbLines();
    std::fill(std::begin(lines.styleFlag), std::end(lines.styleFlag), true);
    std::fill(std::begin(lines.colorFlag), std::end(lines.colorFlag), true);
    lines.innerStyleFlag = lines.innerColorFlag = lines.backgroundFlag = true;
    const CVkbbRect rect = d.nSelMode == 2 ? NormalizedRange()
                                           : CVkbbRect{d.ptCur.first, d.ptCur.second, d.ptCur.first, d.ptCur.second};
    const int c0 = rect.left, r0 = rect.top, c1 = rect.right, r1 = rect.bottom;
    const CVkbbPair defaultStyle(1, 1);
    const CVkbbPair defaultColor(CVkbbData::kDefaultLineColor, CVkbbData::kDefaultLineColor);
    const auto style = [&](int c, int r) { return ValueAt(d.arLineStyle, d.PointIndex(c, r), defaultStyle); };
    const auto color = [&](int c, int r) { return ValueAt(d.arLineColor, d.PointIndex(c, r), defaultColor); };
    const auto back = [&](int c, int r) {
        return ValueAt(d.arBackColor, d.CellIndex(c, r), CVkbbData::kDefaultBackColor);
    };

    // A grid point holds the line going down from it (first) and the one going right (second). The
    // sides are 0 left, 1 top, 2 right, 3 bottom. The right side of column c1 is therefore the
    // left line of column c1 + 1, and the bottom of row r1 the top line of row r1 + 1.
    lines.style[0] = style(c0, r0).first;
    lines.style[1] = style(c0, r0).second;
    lines.style[2] = style(c1 + 1, r1).first;
    lines.style[3] = style(c1, r1 + 1).second;
    lines.color[0] = COLORREF(color(c0, r0).first);
    lines.color[1] = COLORREF(color(c0, r0).second);
    lines.color[2] = COLORREF(color(c1 + 1, r1).first);
    lines.color[3] = COLORREF(color(c1, r1 + 1).second);
    // The line between the first two rows, else between the first two columns: a range of
    // two rows or columns has inner lines as well.
    if (r1 > r0) {
        lines.innerStyle = style(c0, r0 + 1).second;
        lines.innerColor = COLORREF(color(c0, r0 + 1).second);
    } else if (c1 > c0) {
        lines.innerStyle = style(c0 + 1, r0).first;
        lines.innerColor = COLORREF(color(c0 + 1, r0).first);
    } else {
        // A single cell has no inner lines. With the flags off, SetSelectionLines would write none
        // either.
        lines.innerStyle = 1;
        lines.innerColor = 0xC0C0C0;
        lines.innerStyleFlag = lines.innerColorFlag = false;
    }
    lines.background = back(c0, r0);

    // Side 0 to 3 the frame, 4 the inner lines.
    const auto compare = [&lines](int style, int color, int side) {
        const int sampleStyle = side < 4 ? lines.style[side] : lines.innerStyle;
        const int sampleColor = int(side < 4 ? lines.color[side] : lines.innerColor);
        // The sample comes from one place on its side; a single other value there clears the flag,
        // and style and colour are judged apart.
        if (style != sampleStyle)
            (side < 4 ? lines.styleFlag[side] : lines.innerStyleFlag) = false;
        if (color != sampleColor)
            (side < 4 ? lines.colorFlag[side] : lines.innerColorFlag) = false;
    };
    // The loop runs one point past the range to reach the closing borders. For columns 2 to 3 the
    // vertical lines at points 2, 3 and 4 are left, inner and right. The last corner point starts
    // no line of the range.
    for (int r = r0; r <= r1 + 1; ++r)
        for (int c = c0; c <= c1 + 1; ++c) {
            if (c == c1 + 1 && r == r1 + 1)
                continue;
            const CVkbbPair s = style(c, r), k = color(c, r);
            // First values: the vertical lines going down; second: the horizontal ones.
            if (r <= r1)
                compare(s.first, k.first, c == c0 ? 0 : c == c1 + 1 ? 2 : 4);
            if (c <= c1) {
                compare(s.second, k.second, r == r0 ? 1 : r == r1 + 1 ? 3 : 4);
                if (r <= r1 && back(c, r) != lines.background)
                    lines.backgroundFlag = false;
            }
        }
    return true;
}

void CVkbbDoc::SetSelectionLines(const CVkbbLines& lines)
{
    CVkbbData& d = bbData;
    if (d.nRowNum <= 0 || d.nColNum <= 0 || (d.nSelMode == 2 && !d.arArea.isEmpty()))
        return;
    const CVkbbRect rect = d.nSelMode == 2 ? NormalizedRange()
                                           : CVkbbRect{d.ptCur.first, d.ptCur.second, d.ptCur.first, d.ptCur.second};
    const int c0 = std::max(0, rect.left), r0 = std::max(0, rect.top);
    const int c1 = std::min(rect.right, d.nColNum - 1), r1 = std::min(rect.bottom, d.nRowNum - 1);
    if (c0 > c1 || r0 > r1)
        return;
    // One extra row and column of points make the right and bottom borders of the last cells
    // addressable. All lists are grown before the loop takes references into them.
    const qsizetype points = qsizetype(d.nRowNum + 1) * (d.nColNum + 1);
    GrowTo(d.arLineStyle, points, CVkbbPair(1, 1));
    GrowTo(d.arLineColor, points,
           CVkbbPair(CVkbbData::kDefaultLineColor, CVkbbData::kDefaultLineColor));
    GrowTo(d.arBackColor, qsizetype(d.nRowNum) * d.nColNum, CVkbbData::kDefaultBackColor);
    const auto put = [&](std::int32_t& styleValue, std::int32_t& colorValue, int side) {
        if (side < 4) {
            // A flag that is off leaves the existing value, so mixed lines survive if the lines
            // from GetSelectionLines come back unedited.
            if (lines.styleFlag[side])
                styleValue = lines.style[side];
            if (lines.colorFlag[side])
                colorValue = std::int32_t(lines.color[side]);
        } else {
            if (lines.innerStyleFlag)
                styleValue = lines.innerStyle;
            if (lines.innerColorFlag)
                colorValue = std::int32_t(lines.innerColor);
        }
    };
    for (int r = r0; r <= r1 + 1; ++r)
        for (int c = c0; c <= c1 + 1; ++c) {
            if (c == c1 + 1 && r == r1 + 1)
                continue;
            CVkbbPair& s = d.arLineStyle[d.PointIndex(c, r)];
            CVkbbPair& k = d.arLineColor[d.PointIndex(c, r)];
            if (r <= r1)
                put(s.first, k.first, c == c0 ? 0 : c == c1 + 1 ? 2 : 4);
            if (c <= c1) {
                // Neighbouring cells share this point's line, so a new bottom border is at the
                // same time the top border of the row below.
                put(s.second, k.second, r == r0 ? 1 : r == r1 + 1 ? 3 : 4);
                if (r <= r1 && lines.backgroundFlag)
                    d.arBackColor[d.CellIndex(c, r)] = lines.background;
            }
        }
}

// ---- number formats --------------------------------------------------------------------------

namespace {

// The extra ranges come first, then the given range in mode 2 or else the cursor cell, so the
// result is never empty.
QList<CVkbbRect> SelectedRanges(const CVkbbData& d, const CVkbbRect& range)
{
    QList<CVkbbRect> ranges = d.arArea;
    ranges.append(d.nSelMode == 2 ? range : CVkbbRect{d.ptCur.first, d.ptCur.second, d.ptCur.first, d.ptCur.second});
    return ranges;
}

// One line of undo text, in the form that ApplyNumberFormatText reads back: column, row and the
// two format values.
QString FormatLine(int column, int row, CVkbbPair format)
{
    return QStringLiteral("%1 %2 %3 %4\n").arg(column).arg(row).arg(format.first).arg(format.second);
}

} // namespace

void CVkbbDoc::IsNumberFormatUniform(CVkbbPair& format, bool& uniform) const
{
    const CVkbbData& d = bbData;
    const CVkbbPair fallback(2, 2);
    // The cursor cell supplies the format the others are compared with, and the loop stops at the
    // first that differs.
    format = ValueAt(d.arNumFmt, qsizetype(d.ptCur.second) * d.nColNum + d.ptCur.first, fallback);
    uniform = true;
    for (const CVkbbRect& range : SelectedRanges(d, NormalizedRange()))
        for (int r = std::max(0, range.top); r <= range.bottom && r < d.nRowNum; ++r)
            for (int c = std::max(0, range.left); c <= range.right && c < d.nColNum; ++c)
                if (ValueAt(d.arNumFmt, d.CellIndex(c, r), fallback) != format) {
                    uniform = false;
                    return;
                }
}

// Returns the old formats of the changed cells as undo text. Without apply nothing is changed and
// the text is empty, just as when all cells have the format already.
QString CVkbbDoc::SetNumberFormat(int minimum, int maximum, bool apply)
{
    if (!apply)
        return QString();
    CVkbbData& d = bbData;
    const CVkbbPair format(minimum, maximum);
    QString undo;
    for (const CVkbbRect& range : SelectedRanges(d, NormalizedRange()))
        for (int r = std::max(0, range.top); r <= range.bottom && r < d.nRowNum; ++r)
            for (int c = std::max(0, range.left); c <= range.right && c < d.nColNum; ++c) {
                const int index = d.CellIndex(c, r);
                GrowTo(d.arNumFmt, qsizetype(index) + 1, CVkbbPair(2, 2));
                // This also handles overlapping ranges: on the second visit the cell already has
                // the new format, so its undo line is written once and holds the true old value.
                if (d.arNumFmt[index] == format)
                    continue;
                undo += FormatLine(c, r, d.arNumFmt[index]);
                d.arNumFmt[index] = format;
            }
    return undo;
}

// Applies such a text and returns the one that reverses it, so undo and redo can use the same
// method. If cell 3, 1 has the format 2 2, the line "3 1 0 4" sets 0 4 and returns "3 1 2 2". Only
// lines closed by a line feed are read.
QString CVkbbDoc::ApplyNumberFormatText(const QString& text)
{
    CVkbbData& d = bbData;
    QString inverse;
    qsizetype start = 0;
    for (qsizetype end = text.indexOf(u'\n'); end >= 0; start = end + 1, end = text.indexOf(u'\n', start)) {
        const QList<QStringView> fields =
            QStringView(text).mid(start, end - start).split(u' ', Qt::SkipEmptyParts);
        // Absent format fields keep the default 2, so "3 1 4" means the format 4 2.
        int values[4] = {0, 0, 2, 2};
        int read = 0;
        for (; read < 4 && read < fields.size(); ++read) {
            bool ok = false;
            values[read] = fields[read].toInt(&ok);
            if (!ok)
                break;
        }
        const int c = values[0], r = values[1];
        // Lines without a readable column and row, or naming a cell outside the grid, are skipped
        // and leave nothing in the returned text.
        if (read < 2 || c < 0 || r < 0 || c >= d.nColNum || r >= d.nRowNum)
            continue;
        const CVkbbPair format(values[2], values[3]);
        const int index = d.CellIndex(c, r);
        GrowTo(d.arNumFmt, qsizetype(index) + 1, CVkbbPair(2, 2));
        if (d.arNumFmt[index] == format)
            continue;
        inverse += FormatLine(c, r, d.arNumFmt[index]);
        d.arNumFmt[index] = format;
    }
    return inverse;
}

// ---- distributed alignment ------------------------------------------------------------------

int CVkbbDoc::InsertDistributionGaps(QString& text)
{
    // Puts a gap code where a distributed line may be stretched. Characters below 0x80 stay
    // together as words, while others stand alone. "ab cd中文" becomes ab, cd, 中, 文 with 3 gaps.
    // Codes do not touch this state, so a gap follows any code that stands between two characters.
    enum { None, Single, Double } previous = None;
    bool blankAfterSingle = false;
    int gaps = 0;
    QString out;
    // Enough for the worst case, in which every character gets the two characters of a gap code.
    out.reserve(text.size() * 3);
    const QString gap = QString(kEscChar) + u'I';
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar ch = text[i];
        if (ch == kEscChar) {
            // Codes stay as they are: ESC letter, ESC O/P/Q value FS, or a lone ESC.
            qsizetype end = i + 1;
            if (end < text.size()) {
                const QChar letter = text[end];
                ++end;
                if (letter == u'O' || letter == u'P' || letter == u'Q') {
                    const qsizetype fs = text.indexOf(kFsChar, end);
                    if (fs >= 0)
                        end = fs + 1;
                    else
                        end = i + 1;  // no FS: the ESC alone; the letter is text
                }
            }
            out += QStringView(text).mid(i, end - i);
            i = end;
            continue;
        }
        // Blanks are dropped, and several in a row count as one. They need remembering only after
        // a single character, since a double one is followed by a gap anyway.
        if (ch == u' ') {
            if (previous == Single)
                blankAfterSingle = true;
            ++i;
            continue;
        }
        // A surrogate pair is copied as one character, so that no gap can split it; it counts as
        // double.
        const qsizetype length = ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const bool single = ch.unicode() < 0x80;
        // No gap comes before the first character, nor after the last, so the count is one less
        // than the number of pieces.
        if (previous == Double || (previous == Single && (!single || blankAfterSingle))) {
            out += gap;
            ++gaps;
        }
        out += QStringView(text).mid(i, length);
        previous = single ? Single : Double;
        blankAfterSingle = false;
        i += length;
    }
    // The text is replaced even when no gap was added, because blanks may have been removed.
    text = out;
    return gaps;
}
