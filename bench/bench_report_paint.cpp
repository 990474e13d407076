// What one screen of a report costs to paint on a report of 1,000 rows x 50 columns against
// one of 20 x 10, both with markup, spans, thick and dotted lines. Both reports have columns
// and rows of the same size, large enough that the small one fills the 1280 x 800 screen, so
// that both screens show the same number of cells and the ratio shows what the report's size
// costs. The big one is scrolled to the middle.
#include "Offscreen.h"
#include "reportedit/VkbbDoc.h"
#include "reportedit/VkbbView.h"

#include "platform/Fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const QString kEsc(QChar(0x1B));
const QString kFs(QChar(0x1C));

struct Report {
    std::unique_ptr<CVkbbDoc> doc;
    std::unique_ptr<CVkbbView> view;
};

Report MakeReport(int columns, int rows)
{
    Report report;
    report.doc = std::make_unique<CVkbbDoc>();
    CVkbbDoc& doc = *report.doc;
    CVkbbData& d = doc.bbData;
    d.SetGridSize(columns, rows);
    for (int c = 0; c < columns; ++c)
        d.arColWidth[c] = 340;  // 128 pixels
    for (int r = 0; r < rows; ++r)
        d.arRowHeight[r] = 106;  // 40 pixels
    const char16_t* items[] = {u"货币资金", u"应收账款", u"存货", u"固定资产", u"短期借款", u"应付账款", u"实收资本"};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            QString text;
            if (c % 5 == 0)
                text = kEsc + QStringLiteral("G") + QString::fromUtf16(items[(r + c) % 7]) + kEsc + QStringLiteral("H") + QString::number(r);
            else if (c % 5 == 1)
                text = kEsc + QStringLiteral("Q255") + kFs + kEsc + QStringLiteral("P20") + kFs + QString::number((r * 37 + c) % 9000 + 0.25, 'f', 2);
            else
                text = QString::number((r * 131 + c * 7) % 100000 + 0.5 * c, 'f', 2);
            d.arCell[d.CellIndex(c, r)] = text;
            d.arAlign[d.CellIndex(c, r)] = CVkbbPair(c % 4, 0);
        }
    // A title across three columns every fifth row, a frame of thick lines and dotted lines.
    for (int r = 0; r < rows; r += 5)
        for (int c = 0; c + 2 < columns; c += 10)
            doc.SetAlignRange(6, 0, {c + 1, r, c + 3, r}, true, false);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            CVkbbPair& style = d.arLineStyle[d.PointIndex(c, r)];
            style.first = c % 6 == 0 ? 2 : c % 3 == 0 ? 3 : 1;
            style.second = r % 5 == 0 ? 2 : r % 2 == 0 ? 3 : 1;
        }
    report.view = std::make_unique<CVkbbView>(report.doc.get());
    CVkbbView& view = *report.view;
    view.resize(1280, 800);
    view.show();
    QCoreApplication::processEvents();
    const QSize extra = view.size() - view.viewport()->size();
    view.resize(QSize(1280, 800) + extra);
    QCoreApplication::processEvents();
    view.OnInitialUpdate();
    view.SetFirstVisible(std::max(0, columns / 2 - 5), std::max(0, rows / 2 - 10));
    return report;
}

double Milliseconds(CVkbbView& view, int renders)
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < renders; ++i)
        view.viewport()->render(&image);
    return timer.nsecsElapsed() / 1e6 / renders;
}

} // namespace

int main(int argc, char** argv)
{
    UseOffscreenUnlessChosen();
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    int rounds = 7, renders = 10;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--renders"))
            renders = std::atoi(argv[i + 1]);
    }
    Report small = MakeReport(10, 20);
    Report big = MakeReport(50, 1000);
    std::printf("screen %dx%d, first shown cell of the big report (%d, %d)\n", big.view->viewport()->width(),
                big.view->viewport()->height(), big.view->GetFirstVisibleColumn(), big.view->GetFirstVisibleRow());
    Milliseconds(*small.view, 2);
    Milliseconds(*big.view, 2);
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        double a, b;
        if (round % 2 == 0) {
            a = Milliseconds(*small.view, renders);
            b = Milliseconds(*big.view, renders);
        } else {
            b = Milliseconds(*big.view, renders);
            a = Milliseconds(*small.view, renders);
        }
        ratios.push_back(b / a);
        std::printf("round %d: 20 x 10 %.2f ms, 1,000 x 50 %.2f ms, ratio %.3f\n", round + 1, a, b, b / a);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("ratio big/small: %.3f\n", ratios[ratios.size() / 2]);
    return 0;
}
