// The single-entry books' report functions: "xm" + an amount code, one-value sums over the
// counted records (MK "4") of PX in a year file.
#include "singlebook/XmDataType.h"

#include "data/VkDbset.h"
#include "formula/CaculateChild.h"
#include "ledger/ZwDataType.h"
#include "platform/db/JetDb.h"

#include <memory>

namespace {

// The arguments of one call (accounts[, months[, file]]): the month argument is "#y" and
// the file argument "#z" when blank.
struct XmArguments {
    QString accounts;
    QString months;
    QString file;
};

bool SplitArguments(CCaculateChild* evaluator, const QString& arguments, XmArguments& out)
{
    if (!evaluator->CheckArgumentRange(arguments, 1, 3))
        return false;
    out.accounts = CCaculate::GetArgument(arguments, 0).trimmed();
    out.months = CCaculate::GetArgument(arguments, 1).trimmed();
    if (out.months.isEmpty())
        out.months = QStringLiteral("#y");
    out.file = CCaculate::GetArgument(arguments, 2).trimmed();
    if (out.file.isEmpty())
        out.file = QStringLiteral("#z");
    return true;
}

// Makes the file the argument names the query database of the sums.
bool UseFileArgument(CCaculateChild* evaluator, const XmArguments& args)
{
    const std::unique_ptr<CCaculate> child = evaluator->CreateChild();
    QString name;
    int type = CCaculate::TypeText;
    if (!evaluator->EvaluateIn(*child, args.file, name, type))
        return false;
    return evaluator->UseDataFile(name);
}

// Mode of the month condition: 0 the months listed, 1 before the month with its opening
// records, 2 up to the month.
int MonthMode(const QString& code)
{
    if (code[0] == u'f' || code[0] == u'n')
        return 0;
    return code[2] == u'c' ? 1 : 2;
}

// A calculation's collecting pass reads nothing: these sums are asked again afterwards.
bool Collecting(const CCaculateChild* evaluator)
{
    return evaluator->m_pFetchBatch && evaluator->m_pFetchBatch->m_bCollecting;
}

// The account list and the month list as conditions on KNO and TT.
bool BuildConditions(CCaculateChild* evaluator, const QString& code, XmArguments& args)
{
    return evaluator->BuildCodeCondition(args.accounts, QStringLiteral("KNO"), QStringLiteral("-")) &&
           evaluator->BuildMonthCondition(args.months, MonthMode(code), QStringLiteral("TT"), QStringLiteral("CER"));
}

int NumberResult(double value, QString& result, int& type)
{
    result = LedgerNumberText(value);
    type = CCaculate::TypeNumber;
    return 1;
}

} // namespace

int CXmDataType::EvaluateFunction(CCaculateChild* evaluator, const QString& name, const QString& arguments,
                                  QString& result, int& type)
{
    if (!name.startsWith(u"xm"))
        return 0;
    QString code = name.mid(2);
    const int lowerCase = evaluator->NormalizeAmountCode(code);
    if (lowerCase < 0)
        return 0;
    const bool amounts = lowerCase == 1;
    if (code.startsWith(u't'))
        return SumBalancesBySide(evaluator, amounts, code, arguments, result, type);
    return SumRecords(evaluator, amounts, code, arguments, result, type);
}

int CXmDataType::SumRecords(CCaculateChild* evaluator, bool amounts, const QString& code, const QString& arguments,
                            QString& result, int& type)
{
    XmArguments args;
    if (!SplitArguments(evaluator, arguments, args) || !UseFileArgument(evaluator, args) ||
        !BuildConditions(evaluator, code, args))
        return -1;
    if (Collecting(evaluator))
        return NumberResult(0.0, result, type);
    const QString column = amounts ? QStringLiteral("My") : QStringLiteral("Nu");
    QString sql;
    if (code == u"fj" || code == u"fd")
        sql = QStringLiteral("Select iif(Count(*)>0,Sum(%1),0) From PX Where Mk = '4' And %2 And %3 And f=%4")
                  .arg(column, args.accounts, args.months, code == u"fj" ? QStringLiteral("1") : QStringLiteral("-1"));
    else
        sql = QStringLiteral("Select iif(Count(*)>0,Sum(f*%1),0) From PX Where Mk = '4' And %2 And %3")
                  .arg(column, args.accounts, args.months);
    double value = ExecScalarDouble(*evaluator->m_pQueryDb, sql);
    if (code[0] != u'f' && code[1] == u'd')
        value = -value;
    return NumberResult(value, result, type);
}

int CXmDataType::SumBalancesBySide(CCaculateChild* evaluator, bool amounts, const QString& code,
                                   const QString& arguments, QString& result, int& type)
{
    XmArguments args;
    if (!SplitArguments(evaluator, arguments, args) || !BuildConditions(evaluator, code, args) ||
        !UseFileArgument(evaluator, args))
        return -1;
    if (Collecting(evaluator))
        return NumberResult(0.0, result, type);
    // Every account's balance in one pass, each on its own records: an account whose code
    // begins with another's is not counted twice.
    const QString column = amounts ? QStringLiteral("My") : QStringLiteral("Nu");
    JetRecordset balances = evaluator->m_pQueryDb->OpenRecordset(
        QStringLiteral("Select Sum(F*%1) From PX Where MK = '4' And %2 And %3 Group By KNO")
            .arg(column, args.accounts, args.months));
    const bool debit = code[1] == u'j';
    double total = 0.0;
    for (; !balances.isEOF(); balances.moveNext()) {
        const double balance = balances.getDouble(0);
        if (debit && balance > 0.000001)
            total += balance;
        else if (!debit && balance < -0.000001)
            total -= balance;
    }
    return NumberResult(total, result, type);
}
