// Books and account sums of a generated year against sums computed here, line by line, in
// whole cents and ten-thousandths: the figures must agree exactly.
#include "BookFixture.h"
#include "books/ZwColBookRow.h"
#include "books/ZwFaShengEDoc.h"
#include "books/ZwQtyBookRow.h"
#include "data/NumberText.h"
#include "formula/CaculateChild.h"
#include "ledger/ZwSubt.h"

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// One generated line as the tests remember it. The side f is 1 for debit and -1 for credit, so f
// times an amount is its signed share of a balance. Amounts are whole cents, 1234 for 12.34,
// because sums of doubles drift and could not be compared exactly.
struct GenLine {
    QString kno;
    int tt;  // accounting month; opening lines 1
    bool opening;
    bool posted;
    int f;
    long long cents;
    long long units;  // quantity in ten-thousandths
    QString date = {};
};

// Sums of a set of lines, exact.
struct Exact {
    long long debit = 0, credit = 0, balance = 0;
    long long debitQty = 0, creditQty = 0, balanceQty = 0;
    // Without turnover a line moves only the balances. Opening lines enter this way: 500 cents on
    // the debit side raise balance by 500 and leave debit at 0.
    void add(const GenLine& l, bool turnover)
    {
        if (turnover) {
            (l.f > 0 ? debit : credit) += l.cents;
            (l.f > 0 ? debitQty : creditQty) += l.units;
        }
        balance += l.f * l.cents;
        balanceQty += l.f * l.units;
    }
};

// Rounds to the nearest cent instead of cutting off: 0.29 * 100.0 gives 28.999999999999996, which
// a cast would turn into 28. A drift below half a cent in a book figure is absorbed here, a larger
// one shows.
long long Cents(double v)
{
    return std::llround(v * 100.0);
}

long long Units(double v)
{
    return std::llround(v * 10000.0);
}

// True for the code itself and for codes below it at any depth. The hyphen belongs to the
// comparison, so 1003-3 takes in 1003-3-1 but not a sibling such as 1003-31.
bool Under(const QString& kno, const QString& code)
{
    return kno == code || kno.startsWith(code + u'-');
}

// SetUp puts the same lines into the database and into the vector lines, both through write. A
// test then asks the books for their figures and sum for the expected ones, so a line stored by
// any other way would be missing from the expectation.
class GeneratedYearTest : public BookYearTest {
protected:
    void SetUp() override
    {
        BookYearTest::SetUp();
        // The fixed seed repeats the same data on each run with the same standard library. All
        // draws form one sequence, so a pick added or removed shifts everything drawn after it.
        std::mt19937 rng(20070101);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

        JetTransaction tx(db);
        // Subjects: ten top-level codes, most with children and some with grandchildren.
        for (int top = 1; top <= 10; ++top) {
            const QString code = QString::number(1000 + top);
            // 1004 and 1008 get no children and take lines themselves, 1003 and 1007 get three.
            // With the grandchildren the loops make 35 subjects, 22 of them leaves.
            const int children = top % 4;  // 0 .. 3
            subject(code, u"科目"_s + code, children == 0 ? u"1"_s : u"0"_s);
            if (children == 0)
                leaves << code;
            for (int c = 1; c <= children; ++c) {
                const QString child = code + u'-' + QString::number(c);
                // Splits 1002-1, 1003-3, 1005-1, 1007-2 and 1010-2. The tests name codes that
                // exist only through this rule, such as 1003-3-1 in kCodes.
                const bool split = (top + c) % 3 == 0;
                subject(child, u"子目"_s + child, split ? u"0"_s : QString::number(c % 3), QString(), c == 2 ? -1 : 1, 4);
                if (!split) {
                    leaves << child;
                    continue;
                }
                for (int g = 1; g <= 2; ++g) {
                    const QString grand = child + u'-' + QString::number(g);
                    subject(grand, u"细目"_s + grand, QString::number(g % 3));
                    leaves << grand;
                }
            }
        }
        // Opening lines, some written with a number of four blanks.
        for (const QString& kno : std::as_const(leaves)) {
            // About a third of the leaves stay without an opening line, so books that start from
            // nothing occur too.
            if (pick(0, 2) == 0)
                continue;
            // Dated like a voucher line of January, so only the opening flag tells the two apart
            // in the sums. Amounts run from 0.01 to 99999.99, and about half of these lines have
            // no quantity.
            GenLine l{kno, 1, true, true, pick(0, 1) ? 1 : -1, pick(1, 9999999), pick(0, 1) ? pick(0, 999999) : 0};
            write(l, u"20070101"_s, pick(0, 1) ? u"    "_s : QString(), 0);
        }
        // Vouchers: two to four lines each, one in ten unposted.
        for (int v = 0; v < 600; ++v) {
            const int tt = pick(1, 12);
            // Days stop at 28 so that the date exists in February too.
            const QString date = QStringLiteral("2007%1%2").arg(tt, 2, 10, QLatin1Char('0')).arg(pick(1, 28), 2, 10, QLatin1Char('0'));
            const QString cer = QStringLiteral("A%1").arg(v % 999 + 1, 3, 10, QLatin1Char('0'));
            // Drawn once for the voucher, so its lines are posted or unposted together.
            const bool posted = pick(0, 9) != 0;
            const int n = pick(2, 4);
            for (int rn = 1; rn <= n; ++rn) {
                GenLine l{leaves[pick(0, int(leaves.size()) - 1)], tt, false, posted, pick(0, 1) ? 1 : -1,
                          pick(1, 9999999), pick(0, 2) ? pick(0, 999999) : 0};
                write(l, date, cer, rn);
            }
        }
        tx.commit();
    }

    // Takes the line by value, since the copy is completed with its date before it is kept; the
    // account sums select by that date. Whole cents divided by 100 give the double nearest to the
    // amount, which Cents turns back into the same number.
    void write(GenLine l, const QString& date, const QString& cer, int rn)
    {
        line(date, cer, rn, u"摘要"_s, l.kno, l.f, double(l.cents) / 100.0, double(l.units) / 10000.0,
             l.posted ? u"4"_s : u"0"_s);
        l.date = date;
        lines.push_back(l);
    }

    // Posted lines under a code, filtered.
    template <class Pred>
    Exact sum(const QString& code, bool unposted, Pred pred, bool turnoverOnlyVoucherLines = true) const
    {
        // pred picks the period, while code and posting are filtered here. With the default last
        // argument an opening line counts in the balance only, so a year-to-date debit or credit
        // leaves it out.
        Exact e;
        for (const GenLine& l : lines) {
            if (!Under(l.kno, code) || (!l.posted && !unposted) || !pred(l))
                continue;
            e.add(l, !(turnoverOnlyVoucherLines && l.opening));
        }
        return e;
    }

    QStringList leaves;
    std::vector<GenLine> lines;
};

const QStringList kCodes{u"1001"_s, u"1002"_s, u"1002-2"_s, u"1003"_s, u"1003-3-1"_s, u"1005"_s, u"1006-2"_s};

TEST_F(GeneratedYearTest, DetailAndMonthlyBooksAgreeWithTheLines)
{
    // The whole year, a span inside it, and a middle, the last and the first month alone. A start
    // after January moves earlier vouchers into the opening figures.
    const int ranges[][2] = {{1, 12}, {3, 5}, {6, 6}, {12, 12}, {1, 1}};
    for (const QString& code : kCodes) {
        for (const auto& range : ranges) {
            for (int unposted = 0; unposted <= 1; ++unposted) {
                const QString start = QStringLiteral("%1").arg(range[0], 2, 10, QLatin1Char('0'));
                const QString end = QStringLiteral("%1").arg(range[1], 2, 10, QLatin1Char('0'));
                SCOPED_TRACE((code + u' ' + start + u'-' + end + u' ' + QString::number(unposted)).toStdString());
                CZwBookRowArray detail, monthly;
                CZwBookRow(u"P0"_s).LoadAmountBook(unposted, 0, code, start, end, detail, db);
                CZwBookRow(u"P0"_s).LoadMonthlyBook(unposted, 0, code, start, end, monthly, db);

                // For a start in March the vouchers of January and February count here with debit
                // and credit. For a start in January only opening lines are left, so debit and
                // credit are 0 and the balance alone can differ from zero.
                const Exact opening = sum(code, unposted, [&](const GenLine& l) { return l.opening || l.tt < range[0]; });
                const long long detailLines = [&] {
                    long long n = 0;
                    for (const GenLine& l : lines)
                        n += Under(l.kno, code) && (l.posted || unposted) && !l.opening && l.tt >= range[0] &&
                             l.tt <= range[1];
                    return n;
                }();
                long long shownLines = 0;
                // Rows with a number are voucher rows. A number of four blanks is not empty, so an
                // opening line that slipped in as a voucher row would raise this count.
                for (const CZwBookRow& r : detail)
                    shownLines += !r.m_strCer.isEmpty();
                EXPECT_EQ(shownLines, detailLines);

                // A book has rows exactly when some line lies before its end.
                const Exact closing = sum(code, unposted, [&](const GenLine& l) { return l.opening || l.tt <= range[1]; });
                // Asked of the lines and not of closing.balance, since lines that cancel each
                // other also leave 0 while the book still has rows.
                const bool anyLine = std::any_of(lines.begin(), lines.end(), [&](const GenLine& l) {
                    return Under(l.kno, code) && (l.posted || unposted) && (l.opening || l.tt <= range[1]);
                });
                EXPECT_EQ(detail.isEmpty(), !anyLine);
                EXPECT_EQ(monthly.isEmpty(), !anyLine);
                // Without this stop last() below would be called on an empty book.
                if (!anyLine)
                    continue;

                for (const CZwBookRowArray* book : {&detail, &monthly}) {
                    for (const CZwBookRow& r : *book) {
                        const int m = r.m_strMonth.toInt();
                        const QString mry = r.m_strMry.trimmed();
                        // The opening row is known by its missing number and the day 01; a voucher
                        // of the first day has a number and passes by.
                        if (r.m_strCer.isEmpty() && r.m_strDay == u"01"_s) {
                            EXPECT_EQ(Cents(r.m_dDebit), opening.debit);
                            EXPECT_EQ(Cents(r.m_dCredit), opening.credit);
                            EXPECT_EQ(Cents(r.m_dBalance), opening.balance);
                        } else if (mry == u"本 月 合 计"_s) {
                            // Debit and credit are those of month m alone, but the balance runs on
                            // from the start of the year and needs its own sum. An opening of 500
                            // and a January debit of 200 give a row with 200 and 700.
                            const Exact month = sum(code, unposted, [&](const GenLine& l) { return !l.opening && l.tt == m; });
                            const Exact upTo = sum(code, unposted, [&](const GenLine& l) { return l.opening || l.tt <= m; });
                            EXPECT_EQ(Cents(r.m_dDebit), month.debit);
                            EXPECT_EQ(Cents(r.m_dCredit), month.credit);
                            EXPECT_EQ(Cents(r.m_dBalance), upTo.balance);
                        } else if (mry == u"本 年 累 计"_s) {
                            const Exact upTo = sum(code, unposted, [&](const GenLine& l) { return l.opening || l.tt <= m; });
                            EXPECT_EQ(Cents(r.m_dDebit), upTo.debit);
                            EXPECT_EQ(Cents(r.m_dCredit), upTo.credit);
                            EXPECT_EQ(Cents(r.m_dBalance), upTo.balance);
                            EXPECT_EQ(r.m_nSide, upTo.balance > 0 ? 1 : (upTo.balance < 0 ? -1 : 0));
                        }
                    }
                }
                // Both books close on the balance of every line up to the end month.
                EXPECT_EQ(Cents(detail.last().m_dBalance), closing.balance);
                EXPECT_EQ(Cents(monthly.last().m_dBalance), closing.balance);
            }
        }
    }
}

// Only leaves are asked for: the quantity book follows the exact code, while sum also takes in the
// codes below, and the two match where nothing lies below.
TEST_F(GeneratedYearTest, QuantityBookAgreesWithTheLines)
{
    for (const QString& code : std::as_const(leaves)) {
        SCOPED_TRACE(code.toStdString());
        CZwQtyBookRowArray rows;
        CZwQtyBookRow().LoadQtyBook(0, 0, code, u"04"_s, u"09"_s, rows, db, u"P0"_s);
        const Exact closing = sum(code, false, [&](const GenLine& l) { return l.opening || l.tt <= 9; });
        if (rows.isEmpty()) {
            EXPECT_EQ(closing.balance, 0);
            continue;
        }
        EXPECT_EQ(Cents(rows.last().m_dBalance), closing.balance);
        EXPECT_EQ(Units(rows.last().m_dBalanceQty), closing.balanceQty);
        for (const CZwQtyBookRow& r : rows) {
            if (r.m_strMry.trimmed() != u"本 年 累 计"_s)
                continue;
            const int m = r.m_strMonth.toInt();
            // The book starts in April, yet its year-to-date rows reach back to January, so the
            // start month plays no part in the expected sum.
            const Exact upTo = sum(code, false, [&](const GenLine& l) { return l.opening || l.tt <= m; });
            EXPECT_EQ(Cents(r.m_dDebit), upTo.debit);
            EXPECT_EQ(Units(r.m_dDebitQty), upTo.debitQty);
            EXPECT_EQ(Cents(r.m_dCredit), upTo.credit);
            EXPECT_EQ(Units(r.m_dCreditQty), upTo.creditQty);
            EXPECT_EQ(Units(r.m_dBalanceQty), upTo.balanceQty);
        }
    }
}

TEST_F(GeneratedYearTest, ColumnBookYearToDateAgreesWithTheLines)
{
    for (const QString& code : {u"1002"_s, u"1003"_s, u"1003-3"_s, u"1006"_s}) {
        QStringList columns;
        for (const QString& leaf : std::as_const(leaves))
            if (leaf.startsWith(code + u'-')) {
                // Cuts a leaf down to the child directly below code. For 1002 the search starts
                // behind its own hyphen: 1002-1-1 has the next one at index 6 and gives 1002-1,
                // while 1002-2 has none and stays whole.
                const QString direct = leaf.left(leaf.indexOf(u'-', code.size() + 1) < 0 ? leaf.size()
                                                                                         : leaf.indexOf(u'-', code.size() + 1));
                // 1002-1-1 and 1002-1-2 both give 1002-1; entered twice, its lines would count
                // twice in the expected balance.
                if (!columns.contains(direct))
                    columns << direct;
            }
        // Two columns give 2, so both are debit columns. The three of 1003 also give 2, which
        // makes 1003-3 the one credit column tested here.
        const int debitColumns = int(columns.size()) / 2 + 1;
        for (int byMonth = 0; byMonth <= 1; ++byMonth) {
            SCOPED_TRACE((code + u' ' + QString::number(byMonth)).toStdString());
            CZwColBookRowArray rows;
            CZwColBookRow::LoadColumnBook(1, 0, 0, code, columns, debitColumns, u"02"_s, u"11"_s, rows, db, byMonth);
            int checked = 0;
            for (const CZwColBookRow& r : rows) {
                if (r.m_strMry != u"本 年 累 计"_s)
                    continue;
                ++checked;
                const int m = r.m_strMonth.toInt();
                const auto upTo = [&](const GenLine& l) { return l.opening || l.tt <= m; };
                long long balance = 0;
                for (int i = 0; i < columns.size(); ++i) {
                    const long long column = sum(columns[i], false, upTo).balance;
                    balance += column;
                    // A credit column shows credits as positive, so a signed sum of -50 is
                    // expected as 50. The balance of the row adds the sums before this change of
                    // sign.
                    EXPECT_EQ(Cents(r.m_amounts[i]), column * (i < debitColumns ? 1 : -1)) << columns[i].toStdString();
                }
                EXPECT_EQ(Cents(r.m_dBalance), balance);
            }
            // Without a year-to-date row the loop would compare nothing and the test would still
            // pass.
            EXPECT_GT(checked, 0);
        }
    }
}

TEST_F(GeneratedYearTest, AccountSumsAgreeWithTheLines)
{
    CZwSubt top(1);
    CVkDataArray all;
    top.LoadTree(db, all);
    ASSERT_GT(all.GetSize(), 30);
    for (int unposted = 0; unposted <= 1; ++unposted) {
        CVkDataArray accounts = all;
        CZwBalanceSums sums;
        // Starts at a value other than the expected 3, so the check below proves that the call set
        // it.
        int mixed = -1;
        ASSERT_EQ(CZwBookRow(u"P0"_s).LoadBalanceSums(unposted, 0, 0, 0, QString(), u"20070315"_s, u"20071020"_s,
                                                      u"P0"_s, db, mixed, accounts, sums),
                  all.GetSize());
        EXPECT_EQ(mixed, 3);
        for (int i = 0; i < accounts.GetSize(); ++i) {
            const CZwSubt& account = static_cast<const CZwSubt&>(accounts[i]);
            SCOPED_TRACE((account.Code() + u' ' + QString::number(unposted)).toStdString());
            const Exact turnover = sum(account.Code(), unposted, [](const GenLine& l) {
                return !l.opening && l.date >= u"20070315"_s && l.date <= u"20071020"_s;
            });
            // No lower limit: opening lines, dated 20070101, and vouchers before the start date
            // belong to the closing balance.
            const Exact closing = sum(account.Code(), unposted, [](const GenLine& l) { return l.date <= u"20071020"_s; });
            // An account with an FZ of 0 must report no quantities, even where lines below it have
            // some.
            const bool quantities = account.Text(CZwSubt::FZ) != u"0"_s;
            EXPECT_EQ(Cents(sums[ZW_SUM_DEBIT_AMOUNT][i]), turnover.debit);
            EXPECT_EQ(Cents(sums[ZW_SUM_CREDIT_AMOUNT][i]), turnover.credit);
            EXPECT_EQ(Cents(sums[ZW_SUM_CLOSING_AMOUNT][i]), closing.balance);
            EXPECT_EQ(Units(sums[ZW_SUM_DEBIT_QTY][i]), quantities ? turnover.debitQty : 0);
            EXPECT_EQ(Units(sums[ZW_SUM_CREDIT_QTY][i]), quantities ? turnover.creditQty : 0);
            EXPECT_EQ(Units(sums[ZW_SUM_CLOSING_QTY][i]), quantities ? closing.balanceQty : 0);
        }
    }
}

// Holds three ways to the same figure against each other: report formula, monthly book and account
// sums, each from January to month m. They are compared as texts made by Fixed, so they must agree
// as printed.
TEST_F(GeneratedYearTest, BookFiguresAreThoseOfTheReportCells)
{
    // The year file opened as the program opens it, so report cells read it.
    ASSERT_EQ(app.GetYearFile().Open(dir.file(u"2007.rwd"_s), u"101"_s, 0, u"rwd"_s), 1);
    CCaculateChild cell;
    cell.m_varTab.nSoft = 1;
    cell.m_varTab.Load(app.GetYearFile().m_database);
    auto evaluate = [&](const QString& formula) {
        QString result;
        int type = 0;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // lambda that returns a string.
        EXPECT_TRUE(cell.Evaluate(result, type, formula)) << formula.toStdString();
        return Fixed(StrToDouble(result));
    };
    for (const QString& code : kCodes) {
        for (int m : {1, 4, 12}) {
            SCOPED_TRACE((code + u' ' + QString::number(m)).toStdString());
            const QString month = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
            const QString debit = evaluate(QStringLiteral("fj(%1,1:%2)").arg(code).arg(m));
            const QString credit = evaluate(QStringLiteral("fd(%1,1:%2)").arg(code).arg(m));
            const QString balance = evaluate(QStringLiteral("y(%1,%2)").arg(code).arg(m));

            CZwBookRowArray monthly;
            CZwBookRow(u"P0"_s).LoadMonthlyBook(0, 0, code, u"01"_s, month, monthly, db);
            ASSERT_FALSE(monthly.isEmpty());
            EXPECT_EQ(Fixed(monthly.last().m_dBalance), balance);
            // The formulas cover months 1 to m together, so the month totals of the book have to
            // be added up first.
            CZwBookRow total;
            for (const CZwBookRow& r : monthly)
                if (r.m_strMry == u"本 月 合 计"_s)
                    total.Accumulate(r);
            EXPECT_EQ(Fixed(total.m_dDebit), debit);
            EXPECT_EQ(Fixed(total.m_dCredit), credit);

            CZwSubt subject(1);
            subject.Code() = code;
            ASSERT_EQ(subject.Find(db, VK_FIND_SELF, false), 1);
            CVkDataArray accounts;
            accounts.Add(subject);
            CZwBalanceSums sums;
            int mixed = 0;
            CZwBookRow(u"P0"_s).LoadBalanceSums(0, 0, 0, 0, code, u"20070101"_s, FormatMonthBoundary(db, m, true), u"P0"_s,
                                                db, mixed, accounts, sums);
            EXPECT_EQ(Fixed(sums[ZW_SUM_DEBIT_AMOUNT][0]), debit);
            EXPECT_EQ(Fixed(sums[ZW_SUM_CREDIT_AMOUNT][0]), credit);
            EXPECT_EQ(Fixed(sums[ZW_SUM_CLOSING_AMOUNT][0]), balance);
        }
    }
}

} // namespace

// The balance and turnover table of the whole tree: each row's figures are what plain SQL
// sums over the posted lines of its subject and of the subjects below it.
TEST_F(GeneratedYearTest, BalanceTableIsPlainSqlPerSubject)
{
    // The conditions are set after InitDocument and before LoadData, so these values are in force
    // whatever InitDocument leaves in the fields.
    CZwFaShengEDoc table;
    table.m_nFlag = 106;
    table.m_nModule = 1;
    table.m_bInMemoryTemplate = 1;
    table.InitDocument();
    table.m_strCode.clear();
    table.m_strLevel = u"0"_s;
    table.m_strStart = u"20070215"_s;
    table.m_strEnd = u"20071120"_s;
    table.m_nOption1 = 0;
    table.m_nDropZeroBalance = table.m_nDropZeroTurnover = 0;
    table.m_nWithTurnover = 1;
    table.m_nLayout = -1;
    table.LoadData();

    const QStringList codes = column(u"Select KNO From SUBT Order By KNO"_s);
    ASSERT_EQ(table.GetRowCount(), codes.size());
    const int codeColumn = table.GetDataColumnIndex(BT_CODE);
    const auto cents = [&](int row, int field) {
        // A missing column gives -1, which no sum of the positive amounts can equal, so the
        // comparison fails instead of reading a cell that is not there.
        const int c = table.GetDataColumnIndex(field);
        return c < 0 ? -1 : Cents(table.GetCell(row, c).toDouble());
    };
    for (int r = 0; r < table.GetRowCount(); ++r) {
        const QString code = table.GetCell(r, codeColumn);
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(code, codes[r]);
        // The same rule as Under, with * as the wildcard of Jet; MK 4 keeps the posted lines.
        const QString under = QStringLiteral("(KNO='%1' Or KNO Like '%1-*') And MK='4' And T<='20071120'").arg(code);
        // Trim makes a number of four blanks equal to an empty one, so neither form of opening
        // line counts as turnover.
        const QString turnover = QStringLiteral("T>='20070215' And Trim(CER)<>''");
        JetRecordset rs = db.OpenRecordset(
            QStringLiteral("Select Sum(iif(F>0 And %2,MY,0)),Sum(iif(F<0 And %2,MY,0)),Sum(F*MY),Sum(F*NU) From P0 Where %1")
                .arg(under, turnover));
        ASSERT_FALSE(rs.isEOF());
        const long long debit = Cents(rs.getDouble(0));
        const long long credit = Cents(rs.getDouble(1));
        const long long closing = Cents(rs.getDouble(2));
        const bool quantities = column(QStringLiteral("Select FZ From SUBT Where KNO='%1'").arg(code)).value(0) != u"0"_s;
        EXPECT_EQ(cents(r, BT_DEBIT), debit);
        EXPECT_EQ(cents(r, BT_CREDIT), credit);
        EXPECT_EQ(Cents(table.Extra(r, BX_CLOSE).toDouble()), closing);
        // Worked back from closing = opening + debit - credit: a closing of 500 with a debit of
        // 200 and a credit of 50 gives an opening of 350.
        EXPECT_EQ(Cents(table.Extra(r, BX_OPEN).toDouble()), closing + credit - debit);
        EXPECT_EQ(Units(table.Extra(r, BX_CLOSE_QTY).toDouble()), quantities ? Units(rs.getDouble(3)) : 0);
    }
}
