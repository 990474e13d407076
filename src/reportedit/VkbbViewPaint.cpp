// Painting of a report pane and of printed cell blocks: headers, cells, borders and the
// marked-up cell texts. Rectangles here are QRects; "right" and "bottom" in the comments are
// the exclusive edges (x + width, y + height).
#include "reportedit/VkbbView.h"

#include "data/CodeText.h"
#include "data/NumberText.h"
#include "data/VkFontHelper.h"
#include "platform/TextCodec.h"
#include "reportedit/VkbbDoc.h"
#include "ui/TextFit.h"
#include "ui/VkPrintDraw.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// QRect::right() is one less: for x 10 and width 5 this gives 15, right() gives 14. Mixing the two
// shifts lines and fills by a pixel.
int Right(const QRect& r)
{
    return r.x() + r.width();
}

int Bottom(const QRect& r)
{
    return r.y() + r.height();
}

QRect RectFromEdges(int left, int top, int right, int bottom)
{
    // Edges in the wrong order give a negative size, which Fill skips, so callers may shrink a
    // narrow cell without testing first.
    return QRect(left, top, right - left, bottom - top);
}

void Fill(CVkbbDC& dc, const QRect& rect, COLORREF color)
{
    if (rect.width() > 0 && rect.height() > 0)
        dc.painter->fillRect(rect, ColorFromColorref(color));
}

// The leading decimal number of a value, as "%d" reads it; false when there is none.
bool ReadDecimal(const QString& value, int& number)
{
    // A text such as " -12px" gives -12. A sign without digits gives false and leaves the number
    // as it was.
    qsizetype i = 0;
    while (i < value.size() && value[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < value.size() && (value[i] == u'-' || value[i] == u'+'))
        ++i;
    const qsizetype digits = i;
    while (i < value.size() && value[i] >= u'0' && value[i] <= u'9')
        ++i;
    if (i == digits)
        return false;
    bool ok = false;
    // Digits too many for 64 bits fail and return false. A number that fits there but not in 32
    // bits is held at the limit: 3000000000 becomes 2147483647.
    const qint64 v = QStringView(value).mid(start, i - start).toLongLong(&ok);
    if (!ok)
        return false;
    number = int(std::clamp<qint64>(v, INT32_MIN, INT32_MAX));
    return true;
}

int CharBytes(const QString& text, qsizetype i, int length)
{
    // Text positions such as nEditSelFrom count bytes of GB18030, not QChars. A surrogate pair
    // takes two QChars and four bytes there.
    return length == 2 ? 4 : Gb18030CharWidth(text[i].unicode());
}

} // namespace

QPaintDevice* CVkbbDC::device() const
{
    // With no painter set, the target device supplies the resolution for the fonts.
    return painter ? painter->device() : target;
}

// ---- fonts -------------------------------------------------------------------------------

CVkbbFontCache::Entry& CVkbbFontCache::Get(const LOGFONT& font, const QPaintDevice* device)
{
    const int dpi = device ? device->logicalDpiY() : 96;
    // Neighbouring runs mostly share a font, so the last entry is tried before a key string is
    // built.
    if (m_pLast && dpi == m_lastDpi && font == m_last)
        return *m_pLast;
    // The dpi is part of the key because the same LOGFONT has other metrics on a printer. The
    // three style flags share one number: italic with strike-out is 5.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                            .arg(font.lfHeight)
                            .arg(font.lfWeight)
                            .arg(int(font.lfItalic) * 4 + int(font.lfUnderline) * 2 + int(font.lfStrikeOut))
                            .arg(font.lfWidth)
                            .arg(dpi)
                            .arg(font.lfCharSet)
                            .arg(font.lfFaceName);
    // Looking up a new key creates an empty slot, and the null pointer in it marks the entry as
    // still to be built.
    std::shared_ptr<Entry>& slot = m_entries[key];
    if (!slot) {
        // Clearing the map destroys the slot just taken and the entries handed out earlier, so a
        // caller must not keep an Entry across another Get. The slot is not used again: the nested
        // call finds an empty map and makes a new one.
        if (m_entries.size() > 512) {
            // Many fonts at once are rare; start again rather than grow without end.
            m_entries.clear();
            m_pLast = nullptr;
            return Get(font, device);
        }
        slot = std::make_shared<Entry>();
        slot->font = FontFromLogFont(font, device);
        const QFontMetrics metrics(slot->font, const_cast<QPaintDevice*>(device));
        slot->ascent = metrics.ascent();
        slot->descent = metrics.descent();
        // At least 1, so a font without metrics still gives a line some height.
        slot->height = std::max(1, metrics.ascent() + metrics.descent());
    }
    m_last = font;
    m_lastDpi = dpi;
    m_pLast = slot.get();
    return *slot;
}

int CVkbbFontCache::Width(Entry& entry, const QString& run)
{
    // A run is measured once to lay out the text and asked for again when it is drawn; the second
    // time its width comes from here. The limit keeps changing texts from filling memory.
    auto it = entry.widths.constFind(run);
    if (it != entry.widths.constEnd())
        return *it;
    if (entry.widths.size() > 20000)
        entry.widths.clear();
    const int width = QFontMetrics(entry.font).horizontalAdvance(run);
    entry.widths.insert(run, width);
    return width;
}

// ---- colours -------------------------------------------------------------------------------

COLORREF CVkbbView::WindowColor()
{
    return RGB(255, 255, 255);
}

COLORREF CVkbbView::WindowTextColor()
{
    return RGB(0, 0, 0);
}

COLORREF CVkbbView::ButtonFaceColor()
{
    return RGB(192, 192, 192);
}

// ---- paint ---------------------------------------------------------------------------------

void CVkbbView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), ColorFromColorref(WindowColor()));
    if (IsEmptyReport())
        return;
    const QPoint s = GetScrollPosition();
    // From here on the painter works in logical coordinates, those of GetCellOrigin and
    // GetCellRect. The region is moved the other way below so that NeedsPaint compares like with
    // like.
    painter.translate(-s);
    CVkbbDC dc;
    dc.painter = &painter;
    dc.region = event->region().translated(s);
    OnDraw(dc);
}

// The order is that of the layers: headers, cells, then what lies on top of them. A printing
// context stops after the cells, as paper has no caret or tracker.
void CVkbbView::OnDraw(CVkbbDC& dc)
{
    if (IsEmptyReport())
        return;
    DrawHeaders(dc);
    DrawCells(dc);
    if (dc.printing)
        return;
    // Overlays: the current cell's look, the input method's composition, the caret and the
    // boundary tracker.
    const CVkbbPair current = m_pDocument->bbData.ptCur;
    // The margin of 3 pixels takes in what is drawn just outside the cell, so a repaint that
    // touches only that rim still draws the focus cell.
    if (dc.NeedsPaint(GetCellRect(current.first, current.second).adjusted(-3, -3, 3, 3)))
        DrawFocusCell(dc, current.first, current.second, nullptr, true);
    PaintPreedit(dc);
    PaintCaret(dc);
    PaintTracker(dc);
}

void CVkbbView::DrawHeaders(CVkbbDC& dc)
{
    const CVkbbData& d = m_pDocument->bbData;
    const QPoint s = GetScrollPosition();
    const QSize band = GetHeaderSize();
    const int pane = GetPaneIndex();
    const int clientWidth = viewport()->width(), clientHeight = viewport()->height();
    // The corner is drawn by pane 0 alone.
    if (pane == 0)
        DrawHeaderCell(dc, -1, -1, QRect(s, band));
    if (band.height() > 0) {
        // The walk starts at the first scrolled column and ends past the right edge of the
        // viewport. A hidden column has width 0 and is skipped without moving the next one.
        int left = GetCellOrigin(m_nFirstCol, -1).x();
        for (int c = m_nFirstCol; c < d.nColNum && left <= s.x() + clientWidth; ++c) {
            const int width = ColumnPixels(c);
            const QRect rect(left, s.y(), width, band.height());
            if (width > 0 && dc.NeedsPaint(rect))
                DrawHeaderCell(dc, c, -1, rect);
            left += width;
        }
    }
    if (band.width() > 0) {
        int top = GetCellOrigin(-1, m_nFirstRow).y();
        for (int r = m_nFirstRow; r < d.nRowNum && top <= s.y() + clientHeight; ++r) {
            const int height = RowPixels(r);
            const QRect rect(s.x(), top, band.width(), height);
            if (height > 0 && dc.NeedsPaint(rect))
                DrawHeaderCell(dc, -1, r, rect);
            top += height;
        }
    }
}

// A column header comes with row -1, a row header with column -1, the corner with both. The cell
// is built from a light edge of 2 pixels at the left and top, the face, and a line of 1 pixel at
// the right and bottom.
void CVkbbView::DrawHeaderCell(CVkbbDC& dc, int column, int row, const QRect& rect)
{
    QPainter& p = *dc.painter;
    COLORREF face = ButtonFaceColor(), text = WindowTextColor(), light = WindowColor();
    if (m_pDocument->IsCellSelected(column, row)) {
        face = GetContrastColor(face, 0);
        text = GetContrastColor(text, 0);
        light = GetContrastColor(light, 0);
    }
    const int left = rect.x(), top = rect.y(), right = Right(rect), bottom = Bottom(rect);
    Fill(dc, RectFromEdges(left, top, left + 2, bottom), light);
    Fill(dc, RectFromEdges(left, top, right, top + 2), light);
    const QRect textRect = RectFromEdges(left + 2, top + 2, right - 1, bottom - 1);
    Fill(dc, textRect, face);

    const int zoom = m_pDocument->bbData.nScrFact;
    // The font is built again only when the zoom has changed, not for each header cell.
    if (m_nHeaderFontZoom != zoom) {
        LOGFONT font;
        font.lfHeight = std::max(1, HeaderFontHeight(zoom));
        font.lfWeight = 600;
        font.lfCharSet = 134;
        font.lfPitchAndFamily = 32;
        font.lfFaceName = QStringLiteral("宋体");
        m_headerFont = FontFromLogFont(font, dc.device());
        m_nHeaderFontZoom = zoom;
    }
    // Columns get letters and rows count from 1, so row index 0 is labelled 1. The corner has no
    // label and ends with an empty string.
    const QString label = column >= 0 && row < 0   ? ColumnNumberToLetters(column)
                          : row >= 0 && column < 0 ? QString::number(row + 1)
                                                   : QString();
    if (!label.isEmpty() && textRect.isValid()) {
        p.save();
        p.setClipRect(textRect, Qt::IntersectClip);
        p.setFont(m_headerFont);
        p.setPen(ColorFromColorref(text));
        // The label is centred on the face: 60 pixels of face and 20 of label leave 20 on each
        // side. A label wider than the face starts left of it, and the clip cuts both ends.
        const int width = QFontMetrics(m_headerFont).horizontalAdvance(label);
        p.drawText(QPoint(textRect.x() + textRect.width() / 2 - width / 2, Bottom(textRect) - 3), label);
        p.restore();
    }
    // Drawn last, because these lines cross the ends of the light edges.
    Fill(dc, RectFromEdges(left, bottom - 1, right, bottom), text);
    Fill(dc, RectFromEdges(right - 1, top, right, bottom), text);
}

// Paints row by row from the left. The order matters: a cell's left and top borders may reach into
// the neighbours, and those have been filled by then.
void CVkbbView::DrawCells(CVkbbDC& dc)
{
    const CVkbbData& d = m_pDocument->bbData;
    const QPoint s = GetScrollPosition();
    const int clientRight = s.x() + viewport()->width(), clientBottom = s.y() + viewport()->height();
    const QPoint origin = GetCellOrigin(m_nFirstCol, m_nFirstRow);
    // Column edges of the visible columns, once per paint.
    std::vector<int> lefts;
    for (int c = m_nFirstCol, x = origin.x(); c < d.nColNum && x <= clientRight; ++c) {
        lefts.push_back(x);
        x += ColumnPixels(c);
    }
    int styles[4];
    COLORREF colors[4];
    COLORREF background;
    CVkbbPair align, from, to;
    int y = origin.y();
    int r = m_nFirstRow;
    for (; r < d.nRowNum && y <= clientBottom; ++r) {
        const int height = RowPixels(r);
        for (size_t i = 0; i < lefts.size(); ++i) {
            // The list of edges starts at the first scrolled column, so its index is not yet a
            // column number.
            const int c = m_nFirstCol + int(i);
            const QRect rect(lefts[i], y, ColumnPixels(c), height);
            // Thick borders reach into the neighbours.
            if (!dc.NeedsPaint(rect.adjusted(-3, -3, 3, 3)))
                continue;
            m_pDocument->GetCellFormat(c, r, styles, colors, background, align, from, to);
            const QString text = m_pDocument->GetDisplayText(c, r, true, true);
            DrawCellText(dc, c, r, rect, background, align, from, to, text, styles);
            // After the text, because the cell's background fill would cover the lines.
            DrawCellBorders(dc, c, r, rect, d.nColNum - 1, d.nRowNum - 1, styles, colors, align, from);
        }
        y += height;
    }
}

// Neighbours share an edge, and the cell to the right of it or below it draws it. Styles and
// colours are indexed 0 left, 1 top, 2 right, 3 bottom; the last two are used only in the last
// column and the last row.
void CVkbbView::DrawCellBorders(CVkbbDC& dc, int column, int row, const QRect& rect, int lastColumn, int lastRow,
                                const int styles[4], const COLORREF colors[4], CVkbbPair align, CVkbbPair spanFrom)
{
    const int left = rect.x(), top = rect.y(), right = Right(rect), bottom = Bottom(rect);
    // Clears what a thick border drew outside the grid before.
    if (row == lastRow)
        Fill(dc, RectFromEdges(left, bottom, right + 3, bottom + 3), WindowColor());
    else if (column == lastColumn)
        Fill(dc, RectFromEdges(right, top, right + 3, bottom), WindowColor());
    // Inside a span across columns 2 to 4 only column 2 draws its left line; lines at 3 and 4
    // would cut through the text. The next test does the same for the top lines of a span across
    // rows.
    if (!(align.first >= 4 && align.first <= 7 && column != spanFrom.first))
        DrawBorderLine(dc, column, row, QPoint(left, top), QPoint(left, bottom), styles[0], colors[0], 0);
    if (!(align.second == 4 && row != spanFrom.second))
        DrawBorderLine(dc, column, row, QPoint(left, top), QPoint(right, top), styles[1], colors[1], 1);
    // DrawCellBlock passes -1 as the last column or row when a block is not to close its edge; no
    // cell matches it.
    if (column == lastColumn)
        DrawBorderLine(dc, column, row, QPoint(right, top), QPoint(right, bottom), styles[2], colors[2], 2);
    if (row == lastRow)
        DrawBorderLine(dc, column, row, QPoint(left, bottom), QPoint(right, bottom), styles[3], colors[3], 3);
}

// Style 1 is a thin line, 2 a thick one and 3 a dotted one; other values draw nothing.
void CVkbbView::DrawBorderLine(CVkbbDC& dc, int column, int row, QPoint from, QPoint to, int style, COLORREF color,
                               int side)
{
    if (style < 1 || style > 3)
        return;
    if (!dc.printing && m_pDocument->IsCellSelected(column, row))
        color = GetContrastColor(color, 0);
    // Widths follow the device: a thin line is a quarter of a millimetre and a thick one three
    // times that. Where u is 1 they are 1 and 3 pixels.
    const int u = PixelsPerQuarterMm(dc.device());
    int w = style == 2 ? 3 * u : u;
    // On screen a thick line at the pane's first column or row would reach under the bands.
    if (!dc.printing && style == 2
        && ((side == 0 && column == m_nFirstCol) || (side == 1 && row == m_nFirstRow)))
        w = u;
    // The pen's line runs from (x1 - w/2, y1 - w/2) to (x2 - w/2, y2 - w/2), end excluded.
    const int x1 = from.x() - w / 2, y1 = from.y() - w / 2, x2 = to.x() - w / 2, y2 = to.y() - w / 2;
    const bool vertical = x1 == x2;
    // A thin line (w 1) from (100, 50) to (100, 70) covers x 100 and y 50 to 69. A thick one (w 3)
    // moves both ends to 99 and 49, and by one more here, so it covers x 98 to 100 and y 48 to 69.
    const QRect line = vertical ? QRect(x1 - w / 2, y1 - w / 2, w, std::abs(y2 - y1) + w - 1)
                                : QRect(x1 - w / 2, y1 - w / 2, std::abs(x2 - x1) + w - 1, w);
    const QColor qcolor = ColorFromColorref(color);
    if (style != 3) {
        FillRule(*dc.painter, line, qcolor);
        return;
    }
    if (u == 1) {
        // Every other pixel, the same pattern wherever the line lies.
        dc.painter->fillRect(line, QBrush(qcolor, Qt::Dense4Pattern));
        return;
    }
    const int length = vertical ? line.height() : line.width();
    // Dot and gap are both u long: with u at 4, pixels 0 to 3 are drawn and 4 to 7 left out. The
    // last dot is cut at the end of the line.
    for (int at = 0; at < length; at += 2 * u) {
        const int dot = std::min(u, length - at);
        FillRule(*dc.painter, vertical ? QRect(line.x(), line.y() + at, w, dot) : QRect(line.x() + at, line.y(), dot, w),
                 qcolor);
    }
}

// Draws the lines of a cell or its span again without touching the text. The range takes in one
// more column and row, because the right and bottom lines belong to the cells there.
void CVkbbView::RedrawBordersAround(CVkbbDC& dc, int column, int row)
{
    if (IsEmptyReport())
        return;
    const CVkbbData& d = m_pDocument->bbData;
    int styles[4];
    COLORREF colors[4];
    COLORREF background;
    CVkbbPair align, from, to;
    m_pDocument->GetCellFormat(column, row, styles, colors, background, align, from, to);
    int c0 = column, r0 = row, c1 = column + 1, r1 = row + 1;
    if (align.first > 3) {
        // For cell (2, 5) in a span across columns 2 to 4 the range becomes columns 2 to 5 and
        // rows 5 to 6.
        c0 = from.first;
        c1 = to.first + 1;
    }
    if (align.second > 3) {
        r0 = from.second;
        r1 = to.second + 1;
    }
    c0 = std::max(c0, m_nFirstCol);
    r0 = std::max(r0, m_nFirstRow);
    // At the edge of the table there is no further cell; the last column or row then draws its own
    // closing line.
    c1 = std::min(c1, d.nColNum - 1);
    r1 = std::min(r1, d.nRowNum - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            // Cells inside the rim have no line that belongs to the outline.
            if (r != r0 && r != r1 && c != c0 && c != c1)
                continue;
            m_pDocument->GetCellFormat(c, r, styles, colors, background, align, from, to);
            DrawCellBorders(dc, c, r, GetCellRect(c, r), d.nColNum - 1, d.nRowNum - 1, styles, colors, align, from);
        }
}

// ---- cell text -----------------------------------------------------------------------------

double CVkbbView::FontScale(bool printing) const
{
    const CVkbbData& d = m_pDocument->bbData;
    if (!printing)
        return d.nScrFact * 0.01;
    // Fonts are sized for the screen, so on paper they grow by the ratio of the two resolutions
    // and then by the print zoom. With 2.4 for the printer, 0.4 for the screen and nLpFact 50 the
    // scale is 3.0.
    const double screen = m_pDocument->dScreenY > 0 ? m_pDocument->dScreenY : kScreenFactor;
    return m_pDocument->dPrinterY / screen * d.nLpFact * 0.01;
}

LOGFONT CVkbbView::ScaledDefaultFont(bool printing) const
{
    LOGFONT font;
    CVkFontHelper::GetDefaultLogFont(&font);
    // m_dFitScale is 1.0 except while DrawCellText shrinks a figure to its cell.
    font.lfHeight = int(font.lfHeight * FontScale(printing) * m_dFitScale);
    return font;
}

// Without a pen the run is only measured. With one it is drawn, and the pen, which marks the lower
// left corner of the text, moves on by its width so that the next run follows.
QSize CVkbbView::RenderRun(const LOGFONT& font, CVkbbDC& dc, QPoint* pen, const QRect* clip, const QString& run,
                           COLORREF textColor, COLORREF background)
{
    CVkbbFontCache::Entry& entry = m_fonts.Get(font, dc.device());
    const QSize size(CVkbbFontCache::Width(entry, run), entry.height);
    if (!pen)
        return size;
    QPainter& p = *dc.painter;
    // With a clip the background takes the clip's full height and not just that of the letters, so
    // runs of different size leave no strips above or below them.
    QRect box = RectFromEdges(pen->x(), clip ? clip->y() : pen->y() - size.height(), pen->x() + size.width(),
                        clip ? Bottom(*clip) : pen->y());
    if (clip)
        box = box.intersected(*clip);
    Fill(dc, box, background);
    const QRect textBox(pen->x(), pen->y() - size.height(), size.width(), size.height());
    p.setFont(entry.font);
    p.setPen(ColorFromColorref(textColor));
    // The screen clips the text to the clip; the printer only its background.
    const bool clipped = clip && !dc.printing && !clip->contains(textBox);
    // The painter's state is saved only when the text sticks out of the clip; most runs need no
    // clipping.
    if (clipped) {
        p.save();
        p.setClipRect(*clip, Qt::IntersectClip);
    }
    // drawText wants the baseline, which lies the font's descent above the lower edge held in the
    // pen.
    p.drawText(QPoint(pen->x(), pen->y() - entry.descent), run);
    if (clipped)
        p.restore();
    pen->rx() += size.width();
    return size;
}

// One walk serves three uses, so that measuring, drawing and hit-testing agree on every width.
// With a start and a clip it draws, with hit->x at 0 or more it finds the byte position under x,
// and otherwise it measures. Codes change font and colour between runs and do not count in
// positions. Text up to byte e is left out, and f ends the text unless it is negative.
QSize CVkbbView::RenderMarkupText(CVkbbDC& dc, int column, int row, const QPoint* start, const QRect* clipIn,
                                  const QString& textIn, int gap, int e, int f, CVkbbHit* hit, QString* plain,
                                  LOGFONT* fontOut, COLORREF* colorOut)
{
    const CVkbbData& d = m_pDocument->bbData;
    const bool drawing = start && clipIn && (!hit || hit->x < 0);
    const bool hitting = hit && hit->x >= 0;
    // The page codes: the page number and count on paper, nothing on the screen.
    QString text = textIn;
    // Replaced before the walk, so the measured width includes the digits of the page number.
    if (text.contains(QChar(0x14)) || text.contains(QChar(0x15))) {
        text.replace(QChar(0x14), dc.printing ? QString::number(m_nPage) : QString());
        text.replace(QChar(0x15), dc.printing ? QString::number(m_nPages) : QString());
    }
    const double scale = FontScale(dc.printing) * m_dFitScale;
    LOGFONT font = ScaledDefaultFont(dc.printing);
    COLORREF color = WindowTextColor();
    const bool cellSelected = !dc.printing && m_pDocument->IsCellSelected(column, row);
    const bool textSelection = !dc.printing && d.nSelMode == 1 && d.ptCur == CVkbbPair(column, row)
                               && d.nEditSelFrom != d.nEditSelTo;
    // A selection marked backwards has its start after its end; the two are put in order here.
    const int selFrom = std::min(d.nEditSelFrom, d.nEditSelTo), selTo = std::max(d.nEditSelFrom, d.nEditSelTo);

    QRect clip;
    QPoint pen = start ? *start : QPoint(0, 0);
    const int u = PixelsPerQuarterMm(dc.device());
    if (drawing) {
        clip = *clipIn;
        // The fills before and after the text stay inside the clip: a cell of a span starts or
        // ends its text outside itself, and filling from there would paint over the cells and
        // lines drawn before it (on paper, those of the page's blocks printed earlier).
        if (pen.x() > clip.x()) {
            clip = RectFromEdges(clip.x() - u, clip.y() - u, Right(clip) + 2 * u, Bottom(clip) + u);
            Fill(dc, RectFromEdges(clip.x(), clip.y(), pen.x(), Bottom(clip)).intersected(clip), dc.background);
        }
    }

    int position = 0;  // plain bytes consumed
    int width = 0, height = 0;
    bool anyText = false, found = false;
    // The colour reported for a text without a single run.
    COLORREF lastColor = cellSelected ? GetContrastColor(color, 0) : color;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i] == kEscChar) {
            if (i + 1 >= n)
                break;  // a lone ESC ends the text
            const QChar letter = text[i + 1];
            switch (letter.unicode()) {
            case 'A': font.lfItalic = 1; break;
            case 'B': font.lfItalic = 0; break;
            case 'C': font.lfUnderline = 1; break;
            case 'D': font.lfUnderline = 0; break;
            case 'E': font.lfStrikeOut = 1; break;
            case 'F': font.lfStrikeOut = 0; break;
            case 'G': font.lfWeight = 700; break;
            case 'H': font.lfWeight = 400; break;
            case 'I':
                // A gap moves the pen but is not added to the width, so callers measure the
                // characters alone and share out the space that is left.
                if (drawing) {
                    Fill(dc, RectFromEdges(pen.x(), clip.y(), pen.x() + gap, Bottom(clip)).intersected(clip),
                         dc.background);
                    pen.rx() += gap;
                }
                break;
            case 'O':
            case 'P':
            case 'Q': {
                const qsizetype fs = text.indexOf(kFsChar, i + 2);
                if (fs < 0) {
                    // Without its FS the code has no end, so only the ESC is dropped and the text
                    // goes on from the letter.
                    ++i;  // the ESC alone: its letter is text
                    continue;
                }
                const QString value = text.mid(i + 2, fs - i - 2);
                // An empty value, or one without a number where a number is needed, leaves the
                // font or colour as it was.
                if (!value.isEmpty()) {
                    int number = 0;
                    if (letter == u'O')
                        font.lfFaceName = value;
                    else if (letter == u'P' && ReadDecimal(value, number))
                        font.lfHeight = int(number * scale);
                    else if (letter == u'Q' && ReadDecimal(value, number))
                        color = COLORREF(std::uint32_t(number));
                }
                i = fs + 1;
                continue;
            }
            default: break;
            }
            i += 2;
            continue;
        }
        if (f >= 0 && position >= f)
            break;
        // The run: up to the next ESC, cut at the selection ends, e and f; one character when
        // hit-testing; never inside a character.
        int limit = INT32_MAX;
        // A cut at or before the current position has been passed and is ignored. With the
        // selection from 3 to 7 in ten one-byte characters the runs are 0 to 3, 3 to 7 and 7 to
        // 10, and only the middle one is inverted.
        const auto cutAt = [&](int at) {
            if (at > position)
                limit = std::min(limit, at);
        };
        if (textSelection) {
            cutAt(selFrom);
            cutAt(selTo);
        }
        cutAt(e);
        if (f >= 0 && !hitting)
            cutAt(f);
        const int runStart = position;
        qsizetype j = i;
        while (j < n && text[j] != kEscChar) {
            // Whole characters are taken, so a run may pass its limit: a cut at 3 in a row of
            // two-byte characters ends the run at 4.
            const int length = int(CVkFontHelper::WholeCharLength(text, j));
            position += CharBytes(text, j, length);
            j += length;
            if (hitting || position >= limit)
                break;
        }
        const QString run = text.mid(i, j - i);
        i = j;
        if (plain)
            *plain += run;
        COLORREF runText = color, runBack = dc.background;
        if (cellSelected)
            runText = GetContrastColor(runText, 0);
        // The cuts above put each run either inside the selection or outside it, so comparing its
        // two ends is enough.
        if (textSelection && runStart >= selFrom && position <= selTo) {
            runText = GetContrastColor(runText, 0);
            runBack = GetContrastColor(runBack, 0);
        }
        lastColor = runText;
        if (position <= e)
            continue;  // before the first position: neither drawn nor measured
        const QSize size = RenderRun(font, dc, drawing ? &pen : nullptr, drawing ? &clip : nullptr, run, runText,
                                     runBack);
        width += size.width();
        height = std::max(height, size.height());
        anyText = true;
        // The first character whose right edge lies beyond x is the one hit. With one-byte
        // characters 8 pixels wide, x 10 passes the first at 8 and stops at the second at 16, so
        // the position is 1.
        if (hitting && hit->x < width) {
            hit->position = runStart;
            found = true;
            break;
        }
        if (f >= 0 && position >= f)
            break;
    }
    // Fills from the end of the text to the right edge of the clip; the runs themselves have
    // filled only their own width.
    if (drawing && pen.x() <= Right(clip))
        Fill(dc, RectFromEdges(pen.x(), clip.y(), Right(clip), Bottom(clip)).intersected(clip), dc.background);
    // A point to the right of the last character gives the position at the end of the text.
    if (hitting && !found)
        hit->position = position;
    // The font and colour after the last code read, which are those in force where the walk
    // stopped.
    if (fontOut)
        *fontOut = font;
    if (colorOut)
        *colorOut = lastColor;
    // Width 0 lets DrawSpanText recognise an empty line; the height is that of the default font
    // and not 0.
    if (!anyText)
        return QSize(0, ScaledDefaultFont(dc.printing).lfHeight);
    return QSize(width, height);
}

// Spans go to DrawSpanText. An empty cell may show part of a label from the left. Any other cell
// is measured first, fitted if it is too wide, and then drawn.
void CVkbbView::DrawCellText(CVkbbDC& dc, int column, int row, const QRect& rectIn, COLORREF background,
                             CVkbbPair align, CVkbbPair spanFrom, CVkbbPair spanTo, const QString& text,
                             const int borderStyles[4])
{
    if (column < 0 || row < 0)
        return;
    const COLORREF back =
        !dc.printing && m_pDocument->IsCellSelected(column, row) ? GetContrastColor(background, 0) : background;
    if (align.second == 4 || align.first > 3) {
        DrawSpanText(dc, column, row, rectIn, background, align, spanFrom, spanTo, borderStyles);
        return;
    }
    QRect rect = rectIn;
    if (borderStyles[0] == 2)
        rect.setLeft(rect.left() + 1);
    if (borderStyles[1] == 2)
        rect.setTop(rect.top() + 1);
    Fill(dc, rect, back);
    // Style codes alone do not make a text: a cell that holds nothing else counts as empty.
    if (CVkbbDoc::StripCodes(text).isEmpty()) {
        DrawLabelRunFromLeft(dc, column, row, rect, back);
        return;
    }
    const int u = PixelsPerQuarterMm(dc.device());
    // With u at 1, a cell of 80 by 24 leaves 70 by 18 for text: 5 pixels at each side, 3 at the
    // top and bottom. A cell too small for this margin shows only its background.
    QRect area = RectFromEdges(rect.x() + 5 * u, rect.y() + u + 2, Right(rect) - 5 * u, Bottom(rect) - u - 2);
    if (area.width() <= 0 || area.height() <= 0)
        return;
    QString shown = text;
    int gaps = 0;
    // Horizontal alignment is 0 left, 1 right, 2 centred, 3 spread over the width. For the last,
    // gap codes are put into the copy of the text and counted.
    if (align.first == 3)
        gaps = CVkbbDoc::InsertDistributionGaps(shown);
    QSize size = RenderMarkupText(dc, column, row, nullptr, nullptr, shown, 0, 0, -1);
    QRect clip = area;
    if (size.width() > area.width()) {
        if (IsFigureText(text)) {
            // A figure losing its last digits would read as another figure: it takes a font
            // small enough to stand whole in its cell.
            const double fit = ScaleToFit(size.width(), area.width(), [&](double scale) {
                // Each trial scale goes through the member, because the default font and the
                // heights set by codes are both multiplied by it.
                m_dFitScale = scale;
                return RenderMarkupText(dc, column, row, nullptr, nullptr, shown, 0, 0, -1).width();
            });
            // The last scale tried need not be the one returned, so it is set again before
            // measuring.
            m_dFitScale = fit;
            size = RenderMarkupText(dc, column, row, nullptr, nullptr, shown, 0, 0, -1);
        } else if (align.first == 0) {
            // Only a label aligned to the left runs on into empty cells at its right; other wide
            // texts are clipped at their own cell.
            clip = LabelRunArea(dc, column, row, rect, area, size.width());
        }
    }
    const int w = size.width(), h = size.height();
    // The pen starts at the lower edge, which is right for bottom alignment and for a text taller
    // than the area. Vertical 0 centres the text and 2 puts it at the top: with 18 pixels of area
    // and 12 of text, centring lifts the pen by 3.
    QPoint pen(area.x(), Bottom(area));
    if (align.second == 0 && h < area.height())
        pen.setY(Bottom(area) - (area.height() - h) / 2);
    else if (align.second == 2 && h < area.height())
        pen.setY(area.y() + h);
    int gap = 0;
    if (w < area.width()) {
        if (align.first == 1)
            pen.rx() += area.width() - w;
        else if (align.first == 2)
            pen.rx() += (area.width() - w) / 2;
        else if (align.first == 3) {
            // Two more than the gaps inside the text, one before and one after it. With 60 pixels
            // to spare and 3 gaps each is 12, five in all.
            gap = (area.width() - w) / (gaps + 2);
            pen.rx() += gap;
        }
    }
    const COLORREF saved = dc.background;
    // RenderMarkupText fills with the context's background, so the cell's colour is lent to it for
    // this call.
    dc.background = back;
    RenderMarkupText(dc, column, row, &pen, &clip, shown, gap, 0, -1);
    dc.background = saved;
    // Reset here, or the cells drawn afterwards would keep the shrunken font.
    m_dFitScale = 1.0;
}

bool CVkbbView::IsEmptyPlainCell(int column, int row) const
{
    int styles[4];
    COLORREF colors[4];
    COLORREF background;
    CVkbbPair align, from, to;
    m_pDocument->GetCellFormat(column, row, styles, colors, background, align, from, to);
    // A cell of a span is never empty in this sense, even without a text of its own, because the
    // span's text is drawn across it.
    return align.first <= 3 && align.second != 4
           && CVkbbDoc::StripCodes(m_pDocument->GetDisplayText(column, row, true, false)).isEmpty();
}

bool CVkbbView::IsFigureText(const QString& text)
{
    // As the number format shows it: with its thousands separators.
    QString rest = text.mid(CVkbbData::LeadingCodes(text).size());
    // "1,234.50" is tested as "1234.50". A cell with nothing but codes is no figure.
    rest.remove(u',');
    return !rest.isEmpty() && IsValidNumber(rest, 0, 0) != 0;
}

// On paper the neighbour is the next column in the printed list, which may skip some: after 1 in
// the list 0, 1, 5 comes 5. An empty list means neighbours by index. -1 ends the walk, also for a
// column that is not in the list.
int CVkbbView::RunColumnAfter(int column) const
{
    if (m_printedColumns.isEmpty())
        return column + 1 < m_pDocument->bbData.nColNum ? column + 1 : -1;
    const qsizetype at = m_printedColumns.indexOf(column);
    return at >= 0 && at + 1 < m_printedColumns.size() ? m_printedColumns[at + 1] : -1;
}

int CVkbbView::RunColumnBefore(int column) const
{
    if (m_printedColumns.isEmpty())
        return column - 1;
    const qsizetype at = m_printedColumns.indexOf(column);
    return at > 0 ? m_printedColumns[at - 1] : -1;
}

// Widens the area over empty cells at the right until the text fits or a cell with content stops
// it. A text of 100 in an area of 70 takes one empty column of 80 and has 150. The margin of 5 u
// moves along to the new right edge.
QRect CVkbbView::LabelRunArea(CVkbbDC& dc, int column, int row, const QRect& cell, QRect area, int width) const
{
    const int u = PixelsPerQuarterMm(dc.device());
    int right = Right(cell);
    for (int c = RunColumnAfter(column); c >= 0 && area.width() < width && IsEmptyPlainCell(c, row);
         c = RunColumnAfter(c)) {
        right += ColumnPixels(c, dc.printing);
        area = RectFromEdges(area.x(), area.y(), right - 5 * u, Bottom(area));
    }
    return area;
}

// The counterpart of LabelRunArea. An empty cell has just filled its own background, and with it
// the part of a label that runs over it, so it draws that part again. This way it can be repainted
// alone.
void CVkbbView::DrawLabelRunFromLeft(CVkbbDC& dc, int column, int row, const QRect& cell, COLORREF background)
{
    const CVkbbData& d = m_pDocument->bbData;
    int x = cell.x();
    for (int c = RunColumnBefore(column); c >= 0; c = RunColumnBefore(c)) {
        const int width = ColumnPixels(c, dc.printing);
        // x follows the left edge of column c by taking off the widths; empty cells on the way
        // count too, as the label runs over them.
        x -= width;
        if (IsEmptyPlainCell(c, row))
            continue;
        int styles[4];
        COLORREF colors[4];
        COLORREF back;
        CVkbbPair align, from, to;
        m_pDocument->GetCellFormat(c, row, styles, colors, back, align, from, to);
        // The current cell shows its own text, scrolled to its caret, inside its frame.
        const QString text = m_pDocument->GetDisplayText(c, row, true, true);
        // The first cell with content decides. If its text does not run to the right, nothing is
        // drawn, and cells further left cannot reach past it.
        if (align.first != 0 || align.second == 4 || IsFigureText(text)
            || (!dc.printing && d.ptCur == CVkbbPair(c, row)))
            return;
        QRect source(x, cell.y(), width, cell.height());
        if (styles[0] == 2)
            source.setLeft(source.left() + 1);
        if (styles[1] == 2)
            source.setTop(source.top() + 1);
        const int u = PixelsPerQuarterMm(dc.device());
        const QRect area =
            RectFromEdges(source.x() + 5 * u, source.y() + u + 2, Right(source) - 5 * u, Bottom(source) - u - 2);
        if (area.width() <= 0 || area.height() <= 0)
            return;
        const QSize size = RenderMarkupText(dc, c, row, nullptr, nullptr, text, 0, 0, -1);
        // A label that fits its own cell does not reach this one.
        if (size.width() <= area.width())
            return;
        // Laid out as the label's own cell lays it out (DrawCellText): from the left.
        QPoint pen(area.x(), Bottom(area));
        if (align.second == 0 && size.height() < area.height())
            pen.setY(Bottom(area) - (area.height() - size.height()) / 2);
        else if (align.second == 2 && size.height() < area.height())
            pen.setY(area.y() + size.height());
        // The label is laid out from its own cell, but the clip is this cell's share of the run,
        // so neighbouring empty cells each show their own piece.
        const QRect run = LabelRunArea(dc, c, row, source, area, size.width()).intersected(cell);
        if (run.isEmpty())
            return;
        QPainter& p = *dc.painter;
        p.save();
        // Needed on paper, where RenderRun clips the background but not the letters; without it
        // the label would be printed over the cells around it.
        p.setClipRect(run, Qt::IntersectClip);
        const COLORREF saved = dc.background;
        // The empty cell's own colour lies behind the text, not that of the label's cell.
        dc.background = background;
        RenderMarkupText(dc, c, row, &pen, &run, text, 0, 0, -1);
        dc.background = saved;
        p.restore();
        return;
    }
}

// Each cell of a span lays out the text for the whole span and draws it clipped to itself. A cell
// repainted alone therefore shows the right part of the text.
void CVkbbView::DrawSpanText(CVkbbDC& dc, int column, int row, const QRect& rectIn, COLORREF background,
                             CVkbbPair align, CVkbbPair spanFrom, CVkbbPair spanTo, const int borderStyles[4])
{
    const CVkbbData& d = m_pDocument->bbData;
    const COLORREF back =
        !dc.printing && m_pDocument->IsCellSelected(column, row) ? GetContrastColor(background, 0) : background;
    const bool acrossColumns = align.first > 3, acrossRows = align.second > 3;
    QRect rect = rectIn;
    if (acrossColumns && column == spanFrom.first && borderStyles[0] == 2)
        rect.setLeft(rect.left() + 1);
    if (align.second == 4 && row == spanFrom.second && borderStyles[1] == 2)
        rect.setTop(rect.top() + 1);

    // Ends outside the table are pulled in, and the last column is never before the first, so the
    // loops below run at least once.
    const int c0 = acrossColumns ? std::clamp(spanFrom.first, 0, d.nColNum - 1) : column;
    const int c1 = acrossColumns ? std::clamp(spanTo.first, c0, d.nColNum - 1) : column;
    const int r0 = acrossRows ? std::clamp(spanFrom.second, 0, d.nRowNum - 1) : row;
    const int r1 = acrossRows ? std::clamp(spanTo.second, r0, d.nRowNum - 1) : row;
    // The origin may lie left of or above what is visible. That is intended: the text is placed
    // from the true start of the span and the clip cuts it.
    const QPoint origin = dc.printing ? GetDeviceCellOrigin(c0, r0) : GetCellOrigin(c0, r0);
    int spanWidth = 0, spanHeight = 0;
    for (int c = c0; c <= c1; ++c)
        spanWidth += ColumnPixels(c, dc.printing);
    for (int r = r0; r <= r1; ++r)
        spanHeight += RowPixels(r, dc.printing);
    const QRect span(origin, QSize(spanWidth, spanHeight));

    // The own cell, cut to the span and then to the printed or visible cell area, which keeps a
    // partly scrolled cell off the header bands.
    QRect clip = rect.intersected(span);
    const QRect area = dc.printing ? dc.printClip : GetClipArea(false);
    if (!area.isEmpty())
        clip = clip.intersected(area);
    if (clip.isEmpty())
        return;
    const int u = PixelsPerQuarterMm(dc.device());
    const QRect textArea = RectFromEdges(span.x() + 5 * u, span.y() + u + 2, Right(span) - 5 * u, Bottom(span) - u - 2);
    // Codes 4 to 7 are the alignments 0 to 3 for a span across columns: 6 gives 2, centred. In a
    // span across rows only, the code is below 4 and stays as it is.
    const int code = align.first % 4;
    const COLORREF saved = dc.background;
    dc.background = back;

    // Up to two rows are treated as one line, with the text of the span's first cell. Taller spans
    // take a text from each row.
    if (acrossColumns && r1 - r0 + 1 <= 2) {
        // One line across the columns.
        QString text = m_pDocument->GetDisplayText(c0, r0, true, true);
        int gaps = code == 3 ? CVkbbDoc::InsertDistributionGaps(text) : 0;
        const QSize size = RenderMarkupText(dc, column, row, nullptr, nullptr, text, 0, 0, -1);
        const int w = size.width(), h = size.height();
        QPoint pen(textArea.x(), Bottom(textArea));
        int gap = 0;
        if (code == 1)
            pen.setX(Right(textArea) - w);
        else if (code == 2)
            pen.setX(textArea.x() + (textArea.width() - w) / 2);
        else if (code == 3) {
            // A text wider than the span keeps its characters apart by nothing, not less.
            gap = std::max(0, (textArea.width() - w) / (gaps + 2));
            pen.setX(textArea.x() + gap);
        }
        // Here 4, the mark of a span across rows, centres the line just as 0 does.
        if ((align.second == 0 || align.second == 4) && h < textArea.height())
            pen.setY(Bottom(textArea) - (textArea.height() - h) / 2);
        else if (align.second == 2 && h < textArea.height())
            pen.setY(textArea.y() + h);
        RenderMarkupText(dc, column, row, &pen, &clip, text, gap, 0, -1);
        dc.background = saved;
        return;
    }

    // One line per span row, from the span's first column.
    struct Line {
        QString text;
        int gaps = 0;
        QSize size;
    };
    std::vector<Line> lines;
    int count = 0, total = 0;
    for (int r = r0; r <= r1; ++r) {
        Line line;
        line.text = m_pDocument->GetDisplayText(c0, r, true, true);
        if (code == 3)
            line.gaps = CVkbbDoc::InsertDistributionGaps(line.text);
        line.size = RenderMarkupText(dc, column, row, nullptr, nullptr, line.text, 0, 0, -1);
        // Empty rows keep their place in the list but take no height and no share of the spare
        // space.
        if (line.size.width() > 0) {
            ++count;
            total += line.size.height();
        }
        lines.push_back(line);
    }
    // Filled in one go first, because the lines drawn later cover only strips of the clip.
    Fill(dc, clip, back);
    if (count == 0) {
        dc.background = saved;
        return;
    }
    // Lines taller together than the span stack from the top and are clipped.
    const int spare = total <= textArea.height() ? (textArea.height() - total) / count : 0;
    int y = textArea.y();
    // Each line is clipped from where the one before ended. Its background fills the height of its
    // clip, so starting higher would paint over the line above.
    int previous = textArea.y() - 3;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.size.width() <= 0)
            continue;
        // Half the spare space goes above the line and half below. Two lines of 20 in 100 pixels
        // have 30 each: the first ends at 35, the second at 85, and 15 remain at the bottom.
        y += spare / 2 + line.size.height();
        QPoint pen(textArea.x(), y);
        int gap = 0;
        const int w = line.size.width();
        if (w < textArea.width()) {
            if (code == 1)
                pen.rx() += textArea.width() - w;
            else if (code == 2)
                pen.rx() += (textArea.width() - w) / 2;
            else if (code == 3) {
                gap = (textArea.width() - w) / (line.gaps + 2);
                pen.rx() += gap;
            }
        }
        const QRect lineClip = RectFromEdges(textArea.x() - 3, previous, Right(textArea) + 3, y).intersected(clip);
        if (!lineClip.isEmpty())
            RenderMarkupText(dc, column, row, &pen, &lineClip, line.text, gap, 0, -1);
        if (int(i) != r1 - r0)
            y += spare / 2;
        previous = y;
    }
    dc.background = saved;
}

// ---- printing geometry ---------------------------------------------------------------------

bool CVkbbView::GetPrintAreaRect(QRect& area, int offsetX, int offsetY) const
{
    const CVkbbData& d = m_pDocument->bbData;
    const CVkbbPair page = m_pDocument->GetPageSize();
    // The page size less the margins in rectBound. Margins that leave nothing give an empty
    // rectangle and false.
    const int width = page.first - d.rectBound.left - d.rectBound.right;
    const int height = page.second - d.rectBound.top - d.rectBound.bottom;
    if (width <= 0 || height <= 0) {
        area = QRect();
        return false;
    }
    const double fx = m_pDocument->dPrinterX, fy = m_pDocument->dPrinterY;
    // Scaled to printer pixels last, the offset being taken from the margin before. With a left
    // margin of 200, an offset of 50 and a factor of 2 the area starts at 300.
    area = QRect(0, 0, int(width * fx), int(height * fy))
               .translated(int((d.rectBound.left - offsetX) * fx), int((d.rectBound.top - offsetY) * fy));
    return true;
}

QRect CVkbbView::GetClipArea(bool printing) const
{
    if (printing) {
        QRect area;
        GetPrintAreaRect(area);
        return area;
    }
    return GetCellAreaRect();
}

// Adds up whole pixels per column and row, just as DrawCellBlock steps from cell to cell. One
// multiplication of the total could round differently and move a span away from its cells.
QPoint CVkbbView::GetDeviceCellOrigin(int column, int row) const
{
    int x = 0, y = 0;
    for (int c = 0; c < column; ++c)
        x += ColumnPixels(c, true);
    for (int r = 0; r < row; ++r)
        y += RowPixels(r, true);
    return QPoint(x, y);
}

// column1 and row1 are excluded: columns 2 to 5 add the widths of 2, 3 and 4.
QSize CVkbbView::GetBlockSize(int column0, int row0, int column1, int row1) const
{
    int width = 0, height = 0;
    for (int c = column0; c < column1; ++c)
        width += ColumnPixels(c, true);
    for (int r = row0; r < row1; ++r)
        height += RowPixels(r, true);
    return QSize(width, height);
}

// The printing counterpart of DrawCells: printer pixels, no test of what needs painting, and no
// scroll position. Ends are excluded, as in GetBlockSize, and held to the size of the table.
void CVkbbView::DrawCellBlock(int column0, int row0, int column1, int row1, CVkbbDC& dc, bool rightEdge,
                              bool bottomEdge)
{
    if (IsEmptyReport())
        return;
    const CVkbbData& d = m_pDocument->bbData;
    column1 = std::min(column1, d.nColNum);
    row1 = std::min(row1, d.nRowNum);
    const QPoint origin = GetDeviceCellOrigin(column0, row0);
    int styles[4];
    COLORREF colors[4];
    COLORREF background;
    CVkbbPair align, from, to;
    int y = origin.y();
    for (int r = row0; r < row1; ++r) {
        const int height = RowPixels(r, true);
        // Hidden rows, and hidden columns below, take no space and are passed over, text and
        // borders included.
        if (height == 0)
            continue;
        int x = origin.x();
        for (int c = column0; c < column1; ++c) {
            const int width = ColumnPixels(c, true);
            if (width == 0)
                continue;
            const QRect rect(x, y, width, height);
            m_pDocument->GetCellFormat(c, r, styles, colors, background, align, from, to);
            const QString text = m_pDocument->GetDisplayText(c, r, true, true);
            DrawCellText(dc, c, r, rect, background, align, from, to, text, styles);
            // Only a block that closes its right or bottom edge names a last column or row;
            // otherwise -1 leaves the line out.
            DrawCellBorders(dc, c, r, rect, rightEdge ? column1 - 1 : -1, bottomEdge ? row1 - 1 : -1, styles, colors,
                            align, from);
            x += width;
        }
        y += height;
    }
}
