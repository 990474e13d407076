/*
 * Validates eight-digit date texts, counts the days between them and words a period for headings.
 * The texts are cut by position and read with ScanDecimalInt. Day counts add up whole years and
 * months through DaysInMonth, so its leap-year rule decides every actual count and also whether a
 * period covers whole months.
 */
#include "data/DateText.h"

#include "data/NumberText.h"

namespace {

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 4: case 6: case 9: case 11:
        return 30;
    case 2:
        return IsLeapYear(year) ? 29 : 28;
    default:
        return -1;
    }
}

int CheckDateString(QStringView text)
{
    if (text.size() < 8)
        return -1;
    const int year = ScanDecimalInt(text.left(4));
    const int month = ScanDecimalInt(text.mid(4, 2));
    const int day = ScanDecimalInt(text.mid(6));
    if (year < 1900)
        return -2;
    if (month < 1 || month > 12)
        return -3;
    // The month has to be tested first: DaysInMonth gives -1 for a bad one, and every day would
    // then be reported as wrong.
    if (day < 1 || day > DaysInMonth(year, month))
        return -4;
    return 0;
}

int DaysBetween(QStringView start, QStringView end, bool thirtyDayMonths)
{
    if (start.size() != 8 || end.size() != 8 || start.compare(end) > 0)
        return -1;
    if (start == end)
        return 0;
    const int y1 = ScanDecimalInt(start.left(4)), m1 = ScanDecimalInt(start.mid(4, 2));
    const int y2 = ScanDecimalInt(end.left(4)), m2 = ScanDecimalInt(end.mid(4, 2));
    int d1 = ScanDecimalInt(start.mid(6, 2)), d2 = ScanDecimalInt(end.mid(6, 2));
    if (thirtyDayMonths) {
        // Only day 31 is pulled back, the end of February is not stretched: 20070131 to 20070228
        // is 30 + 28 - 30 = 28 days.
        d1 = qMin(d1, 30);
        d2 = qMin(d2, 30);
        return ((y2 - y1) * 12 + m2 - m1) * 30 + d2 - d1;
    }
    return DaysBetweenYmd(y1, m1, d1, y2, m2, d2);
}

int DaysBetweenYmd(int startYear, int startMonth, int startDay, int endYear, int endMonth, int endDay)
{
    int days = 0;
    // Moving the start to 1 January lets the next loop add whole calendar years. From 15 November
    // 2007 to 10 February 2008: 15 + 31 + 1 = 47 days to 1 January, 31 for January, then 10 - 1,
    // in all 87.
    if (startYear != endYear && !(startMonth == 1 && startDay == 1)) {
        // to 31 December of the start year, then one more day to 1 January
        days += DaysInMonth(startYear, startMonth) - startDay;
        for (int m = startMonth + 1; m <= 12; ++m)
            days += DaysInMonth(startYear, m);
        days += 1;
        ++startYear;
        startMonth = 1;
        startDay = 1;
    }
    for (int y = startYear; y < endYear; ++y)
        days += IsLeapYear(y) ? 366 : 365;
    for (int m = startMonth; m < endMonth; ++m)
        days += DaysInMonth(endYear, m);
    // Runs when the end month lies before the start month in the same year, and makes the count
    // negative.
    for (int m = endMonth; m < startMonth; ++m)
        days -= DaysInMonth(endYear, m);
    return days + endDay - startDay;
}

QString FormatPeriodText(const QString& start, const QString& end)
{
    const QString y1 = start.mid(0, 4), m1 = start.mid(4, 2), d1 = start.mid(6, 2);
    const QString y2 = end.mid(0, 4), m2 = end.mid(4, 2), d2 = end.mid(6, 2);
    if (start == end)
        return QStringLiteral("%1年%2月%3日").arg(y1, m1, d1);
    const bool sameYear = y1 == y2;
    const bool sameMonth = sameYear && m1 == m2;
    // The last day comes from the end's own year, so 20080201 to 20080229 is a whole month, while
    // a February ending on the 28th in 2008 is not.
    const bool wholeMonths = ScanDecimalInt(d1) == 1
        && ScanDecimalInt(d2) == DaysInMonth(ScanDecimalInt(y2), ScanDecimalInt(m2));
    if (wholeMonths) {
        if (sameMonth)
            return QStringLiteral("%1年%2月").arg(y1, m1);
        if (sameYear)
            return QStringLiteral("%1年%2月～%3月").arg(y1, m1, m2);
        return QStringLiteral("%1年%2月～%3年%4月").arg(y1, m1, y2, m2);
    }
    if (sameMonth)
        return QStringLiteral("%1年%2月%3日～%4日").arg(y1, m1, d1, d2);
    if (sameYear)
        return QStringLiteral("%1年%2月%3日～%4月%5日").arg(y1, m1, d1, m2, d2);
    return QStringLiteral("%1年%2月%3日～%4年%5月%6日").arg(y1, m1, d1, y2, m2, d2);
}

QString TwoDigits(int n)
{
    // The width is a minimum: a number of three digits comes out whole.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
