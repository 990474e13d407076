/*
 * Fills a quantity-and-amount account book from the database. LoadQtyBook first condenses
 * everything before the start month into one opening row, then reads the detail lines of the
 * requested months and hands them to WalkDetailMonths with a callback that fills each row. The
 * opening row also seeds the running balance and the month and year totals, so it must be complete
 * before the walk starts.
 */
#include "books/ZwQtyBookRow.h"

#include "books/BookSql.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"

using namespace books;

void CZwQtyBookRow::Reset()
{
    *this = CZwQtyBookRow();
}

// Clears only the date parts, m_strCer and m_strMry; amounts, balances and m_strOpno keep their
// values.
void CZwQtyBookRow::ClearText()
{
    m_strYear.clear();
    m_strMonth.clear();
    m_strDay.clear();
    m_strCer.clear();
    m_strMry.clear();
}

// Turnover adds up, but a balance is already a running figure and is replaced: adding a debit of
// 30 whose balance is 130 to a total standing at 100 gives balance 130, not 230.
CZwQtyBookRow& CZwQtyBookRow::Accumulate(const CZwQtyBookRow& other)
{
    m_dDebitQty += other.m_dDebitQty;
    m_dDebit += other.m_dDebit;
    m_dCreditQty += other.m_dCreditQty;
    m_dCredit += other.m_dCredit;
    m_dBalance = other.m_dBalance;
    m_dBalanceQty = other.m_dBalanceQty;
    return *this;
}

void CZwQtyBookRow::SetDate(const QString& yyyymmdd)
{
    SplitDate(yyyymmdd, m_strYear, m_strMonth, m_strDay);
}

int CZwQtyBookRow::LoadQtyBook(int firstOption, int secondOption, const QString& code, const QString& startMonth,
                               const QString& endMonth, CZwQtyBookRowArray& rows, JetDb& db,
                               const QString& table) const
{
    const QString status = StatusFilter(table, firstOption, secondOption);
    // Only lines with a Cer count as turnover, while the balance sums take all selected lines. An
    // opening line of 100 and an earlier credit of 30 give debit 0, credit 30, balance 70.
    const QString debit = QStringLiteral("f>0 And Cer<>''");
    const QString credit = QStringLiteral("f<0 And Cer<>''");
    const QString account = Literal(code);

    VK_Dbset opening(1, 6, 2, db);
    opening.m_textNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001")};
    // Jet names unnamed result columns Expr1000 onwards in select order, so these numbers must
    // follow the column list of the query.
    for (int j = 0; j < 6; ++j)
        opening.m_doubleNames[j] = QStringLiteral("Expr%1").arg(1002 + j);
    opening.m_longNames = {QStringLiteral("Expr1008")};
    opening.Open(QStringLiteral("Select Max(RTrim(Mry)),Max(RTrim(OPNO)),Sum(NU*iif(%1,1,0)),Sum(MY*iif(%2,1,0)),"
                                "\t\tSum(NU*iif(%3,1,0)),Sum(MY*iif(%4,1,0)),Sum(f*NU),Sum(f*MY),Count(*) "
                                "\t\t From %5 Where KNO='%6' And (TT<'%7' Or Cer='' Or Cer=NULL)")
                     .arg(debit, debit, credit, credit, table, account, Literal(startMonth)) +
                 AndClause(status));

    CZwQtyBookRow detail;
    CZwQtyBookRow month;
    CZwQtyBookRow yearToDate;
    // An aggregate query without grouping returns a row even when nothing matches, so the count
    // has to be tested too.
    if (!opening.IsEOF() && opening.m_longValues[0] > 0) {
        CZwQtyBookRow row;
        row.m_strMry = (startMonth == QLatin1String("01") && opening.m_longValues[0] == 1)
                           ? opening.m_textValues[0]
                           : QStringLiteral("期 初 余 额 汇 总");
        row.m_strOpno = opening.m_textValues[1];
        row.m_dDebitQty = opening.m_doubleValues[0];
        row.m_dDebit = opening.m_doubleValues[1];
        row.m_dCreditQty = opening.m_doubleValues[2];
        row.m_dCredit = opening.m_doubleValues[3];
        row.m_dBalanceQty = opening.m_doubleValues[4];
        row.m_dBalance = opening.m_doubleValues[5];
        row.SetDate(MonthBoundary(db, startMonth, false));
        rows.append(row);
        detail = row;
        yearToDate = row;
        // The month total takes over the balances alone, as its turnover starts at zero;
        // yearToDate keeps the turnover of the earlier months.
        month.m_dBalance = row.m_dBalance;
        month.m_dBalanceQty = row.m_dBalanceQty;
    }
    opening.Close();

    // An opening line's number is stored empty whether it was written empty or as blanks, so
    // the test against the empty text keeps it out of the detail rows.
    VK_Dbset lines(0, 4, 5, db);
    for (int j = 0; j < 5; ++j)
        lines.m_textNames[j] = QStringLiteral("Expr%1").arg(1000 + j);
    for (int j = 0; j < 4; ++j)
        lines.m_doubleNames[j] = QStringLiteral("Expr%1").arg(1005 + j);
    // F selects the side by arithmetic: with F = -1 and MY = 200 the debit is 0.5 x 0 x 200 = 0
    // and the credit 0.5 x 2 x 200 = 200.
    lines.Open(QStringLiteral("select RTrim(T),RTrim(CER),Rtrim(MRY),Rtrim(TT),Rtrim(OPNO),0.5*(1+F)*NU,0.5*(1+F)*MY,"
                              "0.5*(1-F)*NU,0.5*(1-F)*MY") +
               QStringLiteral(" From %1 Where KNO='%2' And CER<>'' And Val(TT)>=%3 And Val(TT)<=%4")
                   .arg(table, account, QString::number(StrToInt(startMonth)), QString::number(StrToInt(endMonth))) +
               AndClause(status) + QStringLiteral(" Order By T,CER"));
    if (lines.IsEOF())
        return int(rows.size());

    WalkDetailMonths(db, lines, 3, startMonth, detail, month, yearToDate, rows, [&](CZwQtyBookRow& row) {
        row.SetDate(lines.m_textValues[0]);
        row.m_strCer = lines.m_textValues[1];
        row.m_strMry = lines.m_textValues[2];
        row.m_strOpno = lines.m_textValues[4];
        row.m_dDebitQty = lines.m_doubleValues[0];
        row.m_dDebit = lines.m_doubleValues[1];
        row.m_dCreditQty = lines.m_doubleValues[2];
        row.m_dCredit = lines.m_doubleValues[3];
        // The row must arrive holding the previous line's balance, so the query's order by T and
        // CER matters: 100 plus a debit of 30 gives 130.
        row.m_dBalanceQty = row.m_dBalanceQty + row.m_dDebitQty - row.m_dCreditQty;
        row.m_dBalance = row.m_dBalance + row.m_dDebit - row.m_dCredit;
    });
    return int(rows.size());
}
