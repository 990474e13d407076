// Editing in place: the current cell's look, the caret, typing (keys and input methods),
// deletion and the caret keys. Positions in cell texts are plain positions (GB18030 bytes);
// the caret steps over whole characters.
#include "reportedit/VkbbView.h"

#include "data/CodeText.h"
#include "docview/VkFormView.h"
#include "platform/Prompt.h"
#include "report/BbCalc.h"
#include "reportedit/VkbbChildFrm.h"
#include "reportedit/VkbbDoc.h"
#include "ui/VkQueryCancel.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// The classic highlight colour of the focus frame.
constexpr COLORREF kHighlight = RGB(0, 0, 128);

// A one-pixel frame just inside the rectangle.
void FrameRect(CVkbbDC& dc, const QRect& r, COLORREF color)
{
    // Callers pass rectangles already shrunk by one or two pixels a side, so a very narrow cell
    // arrives here empty or negative: a cell 4 pixels wide adjusted by 2 on each side has width 0.
    // Without the return the edges would be painted outside the cell.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const QColor c = ColorFromColorref(color);
    QPainter& p = *dc.painter;
    p.fillRect(QRect(r.x(), r.y(), r.width(), 1), c);
    p.fillRect(QRect(r.x(), r.y() + r.height() - 1, r.width(), 1), c);
    p.fillRect(QRect(r.x(), r.y(), 1, r.height()), c);
    p.fillRect(QRect(r.x() + r.width() - 1, r.y(), 1, r.height()), c);
}

// Difference with white turns each colour channel v into 255 - v, so the caret contrasts with what
// lies under it and a second call over the same pixels puts them back. The painter's state is
// saved because the composition mode would otherwise stay on for the drawing that follows.
void Invert(CVkbbDC& dc, const QRect& rect)
{
    if (rect.isEmpty())
        return;
    dc.painter->save();
    dc.painter->setCompositionMode(QPainter::CompositionMode_Difference);
    dc.painter->fillRect(rect, Qt::white);
    dc.painter->restore();
}

// The plain length of a marked-up text.
std::int32_t PlainLength(const QString& plain)
{
    return CVkbbDoc::PlainPosition(plain, plain.size());
}

// The first two tests catch codes such as 0x08, 0x0D and 0x7F; the category test adds the control
// codes from 0x80 to 0x9F.
bool IsTypedControl(char32_t code)
{
    return code < 0x20 || code == 0x7F || QChar::category(code) == QChar::Other_Control;
}

} // namespace

// A view without a document counts as read-only, so a caller may ask before it touches
// m_pDocument.
bool CVkbbView::IsReadOnly() const
{
    return !m_pDocument || m_pDocument->bReadOnly != 0;
}

// ---- the current cell ------------------------------------------------------------------

void CVkbbView::InvalidateFocus(int column, int row)
{
    if (IsEmptyReport())
        return;
    int styles[4];
    COLORREF colors[4];
    COLORREF background;
    CVkbbPair align, from, to;
    m_pDocument->GetCellFormat(column, row, styles, colors, background, align, from, to);
    // A spanned text is drawn over the span: repaint it whole.
    if (align.first > 3 || align.second > 3)
        InvalidateCells(std::min(from.first, column), std::min(from.second, row), std::max(to.first, column),
                        std::max(to.second, row));
    else  // a label runs on over the empty cells to its right
        InvalidateCells(column, row, std::max(column, m_pDocument->bbData.nColNum - 1), row);
}

// No point is passed, so the caret keeps its number and is only fitted to the text of the cell
// moved to.
void CVkbbView::SetCurrentCell(int column, int row, int mode)
{
    if (!IsEmptyReport())
        MoveCurrentCell(CVkbbPair(column, row), GetCellRect(column, row), nullptr, mode);
}

// The hit test's result is not needed: a point left of or above the cells gives -1 and one past
// the last cell gives the count, and MoveCurrentCell refuses both.
void CVkbbView::SetCurrentCellAt(QPoint point, int mode)
{
    if (IsEmptyReport())
        return;
    CVkbbPair cell;
    QRect rect;
    HitTestCell(point, cell, &rect);
    MoveCurrentCell(cell, rect, &point, mode);
}

// Works in a fixed order: carets off, old cell repainted, ptCur changed, new cell repainted, then
// the caret fitted, scrolled to and shown. The edit state lives in the document's data, which is
// why the carets of all panes are hidden and not just this one's.
void CVkbbView::MoveCurrentCell(CVkbbPair cell, const QRect& rect, const QPoint* point, int mode)
{
    CVkbbData& d = m_pDocument->bbData;
    if (cell.first < 0 || cell.second < 0 || cell.first >= d.nColNum || cell.second >= d.nRowNum)
        return;
    for (CVkbbView* pane : Panes())
        pane->HideCaret();
    // Must run while ptCur still names the cell being left. A repaint of the focus stays in the
    // same cell, which is invalidated further down anyway.
    if (mode != kRepaintFocus)
        InvalidateFocus(d.ptCur.first, d.ptCur.second);
    // The scroll offset belongs to the old cell's text; another cell starts from its first
    // character.
    if (d.ptCur != cell)
        d.nEditFirst = 0;
    // Leaving a formula typed: told once the move is done.
    const bool leftTyped = m_typedFormula && m_typedFormula->first != cell;
    // Runs the check from a destructor, so it comes after the rest of the move on each way out
    // below, the quiet and the read-only ones included. The message box it may open then finds
    // ptCur, the selection and the caret already settled.
    struct TypedCheck {
        CVkbbView* view;
        bool due;
        ~TypedCheck()
        {
            if (due)
                view->CheckTypedFormula();
        }
    } typedCheck{this, leftTyped};
    d.ptCur = cell;
    // Without a range the range is the current cell: Shift with a key or a click starts from it,
    // wherever keys moved it since the last click.
    if (d.nSelMode == 0)
        d.rectSel = {cell.first, cell.second, cell.first, cell.second};
    InvalidateFocus(cell.first, cell.second);
    // A quiet move changes ptCur and repaints, but leaves caret, scroll offset and format bar as
    // they were.
    if (mode == kMoveQuiet)
        return;
    // The caret of another cell's text is kept to this one's.
    const QString plain = CVkbbDoc::StripCodes(m_pDocument->GetCellText(cell.first, cell.second, m_pDocument->nLayer));
    d.nEditCaret = CVkbbDoc::PlainPosition(plain, CVkbbDoc::PlainIndex(plain, std::max(0, d.nEditCaret)));
    std::int32_t caret = d.nEditCaret;
    QPoint at = point ? *point : QPoint();
    // First pass: turns the clicked point into a caret position, measured with the scroll offset
    // the user saw when clicking. It has to be stored before ScrollCellText, which reads
    // nEditCaret and may change nEditFirst; the second pass then works out where the caret stands
    // under the new offset.
    if (point)
        PlaceCaret(cell.first, cell.second, rect, d.nEditFirst, caret, at, true);
    d.nEditCaret = caret;
    // The shown text moves to keep the caret inside; the caret goes over what shows.
    ScrollCellText(cell.first, cell.second, rect);
    const QSize size = PlaceCaret(cell.first, cell.second, rect, d.nEditFirst, caret, at, false);
    // Without a selection both ends follow the caret, so a later selection starts from here. In a
    // text selection a point moves only the end and the anchor stays; for the keys MoveCaret has
    // set the ends itself.
    if (d.nSelMode == 0)
        d.nEditSelFrom = d.nEditSelTo = caret;
    else if (d.nSelMode == 1 && point)
        d.nEditSelTo = caret;
    if (IsReadOnly())
        return;
    RefreshFormatBar();
    ShowCaret(QRect(at, size));
}

// Works both ways: with byPoint it first derives the caret from the point, then in either case it
// returns the caret's size and sets the point to its top left corner. The text is only measured,
// so no painter is given. It also leaves the font and colour found at the caret in the document.
QSize CVkbbView::PlaceCaret(int column, int row, const QRect& rect, int first, std::int32_t& caret, QPoint& point,
                            bool byPoint)
{
    CVkbbDC dc;
    dc.target = viewport();
    const QString text = m_pDocument->GetCellText(column, row, m_pDocument->nLayer);
    const int h = RenderMarkupText(dc, column, row, nullptr, nullptr, text, 0, 0, -1).height();
    // The caret grows wider with the line: 14 pixels high gives a width of 1, 15 gives 2 and 30
    // gives 3.
    const QSize size(h / 15 + 1, h);
    const QString plain = CVkbbDoc::StripCodes(text);
    first = std::clamp(first, 0, PlainLength(plain));
    if (byPoint) {
        CVkbbHit hit;
        // The text starts 3 pixels inside the cell, the same inset DrawFocusCell uses. A click
        // left of it skips the hit test and puts the caret at the first shown character.
        hit.x = point.x() - rect.x() - 3;
        hit.position = first;
        if (hit.x >= 0)
            RenderMarkupText(dc, column, row, nullptr, nullptr, text, 0, first, -1, &hit);
        caret = hit.position;
    }
    // Going to a string index and back keeps the caret from standing between the bytes of one
    // character.
    caret = CVkbbDoc::PlainPosition(plain, CVkbbDoc::PlainIndex(plain, std::clamp(caret, 0, PlainLength(plain))));
    // Only the text between the scroll offset and the caret counts; a caret before the offset gets
    // width 0, at the left edge.
    const int width = caret > first ? RenderMarkupText(dc, column, row, nullptr, nullptr, text, 0, first, caret).width()
                                    : 0;
    // Runs over the text from its start to the caret, not from the scroll offset, so that codes
    // scrolled out of sight still count for the font and colour.
    LOGFONT font;
    COLORREF color = 0;
    RenderMarkupText(dc, column, row, nullptr, nullptr, text, 0, 0, caret, nullptr, nullptr, &font, &color);
    m_pDocument->caretFont = font;
    m_pDocument->nCaretColor = int(color);
    point = QPoint(rect.x() + width + 3, rect.y() + rect.height() - h - 3);
    return size;
}

// Changes nEditFirst only when the caret would not show: back to 0 when the caret lies before the
// first shown character, forward by whole characters when it lies beyond the right edge. Both
// nEditCaret and nEditFirst must belong to the cell passed in.
void CVkbbView::ScrollCellText(int column, int row, const QRect& rect)
{
    CVkbbData& d = m_pDocument->bbData;
    const QString text = m_pDocument->GetCellText(column, row, m_pDocument->nLayer);
    const QString plain = CVkbbDoc::StripCodes(text);
    const int areaWidth = rect.width() - 6;
    if (plain.isEmpty() || d.nEditCaret < d.nEditFirst || d.nEditFirst > PlainLength(plain)) {
        d.nEditFirst = 0;
        if (plain.isEmpty())
            return;
    }
    CVkbbDC dc;
    dc.target = viewport();
    const auto widthFrom = [&](std::int32_t from) {
        return d.nEditCaret > from
                   ? RenderMarkupText(dc, column, row, nullptr, nullptr, text, 0, from, d.nEditCaret).width()
                   : 0;
    };
    // Steps by at least one string unit, so the loop below moves on even if a character's length
    // came back as 0.
    const auto nextCharacter = [&plain](std::int32_t position) {
        const qsizetype index = CVkbbDoc::PlainIndex(plain, position);
        return CVkbbDoc::PlainPosition(plain, index + std::max(1, CVkFormView::CharLengthAt(plain, int(index))));
    };
    const int width = widthFrom(d.nEditFirst);
    // A width equal to the area counts as too wide, which leaves the caret at least a pixel inside
    // it.
    if (width < areaWidth || areaWidth <= 0)
        return;
    // Finds the character lying at the pixels to be scrolled off. With 130 pixels before the caret
    // and an area of 100 it is the one at 30; showing starts with the character after it, so that
    // all 30 go.
    CVkbbHit hit;
    hit.x = width - areaWidth;
    RenderMarkupText(dc, column, row, nullptr, nullptr, text, 0, d.nEditFirst, -1, &hit);
    std::int32_t first = hit.position;
    if (first < d.nEditCaret)
        first = nextCharacter(first);
    // The hit test adds characters measured one by one, which with fractional advances comes
    // out wider than the run they make: step on until the text before the caret fits.
    while (first < d.nEditCaret && widthFrom(first) >= areaWidth)
        first = nextCharacter(first);
    d.nEditFirst = first;
}

// Paints one cell in one of two looks: unfocused takes the frame off again and redraws the display
// text and borders, focused draws the frame and the raw text of the current layer as it is being
// edited. Cells scrolled off to the left or top are skipped.
void CVkbbView::DrawFocusCell(CVkbbDC& dc, int column, int row, const QRect* rectIn, bool focused)
{
    if (IsEmptyReport() || column < m_nFirstCol || row < m_nFirstRow)
        return;
    CVkbbDoc& doc = *m_pDocument;
    const CVkbbData& d = doc.bbData;
    if (column >= d.nColNum || row >= d.nRowNum)
        return;
    const QRect rect = rectIn ? *rectIn : GetCellRect(column, row);
    const bool selected = doc.IsCellSelected(column, row);
    int styles[4];
    COLORREF colors[4];
    COLORREF background;
    CVkbbPair align, from, to;
    doc.GetCellFormat(column, row, styles, colors, background, align, from, to);
    if (!focused) {
        const COLORREF frame = selected ? GetContrastColor(WindowColor(), 0) : WindowColor();
        FrameRect(dc, rect.adjusted(2, 2, -2, -2), frame);
        // A spanned text reaches beyond its cell, so it gets the whole cell area to draw in.
        const bool span = align.first > 3 || align.second > 3;
        DrawCellText(dc, column, row, span ? GetCellAreaRect() : rect, background, align, from, to,
                     doc.GetDisplayText(column, row, true, true), styles);
        RedrawBordersAround(dc, column, row);
        return;
    }
    const QString text = doc.GetCellText(column, row, doc.nLayer);
    const COLORREF back = selected ? GetContrastColor(background, 0) : background;
    // While text is being dragged over in this very cell, the two outer rings are not filled again
    // on each repaint.
    const bool draggingText =
        d.nSelMode == 1 && m_bTracking && (m_nHitKind == 10 || m_nHitKind == 11) && d.ptCur == CVkbbPair(column, row);
    if (!draggingText) {
        // The cell is built from the outside in: rings 0 and 1 take the background and then the
        // borders, ring 2 the highlight frame, and the text begins at 3. The fill has to come
        // before DrawCellBorders, or it would cover the borders.
        FrameRect(dc, rect, back);
        FrameRect(dc, rect.adjusted(1, 1, -1, -1), back);
    }
    DrawCellBorders(dc, column, row, rect, d.nColNum - 1, d.nRowNum - 1, styles, colors, align, from);
    FrameRect(dc, rect.adjusted(2, 2, -2, -2), kHighlight);
    const QRect area = rect.adjusted(3, 3, -3, -3);
    if (area.width() <= 0 || area.height() <= 0)
        return;
    if (CVkbbDoc::StripCodes(text).isEmpty()) {
        dc.painter->fillRect(area, ColorFromColorref(back));
        // A sub-table cell without a text of its own shows the parent's, current or not.
        const QString parent = doc.nLayer == 3 ? doc.GetDisplayText(column, row, true, true) : QString();
        // The clip keeps a parent's text or a long label from running over the focus frame and the
        // borders.
        dc.painter->save();
        dc.painter->setClipRect(area);
        if (!CVkbbDoc::StripCodes(parent).isEmpty()) {
            // The remainder brings a spanning alignment back to one within the cell, 5 becoming 1
            // for example, because here the text must stay inside the frame.
            DrawCellText(dc, column, row, area, back, CVkbbPair(align.first % 4, align.second % 4), from, to, parent,
                         styles);
        } else if (align.first <= 3 && align.second != 4) {
            // A long label on the left runs on through this empty cell, inside its frame, as it
            // does when the cell is not current.
            QRect cell = rect;
            if (styles[0] == 2)
                cell.setLeft(cell.left() + 1);
            if (styles[1] == 2)
                cell.setTop(cell.top() + 1);
            DrawLabelRunFromLeft(dc, column, row, cell, back);
        }
        dc.painter->restore();
        return;
    }
    // Always left-aligned at the bottom, scrolled so that the caret shows.
    if (d.ptCur == CVkbbPair(column, row))
        ScrollCellText(column, row, rect);
    // The dc is shared with the rest of the painting, so its background is put back afterwards.
    const COLORREF saved = dc.background;
    dc.background = back;
    const QPoint start(area.x(), area.y() + area.height());
    RenderMarkupText(dc, column, row, &start, &area, text, 0, d.nEditFirst, -1);
    dc.background = saved;
}

// ---- the caret ---------------------------------------------------------------------------

void CVkbbView::ShowCaret(const QRect& caret)
{
    HideCaret();
    const QRect cell = GetCellRect(m_pDocument->bbData.ptCur.first, m_pDocument->bbData.ptCur.second);
    // Outside the cell or the visible cell area the caret is not shown.
    if (!cell.contains(caret.topLeft()) || !GetCellAreaRect().contains(caret.topLeft()))
        return;
    m_caret = caret;
    // Outlives HideCaret, so inputMethodQuery can still name a place while no caret is shown.
    m_savedCaret = caret.topLeft();
    // Begins in the visible phase, so the caret can be seen at once after each key. A pane without
    // focus keeps the rectangle but does not blink; focusInEvent places it anew and starts the
    // timer.
    m_bCaretPhase = true;
    InvalidateLogical(m_caret);
    if (hasFocus())
        m_pCaretTimer->start();
}

void CVkbbView::HideCaret()
{
    if (m_caret.isEmpty())
        return;
    // Has to come before the rectangle is cleared, or the inverted pixels would stay on the
    // screen.
    InvalidateLogical(m_caret);
    m_caret = QRect();
    m_pCaretTimer->stop();
}

void CVkbbView::PaintCaret(CVkbbDC& dc)
{
    // A pane scrolled since the caret was placed keeps it off the bands.
    if (!m_caret.isEmpty() && m_bCaretPhase && hasFocus() && !IsReadOnly() && m_strPreedit.isEmpty()
        && GetCellAreaRect().contains(m_caret.topLeft()))
        Invert(dc, m_caret);
}

void CVkbbView::PaintPreedit(CVkbbDC& dc)
{
    if (m_strPreedit.isEmpty() || m_caret.isEmpty() || !GetCellAreaRect().contains(m_caret.topLeft()))
        return;
    // At the caret over the cell, underlined; not part of the cell's text yet.
    const LOGFONT font = m_pDocument->caretFont.lfHeight != 0 ? m_pDocument->caretFont : ScaledDefaultFont(false);
    QPoint pen(m_caret.x(), m_caret.y() + m_caret.height());
    const QSize size = RenderRun(font, dc, &pen, nullptr, m_strPreedit, WindowTextColor(), WindowColor());
    dc.painter->fillRect(QRect(m_caret.x(), m_caret.y() + m_caret.height() - 1, size.width(), 1),
                         ColorFromColorref(WindowTextColor()));
}

void CVkbbView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Keeps input methods from composing in a report that takes no typing.
    setAttribute(Qt::WA_InputMethodEnabled, !IsReadOnly());
    if (!IsEmptyReport() && !IsReadOnly()) {
        const CVkbbPair cell = m_pDocument->bbData.ptCur;
        // The text may have changed while the focus was elsewhere, so the caret is fitted and
        // placed again rather than just switched on.
        SetCurrentCell(cell.first, cell.second, kRepaintFocus);
    }
}

void CVkbbView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_pCaretTimer->stop();
    // The caret's rectangle is kept; the repaint leaves it out because PaintCaret asks for the
    // focus.
    InvalidateLogical(m_caret);
}

// ---- typing ------------------------------------------------------------------------------

void CVkbbView::RecordTypingUndo()
{
    CVkbbDoc& doc = *m_pDocument;
    const CVkbbData& d = doc.bbData;
    if (!doc.undoLog.isEmpty() && doc.redoLog.isEmpty()) {
        const CBbUndoRec& last = doc.undoLog.last();
        if (last.nKind == 1 && last.nCol == d.ptCur.first && last.nRow == d.ptCur.second && last.nLayer == doc.nLayer)
            return;
    }
    CBbUndoRec entry;
    entry.nKind = 1;
    entry.sText = d.GetCell(d.ptCur.first, d.ptCur.second);
    doc.RecordUndo(entry, true, true, true);
}

// Takes typed keys and input method commits alike, and possibly several characters at once.
// Control characters are dropped, a selected text is cleared first, and with a range of cells
// selected nothing is inserted.
void CVkbbView::OnChar(const QString& typed)
{
    if (IsEmptyReport() || IsReadOnly())
        return;
    QString text;
    for (qsizetype i = 0; i < typed.size();) {
        const int length = std::max(1, CVkFormView::CharLengthAt(typed, int(i)));
        // A length of 2 is a surrogate pair, which has to be joined before its category can be
        // looked up.
        const char32_t code = length == 2 ? QChar::surrogateToUcs4(typed[i], typed[i + 1]) : typed[i].unicode();
        if (!IsTypedControl(code))
            text += typed.mid(i, length);
        i += length;
    }
    if (text.isEmpty())
        return;
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    if (d.nSelMode == 1)
        ClearSelection();
    // Read after a text selection is cleared but before BeforeMove, so the test below goes by the
    // mode in which the typing arrived.
    const int mode = d.nSelMode;
    // A typed capital holds Shift: it is no selecting move.
    const Qt::KeyboardModifiers modifiers = m_modifiers;
    m_modifiers = Qt::NoModifier;
    BeforeMove(0);
    m_modifiers = modifiers;
    if (mode == 2)
        return;
    const int column = d.ptCur.first, row = d.ptCur.second;
    QString cell = doc.GetCellText(column, row, doc.nLayer);
    // A copy: nEditCaret must stay untouched if the typing turns out to change nothing.
    std::int32_t caret = d.nEditCaret;
    CVkbbDoc::InsertAtCaret(cell, text, caret);
    // A sub-table's cell that shows the parent's text takes no value: what is typed there
    // changes nothing, and makes no undo step (which would clear the redo).
    const QString before = d.GetCell(column, row);
    // The insertion is tried on a copy of the whole cell, and only the current layer is compared.
    QString after = before;
    CVkbbData::SetCellLayer(after, cell, doc.nLayer);
    if (CVkbbData::GetLayer(after, doc.nLayer) == CVkbbData::GetLayer(before, doc.nLayer))
        return;
    RecordTypingUndo();
    doc.SetCellText(column, row, cell);
    NoteTypedFormula();
    // Set before the repaint, which scrolls the text and places the caret by it.
    d.nEditCaret = caret;
    SetCurrentCell(column, row, kRepaintFocus);
}

// Remembers the layer too, since the user may switch layers before leaving the cell. Only the
// latest typed cell is held.
void CVkbbView::NoteTypedFormula()
{
    const CVkbbDoc& doc = *m_pDocument;
    m_typedFormula = std::pair(doc.bbData.ptCur, doc.nLayer);
}

void CVkbbView::CheckTypedFormula()
{
    if (!m_typedFormula || !m_pDocument)
        return;
    // Emptied before anything else happens: a message box lets other events run, and a move made
    // meanwhile must not check the same formula again.
    const auto [cell, layer] = *std::exchange(m_typedFormula, std::nullopt);
    const CVkbbData& d = m_pDocument->bbData;
    // Columns or rows may have gone since the formula was typed.
    if (cell.first >= d.nColNum || cell.second >= d.nRowNum)
        return;
    const QString formula = CVkbbData::GetPlainLayer(d.GetCell(cell.first, cell.second), layer);
    if (layer == 0 || layer == 3) {
        // A formula typed into a text layer is kept as text and never computed: said where it
        // is seen, without stopping the typing.
        if (CVkbbChildFrm* frame = m_pDocument->GetFrame(); frame && CCaculate::ReadsAsFormula(formula))
            frame->SetStatusText(QStringLiteral("%1%2 的%3“%4”像公式，但输在正文中，不会计算；取数公式请按 F4 在取数公式编辑状态中输入。")
                                     .arg(ColumnNumberToLetters(cell.first))
                                     .arg(cell.second + 1)
                                     .arg(layer == 0 ? QStringLiteral("母表正文") : QStringLiteral("子表正文"),
                                          formula.trimmed()));
        return;
    }
    // Tried as the calculation would: in a report itself, as its sub-tables compute it. The
    // operator types on meanwhile: the try never takes the keys, which reach the next cell
    // after it, in order.
    QString error;
    {
        const CVkQueryCancel::Unattended unattended(kTypedCheckLimitMs);
        error = FormulaTrialError(d, m_pDocument->GetTableId(), cell.first, cell.second, layer);
    }
    if (error.isEmpty())
        return;
    // The last three values go in with a single call, so a percent sign with a digit inside the
    // formula is not taken for a place to fill.
    VkMessageBox(QStringLiteral("%1%2 的%3有误：\n\n%4\n%5")
                     .arg(ColumnNumberToLetters(cell.first))
                     .arg(cell.second + 1)
                     .arg(layer == 1 ? QStringLiteral("取数公式") : QStringLiteral("审核公式"), formula.trimmed(), error),
                 MB_OK | MB_ICONWARNING, QString(), this);
}

void CVkbbView::inputMethodEvent(QInputMethodEvent* event)
{
    event->accept();
    if (m_strPreedit != event->preeditString()) {
        // The composed text may run past its cell, so the whole cell area is repainted for both
        // the old and the new one.
        InvalidateLogical(GetCellAreaRect());
        // Brought up to date before the commit is typed, so the caret that OnChar shows is not
        // held back by a composition already finished.
        m_strPreedit = event->preeditString();
    }
    if (!event->commitString().isEmpty()) {
        // A commit is no key press; a modifier left from the last key must not count for it.
        m_modifiers = Qt::NoModifier;
        OnChar(event->commitString());
    }
}

QVariant CVkbbView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return !IsEmptyReport() && !IsReadOnly();
    case Qt::ImCursorRectangle: {
        QRect caret = m_caret;
        if (caret.isEmpty())
            caret = QRect(m_savedCaret, QSize(2, 15));
        // From scrolled report coordinates to those of the widget: a caret at x 500 with the pane
        // scrolled by 300 is reported at 200 plus the viewport's own offset.
        return caret.translated(viewport()->pos() - GetScrollPosition());
    }
    case Qt::ImFont: {
        CVkbbView* self = const_cast<CVkbbView*>(this);
        const LOGFONT font = m_pDocument && m_pDocument->caretFont.lfHeight != 0 ? m_pDocument->caretFont
                                                                                 : self->ScaledDefaultFont(false);
        return self->m_fonts.Get(font, viewport()).font;
    }
    case Qt::ImSurroundingText:
        if (IsEmptyReport())
            return QString();
        return CVkbbDoc::StripCodes(m_pDocument->GetCellText(m_pDocument->bbData.ptCur.first,
                                                             m_pDocument->bbData.ptCur.second, m_pDocument->nLayer));
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
        if (IsEmptyReport())
            return 0;
        const CVkbbData& d = m_pDocument->bbData;
        const QString plain = inputMethodQuery(Qt::ImSurroundingText).toString();
        const std::int32_t at = query == Qt::ImCursorPosition || d.nSelMode != 1 ? d.nEditCaret : d.nEditSelFrom;
        // Input methods count in string units, the document in bytes: in “表A” a caret at the end
        // is 3 for the document and 2 here. The anchor differs from the caret only within a text
        // selection.
        return int(CVkbbDoc::PlainIndex(plain, at));
    }
    case Qt::ImHints:
        return int(Qt::ImhNone);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- deleting ----------------------------------------------------------------------------

void CVkbbView::DeleteChar(int key)
{
    if (IsEmptyReport() || IsReadOnly())
        return;
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    if (d.nSelMode == 2 || (d.nSelMode == 1 && d.nEditSelFrom != d.nEditSelTo)) {
        ClearSelection();
        return;
    }
    const int column = d.ptCur.first, row = d.ptCur.second;
    const QString whole = d.GetCell(column, row);
    QString text = doc.GetCellText(column, row, doc.nLayer);
    std::int32_t caret = d.nEditCaret;
    CVkbbDoc::DeleteAtCaret(text, caret, key == Qt::Key_Backspace ? -1 : 1);
    doc.SetCellText(column, row, text);
    // Nothing was removed, for instance by Backspace at the start of the text, so no undo step is
    // made and the redo log is left alone.
    if (d.GetCell(column, row) == whole)
        return;
    NoteTypedFormula();
    CBbUndoRec entry;
    entry.nKind = 0;
    entry.nCol = column;
    entry.nRow = row;
    // Still the caret from before the deletion, as nEditCaret is only changed after the step is
    // recorded.
    entry.nTextPos = d.nEditCaret;
    entry.sText = whole;
    doc.RecordUndo(entry, false, true, true);
    d.nEditCaret = caret;
    d.nSelMode = 0;
    SetCurrentCell(column, row, kRepaintFocus);
}

// ---- the caret keys ----------------------------------------------------------------------

namespace {

enum class Step { Left, Right, Home, End };

} // namespace

// Moves the caret inside the current cell and returns false when Left or Right finds it at the end
// already. Steps are made in string units and turned back into byte positions: in “表A” Right from
// 2 goes to index 2, which is position 3.
static bool MoveCaret(CVkbbView& view, CVkbbDoc& doc, Step step, bool shift)
{
    CVkbbData& d = doc.bbData;
    const QString plain = CVkbbDoc::StripCodes(doc.GetCellText(d.ptCur.first, d.ptCur.second, doc.nLayer));
    const std::int32_t length = PlainLength(plain);
    const std::int32_t caret = std::clamp(d.nEditCaret, 0, length);
    const qsizetype index = CVkbbDoc::PlainIndex(plain, caret);
    std::int32_t to = caret;
    switch (step) {
    case Step::Left:
        if (caret <= 0)
            return false;
        to = CVkbbDoc::PlainPosition(plain, index - std::max(1, CVkFormView::CharLengthBefore(plain, int(index))));
        break;
    case Step::Right:
        if (caret >= length)
            return false;
        to = CVkbbDoc::PlainPosition(plain, index + std::max(1, CVkFormView::CharLengthAt(plain, int(index))));
        break;
    case Step::Home:
        to = 0;
        d.nEditFirst = 0;
        break;
    case Step::End: to = length; break;
    }
    d.nEditCaret = to;
    if (shift) {
        // The anchor is set only when the selection starts; further steps with Shift keep it and
        // move the other end.
        if (d.nSelMode == 0)
            d.nEditSelFrom = caret;
        // Must be set before SetCurrentCell, which with mode 0 would draw both ends together at
        // the caret.
        d.nSelMode = 1;
        d.nEditSelTo = to;
    }
    view.SetCurrentCell(d.ptCur.first, d.ptCur.second, CVkbbView::kRepaintFocus);
    return true;
}

// False means the key was not used up here: with Ctrl, with a range of cells, in a read-only
// report or at the end of the text.
bool CVkbbView::CaretRight()
{
    if (IsEmptyReport() || IsReadOnly() || (m_modifiers & Qt::ControlModifier) || m_pDocument->bbData.nSelMode == 2)
        return false;
    return MoveCaret(*this, *m_pDocument, Step::Right, m_modifiers & Qt::ShiftModifier);
}

bool CVkbbView::CaretLeft()
{
    if (IsEmptyReport() || IsReadOnly() || (m_modifiers & Qt::ControlModifier) || m_pDocument->bbData.nSelMode == 2)
        return false;
    return MoveCaret(*this, *m_pDocument, Step::Left, m_modifiers & Qt::ShiftModifier);
}

void CVkbbView::OnHomeEndKey(int key)
{
    if (IsEmptyReport() || (key != Qt::Key_Home && key != Qt::Key_End))
        return;
    CVkbbData& d = m_pDocument->bbData;
    const bool ctrl = m_modifiers & Qt::ControlModifier;
    // In an editable cell Home and End belong to the text; read-only reports, Ctrl and a range of
    // cells use them to move between cells.
    if (!IsReadOnly() && !ctrl && d.nSelMode != 2) {
        MoveCaret(*this, *m_pDocument, key == Qt::Key_Home ? Step::Home : Step::End, m_modifiers & Qt::ShiftModifier);
        return;
    }
    // Between cells: Home one column left, End one right; with Ctrl the first (last) row and
    // column.
    CVkbbPair cell = d.ptCur;
    bool moved = false;
    if (ctrl)
        moved = NextRow(key == Qt::Key_Home ? Qt::Key_Up : Qt::Key_Down, cell, true);
    // The call stands before the “||” so that the column is moved even when the row already was.
    moved = NextColumn(key == Qt::Key_Home ? Qt::Key_Left : Qt::Key_Right, cell, ctrl) || moved;
    if (!moved)
        return;
    d.nSelMode = 0;
    d.rectSel = {cell.first, cell.second, cell.first, cell.second};
    // Scrolled into view first, because ShowCaret refuses a caret outside the visible cell area.
    EnsureCellVisible(false, cell.first, cell.second);
    SetCurrentCell(cell.first, cell.second);
    // The move repaints only around the old and the new cell, while the range just dropped may
    // have covered many more.
    RedrawAllPanes(false);
}
