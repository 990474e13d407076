/*
 * Lays out and draws a card: a title above a set of bordered text cells given in card units.
 * Layout finds the cells' bounds and the screen scale, PreparePrinting uses the same bounds to
 * find the paper scale, and Draw picks one of the two by the device it paints on. Layout therefore
 * has to follow any change of cells, title height or screen size, and PreparePrinting has to come
 * before drawing on a printer. Page settings are read from the settings database or taken from the
 * page dialog and copied into the sheet.
 */
#include "assets/CardSheet.h"

#include "assets/CardPageSet.h"
#include "data/AppServices.h"
#include "data/VkFontHelper.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "ui/VkPrintDraw.h"
#include "ui/VkPrintHost.h"
#include "ui/VkPrintJob.h"

#include <QPaintDevice>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <utility>

// A null device counts as the screen.
bool IsPrintingDevice(const QPaintDevice* device)
{
    // A PDF writer is a paged device too; the screen and images are not.
    return device && (device->devType() == QInternal::Printer || dynamic_cast<const QPagedPaintDevice*>(device));
}

// ---------------------------------------------------------------- CVkCardCell

void CVkCardCell::Reset()
{
    *this = CVkCardCell();
}

// Every argument after the text is an int, so a wrong order compiles without complaint. As Draw
// reads them, a border of 0 means no line, 2 a double line and other positive values a single one;
// overlay 1 lets the text appear in overlay prints; alignments other than TA_LEFT and TA_RIGHT are
// centred.
void CVkCardCell::Set(const QString& text, int left, int top, int right, int bottom, int leftBorder, int topBorder,
                      int rightBorder, int bottomBorder, int overlay, int caption, int reserved1, int alignment,
                      int reserved2, int reserved3, int reserved4, int reserved5)
{
    m_strText = text;
    m_nLeft = left;
    m_nTop = top;
    m_nRight = right;
    m_nBottom = bottom;
    m_nLeftBorder = leftBorder;
    m_nTopBorder = topBorder;
    m_nRightBorder = rightBorder;
    m_nBottomBorder = bottomBorder;
    m_nOverlay = overlay;
    m_nCaption = caption;
    m_nReserved1 = reserved1;
    m_nAlignment = alignment;
    m_nReserved2 = reserved2;
    m_nReserved3 = reserved3;
    m_nReserved4 = reserved4;
    m_nReserved5 = reserved5;
}

void CVkCardCell::MakeTitle(int height, const QString& text)
{
    Reset();
    m_strText = text;
    m_nBottom = m_nTop + height;
    // The title has no lines, and overlay 0 keeps its text out of overlay prints.
    m_nLeftBorder = m_nTopBorder = m_nRightBorder = m_nBottomBorder = 0;
    m_nOverlay = 0;
    m_nCaption = 0;
}

// Draws the borders first and then the text bands. Lines are about a quarter of a millimetre wide
// on paper, never under one pixel, and one pixel wide on the screen. An overlay request counts
// only when printing.
void CVkCardCell::Draw(QPainter& dc, const CVkCardRect& rc, const LOGFONT& logFont, COLORREF colour,
                       bool overlayAsked) const
{
    const bool printing = IsPrintingDevice(dc.device());
    const int w = printing ? std::max(1, PixelsPerQuarterMm(dc.device())) : 1;
    const bool overlay = overlayAsked && printing;
    const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;

    dc.save();
    QPen pen(QColor(Qt::black));
    pen.setWidth(w);
    pen.setCapStyle(Qt::FlatCap);
    dc.setPen(pen);
    const auto line = [&](int x1, int y1, int x2, int y2) {
        if (!overlay)
            dc.drawLine(x1, y1, x2, y2);
    };
    // The text keeps its place in overlay printing, so it lands where a plain print put it.
    int textLeft = l;
    int textTop = t;
    // The second line of a double border lies inward on the left and top but outward on the right
    // and bottom. Two cells sharing an edge thus draw it at the same places, whichever of them
    // owns the border.
    if (m_nLeftBorder > 0) {
        line(l, t, l, b);
        ++textLeft;
        if (m_nLeftBorder == 2) {
            line(l + w, t, l + w, b);
            ++textLeft;
        }
    }
    if (m_nTopBorder > 0) {
        line(l, t, r, t);
        ++textTop;
        if (m_nTopBorder == 2) {
            line(l, t + w, r, t + w);
            ++textTop;
        }
    }
    if (m_nRightBorder > 0) {
        // Runs on by one line width, as the bottom line does to the right, so that the corner is
        // closed.
        line(r, t, r, b + w);
        if (m_nRightBorder == 2)
            line(r + w, t, r + w, b + w);
    }
    if (m_nBottomBorder > 0) {
        line(l, b, r + w, b);
        if (m_nBottomBorder == 2)
            line(l, b + w, r + w, b + w);
    }

    // In overlay printing only the cells marked 1 show their text.
    if (!overlay || m_nOverlay == 1) {
        const QFont font = FontFromLogFont(logFont, dc.device());
        dc.setFont(font);
        dc.setPen(ColorFromColorref(colour));
        // A height that is not positive gives no pixel size to centre with, so the font is
        // measured instead.
        const int fontHeight = logFont.lfHeight > 0 ? logFont.lfHeight : FontCellHeight(font, dc.device());
        int x = 0;
        int alignment = TA_CENTER;
        if (m_nAlignment == TA_LEFT) {
            x = textLeft + 2 * w + 3;
            alignment = TA_LEFT;
        } else if (m_nAlignment == TA_RIGHT) {
            x = r - 5;
            alignment = TA_RIGHT;
        } else {
            x = textLeft + (r - textLeft) / 2;
        }
        // A backslash splits the text into lines, each with an equal band of the cell. The split
        // yields at least one part, so n is never 0.
        const QStringList lines = m_strText.split(u'\\');
        const int n = int(lines.size());
        const int height = b - textTop;
        for (int i = 0; i < n; ++i) {
            // Multiplying before dividing leaves no gaps: with textTop 11, b 50 and two lines, the
            // bands are 11 to 30 and 30 to 50, the last ending exactly at b.
            const int bandTop = textTop + i * height / n;
            const int bandBottom = textTop + (i + 1) * height / n;
            // Keeps the fill below off the border lines already drawn. With w 1 the clip is the
            // whole band; with w 3 it draws in 4 pixels at the left, top and right.
            const int clipLeft = textLeft + 2 * w - 2;
            const int clipTop = bandTop + 2 * w - 2;
            const QRect clip(clipLeft, clipTop, r - 2 * w + 2 - clipLeft, bandBottom - clipTop);
            // In a very small cell the inset can use up the band.
            if (clip.isEmpty())
                continue;
            // Opaque: the band shows the device's background colour behind the text.
            dc.fillRect(clip, dc.background());
            // Centres the line in its band: a font height of 12 in a band of 20 starts 4 pixels
            // down.
            TextOutClipped(dc, clip, x, bandTop + (bandBottom - bandTop - fontHeight) / 2, lines[i], alignment);
        }
    }
    dc.restore();
}

// ---------------------------------------------------------------- CVkCardSheet

CVkCardSheet::CVkCardSheet()
{
    CVkFontHelper::GetDefaultLogFont(&m_titleFont);
    CVkFontHelper::GetDefaultLogFont(&m_bodyFont);
}

// Starts from the first cell and not from zero, so a card whose cells begin away from the origin
// gets no empty strip. Without cells the bounds are empty.
CVkCardRect CVkCardSheet::GetBounds() const
{
    if (m_cells.isEmpty())
        return {};
    CVkCardRect bounds{m_cells.first().m_nLeft, m_cells.first().m_nTop, m_cells.first().m_nRight,
                       m_cells.first().m_nBottom};
    for (const CVkCardCell& c : m_cells) {
        bounds.left = std::min(bounds.left, c.m_nLeft);
        bounds.top = std::min(bounds.top, c.m_nTop);
        bounds.right = std::max(bounds.right, c.m_nRight);
        bounds.bottom = std::max(bounds.bottom, c.m_nBottom);
    }
    return bounds;
}

void CVkCardSheet::Layout()
{
    m_bounds = GetBounds();
    // A card without width or height has nothing to scale; it is drawn as a point.
    const int width = m_bounds.Width();
    // The title counts towards the height, so title and cells fill the area together: cells
    // spanning 400 x 270 under a title of 30, on a screen area of 800 x 600 without margins, give
    // a scale of 2 both ways. The two scales are independent, so a card may be stretched.
    const int height = (m_title.m_nBottom - m_title.m_nTop) + m_bounds.Height();
    m_fScreenScaleX =
        width > 0 ? double(m_nScreenWidth - m_nScreenMarginLeft - m_nScreenMarginRight) / width : 0.0;
    m_fScreenScaleY =
        height > 0 ? double(m_nScreenHeight - m_nScreenMarginTop - m_nScreenMarginBottom) / height : 0.0;
}

// Margins are set from the paper's edge but drawing starts at the printable area, so the
// unprintable strip is taken off: a margin of 200 with 42 unprintable leaves 158, in tenths of a
// millimetre.
void CVkCardSheet::GetPrintMargins(int& left, int& top, int& right, int& bottom) const
{
    left = m_nPaperMarginLeft - m_nUnprintableX;
    top = m_nPaperMarginTop - m_nUnprintableY;
    right = m_nPaperMarginRight - m_nUnprintableX;
    bottom = m_nPaperMarginBottom - m_nUnprintableY;
}

// Margins are pixels on the screen and tenths of a millimetre on paper, hence the separate unit
// factors. The title spans the width of all cells, and its bottom edge is where CellRect starts
// the cells.
CVkCardRect CVkCardSheet::TitleRect(bool printing) const
{
    int left = m_nScreenMarginLeft, top = m_nScreenMarginTop, right = 0, bottom = 0;
    double unitX = 1.0, unitY = 1.0, scaleX = m_fScreenScaleX, scaleY = m_fScreenScaleY;
    if (printing) {
        GetPrintMargins(left, top, right, bottom);
        unitX = m_fPixelsPerTenthMmX;
        unitY = m_fPixelsPerTenthMmY;
        scaleX = m_fPrintScaleX;
        scaleY = m_fPrintScaleY;
    }
    CVkCardRect rect;
    rect.left = int(left * unitX);
    rect.top = int(top * unitY);
    rect.right = rect.left + int(m_bounds.Width() * scaleX);
    rect.bottom = rect.top + int((m_title.m_nBottom - m_title.m_nTop) * scaleY);
    return rect;
}

// Both edges are scaled from the card's bounds, not as left plus width, so neighbours sharing a
// coordinate meet on the same pixel after rounding. With bounds starting at 10, scale 2 and the
// title at 5, a cell from 60 to 110 runs from 105 to 205. An index out of range gives an empty
// rectangle.
CVkCardRect CVkCardSheet::CellRect(int index, bool printing) const
{
    const CVkCardRect title = TitleRect(printing);
    if (index < 0 || index >= m_cells.size())
        return {};
    const double scaleX = printing ? m_fPrintScaleX : m_fScreenScaleX;
    const double scaleY = printing ? m_fPrintScaleY : m_fScreenScaleY;
    const CVkCardCell& c = m_cells[index];
    CVkCardRect rect;
    rect.left = int((c.m_nLeft - m_bounds.left) * scaleX) + title.left;
    rect.top = int((c.m_nTop - m_bounds.top) * scaleY) + title.bottom;
    rect.right = int((c.m_nRight - m_bounds.left) * scaleX) + title.left;
    rect.bottom = int((c.m_nBottom - m_bounds.top) * scaleY) + title.bottom;
    return rect;
}

// In screen coordinates in either case; the index is ignored when the title is asked for.
CVkCardRect CVkCardSheet::GetCellRect(int index, bool titleOnly) const
{
    return titleOnly ? TitleRect(false) : CellRect(index, false);
}

void CVkCardSheet::Draw(QPainter& dc, bool overlay) const
{
    const bool printing = IsPrintingDevice(dc.device());
    const double fontFactor = printing ? m_fPrintFontFactor : 1.0;
    // The heights are scaled in copies, so repeated drawing does not enlarge the sheet's own
    // fonts. At 600 dpi the factor is 6 and a height of 24 becomes 144 pixels.
    LOGFONT titleFont = m_titleFont;
    LOGFONT bodyFont = m_bodyFont;
    titleFont.lfHeight = std::int32_t(titleFont.lfHeight * fontFactor);
    bodyFont.lfHeight = std::int32_t(bodyFont.lfHeight * fontFactor);
    m_title.Draw(dc, TitleRect(printing), titleFont, m_titleColour, overlay);
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells[i].Draw(dc, CellRect(i, printing), bodyFont, m_bodyColour, overlay);
}

// Sets the printer up and works out the scales, offsets and font factor that drawing on paper
// reads. It uses m_bounds, so Layout must have run.
bool CVkCardSheet::PreparePrinting(CPrintInfo& info)
{
    const bool landscape = m_nLandscape != 0;
    // The printer takes the paper upright; the orientation turns it.
    const int width = landscape ? m_nPaperLength : m_nPaperWidth;
    const int length = landscape ? m_nPaperWidth : m_nPaperLength;
    CVkPrintHost* host = GetPrintHost();
    int dpi[2] = {0, 0};
    if (!host || !host->SetPaperSize(width, length, dpi)) {
        VkMessageBox(QStringLiteral("未安装打印机！"), MB_ICONERROR);
        return false;
    }
    host->SetPrintOrientation(landscape);
    m_nUnprintableX = host->GetMinPrintMarginX();
    m_nUnprintableY = host->GetMinPrintMarginY();

    // A margin inside the unprintable strip only brings a message and the preparation goes on. The
    // message names one side, the last that falls short.
    QString side;
    if (m_nPaperMarginLeft < m_nUnprintableX)
        side = QStringLiteral("左");
    if (m_nPaperMarginTop < m_nUnprintableY)
        side = QStringLiteral("上");
    if (m_nPaperMarginRight < m_nUnprintableX)
        side = QStringLiteral("右");
    if (m_nPaperMarginBottom < m_nUnprintableY)
        side = QStringLiteral("下");
    if (!side.isEmpty())
        VkMessageBox(side + QStringLiteral("边纸边距太小！"), MB_ICONERROR);

    const int cardWidth = m_bounds.Width();
    const int cardHeight = (m_title.m_nBottom - m_title.m_nTop) + m_bounds.Height();
    // First tenths of a millimetre per card unit: paper 2100 wide with margins of 200 leaves 1700,
    // which over a card 400 wide is 4.25. The resolution is multiplied in further down.
    m_fPrintScaleX =
        cardWidth > 0 ? double(m_nPaperWidth - m_nPaperMarginLeft - m_nPaperMarginRight) / cardWidth : 0.0;
    m_fPrintScaleY =
        cardHeight > 0 ? double(m_nPaperLength - m_nPaperMarginTop - m_nPaperMarginBottom) / cardHeight : 0.0;
    // Turns dots per inch into pixels per tenth of a millimetre, about 2.36 at 600 dpi.
    m_fPixelsPerTenthMmX = dpi[0] * 0.003937824;
    m_fPixelsPerTenthMmY = dpi[1] * 0.003937824;
    if (landscape)
        std::swap(m_fPixelsPerTenthMmX, m_fPixelsPerTenthMmY);
    // Has to follow the exchange above, so that each scale takes the resolution along its own side
    // of the turned page. The 4.25 of the example becomes about 10 pixels per card unit.
    m_fPrintScaleX *= m_fPixelsPerTenthMmX;
    m_fPrintScaleY *= m_fPixelsPerTenthMmY;
    // Font heights of the page settings are hundredths of an inch on paper.
    m_fPrintFontFactor = (landscape ? dpi[0] : dpi[1]) * 0.01;
    // The whole card is scaled onto one page.
    info.SetMinPage(1);
    info.SetMaxPage(1);
    return true;
}

// Leaves out title, paper and screen size because its two callers treat them differently: a loaded
// record has its paper as printed, the dialog's has it upright.
void CVkCardSheet::TakePrintSettings(const CVkCardPageSet& set)
{
    m_nPaperMarginLeft = set.m_margins[CVkCardPageSet::Left];
    m_nPaperMarginTop = set.m_margins[CVkCardPageSet::Top];
    m_nPaperMarginRight = set.m_margins[CVkCardPageSet::Right];
    m_nPaperMarginBottom = set.m_margins[CVkCardPageSet::Bottom];
    m_titleColour = set.m_titleColour;
    m_bodyColour = set.m_bodyColour;
    m_titleFont = set.m_titleFont;
    m_bodyFont = set.m_bodyFont;
    m_nLandscape = set.m_nLandscape;
}

// Remembers the key for EditPageSet. Without an open settings database the sheet takes the reset
// values and the default title.
void CVkCardSheet::LoadPageSet(std::int32_t key, int titleHeight, const QString& defaultTitle)
{
    m_nKey = key;
    CVkCardPageSet set;
    set.m_nKey = key;
    if (JetDb* db = GetSettingsDatabase(); db && db->IsOpen()) {
        // A file another operator holds is read again on 重试; 取消 keeps the settings of a new card.
        try {
            if (!RunRetryingBusyFile([&] { set.Load(*db); })) {
                set = CVkCardPageSet();
                set.m_nKey = key;
            }
        } catch (const JetError& error) {
            VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        }
    }
    m_title.MakeTitle(titleHeight, set.m_strTitle.isEmpty() ? defaultTitle : set.m_strTitle);
    // Zero means that no size was stored; the sheet then keeps the one it already has.
    if (set.m_nScreenWidth != 0 && set.m_nScreenHeight != 0) {
        m_nScreenWidth = set.m_nScreenWidth;
        m_nScreenHeight = set.m_nScreenHeight;
    }
    TakePrintSettings(set);
    // Copied as it stands, since Load has already turned a landscape paper.
    m_nPaperWidth = set.m_nPaperWidth;
    m_nPaperLength = set.m_nPaperLength;
}

// The dialog starts with the sheet's title and screen size, and stored rows replace them when it
// loads. Cancelling leaves the sheet untouched. After true the caller has to run the layout again,
// as the screen size may differ.
bool CVkCardSheet::EditPageSet()
{
    CVkCardPageDlg dlg;
    dlg.m_set.m_nKey = m_nKey;
    dlg.m_set.m_strTitle = m_title.m_strText;
    dlg.m_set.m_nScreenWidth = m_nScreenWidth;
    dlg.m_set.m_nScreenHeight = m_nScreenHeight;
    JetDb* db = GetSettingsDatabase();
    dlg.m_pDatabase = db && db->IsOpen() ? db : nullptr;
    if (dlg.DoModal() != IDOK)
        return false;
    const CVkCardPageSet& set = dlg.m_set;
    // An emptied title does not clear the one on the sheet.
    if (!set.m_strTitle.isEmpty())
        m_title.m_strText = set.m_strTitle;
    // Comes before the paper is taken over, because the choice of sides below reads the
    // m_nLandscape set here: an upright 2100 x 2970 is then held as 2970 x 2100.
    TakePrintSettings(set);
    m_nScreenWidth = set.m_nScreenWidth;
    m_nScreenHeight = set.m_nScreenHeight;
    // The dialog holds the paper upright; the sheet holds it as printed.
    m_nPaperWidth = m_nLandscape != 0 ? set.m_nPaperLength : set.m_nPaperWidth;
    m_nPaperLength = m_nLandscape != 0 ? set.m_nPaperWidth : set.m_nPaperLength;
    return true;
}
