/*
 * Exercises the jet_ SQL functions and the JETTEXT collation from inside SQLite, on an in-memory
 * database that SetUp opens and registers them on. A table of cases goes through check, which puts
 * SELECT before the expression, and query, which turns the first value or the error into a tagged
 * string for comparison. Tests that need rows create them with exec and then call query directly.
 * The SQLite type is part of the tag, so a function that returns 3.0 where 3 is expected fails.
 */
#include "platform/db/JetFunctions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <charconv>
#include <string>
#include <vector>

namespace {

// These must equal the whole string query builds for a failed step: the tag E: followed by the
// exact SQLite error message. Rewording a message in the functions therefore breaks every case
// that uses its constant.
const char* const kCall = "E:Invalid procedure call or argument";
const char* const kMismatch = "E:Type mismatch";
const char* const kOverflow = "E:Overflow";
const char* const kByZero = "E:Division by zero";

// The expected value is compared as text, tag included, so "I:3" and "R:3" are different results.
struct Case {
    const char* expr;
    std::string expected;  // "I:<integer>", "R:<double>", "T:<text>", "N" (Null), "E:<error>"
};

// GoogleTest builds a new fixture object for each test, so each one starts with an empty database.
// That is why two tests can both create a table named t.
class JetFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion leaves SetUp here, so nothing is registered on a connection that
        // failed to open.
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        RegisterJetFunctions(m_db);
    }
    // sqlite3_close refuses to close while a statement is still unfinalized, so query has to
    // finalize its statement on the path where prepare succeeded.
    void TearDown() override { sqlite3_close(m_db); }

    // The first column of the first row, tagged with its SQLite type.
    std::string query(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        // On failure SQLite leaves stmt null, so returning without finalizing leaks nothing. The
        // separate prefix keeps a syntax error or an unknown function name from passing for an
        // "E:" error raised while the function runs.
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            return "prepare failed: " + std::string(sqlite3_errmsg(m_db));
        std::string out;
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            // The type is asked for before the value is fetched, because reading a column as text
            // may convert it and leave its reported type undefined.
            switch (sqlite3_column_type(stmt, 0)) {
            case SQLITE_NULL:
                out = "N";
                break;
            case SQLITE_INTEGER:
                out = "I:" + std::to_string(sqlite3_column_int64(stmt, 0));
                break;
            case SQLITE_FLOAT: {
                char buf[64];
                // Without a format argument to_chars writes the shortest text that reads back to
                // the same double: 2.0 becomes "2" and 1e20 becomes "1e+20". It adds no
                // terminator, so the end comes from res.ptr.
                auto res = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(stmt, 0));
                out = "R:" + std::string(buf, res.ptr);
                break;
            }
            default:
                // The byte count is passed along so that the string does not end early at an
                // embedded zero byte.
                out = "T:" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                         std::size_t(sqlite3_column_bytes(stmt, 0)));
            }
        } else if (rc == SQLITE_DONE) {
            out = "no row";
        } else {
            // The message is copied before a later call on this connection can replace it.
            out = "E:" + std::string(sqlite3_errmsg(m_db));
        }
        sqlite3_finalize(stmt);
        return out;
    }

    // ASSERT_EQ needs a function returning void, and on failure it leaves only exec; the calling
    // test goes on.
    void exec(const char* sql)
    {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }

    // EXPECT_EQ lets the remaining cases run after a mismatch, and the expression is printed to
    // show which one failed.
    void check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
            EXPECT_EQ(query(std::string("SELECT ") + c.expr), c.expected) << c.expr;
    }

    sqlite3* m_db = nullptr;
};

// Characters count, not bytes: '中文ab' is 8 bytes in UTF-8 but 4 characters. Numbers are measured
// by their text, so 5.0 is "5" with length 1 and -0.5 keeps its zero, giving 4. Trailing blanks
// count.
TEST_F(JetFunctions, LenCountsCharacters)
{
    check({
        {"jet_len('abc')", "I:3"},
        {"jet_len('')", "I:0"},
        {"jet_len('ab  ')", "I:4"},
        {"jet_len('中文ab')", "I:4"},
        {"jet_len(12345)", "I:5"},
        {"jet_len(5.0)", "I:1"},
        {"jet_len(-0.5)", "I:4"},
        {"jet_len(NULL)", "N"},
    });
}

// Positions start at 1 and count characters. A start beyond the end gives empty text and an
// excessive length is cut to what is there, but a start of 0 or a negative length is an error.
// Null in either the text or the number gives Null. The fractional starts 1.5 and 2.5 both round
// to 2, hence the same "bcd".
TEST_F(JetFunctions, MidLeftRight)
{
    check({
        {"jet_mid('1001-01', 6)", "T:01"},
        {"jet_mid('12', 5)", "T:"},
        {"jet_mid('abc', 4)", "T:"},
        {"jet_mid('abc', 2, 1)", "T:b"},
        {"jet_mid('abc', 2, 100)", "T:bc"},
        {"jet_mid('abc', 1, 0)", "T:"},
        {"jet_mid('会计科目', 2, 2)", "T:计科"},
        {"jet_mid(12345, 2, 3)", "T:234"},
        {"jet_mid('abc', '2')", "T:bc"},
        {"jet_mid('abcd', 1.5)", "T:bcd"},  // positions round half to even
        {"jet_mid('abcd', 2.5)", "T:bcd"},
        {"jet_mid('abc', 0)", kCall},
        {"jet_mid('abc', 1, -1)", kCall},
        {"jet_mid('abc', 'x')", kMismatch},
        {"jet_mid(NULL, 1)", "N"},
        {"jet_mid('abc', NULL)", "N"},
        {"jet_left(12345, 2)", "T:12"},
        {"jet_left('abc', 10)", "T:abc"},
        {"jet_left('abc', 0)", "T:"},
        {"jet_left('中文ab', 1)", "T:中"},
        {"jet_left('abc', -1)", kCall},
        {"jet_left(NULL, 1)", "N"},
        {"jet_right('A001', jet_len('A001') - 1)", "T:001"},
        {"jet_right('abc', 10)", "T:abc"},
        {"jet_right('abc', 0)", "T:"},
        {"jet_right('中文ab', 3)", "T:文ab"},
        {"jet_right(1.5, 2)", "T:.5"},
        {"jet_right('abc', -1)", kCall},
        {"jet_right('abc', NULL)", "N"},
    });
}

// With three or four arguments the first is the start position, and the result still counts from
// the beginning of the text: looking for 'b' in 'abcabc' from 3 gives 5. The fourth argument picks
// the comparison, 0 for case-sensitive and 1 for case-insensitive.
TEST_F(JetFunctions, InstrFindsCharacterPositions)
{
    // An empty search text is found at the start position itself, up to one past the last
    // character: in 'abc' a start of 4 gives 4, while 5 gives 0.
    check({
        {"jet_instr(1, '1001-01', '-', 0)", "I:5"},
        {"jet_instr('1001', '-')", "I:0"},
        {"jet_instr(1, 'Abc', 'a', 0)", "I:0"},
        {"jet_instr(1, 'Abc', 'a', 1)", "I:1"},
        {"jet_instr('Abc', 'B')", "I:2"},  // text compare by default
        {"jet_instr(1, 'xABx', 'ab')", "I:2"},
        {"jet_instr(3, 'abcabc', 'b')", "I:5"},
        {"jet_instr(10, 'abc', 'a')", "I:0"},
        {"jet_instr(2, 'abc', '')", "I:2"},
        {"jet_instr(4, 'abc', '')", "I:4"},
        {"jet_instr(5, 'abc', '')", "I:0"},
        {"jet_instr('中文中文', '文')", "I:2"},
        {"jet_instr(3, '中文中文', '文')", "I:4"},
        {"jet_instr(12345, 34)", "I:3"},
        {"jet_instr(0, 'abc', 'a')", kCall},
        {"jet_instr(1, 'abc', 'b', 5)", kCall},
        {"jet_instr(NULL, 'a')", "N"},
        {"jet_instr('a', NULL)", "N"},
        {"jet_instr(1, NULL, 'a', 0)", "N"},
    });
}

// Reading stops at the first character that cannot continue the number, and text without a leading
// number gives 0 instead of a mismatch. Blanks, tabs and line feeds are skipped even between
// digits. Whole results come back as integers, so '1e3' is I:1000.
TEST_F(JetFunctions, ValReadsTheLeadingNumber)
{
    // D works as an exponent letter like E, and an exponent without digits is ignored, so '2E' is
    // 2. Four hex digits are read as a signed 16-bit number: &hFFFF is 65535 - 65536 = -1, whereas
    // &H10000 needs more digits and stays 65536.
    check({
        {"jet_val('1001-01')", "I:1001"},
        {"jet_val('A001')", "I:0"},
        {"jet_val('0003')", "I:3"},
        {"jet_val(' 1 2')", "I:12"},
        {"jet_val(char(9) || '7' || char(10) || '8')", "I:78"},
        {"jet_val('')", "I:0"},
        {"jet_val('+5')", "I:5"},
        {"jet_val('  -3.25abc')", "R:-3.25"},
        {"jet_val('.5')", "R:0.5"},
        {"jet_val('1.2.3')", "R:1.2"},
        {"jet_val('1e3')", "I:1000"},
        {"jet_val('1D2')", "I:100"},
        {"jet_val('1.5E-1x')", "R:0.15"},
        {"jet_val('2E')", "I:2"},
        {"jet_val('&HFF')", "I:255"},
        {"jet_val('&hFFFF')", "I:-1"},
        {"jet_val('&H10000')", "I:65536"},
        {"jet_val('&O17')", "I:15"},
        {"jet_val('1e400')", kOverflow},
        {"jet_val(4.5)", "R:4.5"},
        {"jet_val(7)", "I:7"},
        {"jet_val(NULL)", "N"},
    });
}

// The blank stands where a minus sign would, so 5 and -5 have equally long texts. Numeric text is
// converted first, giving '12' its blank too. Null raises an error here, unlike in jet_val or
// jet_cstr, which pass it through.
TEST_F(JetFunctions, StrPutsABlankBeforeNonNegativeNumbers)
{
    check({
        {"jet_str(2008)", "T: 2008"},
        {"jet_str(-5)", "T:-5"},
        {"jet_str(1.5)", "T: 1.5"},
        {"jet_str(-0.25)", "T:-0.25"},
        {"jet_str(0)", "T: 0"},
        {"jet_str(1e20)", "T: 1E+20"},
        {"jet_str('12')", "T: 12"},
        {"jet_str('x')", kMismatch},
        {"jet_str(NULL)", "E:Invalid use of Null"},
    });
}

// Trailing blanks are dropped in every mode tested, so an empty text equals four blanks even with
// mode 0. Case is ignored unless the mode is 0; then 'abc' sorts after 'ABC', because 'a' is 97
// and 'A' is 65. A text that is a prefix of the other sorts first.
TEST_F(JetFunctions, StrCompComparesTrimmedTexts)
{
    check({
        {"jet_strcomp('', '    ', 0)", "I:0"},
        {"jet_strcomp('abc', 'ABC')", "I:0"},
        {"jet_strcomp('abc', 'ABC', 1)", "I:0"},
        {"jet_strcomp('abc', 'ABC', 0)", "I:1"},
        {"jet_strcomp('a', 'b')", "I:-1"},
        {"jet_strcomp('b', 'a ')", "I:1"},
        {"jet_strcomp('ab', 'abc', 0)", "I:-1"},
        {"jet_strcomp('中', 'z')", "I:1"},
        {"jet_strcomp(10, '10  ')", "I:0"},
        {"jet_strcomp('a', 'b', 9)", kCall},
        {"jet_strcomp(NULL, 'a')", "N"},
        {"jet_strcomp('a', NULL)", "N"},
    });
}

// The pattern is the first argument and the value the second. A star matches a run of characters,
// possibly empty, ? one character, # one digit, and brackets a set, negated by a leading !. Case
// is ignored, inside sets and ranges as well, and a backslash is an ordinary character.
TEST_F(JetFunctions, LikeMatchesJetWildcards)
{
    check({
        {"jet_like('1001-*', '1001-01')", "I:1"},
        {"jet_like('1001-*', '1001-02-01')", "I:1"},
        {"jet_like('1001-*', '10011')", "I:0"},
        {"jet_like('2?', '21')", "I:1"},
        {"jet_like('2?', '211')", "I:0"},
        {"jet_like('1\\*', '1\\2')", "I:1"},
        {"jet_like('1\\*\\*', '1\\2')", "I:0"},
        {"jet_like('*ab*', 'xAByz')", "I:1"},
        {"jet_like('*ab*', '中文ab')", "I:1"},
        {"jet_like('*ab*', 'a b')", "I:0"},
        {"jet_like('ab*', 'AB0012')", "I:1"},
        {"jet_like('*', '')", "I:1"},
        {"jet_like('', '')", "I:1"},
        {"jet_like('', 'a')", "I:0"},
        {"jet_like('a*', '')", "I:0"},
        {"jet_like('*c', 'abcbc')", "I:1"},
        {"jet_like('a*b*c', 'aXbYbZ')", "I:0"},
        {"jet_like('?', '中')", "I:1"},
        {"jet_like('?" "?', '中')", "I:0"},
        {"jet_like('*?" "?z*', '中zq')", "I:0"},  // backtracking steps whole characters
        {"jet_like('#', '5')", "I:1"},
        {"jet_like('#', 'a')", "I:0"},
        {"jet_like('[abc]', 'B')", "I:1"},
        {"jet_like('[!abc]', 'd')", "I:1"},
        {"jet_like('[!abc]', 'A')", "I:0"},
        {"jet_like('[a-c]x', 'Bx')", "I:1"},
        {"jet_like('[A-C]', 'd')", "I:0"},
        {"jet_like('[a-]', '-')", "I:1"},
        {"jet_like('[一-龥]*', '会计')", "I:1"},
        {"jet_like('a[]b', 'ab')", "I:1"},
        {"jet_like('[*]', '*')", "I:1"},
        {"jet_like('[*]', 'a')", "I:0"},
        {"jet_like('[?]', '?')", "I:1"},
        {"jet_like('[?]', 'a')", "I:0"},
        {"jet_like('[#]', '#')", "I:1"},
        {"jet_like('[#]', '1')", "I:0"},
        {"jet_like('[[]', '[')", "I:1"},
        {"jet_like('abc', 'abc   ')", "I:1"},  // the value's padding does not count
        {"jet_like('a ', 'a ')", "I:1"},
        {"jet_like('1?3', 123)", "I:1"},
        {"jet_like('1.5', 1.5)", "I:1"},
        {"jet_like('5', 5.0)", "I:1"},
        // Many stars against a long near-miss: only a backtracking matcher finishes.
        {"jet_like('*a*a*a*a*a*a*a*a*a*a*a*a*b', replace(printf('%.60c', 'x'), 'x', 'a'))", "I:0"},
        {"jet_like('a[bc', 'abc')", "E:Invalid pattern string"},
        {"jet_like('[c-a]', 'b')", "E:Invalid pattern string"},
        {"jet_like(NULL, 'a')", "N"},
        {"jet_like('a', NULL)", "N"},
    });
}

// Checks that a pattern taken from a column is matched afresh on each row, and that a constant
// pattern gives the right answer on all of them.
TEST_F(JetFunctions, LikePatternIsRecompiledWhenItChangesPerRow)
{
    // The pattern 'a*' returns in the fourth row after two others, with a value it must reject, so
    // a compiled pattern kept from an earlier row would show in the result.
    exec("CREATE TABLE t(id INTEGER PRIMARY KEY, p TEXT, v TEXT);"
         "INSERT INTO t(p, v) VALUES ('a*', 'abc'), ('b*', 'abc'), ('*c', 'abc'), ('a*', 'xbc');");
    // The ordered subquery fixes the sequence in which group_concat receives the rows, so each
    // digit belongs to a known row.
    EXPECT_EQ(query("SELECT group_concat(jet_like(p, v), ',') FROM (SELECT * FROM t ORDER BY id)"),
              "T:1,0,1,0");
    EXPECT_EQ(query("SELECT group_concat(jet_like('?b*', v), ',') FROM (SELECT * FROM t ORDER BY id)"),
              "T:1,1,1,1");
}

// jet_add joins two texts, even numeric ones, but adds as soon as one side is a number: '1' and
// '2' give "12", '12' and 1 give 13 as a double. Null makes jet_add return Null, while jet_concat
// treats it as empty text unless both sides are Null.
TEST_F(JetFunctions, AddConcatAndTrims)
{
    // Two integers stay an integer until the sum no longer fits in 64 bits; 9223372036854775807 +
    // 1 then becomes the double 2^63. The trims remove blanks only, so a trailing tab survives,
    // and jet_ctext trims the right side alone.
    check({
        {"jet_add(1, 2)", "I:3"},
        {"jet_add('a', 'b')", "T:ab"},
        {"jet_add('1', '2')", "T:12"},
        {"jet_add('12', 1)", "R:13"},
        {"jet_add(1, ' 2 ')", "R:3"},
        {"jet_add(1.5, 1)", "R:2.5"},
        {"jet_add(9223372036854775807, 1)", "R:9223372036854775808"},
        {"jet_add('a', 1)", kMismatch},
        {"jet_add(NULL, 1)", "N"},
        {"jet_add('a', NULL)", "N"},
        {"jet_concat('a', NULL)", "T:a"},
        {"jet_concat(NULL, 'b')", "T:b"},
        {"jet_concat(NULL, NULL)", "N"},
        {"jet_concat(1.0, 2)", "T:12"},
        {"jet_concat('x', 0.5)", "T:x0.5"},
        {"jet_trim('  a b  ')", "T:a b"},
        {"jet_ltrim('  a ')", "T:a "},
        {"jet_rtrim(' a  ')", "T: a"},
        {"jet_rtrim('a' || char(9))", "T:a\t"},
        {"jet_trim('   ')", "T:"},
        {"jet_trim(5.0)", "T:5"},
        {"jet_trim(NULL)", "N"},
        {"jet_ctext('ab  ')", "T:ab"},
        {"jet_ctext(' a')", "T: a"},
        {"jet_ctext(12.50)", "T:12.5"},
        {"jet_ctext(7)", "T:7"},
        {"jet_ctext(NULL)", "N"},
    });
}

// Case changes touch ASCII letters only, leaving é and À as they are. jet_chr and jet_asc work on
// Unicode code points: 128512 yields a four-byte UTF-8 character, and 55296 is refused because it
// is a surrogate. Numbers become text first, so jet_asc(7) is the code of the character '7', 55.
// jet_cstr keeps trailing blanks, which jet_ctext drops.
TEST_F(JetFunctions, TextConversions)
{
    check({
        {"jet_ucase('abc中é')", "T:ABC中é"},
        {"jet_lcase('ÀBC')", "T:Àbc"},
        {"jet_ucase(1.5)", "T:1.5"},
        {"jet_ucase(NULL)", "N"},
        {"jet_space(3)", "T:   "},
        {"jet_space(0)", "T:"},
        {"jet_space(-1)", kCall},
        {"jet_chr(65)", "T:A"},
        {"jet_chr(20013)", "T:中"},
        {"jet_chr(128512)", "T:\xF0\x9F\x98\x80"},
        {"jet_chr(-1)", kCall},
        {"jet_chr(55296)", kCall},
        {"jet_asc('A')", "I:65"},
        {"jet_asc('中文')", "I:20013"},
        {"jet_asc(7)", "I:55"},
        {"jet_asc('')", kCall},
        {"jet_asc(NULL)", "N"},
        {"jet_nz(NULL)", "T:"},
        {"jet_nz(NULL, 0)", "I:0"},
        {"jet_nz(5, 0)", "I:5"},
        {"jet_nz('x')", "T:x"},
        {"jet_cstr(5.0)", "T:5"},
        {"jet_cstr(12)", "T:12"},
        {"jet_cstr(' a ')", "T: a "},
        {"jet_cstr(NULL)", "N"},
    });
}

// Rounding comes before the range check: 2147483647.5 is a tie that goes to the even 2147483648,
// which is one too large, so it overflows. jet_int rounds down and jet_fix towards zero, giving -2
// and -1 for -1.5. Both return a double for a double.
TEST_F(JetFunctions, NumberConversionsRoundHalfToEven)
{
    check({
        {"jet_cdbl('1.5')", "R:1.5"},
        {"jet_cdbl(2)", "R:2"},
        {"jet_cdbl('x')", kMismatch},
        {"jet_cdbl(NULL)", "N"},
        {"jet_clng(2.5)", "I:2"},
        {"jet_clng(3.5)", "I:4"},
        {"jet_clng(-2.5)", "I:-2"},
        {"jet_clng('7')", "I:7"},
        {"jet_clng(2147483647)", "I:2147483647"},
        {"jet_clng(2147483648)", kOverflow},
        {"jet_clng(2147483647.5)", kOverflow},
        {"jet_clng(-2147483648)", "I:-2147483648"},
        {"jet_clng(1e300)", kOverflow},
        {"jet_clng('x')", kMismatch},
        {"jet_cint(0.5)", "I:0"},
        {"jet_cint('1.5')", "I:2"},
        {"jet_cint(32767)", "I:32767"},
        {"jet_cint(32768)", kOverflow},
        {"jet_cint(-32768)", "I:-32768"},
        {"jet_int(-1.5)", "R:-2"},
        {"jet_int(1.5)", "R:1"},
        {"jet_int(7)", "I:7"},
        {"jet_int('2.7')", "R:2"},
        {"jet_fix(-1.5)", "R:-1"},
        {"jet_fix(1.5)", "R:1"},
        {"jet_fix(NULL)", "N"},
        {"jet_sgn(-3.2)", "I:-1"},
        {"jet_sgn(0)", "I:0"},
        {"jet_sgn(0.0)", "I:0"},
        {"jet_sgn('5')", "I:1"},
        {"jet_sgn('x')", kMismatch},
    });
}

TEST_F(JetFunctions, RoundWorksOnTheDigitsShown)
{
    check({
        {"jet_round(2.5)", "R:2"},
        {"jet_round(3.5)", "R:4"},
        {"jet_round(-2.5)", "R:-2"},
        {"jet_round(2.51)", "R:3"},
        {"jet_round(0.4)", "R:0"},
        {"jet_round(1.2345, 2)", "R:1.23"},
        {"jet_round(0.125, 2)", "R:0.12"},
        {"jet_round(0.135, 2)", "R:0.14"},
        {"jet_round(2.675, 2)", "R:2.68"},  // stored as 2.67499999..., shown as 2.675
        {"jet_round(-1.005, 2)", "R:-1"},
        {"jet_round(0.0004, 3)", "R:0"},
        {"jet_round(0.0005, 3)", "R:0"},
        {"jet_round(0.0015, 3)", "R:0.002"},
        {"jet_round(123456789012345.5)", "R:123456789012346"},
        {"jet_round(1e20, 2)", "R:1e+20"},
        {"jet_round(7)", "I:7"},
        {"jet_round(7, 2)", "I:7"},
        {"jet_round('2.5')", "R:2"},
        {"jet_round(1.5, -1)", kCall},
        {"jet_round(NULL, 2)", "N"},
        {"jet_round(1.5, NULL)", "N"},
    });
}

// Operands are rounded half to even before dividing, so a divisor of 0.4 becomes 0 and raises the
// division error. Quotients are cut towards zero and the remainder takes the sign of the dividend:
// -7 and 3 leave -1, 7 and -3 leave 1.
TEST_F(JetFunctions, IntegerDivisionModAndPower)
{
    // The lowest 64-bit integer divided by -1 would be 2^63, one more than the type holds, hence
    // the overflow. jet_pow returns a double even for whole operands.
    check({
        {"jet_idiv(7, 2)", "I:3"},
        {"jet_idiv(-7, 2)", "I:-3"},
        {"jet_idiv(7.5, 2)", "I:4"},  // 8 \ 2
        {"jet_idiv(6.5, 2)", "I:3"},  // 6 \ 2
        {"jet_idiv('9', '3')", "I:3"},
        {"jet_idiv(1, 0)", kByZero},
        {"jet_idiv(1, 0.4)", kByZero},
        {"jet_idiv(-9223372036854775808, -1)", kOverflow},
        {"jet_idiv(NULL, 1)", "N"},
        {"jet_idiv(1, NULL)", "N"},
        {"jet_idiv('x', 1)", kMismatch},
        {"jet_mod(7, 3)", "I:1"},
        {"jet_mod(-7, 3)", "I:-1"},
        {"jet_mod(7, -3)", "I:1"},
        {"jet_mod(5.5, 2)", "I:0"},  // 6 Mod 2
        {"jet_mod(1, 0)", kByZero},
        {"jet_mod(NULL, 1)", "N"},
        {"jet_pow(2, 10)", "R:1024"},
        {"jet_pow(2, -1)", "R:0.5"},
        {"jet_pow('2', 3)", "R:8"},
        {"jet_pow(-8, 1.0 / 3)", kCall},
        {"jet_pow(0, -1)", kByZero},
        {"jet_pow(10, 400)", kOverflow},
        {"jet_pow(NULL, 2)", "N"},
    });
}

TEST_F(JetFunctions, CollationOrdersAndComparesColumns)
{
    // The ids follow the order of insertion, 中 being 1 and '_' 7. The later queries identify rows
    // by these numbers.
    exec("CREATE TABLE t(id INTEGER PRIMARY KEY, k TEXT COLLATE JETTEXT);"
         "CREATE INDEX t_k ON t(k);"
         "INSERT INTO t(k) VALUES ('中'), ('b'), ('A  '), ('a-'), ('B'), ('a'), ('_');");
    // Equal keys fall back to the id, which puts 'A  ' (3) before 'a' (6) and 'b' (2) before 'B'
    // (5).
    EXPECT_EQ(query("SELECT group_concat(k, '|') FROM (SELECT k FROM t ORDER BY k, id)"),
              "T:_|A  |a|a-|b|B|中");
    // '=' on the column uses its collation, through the index too.
    EXPECT_EQ(query("SELECT group_concat(id) FROM (SELECT id FROM t WHERE k = 'A' ORDER BY id)"), "T:3,6");
    // NOT INDEXED forces the comparison to run on the table rows, so the index and the plain path
    // are both held to the same rule.
    EXPECT_EQ(query("SELECT group_concat(id) FROM (SELECT id FROM t NOT INDEXED WHERE k = 'b   ' ORDER BY id)"),
              "T:2,5");
    // The hyphen is significant: 'a-' does not also find 'a' or 'A  '.
    EXPECT_EQ(query("SELECT count(*) FROM t WHERE k = 'a-'"), "I:1");
    // A byte comparison would give 0, since 'a' is 97 and 'B' is 66; the collation ignores case
    // and puts a before b.
    EXPECT_EQ(query("SELECT 'ab' < 'B' COLLATE JETTEXT"), "I:1");
}

} // namespace
