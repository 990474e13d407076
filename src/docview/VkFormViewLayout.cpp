// Layout geometry of the grid view: one arithmetic for the screen and the printer, and the
// hit test.
#include "docview/VkFormView.h"

#include "data/VkFontHelper.h"
#include "ui/VkPrintDraw.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

// QRect::right() is the last pixel inside; this is the first one past it, so x >= RightOf(rect)
// takes over exactly where rect.contains() ends.
int RightOf(const QRect& r)
{
    return r.left() + r.width();
}

int BottomOf(const QRect& r)
{
    return r.top() + r.height();
}

} // namespace

// Looks a font up by LOGFONT and vertical dpi and builds it on a miss. The next call may clear or
// grow m_fonts, so the reference must not be held across another FontFor.
CVkFormView::FontEntry& CVkFormView::FontFor(const LOGFONT& logFont, const QPaintDevice* device)
{
    const int dpi = device ? device->logicalDpiY() : 0;
    for (FontEntry& entry : m_fonts)
        if (entry.dpi == dpi && entry.logFont == logFont)
            return entry;
    // Emptied whole, not trimmed; the character units cached in the entries go too and are
    // measured again on demand.
    if (m_fonts.size() > 32)
        m_fonts.clear();
    FontEntry entry;
    entry.logFont = logFont;
    entry.dpi = dpi;
    entry.font = FontFromLogFont(logFont, device);
    m_fonts.push_back(entry);
    return m_fonts.back();
}

QFont CVkFormView::GetAreaFont(const QString& area, const CVkGridDC& dc)
{
    return FontFor(GetAreaLogFont(area, dc.printing), dc.device()).font;
}

// The width of the single letter T is cached in the font's entry; other text is measured at each
// call. A negative charUnit means not measured yet.
int CVkFormView::MeasureText(const QString& text, const QString& area, bool printing)
{
    // Measured with the screen's metrics also for the printer's (scaled) font, so that the
    // character unit keeps its proportion to the font height on paper.
    FontEntry& entry = FontFor(GetAreaLogFont(area, printing), viewport());
    const bool unit = text == QLatin1String("T");
    if (unit && entry.charUnit >= 0)
        return entry.charUnit;
    const int width = QFontMetrics(entry.font, viewport()).horizontalAdvance(text);
    if (unit)
        entry.charUnit = width;
    return width;
}

void CVkFormView::GetMargins(bool printing, int& left, int& top, int& right, int& bottom)
{
    if (!printing) {
        left = m_nMarginLeft;
        top = m_nMarginTop;
        right = m_nMarginRight;
        bottom = m_nMarginBottom;
        return;
    }
    // On paper the unprintable strip comes off first, so the margins count from the printable
    // area: a margin of 20 with 5 unprintable and a scale of 4 gives 60.
    left = int((m_printFormat.PageLeft - m_nUnprintableX) * m_fPrinterScaleX);
    top = int((m_printFormat.PageTop - m_nUnprintableY) * m_fPrinterScaleY);
    right = int((m_printFormat.PageRight - m_nUnprintableX) * m_fPrinterScaleX);
    bottom = int((m_printFormat.PageBottom - m_nUnprintableY) * m_fPrinterScaleY);
}

int CVkFormView::GetLineSpacing(bool printing)
{
    return int(m_printFormat.PageRow * (printing ? m_fPrinterScaleY : m_fScreenSpacingScale));
}

// The height of a page without its TEXT rows. It must count the same lines and gaps as GetRowY
// lays out, or rows and foot would not fit together. The two extra gaps stand above and below the
// topic: 2 head, 1 form head and 1 foot line make 6 gaps.
int CVkFormView::GetFixedHeight(bool printing)
{
    int l, t, r, b;
    GetMargins(printing, l, t, r, b);
    const int g = GetLineSpacing(printing);
    const int text = GetFontHeight(QStringLiteral("TEXT"), printing);
    return t + b + GetFontHeight(QStringLiteral("TOPIC"), printing)
        + m_nHeadLines * GetFontHeight(QStringLiteral("HEAD"), printing)
        + m_nFootLines * GetFontHeight(QStringLiteral("FOOT"), printing) + (m_nFormHeadRows + m_nFormFootRows) * text
        + g * (m_nFormHeadRows + m_nHeadLines + m_nFootLines + m_nFormFootRows + 2)
        + (printing ? int(m_printNoteLines.size()) * (GetFontHeight(QStringLiteral("FOOT"), true) + g) : 0);
}

// False means the area is no larger than a scroll bar in one direction. Both sizes are filled in
// even then, and UpdateScrollSizes uses them without looking at the result.
bool CVkFormView::GetTrueClientSize(QSize& size, QSize& scrollBars) const
{
    // The client size with no scroll bar shown, and the room the bars take.
    size = contentsRect().size();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    scrollBars = QSize(extent, extent);
    return size.width() > extent && size.height() > extent;
}

// On the screen the width is the whole grid's and may exceed the window, while the height is the
// visible one. GetTextWidth asks GetColumnX for TEXT, which does not call back here, so the two
// cannot recurse.
QSize CVkFormView::GetPageSize(bool printing)
{
    if (printing)
        return QSize(int((m_printFormat.PageWidth - 2 * m_nUnprintableX) * m_fPrinterScaleX),
                     int((m_printFormat.PageLength - 2 * m_nUnprintableY) * m_fPrinterScaleY));
    QSize client, bars;
    if (!GetTrueClientSize(client, bars))
        return QSize(0, 0);
    const int width = m_nMarginLeft + GetTextWidth(false) + m_nMarginRight;
    int height = client.height();
    // The same test decides in UpdateScrollSizes whether the horizontal bar is shown; if they
    // differed, rows would be counted into the bar's room.
    if (width > client.width() - bars.width())
        height -= bars.height();
    return QSize(width, height);
}

// Whole rows that fit between the fixed parts: 600 pixels less 150 fixed at a pitch of 20 give 22.
// Zero means no usable layout, and HitTest, OnKeyDown and OnVScroll then give up.
int CVkFormView::GetRowsPerPage(bool printing)
{
    const int pitch = GetFontHeight(QStringLiteral("TEXT"), printing) + GetLineSpacing(printing);
    if (pitch <= 0)
        return 0;
    const int n = (GetPageSize(printing).height() - GetFixedHeight(printing)) / pitch;
    return n < 1 ? 0 : n;
}

// The x of a column's text, before horizontal scrolling. A TEXT column equal to the column count
// gives the grid's right end. In HEAD and FOOT lines, without byIndex, column is itself a position
// in thousandths.
int CVkFormView::GetColumnX(int column, bool printing, const QString& areaName, int row, bool byIndex)
{
    const QString area = NormalArea(areaName);
    int L, T, R, B;
    GetMargins(printing, L, T, R, B);
    const int c = std::max(1, GetCharUnit(area, printing));
    if (area == QLatin1String("TEXT")) {
        const int count = int(m_columnWidths.size());
        const int last = std::clamp(column, 0, count);
        if (!printing) {
            QSize client, bars;
            if (!GetTrueClientSize(client, bars))
                return 0;
            const int W = client.width() - bars.width();
            int used = c;
            for (int w : m_columnWidths)
                used += c * (w + 1);
            // Spare window width is shared equally and the division's rest goes to the right end.
            // With c = 8, widths 10, 5 and 20, no margins and W = 412, used is 312, extra 100 and
            // q 33: the columns start at 8, 129 and 210, and the end falls on 411 + 1 = 412.
            const int extra = std::max(0, W - R - L - used);
            const int q = count > 0 ? extra / count : 0;
            int x = L + c;
            for (int k = 0; k < last; ++k)
                x += c * (m_columnWidths[k] + 1) + q;
            if (last == count)
                x += extra - count * q;
            return x;
        }
        const int paper = int(m_printFormat.PageWidth * m_fPrinterScaleX);
        // The right end comes from the paper and not from the sum of the steps, so the rounding in
        // the loop below cannot shift it.
        if (last == count)
            return paper - R;
        const int P = paper - R - L;
        int units = 1;
        for (int w : m_columnWidths)
            units += w + 1;
        // A column's proportional share of P is cut to whole character units; what is cut off is
        // carried along and paid back as one more unit once it exceeds c. With c = 10, P = 1000
        // and widths 13, 13 and 6, units is 36 and the first two shares are 388.9 each: the steps
        // are 380, then 390, with 7.8 still carried.
        int x = L + c;
        double remainder = 0;
        for (int k = 0; k < last; ++k) {
            const double a = double(m_columnWidths[k] + 1) * P / units;
            int step = c * int(a / c);
            remainder += a - step;
            if (remainder > c) {
                remainder -= c;
                step += c;
            }
            x += step;
        }
        return x;
    }
    if (area == QLatin1String("HEAD") || area == QLatin1String("FOOT")) {
        const int position = byIndex ? GetLineItem(area, row, column).x() : column;
        // Items stand at thousandths of the width between the margins: position 250 on a page 1040
        // wide with margins of 20 gives 20 + 250 = 270.
        const int usable = GetPageSize(printing).width();
        return L + int(double(usable - R - L) * position / 1000);
    }
    return 0;
}

// The rule left of a column, about half a character unit before its text, so the spare unit
// between two columns is split around the rule. With c = 8 it lies 3 pixels left of GetColumnX.
int CVkFormView::GetColumnLeft(int column, bool printing, const QString& area, int row)
{
    const int c = GetCharUnit(NormalArea(area), printing);
    return GetColumnX(column, printing, area, row, true) - (c - 1) / 2;
}

int CVkFormView::GetViewportTop(const CVkGridDC* dc) const
{
    return dc ? dc->firstRow : verticalScrollBar()->value();
}

int CVkFormView::GetFirstVisibleRow() const
{
    return verticalScrollBar()->value();
}

// The y of a line's text. The blocks are stacked as topic, head, form head, TEXT rows, form foot,
// foot and note. TEXT rows count from the first one shown: row 12 with f = 10 stands two pitches
// below the first.
int CVkFormView::GetRowY(int row, const CVkGridDC* dc, const QString& area)
{
    const bool printing = dc && dc->printing;
    const int f = GetViewportTop(dc);
    int L, T, R, B;
    GetMargins(printing, L, T, R, B);
    // The y origin moves with the scroll position, by one unit per scrolled row. HitTest and
    // TrackResize therefore add GetFirstVisibleRow() to the mouse's y, and other code comparing
    // with these values must do the same.
    const int O = T + f;
    const int g = GetLineSpacing(printing);
    const int topic = GetFontHeight(QStringLiteral("TOPIC"), printing);
    const int head = GetFontHeight(QStringLiteral("HEAD"), printing);
    const int text = GetFontHeight(QStringLiteral("TEXT"), printing);
    if (area == QLatin1String("TOPIC"))
        return O + g;
    const int headStart = O + topic + 2 * g;
    if (area == QLatin1String("HEAD"))
        return headStart + row * (head + g);
    const int formHeadStart = headStart + m_nHeadLines * (head + g);
    if (area == QLatin1String("FORMHEAD"))
        return formHeadStart + row * (text + g);
    const int textStart = formHeadStart + m_nFormHeadRows * (text + g);
    if (area == QLatin1String("TEXT"))
        return textStart + (row - f) * (text + g);
    // The form foot follows a full page of rows whether or not so many exist, so the lines below
    // stay put when the table is short.
    const int formFootStart = textStart + GetRowsPerPage(printing) * (text + g);
    if (area == QLatin1String("FORMFOOT"))
        return formFootStart + row * (text + g);
    if (area == QLatin1String("FOOT") || area == QLatin1String("TAIL"))
        return formFootStart + m_nFormFootRows * (text + g)
            + row * (GetFontHeight(QStringLiteral("FOOT"), printing) + g);
    // The table's note follows the FOOT lines in the FOOT font (the printed page only).
    if (area == QLatin1String("NOTE"))
        return formFootStart + m_nFormFootRows * (text + g)
            + (m_nFootLines + row) * (GetFontHeight(QStringLiteral("FOOT"), printing) + g);
    return 0;
}

// The rule above a line, half the gap over its text with an odd pixel going upwards: a gap of 5
// puts it 3 pixels higher.
int CVkFormView::GetCellTop(int row, const CVkGridDC* dc, const QString& area)
{
    const int g = GetLineSpacing(dc && dc->printing);
    return GetRowY(row, dc, area) - (g + 1) / 2;
}

// For grid areas this is the distance to the next column less the spare character unit, so on the
// screen it includes the share of spare width that GetColumnX hands out.
int CVkFormView::GetItemWidth(int column, bool printing, const QString& areaName, int row)
{
    const QString area = NormalArea(areaName);
    const int c = GetCharUnit(area, printing);
    if (area == QLatin1String("HEAD") || area == QLatin1String("FOOT"))
        return c * GetLineItem(area, row, column).y();
    return GetColumnX(column + 1, printing, QStringLiteral("TEXT"), row, true)
        - GetColumnX(column, printing, QStringLiteral("TEXT"), row, true) - c;
}

int CVkFormView::GetTextWidth(bool printing)
{
    int L, T, R, B;
    GetMargins(printing, L, T, R, B);
    return GetColumnX(int(m_columnWidths.size()), printing, QStringLiteral("TEXT"), 0, true) - L;
}

// The inside of a cell in grid coordinates. With w = 4 a rule at 100 covers 98 to 102, so left
// becomes 100 + 4 - 2 = 102.
QRect CVkFormView::GetCellRect(int row, int column, const QString& area, const CVkGridDC* dc)
{
    const bool printing = dc && dc->printing;
    const int c = GetCharUnit(NormalArea(area), printing);
    // The cell lies inside the rules DrawGrid paints around it: a rule of width w at p covers
    // p - w/2 .. p - w/2 + w, the frame is three rules wide. On the screen w is one pixel; on
    // a printer it is a quarter millimetre of device pixels, which a cell's fill must not cover.
    const int w = dc ? PixelsPerQuarterMm(dc->device()) : 1;
    const int frame = 3 * w;
    const int columnLeft = GetColumnLeft(column, printing, area, row);
    const int left = columnLeft + w - w / 2;
    int right = columnLeft + GetItemWidth(column, printing, area, row) + c - w / 2;
    const int cellTop = GetCellTop(row, dc, area);
    const int nextTop = GetCellTop(row + 1, dc, area);
    int top = cellTop + w - w / 2;
    int bottom = nextTop - w / 2;
    const bool grid = area == QLatin1String("TEXT") || area == QLatin1String("FORMHEAD")
        || area == QLatin1String("FORMFOOT");
    const int footTop = GetCellTop(0, dc, QStringLiteral("FOOT"));
    // At the outer edge the frame replaces the thin rule, so the cell ends earlier: with w = 4 the
    // last column stops 5 pixels before its border instead of 2. With w = 1 both limits are equal.
    if (grid && column == int(m_columnWidths.size()) - 1)
        right = std::min(right, GetColumnLeft(column + 1, printing, QStringLiteral("TEXT"), 0) + 1 - frame / 2);
    // Compared by position and not by row number, because the line above the foot is a form foot
    // line if there are any, otherwise the page's last TEXT row.
    if (grid && nextTop == footTop)
        bottom = std::min(bottom, footTop + 1 - frame / 2);
    // The frame's top rule lies at the form head's top less w, its bottom rule at the foot's top plus one.
    if (area == QLatin1String("HEAD") && row == m_nHeadLines - 1)
        bottom = nextTop - w - frame / 2;
    if ((area == QLatin1String("FOOT") || area == QLatin1String("TAIL")) && row == 0)
        top = cellTop + 1 - frame / 2 + frame;
    return WinRect(left, top, right, bottom);
}

// The block from rule to rule spanned by the anchor and the current cell, in whichever order they
// lie, cut to the rows on the page. It is empty unless both ends are in TEXT, and also when the
// block is scrolled out of sight.
QRect CVkFormView::GetSelectionRect(int anchorRow, int row, int anchorColumn, int column, int, int,
                                    const QString& anchorArea, const QString& area)
{
    if (anchorArea != QLatin1String("TEXT") || area != QLatin1String("TEXT"))
        return QRect();
    const QString text = QStringLiteral("TEXT");
    const int r1 = std::min(anchorRow, row), r2 = std::max(anchorRow, row);
    const int c1 = std::min(anchorColumn, column), c2 = std::max(anchorColumn, column);
    const QRect block = WinRect(GetColumnLeft(c1, false, text, 0), GetCellTop(r1, nullptr, text),
                                GetColumnLeft(c2 + 1, false, text, 0), GetCellTop(r2 + 1, nullptr, text));
    const int f = GetFirstVisibleRow();
    const QRect shown = WinRect(GetColumnLeft(0, false, text, 0), GetCellTop(f, nullptr, text),
                                GetColumnLeft(int(m_columnWidths.size()), false, text, 0),
                                GetCellTop(f + GetRowsPerPage(false), nullptr, text));
    return block.intersected(shown);
}

// The vertical range counts rows: 50 rows with 20 per page give 0 to 30, which puts the last row
// at the page's end. The horizontal range counts pixels.
void CVkFormView::UpdateScrollSizes(bool repaint)
{
    const int p = std::max(GetRowsPerPage(false), 1);
    const QSize page = GetPageSize(false);
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, m_nTextRows - p));
    vertical->setPageStep(p);
    vertical->setSingleStep(1);
    QSize client, bars;
    GetTrueClientSize(client, bars);
    const int width = client.width() - bars.width();
    const bool across = page.width() > width;
    setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, page.width() - viewport()->width()));
    horizontal->setPageStep(std::max(1, width / 4));
    horizontal->setSingleStep(std::max(1, width * 3 / 4));
    if (repaint)
        viewport()->update();
}

// Names what lies under a viewport point. Inside a cell that is the area; a suffix H means a
// border between columns or the right end, L the strip left of the first column, V the border
// above a row. OUTCLIENT may leave row and column untouched, so callers must initialise them.
void CVkFormView::HitTest(QPoint point, int& row, int& column, QString& name)
{
    name = QStringLiteral("OUTCLIENT");
    const int n = GetRowsPerPage(false);
    if (n <= 0)
        return;
    const int x = point.x() + horizontalScrollBar()->value();
    const int f = GetFirstVisibleRow();
    const int y = point.y() + f;
    const QString head = QStringLiteral("HEAD"), foot = QStringLiteral("FOOT");
    if (y < GetCellTop(0, nullptr, head) || y >= GetCellTop(m_nFootLines, nullptr, foot))
        return;

    const auto lineItems = [&](const QString& area, int lines) {
        for (int r = 0; r < lines; ++r) {
            if (y >= GetCellTop(r + 1, nullptr, area))
                continue;
            for (int i = 0; i < GetItemCount(r, area); ++i) {
                if (GetCellRect(r, i, area).contains(x, y)) {
                    row = r;
                    column = i;
                    name = area;
                    return;
                }
            }
        }
    };
    if (y < GetCellTop(0, nullptr, QStringLiteral("FORMHEAD"))) {
        lineItems(head, m_nHeadLines);
        return;
    }
    if (y >= GetCellTop(0, nullptr, foot)) {
        lineItems(foot, m_nFootLines);
        return;
    }

    // first belongs to the band and last does not. The bands are walked from the top, so the first
    // line whose lower edge lies below y holds the point.
    struct Band {
        QString area;
        int first, last;
    };
    // The TEXT band reaches over the empty ruled lines below the last row too.
    const Band bands[] = {{QStringLiteral("FORMHEAD"), 0, m_nFormHeadRows},
                          {QStringLiteral("TEXT"), f, f + n},
                          {QStringLiteral("FORMFOOT"), 0, m_nFormFootRows}};
    const int columns = int(m_columnWidths.size());
    for (const Band& band : bands) {
        for (int r = band.first; r < band.last; ++r) {
            if (y >= GetCellTop(r + 1, nullptr, band.area))
                continue;
            const bool below = band.area == kText && r >= m_nTextRows;
            for (int i = 0; i < columns; ++i) {
                const QRect rect = GetCellRect(r, i, band.area);
                if (rect.contains(x, y)) {
                    row = r;
                    column = i;
                    name = below ? kBelowLastRow : band.area;
                    return;
                }
                // Beside and between the empty lines there is no row to select, no border to drag.
                if (below)
                    continue;
                // The test is the same for each column, so a row border is found at the first one
                // and comes with column 0.
                const bool above = y < rect.top();
                if (band.area == QLatin1String("FORMFOOT") && r == 0 && above) {
                    name = QStringLiteral("OUTCLIENT");
                    return;
                }
                if (x < rect.left()) {
                    row = r;
                    column = i;
                    // The border carries the number of the column on its right, and TrackResize
                    // resizes the one before it. The grid's right end therefore reports one column
                    // past the last.
                    name = band.area + (i > 0 ? QStringLiteral("H") : QStringLiteral("L"));
                    return;
                }
                if (i == columns - 1 && x >= RightOf(rect)) {
                    row = r;
                    column = columns;
                    name = band.area + QStringLiteral("H");
                    return;
                }
                if (above) {
                    row = r;
                    column = i;
                    name = band.area + QStringLiteral("V");
                    return;
                }
                if (band.area == QLatin1String("FORMFOOT") && r >= m_nFormFootRows - 1 && y >= BottomOf(rect)) {
                    row = r + 1;
                    column = i;
                    name = QStringLiteral("FORMFOOTV");
                    return;
                }
            }
            // Reached for an empty line missed by its cells, and for a grid without columns.
            row = r;
            column = columns;
            name = below ? QStringLiteral("OUTCLIENT") : band.area;
            return;
        }
    }
    name = QStringLiteral("OUTCLIENT");
}

// Within one cell the carets decide: equal carets mean nothing is selected. Across cells it is the
// rectangle between the anchor and the current cell, both ends included.
bool CVkFormView::IsInSelection(int row, int column, const QString& name) const
{
    const bool sameCell = m_nAnchorRow == m_nRow && m_nAnchorColumn == m_nColumn && m_strAnchorArea == m_strArea;
    if (sameCell)
        return m_nAnchorCaret != m_nCaret && row == m_nRow && column == m_nColumn && name == m_strArea;
    if (name != m_strArea)
        return false;
    return row >= std::min(m_nAnchorRow, m_nRow) && row <= std::max(m_nAnchorRow, m_nRow)
        && column >= std::min(m_nAnchorColumn, m_nColumn) && column <= std::max(m_nAnchorColumn, m_nColumn);
}

// Over the selection the arrow stays. The ids from 350 up must match the cases in GridCursor; 1 is
// the text beam and 0 the arrow, which also serves the names not listed.
void CVkFormView::UpdateCursor(QPoint, int row, int column, const QString& name)
{
    int id = 0;
    if (!IsInSelection(row, column, name)) {
        if (name == QLatin1String("TEXTH"))
            id = 351;
        else if (name == QLatin1String("TEXTV"))
            id = 350;
        else if (name == QLatin1String("TEXTL"))
            id = 352;
        else if (name == QLatin1String("FORMHEAD"))
            id = 353;
        else if (name == QLatin1String("FORMHEADL"))
            id = 354;
        else if (name == QLatin1String("TEXT") || name == QLatin1String("HEAD") || name == QLatin1String("FOOT"))
            id = 1;
    }
    if (id == 1)
        viewport()->setCursor(Qt::IBeamCursor);
    else if (id == 0)
        viewport()->setCursor(Qt::ArrowCursor);
    else
        viewport()->setCursor(GridCursor(id));
}
