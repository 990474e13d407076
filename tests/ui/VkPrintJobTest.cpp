#include "PrintTestSupport.h"

#include "data/SysCsTab.h"
#include "platform/Prompt.h"
#include "support/JetFixture.h"
#include "support/TempDir.h"
#include "support/YearInUse.h"
#include "ui/VkDlg.h"
#include "ui/VkPrintJob.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPainter>
#include <QPrintPreviewWidget>

#include <cmath>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Positions are in tenths of a millimetre, and the width counts bytes, with 0 leaving the text on
// one line. In these tests field 1000 prints its name, while fields 1, 3 and 999 print their text.
CVkPrintField Field(int number, const QString& name, const QString& text, int x, int y, int width = 0)
{
    CVkPrintField f;
    f.m_nNumber = number;
    f.m_strName = name;
    f.m_strText = text;
    f.m_nX = x;
    f.m_nY = y;
    f.m_nPrintWidth = width;
    return f;
}

class VkPrintJobTest : public ::testing::Test {
protected:
    // Only a path: nothing creates the file here, so its absence later proves that nothing was
    // printed.
    QString pdf() const { return dir.file(u"out.pdf"_s); }
    TempDir dir;
};

TEST_F(VkPrintJobTest, FieldsLandAtTheirPlaceFromThePrintableCorner)
{
    // Minimum margins of 5 mm: x 250 lies 25 mm right of the printable area's left edge.
    PdfPrintHost host(pdf(), 600, 50, 80);
    CVkPrintJob job;
    // Numbers 1000 and 999 sit on either side of the choice between name and text; the other
    // string of each must not appear on the page.
    job.m_fields << Field(1000, u"收款人"_s, u"不印"_s, 250, 300) << Field(999, u"名称"_s, u"付款人"_s, 1000, 600)
                 << Field(3, u"金额"_s, u"中文"_s, 250, 1200, 3);
    ASSERT_TRUE(job.Print(ID_FILE_PRINT_DIRECT));
    EXPECT_EQ(host.dialogs, 0);
    EXPECT_EQ(host.lastPaper, std::make_pair(2100, 2970));
    EXPECT_EQ(PdfPageCount(pdf()), 1);

    const QList<PdfWord> words = PdfPageWords(pdf(), 1);
    const PdfWord* payee = FindPdfWord(words, u"收款人"_s);
    ASSERT_NE(payee, nullptr);
    EXPECT_EQ(FindPdfWord(words, u"不印"_s), nullptr);
    // The left margin is added to the field's x: 50 + 250 = 300 tenths of a millimetre, about 85
    // points. The tolerance is in points too.
    EXPECT_NEAR(payee->box.left(), (50 + 250) * kPointsPerTenthMm, 1.5);
    const PdfWord* payer = FindPdfWord(words, u"付款人"_s);
    ASSERT_NE(payer, nullptr);
    EXPECT_NEAR(payer->box.left(), (50 + 1000) * kPointsPerTenthMm, 1.5);
    EXPECT_NEAR(payer->box.top(), (80 + 600) * kPointsPerTenthMm, 1.5);
    EXPECT_EQ(FindPdfWord(words, u"名称"_s), nullptr);

    // "中文" at a width of 3 bytes prints as two lines, centred on y together.
    const PdfWord* first = FindPdfWord(words, u"中"_s);
    const PdfWord* second = FindPdfWord(words, u"文"_s);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(first->box.left(), second->box.left(), 0.5);
    const double lineHeight = second->box.top() - first->box.top();
    EXPECT_GT(lineHeight, 10 * kPointsPerTenthMm);
    // The first line moves up by half a line for each line after it. Two lines start half a line
    // above y; three start a whole line above, which puts the top of the middle one on y.
    EXPECT_NEAR(first->box.top(), (80 + 1200) * kPointsPerTenthMm - lineHeight / 2, 1.5);
}

TEST_F(VkPrintJobTest, ThreeLinesAreCentredOnY)
{
    PdfPrintHost host(pdf(), 300);
    CVkPrintJob job;
    // A width of 3 bytes holds one pair of letters but not two, so the text breaks into ab, cd and
    // ef.
    job.m_fields << Field(1, QString(), u"ab cd ef"_s, 500, 1000, 3);
    ASSERT_TRUE(job.Print(ID_FILE_PRINT_DIRECT));
    const QList<PdfWord> words = PdfPageWords(pdf(), 1);
    const PdfWord* middle = FindPdfWord(words, u"cd"_s);
    ASSERT_NE(middle, nullptr);
    EXPECT_NEAR(middle->box.top(), 1000 * kPointsPerTenthMm, 1.5);
    ASSERT_NE(FindPdfWord(words, u"ab"_s), nullptr);
    EXPECT_LT(FindPdfWord(words, u"ab"_s)->box.top(), middle->box.top());
}

TEST_F(VkPrintJobTest, StoredLayoutPaperOrTheDefault)
{
    JetDb db;
    db.Create(dir.file(u"2007.rwd"_s));
    db.Execute(u"CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,CSNA CHAR(200),CSVAL CHAR(200))"_s, dbFailOnError);

    PdfPrintHost host(pdf());
    {
        CVkPrintJob job;
        // The table is still empty, so the size falls back to A4, 210 by 297 mm.
        job.LoadPaperSize(500, &db);
        EXPECT_EQ(job.m_nPaperWidth, 2100);
        EXPECT_EQ(job.m_nPaperHeight, 2970);
        job.m_nPaperWidth = 1840;
        job.m_nPaperHeight = 2600;
        job.SavePaperSize(500, &db);
    }
    // A new job has nothing from the one above, so its size must come from the row saved under
    // 500.
    CVkPrintJob job;
    job.LoadPaperSize(500, &db);
    job.m_fields << Field(1000, u"十六开"_s, QString(), 100, 100);
    ASSERT_TRUE(job.Print(ID_FILE_PRINT_DIRECT));
    const QSizeF size = PdfPageSize(pdf());
    // 184 by 260 mm comes to about 522 by 737 points.
    EXPECT_NEAR(size.width(), 1840 * kPointsPerTenthMm, 1);
    EXPECT_NEAR(size.height(), 2600 * kPointsPerTenthMm, 1);
}

TEST_F(VkPrintJobTest, WithoutAPrinterNothingPrints)
{
    PromptScript prompts;
    {
        CVkPrintJob job;  // no printer installed at all
        EXPECT_FALSE(job.Print(ID_FILE_PRINT));
    }
    // Made only after the block above, so that the first job ran with no host at all. This one has
    // a host that reports no printer, and both cases must give the same message.
    PdfPrintHost host(pdf());
    host.noPrinter = true;
    CVkPrintJob job;
    EXPECT_FALSE(job.Print(ID_FILE_PRINT));
    EXPECT_EQ(prompts.messages(), (QStringList{u"未安装打印机！"_s, u"未安装打印机！"_s}));
    EXPECT_EQ(prompts.shown().back().style & MB_ICONMASK, unsigned(MB_ICONERROR));
    EXPECT_FALSE(QFile::exists(pdf()));
}

// A job that records the steps of its run and prints a page number per page.
class RecordingJob : public CVkPrintJob {
public:
    // The steps are noted before the base call, so the list keeps the order of entry even where
    // one step is run from within another.
    bool OnPreparePrinting(CPrintInfo& info) override
    {
        steps << u"prepare"_s;
        const bool ok = CVkPrintJob::OnPreparePrinting(info);
        return ok;
    }
    bool DoPreparePrinting(CPrintInfo& info) override
    {
        // Set before the base call, so that the page count is known when the dialog is shown: with
        // pages at 3 it offers 1 to 3.
        info.SetMaxPage(pages);
        steps << u"do-prepare"_s;
        return CVkPrintJob::DoPreparePrinting(info);
    }
    void OnBeginPrinting(QPaintDevice& device, CPrintInfo& info) override
    {
        steps << u"begin"_s;
        CVkPrintJob::OnBeginPrinting(device, info);
    }
    void OnPrepareDC(QPainter&, CPrintInfo& info) override
    {
        steps << u"dc%1"_s.arg(info.m_nCurPage);
        // Clearing the flag here ends the run before this page is printed. Pages count from 1, so
        // a stopAt of 0 never matches.
        if (info.m_nCurPage == stopAt)
            info.m_bContinuePrinting = false;
    }
    void OnPrint(QPainter& dc, CPrintInfo& info) override
    {
        steps << u"print%1"_s.arg(info.m_nCurPage);
        // Without a main window this notes true, so only a test that sets one can learn anything
        // from the list.
        mainEnabled << (GetMainWindow() ? GetMainWindow()->isEnabled() : true);
        drawRect = info.m_rectDraw;
        // The fields are replaced on each page, before the base call draws them. Field 1000 prints
        // its name, which gives every page a text of its own to look for.
        m_fields = {Field(1000, u"第%1页"_s.arg(info.m_nCurPage), QString(), 200, 200)};
        CVkPrintJob::OnPrint(dc, info);
        // Runs after every page, so a hook meant to act once has to see to that itself.
        if (onPrint)
            onPrint();
    }
    void OnEndPrinting(QPaintDevice& device, CPrintInfo& info) override
    {
        steps << u"end"_s;
        CVkPrintJob::OnEndPrinting(device, info);
    }
    int pages = 1;
    int stopAt = 0;
    QStringList steps;
    QList<bool> mainEnabled;
    QRect drawRect;
    std::function<void()> onPrint;
};

TEST_F(VkPrintJobTest, PageLoopRunsItsStepsInOrderWithTheMainWindowDisabled)
{
    QMainWindow main;
    main.setWindowTitle(u"Zelquin财务软件(标准版)"_s);
    SetMainWindow(&main);
    PdfPrintHost host(pdf(), 300);
    RecordingJob job;
    job.pages = 3;
    ASSERT_TRUE(job.Print(ID_FILE_PRINT));
    // The window is a local of this test, so it must not stay set as the main window after the
    // test ends.
    SetMainWindow(nullptr);
    EXPECT_EQ(host.dialogs, 1);
    EXPECT_EQ(host.dialogRange, std::make_pair(1, 3));
    // OnPrepareDC runs twice before each OnPrint, while begin and end run once around the whole
    // loop.
    EXPECT_EQ(job.steps, (QStringList{u"prepare"_s, u"do-prepare"_s, u"begin"_s, u"dc1"_s, u"dc1"_s, u"print1"_s,
                                      u"dc2"_s, u"dc2"_s, u"print2"_s, u"dc3"_s, u"dc3"_s, u"print3"_s, u"end"_s}));
    EXPECT_EQ(job.mainEnabled, (QList<bool>{false, false, false}));
    EXPECT_TRUE(main.isEnabled());
    EXPECT_EQ(PdfPageCount(pdf()), 3);
    EXPECT_TRUE(PdfPageLines(pdf(), 2).join(u'\n').contains(u"第2页"_s));
    // The drawing rectangle is the printable area in device pixels (A4 at 300 dpi, no margins).
    EXPECT_NEAR(job.drawRect.width(), 2480, 2);
    // 210 mm at 300 dots per inch is 2480 pixels and 297 mm is 3508; the 2 allows for rounding.
    EXPECT_NEAR(job.drawRect.height(), 3508, 2);
}

TEST_F(VkPrintJobTest, ChosenRangeRunsBackwardsAndStopsWhenAskedTo)
{
    PdfPrintHost host(pdf(), 300);
    // A first page above the last is taken as a wish for reverse order, so 4 to 2 prints 4, 3, 2.
    host.fromPage = 4;
    host.toPage = 2;
    RecordingJob job;
    job.pages = 5;
    ASSERT_TRUE(job.Print(ID_FILE_PRINT));
    EXPECT_EQ(job.steps.filter(u"print"_s), (QStringList{u"print4"_s, u"print3"_s, u"print2"_s}));
    EXPECT_EQ(PdfPageLines(pdf(), 1).join(u'\n').contains(u"第4页"_s), true);

    // A range beyond the job's pages is held to it; stopping at page 2 prints page 1 only.
    host.fromPage = 0;
    host.toPage = 9;
    RecordingJob stopping;
    stopping.pages = 3;
    stopping.stopAt = 2;
    ASSERT_TRUE(stopping.Print(ID_FILE_PRINT));
    EXPECT_EQ(stopping.steps.filter(u"print"_s), (QStringList{u"print1"_s}));
    // This run wrote to the same path, so the three pages of the earlier one are gone.
    EXPECT_EQ(PdfPageCount(pdf()), 1);
}

TEST_F(VkPrintJobTest, ADocumentThatCannotStartSaysSo)
{
    QMainWindow main;
    SetMainWindow(&main);
    // The folder does not exist, so the PDF cannot be opened for writing.
    PdfPrintHost host(dir.file(u"missing/folder/out.pdf"_s));
    PromptScript prompts;
    RecordingJob job;
    EXPECT_FALSE(job.Print(ID_FILE_PRINT_DIRECT));
    SetMainWindow(nullptr);
    EXPECT_EQ(prompts.messages(), QStringList{u"无法启动打印作业。"_s});
    // OnEndPrinting follows OnBeginPrinting even when no page was started, so whatever a job sets
    // up in the one can be released in the other.
    EXPECT_EQ(job.steps, (QStringList{u"prepare"_s, u"do-prepare"_s, u"begin"_s, u"end"_s}));
    EXPECT_TRUE(main.isEnabled());
}

// A print to a file asks for the file after the print dialog, offering the name the printer
// has (Output.pdf when it has none); cancelling that prints nothing.
TEST_F(VkPrintJobTest, PrintToFileAsksForTheFileAfterTheDialog)
{
    for (const QString& named : {QString(), dir.file(u"月报.pdf"_s)}) {
        SCOPED_TRACE(named.toStdString());
        // Removes the file of the previous round, so the page counted below comes from this one.
        QFile::remove(pdf());
        PdfPrintHost host{named};
        host.askFile = true;
        PromptScript prompts;
        prompts.answerFile(pdf());
        RecordingJob job;
        ASSERT_TRUE(job.Print(ID_FILE_PRINT));
        EXPECT_EQ(host.calls, (QStringList{u"dialog"_s, u"file"_s}));
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown().front().caption, u"印出到文件"_s);
        EXPECT_EQ(prompts.shown().front().text, named.isEmpty() ? u"Output.pdf"_s : named);
        EXPECT_EQ(PdfPageCount(pdf()), 1);
        // The offered name is only a proposal; the pages go to the file chosen in the prompt, and
        // none appears under the offered name.
        EXPECT_FALSE(!named.isEmpty() && QFile::exists(named));
    }
    QFile::remove(pdf());
    PdfPrintHost host{QString()};
    host.askFile = true;
    PromptScript prompts;  // the file choice cancelled
    RecordingJob job;
    EXPECT_FALSE(job.Print(ID_FILE_PRINT));
    // The file is chosen before OnBeginPrinting, so cancelling leaves a job with nothing to undo.
    EXPECT_FALSE(job.steps.contains(u"begin"_s));
    EXPECT_FALSE(QFile::exists(pdf()));
}

// A print to a file named like a year in use (this program's, or one another operator is in)
// is refused before a page is drawn, naming the file; a year nobody uses is printed over only
// after the question that says it is one, 否 leaving it as it was. A year that came into use
// while the pages were drawn is refused when the file would take its name.
TEST_F(VkPrintJobTest, APrintToFileNeverTurnsAYearInUseIntoAPdf)
{
    JetDb::SetDefaultBusyTimeout(200);
    const QString year = dir.file(u"2007.rwd"_s);
    MakeYearShapedFile(year);
    // The bytes to compare with after each refused or declined print.
    const QByteArray before = FileBytesOf(year);
    // Each run gets a fresh host with no file name of its own and chooses the year file in the
    // prompt. The prompts and the job belong to the caller, which can queue further answers before
    // the run and look at the steps after it.
    const auto print = [&](PromptScript& prompts, RecordingJob& job) {
        PdfPrintHost host{QString()};
        host.askFile = true;
        prompts.answerFile(year);
        return job.Print(ID_FILE_PRINT);
    };
    for (const bool here : {true, false}) {
        SCOPED_TRACE(here ? "open here" : "another operator in it");
        YearInUse use(year, here);
        PromptScript prompts;
        RecordingJob job;
        EXPECT_FALSE(print(prompts, job));
        EXPECT_FALSE(job.steps.contains(u"begin"_s));
        EXPECT_EQ(prompts.messages().value(0), u"打印到文件失败！\n文件："_s + year + u"\n原因：这是"_s
                                                   + YearInUse::User(here)
                                                   + u"正在使用的年度数据文件，不能替换\n原有的文件没有改变。"_s);
        EXPECT_EQ(FileBytesOf(year), before);
        // Where the year is open in this program, a query through that database must still work
        // after the refusal.
        if (JetDb* open = use.open())
            EXPECT_EQ(open->OpenRecordset(u"SELECT AN FROM SYSTAB"_s).getText(0), u"001"_s);
    }
    {
        PromptScript prompts;
        prompts.answer(IDNO);
        RecordingJob job;
        EXPECT_FALSE(print(prompts, job));
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_TRUE(prompts.messages()[0].contains(u"是年度数据文件，替换后其中的数据将全部丢失"_s));
        // Unlike the next case, this one is settled before the run begins.
        EXPECT_FALSE(job.steps.contains(u"begin"_s));
        EXPECT_EQ(FileBytesOf(year), before);
    }
    {
        // Opened while the pages are drawn.
        PromptScript prompts;
        // Yes lets the run start, so only a second check at the end can notice the database opened
        // by the hook.
        prompts.answer(IDYES);
        RecordingJob job;
        // Lives only in this block, so the year is free again for the last print.
        JetDb open;
        job.onPrint = [&] {
            if (!open.IsOpen())
                open.Open(year);
        };
        EXPECT_FALSE(print(prompts, job));
        // Message 0 is the question answered with yes; the refusal comes second.
        EXPECT_EQ(prompts.messages().value(1), u"打印到文件失败！\n文件："_s + year
                                                   + u"\n原因：这是本程序正在使用的年度数据文件，不能替换\n原有的文件没有改变。"_s);
        EXPECT_EQ(FileBytesOf(year), before);
        // The pattern and the Hidden filter would also list a leftover work file whose name starts
        // with that of the year.
        EXPECT_EQ(QDir(dir.path()).entryList({u"2007.rwd*"_s}, QDir::Files | QDir::Hidden), QStringList{u"2007.rwd"_s});
    }
    PromptScript prompts;
    prompts.answer(IDYES);
    RecordingJob job;
    EXPECT_TRUE(print(prompts, job));
    // With the year free and the question answered with yes, the file is now a PDF of one page.
    EXPECT_EQ(PdfPageCount(year), 1);
}

// Printing directly takes the printer as it stands; where the system has no printer but the
// PDF one, it shows the print dialog as every print does.
TEST_F(VkPrintJobTest, PrintingDirectlyShowsTheDialogOnlyWithoutASystemPrinter)
{
    for (bool fileOnly : {false, true}) {
        SCOPED_TRACE(fileOnly);
        PdfPrintHost host(pdf());
        host.fileOnly = fileOnly;
        RecordingJob job;
        job.pages = 2;
        ASSERT_TRUE(job.Print(ID_FILE_PRINT_DIRECT));
        EXPECT_EQ(host.dialogs, fileOnly ? 1 : 0);
        // The pair of zeros is what the host holds when no dialog was shown.
        EXPECT_EQ(host.dialogRange, fileOnly ? std::make_pair(1, 2) : std::make_pair(0, 0));
        EXPECT_EQ(PdfPageCount(pdf()), 2);
    }
}

// Copies a PDF file cannot make itself are printed by the run: the chosen range again when
// collated, each page again when not; a run that ends its pages early ends each copy.
TEST_F(VkPrintJobTest, CopiesArePrintedWhereThePrinterDoesNotMakeThem)
{
    const struct {
        int copies;
        bool collate;
        int stopAt;
        QList<int> pages;
    } cases[] = {
        {2, true, 0, {2, 3, 4, 2, 3, 4}},
        {2, false, 0, {2, 2, 3, 3, 4, 4}},
        {3, true, 4, {2, 3, 2, 3, 2, 3}},
    };
    for (const auto& c : cases) {
        // Shows the case as one number, such as 21 for two collated copies and 20 for two
        // uncollated ones.
        SCOPED_TRACE(c.copies * 10 + c.collate);
        PdfPrintHost host(pdf(), 100);
        host.copies = c.copies;
        host.collate = c.collate;
        host.fromPage = 2;
        host.toPage = 4;
        RecordingJob job;
        job.pages = 5;
        job.stopAt = c.stopAt;
        ASSERT_TRUE(job.Print(ID_FILE_PRINT));
        QList<int> printed;
        // One pass of the text: the pages' markers in the order they stand.
        const QString text = RunTool(u"pdftotext"_s, {pdf(), u"-"_s});
        // One digit is enough, since the job has five pages.
        const QRegularExpression marker(u"第(\\d)页"_s);
        for (auto it = marker.globalMatch(text); it.hasNext();)
            printed << it.next().captured(1).toInt();
        EXPECT_EQ(printed, c.pages);
        EXPECT_EQ(PdfPageCount(pdf()), c.pages.size());
    }
}

TEST_F(VkPrintJobTest, CancelledDialogPrintsNothing)
{
    PdfPrintHost host(pdf());
    host.cancelDialog = true;
    RecordingJob job;
    EXPECT_FALSE(job.Print(ID_FILE_PRINT));
    EXPECT_EQ(host.dialogs, 1);
    // Neither begin nor end runs after a cancelled dialog, so the two stay paired.
    EXPECT_EQ(job.steps, (QStringList{u"prepare"_s, u"do-prepare"_s}));
    EXPECT_FALSE(QFile::exists(pdf()));
}

TEST_F(VkPrintJobTest, PreviewShowsThePagesOfTheSameDrawing)
{
    PdfPrintHost host(pdf(), 300);
    int previewPages = -1;
    host.onPreview = [&](QPrintPreviewDialog& dialog) {
        // open() returns at once, unlike exec(), and processing the events lets the preview lay
        // out its pages before they are counted.
        dialog.open();
        QApplication::processEvents();
        if (auto* widget = dialog.findChild<QPrintPreviewWidget*>())
            previewPages = widget->pageCount();
        dialog.close();
    };
    RecordingJob job;
    job.pages = 2;
    EXPECT_TRUE(job.PrintPreview());
    EXPECT_EQ(host.dialogs, 0);
    EXPECT_EQ(previewPages, 2);
    EXPECT_TRUE(job.steps.contains(u"print2"_s));
    EXPECT_FALSE(QFile::exists(pdf()));
}

// The preview's print button prints as the print command does: the print dialog, the file
// asked after it, the range chosen there; the preview then closes.
TEST_F(VkPrintJobTest, ThePreviewsPrintButtonPrintsAsThePrintCommandDoes)
{
    PdfPrintHost host{QString(), 100};
    host.askFile = true;
    // The range chosen in the dialog is page 2 alone, out of the three the job offers.
    host.fromPage = host.toPage = 2;
    PromptScript prompts;
    prompts.answerFile(pdf());
    bool accepted = false;
    host.onPreview = [&](QPrintPreviewDialog& dialog) {
        dialog.open();
        QApplication::processEvents();
        // The button is found by its caption, looked up in Qt's own translation so that the search
        // works in whichever language is loaded.
        const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
        QAction* button = nullptr;
        for (QAction* action : dialog.findChildren<QAction*>())
            if (action->text() == print)
                button = action;
        // A failed ASSERT leaves only this lambda; accepted then stays false and the check after
        // the preview fails as well.
        ASSERT_NE(button, nullptr);
        // Showing the preview has written no file yet; only the button does.
        EXPECT_FALSE(QFile::exists(pdf()));
        button->trigger();
        accepted = dialog.result() == QDialog::Accepted && !dialog.isVisible();
    };
    RecordingJob job;
    job.pages = 3;
    EXPECT_TRUE(job.PrintPreview());
    EXPECT_EQ(host.calls, (QStringList{u"dialog"_s, u"file"_s}));
    EXPECT_EQ(host.dialogRange, std::make_pair(1, 3));
    EXPECT_TRUE(accepted);
    ASSERT_EQ(PdfPageCount(pdf()), 1);
    EXPECT_TRUE(PdfPageText(pdf(), 1).contains(u"第2页"_s));
}

} // namespace
