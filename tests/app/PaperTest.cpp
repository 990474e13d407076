#include "AppTestSupport.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

std::tuple<int, int, int> Chosen(const QList<PaperEntry>& papers, int width, int length)
{
    const auto paper = ChoosePaper(papers, width, length);
    return paper ? std::tuple{paper->id, paper->width, paper->length} : std::tuple{0, 0, 0};
}

TEST(ChoosePaperTest, PapersAreChosenInThreePasses)
{
    const QList<PaperEntry> office{{9, 2100, 2970}, {8, 2970, 4200}, {11, 1480, 2100}, {39, 3778, 2794}};
    const struct {
        QList<PaperEntry> papers;
        int width, length;
        std::tuple<int, int, int> chosen;
    } cases[] = {
        {office, 2100, 2970, {9, 2100, 2970}},   // A4 itself
        {office, 2101, 2969, {9, 2101, 2969}},   // within 1: A4 with the size asked
        {office, 2102, 2970, {8, 2970, 4200}},   // larger both ways: A3 with its own size
        {office, 1000, 1000, {9, 2100, 2970}},   // the first that is large enough
        {office, 3556, 2794, {39, 3778, 2794}},  // wide-carriage paper
        {office, 4000, 1000, {9, 2100, 2970}},   // wider than all: the first long enough
        {office, 4000, 5000, {0, 0, 0}},         // larger than all both ways
        {{{9, 2100, 2970}, {256, 0, 0}, {8, 2970, 4200}}, 2410, 2800, {256, 2410, 2800}},  // free size first
        {{{9, 2100, 2970}}, 2200, 2000, {9, 2100, 2970}},  // third pass: long enough
        {{}, 2100, 2970, {0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Chosen(c.papers, c.width, c.length), c.chosen) << c.width << "x" << c.length;
}

// Without a printer in the system the paper is a PDF printer's: the size asked, upright,
// no unprintable margins, the printer's resolution; the orientation turns it.
TEST(SetPaperSizeTest, WithoutAPrinterThePaperIsAPdfPrintersOfTheSizeAsked)
{
    UserFolders folders;
    TestApp app;
    EXPECT_TRUE(app.PrintsToFileOnly());
    const struct {
        int width, length;
        QPageSize::PageSizeId id;
    } cases[] = {
        {2100, 2970, QPageSize::A4},
        {1480, 2100, QPageSize::A5},
        {2410, 2794, QPageSize::Custom},  // continuous paper: exactly that, not the nearest standard
    };
    for (const auto& c : cases) {
        int resolution[2] = {-1, -1};
        ASSERT_TRUE(app.SetPaperSize(c.width, c.length, resolution)) << c.width;
        QPrinter* printer = app.GetPrinter();
        ASSERT_NE(printer, nullptr);
        EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
        EXPECT_TRUE(printer->outputFileName().isEmpty());
        EXPECT_EQ(resolution[0], printer->resolution());
        EXPECT_EQ(resolution[1], printer->resolution());
        EXPECT_GE(resolution[0], 600);
        const QPageLayout layout = printer->pageLayout();
        EXPECT_EQ(layout.pageSize().id(), c.id) << c.width;
        const QSizeF mm = layout.fullRect(QPageLayout::Millimeter).size();
        EXPECT_NEAR(mm.width(), c.width / 10.0, 0.05);
        EXPECT_NEAR(mm.height(), c.length / 10.0, 0.05);
        EXPECT_EQ(app.GetMinPrintMarginX(), 0);
        EXPECT_EQ(app.GetMinPrintMarginY(), 0);
        app.SetPrintOrientation(true);
        EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
    }
}

// A printer chosen earlier that the system no longer has: printing goes on, on the PDF printer
// (the machine here has no other), instead of failing as if no page fitted.
TEST(SetPaperSizeTest, APrinterThatHasGoneIsForgotten)
{
    struct App : TestApp {
        void Choose(const QString& name) { m_strPrinterName = name; }
    };
    UserFolders folders;
    App app;
    app.Choose(QStringLiteral("办公室打印机"));
    EXPECT_TRUE(app.PrintsToFileOnly());
    int resolution[2] = {0, 0};
    ASSERT_TRUE(app.SetPaperSize(2100, 2970, resolution));
    QPrinter* printer = app.GetPrinter();
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
    EXPECT_GE(resolution[0], 600);
    EXPECT_TRUE(app.GetPrinterName().isEmpty());
}

} // namespace
