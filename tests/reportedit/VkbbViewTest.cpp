#include "reportedit/ReportEditFixture.h"

#include "reportedit/VkbbView.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A report of columns x rows (columns 75 pixels, rows 30 at zoom 100) in a shown pane whose
// client area has the given size.
struct Pane {
    CVkbbDoc doc;
    std::unique_ptr<CVkbbView> view;

    Pane(int columns, int rows, QSize client = QSize(400, 260))
    {
        doc.bbData.SetGridSize(columns, rows);
        view = std::make_unique<CVkbbView>(&doc);
        view->resize(client);
        view->show();
        QApplication::processEvents();
        const QSize extra = view->size() - view->viewport()->size();
        view->resize(client + extra);
        QApplication::processEvents();
    }
    QImage Render()
    {
        QImage image(view->viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        view->viewport()->render(&image);
        return image;
    }
    void SetLeftLine(int column, int row, int style, COLORREF color)
    {
        CVkbbData& d = doc.bbData;
        d.arLineStyle[d.PointIndex(column, row)].first = style;
        d.arLineColor[d.PointIndex(column, row)].first = std::int32_t(color);
    }
};

constexpr COLORREF kRed = 0x0000FF;

COLORREF At(const QImage& image, int x, int y)
{
    return ColorrefFromColor(image.pixelColor(x, y));
}

// Pixels of a rectangle darker than mid grey.
int DarkPixels(const QImage& image, const QRect& rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++n;
    return n;
}

TEST(VkbbView, GeometryByZoom)
{
    const struct {
        int zoom;
        int band, letters, font;  // row-number band, letter band, header font height
        int column, row;          // pixels of a 200 column and an 80 row
    } cases[] = {
        {100, 30, 20, 16, 75, 30},
        {25, 7, 5, 1, 18, 7},
        {150, 45, 30, 26, 113, 45},
    };
    for (const auto& c : cases) {
        Pane pane(12, 4);
        pane.doc.bbData.nScrFact = c.zoom;
        CVkbbView& v = *pane.view;
        EXPECT_EQ(v.GetHeaderSize(), QSize(c.band, c.letters)) << c.zoom;
        EXPECT_EQ(CVkbbView::HeaderFontHeight(c.zoom), c.font) << c.zoom;
        EXPECT_EQ(v.ColumnPixels(0), c.column) << c.zoom;
        EXPECT_EQ(v.RowPixels(0), c.row) << c.zoom;
        // Each column truncated alone: ten columns are ten times one.
        EXPECT_EQ(v.GetCellOrigin(10, 2), QPoint(c.band + 10 * c.column, c.letters + 2 * c.row)) << c.zoom;
        EXPECT_EQ(v.GetCellOrigin(-1, -1), QPoint(c.band, c.letters));
        EXPECT_EQ(v.GetCellRect(1, 1), QRect(c.band + c.column, c.letters + c.row, c.column, c.row));
    }
    Pane pane(12, 4);
    EXPECT_EQ(pane.view->GetCellOrigin(10, 0).x(), 30 + 750);  // not 758

    // The logical cell area follows the first visible column and row.
    pane.view->SetFirstVisible(2, 1);
    EXPECT_EQ(pane.view->GetScrollPosition(), QPoint(150, 30));
    EXPECT_EQ(pane.view->GetCellAreaRect(true), QRect(QPoint(30, 20), QPoint(399, 259)));
    EXPECT_EQ(pane.view->GetCellAreaRect(), QRect(QPoint(180, 50), QPoint(549, 289)));
}

TEST(VkbbView, ScrollingByWholeColumnsAndRows)
{
    // Client 330 x 320: four columns (300 pixels) and ten rows (300) beside the bands.
    Pane pane(10, 20, QSize(330, 320));
    CVkbbView& v = *pane.view;
    using V = CVkbbView;
    const struct {
        bool horizontal;
        int first;
        int code;
        int position;
        int expected;
    } cases[] = {
        {true, 0, V::SB_LINELEFT, 0, 0},
        {true, 9, V::SB_LINERIGHT, 0, 9},
        {true, 0, V::SB_LINERIGHT, 0, 1},
        {true, 5, V::SB_PAGELEFT, 0, 1},
        {true, 1, V::SB_PAGELEFT, 0, 0},
        {true, 2, V::SB_PAGERIGHT, 0, 5},
        {true, 8, V::SB_PAGERIGHT, 0, 9},
        {true, 0, V::SB_THUMBTRACK, 225, 2},  // on the boundary of column 3: the column left of it
        {true, 0, V::SB_THUMBTRACK, 226, 3},
        {true, 4, V::SB_THUMBTRACK, 99999, 9},
        {true, 4, V::SB_THUMBPOSITION, 0, 4},
        {true, 5, V::SB_LEFT, 0, 0},
        {true, 5, V::SB_RIGHT, 0, 9},
        {false, 0, V::SB_LINEUP, 0, 0},
        {false, 19, V::SB_LINEDOWN, 0, 19},
        {false, 2, V::SB_PAGEDOWN, 0, 11},
        {false, 15, V::SB_PAGEUP, 0, 5},
        {false, 7, V::SB_TOP, 0, 0},
        {false, 7, V::SB_BOTTOM, 0, 19},
        {false, 0, V::SB_THUMBTRACK, 90, 2},
    };
    for (const auto& c : cases) {
        v.SetFirstVisible(c.horizontal ? c.first : 0, c.horizontal ? 0 : c.first);
        const bool changed = c.horizontal ? v.OnHScroll(c.code, c.position) : v.OnVScroll(c.code, c.position);
        const int now = c.horizontal ? v.GetFirstVisibleColumn() : v.GetFirstVisibleRow();
        EXPECT_EQ(now, c.expected) << c.horizontal << " " << c.first << " code " << c.code;
        EXPECT_EQ(changed, c.expected != c.first) << c.horizontal << " " << c.first << " code " << c.code;
        // The bar's value is the first visible column's (row's) offset.
        const int value = c.horizontal ? v.horizontalScrollBar()->value() : v.verticalScrollBar()->value();
        EXPECT_EQ(value, c.expected * (c.horizontal ? 75 : 30)) << c.horizontal << " " << c.first;
    }

    // The bars' own steps become whole columns.
    v.SetFirstVisible(0, 0);
    v.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(v.GetFirstVisibleColumn(), 3);
    EXPECT_EQ(v.horizontalScrollBar()->value(), 225);
    v.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(v.GetFirstVisibleRow(), 1);
    EXPECT_EQ(v.verticalScrollBar()->value(), 30);

    // One row per wheel event, whatever the delta.
    const struct {
        int delta;
        int expected;
    } wheels[] = {{240, 4}, {120, 4}, {-360, 6}};
    for (const auto& w : wheels) {
        v.SetFirstVisible(0, 5);
        QWheelEvent event(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, w.delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v.viewport(), &event);
        EXPECT_EQ(v.GetFirstVisibleRow(), w.expected) << w.delta;
    }

    // The current cell brought into view.
    v.SetFirstVisible(0, 0);
    v.EnsureCellVisible(false, 6, 15);
    EXPECT_LE(v.GetFirstVisibleColumn(), 6);
    EXPECT_GT(v.GetFirstVisibleColumn(), 0);
    EXPECT_TRUE(v.GetCellAreaRect().contains(v.GetCellOrigin(6, 15)));
}

TEST(VkbbView, AnEmptyReportPaintsAndScrollsNothing)
{
    Pane pane(5, 0);
    CVkbbView& v = *pane.view;
    EXPECT_FALSE(v.OnHScroll(CVkbbView::SB_LINERIGHT));
    EXPECT_FALSE(v.OnVScroll(CVkbbView::SB_BOTTOM));
    QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(v.viewport(), &event);
    EXPECT_EQ(v.GetFirstVisibleRow(), 0);
    const QImage image = pane.Render();
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(DarkPixels(image, image.rect()), 0);
}

TEST(VkbbView, ThickBorderOnTheFirstVisibleColumnIsOnePixelOnScreen)
{
    Pane pane(6, 8);
    pane.SetLeftLine(3, 1, 2, kRed);
    // Row 1 lies at client y 50 to 80; column 3 at x 255 unscrolled.
    QImage image = pane.Render();
    for (int x : {253, 254, 255})
        EXPECT_EQ(At(image, x, 65), kRed) << x;
    EXPECT_NE(At(image, 252, 65), kRed);
    EXPECT_NE(At(image, 256, 65), kRed);

    pane.view->SetFirstVisible(3, 0);
    image = pane.Render();
    EXPECT_EQ(At(image, 30, 65), kRed);
    EXPECT_NE(At(image, 29, 65), kRed);
    EXPECT_NE(At(image, 31, 65), kRed);

    // On paper the first column keeps its full width.
    pane.doc.dPrinterX = pane.doc.dPrinterY = CVkbbView::kScreenFactor;
    pane.SetLeftLine(0, 1, 2, kRed);
    QImage paper(500, 300, QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
        QPainter painter(&paper);
        painter.translate(10, 10);
        CVkbbDC dc;
        dc.painter = &painter;
        dc.printing = true;
        pane.view->DrawCellBlock(0, 0, 6, 8, dc, true, true);
    }
    for (int x : {8, 9, 10})
        EXPECT_EQ(At(paper, x, 10 + 45), kRed) << x;
    EXPECT_NE(At(paper, 11, 10 + 45), kRed);
}

TEST(VkbbView, LineStylesAsPainted)
{
    Pane pane(6, 8);
    const COLORREF blue = 0xFF0000;
    pane.SetLeftLine(2, 2, 3, blue);  // dotted, x 180, y 80 to 110
    pane.SetLeftLine(4, 2, 0, blue);  // none at x 330
    const QImage image = pane.Render();
    int dots = 0, gaps = 0;
    for (int y = 82; y < 108; ++y) {
        const bool on = At(image, 180, y) == blue;
        (on ? dots : gaps)++;
        if (y > 82) {
            EXPECT_NE(on, At(image, 180, y - 1) == blue) << y;  // every other pixel
        }
    }
    EXPECT_GT(dots, 10);
    EXPECT_GT(gaps, 10);
    EXPECT_EQ(At(image, 330, 95), CVkbbView::WindowColor());
    EXPECT_EQ(At(image, 330, 65), CVkbbData::kDefaultLineColor);  // thin grey above it
}

TEST(VkbbView, ASelectedRangeInContrastColours)
{
    Pane pane(6, 8);
    CVkbbData& d = pane.doc.bbData;
    d.nSelMode = 2;
    d.rectSel = {2, 2, 1, 1};
    QImage image = pane.Render();
    // Cell (1, 1): x 105 to 180, y 50 to 80.
    EXPECT_EQ(At(image, 140, 65), 0u);                               // white in contrast: black
    EXPECT_EQ(At(image, 105, 65), RGB(128, 128, 128));               // its grey line in contrast
    EXPECT_EQ(At(image, 290, 155), CVkbbView::WindowColor());        // cell (3, 4) as it is
    EXPECT_EQ(At(image, 330, 155), CVkbbData::kDefaultLineColor);
    // Column headers: face grey unless the whole column is selected.
    EXPECT_EQ(At(image, 109, 3), CVkbbView::ButtonFaceColor());
    EXPECT_EQ(At(image, 105, 10), CVkbbView::WindowColor());  // the light strip

    d.rectSel = {1, 0, 1, 7};
    image = pane.Render();
    EXPECT_EQ(At(image, 109, 3), RGB(128, 128, 128));
    EXPECT_EQ(At(image, 105, 10), 0u);
    EXPECT_EQ(At(image, 184, 3), CVkbbView::ButtonFaceColor());  // column 2's header
    EXPECT_EQ(At(image, 3, 3), CVkbbView::ButtonFaceColor());    // the corner
    d.rectSel = {0, 0, 5, 7};
    image = pane.Render();
    EXPECT_EQ(At(image, 4, 3), RGB(128, 128, 128));
}

TEST(VkbbView, ASpanIsPaintedByACellWhoseSpanStartIsScrolledAway)
{
    Pane pane(6, 8);
    CVkbbData& d = pane.doc.bbData;
    d.arCell[d.CellIndex(0, 1)] = u"8888"_s;
    pane.view->SetFirstVisible(2, 0);
    // Column 3 at client x 105 to 180, row 1 at y 50 to 80.
    const QRect column3(107, 52, 70, 26);
    EXPECT_EQ(DarkPixels(pane.Render(), column3), 0);

    // Right-aligned across columns 0 to 3: the text ends in column 3.
    pane.doc.SetAlignRange(5, 0, {0, 1, 3, 1}, true, false);
    const QImage image = pane.Render();
    EXPECT_GT(DarkPixels(image, column3), 10);
    // No line between the cells of a span.
    EXPECT_EQ(At(image, 105, 60), CVkbbView::WindowColor());
    EXPECT_EQ(At(image, 105, 95), CVkbbData::kDefaultLineColor);
}

TEST(VkbbView, TextLinesOfASpanAcrossRows)
{
    Pane pane(6, 8);
    CVkbbData& d = pane.doc.bbData;
    // Column 1, rows 1 to 4, centred across the rows: one line per row, empty rows take no
    // room, so two lines share 120 pixels.
    d.arCell[d.CellIndex(1, 1)] = u"AAA"_s;
    d.arCell[d.CellIndex(1, 3)] = u"BBB"_s;
    pane.doc.SetAlignRange(2, 4, {1, 1, 1, 4}, true, true);
    const QImage image = pane.Render();
    // Rows 1 to 4 lie at y 50 to 170 in column 1 (x 105 to 180).
    int firstDark = -1, lastDark = -1;
    for (int y = 50; y < 170; ++y)
        if (DarkPixels(image, QRect(110, y, 65, 1)) > 0) {
            if (firstDark < 0)
                firstDark = y;
            lastDark = y;
        }
    ASSERT_GE(firstDark, 0);
    // The two lines are spread over the span, not kept in their own rows.
    EXPECT_GT(firstDark, 60);
    EXPECT_LT(lastDark, 160);
    EXPECT_GT(lastDark - firstDark, 40);
    EXPECT_EQ(At(image, 140, 110), CVkbbView::WindowColor());  // no line inside the span
}

TEST(VkbbView, MarkupMeasuresAndHitTests)
{
    Pane pane(3, 3);
    CVkbbView& v = *pane.view;
    CVkbbDC dc;
    const auto measure = [&](const QString& text, int e = 0, int f = -1) {
        return v.RenderMarkupText(dc, 0, 0, nullptr, nullptr, text, 0, e, f);
    };
    const QString esc = kEsc, fs = kFs;
    const struct {
        QString text;
        QString plain;
        int weight;
        int height;  // lfHeight at the end
        COLORREF color;
        QString face;
    } cases[] = {
        {esc + u"Gabc"_s + esc + u"Hdef"_s, u"abcdef"_s, 400, 16, 0, u"宋体"_s},
        {esc + u"Gabc"_s, u"abc"_s, 700, 16, 0, u"宋体"_s},
        {esc + u"Oabc"_s, u"Oabc"_s, 400, 16, 0, u"宋体"_s},  // no FS: the letter is text
        {u"ab"_s + esc, u"ab"_s, 400, 16, 0, u"宋体"_s},       // a lone ESC ends the text
        {esc + u"Zx"_s, u"x"_s, 400, 16, 0, u"宋体"_s},
        {esc + u"P"_s + fs + u"x"_s, u"x"_s, 400, 16, 0, u"宋体"_s},  // an empty value
        {esc + u"P32"_s + fs + u"x"_s, u"x"_s, 400, 32, 0, u"宋体"_s},
        {esc + u"Qred"_s + fs + u"x"_s, u"x"_s, 400, 16, 0, u"宋体"_s},
        {esc + u"Q255"_s + fs + u"x"_s, u"x"_s, 400, 16, 255, u"宋体"_s},
        {esc + u"O黑体"_s + fs + u"x"_s, u"x"_s, 400, 16, 0, u"黑体"_s},
        {u"a"_s + QChar(0x14) + u"b"_s + QChar(0x15), u"ab"_s, 400, 16, 0, u"宋体"_s},
    };
    for (const auto& c : cases) {
        QString plain;
        LOGFONT font;
        COLORREF color = 1;
        v.RenderMarkupText(dc, 0, 0, nullptr, nullptr, c.text, 0, 0, -1, nullptr, &plain, &font, &color);
        EXPECT_EQ(plain, c.plain) << qPrintable(c.plain);
        EXPECT_EQ(font.lfWeight, c.weight) << qPrintable(c.plain);
        EXPECT_EQ(font.lfHeight, c.height) << qPrintable(c.plain);
        EXPECT_EQ(color, c.color) << qPrintable(c.plain);
        EXPECT_EQ(font.lfFaceName, c.face) << qPrintable(c.plain);
    }

    // Runs measure in their own fonts.
    const int bold = measure(esc + u"Gabc"_s).width(), normal = measure(u"abc"_s).width();
    EXPECT_GT(normal, 0);
    EXPECT_GE(bold, normal);
    EXPECT_EQ(measure(esc + u"Gabc"_s + esc + u"Hdef"_s).width(), bold + measure(u"def"_s).width());
    EXPECT_NEAR(measure(esc + u"P32"_s + fs + u"x"_s).height(), 32, 2);
    EXPECT_NEAR(measure(u"x"_s).height(), 16, 1);
    EXPECT_EQ(measure(QString()), QSize(0, 16));

    // From the first position e, up to the end position f (plain bytes, whole characters).
    EXPECT_EQ(measure(u"abcdef"_s, 2).width(), measure(u"cdef"_s).width());
    EXPECT_EQ(measure(u"abcdef"_s, 0, 3).width(), measure(u"abc"_s).width());
    EXPECT_EQ(measure(u"abcdef"_s, 0, 0).width(), 0);
    EXPECT_EQ(measure(u"中文"_s, 0, 1).width(), measure(u"中"_s).width());

    // Hit-testing: the position before the character under x, or the end.
    const int a = measure(u"a"_s).width(), zhong = measure(u"中"_s).width();
    const struct {
        QString text;
        int x;
        int position;
    } hits[] = {{u"abc"_s, a + 1, 1}, {u"abc"_s, 0, 0}, {u"abc"_s, 10000, 3}, {u"中文"_s, zhong + 1, 2},
                {esc + u"Gab"_s + esc + u"Hc"_s, 10000, 3}};
    for (const auto& h : hits) {
        CVkbbHit hit;
        hit.x = h.x;
        v.RenderMarkupText(dc, 0, 0, nullptr, nullptr, h.text, 0, 0, -1, &hit);
        EXPECT_EQ(hit.position, h.position) << qPrintable(h.text) << " " << h.x;
    }

    // Page codes: nothing on the screen, the numbers on paper.
    pane.doc.dPrinterY = CVkbbView::kScreenFactor;
    v.SetPageNumbers(3, 12);
    CVkbbDC paper;
    paper.printing = true;
    QString plain;
    v.RenderMarkupText(paper, 0, 0, nullptr, nullptr, u"第"_s + QChar(0x14) + u"/"_s + QChar(0x15), 0, 0, -1, nullptr,
                       &plain);
    EXPECT_EQ(plain, u"第3/12"_s);

    // The zoom scales the fonts.
    pane.doc.bbData.nScrFact = 200;
    EXPECT_EQ(measure(QString()), QSize(0, 32));
}

// In a sub-table a cell without a text of its own shows the parent's text: made current it
// still does (a label does not vanish when clicked), in any cell the frame stands on.
TEST(VkbbView, TheCurrentCellOfASubTableShowsTheParentsText)
{
    Pane pane(3, 3);
    CVkbbData& d = pane.doc.bbData;
    d.arCell[d.CellIndex(1, 1)] = u"银行存款"_s;
    pane.doc.bSubTable = 1;
    pane.doc.nLayer = 3;
    pane.view->SetCurrentCell(0, 0);
    const QRect cell = pane.view->GetCellRect(1, 1).adjusted(3, 3, -3, -3);
    const int away = DarkPixels(pane.Render(), cell);
    ASSERT_GT(away, 20);
    pane.view->SetCurrentCell(1, 1);
    QApplication::processEvents();
    EXPECT_GT(DarkPixels(pane.Render(), cell), away / 2) << "the label vanished in the current cell";
    // A cell with a text of its own shows that one.
    CVkbbData::SetCellLayer(d.arCell[d.CellIndex(2, 2)], u"123.45"_s, 3);
    pane.view->SetCurrentCell(2, 2);
    QApplication::processEvents();
    EXPECT_GT(DarkPixels(pane.Render(), pane.view->GetCellRect(2, 2).adjusted(3, 3, -3, -3)), 10);
}

TEST(VkbbView, CellTextPlacedByItsAlignment)
{
    Pane pane(3, 3);
    CVkbbView& v = *pane.view;
    CVkbbDC measureDc;
    const int styles[4] = {1, 1, 1, 1};
    const struct {
        QString text;
        int horizontal;
        int spare;   // area width less the text's
        int offset;  // expected pen from the area's left
        int gap;
    } cases[] = {
        {u"资产负债"_s, 3, 100, 20, 20},  // three gaps and both ends: 100 / 5
        {u"ab cd"_s, 3, 60, 20, 20},      // one gap in place of the blank
        {u"abc"_s, 1, 50, 50, 0},
        {u"abc"_s, 2, 50, 25, 0},
        {u"abc"_s, 0, 50, 0, 0},
        {u"右对齐的长文本"_s, 1, -30, 0, 0},  // wider than the area: from the left
    };
    for (const auto& c : cases) {
        QString shown = c.text;
        if (c.horizontal == 3)
            CVkbbDoc::InsertDistributionGaps(shown);
        const int w = v.RenderMarkupText(measureDc, 0, 0, nullptr, nullptr, shown, 0, 0, -1).width();
        // Cell 40 high; the area is 5 in from the sides and 3 from top and bottom.
        const QRect cell(0, 0, w + c.spare + 10, 40);
        const QRect area(5, 3, cell.width() - 10, 34);
        QImage drawn(cell.width() + 20, 60, QImage::Format_RGB32), expected = drawn;
        drawn.fill(Qt::white);
        expected.fill(Qt::white);
        {
            QPainter painter(&drawn);
            CVkbbDC dc;
            dc.painter = &painter;
            v.DrawCellText(dc, 0, 0, cell, 0xFFFFFF, CVkbbPair(c.horizontal, 1), {}, {}, c.text, styles);
        }
        {
            QPainter painter(&expected);
            CVkbbDC dc;
            dc.painter = &painter;
            const QPoint pen(area.x() + c.offset, area.y() + area.height());
            v.RenderMarkupText(dc, 0, 0, &pen, &area, shown, c.gap, 0, -1);
        }
        EXPECT_GT(DarkPixels(drawn, drawn.rect()), 10) << qPrintable(c.text);
        EXPECT_TRUE(drawn == expected) << qPrintable(c.text);
    }
}

TEST(VkbbView, HitTestsOfCellsAndHeaders)
{
    Pane pane(6, 8);
    CVkbbView& v = *pane.view;
    CVkbbData& d = pane.doc.bbData;
    d.ptCur = CVkbbPair(2, 2);
    // Cells: column 1 at x 105 to 180, column 2 at 180 to 255; row 1 at y 50 to 80.
    const struct {
        QPoint point;
        bool tracking;
        int kind;
        CVkbbPair cell;
        int cursor;
    } cells[] = {
        {{115, 60}, false, 10, {1, 1}, CVkbbView::kCursorSelect},
        {{185, 85}, false, 11, {2, 2}, CVkbbView::kCursorIBeam},
        {{10, 60}, false, 0, {-1, -1}, 0},  // over the row numbers
        {{10, 60}, true, 0, {-1, 1}, 0},    // dragging: the row still found
    };
    for (const auto& c : cells) {
        v.SetTracking(c.tracking);
        CVkbbPair cell;
        int cursor = 0;
        EXPECT_EQ(v.HitTestCell(c.point, cell, nullptr, &cursor), c.kind) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(cell, c.cell) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(cursor, c.cursor) << c.point.x() << "," << c.point.y();
    }
    v.SetTracking(false);
    v.SetFirstVisible(2, 1);
    CVkbbPair cell;
    EXPECT_EQ(v.HitTestCell(QPoint(35 + 150, 25 + 30), cell), 10);
    EXPECT_EQ(cell, CVkbbPair(2, 1));
    v.SetFirstVisible(0, 0);

    // Bands: column 2 and row 3 hidden (size 0).
    d.arColWidth[2] = 0;
    d.arRowHeight[3] = 0;
    const struct {
        QPoint point;
        int kind;
        CVkbbPair cell;
        int cursor;
        QPoint tracker;
        int grab;
    } headers[] = {
        {{5, 5}, 1, {-1, -1}, CVkbbView::kCursorSelect, {}, 0},
        {{40, 10}, 1, {0, -1}, CVkbbView::kCursorSelect, {}, 0},
        {{103, 10}, 2, {0, -1}, CVkbbView::kCursorColumnBoundary, {105, 0}, -2},
        {{178, 10}, 2, {1, -1}, CVkbbView::kCursorColumnBoundary, {180, 0}, -2},
        {{181, 10}, 3, {2, -1}, CVkbbView::kCursorRevealColumn, {180, 0}, 1},  // right half: the hidden one
        {{200, 10}, 1, {3, -1}, CVkbbView::kCursorSelect, {}, 0},
        {{10, 60}, 1, {-1, 1}, CVkbbView::kCursorSelect, {}, 0},
        {{10, 108}, 2, {-1, 2}, CVkbbView::kCursorRowBoundary, {0, 110}, -2},
        {{10, 111}, 3, {-1, 3}, CVkbbView::kCursorRevealRow, {0, 110}, 1},
        {{200, 100}, 0, {-1, -1}, 0, {}, 0},
    };
    for (const auto& h : headers) {
        CVkbbPair hit;
        QPoint tracker(9, 9);
        int grab = 9, cursor = 0;
        EXPECT_EQ(v.HitTestHeader(h.point, hit, tracker, grab, &cursor), h.kind) << h.point.x() << "," << h.point.y();
        EXPECT_EQ(hit, h.cell) << h.point.x() << "," << h.point.y();
        EXPECT_EQ(cursor, h.cursor) << h.point.x() << "," << h.point.y();
        EXPECT_EQ(tracker, h.tracker) << h.point.x() << "," << h.point.y();
        EXPECT_EQ(grab, h.grab) << h.point.x() << "," << h.point.y();
    }
}

TEST(VkbbView, NextRowsColumnsAndPages)
{
    Pane pane(6, 40);
    CVkbbView& v = *pane.view;
    CVkbbData& d = pane.doc.bbData;
    d.arColWidth[2] = d.arColWidth[5] = 0;
    d.arRowHeight[3] = d.arRowHeight[39] = 0;
    const struct {
        bool row;
        int key;
        bool ctrl;
        int from;
        int to;  // -1: no move
    } moves[] = {
        {true, Qt::Key_Down, false, 2, 4},   {true, Qt::Key_Down, true, 2, 38},  {true, Qt::Key_Up, false, 4, 2},
        {true, Qt::Key_Up, true, 4, 0},      {true, Qt::Key_Up, false, 0, -1},   {true, Qt::Key_Return, false, 38, -1},
        {true, Qt::Key_Up, true, 0, -1},     {false, Qt::Key_Right, false, 1, 3}, {false, Qt::Key_Tab, false, 4, -1},
        {false, Qt::Key_Left, false, 3, 1},  {false, Qt::Key_Right, true, 0, 4}, {false, Qt::Key_Left, true, 4, 0},
    };
    for (const auto& m : moves) {
        CVkbbPair cell = m.row ? CVkbbPair(0, m.from) : CVkbbPair(m.from, 0);
        const bool moved = m.row ? v.NextRow(m.key, cell, m.ctrl) : v.NextColumn(m.key, cell, m.ctrl);
        EXPECT_EQ(moved, m.to >= 0) << m.row << " key " << m.key << " from " << m.from;
        EXPECT_EQ(m.row ? cell.second : cell.first, m.to >= 0 ? m.to : m.from) << m.row << " from " << m.from;
    }

    // Pages of the 240-pixel cell area (eight rows of 30).
    d.arRowHeight[3] = d.arRowHeight[39] = 80;
    const struct {
        int firstVisible;
        int key;
        int from;
        int to;
    } pages[] = {
        {0, Qt::Key_PageDown, 5, 12}, {0, Qt::Key_PageUp, 12, -1}, {5, Qt::Key_PageUp, 12, 4},
        {5, Qt::Key_PageUp, 2, 0},    {5, Qt::Key_PageDown, 39, -1}, {5, Qt::Key_PageDown, 34, 39},
        {39, Qt::Key_PageDown, 20, -1},  // the first visible row is the last
    };
    for (const auto& p : pages) {
        v.SetFirstVisible(0, p.firstVisible);
        CVkbbPair cell(0, p.from);
        EXPECT_EQ(v.PageRow(p.key, cell), p.to >= 0) << p.from;
        EXPECT_EQ(cell.second, p.to >= 0 ? p.to : p.from) << p.from;
    }
}

TEST_F(ReportEditTest, PanesOfTheSplitter)
{
    CVkbbDoc* doc = openShownReport(10, 30);
    ASSERT_NE(doc, nullptr);
    CVkbbChildFrm* frame = doc->GetFrame();
    const QList<CVkbbView*> views = frame->GetViews();
    ASSERT_EQ(views.size(), 4);
    const QSize bands[] = {QSize(30, 20), QSize(0, 20), QSize(30, 0), QSize(0, 0)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(views[i]->GetPaneIndex(), i);
        EXPECT_EQ(views[i]->GetHeaderSize(), bands[i]) << i;
    }
    // A pane of the second splitter column starts its cells at the client's left edge.
    EXPECT_EQ(views[1]->GetCellOrigin(0, 0), QPoint(0, 20));

    // Panes of one splitter column scroll their columns together, of one row their rows.
    views[0]->ScrollHorzAllPanes(CVkbbView::SB_LINERIGHT);
    EXPECT_EQ(views[2]->GetFirstVisibleColumn(), 1);
    EXPECT_EQ(views[1]->GetFirstVisibleColumn(), 0);
    views[3]->ScrollVertAllPanes(CVkbbView::SB_THUMBTRACK, 91);
    EXPECT_EQ(views[3]->GetFirstVisibleRow(), 3);
    EXPECT_EQ(views[2]->GetFirstVisibleRow(), 3);
    EXPECT_EQ(views[0]->GetFirstVisibleRow(), 0);
    EXPECT_EQ(views[2]->verticalScrollBar()->value(), 90);
}

} // namespace
