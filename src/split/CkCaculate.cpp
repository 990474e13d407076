/*
 * Keeps summary rows as parallel columns of texts and sums, and evaluates cell formulas over them.
 * Once the rows are appended, an index sorts the row numbers by each searchable text, so a key
 * becomes a run found by binary search; until it is built, searches scan the rows and give the
 * same result. The evaluator takes the rows on the path given by the current row keys, filters
 * them by the patterns in the formula's argument and adds up the sum that the function name
 * selects. A caller may hand over the path rows ready-made, also sorted by subject, to save
 * repeating the search for each cell.
 */
#include "split/CkCaculate.h"

#include "data/CodeText.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "formula/CaculateChild.h"

#include <QHash>

#include <algorithm>

namespace {

const QStringView kBlanks = u" \t\r\n";

bool IsProjectField(int field)
{
    return field == CCkSummaryRows::Project0 || field == CCkSummaryRows::Project1;
}

// A project key also covers the codes that begin with it, so key "101" agrees with "10102"; the
// other fields must be equal. FindPath's indexed branch applies the same rule through its runs,
// and the two must stay alike.
bool KeyAgrees(const QString& text, int field, const QString& key)
{
    return IsProjectField(field) ? text.startsWith(key) : text == key;
}

// A subject pattern covers the code itself and its sub-codes.
bool SubjectMatches(const QString& code, const QString& pattern)
{
    // Without wildcards the pattern is the code or the beginning of a sub-code; this is the
    // common case of a number column, read for every cell.
    if (!pattern.contains(u'*') && !pattern.contains(u'?'))
        return code.startsWith(pattern) && (code.size() == pattern.size() || code[pattern.size()] == u'-');
    // The first try adds "-*" to reach the sub-codes, the second takes the code itself: "50?1"
    // matches both "5001-02" and "5001".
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
    for (auto& rank : m_rank)
        rank.clear();
    m_indexed = false;
}

// One row is added at the same index in each parallel list; sums must point to at least SumCount
// values.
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
    // The old order and ranks do not know the new row, so the searches fall back to scanning until
    // BuildIndex runs again.
    m_indexed = false;
}

// A counting sort per field, to be called after the last Append. Texts B, A, B get the ranks 1, 0,
// 1; the starts become 0, 1, 3 and the order is rows 1, 0, 2.
void CCkSummaryRows::BuildIndex()
{
    const qsizetype count = Count();
    for (int field = 0; field < 4; ++field) {
        const QStringList& texts = m_texts[size_t(field)];
        // The distinct texts in order give each row its rank; the rows then go by rank, each
        // rank's rows in row order.
        QHash<QString, int> ranks;
        for (const QString& text : texts)
            ranks.insert(text, 0);
        QStringList distinct = ranks.keys();
        // This must be the same comparison that the partition_point searches use, or they would
        // miss rows.
        std::sort(distinct.begin(), distinct.end());
        for (int i = 0; i < distinct.size(); ++i)
            ranks[distinct[i]] = i;
        std::vector<int>& rank = m_rank[size_t(field)];
        rank.resize(size_t(count));
        std::vector<qsizetype> starts(size_t(distinct.size()) + 1, 0);
        for (qsizetype i = 0; i < count; ++i) {
            rank[size_t(i)] = ranks.value(texts[i]);
            // Counting one place higher makes the running total below turn each entry into the
            // first position of its rank.
            ++starts[size_t(rank[size_t(i)]) + 1];
        }
        for (size_t r = 1; r < starts.size(); ++r)
            starts[r] += starts[r - 1];
        std::vector<qsizetype>& order = m_order[size_t(field)];
        order.resize(size_t(count));
        // Taking the rows in ascending order and advancing the start each time keeps rows of equal
        // rank in row order.
        for (qsizetype i = 0; i < count; ++i)
            order[size_t(starts[size_t(rank[size_t(i)])]++)] = i;
    }
    m_indexed = true;
}

// The row numbers come back ascending with or without the index. An empty key with prefix set
// takes all rows.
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
    // The run is ordered by text, so a prefix covering several texts has its row numbers mixed.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The rows that agree with up to three keys, ascending. A negative field or an empty key puts no
// restriction on its position.
std::vector<qsizetype> CCkSummaryRows::FindPath(const int fields[3], const QString keys[3]) const
{
    std::vector<qsizetype> rows;
    const auto onPath = [&](qsizetype row) {
        for (int k = 0; k < 3; ++k)
            if (fields[k] >= 0 && !keys[k].isEmpty() && !KeyAgrees(Text(fields[k], row), fields[k], keys[k]))
                return false;
        return true;
    };
    // The narrowest key's range in its sorted order; without an index or a key, every row.
    qsizetype narrowest = Count();
    const qsizetype* first = nullptr;
    const qsizetype* last = nullptr;
    if (m_indexed) {
        // Each key covers a run of its field's order, that is an interval of ranks; the rows
        // of the narrowest run are checked against the other intervals.
        int low[3] = {0, 0, 0};
        int high[3] = {0, 0, 0};
        bool used[3] = {false, false, false};
        for (int k = 0; k < 3; ++k) {
            if (fields[k] < 0 || keys[k].isEmpty())
                continue;
            const QStringList& texts = m_texts[size_t(fields[k])];
            const std::vector<qsizetype>& order = m_order[size_t(fields[k])];
            const QString& key = keys[k];
            const bool prefix = IsProjectField(fields[k]);
            const auto from = std::partition_point(order.begin(), order.end(),
                                                   [&](qsizetype i) { return texts[i] < key; });
            const auto to = std::partition_point(from, order.end(), [&](qsizetype i) {
                return prefix ? texts[i].startsWith(key) : texts[i] == key;
            });
            used[k] = true;
            // If the key matches nothing, low and high both stay 0 and no rank can pass; the empty
            // run is also the narrowest, so the result is empty.
            if (from != to) {
                low[k] = m_rank[size_t(fields[k])][size_t(*from)];
                // The upper bound is exclusive: a run whose ranks go from 3 to 5 is kept as 3 and
                // 6.
                high[k] = m_rank[size_t(fields[k])][size_t(*(to - 1))] + 1;
            }
            // With "<=" a key that covers all rows still sets the run, which spares the full scan
            // below.
            if (to - from <= narrowest) {
                narrowest = to - from;
                first = order.data() + (from - order.begin());
                last = order.data() + (to - order.begin());
            }
        }
        for (const qsizetype* i = first; i != last; ++i) {
            bool in = true;
            for (int k = 0; k < 3 && in; ++k) {
                if (!used[k])
                    continue;
                // Comparing ranks replaces comparing texts, as the texts beginning with a key have
                // consecutive ranks.
                const int r = m_rank[size_t(fields[k])][size_t(*i)];
                in = r >= low[k] && r < high[k];
            }
            if (in)
                rows.push_back(*i);
        }
        // The pointer stays null when no key was used; the scan below then tests each row and,
        // without keys, takes them all.
        if (first) {
            std::sort(rows.begin(), rows.end());
            return rows;
        }
    }
    for (qsizetype i = 0; i < Count(); ++i)
        if (onPath(i))
            rows.push_back(i);
    return rows;
}

// Gives the order that AppendSubjectRows needs. Ranks follow the sorted texts, so both branches
// agree, and the stable sort leaves rows of one subject in their incoming order.
void CCkSummaryRows::SortBySubject(std::vector<qsizetype>& rows) const
{
    if (m_indexed) {
        const std::vector<int>& rank = m_rank[Subject];
        std::stable_sort(rows.begin(), rows.end(), [&rank](qsizetype a, qsizetype b) { return rank[a] < rank[b]; });
        return;
    }
    const QStringList& texts = m_texts[Subject];
    std::stable_sort(rows.begin(), rows.end(), [&texts](qsizetype a, qsizetype b) { return texts[a] < texts[b]; });
}

// The rows given must already be sorted by subject. Overlapping codes such as "5001" and "5001-02"
// append the same rows twice, so the caller has to remove duplicates.
void CCkSummaryRows::AppendSubjectRows(const std::vector<qsizetype>& bySubject, const QString& code,
                                       std::vector<qsizetype>& out) const
{
    const QStringList& texts = m_texts[Subject];
    // The code itself, then its sub-codes: each a run of the subject order.
    const auto first = std::partition_point(bySubject.begin(), bySubject.end(),
                                            [&](qsizetype i) { return texts[i] < code; });
    const auto last = std::partition_point(first, bySubject.end(), [&](qsizetype i) { return texts[i] == code; });
    out.insert(out.end(), first, last);
    const QString below = code + u'-';
    // The sub-codes need their own search, because texts with a character sorting below "-" after
    // the code, such as "5001+1", lie between the two runs.
    const auto from = std::partition_point(bySubject.begin(), bySubject.end(),
                                           [&](qsizetype i) { return texts[i] < below; });
    const auto to = std::partition_point(from, bySubject.end(), [&](qsizetype i) { return texts[i].startsWith(below); });
    out.insert(out.end(), from, to);
}

// ---------------------------------------------------------------- money unit

QString CkFormatMoney(double value, int moneyUnit)
{
    // Unit 0 keeps two decimals undivided, and the others give whole numbers: 1234567 with unit 4
    // is divided by 10000 and printed as 123. A unit outside 0 to 6 is taken as 1.
    static const double divisors[] = {1.0, 1.0, 100.0, 1000.0, 10000.0, 1000000.0, 100000000.0};
    if (moneyUnit < 0 || moneyUnit > 6)
        moneyUnit = 1;
    const int decimals = moneyUnit == 0 ? 2 : 0;
    const QString fixed = QString::asprintf("%.*lf", decimals, value / divisors[moneyUnit]);
    return RemoveChars(FormatNumber(StrToDouble(fixed), 0, 0, decimals), u",");
}

// ---------------------------------------------------------------- evaluator

int CCkCaculate::FieldOfElement(int element)
{
    // The -1 for any other element makes FindPath ignore that row position.
    switch (element) {
    case 0: return CCkSummaryRows::Project0;
    case 1: return CCkSummaryRows::Project1;
    case 2: return CCkSummaryRows::Unit;
    case 3: return CCkSummaryRows::Subject;
    default: return -1;
    }
}

std::unique_ptr<CCaculate> CCkCaculate::CreateInstance() const
{
    // A child of the same class lets the cast in CopyContextTo succeed, so nested expressions see
    // the same rows and keys.
    return std::make_unique<CCkCaculate>();
}

void CCkCaculate::CopyContextTo(CCaculate* child)
{
    CCaculate::CopyContextTo(child);
    auto* other = dynamic_cast<CCkCaculate*>(child);
    if (!other)
        return;
    // Rows, document and path lists are shared by pointer and must outlive the child; only the row
    // keys are copied.
    other->m_pRows = m_pRows;
    other->m_pDoc = m_pDoc;
    other->m_rowKeys = m_rowKeys;
    other->m_pPathRows = m_pPathRows;
    other->m_pPathRowsBySubject = m_pPathRowsBySubject;
}

bool CCkCaculate::EvaluateFunction(const QString& name, const QString& arguments, QString& result, int& type)
{
    if (name == u"prg")
        return PrgFunction(arguments, result, type);
    return SumFunction(name, arguments, result, type);
}

QString CCkCaculate::RowKey(int position) const
{
    // A position beyond the keys gives an empty text, which FindPath reads as no restriction.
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
    // Argument 0 becomes element 3, the subject, while 1, 2 and 3 become 0, 1 and 2: first
    // project, second project and unit. If no row position holds that element, the result is an
    // empty text and not a failure.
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
    // Both the document and the rows are used unchecked here, so the caller tests them first.
    int fields[3];
    QString keys[3];
    for (int position = 0; position < 3; ++position) {
        fields[position] = FieldOfElement(m_pDoc->nRowElement[position]);
        keys[position] = RowKey(position);
    }
    return m_pRows->FindPath(fields, keys);
}

bool CCkCaculate::SumFunction(const QString& name, const QString& arguments, QString& result, int& type)
{
    QString code = name;
    QString marks;
    if (!SplitNameNumber(code, marks))
        return false;
    QString normal = code.toLower();
    // Any capital letter in the code asks for quantities instead of amounts.
    const bool quantities = normal != code;
    // Names that are no amount code, and those beginning with "t", belong to the base evaluator.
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
        // From "5001;5002\101" come two subject patterns and one first-project pattern; an empty
        // list leaves its field unrestricted.
        const QStringList pieces = GetField(filter, f, u'\\', u'"').split(u';');
        for (const QString& piece : pieces) {
            const QString pattern = TrimCharSet(piece, kBlanks);
            if (!pattern.isEmpty())
                patterns[size_t(f)].append(pattern);
        }
    }
    const bool year = TrimCharSet(GetArgument(arguments, 1), kBlanks) == u"1";

    const double sign = normal[1] == u'j' ? 1.0 : -1.0;
    // Quantities lie five places after the amounts. With the year flag, quantities use sums 5, 8
    // and 9; amounts without it use 0, 1 and 2.
    const int base = quantities ? 5 : 0;
    const int debitSum = base + (year ? 3 : 1);
    const int creditSum = base + (year ? 4 : 2);

    double total = 0.0;
    if (m_pRows) {
        const CCkSummaryRows& rows = *m_pRows;
        const std::vector<qsizetype>* walk = m_pPathRows;
        std::vector<qsizetype> found;
        const QStringList& subjects = patterns[0];
        // A pattern with a wildcard does not form one run of the subject order, so it needs the
        // full walk below.
        const bool plainSubjects =
            !subjects.isEmpty() && std::none_of(subjects.begin(), subjects.end(), [](const QString& p) {
                return p.contains(u'*') || p.contains(u'?');
            });
        if (m_pPathRows && m_pPathRowsBySubject && plainSubjects) {
            // Only the runs of the given subjects; each row once, in row order.
            for (const QString& subject : subjects)
                rows.AppendSubjectRows(*m_pPathRowsBySubject, subject, found);
            // Without this, "5001;5001-02" would count the sub-code's rows twice.
            std::sort(found.begin(), found.end());
            found.erase(std::unique(found.begin(), found.end()), found.end());
            walk = &found;
        } else if (!m_pPathRows) {
            found = RowsOnPath();
            walk = &found;
        }
        for (const qsizetype row : *walk) {
            bool skip = false;
            for (int f = 0; f < 4 && !skip; ++f) {
                const QStringList& list = patterns[size_t(f)];
                if (list.isEmpty())
                    continue;
                const QString& text = rows.Text(argumentFields[f], row);
                const bool subject = argumentFields[f] == CCkSummaryRows::Subject;
                skip = std::none_of(list.begin(), list.end(), [&](const QString& pattern) {
                    // Projects and units are compared by their beginning here, so unit pattern "1"
                    // also takes "12", unlike the unit key of a path.
                    return subject ? SubjectMatches(text, pattern) : text.startsWith(pattern);
                });
            }
            if (skip || (!marks.isEmpty() && !marks.contains(rows.Text(CCkSummaryRows::Mark, row))))
                continue;
            // The base sum is the closing balance. With b 500, d 300 and c 100 the net turnover is
            // 200 and the opening balance 500 - 300 + 100 = 300; the sign turns both for a credit
            // code, while "fj" and "fd" ignore it.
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
    // Without rows the total is 0, which is still a valid result.
    result = CkFormatMoney(total, m_pDoc->nMoneyUnit);
    type = TypeNumber;
    return true;
}
