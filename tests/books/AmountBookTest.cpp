/*
 * Checks the SQL conditions that CZwBookRow builds for a line table, and the rows that its detail
 * and monthly books load through them. The first two tests compare condition text and need no
 * database; the others run the conditions or whole books on the data of a year, partly on lines
 * they add and partly on lines the fixture already holds. Several tests read the same accounts of
 * that fixture, so changing one of its lines can move the expected openings, totals and closings
 * of more than one test.
 */
#include "BookFixture.h"

using namespace Qt::StringLiterals;

namespace {

TEST(BookQueryTest, StatusFilterOfEachLineTable)
{
    // For P0 only the first option matters: 0 asks for Mk='4', 1 drops the condition. For PX each
    // option adds its own group on Cer and the groups are joined by And, so 1, 1 leaves just
    // Cer='2', the one value in both. The px row pins that the case of the table name is ignored.
    const struct {
        const char16_t* key;
        int first, second;
        const char16_t* filter;
    } cases[] = {
        {u"P0", 0, 0, u"Mk='4'"},
        {u"P0", 1, 0, u""},
        {u"P0", 0, 1, u"Mk='4'"},
        {u"P0", 1, 1, u""},
        {u"PX", 0, 0, u""},
        {u"PX", 0, 1, u"(Cer='0' Or Cer='2' Or Cer='' Or Cer=NULL)"},
        {u"PX", 1, 0, u"(Cer='2' Or Cer='1')"},
        {u"PX", 1, 1, u"(Cer='0' Or Cer='2' Or Cer='' Or Cer=NULL) And (Cer='2' Or Cer='1')"},
        {u"px", 1, 0, u"(Cer='2' Or Cer='1')"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CZwBookRow(QString::fromUtf16(c.key)).GetStatusFilter(c.first, c.second), QString::fromUtf16(c.filter))
            << QString::fromUtf16(c.key).toStdString() << c.first << c.second;
    }
}

TEST(BookQueryTest, AccountConditionQuotesEverythingButTheTwoWildcards)
{
    // Each pattern yields two tests, one for the code itself and one for the codes below it after
    // a hyphen, with all the first kind ahead of the second. The text is compared exactly, so a
    // mere reordering fails here even if it selects the same lines.
    const CZwBookRow p0(u"P0"_s);
    const struct {
        const char16_t* code;
        const char16_t* condition;
    } cases[] = {
        {u"1001", u"(KNO Like '1001' Or KNO Like '1001-*')"},
        {u"10*;2?", u"(RTrim(KNO) Like '10*' Or RTrim(KNO) Like '2?' Or KNO Like '10*-*' Or KNO Like '2?-*')"},
        // A quote, "#" and "[" from a pasted text stay plain characters.
        {u"1'0#[", u"(KNO Like '1''0[#][[]' Or KNO Like '1''0[#][[]-*')"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p0.GetAccountCondition(QString::fromUtf16(c.code)), QString::fromUtf16(c.condition));
}

TEST_F(BookYearTest, AccountConditionSelectsEachPatternAndWhatLiesBelowIt)
{
    // The list holds near misses: 10011 begins with 1001 but no hyphen follows, so it is not below
    // it, and 211 is one character too long for 2?.
    for (const char* kno : {"1001", "1001-1", "1001-1-2", "10011", "1002", "21", "21-1", "211", "2"})
        line(u"20070301"_s, u"A001"_s, 1, u"x"_s, QString::fromLatin1(kno), 1, 1);
    // A plain 2 must not take 21 or 211, while 100* does take 10011 and 1002. The last code shows
    // that a doubled quote leaves a valid statement.
    const struct {
        const char16_t* code;
        const char16_t* selected;
    } cases[] = {
        {u"1001", u"1001,1001-1,1001-1-2"},
        {u"2?", u"21,21-1"},
        {u"1001;2", u"1001,1001-1,1001-1-2,2"},
        {u"100*", u"1001,1001-1,1001-1-2,10011,1002"},
        {u"1'1", u""},
    };
    const CZwBookRow p0(u"P0"_s);
    for (const auto& c : cases) {
        const QString where = p0.GetAccountCondition(QString::fromUtf16(c.code));
        EXPECT_EQ(column(u"Select KNO From P0 Where "_s + where + u" Order By KNO"_s).join(u','),
                  QString::fromUtf16(c.selected))
            << where.toStdString();
    }
}

TEST_F(FixtureYearTest, DetailBookClosesOnlyMonthsWithTwoLinesAndSkipsTheFirstYearToDate)
{
    CZwBookRowArray rows;
    // March has a single line and gets no totals; April has two and gets both rows. The balance
    // runs 1200 + 300 - 150 + 50 = 1400. The year-to-date debit is 200 + 300 + 50 = 550, so it
    // includes the 200 that the opening row carries.
    EXPECT_EQ(CZwBookRow(u"P0"_s).LoadAmountBook(0, 0, u"1001"_s, u"03"_s, u"05"_s, rows, db), 6);
    EXPECT_EQ(RowTexts(rows), RowTexts({
                                  {u"20070301", u"", u"期 初 余 额 汇 总", 200, 0, 1200, 0},
                                  {u"20070305", u"A001", u"收款", 300, 0, 1500, 0},
                                  {u"20070402", u"A001", u"付办公费", 0, 150, 1350, 0},
                                  {u"20070420", u"A002", u"退回差旅", 50, 0, 1400, 0},
                                  {u"20070430", u"", u"  本 月 合 计", 50, 150, 1400, 1},
                                  {u"20070430", u"", u"  本 年 累 计", 550, 150, 1400, 1},
                              }));
    EXPECT_TRUE(rows[0].m_strOpno.isEmpty());
    EXPECT_EQ(rows[1].m_strOpno, u"102"_s);

    // Rows are appended to what the array holds; the unposted voucher joins with the first option.
    EXPECT_EQ(CZwBookRow(u"P0"_s).LoadAmountBook(1, 0, u"1001"_s, u"04"_s, u"04"_s, rows, db), 6 + 5);
    // The returned count is the size of the whole array, not the rows added. A009 raises the
    // balance to 1400 + 999 = 2399 and the month's debit to 50 + 999 = 1049. April is now the
    // book's first month, so no year-to-date row follows its total.
    EXPECT_EQ(RowTexts(rows.mid(6)), RowTexts({
                                         {u"20070401", u"", u"期 初 余 额 汇 总", 500, 0, 1500, 0},
                                         {u"20070402", u"A001", u"付办公费", 0, 150, 1350, 0},
                                         {u"20070420", u"A002", u"退回差旅", 50, 0, 1400, 0},
                                         {u"20070429", u"A009", u"未审", 999, 0, 2399, 0},
                                         {u"20070430", u"", u"  本 月 合 计", 1049, 150, 2399, 1},
                                     }));
}

TEST_F(FixtureYearTest, MonthlyBookTotalsEveryMonthWithLines)
{
    CZwBookRowArray rows;
    // Here March's one line is enough for a month total. The year-to-date row still waits for
    // April, because the starting month gets none.
    EXPECT_EQ(CZwBookRow(u"P0"_s).LoadMonthlyBook(0, 0, u"1001"_s, u"03"_s, u"05"_s, rows, db), 4);
    EXPECT_EQ(RowTexts(rows), RowTexts({
                                  {u"20070301", u"", u"期 初 余 额 汇 总", 200, 0, 1200, 0},
                                  {u"20070331", u"", u"本 月 合 计", 300, 0, 1500, 0},
                                  {u"20070430", u"", u"本 月 合 计", 50, 150, 1400, 0},
                                  {u"20070430", u"", u"本 年 累 计", 550, 150, 1400, 1},
                              }));
}

TEST_F(FixtureYearTest, OpeningRowKeepsItsOwnTextOnlyForOneOpeningLineFromMonthOne)
{
    const struct {
        const char16_t* code;
        const char16_t* start;
        const char16_t* mry;
        const char16_t* opno;
        double balance;
    } cases[] = {
        {u"1001", u"01", u"年初余额", u"102", 1000},  // written with a number of four blanks
        {u"1009", u"01", u"期 初 余 额 汇 总", u"", 200},
        {u"1001", u"02", u"期 初 余 额 汇 总", u"", 1000},
        {u"1002-1", u"01", u"年初余额", u"102", 6800},
    };
    for (const auto& c : cases) {
        CZwBookRowArray rows;
        CZwBookRow(u"P0"_s).LoadAmountBook(0, 0, QString::fromUtf16(c.code), QString::fromUtf16(c.start), u"12"_s, rows, db);
        // A fatal check, because the lines below index row 0.
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows[0].m_strMry, QString::fromUtf16(c.mry)) << QString::fromUtf16(c.code).toStdString();
        EXPECT_EQ(rows[0].m_strOpno, QString::fromUtf16(c.opno));
        EXPECT_EQ(Fixed(rows[0].m_dBalance), Fixed(c.balance));
        // The opening row is dated the first day of the starting month, even when it keeps the
        // text of its own line.
        EXPECT_EQ(rows[0].m_strYear + rows[0].m_strMonth + rows[0].m_strDay, u"2007"_s + QString::fromUtf16(c.start) + u"01"_s);
        // An opening line never comes back as a detail line, in any form of the book.
        for (int i = 1; i < rows.size(); ++i)
            EXPECT_FALSE(rows[i].m_strCer.isEmpty() && !rows[i].m_strMry.contains(u"本"_s)) << RowText(rows[i]).toStdString();
        // Both books must open and close on the same balance over the same range, however
        // different the rows between; a line counted in only one of them shows up here.
        CZwBookRowArray monthly;
        CZwBookRow(u"P0"_s).LoadMonthlyBook(0, 0, QString::fromUtf16(c.code), QString::fromUtf16(c.start), u"12"_s,
                                            monthly, db);
        ASSERT_FALSE(monthly.isEmpty());
        EXPECT_EQ(Fixed(monthly[0].m_dBalance), Fixed(c.balance));
        EXPECT_EQ(Fixed(monthly.last().m_dBalance), Fixed(rows.last().m_dBalance));
    }
}

TEST_F(FixtureYearTest, MonthThatReturnsToZeroIsEven)
{
    // March's 40 and April's 60 are offset by the 100 credited in April, so the total rows end at
    // 0 and their last column is 0 too, not the 1 seen beside a remaining balance.
    CZwBookRowArray detail;
    CZwBookRow(u"P0"_s).LoadAmountBook(0, 0, u"1012"_s, u"03"_s, u"04"_s, detail, db);
    // No earlier line and no opening line: the book starts with its first line.
    EXPECT_EQ(RowTexts(detail), RowTexts({
                                    {u"20070312", u"A003", u"暂付", 40, 0, 40, 0},
                                    {u"20070426", u"A006", u"暂付", 60, 0, 100, 0},
                                    {u"20070427", u"A007", u"收回暂付", 0, 100, 0, 0},
                                    {u"20070430", u"", u"  本 月 合 计", 60, 100, 0, 0},
                                    {u"20070430", u"", u"  本 年 累 计", 100, 100, 0, 0},
                                }));
    CZwBookRowArray monthly;
    CZwBookRow(u"P0"_s).LoadMonthlyBook(0, 0, u"1012"_s, u"03"_s, u"04"_s, monthly, db);
    EXPECT_EQ(RowTexts(monthly), RowTexts({
                                     {u"20070331", u"", u"本 月 合 计", 40, 0, 40, 0},
                                     {u"20070430", u"", u"本 月 合 计", 60, 100, 0, 0},
                                     {u"20070430", u"", u"本 年 累 计", 100, 100, 0, 0},
                                 }));
}

TEST_F(FixtureYearTest, AccountWithoutLinesHasNoRows)
{
    // The loads share one array and return its size, so each 0 also shows that no opening or total
    // row was added before it.
    CZwBookRowArray rows;
    EXPECT_EQ(CZwBookRow(u"P0"_s).LoadAmountBook(0, 0, u"1405"_s, u"01"_s, u"12"_s, rows, db), 0);
    EXPECT_EQ(CZwBookRow(u"P0"_s).LoadMonthlyBook(0, 0, u"1405"_s, u"01"_s, u"12"_s, rows, db), 0);
    // A code with a quote selects nothing rather than breaking the statement.
    EXPECT_EQ(CZwBookRow(u"P0"_s).LoadAmountBook(0, 0, u"1001' Or '1'='1"_s, u"01"_s, u"12"_s, rows, db), 0);
}

TEST_F(BookYearTest, SingleEntryBookFollowsItsRecordOptions)
{
    // Side codes: "0" own book only, "1" counterpart only, "2" both; opening lines empty.
    line(u"20070101"_s, QString(), 0, u"期初"_s, u"101"_s, 1, 1000, 0, u"4"_s, u"102"_s, u"PX"_s);
    // For PX the second argument is the side code, stored in Cer, where the P0 lines have their
    // voucher number.
    line(u"20070305"_s, u"0"_s, 1, u"本账"_s, u"101"_s, 1, 10, 0, u"0"_s, u"102"_s, u"PX"_s);
    line(u"20070306"_s, u"1"_s, 2, u"对方"_s, u"101"_s, 1, 20, 0, u"0"_s, u"102"_s, u"PX"_s);
    line(u"20070307"_s, u"2"_s, 3, u"双方"_s, u"101"_s, 1, 40, 0, u"0"_s, u"102"_s, u"PX"_s);
    // Without options all lines count: 1000 + 10 + 20 + 40 = 1070. The second option drops side 1,
    // giving 1050 and keeping the opening line with its empty code. The first keeps only sides 1
    // and 2, so the opening 1000 goes as well and 60 remains; both together leave 40.
    const struct {
        int first, second;
        double closing;
    } cases[] = {{0, 0, 1070}, {0, 1, 1050}, {1, 0, 60}, {1, 1, 40}};
    for (const auto& c : cases) {
        CZwBookRowArray rows;
        CZwBookRow(u"PX"_s).LoadAmountBook(c.first, c.second, u"101"_s, u"01"_s, u"03"_s, rows, db);
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(Fixed(rows.last().m_dBalance), Fixed(c.closing)) << c.first << c.second;
    }
}

} // namespace
