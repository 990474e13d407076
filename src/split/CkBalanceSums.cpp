// The split balance and turnover table: six sums per listed project or unit code.
#include "split/CkPm.h"

#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "platform/db/JetQuote.h"

#include <QHash>
#include <cmath>

// One query, grouped by the chosen column, yields six sums per code value; each group is then
// added to the listed codes that begin its value. Sums 0 and 1 total MY and NU where F>0 from
// firstDate on, 2 and 3 the same where F<0, and 4 and 5 the signed balances up to lastDate, with
// no lower date. The result is the number of codes left.
int CCkPm::LoadBalanceSums(int includeUnreviewed, int dropZeroBalance, int dropZeroTurnover, const QString& subject,
                           const CCkProjects& projects, const QString& unit, const QString& firstDate,
                           const QString& lastDate, JetDb& db, int grouping, int quantityDimension, int& quantityFlag,
                           QStringList& codes, QStringList& names, CZwBalanceSums& sums)
{
    const qsizetype n = codes.size();
    for (QList<double>& sum : sums)
        sum = QList<double>(n, 0.0);

    const QString column = grouping == 0   ? QStringLiteral("KNO0")
                           : grouping == 1 ? QStringLiteral("KNO1")
                                           : QStringLiteral("DW");
    const QString from = JetQuote(firstDate);
    // Rows with an empty Cer stay out of the four turnover sums but still count in the balances.
    QString sql = QStringLiteral("Select ");
    for (const char* part : {"Sum(MY*iif(F>0 And T>=%1 And Cer<>'',1,0)),", "Sum(NU*iif(F>0 And T>=%1 And Cer<>'',1,0)),",
                             "Sum(MY*iif(F<0 And T>=%1 And Cer<>'',1,0)),", "Sum(NU*iif(F<0 And T>=%1 And Cer<>'',1,0)),"})
        sql += QString::fromLatin1(part).arg(from);
    sql += QStringLiteral("Sum(F*MY),Sum(F*NU),");
    sql += QStringLiteral("%1 From PM %2 And T<=%3 Group By %1")
               .arg(column, BuildCondition(subject, projects, unit, includeUnreviewed), JetQuote(lastDate));

    VK_Dbset groups(0, 6, 1, db);
    // Jet names unnamed result columns Expr1000, Expr1001 and so on, so the order of the Select
    // decides each sum's index.
    for (int j = 0; j < 6; ++j)
        groups.m_doubleNames[j] = QStringLiteral("Expr%1").arg(1000 + j);
    groups.m_textNames = {column};
    groups.Open(sql);

    // Each group looks up its own prefixes among the listed codes (a code may be listed twice).
    QHash<QString, QList<qsizetype>> positions;
    for (qsizetype i = 0; i < n; ++i)
        positions[codes[i]].append(i);
    const bool flag = quantityFlag != 0;
    bool exactSeen = false;
    QList<qsizetype> matched;
    for (; !groups.IsEOF(); groups.MoveNext()) {
        const QString value = groups.m_textValues[0];
        matched.clear();
        // The value "201" is looked up as "", "2", "20" and "201", so a listed parent code
        // collects the groups below it.
        for (qsizetype length = 0; length <= value.size(); ++length) {
            const auto found = positions.constFind(value.left(length));
            if (found != positions.constEnd())
                matched += *found;
        }
        for (const qsizetype i : matched) {
            const bool exact = codes[i] == value;
            // When the grouping is itself the quantity dimension, quantities are added only to the
            // code equal to the group's value, not to its parents.
            const bool quantities = (flag && grouping != quantityDimension) || exact;
            if (flag && grouping == quantityDimension && exact)
                exactSeen = true;
            for (int j = 0; j < 6; ++j) {
                const bool amount = j % 2 == 0;
                if (amount || quantities)
                    sums[j][i] = FormatNumberFixed(sums[j][i], amount ? 2 : 4) + groups.m_doubleValues[j];
            }
        }
    }

    // Going from the end keeps the indexes still to be visited valid while codes, names and sums
    // shrink together.
    auto prune = [&](auto isZero) {
        for (qsizetype i = codes.size() - 1; i >= 0; --i) {
            if (!isZero(i))
                continue;
            codes.removeAt(i);
            if (i < names.size())
                names.removeAt(i);
            for (QList<double>& sum : sums)
                sum.removeAt(i);
        }
    };
    if (dropZeroBalance)
        prune([&](qsizetype i) { return std::fabs(sums[4][i]) + std::fabs(sums[5][i]) <= 0.00001; });
    if (dropZeroTurnover)
        prune([&](qsizetype i) {
            return std::fabs(sums[0][i]) + std::fabs(sums[1][i]) + std::fabs(sums[2][i]) + std::fabs(sums[3][i]) <=
                   0.00001;
        });
    // The leading category digit was needed for the prefix lookup, so it is cut only now; unit
    // codes have none.
    if (grouping == 0 || grouping == 1)
        for (QString& code : codes)
            code = code.mid(1);
    quantityFlag = flag && (grouping != quantityDimension || exactSeen) ? 1 : 0;
    return int(codes.size());
}
