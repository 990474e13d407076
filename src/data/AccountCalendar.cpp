/*
 * Works on the business months of a year, kept in SysCsTab as rows with CS=4: rows 1 to 12 hold
 * the first day of each month and row 13 the last day of the year, as yyyymmdd text. Month ends
 * are not stored, so GetMonthBoundary derives them from the next row, while PeriodOfDate finds a
 * month by counting rows. Both depend on the numbering that ResetCalendar writes.
 */
#include "data/AccountCalendar.h"

#include "data/DateText.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"

namespace {

// Only 0 to 9 pass, unlike QChar::isDigit, which takes digits of other scripts. Empty text passes
// too, so the caller tests the length first.
bool IsDigits(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

QString MonthNumeral(int month)
{
    static const char16_t* const numerals[] = {u"一", u"二", u"三", u"四", u"五", u"六",
                                                u"七", u"八", u"九", u"十", u"十一", u"十二"};
    if (month < 1 || month > 12)
        return QString();
    return QString::fromUtf16(numerals[month - 1]);
}

void LoadCalendar(CVkTripletArray& rows, JetDb& db)
{
    rows.clear();
    VK_Dbset set(1, 0, 2, db);
    set.m_longNames[0] = QStringLiteral("CSN");
    // Jet names an unnamed expression by its position, counting from Expr1000, so a field added in
    // front would shift both names.
    set.m_textNames = {QStringLiteral("Expr1001"), QStringLiteral("Expr1002")};
    set.Open(QStringLiteral("Select CSN,RTrim(CsNa),RTrim(CsVal) From SysCsTab Where CS=4 Order By CSN"));
    for (; !set.IsEOF(); set.MoveNext())
        rows.append({set.m_longValues[0], set.m_textValues[0], set.m_textValues[1]});
    set.Close();
}

bool GetMonthBoundary(int& year, int& month, int& day, JetDb& db, int businessMonth, bool end)
{
    year = month = day = 0;
    const int m = businessMonth < 1 ? 1 : (businessMonth > 12 ? 12 : businessMonth);
    const int row = end ? m + 1 : m;
    VK_Dbset set(0, 0, 1, db);
    set.m_textNames[0] = QStringLiteral("Expr1000");
    set.Open(QStringLiteral("Select RTrim(CsVal) From SysCsTab Where CS=4 And Csn=%1").arg(row));
    if (set.IsEOF())
        return false;
    const QString value = set.m_textValues[0];
    // A broken row must not be taken for a date: callers build month ranges from it.
    if (value.size() != 8 || !IsDigits(value))
        return false;
    int y = ScanDecimalInt(QStringView(value).mid(0, 4));
    int mo = ScanDecimalInt(QStringView(value).mid(4, 2));
    int d = ScanDecimalInt(QStringView(value).mid(6, 2));
    // A month ends the day before the next begins: a next start of 20240126 gives day 25, and
    // 20240201 steps back to 20240131. Month 12 skips this, as row 13 already holds a last day.
    if (end && m < 12) {
        if (d >= 2) {
            --d;
        } else {
            if (--mo < 1) {
                mo = 12;
                --y;
            }
            d = DaysInMonth(y, mo);
        }
    }
    year = y;
    month = mo;
    day = d;
    return true;
}

QString FormatMonthBoundary(JetDb& db, int businessMonth, bool end)
{
    int y = 0, m = 0, d = 0;
    if (!GetMonthBoundary(y, m, d, db, businessMonth, end))
        return QString();
    return QStringLiteral("%1%2%3").arg(y, 4, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0')).arg(d, 2, 10, QChar(u'0'));
}

// Counts the stored days up to the date, since yyyymmdd text compares in date order. The count is
// the month, or 0 before the first start. All 13 are reached on the last day, which still belongs
// to month 12, and after it, which gives 13.
int PeriodOfDate(const QString& date, JetDb& db)
{
    const QString quoted = JetQuote(date);
    const int n = ExecScalarLong(
        db, QStringLiteral("Select Count(*) From SysCsTab Where CS=4 And Trim(CsVal)<=%1").arg(quoted));
    if (n < 13)
        return n;
    const int onEnd =
        ExecScalarLong(db, QStringLiteral("Select Count(*) From SysCsTab Where CS=4 And Trim(CsVal)=%1").arg(quoted));
    return onEnd == 1 ? 12 : 13;
}

void ResetCalendar(JetDb& db, int year)
{
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Delete From SysCsTab Where CS=4"), dbFailOnError);
    // For 2024, row 3 gets 2024 * 100 + 3 followed by 01, which is 20240301.
    for (int n = 1; n <= 12; ++n)
        db.Execute(QStringLiteral("Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(4,%1,'%2月起始日','%3')")
                       .arg(n)
                       .arg(MonthNumeral(n), QString::number(year * 100 + n) + QStringLiteral("01")),
                   dbFailOnError);
    db.Execute(QStringLiteral("Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(4,13,'十二月结束日','")
                   + QString::number(year) + QStringLiteral("1231')"),
               dbFailOnError);
    // Committing only after the last insert keeps the delete and the 13 new rows together as one
    // change.
    transaction.commit();
}

// Expects a query whose first column is an unnamed expression, such as Count(*), which returns a
// row even when nothing matches.
std::int32_t ExecScalarLongNoCheck(const QString& sql, JetDb& db)
{
    VK_Dbset set(1, 0, 0, db);
    set.m_longNames[0] = QStringLiteral("Expr1000");
    set.Open(sql);
    const std::int32_t value = set.m_longValues[0];
    set.Close();
    return value;
}
