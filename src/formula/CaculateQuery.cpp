/*
 * Turns the month, code and amount arguments of data functions into pieces of SQL conditions and
 * normalised letters. The condition builders work in place: they take the blanks out of a list,
 * evaluate its items in a child evaluator where needed, and replace the argument text with a
 * bracketed condition for the caller's query. On failure they return false, and that text may
 * already have changed. ParseAmountCode accepts lower-case letters only, so NormalizeAmountCode
 * lowers the text before calling it.
 */
#include "formula/CaculateChild.h"

#include "data/CodeText.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "platform/db/JetQuote.h"

#include <utility>

namespace {

// A month as the month column holds it: two digits, "00" for none.
QString MonthText(int month)
{
    // The leading zero makes text comparison follow the calendar: '09' sorts before '10', whereas
    // '9' would sort after it.
    return QString::number(month).rightJustified(2, u'0');
}

QString AsciiLower(QString text)
{
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return text;
}

// Prefers a over b wherever they stand, so the order of the letters does not matter. A null
// character means that neither is present.
QChar FirstHeld(QStringView text, char16_t a, char16_t b)
{
    if (text.contains(QChar(a)))
        return QChar(a);
    if (text.contains(QChar(b)))
        return QChar(b);
    return QChar();
}

bool IsBlankChar(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

// Looks past each run of blanks to what follows it and drops the run if a separator or an end of
// the text lies on either side. "1 : 3" becomes "1:3", while "1001 x" keeps its blank. After an
// unclosed quote nothing more is removed.
QString CCaculateChild::WithoutListBlanks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && IsBlankChar(c)) {
            qsizetype next = i;
            while (next < text.size() && IsBlankChar(text[next]))
                ++next;
            const bool beforeSeparator = next == text.size() || text[next] == u';' || text[next] == u':';
            const bool afterSeparator = out.isEmpty() || out.back() == u';' || out.back() == u':';
            if (beforeSeparator || afterSeparator) {
                // The loop's own increment then moves on to the first character after the run.
                i = next - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The evaluation is done for its error only; its value is dropped. Items without a blank, or with
// anything but code characters before it, are passed over.
bool CCaculateChild::RefuseStrayTokens(const QString& list, const QString& literal)
{
    const std::unique_ptr<CCaculate> child = CreateChild();
    for (int i = 0, items = CountFields(list, u';', u'"'); i < items; ++i) {
        const QString item = GetField(list, i, u';', u'"');
        const qsizetype blank = item.indexOf(u' ');
        QString value;
        int type = TypeNumber;
        if (blank > 0 && IsAllCharsInSet(item.left(blank), literal) && !EvaluateIn(*child, item, value, type))
            return false;
    }
    return true;
}

// A single month fills both ends, and a range written backwards is turned round: "3:1" gives 1 and
// 3. A second colon stays in the second part, which then fails the digit test. The months are
// stored before their limits are checked, so use them only after a return of true.
bool CCaculateChild::ParseMonthRange(const QString& text, int* months, qsizetype* faultAt)
{
    const QString trimmed = WithoutListBlanks(text);
    if (faultAt)
        *faultAt = 0;
    QString first = trimmed;
    QString second = trimmed;
    const qsizetype colon = trimmed.indexOf(u':');
    if (colon >= 0) {
        if (colon == 0 || colon == trimmed.size() - 1)
            return Fail(-207);
        first = trimmed.left(colon);
        second = trimmed.mid(colon + 1);
    }
    if (!IsAllDigits(first) || !IsAllDigits(second))
        return Fail(-207);
    // Kept in the order written, not sorted, so that a month out of range can be located: in
    // "5:13" the fault is at 2, just after the colon.
    const int read[2] = {qMax(0, ScanDecimalInt(first)), qMax(0, ScanDecimalInt(second))};
    months[0] = std::min(read[0], read[1]);
    months[1] = std::max(read[0], read[1]);
    // A year has the months 1 to 12: any other would select no line, and its figure would
    // read as a true empty one.
    for (int i = 0; i < 2; ++i)
        if (read[i] < 1 || read[i] > 12) {
            m_nError = 0;
            m_strMessage = QStringLiteral("月份%1不在1～12之内！").arg(read[i]);
            if (faultAt && i == 1 && colon >= 0)
                *faultAt = colon + 1;
            return false;
        }
    return true;
}

// With column M, mode 0 turns "1:3;5" into "((M>='01' AND M<='03') OR M='05')". Modes 1 and 2
// compare against one month and so refuse lists and ranges.
bool CCaculateChild::BuildMonthCondition(QString& text, int mode, const QString& monthColumn, const QString& secondColumn,
                                         QList<std::pair<QString, QString>>* ranges)
{
    if (ranges)
        ranges->clear();
    text = WithoutListBlanks(text);
    const std::unique_ptr<CCaculate> child = CreateChild();
    const int items = CountFields(text, u';', u'"');
    const bool single = mode == 1 || mode == 2;
    if (single && items > 1)
        return Fail(-209);
    QString condition;
    QString month;
    for (int i = 0; i < items; ++i) {
        QString value;
        int type = TypeNumber;
        const QString item = GetField(text, i, u';', u'"');
        if (!EvaluateIn(*child, item, value, type))
            return false;
        int months[2] = {0, 0};
        qsizetype faultAt = 0;
        // An offset within the value fits the formula only if the item was written out literally.
        // For a computed item the fault is placed at the item's start.
        if (!ParseMonthRange(value, months, &faultAt)) {
            // Told at the month that is wrong, where the item is written out.
            PlaceFault(item, value == item ? faultAt : 0);
            return false;
        }
        month = MonthText(months[0]);
        if (ranges)
            ranges->append({month, MonthText(months[1])});
        if (i > 0)
            condition += QStringLiteral(" OR ");
        // A range with equal ends, such as "3:3", counts as a single month and so passes in modes
        // 1 and 2 as well.
        if (months[0] != months[1]) {
            if (single)
                return Fail(-208);
            condition += u'(' + monthColumn + QStringLiteral(">='") + month + QStringLiteral("' AND ") + monthColumn
                         + QStringLiteral("<='") + MonthText(months[1]) + QStringLiteral("')");
        } else {
            const char16_t* op = mode == 1 ? u"<'" : (mode == 2 ? u"<='" : u"='");
            condition += monthColumn + QString::fromUtf16(op) + month + u'\'';
        }
    }
    // AND binds more tightly than OR, so mode 0 needs brackets round its list before the second
    // column is added. In mode 1, month 3 with columns M and S gives "(M<'03' OR (M='03' AND
    // S=''))". Mode 2 ignores the second column.
    if (!secondColumn.isEmpty()) {
        if (mode == 0)
            condition = u'(' + condition + QStringLiteral(") AND ") + secondColumn + QStringLiteral("<>''");
        else if (mode == 1)
            condition += QStringLiteral(" OR (") + monthColumn + QStringLiteral("='") + month + QStringLiteral("' AND ")
                         + secondColumn + QStringLiteral("='')");
    }
    text = u'(' + condition + u')';
    return true;
}

// Evaluation can happen twice: first for the list as a whole, whose value may itself hold several
// codes, then for each item that is still not a literal code.
bool CCaculateChild::BuildCodeCondition(QString& text, const QString& codeColumn, const QString& separator,
                                        QStringList* written)
{
    if (written)
        written->clear();
    static const QString literal = QStringLiteral("0123456789-;*?");
    const std::unique_ptr<CCaculate> child = CreateChild();
    QString codes = WithoutListBlanks(text);
    int type = TypeNumber;
    // A list of plain codes skips the evaluator, so the hyphens and wildcards in it stay text.
    if (!IsAllCharsInSet(codes, literal)) {
        if (!RefuseStrayTokens(codes, literal))
            return false;
        QString value;
        if (!EvaluateIn(*child, codes, value, type))
            return false;
        codes = value;
    }
    const int items = CountFields(codes, u';', u'"');
    QString condition;
    for (int i = 0; i < items; ++i) {
        QString code = GetField(codes, i, u';', u'"');
        if (!IsAllCharsInSet(code, literal)) {
            QString value;
            if (!EvaluateIn(*child, code, value, type))
                return false;
            code = value;
        }
        // Recorded before escaping, so the caller gets the bare code and not its SQL form.
        if (written)
            written->append(code);
        if (i > 0)
            condition += QStringLiteral(" OR ");
        // A computed code is a value from outside: it may not end the literal.
        const QString quoted = JetEscape(code);
        if (!separator.isEmpty()) {
            // An equals sign would compare * and ? as plain characters, so a code with wildcards
            // needs Like.
            if (code.contains(u'*') || code.contains(u'?'))
                condition += QStringLiteral("Rtrim(") + codeColumn + QStringLiteral(") Like '") + quoted + QStringLiteral("' Or ");
            else
                condition += codeColumn + QStringLiteral("='") + quoted + QStringLiteral("' Or ");
        }
        // Adds the codes below this one. With an empty separator the pattern 'c*' matches the code
        // itself too, so no separate comparison is made above.
        condition += codeColumn + QStringLiteral(" Like '") + quoted + JetEscape(separator) + QStringLiteral("*'");
    }
    text = u'(' + condition + u')';
    return true;
}

int CCaculateChild::NormalizeAmountCode(QString& code)
{
    QString lower = AsciiLower(code);
    // Compared before parsing, so letters that are merely filled in do not count as a change: "f"
    // becomes "fj" and still returns 1.
    const bool unchanged = lower == code;
    if (!ParseAmountCode(lower))
        return -1;
    code = lower;
    return unchanged ? 1 : 0;
}

namespace {

// Every letter written is one the code reads, and none twice: "fjd" or "yjmc" is a slip,
// never fj or yjm.
bool ReadWhole(QStringView written, QStringView code)
{
    // Compares letters regardless of order, so "jf" passes for "fj". For "yjd" the parser yields
    // "yjm"; the d is missing there, so the text is refused.
    for (qsizetype i = 0; i < written.size(); ++i)
        if (!code.contains(written[i]) || written.left(i).contains(written[i]))
            return false;
    return true;
}

bool ParseAmountLetters(QString& code);

} // namespace

// Parses a copy, so a refused code leaves the caller's text unchanged.
bool ParseAmountCode(QString& code)
{
    QString parsed = code;
    if (!ParseAmountLetters(parsed) || !ReadWhole(code, parsed))
        return false;
    code = parsed;
    return true;
}

namespace {

// Reads letters in any order and fills in those left out, but looks at no more than the first
// three. Surplus or contradictory letters are left for ReadWhole to refuse.
bool ParseAmountLetters(QString& code)
{
    if (code.isEmpty())
        return false;
    if (code == u"f" || code == u"n") {
        code += u'j';
        return true;
    }
    if (code.size() >= 2) {
        const QStringView two = QStringView(code).left(2);
        // An f or n among the first two letters decides for the two-letter form, which then needs
        // a j or d beside it.
        const QChar kind = FirstHeld(two, u'f', u'n');
        if (!kind.isNull()) {
            const QChar side = FirstHeld(two, u'j', u'd');
            if (side.isNull())
                return false;
            code = QString(kind) + side;
            return true;
        }
    }
    const QStringView three = QStringView(code).left(3);
    const QChar period = FirstHeld(three, u'y', u't');
    if (period.isNull())
        return false;
    if (code.size() == 1) {
        code = QString(period) + QStringLiteral("jm");
        return true;
    }
    QChar side = FirstHeld(three, u'j', u'd');
    QChar kind = FirstHeld(three, u'c', u'm');
    if (side.isNull() && kind.isNull())
        return false;
    if (three.size() == 3 && three.contains(u' '))
        return false;
    // At least one of the two is present here, so only one has to be filled in: "yc" becomes "yjc"
    // and "yd" becomes "ydm".
    if (side.isNull())
        side = u'j';
    else if (kind.isNull())
        kind = u'm';
    code = QString(period) + side + kind;
    return true;
}

} // namespace
