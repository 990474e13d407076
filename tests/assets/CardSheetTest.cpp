// The printable card: its geometry on screen and paper, the cells as drawn, and the printer
// preparation.
#include "assets/CardSheet.h"

#include "data/VkFontHelper.h"
#include "platform/Fonts.h"
#include "platform/Prompt.h"
#include "support/TempDir.h"
#include "ui/PrintTestSupport.h"
#include "ui/VkPrintJob.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The fixed-asset card's frame: screen 662 x 470, margins 10, 30, 10, 0, title 10 units high
// over cells spanning 0..900 x 0..120 (corner cells are enough to span it).
CVkCardSheet AssetLikeSheet()
{
    CVkCardSheet sheet;
    sheet.m_nScreenMarginLeft = 10;
    sheet.m_nScreenMarginTop = 30;
    sheet.m_nScreenMarginRight = 10;
    sheet.m_nScreenMarginBottom = 0;
    sheet.m_nScreenWidth = 662;
    sheet.m_nScreenHeight = 470;
    sheet.m_title.MakeTitle(10, u"固定资产卡片"_s);
    const int cells[][4] = {{0, 0, 100, 10}, {300, 50, 900, 60}, {50, 90, 900, 120}};
    for (const auto& c : cells) {
        CVkCardCell cell;
        cell.Set(u"值"_s, c[0], c[1], c[2], c[3], 1, 1, 1, 1, 1, 0, 1, 0, 0, 2, 2, 1);
        sheet.m_cells.append(cell);
    }
    sheet.Layout();
    return sheet;
}

std::tuple<int, int, int, int> Tuple(const CVkCardRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// Rows of an image that hold a dark pixel between two columns.
QList<int> DarkRows(const QImage& image, int fromX, int toX)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = fromX; x < toX; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                rows << y;
                break;
            }
    return rows;
}

QImage WhiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

LOGFONT BodyFont(int height)
{
    LOGFONT font;
    CVkFontHelper::GetDefaultLogFont(&font);
    font.lfHeight = height;
    return font;
}

TEST(CardSheetTest, CellDefaultsAndBuilderOrder)
{
    CVkCardCell cell;
    EXPECT_EQ(std::tie(cell.m_nLeftBorder, cell.m_nTopBorder, cell.m_nRightBorder, cell.m_nBottomBorder),
              std::make_tuple(1, 1, 0, 0));
    EXPECT_EQ(cell.m_nAlignment, 6);
    EXPECT_EQ(cell.m_nOverlay, 1);
    EXPECT_EQ(cell.m_nCaption, 1);

    cell.Set(u"x"_s, 1, 2, 3, 4, 2, 0, 1, 2, 0, 5, 6, 2, 7, 8, 9, 10);
    EXPECT_EQ(std::tie(cell.m_nLeft, cell.m_nTop, cell.m_nRight, cell.m_nBottom), std::make_tuple(1, 2, 3, 4));
    EXPECT_EQ(std::tie(cell.m_nLeftBorder, cell.m_nTopBorder, cell.m_nRightBorder, cell.m_nBottomBorder),
              std::make_tuple(2, 0, 1, 2));
    EXPECT_EQ(std::tie(cell.m_nOverlay, cell.m_nCaption, cell.m_nReserved1, cell.m_nAlignment),
              std::make_tuple(0, 5, 6, 2));
    EXPECT_EQ(std::tie(cell.m_nReserved2, cell.m_nReserved3, cell.m_nReserved4, cell.m_nReserved5),
              std::make_tuple(7, 8, 9, 10));

    cell.MakeTitle(30, u"卡片"_s);
    EXPECT_EQ(cell.m_strText, u"卡片"_s);
    EXPECT_EQ(std::tie(cell.m_nTop, cell.m_nBottom, cell.m_nOverlay, cell.m_nCaption), std::make_tuple(0, 30, 0, 0));
    EXPECT_EQ(cell.m_nLeftBorder + cell.m_nTopBorder + cell.m_nRightBorder + cell.m_nBottomBorder, 0);
    EXPECT_EQ(cell.m_nAlignment, 6);  // the rest back at its defaults

    CVkCardSheet empty;
    EXPECT_EQ(empty.GetBounds(), CVkCardRect{});
}

TEST(CardSheetTest, ScreenGeometryOfTheAssetCard)
{
    const CVkCardSheet sheet = AssetLikeSheet();
    EXPECT_EQ(sheet.m_bounds, (CVkCardRect{0, 0, 900, 120}));
    EXPECT_DOUBLE_EQ(sheet.m_fScreenScaleX, 642.0 / 900);
    EXPECT_DOUBLE_EQ(sheet.m_fScreenScaleY, 440.0 / 130);
    EXPECT_EQ(Tuple(sheet.GetCellRect(0, true)), std::make_tuple(10, 30, 652, 63));
    const struct {
        int cell;
        std::tuple<int, int, int, int> rect;
    } cases[] = {{0, {10, 63, 81, 96}}, {1, {224, 232, 652, 266}}, {2, {45, 367, 652, 469}}};
    for (const auto& c : cases)
        EXPECT_EQ(Tuple(sheet.GetCellRect(c.cell, false)), c.rect) << c.cell;
}

TEST(CardSheetTest, PrintScalesFontFactorAndPaperByResolutionAndOrientation)
{
    TempDir dir;
    const struct {
        int dpi;
        int landscape;
        double scaleX, scaleY, font;
        std::tuple<int, int, int, int> title, cell2;
    } cases[] = {
        {300, 0, 1700.0 / 900, 2570.0 / 130, 3.0, {236, 236, 2244, 469}, {347, 2570, 2244, 3271}},
        {300, 1, 2570.0 / 900, 1700.0 / 130, 3.0, {236, 236, 3272, 390}, {404, 1780, 3272, 2243}},
        {600, 0, 1700.0 / 900, 2570.0 / 130, 6.0, {472, 472, 4488, 939}, {695, 5142, 4488, 6544}},
        {600, 1, 2570.0 / 900, 1700.0 / 130, 6.0, {472, 472, 6544, 780}, {809, 3560, 6544, 4487}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, landscape " << c.landscape);
        PdfPrintHost host(dir.file(u"card.pdf"_s), c.dpi);
        CVkCardSheet sheet = AssetLikeSheet();
        sheet.m_nLandscape = c.landscape;
        if (c.landscape)  // A4 held as printed
            std::tie(sheet.m_nPaperWidth, sheet.m_nPaperLength) = std::make_tuple(2970, 2100);
        CPrintInfo info;
        PromptScript prompts;
        ASSERT_TRUE(sheet.PreparePrinting(info));
        EXPECT_TRUE(prompts.messages().isEmpty());
        // The printer always gets the upright sheet, and the orientation turns it.
        EXPECT_EQ(host.lastPaper, std::make_pair(2100, 2970));
        EXPECT_EQ(host.GetPrinter()->pageLayout().orientation(),
                  c.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        EXPECT_EQ(info.GetMaxPage(), 1);
        const double pixels = c.dpi * 0.003937824;
        EXPECT_DOUBLE_EQ(sheet.m_fPixelsPerTenthMmX, pixels);
        EXPECT_DOUBLE_EQ(sheet.m_fPrintScaleX, c.scaleX * pixels);
        EXPECT_DOUBLE_EQ(sheet.m_fPrintScaleY, c.scaleY * pixels);
        EXPECT_DOUBLE_EQ(sheet.m_fPrintFontFactor, c.font);
        EXPECT_EQ(Tuple(sheet.TitleRect(true)), c.title);
        EXPECT_EQ(Tuple(sheet.CellRect(2, true)), c.cell2);
        // The screen keeps its own placement.
        EXPECT_EQ(Tuple(sheet.GetCellRect(2, false)), std::make_tuple(45, 367, 652, 469));
    }
}

TEST(CardSheetTest, MarginWarningNamesTheLastSideTooSmallAndPrintingGoesOn)
{
    TempDir dir;
    PdfPrintHost host(dir.file(u"card.pdf"_s), 300, 63, 63);
    const struct {
        int left, top, right, bottom;
        const char16_t* message;  // empty: none
    } cases[] = {
        {50, 200, 200, 200, u"左边纸边距太小！"},
        {50, 200, 200, 50, u"下边纸边距太小！"},
        {200, 10, 60, 200, u"右边纸边距太小！"},
        {63, 63, 63, 63, u""},
    };
    for (const auto& c : cases) {
        CVkCardSheet sheet = AssetLikeSheet();
        std::tie(sheet.m_nPaperMarginLeft, sheet.m_nPaperMarginTop, sheet.m_nPaperMarginRight,
                 sheet.m_nPaperMarginBottom) = std::make_tuple(c.left, c.top, c.right, c.bottom);
        PromptScript prompts;
        CPrintInfo info;
        EXPECT_TRUE(sheet.PreparePrinting(info));
        const QString expected = QString::fromUtf16(c.message);
        EXPECT_EQ(prompts.messages(), expected.isEmpty() ? QStringList() : QStringList{expected}) << c.left;
        // The unprintable border comes off the margins on paper.
        int left = 0, top = 0, right = 0, bottom = 0;
        sheet.GetPrintMargins(left, top, right, bottom);
        EXPECT_EQ(std::make_tuple(left, top, right, bottom),
                  std::make_tuple(c.left - 63, c.top - 63, c.right - 63, c.bottom - 63));
    }

    host.noPrinter = true;
    CVkCardSheet sheet = AssetLikeSheet();
    PromptScript prompts;
    CPrintInfo info;
    EXPECT_FALSE(sheet.PreparePrinting(info));
    EXPECT_EQ(prompts.messages(), QStringList{u"未安装打印机！"_s});
}

TEST(CardSheetTest, BackslashSplitsTheTextIntoEqualCentredBands)
{
    const LOGFONT font = BodyFont(16);
    CVkCardCell cell;
    cell.Set(u"累计折\\旧科目"_s, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 6, 0, 2, 2, 1);
    QImage two = WhiteImage(220, 100);
    {
        QPainter painter(&two);
        cell.Draw(painter, {0, 0, 200, 80}, font, 0, false);
    }
    // Bands 0..40 and 40..80: each line sits (40 - 16) / 2 = 12 below its band's top.
    const QList<int> rows = DarkRows(two, 0, 220);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_GE(rows.first(), 10);
    EXPECT_LE(rows.last(), 70);
    bool upper = false, lower = false;
    for (int y : rows) {
        EXPECT_TRUE((y >= 10 && y <= 30) || (y >= 50 && y <= 70)) << y;
        upper = upper || y < 40;
        lower = lower || y >= 40;
    }
    EXPECT_TRUE(upper && lower);
    // Centred on x = 100: the dark columns of the upper line lie evenly around it.
    int minX = 220, maxX = 0;
    for (int y = 10; y <= 30; ++y)
        for (int x = 0; x < 220; ++x)
            if (qGray(two.pixel(x, y)) < 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    EXPECT_NEAR((minX + maxX) / 2.0, 100.0, 3.0);

    // One line of the same text stays in the middle band.
    cell.m_strText = u"累计折旧科目"_s;
    QImage one = WhiteImage(220, 100);
    {
        QPainter painter(&one);
        cell.Draw(painter, {0, 0, 200, 80}, font, 0, false);
    }
    for (int y : DarkRows(one, 0, 220))
        EXPECT_TRUE(y >= 30 && y <= 50) << y;
}

TEST(CardSheetTest, NeighboursShareOneLineAndDoubleBordersDrawTwo)
{
    // Columns with a dark pixel on row 30, the cells' middle.
    const auto darkColumns = [](const QImage& image) {
        QList<int> columns;
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, 30)) < 128)
                columns << x;
        return columns;
    };
    const LOGFONT font = BodyFont(12);
    const struct {
        int captionRight;  // right border of the left cell
        int valueLeft;     // left border of the right cell
        QList<int> columns;
    } cases[] = {
        {0, 1, {10, 110}},        // defaults: the right cell draws the shared edge
        {1, 1, {10, 110}},        // both draw it: still one line
        {0, 2, {10, 110, 111}},   // a double left border: two lines
        {0, 0, {10}},             // nobody draws it
    };
    for (const auto& c : cases) {
        CVkCardCell caption, value;
        caption.Set(QString(), 0, 0, 0, 0, 1, 1, c.captionRight, 0, 1, 1, 1, 6, 0, 2, 2, 1);
        value.Set(QString(), 0, 0, 0, 0, c.valueLeft, 1, 0, 0, 1, 0, 1, 0, 0, 2, 2, 1);
        QImage image = WhiteImage(220, 60);
        {
            QPainter painter(&image);
            caption.Draw(painter, {10, 10, 110, 50}, font, 0, false);
            value.Draw(painter, {110, 10, 210, 50}, font, 0, false);
        }
        EXPECT_EQ(darkColumns(image), c.columns) << c.captionRight << "/" << c.valueLeft;
    }
}

TEST(CardSheetTest, ScreenDrawingIgnoresOverlayAndThePrintScales)
{
    // The program's faces map to the installed fonts from the start, as in the program.
    InstallFontSubstitutions();
    CVkCardSheet sheet = AssetLikeSheet();
    const auto render = [&sheet](bool overlay) {
        QImage image = WhiteImage(662, 470);
        QPainter painter(&image);
        sheet.Draw(painter, overlay);
        return image;
    };
    const QImage plain = render(false);
    // Overlay only counts on a printing device.
    EXPECT_EQ(render(true), plain);
    // The title's text and the cells' lines are on the screen image.
    EXPECT_FALSE(DarkRows(plain, 200, 460).isEmpty());
    EXPECT_LT(qGray(plain.pixel(100, 367)), 128);  // top line of the remark cell

    TempDir dir;
    PdfPrintHost host(dir.file(u"card.pdf"_s), 600);
    CPrintInfo info;
    ASSERT_TRUE(sheet.PreparePrinting(info));
    EXPECT_EQ(render(false), plain);
}

} // namespace
