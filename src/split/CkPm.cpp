/*
 * Reads and writes the lines of table PM, which split a subject's amounts and quantities by
 * project and unit. The line queries share one column layout, so ReadLines and ReadRow serve
 * single lines and grouped totals alike. Writing goes through Insert, which rounds the figures and
 * drops lines with neither amount nor quantity. SaveOpening works on the fields the caller has
 * filled in: it checks them, replaces that one opening line and passes the subject's new sum to
 * CZwOpenBal in the same transaction.
 */
#include "split/CkPm.h"

#include "admin/VkYearFile.h"
#include "data/AccountCalendar.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "ledger/ZwOpenBal.h"
#include "ledger/ZwSubt.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkDw.h"
#include "split/CkKm.h"
#include "voucher/VoucherStore.h"

#include <cmath>

namespace {

// The twelve text columns every line query ends with, after RN, F, MY and NU.
const QString kLineTexts = QStringLiteral(
    "Rtrim(T),Rtrim(TT),Rtrim(Cer),Rtrim(Mry),Rtrim(KNO),Rtrim(KNO0),\t\tRtrim(KNO1),Rtrim(DW),Rtrim(Mk),Rtrim(Opno),"
    "Rtrim(LY),Rtrim(bz)");

// A line query's columns: two longs, two doubles, then the twelve texts from Expr1004 on.
void NameLineColumns(VK_Dbset& set, const QString& firstLong, const QString& firstDouble, const QString& secondDouble)
{
    set.m_longNames = {firstLong, QStringLiteral("F")};
    set.m_doubleNames = {firstDouble, secondDouble};
    for (int i = 0; i < 12; ++i)
        set.m_textNames[i] = QStringLiteral("Expr%1").arg(1004 + i);
}

// The record is the buffer for each row, so the calling object ends up holding the last line read.
// The list is added to, not cleared, and the count covers what it held before.
int ReadLines(CCkPm& record, VK_Dbset& set, CCkPmArray& list)
{
    for (; !set.IsEOF(); set.MoveNext()) {
        record.ReadRow(set);
        list << record;
    }
    return int(list.size());
}

// The place markers take KNO, KNO0, KNO1 and DW in this order; an unused project or unit is
// matched as an empty text.
const QString kOwnOpening = QStringLiteral("KNO=? And KNO0=? And KNO1=? And DW=? And JC='0' And Cer=''");

} // namespace

void CCkPm::Clear()
{
    *this = CCkPm();
}

void CCkPm::ReadRow(const VK_Dbset& row)
{
    F = row.m_longValues[1];
    MY = row.m_doubleValues[0];
    NU = row.m_doubleValues[1];
    const QStringList& t = row.m_textValues;
    T = t[0];
    TT = t[1];
    Cer = t[2];
    Mry = t[3];
    KNO = t[4];
    KNOx[0] = t[5];
    KNOx[1] = t[6];
    DW = t[7];
    Mk = ScanDecimalInt(t[8]);
    Opno = t[9];
    LY = t[10];
    bz = t[11];
}

int CCkPm::LoadList(const QString& where, const QString& orderBy, CCkPmArray& list, JetDb& db,
                    const QStringList& whereValues)
{
    VK_Dbset set(2, 2, 12, db);
    NameLineColumns(set, QStringLiteral("RN"), QStringLiteral("MY"), QStringLiteral("NU"));
    set.Open(QStringLiteral("Select RN,F,MY,NU,") + kLineTexts + QStringLiteral(" From PM %1 Order By %2").arg(where, orderBy),
             TextValues(whereValues));
    return ReadLines(*this, set, list);
}

int CCkPm::LoadTotals(int jc, const QString& lastMonth, CCkPmArray& list, JetDb& db)
{
    QStringList values{lastMonth};
    QString filter;
    // A negative jc takes all lines. The month is put in first because its marker comes first in
    // the SQL.
    if (jc >= 0) {
        filter = QStringLiteral(" And Jc=?");
        values << QString::number(jc);
    }
    // The quantity is summed beside the amount, so a total carries its group's quantity.
    VK_Dbset set(2, 2, 12, db);
    NameLineColumns(set, QStringLiteral("Expr1000"), QStringLiteral("Expr1002"), QStringLiteral("Expr1003"));
    // Constants fill the places of columns that are not grouped, so ReadRow can read the result.
    // The '' or '0000' for Cer keeps opening lines apart from voucher lines in the groups.
    set.Open(QStringLiteral("Select 0,F,Sum(MY),Sum(NU),'',Rtrim(TT),iif(Cer='','','0000'),'',Rtrim(KNO),Rtrim(KNO0),"
                            "\t\tRtrim(KNO1),'','4','','0',Rtrim(bz) From PM Where Mk='4' And TT<=?%1"
                            "\t\tGroup By f,Rtrim(TT),iif(Cer='','','0000'),Rtrim(KNO),Rtrim(KNO0),Rtrim(KNO1),Rtrim(bz)")
                 .arg(filter),
             TextValues(values));
    return ReadLines(*this, set, list);
}

int CCkPm::LoadVoucherLines(CCkPmArray& list, const QString& month, const QString& number, JetDb& db)
{
    return LoadList(QStringLiteral("Where TT=? And Cer=?"), QStringLiteral("RN"), list, db, {month, number});
}

bool CCkPm::Insert(int jc, int rn, JetDb& db) const
{
    // The absolute values are added, so an amount and a quantity of opposite sign cannot cancel
    // out; MY=0 with NU=5 is still written.
    if (std::fabs(MY) + std::fabs(NU) <= 1e-6)
        return false;
    db.Execute(QStringLiteral("Insert Into PM(JC,RN,F,MY,NU,T,TT,Cer,Mry,KNO,KNO0,KNO1,DW,Mk,Opno,LY,bz) "
                              "\t\tValues(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               {QString::number(jc), std::int64_t(rn), std::int64_t(F), RoundAmount(MY), RoundQuantity(NU), T, TT, Cer, Mry,
                KNO, KNOx[0], KNOx[1], DW, QString::number(Mk), Opno, LY, bz},
               dbFailOnError);
    return true;
}

int CCkPm::InsertList(int jc, const CCkPmArray& lines, JetDb& db)
{
    int written = 0;
    // RN grows with the lines written, not the lines seen: if the second of three is empty, the
    // others get 1 and 2.
    for (const CCkPm& line : lines)
        if (line.Insert(jc, written + 1, db))
            ++written;
    return written;
}

bool CCkPm::SaveOpening(JetDb& db)
{
    CZwSubt subject(1);
    if (KNO.isEmpty() || subject.LoadSplitSubject(KNO, db) != 1) {
        VkMessageBox(QStringLiteral("科目不存在，请重输!"), MB_ICONERROR);
        return false;
    }
    const CZwSubt::TextField flags[2] = {CZwSubt::K0, CZwSubt::K1};
    for (int i = 0; i < 2; ++i) {
        const QString flag = subject.Text(flags[i]);
        // Input for a project the subject does not use is dropped, not refused, so the line is
        // stored and found with an empty text.
        if (flag.isEmpty()) {
            KNOx[i].clear();
            continue;
        }
        // A project code starts with its category digit: where the flag is "1", a code such as
        // "102" passes and "203" does not.
        if (KNOx[i].left(1) != flag) {
            VkMessageBox(QStringLiteral("%1 != %2\n第%3项目科目代码首位与核算方式不一致！").arg(KNOx[i].left(1), flag, QString::number(i + 1)),
                         MB_ICONERROR);
            return false;
        }
        if (CCkKm(KNOx[i]).Find(db, 0) != 1 || CCkKm(KNOx[i]).Find(db, 1) != 1) {
            VkMessageBox(QStringLiteral("第%1项目科目不存在或非最代级！").arg(i + 1), MB_ICONERROR);
            return false;
        }
    }
    if (subject.Text(CZwSubt::DW).isEmpty()) {
        DW.clear();
    } else if (DW.isEmpty() || !CCkDw().Load(DW, db)) {
        VkMessageBox(QStringLiteral("单位或部门代码为空或不存在！"), MB_ICONERROR);
        return false;
    }
    // Checked before anything is deleted, so a refusal leaves the stored balance.
    if (CZwOpenBal::IsClosed(db)) {
        VkMessageBox(CZwOpenBal::ClosedMessage(), MB_ICONERROR);
        return false;
    }
    const QString start = FormatMonthBoundary(db, 1, false);
    if (start.size() != 8) {
        VkMessageBox(QStringLiteral("年初时间异常！"), MB_ICONERROR);
        return false;
    }

    KNO = subject.Code();
    T = start;
    TT = QStringLiteral("01");
    Cer.clear();
    Mry = QStringLiteral("期 初 余 额");
    if (CVkAppServices* app = GetAppServices())
        if (CVkYearFile* file = app->GetYearFilePtr(); file && !file->GetAdjacentYearPath(true).isEmpty())
            Mry = QStringLiteral("上 年 结 转");
    Opno = CurrentOperatorNo();
    LY = QStringLiteral("0");
    bz = QStringLiteral("0");
    Mk = 4;

    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Delete From PM Where ") + kOwnOpening, {KNO, KNOx[0], KNOx[1], DW}, dbFailOnError);
    // A line of zero is not inserted, so saving zero just removes the old balance.
    Insert(0, 0, db);
    // The sum runs over all projects and units of the subject: 300 with F=1 and 100 with F=-1 give
    // 200. The count test gives 0 where a sum over no lines would be Null. If the Save below
    // fails, the method returns before the commit.
    JetRecordset sum = db.OpenRecordset(
        QStringLiteral("Select iif(Count(*)>0,Sum(f*my),0) From PM Where KNO=? \t\tAnd JC='0' And Cer=''"), {KNO});
    const double amount = sum.isEOF() ? 0.0 : sum.getDouble(0);
    if (!CZwOpenBal(1).Save(KNO, 1, 0.0, amount, db))
        return false;
    transaction.commit();
    return true;
}

void CCkPm::GetOpening(double& amount, double& quantity, JetDb& db) const
{
    amount = quantity = 0.0;
    JetRecordset rs = db.OpenRecordset(QStringLiteral("Select Count(*),Sum(f*my),Sum(f*nu) From PM Where ") + kOwnOpening,
                                       {KNO, KNOx[0], KNOx[1], DW});
    // Without lines the sums are Null, so the count is tested before they are read and both
    // results stay 0. A credit balance comes back negative.
    if (rs.isEOF() || rs.getDouble(0) <= 0)
        return;
    amount = rs.getDouble(1);
    quantity = rs.getDouble(2);
}
