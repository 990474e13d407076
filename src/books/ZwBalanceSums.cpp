#include "books/ZwBookRow.h"

#include "books/BookSql.h"
#include "data/NumberText.h"
#include "data/VkData.h"
#include "data/VkDbset.h"
#include "ledger/ZwSubt.h"

#include <QHash>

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

    const QString start = Literal(startDate);
    QString sql = QStringLiteral("Select ");
    sql += QStringLiteral("Sum(MY*iif(F>0 And T>='%1' And Cer<>'',1,0)),").arg(start);
    sql += QStringLiteral("Sum(NU*iif(F>0 And T>='%1' And Cer<>'',1,0)),").arg(start);
    sql += QStringLiteral("Sum(MY*iif(F<0 And T>='%1' And Cer<>'',1,0)),").arg(start);
    sql += QStringLiteral("Sum(NU*iif(F<0 And T>='%1' And Cer<>'',1,0)),").arg(start);
    sql += QStringLiteral("Sum(F*MY),Sum(F*NU),KNO");
    sql += QStringLiteral(" From %1 Where T<='%2'").arg(table, Literal(endDate));
    if (!code.isEmpty())
        sql += QStringLiteral(" And (KNO='%1' Or KNO Like '%2-*')").arg(Literal(code), LiteralLike(code));
    sql += AndClause(GetStatusFilter(firstOption, secondOption));
    sql += QStringLiteral(" Group By KNO");

    VK_Dbset set(0, 6, 1, db);
    for (int j = 0; j < 6; ++j)
        set.m_doubleNames[j] = QStringLiteral("Expr%1").arg(1000 + j);
    set.m_textNames[0] = QStringLiteral("KNO");
    set.Open(sql);

    // A line counts for its own code and every code above it; looking those up by code reads
    // the result once, however long the list.
    QHash<QString, QList<int>> listed;
    for (int i = 0; i < count; ++i)
        listed[AccountCode(accounts[i])].append(i);
    for (; !set.IsEOF(); set.MoveNext()) {
        const QString kno = set.m_textValues[0];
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
                    sum = FormatNumberFixed(sum, IsQuantity(j) ? 4 : 2) + set.m_doubleValues[j];
                }
            }
        }
    }
    set.Close();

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
