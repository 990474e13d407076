// The project and unit ledger over PM: the condition, the detail, monthly and quantity books.
#include "split/CkPm.h"

#include "books/BookSql.h"
#include "books/ZwBookRow.h"
#include "books/ZwQtyBookRow.h"
#include "data/VkDbset.h"
#include "platform/db/JetQuote.h"

using namespace books;

namespace {

const QString kOpeningText = QStringLiteral("期 初 余 额 汇 总");
// Opening lines add to the balance but not to debit and credit.
const QString kVoucherOnly = QStringLiteral("iif(CER='',0,1)");
// The months of the range are compared as expressions (TT+''): on the month itself the engine
// would take the month index for a range of a few months and read every subject's lines.

void NameColumns(QStringList& names, int first)
{
    // Jet names a select column that is an expression Expr1000, Expr1001 and so on by its place in
    // the list, so first must match the place of the first column named here.
    for (int i = 0; i < names.size(); ++i)
        names[i] = QStringLiteral("Expr%1").arg(first + i);
}

} // namespace

// Returns a clause that already starts with Where, so callers add only further And terms. The
// subject has to match exactly, while a project or unit code matches every code that begins with
// it; an empty one adds no test. With projects[0] "102" the clause gets And Left(KNO0,3)='102'.
QString CCkPm::BuildCondition(const QString& subject, const CCkProjects& projects, const QString& unit,
                              int includeUnreviewed)
{
    // The subject's own code leads the engine to its lines (code index PM0); the prefixes are
    // tests on the lines found, not ranges, which for a category digit would read half of PM.
    auto prefix = [](const QString& column, const QString& code) {
        return QStringLiteral(" And Left(%1,%2)=").arg(column).arg(code.size()) + JetQuote(code);
    };
    QString condition = QStringLiteral("Where JC='0' And KNO=") + JetQuote(subject);
    for (int i = 0; i < 2; ++i)
        if (!projects[i].isEmpty())
            condition += prefix(QStringLiteral("KNO%1").arg(i), projects[i]);
    if (!unit.isEmpty())
        condition += prefix(QStringLiteral("DW"), unit);
    // Unless asked otherwise, a line counts only when Mk is '4', the value SaveOpening gives an
    // opening line.
    if (!includeUnreviewed)
        condition += QStringLiteral(" And Mk='4'");
    return condition;
}

// Works in two queries: one sums what lies before the range into an opening row, the other reads
// the range line by line through WalkDetailMonths. Months are compared as text, so they need two
// digits: '09' sorts before '10', but '9' does not.
int CCkPm::LoadAmountBook(const QString& subject, const CCkProjects& projects, const QString& unit,
                          int includeUnreviewed, const QString& firstMonth, const QString& lastMonth,
                          CZwBookRowArray& rows, JetDb& db)
{
    const QString condition = BuildCondition(subject, projects, unit, includeUnreviewed);
    const QString first = JetQuote(firstMonth);

    VK_Dbset opening(1, 3, 2, db);
    opening.m_longNames = {QStringLiteral("Expr1000")};
    NameColumns(opening.m_doubleNames, 1001);
    NameColumns(opening.m_textNames, 1004);
    // (abs(f)+f)/2 is 1 for f=1 and 0 for f=-1, and (abs(f)-f)/2 is the reverse, so a line falls
    // into one of the two sums. MY=200 with f=-1 adds 0 to debit, 200 to credit and -200 to the
    // balance. Lines with an empty Cer are taken here whatever their month.
    opening.Open(QStringLiteral("Select Count(*),Sum(MY*%1*(abs(f)+f)/2),Sum(MY*%1*(abs(f)-f)/2),Sum(f*MY),"
                                "\t\tMax(Mry),Max(OPNO) From PM %2 And (TT<%3 Or Cer='')")
                     .arg(kVoucherOnly, condition, first));
    CZwBookRow detail;
    CZwBookRow month;
    CZwBookRow yearToDate;
    // An aggregate without Group By yields a row even when nothing matches, so the count has to
    // tell whether there is an opening.
    if (!opening.IsEOF() && opening.m_longValues[0] > 0) {
        CZwBookRow row;
        row.SetDate(MonthBoundary(db, firstMonth, false));
        // From month 01 a single line can lend its own summary and operator, as Max over one line
        // is that line's value. Over several lines Max could pair texts of unrelated lines, so the
        // general text stands instead.
        if (firstMonth == QLatin1String("01") && opening.m_longValues[0] == 1) {
            row.m_strMry = opening.m_textValues[0];
            row.m_strOpno = opening.m_textValues[1];
        } else {
            row.m_strMry = kOpeningText;
        }
        row.m_dDebit = opening.m_doubleValues[0];
        row.m_dCredit = opening.m_doubleValues[1];
        row.m_dBalance = opening.m_doubleValues[2];
        rows.append(row);
        // The opening feeds three accumulators: detail carries the running balance, yearToDate
        // takes debit and credit as well, and month takes the balance alone, so its own debit and
        // credit start from zero.
        detail = row;
        yearToDate = row;
        month.m_dBalance = row.m_dBalance;
    }
    opening.Close();

    VK_Dbset lines(0, 2, 5, db);
    NameColumns(lines.m_doubleNames, 1000);
    NameColumns(lines.m_textNames, 1002);
    // CER<>'' leaves out the opening lines already summed above. The running balance follows the
    // row order, so the Order By is part of the result.
    lines.Open(QStringLiteral("select MY*(abs(F)+F)/2,MY*(abs(F)-F)/2,RTrim(T),RTrim(CER),Rtrim(MRY),\t\tRTrim(TT),"
                              "RTrim(OPNO) From PM %1 And CER<>'' And TT+''>=%2 And TT+''<=%3 Order By T,CER,Rn")
                   .arg(condition, first, JetQuote(lastMonth)));
    // The 3 is the place of TT among the text columns T, CER, MRY, TT, OPNO, counted from 0; it
    // must move with the select list.
    WalkDetailMonths(db, lines, 3, firstMonth, detail, month, yearToDate, rows, [&](CZwBookRow& row) {
        row.SetDate(lines.m_textValues[0]);
        row.m_strCer = lines.m_textValues[1];
        row.m_strMry = lines.m_textValues[2];
        row.m_strOpno = lines.m_textValues[4];
        row.m_dDebit = lines.m_doubleValues[0];
        row.m_dCredit = lines.m_doubleValues[1];
        // The row must come in with the balance of the line before. From 500, a debit of 200 gives
        // 700 and a credit of 300 after it gives 400.
        row.m_dBalance = row.m_dBalance + row.m_dDebit - row.m_dCredit;
    });
    return int(rows.size());
}

int CCkPm::LoadMonthlyBook(const QString& subject, const CCkProjects& projects, const QString& unit,
                           int includeUnreviewed, const QString& firstMonth, const QString& lastMonth,
                           CZwBookRowArray& rows, JetDb& db)
{
    const QString condition = BuildCondition(subject, projects, unit, includeUnreviewed);
    const QString first = JetQuote(firstMonth);

    VK_Dbset opening(1, 3, 0, db);
    opening.m_longNames = {QStringLiteral("Expr1000")};
    NameColumns(opening.m_doubleNames, 1001);
    // Here an empty CER counts as opening only up to firstMonth. The months query below takes the
    // complement, so a line up to lastMonth is summed once; an opening line of a later month
    // changes that month's balance but not its debit or credit.
    opening.Open(QStringLiteral("Select Count(*),Sum(MY*%1*(abs(F)+F)/2),\t\tSum(MY*%1*(abs(F)-F)/2),Sum(F*MY) From PM "
                                "%2 And \t\t(TT<%3 Or (TT=%3 And CER=''))")
                     .arg(kVoucherOnly, condition, first));
    CZwBookRow total;
    CZwBookRow yearToDate;
    if (!opening.IsEOF() && opening.m_longValues[0] > 0) {
        total.SetDate(MonthBoundary(db, firstMonth, false));
        total.m_strMry = kOpeningText;
        total.m_dDebit = opening.m_doubleValues[0];
        total.m_dCredit = opening.m_doubleValues[1];
        total.m_dBalance = opening.m_doubleValues[2];
        rows.append(total);
        yearToDate = total;
    }
    opening.Close();

    VK_Dbset months(0, 3, 1, db);
    NameColumns(months.m_doubleNames, 1000);
    months.m_textNames = {QStringLiteral("TT")};
    months.Open(QStringLiteral("Select Sum((abs(F)+F)*MY*%1/2),\t\tSum((abs(F)-F)*MY*%1/2),Sum(F*MY),TT From PM %2 "
                               "And \t\t(TT+''>%3 Or (TT+''=%3 And CER<>'')) And TT+''<=%4 GROUP BY TT+'' ORDER BY TT")
                    .arg(kVoucherOnly, condition, first, JetQuote(lastMonth)));
    double balance = total.m_dBalance;
    for (int m = 0; !months.IsEOF(); months.MoveNext(), ++m) {
        const QString lastDay = MonthBoundary(db, months.m_textValues[0], true);
        total.ClearText();
        total.SetDate(lastDay);
        total.m_strMry = QStringLiteral("本  月  合  计");
        total.m_dDebit = months.m_doubleValues[0];
        total.m_dCredit = months.m_doubleValues[1];
        // The third sum is the month's net change, not a balance: an opening of 1000 with changes
        // of 300 and -500 shows 1300 and then 800.
        balance += months.m_doubleValues[2];
        total.m_dBalance = balance;
        rows.append(total);
        // The year total takes its side from the balance it shows, the month's closing one.
        yearToDate.Accumulate(total);
        yearToDate.ClearText();
        yearToDate.SetDate(lastDay);
        yearToDate.m_strMry = QStringLiteral("本  年  累  计");
        // m counts the months that came back, not calendar months. With lines in 03 and 05 the
        // rows are the month row of 03, then the month and year rows of 05, whose year total still
        // includes 03.
        if (m > 0)
            rows.append(yearToDate);
    }
    return int(rows.size());
}

int CCkPm::LoadQtyBook(const QString& subject, const CCkProjects& projects, const QString& unit,
                       int includeUnreviewed, const QString& firstMonth, const QString& lastMonth,
                       CZwQtyBookRowArray& rows, JetDb& db)
{
    const QString condition = BuildCondition(subject, projects, unit, includeUnreviewed);
    const QString first = JetQuote(firstMonth);

    VK_Dbset opening(1, 6, 2, db);
    opening.m_longNames = {QStringLiteral("Expr1000")};
    NameColumns(opening.m_doubleNames, 1001);
    NameColumns(opening.m_textNames, 1007);
    // The six sums alternate quantity and amount for debit, credit and balance, in the order of
    // the indexes 0 to 5 below. A column put in before them would shift the Expr names too.
    opening.Open(QStringLiteral("Select Count(*),Sum(NU*%1*(abs(f)+f)/2),Sum(MY*%1*(abs(f)+f)/2),\t\tSum(NU*%1*(abs(f)-f)/"
                                "2),Sum(MY*%1*(abs(f)-f)/2),Sum(f*NU),Sum(f*MY),\t\tMax(Mry),Max(OPNO) From PM %2 And "
                                "(TT<%3 Or Cer='')")
                     .arg(kVoucherOnly, condition, first));
    CZwQtyBookRow detail;
    CZwQtyBookRow month;
    CZwQtyBookRow yearToDate;
    if (!opening.IsEOF() && opening.m_longValues[0] > 0) {
        CZwQtyBookRow row;
        row.SetDate(MonthBoundary(db, firstMonth, false));
        row.m_strMry = (firstMonth == QLatin1String("01") && opening.m_longValues[0] == 1) ? opening.m_textValues[0]
                                                                                          : kOpeningText;
        row.m_strOpno = opening.m_textValues[1];
        row.m_dDebitQty = opening.m_doubleValues[0];
        row.m_dDebit = opening.m_doubleValues[1];
        row.m_dCreditQty = opening.m_doubleValues[2];
        row.m_dCredit = opening.m_doubleValues[3];
        row.m_dBalanceQty = opening.m_doubleValues[4];
        row.m_dBalance = opening.m_doubleValues[5];
        rows.append(row);
        detail = row;
        yearToDate = row;
        month.m_dBalance = row.m_dBalance;
        month.m_dBalanceQty = row.m_dBalanceQty;
    }
    opening.Close();

    VK_Dbset lines(0, 4, 5, db);
    NameColumns(lines.m_doubleNames, 1000);
    NameColumns(lines.m_textNames, 1004);
    lines.Open(QStringLiteral("select NU*(abs(F)+F)/2,MY*(abs(F)+F)/2,NU*(abs(F)-F)/2,MY*(abs(F)-F)/2,\t\tRTrim(T),"
                              "RTrim(CER),Rtrim(MRY),Rtrim(TT),Rtrim(OPNO) From PM %1 And CER<>'' And \t\tTT+''>=%2 And "
                              "TT+''<=%3 Order By T,CER,Rn")
                   .arg(condition, first, JetQuote(lastMonth)));
    WalkDetailMonths(db, lines, 3, firstMonth, detail, month, yearToDate, rows, [&](CZwQtyBookRow& row) {
        row.SetDate(lines.m_textValues[0]);
        row.m_strCer = lines.m_textValues[1];
        row.m_strMry = lines.m_textValues[2];
        row.m_strOpno = lines.m_textValues[4];
        row.m_dDebitQty = lines.m_doubleValues[0];
        row.m_dDebit = lines.m_doubleValues[1];
        row.m_dCreditQty = lines.m_doubleValues[2];
        row.m_dCredit = lines.m_doubleValues[3];
        // Quantity and amount run as two independent balances. From 10 units worth 500, a credit
        // of 4 units for 200 leaves 6 units and 300.
        row.m_dBalanceQty = row.m_dBalanceQty + row.m_dDebitQty - row.m_dCreditQty;
        row.m_dBalance = row.m_dBalance + row.m_dDebit - row.m_dCredit;
    });
    // The count covers the whole array, including rows it held before the call, as nothing here
    // clears it.
    return int(rows.size());
}
