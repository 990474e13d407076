/*
 * Checks the arithmetic and wording for dates written as eight digits, year, month, day. The
 * tables cover month lengths, the code that says which part of a date is bad, day counts on the
 * real calendar or with 30-day months, and the shortest Chinese text for a period.
 */
#include "data/DateText.h"

#include <gtest/gtest.h>

namespace {

TEST(DateText, DaysInMonthGregorian)
{
    // 1900 is no leap year but 2000 is, by the Gregorian century rule; a month outside 1 to 12
    // gives -1.
    const struct { int year, month, days; } cases[] = {
        {2007, 1, 31}, {2007, 4, 30}, {2007, 2, 28}, {2008, 2, 29}, {1900, 2, 28},
        {2000, 2, 29}, {2007, 12, 31}, {2007, 0, -1}, {2007, 13, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(DateText, CheckDateString)
{
    // The code names the first part that fails: -1 for a text too short, -2 for the year, -3 for
    // the month, -4 for the day. Length comes before year, so "1899" gives -1 and not -2. An
    // overlong text is reported as a bad day.
    const struct { const char16_t* text; int result; } cases[] = {
        {u"20070228", 0}, {u"20070229", -4}, {u"20080229", 0}, {u"19991301", -3}, {u"1899", -1},
        {u"18991231", -2}, {u"2007010105", -4}, {u"20070100", -4}, {u"20070001", -3}, {u"2007ab01", -3},
        {u"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckDateString(QString::fromUtf16(c.text)), c.result) << QString::fromUtf16(c.text).toStdString();
}

TEST(DateText, DaysBetween)
{
    // With 30-day months, 20070315 to 20080110 is 360 - 60 - 5 = 295. Day 31 counts as 30, so 31
    // January to 1 February is still one day. An incomplete date gives -1.
    const struct { const char16_t* start; const char16_t* end; bool thirty; int days; } cases[] = {
        {u"20070101", u"20070301", false, 59}, {u"20070101", u"20070301", true, 60},
        {u"20070131", u"20070201", false, 1},  {u"20070131", u"20070201", true, 1},
        {u"20070201", u"20070101", false, -1}, {u"20080228", u"20080301", false, 2},
        {u"2008022", u"20080301", false, -1},  {u"20070505", u"20070505", false, 0},
        {u"20071231", u"20080101", false, 1},  {u"20070315", u"20090110", false, 667},
        {u"20070101", u"20080101", false, 365}, {u"20000101", u"20010101", false, 366},
        {u"20070315", u"20080110", true, 295},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DaysBetween(QString::fromUtf16(c.start), QString::fromUtf16(c.end), c.thirty), c.days)
            << QString::fromUtf16(c.start).toStdString() << ".." << QString::fromUtf16(c.end).toStdString();
    // Given as numbers, a reversed pair yields the true negative distance.
    EXPECT_EQ(DaysBetweenYmd(2007, 3, 10, 2007, 2, 10), -28);
}

TEST(DateText, PeriodTexts)
{
    // Whole months drop their days, and the end repeats just the parts from the first difference
    // on. 20080201 to 20080228 keeps its days, because February 2008 has 29.
    const struct { const char16_t* start; const char16_t* end; const char16_t* text; } cases[] = {
        {u"20070101", u"20070131", u"2007年01月"},
        {u"20070101", u"20070331", u"2007年01月～03月"},
        {u"20071201", u"20080229", u"2007年12月～2008年02月"},
        {u"20070105", u"20070120", u"2007年01月05日～20日"},
        {u"20070105", u"20070305", u"2007年01月05日～03月05日"},
        {u"20071205", u"20080105", u"2007年12月05日～2008年01月05日"},
        {u"20070105", u"20070105", u"2007年01月05日"},
        {u"20080201", u"20080228", u"2008年02月01日～28日"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatPeriodText(QString::fromUtf16(c.start), QString::fromUtf16(c.end)), QString::fromUtf16(c.text));
}

} // namespace
