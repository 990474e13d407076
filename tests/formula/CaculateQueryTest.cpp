/*
 * Feeds argument texts to a CCaculateChild and compares the SQL conditions, month bounds and
 * amount codes it gives back with tables of expected values. The Build functions rewrite their
 * argument in place, so each row works on its own QString copy, while the calculator and its
 * variables are shared by the rows of a test. Most tests compare text only; the fixture test joins
 * the same conditions into queries over inserted P0 rows, and checks the sums and the index SQLite
 * picks.
 */
#include "formula/CaculateChild.h"
#include "formula/FormulaTestSupport.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Month arguments with the ledger's columns: the SQL condition produced, or the error.
TEST(QueryBuilderTest, MonthConditions)
{
    // Mode 0 selects the named months, mode 1 everything before one month, and mode 2 everything
    // up to and including it. Modes 1 and 2 need a single month: a list fails with -209 and a
    // range with -208, but "2:2" passes because both its ends are month 2. Reversed ends are put
    // in order, so "3:1" gives the same SQL as "1:3".
    const struct {
        const char16_t* argument;
        int mode;
        // Column tested for empty text. An empty name drops that test, which is why "2:2" in mode
        // 1 gives only TT<'02'.
        const char16_t* second;
        const char16_t* sql; // null: fails with `code`
        // A failing row with code 0 is a month outside 1 to 12: the call returns false but sets no
        // error number.
        int code;
    } cases[] = {
        {u"3", 0, u"CER", u"((TT='03') AND CER<>'')", 0},
        {u"1:3", 0, u"CER", u"(((TT>='01' AND TT<='03')) AND CER<>'')", 0},
        {u"3:1", 0, u"CER", u"(((TT>='01' AND TT<='03')) AND CER<>'')", 0},
        {u"1;3", 0, u"CER", u"((TT='01' OR TT='03') AND CER<>'')", 0},
        {u"1;4:6", 0, u"CER", u"((TT='01' OR (TT>='04' AND TT<='06')) AND CER<>'')", 0},
        {u"3", 1, u"CER", u"(TT<'03' OR (TT='03' AND CER=''))", 0},
        {u"3", 2, u"CER", u"(TT<='03')", 0},
        {u"12", 0, u"", u"(TT='12')", 0},
        {u"2:2", 1, u"", u"(TT<'02')", 0},
        // A month outside the year selects nothing: an error naming it, never an empty figure.
        {u"0", 0, u"", nullptr, 0},
        {u"", 0, u"", nullptr, 0},
        {u"13", 0, u"", nullptr, 0},
        {u"99", 2, u"", nullptr, 0},
        {u"1:13", 0, u"", nullptr, 0},
        {u"1;13", 0, u"", nullptr, 0},
        {u" 3 ", 0, u"", u"(TT='03')", 0},
        // Blanks between an item's tokens are ignored; a token left over is refused.
        {u"1 :3", 0, u"", u"((TT>='01' AND TT<='03'))", 0},
        {u"1: 3 ; 5", 0, u"", u"((TT>='01' AND TT<='03') OR TT='05')", 0},
        {u"1 3", 0, u"", nullptr, -8},
        {u"1:3 x", 0, u"", nullptr, -8},
        {u"1+2", 0, u"", u"(TT='03')", 0},
        {u"#y1", 0, u"CER", u"(((TT>='01' AND TT<='06')) AND CER<>'')", 0},
        {u"1:", 0, u"CER", nullptr, -207},
        {u":3", 0, u"CER", nullptr, -207},
        {u"a", 0, u"CER", nullptr, -207},
        {u"1:2:3", 0, u"CER", nullptr, -207},
        {u"1;2", 1, u"CER", nullptr, -209},
        {u"1;2", 2, u"CER", nullptr, -209},
        {u"1:3", 2, u"CER", nullptr, -208},
        {u"1:3", 1, u"CER", nullptr, -208},
        {u"1/0", 0, u"CER", nullptr, -2},
    };
    CCaculateChild calc;
    // The variable's value is itself a formula, giving the text "1:6". The row "#y1" therefore
    // passes only if the argument is evaluated before it is split at the colon.
    calc.m_varTab.vars.append(CVkVar(u"#y1"_s, u"\"1:\"+str(6)"_s, 5, QString()));
    for (const auto& c : cases) {
        QString text = QString::fromUtf16(c.argument);
        calc.m_nError = 0;
        const bool ok = calc.BuildMonthCondition(text, c.mode, u"TT"_s, QString::fromUtf16(c.second));
        const std::string label = QString::fromUtf16(c.argument).toStdString() + " mode " + std::to_string(c.mode);
        if (c.sql) {
            ASSERT_TRUE(ok) << label << " error " << calc.m_nError;
            EXPECT_EQ(text, QString::fromUtf16(c.sql)) << label;
        } else {
            EXPECT_FALSE(ok) << label;
            EXPECT_EQ(calc.m_nError, c.code) << label;
            // A failed call must leave the caller's argument as it was, without a half-built
            // condition in it.
            EXPECT_EQ(text, QString::fromUtf16(c.argument)) << label;
        }
    }
}

TEST(QueryBuilderTest, ParseMonthRange)
{
    // A single month fills both bounds, and reversed ends come back ascending. Failures are of two
    // kinds: a malformed text such as "1:" sets -207, while a well-formed month outside the year
    // keeps code 0 and explains itself in m_strMessage. An empty text counts as month 0, so it
    // belongs to the second kind.
    const struct {
        const char16_t* text;
        int first;
        int last; // -1: fails with -207
        const char16_t* message = nullptr; // with code 0: a month outside the year
    } cases[] = {{u"3", 3, 3}, {u"3:1", 1, 3}, {u"\t1:12\r\n", 1, 12}, {u"007", 7, 7},
                 {u"1:", 0, -1}, {u":1", 0, -1}, {u"-1", 0, -1}, {u"1 : 3", 1, 3}, {u"1 3", 0, -1}, {u"1:2:3", 0, -1},
                 {u"", 0, -1, u"月份0不在1～12之内！"}, {u"13", 0, -1, u"月份13不在1～12之内！"},
                 {u"2:13", 0, -1, u"月份13不在1～12之内！"}, {u"0:3", 0, -1, u"月份0不在1～12之内！"}};
    CCaculateChild calc;
    for (const auto& c : cases) {
        // -9 is no month, so a bound the call failed to write would show up in the comparison.
        int months[2] = {-9, -9};
        calc.m_nError = 0;
        calc.m_strMessage.clear();
        const bool ok = calc.ParseMonthRange(QString::fromUtf16(c.text), months);
        EXPECT_EQ(ok, c.last >= 0) << QString::fromUtf16(c.text).toStdString();
        if (ok) {
            EXPECT_EQ(months[0], c.first);
            EXPECT_EQ(months[1], c.last);
        } else if (c.message) {
            EXPECT_EQ(calc.m_nError, 0);
            EXPECT_EQ(calc.m_strMessage, QString::fromUtf16(c.message));
        } else {
            EXPECT_EQ(calc.m_nError, -207);
        }
    }
}

// Code arguments: what a module puts into its WHERE clause. The single-code shape is the one
// the database layer turns into an index search.
TEST(QueryBuilderTest, CodeConditions)
{
    // With separator "-" a code matches itself or itself followed by the separator, so 1001 takes
    // in 1001-01 but not 10011. With an empty separator it becomes a plain prefix test. Codes
    // holding * or ? are compared with Like on the trimmed column instead of with equality. The
    // alternatives of a list share one pair of brackets, so a condition joined on with And applies
    // to all of them.
    const struct {
        const char16_t* argument;
        const char16_t* separator;
        const char16_t* sql; // null: fails with `code`
        int code;
    } cases[] = {
        {u"1001", u"-", u"(KNO='1001' Or KNO Like '1001-*')", 0},
        {u"1001;10*", u"-", u"(KNO='1001' Or KNO Like '1001-*' OR Rtrim(KNO) Like '10*' Or KNO Like '10*-*')", 0},
        {u"1002-01", u"-", u"(KNO='1002-01' Or KNO Like '1002-01-*')", 0},
        {u"10?1", u"-", u"(Rtrim(KNO) Like '10?1' Or KNO Like '10?1-*')", 0},
        {u"1001", u"", u"(KNO Like '1001*')", 0},
        {u"#k", u"-", u"(KNO='1001' Or KNO Like '1001-*' OR KNO='1002' Or KNO Like '1002-*')", 0},
        {u"1001;#one", u"-", u"(KNO='1001' Or KNO Like '1001-*' OR KNO='1122' Or KNO Like '1122-*')", 0},
        {u"\"55\"+\"01\"", u"-", u"(KNO='5501' Or KNO Like '5501-*')", 0},
        // A computed code cannot end the literal.
        {u"#q", u"-", u"(KNO='1001''x' Or KNO Like '1001''x-*')", 0},
        {u"#missing", u"-", nullptr, -6},
        {u"1/0", u"-", nullptr, -2},
    };
    CCaculateChild calc;
    // "#k" yields two codes from one argument: the list is split after evaluation, not before.
    calc.m_varTab.vars = {CVkVar(u"#k"_s, u"\"1001;1002\""_s, 5, QString()), CVkVar(u"#one"_s, u"1122"_s, 100, QString()),
                          CVkVar(u"#q"_s, u"\"1001'x\""_s, 5, QString())};
    for (const auto& c : cases) {
        QString text = QString::fromUtf16(c.argument);
        calc.m_nError = 0;
        const bool ok = calc.BuildCodeCondition(text, u"KNO"_s, QString::fromUtf16(c.separator));
        const std::string label = QString::fromUtf16(c.argument).toStdString();
        if (c.sql) {
            ASSERT_TRUE(ok) << label << " error " << calc.m_nError;
            EXPECT_EQ(text, QString::fromUtf16(c.sql)) << label;
        } else {
            EXPECT_FALSE(ok) << label;
            EXPECT_EQ(calc.m_nError, c.code) << label;
            EXPECT_EQ(text, QString::fromUtf16(c.argument)) << label;
        }
    }
}

// The conditions select the lines a module function means, on a real year file.
class QueryBuilderFileTest : public FormulaFileTest {};

TEST_F(QueryBuilderFileTest, ConditionsSelectTheCodeItsDescendantsAndTheMonths)
{
    // Of these amounts, 1000 has an empty CER and 30 counts negative through F=-1. Code 10021
    // merely begins with the digits 1002 and must stay out of that code's sums.
    exec({"INSERT INTO P0(T,CER,KNO,F,MY,MK,TT) VALUES('20070101','','1002',1,1000,'4','01')",
          "INSERT INTO P0(T,CER,KNO,F,MY,MK,TT) VALUES('20070105','0001','1002-01',1,100,'4','01')",
          "INSERT INTO P0(T,CER,KNO,F,MY,MK,TT) VALUES('20070305','0002','1002-01-1',-1,30,'4','03')",
          "INSERT INTO P0(T,CER,KNO,F,MY,MK,TT) VALUES('20070405','0003','1002',1,7,'4','04')",
          "INSERT INTO P0(T,CER,KNO,F,MY,MK,TT) VALUES('20070105','0001','10021',1,5,'4','01')"});
    CCaculateChild calc;
    // For 1002, months 1:3 in mode 0 give 100-30=70, since the 1000 has no CER; 1:12 adds April's
    // 7 for 77. Mode 1 at month 3 gives 1000+100=1100, and mode 2 adds March's -30 for 1070.
    const struct {
        const char16_t* codes;
        const char16_t* months;
        int mode;
        double sum;
    } cases[] = {
        {u"1002", u"1:3", 0, 70}, {u"1002", u"1:12", 0, 77}, {u"1002-01", u"3", 0, -30},
        {u"1002", u"3", 1, 1100}, {u"1002", u"3", 2, 1070}, {u"1002;10021", u"1", 0, 105}, {u"100?1", u"1:12", 0, 5},
    };
    for (const auto& c : cases) {
        QString codes = QString::fromUtf16(c.codes);
        QString months = QString::fromUtf16(c.months);
        ASSERT_TRUE(calc.BuildCodeCondition(codes, u"KNO"_s, u"-"_s));
        ASSERT_TRUE(calc.BuildMonthCondition(months, c.mode, u"TT"_s, u"CER"_s));
        // And binds tighter than Or in SQL, so this joining works only because both conditions
        // arrive in their own brackets. The iif turns the null Sum of an empty selection into 0.
        const QString sql = u"Select iif(Count(*)>0,Sum(F*MY),0) From P0 Where MK='4' And "_s + codes + u" And "_s + months;
        EXPECT_DOUBLE_EQ(number(sql), c.sum) << sql.toStdString();
    }
    // The conditions keep the shape the database layer seeks through the code index.
    QString codes = u"1002"_s;
    QString months = u"1:3"_s;
    ASSERT_TRUE(calc.BuildCodeCondition(codes, u"KNO"_s, u"-"_s));
    ASSERT_TRUE(calc.BuildMonthCondition(months, 0, u"TT"_s, u"CER"_s));
    // The statement is prepared directly through sqlite3, so it has to pass through db.Translate
    // here first.
    const QByteArray explain = "EXPLAIN QUERY PLAN "
                               + db.Translate(u"Select Sum(F*MY) From P0 Where MK='4' And "_s + codes + u" And "_s + months).toUtf8();
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), explain.constData(), -1, &st, nullptr), SQLITE_OK) << explain.constData();
    QStringList details;
    // Column 3 of a query plan row is its readable detail. An Or can be planned as several rows,
    // hence the joining before the search.
    while (sqlite3_step(st) == SQLITE_ROW)
        details << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    const QString all = details.join(u" / "_s);
    EXPECT_TRUE(all.contains(u"SEARCH P0 USING INDEX P0__P02"_s) || all.contains(u"SEARCH P0 USING INDEX P0__P01"_s))
        << all.toStdString();
}

TEST(QueryBuilderTest, AmountCodes)
{
    // Letters may come in any order but are returned in a fixed one: "cdy" becomes "ydc". One of
    // f, n, y or t is required. A missing d or j defaults to j, and after y or t a missing m or c
    // defaults to m, so "y" becomes "yjm". Two letters from the same group are refused, and so are
    // capitals.
    const struct {
        const char16_t* code;
        const char16_t* parsed; // null: fails
    } cases[] = {
        {u"f", u"fj"}, {u"n", u"nj"}, {u"fj", u"fj"}, {u"jf", u"fj"}, {u"fd", u"fd"}, {u"dn", u"nd"}, {u"nj", u"nj"},
        {u"fjx", nullptr}, {u"fx", nullptr}, {u"fn", nullptr}, {u"", nullptr}, {u"F", nullptr}, {u"j", nullptr},
        {u"y", u"yjm"}, {u"t", u"tjm"}, {u"yd", u"ydm"}, {u"yc", u"yjc"}, {u"jy", u"yjm"}, {u"tdc", u"tdc"},
        {u"ty", nullptr}, {u"tt", nullptr}, {u"ydcx", nullptr}, {u"yd ", nullptr}, {u"y d", nullptr}, {u"ym", u"yjm"},
        {u"yn", nullptr},
        // The name is read whole: a letter more, or one twice, is a slip.
        {u"fjd", nullptr}, {u"yjmc", nullptr}, {u"ff", nullptr}, {u"yy", nullptr}, {u"yjj", nullptr}, {u"ytj", nullptr},
        {u"dj", nullptr}, {u"cdy", u"ydc"}, {u"mt", u"tjm"}, {u"df", u"fd"},
    };
    for (const auto& c : cases) {
        QString code = QString::fromUtf16(c.code);
        const bool ok = ParseAmountCode(code);
        EXPECT_EQ(ok, c.parsed != nullptr) << QString::fromUtf16(c.code).toStdString();
        if (c.parsed) {
            EXPECT_EQ(code, QString::fromUtf16(c.parsed));
        }
    }

    // Unlike ParseAmountCode, this accepts capitals. It answers 1 when the code already had its
    // full form, 0 when it was rewritten, and -1 when it was refused and left unchanged.
    const struct {
        const char16_t* code;
        int answer;
        const char16_t* after;
    } normalised[] = {{u"F", 0, u"fj"}, {u"fj", 1, u"fj"}, {u"YD", 0, u"ydm"}, {u"tdc", 1, u"tdc"}, {u"Q", -1, u"Q"}, {u"fx", -1, u"fx"}};
    CCaculateChild calc;
    for (const auto& c : normalised) {
        QString code = QString::fromUtf16(c.code);
        EXPECT_EQ(calc.NormalizeAmountCode(code), c.answer) << QString::fromUtf16(c.code).toStdString();
        EXPECT_EQ(code, QString::fromUtf16(c.after));
    }
}

} // namespace
