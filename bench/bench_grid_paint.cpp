// What a screen of a grid view costs to paint on a book of 100,000 rows (--rows) against one of 100,
// and what moving the current cell one row down repaints; then the same for a view bound to
// its document with a sum row.
#include "Offscreen.h"
#include "GridTestView.h"

#include "docview/ForthView.h"
#include "docview/VkDoc.h"

#include "platform/Fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Builds two kinds of grid, one holding its own rows and one bound to a CVkDoc, each in a 100-row
// and a large version scrolled to the middle. MedianRatio compares the two sizes by having
// Milliseconds render their viewports into an image, so the result shows how far paint time
// depends on the row count. Between the two comparisons, main moves the current cell of the large
// plain grid and measures the area invalidated. It ends by editing a cell of the large document
// view and timing the next paint.
std::unique_ptr<CGridTestView> MakeBook(int rows)
{
    auto view = std::make_unique<CGridTestView>();
    const char16_t* names[] = {u"现金", u"银行存款", u"应收账款", u"原材料", u"库存商品", u"固定资产",
                               u"短期借款", u"应付账款", u"实收资本", u"主营业务收入", u"管理费用", u"财务费用"};
    for (int c = 0; c < 12; ++c) {
        CGridTestView::Column column;
        column.type = c % 3 == 0 ? QStringLiteral("MDBSTRING") : QStringLiteral("NUMBER");
        column.width = c % 3 == 0 ? 16 : 12;
        column.decimals = 2;
        view->columns.append(column);
    }
    view->rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < 12; ++c)
            cells.append(c % 3 == 0 ? QString::fromUtf16(names[(r + c) % 12]) + QString::number(r)
                                    : QString::number((r * 37 + c * 101) % 100000 + 0.25 * c, 'f', 2));
        view->rows.append(cells);
    }
    view->headLines = {{QPoint(0, 10), QPoint(700, 10)}};
    view->footLines = {{QPoint(100, 10)}};
    view->editable = 1;
    view->ResetView();
    view->resize(1280, 800);
    view->show();
    QCoreApplication::processEvents();
    view->OnInitialUpdate();
    const int n = view->GetRowsPerPage(false);
    // Half a page is taken off so that the middle row lands mid-screen: with 100,000 rows and a
    // page of 30 the top row is 50,000 - 15 = 49,985. The page size is asked for after show, the
    // event pass and OnInitialUpdate, when the view has its final size. The lower bound of 0
    // covers a page longer than the book.
    view->OnVScroll(CVkFormView::SB_THUMBTRACK, std::max(0, rows / 2 - n / 2));
    view->SetCurrentCell(rows / 2, 3, 0, QStringLiteral("TEXT"));
    QCoreApplication::processEvents();
    return view;
}

// A document-bound view with one sum row.
class CBenchForthView : public CForthView {
public:
    using CForthView::CForthView;
    // The area sizes are set before the base class runs its own OnInitGrid, which therefore works
    // with them already in place.
    void OnInitGrid() override
    {
        SetAreaSizes(1, 0, 1, 0, 0);
        CForthView::OnInitGrid();
    }
};

// The view is built on a raw pointer to doc, so doc has to outlive it. Members are destroyed in
// reverse order, view first, which makes the order of these two fields matter. Moving a DocBook is
// fine because the document itself stays at the same address.
struct DocBook {
    std::unique_ptr<CVkDoc> doc;
    std::unique_ptr<CBenchForthView> view;
};

// Twelve columns: a text, then number columns with totals; the last one the ratio of the
// 11th and the 2nd, its total the formula over the sums.
DocBook MakeDocBook(int rows)
{
    DocBook book;
    book.doc = std::make_unique<CVkDoc>();
    CVkDoc& doc = *book.doc;
    doc.m_template.sFna = QStringLiteral("明细账");
    doc.m_template.nTopNum = 1;
    for (int c = 0; c < 12; ++c) {
        CVkDocColumn column;
        column.type = c % 3 == 0 ? QStringLiteral("MDBSTRING") : QStringLiteral("NUMBER");
        column.align = c % 3 == 0 ? QStringLiteral("LEFT") : QStringLiteral("RIGHT");
        column.maxDecimals = column.minDecimals = c % 3 == 0 ? 0 : 2;
        column.total = c % 3 == 0 ? 0 : 1;
        // The formula counts columns from 1 while c counts from 0, so #c11 and #c2 are c = 10 and
        // c = 1. Both are number columns, as neither index is divisible by 3.
        if (c == 11) {
            column.kind = 2;
            column.total = 2;
            column.formula = QStringLiteral("#c11/#c2");
        }
        // Taken before the append, the size is the position the new column is about to get, so the
        // index list runs 0 to 11. Swapping these two lines would shift every entry by one.
        doc.m_dataColumnIndex << int(doc.m_columns.size());
        doc.m_columns << column;
        doc.m_dataWidths << (c % 3 == 0 ? 16 : 12);
    }
    doc.m_nDataCols = 12;
    doc.m_rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < 12; ++c)
            cells.append(c % 3 == 0 ? QStringLiteral("摘要") + QString::number(r)
                                    : QString::number((r * 37 + c * 101) % 100000 + 0.25 * c, 'f', 2));
        doc.m_rows.append(cells);
        // One state character per column, added in step with m_rows so that both lists have the
        // same length.
        doc.m_rowStates.append(QString(12, u'0'));
    }
    book.view = std::make_unique<CBenchForthView>(book.doc.get());
    CBenchForthView& view = *book.view;
    view.ResetView();
    view.resize(1280, 800);
    view.show();
    QCoreApplication::processEvents();
    view.OnInitialUpdate();
    const int n = view.GetRowsPerPage(false);
    view.OnVScroll(CVkFormView::SB_THUMBTRACK, std::max(0, rows / 2 - n / 2));
    view.SetCurrentCell(rows / 2, 3, 0, QStringLiteral("TEXT"));
    QCoreApplication::processEvents();
    return book;
}

// Returns the mean time of one render; 20 renders in 50,000,000 ns give 2.5 ms. The image is
// allocated before the timer starts and so is not counted. Empty render flags leave out child
// widgets and the window background, which Qt's default flags would include. The count of renders
// must be at least 1, as it is a divisor.
template <class View>
double Milliseconds(View& view, int renders)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const QRegion whole(view.viewport()->rect());
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < renders; ++i)
        view.viewport()->render(&image, QPoint(), whole, QWidget::RenderFlags());
    return timer.nsecsElapsed() / 1e6 / renders;
}

// Returns the median of large time over small time, so one disturbed round hardly moves the
// result. With 7 rounds the sorted index is 3, the true middle; with 4 it is 2, the upper of the
// two middle values. At least one round is needed, or there would be no element to return.
template <class View>
double MedianRatio(View& small, View& large, int rows, int rounds, int renders, const char* label)
{
    // Unrecorded renders first, so that work done only on a first paint stays out of the ratios.
    Milliseconds(small, 2);
    Milliseconds(large, 2);
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        double a, b;
        // The order alternates so that a steady drift in machine speed does not favour one size.
        if (round % 2 == 0) {
            a = Milliseconds(small, renders);
            b = Milliseconds(large, renders);
        } else {
            b = Milliseconds(large, renders);
            a = Milliseconds(small, renders);
        }
        ratios.push_back(b / a);
        std::printf("%s round %d: 100 rows %.2f ms, %d rows %.2f ms, ratio %.3f\n", label, round + 1, a, rows, b,
                    b / a);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, whose constructor picks the platform plugin.
    UseOffscreenUnlessChosen();
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    int rounds = 7, renders = 20, rows = 100000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--renders"))
            renders = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rows"))
            rows = std::atoi(argv[i + 1]);
    }
    // atoi gives 0 for text that is no number, so such an option ends up at the minimum here. The
    // large book is never smaller than the 100-row one.
    rounds = std::max(1, rounds);
    renders = std::max(1, renders);
    rows = std::max(100, rows);

    auto small = MakeBook(100);
    auto large = MakeBook(rows);
    std::printf("rows per page %d, first shown rows %d and %d\n", large->GetRowsPerPage(false),
                small->GetFirstVisibleRow(), large->GetFirstVisibleRow());
    std::printf("ratio %d/100: %.3f\n", rows, MedianRatio(*small, *large, rows, rounds, renders, "grid"));

    // One row down: what the view asks to repaint, and the cells a paint of that draws.
    CGridTestView& view = *large;
    // Cleared after the timing runs, so that the region holds just what the key press invalidates.
    view.invalidated = QRegion();
    view.OnKeyDown(Qt::Key_Down, Qt::NoModifier);
    long area = 0;
    // The rectangles of a QRegion do not overlap, so their areas can simply be added.
    for (const QRect& rect : view.invalidated)
        area += long(rect.width()) * rect.height();
    const long whole = long(view.viewport()->width()) * view.viewport()->height();
    view.drawnCells = 0;
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    view.RenderInto(image, view.invalidated);
    std::printf("one row down: repainted %.2f%% of the viewport (%d rectangles), cells drawn %d\n",
                100.0 * area / whole, int(view.invalidated.rectCount()), view.drawnCells);

    // The document-bound view: the screen's sums are kept until a cell or the rows change.
    DocBook smallDoc = MakeDocBook(100);
    DocBook largeDoc = MakeDocBook(rows);
    // The texts are indexed by column from 0, so value(11) should be value(10) divided by
    // value(1).
    const QStringList sums = largeDoc.view->GetSumTexts(false, 0);
    std::printf("sums of %d rows: %s | %s | ratio %s\n", rows, qPrintable(sums.value(1)), qPrintable(sums.value(10)),
                qPrintable(sums.value(11)));
    std::printf("ratio %d/100 (document): %.3f\n", rows,
                MedianRatio(*smallDoc.view, *largeDoc.view, rows, rounds, renders, "document"));
    // One edited cell: the sums once again, then the kept ones.
    QElapsedTimer edit;
    // Started before SetCellValue, so the printed time covers the edit and the image allocation as
    // well as the paint.
    edit.start();
    largeDoc.view->SetCellValue(0, 1, QStringLiteral("TEXT"), QStringLiteral("1"));
    Milliseconds(*largeDoc.view, 1);
    std::printf("after an edit, one paint of %d rows (sums recomputed): %.2f ms\n", rows, edit.nsecsElapsed() / 1e6);
    return 0;
}
