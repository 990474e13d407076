#include "books/ZwBookRow.h"

#include "books/BookSql.h"
#include "data/NumberText.h"
#include "data/VkData.h"
#include "ledger/ZwSubt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetText.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

using namespace books;

namespace {

QString AccountCode(const CVkData& account)
{
    return account.m_textValues.value(CZwSubt::KNO);
}

// FZ read as a whole number, 0 when it is not one.
int AuxiliaryKind(const CVkData& account)
{
    return StrToInt(account.m_textValues.value(CZwSubt::FZ));
}

bool IsQuantity(int sum)
{
    return sum == ZW_SUM_DEBIT_QTY || sum == ZW_SUM_CREDIT_QTY || sum == ZW_SUM_CLOSING_QTY;
}

void RemoveAccount(CVkDataArray& accounts, CZwBalanceSums& sums, int i)
{
    accounts.RemoveAt(i);
    for (QList<double>& list : sums)
        list.removeAt(i);
}

} // namespace

int CZwBookRow::LoadBalanceSums(int firstOption, int secondOption, int dropZeroBalance, int dropZeroTurnover,
                                const QString& code, const QString& startDate, const QString& endDate,
                                const QString& table, JetDb& db, int& mixedKinds, CVkDataArray& accounts,
                                CZwBalanceSums& sums) const
{
    const int count = accounts.GetSize();
    for (QList<double>& list : sums)
        list = QList<double>(count, 0.0);
    mixedKinds = 0;

    // One pass over the lines, each added to its code's group here: the engine would sort the
    // whole year's lines to group them, several times slower than the pass itself. Codes group
    // as the column compares them (case and trailing blanks aside), in the column's order.
    // Every line up to the end counts (the opening balance too), so the lines are read in the
    // table's order, not one by one through the date index; a code's own come through its index.
    QString sql = QStringLiteral("Select KNO,F,MY,NU,iif(T>='%1' And Cer<>'',1,0) From %2 Where +T<='%3'")
                      .arg(Literal(startDate), table, Literal(endDate));
    if (!code.isEmpty())
        sql += QStringLiteral(" And (KNO='%1' Or KNO Like '%2-*')").arg(Literal(code), LiteralLike(code));
    sql += AndClause(GetStatusFilter(firstOption, secondOption));

    struct Group {
        QString code;  // as the first of its lines spells it
        QByteArray key;
        std::array<double, 6> sums{};
    };
    QHash<QByteArray, int> groupOf;
    std::vector<Group> groups;
    QByteArray key;
    db.ForEachRow(sql, {}, [&](const JetRow& line) {
        const QByteArrayView kno = line.textView(0);
        JetTextFolded(kno, key);
        auto it = groupOf.constFind(key);
        if (it == groupOf.cend()) {
            it = groupOf.insert(key, int(groups.size()));
            groups.push_back({QString::fromUtf8(kno), key, {}});
        }
        // A Null reads as 0 here and adds nothing, as it adds nothing to a sum.
        std::array<double, 6>& sum = groups[size_t(*it)].sums;
        const double side = line.getDouble(1);
        const double amount = line.getDouble(2);
        const double quantity = line.getDouble(3);
        if (line.getDouble(4) != 0.0 && side != 0.0) {
            sum[side > 0 ? ZW_SUM_DEBIT_AMOUNT : ZW_SUM_CREDIT_AMOUNT] += amount;
            sum[side > 0 ? ZW_SUM_DEBIT_QTY : ZW_SUM_CREDIT_QTY] += quantity;
        }
        sum[ZW_SUM_CLOSING_AMOUNT] += side * amount;
        sum[ZW_SUM_CLOSING_QTY] += side * quantity;
    });
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.key < b.key; });

    // A line counts for its own code and every code above it; looking those up by code reads
    // the groups once, however long the list.
    QHash<QString, QList<int>> listed;
    for (int i = 0; i < count; ++i)
        listed[AccountCode(accounts[i])].append(i);
    for (const Group& group : groups) {
        const QString& kno = group.code;
        for (qsizetype end = kno.size(); end > 0; end = kno.lastIndexOf(u'-', end - 1)) {
            const auto hit = listed.constFind(kno.left(end));
            if (hit == listed.cend())
                continue;
            for (int i : *hit) {
                const bool hasQuantity = AuxiliaryKind(accounts[i]) != 0;
                for (int j = 0; j < 6; ++j) {
                    if (IsQuantity(j) && !hasQuantity)
                        continue;
                    double& sum = sums[j][i];
                    sum = FormatNumberFixed(sum, IsQuantity(j) ? 4 : 2) + group.sums[size_t(j)];
                }
            }
        }
    }

    if (dropZeroBalance) {
        for (int i = accounts.GetSize() - 1; i >= 0; --i)
            if (qAbs(sums[ZW_SUM_CLOSING_AMOUNT][i]) + qAbs(sums[ZW_SUM_CLOSING_QTY][i]) <= 0.00001)
                RemoveAccount(accounts, sums, i);
    }
    if (dropZeroTurnover) {
        for (int i = accounts.GetSize() - 1; i >= 0; --i)
            if (qAbs(sums[ZW_SUM_DEBIT_AMOUNT][i]) + qAbs(sums[ZW_SUM_DEBIT_QTY][i]) +
                    qAbs(sums[ZW_SUM_CREDIT_AMOUNT][i]) + qAbs(sums[ZW_SUM_CREDIT_QTY][i]) <=
                0.00001)
                RemoveAccount(accounts, sums, i);
    }

    bool quantity = false;
    bool currency = false;
    for (int i = 0; i < accounts.GetSize(); ++i) {
        const int kind = AuxiliaryKind(accounts[i]);
        quantity = quantity || kind == 1;
        currency = currency || kind == 2;
    }
    mixedKinds = quantity && currency ? 3 : (quantity ? 1 : (currency ? 2 : 0));
    return accounts.GetSize();
}
