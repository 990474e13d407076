// Printing the account books: page carry lines, the rows kept intact, PDF pages and red rules.
#include "BookWindowSupport.h"

#include "data/VkFontHelper.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/Prompt.h"
#include "ui/VkDlg.h"
#include "ui/PrintTestSupport.h"

#include <QImage>
#include <QRegularExpression>

namespace {

class BookPrintTest : public BookWindowTest {
protected:
    // The summary and debit cells of a row.
    static QString summaryAndDebit(const CZwSanLDoc& doc, int row) { return cells(doc, row, {BF_SUMMARY, BF_DEBIT}); }
};

TEST_F(BookPrintTest, CarryLinesTakeTheLastLineOfAPageAndOpenTheNext)
{
    fortyLines();
    auto doc = openBook(u"1009"_s, u"06"_s, u"06"_s);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->GetRowCount(), 42);  // opening, 40 lines, month total
    auto view = makeView(*doc);
    const QList<QStringList> before = snapshot(*doc);

    view->printRows = 30;
    view->PaginateBook();
    ASSERT_EQ(view->GetInsertedRows(), (QList<int>{29, 30}));
    ASSERT_EQ(doc->GetRowCount(), 44);
    EXPECT_EQ(view->GetTextRowCount(), 44);
    // 1 + 2 + ... + 28 = 406, and the balance of the row they follow.
    EXPECT_EQ(cells(*doc, 29, {BF_CER, BF_SUMMARY, BF_DEBIT, BF_CREDIT, BF_SIDE, BF_BALANCE}).toStdString(),
              "|  过  次  页|406||借|606");
    EXPECT_EQ(summaryAndDebit(*doc, 30).toStdString(), "  承  前  页|406");
    EXPECT_EQ(doc->RowCer(29), u"B028"_s);
    EXPECT_EQ(summaryAndDebit(*doc, 31).toStdString(), "第29笔|29");
    view->OnEndPrinting();
    EXPECT_EQ(snapshot(*doc), before);
    EXPECT_EQ(view->GetTextRowCount(), 42);

    // A page whose last line would be the first line after the opening gets a blank line.
    view->printRows = 2;
    view->PaginateBook();
    EXPECT_EQ(view->GetInsertedRows().mid(0, 3), (QList<int>{1, 3, 4}));
    EXPECT_EQ(doc->m_rows[1], QStringList(doc->GetDataColumnCount() + 2, QString()));
    EXPECT_EQ(summaryAndDebit(*doc, 2).toStdString(), "第1笔|1");
    EXPECT_EQ(summaryAndDebit(*doc, 3).toStdString(), "  过  次  页|1");
    EXPECT_EQ(summaryAndDebit(*doc, 7).toStdString(), "  过  次  页|6");
    view->OnEndPrinting();
    EXPECT_EQ(snapshot(*doc), before);

    // The monthly summary prints without carry lines.
    view->OnCmdMsg(ID_BOOK_MODE_SUMMARY, nullptr);
    const QList<QStringList> monthly = snapshot(*doc);
    view->PaginateBook();
    EXPECT_TRUE(view->GetInsertedRows().isEmpty());
    EXPECT_EQ(snapshot(*doc), monthly);
}

TEST_F(BookPrintTest, RowsAreTheSameAfterAPrintAPreviewAndACancelledDialog)
{
    fortyLines();
    auto doc = openBook(u"1009"_s, u"06"_s, u"06"_s);
    ASSERT_TRUE(doc);
    auto view = makeView(*doc);
    view->printRows = 20;
    const QList<QStringList> before = snapshot(*doc);
    TempDir out;
    PdfPrintHost host(out.file(u"book.pdf"_s), 300);
    PromptScript prompts;

    view->OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr);
    EXPECT_EQ(PdfPageCount(out.file(u"book.pdf"_s)), 3);
    EXPECT_EQ(snapshot(*doc), before);

    int rowsDuringPreview = 0;
    host.onPreview = [&](QPrintPreviewDialog&) { rowsDuringPreview = doc->GetRowCount(); };
    view->OnCmdMsg(ID_GRID_PRINT_PREVIEW, nullptr);
    EXPECT_EQ(rowsDuringPreview, 42 + 4);  // two pairs of carry lines while the preview lives
    EXPECT_EQ(snapshot(*doc), before);

    host.cancelDialog = true;
    view->OnCmdMsg(ID_GRID_PRINT, nullptr);
    EXPECT_EQ(host.dialogs, 1);
    EXPECT_EQ(snapshot(*doc), before);
    EXPECT_EQ(view->GetTextRowCount(), 42);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
}

TEST_F(BookPrintTest, PrintedPagesEndAndBeginWithTheCarriedSums)
{
    fortyLines();
    auto doc = openBook(u"1009"_s, u"06"_s, u"06"_s);
    ASSERT_TRUE(doc);
    auto view = makeView(*doc);
    view->printRows = 20;
    TempDir out;
    const QString pdf = out.file(u"carry.pdf"_s);
    PdfPrintHost host(pdf, 300);
    view->OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr);
    ASSERT_EQ(PdfPageCount(pdf), 3);
    const QRegularExpression carried(u"过\\s*次\\s*页.*\\b(\\d+)\\b"_s);
    const QRegularExpression brought(u"承\\s*前\\s*页.*\\b(\\d+)\\b"_s);
    const auto lineWith = [](const QStringList& lines, const QRegularExpression& re) {
        for (const QString& line : lines)
            if (const auto m = re.match(line); m.hasMatch())
                return line;
        return QString();
    };
    // Page 1: rows 0..19, the carry line last with 1 + ... + 18 = 171.
    const QStringList page1 = PdfPageLines(pdf, 1);
    const QStringList page2 = PdfPageLines(pdf, 2);
    EXPECT_TRUE(lineWith(page1, carried).contains(u"171"_s)) << page1.join(u'\n').toStdString();
    EXPECT_TRUE(lineWith(page2, brought).contains(u"171"_s)) << page2.join(u'\n').toStdString();
    // The month's running turnover goes on: page 2 carries 1 + ... + 36 = 666 to page 3.
    EXPECT_TRUE(lineWith(page2, carried).contains(u"666"_s));
    EXPECT_TRUE(lineWith(PdfPageLines(pdf, 3), brought).contains(u"666"_s));
    // The brought-forward line comes before the first line of its page.
    const int broughtAt = int(page2.indexOf(lineWith(page2, brought)));
    int firstLine = -1;
    for (int i = 0; i < page2.size(); ++i)
        if (page2[i].contains(u"第19笔"_s))
            firstLine = i;
    EXPECT_LT(broughtAt, firstLine);
    if (qEnvironmentVariableIsSet("ZQ_RENDER_PAGES")) {
        RenderPdfPage(pdf, 1, RenderFolder() + u"/book-page1"_s);
        RenderPdfPage(pdf, 2, RenderFolder() + u"/book-page2"_s);
    }
}

// The y positions (pixel rows) of red horizontal rules on a rendered page, one per rule.
QList<int> RedRules(const QImage& image)
{
    QList<int> rules;
    int last = -10;
    for (int y = 0; y < image.height(); ++y) {
        int red = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 120 && c.blue() < 120)
                ++red;
        }
        if (red < image.width() / 4)
            continue;
        if (y > last + 1)
            rules << y;
        last = y;
    }
    return rules;
}

TEST_F(BookPrintTest, RedRulesUnderMonthsAndTwoUnderTheLastYearToDate)
{
    auto doc = openBook(u"1001"_s);
    ASSERT_TRUE(doc);
    auto view = makeView(*doc);
    TempDir out;
    const QString pdf = out.file(u"rules.pdf"_s);
    PdfPrintHost host(pdf, 300);
    view->OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr);
    ASSERT_EQ(PdfPageCount(pdf), 1);
    ASSERT_TRUE(RenderPdfPage(pdf, 1, out.file(u"render"_s), 300));
    const QImage image(out.file(u"render.png"_s));
    ASSERT_FALSE(image.isNull());
    // Rows: opening, Feb line, Mar line, 本年累计, two Apr lines, 本月合计, 本年累计 (last).
    // Ruled: the Feb and Mar lines (month ends), the first 本年累计, the second Apr line,
    // 本月合计, and the last 本年累计 twice.
    const QList<int> rules = RedRules(image);
    ASSERT_EQ(rules.size(), 7) << rules.size();
    const int pitch = rules[1] - rules[0];
    EXPECT_GT(pitch, 0);
    EXPECT_LT(rules[6] - rules[5], pitch / 2);  // the double rule
    EXPECT_EQ(rules[3] - rules[2], 2 * pitch);  // the first Apr line is not ruled
    // Each rule runs across the body from the frame's left side to its right side, and the
    // frame beside it stays whole and black.
    const auto red = [&image](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.red() > 180 && c.green() < 120 && c.blue() < 120;
    };
    const int frame = 3 * PixelsPerQuarterMm(host.GetPrinter());
    for (int y : rules) {
        int first = -1, last = -1, count = 0;
        for (int x = 0; x < image.width(); ++x)
            if (red(x, y)) {
                first = first < 0 ? x : first;
                last = x;
                ++count;
            }
        SCOPED_TRACE(y);
        ASSERT_GT(count, 0);
        EXPECT_EQ(count, last - first + 1);
        EXPECT_GE(DarkRun(image, first - 1, y, true), frame - 1);
        EXPECT_GE(DarkRun(image, last + 1, y, true), frame - 1);
    }
    if (qEnvironmentVariableIsSet("ZQ_RENDER_PAGES"))
        RenderPdfPage(pdf, 1, RenderFolder() + u"/book-red-rules"_s, 150);
    // The screen never shows them.
    QImage screen(view->viewport()->size(), QImage::Format_RGB32);
    view->viewport()->render(&screen);
    EXPECT_TRUE(RedRules(screen).isEmpty());
}

} // namespace

namespace {

TEST_F(BookPrintTest, SeveralAccountsPrintOneBookEachAndComeBack)
{
    auto doc = openBook(u"1001"_s);
    ASSERT_TRUE(doc);
    auto view = makeView(*doc);
    const QList<QStringList> before = snapshot(*doc);
    TempDir out;
    PdfPrintHost host(out.file(u"accounts.pdf"_s), 150);
    const auto choose = [](CVkDlg& d) {
        auto& dialog = static_cast<CZwSubtDlg&>(d);
        ASSERT_EQ(dialog.GetCodeList().SelectItemsByText({u"1001"_s, u"5502"_s}), 2);
        dialog.CloseOK();  // takes the selection as it stands
    };
    {
        VkModalScript script;
        script.then(choose);
        PromptScript prompts;
        EXPECT_TRUE(view->PrintAccounts(false));
        // 1001, then 5502 and the four accounts below it: one book each, no dialog.
        EXPECT_EQ(host.paperRequests, 6);
        EXPECT_EQ(host.dialogs, 0);
        EXPECT_TRUE(prompts.messages().isEmpty());
    }
    EXPECT_EQ(doc->m_strCode, u"1001"_s);
    EXPECT_EQ(snapshot(*doc), before);
    EXPECT_EQ(view->m_bPrintDirect, 0);

    // A print that fails stops with its message and still comes back.
    host.noPrinter = true;
    host.paperRequests = 0;
    {
        VkModalScript script;
        script.then(choose);
        PromptScript prompts;
        EXPECT_FALSE(view->PrintAccounts(true));
        EXPECT_EQ(host.paperRequests, 1);
        EXPECT_EQ(prompts.messages(), QStringList{u"未安装打印机！"_s});
    }
    EXPECT_EQ(doc->m_strCode, u"1001"_s);
    EXPECT_EQ(snapshot(*doc), before);

    // A cancelled dialog prints nothing and changes nothing.
    host.paperRequests = 0;
    VkModalScript cancel;
    cancel.cancel();
    EXPECT_FALSE(view->PrintAccounts(false));
    EXPECT_EQ(host.paperRequests, 0);
    EXPECT_EQ(doc->m_strStart + doc->m_strEnd, u"0112"_s);
}

} // namespace
