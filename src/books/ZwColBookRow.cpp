/*
 * Builds the rows of a multi-column account book from the grouped sums of a line table.
 * LoadColumnBook picks the table, record filter, grouping key and column signs, writes an opening
 * row, then hands the same pieces to the voucher or the month builder. Both builders walk a sorted
 * result set, carry a running balance on from the opening row and end a month through CloseMonth.
 * The rows array links the steps: its first element seeds the year-to-date row, so it must come in
 * empty.
 */
#include "books/ZwColBookRow.h"

#include "books/BookSql.h"
#include "data/AccountCalendar.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"

#include <array>

using namespace books;

namespace {

// A group key (a direct sub-account) belongs to a column when it is the column's code or
// lies below it.
bool KeyMatches(const QString& key, const QString& column)
{
    // The dash keeps sibling codes apart: 1001-01-02 belongs to column 1001-01, while 1001-011
    // does not.
    return key == column || key.startsWith(column + u'-');
}

// The twelve month ends are looked up once per book, so closing a month only indexes the array;
// month 1 sits at index 0.
std::array<QString, 12> MonthEnds(JetDb& db)
{
    std::array<QString, 12> ends;
    for (int m = 1; m <= 12; ++m)
        ends[size_t(m - 1)] = FormatMonthBoundary(db, m, true);
    return ends;
}

// A month text outside 1 to 12, including an empty one, gives an empty date instead of an index
// outside the array.
QString MonthEnd(const std::array<QString, 12>& ends, const QString& month)
{
    const int m = StrToInt(month);
    return m >= 1 && m <= 12 ? ends[size_t(m - 1)] : QString();
}

} // namespace

void CZwColBookRow::SetColumnCount(int n)
{
    // A negative count is taken as 0. The Reset that follows also zeroes columns that existed
    // before the resize.
    m_amounts.resize(n < 0 ? 0 : n, 0.0);
    Reset();
}

void CZwColBookRow::Reset()
{
    m_strYear.clear();
    m_strMonth.clear();
    m_strDay.clear();
    m_strCer.clear();
    m_strMry.clear();
    m_dBalance = 0.0;
    ZeroColumns();
}

void CZwColBookRow::ZeroColumns()
{
    m_amounts.fill(0.0);
}

// Amounts add up, but the balance is replaced: it is a running figure that already contains the
// earlier rows, so adding it would count them twice.
CZwColBookRow& CZwColBookRow::Accumulate(const CZwColBookRow& other)
{
    m_strYear = other.m_strYear;
    m_strMonth = other.m_strMonth;
    m_strDay = other.m_strDay;
    m_strCer = other.m_strCer;
    m_strMry = other.m_strMry;
    const qsizetype n = qMin(m_amounts.size(), other.m_amounts.size());
    for (qsizetype i = 0; i < n; ++i)
        m_amounts[i] += other.m_amounts[i];
    m_dBalance = other.m_dBalance;
    return *this;
}

void CZwColBookRow::SetDate(const QString& yyyymmdd)
{
    SplitDate(yyyymmdd, m_strYear, m_strMonth, m_strDay);
}

// Builds the SQL text that cuts KNO after the first level below code. For code 1001, the prefix
// with its dash is 5 characters, so 1001-02-03 leaves "02-03" from position 6; the next dash is
// third there, giving Left(KNO, 5 + 2) = 1001-02. Without a further dash the whole rest is kept.
// An empty code has prefix 0, which gives the top-level account.
QString CZwColBookRow::SubAccountKey(const QString& code)
{
    const int l = code.isEmpty() ? 0 : int(code.size()) + 1;
    return QStringLiteral("RTrim(Left(KNO,%1+Iif(Instr(MId(KNO,%2),'-')>0,Instr(MId(KNO,%3),'-')-1,Len(MId(KNO,%4)))))")
        .arg(l)
        .arg(l + 1)
        .arg(l + 1)
        .arg(l + 1);
}

int CZwColBookRow::LoadColumnBook(int isDoubleEntry, int firstOption, int secondOption, const QString& code,
                                  const QStringList& columnCodes, int debitColumns, const QString& startMonth,
                                  const QString& endMonth, CZwColBookRowArray& rows, JetDb& db, int byMonth)
{
    const QString table = isDoubleEntry ? QStringLiteral("P0") : QStringLiteral("PX");
    QString filter = StatusFilter(table, firstOption, secondOption);
    if (!code.isEmpty()) {
        if (!filter.isEmpty())
            filter += QStringLiteral(" And ");
        // The dash in the pattern leaves out the account's own lines and codes that merely begin
        // with the same digits.
        filter += QStringLiteral("KNO Like '%1-*'").arg(LiteralLike(code));
    }
    const QString key = SubAccountKey(code);
    const int columns = int(columnCodes.size());
    // The signs rely on the column order of ListColumns, debit side first: 3 columns with
    // debitColumns 2 get 1, 1, -1. A sum of -300 then shows as 300 in the third column, while the
    // balance still falls by 300.
    QList<int> signs(columns, -1);
    for (int i = 0; i < columns && i < debitColumns; ++i)
        signs[i] = 1;

    VK_Dbset opening(0, 1, 1, db);
    opening.m_doubleNames = {QStringLiteral("Expr1000")};
    opening.m_textNames = {QStringLiteral("Expr1001")};
    // Lines with an empty Cer count as opening whatever their month, and the row builders ask for
    // Cer<>'', so no line is counted in both. The parentheses around the Or matter: the appended
    // filter would otherwise bind to its second half only.
    opening.Open(QStringLiteral("Select Sum(F*MY),%1 From %2 Where (TT<'%3' Or Cer='')")
                     .arg(key, table, Literal(startMonth)) +
                 AndClause(filter) + QStringLiteral(" Group By ") + key);
    // Without opening lines no row is added, and the builders start from a zero row instead.
    if (!opening.IsEOF()) {
        CZwColBookRow row;
        row.SetColumnCount(columns);
        for (; !opening.IsEOF(); opening.MoveNext()) {
            const double sum = opening.m_doubleValues[0];
            for (int i = 0; i < columns; ++i) {
                if (!KeyMatches(opening.m_textValues[0], columnCodes[i]))
                    continue;
                // Plain assignment is enough because the query returns one group per direct
                // sub-account, so columnCodes must hold codes of that level. A group without a
                // column enters neither the amounts nor the balance.
                row.m_amounts[i] = signs[i] * sum;
                row.m_dBalance += sum;
            }
        }
        row.SetDate(MonthBoundary(db, startMonth, false));
        row.m_strMry = QStringLiteral("期初余额汇总");
        rows.append(row);
    }
    opening.Close();

    if (byMonth)
        LoadColumnRowsByMonth(table, filter, key, signs, columnCodes, startMonth, endMonth, rows, db);
    else
        LoadColumnRowsByVoucher(table, filter, key, signs, columnCodes, startMonth, endMonth, rows, db);
    return int(rows.size());
}

CZwColBookRow CZwColBookRow::StartYearToDate(const CZwColBookRowArray& rows, int columns)
{
    if (!rows.isEmpty())
        return rows.first();
    CZwColBookRow zero;
    zero.SetColumnCount(columns);
    return zero;
}

void CZwColBookRow::CloseMonth(CZwColBookRow& month, CZwColBookRow& yearToDate, const QString& lastDay,
                               bool showTotal, CZwColBookRowArray& rows)
{
    // The date and the empty Cer are set before Accumulate, which copies them into the
    // year-to-date row. The year-to-date caption has to come after it, or the month's caption
    // would overwrite it.
    month.SetDate(lastDay);
    month.m_strCer.clear();
    month.m_strMry = QStringLiteral("本 月 合 计");
    if (showTotal)
        rows.append(month);
    yearToDate.Accumulate(month);
    yearToDate.m_strMry = QStringLiteral("本 年 累 计");
    rows.append(yearToDate);
}

void CZwColBookRow::LoadColumnRowsByVoucher(const QString& table, const QString& filter, const QString& key,
                                            const QList<int>& signs, const QStringList& columnCodes,
                                            const QString& startMonth, const QString& endMonth,
                                            CZwColBookRowArray& rows, JetDb& db)
{
    const int columns = int(columnCodes.size());
    // Starting from a copy of the opening row puts the opening amounts into the year-to-date
    // columns as well.
    CZwColBookRow yearToDate = StartYearToDate(rows, columns);
    const std::array<QString, 12> ends = MonthEnds(db);

    VK_Dbset set(0, 1, 5, db);
    set.m_doubleNames = {QStringLiteral("Expr1000")};
    // Jet names unaliased expressions Expr1000, Expr1001 and so on in Select order, so the text
    // indexes 0 to 4 stand for TT, Cer, the key, Max(T) and Max(Mry). Reordering the Select list
    // shifts them.
    for (int j = 0; j < 5; ++j)
        set.m_textNames[j] = QStringLiteral("Expr%1").arg(1001 + j);
    set.Open(QStringLiteral("Select Sum(F*MY),RTrim(TT),RTrim(Cer),%1,Max(T),Max(Mry) From %2 "
                            "\t\tWhere TT>='%3' And TT<='%4' And Cer<>''")
                 .arg(key, table, Literal(startMonth), Literal(endMonth)) +
             AndClause(filter) + QStringLiteral(" Group By TT,Cer,") + key + QStringLiteral(" Order By Max(T),Cer"));
    // The loop closes a voucher when the set ends, so an empty set must leave here or a blank row
    // would be appended.
    if (set.IsEOF())
        return;

    CZwColBookRow voucher;
    voucher.SetColumnCount(columns);
    voucher.m_dBalance = yearToDate.m_dBalance;
    CZwColBookRow month;
    month.SetColumnCount(columns);
    int vouchersInMonth = 0;
    bool voucherOpen = false;
    QString openDate, openCer, currentMonth;
    // Runs one extra turn at the end of the set, so the last voucher and month are closed by the
    // same code as the others.
    for (;;) {
        const bool ended = set.IsEOF();
        const QString groupMonth = ended ? QString() : set.m_textValues[0];
        const QString groupCer = ended ? QString() : set.m_textValues[1];
        const QString groupDate = ended ? QString() : set.m_textValues[3];
        if (ended || (voucherOpen && (groupDate != openDate || groupCer != openCer))) {
            rows.append(voucher);
            // Only the columns are cleared; the balance stays and runs on into the next voucher.
            voucher.ZeroColumns();
            ++vouchersInMonth;
        }
        if ((ended || groupMonth != currentMonth) && vouchersInMonth > 0) {
            month.m_dBalance = voucher.m_dBalance;
            // With a single voucher the month total would repeat its row, so only the year-to-date
            // row is written.
            CloseMonth(month, yearToDate, MonthEnd(ends, currentMonth), vouchersInMonth > 1, rows);
            if (ended)
                break;
            month.ZeroColumns();
            vouchersInMonth = 0;
        }
        voucherOpen = true;
        openDate = groupDate;
        openCer = groupCer;
        currentMonth = groupMonth;
        voucher.SetDate(groupDate);
        voucher.m_strCer = groupCer;
        voucher.m_strMry = set.m_textValues[4];
        const double sum = set.m_doubleValues[0];
        for (int i = 0; i < columns; ++i) {
            if (!KeyMatches(set.m_textValues[2], columnCodes[i]))
                continue;
            voucher.m_amounts[i] = signs[i] * sum;
            voucher.m_dBalance += sum;
            // The voucher holds one group per column and is assigned, while the month gathers many
            // vouchers and has to add.
            month.m_amounts[i] += signs[i] * sum;
        }
        set.MoveNext();
    }
}

void CZwColBookRow::LoadColumnRowsByMonth(const QString& table, const QString& filter, const QString& key,
                                          const QList<int>& signs, const QStringList& columnCodes,
                                          const QString& startMonth, const QString& endMonth,
                                          CZwColBookRowArray& rows, JetDb& db)
{
    const int columns = int(columnCodes.size());
    CZwColBookRow yearToDate = StartYearToDate(rows, columns);
    const std::array<QString, 12> ends = MonthEnds(db);

    VK_Dbset set(0, 1, 2, db);
    set.m_doubleNames = {QStringLiteral("Expr1000")};
    set.m_textNames = {QStringLiteral("Expr1001"), QStringLiteral("Expr1002")};
    set.Open(QStringLiteral("Select Sum(F*MY),RTrim(TT),%1 From %2 \t\tWhere TT>='%3' And TT<='%4' And Cer<>''")
                 .arg(key, table, Literal(startMonth), Literal(endMonth)) +
             AndClause(filter) + QStringLiteral(" Group By TT,") + key + QStringLiteral(" Order By TT"));

    CZwColBookRow month;
    month.SetColumnCount(columns);
    // The balance starts from the opening row and survives ZeroColumns. An opening 100 followed by
    // group sums of 30 and -10 closes the month at 120.
    month.m_dBalance = yearToDate.m_dBalance;
    bool monthOpen = false;
    QString currentMonth;
    for (;;) {
        const bool ended = set.IsEOF();
        // An empty set never opens a month, so the loop ends without adding rows.
        if (monthOpen && (ended || set.m_textValues[0] != currentMonth)) {
            CloseMonth(month, yearToDate, MonthEnd(ends, currentMonth), true, rows);
            month.ZeroColumns();
        }
        if (ended)
            break;
        monthOpen = true;
        currentMonth = set.m_textValues[0];
        const double sum = set.m_doubleValues[0];
        for (int i = 0; i < columns; ++i) {
            if (!KeyMatches(set.m_textValues[1], columnCodes[i]))
                continue;
            month.m_amounts[i] = signs[i] * sum;
            month.m_dBalance += sum;
        }
        set.MoveNext();
    }
}
