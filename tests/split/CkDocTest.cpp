/*
 * Checks how the document behind a split voucher keeps its attached lines, from loading through
 * editing to closing. A test stores a voucher or fills grid rows, opens a document and picks a
 * line with SelectVoucherLine; that choice decides the side, the shown columns and the attached
 * records the pane calls reach. Pane rows go through GetAttachedIndex to places in m_attached. The
 * flag and text lists share those places, so the lists have to grow, move and shrink together.
 */
#include "CkDocSupport.h"

#include "voucher/ZwCerView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

TEST_F(CkDocTest, AStoredVoucherLoadsItsAttachedLinesWithNamesFlagsAndTexts)
{
    storeVoucher(QStringLiteral("0001"), {{u"领料", "1801", "1300", ""}, {u"领料", "1001", "", "1300"}});
    const struct {
        const char* kno0;
        const char* dw;
        double my, nu;
        int rn;
    } stored[] = {
        // RN decides the order, not the insertion.
        {"10101", "0001", 1234.5, 3, 2},
        {"101", "0009", 65.5, -2, 1},   // a project with sub-projects, an unknown unit, a negative price
        {"1999", "", 0, 0, 3},          // an unknown project
    };
    for (const auto& s : stored) {
        Line line;
        line.kno0 = QString::fromLatin1(s.kno0);
        line.dw = QString::fromLatin1(s.dw);
        line.my = s.my;
        line.nu = s.nu;
        line.mk = QStringLiteral("0");
        line.rn = s.rn;
        addLine(db(), line);
    }
    auto doc = openDoc(QStringLiteral("01_0001"));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->m_attached.size(), 3);
    EXPECT_EQ(doc->m_attached[0].KNOx[0], QStringLiteral("101"));
    EXPECT_EQ(doc->m_attached[1].KNOx[0], QStringLiteral("10101"));
    EXPECT_EQ(doc->m_attached[2].KNOx[0], QStringLiteral("1999"));
    // One character per record, 1 only for a code that is defined and has no children: 101 has
    // sub-projects and 1999 is unknown, so both get 0. A name may still stand beside a 0, as for
    // 101.
    EXPECT_EQ(doc->m_firstFlags, QStringLiteral("010"));
    EXPECT_EQ(doc->m_firstNames, (QStringList{QStringLiteral("项目101"), QStringLiteral("项目10101"), QString()}));
    EXPECT_EQ(doc->m_secondFlags, QStringLiteral("000"));
    EXPECT_EQ(doc->m_unitFlags, QStringLiteral("010"));
    EXPECT_EQ(doc->m_unitNames, (QStringList{QString(), QStringLiteral("甲"), QString()}));
    EXPECT_EQ(doc->m_amountTexts, (QStringList{QStringLiteral("65.5"), QStringLiteral("1234.5"), QString()}));
    EXPECT_EQ(doc->m_quantityTexts, (QStringList{QStringLiteral("-2"), QStringLiteral("3"), QString()}));
    // The price is amount over quantity, 1234.5 / 3 = 411.5. It is left empty when it would be
    // negative (65.5 / -2) or when the quantity is 0 and there is nothing to divide by.
    EXPECT_EQ(doc->m_priceTexts, (QStringList{QString(), QStringLiteral("411.5"), QString()}));

    // Row 0, the debit line of 1801, is the current line and owns the three.
    EXPECT_EQ(doc->m_subject.Code(), QStringLiteral("1801"));
    EXPECT_EQ(doc->m_nSide, 1);
    EXPECT_TRUE(doc->IsSplitLine());
    EXPECT_EQ(doc->GetAttachedCount(), 3);
    EXPECT_EQ(doc->GetAttachedIndex(2), 2);
    EXPECT_EQ(doc->GetAttachedIndex(3), 3);
}

TEST_F(CkDocTest, AVoucherWithoutAttachedLinesLoadsOneBlankRecordThatNoLineOwns)
{
    storeVoucher(QStringLiteral("0002"), {{u"付款", "1801", "50", ""}, {u"付款", "1001", "", "50"}});
    // A line of another voucher.
    Line other;
    other.kno0 = QStringLiteral("10101");
    other.dw = QStringLiteral("0001");
    other.my = 9;
    addLine(db(), other);
    auto doc = openDoc(QStringLiteral("01_0002"));
    ASSERT_TRUE(doc);
    // With nothing to load the list still holds one record. Its F of 0 marks no side, so the count
    // for 1801 stays 0 although the list has an entry.
    ASSERT_EQ(doc->m_attached.size(), 1);
    EXPECT_TRUE(doc->m_attached[0].KNO.isEmpty());
    EXPECT_EQ(doc->m_attached[0].F, 0);
    EXPECT_EQ(doc->GetAttachedCount(), 0);
    // The pane of the split line starts a row of its own.
    doc->ResizeAttached(0);
    // The argument is a change in rows, yet 0 raises the count from 0 to 1, because a split line
    // keeps at least one row. The blank record is not reused, so the list grows to 2.
    EXPECT_EQ(doc->GetAttachedCount(), 1);
    EXPECT_EQ(doc->m_attached.size(), 2);
    EXPECT_EQ(doc->m_firstFlags.size(), 2);

    // A new voucher: one empty grid row and the blank record.
    auto fresh = newDoc();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->GetRowCount(), 1);
    EXPECT_EQ(fresh->m_attached.size(), 1);
    EXPECT_TRUE(fresh->m_subject.Code().isEmpty());
    EXPECT_FALSE(fresh->IsSplitLine());
}

TEST_F(CkDocTest, TheCurrentLineDecidesSideColumnsAndLayoutNumber)
{
    auto doc = newDoc();
    ASSERT_TRUE(doc);
    setRows(*doc, {{u"a", "1801", "100", ""},
                   {u"b", "1802", "", "20"},
                   {u"c", "1805", "", ""},
                   {u"d", "1001", "5", ""},
                   {u"e", "", "", ""}});
    const struct {
        int row;
        // side is 1 for debit, -1 for credit and 0 for a row without an amount.
        int side, first, second, unit, quantity;
        bool split;
        QList<int> columns;
        int layout;  // with the summary column on
    } cases[] = {
        // 1801: category 1 has three leaves, two units.
        {0, 1, 1, 0, 1, 0, true, {CCkDoc::AC_SUMMARY, CCkDoc::AC_FIRST, CCkDoc::AC_UNIT, CCkDoc::AC_AMOUNT}, 17},
        // 1802: category 2 carries quantities.
        {1, -1, 0, 1, 0, 1, true,
         {CCkDoc::AC_SUMMARY, CCkDoc::AC_SECOND, CCkDoc::AC_QUANTITY, CCkDoc::AC_PRICE, CCkDoc::AC_AMOUNT}, 24},
        // 1805: two projects shown, the one project of category 3 not; category 2 carries quantities.
        {2, 0, 1, 0, 1, 1, true,
         {CCkDoc::AC_SUMMARY, CCkDoc::AC_FIRST, CCkDoc::AC_UNIT, CCkDoc::AC_QUANTITY, CCkDoc::AC_PRICE, CCkDoc::AC_AMOUNT},
         25},
        {3, 1, 0, 0, 0, 0, false, {CCkDoc::AC_SUMMARY, CCkDoc::AC_AMOUNT}, 14},
        {4, 0, 0, 0, 0, 0, false, {CCkDoc::AC_SUMMARY, CCkDoc::AC_AMOUNT}, 14},
        {9, 0, 0, 0, 0, 0, false, {CCkDoc::AC_SUMMARY, CCkDoc::AC_AMOUNT}, 14},
    };
    doc->m_bShowSummary = 1;
    // All cases run on one document, so each selection must also clear what the one before it set:
    // row 3 follows 1805 and has to drop its project, unit and quantity columns. Row 9 lies past
    // the last row and behaves like a row without a code.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_EQ(doc->SelectVoucherLine(c.row), 2);
        EXPECT_EQ(doc->m_nSide, c.side);
        EXPECT_EQ(doc->m_bFirstShown, c.first);
        EXPECT_EQ(doc->m_bSecondShown, c.second);
        EXPECT_EQ(doc->m_bUnitShown, c.unit);
        EXPECT_EQ(doc->m_bQuantityUsed, c.quantity);
        EXPECT_EQ(doc->IsSplitLine(), c.split);
        QList<int> kinds;
        for (int column = 0; column < doc->GetAttachedColumnCount(); ++column)
            kinds << doc->GetAttachedColumnKind(column);
        EXPECT_EQ(kinds, c.columns);
        EXPECT_EQ(doc->GetLayoutNumber(), c.layout);
    }
    doc->m_bShowSummary = 0;
    // The loop ended on row 9, so row 2 is picked again. Without the summary its layout number
    // falls from 25 to 21 and each column moves one place left, which puts amount at 4.
    ASSERT_EQ(doc->SelectVoucherLine(2), 2);
    EXPECT_EQ(doc->GetLayoutNumber(), 21);
    EXPECT_EQ(doc->FindAttachedColumn(CCkDoc::AC_FIRST), 0);
    EXPECT_EQ(doc->FindAttachedColumn(CCkDoc::AC_SECOND), -1);
    EXPECT_EQ(doc->FindAttachedColumn(CCkDoc::AC_AMOUNT), 4);
}

TEST_F(CkDocTest, CountSubjectLinesTellsDebitCreditAndEmptyRowsOfACode)
{
    auto doc = newDoc();
    ASSERT_TRUE(doc);
    // 0.000001 is too small to count as an amount, so the first 1801 row is counted as neither.
    // The 1802 row has 4 on both sides and counts once, as debit.
    setRows(*doc, {{u"a", "1801", "0.000001", ""}, {u"b", "1801", "", "3"}, {u"c", "1802", "4", "4"}, {u"d", "1001", "", ""}});
    const struct {
        const char* code;
        int debit, credit, neither;
    } cases[] = {{"1801", 0, 1, 1}, {"1802", 1, 0, 0}, {"1001", 0, 0, 1}, {"9999", 0, 0, 0}};
    for (const auto& c : cases) {
        int debit = -1, credit = -1, neither = -1;
        doc->CountSubjectLines(QString::fromLatin1(c.code), debit, credit, neither);
        EXPECT_EQ((QList<int>{debit, credit, neither}), (QList<int>{c.debit, c.credit, c.neither})) << c.code;
    }
}

TEST_F(CkDocTest, ThePaneEditsOnlyTheCurrentLinesAttachedLines)
{
    auto doc = newDoc();
    ASSERT_TRUE(doc);
    setRows(*doc, {{u"a", "1801", "100", ""}, {u"b", "1805", "", "7"}});
    doc->m_bShowSummary = 1;

    // Lines of 1805 first, so that the current line's lines lie apart in the list.
    ASSERT_EQ(doc->SelectVoucherLine(1), 2);
    // The list now holds the blank record at 0 and the one of 1805 at 1. The three added next for
    // 1801 take 2 to 4, so pane row 0 of that line maps to 2.
    doc->ResizeAttached(1);
    ASSERT_EQ(doc->SelectVoucherLine(0), 2);
    doc->ResizeAttached(3);
    ASSERT_EQ(doc->GetAttachedCount(), 3);
    EXPECT_EQ(doc->GetAttachedIndex(0), 2);

    const int summary = doc->FindAttachedColumn(CCkDoc::AC_SUMMARY);
    const int first = doc->FindAttachedColumn(CCkDoc::AC_FIRST);
    const int unit = doc->FindAttachedColumn(CCkDoc::AC_UNIT);
    const int amount = doc->FindAttachedColumn(CCkDoc::AC_AMOUNT);
    // The cell takes the code without its category digit: 0102 typed for category 1 is stored as
    // 10102, and GetAttachedCell leaves the 1 off again when it hands the text back.
    doc->SetAttachedCell(0, first, QStringLiteral("0102"));
    doc->SetAttachedCell(0, unit, QStringLiteral("0001"));
    doc->SetAttachedCell(0, summary, QStringLiteral("甲工程"));
    doc->SetAttachedCell(0, amount, QStringLiteral("30"));
    doc->SetAttachedCell(1, amount, QStringLiteral("70"));
    doc->SetAttachedCell(2, amount, QStringLiteral("5"));
    const CCkPm& line = doc->m_attached[doc->GetAttachedIndex(0)];
    EXPECT_EQ(line.KNOx[0], QStringLiteral("10102"));
    EXPECT_EQ(line.DW, QStringLiteral("0001"));
    EXPECT_EQ(line.Mry, QStringLiteral("甲工程"));
    EXPECT_DOUBLE_EQ(line.MY, 30.0);
    EXPECT_EQ(line.F, 1);

    const struct {
        int column;
        const char* text;
        const char* type;
        int width, decimals;
    } cells[] = {{summary, "甲工程", "MDBSTRING", 40, 0},
                 {first, "0102", "STRING DIGIT", 6, 0},
                 {unit, "0001", "STRING DIGIT", 4, 0},
                 {amount, "30", "NUMBER", 14, 2}};
    for (const auto& c : cells) {
        QString text, type;
        int width = -1, decimals = -1;
        doc->GetAttachedCell(0, c.column, text, type, width, decimals);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.column;
        EXPECT_EQ(type, QString::fromLatin1(c.type)) << c.column;
        EXPECT_EQ(width, c.width) << c.column;
        EXPECT_EQ(decimals, c.decimals) << c.column;
    }

    // The sum leaves out rows whose shown project or unit is flagged unknown.
    int i0 = doc->GetAttachedIndex(0), i1 = doc->GetAttachedIndex(1), i2 = doc->GetAttachedIndex(2);
    // Rows 1 and 2 got amounts but no codes, so their flags are set by hand. Row 2 has only its
    // project flagged as known, so its 5 is left out: 30 + 70 = 100. Setting its unit flag too
    // brings the sum to 105.
    doc->m_firstFlags[i0] = doc->m_unitFlags[i0] = u'1';
    doc->m_firstFlags[i1] = doc->m_unitFlags[i1] = u'1';
    doc->m_firstFlags[i2] = u'1';
    EXPECT_DOUBLE_EQ(doc->SumAttached(0, 3), 100.0);
    EXPECT_DOUBLE_EQ(doc->SumAttached(1, 2), 70.0);
    doc->m_unitFlags[i2] = u'1';
    EXPECT_DOUBLE_EQ(doc->SumAttached(0, 3), 105.0);

    // Moving rows 0..1 down by one: row 2 goes, an empty row comes in at 0, texts and flags follow.
    doc->MoveAttached(0, 1, 1);
    // The count stays at 3, since a move only shifts contents within the line: 30, 70, 5 becomes
    // empty, 30, 70. The 5 is lost, and moving back up does not return it.
    ASSERT_EQ(doc->GetAttachedCount(), 3);
    EXPECT_DOUBLE_EQ(doc->m_attached[doc->GetAttachedIndex(0)].MY, 0.0);
    EXPECT_EQ(doc->m_amountTexts[doc->GetAttachedIndex(0)], QString());
    EXPECT_EQ(doc->m_amountTexts[doc->GetAttachedIndex(1)], QStringLiteral("30"));
    EXPECT_EQ(doc->m_amountTexts[doc->GetAttachedIndex(2)], QStringLiteral("70"));
    EXPECT_EQ(doc->m_unitFlags[doc->GetAttachedIndex(1)], u'1');
    EXPECT_EQ(doc->m_unitFlags[doc->GetAttachedIndex(0)], u'0');
    // And back up by one: row 0 goes, an empty row at the end.
    doc->MoveAttached(1, 2, -1);
    EXPECT_EQ(doc->m_amountTexts[doc->GetAttachedIndex(0)], QStringLiteral("30"));
    EXPECT_EQ(doc->m_amountTexts[doc->GetAttachedIndex(1)], QStringLiteral("70"));
    EXPECT_EQ(doc->m_amountTexts[doc->GetAttachedIndex(2)], QString());

    // Shrinking removes from the end of the current line only; emptying leaves one row.
    doc->ResizeAttached(-1);
    EXPECT_EQ(doc->GetAttachedCount(), 2);
    doc->ResizeAttached(-5);
    // Taking 5 from 2 stops at one row, and that row is blank: the 30 it held is gone.
    EXPECT_EQ(doc->GetAttachedCount(), 1);
    EXPECT_DOUBLE_EQ(doc->m_attached[doc->GetAttachedIndex(0)].MY, 0.0);
    ASSERT_EQ(doc->SelectVoucherLine(1), 2);
    EXPECT_EQ(doc->GetAttachedCount(), 1);
    EXPECT_EQ(doc->m_attached.size(), doc->m_amountTexts.size());
    EXPECT_EQ(doc->m_attached.size(), doc->m_unitFlags.size());
}

TEST_F(CkDocTest, FindPaneTellsTheVoucherViewFromTheOtherPane)
{
    auto doc = newDoc();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->FindPane(CCkDoc::PANE_VOUCHER), nullptr);
    EXPECT_EQ(doc->FindPane(CCkDoc::PANE_ATTACHED), nullptr);
    QWidget pane;
    CVkzwpzView view(doc.get());
    // The plain widget goes in first, so the voucher view can't be told by its place in the list;
    // its class decides, and a pane of another class counts as the attached one.
    doc->AddView(&pane);
    doc->AddView(&view);
    EXPECT_EQ(doc->FindPane(CCkDoc::PANE_VOUCHER), &view);
    EXPECT_EQ(doc->FindPane(CCkDoc::PANE_ATTACHED), &pane);
    // Both widgets are destroyed before doc at the end of the test, so they are taken off while
    // the document's pointers to them are still valid.
    doc->RemoveView(&view);
    doc->RemoveView(&pane);
}

TEST_F(CkDocTest, TheDisplayOptionsComeFromAndGoBackToOptionTexts12And13)
{
    auto doc = newDoc();
    ASSERT_TRUE(doc);
    // The window's defaults.
    EXPECT_EQ(doc->m_bShowSummary, 1);
    EXPECT_EQ(doc->m_bShowCodes, 1);
    doc->Params()[12] = QStringLiteral("0");
    doc->OnInitDocument();
    EXPECT_EQ(doc->m_bShowSummary, 0);
    EXPECT_EQ(doc->m_bShowCodes, 1);

    // Closing writes the options back for the template's next window.
    doc->m_bShowSummary = 1;
    doc->m_bShowCodes = 0;
    // Ownership leaves the smart pointer here because closing makes the document delete itself;
    // otherwise doc would delete it a second time.
    CCkDoc* closing = doc.release();
    closing->OnCloseDocument();  // without a frame the document deletes itself later
    // mid(12) returns everything from entry 12 on, so this also checks that 13 is the last entry.
    EXPECT_EQ(closing->Params().mid(12), (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
    // No event loop runs in the test, so the posted deletion is carried out by hand; closing must
    // not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
