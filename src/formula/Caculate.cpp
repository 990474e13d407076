/*
 * Evaluates a cell formula by recursive descent, computing values while it reads and building no
 * tree. EvaluateValue strips comments and the pass prefix, keeps the rest in m_strWork and loads
 * the first token; a parse level expects the current token loaded and leaves the first one it
 * cannot use to its caller. CreateChild and EvaluateIn let an argument be read by an evaluator one
 * level deeper, whose fault is carried back and placed in the parent's text. A failure is a
 * negative m_nError, or 0 with a text in m_strMessage, and m_pCursor marks where it is told.
 */
#include "formula/Caculate.h"

#include "data/CodeText.h"
#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "platform/TextCodec.h"
#include "platform/db/JetError.h"
#include "ui/VkQueryCancel.h"

#include <QByteArray>
#include <array>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

// Smaller than the sixth decimal, the last one number texts keep, so two figures that print
// differently also compare as unequal.
constexpr double kTolerance = 1e-7;

enum BinaryOp { OpOr, OpAnd, OpGt, OpLt, OpGe, OpLe, OpEq, OpNe, OpAdd, OpSub, OpMul, OpDiv, OpPow };

bool IsSkippedBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == 9 || u == 10 || u == 13 || u == 32;
}

// What each ASCII character is to the tokeniser, looked up once per character scanned.
enum CharClass : unsigned char { kOperator = 1, kEndsNumber = 2, kEndsName = 4 };
constexpr auto kCharClasses = [] {
    std::array<unsigned char, 128> classes{};
    // Operators: +-/*()[]^&|!=<>. A number ends at one of them, a blank or a tab; a name at
    // one of them except ( and [ (which make it a call), a blank, a tab or a double quote.
    for (char c : std::string_view("+-/*()[]^&|!=<>"))
        classes[size_t(c)] = kOperator | kEndsNumber | (c == '(' || c == '[' ? 0 : kEndsName);
    for (char c : std::string_view(" \t"))
        classes[size_t(c)] = kEndsNumber | kEndsName;
    classes[size_t('"')] = kEndsName;
    return classes;
}();

bool HasClass(QChar c, CharClass which)
{
    return c.unicode() < 128 && (kCharClasses[c.unicode()] & which);
}

bool IsOperatorChar(QChar c) { return HasClass(c, kOperator); }
bool EndsNumber(QChar c) { return HasClass(c, kEndsNumber); }
bool EndsName(QChar c) { return HasClass(c, kEndsName); }

// The binary operator a token's text spells, whatever kind of token it is (a quoted "+" after
// an operand adds, as it always did), else -1. ^ is not here: a power is any text from ^ on.
int BinaryOpOf(QStringView token)
{
    if (token.size() == 1) {
        switch (token[0].unicode()) {
        case u'+': return OpAdd;
        case u'-': return OpSub;
        case u'*': return OpMul;
        case u'/': return OpDiv;
        case u'>': return OpGt;
        case u'<': return OpLt;
        case u'=': return OpEq;
        default: return -1;
        }
    }
    if (token.size() == 2 && token[1] == u'=') {
        switch (token[0].unicode()) {
        case u'>': return OpGe;
        case u'<': return OpLe;
        case u'!': return OpNe;
        default: return -1;
        }
    }
    if (token == u"||")
        return OpOr;
    if (token == u"&&")
        return OpAnd;
    return -1;
}

// IsValidNumber of a token that starts with a digit or a point: digits and at most one point.
bool IsNumberToken(QStringView token)
{
    // "1.2.3" has two points and fails; a lone "." passes.
    int points = 0;
    for (QChar c : token) {
        if (c == u'.')
            ++points;
        else if (c < u'0' || c > u'9')
            return false;
    }
    return points <= 1;
}

bool IsNameChars(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'))
            return false;
    }
    return true;
}

bool IsAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Texts compare as their GBK bytes, unsigned, as the formulas' users expect of Chinese texts.
int CompareBytes(QStringView a, QStringView b)
{
    // For ASCII the character order equals the byte order, so the conversion can be skipped.
    if (IsAscii(a) && IsAscii(b))
        return a.compare(b, Qt::CaseSensitive);
    const QByteArray x = ToGb18030(a);
    const QByteArray y = ToGb18030(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

bool NonZero(double v) { return std::fabs(v) > kTolerance; }

} // namespace

// ---------------------------------------------------------------- value forms

QString CCaculate::NumberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return PlainNumber(value, 0, 6);
}

QString CCaculate::PlainNumber(double value, int minDecimals, int maxDecimals)
{
    minDecimals = qMax(minDecimals, 0);
    maxDecimals = qMax(maxDecimals, minDecimals);
    // The two ways below count on a finite value and at most 20 decimals, which also bounds their
    // buffers; the rest goes through FormatNumber and loses its group commas.
    if (maxDecimals > 20 || !std::isfinite(value))
        return FormatNumber(value, 0, minDecimals, maxDecimals).remove(u',');
    // Nearly always the rounding gives the figure as a whole count of the last place: its
    // digits with the point set in are what writing count / 10^maxDecimals gives.
    if (double count = 0, rounded = 0; RoundDecimalsCount(value, maxDecimals, &count, &rounded)) {
        // A value that rounds to zero is written as an empty text, not as "0".
        if (SignOf(rounded) == 0)
            return QString();
        char digits[32];
        char* end = digits + sizeof digits;
        char* p = end;
        auto n = static_cast<std::uint64_t>(count);
        // Digits are set from the right, the point once the decimals are full. With 2 decimals,
        // 0.05 is the count 5: "5", "0", then the point and a last "0" give "0.05". The loop runs
        // on after n reaches 0 so that the leading zeros appear.
        for (int place = 0; n != 0 || place <= maxDecimals; ++place) {
            if (place == maxDecimals && place > 0)
                *--p = '.';
            *--p = char('0' + n % 10);
            n /= 10;
        }
        if (value < 0)
            *--p = '-';
        // Trailing zeros go down to minDecimals. Without decimals the loop does not run, so 100
        // keeps its zeros.
        for (int shown = maxDecimals; shown > minDecimals && end[-1] == '0'; --shown)
            --end;
        if (end[-1] == '.')
            --end;
        return QString::fromLatin1(p, end - p);
    }
    // FormatNumber's figure without its grouping, written straight into one text.
    const double rounded = RoundDecimals(value, maxDecimals);
    if (SignOf(rounded) == 0)
        return QString();
    // Room for the longest double in fixed form: 309 digits before the point, the point, 20
    // decimals and a sign.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, maxDecimals);
    const char* end = written.ptr;
    if (maxDecimals > 0) {
        const char* point = end - maxDecimals - 1;
        while (end - point - 1 > minDecimals && end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    return QString::fromLatin1(buffer, end - buffer);
}

double CCaculate::ReadBack(double value)
{
    // The number text is the value rounded to six places (read back exactly as that double),
    // or "inf", "-inf", "nan" and "" (zero), which read as 0.
    if (!std::isfinite(value))
        return 0.0;
    const double rounded = RoundDecimals(value, 6);
    // Minus zero equals zero here and is returned as plain zero.
    return rounded == 0.0 ? 0.0 : rounded;
}

qsizetype CCaculate::Value::size() const
{
    return kind == Token ? token.size() : (kind == Text ? text.size() : NumberText(number).size());
}

// A computed number is read as if it had been written out and read again, so every step works with
// six decimals: in 1/3*3 the quotient goes on as 0.333333 and the product is 0.999999.
double CCaculate::NumberOf(const Value& value)
{
    switch (value.kind) {
    case Value::Token:
        return ScanDecimalDouble(value.token);
    case Value::Number:
        return ReadBack(value.number);
    default:
        return ScanDecimalDouble(value.text);
    }
}

QString CCaculate::TextOf(const Value& value)
{
    switch (value.kind) {
    case Value::Token:
        return value.token.toString();
    case Value::Number:
        return NumberText(value.number);
    default:
        return value.text;
    }
}

// Turns a number into its text inside the value itself, so that there is something to point at.
// The view lasts as long as the value, or the text its token points into, stays unchanged.
QStringView CCaculate::ViewOf(Value& value)
{
    if (value.kind == Value::Number)
        value.SetText(NumberText(value.number), TypeNumber);
    return value.kind == Value::Token ? value.token : QStringView(value.text);
}

QString CCaculate::FixedText(double value)
{
    return QString::number(value, 'f', 6);
}

double CCaculate::ReadNumber(const QString& text)
{
    return ScanDecimalDouble(text);
}

// Cuts toward zero. Converting a double outside the range of int is undefined in C++, so such
// values are held at the nearest limit and NaN becomes 0.
int CCaculate::TruncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

bool CCaculate::IsBlank(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u != u' ' && u != u'\n' && u != u'\t' && u != u'\r')
            return false;
    }
    return true;
}

QDate CCaculate::Today()
{
    // The monotonic clock is read without entering the kernel; the local date is not (time
    // zone file).
    thread_local std::chrono::steady_clock::time_point read;
    thread_local QDate today;
    const auto now = std::chrono::steady_clock::now();
    // Within a second of the last reading the thread's kept date is returned, so just after
    // midnight it can still be the old one.
    if (!today.isValid() || now - read >= std::chrono::seconds(1)) {
        today = QDate::currentDate();
        read = now;
    }
    return today;
}

// ---------------------------------------------------------------- object

CCaculate::CCaculate() = default;
CCaculate::~CCaculate() = default;

// Returns false so that a caller can record the code and leave in one statement.
bool CCaculate::Fail(int code)
{
    m_nError = code;
    return false;
}

bool CCaculate::CheckTextLength(qint64 length)
{
    if (length <= kMaxTextLength)
        return true;
    // Code 0 makes GetError hand out m_strMessage in place of one of its fixed texts; it then
    // returns false, since its result tells of negative codes.
    m_nError = 0;
    m_strMessage = QStringLiteral("文本结果超过 %1 个字符！").arg(kMaxTextLength);
    return false;
}

// Adds the depth of child evaluators to the brackets and powers open in this one, so recursion
// through either is bounded before the stack runs out. A refused entry leaves the count raised;
// that ends the evaluation, and EvaluateValue sets it back to 0.
bool CCaculate::Enter()
{
    if (m_nLevel + ++m_nNesting <= kMaxNesting)
        return true;
    m_nError = 0;
    m_strMessage = QStringLiteral("公式嵌套超过 %1 层！").arg(kMaxNesting);
    return false;
}

bool CCaculate::GetError(int* code, QString& text, int* position)
{
    // Indexed by -code - 1: -5 picks index 4. The order must follow the codes, and a text added at
    // the end needs the bound of -15 below moved with it. A code beyond the table, such as the
    // -200 of ParseCellRef, gets an empty text.
    static const char* const texts[] = {
        "括号出错！",                     // -1
        "除数为零！",                     // -2
        "数字出错！",                     // -3
        "函数名或变量名中有非法字符！",   // -4
        "函数无右括号！",                 // -5
        "变量名出错！",                   // -6
        "函数名出错！",                   // -7
        "符号出错！",                     // -8
        "运算符号出错！",                 // -9
        "幂运算出错！",                   // -10
        "函数参数数目过少！",             // -11
        "函数参数数目过多！",             // -12
        "引号不配对！",                   // -13
        "数据类型不匹配！",               // -14
        "数学函数的定义域出错！",         // -15
    };
    *code = m_nError;
    if (m_nError == 0)
        text = m_strMessage;
    else if (m_nError <= -1 && m_nError >= -15)
        text = QString::fromUtf8(texts[-m_nError - 1]);
    else
        text.clear();
    // The place is told in the formula as it was given, comments and prefix included, and measured
    // by Gb18030Width, not as a count of QChars.
    const qsizetype scanned = qBound<qsizetype>(0, m_nScanEnd, m_strWork.size());
    const QString& given = m_strGiven.isEmpty() ? m_strWork : m_strGiven;
    *position = Gb18030Width(QStringView(given).left(std::min(OriginalIndex(scanned), given.size())));
    return m_nError < 0;
}

// The recorded places refer to the text with the earlier removals already done, hence the reverse
// order. For "1:{ab}5+" the list is (2, 4) for the comment and (0, 2) for the prefix; the "+" at 1
// of "5+" moves to 3 and then to 7, where it stands in the given text.
qsizetype CCaculate::OriginalIndex(qsizetype work) const
{
    // Each removal, from the last back, moves what stood at or after its place by its length.
    for (auto it = m_removed.crbegin(); it != m_removed.crend(); ++it)
        if (work >= it->first)
            work += it->second;
    return work;
}

// The base knows no variables: a # name that gets here ends in -6, as a call ends in -7 in the
// next method.
bool CCaculate::EvaluateVariable(const QString&, QString&, int&)
{
    return Fail(-6);
}

bool CCaculate::EvaluateFunction(const QString&, const QString&, QString&, int&)
{
    return Fail(-7);
}

void CCaculate::CopyContextTo(CCaculate*) {}

// The code is taken over in any case, but an empty message or remark of the child does not wipe
// the one already held here.
void CCaculate::CopyErrorFrom(const CCaculate* child)
{
    m_nError = child->m_nError;
    if (!child->m_strMessage.isEmpty())
        m_strMessage = child->m_strMessage;
    if (!child->m_strRemark.isEmpty())
        m_strRemark = child->m_strRemark;
}

bool CCaculate::Prepare()
{
    return true;
}

std::unique_ptr<CCaculate> CCaculate::CreateInstance() const
{
    return std::make_unique<CCaculate>();
}

std::unique_ptr<CCaculate> CCaculate::CreateChild()
{
    std::unique_ptr<CCaculate> child = CreateInstance();
    CopyContextTo(child.get());
    // Set after the context copy, so that the copy cannot replace it. The level feeds the nesting
    // limit and keeps the strict checks and the query stop to the outermost formula.
    child->m_nLevel = m_nLevel + 1;
    return child;
}

// Reads one argument in the child. m_bArgument makes leftover text an error, so an argument is
// never half read; on failure the child's error becomes this evaluator's and its place is looked
// up in the current call.
bool CCaculate::EvaluateIn(CCaculate& child, const QString& text, QString& result, int& type)
{
    child.m_bArgument = true;
    if (child.Evaluate(result, type, text))
        return true;
    CopyErrorFrom(&child);
    PlaceChildFault(child, text);
    return false;
}

bool CCaculate::EvaluateNumberIn(CCaculate& child, const QString& text, double* value)
{
    child.m_bArgument = true;
    if (child.EvaluateNumber(value, text))
        return true;
    CopyErrorFrom(&child);
    PlaceChildFault(child, text);
    return false;
}

bool CCaculate::EvaluateValueIn(CCaculate& child, const QString& text, Value& value)
{
    child.m_bArgument = true;
    if (child.EvaluateValue(value, text))
        return true;
    CopyErrorFrom(&child);
    PlaceChildFault(child, text);
    return false;
}

namespace {

// Where `text` stands in a call as one of its arguments or items: the first place where it
// stands whole between the call's separators, else the first place at all; -1 when nowhere.
qsizetype FindInCall(QStringView call, QStringView text)
{
    const auto separates = [](QChar c, QStringView set) { return set.contains(c); };
    qsizetype first = -1;
    // Looking for "1" in "F(11,1)" meets places 2 and 3 first, whose neighbours are not both
    // separators, and settles on 5, between "," and ")". Blanks beside the text are skipped over.
    for (qsizetype at = call.indexOf(text); at >= 0; at = call.indexOf(text, at + 1)) {
        if (first < 0)
            first = at;
        qsizetype before = at - 1;
        while (before >= 0 && IsSkippedBlank(call[before]))
            --before;
        qsizetype after = at + text.size();
        while (after < call.size() && IsSkippedBlank(call[after]))
            ++after;
        if (before >= 0 && separates(call[before], u"([,;:") && after < call.size() &&
            separates(call[after], u")],;:"))
            return at;
    }
    return first;
}

} // namespace

void CCaculate::PlaceChildFault(const CCaculate& child, const QString& text)
{
    // If the child took out comments or a prefix, its offsets no longer fit the text as written.
    // No inner place is set then, and FailAtToken falls back to the start of the call.
    if (text.isEmpty() || child.m_strWork.isEmpty() || child.m_strWork != text)
        return;
    // The child read the text less its comments; where its reading stopped is measured in
    // the text as written when the two agree.
    PlaceFault(text, std::min(child.m_nScanEnd, text.size()));
}

void CCaculate::PlaceFault(const QString& text, qsizetype offset)
{
    // m_pStart is null outside an evaluation, where there is no current call to search.
    if (!m_pStart || m_pToken.isNull() || text.isEmpty())
        return;
    const qsizetype at = FindInCall(m_pToken, text);
    if (at < 0)
        return;
    // The cursor doubles as the fault's place: ScanEnd turns it into m_nScanEnd, which GetError
    // reads. The flag keeps FailAtToken from moving it back.
    m_pCursor = m_pToken.data() + at + std::clamp<qsizetype>(offset, 0, text.size());
    m_bFaultPlaced = true;
}

// ---------------------------------------------------------------- evaluation

bool CCaculate::Evaluate(QString& result, int& type, QString formula)
{
    Value value;
    const bool ok = EvaluateValue(value, std::move(formula));
    result = TextOf(value);
    type = value.type;
    return ok;
}

// The result may be a view into m_strWork rather than a copy, so it holds until the next
// evaluation or the end of this object; Evaluate, which returns a QString, copies it out. An empty
// formula succeeds and leaves the result untouched.
bool CCaculate::EvaluateValue(Value& result, QString formula)
{
    m_strRemark.clear();
    m_nFormulaPass = 0;
    m_nError = 0;
    m_bCancelled = false;
    m_strWork.clear();
    m_strGiven = formula;
    m_removed.clear();
    m_nScanEnd = 0;
    m_bFaultPlaced = false;
    m_pPrevToken = QStringView();
    if (formula.isEmpty())
        return true;
    if (m_bComments) {
        if (!StripComments(formula))
            return false;
        TakePassPrefix(formula);
        // With the filter on, a formula meant for another pass succeeds without being evaluated.
        // One without a prefix has pass 0.
        if (m_bPassFilter && m_nFormulaPass != m_nPass)
            return true;
    }
    if (formula.isEmpty())
        return true;

    // Tokens and scan pointers point into this text, so it must not change until the evaluation is
    // over.
    m_strWork = std::move(formula);
    m_pStart = m_strWork.constData();
    m_pCursor = m_pStart;
    m_pEnd = m_pStart + m_strWork.size();
    m_pToken = QStringView();
    m_nTokenType = 0;
    m_nDepth = 0;
    m_nNesting = 0;

    // The scan pointers die with the evaluation, also when a data function throws.
    struct ScanEnd {
        CCaculate* self;
        ~ScanEnd()
        {
            self->m_nScanEnd = self->m_pCursor - self->m_pStart;
            self->m_pStart = self->m_pCursor = self->m_pEnd = nullptr;
            self->m_pToken = QStringView();
        }
    } scanEnd{this};
    // The outermost formula of a calculation: past a second its queries may be stopped.
    std::optional<CVkQueryCancel> cancel;
    if (m_nLevel == 0)
        cancel.emplace();
    try {
        // The first token is loaded here because the parse methods start from a current token and
        // do not fetch their own.
        if (!NextToken() || !ParseNested(result))
            return false;
        // Text left over would be dropped without a word: the whole cell formula and every
        // argument are read to their end.
        if ((m_bStrict && m_nLevel == 0) || m_bArgument) {
            // An empty quoted text is a token left unread: what follows its closing quote is
            // the rest.
            const QChar* rest = m_nTokenType == 5 && m_pToken.isEmpty() ? m_pCursor : m_pToken.data();
            // In "2 3" the parser stops after 2 with the token 3 unused; the cursor goes back to
            // it, so -8 is told at the 3.
            if (!IsBlank(QStringView(rest, m_pEnd))) {
                m_pCursor = rest;
                return Fail(-8);
            }
        }
        return true;
    } catch (const JetError& error) {
        // An interrupted query counts as a cancelled calculation when this evaluator's own watch
        // is on. Anything else, and every error inside a child, travels on to the caller.
        if (!cancel || !cancel->IsWatching() || error.kind() != JetErrorClass::Interrupted)
            throw;
        m_bCancelled = true;
        m_nError = 0;
        m_strMessage = kCancelledText;
        return false;
    }
}

// Checks how a formula is written without fetching data: in form-only reading names and calls
// stand for 1 and are not looked up.
bool CCaculate::CheckForm(const QString& formula, bool comments, QString* text, int* position)
{
    CCaculate reader;
    reader.m_bComments = comments;
    reader.m_bStrict = true;
    reader.m_bFormOnly = true;
    Value value;
    if (reader.EvaluateValue(value, formula))
        return true;
    // These codes depend on values, which are made up here: 1/(#a-#b) becomes 1/(1-1) and ends in
    // -2, though real figures may well differ. They are therefore not held against the form.
    switch (reader.m_nError) {
    case -2: case -10: case -14: case -15:
        return true;
    default:
        break;
    }
    int code = 0;
    int bytes = 0;
    reader.GetError(&code, *text, &bytes);
    *position = reader.ErrorCharacter();
    return false;
}

// True for a well-formed text that also holds a # name or a call: "SUM(1)" is a formula, while
// "12+3" is well formed but met neither. Errors that depend on values count as well formed, as in
// CheckForm.
bool CCaculate::ReadsAsFormula(const QString& text)
{
    if (IsBlank(text))
        return false;
    CCaculate reader;
    reader.m_bComments = true;
    reader.m_bStrict = true;
    reader.m_bFormOnly = true;
    Value value;
    bool formed = reader.EvaluateValue(value, text);
    if (!formed)
        formed = reader.m_nError == -2 || reader.m_nError == -10 || reader.m_nError == -14 || reader.m_nError == -15;
    return formed && reader.m_bMetCall;
}

bool CCaculate::EvaluateNumber(double* value, const QString& formula)
{
    *value = 0.0;
    Value result;
    if (!EvaluateValue(result, formula))
        return false;
    // A text result is a type error even if it consists of digits; it is not converted.
    if (result.type == TypeText)
        return Fail(-14);
    *value = NumberOf(result);
    return true;
}

// ---------------------------------------------------------------- comments and pass

bool CCaculate::StripComments(QString& formula)
{
    // Most formulas have no comment: one look at each character settles it.
    bool marker = false;
    const qsizetype size = formula.size();
    const QChar* text = formula.constData();
    for (qsizetype i = 0; i < size && !marker; ++i)
        marker = text[i] == u'{' || (text[i] == u'/' && i + 1 < size && (text[i + 1] == u'/' || text[i + 1] == u'*'));
    if (!marker)
        return true;
    // The order matters, as each step sees what the one before left. In "1+2{a//b}" the line
    // comment goes first, leaving "1+2{a"; the open brace then runs to the end, so the formula is
    // "1+2" and the remark "a".
    return StripLineComments(formula) && StripBlockComments(formula, u"/*", u"*/", false)
           && StripBlockComments(formula, u"{", u"}", true);
}

bool CCaculate::StripLineComments(QString& formula)
{
    qsizetype from = 0;
    for (;;) {
        qsizetype at = formula.indexOf(u'/', from);
        while (at >= 0 && (at + 1 >= formula.size() || formula.at(at + 1) != u'/'))
            at = formula.indexOf(u'/', at + 1);
        if (at < 0)
            return true;
        // An even number of quotes before the slashes puts them outside a quoted text. In
        // "a//b"//c, quotes included, the first pair follows one quote and is kept; the search
        // resumes after the closing quote and cuts at the second pair.
        if (QStringView(formula).left(at).count(u'"') % 2 == 0) {
            m_removed.append({at, formula.size() - at});
            formula.truncate(at);
            return true;
        }
        const qsizetype quote = formula.indexOf(u'"', at + 2);
        if (quote < 0)
            return Fail(-13);
        from = quote + 1;
    }
}

bool CCaculate::StripBlockComments(QString& formula, QStringView open, QStringView close, bool keepRemark)
{
    if (!formula.contains(open))
        return true;
    QString out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype at = formula.indexOf(open, pos);
        if (at < 0) {
            out += QStringView(formula).mid(pos);
            break;
        }
        // Counting from pos is enough, since pos stands outside quotes: at the start, after a
        // closing quote or after a comment.
        if (QStringView(formula).mid(pos, at - pos).count(u'"') % 2 != 0) {
            const qsizetype quote = formula.indexOf(u'"', at);
            if (quote < 0)
                return Fail(-13);
            out += QStringView(formula).mid(pos, quote + 1 - pos);
            pos = quote + 1;
            continue;
        }
        out += QStringView(formula).mid(pos, at - pos);
        const qsizetype inner = at + open.size();
        const qsizetype closing = formula.indexOf(close, inner);
        // A comment without its closing mark reaches to the end of the formula.
        if (closing < 0) {
            if (keepRemark)
                m_strRemark = formula.mid(inner);
            m_removed.append({out.size(), formula.size() - at});
            break;
        }
        // With several brace comments the last one stays as the remark.
        if (keepRemark)
            m_strRemark = formula.mid(inner, closing - inner);
        pos = closing + close.size();
        m_removed.append({out.size(), pos - at});
    }
    formula = out;
    return true;
}

void CCaculate::TakePassPrefix(QString& formula)
{
    // Read through a view: indexing the text itself would copy a shared one.
    QStringView text(formula);
    // Leading blanks are dropped even where no prefix follows, and recorded so that fault places
    // still fit.
    qsizetype first = 0;
    while (first < text.size() && (text[first] == u' ' || (text[first] >= u'\t' && text[first] <= u'\r')))
        ++first;
    if (first > 0) {
        m_removed.append({0, first});
        formula.remove(0, first);
        text = QStringView(formula);
    }
    // Only a first colon at 1 or 2 counts: no need to look further.
    const qsizetype colon = text.size() > 1 && text[1] == u':'   ? 1
                            : text.size() > 2 && text[2] == u':' ? 2
                                                                 : -1;
    if (colon < 0)
        return;
    // "2:" and "12:" are prefixes; with another character than a digit before the colon the text
    // stays as it is.
    for (qsizetype i = 0; i < colon; ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return;
    m_nFormulaPass = ScanDecimalInt(QStringView(formula).left(colon));
    m_removed.append({0, colon + 1});
    formula.remove(0, colon + 1);
}

// ---------------------------------------------------------------- tokeniser

bool CCaculate::NextToken()
{
    // Token types: 1 an operator or bracket, 2 a name or, when empty, the end, 3 a whole call, 4 a
    // number, 5 a quoted text or one that starts like a number but is none. The previous token is
    // kept for OperandFollows, which tells a missing operand at its operator.
    m_pPrevToken = m_pToken;
    m_nTokenOp = -1;
    while (m_pCursor < m_pEnd && IsSkippedBlank(*m_pCursor))
        ++m_pCursor;
    const QChar* start = m_pCursor;
    if (m_pCursor == m_pEnd) {
        m_pToken = QStringView(start, qsizetype(0));
        m_nTokenType = 2;
        return true;
    }
    const QChar c = *m_pCursor;
    if (IsOperatorChar(c)) {
        ++m_pCursor;
        const char16_t u = c.unicode();
        // Finds a closing bracket that has no opening one at once. Round and square brackets share
        // the count; one that is never closed is left to ParsePrimary.
        if (u == u'(' || u == u'[')
            ++m_nDepth;
        else if ((u == u')' || u == u']') && --m_nDepth < 0)
            return Fail(-1);
        if (u == u'!' || u == u'<' || u == u'&' || u == u'|' || u == u'>') {
            const char16_t next = m_pCursor < m_pEnd ? m_pCursor->unicode() : 0;
            const bool pair = (u == u'!' && next == u'=') || (u == u'>' && next == u'=') || (u == u'<' && next == u'=')
                              || (u == u'|' && next == u'|') || (u == u'&' && next == u'&');
            // "!", "<" and ">" may stand alone, but a single "&" or "|" is no operator.
            if (pair)
                ++m_pCursor;
            else if (u == u'&' || u == u'|')
                return Fail(-9);
        }
        m_pToken = QStringView(start, m_pCursor);
        m_nTokenType = 1;
        m_nTokenOp = BinaryOpOf(m_pToken);
        return true;
    }
    if (c == u'"') {
        // The token leaves out the quotes. There is no escape: the next quote ends the text.
        const QChar* text = ++m_pCursor;
        while (m_pCursor < m_pEnd && *m_pCursor != u'"')
            ++m_pCursor;
        if (m_pCursor == m_pEnd)
            return Fail(-13);
        m_pToken = QStringView(text, m_pCursor);
        ++m_pCursor;
        m_nTokenType = 5;
        m_nTokenOp = BinaryOpOf(m_pToken);
        return true;
    }
    if ((c >= u'0' && c <= u'9') || c == u'.') {
        while (m_pCursor < m_pEnd && !EndsNumber(*m_pCursor))
            ++m_pCursor;
        m_pToken = QStringView(start, m_pCursor);
        m_nTokenType = IsNumberToken(m_pToken) ? 4 : 5;
        // A text such as 3a is taken as text in an argument or outside strict reading. In a strict
        // outermost formula it is an error, told at its first character.
        if (m_nTokenType == 5 && m_bStrict && m_nLevel == 0) {
            m_pCursor = start;
            return Fail(-3);
        }
        return true;
    }
    while (m_pCursor < m_pEnd) {
        const QChar n = *m_pCursor;
        if (n == u'(' || n == u'[') {
            // A bracket makes the name a call, which runs to its matching bracket.
            int count = 0;
            bool quoted = false;
            while (m_pCursor < m_pEnd) {
                // The arguments stay unread inside the token: "F((1),2)+3" counts 1, 2, 1, 0 and
                // yields "F((1),2)". Brackets within quotes do not count, and m_nDepth is not
                // touched.
                const char16_t b = (m_pCursor++)->unicode();
                if (b == u'"')
                    quoted = !quoted;
                else if (!quoted && (b == u'(' || b == u'['))
                    ++count;
                else if (!quoted && (b == u')' || b == u']') && --count == 0) {
                    m_pToken = QStringView(start, m_pCursor);
                    m_nTokenType = 3;
                    return true;
                }
            }
            return Fail(-5);
        }
        if (EndsName(n)) {
            // Blanks between a function's name and its bracket are blanks between tokens.
            if ((n == u' ' || n == u'\t') && *start != u'#' && IsNameChars(QStringView(start, m_pCursor))) {
                // "SUM (A1)" becomes one call token with the blank still in it. A # name ends at
                // the blank.
                const QChar* after = m_pCursor;
                while (after < m_pEnd && IsSkippedBlank(*after))
                    ++after;
                if (after < m_pEnd && (*after == u'(' || *after == u'[')) {
                    m_pCursor = after;
                    continue;
                }
            }
            break;
        }
        ++m_pCursor;
    }
    m_pToken = QStringView(start, m_pCursor);
    m_nTokenType = 2;
    return true;
}

// ---------------------------------------------------------------- grammar

bool CCaculate::ParseNested(Value& value)
{
    // Entered for the whole formula and again for each bracket pair, which makes this the place to
    // count depth.
    if (!Enter())
        return false;
    const bool ok = ParseOrAnd(value);
    Leave();
    return ok;
}

// || and && share one level and go from left to right: 1||0&&0 is (1||0)&&0, which is 0. The right
// side is evaluated even when the left one settles the result, so its errors count too.
bool CCaculate::ParseOrAnd(Value& value)
{
    if (!ParseComparison(value))
        return false;
    for (;;) {
        const int op = m_nTokenOp;
        if (op != OpOr && op != OpAnd)
            return true;
        Value right;
        if (!NextToken() || !OperandFollows() || !ParseComparison(right) || !ApplyBinary(op, value, right))
            return false;
    }
}

// Comparisons chain from left to right on their results: 3>2>1 compares 1 with 1 and gives 0.
bool CCaculate::ParseComparison(Value& value)
{
    if (!ParseSum(value))
        return false;
    for (;;) {
        const int op = m_nTokenOp;
        if (op != OpGt && op != OpLt && op != OpGe && op != OpLe && op != OpEq && op != OpNe)
            return true;
        Value right;
        if (!NextToken() || !OperandFollows() || !ParseSum(right) || !ApplyBinary(op, value, right))
            return false;
    }
}

// The loop groups from the left, so 10-4-3 is 3.
bool CCaculate::ParseSum(Value& value)
{
    if (!ParseProduct(value))
        return false;
    for (;;) {
        const int op = m_nTokenOp;
        if (op != OpAdd && op != OpSub)
            return true;
        Value right;
        if (!NextToken() || !OperandFollows() || !ParseProduct(right) || !ApplyBinary(op, value, right))
            return false;
    }
}

bool CCaculate::ParseProduct(Value& value)
{
    if (!ParsePower(value))
        return false;
    for (;;) {
        const int op = m_nTokenOp;
        if (op != OpMul && op != OpDiv)
            return true;
        Value right;
        if (!NextToken() || !OperandFollows() || !ParsePower(right))
            return false;
        // A divisor within the tolerance counts as zero, so 0.00000005 fails as well. ApplyBinary
        // divides without a test of its own and relies on this one.
        if (op == OpDiv && !NonZero(NumberOf(right)))
            return Fail(-2);
        if (!ApplyBinary(op, value, right))
            return false;
    }
}

// Calls itself for the exponent, so powers group from the right: 2^3^2 is 2^9, or 512. A sign
// binds tighter than the power: -2^2 is 4, and 2^-1 is 0.5.
bool CCaculate::ParsePower(Value& value)
{
    if (!ParseUnary(value))
        return false;
    if (!m_pToken.startsWith(u'^'))
        return true;
    Value right;
    // A chain of powers deepens the recursion, unlike the looping levels above, so it counts
    // toward the nesting limit.
    if (!Enter())
        return false;
    const bool ok = NextToken() && OperandFollows() && ParsePower(right);
    Leave();
    if (!ok)
        return false;
    // Zero to the power of zero has no agreed value here and ends in -10.
    if (!NonZero(NumberOf(value)) && !NonZero(NumberOf(right)))
        return Fail(-10);
    return ApplyBinary(OpPow, value, right);
}

// Takes one sign and then a primary, so "--2" fails with -8 while "2*-3" works. The test of the
// token type keeps a quoted "-" from acting as a sign.
bool CCaculate::ParseUnary(Value& value)
{
    if (m_nTokenType == 1 && (m_nTokenOp == OpAdd || m_nTokenOp == OpSub || m_pToken == u"!")) {
        const QChar op = m_pToken[0];
        return NextToken() && OperandFollows() && ParsePrimary(value) && ApplyUnary(op, value);
    }
    return ParsePrimary(value);
}

bool CCaculate::OperandFollows()
{
    // An operator at the very end would have its missing operand read as empty: "x-" as x,
    // "x*" as 0.
    if (m_nTokenType == 2 && m_pToken.isEmpty()) {
        // The fault is the operator, not the end after it.
        if (!m_pPrevToken.isNull())
            m_pCursor = m_pPrevToken.data();
        return Fail(-9);
    }
    return true;
}

bool CCaculate::ParsePrimary(Value& value)
{
    value.SetText(QString(), TypeNumber);
    if (m_nTokenType == 1) {
        if (m_pToken != u"(" && m_pToken != u"[")
            return Fail(-8);
        if (!NextToken() || !ParseNested(value))
            return false;
        // "(1+2" arrives here with the empty end token and fails. Either closing bracket fits
        // either opening one.
        if (!m_pToken.startsWith(u')') && !m_pToken.startsWith(u']'))
            return Fail(-1);
        return NextToken();
    }
    // The end of the formula, or an empty quoted text: the operand stays empty and the
    // token is not consumed, so nothing after it is read.
    if (m_pToken.isEmpty())
        return true;
    return ParseAtom(value);
}

// Leaves the value of a name, call, number or text and moves on to the next token. A name or call
// that fails is told at its place by FailAtToken.
bool CCaculate::ParseAtom(Value& value)
{
    switch (m_nTokenType) {
    case 2: {
        QString text;
        int type = TypeNumber;
        if (m_bFormOnly && m_pToken.startsWith(u'#')) {
            if (!IsNameChars(m_pToken.mid(1)))
                return Fail(-4);
            // A bare "#" does not make the text a formula for ReadsAsFormula.
            m_bMetCall = m_bMetCall || m_pToken.size() > 1;
            value.SetNumber(1);
            break;
        }
        if (!EvaluateVariableToken(m_pToken.toString(), text, type))
            return FailAtToken();
        value.SetText(std::move(text), type);
        break;
    }
    case 3: {
        QString text;
        int type = TypeNumber;
        if (m_bFormOnly) {
            // A call by a name of letters: what a formula calls (a bracket after a word of a
            // label is none).
            qsizetype bracket = 0;
            while (bracket < m_pToken.size() && m_pToken[bracket] != u'(' && m_pToken[bracket] != u'[')
                ++bracket;
            const QStringView name = m_pToken.left(bracket).trimmed();
            m_bMetCall = m_bMetCall || (!name.isEmpty() && name[0].isLetter() && name[0].unicode() < 128 && IsNameChars(name));
            value.SetNumber(1);
            break;
        }
        if (!EvaluateFunctionToken(m_pToken, text, type))
            return FailAtToken();
        value.SetText(std::move(text), type);
        break;
    }
    default:
        // Numbers and quoted texts are not copied: the value points into m_strWork, and the token
        // types 4 and 5 serve directly as its type.
        value.kind = Value::Token;
        value.token = m_pToken;
        value.type = m_nTokenType;
        break;
    }
    return CheckTextLength(value.size()) && NextToken();
}

bool CCaculate::FailAtToken()
{
    // A name or call that failed: the fault is told at its start, unless an argument's
    // reading placed it inside.
    if (!m_bFaultPlaced && !m_pToken.isNull())
        m_pCursor = m_pToken.data();
    m_bFaultPlaced = true;
    return false;
}

// The result replaces the left operand. Two numbers are calculated, comparisons giving 1 or 0;
// once a text takes part, + and - join, comparisons go by bytes and the remaining operators fail.
bool CCaculate::ApplyBinary(int op, Value& left, Value& right)
{
    const bool leftText = left.type == TypeText;
    const bool rightText = right.type == TypeText;
    if (!leftText && !rightText) {
        const double a = NumberOf(left);
        const double b = NumberOf(right);
        double r = 0.0;
        switch (op) {
        case OpAdd: r = a + b; break;
        case OpSub: r = a - b; break;
        case OpMul: r = a * b; break;
        case OpDiv: r = a / b; break;
        case OpPow: r = std::pow(a, b); break;
        case OpEq: r = std::fabs(a - b) < kTolerance; break;
        case OpNe: r = std::fabs(a - b) > kTolerance; break;
        case OpGt: r = a - b > kTolerance; break;
        case OpLt: r = a - b < -kTolerance; break;
        case OpGe: r = a - b >= 0; break;
        case OpLe: r = a - b <= 0; break;
        case OpAnd: r = NonZero(a) && NonZero(b); break;
        case OpOr: r = NonZero(a) || NonZero(b); break;
        }
        left.SetNumber(r);
        return true;
    }
    // A number meeting a text takes part as its number text.
    if (leftText != rightText) {
        Value& number = leftText ? right : left;
        // "a"+5.50 gives "a5.5", as the figure is rewritten and not taken as typed. Zero has an
        // empty number text, so "a"+0 stays "a".
        number.SetText(NumberText(NumberOf(number)), TypeNumber);
    }
    switch (op) {
    case OpMul: case OpDiv: case OpPow: case OpAnd: case OpOr:
        return Fail(-14);
    case OpAdd:
    case OpSub: {
        const QStringView tail = ViewOf(right);
        // Minus between texts joins them with a hyphen: "A"-3 gives "A-3".
        const qsizetype joint = op == OpSub ? 1 : 0;
        // Checked before joining, so an overlong text is refused without being built.
        if (!CheckTextLength(qint64(left.size()) + tail.size() + joint))
            return false;
        // A token or number has no text of its own to append to, so the left side first gets one.
        if (left.kind != Value::Text)
            left.SetText(TextOf(left), left.type);
        if (op == OpSub)
            left.text += u'-';
        left.text += tail;
        left.type = TypeText;
        return true;
    }
    default:
        break;
    }
    // Texts compare from the first byte on, so "10">"9" is 0 when both are quoted.
    const int c = CompareBytes(ViewOf(left), ViewOf(right));
    bool r = false;
    switch (op) {
    case OpEq: r = c == 0; break;
    case OpNe: r = c != 0; break;
    case OpGt: r = c > 0; break;
    case OpLt: r = c < 0; break;
    case OpGe: r = c >= 0; break;
    case OpLe: r = c <= 0; break;
    }
    left.SetText(r ? QStringLiteral("1") : QStringLiteral("0"), TypeNumber);
    return true;
}

bool CCaculate::ApplyUnary(QChar op, Value& value)
{
    if (value.type == TypeText)
        return Fail(-14);
    double v = NumberOf(value);
    // A plus sign leaves the figure as it is but still refuses a text.
    if (op == u'-')
        v = -v;
    else if (op == u'!')
        v = NonZero(v) ? 0.0 : 1.0;
    value.SetNumber(v);
    return true;
}

bool CCaculate::EvaluateVariableToken(const QString& name, QString& result, int& type)
{
    // A word without # stands for itself, which lets a label be joined or compared without quotes.
    if (!name.startsWith(u'#')) {
        result = name;
        type = TypeText;
        return true;
    }
    if (!IsNameChars(QStringView(name).mid(1)))
        return Fail(-4);
    return EvaluateVariable(name, result, type);
}

// ---------------------------------------------------------------- arguments

CCaculate::Arguments::Arguments(QStringView text) : m_text(text)
{
    // Splits at commas outside quotes and brackets, keeping start and end offsets. A,(1,2),"x,y"
    // gives the spans 0-1, 2-7 and 8-13. An empty place between two commas counts as an argument.
    int depth = 0;
    bool quoted = false;
    qsizetype begin = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = text[i].unicode();
        if (u == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (u == u'(' || u == u'[')
            ++depth;
        else if (u == u')' || u == u']')
            --depth;
        else if (u == u',' && depth == 0) {
            m_spans.append({int(begin), int(i)});
            begin = i + 1;
        }
    }
    m_spans.append({int(begin), int(size)});
    // A blank text is no argument, though it stands where the first would.
    m_nCount = IsBlank(text) ? 0 : int(m_spans.size());
}

// An index out of range gives the pair -1, -1, which At and GetArgument turn into an empty text.
std::pair<int, int> CCaculate::Arguments::Span(int index) const
{
    return index >= 0 && index < m_spans.size() ? m_spans[index] : std::pair{-1, -1};
}

// The returned text shares the memory of the argument text without copying it, so it must not
// outlive that text; GetArgument returns a copy of its own.
QString CCaculate::Arguments::At(int index) const
{
    const auto [start, end] = Span(index);
    return start < 0 ? QString() : QString::fromRawData(m_text.data() + start, end - start);
}

int CCaculate::CountArguments(QStringView arguments)
{
    return Arguments(arguments).Count();
}

QString CCaculate::GetArgument(const QString& arguments, int index, int* start, int* end)
{
    const auto [first, last] = Arguments(arguments).Span(index);
    if (start)
        *start = first;
    if (end)
        *end = last;
    return first < 0 ? QString() : arguments.mid(first, last - first);
}

bool CCaculate::CheckArgumentCount(const QString& arguments, int count)
{
    return CheckArgumentRange(arguments, count, count);
}

bool CCaculate::CheckArgumentRange(const QString& arguments, int minimum, int maximum)
{
    return CheckArgumentRange(Arguments(arguments), minimum, maximum);
}

bool CCaculate::CheckArgumentRange(const Arguments& arguments, int minimum, int maximum)
{
    const int n = arguments.Count();
    if (n < minimum)
        return Fail(-11);
    if (n > maximum)
        return Fail(-12);
    return true;
}

// ---------------------------------------------------------------- names and cells

bool CCaculate::SplitNameNumber(QString& name, QString& number)
{
    // Cuts at the first digit: "AB12" becomes "AB" and "12". A name without digits succeeds with
    // an empty number. "A1B" returns false, but name and number are already split by then.
    number.clear();
    qsizetype digit = 0;
    while (digit < name.size() && !(name[digit] >= u'0' && name[digit] <= u'9'))
        ++digit;
    if (digit == name.size())
        return true;
    number = name.mid(digit);
    name.truncate(digit);
    return IsAllDigits(number) != 0;
}

// Accepts one or two capital letters and up to three characters for the row, which is stored
// counted from 0: "AB12" sets cell[1] to 11, and "A0" fails. On failure the cell is left
// unchanged.
bool CCaculate::ParseCellRef(const QString& text, int* cell)
{
    qsizetype letters = 0;
    while (letters < text.size() && text[letters] >= u'A' && text[letters] <= u'Z')
        ++letters;
    const qsizetype rest = text.size() - letters;
    if (letters < 1 || letters > 2 || rest < 1 || rest > 3)
        return Fail(-200);
    const int row = ScanDecimalInt(QStringView(text).mid(letters));
    if (row < 1)
        return Fail(-200);
    cell[0] = ColumnLettersToNumber(QStringView(text).left(letters));
    cell[1] = row - 1;
    return true;
}

// A single cell fills both corners. Corners stay as written, so "B5:A1" is not put in order, and
// first may already be set when the second half fails.
bool CCaculate::ParseCellRange(const QString& text, int* first, int* last)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) {
        if (!ParseCellRef(text, first))
            return false;
        last[0] = first[0];
        last[1] = first[1];
        return true;
    }
    return ParseCellRef(text.left(colon), first) && ParseCellRef(text.mid(colon + 1), last);
}
