// A text longer than its cell, on the screen and on paper: a label runs on over the empty
// cells to its right and stops at a cell with text; a figure takes a font small enough to
// stand whole in its cell.
#include "reportedit/ViewSheet.h"

#include "docview/CellTextSupport.h"

#include "ui/VkPrintDraw.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The dark pixels (text, not the light grey lines, below 128) of an image inside a rectangle,
// cropped to their bounding box. A small text is grey rather than black: where no line crosses,
// any pixel darker than white is ink.
QImage DarkInk(const QImage& image, QRect area, int below = 128)
{
    return InkOf(image, area, below);
}

// The text alone, drawn in the report's default font at the height, on a white image of the
// device's resolution.
QImage TextAlone(const QString& text, LOGFONT font, int height, int dpi, int below = 128)
{
    font.lfHeight = height;
    QImage image(8 * height * std::max<int>(4, text.size()), 4 * height, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(FontFromLogFont(font, &image));
    p.setPen(Qt::black);
    p.drawText(QPoint(height, 2 * height), text);
    p.end();
    return DarkInk(image, image.rect(), below);
}

// Whether the ink shows the text whole: as wide and high as the text alone (a pixel or two
// may go under a line crossing it) and the same but for those pixels.
bool SameInk(const QImage& shown, const QImage& alone)
{
    if (shown.isNull() || alone.isNull() || std::abs(shown.width() - alone.width()) > 2
        || std::abs(shown.height() - alone.height()) > 2)
        return false;
    int differ = 0;
    const int w = std::min(shown.width(), alone.width()), h = std::min(shown.height(), alone.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            differ += qGray(shown.pixel(x, y)) != qGray(alone.pixel(x, y)) ? 1 : 0;
    return differ <= w * h * 3 / 100;
}

// The report: a long label beside empty cells (row 1), the same label before a cell with text
// (row 3), a long figure (row 5); columns of 75 screen pixels.
const QString kLabel = u"未分配利润年初余额调整"_s;
const QString kFigure = u"123456789012.34"_s;

void FillReport(CVkbbData& d)
{
    d.arCell[d.CellIndex(0, 1)] = kLabel;
    d.arCell[d.CellIndex(0, 3)] = kLabel;
    d.arCell[d.CellIndex(1, 3)] = u"x"_s;
    d.arCell[d.CellIndex(0, 5)] = kFigure;
}

// What each row must show, given the image, the row's band (its cells from column A to the
// report's right, inside its lines), the report's default font on the device and its dpi.
void CheckRows(const QImage& image, const std::function<QRect(int row)>& band, const LOGFONT& font, int dpi,
               const QString& shownFigure, const std::function<QRect(int column, int row)>& cell)
{
    {
        SCOPED_TRACE("a label beside empty cells runs on over them whole");
        EXPECT_TRUE(SameInk(DarkInk(image, band(1)), TextAlone(kLabel, font, font.lfHeight, dpi)));
    }
    {
        SCOPED_TRACE("a label before a cell with text stops at that cell");
        const QRect a = cell(0, 3);
        const QImage ink = DarkInk(image, band(3).intersected(QRect(0, 0, a.right() + 1, image.height())));
        ASSERT_FALSE(ink.isNull());
        EXPECT_LT(ink.width(), a.width());
        EXPECT_FALSE(DarkInk(image, cell(1, 3).adjusted(3, 3, -3, -3)).isNull()) << "the x is there";
    }
    {
        SCOPED_TRACE("a figure stands whole in its cell in a smaller font");
        // Inside the cell's lines: the ink of a figure cut at its cell's edge is that of
        // no size of the whole figure.
        const QRect a = cell(0, 5);
        const QImage ink = DarkInk(image, band(5).intersected(a), 250);
        ASSERT_FALSE(ink.isNull());
        bool whole = false;
        for (int height = font.lfHeight; height > 0 && !whole; --height)
            whole = SameInk(ink, TextAlone(shownFigure, font, height, dpi, 250));
        EXPECT_TRUE(whole) << "the figure " << shownFigure.toStdString() << " is cut";
    }
}

// The report on the screen with the current cell at (column, row), as the view shows it.
QImage ShownOnTheScreen(Sheet& sheet, int column, int row)
{
    FillReport(sheet.doc.bbData);
    sheet.view->SetCurrentCell(column, row);
    QApplication::processEvents();
    return sheet.view->viewport()->grab().toImage();
}

// A row's band on the screen: its cells from column A to the image's right, inside its lines.
QRect ScreenBand(const CVkbbView& view, const QImage& image, int row)
{
    const QRect a = view.GetCellRect(0, row).translated(-view.GetScrollPosition());
    return QRect(a.left() + 2, a.top() + 3, image.width() - a.left() - 2, a.height() - 6);
}

TEST(VkbbCellRun, OnTheScreenALabelRunsOnOverEmptyCellsAndAFigureShrinksToItsCell)
{
    Sheet sheet(5, 7);
    // The current cell, drawn in its own frame, away from the rows looked at.
    const QImage image = ShownOnTheScreen(sheet, 4, 6);
    const CVkbbView& view = *sheet.view;
    const QPoint s = view.GetScrollPosition();
    const auto cell = [&](int column, int row) { return view.GetCellRect(column, row).translated(-s); };
    CheckRows(image, [&](int row) { return ScreenBand(view, image, row); }, view.ScaledDefaultFont(false),
              view.viewport()->logicalDpiY(), sheet.doc.GetDisplayText(0, 5, true, true), cell);
}

// The current cell on an empty cell the label runs over keeps the label whole inside its frame.
TEST(VkbbCellRun, ALabelRunsOnThroughTheCurrentCell)
{
    Sheet sheet(5, 7);
    QImage image = ShownOnTheScreen(sheet, 1, 1);
    const CVkbbView& view = *sheet.view;
    // The frame's own colour and the caret taken out: what is left is the label's ink.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(0, 0, 128))
                image.setPixel(x, y, qRgb(255, 255, 255));
    QPainter(&image).fillRect(view.GetCaretRect().translated(-view.GetScrollPosition()), Qt::white);
    const LOGFONT font = view.ScaledDefaultFont(false);
    EXPECT_TRUE(SameInk(DarkInk(image, ScreenBand(view, image, 1)),
                        TextAlone(kLabel, font, font.lfHeight, view.viewport()->logicalDpiY())));
}

TEST(VkbbCellRun, OnPaperALabelRunsOnOverEmptyCellsAndAFigureShrinksToItsCell)
{
    constexpr int kDpi = 300;
    CVkbbDoc doc;
    doc.bbData.SetGridSize(5, 7);
    FillReport(doc.bbData);
    for (std::int32_t& width : doc.bbData.arColWidth)
        width = 150;  // 15 mm: the label needs three of them
    doc.dPrinterX = doc.dPrinterY = kDpi / 254.0;
    CVkbbView view(&doc);
    const QSize size = view.GetBlockSize(0, 0, 5, 7);
    QImage image(size + QSize(40, 40), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(kDpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(kDpi / 0.0254)));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        CVkbbDC dc;
        dc.painter = &painter;
        dc.printing = true;
        dc.printClip = QRect(QPoint(0, 0), size);
        view.DrawCellBlock(0, 0, 5, 7, dc, true, true);
    }
    const auto cell = [&](int column, int row) {
        return QRect(view.GetDeviceCellOrigin(column, row), view.GetBlockSize(column, row, column + 1, row + 1));
    };
    const int u = kDpi * 10 / 254 / 4 + 1;  // a line's width and a pixel
    const auto band = [&](int row) {
        const QRect a = cell(0, row);
        return QRect(a.left() + u, a.top() + u, size.width() - a.left() - u, a.height() - 2 * u);
    };
    ASSERT_GT(cell(0, 1).width(), 100);
    CheckRows(image, band, view.ScaledDefaultFont(true), kDpi, doc.GetDisplayText(0, 5, true, true), cell);
}

} // namespace
