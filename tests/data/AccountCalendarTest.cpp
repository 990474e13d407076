/*
 * Checks the business calendar kept in the SysCsTab rows with CS=4, where CSN 1 to 12 hold the
 * first day of each month and CSN 13 the last day of the year, as eight-digit texts. Each fixture
 * test starts from the default calendar for 2007, then alters rows by SQL and asks for boundaries
 * and periods. A month's end is not stored: it is the day before the next month's start, except
 * for December, which takes row 13 as it stands. A changed or missing row therefore affects the
 * month before it too.
 */
#include "data/AccountCalendar.h"

#include "support/JetFixture.h"

using namespace Qt::StringLiterals;

namespace {

class AccountCalendarTest : public JetFileTest {
protected:
    // The base fixture's SetUp runs first, before db is used to write the calendar.
    void SetUp() override
    {
        JetFileTest::SetUp();
        ResetCalendar(db, 2007);
    }
    // Writes the date text as given, with no check, so a test can also store a broken value.
    void setStart(int month, const QString& date)
    {
        exec(u"Update SysCsTab Set CsVal='%1' Where CS=4 And CSN=%2"_s.arg(date).arg(month));
    }
};

TEST_F(AccountCalendarTest, DefaultCalendarRows)
{
    CVkTripletArray rows;
    // A leftover row in the array shows that LoadCalendar clears it first: 13 rows are expected,
    // not 14.
    rows.append({99, u"stale"_s, u"x"_s});
    LoadCalendar(rows, db);
    ASSERT_EQ(rows.size(), 13);
    EXPECT_EQ(rows[0], (CVkTriplet{1, u"一月起始日"_s, u"20070101"_s}));
    EXPECT_EQ(rows[1], (CVkTriplet{2, u"二月起始日"_s, u"20070201"_s}));
    EXPECT_EQ(rows[10], (CVkTriplet{11, u"十一月起始日"_s, u"20071101"_s}));
    EXPECT_EQ(rows[11], (CVkTriplet{12, u"十二月起始日"_s, u"20071201"_s}));
    EXPECT_EQ(rows[12], (CVkTriplet{13, u"十二月结束日"_s, u"20071231"_s}));

    ResetCalendar(db, 2008);  // replaces, never adds
    LoadCalendar(rows, db);
    ASSERT_EQ(rows.size(), 13);
    EXPECT_EQ(rows[12].value, u"20081231"_s);
}

TEST_F(AccountCalendarTest, MonthBoundariesOfTheDefaultCalendar)
{
    // Months outside 1 to 12 are drawn to the nearest valid one: 0 and -3 answer for January, 15
    // for December.
    const struct {
        int month;
        bool end;
        const char16_t* expected;
    } cases[] = {
        {1, false, u"20070101"}, {1, true, u"20070131"},  {2, true, u"20070228"},
        {3, false, u"20070301"}, {12, false, u"20071201"}, {12, true, u"20071231"},
        {0, false, u"20070101"}, {15, true, u"20071231"}, {-3, true, u"20070131"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMonthBoundary(db, c.month, c.end), QString::fromUtf16(c.expected))
            << c.month << (c.end ? " end" : " start");
    int y = 0, m = 0, d = 0;
    EXPECT_TRUE(GetMonthBoundary(y, m, d, db, 2, true));
    EXPECT_EQ((std::tuple{y, m, d}), (std::tuple{2007, 2, 28}));
}

TEST_F(AccountCalendarTest, BusinessMonthsThatStartInsideCalendarMonths)
{
    setStart(1, u"20061226"_s);
    setStart(2, u"20070126"_s);
    // January now runs from 26 December 2006 to 25 January 2007. A date before the first start
    // gives period 0, and one after the year's last day gives 13.
    const struct {
        const char16_t* date;
        int period;
    } periods[] = {
        {u"20061225", 0}, {u"20061226", 1}, {u"20061231", 1}, {u"20070125", 1}, {u"20070126", 2},
        {u"20071130", 11}, {u"20071201", 12}, {u"20071231", 12}, {u"20080101", 13},
    };
    for (const auto& p : periods)
        EXPECT_EQ(PeriodOfDate(QString::fromUtf16(p.date), db), p.period) << QString::fromUtf16(p.date).toStdString();
    EXPECT_EQ(FormatMonthBoundary(db, 1, false), u"20061226"_s);
    EXPECT_EQ(FormatMonthBoundary(db, 1, true), u"20070125"_s);

    // A month start on the first of January ends the month before on 31 December.
    setStart(1, u"20061201"_s);
    // Stepping back one day from 20070101 has to cross the month and the year together.
    setStart(2, u"20070101"_s);
    EXPECT_EQ(FormatMonthBoundary(db, 1, true), u"20061231"_s);
}

TEST_F(AccountCalendarTest, YearEndDayBeyondTheCalendarYear)
{
    // Row 13 is an inclusive last day, so December now runs from 1 December to 15 January and
    // period 13 begins on the 16th.
    exec(u"Update SysCsTab Set CsVal='20080115' Where CS=4 And CSN=13"_s);
    EXPECT_EQ(PeriodOfDate(u"20071231"_s, db), 12);
    EXPECT_EQ(PeriodOfDate(u"20080115"_s, db), 12);
    EXPECT_EQ(PeriodOfDate(u"20080116"_s, db), 13);
    EXPECT_EQ(FormatMonthBoundary(db, 12, true), u"20080115"_s);
}

TEST_F(AccountCalendarTest, MissingOrBrokenRowsGiveNoBoundary)
{
    exec(u"Delete From SysCsTab Where CS=4 And CSN=3"_s);
    // Seven characters are not a complete date, so this row counts as unusable although it exists.
    setStart(5, u"2007050"_s);
    // Starting from 1 shows that a failed call sets the three outputs to zero instead of leaving
    // them alone.
    int y = 1, m = 1, d = 1;
    EXPECT_FALSE(GetMonthBoundary(y, m, d, db, 3, false));
    EXPECT_EQ((std::tuple{y, m, d}), (std::tuple{0, 0, 0}));
    EXPECT_EQ(FormatMonthBoundary(db, 2, true), QString());  // needs month 3's start
    EXPECT_EQ(FormatMonthBoundary(db, 5, false), QString());
    // The damage stays local: month 4 has its own start row and still answers.
    EXPECT_EQ(FormatMonthBoundary(db, 4, false), u"20070401"_s);
}

TEST_F(AccountCalendarTest, DatesFromOutsideCannotChangeTheQuery)
{
    // A text that is no date gives 0, the same answer as a date before the first period, so 0
    // alone does not tell the two apart.
    EXPECT_EQ(PeriodOfDate(u"2007' Or '1'='1"_s, db), 0);
    EXPECT_EQ(PeriodOfDate(QString(), db), 0);
}

TEST_F(AccountCalendarTest, ExecScalarLongNoCheckReadsAggregates)
{
    EXPECT_EQ(ExecScalarLongNoCheck(u"Select Count(*) From SysCsTab Where CS=4 And Len(RTrim(CsVal))=8"_s, db), 13);
    EXPECT_EQ(ExecScalarLongNoCheck(u"Select Count(*) From SysCsTab Where CS=5"_s, db), 0);
}

TEST_F(AccountCalendarTest, ResetIsAllOrNothing)
{
    exec(u"DROP TABLE SysCsTab"_s);
    // With CSVAL seven characters wide, an eight-digit date does not fit and writing the new rows
    // fails. The old row must survive that failure, so the removal of old rows may not take effect
    // on its own.
    exec(u"CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,CSNA CHAR(200),CSVAL CHAR(7))"_s);
    exec(u"Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(4,1,'x','old')"_s);
    EXPECT_THROW(ResetCalendar(db, 2007), JetError);
    EXPECT_EQ(column(u"Select CsVal From SysCsTab Where CS=4"_s), QStringList{u"old"_s});
}

TEST(MonthNumeralTest, Numerals)
{
    EXPECT_EQ(MonthNumeral(1), u"一"_s);
    EXPECT_EQ(MonthNumeral(11), u"十一"_s);
    EXPECT_EQ(MonthNumeral(12), u"十二"_s);
    EXPECT_EQ(MonthNumeral(13), QString());
}

} // namespace
