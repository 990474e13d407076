/*
 * Reads, totals and replaces the opening balance rows of subjects, which share a table with other
 * rows and are told apart by their blank voucher number. The ledger number picks the table, P0 for
 * non-zero and PX for zero, and also decides whether a closed month blocks changes. A row holds
 * its side F (1 or -1) apart from amount and quantity; a single read hands the side back
 * separately, while totals over children are already signed. Saving deletes and reinserts, so a
 * subject without a balance has no row.
 */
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

// The side of a ledger subject's class. A chart with a sixth class keeps common subjects
// under 3, equity under 4, costs under 5 and profit and loss under 6 (revenues 60 to 63); the
// five-class charts keep equity under 3, costs under 4 and profit and loss under 5 (revenues
// 51 to 53). Assets come first in both, liabilities second.
int ClassSide(const QString& code, JetDb& db)
{
    // An empty code or one starting with a non-digit gives -1 and ends in the default side 1.
    const int first = code.isEmpty() ? -1 : code[0].digitValue();
    // Stays -1 when the second character is no digit, so "5" or "5-1" falls outside both revenue
    // ranges.
    const int two = code.size() >= 2 && code[1].isDigit() ? first * 10 + code[1].digitValue() : -1;
    // Only classes 3 to 5 change meaning between the charts, so the query is skipped for the
    // others.
    const bool sixClasses =
        first >= 3 && first <= 5 &&
        db.OpenRecordset(QStringLiteral("Select Count(*) From SUBT Where CLAS=1 And KNO Like '6*'")).getLong(0) > 0;
    switch (first) {
    case 2: return -1;
    case 3: return sixClasses ? 1 : -1;
    case 4: return sixClasses ? -1 : 1;
    // In a five-class chart 5101 gives 51 and side -1, while 5401 gives 54 and side 1; with six
    // classes both are costs and give 1.
    case 5: return sixClasses || two < 51 || two > 53 ? 1 : -1;
    case 6: return two >= 60 && two <= 63 ? -1 : 1;
    default: return 1;
    }
}

} // namespace

// Takes the first answer found: the side of the subject's own opening row, then the side stated in
// SUBT, then the side of its class. PX subjects without a row get 1.
int CZwOpenBal::ProposedSide(const QString& code, JetDb& db, int ledger)
{
    CZwOpenBal own(ledger);
    if (const int side = own.Read(code, db))
        return side;
    if (!ledger)
        return 1;
    JetRecordset stated = db.OpenRecordset(QStringLiteral("Select DLF From SUBT Where KNO=? And OP='a'"), {code});
    if (!stated.isEOF() && (stated.getLong(0) == 1 || stated.getLong(0) == -1))
        return int(stated.getLong(0));
    return ClassSide(code, db);
}

QString CZwOpenBal::Table() const
{
    return m_nLedger ? QStringLiteral("P0") : QStringLiteral("PX");
}

// Returns the side, or 0 with the balance reset when there is no opening row. The side is not
// multiplied into the amount or quantity, so callers must apply it themselves.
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

// Appends one balance per child, in the children's order, each totalling the child's own row and
// those of all its descendants. One query serves all children; an empty parent reads every opening
// row.
void CZwOpenBal::SumChildren(const QString& parent, const CVkDataArray& children, QList<CZwOpenBal>& balances,
                             JetDb& db, int ledger)
{
    // The list may already hold balances, so child i belongs at first + i.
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
            // The dash keeps siblings apart: 1-10-2 counts towards 1-10 but not 1-1.
            const QString child = children[i].m_textValues.value(CZwSubt::KNO);
            if (code.compare(child, Qt::CaseInsensitive) != 0 &&
                !code.startsWith(child + u'-', Qt::CaseInsensitive))
                continue;
            CZwOpenBal& sum = balances[first + i];
            sum.m_dQuantity += rs.getDouble(2);
            sum.m_dAmount += rs.getDouble(1);
            // Amounts still add up for such a child, but its quantity is held at 0 whatever the
            // rows contain.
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
    // Max over an empty SYSTAB would be Null, so the count turns that case into 0, meaning no
    // month is closed.
    JetRecordset rs = db.OpenRecordset(QStringLiteral("Select iif(Count(*)>0,Max(MM),0) From SYSTAB"));
    return !rs.isEOF() && rs.getLong(0) >= 1;
}

QString CZwOpenBal::ClosedMessage()
{
    return QStringLiteral("本月已作月结，不能再修改年初余额！");
}

// Replaces the subject's opening row. False means nothing was changed, either because the start
// date is unusable or because a month is closed.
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
    // The direct parent's opening row goes too, as totals over descendants would otherwise count
    // it beside the child's: saving 1-2-3 clears 1-2 but leaves 1 alone.
    const int cut = int(code.lastIndexOf(u'-'));
    if (cut > 0)
        db.Execute(remove, {code.left(cut)}, dbFailOnError);
    // Absolute values keep a negative amount from cancelling a quantity. A balance of practically
    // zero ends as a plain deletion.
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
