#include "AppTestSupport.h"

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

// Paper selection needs a printer; on a machine without one it reports that and keeps
// the application's printer settings.
TEST(SetPaperSizeTest, WithoutAPrinterNothingChanges)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "a printer is installed";
    UserFolders folders;
    TestApp app;
    int resolution[2] = {-1, -1};
    EXPECT_FALSE(app.SetPaperSize(2100, 2970, resolution));
    EXPECT_EQ(app.GetPrinter(), nullptr);
    EXPECT_EQ(app.GetMinPrintMarginX(), 0);
    app.SetPrintOrientation(true);  // no settings held: nothing to change
    EXPECT_EQ(app.GetPrinter(), nullptr);
}

} // namespace
