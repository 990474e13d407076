/*
 * Adds to the form view a layout taken from the form template, a position cache for drawing, the
 * texts above and below the grid, and commands that fill, search or extend the grid. OnInitGrid
 * loads the template and ApplyTemplateLayout sizes the areas from it. OnDraw builds the cache with
 * PrepareLayout, lets the base class paint through the overrides here, and drops it again.
 * Commands come through OnCmdMsg, from a menu or from HandleMenuAccelerator; those that change
 * several cells go through StoreTypedValue inside one undo step.
 */
#include "docview/SecondView.h"

#include "docview/VkFindDlg.h"

#include "data/TextUtil.h"
#include "data/VkFontHelper.h"
#include "data/TypedText.h"
#include "data/VkDbset.h"
#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "ui/TextFit.h"
#include "ui/VkPrintDraw.h"
#include "ui/VkPrintJob.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// The mode is 1 when Find asks for the dialog and 0 when OnReplace does. Whatever ends the dialog
// other than OK counts as cancelled, and the caller then does nothing.
bool RunFindDialog(CSecondView& view, int findMode)
{
    CVkFindDlg dialog(&view, findMode, &view);
    return dialog.DoModal() == IDOK;
}

// Find and OnReplace reach the dialog through this pointer alone, so another runner can stand in
// for it. It is shared by all views; setting a null runner brings the normal dialog back.
CSecondView::FindDialogRunner g_findRunner = &RunFindDialog;

// The font a cell's text is drawn in. On paper the columns share the page's width in the
// proportion of their screen widths, so a code column of a wide table can come out narrower
// than its code: the text then takes a font small enough to stand whole in the cell, rather
// than lose its first or last characters to the cell's edge.
QFont CellTextFont(QFont font, const CVkGridDC& dc, const QString& text, int room)
{
    if (!dc.printing || text.isEmpty())
        return font;
    // A QFont is sized either in pixels or in points, and pixelSize() is -1 in the second case.
    // The size is read and written in whichever unit the font uses.
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    const auto resize = [&](double scale) {
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, int(size * scale)));
        else
            font.setPointSizeF(size * scale);
    };
    // The measuring function changes the font at each trial, because glyph widths need not shrink
    // in exact proportion to the size. The last size tried need not be the result, so the returned
    // scale is set once more below.
    const double scale = ScaleToFit(QFontMetricsF(font, dc.device()).horizontalAdvance(text), room, [&](double s) {
        resize(s);
        return QFontMetricsF(font, dc.device()).horizontalAdvance(text);
    });
    if (scale < 1.0)
        resize(scale);
    return font;
}


} // namespace

void CSecondView::SetFindDialogRunner(FindDialogRunner runner)
{
    g_findRunner = runner ? runner : &RunFindDialog;
}

CSecondView::CSecondView(QWidget* parent) : CVkFormView(parent) {}

// ---------------------------------------------------------------- set-up

void CSecondView::ResetView()
{
    ClearLayoutCache();
    m_bOverlay = 0;
    CVkFormView::ResetView();
}

void CSecondView::OnInitialUpdate()
{
    m_bDeleting = 0;
    CVkFormView::OnInitialUpdate();
    OnInitialUpdateEnd();
    OnInitialUpdateEnd2();
}

void CSecondView::OnInitGrid()
{
    m_bTemplateInUse = 1;
    m_bLinesThrough = 0;
    // A template that already has formulas is kept and not read again. Bind comes first, since it
    // gives the template the database and form the four loads work on.
    if (m_template.m_formulas.isEmpty() && m_pYearDb && m_pYearDb->IsOpen()) {
        try {
            m_template.Bind(m_pYearDb, m_nFlag, 0);
            m_template.LoadOpenTemplate();
            m_template.LoadFormulas();
            m_template.LoadTopWords();
            m_template.LoadHeadNotes();
        } catch (const JetError& error) {
            // A file another operator holds goes to the opening's 重试 rather than lay the
            // window out wrongly; a year file without the template tables keeps the base layout.
            m_template.m_formulas.clear();
            // With the formulas cleared, ApplyTemplateLayout returns at once, so a template that
            // was read halfway never shapes the grid. The empty list also makes the next
            // OnInitGrid load it again.
            PassOnBusyFile(error);
        }
    }
    ApplyTemplateLayout();
}

// Needs at least one formula and one header row; otherwise the sizes already set remain. The
// template has one formula per text column, so their number is the grid's column count.
void CSecondView::ApplyTemplateLayout()
{
    if (m_template.m_formulas.isEmpty() || m_template.nTopNum < 1)
        return;
    SetAreaSizes(GetTextRowCount(), m_template.nTopNum, GetFormFootRowCount(), m_template.GetNoteRowCount(0, 0),
                 m_template.GetNoteRowCount(1, 0));
    const int columns = int(m_template.m_formulas.size());
    // Each column starts 8 units wide. FieldMode is the form number and is part of the print
    // format's key, so it must be set before Load; a year file without VKPAGESET keeps the print
    // format as it is.
    SetTextColumns(columns, QList<int>(columns, 8));
    m_printFormat.FieldMode = QString::number(m_template.nForm);
    if (m_pYearDb && m_pYearDb->IsOpen() && TableExists(*m_pYearDb, QStringLiteral("VKPAGESET")))
        m_printFormat.Load(*m_pYearDb, m_nFlag, m_printFormat.FieldMode);
    SyncColumnWidths();
}

// ---------------------------------------------------------------- layout cache

void CSecondView::ClearLayoutCache()
{
    // This flag is what GetRowsPerPage, GetColumnX and GetRowY test. While it is 0 they go to the
    // base class, so changed column widths or a scrolled view are worked out anew.
    m_bCacheValid = 0;
    m_columnX.clear();
    m_nTextTop = m_nPitch = m_nCachedFirst = m_nCachedRows = 0;
}

// Stores one position more than there are columns: 3 columns give 4 entries, the last being the
// right edge of the grid.
void CSecondView::ComputeColumnPositions(bool printing)
{
    const int columns = GetTextColumnCount();
    m_columnX.assign(columns + 1, 0);
    for (int i = 0; i <= columns; ++i)
        m_columnX[i] = CVkFormView::GetColumnX(i, printing, kText, 0, true);
}

// The flag is cleared first, so that GetRowsPerPage below computes afresh instead of returning the
// old cached number, and set last, when all values belong to the same device and the same first
// row.
void CSecondView::PrepareLayout(CVkGridDC& dc)
{
    m_bCacheValid = 0;
    m_bCachePrinting = dc.printing;
    m_nCachedRows = GetRowsPerPage(dc.printing);
    const auto height = [&](const QString& area) {
        return QFontMetrics(GetAreaFont(area, dc), dc.device()).height();
    };
    m_nHeightTopic = height(QStringLiteral("TOPIC"));
    m_nHeightHead = height(QStringLiteral("HEAD"));
    m_nHeightText = height(kText);
    m_nHeightTail = height(QStringLiteral("FOOT"));
    ComputeColumnPositions(dc.printing);
    m_nCachedFirst = dc.firstRow;
    m_nTextTop = CVkFormView::GetRowY(m_nCachedFirst, &dc, kText);
    // Takes the distance of the first two rows as that of all text rows. With the first row at 100
    // and the next at 124 the pitch is 24, and GetRowY puts the row three further down at 172.
    m_nPitch = CVkFormView::GetRowY(m_nCachedFirst + 1, &dc, kText) - m_nTextTop;
    m_bCacheValid = 1;
}

// The header and footer rows of the form share the text rows' height. An area not named here gets
// the height of the FOOT font.
int CSecondView::TextHeightOf(const QString& area) const
{
    if (area == QLatin1String("TOPIC"))
        return m_nHeightTopic;
    if (area == QLatin1String("HEAD"))
        return m_nHeightHead;
    if (area == kText || area == QLatin1String("FORMHEAD") || area == QLatin1String("FORMFOOT"))
        return m_nHeightText;
    return m_nHeightTail;
}

int CSecondView::GetRowsPerPage(bool printing)
{
    if (m_bCacheValid && bool(m_bCachePrinting) == printing)
        return m_nCachedRows;
    return CVkFormView::GetRowsPerPage(printing);
}

// The cache answers for the text area on the same kind of device, and for indexes from 0 up to the
// right edge. Header and foot areas, whose positions follow other rules, go to the base class.
int CSecondView::GetColumnX(int column, bool printing, const QString& area, int row, bool byIndex)
{
    if (m_bCacheValid && bool(m_bCachePrinting) == printing && NormalArea(area) == kText && column >= 0
        && column < int(m_columnX.size()))
        return m_columnX[column];
    return CVkFormView::GetColumnX(column, printing, area, row, byIndex);
}

int CSecondView::GetColumnLeft(int column, bool printing, const QString& area, int row)
{
    return CVkFormView::GetColumnLeft(column, printing, area, row);
}

// The cached top belongs to one first row, so a device context scrolled to another one is not
// served from it. Without a device context the printing state is unknown and the base class
// answers.
int CSecondView::GetRowY(int row, const CVkGridDC* dc, const QString& area)
{
    if (m_bCacheValid && area == kText && dc && dc->printing == bool(m_bCachePrinting)
        && dc->firstRow == m_nCachedFirst)
        return m_nTextTop + (row - m_nCachedFirst) * m_nPitch;
    return CVkFormView::GetRowY(row, dc, area);
}

// ---------------------------------------------------------------- painting

void CSecondView::OnDraw(CVkGridDC& dc)
{
    // The cache lives for this one drawing and is cleared at the end. The rows per page asked for
    // next already come from it; with none, nothing is painted.
    PrepareLayout(dc);
    if (GetRowsPerPage(dc.printing) > 0)
        CVkFormView::OnDraw(dc);
    ClearLayoutCache();
}

void CSecondView::DrawGrid(CVkGridDC& dc)
{
    // An overlay print carries the values only.
    if (IsOverlayPrint(dc))
        return;
    CVkFormView::DrawGrid(dc);
    // Comes after the grid. On an overlay print the return above skips this too, so the title, the
    // head and tail fields and the header blocks are left off the paper.
    DrawTop(dc);
}

void CSecondView::DrawTextRows(CVkGridDC& dc)
{
    // Rows may be drawn without OnDraw having prepared the layout; the positions are then computed
    // here.
    if (!m_bCacheValid)
        PrepareLayout(dc);
    CVkFormView::DrawTextRows(dc);
}

void CSecondView::DrawTop(CVkGridDC& dc)
{
    DrawTopArea(dc);
}

// A hook for derived views to put the current words into a head or tail field. DrawTopArea passes
// a copy, so what is filled in here reaches the paper or screen but not the stored template.
void CSecondView::FillNoteWords(CFormHeadNote&) {}

// A hook for colouring single fields; here column and row are ignored and the whole area has one
// colour. DrawNoteText passes the column first, then the row.
COLORREF CSecondView::GetFieldColor(int, int, const QString& area)
{
    return GetAreaColor(area);
}

void CSecondView::DrawCellText(int row, CVkGridDC& dc, const QString& text, const QString& alignment,
                               const QString& area)
{
    DrawLineText(row, dc, text, alignment, area);
}

void CSecondView::DrawTopArea(CVkGridDC& dc)
{
    if (!m_bTemplateInUse || GetRowsPerPage(dc.printing) < 1)
        return;
    DrawCellText(0, dc, m_template.sFna, QStringLiteral("MID"), QStringLiteral("TOPIC"));
    for (const CFormHeadNote& stored : m_template.m_headNotes) {
        CFormHeadNote note = stored;
        FillNoteWords(note);
        // Fields without words after FillNoteWords, or not marked as used, are left out. The last
        // two digits of nColPecent, times ten, give the position: 35 and 135 both become 350. That
        // is a place along the line, not a column index.
        if (!note.sWords.isEmpty() && note.bIsUse == 1)
            DrawNoteText(note.nRow, (note.nColPecent % 100) * 10, dc, note.sWords, QStringLiteral("PERCENT"),
                         note.bIsTail ? QStringLiteral("FOOT") : QStringLiteral("HEAD"), 0);
    }
    DrawHeaderBlocks(dc, m_template, QStringLiteral("FORMHEAD"), QStringLiteral("MID"));
}

// Returns the x where the text starts and, if asked, the cell it is cut to. A cell 100 wide at 0
// with text 90 wide and a font 20 high has a pad of 5. Text 110 wide has none: RIGHT starts at -10
// and loses its beginning, MID starts at -5 and loses both ends, LEFT loses its end.
int CSecondView::PlaceCellText(int row, int position, CVkGridDC& dc, const QString& text, const QString& alignment,
                               const QString& area, QRect* clip)
{
    const QRect cell = GetCellRect(row, position, area, &dc);
    const QFontMetricsF metrics(CellTextFont(GetAreaFont(area, dc), dc, text, cell.width()), dc.device());
    // Rounded up, so that a fraction of a pixel does not fall outside the cell and get cut.
    const int t = int(std::ceil(metrics.horizontalAdvance(text)));
    // Half a character height of air on each side, as far as the text leaves room for it: a
    // figure or a code is cut only when it is wider than its whole cell.
    const int pad = std::clamp((cell.width() - t) / 2, 0, int(metrics.height()) / 2);
    // The right side is counted from left and width, since QRect::right() is one less than their
    // sum.
    const int innerLeft = cell.left() + pad;
    const int innerRight = cell.left() + cell.width() - pad;
    if (clip)
        *clip = cell;
    if (alignment == QLatin1String("RIGHT"))
        return innerRight - t;
    if (alignment == QLatin1String("MID"))
        return innerLeft + (innerRight - innerLeft - t) / 2;
    return innerLeft;
}

// Repeats the font choice and placement used for drawing, so the answer holds for what is really
// painted. On paper a text too wide in the area's font can still count as whole, because the
// smaller font is measured.
bool CSecondView::CellTextIsWhole(int row, int position, CVkGridDC& dc, const QString& text, const QString& alignment,
                                  const QString& area)
{
    QRect clip;
    const int x = PlaceCellText(row, position, dc, text, alignment, area, &clip);
    const QFont font = CellTextFont(GetAreaFont(area, dc), dc, text, clip.width());
    const int t = int(std::ceil(QFontMetricsF(font, dc.device()).horizontalAdvance(text)));
    return x >= clip.left() && x + t <= clip.left() + clip.width();
}

void CSecondView::DrawNoteText(int row, int position, CVkGridDC& dc, const QString& text, const QString& alignment,
                               const QString& area, int yOffset)
{
    const int y = GetRowY(row, &dc, area) + yOffset;
    // PERCENT text stands free on its line: position is not a column, no cell is cleared and
    // nothing is cut at a cell's edge. The other alignments draw inside the cell at row and
    // position.
    if (alignment == QLatin1String("PERCENT")) {
        DrawTextAt(dc, GetColumnX(position, dc.printing, area, 0, false), y, text, area);
        return;
    }
    const QRect cell = GetCellRect(row, position, area, &dc);
    const QFont areaFont = GetAreaFont(area, dc);
    const QFont font = CellTextFont(areaFont, dc, text, cell.width());
    QRect clip;
    const int x = PlaceCellText(row, position, dc, text, alignment, area, &clip);
    QPainter& p = *dc.painter;
    // The clip, font and pen set below are undone by restore; a clip left behind would cut off
    // whatever is painted after this cell.
    p.save();
    // The screen clears the cell before its text; paper starts blank, and a fill there would
    // cover the rules around the cell where the preview scales them below a pixel.
    if (!dc.printing)
        p.fillRect(cell, Qt::white);
    p.setClipRect(clip);
    p.setFont(font);
    p.setPen(ColorFromColorref(GetFieldColor(position, row, area)));
    // A smaller font stands on the line's middle.
    const int lower = (QFontMetrics(areaFont, dc.device()).height() - QFontMetrics(font, dc.device()).height()) / 2;
    TextOutAt(p, x, y + std::max(0, lower), text);
    p.restore();
}

void CSecondView::DrawTableNote(CVkGridDC& dc)
{
    if (!IsOverlayPrint(dc))
        CVkFormView::DrawTableNote(dc);
}

void CSecondView::FitColumnsToTexts()
{
    const int c = GetCharUnit(kText, false);
    if (c <= 0)
        return;
    QList<int> widths = GetColumnWidths();
    bool widened = false;
    for (int j = 0; j < int(widths.size()); ++j) {
        int widest = 0;
        for (int r = 0; r < GetTextRowCount(); ++r)
            widest = std::max(widest, MeasureText(ShownCellText(r, j), kText, false));
        // The current cell's editor has width character units of room (GetItemWidth), the
        // painted cell one more less its rules (GetCellRect).
        const int needed = std::max((widest + c - 1) / c, (widest + 4 + c - 1) / c - 1);
        // Columns are widened, never narrowed. With a unit of 8 and a widest text of 50 pixels,
        // the editor needs 57 / 8 = 7 units and the painted cell 61 / 8 - 1 = 6, so 7 is taken.
        if (widths[j] < needed) {
            widths[j] = needed;
            widened = true;
        }
    }
    if (widened)
        SetTextColumns(int(widths.size()), widths);
}

// A single backslash starts a new line and a doubled one stands for the character itself: a\b\\c
// gives the lines "a" and "b\c". Empty words still give one empty line, so DrawBlockWords can
// divide by the number of lines.
QStringList CSecondView::SplitBlockWords(const QString& words)
{
    QStringList lines{QString()};
    for (int i = 0; i < words.size(); ++i) {
        if (words[i] != u'\\') {
            lines.last() += words[i];
        } else if (i + 1 < words.size() && words[i + 1] == u'\\') {
            lines.last() += u'\\';
            ++i;
        } else {
            lines.append(QString());
        }
    }
    return lines;
}

void CSecondView::DrawHeaderBlocks(CVkGridDC& dc, const CFormTemplate& form, const QString& area,
                                   const QString& alignment)
{
    QPainter& p = *dc.painter;
    const int pw = PixelsPerQuarterMm(dc.device());
    const QColor line = ColorFromColorref(m_printFormat.FormLine);
    for (const CFormTopWord& block : form.m_topWords) {
        // Block rows and columns count from 1 and include their ends. A block over columns 2 to 3
        // runs from the left edge of index 1 to the left edge of index 3, which is the right side
        // of its last column. Rows work the same way.
        const int top = GetCellTop(block.nRow1 - 1, &dc, area);
        const int bottom = GetCellTop(block.nRow2, &dc, area);
        const int left = GetColumnLeft(block.nCol1 - 1, dc.printing, kText, 0);
        const int right = GetColumnLeft(block.nCol2, dc.printing, kText, 0);
        // The other edges belong to the neighbouring blocks and to the grid.
        if (left > 0)
            FillRule(p, QRect(left - pw / 2, top - pw / 2, pw, bottom - top + pw), line);
        if (top > 0)
            FillRule(p, QRect(left - pw / 2, top - pw / 2, right - left + pw, pw), line);
        // A QRect built from two points includes both corners; the 1 taken off keeps its width at
        // right - left.
        DrawBlockWords(dc, QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), block.sWords, alignment, area);
    }
}

void CSecondView::DrawBlockWords(CVkGridDC& dc, const QRect& rect, const QString& words, const QString& alignment,
                                 const QString& area)
{
    const QStringList lines = SplitBlockWords(words);
    const QFont font = GetAreaFont(area, dc);
    const QFontMetrics metrics(font, dc.device());
    const int n = int(lines.size());
    const int g = metrics.height();
    const int height = rect.height();
    const int m = height >= n * g ? (height - n * g) / (2 * n) : 0;
    QPainter& p = *dc.painter;
    p.save();
    p.setPen(ColorFromColorref(GetAreaColor(area)));
    // The words stand between the block's rules (a quarter millimetre wide on paper), never on
    // them: a line wider than that room takes a smaller font on paper (CellTextFont).
    const int pw = PixelsPerQuarterMm(dc.device());
    // A rule is centred on the block's edge, so half of it lies inside. With a rule 4 wide the
    // words begin at left + 2 and have the block's width less 4.
    const int innerLeft = rect.left() - pw / 2 + pw;
    const int room = rect.left() + rect.width() - pw / 2 - innerLeft;
    for (int k = 0; k < n; ++k) {
        const int boxTop = rect.top() + k * (g + 2 * m);
        const QFont lineFont = CellTextFont(font, dc, lines[k], room);
        p.setFont(lineFont);
        const int t = QFontMetrics(lineFont, dc.device()).horizontalAdvance(lines[k]);
        int x = innerLeft;
        // The alignment counts when at least 5 pixels are free, with 2 kept clear at the side.
        // With 1 to 4 free the line is centred; with none it starts at the left and its end is
        // cut.
        if (room - t >= 5) {
            if (alignment == QLatin1String("MID"))
                x = innerLeft + (room - t) / 2;
            else if (alignment == QLatin1String("LEFT"))
                x = innerLeft + 2;
            else
                x = innerLeft + room - 2 - t;
        } else if (room > t) {
            x = innerLeft + (room - t) / 2;
        }
        const int lower = std::max(0, (g - QFontMetrics(lineFont, dc.device()).height()) / 2);
        // In a very narrow block room can be negative, which would make an invalid rectangle; the
        // width is therefore held at 0. Each line is cut to its own strip, and the strip to the
        // block.
        p.setClipRect(QRect(innerLeft, boxTop, std::max(room, 0), g + 2 * m).intersected(rect));
        TextOutAt(p, x, boxTop + m + lower, lines[k]);
    }
    p.restore();
}

// ---------------------------------------------------------------- printing

bool CSecondView::OnPreparePrinting(CPrintInfo& info)
{
    // The print-direct command stays direct; the flag makes a plain print direct too.
    info.m_bDirect = info.m_bDirect || m_bPrintDirect;
    return CVkFormView::OnPreparePrinting(info);
}

void CSecondView::OnOverlayPrint()
{
    // The mark is raised just for the time of the normal print command, which does the whole
    // printing; later drawing must find it lowered again.
    m_bOverlay = 1;
    OnCmdMsg(ID_GRID_PRINT, nullptr);
    m_bOverlay = 0;
    viewport()->update();
}

// ---------------------------------------------------------------- commands

bool CSecondView::OnCmdMsg(int id, CCmdUI* ui)
{
    const bool text = m_strArea == kText;
    bool enabled = true;
    switch (id) {
    case ID_GRID_OVERLAY_PRINT:
    case ID_GRID_SELECT_ALL:
    case ID_GRID_FIND:
        break;
    case ID_GRID_DELETE:
        if (ui)
            return CVkFormView::OnCmdMsg(id, ui);
        // The base class does the deleting; the flag tells code running during it that a delete is
        // under way. A mere query for the menu state returns above without touching it.
        m_bDeleting = 1;
        CVkFormView::OnCmdMsg(id, ui);
        m_bDeleting = 0;
        return true;
    case ID_GRID_PASTE_TO_CELLS:
        // The values go into the rectangle between the anchor and the current cell, which makes
        // sense only when both lie in the same area.
        enabled = m_bEditable && CanPasteOneValue() && m_strAnchorArea == m_strArea;
        break;
    case ID_GRID_PASTE_TO_COLUMN:
        enabled = m_bEditable && text && GetTextRowCount() > 1;
        break;
    case ID_GRID_FIND_NEXT:
        enabled = !m_strFind.isEmpty();
        break;
    case ID_GRID_REPLACE:
    case ID_GRID_INSERT_ROW_AT:
    case ID_GRID_INSERT_ROW_AFTER:
        enabled = m_bEditable && text;
        break;
    default:
        return CVkFormView::OnCmdMsg(id, ui);
    }
    // The state computed above answers menu queries. A command that is carried out does not look
    // at it, and HandleMenuAccelerator sends commands without asking first, so the paste and
    // insert methods test their conditions again.
    if (ui) {
        ui->Enable(enabled);
        return true;
    }
    switch (id) {
    case ID_GRID_OVERLAY_PRINT: OnOverlayPrint(); break;
    case ID_GRID_SELECT_ALL: OnSelectAll(); break;
    case ID_GRID_FIND: OnFind(); break;
    case ID_GRID_FIND_NEXT: OnFindNext(); break;
    case ID_GRID_REPLACE: OnReplace(); break;
    case ID_GRID_PASTE_TO_CELLS: OnPasteToCells(); break;
    case ID_GRID_PASTE_TO_COLUMN: OnPasteToColumn(); break;
    case ID_GRID_INSERT_ROW_AT: InsertBlankRow(true); break;
    case ID_GRID_INSERT_ROW_AFTER: InsertBlankRow(false); break;
    default: break;
    }
    return true;
}

void CSecondView::OnSelectAll()
{
    SelectByHeader(0, 0, QStringLiteral("FORMHEADL"));
}

// Puts one clipboard value into each cell of the selection. A clipboard holding several rows or
// columns is refused as a whole, while a cell that cannot be edited or does not accept the value
// is passed over and the rest are still filled.
void CSecondView::OnPasteToCells()
{
    if (m_strAnchorArea != m_strArea || !m_bEditable)
        return;
    QString clip;
    if (!GetClipboardText(clip, ClipboardFormatText))
        return;
    int rows = 0, columns = 0;
    MeasureClipboardText(clip, rows, columns);
    if (rows != 1 || columns != 1)
        return;
    const QString value = GetClipboardCell(clip, 0, 0);
    const QString area = m_strArea;
    BeginUndoStep();
    // The anchor may lie below or to the right of the current cell, depending on how the selection
    // was made; hence the smaller and larger of each pair.
    for (int r = std::min(m_nAnchorRow, m_nRow); r <= std::max(m_nAnchorRow, m_nRow); ++r)
        for (int c = std::min(m_nAnchorColumn, m_nColumn); c <= std::max(m_nAnchorColumn, m_nColumn); ++c) {
            if (CanEditCell(r, c, area))
                StoreTypedValue(r, c, area, value);
        }
    FinishMultiCellEdit();
}

// Checks the value against the cell's own type, width and decimals before changing anything, so
// false means an untouched cell. The undo record must come before SetCellValue, while the old
// value is still there; OnCellEdited follows once the new one is in place. Callers open the undo
// step.
bool CSecondView::StoreTypedValue(int row, int column, const QString& area, const QString& value)
{
    QString text, type;
    int width = 0, decimals = 0;
    GetCellValue(row, column, area, text, type, width, decimals);
    if (!ValidateTypedText(value, QString(), 0, type, width, decimals) || !AcceptsCellValue(value, row, column, area))
        return false;
    RecordCellUndo(row, column, area);
    SetCellValue(row, column, area, value);
    OnCellEdited(value, row, column, area);
    return true;
}

void CSecondView::FinishMultiCellEdit()
{
    EndUndoStep();
    // The current cell's text may have become shorter, so both caret positions return to the start
    // before the cell is loaded again.
    m_nCaret = m_nAnchorCaret = 0;
    m_bModified = 1;
    ReloadCurrentCell();
    viewport()->update();
}

// Copies the current cell's value, not the clipboard, down its whole column, over rows above as
// well as below. An empty current cell therefore offers an empty value to the others.
void CSecondView::OnPasteToColumn()
{
    if (m_strArea != kText || !m_bEditable || GetTextRowCount() <= 1)
        return;
    QString value, type;
    int width = 0, decimals = 0;
    GetCellValue(m_nRow, m_nColumn, kText, value, type, width, decimals);
    const int columns = GetTextColumnCount();
    BeginUndoStep();
    for (int r = 0; r < GetTextRowCount(); ++r) {
        if (!CanEditCell(r, m_nColumn, kText))
            continue;
        // A row counts as filled when at least one of its text cells is not empty. Blank rows are
        // left blank, so the column does not run on into unused lines.
        bool filled = false;
        for (int c = 0; c < columns && !filled; ++c) {
            QString cell;
            GetCellValue(r, c, kText, cell, type, width, decimals);
            filled = !cell.isEmpty();
        }
        if (filled)
            StoreTypedValue(r, m_nColumn, kText, value);
    }
    FinishMultiCellEdit();
}

void CSecondView::InsertBlankRow(bool at)
{
    if (!CanAppendRows() || !m_bEditable || m_strArea != kText)
        return;
    // The insertion is a step of the history: undo takes the row out again, and the
    // records before it still name the rows they were made on.
    BeginUndoStep();
    InsertTextRows(at ? m_nRow : m_nRow + 1, 1);
    RecordRowsUndo(at ? m_nRow : m_nRow + 1, 1);
    EndUndoStep();
    // Either way the current cell ends up in the blank row. From row 4, inserting at it puts the
    // new row at 4, where the cell already is; inserting after it puts the new row at 5 and the
    // cell moves there.
    if (!at) {
        ++m_nRow;
        m_nAnchorRow = m_nRow;
    }
    ReloadCurrentCell();
    UpdateScrollSizes(true);
}

// ---------------------------------------------------------------- find and replace

QString CSecondView::GetFindDefaultText()
{
    QString text, type;
    int width = 0, decimals = 0;
    GetCellValue(m_nRow, m_nColumn, m_strArea, text, type, width, decimals);
    // Text marked inside a single cell is proposed instead of the whole cell. The carets may stand
    // in either order and are held within the text: 4 and 1 in "12345" give "234".
    if (m_nAnchorRow == m_nRow && m_nAnchorColumn == m_nColumn && m_strAnchorArea == m_strArea
        && m_nAnchorCaret != m_nCaret) {
        const int from = std::clamp(std::min(m_nAnchorCaret, m_nCaret), 0, int(text.size()));
        const int to = std::clamp(std::max(m_nAnchorCaret, m_nCaret), 0, int(text.size()));
        return text.mid(from, to - from);
    }
    return text;
}

// True means that several text cells are selected and the range is that selection; otherwise the
// range is the whole text area. An empty grid still yields the cell 0, 0, which Find removes by
// cutting the range to the real counts.
bool CSecondView::GetSearchRange(CVkCellRange& range)
{
    if (m_strArea == kText && m_strAnchorArea == kText && (m_nAnchorRow != m_nRow || m_nAnchorColumn != m_nColumn)) {
        range = {std::min(m_nAnchorColumn, m_nColumn), std::min(m_nAnchorRow, m_nRow),
                 std::max(m_nAnchorColumn, m_nColumn), std::max(m_nAnchorRow, m_nRow)};
        return true;
    }
    range = {0, 0, std::max(0, GetTextColumnCount() - 1), std::max(0, GetTextRowCount() - 1)};
    return false;
}

// Goes along the row, then down, and from the last cell back to the first. For columns 1 to 2 and
// rows 0 to 1 the order is (1,0), (2,0), (1,1), (2,1), written column first.
void CSecondView::NextSearchCell(int& column, int& row, const CVkCellRange& range)
{
    if (++column <= range.lastColumn)
        return;
    column = range.firstColumn;
    if (++row > range.lastRow)
        row = range.firstRow;
}

// Both comparisons distinguish upper and lower case.
bool CSecondView::MatchesFind(const QString& text, const QString& sought) const
{
    return m_bWholeCell ? text == sought : text.contains(sought);
}

QString CSecondView::ShownCellText(int row, int column)
{
    QString text, type;
    int width = 0, decimals = 0;
    GetCellValue(row, column, kText, text, type, width, decimals);
    return text;
}

bool CSecondView::Find(bool bNew)
{
    CVkCellRange range;
    const bool selection = GetSearchRange(range);
    int column = m_nColumn, row = m_nRow;
    bool inside = m_strArea == kText;
    if (bNew) {
        if (!g_findRunner || !g_findRunner(*this, 1))
            return false;
        // The range is kept for find-next: a hit moves the current cell, after which the selection
        // the search began with can no longer be read from the view.
        m_findRange = range;
        if (selection) {
            // The selection's last cell is examined last.
            column = range.lastColumn;
            row = range.lastRow;
            inside = false;
        }
    } else {
        range = m_findRange;
    }
    if (m_strFind.isEmpty() || GetTextColumnCount() < 1)
        return false;
    // The kept range may be older than the grid's present size, since rows can have gone in the
    // meantime; it is cut back before cells are read.
    range.lastColumn = std::min(range.lastColumn, GetTextColumnCount() - 1);
    range.lastRow = std::min(range.lastRow, GetTextRowCount() - 1);
    if (range.lastColumn < range.firstColumn || range.lastRow < range.firstRow)
        return false;
    // Each cell of the range is examined at most once: after a start cell inside the range
    // every other one; from a start outside it (or the selection's end) every one.
    int visits = range.CellCount();
    if (inside && range.Contains(column, row)) {
        // The start cell is left out, so find-next does not stop again where it stands: 12 cells
        // in the range mean 11 visits.
        --visits;
    } else if (!(selection && bNew)) {
        // From the last cell the first step of NextSearchCell wraps round to the range's first
        // cell. A new search in a selection has been placed there already.
        column = range.lastColumn;
        row = range.lastRow;
    }
    for (int k = 0; k < visits; ++k) {
        NextSearchCell(column, row, range);
        // What the cell shows; a formatted amount is also found as it is typed, without
        // its thousands separators.
        const QString shown = ShownCellText(row, column);
        // An amount shown as "1,234.50" is found by "1234" as well as by "1,234". With whole-cell
        // matching, "1234.50" is needed in the second form.
        if (!MatchesFind(shown, m_strFind) && !(shown.contains(u',') && MatchesFind(QString(shown).remove(u','), m_strFind)))
            continue;
        SetCurrentCell(row, column, 0, kText);
        EnsureCurrentCellVisible();
        viewport()->update();
        return true;
    }
    VkMessageBox(QStringLiteral("找不到“%1”。").arg(m_strFind), MB_ICONINFORMATION, QString(), this);
    return false;
}

void CSecondView::OnReplace()
{
    if (!g_findRunner || !g_findRunner(*this, 0))
        return;
    ReplaceInRange();
}

// Replaces in the selection, or in the whole text area without one, and returns the number of
// cells changed. An empty search text changes nothing.
int CSecondView::ReplaceInRange()
{
    CVkCellRange range;
    GetSearchRange(range);
    if (m_strReplaceFind.isEmpty())
        return 0;
    int changed = 0;
    int column = range.firstColumn, row = range.firstRow;
    BeginUndoStep();
    // The step to the next cell stands in the loop head, so that the continue statements below
    // still move on.
    for (int k = 0; k < range.CellCount(); ++k, NextSearchCell(column, row, range)) {
        if (!CanEditCell(row, column, kText))
            continue;
        QString text, type;
        int width = 0, decimals = 0;
        GetCellValue(row, column, kText, text, type, width, decimals);
        if (m_bWholeCell && text != m_strReplaceFind)
            continue;
        // A cell counts only when its new text was accepted; one whose result does not suit its
        // type or width keeps the old text.
        if (text.contains(m_strReplaceFind)
            && StoreTypedValue(row, column, kText, ReplaceAll(text, m_strReplaceFind, m_strReplaceWith)))
            ++changed;
    }
    EndUndoStep();
    if (changed)
        FinishMultiCellEdit();
    return changed;
}

// ---------------------------------------------------------------- keys

bool CSecondView::HandleMenuAccelerator(int key, Qt::KeyboardModifiers modifiers)
{
    // The mask drops the keypad modifier that Qt sets for the Enter key of the number block, so
    // both Enter keys work here.
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    int id = 0;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_T: id = ID_GRID_OVERLAY_PRINT; break;
        case Qt::Key_B: id = ID_GRID_PASTE_TO_CELLS; break;
        case Qt::Key_L: id = ID_GRID_PASTE_TO_COLUMN; break;
        default: id = enter ? ID_GRID_INSERT_ROW_AFTER : 0; break;
        }
    } else if (mods == Qt::ShiftModifier && enter) {
        id = ID_GRID_INSERT_ROW_AT;
    }
    if (!id)
        return false;
    // The key counts as handled even when the command finds nothing to do, so it does not go on to
    // the editor as typing.
    OnCmdMsg(id, nullptr);
    return true;
}

void CSecondView::keyPressEvent(QKeyEvent* event)
{
    // The accelerators are tried before the base class, which would otherwise receive Ctrl+Enter
    // and Shift+Enter as ordinary Enter keys with a modifier.
    if (HandleMenuAccelerator(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    CVkFormView::keyPressEvent(event);
}
