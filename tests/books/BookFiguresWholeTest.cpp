// The figures of the quantity book and of the balance table with quantities are whole: every
// cell's text lies inside its cell as the view places it, on the screen (in the view's own
// font, at the window sizes a user meets) and on the printed page.
#include "BookWindowSupport.h"

#include "books/ZwFaShengEDoc.h"
#include "data/VkFontHelper.h"
#include "docview/CellTextSupport.h"
#include "ui/PrintTestSupport.h"

namespace {

// A window of a book or of the balance table, made afresh for each size looked at.
struct ViewCase {
    const char* what;
    CVkDoc* doc;
    std::function<std::unique_ptr<CSecondView>()> view;
};

// The view as it opens in a window of `size`.
template <class View>
std::unique_ptr<View> Opened(std::unique_ptr<View> view, QSize size)
{
    view->ResetView();
    view->resize(size);
    view->OnInitialUpdate();
    return view;
}

class BookFiguresWholeTest : public BookWindowTest {
protected:
    void SetUp() override
    {
        BookWindowTest::SetUp();
        // Figures with thousands separators in every quantity and amount column.
        voucher(u"20070605"_s, u"B001"_s, u"大宗购料"_s,
                {{u"1211"_s, 1, 5000000, 5000}, {u"2121"_s, -1, 5000000}});
        voucher(u"20070606"_s, u"B002"_s, u"大宗领料"_s,
                {{u"1211"_s, -1, 2500000, 2500.5}, {u"2121"_s, 1, 2500000}});
    }

    std::unique_ptr<CZwFaShengEDoc> openBalanceTable()
    {
        auto doc = std::make_unique<CZwFaShengEDoc>();
        doc->m_nFlag = 106;
        doc->m_nModule = 1;
        doc->InitDocument();
        doc->m_strStart = u"20070101"_s;
        doc->m_strEnd = u"20071231"_s;
        doc->m_strLevel = u"1"_s;
        doc->m_nWithTurnover = 1;
        doc->m_nLayout = doc->LayoutNumber();
        doc->BuildGrid();
        doc->OnOpenFrame();
        return doc;
    }
};

TEST_F(BookFiguresWholeTest, EveryFigureIsWholeOnTheScreenAndOnPaper)
{
    auto book = openBook(u"1211"_s);
    ASSERT_TRUE(book);
    auto table = openBalanceTable();
    ASSERT_TRUE(table);
    const ViewCase cases[] = {
        {"quantity book", book.get(), [&] { return std::unique_ptr<CSecondView>(new TestBookView(book.get())); }},
        {"balance table with quantities", table.get(),
         [&] { return std::unique_ptr<CSecondView>(new CZwFaShengEView(table.get())); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The window as it opens in the main frame, and a narrow one that has no width to share out.
        for (const QSize size : {QSize(1000, 700), QSize(560, 500)}) {
            SCOPED_TRACE(size.width());
            auto view = Opened(c.view(), size);
            ASSERT_GT(view->GetTextRowCount(), 3);
            EXPECT_EQ(CutCells(*view, *c.doc, false), QStringList());
        }
        auto view = Opened(c.view(), QSize(1000, 700));
        TempDir out;
        const QString pdf = out.file(u"figures.pdf"_s);
        PdfPrintHost host(pdf, 150);
        view->OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr);
        ASSERT_GE(PdfPageCount(pdf), 1);
        EXPECT_EQ(CutCells(*view, *c.doc, true), QStringList());
    }
    // The month of the opening line of the book, whole on the page: "01", not "0" and a stub.
    auto view = Opened(std::make_unique<TestBookView>(book.get()), QSize(1000, 700));
    TempDir out;
    PdfPrintHost host(out.file(u"month.pdf"_s), 150);
    view->OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr);
    const int month = book->GetDataColumnIndex(BF_MONTH);
    ASSERT_GE(month, 0);
    EXPECT_EQ(view->ShownCellText(0, month), u"01"_s);
    EXPECT_FALSE(CutCells(*view, *book, true).join(u' ').contains(u"0,%1:"_s.arg(month)));
}

// The current cell of each book shows its whole text at the sizes the window opens with: no
// first character lost, no stub of the figure drawn before it ("01" read as ")1", "1001" as
// "001"), in the ledger book, the multi-column book and the balance table.
TEST_F(BookFiguresWholeTest, TheCurrentCellOfEachBookIsDrawnWhole)
{
    subject(u"5502-4"_s, u"其他费用"_s);
    voucher(u"20070115"_s, u"C001"_s, u"付招待费"_s, {{u"5502-3"_s, 1, 18271.61}, {u"1001"_s, -1, 18271.61}});
    auto ledger = openBook(u"1001"_s);
    ASSERT_TRUE(ledger);
    auto columns = openBook(u"5502"_s, u"01"_s, u"12"_s, 1);
    ASSERT_TRUE(columns);
    ASSERT_EQ(columns->m_nLayout, 9);
    auto table = openBalanceTable();
    ASSERT_TRUE(table);
    const ViewCase cases[] = {
        {"ledger book", ledger.get(), [&] { return std::unique_ptr<CSecondView>(new TestBookView(ledger.get())); }},
        {"multi-column book", columns.get(),
         [&] { return std::unique_ptr<CSecondView>(new TestBookView(columns.get())); }},
        {"balance table", table.get(), [&] { return std::unique_ptr<CSecondView>(new CZwFaShengEView(table.get())); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QSize size : {QSize(1000, 700), QSize(800, 560), QSize(560, 500)}) {
            SCOPED_TRACE(size.width());
            auto view = Opened(c.view(), size);
            ASSERT_GT(view->GetTextRowCount(), 1);
            EXPECT_EQ(CurrentCellsNotWhole(*view, *c.doc, 8), QStringList());
        }
    }
}

// The printed multi-column book heads its month and day columns with the year ("2007年"), in
// a block narrower than the word on a page shared by twenty expense columns. The word stands
// between the block's rules, never on them, and whole: on the printed page, its rules in red,
// none of its ink lies on a rule and white stands between it and either side of its room.
TEST_F(BookFiguresWholeTest, ThePrintedYearOverMonthAndDayStandsWholeBetweenItsRules)
{
    for (int k = 4; k <= 20; ++k)
        subject(u"5502-%1"_s.arg(k), u"费用%1"_s.arg(k));
    voucher(u"20070115"_s, u"C001"_s, u"付招待费"_s, {{u"5502-3"_s, 1, 18271.61}, {u"1001"_s, -1, 18271.61}});
    // Empty columns shown too.
    auto book = openBook(u"5502"_s, u"01"_s, u"12"_s, 1, 0);
    ASSERT_TRUE(book);
    ASSERT_EQ(book->m_nLayout, 9);
    auto view = makeView(*book);
    view->m_printFormat.FormLine = RGB(255, 0, 0);
    view->m_printFormat.OutBox = RGB(255, 0, 0);
    // Printer pixels are the rendered pixels.
    constexpr int kDpi = 300;
    TempDir out;
    const QString pdf = out.file(u"year.pdf"_s);
    PdfPrintHost host(pdf, kDpi);
    view->OnCmdMsg(ID_GRID_PRINT_DIRECT, nullptr);
    const PageShot shot = PageShot::FromPdf(pdf, 1, kDpi, kDpi, out.file(u"year-page"_s));
    const QImage& page = shot.image;
    ASSERT_FALSE(page.isNull());

    const QString word = u"2007年"_s, head = u"FORMHEAD"_s, text = u"TEXT"_s;
    const auto& blocks = view->m_template.m_topWords;
    const auto found =
        std::find_if(blocks.cbegin(), blocks.cend(), [&](const CFormTopWord& b) { return b.sWords == word; });
    ASSERT_NE(found, blocks.cend());
    CVkGridDC dc;
    dc.printing = true;
    const int left = view->GetColumnLeft(found->nCol1 - 1, true, text, 0);
    const int right = view->GetColumnLeft(found->nCol2, true, text, 0);
    const int top = view->GetCellTop(found->nRow1 - 1, &dc, head);
    const int bottom = view->GetCellTop(found->nRow2, &dc, head);
    // The rules a quarter millimetre wide centred on the block's edges, as the page has them.
    const int pw = int(kDpi / 25.4 / 4);
    const QRect interior(QPoint(left - pw / 2 + pw, top - pw / 2 + pw),
                         QPoint(right - pw / 2 - 1, bottom - pw / 2 - 1));
    {
        QImage device(16, 16, QImage::Format_RGB32);
        device.setDotsPerMeterX(int(kDpi / 0.0254));
        device.setDotsPerMeterY(int(kDpi / 0.0254));
        ASSERT_GT(QFontMetrics(FontFromLogFont(view->GetAreaLogFont(head, true), &device), &device)
                      .horizontalAdvance(word),
                  right - left)
            << "the block holds the word in the header's font";
    }
    ASSERT_TRUE(page.rect().contains(QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-pw, -pw, pw, pw)));
    // The word's ink: darker than the rules' red (a glyph drawn over a rule shows on it).
    const auto ink = [&](int x, int y) {
        const QRgb c = page.pixel(x, y);
        return qRed(c) < 200 && qGreen(c) < 128;
    };
    QStringList onRules;
    int inkLeft = INT_MAX, inkRight = -1;
    for (int y = top - pw; y <= bottom + pw; ++y)
        for (int x = left - pw; x <= right + pw; ++x)
            if (ink(x, y)) {
                if (!interior.contains(x, y))
                    onRules << u"%1,%2"_s.arg(x - left).arg(y - top);
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    EXPECT_EQ(onRules, QStringList()) << "ink of the word on the block's rules";
    ASSERT_GE(inkRight, 0) << "no word in the block";
    // Nothing cut at either side of its room.
    EXPECT_GT(inkLeft, interior.left());
    EXPECT_LT(inkRight, interior.right());
}

} // namespace
