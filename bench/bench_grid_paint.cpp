// What a screen of a grid view costs to paint on a book of 100,000 rows against one of 100,
// and what moving the current cell one row down repaints.
#include "GridTestView.h"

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
    view->OnVScroll(CVkFormView::SB_THUMBTRACK, std::max(0, rows / 2 - n / 2));
    view->SetCurrentCell(rows / 2, 3, 0, QStringLiteral("TEXT"));
    QCoreApplication::processEvents();
    return view;
}

double Milliseconds(CGridTestView& view, int renders)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < renders; ++i)
        view.RenderInto(image, QRegion());
    return timer.nsecsElapsed() / 1e6 / renders;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    int rounds = 7, renders = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--renders"))
            renders = std::atoi(argv[i + 1]);
    }

    auto small = MakeBook(100);
    auto large = MakeBook(100000);
    std::printf("rows per page %d, first shown rows %d and %d\n", large->GetRowsPerPage(false),
                small->GetFirstVisibleRow(), large->GetFirstVisibleRow());
    Milliseconds(*small, 2);
    Milliseconds(*large, 2);
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        double a, b;
        if (round % 2 == 0) {
            a = Milliseconds(*small, renders);
            b = Milliseconds(*large, renders);
        } else {
            b = Milliseconds(*large, renders);
            a = Milliseconds(*small, renders);
        }
        ratios.push_back(b / a);
        std::printf("round %d: 100 rows %.2f ms, 100,000 rows %.2f ms, ratio %.3f\n", round + 1, a, b, b / a);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("ratio 100k/100: %.3f\n", ratios[ratios.size() / 2]);

    // One row down: what the view asks to repaint, and the cells a paint of that draws.
    CGridTestView& view = *large;
    view.invalidated = QRegion();
    view.OnKeyDown(Qt::Key_Down, Qt::NoModifier);
    long area = 0;
    for (const QRect& rect : view.invalidated)
        area += long(rect.width()) * rect.height();
    const long whole = long(view.viewport()->width()) * view.viewport()->height();
    view.drawnCells = 0;
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    view.RenderInto(image, view.invalidated);
    std::printf("one row down: repainted %.2f%% of the viewport (%d rectangles), cells drawn %d\n",
                100.0 * area / whole, int(view.invalidated.rectCount()), view.drawnCells);
    return 0;
}
