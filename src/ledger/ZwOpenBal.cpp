#include "ledger/ZwOpenBal.h"

#include "admin/VkYearFile.h"
#include "data/AccountCalendar.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/VkData.h"
#include "ledger/ZwSubt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"

#include <cmath>

namespace {

// Opening rows carry an empty voucher number; the text rule (trailing blanks ignored)
// makes the entry's four blanks and the carry-forward's empty text the same row.
const QString kOpeningRow = QStringLiteral("strcomp(CER,'    ',0)=0");

} // namespace

QString CZwOpenBal::Table() const
{
    return m_nLedger ? QStringLiteral("P0") : QStringLiteral("PX");
}

int CZwOpenBal::Read(const QString& code, JetDb& db)
{
    JetRecordset rs = db.OpenRecordset(
        QStringLiteral("Select F,MY,NU From %1 Where KNO=? And %2").arg(Table(), kOpeningRow), {code});
    if (rs.isEOF()) {
        Reset();
        return 0;
    }
    m_dQuantity = rs.getDouble(2);
    m_dAmount = rs.getDouble(1);
    return rs.getLong(0);
}

void CZwOpenBal::SumChildren(const QString& parent, const CVkDataArray& children, QList<CZwOpenBal>& balances,
                             JetDb& db, int ledger)
{
    const int first = int(balances.size());
    for (int i = 0; i < children.GetSize(); ++i)
        balances.append(CZwOpenBal(ledger));
    QString sql = QStringLiteral("Select KNO,F*MY,F*NU From %1 Where ").arg(ledger ? u"P0" : u"PX");
    if (!parent.isEmpty())
        sql += QStringLiteral("(KNO='%1' Or KNO Like '%2-*') And ")
                   .arg(JetEscape(parent), JetEscape(JetLikeLiteral(parent)));
    sql += kOpeningRow + QStringLiteral(" Order By KNO");
    for (JetRecordset rs = db.OpenRecordset(sql); !rs.isEOF(); rs.moveNext()) {
        const QString code = rs.getText(0);
        for (int i = 0; i < children.GetSize(); ++i) {
            const QString child = children[i].m_textValues.value(CZwSubt::KNO);
            if (code.compare(child, Qt::CaseInsensitive) != 0 &&
                !code.startsWith(child + u'-', Qt::CaseInsensitive))
                continue;
            CZwOpenBal& sum = balances[first + i];
            sum.m_dQuantity += rs.getDouble(2);
            sum.m_dAmount += rs.getDouble(1);
            if (children[i].m_textValues.value(CZwSubt::FZ) == QLatin1String("0"))
                sum.m_dQuantity = 0;
            break;
        }
    }
}

bool CZwOpenBal::IsClosed(JetDb& db, int ledger)
{
    // The single-entry books know no month closing.
    if (!ledger)
        return false;
    JetRecordset rs = db.OpenRecordset(QStringLiteral("Select iif(Count(*)>0,Max(MM),0) From SYSTAB"));
    return !rs.isEOF() && rs.getLong(0) >= 1;
}

QString CZwOpenBal::ClosedMessage()
{
    return QStringLiteral("本月已作月结，不能再修改年初余额！");
}

bool CZwOpenBal::Save(const QString& code, int direction, double quantity, double amount, JetDb& db) const
{
    const QString start = FormatMonthBoundary(db, 1, false);
    if (start.size() != 8)
        return false;
    QString summary = QStringLiteral("期 初 余 额");
    QString operatorNo;
    if (CVkAppServices* app = GetAppServices())
        if (CVkYearFile* file = app->GetYearFilePtr()) {
            if (!file->GetAdjacentYearPath(true).isEmpty())
                summary = QStringLiteral("上 年 结 转");
            operatorNo = file->GetOperatorNo();
        }
    const QString remove = QStringLiteral("Delete From %1 Where KNO=? And %2").arg(Table(), kOpeningRow);
    JetTransaction transaction(db);
    // Asked inside the write's transaction, so a month closed meanwhile is seen.
    if (IsClosed(db, m_nLedger))
        return false;
    db.Execute(remove, {code}, dbFailOnError);
    const int cut = int(code.lastIndexOf(u'-'));
    if (cut > 0)
        db.Execute(remove, {code.left(cut)}, dbFailOnError);
    if (std::fabs(quantity) + std::fabs(amount) > 0.0001)
        db.Execute(QStringLiteral("Insert Into %1(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                                  "Values(?,'    ',0,?,?,?,?,?,'4','01',?,'0','0')")
                       .arg(Table()),
                   {start, summary, code, std::int64_t(direction), RoundAmount(amount),
                    RoundQuantity(quantity), operatorNo},
                   dbFailOnError);
    transaction.commit();
    return true;
}
