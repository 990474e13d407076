/*
 * Builds the rows of a multi-column account book from the split lines in PM, with one column per
 * project or unit code. The caller first loads the columns; LoadCkColumnBook then makes one
 * condition and one grouping expression, which all its queries share, and appends an opening row
 * followed by either voucher rows with month closings or month closings alone. Each query returns
 * sums per group value, and AddGroup spreads them over the columns while keeping the running
 * balance. The opening row has to be in the row list before the later rows, because they start
 * from that list.
 */
#include "split/CkColumnBook.h"

#include "books/BookSql.h"
#include "books/ZwBookRow.h"
#include "data/AccountCalendar.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "platform/db/JetQuote.h"
#include "split/CkDw.h"
#include "split/CkKm.h"
#include "split/CkType.h"

#include <cmath>

namespace {

// The last day of each accounting month "01".."12".
class MonthEnds {
public:
    explicit MonthEnds(JetDb& db)
    {
        // All twelve are read up front, so closing a month later costs no further lookup.
        for (int m = 1; m <= 12; ++m)
            m_ends[size_t(m - 1)] = FormatMonthBoundary(db, m, true);
    }
    QString operator()(const QString& month) const
    {
        const int m = StrToInt(month);
        // A month text outside 1 to 12 gives a null string instead of an index out of range.
        return m >= 1 && m <= 12 ? m_ends[size_t(m - 1)] : QString();
    }

private:
    std::array<QString, 12> m_ends;
};

// Adds a group's sum to the columns whose code begins the group value; the balance moves
// once, whether or not a column takes the sum.
void AddGroup(CZwColBookRow& row, CZwColBookRow* month, const QString& value, double sum, int sign,
              const QStringList& columnCodes)
{
    // Columns take the sum with the book's sign, the balance takes it as it stands: with sign -1,
    // a sum of -500 adds 500 to the column and -500 to the balance. The row needs at least as many
    // amounts as there are codes.
    for (int i = 0; i < columnCodes.size(); ++i) {
        if (!value.startsWith(columnCodes[i]))
            continue;
        row.m_amounts[i] += sign * sum;
        if (month)
            month->m_amounts[i] += sign * sum;
    }
    row.m_dBalance += sum;
}

} // namespace

int LoadCkProjectColumns(const QString& parent, QStringList& codes, QStringList& names, QList<int>& widths,
                         JetDb& db)
{
    CCkKmArray children;
    CCkKm(parent).LoadList(db, children, 2);
    codes.clear();
    names.clear();
    widths.clear();
    // The three lists grow in step, so one index means the same child in each.
    for (const CCkKm& child : children) {
        codes << child.KNO;
        names << child.NA;
        widths << 10;
    }
    return int(codes.size());
}

int LoadCkUnitColumns(QStringList& codes, QStringList& names, QList<int>& widths, JetDb& db)
{
    CCkDwArray units;
    CCkDw().LoadList(units, db);
    codes.clear();
    names.clear();
    widths.clear();
    for (const CCkDw& unit : units) {
        codes << unit.KNO;
        names << unit.NA;
        widths << 10;
    }
    return int(codes.size());
}

// The result must be a Where clause with at least one term, since the queries place it straight
// after "From PM" and continue with "And".
QString CkColumnBookCondition(int includeUnreviewed, int secondStatus, const QString& subject,
                              const CCkProjects& projects, const QString& unit)
{
    // Reported-in lines stay out: the book agrees with the ledger's own lines.
    QString condition = CCkPm::BuildCondition(subject, projects, unit, 1);
    const QString status = CZwBookRow(QStringLiteral("P0")).GetStatusFilter(includeUnreviewed, secondStatus);
    if (!status.isEmpty())
        condition += QStringLiteral(" And ") + status;
    return condition;
}

QString CkColumnGroupExpression(int kind, const CCkProjects& projects, const std::array<QString, 2>& categories)
{
    if (kind != 0 && kind != 1)
        return QStringLiteral("Rtrim(DW)");
    const QString& code = projects[size_t(kind)];
    // Without a selected project the level is -1, so the columns group by level 0; otherwise they
    // group one level below the selected code.
    const int level = code.isEmpty() ? -1 : GetCkCodeLevel(code);
    // The extra 1 covers the category digit in front of each project code. If the length up to the
    // level is 3, kind 0 gives Left(KNO0,3+1), the digit and three code characters.
    return QStringLiteral("Left(KNO%1,%2+1)")
        .arg(kind)
        .arg(GetCkCodeLengthToLevel(ScanDecimalInt(categories[size_t(kind)]), level + 1));
}

int LoadCkColumnBook(int includeUnreviewed, int secondStatus, const QString& subject, const CCkProjects& projects,
                     const QString& unit, const std::array<QString, 2>& categories, int direction, int kind,
                     const QStringList& columnCodes, const QString& firstMonth, const QString& lastMonth,
                     CZwColBookRowArray& rows, JetDb& db, int byMonth)
{
    const QString condition = CkColumnBookCondition(includeUnreviewed, secondStatus, subject, projects, unit);
    const QString group = CkColumnGroupExpression(kind, projects, categories);
    const int sign = direction < 0 ? -1 : 1;

    CZwColBookRow opening;
    opening.SetColumnCount(int(columnCodes.size()));
    VK_Dbset set(0, 1, 1, db);
    set.m_doubleNames = {QStringLiteral("Expr1000")};
    set.m_textNames = {QStringLiteral("Expr1001")};
    // Opening lines are stored with month '01' and an empty Cer, so for a book from month 01 only
    // the Cer='' test finds them. The later queries demand Cer<>'', which keeps them from being
    // counted twice.
    set.Open(QStringLiteral("Select Sum(F*MY),%1 From PM %2 And (TT<%3 Or Cer='') Group By %1")
                 .arg(group, condition, JetQuote(firstMonth)));
    const bool any = !set.IsEOF();
    for (; !set.IsEOF(); set.MoveNext())
        AddGroup(opening, nullptr, set.m_textValues[0], set.m_doubleValues[0], sign, columnCodes);
    // One returned group is enough for an opening row, even when the sums cancel out to zero.
    if (any || std::fabs(opening.m_dBalance) > 0.0001) {
        opening.SetDate(books::MonthBoundary(db, firstMonth, false));
        opening.m_strMry = QStringLiteral("期初余额汇总");
        rows.append(opening);
    }
    if (byMonth)
        AddCkColumnMonthRows(condition, group, sign, columnCodes, firstMonth, lastMonth, rows, db);
    else
        AddCkColumnVoucherRows(condition, group, sign, columnCodes, firstMonth, lastMonth, rows, db);
    return int(rows.size());
}

void AddCkColumnVoucherRows(const QString& condition, const QString& group, int sign, const QStringList& columnCodes,
                            const QString& firstMonth, const QString& lastMonth, CZwColBookRowArray& rows, JetDb& db)
{
    const int columns = int(columnCodes.size());
    CZwColBookRow yearToDate = CZwColBookRow::StartYearToDate(rows, columns);
    // Copied before yearToDate's balance is set to zero, so the opening balance lives on in
    // voucher, which carries the running balance from one voucher to the next.
    CZwColBookRow voucher = yearToDate;
    voucher.ZeroColumns();
    yearToDate.m_dBalance = 0;
    CZwColBookRow month;
    month.SetColumnCount(columns);
    const MonthEnds ends(db);

    VK_Dbset set(0, 1, 5, db);
    set.m_doubleNames = {QStringLiteral("Expr1000")};
    for (int j = 0; j < 5; ++j)
        set.m_textNames[j] = QStringLiteral("Expr%1").arg(1001 + j);
    // The months are compared as expressions so that the engine seeks the subject's lines
    // through the code indexes instead of a month range of every subject.
    set.Open(QStringLiteral("Select Sum(F*MY),RTrim(TT),RTrim(Cer),%1,Max(T),Max(Mry) From PM \t\t%2 And TT+''>=%3 "
                            "And TT+''<=%4 And Cer<>'' Group By TT,Cer,%1 Order By Max(T),Cer")
                 .arg(group, condition, JetQuote(firstMonth), JetQuote(lastMonth)));
    // Without this return an empty result would enter the loop already ended and append a blank
    // voucher row and a month closing.
    if (set.IsEOF())
        return;
    int vouchers = 0;
    bool open = false;
    QString openDate, openCer, currentMonth;
    for (;;) {
        const bool ended = set.IsEOF();
        const QString lineMonth = ended ? QString() : set.m_textValues[0];
        const QString lineCer = ended ? QString() : set.m_textValues[1];
        const QString lineDate = ended ? QString() : set.m_textValues[3];
        // A voucher yields one record per group value, so its row is written only when date or
        // number changes, or at the end. This comes before the month check, which needs the
        // finished voucher counted and its balance final.
        if (ended || (open && (lineDate != openDate || lineCer != openCer))) {
            rows.append(voucher);
            voucher.ZeroColumns();
            ++vouchers;
        }
        // The count is zero on the first record, which keeps the still empty currentMonth from
        // being closed.
        if ((ended || lineMonth != currentMonth) && vouchers > 0) {
            // AddGroup adds only column amounts to month, so its balance is taken from the last
            // voucher.
            month.m_dBalance = voucher.m_dBalance;
            // Two vouchers in month 01 and one in 02 pass true for 01 and false for 02.
            CZwColBookRow::CloseMonth(month, yearToDate, ends(currentMonth), vouchers > 1, rows);
            if (ended)
                break;
            month.ZeroColumns();
            vouchers = 0;
        }
        open = true;
        openDate = lineDate;
        openCer = lineCer;
        currentMonth = lineMonth;
        voucher.SetDate(lineDate);
        voucher.m_strCer = lineCer;
        // Overwritten by each record of the voucher, so the text of its last group value stays.
        voucher.m_strMry = set.m_textValues[4];
        AddGroup(voucher, &month, set.m_textValues[2], set.m_doubleValues[0], sign, columnCodes);
        set.MoveNext();
    }
}

void AddCkColumnMonthRows(const QString& condition, const QString& group, int sign, const QStringList& columnCodes,
                          const QString& firstMonth, const QString& lastMonth, CZwColBookRowArray& rows, JetDb& db)
{
    const int columns = int(columnCodes.size());
    CZwColBookRow yearToDate = CZwColBookRow::StartYearToDate(rows, columns);
    // Here month itself carries the running balance: an opening of 100 and sums of 50 and -20
    // close the first month at 130, and 10 more closes the next at 140.
    CZwColBookRow month = yearToDate;
    month.ZeroColumns();
    yearToDate.m_dBalance = 0;
    const MonthEnds ends(db);

    VK_Dbset set(0, 1, 2, db);
    set.m_doubleNames = {QStringLiteral("Expr1000")};
    set.m_textNames = {QStringLiteral("Expr1001"), QStringLiteral("Expr1002")};
    set.Open(QStringLiteral("Select Sum(F*MY),RTrim(TT),%1 From PM \t\t%2 And TT+''>=%3 And TT+''<=%4 And Cer<>'' "
                            "Group By TT,%1 Order By TT")
                 .arg(group, condition, JetQuote(firstMonth), JetQuote(lastMonth)));
    bool open = false;
    QString currentMonth;
    for (;;) {
        const bool ended = set.IsEOF();
        // With no records open stays false, so nothing is closed and the loop ends at once.
        if (open && (ended || set.m_textValues[0] != currentMonth)) {
            CZwColBookRow::CloseMonth(month, yearToDate, ends(currentMonth), true, rows);
            month.ZeroColumns();
        }
        if (ended)
            break;
        open = true;
        currentMonth = set.m_textValues[0];
        AddGroup(month, nullptr, set.m_textValues[1], set.m_doubleValues[0], sign, columnCodes);
        set.MoveNext();
    }
}
