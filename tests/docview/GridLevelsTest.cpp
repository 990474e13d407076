// The template-drawn, document-bound grid views: header blocks, fixed and input fields, the
// sum row, printing (cumulative and per-page sums, page numbers, odd and even pages, overlay
// printing), preview bars, find and replace, multi-cell paste and blank rows.
#include "DocViewTestSupport.h"
#include "GridFixture.h"
#include "LevelsTestSupport.h"

#include "app/LowerFolderHooks.h"
#include "app/VkTemplateBox.h"
#include "docview/VkFindDlg.h"
#include "platform/Clipboard.h"
#include "support/KeyPress.h"
#include "support/TempDir.h"
#include "ui/PrintTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Fixture for the tests that open the levels view. The document it loads has 35 rows labelled
// "第01行" to "第35行", with amounts 1 to 35, quantity 2 and unit price 3, and the expected sums below
// are worked out from those numbers.
class GridLevelsTest : public LevelsDocTest {
protected:
    void SetUp() override
    {
        LevelsDocTest::SetUp();
        // The print test looks for this unit name and operator on the page, and the overlay test
        // checks that they are absent, so changing them here means changing both lists of texts.
        app.GetYearFile().SetUnitInfo(u"甲公司"_s, u"张主管"_s, QString(), QString());
        app.GetYearFile().SetOperatorName(u"李四"_s);
    }
    void TearDown() override
    {
        // The runner is set through a static call and outlives the view of the test that set it.
        // The dialog tests below script the real find dialog, so a runner left behind would answer
        // in its place.
        CSecondView::SetFindDialogRunner(nullptr);
        LevelsDocTest::TearDown();
    }
};

// The count of separate bands of dark pixels between two rows of an image, inside [x0, x1).
int InkBands(const QImage& image, int x0, int x1, int y0, int y1)
{
    // A band is a run of consecutive pixel rows that each hold at least one dark pixel. With rows
    // 0 to 3 inked, row 4 blank and row 5 inked, the result is 2. A range that is empty or outside
    // the image gives 0, because the bounds are clamped to the image.
    int bands = 0;
    bool inBand = false;
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y) {
        bool ink = false;
        // The scan of a row stops at its first dark pixel. Greys of 128 and above do not count, so
        // the pale edges of smoothed text cannot join two lines into one band.
        for (int x = std::max(0, x0); x < std::min(image.width(), x1) && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
        if (ink && !inBand)
            ++bands;
        // Remembering the previous row's state makes a band count once, at its first row.
        inBand = ink;
    }
    return bands;
}

} // namespace

// The C++ literals double each backslash, so the third case is a, three backslashes, b: the first
// two give one kept backslash and the third splits, which leaves "a\" and "b". An empty text gives
// one empty line, not an empty list, and a trailing backslash gives an empty last line.
TEST(GridLevelsRules, BlockWordsSplitAtOneBackslashAndKeepADoubledOne)
{
    const struct {
        const char16_t* words;
        QStringList lines;
    } cases[] = {
        {u"项目\\名称", {u"项目"_s, u"名称"_s}},
        {u"比率\\\\%", {u"比率\\%"_s}},
        {u"a\\\\\\b", {u"a\\"_s, u"b"_s}},
        {u"", {QString()}},
        {u"末尾\\", {u"末尾"_s, QString()}},
    };
    // The words are streamed into the failure message, since the loop would otherwise not show
    // which case failed.
    for (const auto& c : cases)
        EXPECT_EQ(CSecondView::SplitBlockWords(QString::fromUtf16(c.words)), c.lines)
            << QString::fromUtf16(c.words).toStdString();
}

// Checks the counts and positions the view derives from the template before anything is drawn, so
// a failure here explains failures in the drawing and printing tests that follow.
TEST_F(GridLevelsTest, TheViewLaysItselfOutFromTheDocumentsTemplate)
{
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetTextRowCount(), 35);
    EXPECT_EQ(view->GetTextColumnCount(), 5);
    EXPECT_EQ(view->GetFormHeadRowCount(), 2);
    EXPECT_EQ(view->GetFormFootRowCount(), 1);
    EXPECT_EQ(view->m_nFlag, kLevelsFlag);
    EXPECT_EQ(view->m_bEditable, 1);
    // Head: the date input at 5 % (12 characters) on line 0, the number at 10 % on line 1;
    // tail: the checker at 60 %.
    ASSERT_EQ(view->GetHeadLineCount(), 2);
    EXPECT_EQ(view->GetItemCount(0, u"HEAD"_s), 1);
    // The point holds the position in thousandths and the length in characters: 5 % becomes 50 and
    // 10 % becomes 100, with lengths 12 and 8.
    EXPECT_EQ(view->GetLineItem(u"HEAD"_s, 0, 0), QPoint(50, 12));
    EXPECT_EQ(view->GetLineItem(u"HEAD"_s, 1, 0), QPoint(100, 8));
    ASSERT_EQ(view->GetFootLineCount(), 1);
    EXPECT_EQ(view->GetLineItem(u"FOOT"_s, 0, 0), QPoint(600, 8));
    // Cells are the document's, with their column types.
    QString text, type;
    int width = 0, decimals = 0;
    // Row and column indexes start at 0, so row 3 holds the fourth amount, "4". The same call
    // reads a header input when given HEAD, where the two numbers are the line and the item on it.
    view->GetCellValue(3, 1, u"TEXT"_s, text, type, width, decimals);
    EXPECT_EQ(text, u"4"_s);
    EXPECT_EQ(type, u"NUMBER"_s);
    view->GetCellValue(0, 0, u"HEAD"_s, text, type, width, decimals);
    EXPECT_EQ(text, u"2026-03-05"_s);
}

// Draws the viewport into an image and counts the text lines in two header blocks, so it tests the
// result on screen and not just the splitting of the words.
TEST_F(GridLevelsTest, HeaderBlocksDrawTwoLinesOrOneWithABackslash)
{
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    view->resize(900, 600);
    Settle();
    // The image is filled with white before rendering, because a new QImage has undefined contents
    // and stray dark pixels would count as ink.
    QImage image(view->viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    view->viewport()->render(&image);
    const QString formHead = u"FORMHEAD"_s, text = u"TEXT"_s;
    // The 3 pixels cut off at top and bottom, and the 4 at each side below, keep the header's own
    // rules out of the count. The top of row 2 serves as the lower edge, since the form head has
    // two rows, 0 and 1.
    const int top = view->GetCellTop(0, nullptr, formHead) + 3;
    const int bottom = view->GetCellTop(2, nullptr, formHead) - 3;
    const auto inside = [&](int column) {
        return std::make_pair(view->GetColumnLeft(column, false, text, 0) + 4,
                              view->GetColumnLeft(column + 1, false, text, 0) - 4);
    };
    // A single backslash splits the words of column 0 into two lines, while the doubled one in
    // column 4 is text, so that block stays on one line.
    const auto [l0, r0] = inside(0);
    EXPECT_EQ(InkBands(image, l0, r0, top, bottom), 2);  // "项目\名称"
    const auto [l4, r4] = inside(4);
    EXPECT_EQ(InkBands(image, l4, r4, top, bottom), 1);  // "比率\\%"
}

TEST_F(GridLevelsTest, TheSumRowAddsTotalsAndAppliesFormulasToTheSums)
{
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    // Amounts 1..35, quantities 2 each, unit price 3: the ratio column shows 630/70.
    QStringList sums = view->GetSumTexts(false, 0);
    EXPECT_EQ(sums.value(1), u"630"_s);
    EXPECT_EQ(sums.value(2), u"70"_s);
    // The ratio is the formula applied to the two totals, 630 / 70 = 9. Adding up the ratios of
    // the single rows would give 630 / 2 / 1 or another figure, depending on the row formula, and
    // not 9.
    EXPECT_EQ(sums.value(4), u"9"_s);
    EXPECT_EQ(view->GetSumCaptionColumn(), 0);
    EXPECT_EQ(view->GetSumCaption(false), u"合  计"_s);
    EXPECT_EQ(view->GetSumCaption(true), u"累  计"_s);
    // An edit, a removed row and a moved block change the screen's sums.
    view->SetCellValue(0, 1, u"TEXT"_s, u"101"_s);
    // The first amount goes from 1 to 101, so the total goes from 630 to 730.
    EXPECT_EQ(view->GetSumTexts(false, 0).value(1), u"730"_s);
    // The last row, with amount 35 and quantity 2, drops out: 730 - 35 = 695 and 70 - 2 = 68.
    view->ResizeRows(-1);
    view->SetTextRowCount(34);
    EXPECT_EQ(view->GetSumTexts(false, 0).value(1), u"695"_s);
    EXPECT_EQ(view->GetSumTexts(false, 0).value(2), u"68"_s);
    // Moving a block changes the order of the rows but not the total, and a blank row adds nothing
    // to it.
    view->MoveRows(30, 33, 0);
    view->InsertBlankRow(true);
    EXPECT_EQ(view->GetSumTexts(false, 0).value(1), u"695"_s);
}

// The gap between the two characters grows with the column width: none at 6, two spaces at 10,
// three at 13. The word is "累计" when printing with cumulative sums, and "合计" on screen or when
// each page has its own sum.
TEST_F(GridLevelsTest, CaptionsFollowTheWidthOfTheCaptionColumn)
{
    const struct {
        int width;
        bool pageSum, printing;
        const char16_t* caption;
    } cases[] = {
        {10, false, false, u"合  计"}, {10, false, true, u"累  计"}, {10, true, true, u"合  计"},
        {6, false, false, u"合计"},    {6, false, true, u"累计"},    {13, false, false, u"合   计"},
    };
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    CVkDoc* doc = view->GetDocument();
    for (const auto& c : cases) {
        // The width and the sum mode are written straight into the document with no refresh of the
        // view, so the caption has to be worked out from their current values at each call.
        doc->m_dataWidths[0] = c.width;
        doc->m_template.bPageSum = c.pageSum;
        EXPECT_EQ(view->GetSumCaption(c.printing), QString::fromUtf16(c.caption)) << c.width;
    }
}

// Prints the same 35 rows twice, with cumulative sums and then with sums per page, and compares
// the text of page 2. That page is the first on which the two kinds of sum differ.
TEST_F(GridLevelsTest, PrintedPagesCarryCumulativeOrPerPageSumsAndTheFixedFields)
{
    TempDir dir;
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    // Five rows to a page puts the 35 rows on 7 pages.
    view->printRows = 5;
    for (int pageSum : {0, 1}) {
        const QString pdf = dir.file(u"sums%1.pdf"_s.arg(pageSum));
        PdfPrintHost host(pdf, 150);
        view->GetDocument()->m_template.bPageSum = pageSum;
        ASSERT_TRUE(view->OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr));
        ASSERT_EQ(PdfPageCount(pdf), 7);
        const QString page2 = PdfPageText(pdf, 2);
        // Rows 6..10 on page 2: cumulative 55 / 20 (ratio 2.75), or that page's 40 / 10 (4).
        EXPECT_TRUE(page2.contains(pageSum ? u"40.00"_s : u"55.00"_s)) << page2.toStdString();
        EXPECT_TRUE(page2.contains(pageSum ? u"4.00"_s : u"2.75"_s)) << page2.toStdString();
        // The sum of the other mode must be missing, which shows that the flag switches between
        // the two and does not print both.
        EXPECT_FALSE(page2.contains(pageSum ? u"55.00"_s : u"40.00"_s));
        // One character of the caption is enough and avoids depending on the spaces that the
        // column width puts between the two.
        EXPECT_TRUE(page2.contains(pageSum ? u"合"_s : u"累"_s));
        EXPECT_FALSE(page2.contains(pageSum ? u"累"_s : u"合"_s));
        // The unit price has no total.
        EXPECT_FALSE(page2.contains(u"15"_s));
        // These come from the title, the page number with the page total, the unit, the operator,
        // the date, the header blocks, the header input and the checker. They are looked for on
        // page 2, so they have to be repeated after the first page.
        for (const char16_t* fixed : {u"明细表", u"2/7", u"甲公司", u"李四(101)", u"2026年3月5日", u"项目",
                                      u"2026-03-05", u"王五"})
            EXPECT_TRUE(page2.contains(QString::fromUtf16(fixed))) << QString::fromUtf16(fixed).toStdString();
        EXPECT_TRUE(page2.contains(u"比率\\%"_s));
        // The first page already shows the total of 7, so the pages have to be counted before page
        // 1 is finished.
        EXPECT_TRUE(PdfPageText(pdf, 1).contains(u"1/7"_s));
    }
}

// Prints one page at 1200 dpi, renders it at 300 dpi and measures the dark runs where the view's
// own geometry says that the rules and the frame are. Text extraction cannot see a rule that is
// painted over, so this test looks at pixels.
TEST_F(GridLevelsTest, PrintedRulesAndFrameRunThroughTheFilledRows)
{
    TempDir dir;
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    view->printRows = 5;
    const QString pdf = dir.file(u"rules.pdf"_s);
    PdfPrintHost host(pdf, 1200);
    host.fromPage = host.toPage = 1;
    ASSERT_TRUE(view->OnCmdMsg(ID_GRID_PRINT, nullptr));
    ASSERT_EQ(PdfPageCount(pdf), 1);
    // Row 5 is the last on the page. Finding its label shows that the rows are filled, since rules
    // through blank rows would prove less.
    ASSERT_TRUE(PdfPageText(pdf, 1).contains(u"第05行"_s));
    // At 300 dpi a rule a quarter of a millimetre wide is about three pixels, the frame nine.
    constexpr int kDpi = 300;
    const QString png = dir.file(u"rules-page"_s);
    ASSERT_TRUE(RenderPdfPage(pdf, 1, png, kDpi));
    const QImage page(png + u".png"_s);
    ASSERT_FALSE(page.isNull());
    // Converts a position at the printer's 1200 dpi into a pixel of the 300 dpi image, a division
    // by 4: position 1200 is pixel 300.
    const auto at = [](double device) { return int(std::lround(device * kDpi / 1200.0)); };
    // The rule width of a quarter of a millimetre in printer units: 1200 / 25.4 / 4 is about 11.8,
    // which is 2.95 pixels in the image.
    const double w = 1200 / 25.4 / 4;

    // GetCellTop takes its measures from this context, so printing has to be set for printed
    // positions. GetColumnLeft gets the same choice through its second argument.
    CVkGridDC dc;
    dc.printing = true;
    const QString text = u"TEXT"_s;
    const int columns = view->GetTextColumnCount();
    // Five columns are bounded by six rules, so there is one more position than there are columns.
    std::vector<int> x(columns + 1);
    for (int i = 0; i <= columns; ++i)
        x[i] = view->GetColumnLeft(i, true, text, 0);
    for (int r = 0; r < 5; ++r) {
        const int top = view->GetCellTop(r, &dc, text), bottom = view->GetCellTop(r + 1, &dc, text);
        // The middle of the row keeps clear of the horizontal rules above and below, which would
        // otherwise lengthen the dark run.
        const int y = at((top + bottom) / 2.0);
        // A rule is about 3 pixels wide, and asking for 2 leaves one pixel for rounding. The frame
        // below follows the same idea: 3 * 11.8 / 4 rounds to 9, so 8 pixels are enough.
        for (int i = 0; i <= columns; ++i)
            EXPECT_GE(DarkRun(page, at(x[i]), y, true), 2) << "row " << r << " rule " << i;
        // The frame's thick sides beside the row, whole.
        EXPECT_GE(DarkRun(page, at(x[0] - w), y, true), at(3 * w) - 1) << "row " << r;
        EXPECT_GE(DarkRun(page, at(x[columns] + 1), y, true), at(3 * w) - 1) << "row " << r;
        // The rule above the row, under every column's text.
        for (int i = 0; i < columns; ++i)
            EXPECT_GE(DarkRun(page, at((x[i] + x[i + 1]) / 2.0), at(top), false), 2) << "row " << r << " col " << i;
    }
    // The last rows end where the foot begins, so the thick lower side of the frame is looked for
    // just below that edge, in the middle of each column.
    const int footTop = view->GetCellTop(0, &dc, u"FOOT"_s);
    for (int i = 0; i < columns; ++i)
        EXPECT_GE(DarkRun(page, at((x[i] + x[i + 1]) / 2.0), at(footTop + 1), false), at(3 * w) - 1) << i;
}

// The preview shows what the printer gets: the same rules and frame through the filled rows,
// at the scale that fits the page into the window, where a rule is thinner than a pixel, and a
// zoom step either side of it.
TEST_F(GridLevelsTest, PreviewRulesAndFrameRunThroughTheFilledRowsAtEveryZoom)
{
    TempDir dir;
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    constexpr int kRows = 20, kDevice = 1200;
    view->printRows = kRows;
    PdfPrintHost host(dir.file(u"preview.pdf"_s), kDevice);
    // The checks run inside the callback, and an ASSERT there leaves only the callback. Counting
    // the calls, and checking the count at the end, keeps the test from passing when no preview
    // opens.
    int previews = 0;
    host.onPreview = [&](QPrintPreviewDialog& dialog) {
        ++previews;
        CVkGridDC dc;
        dc.printing = true;
        const QString text = u"TEXT"_s;
        const int columns = view->GetTextColumnCount();
        std::vector<double> x(columns + 1);
        for (int i = 0; i <= columns; ++i)
            x[i] = view->GetColumnLeft(i, true, text, 0);
        const double top = view->GetCellTop(0, &dc, text), bottom = view->GetCellTop(kRows, &dc, text);
        const double w = kDevice / 25.4 / 4;
        // Step 0 is the scale at which the whole page fits, -1 and 1 are one zoom step to either
        // side.
        for (int steps : {0, -1, 1}) {
            SCOPED_TRACE(steps);
            const PageShot shot = PageShot::FromPreview(dialog, 1, steps, QPointF((x[0] + x[columns]) / 2, (top + bottom) / 2));
            ASSERT_FALSE(shot.image.isNull());
            if (steps == 0) {
                // Confirms that the fitted page really is the hard case, in which a rule of about
                // 11.8 printer units covers less than one pixel. If the window grew, the test
                // would lose its point without this check.
                EXPECT_LT(shot.scale * w, 1.0);
            }
            // Saves the pictures for looking at by eye when the variable is set; the outcome of
            // the test does not depend on it.
            if (qEnvironmentVariableIsSet("ZQ_RENDER_PAGES"))
                shot.image.save(RenderFolder() + u"/grid-preview%1.png"_s.arg(steps));
            int looked = 0, gaps = 0;
            // The vertical rules are followed from one rule width below the top to one above the
            // bottom, so the horizontal rules at the ends do not count in their favour. The
            // horizontal ones are shortened at both sides in the same way.
            for (int i = 0; i <= columns; ++i)
                gaps += RuleGaps(shot, {x[i], top + w}, {x[i], bottom - w}, &looked);
            // Runs up to and including kRows, since 20 rows have 21 horizontal rules counting the
            // one under the last row.
            for (int r = 0; r <= kRows; ++r) {
                const double y = view->GetCellTop(r, &dc, text);
                gaps += RuleGaps(shot, {x[0] + w, y}, {x[columns] - w, y}, &looked);
            }
            // The frame's thick sides beside the rows.
            gaps += RuleGaps(shot, {x[0] - w, top}, {x[0] - w, bottom}, &looked);
            gaps += RuleGaps(shot, {x[columns] + 1, top}, {x[columns] + 1, bottom}, &looked);
            EXPECT_EQ(gaps, 0) << "of " << looked << " pixels along the rules, at " << shot.scale;
            // No gaps would also be the result of looking at no pixels, so a minimum of pixels
            // looked at is required as well.
            EXPECT_GT(looked, 1000);
        }
    };
    view->OnCmdMsg(ID_GRID_PRINT_PREVIEW, nullptr);
    EXPECT_EQ(previews, 1);
}

// 打印 (Ctrl+P) of a grid window on a machine without a printer: the print dialog offers the
// PDF printer, the copies and the window's pages; the file is asked after it, and the pages
// and copies chosen there are written to it.
TEST_F(GridLevelsTest, PrintWithoutAPrinterShowsThePrintDialogAndThenAsksForTheFile)
{
    TempDir dir;
    InstallLowerFolderHooks();
    // Takes the print host away when the test ends, also when an ASSERT returns early, so that
    // later tests do not inherit it.
    const struct HostReset {
        ~HostReset() { SetPrintHost(nullptr); }
    } reset;
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    view->printRows = 5;  // 35 rows on 7 pages
    QAction* print = nullptr;
    // Searches the menus of the main window for the command, so the test triggers the same action
    // as a user would. A command missing from the menus leaves the pointer null and stops the test
    // at the next check.
    for (QAction* menu : app.GetMainFrame()->menuBar()->actions())
        if (menu->menu())
            for (QAction* item : menu->menu()->actions())
                if (CommandOf(item) == ID_GRID_PRINT)
                    print = item;
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(print->text().endsWith(u"\tCtrl+P"_s)) << print->text().toStdString();

    const QString pdf = dir.file(u"明细表.pdf"_s);
    QString printer;
    bool fileRowShown = true;
    int lastPage = 0;
    // The callback has to be in place before the action is triggered, because the dialog is modal
    // and trigger() does not return until it is closed. Modal windows other than the print dialog
    // are left alone here.
    ModalWatch modals([&](QWidget& modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(&modal);
        if (!dialog)
            return;
        auto* printers = dialog->findChild<QComboBox*>(u"printers"_s);
        auto* copies = dialog->findChild<QSpinBox*>(u"copies"_s);
        auto* collate = dialog->findChild<QCheckBox*>(u"collate"_s);
        auto* range = dialog->findChild<QAbstractButton*>(u"printRange"_s);
        auto* from = dialog->findChild<QSpinBox*>(u"from"_s);
        auto* to = dialog->findChild<QSpinBox*>(u"to"_s);
        auto* file = dialog->findChild<QLineEdit*>(u"filename"_s);
        if (!printers || !copies || !collate || !range || !from || !to || !file)
            return;  // closed unanswered: the test fails below
        printer = printers->currentText();
        fileRowShown = file->isVisible();
        // The upper limit of the range shows how many pages the dialog was told about, here 35 / 5
        // = 7.
        lastPage = to->maximum();
        copies->setValue(2);
        // Without collating, the copies of a page follow each other: pages 2 and 3 twice come out
        // as 2, 2, 3, 3 and not as 2, 3, 2, 3.
        collate->setChecked(false);
        range->click();
        from->setValue(2);
        to->setValue(3);
        dialog->accept();
    });
    // The grid has the keyboard, as after a click in it.
    QApplication::setActiveWindow(app.GetMainFrame());
    view->setFocus(Qt::MouseFocusReason);
    // Remembers which widget has the focus before printing. The comparison after it uses this
    // pointer, because the focus may lie on a child of the view.
    QWidget* const focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    PromptScript prompts;
    // Queues one answer, for the first print. The second Ctrl+P at the end finds the queue used
    // up.
    prompts.answerFile(pdf);
    print->trigger();

    EXPECT_EQ(modals.titles.size(), 1);
    // The grid keeps the keyboard after the pages are drawn, so the window's keys still work
    // once the window is active again.
    EXPECT_EQ(app.GetMainFrame()->focusWidget(), focused);
    QApplication::setActiveWindow(app.GetMainFrame());
    EXPECT_EQ(QApplication::focusWidget(), focused);
    EXPECT_TRUE(printer.contains(u"PDF"_s)) << printer.toStdString();
    EXPECT_EQ(lastPage, 7);
    // The file is asked after the dialog, which shows no file of its own.
    EXPECT_FALSE(fileRowShown);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown().front().caption, u"印出到文件"_s);
    // The file proposed is named after the window printed.
    EXPECT_TRUE(prompts.shown().front().text.endsWith(u".pdf"_s)) << prompts.shown().front().text.toStdString();
    EXPECT_NE(prompts.shown().front().text, u"Output.pdf"_s);
    // Pages 2 and 3, each twice.
    ASSERT_EQ(PdfPageCount(pdf), 4);
    // With 5 rows to a page, page 2 begins with row 6 and page 3 with row 11, so the label of the
    // first row tells which page a sheet holds.
    const QString firstRows[] = {u"第06行"_s, u"第06行"_s, u"第11行"_s, u"第11行"_s};
    for (int sheet = 1; sheet <= 4; ++sheet)
        EXPECT_TRUE(PdfPageText(pdf, sheet).contains(firstRows[sheet - 1])) << sheet;
    // Ctrl+P pressed again where the focus is brings the print dialog up again (the file
    // prompt, unanswered, then cancels).
    PressUserKey(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(modals.titles.size(), 2);
}

// Mode 1 prints the odd pages of the range, 2 the even ones and 0 every page. A range from 2 to 5
// in mode 1 starts at 3, and one from 2 to 2 in mode 1 has nothing to print.
TEST_F(GridLevelsTest, OddAndEvenPagesFollowTheRangeAndStopBeforePassingIt)
{
    const struct {
        int mode, from, to;
        QList<int> pages;
    } cases[] = {
        {1, 1, 5, {1, 3, 5}}, {1, 2, 5, {3, 5}}, {2, 1, 5, {2, 4}}, {2, 1, 7, {2, 4, 6}},
        {1, 1, 7, {1, 3, 5, 7}}, {2, 2, 2, {2}}, {1, 2, 2, {}}, {0, 2, 4, {2, 3, 4}},
    };
    TempDir dir;
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    view->printRows = 5;
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a file of its own. In a shared file, the case that prints nothing could
        // find the sheets of the case before it.
        const QString pdf = dir.file(u"oddeven%1.pdf"_s.arg(n++));
        PdfPrintHost host(pdf, 100);
        host.fromPage = c.from;
        host.toPage = c.to;
        view->m_nOddEven = c.mode;
        view->OnCmdMsg(ID_GRID_PRINT, nullptr);
        QList<int> printed;
        // Identifies a sheet by the label of the page's first row, padded to two digits: page 3
        // gives (3 - 1) * 5 + 1 = 11, so "第11行", and page 1 gives "第01行". The order of the sheets
        // is kept, so wrong order fails too.
        for (int sheet = 1; sheet <= PdfPageCount(pdf); ++sheet)
            for (int page = 1; page <= 7; ++page)
                if (PdfPageText(pdf, sheet).contains(u"第%1行"_s.arg((page - 1) * 5 + 1, 2, 10, QChar(u'0'))))
                    printed << page;
        EXPECT_EQ(printed, c.pages) << c.mode << " " << c.from << ".." << c.to;
    }
    // The two commands toggle and exclude each other.
    view->m_nOddEven = 0;
    view->OnCmdMsg(ID_GRID_PRINT_ODD, nullptr);
    EXPECT_EQ(view->m_nOddEven, 1);
    view->OnCmdMsg(ID_GRID_PRINT_EVEN, nullptr);
    EXPECT_EQ(view->m_nOddEven, 2);
    view->OnCmdMsg(ID_GRID_PRINT_EVEN, nullptr);
    EXPECT_EQ(view->m_nOddEven, 0);
}

// Overlay printing is for forms that already have their lines and titles. The test looks for what
// must appear, for what must not, and then for coloured pixels left by lines.
TEST_F(GridLevelsTest, AnOverlayPrintCarriesOnlyTheValuesMarkedForIt)
{
    TempDir dir;
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    view->printRows = 5;
    // The rules are made blue and the frame red so that they can be told from black text by colour
    // in the rendered page.
    view->m_printFormat.FormLine = RGB(0, 0, 255);
    view->m_printFormat.OutBox = RGB(255, 0, 0);
    const QString pdf = dir.file(u"overlay.pdf"_s);
    PdfPrintHost host(pdf, 100);
    host.fromPage = 2;
    host.toPage = 2;
    view->OnCmdMsg(ID_GRID_OVERLAY_PRINT, nullptr);
    // The overlay flag holds for the one print and is back at 0 afterwards, otherwise the normal
    // print below would lose its lines.
    EXPECT_EQ(view->m_bOverlay, 0);
    ASSERT_EQ(PdfPageCount(pdf), 1);
    const QString text = PdfPageText(pdf, 1);
    // Values, the overlay page number and the fields marked for overlay printing.
    for (const char16_t* shown : {u"第06行", u"55.00", u"2.75", u"王五", u"2026年3月5日"})
        EXPECT_TRUE(text.contains(QString::fromUtf16(shown))) << QString::fromUtf16(shown).toStdString();
    // The page number is compared as a whole word, because a "2" is also part of "2.75" and of the
    // date.
    const QList<PdfWord> words = PdfPageWords(pdf, 1);
    EXPECT_TRUE(std::any_of(words.begin(), words.end(), [](const PdfWord& w) { return w.text == u"2"_s; }))
        << text.toStdString();
    // No title, header blocks, caption, unmarked fields or normal page number.
    for (const char16_t* hidden : {u"明细表", u"项目", u"累", u"甲公司", u"李四", u"NO-123", u"/7", u"第 2 页"})
        EXPECT_FALSE(text.contains(QString::fromUtf16(hidden))) << QString::fromUtf16(hidden).toStdString();
    // Nor a pixel of the grid's lines or frame.
    const QString png = dir.file(u"overlay-render"_s);
    ASSERT_TRUE(RenderPdfPage(pdf, 1, png, 100));
    QImage image(png + u".png"_s);
    ASSERT_FALSE(image.isNull());
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Black and grey text has nearly equal red, green and blue, while pure blue or red
            // differs by 255. The limit of 60 allows for small shifts in rendering.
            if (std::abs(c.red() - c.blue()) > 60 || std::abs(c.green() - c.blue()) > 60)
                ++coloured;
        }
    EXPECT_EQ(coloured, 0);

    // The same print without overlay has the lines.
    const QString normal = dir.file(u"normal.pdf"_s);
    PdfPrintHost host2(normal, 100);
    // Counterpart to the overlay print: with the same colours and page, blue pixels must be found.
    // This shows that the zero above comes from the missing lines and not from a way of looking
    // that finds none.
    host2.fromPage = host2.toPage = 2;
    view->OnCmdMsg(ID_GRID_PRINT, nullptr);
    ASSERT_TRUE(RenderPdfPage(normal, 1, dir.file(u"normal-render"_s), 100));
    QImage lined(dir.file(u"normal-render.png"_s));
    int blue = 0;
    for (int y = 0; y < lined.height(); ++y)
        for (int x = 0; x < lined.width(); ++x)
            blue += lined.pixelColor(x, y).blue() > 150 && lined.pixelColor(x, y).red() < 100;
    EXPECT_GT(blue, 100);
}

// Runs a normal preview with the status bar shown, then an overlay preview with it hidden. A bar
// that the user had hidden must not appear when the preview closes.
TEST_F(GridLevelsTest, PreviewHidesTheBarsAndRestoresThoseThatWereShown)
{
    TempDir dir;
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    auto* frame = qobject_cast<CFormChildFrm*>(view->GetDocument()->GetFrame());
    ASSERT_TRUE(frame);
    COutBox* info = app.GetMainFrame()->GetInfoBox();
    ASSERT_TRUE(info);
    for (bool statusShown : {true, false}) {
        frame->GetFrameStatusBar()->setVisible(statusShown);
        frame->GetFrameToolBar()->setVisible(true);
        info->setVisible(true);
        // The state of the template box is taken as found and compared afterwards, whichever it
        // is.
        const bool templateBox = IsTemplateBoxVisible();
        PdfPrintHost host(dir.file(u"preview.pdf"_s), 100);
        // These starting values would fail the checks below, so a preview that does not open is
        // noticed.
        bool hiddenDuring = false;
        int overlayDuring = -1;
        // Runs while the preview is open, the one moment at which the hidden bars and the overlay
        // flag can be seen; both are put back before the command returns.
        host.onPreview = [&](QPrintPreviewDialog&) {
            hiddenDuring = frame->GetFrameToolBar()->isHidden() && frame->GetFrameStatusBar()->isHidden()
                && info->isHidden() && !IsTemplateBoxVisible();
            overlayDuring = view->m_bOverlay;
        };
        view->OnCmdMsg(statusShown ? int(ID_GRID_PRINT_PREVIEW) : int(ID_GRID_OVERLAY_PREVIEW), nullptr);
        EXPECT_TRUE(hiddenDuring);
        EXPECT_EQ(overlayDuring, statusShown ? 0 : 1);
        EXPECT_EQ(view->m_bOverlay, 0);
        // isHidden() tells whether the bar itself was hidden. isVisible() would also be false when
        // a parent window is not shown.
        EXPECT_FALSE(frame->GetFrameToolBar()->isHidden());
        EXPECT_EQ(frame->GetFrameStatusBar()->isHidden(), !statusShown);
        EXPECT_FALSE(info->isHidden());
        EXPECT_EQ(IsTemplateBoxVisible(), templateBox);
    }
}

// ---------------------------------------------------------------- find and replace

namespace {

// The dialog's answer for the next Find or Replace.
struct FindAnswer {
    // The runner is passed as a plain function pointer and can carry no state, so the answers are
    // static. They last from test to test, and each test has to set the ones it relies on.
    static inline QString find, replaceWith;
    static inline int whole = 0;
    static inline int asked = 0;
    static bool Run(CSecondView& view, int mode)
    {
        ++asked;
        // Mode 1 is Find and fills the text that Find Next goes on using; otherwise the separate
        // pair for Replace is filled. The whole-cell option is common to both.
        if (mode == 1)
            view.m_strFind = find;
        else {
            view.m_strReplaceFind = find;
            view.m_strReplaceWith = replaceWith;
        }
        view.m_bWholeCell = whole;
        // True stands for a dialog closed with OK, so the search goes ahead.
        return true;
    }
};

} // namespace

TEST_F(GridLevelsTest, FindVisitsEachCellOfItsRangeOnceAndEnds)
{
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    CSecondView::SetFindDialogRunner(&FindAnswer::Run);
    PromptScript prompts;  // a search that finds nothing says so
    CVkDoc* doc = view->GetDocument();
    const QString T = u"TEXT"_s;
    // Labels "第01行".."第35行"; one label is "甲乙" and one "甲"; one unit price shows "4,321.00",
    // found as shown and as typed.
    doc->m_rows[4][0] = u"甲乙"_s;
    doc->m_rows[20][0] = u"甲"_s;
    doc->m_rows[9][3] = u"4321"_s;
    struct Case {
        const char* what;
        std::function<void()> place;  // current cell and selection before the search
        bool next;                    // Find Next (else Find)
        QString find;
        int whole;
        bool found;
        int row, column;
    };
    // Each case gives the starting place, the kind of search and the expected cell. Where nothing
    // is to be found, the row and column are unused and the current cell has to stay where it was.
    const Case cases[] = {
        {"contained, from the top", [&] { view->SetCurrentCell(0, 0, 0, T); }, false, u"甲"_s, 0, true, 4, 0},
        {"whole cell", [&] { view->SetCurrentCell(0, 0, 0, T); }, false, u"甲"_s, 1, true, 20, 0},
        {"wraps round", [&] { view->SetCurrentCell(21, 0, 0, T); }, false, u"甲乙"_s, 0, true, 4, 0},
        {"a selection's last cell is examined",
         [&] { SelectBlock(*view, 8, 1, 9, 3); }, false, u"4321"_s, 0, true, 9, 3},
        {"the selection only", [&] { SelectBlock(*view, 10, 0, 12, 4); }, false, u"甲"_s, 0, false, 0, 0},
        {"next never the current cell", [&] { view->SetCurrentCell(20, 0, 0, T); }, true, u"甲"_s, 1, false, 0, 0},
        {"next from the current cell", [&] { view->SetCurrentCell(4, 0, 0, T); }, true, u"甲"_s, 0, true, 20, 0},
        {"from a HEAD cell", [&] { view->SetCurrentCell(0, 0, 0, u"HEAD"_s); }, false, u"甲乙"_s, 0, true, 4, 0},
    };
    for (const Case& c : cases) {
        c.place();
        FindAnswer::find = c.find;
        FindAnswer::whole = c.whole;
        // Find Next does not ask, so the text, the option and the range that an earlier Find would
        // have stored are filled in by hand. The range is taken after the cell is placed, because
        // it depends on the current cell and selection.
        if (c.next) {
            view->m_strFind = c.find;
            view->m_bWholeCell = c.whole;
            view->GetSearchRange(view->m_findRange);
        }
        const Cell before = Current(*view);
        // True makes Find ask through the runner first; false continues with what is stored.
        const bool found = view->Find(!c.next);
        EXPECT_EQ(found, c.found) << c.what;
        if (c.found)
            EXPECT_EQ(Current(*view), (Cell{T, c.row, c.column, 0})) << c.what;
        else
            EXPECT_EQ(Current(*view), before) << c.what;
    }
    // A stored range the current cell has left: Find Next searches it from its first cell.
    SelectBlock(*view, 8, 3, 10, 3);
    FindAnswer::find = u"4,321"_s;
    FindAnswer::whole = 0;
    ASSERT_TRUE(view->Find(true));
    EXPECT_EQ(Current(*view), (Cell{T, 9, 3, 0}));
    // Row 30 lies outside the stored rows 8 to 10, so the search starts again at the range's first
    // cell and reaches the same match in row 9.
    view->SetCurrentCell(30, 0, 0, T);
    EXPECT_TRUE(view->Find(false));
    EXPECT_EQ(Current(*view), (Cell{T, 9, 3, 0}));
    // Nothing to find at all ends too.
    FindAnswer::find = u"无此文字"_s;
    EXPECT_FALSE(view->Find(true));
    // Earlier cases that found nothing have left messages too, so the latest one is compared.
    EXPECT_EQ(prompts.messages().constLast(), u"找不到“无此文字”。"_s);
}

TEST_F(GridLevelsTest, ReplaceChangesMatchingCellsTheirTypesAllow)
{
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    CSecondView::SetFindDialogRunner(&FindAnswer::Run);
    CVkDoc* doc = view->GetDocument();
    doc->m_rows[1][0] = u"A-A"_s;
    doc->m_rows[2][0] = u"A"_s;
    doc->m_rows[3][1] = u"1"_s;  // a number: "1x" is refused
    view->SetCurrentCell(0, 0, 0, u"TEXT"_s);
    // Cleared so that the check further down shows that a replacement set it.
    view->m_bModified = 0;
    FindAnswer::find = u"A"_s;
    FindAnswer::replaceWith = u"B"_s;
    FindAnswer::whole = 1;
    // With the whole-cell option, "A-A" does not match "A" and stays, while the cell that is
    // exactly "A" changes.
    view->OnReplace();
    EXPECT_EQ(doc->m_rows[1][0], u"A-A"_s);
    EXPECT_EQ(doc->m_rows[2][0], u"B"_s);
    FindAnswer::whole = 0;
    FindAnswer::find = u"-A"_s;
    FindAnswer::replaceWith = u"'"_s;
    // Without the option, the part "-A" of "A-A" is replaced and the rest of the cell stays, which
    // gives "A'".
    view->OnReplace();
    EXPECT_EQ(doc->m_rows[1][0], u"A'"_s);
    EXPECT_EQ(view->m_bModified, 1);
    view->m_bModified = 0;
    FindAnswer::find = u"4"_s;  // the amount of row 3 is "4"
    FindAnswer::replaceWith = u"x"_s;
    SelectBlock(*view, 3, 1, 3, 1);
    view->SetCurrentCell(3, 2, 0, u"TEXT"_s);
    EXPECT_EQ(view->ReplaceInRange(), 0);
    EXPECT_EQ(view->m_bModified, 0);
}

// Covers two commands: one fills the selected block with the single cell on the clipboard, the
// other fills the current column with the current cell's text.
TEST_F(GridLevelsTest, PasteIntoCellsAndIntoAColumnSkippingEmptyRows)
{
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    CVkDoc* doc = view->GetDocument();
    const QString T = u"TEXT"_s;
    ASSERT_TRUE(PutClipboardText(u"7"_s, ClipboardFormatText));
    SelectBlock(*view, 2, 1, 3, 3);
    view->OnCmdMsg(ID_GRID_PASTE_TO_CELLS, nullptr);
    for (int r : {2, 3})
        for (int c : {1, 2, 3})
            EXPECT_EQ(doc->m_rows[r][c], u"7"_s) << r << "," << c;
    EXPECT_EQ(doc->m_rows[4][1], u"5"_s);
    // Amounts 3 and 4 in rows 2 and 3 both become 7, so the total is 630 - 7 + 14 = 637.
    EXPECT_EQ(view->GetSumTexts(false, 0).value(1), u"637"_s);
    // Two cells on the clipboard change nothing, and the command is greyed.
    CCmdUI one(ID_GRID_PASTE_TO_CELLS);
    view->OnCmdMsg(ID_GRID_PASTE_TO_CELLS, &one);
    EXPECT_TRUE(one.m_bEnabled);
    // The tab separates two cells. The command is sent although it would be greyed, so it has to
    // check the clipboard itself.
    ASSERT_TRUE(PutClipboardText(u"8\t9\n"_s, ClipboardFormatText));
    view->OnCmdMsg(ID_GRID_PASTE_TO_CELLS, nullptr);
    EXPECT_EQ(doc->m_rows[2][1], u"7"_s);
    CCmdUI two(ID_GRID_PASTE_TO_CELLS);
    view->OnCmdMsg(ID_GRID_PASTE_TO_CELLS, &two);
    EXPECT_FALSE(two.m_bEnabled);

    // Column: row 5 empty stays empty, the others (the current one too) take the text.
    doc->m_rows[5] = QStringList(doc->m_rows[5].size(), QString());
    view->SetCurrentCell(6, 0, 0, T);
    // The clipboard still holds "8" and "9" here, so the text that arrives in the column can be
    // told to come from the current cell.
    doc->m_rows[6][0] = u"同"_s;
    view->OnCmdMsg(ID_GRID_PASTE_TO_COLUMN, nullptr);
    for (int r = 0; r < doc->GetRowCount(); ++r)
        EXPECT_EQ(doc->m_rows[r][0], r == 5 ? QString() : u"同"_s) << r;
}

TEST_F(GridLevelsTest, BlankRowsAtAndAfterTheCurrentRow)
{
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    CVkDoc* doc = view->GetDocument();
    const QString T = u"TEXT"_s;
    view->SetCurrentCell(3, 0, 0, T);
    // The blank row takes index 3 and pushes "第04行" to index 4, and the current cell stays on the
    // new row.
    view->OnCmdMsg(ID_GRID_INSERT_ROW_AT, nullptr);
    EXPECT_EQ(view->GetTextRowCount(), 36);
    EXPECT_EQ(doc->GetRowCount(), 36);
    EXPECT_EQ(view->GetCurrentRow(), 3);
    EXPECT_EQ(doc->m_rows[3][0], QString());
    EXPECT_EQ(doc->m_rows[4][0], u"第04行"_s);
    // Inserting after goes below the blank row 3, and the current cell follows to the new row 4.
    // Two insertions have now moved the last label from index 34 to 36.
    view->OnCmdMsg(ID_GRID_INSERT_ROW_AFTER, nullptr);
    EXPECT_EQ(view->GetCurrentRow(), 4);
    EXPECT_EQ(doc->m_rows[4][0], QString());
    EXPECT_EQ(doc->m_rows[5][0], u"第04行"_s);
    EXPECT_EQ(doc->m_rows[36][0], u"第35行"_s);
    // Not in a HEAD cell, not read-only.
    view->SetCurrentCell(0, 0, 0, u"HEAD"_s);
    // The count stays at 37, that is 35 rows and the two inserted above, because a HEAD cell has
    // no row to insert at.
    view->OnCmdMsg(ID_GRID_INSERT_ROW_AT, nullptr);
    EXPECT_EQ(doc->GetRowCount(), 37);
}

TEST_F(GridLevelsTest, ContextMenuOrderEnablingAndEditKeys)
{
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    view->SetCurrentCell(2, 0, 0, u"TEXT"_s);
    QMenu* menu = view->PrepareContextMenu();
    ASSERT_TRUE(menu);
    QList<int> ids;
    // Separators are written as 0, so the comparison covers the grouping of the commands as well
    // as their order.
    for (QAction* a : menu->actions())
        ids << (a->isSeparator() ? 0 : a->data().toInt());
    EXPECT_EQ(ids, (QList<int>{43412, 43413, 0, 57635, 57634, 57637, 43401, 43402, 43403, 43404, 43007, 57642, 0,
                               57636, 57640, 57641}));
    // Prepares the menu afresh at each call, so the answer reflects the current selection. An id
    // that is not in the menu also gives false.
    const auto enabled = [&](int id) {
        for (QAction* a : view->PrepareContextMenu()->actions())
            if (a->data().toInt() == id)
                return a->isEnabled();
        return false;
    };
    // A single current cell without a selected block leaves nothing to copy, and Find Next has no
    // text before the first search.
    EXPECT_FALSE(enabled(ID_GRID_COPY));
    EXPECT_FALSE(enabled(ID_GRID_FIND_NEXT));
    EXPECT_TRUE(enabled(ID_GRID_INSERT_ROW_AT));
    SelectBlock(*view, 2, 0, 3, 1);
    EXPECT_TRUE(enabled(ID_GRID_COPY));
    view->m_nOddEven = 2;
    for (QAction* a : view->PrepareContextMenu()->actions())
        if (a->data().toInt() == ID_GRID_PRINT_EVEN) {
            EXPECT_TRUE(a->isChecked());
        }

    // Ctrl+F asks; Ctrl+Shift+F and Alt+F do not.
    CSecondView::SetFindDialogRunner(&FindAnswer::Run);
    // The counter is static and may hold counts from earlier tests, so it is reset before the keys
    // are sent.
    FindAnswer::asked = 0;
    FindAnswer::find = u"第"_s;
    // Plain Ctrl+F comes last and the total has to be 1, so if either of the other two
    // combinations asked as well, the count would be higher.
    for (auto mods : {Qt::ControlModifier | Qt::ShiftModifier, Qt::KeyboardModifiers(Qt::AltModifier),
                      Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_F, mods);
        QApplication::sendEvent(view, &key);
    }
    EXPECT_EQ(FindAnswer::asked, 1);
    // Shift+Enter inserts a blank row.
    view->SetCurrentCell(0, 0, 0, u"TEXT"_s);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
    QApplication::sendEvent(view, &enter);
    EXPECT_EQ(view->GetDocument()->GetRowCount(), 36);
}

// ---------------------------------------------------------------- the find dialog

TEST_F(GridLevelsTest, TheDialogKeepsTheLatestTextsNewestFirst)
{
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    PromptScript prompts;  // the texts searched here are not in the grid: "找不到…" is answered
    CVkDoc* doc = view->GetDocument();
    doc->m_rows[0][0] = u"有'引号"_s;
    // Reads the stored texts for one code in the order in which the table returns them. Code 1000
    // holds the texts searched for.
    const auto history = [&](int cs) {
        CSysCsTabArray rows;
        CSysCsTab(&db()).ReadAll(cs, rows);
        QStringList texts;
        for (const CSysCsTab& r : rows)
            texts << r.CsVal;
        return texts;
    };
    const auto find = [&](const QString& text, bool whole) {
        // The script must exist before Find is called, because the dialog is modal and Find does
        // not return until the script has closed it.
        VkModalScript script;
        script.then([&](CVkDlg& dialog) {
            auto* combo = dialog.GetDlgItemAs<QComboBox>(1000);
            combo->setEditText(text);
            dialog.GetDlgItemAs<QCheckBox>(1004)->setChecked(whole);
            dialog.SendCommand(IDOK);
        });
        // Each search starts from row 1. For the text placed in row 0 this means that the search
        // has to wrap round to find it.
        view->SetCurrentCell(1, 0, 0, u"TEXT"_s);
        return view->Find(true);
    };
    for (int i = 0; i < 60; ++i)
        find(u"文字%1"_s.arg(i), false);
    QStringList h = history(1000);
    // Of 60 texts the latest 51 are kept: 59 down to 9 is 51 entries, and 0 to 8 have dropped out.
    ASSERT_EQ(h.size(), 51);
    EXPECT_EQ(h.first(), u"文字59"_s);
    EXPECT_EQ(h.last(), u"文字9"_s);
    // A repeated text keeps its place; a quote is kept.
    find(u"文字30"_s, false);
    EXPECT_EQ(history(1000), h);
    // The quote would end a string literal in SQL, so finding this text unchanged in the history
    // shows that it is stored correctly.
    EXPECT_TRUE(find(u"有'引号"_s, true));
    EXPECT_EQ(Current(*view), (Cell{u"TEXT"_s, 0, 0, 0}));
    EXPECT_EQ(history(1000).first(), u"有'引号"_s);
    EXPECT_EQ(CSysCsTab(&db()).GetValue(1003, 0), u"1"_s);
    // A refused insert leaves the history whole and the search still runs.
    h = history(1000);
    // The trigger makes the database refuse this one text. Any change made to the history before
    // the failed insert must be undone, and the search must still reach row 8, whose label is
    // "第09行".
    db().ExecuteNative(u"CREATE TRIGGER refuse BEFORE INSERT ON SysCsTab WHEN NEW.CsVal='第09行' "
                       u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    EXPECT_TRUE(find(u"第09行"_s, false));
    EXPECT_EQ(Current(*view), (Cell{u"TEXT"_s, 8, 0, 0}));
    EXPECT_EQ(history(1000), h);
}

TEST_F(GridLevelsTest, TheDialogInFindAndReplaceModes)
{
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    view->SetCurrentCell(4, 0, 0, u"TEXT"_s);
    view->SelectInCell(0, 1);  // "第" of "第05行"
    VkModalScript script;
    QString proposed, caption;
    // Both start as the opposite of what is expected, so the checks fail if the script does not
    // run.
    bool replaceShown = true, whole = true;
    script.then([&](CVkDlg& dialog) {
        caption = dialog.windowTitle();
        proposed = dialog.GetDlgItemAs<QComboBox>(1000)->currentText();
        // Either control showing would be wrong in Find mode, hence the "or" here; Replace mode
        // below needs both, hence the "and". isVisibleTo() asks about the controls themselves,
        // whether or not the dialog is on screen.
        replaceShown = dialog.GetDlgItem(1001)->isVisibleTo(&dialog) || dialog.GetDlgItem(1005)->isVisibleTo(&dialog);
        whole = dialog.GetDlgItemAs<QCheckBox>(1004)->isChecked();
        dialog.SendCommand(IDCANCEL);
    });
    // The selected text is taken over in the constructor, so it can be checked before the dialog
    // is shown. Cancelling must then leave the view's own search text empty.
    CVkFindDlg dialog(view, 1, view);
    EXPECT_EQ(dialog.m_strFind, u"第"_s);
    dialog.DoModal();
    EXPECT_EQ(caption, u"查找"_s);
    EXPECT_EQ(proposed, u"第"_s);
    EXPECT_FALSE(replaceShown);
    EXPECT_FALSE(whole);  // no stored option yet
    EXPECT_TRUE(view->m_strFind.isEmpty());

    VkModalScript replace;
    replace.then([&](CVkDlg& d) {
        caption = d.windowTitle();
        replaceShown = d.GetDlgItem(1001)->isVisibleTo(&d) && d.GetDlgItem(1005)->isVisibleTo(&d);
        // "第0" occurs in the labels of rows 1 to 9 but not in "第11行": "第09行" becomes "No.9行" and
        // index 10 stays as it was.
        d.GetDlgItemAs<QComboBox>(1000)->setEditText(u"第0"_s);
        d.GetDlgItemAs<QComboBox>(1001)->setEditText(u"No."_s);
        d.SendCommand(IDOK);
    });
    view->SetCurrentCell(0, 0, 0, u"TEXT"_s);
    view->OnReplace();
    EXPECT_EQ(caption, u"替换"_s);
    EXPECT_TRUE(replaceShown);
    EXPECT_EQ(view->GetDocument()->m_rows[8][0], u"No.9行"_s);
    EXPECT_EQ(view->GetDocument()->m_rows[10][0], u"第11行"_s);
    CSysCsTabArray rows;
    // Replacement texts have a history of their own under code 1002, apart from the texts searched
    // for.
    CSysCsTab(&db()).ReadAll(1002, rows);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].CsVal, u"No."_s);
}

TEST_F(GridLevelsTest, NewAndOpenCloseTheWindowAndOpenTheEntryAgain)
{
    for (int id : {int(ID_GRID_FILE_NEW), int(ID_GRID_FILE_OPEN)}) {
        CLevelsView* view = openLevels();
        ASSERT_TRUE(view);
        // A QPointer becomes null when its object is destroyed, so the check after the command
        // shows that the old document is gone and not merely closed.
        QPointer<CVkDoc> before = view->GetDocument();
        const QString expected = id == ID_GRID_FILE_NEW ? u"12 新建文档：明细表"_s : u"13 打开文档：明细表"_s;
        // The log keeps growing over both passes, so the new entry is counted against the number
        // found before the command.
        const auto logged = logEntries().count(expected);
        view->OnCmdMsg(id, nullptr);
        Settle();
        EXPECT_TRUE(before.isNull());
        int windows = 0;
        // Windows whose document is still closing are left out, so the count is of those that stay
        // open: the one opened again.
        for (QMdiSubWindow* w : frame->GetMdiArea()->subWindowList())
            if (auto* f = qobject_cast<CFormChildFrm*>(w); f && f->GetDocument() && !f->GetDocument()->IsClosing())
                ++windows;
        EXPECT_EQ(windows, 1);
        EXPECT_EQ(logEntries().count(expected), logged + 1) << logEntries().join(u';').toStdString();
        // Closes what the pass opened, so that the next one starts without windows.
        // subWindowList() returns a list by value, so closing windows does not disturb the loop.
        for (QMdiSubWindow* w : frame->GetMdiArea()->subWindowList())
            if (auto* f = qobject_cast<CFormChildFrm*>(w); f && f->GetDocument())
                f->GetDocument()->OnCloseDocument();
        Settle();
    }
    // An entry that opens only makes nothing new: New is greyed, and even sent it leaves the
    // window as it is.
    levelsTemplate->m_entries[0].bOpenOnly = 1;
    CLevelsView* view = openLevels();
    ASSERT_TRUE(view);
    CCmdUI ui(ID_GRID_FILE_NEW);
    view->OnCmdMsg(ID_GRID_FILE_NEW, &ui);
    EXPECT_FALSE(ui.m_bEnabled);
    // The command is sent without its state being asked, as greying alone would not stop it here.
    view->OnCmdMsg(ID_GRID_FILE_NEW, nullptr);
    Settle();
    int windows = 0;
    for (QMdiSubWindow* w : frame->GetMdiArea()->subWindowList())
        windows += qobject_cast<CFormChildFrm*>(w) != nullptr;
    EXPECT_EQ(windows, 1);
}
