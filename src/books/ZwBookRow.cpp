/*
 * Builds the rows of two account books from the ledger table named by m_strKey: one row per entry,
 * or totals per month. GetStatusFilter and GetAccountCondition supply the Where parts. Both
 * loaders then run the same two steps: one aggregate query folds everything before the period into
 * an opening row, and a second reads the period itself. The opening figures seed the running rows,
 * so the opening query has to come first. Rows are appended to the caller's array, and the return
 * value is that array's whole size.
 */
#include "books/ZwBookRow.h"

#include "books/BookSql.h"
#include "data/VkDbset.h"

using namespace books;

namespace {

const QString kOpeningText = QStringLiteral("期 初 余 额 汇 总");

} // namespace

void CZwBookRow::Reset()
{
    ClearText();
    m_nSide = 0;
    m_dDebit = m_dCredit = m_dBalance = 0.0;
}

// Leaves side and amounts alone, which lets LoadMonthlyBook relabel a running row without losing
// the balance it carries.
void CZwBookRow::ClearText()
{
    m_strYear.clear();
    m_strMonth.clear();
    m_strDay.clear();
    m_strCer.clear();
    m_strMry.clear();
    m_strOpno.clear();
}

// Turnovers add up, but the balance is replaced, because the other row already carries a running
// one. The side follows the new balance.
CZwBookRow& CZwBookRow::Accumulate(const CZwBookRow& other)
{
    m_dDebit += other.m_dDebit;
    m_dCredit += other.m_dCredit;
    m_dBalance = other.m_dBalance;
    m_nSide = SideOf(m_dBalance);
    return *this;
}

void CZwBookRow::SetDate(const QString& yyyymmdd)
{
    SplitDate(yyyymmdd, m_strYear, m_strMonth, m_strDay);
}

// For PX the two options filter on Cer and can combine: with both set, just Cer='2' passes. For
// other tables secondOption has no effect, and a zero firstOption limits the lines to Mk='4'.
QString CZwBookRow::GetStatusFilter(int firstOption, int secondOption) const
{
    QString filter;
    if (m_strKey.compare(QLatin1String("PX"), Qt::CaseInsensitive) == 0) {
        if (secondOption)
            filter = QStringLiteral(" And (Cer='0' Or Cer='2' Or Cer='' Or Cer=NULL)");
        if (firstOption)
            filter += QStringLiteral(" And (Cer='2' Or Cer='1')");
    } else if (!firstOption) {
        filter = QStringLiteral(" And Mk='4'");
    }
    // Each piece starts with the five characters " And "; the first is cut off here and the
    // callers join the result through AndClause.
    return filter.isEmpty() ? filter : filter.mid(5);
}

// Matches each code in a list split at semicolons, plus the codes below it: "101;102" tests both
// codes, then both followed by "-*". The outer brackets keep these Ors together when the callers
// add And conditions.
QString CZwBookRow::GetAccountCondition(const QString& code) const
{
    // One wildcard anywhere in the list switches every own-code test to the trimmed column, so
    // blanks at the end of a stored code can't defeat the pattern.
    const QString field = (code.contains(u'?') || code.contains(u'*')) ? QStringLiteral("RTrim(KNO)")
                                                                       : QStringLiteral("KNO");
    const QStringList patterns = code.split(u';');
    QStringList own, below;
    for (const QString& p : patterns) {
        const QString like = LikePattern(p);
        own << field + QStringLiteral(" Like '") + like + u'\'';
        below << QStringLiteral("KNO Like '") + like + QStringLiteral("-*'");
    }
    return u'(' + own.join(QStringLiteral(" Or ")) + QStringLiteral(" Or ") + below.join(QStringLiteral(" Or ")) + u')';
}

int CZwBookRow::LoadAmountBook(int firstOption, int secondOption, const QString& code, const QString& startMonth,
                               const QString& endMonth, CZwBookRowArray& rows, JetDb& db) const
{
    const QString status = GetStatusFilter(firstOption, secondOption);
    const QString account = GetAccountCondition(code);
    const QString start = Literal(startMonth);
    const QString end = Literal(endMonth);

    // Opening lines are those with an empty number; the layer stores a number of blanks as
    // empty, so each enters here once and never the detail query below.
    VK_Dbset opening(1, 3, 2, db);
    // Jet names an unnamed column by its zero-based place in the Select, so moving a column means
    // changing these names too.
    opening.m_textNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001")};
    opening.m_doubleNames = {QStringLiteral("Expr1002"), QStringLiteral("Expr1003"), QStringLiteral("Expr1004")};
    opening.m_longNames = {QStringLiteral("Expr1005")};
    // Debit and credit leave out lines with an empty Cer, while the balance takes in every
    // selected line.
    opening.Open(QStringLiteral("Select Max(RTrim(Mry)),Max(OPNO),Sum(MY*iif(%1,1,0)),Sum(MY*iif(%2,1,0)),"
                                "\t\tSum(f*MY),Count(*) From %3 Where %4 And (TT<'%5' Or Cer='' Or Cer=NULL)")
                     .arg(QStringLiteral("f>0 And Cer<>''"), QStringLiteral("f<0 And Cer<>''"), m_strKey, account,
                          start) +
                 AndClause(status));

    CZwBookRow detail;
    CZwBookRow month;
    CZwBookRow yearToDate;
    // An aggregate without grouping returns a row even when nothing matched, so the count decides
    // whether there is an opening. A single line in a book starting at month 01 keeps its own
    // summary and number; otherwise the general caption stands in.
    if (!opening.IsEOF() && opening.m_longValues[0] > 0) {
        CZwBookRow row;
        if (startMonth == QLatin1String("01") && opening.m_longValues[0] == 1) {
            row.m_strMry = opening.m_textValues[0];
            row.m_strOpno = opening.m_textValues[1];
        } else {
            row.m_strMry = kOpeningText;
        }
        row.m_dDebit = opening.m_doubleValues[0];
        row.m_dCredit = opening.m_doubleValues[1];
        row.m_dBalance = opening.m_doubleValues[2];
        row.SetDate(MonthBoundary(db, startMonth, false));
        rows.append(row);
        detail = row;
        yearToDate = row;
        // The month takes over the balance alone, so its turnover starts at zero, while yearToDate
        // also starts with the opening turnover.
        month.m_dBalance = row.m_dBalance;
    }
    opening.Close();

    VK_Dbset lines(0, 2, 5, db);
    lines.m_textNames = {QStringLiteral("T"), QStringLiteral("Expr1001"), QStringLiteral("Expr1002"),
                         QStringLiteral("TT"), QStringLiteral("OPNO")};
    lines.m_doubleNames = {QStringLiteral("Expr1003"), QStringLiteral("Expr1004")};
    // F picks the column: with F=-1 and MY=80, debit is 0 and credit is 80.
    QString sql = QStringLiteral("select T,Trim(CER),Rtrim(MRY),0.5*(1+F)*MY,0.5*(1-F)*MY,TT,OPNO From %1 Where %2 "
                                 "And CER<>'' And TT>='%3' And TT<='%4'")
                      .arg(m_strKey, account, start, end) +
                  AndClause(status);
    // The running balance is built in this order; Rn settles ties.
    sql += m_strKey.compare(QLatin1String("P0"), Qt::CaseInsensitive) == 0 ? QStringLiteral(" Order By T,CER,Rn")
                                                                            : QStringLiteral(" Order By T,OPNO,Rn");
    lines.Open(sql);
    // Without entries in the period, the result is the opening row, if there was one.
    if (lines.IsEOF())
        return int(rows.size());

    WalkDetailMonths(db, lines, 3, startMonth, detail, month, yearToDate, rows, [&](CZwBookRow& row) {
        row.SetDate(lines.m_textValues[0]);
        row.m_strCer = lines.m_textValues[1];
        row.m_strMry = lines.m_textValues[2];
        row.m_strOpno = lines.m_textValues[4];
        row.m_dDebit = lines.m_doubleValues[0];
        row.m_dCredit = lines.m_doubleValues[1];
        // Needs the previous line's balance still in the row: 100 with a credit of 80 becomes 20.
        row.m_dBalance = row.m_dBalance + row.m_dDebit - row.m_dCredit;
    });
    return int(rows.size());
}

int CZwBookRow::LoadMonthlyBook(int firstOption, int secondOption, const QString& code, const QString& startMonth,
                                const QString& endMonth, CZwBookRowArray& rows, JetDb& db) const
{
    const QString status = GetStatusFilter(firstOption, secondOption);
    const QString account = GetAccountCondition(code);
    const QString start = Literal(startMonth);
    const QString end = Literal(endMonth);
    // Shared tail of both queries: credit turnover, then net change. An empty CER zeroes the
    // turnover but not the net, so F=-1 and MY=80 then give credit 0 and net -80.
    const QString sums = QStringLiteral("0.5*Sum((1-F)*MY*ABS(iif(CER='',0,1))),Sum(F*MY) From ");

    VK_Dbset opening(1, 3, 0, db);
    opening.m_longNames = {QStringLiteral("Expr1000")};
    opening.m_doubleNames = {QStringLiteral("Expr1001"), QStringLiteral("Expr1002"), QStringLiteral("Expr1003")};
    // Here an empty CER counts as opening only up to the start month. With start 03, such a line
    // in 04 falls to the query below and moves that month's balance. The two conditions must stay
    // complementary, or lines would be counted twice or lost.
    opening.Open(QStringLiteral("Select Count(*),0.5*Sum((1+F)*MY*ABS(iif(CER='',0,1))),") + sums + m_strKey +
                 QStringLiteral(" Where ") +
                 QStringLiteral("%1 And (TT<'%2' Or (TT='%3'").arg(account, start, start) +
                 QStringLiteral(" And CER=''))") + AndClause(status));

    CZwBookRow total;
    CZwBookRow yearToDate;
    if (!opening.IsEOF() && opening.m_longValues[0] > 0) {
        CZwBookRow row;
        row.m_strMry = kOpeningText;
        row.SetDate(MonthBoundary(db, startMonth, false));
        row.m_dDebit = opening.m_doubleValues[0];
        row.m_dCredit = opening.m_doubleValues[1];
        row.m_dBalance = opening.m_doubleValues[2];
        rows.append(row);
        total = row;
        yearToDate = row;
    }
    opening.Close();

    VK_Dbset months(0, 3, 1, db);
    months.m_textNames = {QStringLiteral("TT")};
    months.m_doubleNames = {QStringLiteral("Expr1001"), QStringLiteral("Expr1002"), QStringLiteral("Expr1003")};
    months.Open(QStringLiteral("Select TT,0.5*Sum((1+F)*MY*ABS(iif(CER='',0,1))),") + sums + m_strKey +
                QStringLiteral(" Where ") +
                QStringLiteral("%1 And (TT>'%2' Or (TT='%3' And CER<>'')) And TT<='%4'").arg(account, start, start, end) +
                // Grouped by an expression of the month: grouped by the month itself, the engine
                // prefers to walk the month index for its order and reads every account's lines.
                AndClause(status) + QStringLiteral(" GROUP BY TT+'' ORDER BY TT"));
    // A month without lines gets no row. The total's turnover is overwritten each time while its
    // balance runs on: from 100, a month with debit 50 and credit 30 closes at 120.
    for (int m = 0; !months.IsEOF(); months.MoveNext(), ++m) {
        const QString lastDay = MonthBoundary(db, months.m_textValues[0], true);
        total.ClearText();
        total.SetDate(lastDay);
        total.m_strMry = QStringLiteral("本 月 合 计");
        total.m_dDebit = months.m_doubleValues[0];
        total.m_dCredit = months.m_doubleValues[1];
        total.m_dBalance = total.m_dBalance + months.m_doubleValues[2];
        rows.append(total);
        // The year-to-date row takes its side from the balance it shows, the month's closing one.
        yearToDate.Accumulate(total);
        yearToDate.ClearText();
        yearToDate.SetDate(lastDay);
        yearToDate.m_strMry = QStringLiteral("本 年 累 计");
        // The first month found is still accumulated above, but its year-to-date row is not shown.
        if (m > 0)
            rows.append(yearToDate);
    }
    return int(rows.size());
}
