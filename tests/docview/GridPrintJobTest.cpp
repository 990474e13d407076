// Printing a grid view to PDF, and its page setup command with the stored format and the log.
#include "GridFixture.h"

#include "admin/AdminTestSupport.h"
#include "data/VkDbset.h"
#include "support/TempDir.h"
#include "ui/PrintTestSupport.h"

#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// The test view with a title, column headers and a footer row of its own, and a chosen count
// of rows per printed page.
class PrintView : public CGridTestView {
public:
    // At 0 the base class works out the rows per page, as the spacing and margin tests need; a
    // positive count fixes it.
    int printRows = 0;
    // Only printing is overridden, so screen paging stays with CVkFormView whatever printRows
    // holds.
    int GetRowsPerPage(bool printing) override
    {
        return printing && printRows > 0 ? printRows : CVkFormView::GetRowsPerPage(printing);
    }
    void DrawExtras(CVkGridDC& dc) override
    {
        DrawLineText(0, dc, QStringLiteral("明细账打印"), QStringLiteral("MID"), QStringLiteral("TOPIC"));
        // Each heading goes at the X of its own column, counted from 0, so the third column is
        // headed 栏目2, the text the page test looks for.
        for (int c = 0; c < GetTextColumnCount(); ++c)
            DrawTextAt(dc, GetColumnX(c, dc.printing, QStringLiteral("FORMHEAD"), 0, true),
                       GetRowY(0, &dc, QStringLiteral("FORMHEAD")), QStringLiteral("栏目%1").arg(c), QStringLiteral("TEXT"));
        DrawTextAt(dc, GetColumnX(0, dc.printing, QStringLiteral("FORMFOOT"), 0, true),
                   GetRowY(0, &dc, QStringLiteral("FORMFOOT")), QStringLiteral("本页合计"), QStringLiteral("TEXT"));
    }
    // The title given here comes back inside the log note of the page setup command.
    bool GetDocumentTitle(QString& title) override
    {
        title = QStringLiteral("现金日记账");
        return true;
    }
};

// Builds an initialised view of the given row count. Labels are padded to three digits, so row 7
// is R007 and, below 1000 rows, no label is part of another; the page tests search the page text
// for them.
std::unique_ptr<PrintView> MakePrintView(int rows)
{
    InstallFontSubstitutions();
    auto view = std::make_unique<PrintView>();
    view->columns = {{QStringLiteral("STRING NOT"), 8, 0}, {QStringLiteral("MDBSTRING"), 16, 0},
                     {QStringLiteral("NUMBER"), 12, 2}};
    for (int r = 0; r < rows; ++r)
        view->rows.append({QStringLiteral("R%1").arg(r, 3, 10, QChar(u'0')), QStringLiteral("摘要"),
                           QString::number(r * 3)});
    // One HEAD line with two items, each a position and a width; only the first is given a text.
    view->headLines = {{QPoint(0, 10), QPoint(700, 10)}};
    view->headTexts[{0, 0}] = QStringLiteral("单位：甲公司");
    view->footLines = {{QPoint(0, 10)}};
    view->footTexts[{0, 0}] = QStringLiteral("制表：乙");
    // OnInitGrid takes the area sizes, column widths and line items from the fields filled above,
    // so they have to be complete before the reset.
    view->ResetView();
    view->resize(800, 600);
    view->OnInitialUpdate();
    return view;
}

} // namespace

// At 25 rows a page, 101 rows need a fifth page for the single row R100, while 100 rows fill four
// pages exactly and must not add an empty one.
TEST(GridPrint, PagesOfRowsWithTheFixedAreasOnEveryPage)
{
    TempDir dir;
    for (int rows : {101, 100}) {
        const QString pdf = dir.file(QStringLiteral("rows%1.pdf").arg(rows));
        PdfPrintHost host(pdf, 300);
        auto view = MakePrintView(rows);
        view->printRows = 25;
        PromptScript prompts;
        EXPECT_TRUE(view->OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr));
        EXPECT_TRUE(prompts.shown().empty());
        const int pages = rows == 101 ? 5 : 4;
        EXPECT_EQ(view->GetPageCount(true), pages);
        ASSERT_EQ(PdfPageCount(pdf), pages) << rows;
        EXPECT_EQ(host.lastPaper, std::make_pair(2100, 2970));
        // At 300 dpi the scale is about 1.18 pixels per format unit, which makes the paper width
        // of 2100 about 2481 pixels.
        EXPECT_DOUBLE_EQ(view->m_fPrinterScaleY, 300 * 0.003937824);
        EXPECT_DOUBLE_EQ(view->m_fPrinterFontScale, 3.0);
        for (int page = 1; page <= pages; ++page) {
            const QString text = PdfPageText(pdf, page);
            for (const char* fixed : {"明细账打印", "单位：甲公司", "栏目2", "本页合计", "制表：乙"})
                EXPECT_TRUE(text.contains(QString::fromUtf8(fixed))) << rows << " page " << page << " " << fixed;
            // Page 4 starts at row 75 and ends at 99. On page 5 of the 101 rows, first is 100 and
            // the smaller of 124 and 100 is 100 as well, so both checks look for the same row.
            const int first = (page - 1) * 25;
            EXPECT_TRUE(text.contains(QStringLiteral("R%1").arg(first, 3, 10, QChar(u'0')))) << page;
            EXPECT_TRUE(text.contains(QStringLiteral("R%1").arg(std::min(first + 24, rows - 1), 3, 10, QChar(u'0'))))
                << page;
            // The row before the page's first must not be repeated; page 1 has none before it.
            if (page > 1) {
                EXPECT_FALSE(text.contains(QStringLiteral("R%1").arg(first - 1, 3, 10, QChar(u'0')))) << page;
            }
        }
    }
}

TEST(GridPrint, LandscapeMarginsSpacingAndNoPrinter)
{
    TempDir dir;
    {
        const QString pdf = dir.file(QStringLiteral("landscape.pdf"));
        PdfPrintHost host(pdf, 150);
        auto view = MakePrintView(10);
        view->m_printFormat.PageCopies = 0;
        // Width and length trade places against the upright sheet of 2100 by 2970.
        view->m_printFormat.PageWidth = 2970;
        view->m_printFormat.PageLength = 2100;
        view->OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr);
        // The host still gets the upright paper size; only the resulting PDF page is wide, so the
        // turn does not come from a paper of swapped sides.
        EXPECT_EQ(host.lastPaper, std::make_pair(2100, 2970));
        const QSizeF size = PdfPageSize(pdf);
        EXPECT_NEAR(size.width(), 2970 * kPointsPerTenthMm, 2);
        EXPECT_NEAR(size.height(), 2100 * kPointsPerTenthMm, 2);
        // The last column ends at the right margin of the turned page.
        EXPECT_EQ(view->GetColumnX(3, true, QStringLiteral("TEXT"), 0, true),
                  int(2970 * view->m_fPrinterScaleX) - int(200 * view->m_fPrinterScaleX));
    }
    {
        // Margins under the printer's unprintable border: one warning, and the print goes on.
        const QString pdf = dir.file(QStringLiteral("margins.pdf"));
        PdfPrintHost host(pdf, 150, 250, 250);
        auto view = MakePrintView(10);
        // Top and right are raised to 300, above the border of 250. The warning must therefore
        // name only the left and bottom sides, which keep their defaults.
        view->m_printFormat.PageTop = 300;
        view->m_printFormat.PageRight = 300;
        PromptScript prompts;
        view->OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr);
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("左下边纸边距太小！"));
        EXPECT_EQ(prompts.shown()[0].style & MB_ICONERROR, unsigned(MB_ICONERROR));
        EXPECT_EQ(PdfPageCount(pdf), 1);
        EXPECT_EQ(view->m_nUnprintableX, 250);
    }
    {
        // A spacing too large for one row: refused, nothing printed.
        const QString pdf = dir.file(QStringLiteral("spacing.pdf"));
        PdfPrintHost host(pdf, 150);
        auto view = MakePrintView(10);
        // The spacing alone exceeds the paper length of 2970, so not even one row fits. printRows
        // stays 0 here, since a fixed count would bypass the calculation being tested.
        view->m_printFormat.PageRow = 5000;
        PromptScript prompts;
        view->OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr);
        EXPECT_EQ(prompts.messages(), QStringList({QStringLiteral("行距太大，或纸张太小！")}));
        EXPECT_EQ(view->GetPageCount(true), 0);
        // The refusal comes before any output is started, so not even an empty file is left
        // behind.
        EXPECT_FALSE(QFile::exists(pdf));
    }
    {
        const QString pdf = dir.file(QStringLiteral("none.pdf"));
        PdfPrintHost host(pdf, 150);
        host.noPrinter = true;
        auto view = MakePrintView(10);
        PromptScript prompts;
        // This is the print command other than the direct one. No dialog answer is scripted,
        // because the message about the missing printer is expected to be all that appears.
        view->OnCmdMsg(ID_GRID_PRINT, nullptr);
        EXPECT_EQ(prompts.messages(), QStringList({QStringLiteral("未安装打印机！")}));
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

TEST(GridPrint, PaperShowsNoSelectionFrameOrCaret)
{
    TempDir dir;
    const QString pdf = dir.file(QStringLiteral("plain.pdf"));
    PdfPrintHost host(pdf, 100);
    auto view = MakePrintView(10);
    // Three empty strings replace each row's texts, so that no glyph can cover the cell centres
    // sampled below.
    for (QStringList& row : view->rows)
        row = QStringList(3);
    // Two colours that cannot be confused: the frame check below looks for red, the grid line
    // check for blue.
    view->m_printFormat.OutBox = RGB(255, 0, 0);
    view->m_printFormat.FormLine = RGB(0, 0, 255);
    // The block covers rows 1 to 4 and columns 0 to 2. Cell (2, 1) lies inside it and (4, 2) is
    // its end, which is taken as the current cell.
    SelectBlock(*view, 1, 0, 4, 2);
    view->OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr);
    // The output name is passed without a suffix; the image is then read from page.png.
    ASSERT_TRUE(RenderPdfPage(pdf, 1, dir.file(QStringLiteral("page")), 100));
    QImage page(dir.file(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    // No painter is set, as this context serves only to get cell rectangles in printer
    // coordinates.
    CVkGridDC dc;
    dc.printing = true;
    // Printer pixels at 100 dpi are the rendered pixels.
    const QRect selected = view->GetCellRect(2, 1, QStringLiteral("TEXT"), &dc);
    const QRect current = view->GetCellRect(4, 2, QStringLiteral("TEXT"), &dc);
    EXPECT_EQ(QColor(page.pixel(selected.center())), QColor(Qt::white));
    EXPECT_EQ(QColor(page.pixel(current.center())), QColor(Qt::white));
    const QColor edge(page.pixel(current.left(), current.center().y()));
    EXPECT_FALSE(edge.red() > 200 && edge.green() < 60) << "no current-cell frame on paper";
    // The grid lines are there, in the line colour.
    const QColor line(page.pixel(view->GetColumnLeft(1, true, QStringLiteral("TEXT"), 0), selected.center().y()));
    // White paper has a high blue value too, so it is the low red that tells the line from blank
    // paper.
    EXPECT_GT(line.blue(), 150);
    EXPECT_LT(line.red(), 120);
}

// ---------------------------------------------------------------- page setup command

class GridPageSetupTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        path = makeYearFile(QStringLiteral("A/2007.rwd"), 2007);
        ASSERT_EQ(app.GetYearFile().Open(path, QStringLiteral("101"), 0, QStringLiteral("rwd")), 1);
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
        JetDb& db = app.GetYearFile().m_database;
        // The tables are created only where the new year file lacks them.
        if (!TableExists(db, QStringLiteral("VKPAGESET")))
            CreatePageSetTables(db);
        if (!TableExists(db, QStringLiteral("VKFONT")))
            CreateFontTable(db);
        // The view is made after the year file is opened, because it must be bound to that file's
        // database; the test asserts this first.
        view = MakePrintView(5);
        // OnInitGrid copies flag, here 0, into m_nFlag, so setting 7 before MakePrintView would be
        // undone.
        view->m_nFlag = 7;
    }
    // Notes of the entries with code 16, which the page setup command writes. The query has no
    // order, which is enough while at most one entry is expected.
    QStringList logNotes()
    {
        QStringList notes;
        for (JetRecordset rs = app.GetLogDatabasePtr()->OpenRecordset(
                 QStringLiteral("SELECT sNote FROM VkLog WHERE nTaskID=16"));
             !rs.isEOF(); rs.moveNext())
            notes << rs.getText(0);
        return notes;
    }
    // Reads the format stored under flag 7 into a fresh object, independent of what the view holds
    // in memory.
    CVkPrintFormat stored()
    {
        CVkPrintFormat format;
        // An impossible width, so that a value Load leaves untouched cannot pass for a stored one.
        format.PageWidth = -1;
        format.Load(app.GetYearFile().m_database, 7, QStringLiteral("0"));
        return format;
    }
    QString path;
    std::unique_ptr<PrintView> view;
};

TEST_F(GridPageSetupTest, OkStoresTheFormatThenLogsCancelStoresNothing)
{
    ASSERT_EQ(view->m_pYearDb, &app.GetYearFile().m_database);
    // These widths differ from the 8, 16 and 12 of MakePrintView, so a copied or stored set can be
    // told from the original.
    view->SetTextColumns(3, {5, 20, 9});
    {
        VkModalScript script;
        script.cancel();
        view->OnCmdMsg(ID_GRID_PAGE_SETUP, nullptr);
    }
    EXPECT_EQ(view->m_printFormat.FieldWidths, QList<std::int32_t>({5, 20, 9})) << "the widths are copied first";
    EXPECT_TRUE(stored().FieldWidths.isEmpty());
    EXPECT_TRUE(logNotes().isEmpty());

    {
        VkModalScript script;
        script.then([](CVkDlg& dialog) {
            // The dialog takes lengths in units ten times those of the format: 180.5 becomes a
            // PageWidth of 1805, and the 4 below a PageRow of 40.
            dialog.GetDlgItemAs<QLineEdit>(1017)->setText(QStringLiteral("180.5"));
            dialog.GetDlgItemAs<QLineEdit>(1038)->setText(QStringLiteral("4"));
            dialog.SendCommand(IDOK);
        });
        view->OnCmdMsg(ID_GRID_PAGE_SETUP, nullptr);
    }
    EXPECT_EQ(view->m_printFormat.PageWidth, 1805);
    EXPECT_EQ(view->GetLineSpacing(false), 8);
    const CVkPrintFormat saved = stored();
    EXPECT_EQ(saved.PageWidth, 1805);
    EXPECT_EQ(saved.PageRow, 40);
    EXPECT_EQ(saved.FieldWidths, QList<std::int32_t>({5, 20, 9}));
    EXPECT_EQ(logNotes(), QStringList({QStringLiteral("设置了“现金日记账”的页面属性")}));

    // A new view of the same flag starts from the stored format and its column widths.
    auto next = std::make_unique<PrintView>();
    next->columns = view->columns;
    next->rows = view->rows;
    // Here the flag is set through the field, before ResetView, so that the reset already finds
    // the format stored under 7. The columns still say 8, 16 and 12; the stored widths must win
    // over them.
    next->flag = 7;
    next->ResetView();
    EXPECT_EQ(next->m_printFormat.PageWidth, 1805);
    EXPECT_EQ(next->GetColumnWidths(), QList<int>({5, 20, 9}));

    // A save the year file refuses shows the engine's message and writes no log entry.
    app.GetYearFile().m_database.Execute(QStringLiteral("DROP TABLE VKFONT"), dbFailOnError);
    PromptScript prompts;
    {
        VkModalScript script;
        script.ok();
        view->OnCmdMsg(ID_GRID_PAGE_SETUP, nullptr);
    }
    EXPECT_EQ(prompts.shown().size(), 1u);
    // The one entry left is that of the earlier successful save.
    EXPECT_EQ(logNotes().size(), 1);
}
