#pragma once

#include <QList>
#include <QString>
#include <cstdint>

class JetDb;

// The accounting calendar of a year file: settings rows Cs 4, CsN 1 to 12 the first day of
// each business month and CsN 13 the last day of the business year, all eight-digit dates
// (text order is date order). Nothing is cached: every call reads the rows.

// Rows of three members (number, name, value): the calendar rows and other keyed texts.
struct CVkTriplet {
    std::int32_t number = 0;
    QString name;
    QString value;
    bool operator==(const CVkTriplet&) const = default;
};
using CVkTripletArray = QList<CVkTriplet>;

// The calendar rows in CsN order, replacing what the array held.
void LoadCalendar(CVkTripletArray& rows, JetDb& db);

// The first day (end false) or the last day (end true) of a business month; a month
// outside 1 to 12 counts as the nearest of them. False, with all three 0, when the
// calendar row it needs is missing or is not a date.
bool GetMonthBoundary(int& year, int& month, int& day, JetDb& db, int businessMonth, bool end);
// The same day as "yyyymmdd"; "" when GetMonthBoundary fails.
QString FormatMonthBoundary(JetDb& db, int businessMonth, bool end);

// The period of a date: the number of calendar rows on or before it, 0 before month 1's
// start, 1 to 12 within the year (12 on the year-end day itself), 13 after the year end.
int PeriodOfDate(const QString& date, JetDb& db);

// Replaces the calendar by the default one of the year: month N starts on the first of
// calendar month N, the year ends on 31 December. One transaction.
void ResetCalendar(JetDb& db, int year);

// The long first column ("Expr1000") of a query that always returns one row (a count or a sum).
std::int32_t ExecScalarLongNoCheck(const QString& sql, JetDb& db);

// The month's name in the calendar rows: "一" to "十二"; "" outside 1 to 12.
QString MonthNumeral(int month);
