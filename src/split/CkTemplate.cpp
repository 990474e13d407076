// Entry templates on split subjects: a template line's pattern expanded to voucher lines and
// their split lines.
#include "split/CkPm.h"

#include "data/VkDbset.h"
#include "formula/CaculateChild.h"
#include "ledger/ZwSubt.h"
#include "platform/db/JetDb.h"
#include "split/CkKm.h"
#include "voucher/ZwAutCer.h"

namespace {

// These two arrays run in step: index 0 is the first project, 1 the second project, 2 the unit,
// and the pattern of dimension i is patterns[i + 1]. An empty flag text on a subject means it is
// not split by that dimension.
const CZwSubt::TextField kDimensionFlags[3] = {CZwSubt::K0, CZwSubt::K1, CZwSubt::DW};
const char* const kDimensionColumns[3] = {"KNO0", "KNO1", "DW"};

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Missing parts come out empty but keep their separators, so a position always has three
// backslashes after the subject: 5501 with parts 102, empty and 001 gives 5501\102\\001.
QString Account(const QString& subject, const QStringList& parts)
{
    return QStringLiteral("%1\\%2\\%3\\%4").arg(subject, parts.value(0), parts.value(1), parts.value(2));
}

} // namespace

// Each accepted subject adds one line to lines and one pair to index. The result counts the codes
// the pattern matched, including those the subject check then skips, so it can exceed the number
// of lines added. patterns[0] is overwritten on the way and ends as the last accepted code.
int CCkPm::ExpandTemplateLine(CZwAutCerArray& lines, CZwAutCerArray& splitLines, CCkExpandIndex& index,
                              CCkPatterns& patterns, CZwAutCer line, CCaculateChild& evaluator, JetDb& db)
{
    if (IsBlank(patterns[0]))
        return 0;
    // BuildCodeCondition turns the text into an SQL condition in place, so it works on a copy and
    // the pattern itself stays readable.
    QString condition = patterns[0];
    if (!evaluator.BuildCodeCondition(condition, QStringLiteral("KNO"), QStringLiteral("-")))
        return 0;
    // With choice 1 the codes come from the entries in P0, and split lines from the combinations
    // found in PM; otherwise both come from the subject, project and unit lists.
    const bool inUse = line.choice == 1;
    QStringList codes;
    for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select Distinct KNO From %1 Where %2 %3 Order By KNO")
                                                .arg(inUse ? QStringLiteral("P0") : QStringLiteral("Subt"), condition,
                                                     inUse ? QStringLiteral("And Mk='4'") : QString()));
         !rs.isEOF(); rs.moveNext())
        codes << rs.getText(0);

    // The codes are all read before this loop, so no recordset is still open while Find and the
    // expansions run their own queries.
    for (const QString& code : codes) {
        CZwSubt subject(1);
        subject.Code() = code;
        // Only a lowest-level subject of plain or split use; codes reserved for other uses
        // are never taken.
        if (subject.Find(db, VK_FIND_SUBTREE, true) != 1)
            continue;
        // A subject without a use mark is a plain one, as the voucher's subject check has it.
        const QString use = subject.Text(CZwSubt::OP).trimmed();
        const bool split = use.compare(u"a", Qt::CaseInsensitive) == 0;
        if (!use.isEmpty() && use != QLatin1String("0") && !split)
            continue;
        line.KNO = code;
        lines.Add(line);
        // The pair is the start and count of this line's slice of splitLines. The start must be
        // taken before the expansion appends: with 5 split lines present and 3 added, the pair
        // ends as {5, 3}. A plain subject keeps count 0.
        index.append({int(splitLines.size()), 0});
        patterns[0] = code;
        if (split)
            index.last().second = inUse ? ExpandFromEntries(splitLines, subject, patterns, line, evaluator, db)
                                        : ExpandFromLists(splitLines, subject, patterns, line, evaluator, db);
    }
    return int(codes.size());
}

// Builds every combination of the allowed codes: 2 first projects, no second project and 3 units
// give 2 x 1 x 3 = 6 lines. A split dimension without matching codes makes the result 0.
int CCkPm::ExpandFromLists(CZwAutCerArray& splitLines, CZwSubt subject, const CCkPatterns& patterns, CZwAutCer line,
                           CCaculateChild& evaluator, JetDb& db)
{
    QList<QStringList> dimensions;
    for (int i = 0; i < 3; ++i) {
        const QString flag = subject.Text(kDimensionFlags[i]);
        if (flag.isEmpty()) {
            // One empty code stands for an unsplit dimension; an empty list here would cancel the
            // whole product.
            dimensions << QStringList{QString()};
            continue;
        }
        QString clause;
        JetValues values;
        if (i < 2) {
            clause = QStringLiteral("Where KNO Like ?");
            // The flag is the project category, so flag 2 binds 2* and admits only codes starting
            // with 2. Units have no category and start without a clause.
            values.emplace_back(flag + u'*');
        }
        if (!IsBlank(patterns[i + 1])) {
            QString condition = patterns[i + 1];
            if (!evaluator.BuildCodeCondition(condition, QStringLiteral("KNO"), QString()))
                return 0;
            clause += (clause.isEmpty() ? QStringLiteral("Where ") : QStringLiteral(" And ")) + condition;
        }
        QStringList codes;
        for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select KNO From %1 %2 Order By KNO")
                                                    .arg(i < 2 ? QStringLiteral("PRG") : QStringLiteral("CKDw"), clause),
                                                values);
             !rs.isEOF(); rs.moveNext()) {
            const QString code = rs.getText(0);
            // Only lowest-level projects carry lines.
            if (i < 2 && CCkKm(code).Find(db, 1) != 1)
                continue;
            codes << code;
        }
        dimensions << codes;
    }
    const QString code = subject.Code();
    int appended = 0;
    for (const QString& first : dimensions[0])
        for (const QString& second : dimensions[1])
            for (const QString& unit : dimensions[2]) {
                line.KNO = Account(code, {first, second, unit});
                splitLines.Add(line);
                ++appended;
            }
    return appended;
}

// Unlike ExpandFromLists, this yields only the combinations that occur in PM for the subject, not
// their full product.
int CCkPm::ExpandFromEntries(CZwAutCerArray& splitLines, CZwSubt subject, const CCkPatterns& patterns,
                             CZwAutCer line, CCaculateChild& evaluator, JetDb& db)
{
    const QString code = subject.Code();
    QString condition = code;
    if (!evaluator.BuildCodeCondition(condition, QStringLiteral("KNO"), QStringLiteral("-")))
        return 0;
    QString clause = QStringLiteral("Where %1 And Mk='4' And Jc='0'").arg(condition);
    QStringList columns;
    QList<int> listed;
    for (int i = 0; i < 3; ++i) {
        if (subject.Text(kDimensionFlags[i]).isEmpty())
            continue;
        const QString column = QString::fromLatin1(kDimensionColumns[i]);
        columns << QStringLiteral("Rtrim(%1)").arg(column);
        // Remembers which dimension each selected column belongs to. Split by first project and
        // unit, listed is {0, 2}, so the second value of a row goes to parts[2].
        listed << i;
        if (!IsBlank(patterns[i + 1])) {
            QString own = patterns[i + 1];
            if (!evaluator.BuildCodeCondition(own, column, QString()))
                return 0;
            clause += QStringLiteral(" And ") + own;
        }
    }
    // A split subject is split by something; without a dimension there is no split line.
    if (columns.isEmpty())
        return 0;
    const QString list = columns.join(u',');
    VK_Dbset rows(0, 0, int(listed.size()), db);
    // Jet names unaliased expressions Expr1000, Expr1001 and so on; the Rtrim columns are read
    // under those names.
    for (int j = 0; j < listed.size(); ++j)
        rows.m_textNames[j] = QStringLiteral("Expr%1").arg(1000 + j);
    rows.Open(QStringLiteral("Select Distinct %1 From PM %2 Order By %1").arg(list, clause));
    int appended = 0;
    for (; !rows.IsEOF(); rows.MoveNext()) {
        QStringList parts{QString(), QString(), QString()};
        for (int j = 0; j < listed.size(); ++j)
            parts[listed[j]] = rows.m_textValues[j];
        line.KNO = Account(code, parts);
        splitLines.Add(line);
        ++appended;
    }
    return appended;
}
