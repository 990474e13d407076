/*
 * Gives SQL statements VBA-style text, number and pattern functions as SQLite scalar functions,
 * plus one text collation. RegisterJetFunctions puts the entries of a table on one connection, and
 * SQLite then calls the matching callback with raw values. A callback settles Null, reads its
 * arguments through TextArg, number() or wholeNumber(), and answers through a result helper or
 * fail(). Once a reader answers Failed, the error already stands on the context and the callback
 * just returns. Nothing is kept between calls except the compiled Like pattern, which SQLite
 * stores with the statement and frees itself.
 */
#include "platform/db/JetFunctions.h"

#include "platform/db/JetError.h"
#include "platform/db/JetText.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The Jet functions, registered as jet_<name>. All work on UTF-8 as SQLite hands it over;
// texts are counted in code points. Every number that a function uses as text goes through
// JetNumberText, every text used as a number through JetTextToNumber, so that a function
// gives the same answer whether the translator knew the operand's type or not.
//
//   jet_len jet_mid jet_left jet_right jet_instr jet_val jet_str jet_strcomp jet_like
//   jet_add jet_concat jet_trim jet_rtrim jet_ltrim jet_ctext jet_ucase jet_lcase
//   jet_space jet_chr jet_asc jet_nz jet_cstr jet_cdbl jet_clng jet_cint jet_int jet_fix
//   jet_sgn jet_round jet_idiv jet_mod jet_pow, and the collation JETTEXT.

namespace {

// These become the error text of the failing statement. SQLite makes its own copy of the message,
// so any lifetime would do.
const char* const kInvalidCall = "Invalid procedure call or argument";
const char* const kInvalidNull = "Invalid use of Null";
const char* const kTypeMismatch = "Type mismatch";
const char* const kOverflow = "Overflow";
const char* const kDivisionByZero = "Division by zero";
const char* const kInvalidPattern = "Invalid pattern string";

// Marks the call as failed but does not leave the callback: the caller must return at once, since
// a result set afterwards would compete with the error.
void fail(sqlite3_context* ctx, const char* message)
{
    sqlite3_result_error(ctx, message, -1);
}

bool isNull(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

// A blob counts as text, so its bytes are joined by jet_add and parsed by jet_val as a text's
// would be, instead of passing as a number.
bool isText(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_TEXT || t == SQLITE_BLOB;
}

// Only the blank U+0020 goes; tabs and other white space stay. The answer is a view into the same
// buffer, so it lives no longer than the argument's text.
std::string_view rtrim(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::string_view ltrim(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

// ---- UTF-8 ----------------------------------------------------------------------------

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Counts the bytes that begin a character: "aé" is the three bytes 61 C3 A9, of which A9 is a
// continuation, so the answer is 2.
std::int64_t charCount(std::string_view s)
{
    std::int64_t n = 0;
    for (unsigned char c : s)
        n += !isContinuation(c);
    return n;
}

// Byte offset after skipping `chars` characters from byte offset `from` (or s.size()).
std::size_t skipChars(std::string_view s, std::size_t from, std::int64_t chars)
{
    // `from` must lie on a character boundary. A count of zero or less returns it unchanged, and a
    // count past the end stops at s.size(), so callers may pass lengths far larger than the text.
    std::size_t i = from;
    while (chars > 0 && i < s.size()) {
        ++i;
        while (i < s.size() && isContinuation(static_cast<unsigned char>(s[i])))
            ++i;
        --chars;
    }
    return i;
}

// Decodes one character at s[i] and advances i. A malformed byte stands for itself, so
// that bad input still matches and counts consistently.
char32_t decode(std::string_view s, std::size_t& i)
{
    // Reads s[i] unchecked, so the caller makes sure that i < s.size().
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80)
        return lead;
    // The lead byte tells how many continuation bytes follow. For C3 A9, extra is 1 and cp starts
    // as 3; the loop below makes it (3 << 6) | 0x29 = 0xE9. A stray continuation byte has extra 0
    // and is returned as it is.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : lead & 0x1F;
    if (extra == 0)
        return lead;
    // Stops early at the end of the text or at a byte that is no continuation, so a cut-off
    // sequence never swallows the start of the next character.
    for (; extra > 0 && i < s.size() && isContinuation(static_cast<unsigned char>(s[i])); --extra)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

// Writes the shortest UTF-8 form and checks nothing: fnChr has already refused surrogates and
// values above 0x10FFFF.
void encode(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Folds without the C locale, so the answer does not change with the process's settings, and bytes
// of multi-byte characters pass through untouched.
char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

char32_t asciiLower(char32_t c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

char32_t asciiUpper(char32_t c)
{
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

// ---- Arguments ------------------------------------------------------------------------

// The text form of a non-Null argument. Points into SQLite's own buffer for texts and
// into a local one for numbers; valid until the argument changes.
class TextArg {
public:
    explicit TextArg(sqlite3_value* v)
    {
        // The storage class of the value decides the path, so integers keep all their digits
        // instead of passing through a double.
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: {
            auto res = std::to_chars(m_buf, m_buf + sizeof m_buf, sqlite3_value_int64(v));
            m_text = std::string_view(m_buf, std::size_t(res.ptr - m_buf));
            break;
        }
        case SQLITE_FLOAT:
            m_text = std::string_view(m_buf, std::size_t(JetNumberTextTo(m_buf, sqlite3_value_double(v))));
            break;
        default: {
            // The text must be asked for before its byte count: sqlite3_value_text may convert the
            // value, and sqlite3_value_bytes then gives the length of the converted form.
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            m_text = p ? std::string_view(p, std::size_t(sqlite3_value_bytes(v))) : std::string_view();
            break;
        }
        }
    }
    // The view may point into this object's own buffer. Use it while the TextArg lives; a
    // temporary is enough only within one full expression, as in fnConcat.
    std::string_view text() const { return m_text; }

private:
    char m_buf[kJetNumberTextMax];
    std::string_view m_text;
};

// `isInt` says which of the two fields counts. Integers stay apart from doubles because a double
// cannot hold every whole number beyond 2^53.
struct Number {
    bool isInt = false;
    std::int64_t i = 0;
    double d = 0;
    double real() const { return isInt ? double(i) : d; }
};

// Failed means the error is already on the context. Null sets no result, so that each caller
// decides what a Null argument gives.
enum class Got { Value, Null, Failed };

// A numeric argument. Texts convert as Jet converts them (to a double); a non-numeric text
// sets "Type mismatch" on the context.
Got number(sqlite3_context* ctx, sqlite3_value* v, Number& out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return Got::Null;
    case SQLITE_INTEGER:
        out.isInt = true;
        out.i = sqlite3_value_int64(v);
        return Got::Value;
    case SQLITE_FLOAT:
        out.isInt = false;
        out.d = sqlite3_value_double(v);
        return Got::Value;
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        std::optional<double> d;
        // A null pointer from SQLite leaves `d` empty and so ends as "Type mismatch", the same as
        // a text that is no number.
        if (p)
            d = JetTextToNumber(std::string_view(p, std::size_t(sqlite3_value_bytes(v))));
        if (!d) {
            fail(ctx, kTypeMismatch);
            return Got::Failed;
        }
        out.isInt = false;
        out.d = *d;
        return Got::Value;
    }
    }
}

// VBA's rounding to a whole number: half to even.
double roundHalfEven(double x)
{
    // Works for negatives too, because floor makes diff lie in [0, 1): for -2.5, f is -3 and diff
    // 0.5, and since -3 is odd the answer is -2. Likewise 2.5 gives 2 and 3.5 gives 4.
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff > 0.5)
        return f + 1;
    if (diff < 0.5)
        return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// A whole-number argument (positions, lengths, CLng/CInt), rounded half to even and kept
// within [lo, hi]; outside it is "Overflow".
Got wholeNumber(sqlite3_context* ctx, sqlite3_value* v, std::int64_t lo, std::int64_t hi,
                std::int64_t& out)
{
    Number n;
    const Got got = number(ctx, v, n);
    if (got != Got::Value)
        return got;
    // An integer is taken as it is; going through a double would change values beyond 2^53.
    if (n.isInt) {
        out = n.i;
    } else {
        // The range test below is written as a negation so that NaN, for which both comparisons
        // are false, also ends as "Overflow" and never reaches the cast, which would be undefined
        // for it.
        const double r = roundHalfEven(n.d);
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) {
            fail(ctx, kOverflow);
            return Got::Failed;
        }
        out = std::int64_t(r);
    }
    // Checked after rounding, so the rounded value decides: for jet_cint 32766.5 becomes 32766 and
    // passes, while 32767.5 becomes 32768 and overflows.
    if (out < lo || out > hi) {
        fail(ctx, kOverflow);
        return Got::Failed;
    }
    return Got::Value;
}

// Passing this full range to wholeNumber means no limit beyond what 64 bits hold; the function
// then applies its own rule, such as refusing a negative length with a different message.
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLongMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kLongMax = std::numeric_limits<std::int32_t>::max();

// SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns. That is needed because the
// views passed here point into TextArg buffers and local strings that die with the callback.
void resultText(sqlite3_context* ctx, std::string_view s)
{
    // A null pointer would make the result Null instead of ''.
    sqlite3_result_text(ctx, s.data() ? s.data() : "", int(s.size()), SQLITE_TRANSIENT);
}

void resultNumber(sqlite3_context* ctx, const Number& n)
{
    if (n.isInt)
        sqlite3_result_int64(ctx, n.i);
    else
        sqlite3_result_double(ctx, n.d);
}

// A whole double that fits goes back as INTEGER, so that SQLite writes 3, not 3.0.
void resultWholeAsInteger(sqlite3_context* ctx, double d)
{
    // The upper bound is strict because 2^63 itself is a double but not an int64. Infinity equals
    // its own truncation and is kept from the cast only by these bounds.
    if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        sqlite3_result_int64(ctx, std::int64_t(d));
    else
        sqlite3_result_double(ctx, d);
}

// Compare argument of InStr and StrComp: 0 binary, 1 text; 2 (database) compares as text.
Got compareMode(sqlite3_context* ctx, sqlite3_value* v, bool& binary)
{
    // `binary` is written only when the answer is Value, so the caller's default of text
    // comparison holds when the argument is not given.
    std::int64_t mode = 0;
    const Got got = wholeNumber(ctx, v, kInt64Min, kInt64Max, mode);
    if (got != Got::Value)
        return got;
    if (mode < 0 || mode > 2) {
        fail(ctx, kInvalidCall);
        return Got::Failed;
    }
    binary = mode == 0;
    return Got::Value;
}

// ---- Text functions -------------------------------------------------------------------

void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // A number is measured by its text form, so the integer 120 has length 3.
    sqlite3_result_int64(ctx, charCount(TextArg(argv[0]).text()));
}

void fnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // Null in any argument wins over a bad one: the Null check runs before any conversion, so a
    // Null text with a start of 0 answers Null, not an error.
    for (int i = 0; i < argc; ++i) {
        if (isNull(argv[i]))
            return sqlite3_result_null(ctx);
    }
    // Without a third argument the length is the largest int64, which skipChars cuts at the end of
    // the text.
    std::int64_t start = 0, length = kInt64Max;
    if (wholeNumber(ctx, argv[1], kInt64Min, kInt64Max, start) != Got::Value)
        return;
    if (argc > 2 && wholeNumber(ctx, argv[2], kInt64Min, kInt64Max, length) != Got::Value)
        return;
    if (start < 1 || length < 0)
        return fail(ctx, kInvalidCall);
    TextArg arg(argv[0]);
    const std::string_view s = arg.text();
    // Positions count from 1. For "abcdef", start 2 and length 3, `from` is 1 and `to` is 4,
    // giving "bcd". A start past the end makes both offsets s.size() and the answer ''.
    const std::size_t from = skipChars(s, 0, start - 1);
    const std::size_t to = skipChars(s, from, length);
    resultText(ctx, s.substr(from, to - from));
}

void fnLeft(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    std::int64_t length = 0;
    if (wholeNumber(ctx, argv[1], kInt64Min, kInt64Max, length) != Got::Value)
        return;
    if (length < 0)
        return fail(ctx, kInvalidCall);
    TextArg arg(argv[0]);
    const std::string_view s = arg.text();
    // A length beyond the text gives the whole text, as skipChars stops at the end.
    resultText(ctx, s.substr(0, skipChars(s, 0, length)));
}

void fnRight(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    std::int64_t length = 0;
    if (wholeNumber(ctx, argv[1], kInt64Min, kInt64Max, length) != Got::Value)
        return;
    if (length < 0)
        return fail(ctx, kInvalidCall);
    TextArg arg(argv[0]);
    const std::string_view s = arg.text();
    const std::int64_t count = charCount(s);
    // Needed before the subtraction below, which would otherwise go negative; skipChars would then
    // skip nothing, so this also saves a walk over the text.
    if (length >= count)
        return resultText(ctx, s);
    // The tail is found by skipping from the front: for "abcde" and 2, count is 5, three
    // characters are skipped and "de" remains.
    resultText(ctx, s.substr(skipChars(s, 0, count - length)));
}

// Byte offset of needle in hay at or after `from`, or npos; ASCII case folded if asked.
// Folding only ASCII keeps UTF-8 safe: a match can only start on a character boundary.
std::size_t findText(std::string_view hay, std::string_view needle, std::size_t from, bool binary)
{
    if (binary)
        return hay.find(needle, from);
    if (needle.size() > hay.size())
        return std::string_view::npos;
    // Reads needle[0], so an empty needle must not come here; fnInstr answers that case before the
    // search.
    const char first = asciiLower(needle[0]);
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        if (asciiLower(hay[i]) != first)
            continue;
        std::size_t k = 1;
        while (k < needle.size() && asciiLower(hay[i + k]) == asciiLower(needle[k]))
            ++k;
        if (k == needle.size())
            return i;
    }
    return std::string_view::npos;
}

void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // InStr([start,] s1, s2[, compare])
    sqlite3_value* const* strings = argc == 2 ? argv : argv + 1;
    // All the arguments given are looked at, start and compare mode included, so a Null in either
    // makes the whole answer Null.
    for (int i = 0; i < argc; ++i) {
        if (isNull(argv[i]))
            return sqlite3_result_null(ctx);
    }
    std::int64_t start = 1;
    // With three arguments the first is the start and not the compare mode; a compare mode can be
    // given only together with a start.
    if (argc > 2 && wholeNumber(ctx, argv[0], kInt64Min, kInt64Max, start) != Got::Value)
        return;
    bool binary = false;
    if (argc > 3 && compareMode(ctx, argv[3], binary) != Got::Value)
        return;
    if (start < 1)
        return fail(ctx, kInvalidCall);
    TextArg a1(strings[0]), a2(strings[1]);
    const std::string_view hay = a1.text(), needle = a2.text();
    const std::int64_t length = charCount(hay);
    // A start one past the last character is still allowed, and the order of the two tests
    // matters: an empty needle is found at the start position only if that position is within this
    // bound.
    if (start > length + 1)
        return sqlite3_result_int64(ctx, 0);
    if (needle.empty())
        return sqlite3_result_int64(ctx, start);
    const std::size_t from = skipChars(hay, 0, start - 1);
    const std::size_t at = findText(hay, needle, from, binary);
    if (at == std::string_view::npos)
        return sqlite3_result_int64(ctx, 0);
    // `at` is a byte offset and the answer a character position. For "aéb" and "b" from 1, `from`
    // is 0 and `at` is 3; the bytes between hold two characters, so the answer is 3.
    sqlite3_result_int64(ctx, start + charCount(hay.substr(from, at - from)));
}

void fnStrComp(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (isNull(argv[i]))
            return sqlite3_result_null(ctx);
    }
    bool binary = false;
    if (argc > 2 && compareMode(ctx, argv[2], binary) != Got::Value)
        return;
    TextArg a(argv[0]), b(argv[1]);
    // Trailing blanks never count in either mode, so 'abc' and 'abc  ' are equal.
    const std::string_view x = rtrim(a.text()), y = rtrim(b.text());
    int c;
    if (binary) {
        const int m = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
        // With an equal common part the longer text is the greater one, so "ab" sorts before
        // "abc".
        c = m != 0 ? m : (x.size() > y.size()) - (x.size() < y.size());
    } else {
        c = JetTextCompare(x.data(), int(x.size()), y.data(), int(y.size()));
    }
    // memcmp and the text comparison promise only a sign, so the value is brought to -1, 0 or 1
    // here.
    sqlite3_result_int(ctx, (c > 0) - (c < 0));
}

void fnTrim(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    TextArg a(argv[0]);
    resultText(ctx, ltrim(rtrim(a.text())));
}

void fnRTrim(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    TextArg a(argv[0]);
    resultText(ctx, rtrim(a.text()));
}

void fnLTrim(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    TextArg a(argv[0]);
    resultText(ctx, ltrim(a.text()));
}

// Differs from jet_ctext in that trailing blanks are kept; a number comes out in the same text
// form as in jet_concat.
void fnCStr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    TextArg a(argv[0]);
    resultText(ctx, a.text());
}

// Changes ASCII letters only, byte by byte. Bytes of multi-byte characters lie above 0x7F and
// never match, so the text keeps its length and stays valid UTF-8.
template <bool Upper>
void fnCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    TextArg a(argv[0]);
    std::string out(a.text());
    for (char& c : out) {
        if (Upper && c >= 'a' && c <= 'z')
            c = char(c - ('a' - 'A'));
        else if (!Upper && c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    }
    resultText(ctx, out);
}

void fnSpace(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    std::int64_t n = 0;
    if (wholeNumber(ctx, argv[0], kInt64Min, kInt64Max, n) != Got::Value)
        return;
    if (n < 0)
        return fail(ctx, kInvalidCall);
    // Tested before the string is built, so that a huge count costs no memory; passing -1 reads
    // the connection's limit without changing it. The limit is an int, so the size also survives
    // the narrowing in resultText.
    if (n > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1))
        return sqlite3_result_error_toobig(ctx);
    resultText(ctx, std::string(std::size_t(n), ' '));
}

void fnChr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    std::int64_t cp = 0;
    if (wholeNumber(ctx, argv[0], kInt64Min, kInt64Max, cp) != Got::Value)
        return;
    // The range D800 to DFFF is reserved for UTF-16 surrogates, which are no characters and have
    // no valid UTF-8 form.
    if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return fail(ctx, kInvalidCall);
    std::string out;
    encode(out, char32_t(cp));
    resultText(ctx, out);
}

void fnAsc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    TextArg a(argv[0]);
    if (a.text().empty())
        return fail(ctx, kInvalidCall);
    std::size_t i = 0;
    // Answers the code point of the first character whatever its byte length, so jet_asc undoes
    // jet_chr: "é" gives 233.
    sqlite3_result_int64(ctx, decode(a.text(), i));
}

void fnNz(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // The value is passed on with its own type, so a number stays a number. Only the one-argument
    // form turns Null into ''.
    if (!isNull(argv[0]))
        return sqlite3_result_value(ctx, argv[0]);
    if (argc > 1)
        return sqlite3_result_value(ctx, argv[1]);
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

// '&': one Null side counts as ''; Null & Null stays Null, as in VBA.
void fnConcat(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) && isNull(argv[1]))
        return sqlite3_result_null(ctx);
    std::string out;
    for (int i = 0; i < 2; ++i) {
        if (!isNull(argv[i]))
            out += TextArg(argv[i]).text();
    }
    resultText(ctx, out);
}

// ---- Val and Str ----------------------------------------------------------------------

void fnVal(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    // A number is returned as it is and keeps its type; only texts and blobs are parsed.
    if (!isText(argv[0]))
        return sqlite3_result_value(ctx, argv[0]);
    const std::optional<double> value = JetVal(TextArg(argv[0]).text());
    if (!value)
        return fail(ctx, kOverflow);
    resultWholeAsInteger(ctx, *value);
}

void fnStr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Null is an error here, unlike in the other conversions of this table, which answer Null.
    if (isNull(argv[0]))
        return fail(ctx, kInvalidNull);
    Number n;
    if (number(ctx, argv[0], n) != Got::Value)
        return;
    // One byte more than the number needs, for the leading blank.
    char buf[kJetNumberTextMax + 1];
    int len;
    if (n.isInt) {
        buf[0] = ' ';
        auto res = std::to_chars(buf + 1, buf + sizeof buf, n.i);
        len = int(res.ptr - buf);
    } else {
        buf[0] = ' ';
        len = 1 + JetNumberTextTo(buf + 1, n.d);
    }
    // The sign takes the place of the leading blank.
    const int skip = buf[1] == '-' ? 1 : 0;
    // For 5 the buffer holds " 5" and all of it is returned; for -5 it holds " -5", and skipping
    // one byte leaves "-5".
    sqlite3_result_text(ctx, buf + skip, len - skip, SQLITE_TRANSIENT);
}

// ---- Numbers --------------------------------------------------------------------------

// '+' with operand types unknown at translation time.
void fnAdd(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    // Joins only when both sides are text. With one number among them the text is converted, so
    // '1' + 2 gives 3.0, and 'a' + 2 fails with "Type mismatch".
    if (isText(argv[0]) && isText(argv[1])) {
        std::string out(TextArg(argv[0]).text());
        out += TextArg(argv[1]).text();
        return resultText(ctx, out);
    }
    Number a, b;
    if (number(ctx, argv[0], a) != Got::Value || number(ctx, argv[1], b) != Got::Value)
        return;
    std::int64_t sum;
    // A sum that does not fit 64 bits is worked out again as a double below, losing exactness
    // instead of wrapping round.
    if (a.isInt && b.isInt && !__builtin_add_overflow(a.i, b.i, &sum))
        return sqlite3_result_int64(ctx, sum);
    sqlite3_result_double(ctx, a.real() + b.real());
}

void fnCDbl(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Number n;
    const Got got = number(ctx, argv[0], n);
    if (got == Got::Null)
        return sqlite3_result_null(ctx);
    // On Failed nothing is set here, which leaves the error from number() in place.
    if (got == Got::Value)
        sqlite3_result_double(ctx, n.real());
}

// The bounds are template arguments because the function table takes plain function pointers; each
// instance is a function of its own for one target range.
template <std::int64_t Lo, std::int64_t Hi>
void fnCWhole(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::int64_t v = 0;
    const Got got = wholeNumber(ctx, argv[0], Lo, Hi, v);
    if (got == Got::Null)
        return sqlite3_result_null(ctx);
    if (got == Got::Value)
        sqlite3_result_int64(ctx, v);
}

// Int and Fix keep the argument's type, as in VBA: a double stays a double.
template <double (*Whole)(double)>
void fnWhole(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Number n;
    const Got got = number(ctx, argv[0], n);
    if (got == Got::Null)
        return sqlite3_result_null(ctx);
    if (got != Got::Value)
        return;
    // An integer is whole already and skips the double, so large values stay exact.
    if (!n.isInt)
        n.d = Whole(n.d);
    resultNumber(ctx, n);
}

// The two part ways below zero: for -2.5 floor gives -3 and truncation -2.
double floorOf(double x) { return std::floor(x); }
double truncOf(double x) { return std::trunc(x); }

void fnSgn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Number n;
    const Got got = number(ctx, argv[0], n);
    if (got == Got::Null)
        return sqlite3_result_null(ctx);
    if (got != Got::Value)
        return;
    if (n.isInt)
        return sqlite3_result_int(ctx, (n.i > 0) - (n.i < 0));
    sqlite3_result_int(ctx, (n.d > 0) - (n.d < 0));
}

// Half to even at `places` decimals, decided on the 15 significant digits Jet shows, so
// that 2.675 (stored as 2.67499999...) rounds as the user reads it.
double roundDecimal(double x, std::int64_t places)
{
    // Infinity and NaN must leave here: their text has no exponent, so the search for 'e' below
    // would find nothing.
    if (x == 0 || !std::isfinite(x))
        return x;
    char buf[64];
    // Precision 14 gives one digit before the point and 14 after it, 15 in all. The sign is taken
    // off first so that the digit positions are fixed, and is put back at the end.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
    // buf: d.ddddddddddddddde[+-]x
    char digits[15];
    digits[0] = buf[0];
    std::memcpy(digits + 1, buf + 2, 14);
    int exponent = 0;
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', std::size_t(res.ptr - buf)));
    // from_chars accepts a leading '-' but no '+', so a '+' is stepped over.
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, res.ptr, exponent);

    // Digits kept: those before the point plus `places` after it.
    const std::int64_t keep = std::int64_t(exponent) + 1 + places;
    // For 1234567890123.456 at 2 places the exponent is 12 and keep is 15, so no shown digit is
    // left to decide the rounding.
    if (keep >= 15) {
        // The cut lies past the digits shown: round the binary value itself, when the
        // scaled value still has a fraction to lose.
        const double scale = std::pow(10.0, double(places));
        const double scaled = x * scale;
        // From 2^53 on a double has no fraction left, so scaling could only add error. An
        // overflowing scale ends here as well.
        if (std::fabs(scaled) >= 9007199254740992.0 || !std::isfinite(scaled))
            return x;
        return roundHalfEven(scaled) / scale;
    }
    // The first digit lies at least two places behind the cut, so the value is below a tenth of
    // the last kept unit: 0.04 at 0 places. With keep at 0 the first digit itself still decides,
    // so 0.6 becomes 1.
    if (keep < 0)
        return 0.0;
    std::int64_t mantissa = 0;
    for (int k = 0; k < keep; ++k)
        mantissa = mantissa * 10 + (digits[k] - '0');
    const char next = digits[keep];
    bool restNonZero = false;
    for (int k = int(keep) + 1; k < 15; ++k)
        restNonZero |= digits[k] != '0';
    // For 2.675 at 2 places the digits are 2675 and zeros: mantissa 267, next '5', nothing after
    // it, and 267 is odd, so it becomes 268. For 2.665 the mantissa 266 is even and stays. A carry
    // needs no special care: 999 simply becomes 1000.
    if (next > '5' || (next == '5' && (restNonZero || (mantissa & 1))))
        ++mantissa;

    // mantissa / 10^places, parsed from text so the result is the nearest double.
    char out[64];
    char* end = std::to_chars(out, out + 24, mantissa).ptr;  // at most 15 digits
    *end++ = 'e';
    end = std::to_chars(end, out + sizeof out, -places).ptr;
    double value = 0;
    std::from_chars(out, end, value);
    // Only a nonzero result gets the sign back, so that -0.4 rounded to 0 places gives 0.0 and not
    // -0.0.
    return value == 0 ? 0.0 : std::copysign(value, x);
}

void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i) {
        if (isNull(argv[i]))
            return sqlite3_result_null(ctx);
    }
    Number n;
    if (number(ctx, argv[0], n) != Got::Value)
        return;
    std::int64_t places = 0;
    if (argc > 1 && wholeNumber(ctx, argv[1], kInt64Min, kInt64Max, places) != Got::Value)
        return;
    if (places < 0)
        return fail(ctx, kInvalidCall);
    // An integer has no decimals to lose, and negative places have been refused, so it passes
    // unchanged.
    if (!n.isInt)
        n.d = roundDecimal(n.d, places);
    resultNumber(ctx, n);
}

// The operands of '\' and Mod: both rounded half to even to whole numbers.
bool wholeOperands(sqlite3_context* ctx, sqlite3_value** argv, std::int64_t& a, std::int64_t& b)
{
    // Both operands are converted before Null is looked at, so a non-numeric text beside a Null is
    // still "Type mismatch".
    const Got ga = wholeNumber(ctx, argv[0], kInt64Min, kInt64Max, a);
    if (ga == Got::Failed)
        return false;
    const Got gb = wholeNumber(ctx, argv[1], kInt64Min, kInt64Max, b);
    if (gb == Got::Failed)
        return false;
    // Must come before the tests on the values: for a Null operand wholeNumber writes nothing, and
    // the callers pass uninitialized variables.
    if (ga == Got::Null || gb == Got::Null) {
        sqlite3_result_null(ctx);
        return false;
    }
    if (b == 0) {
        fail(ctx, kDivisionByZero);
        return false;
    }
    // The one quotient that does not fit 64 bits, 2^63. In C++ both / and % are undefined for this
    // pair, so Mod is refused too.
    if (a == kInt64Min && b == -1) {
        fail(ctx, kOverflow);
        return false;
    }
    return true;
}

void fnIDiv(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::int64_t a, b;
    if (wholeOperands(ctx, argv, a, b))
        sqlite3_result_int64(ctx, a / b);
}

void fnMod(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    std::int64_t a, b;
    if (wholeOperands(ctx, argv, a, b))
        sqlite3_result_int64(ctx, a % b);  // C++ keeps the dividend's sign, as Mod does
}

void fnPow(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    Number a, b;
    if (number(ctx, argv[0], a) != Got::Value || number(ctx, argv[1], b) != Got::Value)
        return;
    const double x = a.real(), y = b.real();
    // std::pow answers infinity here, which would be reported as "Overflow" below, so this case is
    // told apart first.
    if (x == 0 && y < 0)
        return fail(ctx, kDivisionByZero);
    const double r = std::pow(x, y);
    if (std::isnan(r))
        return fail(ctx, kInvalidCall);  // a negative base with a fractional exponent
    if (std::isinf(r))
        return fail(ctx, kOverflow);
    sqlite3_result_double(ctx, r);
}

// ---- Like -----------------------------------------------------------------------------

// A compiled Like pattern: one step per pattern element; '*' runs are collapsed and
// empty lists "[]" dropped, as they match nothing and consume nothing.
struct LikePattern {
    enum Kind : std::uint8_t { Char, AnyChar, Digit, Star, Set };
    // A set refers to its ranges by index and not by pointer, because the shared vector may move
    // its contents while later sets are compiled.
    struct Step {
        Kind kind;
        bool negated = false;
        char32_t ch = 0;            // Char: the character, ASCII folded to lower case
        std::uint32_t first = 0;    // Set: its ranges are ranges[first, first + count)
        std::uint32_t count = 0;
    };
    std::vector<Step> steps;
    std::vector<std::pair<char32_t, char32_t>> ranges;
};

enum class Compiled { Ok, Invalid };

Compiled compileLike(std::string_view p, LikePattern& out)
{
    std::size_t i = 0;
    while (i < p.size()) {
        const char32_t c = decode(p, i);
        LikePattern::Step step{};
        switch (c) {
        case '*':
            // The `continue` goes on with the pattern loop, past the push at its end, so no second
            // Star step is added.
            if (!out.steps.empty() && out.steps.back().kind == LikePattern::Star)
                continue;
            step.kind = LikePattern::Star;
            break;
        case '?':
            step.kind = LikePattern::AnyChar;
            break;
        case '#':
            step.kind = LikePattern::Digit;
            break;
        case '[': {
            step.kind = LikePattern::Set;
            step.first = std::uint32_t(out.ranges.size());
            if (i < p.size() && p[i] == '!') {
                step.negated = true;
                ++i;
            }
            bool closed = false;
            // Inside the brackets only ']' and '-' have a meaning, so "[*]" takes a literal star.
            // Bounds are stored as written; inSet takes care of case.
            while (i < p.size()) {
                const char32_t lo = decode(p, i);
                if (lo == ']') {
                    closed = true;
                    break;
                }
                char32_t hi = lo;
                // "a-z" is a range; a '-' before the ']' is itself.
                if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
                    ++i;
                    hi = decode(p, i);
                    // A range written backwards, such as [z-a], makes the whole pattern invalid.
                    if (hi < lo)
                        return Compiled::Invalid;
                }
                out.ranges.emplace_back(lo, hi);
            }
            if (!closed)
                return Compiled::Invalid;
            step.count = std::uint32_t(out.ranges.size()) - step.first;
            // "[!]" is kept although it has no ranges: nothing is found in it, so its negation
            // takes any one character.
            if (step.count == 0 && !step.negated)
                continue;
            break;
        }
        default:
            step.kind = LikePattern::Char;
            step.ch = asciiLower(c);
            break;
        }
        out.steps.push_back(step);
    }
    return Compiled::Ok;
}

bool inSet(const LikePattern& p, const LikePattern::Step& step, char32_t c)
{
    // Case is ignored also in ranges: [A-C] takes 'b'.
    const char32_t variants[2] = {asciiLower(c), asciiUpper(c)};
    bool found = false;
    for (std::uint32_t k = step.first; k < step.first + step.count && !found; ++k) {
        const auto& [lo, hi] = p.ranges[k];
        for (char32_t v : variants)
            found |= v >= lo && v <= hi;
    }
    // Negation is applied after both cases are tried, so [!a] refuses 'A' as well as 'a'.
    return found != step.negated;
}

bool stepMatches(const LikePattern& p, const LikePattern::Step& step, char32_t c)
{
    switch (step.kind) {
    case LikePattern::Char: return asciiLower(c) == step.ch;
    case LikePattern::AnyChar: return true;
    case LikePattern::Digit: return c >= '0' && c <= '9';
    case LikePattern::Set: return inSet(p, step, c);
    // likeMatches handles a star before it comes here; the case only completes the switch.
    case LikePattern::Star: break;
    }
    return false;
}

// Iterative: on a mismatch, return to the last '*' and let it take one more character.
// Every other step takes exactly one character, so the last '*' is the only choice to
// revisit and the time stays O(pattern * value).
bool likeMatches(const LikePattern& p, std::string_view s)
{
    const auto& steps = p.steps;
    std::size_t si = 0, pi = 0;
    std::size_t starStep = std::string_view::npos, starText = 0;
    while (si < s.size()) {
        if (pi < steps.size() && steps[pi].kind == LikePattern::Star) {
            // Remembers the star and the text position after what it has taken so far, which is
            // nothing at first.
            starStep = pi++;
            starText = si;
            continue;
        }
        std::size_t next = si;
        // decode moves `next` whether or not the step matches; `si` follows only on a match, so a
        // failed step takes nothing.
        if (pi < steps.size() && stepMatches(p, steps[pi], decode(s, next))) {
            ++pi;
            si = next;
            continue;
        }
        if (starStep == std::string_view::npos)
            return false;
        // For "*ab" on "aab", the first 'a' matches and the second fails against 'b'; the star
        // then takes one character and matching starts again at the second 'a', which succeeds.
        pi = starStep + 1;
        decode(s, starText);
        si = starText;
    }
    // The text is used up, and stars left over match nothing at all. Any other step left means
    // that the value is too short.
    while (pi < steps.size() && steps[pi].kind == LikePattern::Star)
        ++pi;
    return pi == steps.size();
}

void deletePattern(void* p)
{
    delete static_cast<LikePattern*>(p);
}

// The pattern is the first argument and the value the second. The cache slot below is tied to
// argument 0, so swapping them would cache the wrong one.
void fnLike(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    // The pattern is nearly always a constant: compile it once per statement.
    const auto* pattern = static_cast<const LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    // Owns a newly compiled pattern until the end of the call, so an invalid pattern or an early
    // return frees it; `pattern` only points to it.
    std::unique_ptr<LikePattern> compiled;
    if (!pattern) {
        compiled = std::make_unique<LikePattern>();
        if (compileLike(TextArg(argv[0]).text(), *compiled) != Compiled::Ok)
            return fail(ctx, kInvalidPattern);
        pattern = compiled.get();
    }
    TextArg value(argv[1]);
    const std::string_view s = value.text();
    const std::string_view trimmed = rtrim(s);
    // The value's trailing blanks are padding; a pattern that asks for them still gets them.
    const bool match = likeMatches(*pattern, trimmed) || (trimmed.size() != s.size() && likeMatches(*pattern, s));
    // Matching must be finished before the pattern is handed over: SQLite may discard it, through
    // deletePattern, already inside sqlite3_set_auxdata.
    sqlite3_result_int(ctx, match);
    if (compiled)
        sqlite3_set_auxdata(ctx, 0, compiled.release(), deletePattern);  // SQLite owns it now
}

// ---- Registration ---------------------------------------------------------------------

int collateJetText(void*, int aLen, const void* a, int bLen, const void* b)
{
    // The same comparison that jet_strcomp uses in text mode, so a change to it affects sorting
    // and StrComp together. An index built with this collation depends on its order staying the
    // same.
    return JetTextCompare(static_cast<const char*>(a), aLen, static_cast<const char*>(b), bLen);
}

// `args` is the exact number of arguments. SQLite tells functions of one name apart by it, so
// optional arguments need one row for each count, and the shared callback looks at argc.
struct Function {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

const Function kFunctions[] = {
    {"jet_len", 1, fnLen},
    {"jet_mid", 2, fnMid},
    {"jet_mid", 3, fnMid},
    {"jet_left", 2, fnLeft},
    {"jet_right", 2, fnRight},
    {"jet_instr", 2, fnInstr},
    {"jet_instr", 3, fnInstr},
    {"jet_instr", 4, fnInstr},
    {"jet_val", 1, fnVal},
    {"jet_str", 1, fnStr},
    {"jet_strcomp", 2, fnStrComp},
    {"jet_strcomp", 3, fnStrComp},
    {"jet_like", 2, fnLike},
    {"jet_add", 2, fnAdd},
    {"jet_concat", 2, fnConcat},
    {"jet_trim", 1, fnTrim},
    {"jet_rtrim", 1, fnRTrim},
    {"jet_ltrim", 1, fnLTrim},
    {"jet_ctext", 1, fnRTrim},  // what a fixed-width text column keeps: never the padding
    {"jet_ucase", 1, fnCase<true>},
    {"jet_lcase", 1, fnCase<false>},
    {"jet_space", 1, fnSpace},
    {"jet_chr", 1, fnChr},
    {"jet_asc", 1, fnAsc},
    {"jet_nz", 1, fnNz},
    {"jet_nz", 2, fnNz},
    {"jet_cstr", 1, fnCStr},
    {"jet_cdbl", 1, fnCDbl},
    {"jet_clng", 1, fnCWhole<kLongMin, kLongMax>},
    {"jet_cint", 1, fnCWhole<std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()>},
    {"jet_int", 1, fnWhole<floorOf>},
    {"jet_fix", 1, fnWhole<truncOf>},
    {"jet_sgn", 1, fnSgn},
    {"jet_round", 1, fnRound},
    {"jet_round", 2, fnRound},
    {"jet_idiv", 2, fnIDiv},
    {"jet_mod", 2, fnMod},
    {"jet_pow", 2, fnPow},
};

void check(sqlite3* db, int rc, const char* what)
{
    // Call it straight after the SQLite call it judges, as sqlite3_errmsg describes the latest
    // failure on the connection.
    if (rc != SQLITE_OK) {
        throw JetError(JetErrorClass::Runtime,
                       QStringLiteral("cannot register %1: %2")
                           .arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))),
                       {}, {}, rc);
    }
}

} // namespace

// Functions and collations belong to one connection, so each connection that runs such SQL needs
// this call. A failure throws JetError at once and leaves what was registered before it in place;
// the handle stays the caller's.
void RegisterJetFunctions(sqlite3* db)
{
    check(db, sqlite3_create_collation_v2(db, "JETTEXT", SQLITE_UTF8, nullptr, collateJetText, nullptr),
          "JETTEXT");
    // Deterministic lets SQLite reuse an answer and use the functions in index expressions, so a
    // callback must give the same answer for the same arguments. Innocuous also admits them in
    // views and triggers when the schema is not trusted, so they must have no side effects.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    for (const Function& f : kFunctions) {
        check(db, sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr),
              f.name);
    }
}
