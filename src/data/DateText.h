#pragma once

#include <QString>
#include <QStringView>

// Dates are eight-character texts year, month, day ("20070131").

// Days of the month by the Gregorian rule; -1 for a month outside 1 to 12.
int DaysInMonth(int year, int month);
// 0 for a valid date text; -1 shorter than 8, -2 year before 1900, -3 month outside 1 to 12,
// -4 day outside the month. The day is read from the seventh character to the end.
int CheckDateString(QStringView text);
// Days from start to end (both "yyyymmdd"); -1 when either is not 8 long or start > end.
// With thirtyDayMonths every month counts 30 days (a day 31 counts as 30).
int DaysBetween(QStringView start, QStringView end, bool thirtyDayMonths);
// Actual days from the first date to the second.
int DaysBetweenYmd(int startYear, int startMonth, int startDay, int endYear, int endMonth, int endDay);
// The Chinese text of a period for report and book headings: "2007年01月", "2007年01月～03月",
// "2007年01月05日～20日" and so on, the shortest form that states it.
QString FormatPeriodText(const QString& start, const QString& end);

// A month, day or code of two digits with a leading zero ("07").
QString TwoDigits(int n);
