// The account book window: captions, the four layouts, the year-end line and the commands.
#include "BookWindowSupport.h"

#include "books/BookText.h"
#include "docview/DocFactory.h"
#include "platform/Prompt.h"
#include "voucher/ZwCerDoc.h"

#include <cmath>

namespace {

// The order of the fields in the joined row texts of the amount book tests: a row reads
// month|day|voucher number|summary|debit|credit|side|balance, with nothing between the bars for an
// empty cell.
const std::initializer_list<int> kAmountCells = {BF_MONTH, BF_DAY, BF_CER, BF_SUMMARY, BF_DEBIT,
                                                 BF_CREDIT, BF_SIDE, BF_BALANCE};

// Opens one book per case and compares what the document derives from the code, the wish for
// columns, the flag and the months. The layout number and the title must also reach the template,
// since they are held there a second time.
TEST_F(BookWindowTest, CaptionByCodeKindAndOptions)
{
    subject(u"1501"_s, u"长期投资"_s, u"9"_s);
    subject(u"X01"_s, u"单式现金"_s, u"0"_s, QString(), 0, 0, u"XM"_s);
    // Output mode stays 0 here, so the document chooses between detail and totals itself. A code
    // covering several accounts, such as 5502 or 10*, gives totals, but the same 5502 opened as a
    // multi-column book gives detail. Equal start and end months shorten the period to a single
    // month.
    const struct {
        const char16_t* code;
        int wish;
        int flag;
        const char16_t* start;
        const char16_t* end;
        int layout;
        const char16_t* title;
        int several;
        int detail;
        const char16_t* period;
        const char16_t* aux;
    } cases[] = {
        {u"1001", 0, 102, u"01", u"12", 0, u"总 分 类 账", 0, 1, u"2007 年 01 月至 12 月", u""},
        {u"1001", 1, 102, u"05", u"05", 0, u"总 分 类 账", 0, 1, u"2007 年 05 月", u""},  // a leaf ignores the wish
        {u"5502", 0, 102, u"01", u"12", 0, u"总 分 类 账", 1, 0, u"2007 年 01 月至 12 月", u""},
        {u"5502", 1, 102, u"02", u"04", 9, u"总 分 类 账", 1, 1, u"2007 年 02 月至 04 月", u""},
        {u"5502-3", 0, 102, u"01", u"12", 0, u"二 级 分 类 账", 1, 0, u"2007 年 01 月至 12 月", u""},
        {u"5502-3-1", 0, 102, u"01", u"12", 0, u"三 级 分 类 账", 0, 1, u"2007 年 01 月至 12 月", u""},
        {u"10*", 0, 102, u"01", u"12", 0, u"总 分 类 账", 1, 0, u"2007 年 01 月至 12 月", u""},
        {u"1211", 0, 102, u"01", u"12", 1, u"会 计 账 页", 0, 1, u"2007 年 01 月至 12 月", u"吨"},
        {u"1002-1", 0, 102, u"01", u"12", 2, u"会 计 账 页", 0, 1, u"2007 年 01 月至 12 月", u"美元"},
        {u"1501", 0, 102, u"01", u"12", 9, u"总 分 类 账", 0, 1, u"2007 年 01 月至 12 月", u""},
        {u"X01", 0, 122, u"01", u"12", 0, u"会 计 账 页", 0, 1, u"2007 年 01 月至 12 月", u""},
    };
    for (const auto& c : cases) {
        const QString code = QString::fromUtf16(c.code);
        SCOPED_TRACE(code.toStdString() + " wish " + std::to_string(c.wish));
        auto doc = openBook(code, QString::fromUtf16(c.start), QString::fromUtf16(c.end), c.wish, 1, c.flag);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->m_nLayout, c.layout);
        EXPECT_EQ(doc->m_template.nForm, c.layout);
        EXPECT_EQ(doc->m_strBookTitle, QString::fromUtf16(c.title));
        EXPECT_EQ(doc->m_template.sFna, QString::fromUtf16(c.title));
        EXPECT_EQ(doc->m_nSeveral, c.several);
        EXPECT_EQ(doc->m_nDetail, c.detail);
        EXPECT_EQ(doc->m_strPeriod, QString::fromUtf16(c.period));
        EXPECT_EQ(doc->m_strAux, QString::fromUtf16(c.aux));
    }
    // The level is the number of parts between hyphens. Thirteen parts still get a numeral, while
    // fourteen fall back to the general title.
    EXPECT_EQ(books::BookTitle(false, 0, u"1-2-3-4-5-6-7-8-9-10-11-12-13"_s), u"十三 级 分 类 账"_s);
    EXPECT_EQ(books::BookTitle(false, 0, u"1-2-3-4-5-6-7-8-9-10-11-12-13-14"_s), u"明 细 账"_s);
}

// Opening succeeds only with exactly three parameters: start month, end month and code. The result
// comes back as a plain bool, so a caller can test it without user input.
TEST_F(BookWindowTest, OpeningParametersAreCheckedWithoutADialog)
{
    // In order: too few values, month 00, month 13, a start after the end, an empty code, and one
    // value too many.
    const QList<QStringList> refused = {{u"01"_s, u"12"_s},
                                        {u"00"_s, u"12"_s, u"1001"_s},
                                        {u"01"_s, u"13"_s, u"1001"_s},
                                        {u"05"_s, u"04"_s, u"1001"_s},
                                        {u"01"_s, u"12"_s, QString()},
                                        {u"01"_s, u"12"_s, u"1001"_s, u"x"_s}};
    for (const QStringList& params : refused) {
        // A new document for each list keeps values of an earlier attempt from influencing the
        // next one.
        CZwSanLDoc doc;
        doc.m_nFlag = 102;
        doc.InitDocument();
        EXPECT_FALSE(doc.OpenWithParams(params)) << params.join(u',').toStdString();
    }
    CZwSanLDoc doc;
    doc.m_nFlag = 102;
    doc.InitDocument();
    // Equal months are the boundary of the order check and are accepted, while 05 to 04 above is
    // refused.
    ASSERT_TRUE(doc.OpenWithParams({u"03"_s, u"03"_s, u"1001"_s}));
    EXPECT_EQ(doc.m_strStart + doc.m_strEnd + doc.m_strCode, u"03031001"_s);
    // A condition list of another length is reset to the defaults; the opening leaves it alone.
    EXPECT_EQ(doc.Conditions(), (QStringList{u"01"_s, u"12"_s, u""_s, u"0"_s, u"1"_s, u"0"_s, u"1"_s,
                                             u"0"_s, u"1"_s}));
}

// Compares a whole ledger as text, so a missing, extra or misplaced row fails as surely as a wrong
// amount.
TEST_F(BookWindowTest, AmountBookRowsWithSidesTotalsAndTheYearEndLine)
{
    // The balance runs 1000 + 200 + 300 - 150 + 50 = 1400. Month 03 has one line and gets just the
    // year-to-date row, 200 + 300 = 500; month 04 has two and gets a month total of 50 and 150
    // before it. Year-to-date rows leave side and balance empty.
    const QStringList expected = {
        u"01|01||年初余额|||借|1000"_s,
        u"02|15|A001|收回欠款|200||借|1200"_s,
        u"03|05|A001|收款|300||借|1500"_s,
        u"03|31||  本 年 累 计|500|||"_s,
        u"04|02|A001|付办公费||150|借|1350"_s,
        u"04|20|A002|退回差旅|50||借|1400"_s,
        u"04|30||  本 月 合 计|50|150|借|1400"_s,
        u"04|30||  本 年 累 计|550|150||"_s,
    };
    auto doc = openBook(u"1001"_s);
    ASSERT_TRUE(doc);
    EXPECT_EQ(allRows(*doc, kAmountCells).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    // Row 0 is the opening balance, so the first voucher line is row 1. The full date is available
    // although the year column is hidden.
    EXPECT_EQ(doc->RowDate(1), u"20070215"_s);
    EXPECT_EQ(doc->RowCer(1), u"A001"_s);
    EXPECT_EQ(doc->RowCer(6), QString());
    // The year column and the operator are hidden by default.
    EXPECT_EQ(doc->GetDataColumnIndex(BF_YEAR), -1);
    EXPECT_EQ(doc->GetDataColumnIndex(BF_OPERATOR), -1);

    // A zero balance is 平 with an empty amount: 1012 runs 40, 100, then -100 + 60 ... to 0.
    auto even = openBook(u"1012"_s);
    ASSERT_TRUE(even);
    const QStringList rows = allRows(*even, kAmountCells);
    EXPECT_TRUE(rows.contains(u"04|30||  本 月 合 计|60|100|平|"_s)) << rows.join(u'\n').toStdString();

    // The year-end line: once the next year's file exists, or once the year is closed.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        QFile next(dir.file(u"2008.rwd"_s));
        // An empty file is enough, as its existence is what counts. The second pass removes it
        // first, so that the closed month 12 alone must bring the line.
        if (way == 0) {
            ASSERT_TRUE(next.open(QIODevice::WriteOnly));
            next.close();
        } else {
            next.remove();
            exec(u"Update SYSTAB Set MM=12"_s);
        }
        // The book is opened anew in each pass, after the condition has been set up, because the
        // earlier document already holds its rows.
        auto carried = openBook(u"1001"_s);
        ASSERT_TRUE(carried);
        // The line is appended after the unchanged rows and carries neither amounts nor a side.
        EXPECT_EQ(allRows(*carried, kAmountCells).join(u'\n').toStdString(),
                  (expected + QStringList{u"12|31||  结 转 下 年||||"_s}).join(u'\n').toStdString());
        // An account that ends the year even gets none.
        auto closed = openBook(u"1012"_s);
        EXPECT_FALSE(allRows(*closed, kAmountCells).last().contains(u"结 转 下 年"_s));
    }
}

// Loads the same accounts twice, once directly through the row class and once through the
// document, and compares them row by row. This catches figures lost or shifted on the way into the
// grid.
TEST_F(BookWindowTest, EveryBookShowsTheEnginesFiguresToTheCent)
{
    // Besides single accounts the codes include a wildcard and a list separated by a semicolon,
    // which both loaders must read alike.
    for (const char16_t* code : {u"1001", u"1009", u"1012", u"2121", u"5502", u"5502-1", u"10*", u"1001;5502"}) {
        // The mode is given explicitly, since 0 would let the document choose. Mode 1 is matched
        // with LoadAmountBook and mode 2 with LoadMonthlyBook.
        for (int mode : {1, 2}) {
            const QString c = QString::fromUtf16(code);
            SCOPED_TRACE(c.toStdString() + " mode " + std::to_string(mode));
            CZwBookRowArray engine;
            const CZwBookRow query(u"P0"_s);
            if (mode == 1)
                query.LoadAmountBook(0, 1, c, u"01"_s, u"12"_s, engine, db);
            else
                query.LoadMonthlyBook(0, 1, c, u"01"_s, u"12"_s, engine, db);
            auto doc = openBook(c, u"01"_s, u"12"_s, 0, 1, 102, mode);
            ASSERT_TRUE(doc);
            // This has to stop the test on a mismatch, because the loop below uses one index for
            // both row sets.
            ASSERT_EQ(doc->GetRowCount(), engine.size());
            const auto value = [&](int r, int code) {
                // An empty cell converts to 0, so a blank amount agrees with a zero in the
                // engine's row.
                return doc->GetCell(r, doc->GetDataColumnIndex(code)).toDouble();
            };
            for (int r = 0; r < engine.size(); ++r) {
                // Half a cent of tolerance absorbs the rounding of the shown text.
                EXPECT_NEAR(value(r, BF_DEBIT), engine[r].m_dDebit, 0.005) << r;
                EXPECT_NEAR(value(r, BF_CREDIT), engine[r].m_dCredit, 0.005) << r;
                // The grid shows the balance without its sign, as the side column tells the
                // direction; hence the absolute value. Rows that IsClosingLine recognises by
                // voucher number and summary are left out of the balance comparison.
                if (!books::IsClosingLine(engine[r].m_strCer, engine[r].m_strMry)) {
                    EXPECT_NEAR(value(r, BF_BALANCE), std::fabs(engine[r].m_dBalance), 0.005) << r;
                }
            }
        }
    }
}

// Checks that prices are worked out from amount and quantity, and that the quantity and currency
// layouts put their own words into the same places of the form.
TEST_F(BookWindowTest, QuantityBookWithPricesAndTheForeignCurrencyHeads)
{
    auto doc = openBook(u"1211"_s);
    ASSERT_TRUE(doc);
    const std::initializer_list<int> codes = {BF_SUMMARY,     BF_DEBIT_QTY,   BF_DEBIT_PRICE,   BF_DEBIT,
                                              BF_CREDIT_QTY,  BF_CREDIT_PRICE, BF_CREDIT,       BF_SIDE,
                                              BF_BALANCE_QTY, BF_BALANCE_PRICE, BF_BALANCE};
    const QStringList rows = allRows(*doc, codes);
    // 250 over 5 gives the debit price 50, and 750 over 15 the balance price 50. The credit cells
    // stay empty.
    EXPECT_TRUE(rows.contains(u"购料|5|50|250||||借|15|50|750"_s)) << rows.join(u'\n').toStdString();
    // No quantity: no price; 780 over 15 and 580 over 11 to four places.
    EXPECT_TRUE(rows.contains(u"运杂费|||30||||借|15|52|780"_s));
    // The issue takes 4 at 50, leaving 15 - 4 = 11 and 780 - 200 = 580; 580 / 11 is rounded to
    // 52.7273.
    EXPECT_TRUE(rows.contains(u"领料||||4|50|200|借|11|52.7273|580"_s));
    // The text before the first slash is the heading compared here; the rest of the formula is
    // left aside.
    EXPECT_EQ(doc->m_template.m_formulas[doc->GetColumnIndex(BF_DEBIT_QTY)].sFormula.section(u'/', 0, 0),
              u"数  量"_s);

    // The head fields of the layout.
    const auto noteWords = [](const CZwSanLDoc& d) {
        QStringList out;
        for (const CFormHeadNote& n : d.m_template.m_headNotes)
            out << n.sNote + u'=' + n.sWords;
        return out;
    };
    EXPECT_TRUE(noteWords(*doc).contains(u"辅助核算类型名=数量单位："_s));
    auto foreign = openBook(u"1002-1"_s);
    ASSERT_TRUE(foreign);
    EXPECT_TRUE(noteWords(*foreign).contains(u"辅助核算类型名=币    种："_s));
    // The foreign currency book uses the price column for the exchange rate, so the heading
    // changes while the field code stays the same.
    EXPECT_EQ(foreign->m_template.m_formulas[foreign->GetColumnIndex(BF_DEBIT_PRICE)].sFormula.section(u'/', 0, 0),
              u"汇  率"_s);
    EXPECT_FALSE(noteWords(*openBook(u"1001"_s)).contains(u"辅助核算类型名=数量单位："_s));
    // The view answers head fields by name from the document. The account name is the full path,
    // parent first, not just the last part.
    auto view = makeView(*foreign);
    EXPECT_EQ(view->GetHeadFieldText(u"辅助核算"_s), u"美元"_s);
    EXPECT_EQ(view->GetHeadFieldText(u"账户名称"_s), u"银行存款/美元户"_s);
    EXPECT_EQ(view->GetHeadFieldText(u"账户代码"_s), u"1002-1"_s);
    EXPECT_EQ(view->GetHeadFieldText(u"日期"_s), u"2007 年 01 月至 12 月"_s);
}

// Opens 5502 with one column per lower account, with empty columns hidden and then shown. The
// header blocks must move along with the number of columns, or their captions would cover the
// wrong ones.
TEST_F(BookWindowTest, MultiColumnBookDropsEmptyColumnsAndItsHeaderBlocksCloseUp)
{
    // This account gets no postings, so it is the column that hiding must drop.
    subject(u"5502-4"_s, u"其他费用"_s);
    for (int hide : {1, 0}) {
        SCOPED_TRACE(hide);
        auto doc = openBook(u"5502"_s, u"01"_s, u"12"_s, 1, hide);
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->m_nLayout, 9);
        // Debit columns come first, so the added account lands before 差旅费, the single credit
        // column, and not at the end.
        const QStringList names = hide ? QStringList{u"办公费"_s, u"招待费"_s, u"差旅费"_s}
                                       : QStringList{u"办公费"_s, u"招待费"_s, u"其他费用"_s, u"差旅费"_s};
        EXPECT_EQ(doc->m_colNames, names);
        EXPECT_EQ(doc->m_nDebitColumns, hide ? 2 : 3);
        const int n = int(names.size());
        // Month, day, voucher number, summary, the columns, side and balance.
        ASSERT_EQ(doc->GetDataColumnCount(), 4 + n + 2);
        const int summary = doc->GetDataColumnIndex(BF_SUMMARY);
        EXPECT_EQ(summary, 3);
        int voucherRow = -1;
        // The row is looked up by its summary, so the check does not depend on how many opening or
        // total rows precede it.
        for (int r = 0; r < doc->GetRowCount(); ++r)
            if (doc->GetCell(r, summary) == u"付办公费")
                voucherRow = r;
        ASSERT_GE(voucherRow, 0);
        // The columns split one voucher line: 100 and 50 make up the 150 that the same voucher
        // credits to 1001.
        EXPECT_EQ(doc->GetCell(voucherRow, summary + 1), u"100"_s);
        EXPECT_EQ(doc->GetCell(voucherRow, summary + 2), u"50"_s);

        QStringList blocks;
        // Each block is written as first column-last column:first row-last row and its words,
        // counted from 1.
        for (const CFormTopWord& w : doc->m_template.m_topWords)
            blocks << u"%1-%2:%3-%4 %5"_s.arg(w.nCol1).arg(w.nCol2).arg(w.nRow1).arg(w.nRow2).arg(w.sWords);
        // The last amount column. With three names it is 7: debit spans 5-6, credit is 7 and the
        // balance 8-9. With four names it is 8: debit spans 5-7, credit is 8 and the balance 9-10.
        const int last = 4 + n;
        EXPECT_TRUE(blocks.contains(u"%1-%2:1-3 余  额"_s.arg(last + 1).arg(last + 2))) << blocks.join(u'\n').toStdString();
        EXPECT_TRUE(blocks.contains(u"5-%1:1-1 借     方"_s.arg(4 + doc->m_nDebitColumns)));
        EXPECT_TRUE(blocks.contains(u"%1-%1:1-1 贷     方"_s.arg(last)));
        // An account's name sits in rows 2 to 3, below the side caption in row 1.
        EXPECT_TRUE(blocks.contains(u"5-5:2-3 办公费"_s));
        EXPECT_TRUE(blocks.contains(u"1-2:1-1 2007年"_s));
    }
}

// A backslash marks the line break in a column heading. Whether a name is broken depends on the
// rows available as well as on its length: the same six characters break with three rows and stay
// whole with two.
TEST(BookTextTest, HeaderNamesBreakOnWholeCharacters)
{
    const struct {
        const char16_t* name;
        int rows;
        const char16_t* shown;
    } cases[] = {
        {u"管理费用", 3, u"管理费用"},
        {u"管理费用明细", 3, u"管理费\\用明细"},
        {u"管理费用明细", 2, u"管理费用明细"},
        {u"AB办公用品费", 3, u"AB办\\公用品费"},
        // The high bytes among the first half end inside "理": the cut goes back before it.
        {u"A管理费用费", 3, u"A管\\理费用费"},
        {u"ABCDEFGHIJK", 3, u"ABCDEFGHIJK"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(books::SplitHeaderName(QString::fromUtf16(c.name), c.rows), QString::fromUtf16(c.shown));
}

// Stands in for the voucher window: records what the book hands it and opens nothing.
QStringList g_voucherParams;
class VoucherProbeDoc : public CVkDoc {
public:
    bool OpenWithParams(QStringList params) override
    {
        // The list is stored before the refusal, so it can still be read after the command has
        // returned.
        g_voucherParams = params;
        return false;
    }
    bool QueryBeforeLoad(bool) override { return false; }
};

// Drives the view through its command entry point. Given a CCmdUI, OnCmdMsg only reports the state
// of a command; given nullptr, it carries the command out.
TEST_F(BookWindowTest, CommandsOfTheBookView)
{
    // The program's voucher window is the split-accounting module's, by its own class name.
    RegisterDocClass<VoucherProbeDoc>(u"CVkzwpzDoc"_s);
    // With both names registered, the probe is created whichever of them the command asks for.
    RegisterDocClass<VoucherProbeDoc>(u"CCkDoc"_s);
    auto doc = openBook(u"1001"_s);
    ASSERT_TRUE(doc);
    auto view = makeView(*doc);
    app.GetYearFile().m_strOperatorNo = u"201"_s;
    // The voucher command depends on these rights as well as on the current row; both conditions
    // are tested separately below.
    app.GetYearFile().m_strRights = u"0114"_s;

    // 查凭证: a detail row of month 03 hands "03_A001"; a total row has no voucher.
    view->SetCurrentCell(2, 0, 0, u"TEXT"_s);
    CCmdUI ui(ID_BOOK_OPEN_VOUCHER);
    view->OnCmdMsg(ID_BOOK_OPEN_VOUCHER, &ui);
    EXPECT_TRUE(ui.m_bEnabled);
    // Emptied first, so that the list compared below can come only from this command.
    g_voucherParams.clear();
    EXPECT_TRUE(view->OnCmdMsg(ID_BOOK_OPEN_VOUCHER, nullptr));
    EXPECT_EQ(g_voucherParams, QStringList{u"03_A001"_s});
    // Row 3 is the year-to-date row of month 03, which has no voucher number to hand over.
    view->SetCurrentCell(3, 0, 0, u"TEXT"_s);
    EXPECT_FALSE(view->IsCommandAllowed(ID_BOOK_OPEN_VOUCHER, nullptr));
    // Back on a permitted row, so that the refusal below can come only from the emptied rights.
    view->SetCurrentCell(2, 0, 0, u"TEXT"_s);
    app.GetYearFile().m_strRights.clear();
    EXPECT_FALSE(view->IsCommandAllowed(ID_BOOK_OPEN_VOUCHER, nullptr));
    // The registrations do not belong to the view or document, so the voucher classes are
    // registered again once the probe has done its work.
    RegisterVoucherClasses();

    // Output modes: the current one is disabled; a change rebuilds and is kept in the list.
    EXPECT_FALSE(view->IsCommandAllowed(ID_BOOK_MODE_AUTO, nullptr));
    EXPECT_TRUE(view->IsCommandAllowed(ID_BOOK_MODE_SUMMARY, nullptr));
    view->OnCmdMsg(ID_BOOK_MODE_SUMMARY, nullptr);
    EXPECT_EQ(doc->m_nDetail, 0);
    // Positions 3 and 4 change from the defaults 0 and 1 to 2 and 0.
    EXPECT_EQ(doc->Conditions().mid(3, 2), (QStringList{u"2"_s, u"0"_s}));
    EXPECT_TRUE(allRows(*doc, {BF_SUMMARY}).contains(u"本 月 合 计"_s));
    EXPECT_FALSE(allRows(*doc, {BF_SUMMARY}).contains(u"收款"_s));
    // The view must take over the new row count after the rebuild, or it would go on showing the
    // old rows.
    EXPECT_EQ(view->GetTextRowCount(), doc->GetRowCount());

    // The first record option takes the unposted voucher in; the check mark follows it.
    view->OnCmdMsg(ID_BOOK_MODE_DETAIL, nullptr);
    view->OnCmdMsg(ID_BOOK_OPTION_FIRST, nullptr);
    CCmdUI check(ID_BOOK_OPTION_FIRST);
    // This call only asks for the state; without the CCmdUI it would switch the option off again.
    view->OnCmdMsg(ID_BOOK_OPTION_FIRST, &check);
    EXPECT_EQ(check.m_nCheck, 1);
    EXPECT_TRUE(allRows(*doc, {BF_SUMMARY}).contains(u"未审"_s));
    EXPECT_FALSE(view->IsCommandAllowed(ID_BOOK_OPTION_SECOND, nullptr));

    // The context menu of a double-entry book.
    QStringList texts;
    // Hidden entries and separators are skipped, so the positions compared below are those the
    // user sees.
    for (QAction* a : view->PrepareContextMenu()->actions())
        if (a->isVisible() && !a->isSeparator())
            texts << a->text();
    const int voucher = int(texts.indexOf(u"查凭证"_s));
    EXPECT_EQ(texts.mid(voucher - 3, 5), (QStringList{u"自动选择输出方式"_s, u"输出明细记录"_s,
                                                      u"输出汇总记录"_s, u"查凭证"_s, u"包含未核凭证"_s}));
    EXPECT_FALSE(texts.contains(u"含本账户账簿记录"_s));
    EXPECT_LT(texts.indexOf(u"刷新"_s), texts.indexOf(u"全选(&L)\tCtrl+A"_s));
    // indexOf gives -1 for a missing text, which would satisfy the order check above; this line
    // rules that out.
    EXPECT_GE(texts.indexOf(u"刷新"_s), 0);
}

// The counterpart of the menu test above: a book under flag 122 has no voucher column and no
// voucher command, but both record options are available.
TEST_F(BookWindowTest, SingleEntryBookOffersBothRecordOptionsAndNoVoucher)
{
    subject(u"X01"_s, u"单式现金"_s, u"0"_s, QString(), 0, 0, u"XM"_s);
    // Two records on one account, with amounts 10 and 20 and different summaries, so that each
    // list shows at once which of them was let in.
    line(u"20070301"_s, u"0"_s, 1, u"本账"_s, u"X01"_s, 1, 10, 0, u"0"_s, u"102"_s, u"PX"_s);
    line(u"20070302"_s, u"1"_s, 2, u"对方"_s, u"X01"_s, 1, 20, 0, u"0"_s, u"102"_s, u"PX"_s);
    auto doc = openBook(u"X01"_s, u"01"_s, u"12"_s, 0, 1, 122);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetDataColumnIndex(BF_CER), -1);
    // With the options untouched, only the own book's record appears.
    EXPECT_EQ(allRows(*doc, {BF_SUMMARY, BF_DEBIT}), QStringList{u"本账|10"_s});
    auto view = makeView(*doc);
    view->OnCmdMsg(ID_BOOK_OPTION_FIRST, nullptr);  // the counterpart's records too
    view->OnCmdMsg(ID_BOOK_OPTION_SECOND, nullptr); // without the own book's
    // The options work independently: the first adds the record of 20, and the second then takes
    // away the one of 10.
    EXPECT_EQ(allRows(*doc, {BF_SUMMARY, BF_DEBIT}), QStringList{u"对方|20"_s});
    QStringList texts;
    for (QAction* a : view->PrepareContextMenu()->actions())
        if (a->isVisible() && !a->isSeparator())
            texts << a->text();
    EXPECT_FALSE(texts.contains(u"查凭证"_s));
    EXPECT_TRUE(texts.contains(u"含本账户账簿记录"_s));
    EXPECT_TRUE(texts.contains(u"含对方账户账簿记录"_s));
}

} // namespace
