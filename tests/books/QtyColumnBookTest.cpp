/*
 * Checks the rows of the quantity book and of the multi-column book on a small fixture year
 * against figures written out here. Each row is flattened to one text with its date, number,
 * wording and figures, and mostly the whole list is compared, so a wrong order, a missing row or a
 * changed blank shows as well as a wrong sum. The columns that the listing test expects are the
 * ones the column book tests then ask for.
 */
#include "BookFixture.h"
#include "books/ZwColBookRow.h"
#include "books/ZwQtyBookRow.h"

using namespace Qt::StringLiterals;

namespace {

QString QtyText(const CZwQtyBookRow& r)
{
    // The first arg call fills %1 to %9 and the second the three markers left, so the order of the
    // values must follow the numbers. Quantities are written with four decimals, amounts with two.
    return QStringLiteral("%1%2%3|%4|%5|%6|%7 %8|%9 %10|%11 %12")
        .arg(r.m_strYear, r.m_strMonth, r.m_strDay, r.m_strCer, r.m_strMry, r.m_strOpno, Fixed(r.m_dDebitQty, 4),
             Fixed(r.m_dDebit), Fixed(r.m_dCreditQty, 4))
        .arg(Fixed(r.m_dCredit), Fixed(r.m_dBalanceQty, 4), Fixed(r.m_dBalance));
}

QStringList QtyTexts(const CZwQtyBookRowArray& rows)
{
    QStringList out;
    for (const CZwQtyBookRow& r : rows)
        out << QtyText(r);
    return out;
}

QString ColText(const CZwColBookRow& r)
{
    QStringList amounts;
    for (double a : r.m_amounts)
        amounts << Fixed(a);
    return QStringLiteral("%1%2%3|%4|%5|%6|%7")
        .arg(r.m_strYear, r.m_strMonth, r.m_strDay, r.m_strCer, r.m_strMry, amounts.join(u' '), Fixed(r.m_dBalance));
}

QStringList ColTexts(const CZwColBookRowArray& rows)
{
    QStringList out;
    for (const CZwColBookRow& r : rows)
        out << ColText(r);
    return out;
}

TEST_F(FixtureYearTest, QuantityBookCarriesQuantitiesBesideAmounts)
{
    CZwQtyBookRowArray rows;
    // From 10 pieces worth 500.00, the purchase leads to 15 and 750.00, the freight to 15 and
    // 780.00, the issue of 4 to 11 and 580.00. The year-to-date debit of 280.00 is 250.00 from
    // March and 30.00 from April.
    EXPECT_EQ(CZwQtyBookRow().LoadQtyBook(0, 0, u"1211"_s, u"03"_s, u"05"_s, rows, db, u"P0"_s), 6);
    // The opening row keeps the operator of its lines; a line of quantity 0 moves only the amount.
    EXPECT_EQ(QtyTexts(rows), (QStringList{
                                  u"20070301||期 初 余 额 汇 总|103|0.0000 0.00|0.0000 0.00|10.0000 500.00"_s,
                                  u"20070310|A002|购料|102|5.0000 250.00|0.0000 0.00|15.0000 750.00"_s,
                                  u"20070424|A004|运杂费|102|0.0000 30.00|0.0000 0.00|15.0000 780.00"_s,
                                  u"20070425|A005|领料|102|0.0000 0.00|4.0000 200.00|11.0000 580.00"_s,
                                  u"20070430||  本 月 合 计||0.0000 30.00|4.0000 200.00|11.0000 580.00"_s,
                                  u"20070430||  本 年 累 计|103|5.0000 280.00|4.0000 200.00|11.0000 580.00"_s,
                              }));
}

TEST_F(FixtureYearTest, QuantityBookCountsAnOpeningLineOnce)
{
    // The opening line of 1211 was written with a number of four blanks.
    CZwQtyBookRowArray rows;
    EXPECT_EQ(CZwQtyBookRow().LoadQtyBook(0, 0, u"1211"_s, u"01"_s, u"03"_s, rows, db, u"P0"_s), 2);
    // Counted a second time as a voucher line, the opening would show as a further row and lift
    // the balance to 20 pieces before the purchase.
    EXPECT_EQ(QtyTexts(rows), (QStringList{
                                  u"20070101||年初结存|103|0.0000 0.00|0.0000 0.00|10.0000 500.00"_s,
                                  u"20070310|A002|购料|102|5.0000 250.00|0.0000 0.00|15.0000 750.00"_s,
                              }));
    // The book follows the exact code: sub-accounts never enter.
    rows.clear();
    EXPECT_EQ(CZwQtyBookRow().LoadQtyBook(0, 0, u"1002"_s, u"01"_s, u"12"_s, rows, db, u"P0"_s), 0);
    // The call for 1002 found nothing, so rows is still empty here and rows[1] is the second row
    // of 1002-1. Its balance of 900 after a credit of 100 implies an opening of 1000.
    EXPECT_EQ(CZwQtyBookRow().LoadQtyBook(0, 0, u"1002-1"_s, u"01"_s, u"12"_s, rows, db, u"P0"_s), 2);
    EXPECT_EQ(QtyText(rows[1]), u"20070428|A008|购汇|102|0.0000 0.00|100.0000 680.00|900.0000 6120.00"_s);
}

TEST_F(FixtureYearTest, ColumnsOfAMultiColumnBook)
{
    QStringList codes, names;
    QList<int> widths;
    // The result counts the debit columns, not all that were added: three codes arrive, the two
    // debit ones first, which is why 5502-3 stands before 5502-2.
    EXPECT_EQ(CZwColBookRow::ListColumns(1, u"5502"_s, codes, names, widths, db), 2);
    EXPECT_EQ(codes, (QStringList{u"5502-1"_s, u"5502-3"_s, u"5502-2"_s}));
    EXPECT_EQ(names, (QStringList{u"办公费"_s, u"招待费"_s, u"差旅费"_s}));
    EXPECT_EQ(widths, (QList<int>{16, 10, 12}));
    // Appended to what the arrays hold; an account without sub-accounts has no columns.
    EXPECT_EQ(CZwColBookRow::ListColumns(1, u"1001"_s, codes, names, widths, db), 0);
    EXPECT_EQ(CZwColBookRow::ListColumns(1, u"5502-3"_s, codes, names, widths, db), 1);
    EXPECT_EQ(codes.size(), 4);
    EXPECT_EQ(codes.last(), u"5502-3-1"_s);
    EXPECT_EQ(widths.last(), 10);
}

// In the order ListColumns gives; the tests pass 2 with it, so 5502-2 is the credit column.
const QStringList kColumns{u"5502-1"_s, u"5502-3"_s, u"5502-2"_s};

TEST_F(FixtureYearTest, ColumnBookByVoucher)
{
    CZwColBookRowArray rows;
    // The balance is the debit columns less the credit column: 30 + 100 + 50 = 180 after the first
    // voucher, 180 - 50 = 130 after the second. Year-to-date rows include the opening, so the
    // first column reads 130 in April.
    EXPECT_EQ(CZwColBookRow::LoadColumnBook(1, 0, 0, u"5502"_s, kColumns, 2, u"03"_s, u"05"_s, rows, db, 0), 7);
    // A credit of 50 on the credit-side column shows 50; 5502-3-1 counts in 5502-3; the line
    // on 5502 itself and the unposted voucher never enter.
    EXPECT_EQ(ColTexts(rows), (QStringList{
                                  u"20070301||期初余额汇总|30.00 0.00 0.00|30.00"_s,
                                  u"20070402|A001|付办公费|100.00 50.00 0.00|180.00"_s,
                                  u"20070420|A002|退回差旅|0.00 0.00 50.00|130.00"_s,
                                  u"20070430||本 月 合 计|100.00 50.00 50.00|130.00"_s,
                                  u"20070430||本 年 累 计|130.00 50.00 50.00|130.00"_s,
                                  u"20070510|A001|交通费|20.00 0.00 0.00|150.00"_s,
                                  u"20070531||本 年 累 计|150.00 50.00 50.00|150.00"_s,
                              }));
}

TEST_F(FixtureYearTest, ColumnBookByMonth)
{
    CZwColBookRowArray rows;
    // By month the voucher rows are gone, and May gets a month total that the book by voucher does
    // not show for its single line.
    EXPECT_EQ(CZwColBookRow::LoadColumnBook(1, 0, 0, u"5502"_s, kColumns, 2, u"03"_s, u"05"_s, rows, db, 1), 5);
    EXPECT_EQ(ColTexts(rows), (QStringList{
                                  u"20070301||期初余额汇总|30.00 0.00 0.00|30.00"_s,
                                  u"20070430||本 月 合 计|100.00 50.00 50.00|130.00"_s,
                                  u"20070430||本 年 累 计|130.00 50.00 50.00|130.00"_s,
                                  u"20070531||本 月 合 计|20.00 0.00 0.00|150.00"_s,
                                  u"20070531||本 年 累 计|150.00 50.00 50.00|150.00"_s,
                              }));

    // With the first option the unposted voucher counts; without earlier lines there is no
    // opening row and the year-to-date rows start from zero, even in the first month.
    rows.clear();
    EXPECT_EQ(CZwColBookRow::LoadColumnBook(1, 1, 0, u"5502"_s, kColumns, 2, u"04"_s, u"04"_s, rows, db, 1), 3);
    // The unposted voucher adds 888 to the posted 100 in the first column; 30 + 988 + 50 - 50
    // gives the balance of 1018.
    EXPECT_EQ(ColText(rows[1]), u"20070430||本 月 合 计|988.00 50.00 50.00|1018.00"_s);
    rows.clear();
    EXPECT_EQ(CZwColBookRow::LoadColumnBook(1, 0, 0, u"5502-3"_s, {u"5502-3-1"_s}, 1, u"01"_s, u"12"_s, rows, db, 0), 2);
    EXPECT_EQ(ColTexts(rows), (QStringList{u"20070402|A001|付办公费|50.00|50.00"_s, u"20070430||本 年 累 计|50.00|50.00"_s}));
}

} // namespace
