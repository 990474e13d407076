#include "ledger/ZwFetchBatch.h"

#include "platform/Prompt.h"

#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "platform/db/JetQuote.h"
#include "platform/db/JetText.h"

#include <algorithm>
#include <set>

namespace {

const QString kBatchKey = QStringLiteral("ledger");

// More codes than this read the whole table: one condition per code would make the
// statement long and the engine's plan no better than a scan.
constexpr int kMaxPassCodes = 40;
// A pass over the noted codes reads each of their lines once instead of once a fetch. A pass
// over the whole table pays only where its codes serve many fetches each (rows of codes by
// months): fetches spread over more codes run faster as their own queries through the code
// index (1,000 fetches on 196 codes of a year of a million lines: the pass took twice as long).
constexpr int kWholeTableFetchesPerCode = 8;

// A text as the column's collation compares it: trailing blanks dropped, A-Z folded, UTF-8.
QByteArray Folded(QStringView text)
{
    QByteArray bytes = JetRTrim(text).toUtf8();
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return bytes;
}

// The code, or one below it ("c-...").
bool IsAtOrBelow(const QByteArray& code, const QByteArray& ancestor)
{
    return code == ancestor || (code.size() > ancestor.size() + 1 && code.startsWith(ancestor) &&
                                code.at(ancestor.size()) == '-');
}

void FoldMonths(const CZwFetchRequest& request, QList<QByteArray>& firsts, QList<QByteArray>& lasts)
{
    for (const auto& [first, last] : request.months) {
        firsts << Folded(first);
        lasts << Folded(last);
    }
}

} // namespace

CZwFetchBatch* CZwFetchBatch::Of(CCaculateChild* evaluator)
{
    if (!evaluator->m_pFetchBatch)
        return nullptr;
    std::unique_ptr<CFetchBatchPart>& part = evaluator->m_pFetchBatch->m_parts[kBatchKey];
    if (!part)
        part = std::make_unique<CZwFetchBatch>();
    return dynamic_cast<CZwFetchBatch*>(part.get());
}

bool CZwFetchBatch::CanAnswer(const CZwFetchRequest& request)
{
    if (request.codes.isEmpty())
        return false;
    for (const QString& code : request.codes) {
        if (code.isEmpty())
            return false;
        for (QChar c : code)
            if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'-' || c == u'.')))
                return false;
    }
    return true;
}

bool CZwFetchBatch::HasSubject(JetDb& db, const QString& code)
{
    auto known = m_subjects.find(db.GetName());
    if (known == m_subjects.end()) {
        std::set<QByteArray> codes;
        for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select KNO From SUBT")); !rs.isEOF(); rs.moveNext())
            codes.insert(Folded(rs.getText(0)));
        known = m_subjects.emplace(db.GetName(), std::move(codes)).first;
    }
    return known->second.count(Folded(code)) > 0;
}

void CZwFetchBatch::Collect(const JetDb& db, const QString& table, const CZwFetchRequest& request)
{
    Source& source = m_sources[db.GetName() + u'|' + table];
    if (source.tried)
        return;
    ++source.requests;
    for (const QString& code : request.codes)
        source.codes << Folded(code);
}

CZwFetchBatch::Source* CZwFetchBatch::Loaded(JetDb& db, const QString& table, const CZwFetchRequest& request)
{
    if (!CanAnswer(request))
        return nullptr;
    const auto found = m_sources.find(db.GetName() + u'|' + table);
    if (found == m_sources.end())
        return nullptr;
    Source& source = found->second;
    if (!source.tried) {
        source.tried = true;
        if (source.requests >= 2)
            Load(db, table, source);
    }
    if (!source.loaded)
        return nullptr;
    if (source.whole) {
        ++m_nAnswers;
        return &source;
    }
    for (const QString& code : request.codes) {
        const QByteArray folded = Folded(code);
        if (std::none_of(source.covered.cbegin(), source.covered.cend(),
                         [&](const QByteArray& read) { return IsAtOrBelow(folded, read); }))
            return nullptr;
    }
    ++m_nAnswers;
    return &source;
}

void CZwFetchBatch::Load(JetDb& db, const QString& table, Source& source)
{
    // The codes noted, without those another noted code already takes in.
    std::sort(source.codes.begin(), source.codes.end());
    source.codes.erase(std::unique(source.codes.begin(), source.codes.end()), source.codes.end());
    QList<QByteArray> read;
    for (const QByteArray& code : source.codes)
        if (std::none_of(read.cbegin(), read.cend(), [&](const QByteArray& r) { return IsAtOrBelow(code, r); }))
            read << code;
    source.whole = read.size() > kMaxPassCodes;
    if (source.whole && read.size() * kWholeTableFetchesPerCode > source.requests)
        return;
    QString codeCondition;
    if (!source.whole) {
        QStringList terms;
        for (const QByteArray& code : read) {
            const QString quoted = JetEscape(QString::fromUtf8(code));
            terms << QStringLiteral("KNO='%1' Or KNO Like '%1-*'").arg(quoted);
        }
        codeCondition = QStringLiteral(" And (") + terms.join(QStringLiteral(" Or ")) + u')';
        source.covered = read;
    }
    // Every condition a request puts on the month fails on a Null month, so those lines are
    // left out here; Null and empty marks fail every mark condition alike. The texts are
    // grouped as they are stored (a joined text compares byte by byte), which is cheaper than
    // the columns' comparison and never joins what it would keep apart: the groups of one
    // code, month or mark as the columns compare them are added up here.
    const QString opening = QStringLiteral("iif(CER Is Null,2,iif(CER='',1,0))");
    const QString sql = QStringLiteral("Select KNO+'',TT+'',F,bz+'',%1,Sum(MY),Sum(NU) From %2 "
                                       "Where MK='4' And TT Is Not Null%3 Group By KNO+'',TT+'',F,bz+'',%1")
                            .arg(opening, table, codeCondition);
    Lines lines;
    try {
        ++m_nPasses;
        for (JetRecordset groups = db.OpenRecordset(sql); !groups.isEOF(); groups.moveNext()) {
            Group group;
            group.month = Folded(groups.getText(1));
            group.f = groups.getDouble(2);
            group.mark = Folded(groups.getText(3));
            group.opening = int(groups.getLong(4));
            group.my = groups.getDouble(5);
            group.nu = groups.getDouble(6);
            lines[Folded(groups.getText(0))].push_back(group);
        }
    } catch (const JetError& error) {
        // A file another operator holds fails the cell at once, rather than have each request
        // wait for it again. A table the pass cannot read (an older file without a column)
        // leaves every request to its own query, which reports what is wrong.
        PassOnBusyFile(error);
        return;
    }
    source.lines = std::move(lines);
    source.loaded = true;
}

std::vector<const std::vector<CZwFetchBatch::Group>*> CZwFetchBatch::Matching(const Source& source,
                                                                               const CZwFetchRequest& request) const
{
    // The codes' conditions are joined by Or: a line under two of them counts once.
    std::set<const std::vector<Group>*> matched;
    for (const QString& code : request.codes) {
        const QByteArray folded = Folded(code);
        const auto same = source.lines.find(folded);
        if (same != source.lines.end())
            matched.insert(&same->second);
        const QByteArray below = folded + '-';
        for (auto it = source.lines.lower_bound(below); it != source.lines.end() && it->first.startsWith(below); ++it)
            matched.insert(&it->second);
    }
    return {matched.begin(), matched.end()};
}

bool CZwFetchBatch::Takes(const Group& group, const CZwFetchRequest& request, const QList<QByteArray>& firsts,
                          const QList<QByteArray>& lasts)
{
    if (!request.marks.isEmpty() &&
        (group.mark.size() != 1 || !request.marks.contains(QLatin1Char(group.mark.at(0)))))
        return false;
    if (request.side != 0 && group.f != double(request.side))
        return false;
    const QByteArray& month = group.month;
    switch (request.mode) {
    case 0:
        if (group.opening != 0)
            return false;
        for (qsizetype i = 0; i < firsts.size(); ++i) {
            if (firsts[i] == lasts[i] ? month == firsts[i] : (month >= firsts[i] && month <= lasts[i]))
                return true;
        }
        return false;
    case 1:
        return !firsts.isEmpty() && (month < firsts[0] || (month == firsts[0] && group.opening == 1));
    default:
        return !firsts.isEmpty() && month <= firsts[0];
    }
}

bool CZwFetchBatch::Sum(JetDb& db, const QString& table, const CZwFetchRequest& request, double* value)
{
    const Source* source = Loaded(db, table, request);
    if (!source)
        return false;
    QList<QByteArray> firsts, lasts;
    FoldMonths(request, firsts, lasts);
    double total = 0.0;
    for (const std::vector<Group>* groups : Matching(*source, request))
        for (const Group& group : *groups)
            if (Takes(group, request, firsts, lasts)) {
                const double amount = request.quantity ? group.nu : group.my;
                total += request.side != 0 ? amount : group.f * amount;
            }
    *value = total;
    return true;
}

bool CZwFetchBatch::SidedSum(JetDb& db, const QString& table, const CZwFetchRequest& request, bool debit,
                             double* total)
{
    const Source* source = Loaded(db, table, request);
    if (!source)
        return false;
    QList<QByteArray> firsts, lasts;
    FoldMonths(request, firsts, lasts);
    *total = 0.0;
    for (const std::vector<Group>* groups : Matching(*source, request)) {
        double balance = 0.0;
        for (const Group& group : *groups)
            if (Takes(group, request, firsts, lasts))
                balance += group.f * (request.quantity ? group.nu : group.my);
        if (debit && balance > 1e-6)
            *total += balance;
        else if (!debit && balance < -1e-6)
            *total -= balance;
    }
    return true;
}
