// The balance and turnover table: its condition dialog, rows, tree walk, page sums and zwtool.
#include "BookWindowSupport.h"
#include "support/ToolPaths.h"

#include "books/ZwFaShengEDlg.h"
#include "books/ZwFaShengEDoc.h"
#include "data/NumberText.h"
#include "ledger/ZwSubt.h"
#include "platform/Prompt.h"

#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>

namespace {

class BalanceTableTest : public BookWindowTest {
protected:
    // InitDocument sets the condition fields from the stored conditions, so the test's own values
    // are assigned after it. The layout number is then worked out from those values before
    // BuildGrid makes the columns, and OnOpenFrame comes last.
    std::unique_ptr<CZwFaShengEDoc> openTable(const QString& code, const QString& start, const QString& end,
                                              int withTurnover = 1, const QString& level = u"1"_s, int flag = 106)
    {
        auto doc = std::make_unique<CZwFaShengEDoc>();
        doc->m_nFlag = flag;
        doc->m_nModule = flag == 126 ? 2 : 1;
        doc->InitDocument();
        doc->m_strCode = code;
        doc->m_strStart = start;
        doc->m_strEnd = end;
        doc->m_strLevel = level;
        doc->m_nWithTurnover = withTurnover;
        doc->m_nLayout = doc->LayoutNumber();
        doc->BuildGrid();
        doc->OnOpenFrame();
        return doc;
    }
    // Gives one text per row with the cells joined by a bar. A column that the layout lacks reads
    // "-", which keeps it apart from a column that is there but blank.
    static QStringList tableRows(const CZwFaShengEDoc& doc, std::initializer_list<int> codes)
    {
        QStringList out;
        for (int r = 0; r < doc.GetRowCount(); ++r) {
            QStringList cells;
            for (int code : codes) {
                const int c = doc.GetDataColumnIndex(code);
                cells << (c < 0 ? u"-"_s : doc.GetCell(r, c));
            }
            out << cells.join(u'|');
        }
        return out;
    }
};

// Each refused case breaks one rule and must bring exactly one message, with the focus on the
// field to correct. Fields 1072 to 1074 take the start year, month and day, 1075 to 1077 the end
// date, and 1080 the code.
TEST_F(BalanceTableTest, ConditionDialogChecksInOrder)
{
    // With balanceOnly the empty start is accepted and comes back equal to the end date. 31
    // February puts the focus on the end day, 1075 + 2 = 1077. 1001 is refused because it has no
    // accounts below it, while 5502 has some and passes.
    const struct {
        int balanceOnly;
        const char* start;  // year month day, blank-separated; "-" leaves the fields empty
        const char* end;
        const char16_t* code;
        const char16_t* message;
        int focus;
        const char* startOut;
        const char* endOut;
    } cases[] = {
        {1, "- - -", "2007 06 30", u"", u"", 0, "20070630", "20070630"},
        {0, "2007 06 01", "2007 02 31", u"", u"终止日不合理，请重输！", 1077, "", ""},
        {0, "1989 06 01", "2007 06 30", u"", u"起始年度不合理，请重输！", 1072, "", ""},
        {0, "2007 13 01", "2007 06 30", u"", u"起始月份不合理，请重输！", 1073, "", ""},
        {0, "2007 06 20", "2007 06 19", u"", u"起始时间大于终止时间，请重输！", 1072, "", ""},
        {0, "2007 12 01", "2008 01 05", u"", u"输入时间已不在当前会计年度内，请重输！", 1072, "", ""},
        {0, "2007 01 01", "2007 06 30", u"1001", u"科目“1001”不存在或没有子科目，请重输！", 1080, "", ""},
        {0, "2007 01 01", "2007 06 30", u"5502", u"", 0, "20070101", "20070630"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.end);
        CZwFaShengEDlg dialog(1, db, u"20070101"_s, u"20070131"_s, QString(), u"1"_s, 0, 1, 0, 0, c.balanceOnly);
        VkModalScript script;
        PromptScript prompts;
        int focus = 0;
        // This step runs inside DoModal, once the dialog is up, so what it finds has to be carried
        // out through the captured focus variable.
        script.then([&](CVkDlg& d) {
            const QStringList start = QString::fromLatin1(c.start).split(u' ');
            const QStringList end = QString::fromLatin1(c.end).split(u' ');
            for (int k = 0; k < 3; ++k) {
                d.GetDlgItemAs<QLineEdit>(1072 + k)->setText(start[k] == u"-" ? QString() : start[k]);
                d.GetDlgItemAs<QLineEdit>(1075 + k)->setText(end[k]);
            }
            d.GetDlgItemAs<QLineEdit>(1080)->setText(QString::fromUtf16(c.code));
            d.SendCommand(1);
            // A refused dialog stays open, and only then is there a focus to read. The controls
            // carry their number as object name; -1 stands for no focused widget and matches no
            // case.
            if (d.isVisible()) {
                QWidget* w = d.focusWidget();
                focus = w ? w->objectName().toInt() : -1;
            }
        });
        const int result = dialog.DoModal();
        const QString message = QString::fromUtf16(c.message);
        if (message.isEmpty()) {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
            EXPECT_EQ(dialog.m_strStartDate.toStdString(), c.startOut);
            EXPECT_EQ(dialog.m_strEndDate.toStdString(), c.endOut);
        } else {
            EXPECT_NE(result, IDOK);
            // Comparing the whole list of messages shows that checking stops at the first rule
            // broken.
            EXPECT_EQ(prompts.messages(), QStringList{message});
            EXPECT_EQ(focus, c.focus);
        }
    }
    // A year without accounts of the kind: said and cancelled at once.
    CZwFaShengEDlg single(0, db, u"20070101"_s, u"20070131"_s, QString(), u"1"_s, 0, 1, 0, 0, 0);
    VkModalScript script;
    script.ok();
    PromptScript prompts;
    EXPECT_EQ(single.DoModal(), IDCANCEL);
    EXPECT_EQ(prompts.messages(), QStringList{u"本年度尚未建立会计科目"_s});
}

TEST_F(BalanceTableTest, RowsWithSidesSignedCellsAndPrices)
{
    // The accounts are added before the vouchers that post to them. 1406 and 1407 carry a unit and
    // so keep quantities, while 2201 has amounts only.
    subject(u"2201"_s, u"应付票据"_s);
    subject(u"1406"_s, u"发出商品"_s, u"1"_s, u"件"_s);
    subject(u"1407"_s, u"在途"_s, u"1"_s, u"件"_s);
    voucher(u"20070612"_s, u"C001"_s, u"开票"_s, {{u"2201"_s, -1, 1200.5}, {u"1001"_s, 1, 1200.5}});
    // Both lines have an amount of 0, so only their quantities can give these rows a balance.
    voucher(u"20070613"_s, u"C002"_s, u"退货"_s, {{u"1406"_s, -1, 0, 3}, {u"1407"_s, 1, 0, 0.000005}});
    auto doc = openTable(QString(), u"20070601"_s, u"20070630"_s);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->m_nMixed, 1);
    EXPECT_EQ(doc->m_nLayout, 5);
    // Finds a row by its code, so the checks do not depend on where the new accounts are sorted
    // in. The result is -1 when the code is not listed.
    const auto rowOf = [&](const QString& code) {
        for (int r = 0; r < doc->GetRowCount(); ++r)
            if (doc->GetCell(r, doc->GetDataColumnIndex(BT_CODE)) == code)
                return r;
        return -1;
    };
    const int notes = rowOf(u"2201"_s);
    ASSERT_GE(notes, 0);
    // The visible balance is unsigned, with its direction in the side column. The extra cell of
    // the same row keeps the sign and two decimals, for calculations.
    EXPECT_EQ(tableRows(*doc, {BT_CODE, BT_CLOSE_SIDE, BT_CLOSE})[notes].toStdString(), "2201|贷|1200.5");
    EXPECT_EQ(doc->Extra(notes, BX_CLOSE), u"-1200.50"_s);
    EXPECT_EQ(doc->Extra(notes, BX_NAME), u"应付票据"_s);  // no name column with turnover
    const int goods = rowOf(u"1406"_s);
    // With no amount to go by, the side 贷 comes from the quantity of -3, and the amount cell stays
    // blank instead of showing a zero.
    EXPECT_EQ(tableRows(*doc, {BT_CLOSE_SIDE, BT_CLOSE_QTY, BT_CLOSE})[goods].toStdString(), "贷|3.00|");
    EXPECT_EQ(doc->Extra(goods, BX_CLOSE_QTY), u"-3.0000"_s);
    const int transit = rowOf(u"1407"_s);
    // 0.000005 pieces are too few to show, so the quantity is blank, and no price is worked out
    // from it either.
    EXPECT_EQ(tableRows(*doc, {BT_DEBIT_QTY, BT_DEBIT_PRICE, BT_CLOSE_PRICE})[transit].toStdString(), "||");
    // Opening = closing + credit - debit; the cash row over June.
    const int cash = rowOf(u"1001"_s);
    // Worked through: closing 2600.5 plus credit 0 minus debit 1200.5 gives the opening 1400.
    EXPECT_EQ(tableRows(*doc, {BT_OPEN_SIDE, BT_OPEN, BT_DEBIT, BT_CREDIT, BT_CLOSE_SIDE, BT_CLOSE})[cash].toStdString(),
              "借|1400|1200.5||借|2600.5");

    // The balance table at one date: code, name, closing side and balance (and the
    // quantity columns, since a listed account keeps quantities).
    auto balance = openTable(QString(), u"20070630"_s, u"20070630"_s, 0);
    EXPECT_EQ(balance->m_nLayout, 4);
    // Code, name, side and balance make four columns, and the quantity columns bring the count to
    // six.
    EXPECT_EQ(balance->GetDataColumnCount(), 6);
    EXPECT_GE(balance->GetDataColumnIndex(BT_NAME), 0);
    EXPECT_EQ(balance->GetDataColumnIndex(BT_DEBIT), -1);
}

// Level "0" lists the whole tree below the code, each parent directly before its children and the
// starting account itself left out. 5502-3 therefore shows the same 50 as 5502-3-1, the account
// under it.
TEST_F(BalanceTableTest, TheWholeTreeInOrderWithParentsCarryingChildren)
{
    auto doc = openTable(u"5502"_s, u"20070101"_s, u"20071231"_s, 1, u"0"_s);
    const QStringList rows = tableRows(*doc, {BT_CODE, BT_DEBIT, BT_CREDIT, BT_CLOSE_SIDE, BT_CLOSE});
    EXPECT_EQ(rows.join(u'\n').toStdString(),
              "5502-1|150||借|150\n5502-2||50|贷|50\n5502-3|50||借|50\n5502-3-1|50||借|50");
    // The same figures as the engine's sums.
    CVkDataArray accounts;
    // LoadTree has to yield the same accounts in the same order as the table, because the loop
    // below pairs them purely by index.
    CZwSubt root(1);
    root.Code() = u"5502"_s;
    root.LoadTree(db, accounts);
    CZwBalanceSums sums;
    int mixed = 0;
    // Passing 5502 as the code restricts the reading to the lines of that account and its
    // descendants, which covers the accounts in the list.
    CZwBookRow(u"P0"_s).LoadBalanceSums(0, 1, 0, 0, u"5502"_s, u"20070101"_s, u"20071231"_s, u"P0"_s, db, mixed,
                                        accounts, sums);
    for (int i = 0; i < accounts.GetSize(); ++i)
        EXPECT_NEAR(std::fabs(doc->Extra(i, BX_CLOSE).toDouble()), std::fabs(sums[ZW_SUM_CLOSING_AMOUNT][i]), 0.005);
    // No page-sum line for a tree, one for a level.
    auto view = std::make_unique<CZwFaShengEView>(doc.get());
    view->ResetView();
    view->OnInitialUpdate();
    EXPECT_EQ(view->GetFormFootRowCount(), 0);
    // The command reloads the same document with the direct children only: 5502-3-1 disappears.
    // Adding up a page is then meaningful, as no row is contained in another.
    view->OnCmdMsg(ID_BALANCE_NEXT_LEVEL, nullptr);
    EXPECT_EQ(view->GetFormFootRowCount(), 1);
    EXPECT_EQ(tableRows(*doc, {BT_CODE}), (QStringList{u"5502-1"_s, u"5502-2"_s, u"5502-3"_s}));
}

// Going down replaces the document's code, name and rows in place, and going up must restore the
// former level together with the row the user left from.
TEST_F(BalanceTableTest, WalkingDownAndBackAndThePageSums)
{
    auto doc = openTable(QString(), u"20070101"_s, u"20071231"_s);
    auto view = std::make_unique<CZwFaShengEView>(doc.get());
    view->ResetView();
    view->resize(1000, 700);
    view->OnInitialUpdate();
    const int codeColumn = doc->GetDataColumnIndex(BT_CODE);
    int expense = -1;
    for (int r = 0; r < doc->GetRowCount(); ++r)
        if (doc->GetCell(r, codeColumn) == u"5502")
            expense = r;
    // The row has to be found and must also differ from row 0. Otherwise the check after going up
    // could not tell a restored position from a cursor that simply starts at the top.
    ASSERT_GT(expense, 0);
    EXPECT_FALSE(view->IsCommandAllowed(ID_BALANCE_UP, nullptr));  // the top level
    // Whether going down is allowed depends on the current row, so the cell is set before each
    // question.
    view->SetCurrentCell(0, 0, 0, u"TEXT"_s);
    EXPECT_FALSE(view->IsCommandAllowed(ID_BALANCE_DOWN, nullptr));  // 1001 has none below
    view->SetCurrentCell(expense, 0, 0, u"TEXT"_s);
    ASSERT_TRUE(view->IsCommandAllowed(ID_BALANCE_DOWN, nullptr));
    view->OnCmdMsg(ID_BALANCE_DOWN, nullptr);
    EXPECT_EQ(doc->m_strCode, u"5502"_s);
    EXPECT_EQ(doc->m_strName, u"管理费用"_s);
    EXPECT_EQ(view->GetHeadFieldText(u"账户名称"_s), u"管理费用"_s);
    EXPECT_EQ(tableRows(*doc, {BT_CODE}), (QStringList{u"5502-1"_s, u"5502-2"_s, u"5502-3"_s}));
    // The new level starts at its first row; the position of the old level is remembered elsewhere
    // and checked after going up.
    EXPECT_EQ(view->GetCurrentRow(), 0);
    view->OnCmdMsg(ID_BALANCE_UP, nullptr);
    EXPECT_EQ(doc->m_strCode, QString());
    EXPECT_EQ(view->GetCurrentRow(), expense);
    EXPECT_EQ(doc->GetCell(view->GetCurrentRow(), codeColumn), u"5502"_s);

    // Page sums: amounts only, openings and closings from the signed cells.
    QList<double> sums(doc->GetDataColumnCount(), 0.0);
    for (int r = 0; r < doc->GetRowCount(); ++r)
        view->AddRowToSums(r, sums);
    double debits = 0, closing = 0;
    for (int r = 0; r < doc->GetRowCount(); ++r) {
        debits += doc->GetCell(r, doc->GetDataColumnIndex(BT_DEBIT)).toDouble();
        // The visible closing has lost its sign to the side column, so adding those cells would
        // count credit balances as debits. The extra cell has the signed figure.
        closing += doc->Extra(r, BX_CLOSE).toDouble();
    }
    EXPECT_NEAR(sums[doc->GetDataColumnIndex(BT_DEBIT)], debits, 0.001);
    EXPECT_NEAR(sums[doc->GetDataColumnIndex(BT_CLOSE)], closing, 0.001);
    // The signed closings of the top level add up to every posted line of the year.
    EXPECT_NEAR(closing, number(u"Select Sum(F*MY) From P0 Where MK='4'"_s), 0.001);
}

// The view with the texts of its sum row recorded as drawn.
class SumProbeView : public CZwFaShengEView {
public:
    using CZwFaShengEView::CZwFaShengEView;
    // Notes the text under its column position when the sum row is drawn and then hands the call
    // on unchanged, so the drawing itself is the real one. A later drawing of the same position
    // overwrites the earlier text.
    void DrawFieldText(int row, int position, CVkGridDC& dc, const QString& text, const QString& alignment,
                       const QString& area, int yOffset) override
    {
        if (area == u"FORMFOOT"_s)
            sums[position] = text;
        CZwFaShengEView::DrawFieldText(row, position, dc, text, alignment, area, yOffset);
    }
    // Laid out as the window shows it, so the sum row has its columns.
    void Lay()
    {
        // The size is set before OnInitialUpdate, so that the first layout already sees the full
        // width.
        ResetView();
        resize(1400, 700);
        OnInitialUpdate();
    }
    // Holds only positions that were actually drawn. value() gives an empty text for the others,
    // while contains() tells the two apart.
    QMap<int, QString> sums;
};

TEST_F(BalanceTableTest, TheSumRowKeepsSeparatorsExceptBesideTheSides)
{
    auto doc = openTable(QString(), u"20070101"_s, u"20071231"_s);
    SumProbeView view(doc.get());
    view.Lay();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32);
    // Rendering into an image runs the normal paint code without a window on screen, and that
    // fills view.sums.
    view.viewport()->render(&image);
    double debits = 0;
    for (int r = 0; r < doc->GetRowCount(); ++r)
        debits += StrToDouble(QString(doc->GetCell(r, doc->GetDataColumnIndex(BT_DEBIT))).remove(u','));
    // Below 1000 no separator would be written, and the check for a comma further down would fail
    // for the wrong reason.
    ASSERT_GE(debits, 1000.0) << "the fixture's turnover must need a separator";
    const int debit = doc->GetDataColumnIndex(BT_DEBIT);
    ASSERT_TRUE(view.sums.contains(debit)) << QStringList(view.sums.values()).join(u' ').toStdString();
    EXPECT_EQ(view.sums[debit], FormatNumber(debits, 0, 2, 2).trimmed());
    EXPECT_TRUE(view.sums[debit].contains(u','));
    // The balances beside their side are written without separators.
    for (int code : {BT_OPEN, BT_CLOSE}) {
        const int c = doc->GetDataColumnIndex(code);
        // A balance that nets to zero may leave its cell undrawn, and then there is no text to
        // check.
        if (view.sums.contains(c)) {
            EXPECT_FALSE(view.sums[c].contains(u',')) << code;
        }
    }
}

// The sum row writes its amounts with the decimals of their columns, as the rows above show
// theirs: a whole closing balance of 100 reads "100.00", never "100".
TEST_F(BalanceTableTest, TheSumRowShowsTheAmountsWithTheirColumnsDecimals)
{
    auto doc = openTable(QString(), u"20070101"_s, u"20071231"_s);
    SumProbeView view(doc.get());
    view.Lay();
    const int open = doc->GetDataColumnIndex(BT_OPEN), close = doc->GetDataColumnIndex(BT_CLOSE);
    const int debit = doc->GetDataColumnIndex(BT_DEBIT), credit = doc->GetDataColumnIndex(BT_CREDIT);
    const int closeSide = doc->GetDataColumnIndex(BT_CLOSE_SIDE);
    // These numbers are used as indexes into texts, where the -1 of an absent column would be out
    // of range.
    ASSERT_TRUE(open >= 0 && close >= 0 && debit >= 0 && credit >= 0 && closeSide >= 0);
    // The same sum goes into the four amount columns. For -2500.25 the balances read 贷 and
    // 2500.25, since the side already tells the direction, whereas the turnover has no side and
    // keeps its minus and separators: -2,500.25. A zero writes nothing at all.
    const struct {
        double sum;
        const char16_t *side, *balance, *turnover;
    } cases[] = {
        {0.0, u"", u"", u""},
        {100.0, u"借", u"100.00", u"100.00"},
        {100.5, u"借", u"100.50", u"100.50"},
        {0.07, u"借", u"0.07", u"0.07"},
        {-100.0, u"贷", u"100.00", u"-100.00"},
        {-2500.25, u"贷", u"2500.25", u"-2,500.25"},
        {1234567.8, u"借", u"1234567.80", u"1,234,567.80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sum);
        QStringList texts(doc->GetDataColumnCount());
        for (int column : {open, close, debit, credit})
            texts[column] = QString::number(c.sum, 'f', 2);
        QImage image(view.viewport()->size(), QImage::Format_ARGB32);
        // The painter is declared after its image and so ends before the image is destroyed, as Qt
        // requires.
        QPainter painter(&image);
        CVkGridDC dc;
        dc.painter = &painter;
        // Without this, a text left from the previous case could pass for one drawn now.
        view.sums.clear();
        // Called directly with prepared sums, so the result depends on the writing alone and not
        // on the rows of the fixture.
        view.DrawPageSums(texts, dc);
        EXPECT_EQ(view.sums.value(closeSide), QString::fromUtf16(c.side));
        // The balances beside their side, without separators; the turnover as the rows show it.
        EXPECT_EQ(view.sums.value(close), QString::fromUtf16(c.balance));
        EXPECT_EQ(view.sums.value(open), QString::fromUtf16(c.balance));
        EXPECT_EQ(view.sums.value(debit), QString::fromUtf16(c.turnover));
        // The decimals are read from the column itself, which ties the sum to the format of the
        // rows above it.
        EXPECT_EQ(view.sums.value(debit), FormatNumber(c.sum, 0, doc->GetDataColumn(debit).minDecimals,
                                                       doc->GetDataColumn(debit).maxDecimals).trimmed());
    }
}

// The sum row sums amounts only: rows whose balances net to zero show no side and no quantity,
// whatever 件 one of them holds (the subjects' units differ).
TEST_F(BalanceTableTest, TheSumRowOfABalancedBookShowsNoSideAndNoQuantity)
{
    auto doc = openTable(QString(), u"20070101"_s, u"20071231"_s);
    SumProbeView view(doc.get());
    view.Lay();
    // The loop below needs two rows to offset each other. It writes the extra cells, stored after
    // the visible columns of a row: 500 and -500 give a sum of 0, while the quantities give 100.
    // Its test against BX_OPEN_QTY relies on the quantity extras being numbered after the amount
    // ones.
    ASSERT_GE(doc->GetRowCount(), 2);
    // Two rows balance each other, the first holding 100 件; the others hold nothing.
    for (int r = 0; r < doc->GetRowCount(); ++r)
        for (int extra : {BX_OPEN, BX_CLOSE, BX_OPEN_QTY, BX_CLOSE_QTY})
            doc->m_rows[r][doc->GetDataColumnCount() + extra] =
                r > 1 ? u"0"_s : extra >= BX_OPEN_QTY ? (r == 0 ? u"100"_s : u"0"_s) : (r == 0 ? u"500"_s : u"-500"_s);
    QImage image(view.viewport()->size(), QImage::Format_ARGB32);
    view.viewport()->render(&image);
    // The blanks expected below would also appear if no sum row had been drawn, so one filled
    // column is required first.
    ASSERT_TRUE(view.sums.contains(doc->GetDataColumnIndex(BT_DEBIT))) << "the sum row was drawn";
    for (int code : {BT_OPEN_SIDE, BT_CLOSE_SIDE, BT_OPEN, BT_CLOSE, BT_OPEN_QTY, BT_CLOSE_QTY}) {
        const int c = doc->GetDataColumnIndex(code);
        // A missing column would look up -1, find nothing and pass as blank.
        ASSERT_GE(c, 0) << code;
        EXPECT_EQ(view.sums.value(c), QString()) << code;
    }
}

// A complete set of nine stored conditions is kept and only its dates move to the open year; a set
// of another length is replaced by defaults.
TEST_F(BalanceTableTest, ConditionsAreResetOrMovedToTheOpenYear)
{
    CZwFaShengEDoc doc;
    doc.m_nFlag = 106;
    doc.Conditions() = QStringList{u"20050301"_s, u"20050331"_s, u"5502"_s, u"0"_s, u"1"_s, u"1"_s, u"1"_s, u"1"_s,
                                   u"1"_s};
    doc.InitDocument();
    // Month and day survive and the year alone changes: 20050301 becomes 20070301.
    EXPECT_EQ(doc.m_strStart, u"20070301"_s);
    EXPECT_EQ(doc.m_strEnd, u"20070331"_s);
    EXPECT_EQ(doc.m_strLevel, u"0"_s);
    EXPECT_EQ(doc.m_nWithTurnover, 1);
    CZwFaShengEDoc old;
    old.m_nFlag = 106;
    // Eight entries are one short, so none of the stored "1" values may be taken over as they
    // stand.
    old.Conditions() = QStringList(8, u"1"_s);
    old.InitDocument();
    EXPECT_EQ(old.Conditions().size(), 9);
    // The comparison begins at the third entry, leaving the two dates out. The third is the code
    // and the fourth the level.
    EXPECT_EQ(old.Conditions().mid(2), (QStringList{u""_s, u"1"_s, u"0"_s, u"1"_s, u"0"_s, u"0"_s, u"0"_s}));
    EXPECT_EQ(old.m_strLevel, u"1"_s);
}

// Runs the command-line tool on the fixture's file and compares its output with the rows of
// documents opened on the same data. The database is closed here while the tool runs and opened
// again for the comparison.
TEST_F(BalanceTableTest, ZwtoolPrintsTheTablesAndTheBooksFigures)
{
    db.Close();
    // Waits up to a minute and shows the tool's error output if the exit code is not 0. Empty
    // parts are skipped, so the line end after the last row does not count as a row.
    const auto run = [&](const QStringList& args) {
        QProcess tool;
        tool.start(ZwtoolPath(), args);
        EXPECT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    };
    const QString file = dir.file(u"2007.rwd"_s);
    // The ranges cover the full year, two months inside it, which need an opening balance, and a
    // single day.
    for (const char* range : {"20070101 20071231", "20070301 20070430", "20070401 20070401"}) {
        const QStringList dates = QString::fromLatin1(range).split(u' ');
        const QStringList lines = run({u"balance"_s, file, dates[0], dates[1]});
        db.Open(file);
        auto doc = openTable(QString(), dates[0], dates[1]);
        QStringList expected;
        for (int r = 0; r < doc->GetRowCount(); ++r) {
            const auto cell = [&](int code) { return doc->GetCell(r, doc->GetDataColumnIndex(code)); };
            // Eight fields joined by tabs, in the order the tool prints them. Even the number of
            // decimals has to agree, since texts are compared.
            expected << QStringList{cell(BT_CODE), doc->Extra(r, BX_NAME), cell(BT_OPEN_SIDE), cell(BT_OPEN),
                                    cell(BT_DEBIT), cell(BT_CREDIT), cell(BT_CLOSE_SIDE), cell(BT_CLOSE)}
                            .join(u'\t');
        }
        // The document goes before the database it was loaded from is closed.
        doc.reset();
        db.Close();
        EXPECT_EQ(lines.join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << range;
    }
    // The book's month total and year-to-date rows equal the window's.
    for (const char* query : {"1001 01 12", "1001 03 04", "5502 01 12", "1211 01 12"}) {
        // The three parts are the account code, the first month and the last month.
        const QStringList p = QString::fromLatin1(query).split(u' ');
        const QStringList lines = run({u"book"_s, file, p[0], p[1], p[2]});
        db.Open(file);
        auto doc = openBook(p[0], p[1], p[2], 0, 1, 102, 1);
        // Total rows are recognised by having no voucher number, and their second field is left
        // empty to match the tool's output.
        QStringList totals;
        for (int r = 0; r < doc->GetRowCount(); ++r)
            if (doc->RowCer(r).isEmpty())
                totals << QStringList{doc->RowDate(r), QString(), cells(*doc, r, {BF_SUMMARY}),
                                      cells(*doc, r, {BF_DEBIT}), cells(*doc, r, {BF_CREDIT}), cells(*doc, r, {BF_SIDE}),
                                      cells(*doc, r, {BF_BALANCE})}
                              .join(u'\t');
        doc.reset();
        db.Close();
        QStringList printed;
        // The second field of a printed line is the voucher number, so this keeps the same kind of
        // rows as the loop above.
        for (const QString& line : lines)
            if (line.section(u'\t', 1, 1).isEmpty())
                printed << line;
        // Two empty lists would compare as equal, so at least one total must have been printed.
        EXPECT_FALSE(printed.isEmpty());
        EXPECT_EQ(printed.join(u'\n').toStdString(), totals.join(u'\n').toStdString()) << query;
    }
    // Leaves the database open, as the test found it.
    db.Open(file);
}

} // namespace
