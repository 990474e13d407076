#include "reportedit/ReportEditFixture.h"
#include "reportedit/VkbbView.h"

#include "support/TempDir.h"
#include "ui/PrintTestSupport.h"

#include <QComboBox>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// A report of columns x rows with the default print settings (margins 200/250/200/200,
// paper 2100 x 2970, fixed 1 left, 2 top, 1 right, 1 bottom), columns 200 wide and rows 80
// high: the printable body is 1700 - 400 wide and 2520 - 240 high at scale 100.
CVkbbData Report(int columns, int rows)
{
    CVkbbData d;
    d.SetGridSize(columns, rows);
    return d;
}

using Ranges = std::vector<std::pair<int, int>>;

// The pages of one axis as GetPageRange gives them.
Ranges Pages(const CVkbbDoc& doc, bool across)
{
    const CVkbbPair count = doc.CountPages(doc.bbData.nLpFact);
    Ranges ranges;
    const int n = across ? count.first : count.second;
    for (int page = 0; page < n; ++page) {
        const CVkbbRect r = across ? doc.GetPageRange(page, 0) : doc.GetPageRange(0, page);
        ranges.push_back(across ? std::pair(r.left, r.right) : std::pair(r.top, r.bottom));
    }
    // One page past the last is empty.
    const CVkbbRect past = across ? doc.GetPageRange(n, 0) : doc.GetPageRange(0, n);
    EXPECT_EQ(past, CVkbbRect{});
    return ranges;
}

TEST(VkbbPagination, PagesFollowTheRoomFixedAreasBreaksAndBandModes)
{
    const struct {
        const char* name;
        std::function<void(CVkbbDoc&)> setup;
        CVkbbPair room;  // at the report's scale
        Ranges columns;
        Ranges rows;
    } cases[] = {
        {"scale 100", [](CVkbbDoc&) {}, {1300, 2280}, {{1, 7}, {7, 11}}, {{2, 30}, {30, 39}}},
        {"scale 50", [](CVkbbDoc& doc) { doc.bbData.nLpFact = 50; }, {3000, 4800}, {{1, 11}}, {{2, 39}}},
        {"a stored scale of 0 counts as 10", [](CVkbbDoc& doc) { doc.bbData.nLpFact = 0; }, {16600, 24960},
         {{1, 11}}, {{2, 39}}},
        {"no fixed columns and rows", [](CVkbbDoc& doc) { doc.bbData.rectStatic = {}; }, {1700, 2520},
         {{0, 8}, {8, 12}}, {{0, 31}, {31, 40}}},
        {"a column wider than the page", [](CVkbbDoc& doc) { doc.bbData.arColWidth[3] = 1500; }, {1300, 2280},
         {{1, 3}, {3, 4}, {4, 10}, {10, 11}}, {{2, 30}, {30, 39}}},
        {"a column and a row break end their pages",
         [](CVkbbDoc& doc) {
             doc.bbData.arColBreak = {2};
             doc.bbData.arRowBreak = {10, 20};
         },
         {1300, 2280}, {{1, 3}, {3, 9}, {9, 11}}, {{2, 11}, {11, 21}, {21, 39}}},
        {"column bands: each column costs the fixed columns too",
         [](CVkbbDoc& doc) {
             doc.bColPrint = 1;
             doc.bbData.arColBreak = {1};
         },
         {1300, 2280}, {{1, 3}, {3, 5}, {5, 7}, {7, 9}, {9, 11}}, {{2, 30}, {30, 39}}},
        {"row bands: each row costs the fixed rows too", [](CVkbbDoc& doc) { doc.bRowPrint = 1; }, {1300, 2280},
         {{1, 7}, {7, 11}}, {{2, 9}, {9, 16}, {16, 23}, {23, 30}, {30, 37}, {37, 39}}},
        {"landscape turns the page", [](CVkbbDoc& doc) { doc.bbData.bIsRowFirst = 2; }, {2170, 1410},
         {{1, 11}}, {{2, 19}, {19, 36}, {36, 39}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVkbbDoc doc;
        doc.bbData = Report(12, 40);
        c.setup(doc);
        CVkbbPair room;
        EXPECT_TRUE(doc.GetPrintableBodySize(doc.bbData.nLpFact, room));
        EXPECT_EQ(room, c.room);
        EXPECT_EQ(doc.CountPages(doc.bbData.nLpFact), CVkbbPair(int(c.columns.size()), int(c.rows.size())));
        EXPECT_EQ(Pages(doc, true), c.columns);
        EXPECT_EQ(Pages(doc, false), c.rows);
    }
}

TEST(VkbbPagination, NothingFitsGivesNoPages)
{
    const struct {
        const char* name;
        std::function<void(CVkbbData&)> setup;
    } cases[] = {
        {"margins fill the paper", [](CVkbbData& d) { d.rectBound = {1050, 250, 1050, 200}; }},
        {"fixed columns fill the page", [](CVkbbData& d) { d.arColWidth[0] = 1500; }},
        {"no body row", [](CVkbbData& d) { d.rectStatic = {1, 3, 1, 1}; }},
        {"no body column", [](CVkbbData& d) { d.rectStatic = {2, 2, 1, 1}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVkbbDoc doc;
        doc.bbData = Report(3, 4);
        c.setup(doc.bbData);
        EXPECT_EQ(doc.CountPages(100), CVkbbPair(0, 0));
        EXPECT_EQ(doc.GetPageRange(0, 0), CVkbbRect{});
    }
}

// Printing through the tests' PDF printer.
class VkbbPrint : public ReportEditTest {
protected:
    void SetUp() override
    {
        ReportEditTest::SetUp();
        pdf = folders.path(u"report.pdf"_s);
        host = std::make_unique<PdfPrintHost>(pdf, 300);
    }
    void TearDown() override
    {
        host.reset();
        ReportEditTest::TearDown();
    }
    // Prints on the printer without the dialog; the pages printed.
    int PrintDirect(CVkbbView& view)
    {
        QFile::remove(pdf);
        view.OnCmdMsg(57608, nullptr);
        return QFile::exists(pdf) ? PdfPageCount(pdf) : 0;
    }
    // The words of a page.
    QStringList Words(int page)
    {
        QStringList words;
        for (const PdfWord& word : PdfPageWords(pdf, page))
            words << word.text;
        return words;
    }
    QString pdf;
    std::unique_ptr<PdfPrintHost> host;
};

// 2 pages across and 3 down, each body cell named after itself: the page order of bit 0, the
// fixed rows and columns on every page and the page codes.
TEST_F(VkbbPrint, PagesComeInTheChosenOrderWithTheFixedRowsAndColumns)
{
    CVkbbDoc doc;
    CVkbbData& d = doc.bbData;
    d = Report(4, 6);
    d.arColWidth = {200, 1000, 1000, 200};
    d.arRowHeight = {80, 80, 1500, 1500, 1500, 80};
    d.arCell[0] = u"P\x14/\x15"_s;
    for (int column = 1; column < 3; ++column) {
        d.arCell[d.CellIndex(column, 1)] = u"HEAD"_s;
        d.arCell[d.CellIndex(column, 5)] = u"FOOT"_s;
    }
    for (int row = 2; row < 5; ++row) {
        d.arCell[d.CellIndex(0, row)] = u"LEFT"_s;
        d.arCell[d.CellIndex(3, row)] = u"RIGHT"_s;
        for (int column = 1; column < 3; ++column)
            d.arCell[d.CellIndex(column, row)] = u"c%1r%2"_s.arg(column).arg(row);
    }
    CVkbbView view(&doc);
    ASSERT_EQ(doc.CountPages(100), CVkbbPair(2, 3));

    const struct {
        int flags;
        QStringList order;  // the body cell of each page
    } orders[] = {
        {1, {u"c1r2"_s, u"c2r2"_s, u"c1r3"_s, u"c2r3"_s, u"c1r4"_s, u"c2r4"_s}},
        {0, {u"c1r2"_s, u"c1r3"_s, u"c1r4"_s, u"c2r2"_s, u"c2r3"_s, u"c2r4"_s}},
        {3, {u"c1r2"_s, u"c2r2"_s, u"c1r3"_s, u"c2r3"_s, u"c1r4"_s, u"c2r4"_s}},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.flags);
        d.bIsRowFirst = o.flags;
        // Landscape only turns the page here: the pages stay 2 x 3 with these sizes at 50 %.
        d.nLpFact = o.flags & 2 ? 50 : 100;
        if (o.flags & 2) {
            d.arColWidth = {200, 2500, 2500, 200};
            d.arRowHeight = {80, 80, 1600, 1600, 1600, 80};
        }
        ASSERT_EQ(PrintDirect(view), 6);
        const QSizeF size = PdfPageSize(pdf);
        EXPECT_EQ(size.width() > size.height(), (o.flags & 2) != 0);
        for (int page = 1; page <= 6; ++page) {
            SCOPED_TRACE(page);
            const QStringList words = Words(page);
            QStringList body;
            for (const QString& word : words)
                if (word.startsWith(u'c'))
                    body << word;
            EXPECT_EQ(body, QStringList({o.order[page - 1]}));
            for (const QString& fixed : {u"HEAD"_s, u"LEFT"_s, u"RIGHT"_s, u"FOOT"_s})
                EXPECT_TRUE(words.contains(fixed)) << fixed.toStdString();
            EXPECT_TRUE(words.contains(u"P%1/6"_s.arg(page)));
        }
    }
}

// A body column that with the fixed ones is wider than the page would be cut at the page's
// edge, and the right fixed column's figures with it: the print says so and offers the
// largest scale at which it fits; taken, every figure prints whole; refused, nothing prints.
TEST_F(VkbbPrint, AColumnTooWideForThePageIsNeverCut)
{
    const QString figure = u"-28,300.40"_s;
    const auto report = [&](CVkbbDoc& doc) {
        CVkbbData& d = doc.bbData;
        d = Report(4, 5);
        d.arColWidth = {200, 300, 200, 200};
        for (int row = 2; row < 4; ++row) {
            d.arCell[d.CellIndex(1, row)] = u"12,345.67"_s;
            d.arCell[d.CellIndex(2, row)] = u"7.50"_s;
            d.arCell[d.CellIndex(3, row)] = figure;
        }
    };
    const QString question = u"按 250% 的比例打印，第 2 栏（B栏）连同固定行、栏放不下一页，会被截断。\n\n"_s
                             u"按能放下的最大比例 242% 打印吗？"_s;
    const struct {
        const char* name;
        int scale;
        int answer;     // 0: nothing asked
        int printedAt;  // 0: nothing printed
    } cases[] = {
        {"fits at 200%", 200, 0, 200},
        {"250% taken down to 242%", 250, IDYES, 242},
        {"250% refused", 250, IDNO, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVkbbDoc doc;
        report(doc);
        doc.bbData.nLpFact = c.scale;
        CVkbbView view(&doc);
        PromptScript prompts;
        if (c.answer)
            prompts.answer(c.answer);
        const int pages = PrintDirect(view);
        EXPECT_EQ(prompts.messages(), c.answer ? QStringList{question} : QStringList());
        EXPECT_EQ(doc.bbData.nLpFact, c.printedAt ? c.printedAt : c.scale);
        if (!c.printedAt) {
            EXPECT_EQ(pages, 0);
            continue;
        }
        ASSERT_GE(pages, 1);
        for (int page = 1; page <= pages; ++page) {
            const QStringList words = Words(page);
            EXPECT_EQ(words.count(figure), 2) << page << ": " << words.join(u' ').toStdString();
            for (const QString& word : words)
                EXPECT_TRUE(!word.startsWith(u"-28") || word == figure) << word.toStdString();
        }
    }
    CVkbbDoc doc;
    report(doc);
    EXPECT_EQ(doc.LargestFittingScale(250), 242);
    EXPECT_EQ(doc.LargestFittingScale(242), 242);
    doc.bbData.arColWidth[1] = 20000;
    EXPECT_EQ(doc.LargestFittingScale(100), 0);
}

// Two fixed columns on the right that at 250% leave no room beside them for any body column:
// the print proposes the largest scale at which every body column fits with the fixed ones, as
// for a column too wide; taken, the right columns' figures print whole on every page, and page
// setup then shows the scale printed (between its steps of 5) and keeps it on OK.
TEST_F(VkbbPrint, FixedColumnsWithNoRoomBesideThemGetTheLargestFittingScale)
{
    const QString figure = u"-28,300.40"_s;
    const QString question = u"按 250% 的比例打印，第 2 栏（B栏）连同固定行、栏放不下一页，会被截断。\n\n"_s
                             u"按能放下的最大比例 168% 打印吗？"_s;
    const struct {
        const char* name;
        int answer;
        int printedAt;  // 0: nothing printed
        int pages;
    } cases[] = {
        {"taken: printed at 168%", IDYES, 168, 3},
        {"refused: nothing printed", IDNO, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVkbbDoc doc;
        CVkbbData& d = doc.bbData;
        // Printable width 1700; fixed 200 at the left and 2 x 300 at the right: at 250% the page
        // holds 680, less than the fixed columns alone. B (210) fits them up to 168%.
        d = Report(6, 5);
        d.rectStatic.right = 2;
        d.arColWidth = {200, 210, 200, 200, 300, 300};
        for (int row = 2; row < 4; ++row) {
            for (int column = 1; column < 4; ++column)
                d.arCell[d.CellIndex(column, row)] = u"7.50"_s;
            d.arCell[d.CellIndex(4, row)] = u"12,345.67"_s;
            d.arCell[d.CellIndex(5, row)] = figure;
        }
        d.nLpFact = 250;
        CVkbbView view(&doc);
        PromptScript prompts;
        prompts.answer(c.answer);
        EXPECT_EQ(PrintDirect(view), c.pages);
        EXPECT_EQ(prompts.messages(), QStringList{question});
        EXPECT_EQ(d.nLpFact, c.printedAt ? c.printedAt : 250);
        if (!c.printedAt)
            continue;
        for (int page = 1; page <= c.pages; ++page) {
            const QStringList words = Words(page);
            EXPECT_EQ(words.count(figure), 2) << page << ": " << words.join(u' ').toStdString();
            EXPECT_EQ(words.count(u"12,345.67"_s), 2) << page << ": " << words.join(u' ').toStdString();
        }

        // Page setup shows the scale printed, in its place among the steps, and OK keeps it.
        VkModalScript script;
        script.then([](CVkDlg& dialog) {
            auto* scale = dialog.GetDlgItemAs<QComboBox>(1190);
            const int shown = scale->currentIndex();
            EXPECT_EQ(scale->currentText(), u"168％"_s);
            EXPECT_EQ(scale->itemText(shown - 1), u"165％"_s);
            EXPECT_EQ(scale->itemText(shown + 1), u"170％"_s);
            dialog.SendCommand(IDOK);
        });
        view.OnCmdMsg(57605, nullptr);
        EXPECT_EQ(d.nLpFact, 168);
        EXPECT_EQ(PrintDirect(view), c.pages);
    }
}

// Row-band mode prints every body row of a page with the fixed rows above and below it.
TEST_F(VkbbPrint, RowBandsRepeatTheFixedRowsAroundEachRow)
{
    CVkbbDoc doc;
    CVkbbData& d = doc.bbData;
    d = Report(3, 7);
    d.rectStatic = {1, 2, 1, 1};
    d.arCell[1] = u"HEAD"_s;
    d.arCell[d.CellIndex(1, 6)] = u"FOOT"_s;
    for (int row = 2; row < 6; ++row)
        d.arCell[d.CellIndex(1, row)] = u"row%1"_s.arg(row);
    doc.bRowPrint = 1;
    CVkbbView view(&doc);
    ASSERT_EQ(PrintDirect(view), 1);
    QList<PdfWord> words = PdfPageWords(pdf, 1);
    QStringList order;
    for (const PdfWord& word : words)
        order << word.text;
    EXPECT_EQ(order, QStringList({u"HEAD"_s, u"row2"_s, u"FOOT"_s, u"HEAD"_s, u"row3"_s, u"FOOT"_s, u"HEAD"_s,
                                  u"row4"_s, u"FOOT"_s, u"HEAD"_s, u"row5"_s, u"FOOT"_s}));
    // The bands follow each other down the page.
    for (int i = 1; i < words.size(); ++i)
        EXPECT_GT(words[i].box.top(), words[i - 1].box.top());
}

// No printer, margins below the printer's minimum and no room: the messages, and whether
// anything is printed.
TEST_F(VkbbPrint, PrintingSaysWhyItPrintsNothingOrWarns)
{
    const struct {
        const char* name;
        std::function<void(CVkbbDoc&, PdfPrintHost&)> setup;
        QStringList messages;
        int pages;
    } cases[] = {
        {"no printer", [](CVkbbDoc&, PdfPrintHost& h) { h.noPrinter = true; }, {u"未安装打印机！"_s}, 0},
        {"left and bottom margins too small",
         [](CVkbbDoc& doc, PdfPrintHost&) {
             doc.bbData.rectBound.left = 30;
             doc.bbData.rectBound.bottom = 30;
         },
         {u"下边纸边距太小！"_s}, 1},
        {"top margin too small", [](CVkbbDoc& doc, PdfPrintHost&) { doc.bbData.rectBound.top = 49; },
         {u"上边纸边距太小！"_s}, 1},
        {"fixed rows taller than the page: the largest scale that fits is proposed (and taken)",
         [](CVkbbDoc& doc, PdfPrintHost&) { doc.bbData.arRowHeight[0] = 3000; },
         {u"按 100% 的比例打印，第 3 行连同固定行、栏放不下一页，会被截断。\n\n按能放下的最大比例 77% 打印吗？"_s}, 1},
        {"no body", [](CVkbbDoc& doc, PdfPrintHost&) { doc.bbData.rectStatic = {1, 3, 1, 1}; },
         {u"行距太大，或纸张太小！"_s}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        host = std::make_unique<PdfPrintHost>(pdf, 300, 50, 50);
        CVkbbDoc doc;
        doc.bbData = Report(3, 4);
        CVkbbView view(&doc);
        c.setup(doc, *host);
        PromptScript prompts;
        EXPECT_EQ(PrintDirect(view), c.pages);
        EXPECT_EQ(prompts.messages(), c.messages);
    }
}

// The print dialog offers the pages counted; the preview hides the frame's tool bar while it
// shows, and draws the same pages.
TEST_F(VkbbPrint, TheDialogAndThePreviewGetThePageCount)
{
    CVkbbDocTemplate* tmpl = reportTemplate();
    ASSERT_NE(tmpl, nullptr);
    const QString path = writeReport(u"a.QRX"_s, 12, 40, {});
    CVkbbDoc* doc = tmpl->OpenReport(path, 0, -1, QString(), false, false);
    ASSERT_NE(doc, nullptr);
    CVkbbChildFrm* frame = doc->GetFrame();
    ASSERT_NE(frame, nullptr);
    frame->show();
    Settle();
    CVkbbView* view = frame->GetActiveView();

    host->fromPage = 2;
    host->toPage = 3;
    QFile::remove(pdf);
    CCmdUI ui(57607);
    ASSERT_TRUE(view->OnCmdMsg(57607, &ui));
    EXPECT_TRUE(ui.m_bEnabled);
    view->OnCmdMsg(57607, nullptr);
    EXPECT_EQ(host->dialogRange, std::pair(1, 4));
    EXPECT_EQ(PdfPageCount(pdf), 2);
    EXPECT_EQ(std::pair(doc->nPageCols, doc->nPageRows), std::pair(2, 2));

    bool barHidden = false;
    int previewPages = 0;
    host->onPreview = [&](QPrintPreviewDialog& dialog) {
        barHidden = frame->GetFrameToolBar()->isHidden();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QFile::remove(pdf);
        emit dialog.paintRequested(&printer);
        previewPages = PdfPageCount(pdf);
    };
    const bool barShown = !frame->GetFrameToolBar()->isHidden();
    view->OnCmdMsg(57609, nullptr);
    EXPECT_TRUE(barHidden);
    EXPECT_EQ(previewPages, 4);
    EXPECT_EQ(!frame->GetFrameToolBar()->isHidden(), barShown);
}

// A title spanned across the columns over a thick rule, printed at printer resolution: the
// rule runs under the whole title, as the screen draws it, whichever way the title is aligned
// and whether or not the fixed columns and rows split the title among the page's blocks.
TEST_F(VkbbPrint, TheThickRuleUnderASpannedTitlePrintsWhole)
{
    const struct {
        const char* name;
        CVkbbPair align;  // the title's alignment code, across and down
        int spanRows;
        bool fixedAreas;  // the default fixed column left and right, two rows on top
    } cases[] = {
        {"left across the columns", {4, 0}, 1, true},
        {"centred across the columns", {6, 0}, 1, true},
        {"right across the columns", {5, 0}, 1, true},
        {"distributed across the columns", {7, 0}, 1, true},
        {"centred across columns and two rows", {6, 4}, 2, true},
        {"centred, nothing fixed", {6, 0}, 1, false},
    };
    constexpr int kDevice = 1200, kDpi = 300;
    const auto at = [](double device) { return int(std::lround(device * kDpi / kDevice)); };
    const double u = kDevice / 25.4 / 4;  // a quarter millimetre in printer pixels
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        host = std::make_unique<PdfPrintHost>(pdf, kDevice);
        CVkbbDoc doc;
        CVkbbData& d = doc.bbData;
        d = Report(5, 8);
        if (!c.fixedAreas)
            d.rectStatic = {};
        for (int row = 0; row < c.spanRows; ++row)
            for (int column = 0; column < 5; ++column) {
                const int cell = d.CellIndex(column, row);
                d.arAlign[cell] = c.align;
                d.arSpanFrom[cell] = {0, 0};
                d.arSpanTo[cell] = {4, c.spanRows - 1};
            }
        d.arCell[0] = u"资产负债表"_s;
        for (int row = c.spanRows; row < 8; ++row)
            for (int column = 0; column < 5; ++column)
                d.arCell[d.CellIndex(column, row)] = u"项目%1"_s.arg(row);
        // The rule on top of the row under the title, the length of the title, in black (the
        // other lines keep their light grey).
        for (int column = 0; column < 5; ++column) {
            d.arLineStyle[c.spanRows * (d.nColNum + 1) + column].second = 2;
            d.arLineColor[c.spanRows * (d.nColNum + 1) + column].second = 0;
        }
        CVkbbView view(&doc);
        ASSERT_EQ(PrintDirect(view), 1);

        const QString png = RenderFolder() + u"/report-title-%1%2"_s.arg(c.align.first).arg(c.align.second);
        ASSERT_TRUE(RenderPdfPage(pdf, 1, png, kDpi));
        const QImage page(png + u".png"_s);
        ASSERT_FALSE(page.isNull());
        QRect area;
        ASSERT_TRUE(view.GetPrintAreaRect(area));
        // The thick rule (three quarter millimetres) lies just above the edge of the row
        // under the title.
        const int edge = area.top() + view.GetDeviceCellOrigin(0, c.spanRows).y();
        const int middle = at(edge - 1.5 * u);
        // The span's right edge less the grey line down it, which crosses the rule's end.
        const int left = at(area.left()), right = at(area.left() + view.GetDeviceCellOrigin(5, 0).x() - u);
        int missing = 0, first = -1;
        for (int x = left + 1; x < right - 1; ++x)
            if (DarkRun(page, x, middle, false) < at(3 * u) - 1) {
                ++missing;
                if (first < 0)
                    first = x;
            }
        EXPECT_EQ(missing, 0) << "of " << right - left << " pixels across, from " << first - left;
        // It is the rule, not a dark band: the rows under it are light between the rules.
        EXPECT_LT(DarkRun(page, (left + right) / 2, middle, false), at(6 * u));
    }
}

// A label longer than its cell in a fixed column runs on over the empty cells beside it on
// paper as on screen: printed at 300 dpi with the column fixed, the row reads as printed with
// nothing fixed, never cut at the column's edge half through a character.
TEST_F(VkbbPrint, ALongLabelInAFixedColumnRunsOnIntoThePage)
{
    constexpr int kDevice = 1200, kDpi = 300;
    const auto at = [](double device) { return int(std::lround(device * kDpi / kDevice)); };
    QImage rows[2];
    QRect label;
    for (int fixed = 0; fixed < 2; ++fixed) {
        SCOPED_TRACE(fixed);
        host.reset();
        host = std::make_unique<PdfPrintHost>(pdf, kDevice);
        CVkbbDoc doc;
        CVkbbData& d = doc.bbData;
        d = Report(5, 3);
        d.rectStatic = {fixed, 0, 0, 0};
        d.arCell[d.CellIndex(0, 1)] = u"应收账款本期贷方发生额"_s;
        d.arCell[d.CellIndex(3, 1)] = u"合计"_s;
        CVkbbView view(&doc);
        ASSERT_EQ(PrintDirect(view), 1);
        const QString png = RenderFolder() + u"/report-fixed-label-%1"_s.arg(fixed);
        ASSERT_TRUE(RenderPdfPage(pdf, 1, png, kDpi));
        const QImage page(png + u".png"_s);
        ASSERT_FALSE(page.isNull());
        QRect area;
        ASSERT_TRUE(view.GetPrintAreaRect(area));
        // The row of the label from A's left to D's left, inside the cell borders.
        const QPoint from = area.topLeft() + view.GetDeviceCellOrigin(0, 1);
        const QPoint to = area.topLeft() + view.GetDeviceCellOrigin(3, 2);
        label = QRect(QPoint(at(from.x()) + 3, at(from.y()) + 3), QPoint(at(to.x()) - 3, at(to.y()) - 3));
        rows[fixed] = page.copy(label).convertToFormat(QImage::Format_Grayscale8);
        // Past column A's right edge the label goes on: the cut showed nothing there.
        const int edge = at(area.left() + view.GetDeviceCellOrigin(1, 1).x()) - label.left();
        int inked = 0;
        for (int y = 0; y < rows[fixed].height(); ++y)
            for (int x = edge + 2; x < rows[fixed].width(); ++x)
                inked += qGray(rows[fixed].pixel(x, y)) < 128;
        EXPECT_GT(inked, 0) << "nothing of the label printed past column A";
    }
    // Fixed or not, the same dark pixels.
    ASSERT_EQ(rows[0].size(), rows[1].size());
    int differing = 0;
    for (int y = 0; y < rows[0].height(); ++y)
        for (int x = 0; x < rows[0].width(); ++x)
            differing += (qGray(rows[0].pixel(x, y)) < 128) != (qGray(rows[1].pixel(x, y)) < 128);
    EXPECT_EQ(differing, 0) << "of " << rows[0].width() << " x " << rows[0].height();
}

// Every line of a report whose title spans the columns, in black: the printed page carries
// them at every edge as the screen shows them, the left border of column A and the top of
// row 1 too, and the preview shows them all at the scale that fits the page into its window
// and a zoom step either side of it.
TEST_F(VkbbPrint, EveryLineOfTheReportPrintsAndShowsInThePreview)
{
    constexpr int kDevice = 1200, kDpi = 150;
    host.reset();
    host = std::make_unique<PdfPrintHost>(pdf, kDevice);
    CVkbbDoc doc;
    CVkbbData& d = doc.bbData;
    d = Report(5, 8);
    for (int column = 0; column < 5; ++column) {
        d.arAlign[column] = {6, 0};
        d.arSpanFrom[column] = {0, 0};
        d.arSpanTo[column] = {4, 0};
    }
    d.arCell[0] = u"资产负债表"_s;
    for (int row = 1; row < 8; ++row)
        for (int column = 0; column < 5; ++column)
            d.arCell[d.CellIndex(column, row)] = u"项目%1"_s.arg(row);
    for (CVkbbPair& color : d.arLineColor)
        color = {0, 0};
    CVkbbView view(&doc);
    ASSERT_EQ(PrintDirect(view), 1);
    QRect area;
    ASSERT_TRUE(view.GetPrintAreaRect(area));
    const double u = kDevice / 25.4 / 4;
    // A rule at an edge lies just before it, a quarter millimetre wide.
    std::vector<double> x(6), y(9);
    for (int column = 0; column <= 5; ++column)
        x[column] = area.left() + view.GetDeviceCellOrigin(column, 0).x() - u / 2;
    for (int row = 0; row <= 8; ++row)
        y[row] = area.top() + view.GetDeviceCellOrigin(0, row).y() - u / 2;
    const auto check = [&](const PageShot& shot) {
        ASSERT_FALSE(shot.image.isNull());
        int looked = 0, gaps = 0;
        QStringList where;
        const auto rule = [&](QPointF from, QPointF to, const QString& name) {
            const int n = RuleGaps(shot, from, to, &looked);
            gaps += n;
            if (n)
                where << name;
        };
        // Inside the title's span no line runs down.
        for (int column = 0; column <= 5; ++column)
            rule({x[column], y[column == 0 || column == 5 ? 0 : 1] + u}, {x[column], y[8] - u},
                 u"column %1"_s.arg(column));
        for (int row = 0; row <= 8; ++row)
            rule({x[0] + u, y[row]}, {x[5] - u, y[row]}, u"row %1"_s.arg(row));
        EXPECT_EQ(gaps, 0) << "of " << looked << " pixels along the lines at " << shot.scale << ": "
                           << where.join(u", "_s).toStdString();
        EXPECT_GT(looked, 500);
    };
    {
        SCOPED_TRACE("printed");
        check(PageShot::FromPdf(pdf, 1, kDevice, kDpi, RenderFolder() + u"/report-lines"_s));
    }
    int previews = 0;
    host->onPreview = [&](QPrintPreviewDialog& dialog) {
        ++previews;
        for (int steps : {0, -1, 1}) {
            SCOPED_TRACE(steps);
            const PageShot shot =
                PageShot::FromPreview(dialog, 1, steps, QPointF((x[0] + x[5]) / 2, (y[0] + y[8]) / 2));
            if (qEnvironmentVariableIsSet("ZQ_RENDER_PAGES"))
                shot.image.save(RenderFolder() + u"/report-preview%1.png"_s.arg(steps));
            check(shot);
        }
    };
    view.OnCmdMsg(57609, nullptr);
    EXPECT_EQ(previews, 1);
}

} // namespace
