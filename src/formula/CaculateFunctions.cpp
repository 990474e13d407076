/*
 * Evaluates the functions a formula can call by a built-in name. The token is split at its
 * bracket, the name is looked up in a sorted table, and the text inside the brackets goes to one
 * member per family of functions; a name the table lacks goes to the virtual EvaluateFunction,
 * where a derived evaluator answers it. The members work on unevaluated argument text: they check
 * how many arguments there are, evaluate what they need in a child evaluator, then set result and
 * type. A return of false means the call failed. Text is measured and cut in GB18030 bytes, not in
 * QChars.
 */
#include "formula/Caculate.h"

#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "platform/TextCodec.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// An id without a case of its own in EvaluateFunctionToken goes to MathFunction. A new id
// therefore needs a case in one of the two switches, or its function yields 0.
enum FunctionId {
    FAbs, FAbsz, FAbsf, FSign, FSqrt, FExp, FLn, FLog, FSin, FCos, FTg, FCtg, FArcsin, FArccos, FArctg,
    FIif, FCaseif, FCaseone, FStrrepl, FFormatcode, FRound, FLen, FVal,
    FStr, FLeft, FRight, FTrim, FTriml, FTrimr, FDate, FMoney, FNum,
};

// The built-in names, exact and case-sensitive: IIF or Abs are not among them. Sorted, so a
// name is found without making a text of it.
struct BuiltIn {
    QStringView name;
    int id;
};
// Keep the entries ascending by code unit ("left" before "len", since f sorts before n). The
// lookup is a binary search, so a misplaced entry can be missed and its name then treated as not
// built in.
constexpr BuiltIn kBuiltIns[] = {
    {u"abs", FAbs},       {u"absf", FAbsf},         {u"absz", FAbsz},     {u"arccos", FArccos},
    {u"arcsin", FArcsin}, {u"arctg", FArctg},       {u"caseif", FCaseif}, {u"caseone", FCaseone},
    {u"cos", FCos},       {u"ctg", FCtg},           {u"date", FDate},     {u"exp", FExp},
    {u"formatcode", FFormatcode}, {u"iif", FIif},   {u"left", FLeft},     {u"len", FLen},
    {u"ln", FLn},         {u"log", FLog},           {u"money", FMoney},   {u"num", FNum},
    {u"right", FRight},   {u"round", FRound},       {u"sign", FSign},     {u"sin", FSin},
    {u"sqrt", FSqrt},     {u"str", FStr},           {u"strrepl", FStrrepl}, {u"tg", FTg},
    {u"trim", FTrim},     {u"triml", FTriml},       {u"trimr", FTrimr},   {u"val", FVal},
};

// The built-in function's id, or -1. (Names are short: compared in place, code unit by code unit.)
int BuiltInFunction(QStringView name)
{
    // Orders by the first differing code unit. When one name begins the other, the shorter comes
    // first, so "abs" stands before "absf".
    const auto less = [](const BuiltIn& entry, QStringView key) {
        const qsizetype n = std::min(entry.name.size(), key.size());
        for (qsizetype i = 0; i < n; ++i)
            if (entry.name[i] != key[i])
                return entry.name[i] < key[i];
        return entry.name.size() < key.size();
    };
    // lower_bound gives the first entry not less than the name, which need not be the name itself:
    // "absx" lands on "absz". Only the comparison of length and characters that follows makes it a
    // match.
    const auto* found = std::lower_bound(std::begin(kBuiltIns), std::end(kBuiltIns), name, less);
    return found != std::end(kBuiltIns) && found->name.size() == name.size()
                   && std::equal(name.begin(), name.end(), found->name.begin())
               ? found->id
               : -1;
}

// Accepts ASCII letters, digits and underscore only; a letter with an accent or a Chinese
// character is refused. An empty text passes, as there is no character to refuse.
bool IsFunctionNameChars(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'))
            return false;
    }
    return true;
}

// The whole characters of the text that lie within the GB18030 byte range [from, to): a cut
// never leaves half a character, at either end.
QString SliceBytes(const QString& text, qint64 from, qint64 to)
{
    // In pure ASCII text each character is one byte, so byte offsets can serve directly as string
    // indexes and the walk below is not needed.
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return from >= to ? QString() : text.mid(qsizetype(from), qsizetype(to - from));
    // Walks the text with pos as the byte offset of the current character. With "a中b" the
    // characters start at bytes 0, 1 and 3; the range [0, 2) gives "a" and [2, 4) gives "b",
    // because 中 covers bytes 1 and 2 and lies wholly in neither.
    qint64 pos = 0;
    qsizetype begin = -1;
    qsizetype end = -1;
    for (qsizetype i = 0; i < text.size();) {
        char32_t cp = text[i].unicode();
        qsizetype units = 1;
        // A surrogate pair is one character: it is measured as a whole and stepped over by two
        // units, so a cut cannot separate its halves.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        const int width = Gb18030CharWidth(cp);
        if (pos >= from && pos + width <= to) {
            if (begin < 0)
                begin = i;
            end = i + units;
        }
        pos += width;
        i += units;
    }
    return begin < 0 ? QString() : text.mid(begin, end - begin);
}

} // namespace

// The token must hold an opening bracket, round or square, since the scan for it has no other end,
// and its last character is taken to be the closing one. Type and result are reset first, so a
// function that fails early leaves an empty number.
bool CCaculate::EvaluateFunctionToken(QStringView call, QString& result, int& type)
{
    type = TypeNumber;
    result.clear();
    qsizetype bracket = 0;
    while (call[bracket] != u'(' && call[bracket] != u'[')
        ++bracket;
    // Blanks may stand between the name and its bracket.
    const QStringView name = call.left(bracket).trimmed();
    if (!IsFunctionNameChars(name))
        return Fail(-4);
    const QStringView inside = call.mid(bracket + 1, call.size() - bracket - 2);
    const int id = BuiltInFunction(name);
    // Names outside the table get real copies of name and arguments, unlike the built-ins, so an
    // override may keep them.
    if (id < 0)
        return EvaluateFunction(name.toString(), inside.toString(), result, type);
    // The built-ins only read their arguments while the working copy lives: no copy of them.
    const QString arguments = QString::fromRawData(inside.data(), inside.size());
    switch (id) {
    case FIif:
        return IifFunction(arguments, result, type);
    case FCaseif:
    case FCaseone:
        return CaseFunction(id == FCaseif, arguments, result, type);
    case FStrrepl:
        return StrreplFunction(arguments, result, type);
    case FFormatcode:
        return FormatcodeFunction(arguments, result, type);
    case FRound:
        return RoundFunction(arguments, result, type);
    case FLen:
    case FVal:
        return LenValFunction(id == FVal, arguments, result, type);
    case FStr: case FLeft: case FRight: case FTrim: case FTriml: case FTrimr:
        return TextFunction(id, arguments, result, type);
    case FDate:
        return DateFunction(arguments, result, type);
    case FMoney:
    case FNum:
        return WordsFunction(id == FMoney, arguments, result, type);
    default:
        return MathFunction(id, arguments, result, type);
    }
}

// Handles the functions of one number. The argument must evaluate to a number: a text fails with
// -14, even if it consists of digits.
bool CCaculate::MathFunction(int id, const QString& arguments, QString& result, int& type)
{
    if (!CheckArgumentCount(arguments, 1))
        return false;
    const std::unique_ptr<CCaculate> child = CreateChild();
    // The argument's value is read as a number without writing it as a text first.
    Value value;
    if (!EvaluateValueIn(*child, arguments, value))
        return false;
    if (value.type == TypeText)
        return Fail(-14);
    const double x = NumberOf(value);
    if ((id == FSqrt || id == FLn || id == FLog) && x < -1e-6)
        return Fail(-15);
    double r = 0.0;
    switch (id) {
    case FAbs: r = std::fabs(x); break;
    // Keeps the positive part: 5 gives (5+5)/2 = 5, and -5 gives (-5+5)/2 = 0. The next case keeps
    // the size of the negative part, so -5 gives 5 and 5 gives 0.
    case FAbsz: r = (x + std::fabs(x)) / 2; break;
    case FAbsf: r = (std::fabs(x) - x) / 2; break;
    // Values within 1e-7 of zero count as zero, so a rounding remainder such as 0.00000005 has no
    // sign.
    case FSign: r = x > 1e-7 ? 1.0 : (x < -1e-7 ? -1.0 : 0.0); break;
    // A value a hair below zero passes the domain test as a rounding remainder of zero.
    case FSqrt: r = std::sqrt(x < 0 ? 0.0 : x); break;
    case FExp: r = std::exp(x); break;
    case FLn: r = std::log(x); break;
    case FLog: r = std::log10(x); break;
    case FSin: r = std::sin(x); break;
    case FCos: r = std::cos(x); break;
    case FTg: r = std::tan(x); break;
    case FCtg: r = 1.0 / std::tan(x); break;
    case FArcsin: r = std::asin(x); break;
    case FArccos: r = std::acos(x); break;
    case FArctg: r = std::atan(x); break;
    }
    result = FixedText(r);
    type = TypeNumber;
    return true;
}

// Evaluates the condition and then only the branch it selects. An error in the other branch, even
// a blank one, therefore goes unnoticed, and the result takes the type of the chosen branch.
bool CCaculate::IifFunction(const QString& arguments, QString& result, int& type)
{
    const Arguments args(arguments);
    if (!CheckArgumentRange(args, 3, 3))
        return false;
    const QString condition = args.At(0);
    if (IsBlank(condition))
        return Fail(-11);
    const std::unique_ptr<CCaculate> child = CreateChild();
    Value value;
    if (!EvaluateValueIn(*child, condition, value))
        return false;
    if (value.type == TypeText)
        return Fail(-14);
    // True is any value further than 1e-7 from zero, negative ones included, so a rounding
    // remainder does not count as true.
    const QString chosen = args.At(std::fabs(NumberOf(value)) > 1e-7 ? 1 : 2);
    if (IsBlank(chosen))
        return Fail(-11);
    return EvaluateIn(*child, chosen, result, type);
}

// Reads a value x, then k lower bounds, then k rates. With sum set it adds up each bracket's share
// at its own rate; otherwise it returns the rate of the bracket x falls in. The bounds are used in
// the order given, so they have to be ascending.
bool CCaculate::CaseFunction(bool sum, const QString& arguments, QString& result, int& type)
{
    if (IsBlank(arguments)) {
        result = QStringLiteral("0");
        type = TypeNumber;
        return true;
    }
    const Arguments args(arguments);
    const int n = args.Count();
    // One value plus k bounds and k rates is always an odd count; an even one means that a bound
    // or a rate is missing.
    if (n % 2 == 0) {
        result.clear();
        return Fail(-11);
    }
    const std::unique_ptr<CCaculate> child = CreateChild();
    std::vector<double> values;
    values.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        Value value;
        if (!EvaluateValueIn(*child, args.At(i), value))
            return false;
        if (value.type == TypeText)
            return Fail(-14);
        // A value without brackets is returned as it is.
        if (n == 1) {
            result = TextOf(value);
            type = TypeNumber;
            return true;
        }
        values.push_back(NumberOf(value));
    }
    // Five arguments give k = 2: values[0] is x, values[1] and [2] are the bounds, values[3] and
    // [4] the rates.
    const int k = (n - 1) / 2;
    const double x = values[0];
    const double* bound = values.data() + 1;
    const double* rate = bound + k;
    double total = 0.0;
    double chosenRate = 0.0;
    for (int i = 0; i < k; ++i) {
        // A bracket includes its upper bound and the last one has none. With x = 150, bounds 0 and
        // 100 and rates 0.1 and 0.2, the first bracket adds 100*0.1 = 10 and the last 50*0.2 = 10:
        // the sum is 20 and the single rate 0.2. At x = 100 the first bracket already holds x.
        const bool contains = i == k - 1 || x <= bound[i + 1];
        if (contains) {
            total += (x - bound[i]) * rate[i];
            chosenRate = rate[i];
            break;
        }
        total += (bound[i + 1] - bound[i]) * rate[i];
    }
    result = FixedText(sum ? total : chosenRate);
    type = TypeNumber;
    return true;
}

// Evaluates the text, the part to look for and its replacement, and returns a text whatever types
// they had.
bool CCaculate::StrreplFunction(const QString& arguments, QString& result, int& type)
{
    const Arguments args(arguments);
    if (!CheckArgumentRange(args, 3, 3))
        return false;
    // Only the part to look for is refused when left blank. It may still evaluate to an empty
    // text, which is why the length estimate below tests for that.
    if (IsBlank(args.At(1)))
        return Fail(-11);
    QString values[3];
    for (int i = 0; i < 3; ++i) {
        const std::unique_ptr<CCaculate> child = CreateChild();
        int valueType = TypeNumber;
        if (!EvaluateIn(*child, args.At(i), values[i], valueType))
            return false;
    }
    // Nested replacements grow a text geometrically: its length is known before it is made.
    if (!values[1].isEmpty() && values[2].size() > values[1].size()
        && !CheckTextLength(values[0].size()
                            + qint64(values[0].count(values[1])) * (values[2].size() - values[1].size())))
        return false;
    result = ReplaceAll(values[0], values[1], values[2]);
    type = TypeText;
    return true;
}

// Pads a value on the left to a given width in bytes: 12 at width 5 gives "00012", and "中", two
// bytes wide, at width 4 gives "00中".
bool CCaculate::FormatcodeFunction(const QString& arguments, QString& result, int& type)
{
    const Arguments args(arguments);
    if (!CheckArgumentRange(args, 2, 3))
        return false;
    const int n = args.Count();
    const QString widthText = args.At(1);
    const QString fillText = n == 3 ? args.At(2) : QString();
    if (IsBlank(widthText) || (n == 3 && IsBlank(fillText)))
        return Fail(-11);
    QString value;
    QString width;
    QString fill = QStringLiteral("0");
    int valueType = TypeNumber;
    {
        const std::unique_ptr<CCaculate> child = CreateChild();
        if (!EvaluateIn(*child, args.At(0), value, valueType))
            return false;
    }
    {
        const std::unique_ptr<CCaculate> child = CreateChild();
        if (!EvaluateIn(*child, widthText, width, valueType))
            return false;
        // The width must be a number. The value and the fill may be of either type, since only
        // their text is used.
        if (valueType == TypeText)
            return Fail(-14);
    }
    if (n == 3) {
        const std::unique_ptr<CCaculate> child = CreateChild();
        if (!EvaluateIn(*child, fillText, fill, valueType))
            return false;
    }
    const int length = Gb18030Width(value);
    const int wanted = StrToInt(width);
    // Refused without an error code of its own: GetError then reports code 0 and the message.
    if (Gb18030Width(fill) != 1 || wanted < length)
        return false;
    // Checked before the padding is built, so that a huge width fails here instead of allocating
    // the text.
    if (!CheckTextLength(wanted))
        return false;
    // The fill is one byte wide, so the number of fill characters equals the number of missing
    // bytes. A width equal to the value's own adds none.
    result = QString(wanted - length, fill[0]) + value;
    type = TypeText;
    return true;
}

// Takes a number, then the least and the greatest number of decimals. With two arguments the
// second serves as both, and with one argument both are 0.
bool CCaculate::RoundFunction(const QString& arguments, QString& result, int& type)
{
    const Arguments args(arguments);
    if (!CheckArgumentRange(args, 1, 3))
        return false;
    const int n = args.Count();
    const std::unique_ptr<CCaculate> child = CreateChild();
    double values[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < n; ++i)
        if (!EvaluateNumberIn(*child, args.At(i), &values[i]))
            return false;
    const int minimum = n >= 2 ? TruncateToInt(values[1]) : 0;
    const int maximum = n == 3 ? TruncateToInt(values[2]) : minimum;
    // Infinity and NaN have no decimals to round, so they bypass PlainNumber.
    result = std::isfinite(values[0]) ? PlainNumber(values[0], minimum, maximum) : NumberText(values[0]);
    type = TypeNumber;
    return true;
}

// Gives either the byte length of a value or its reading as a number. Both are numbers, also when
// the argument was a text.
bool CCaculate::LenValFunction(bool isVal, const QString& arguments, QString& result, int& type)
{
    if (!CheckArgumentCount(arguments, 1))
        return false;
    const std::unique_ptr<CCaculate> child = CreateChild();
    Value argument;
    if (!EvaluateValueIn(*child, arguments, argument))
        return false;
    // A numeric argument is first written in NumberText's form, so its length is that of this
    // text. A text argument keeps its own characters when only its length is wanted: "中a" has
    // length 3.
    const QString value = argument.type != TypeText || isVal ? NumberText(NumberOf(argument)) : TextOf(argument);
    result = isVal ? value : QString::number(Gb18030Width(value));
    type = TypeNumber;
    return true;
}

// Trims a text or cuts a part out of it. The trimming functions accept one argument, left and
// right up to two, str up to three.
bool CCaculate::TextFunction(int id, const QString& arguments, QString& result, int& type)
{
    const int maximum = id == FStr ? 3 : (id == FLeft || id == FRight ? 2 : 1);
    const Arguments args(arguments);
    if (!CheckArgumentRange(args, 1, maximum))
        return false;
    const int n = args.Count();
    const std::unique_ptr<CCaculate> child = CreateChild();
    QString text;
    int textType = TypeNumber;
    if (!EvaluateIn(*child, args.At(0), text, textType))
        return false;
    // A number is rewritten in NumberText's form, so that the cuts count the characters of that
    // form.
    if (textType != TypeText)
        text = NumberText(ReadNumber(text));
    type = TypeText;
    switch (id) {
    case FTrim:
        result = TrimCharSet(text, u" \n\t\r\n");
        return true;
    case FTriml:
        TrimText(text, 1);
        result = text;
        return true;
    case FTrimr:
        TrimText(text, 2);
        result = text;
        return true;
    default:
        break;
    }
    // str, left and right without a position or count return the whole text, which differs from
    // giving a count of 0: left then returns an empty text.
    if (n == 1) {
        result = text;
        return true;
    }
    // 64 bits wide, so that adding the start and the count of str, each as large as an int, cannot
    // overflow.
    qint64 numbers[2] = {0, 0};
    for (int i = 1; i < n; ++i) {
        QString value;
        int valueType = TypeNumber;
        if (!EvaluateIn(*child, args.At(i), value, valueType))
            return false;
        if (valueType == TypeText)
            return Fail(-14);
        // A negative position or count is treated as 0.
        numbers[i - 1] = qMax(0, ScanDecimalInt(value));
    }
    const qint64 total = Gb18030Width(text);
    switch (id) {
    case FStr: {
        const qint64 first = numbers[0];
        // The start is a byte offset counted from 0: "abcdef" with 2 and 3 gives bytes 2 to 5,
        // "cde". The end is held to the text's width, and without a count the rest is taken.
        const qint64 last = n == 3 ? qMin(first + numbers[1], total) : total;
        result = first > total ? QString() : SliceBytes(text, first, last);
        break;
    }
    case FLeft:
        result = SliceBytes(text, 0, qMin(numbers[0], total));
        break;
    case FRight:
        // Testing the count first keeps the start of the slice from going negative. For "中a" and 2
        // the slice starts at byte 1, inside 中, so only "a" is returned.
        result = numbers[0] >= total ? text : SliceBytes(text, total - numbers[0], total);
        break;
    }
    return true;
}

// Without an argument it gives the whole date as a text; with one, a single part of it as a
// number.
bool CCaculate::DateFunction(const QString& arguments, QString& result, int& type)
{
    if (!CheckArgumentRange(arguments, 0, 1))
        return false;
    // The operator's calendar day: local time, not the clock's universal time.
    const QDate today = Today();
    if (IsBlank(arguments)) {
        // The factors leave two digits each for month and day, so month 3, day 5 ends in "0305".
        result = QString::number(today.year() * 10000 + today.month() * 100 + today.day());
        type = TypeText;
        return true;
    }
    const std::unique_ptr<CCaculate> child = CreateChild();
    double selector = 0.0;
    if (!EvaluateNumberIn(*child, arguments, &selector))
        return false;
    const int n = TruncateToInt(selector);
    // 0 selects the year and 1 the month; any other number, negative ones included, selects the
    // day.
    result = QString::number(n == 0 ? today.year() : (n == 1 ? today.month() : today.day()));
    type = TypeNumber;
    return true;
}

bool CCaculate::WordsFunction(bool money, const QString& arguments, QString& result, int& type)
{
    if (!CheckArgumentCount(arguments, 1))
        return false;
    const std::unique_ptr<CCaculate> child = CreateChild();
    double x = 0.0;
    if (!EvaluateNumberIn(*child, arguments, &x))
        return false;
    // The amount is passed on with its fraction, while the digits are written from the integer
    // alone.
    result = money ? FormatAmountInWords(x) : FormatDigitsInChinese(TruncateToInt(x));
    type = TypeText;
    return true;
}
