/*
 * Checks how three kinds of book row add up, reset and drop their texts. The rows are plain
 * values: a test fills public fields, calls an operation and reads the fields back, with no
 * database involved. The first test covers adding to a basic row, the second compares resetting
 * across the basic, quantity and column rows, and the last covers column rows of unequal width.
 * Doubles are compared exactly, which holds because sums such as 1.5 + 2.25 have exact binary
 * forms.
 */
#include "books/ZwBookRow.h"
#include "books/ZwColBookRow.h"
#include "books/ZwQtyBookRow.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(BookRowTest, AccumulateSetsTheSideOutsideTheDeadBand)
{
    const struct {
        // The limit itself still counts as even: 0.00001 gives side 0, while 0.0000101 gives 1 and
        // its negative gives -1.
        double balance;
        int side;
    } cases[] = {{0.00001, 0}, {-0.00001, 0}, {0.0000101, 1}, {-0.0000101, -1}, {0.0, 0}, {-250.5, -1}, {3.0, 1}};
    for (const auto& c : cases) {
        CZwBookRow total;
        total.m_strMry = u"合计"_s;
        total.m_dDebit = 1.5;
        // This starting balance must vanish: the added line's balance replaces it, whereas debit
        // and credit are summed.
        total.m_dBalance = 99;
        CZwBookRow line;
        line.m_strMry = u"摘要"_s;
        line.m_dDebit = 2.25;
        line.m_dCredit = 4;
        line.m_dBalance = c.balance;
        CZwBookRow& result = total.Accumulate(line);
        EXPECT_EQ(&result, &total);
        EXPECT_EQ(total.m_nSide, c.side) << c.balance;
        EXPECT_EQ(total.m_dBalance, c.balance);
        EXPECT_EQ(total.m_dDebit, 3.75);
        EXPECT_EQ(total.m_dCredit, 4.0);
        EXPECT_EQ(total.m_strMry, u"合计"_s);
    }
}

TEST(BookRowTest, ResetAndClearTextOfTheThreeRowKinds)
{
    CZwBookRow query(u"P0"_s);
    query.m_strMry = u"x"_s;
    query.m_strOpno = u"102"_s;
    query.m_nSide = 1;
    query.m_dDebit = 5;
    // ClearText works on a copy, so that Reset below still meets a filled row.
    CZwBookRow cleared = query;
    cleared.ClearText();
    EXPECT_EQ(cleared.m_strKey, u"P0"_s);
    EXPECT_TRUE(cleared.m_strMry.isEmpty() && cleared.m_strOpno.isEmpty());
    EXPECT_EQ(cleared.m_dDebit, 5.0);
    EXPECT_EQ(cleared.m_nSide, 1);
    query.Reset();
    EXPECT_EQ(query.m_strKey, u"P0"_s);
    EXPECT_EQ(query.m_nSide, 0);
    EXPECT_EQ(query.m_dDebit, 0.0);

    CZwQtyBookRow qty;
    qty.m_strCer = u"A001"_s;
    qty.m_strOpno = u"103"_s;
    qty.m_dBalanceQty = 7;
    // Unlike the basic row, the quantity row keeps m_strOpno here; only Reset empties it.
    qty.ClearText();
    EXPECT_TRUE(qty.m_strCer.isEmpty());
    EXPECT_EQ(qty.m_strOpno, u"103"_s);
    EXPECT_EQ(qty.m_dBalanceQty, 7.0);
    qty.Reset();
    EXPECT_TRUE(qty.m_strOpno.isEmpty());
    EXPECT_EQ(qty.m_dBalanceQty, 0.0);

    CZwColBookRow col;
    col.SetColumnCount(3);
    col.m_amounts = {1, 2, 3};
    col.m_strMry = u"x"_s;
    col.m_dBalance = 6;
    col.ZeroColumns();
    EXPECT_EQ(col.m_amounts, (QList<double>{0, 0, 0}));
    EXPECT_EQ(col.m_dBalance, 6.0);
    // Refilled because ZeroColumns has already left zeros, which would hide a Reset that skips the
    // columns.
    col.m_amounts = {1, 2, 3};
    col.Reset();
    EXPECT_EQ(col.m_amounts, (QList<double>{0, 0, 0}));
    EXPECT_TRUE(col.m_strMry.isEmpty());
    EXPECT_EQ(col.m_dBalance, 0.0);
    col.SetColumnCount(0);
    EXPECT_EQ(col.GetColumnCount(), 0);
}

TEST(BookRowTest, ColumnRowsAddOnlyTheColumnsBothHave)
{
    auto row = [](QList<double> amounts, const QString& mry) {
        CZwColBookRow r;
        r.SetColumnCount(int(amounts.size()));
        r.m_amounts = amounts;
        r.m_strMry = mry;
        r.m_strCer = u"A001"_s;
        r.m_dBalance = 10;
        return r;
    };
    // The target's width decides: surplus columns of the other row are dropped, and columns it
    // lacks stay as they were.
    const struct {
        QList<double> target, other, result;
    } cases[] = {
        {{1, 1, 1}, {5, 6, 7, 8, 9}, {6, 7, 8}},
        {{1, 1, 1, 1, 1}, {5, 6}, {6, 7, 1, 1, 1}},
        {{}, {5}, {}},
    };
    for (const auto& c : cases) {
        CZwColBookRow target = row(c.target, u"旧"_s);
        target.Accumulate(row(c.other, u"本 月 合 计"_s));
        EXPECT_EQ(target.m_amounts, c.result);
        EXPECT_EQ(target.m_strMry, u"本 月 合 计"_s);  // unlike the other rows, the texts are copied
        EXPECT_EQ(target.m_dBalance, 10.0);
    }

    CZwColBookRow five = row({1, 2, 3, 4, 5}, u"五"_s);
    // Assignment, unlike Accumulate, takes over the source's width, so five columns shrink to
    // three.
    five = row({7, 8, 9}, u"三"_s);
    EXPECT_EQ(five.GetColumnCount(), 3);
    EXPECT_EQ(five.m_amounts, (QList<double>{7, 8, 9}));
}

} // namespace
