/*
 * Checks LoadBalanceSums, which totals book lines for a list of accounts, against the posted lines
 * of the fixture year. The tests build the list from SUBT, hand it over with a set of sum arrays,
 * and read back the list, the arrays and the mixed number. The call may remove accounts from the
 * list, so entry i of a sum array is read together with account i as it stands after the call. One
 * test compares the figures with fixed values and with plain SQL sums, the other the dropping of
 * zero accounts.
 */
#include "BookFixture.h"
#include "ledger/ZwSubt.h"

using namespace Qt::StringLiterals;

namespace {

class BalanceSumsTest : public FixtureYearTest {
protected:
    // The listed subjects as the balance table passes them, each read from SUBT.
    CVkDataArray list(const QStringList& codes)
    {
        // The order of the codes is kept, because callers address the results by index. A code
        // missing from SUBT fails the test but is still added, so later indexes do not shift.
        CVkDataArray accounts;
        for (const QString& code : codes) {
            CZwSubt subject(1);
            subject.Code() = code;
            EXPECT_EQ(subject.Find(db, VK_FIND_SELF, false), 1) << code.toStdString();
            accounts.Add(subject);
        }
        return accounts;
    }
    QStringList codes(const CVkDataArray& accounts)
    {
        // The cast relies on the array holding CZwSubt objects, which is what list() puts in.
        QStringList out;
        for (int i = 0; i < accounts.GetSize(); ++i)
            out << static_cast<const CZwSubt&>(accounts[i]).Code();
        return out;
    }
    // Sorted by KNO, the order in which the expected rows of the first test are written.
    QStringList allCodes() { return column(u"Select KNO From SUBT Order By KNO"_s); }
};

TEST_F(BalanceSumsTest, TurnoverFromTheStartAndClosingBalanceOfEveryListedAccount)
{
    // 5502 shows what a parent collects: its direct children carry debits of 100, 0 and 50, and
    // the remaining 7 of its 157 lies outside them. 5502-3 takes its 50 from 5502-3-1, so that
    // amount must not be added a second time.
    const struct {
        const char16_t* code;
        double debit, debitQty, credit, creditQty, closing, closingQty;
    } expected[] = {
        {u"1001", 350, 0, 150, 0, 1400, 0},
        {u"1002", 0, 0, 680, 0, 6120, 0},  // a parent collects its children, amounts only for kind 0
        {u"1002-1", 0, 0, 680, 100, 6120, 900},
        {u"1009", 0, 0, 0, 0, 200, 0},
        {u"1012", 100, 0, 100, 0, 0, 0},
        {u"1211", 280, 5, 200, 4, 580, 11},
        {u"1403", 100, 3, 100, 0, 0, 3},
        {u"1404", 0, 2, 0, 0, 0, 2},
        {u"1405", 0, 0, 0, 0, 0, 0},
        {u"2121", 1080, 0, 787, 0, 63, 0},
        {u"5502", 157, 0, 50, 0, 137, 0},
        {u"5502-1", 100, 0, 0, 0, 130, 0},
        {u"5502-2", 0, 0, 50, 0, -50, 0},
        {u"5502-3", 50, 0, 0, 0, 50, 0},
        {u"5502-3-1", 50, 0, 0, 0, 50, 0},
    };
    CVkDataArray accounts = list(allCodes());
    CZwBalanceSums sums;
    sums[0] = {1, 2, 3};  // whatever the arrays held is replaced
    // No case expects -1, so the call has to set the number itself.
    int mixed = -1;
    // The returned count is that of the accounts kept. A wrong one ends the test here, before the
    // loop indexes expected[].
    ASSERT_EQ(CZwBookRow(u"P0"_s).LoadBalanceSums(0, 0, 0, 0, QString(), u"20070301"_s, u"20070430"_s, u"P0"_s, db,
                                                  mixed, accounts, sums),
              int(std::size(expected)));
    EXPECT_EQ(mixed, 3);
    for (int i = 0; i < accounts.GetSize(); ++i) {
        const auto& e = expected[i];
        EXPECT_EQ(codes(accounts)[i], QString::fromUtf16(e.code));
        // Comparing rounded texts, two decimals for amounts and four for quantities, keeps
        // floating-point noise out.
        const QStringList got{Fixed(sums[ZW_SUM_DEBIT_AMOUNT][i]),  Fixed(sums[ZW_SUM_DEBIT_QTY][i], 4),
                              Fixed(sums[ZW_SUM_CREDIT_AMOUNT][i]), Fixed(sums[ZW_SUM_CREDIT_QTY][i], 4),
                              Fixed(sums[ZW_SUM_CLOSING_AMOUNT][i]), Fixed(sums[ZW_SUM_CLOSING_QTY][i], 4)};
        const QStringList want{Fixed(e.debit),  Fixed(e.debitQty, 4), Fixed(e.credit),
                               Fixed(e.creditQty, 4), Fixed(e.closing), Fixed(e.closingQty, 4)};
        EXPECT_EQ(got, want) << QString::fromUtf16(e.code).toStdString();

        // The same figures by plain sums over the lines of the code and its descendants.
        const QString code = QString::fromUtf16(e.code);
        // The hyphen before the wildcard confines the match to real descendants: 5502-3-1 belongs
        // to 5502, a code such as 55021 would not. The closing balance has no lower date limit;
        // turnover adds the start date and the CER condition.
        const QString where = u"(KNO='"_s + code + u"' Or KNO Like '"_s + code + u"-*') And MK='4' And T<='20070430'"_s;
        const QString turnover = where + u" And T>='20070301' And CER<>''"_s;
        EXPECT_EQ(Fixed(sums[ZW_SUM_DEBIT_AMOUNT][i]), Fixed(number(u"Select Sum(MY) From P0 Where F=1 And "_s + turnover)));
        EXPECT_EQ(Fixed(sums[ZW_SUM_CREDIT_AMOUNT][i]), Fixed(number(u"Select Sum(MY) From P0 Where F=-1 And "_s + turnover)));
        EXPECT_EQ(Fixed(sums[ZW_SUM_CLOSING_AMOUNT][i]), Fixed(number(u"Select Sum(F*MY) From P0 Where "_s + where)));
    }

    // Unposted vouchers count only with the first option.
    CVkDataArray two = list({u"1001"_s, u"5502-1"_s});
    // Against the table above, 1001 gains 999 in both debit (350 to 1349) and closing (1400 to
    // 2399), and the debit of 5502-1 goes from 100 to 988.
    CZwBookRow(u"P0"_s).LoadBalanceSums(1, 0, 0, 0, QString(), u"20070301"_s, u"20070430"_s, u"P0"_s, db, mixed, two, sums);
    EXPECT_EQ(Fixed(sums[ZW_SUM_DEBIT_AMOUNT][0]), u"1349.00"_s);
    EXPECT_EQ(Fixed(sums[ZW_SUM_CLOSING_AMOUNT][0]), u"2399.00"_s);
    EXPECT_EQ(Fixed(sums[ZW_SUM_DEBIT_AMOUNT][1]), u"988.00"_s);

    // With a code only its lines are read: other listed accounts stay at zero.
    CZwBookRow(u"P0"_s).LoadBalanceSums(0, 0, 0, 0, u"5502"_s, u"20070301"_s, u"20070430"_s, u"P0"_s, db, mixed, two, sums);
    // The arrays still held 2399 from the previous call, so a zero here also shows that old sums
    // are cleared.
    EXPECT_EQ(Fixed(sums[ZW_SUM_CLOSING_AMOUNT][0]), u"0.00"_s);
    EXPECT_EQ(Fixed(sums[ZW_SUM_CLOSING_AMOUNT][1]), u"130.00"_s);
}

TEST_F(BalanceSumsTest, DropsAndMixedKinds)
{
    const QStringList all = allCodes();
    QStringList noZeroBalance = all, noZeroTurnover = all;
    // 1012 turns over 100 on both sides and closes at zero, 1009 closes at 200 without turnover,
    // and 1405 has neither, so it falls under both options.
    noZeroBalance.removeAll(u"1012"_s);
    noZeroBalance.removeAll(u"1405"_s);
    noZeroTurnover.removeAll(u"1009"_s);
    noZeroTurnover.removeAll(u"1405"_s);
    const struct {
        QStringList listed;
        int dropZeroBalance, dropZeroTurnover;
        QStringList left;
        int mixed;
    } cases[] = {
        // 1403 closes at amount 0 with 3 pieces; 1404 has only a debit quantity of 2: both stay.
        {all, 1, 0, noZeroBalance, 3},
        {all, 0, 1, noZeroTurnover, 3},
        {{u"1001"_s}, 0, 0, {u"1001"_s}, 0},
        {{u"1211"_s, u"1001"_s}, 0, 0, {u"1211"_s, u"1001"_s}, 1},
        {{u"1002-1"_s}, 0, 0, {u"1002-1"_s}, 2},
        {{u"1002-1"_s, u"1211"_s}, 0, 0, {u"1002-1"_s, u"1211"_s}, 3},
        // A dropped quantity account no longer counts.
        {{u"1405"_s, u"1001"_s}, 1, 0, {u"1001"_s}, 0},
        {{u"1405"_s, u"1009"_s, u"1002-1"_s}, 1, 1, {u"1002-1"_s}, 2},
    };
    // The list and the arrays are made anew for each case, since the call shortens the list it is
    // given.
    for (const auto& c : cases) {
        CVkDataArray accounts = list(c.listed);
        CZwBalanceSums sums;
        int mixed = -1;
        const int left = CZwBookRow(u"P0"_s).LoadBalanceSums(0, 0, c.dropZeroBalance, c.dropZeroTurnover, QString(),
                                                             u"20070301"_s, u"20070430"_s, u"P0"_s, db, mixed, accounts, sums);
        EXPECT_EQ(codes(accounts), c.left) << c.listed.join(u',').toStdString();
        EXPECT_EQ(left, int(c.left.size()));
        EXPECT_EQ(mixed, c.mixed) << c.listed.join(u',').toStdString();
        // The sum arrays must shrink along with the list, or index i would point at another
        // account's figures.
        for (const QList<double>& sum : sums)
            EXPECT_EQ(sum.size(), c.left.size());
    }
}

} // namespace
