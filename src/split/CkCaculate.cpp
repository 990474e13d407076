#include "split/CkCaculate.h"

#include "data/CodeText.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "formula/CaculateChild.h"

#include <algorithm>

namespace {

const QStringView kBlanks = u" \t\r\n";

// The row element a key of the current row must agree with, in the summary rows' fields.
int FieldOfElement(int element)
{
    switch (element) {
    case 0: return CCkSummaryRows::Project0;
    case 1: return CCkSummaryRows::Project1;
    case 2: return CCkSummaryRows::Unit;
    case 3: return CCkSummaryRows::Subject;
    default: return -1;
    }
}

bool IsProjectField(int field)
{
    return field == CCkSummaryRows::Project0 || field == CCkSummaryRows::Project1;
}

bool KeyAgrees(const QString& text, int field, const QString& key)
{
    return IsProjectField(field) ? text.startsWith(key) : text == key;
}

// A subject pattern covers the code itself and its sub-codes.
bool SubjectMatches(const QString& code, const QString& pattern)
{
    return MatchPattern(code, QString(pattern + QStringLiteral("-*")), u'?', u'*') == 1 ||
           MatchPattern(code, pattern, u'?', u'*') == 1;
}

} // namespace

// ---------------------------------------------------------------- summary rows

void CCkSummaryRows::Clear()
{
    for (QStringList& texts : m_texts)
        texts.clear();
    for (QList<double>& sums : m_sums)
        sums.clear();
    for (auto& order : m_order)
        order.clear();
    m_indexed = false;
}

void CCkSummaryRows::Append(const QString& subject, const QString& project0, const QString& project1,
                            const QString& unit, const QString& mark, const double* sums)
{
    m_texts[Subject].append(subject);
    m_texts[Project0].append(project0);
    m_texts[Project1].append(project1);
    m_texts[Unit].append(unit);
    m_texts[Mark].append(mark);
    for (int i = 0; i < SumCount; ++i)
        m_sums[size_t(i)].append(sums[i]);
    m_indexed = false;
}

void CCkSummaryRows::BuildIndex()
{
    const qsizetype count = Count();
    for (int field = 0; field < 4; ++field) {
        std::vector<qsizetype>& order = m_order[size_t(field)];
        order.resize(size_t(count));
        for (qsizetype i = 0; i < count; ++i)
            order[size_t(i)] = i;
        const QStringList& texts = m_texts[size_t(field)];
        std::stable_sort(order.begin(), order.end(),
                         [&texts](qsizetype a, qsizetype b) { return texts[a] < texts[b]; });
    }
    m_indexed = true;
}

std::vector<qsizetype> CCkSummaryRows::FindRows(int field, const QString& key, bool prefix) const
{
    std::vector<qsizetype> rows;
    const QStringList& texts = m_texts[size_t(field)];
    if (!m_indexed) {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (prefix ? texts[i].startsWith(key) : texts[i] == key)
                rows.push_back(i);
        }
        return rows;
    }
    // In the sorted order the texts that begin with the key follow right after those below it.
    const std::vector<qsizetype>& order = m_order[size_t(field)];
    const auto first = std::partition_point(order.begin(), order.end(),
                                            [&](qsizetype i) { return texts[i] < key; });
    const auto last = std::partition_point(first, order.end(), [&](qsizetype i) {
        return prefix ? texts[i].startsWith(key) : texts[i] == key;
    });
    rows.assign(first, last);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// ---------------------------------------------------------------- money unit

QString CkFormatMoney(double value, int moneyUnit)
{
    static const double divisors[] = {1.0, 1.0, 100.0, 1000.0, 10000.0, 1000000.0, 100000000.0};
    if (moneyUnit < 0 || moneyUnit > 6)
        moneyUnit = 1;
    const int decimals = moneyUnit == 0 ? 2 : 0;
    const QString fixed = QString::asprintf("%.*lf", decimals, value / divisors[moneyUnit]);
    return RemoveChars(FormatNumber(StrToDouble(fixed), 0, 0, decimals), u",");
}

// ---------------------------------------------------------------- evaluator

std::unique_ptr<CCaculate> CCkCaculate::CreateInstance() const
{
    return std::make_unique<CCkCaculate>();
}

void CCkCaculate::CopyContextTo(CCaculate* child)
{
    CCaculate::CopyContextTo(child);
    auto* other = dynamic_cast<CCkCaculate*>(child);
    if (!other)
        return;
    other->m_pRows = m_pRows;
    other->m_pDoc = m_pDoc;
    other->m_rowKeys = m_rowKeys;
}

bool CCkCaculate::EvaluateFunction(const QString& name, const QString& arguments, QString& result, int& type)
{
    if (name == u"prg")
        return PrgFunction(arguments, result, type);
    return SumFunction(name, arguments, result, type);
}

QString CCkCaculate::RowKey(int position) const
{
    return position < m_rowKeys.size() ? m_rowKeys[position] : QString();
}

bool CCkCaculate::PrgFunction(const QString& arguments, QString& result, int& type)
{
    if (!CheckArgumentRange(arguments, 0, 1))
        return false;
    const std::unique_ptr<CCaculate> child = CreateChild();
    QString value;
    int valueType = TypeNumber;
    if (!EvaluateIn(*child, GetArgument(arguments, 0), value, valueType))
        return false;
    const int m = StrToInt(value.trimmed());
    if (m < 0 || m > 3 || !m_pDoc)
        return false;
    const int element = (m + 3) % 4;
    result.clear();
    for (int position = 0; position < 3; ++position) {
        if (m_pDoc->nRowElement[position] == element) {
            result = RowKey(position);
            break;
        }
    }
    type = TypeText;
    return true;
}

std::vector<qsizetype> CCkCaculate::RowsOnPath() const
{
    // The deepest set key narrows the most; the other keys are checked row by row.
    for (int position = 2; position >= 0; --position) {
        const int field = FieldOfElement(m_pDoc->nRowElement[position]);
        const QString key = RowKey(position);
        if (field >= 0 && !key.isEmpty())
            return m_pRows->FindRows(field, key, IsProjectField(field));
    }
    std::vector<qsizetype> rows(size_t(m_pRows->Count()));
    for (qsizetype i = 0; i < m_pRows->Count(); ++i)
        rows[size_t(i)] = i;
    return rows;
}

bool CCkCaculate::SumFunction(const QString& name, const QString& arguments, QString& result, int& type)
{
    QString code = name;
    QString marks;
    if (!SplitNameNumber(code, marks))
        return false;
    QString normal = code.toLower();
    const bool quantities = normal != code;
    if (!ParseAmountCode(normal) || normal.startsWith(u't'))
        return CCaculate::EvaluateFunction(name, arguments, result, type);
    if (!CheckArgumentRange(arguments, 0, 2))
        return false;
    if (!m_pDoc)
        return false;

    // The first argument as written: subject \ first project \ second project \ unit, each a
    // list of patterns separated by ";".
    const QString filter = GetArgument(arguments, 0);
    const int fieldCount = CountFields(filter, u'\\', u'"');
    if (fieldCount > 4)
        return false;
    static const int argumentFields[4] = {CCkSummaryRows::Subject, CCkSummaryRows::Project0,
                                          CCkSummaryRows::Project1, CCkSummaryRows::Unit};
    std::array<QStringList, 4> patterns;
    for (int f = 0; f < fieldCount; ++f) {
        const QStringList pieces = GetField(filter, f, u'\\', u'"').split(u';');
        for (const QString& piece : pieces) {
            const QString pattern = TrimCharSet(piece, kBlanks);
            if (!pattern.isEmpty())
                patterns[size_t(f)].append(pattern);
        }
    }
    const bool year = TrimCharSet(GetArgument(arguments, 1), kBlanks) == u"1";

    const double sign = normal[1] == u'j' ? 1.0 : -1.0;
    const int base = quantities ? 5 : 0;
    const int debitSum = base + (year ? 3 : 1);
    const int creditSum = base + (year ? 4 : 2);

    double total = 0.0;
    if (m_pRows) {
        const CCkSummaryRows& rows = *m_pRows;
        for (const qsizetype row : RowsOnPath()) {
            bool skip = false;
            for (int position = 0; position < 3 && !skip; ++position) {
                const int field = FieldOfElement(m_pDoc->nRowElement[position]);
                const QString key = RowKey(position);
                if (field >= 0 && !key.isEmpty() && !KeyAgrees(rows.Text(field, row), field, key))
                    skip = true;
            }
            for (int f = 0; f < 4 && !skip; ++f) {
                const QStringList& list = patterns[size_t(f)];
                if (list.isEmpty())
                    continue;
                const QString& text = rows.Text(argumentFields[f], row);
                const bool subject = argumentFields[f] == CCkSummaryRows::Subject;
                skip = std::none_of(list.begin(), list.end(), [&](const QString& pattern) {
                    return subject ? SubjectMatches(text, pattern) : text.startsWith(pattern);
                });
            }
            if (skip || (!marks.isEmpty() && !marks.contains(rows.Text(CCkSummaryRows::Mark, row))))
                continue;
            const double b = rows.Sum(base, row);
            const double d = rows.Sum(debitSum, row);
            const double c = rows.Sum(creditSum, row);
            if (normal == u"fj")
                total += d;
            else if (normal == u"fd")
                total += c;
            else if (normal[0] == u'n')
                total += (d - c) * sign;
            else if (normal[2] == u'c')
                total += (b - d + c) * sign;
            else
                total += b * sign;
        }
    }
    result = CkFormatMoney(total, m_pDoc->nMoneyUnit);
    type = TypeNumber;
    return true;
}
