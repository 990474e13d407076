// Painting of the grid view. Everything is painted from the view's state inside paintEvent
// (or on a printer page): the operations that change the state only ask for the changed
// rectangles to be painted again.
#include "docview/VkFormView.h"

#include "data/VkFontHelper.h"
#include "ui/VkPrintDraw.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

QColor WindowColor()
{
    return QColor(Qt::white);
}

} // namespace

// Grid coordinates are window coordinates plus the horizontal scroll value in x and the first
// visible row's number, taken as pixels, in y. With a scroll value of 40 and first row 3, the grid
// point (100, 53) lands at (60, 50) in the window.
void CVkFormView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // The background is filled before the painter is translated, because the event's region is in
    // window coordinates.
    for (const QRect& rect : event->region())
        painter.fillRect(rect, WindowColor());
    CVkGridDC dc;
    dc.painter = &painter;
    dc.printing = false;
    dc.firstRow = GetFirstVisibleRow();
    dc.scrollX = horizontalScrollBar()->value();
    // The clip moves the opposite way to the painter, so it can be compared directly with cell
    // rectangles in grid coordinates.
    dc.clip = event->region().translated(dc.scrollX, dc.firstRow);
    painter.translate(-dc.scrollX, -dc.firstRow);
    OnDraw(dc);
}

// Undoes the offset that paintEvent applies, using the scroll position at the time of the call. A
// rectangle worked out before a scroll therefore marks a different place if it is passed in
// afterwards.
void CVkFormView::InvalidateLogical(const QRect& rect)
{
    if (!rect.isEmpty())
        viewport()->update(rect.translated(-horizontalScrollBar()->value(), -GetFirstVisibleRow()));
}

void CVkFormView::InvalidateLogical(const QRegion& region)
{
    for (const QRect& rect : region)
        InvalidateLogical(rect);
}

// The scroll value is added to the band's width because InvalidateLogical subtracts it again. With
// a viewport of 800, a page of 600 and a scroll of 50, the band ends at 850 in the grid, which is
// 800 in the window.
void CVkFormView::InvalidateTextRows()
{
    const int n = GetRowsPerPage(false);
    if (n <= 0)
        return;
    const int f = GetFirstVisibleRow();
    const QString text = QStringLiteral("TEXT");
    // The frame's thick lines reach into the rows' band by a few pixels; the band is the
    // rows only, so the fixed areas stay as they are.
    InvalidateLogical(WinRect(0, GetCellTop(f, nullptr, text), std::max(viewport()->width(), GetPageSize(false).width())
                                                                    + horizontalScrollBar()->value(),
                              GetCellTop(f + n, nullptr, text) + 1));
}

// Difference with white turns each colour channel c into 255 - c, so inverting the same pixels
// twice restores them. A caret inside a highlighted selection stays visible for that reason.
// Nothing is inverted on a printed page.
void CVkFormView::InvertRect(CVkGridDC& dc, const QRect& rect)
{
    if (rect.isEmpty() || dc.printing)
        return;
    dc.painter->save();
    dc.painter->setCompositionMode(QPainter::CompositionMode_Difference);
    dc.painter->fillRect(rect, Qt::white);
    dc.painter->restore();
}

// Paints in layers, so the order matters: rules and extras first, then the cell values, then the
// current cell's editor and frame over its plain value. A page with no room for rows draws nothing
// at all.
void CVkFormView::OnDraw(CVkGridDC& dc)
{
    if (GetRowsPerPage(dc.printing) <= 0)
        return;
    DrawGrid(dc);
    DrawExtras(dc);
    const QString head = QStringLiteral("HEAD"), foot = QStringLiteral("FOOT");
    for (int line = 0; line < m_nHeadLines; ++line)
        for (int item = 0; item < GetItemCount(line, head); ++item)
            if (dc.NeedsPaint(GetCellRect(line, item, head, &dc)))
                DrawFieldValue(dc, line, item, head);
    DrawTextRows(dc);
    for (int line = 0; line < m_nFootLines; ++line)
        for (int item = 0; item < GetItemCount(line, foot); ++item)
            if (dc.NeedsPaint(GetCellRect(line, item, foot, &dc)))
                DrawFieldValue(dc, line, item, foot);
    // A printed page ends here: the current cell, track line and caret belong to the screen only.
    if (dc.printing) {
        DrawTableNote(dc);
        return;
    }
    // A HEAD or FOOT current cell; a TEXT one was drawn with its rows.
    if (m_strArea != QLatin1String("TEXT") && m_nColumn < GetItemCount(m_nRow, m_strArea)) {
        PaintEditCell(dc, m_nRow, m_nColumn, m_strArea);
        PaintCellFrame(dc, m_nRow, m_nColumn, m_strArea);
    }
    // These two invert what is already painted, so they must come after everything they can cross;
    // a later fill would wipe them out.
    PaintTrackLine(dc);
    PaintCaret(dc);
}

void CVkFormView::DrawGrid(CVkGridDC& dc)
{
    const int n = GetRowsPerPage(dc.printing);
    if (n <= 0)
        return;
    QPainter& p = *dc.painter;
    const int pw = PixelsPerQuarterMm(dc.device());
    const int f = dc.firstRow;
    const int columns = int(m_columnWidths.size());
    std::vector<int> x(columns + 1);
    for (int i = 0; i <= columns; ++i)
        x[i] = GetColumnLeft(i, dc.printing, QStringLiteral("TEXT"), 0);
    const int formHeadTop = GetCellTop(0, &dc, QStringLiteral("FORMHEAD"));
    const int footTop = GetCellTop(0, &dc, QStringLiteral("FOOT"));

    // Centres the rule on y and lengthens it by half its width at both ends, so that meeting rules
    // fill their corner. For x 10 to 100, y 50 and width 3 it covers x 9 to 101 and y 49 to 51.
    const auto horizontal = [&p](int x0, int x1, int y, int width, const QColor& color) {
        FillRule(p, QRect(x0 - width / 2, y - width / 2, x1 - x0 + width, width), color);
    };
    const auto vertical = [&p](int x0, int y0, int y1, int width, const QColor& color) {
        FillRule(p, QRect(x0 - width / 2, y0 - width / 2, width, y1 - y0 + width), color);
    };

    const QColor line = ColorFromColorref(m_printFormat.FormLine);
    // The loop includes f + n because n rows need n + 1 rules, the last one closing the bottom
    // row.
    for (int r = f; r <= f + n; ++r)
        horizontal(x[0], x[columns], GetCellTop(r, &dc, QStringLiteral("TEXT")), pw, line);
    // The flag decides whether the column rules run from the form head to the foot or only beside
    // the text rows. The two outermost rules are drawn at full height below in either case.
    const int top = m_bLinesThrough ? formHeadTop : GetCellTop(f, &dc, QStringLiteral("TEXT"));
    const int bottom = m_bLinesThrough ? footTop : GetCellTop(0, &dc, QStringLiteral("FORMFOOT"));
    for (int i = 0; i <= columns; ++i)
        vertical(x[i], top, bottom, pw, line);
    vertical(x[0], formHeadTop, footTop, pw, line);
    vertical(x[columns], formHeadTop, footTop, pw, line);
    horizontal(x[0], x[columns], footTop, pw, line);

    const QColor box = ColorFromColorref(m_printFormat.OutBox);
    // GetFrameInside follows these sides.
    const int thick = 3 * pw;
    // The frame is drawn last so that it lies over the thin rules at the grid's edge. Changing
    // these offsets or the thickness means changing GetFrameInside too.
    const int left = x[0] - pw, right = x[columns] + 1, frameTop = formHeadTop - pw, frameBottom = footTop + 1;
    vertical(left, frameTop, frameBottom, thick, box);
    vertical(right, frameTop, frameBottom, thick, box);
    horizontal(left, right, frameTop, thick, box);
    horizontal(left, right, frameBottom, thick, box);
}

// Gives the free span between the thick sides, with right exclusive. With a rule of 1 pixel and
// columns from 50 to 300, the sides cover 48 to 50 and 300 to 302, so left is 51 and right is 300.
void CVkFormView::GetFrameInside(const CVkGridDC& dc, int& left, int& right)
{
    const int pw = PixelsPerQuarterMm(dc.device());
    const int thick = 3 * pw;
    const QString text = QStringLiteral("TEXT");
    // DrawGrid centres the sides on the first column's left less a rule and on the last
    // column's right plus one pixel.
    left = GetColumnLeft(0, dc.printing, text, 0) - pw - thick / 2 + thick;
    right = GetColumnLeft(int(m_columnWidths.size()), dc.printing, text, 0) + 1 - thick / 2;
}

void CVkFormView::DrawTextRows(CVkGridDC& dc)
{
    const int n = GetRowsPerPage(dc.printing);
    if (n <= 0)
        return;
    const QString text = QStringLiteral("TEXT");
    const int f = dc.firstRow;
    const int columns = int(m_columnWidths.size());
    // Geometry once per paint: the column borders and the row pitch.
    std::vector<int> x(columns + 1);
    for (int i = 0; i <= columns; ++i)
        x[i] = GetColumnLeft(i, dc.printing, text, 0);
    const int firstTop = GetCellTop(f, &dc, text);
    // The first row's height is used for all rows, so this loop relies on text rows being evenly
    // spaced.
    const int pitch = GetCellTop(f + 1, &dc, text) - firstTop;
    QRect selection;
    bool block = false;
    if (!dc.printing) {
        selection = GetSelectionRect(m_nAnchorRow, m_nRow, m_nAnchorColumn, m_nColumn, m_nAnchorCaret, m_nCaret,
                                     m_strAnchorArea, m_strArea);
        // Only a selection reaching beyond one row or column is inverted here as a block. A
        // selection inside a single cell is highlighted by PaintEditCell, which knows where the
        // visible text starts.
        block = (m_nAnchorRow != m_nRow || m_nAnchorColumn != m_nColumn) && !selection.isEmpty();
    }
    const QRect bounds = dc.clip.boundingRect();
    // Only the columns from the one under the window's left edge on are looked at.
    int firstColumn = 0;
    // With column borders at 0, 100, 200 and 300 and a clip starting at 150, column 0 ends at 100
    // and is skipped, so drawing starts at column 1. An empty clip means no limit, here and in the
    // tests below.
    if (!dc.clip.isEmpty())
        while (firstColumn < columns && x[firstColumn + 1] < bounds.left())
            ++firstColumn;
    // Rows past the end of the data stay blank though DrawGrid rules them: with first row 90, 20
    // rows per page and 100 text rows, only 90 to 99 are drawn.
    const int last = std::min(f + n, m_nTextRows);
    for (int r = f; r < last; ++r) {
        const int top = firstTop + (r - f) * pitch;
        const int bottom = top + pitch;
        // The comparisons differ because a row's bottom is exclusive while QRect::bottom() is the
        // last pixel inside. For a clip covering 40 to 59, a row from 20 to 40 is skipped, and so
        // is one starting at 60.
        if (!dc.clip.isEmpty() && (bottom <= bounds.top() || top > bounds.bottom()))
            continue;
        for (int j = firstColumn; j < columns; ++j) {
            const QRect box = WinRect(x[j], top, x[j + 1], bottom);
            if (!dc.clip.isEmpty() && box.left() > bounds.right())
                break;
            if (!dc.NeedsPaint(box))
                continue;
            DrawFieldValue(dc, r, j, text);
            // Each cell inverts its own share of the selection right after its value is drawn. The
            // current cell is left out, since it is painted again below as the editor.
            if (block && !(r == m_nRow && j == m_nColumn && m_strArea == text))
                InvertRect(dc, selection.intersected(box));
        }
    }
    // Done after the loop so that neighbouring cells cannot paint over the current cell's frame.
    if (!dc.printing && m_strArea == text && IsTextRowShown(m_nRow)) {
        PaintEditCell(dc, m_nRow, m_nColumn, text);
        PaintCellFrame(dc, m_nRow, m_nColumn, text);
    }
}

// Any alignment other than LEFT or MID is set to the right. A text 200 wide on a 600 wide line
// starts at 0, 200 or 400 from the left margin; MID or right alignment of a text wider than the
// line starts left of that margin.
void CVkFormView::DrawLineText(int row, CVkGridDC& dc, const QString& text, const QString& alignment,
                               const QString& area)
{
    int L, T, R, B;
    GetMargins(dc.printing, L, T, R, B);
    const int w = GetTextWidth(dc.printing);
    const int tw = MeasureText(text, area, dc.printing);
    int offset = w - tw;
    if (alignment == QLatin1String("LEFT"))
        offset = 0;
    else if (alignment == QLatin1String("MID"))
        offset = (w - tw) / 2;
    DrawTextAt(dc, L + offset, GetRowY(row, &dc, area), text, area);
}

void CVkFormView::DrawTextAt(CVkGridDC& dc, int x, int y, const QString& text, const QString& area)
{
    QPainter& p = *dc.painter;
    p.save();
    p.setFont(GetAreaFont(area, dc));
    p.setPen(ColorFromColorref(GetAreaColor(area)));
    TextOutAt(p, x, y, text);
    p.restore();
}

// Uses the screen's page size and scroll position, so the answer does not apply to a printed page.
// The range is half open: from row 10 with 20 rows per page, rows 10 to 29 count, provided they
// exist.
bool CVkFormView::IsTextRowShown(int row) const
{
    const int f = GetFirstVisibleRow();
    const int n = const_cast<CVkFormView*>(this)->GetRowsPerPage(false);
    return row >= f && row < f + n && row < m_nTextRows;
}

// ---------------------------------------------------------------- the current cell's text

int CVkFormView::CharLengthAt(const QString& text, int index)
{
    if (index < 0 || index >= text.size())
        return 0;
    // A complete surrogate pair counts as two units, so stepping by this length does not split a
    // character. A lone half counts as one.
    return text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate() ? 2 : 1;
}

int CVkFormView::CharLengthBefore(const QString& text, int index)
{
    if (index <= 0 || index > text.size())
        return 0;
    return text[index - 1].isLowSurrogate() && index >= 2 && text[index - 2].isHighSurrogate() ? 2 : 1;
}

// Drops whole characters from the left until the text up to the caret fits, then from the right
// until the rest fits, and returns the units dropped on the left. With characters 10 wide, room
// for 50, ten characters and the caret at 8, it cuts 3 and shows characters 3 to 7. The caller's
// text and caret are both changed.
int CVkFormView::FitTextToWidth(const QString& area, int room, QString& text, int& caret)
{
    const QFontMetrics metrics(FontFor(GetAreaLogFont(area, false), viewport()).font, viewport());
    caret = std::clamp(caret, 0, int(text.size()));
    // A caret between the halves of a surrogate pair is moved behind the pair, so that the text is
    // not measured or cut mid-character.
    if (caret > 0 && caret < text.size() && text[caret].isLowSurrogate() && text[caret - 1].isHighSurrogate())
        ++caret;
    int cut = 0;
    while (cut < caret && metrics.horizontalAdvance(text.mid(cut, caret - cut)) > room)
        cut += std::max(1, CharLengthAt(text, cut));
    QString shown = text.mid(cut);
    while (!shown.isEmpty() && metrics.horizontalAdvance(shown) > room)
        shown.chop(std::max(1, CharLengthBefore(shown, int(shown.size()))));
    text = shown;
    return cut;
}

// Returns the start of the character under x, without rounding to the nearer edge. With characters
// 10 wide, x = 25 gives 2; a negative x gives 0 and an x past the end gives the text's length.
int CVkFormView::CharIndexAtX(const QString& area, int x, const QString& text)
{
    const QFontMetrics metrics(FontFor(GetAreaLogFont(area, false), viewport()).font, viewport());
    int position = 0;
    while (position < text.size()) {
        const int next = position + std::max(1, CharLengthAt(text, position));
        if (metrics.horizontalAdvance(text.left(next)) > x)
            break;
        position = next;
    }
    return position;
}

// Painting and the caret's rectangle both take their positions from here, which keeps them in
// step. Click coordinates that are both 0 mean that there was no click, and the caret passed in is
// used.
CVkFormView::EditCellLayout CVkFormView::LayoutEditCell(int row, int column, int caret, const QString& area,
                                                        int clickX, int clickY)
{
    EditCellLayout layout;
    QString text;
    GetCellValue(row, column, area, text, m_strType, m_nEditWidth, m_nDecimals);
    const QFontMetrics metrics(FontFor(GetAreaLogFont(area, false), viewport()).font, viewport());
    // The editor has the cell inside its frame (PaintCellFrame): from the column's text start
    // to the frame, or, for a text longer than that, as far left as the frame lets it go, so
    // that a text the cell holds is never cut to keep its end in view.
    const QRect inside = GetCellRect(row, column, area, nullptr).adjusted(1, 1, -1, -1);
    layout.textX = std::max(GetColumnX(column, false, area, row, true), inside.left());
    const int insideRight = inside.left() + inside.width();
    const int wanted = metrics.horizontalAdvance(text);
    // For an inside from 100 to 200 and a text start of 150, a text 80 wide moves to 120 and fits
    // whole. One 130 wide starts at 100 and has to be cut to the 100 available.
    if (layout.textX + wanted > insideRight)
        layout.textX = std::max(inside.left(), insideRight - wanted);
    layout.room = std::max(insideRight - layout.textX, 0);
    layout.textY = GetRowY(row, nullptr, area);
    layout.height = GetFontHeight(area, false);
    const bool clicked = clickX != 0 || clickY != 0;
    // The click in the grid's coordinates.
    const int clickOffset = clickX + horizontalScrollBar()->value() - layout.textX;
    const bool current = row == m_nRow && column == m_nColumn && area == m_strArea;
    // The current cell may be showing its text cut on the left, so the old caret is kept for now
    // to rebuild that same cut. In another cell the click is measured against the whole text.
    if (clicked)
        caret = current ? m_nCaret : CharIndexAtX(area, clickOffset, text);
    layout.visible = text;
    layout.cut = FitTextToWidth(area, layout.room, layout.visible, caret);
    // The index found in the visible part is shifted by the cut: the second boundary in a text cut
    // by 3 is caret 5. The cut itself stays, so the text does not move under the mouse.
    if (clicked && current)
        caret = CharIndexAtX(area, clickOffset, layout.visible) + layout.cut;
    layout.caret = caret;
    // The lower bound matters because QString::left returns the whole string for a negative
    // length.
    layout.caretX = layout.textX + metrics.horizontalAdvance(layout.visible.left(std::max(0, caret - layout.cut)));
    return layout;
}

void CVkFormView::PaintEditCell(CVkGridDC& dc, int row, int column, const QString& area)
{
    const EditCellLayout layout = LayoutEditCell(row, column, m_nCaret, area, 0, 0);
    QPainter& p = *dc.painter;
    // The whole inside of the cell: nothing of the text drawn there before stays beside it.
    const QRect inside = GetCellRect(row, column, area, nullptr).adjusted(1, 1, -1, -1);
    p.fillRect(inside.united(QRect(layout.textX, layout.textY, layout.room, layout.height)), WindowColor());
    DrawTextAt(dc, layout.textX, layout.textY, layout.visible, area);
    const bool sameCell = m_nAnchorRow == row && m_nAnchorColumn == column && m_strAnchorArea == area;
    if (sameCell && m_nAnchorCaret != m_nCaret) {
        const QFontMetrics metrics(GetAreaFont(area, dc), viewport());
        const int size = int(layout.visible.size());
        // Selection ends are converted from the full text to the visible part. With 3 units cut
        // and 5 shown, a selection from 1 to 6 becomes 0 to 3.
        const int s = std::clamp(std::min(m_nAnchorCaret, m_nCaret) - layout.cut, 0, size);
        const int e = std::clamp(std::max(m_nAnchorCaret, m_nCaret) - layout.cut, 0, size);
        const int x0 = layout.textX + metrics.horizontalAdvance(layout.visible.left(s));
        const int x1 = layout.textX + metrics.horizontalAdvance(layout.visible.left(e));
        InvertRect(dc, QRect(x0, layout.textY, x1 - x0, layout.height));
    }
    if (row == m_nRow && column == m_nColumn && area == m_strArea)
        PaintPreedit(dc, QRect(layout.caretX, layout.textY, 2, layout.height));
}

// The four lines lie on the outermost pixels inside the cell, which is why the editor's area is
// the cell shrunk by one pixel on each side.
void CVkFormView::PaintCellFrame(CVkGridDC& dc, int row, int column, const QString& area)
{
    if (dc.printing)
        return;
    if (area == QLatin1String("TEXT") && !IsTextRowShown(row))
        return;
    const QRect r = GetCellRect(row, column, area, &dc);
    const QColor color = ColorFromColorref(m_printFormat.OutBox);
    QPainter& p = *dc.painter;
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
}

// Worked out afresh from the current cell and caret on each call. The empty rectangle returned
// when there is no place for a caret makes both InvertRect and InvalidateLogical do nothing.
QRect CVkFormView::CaretRect()
{
    if (!m_bEditable || GetRowsPerPage(false) <= 0 || !IsCellArea(m_strArea))
        return QRect();
    if (m_strArea == QLatin1String("TEXT") && !IsTextRowShown(m_nRow))
        return QRect();
    if (m_nColumn >= GetItemCount(m_nRow, m_strArea))
        return QRect();
    const EditCellLayout layout = LayoutEditCell(m_nRow, m_nColumn, m_nCaret, m_strArea, 0, 0);
    return QRect(layout.caretX, layout.textY, 2, layout.height);
}

void CVkFormView::ShowCaretIfVisible(bool show)
{
    if (!m_bEditable || !m_bFocus)
        return;
    const QRect caret = CaretRect();
    const QRect client = viewport()->rect().translated(horizontalScrollBar()->value(), GetFirstVisibleRow());
    // Only the caret's top left corner has to be in the window, so a caret partly cut off at the
    // bottom still counts as visible. A repaint is asked for only when the state changes.
    const bool visible = show && !caret.isEmpty() && client.contains(caret.topLeft());
    if (visible != bool(m_bCaretShown)) {
        m_bCaretShown = visible;
        InvalidateLogical(caret);
    }
}

// Starting a running QTimer begins its interval anew, so the caret stays solid for a full interval
// after each call.
void CVkFormView::RestartCaretBlink()
{
    m_bCaretPhase = true;
    if (m_bEditable && m_bFocus)
        m_pCaretTimer->start();
}

void CVkFormView::PaintCaret(CVkGridDC& dc)
{
    if (!m_bEditable || !m_bFocus || !m_bCaretShown || !m_bCaretPhase)
        return;
    InvertRect(dc, CaretRect());
}

// Dragging TEXTH gives a vertical line from the form head to the foot; any other drag gives a
// horizontal one across all columns. Without a shown track line the result is empty and nothing is
// inverted.
QRect CVkFormView::TrackLineRect() const
{
    if (m_nMouseState != 2 || !m_bTrackLineShown)
        return QRect();
    CVkFormView* self = const_cast<CVkFormView*>(this);
    const QString text = QStringLiteral("TEXT");
    if (m_strDragName == QLatin1String("TEXTH"))
        return WinRect(m_nLastTrackX, self->GetCellTop(0, nullptr, QStringLiteral("FORMHEAD")), m_nLastTrackX + 1,
                       self->GetCellTop(0, nullptr, QStringLiteral("FOOT")));
    return WinRect(self->GetColumnLeft(0, false, text, 0), m_nLastTrackY,
                   self->GetColumnLeft(int(m_columnWidths.size()), false, text, 0), m_nLastTrackY + 1);
}

void CVkFormView::PaintTrackLine(CVkGridDC& dc)
{
    InvertRect(dc, TrackLineRect());
}

void CVkFormView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Input methods are on while the view takes typing.
    setAttribute(Qt::WA_InputMethodEnabled, m_bEditable != 0);
    // Must be set before the next call, because ShowCaretIfVisible returns at once without the
    // focus flag.
    m_bFocus = 1;
    ShowCaretIfVisible(true);
    if (m_bEditable) {
        SetCurrentCell(m_nRow, m_nColumn, m_nCaret, m_strArea, 0, 0, false);
        RestartCaretBlink();
    }
}

void CVkFormView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The caret is hidden while the focus flag is still set; with the flag cleared first, the call
    // would return early and leave the caret marked as shown.
    ShowCaretIfVisible(false);
    m_pCaretTimer->stop();
    m_bFocus = 0;
}
