#include "singlebook/XmBookEntry.h"

#include "admin/VkYearFile.h"
#include "data/AccountCalendar.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/VkDbset.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <QDate>
#include <cmath>
#include <memory>

bool CXmBookEntry::IsEqual(const CXmBookEntry& other) const
{
    return T == other.T && KNO == other.KNO && MRY == other.MRY && CER == other.CER && OPNO == other.OPNO &&
           F == other.F && std::fabs(NU - other.NU) < 0.000001 && std::fabs(MY - other.MY) < 0.000001;
}

QString BookOperatorNo()
{
    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    return yearFile ? yearFile->GetOperatorNo() : QString();
}

QString BookDateText(int year, int month, int day)
{
    return QStringLiteral("%1%2%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

int BookOpenYear()
{
    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    return yearFile ? yearFile->m_nYear : QDate::currentDate().year();
}

QString BookCellNumber(double value, int decimals)
{
    return ReplaceAll(FormatNumber(value, 0, 0, decimals), QStringLiteral(","), QString());
}

void LoadBookEntries(const QString& account, const QString& period, CXmBookEntryArray& entries, JetDb& db, int mode)
{
    QString sql = QStringLiteral("Select F,NU,MY,RTrim(T),RTrim(KNO),Rtrim(MRY),RTrim(CER),RTrim(Opno) From PX");
    JetValues params;
    if (mode == XM_BY_ACCOUNT_MONTH) {
        sql += QStringLiteral(" Where KNO=? And RN>0 And Left(T,6)=? Order By T,RN");
        params = {account, period};
    } else {
        sql += QStringLiteral(" Where RN>0 And T=? And Opno=? Order By RN,KNO");
        params = {period, BookOperatorNo()};
    }
    VK_Dbset rs(1, 2, 5, db);
    rs.m_longNames[0] = QStringLiteral("F");
    rs.m_doubleNames[0] = QStringLiteral("NU");
    rs.m_doubleNames[1] = QStringLiteral("MY");
    // The computed columns by the names the engine gives them, whatever their case.
    for (int i = 0; i < 5; ++i)
        rs.m_textNames[i] = QStringLiteral("EXpr%1").arg(1003 + i);
    rs.Open(sql, params);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CXmBookEntry entry;
        entry.T = rs.m_textValues[0];
        entry.KNO = rs.m_textValues[1];
        entry.MRY = rs.m_textValues[2];
        entry.CER = rs.m_textValues[3];
        entry.OPNO = rs.m_textValues[4];
        entry.F = rs.m_longValues[0];
        entry.NU = rs.m_doubleValues[0];
        entry.MY = rs.m_doubleValues[1];
        entries.append(entry);
    }
}

bool SaveBookEntries(const QString& account, const QString& period, const CXmBookEntryArray& entries, JetDb& db,
                     int mode)
{
    const QString operatorNo = BookOperatorNo();
    const bool byMonth = mode == XM_BY_ACCOUNT_MONTH;
    for (;;) {
        // Taking the write lock and deleting are what another operator's save can block: either
        // changes nothing.
        std::unique_ptr<JetTransaction> transaction;
        try {
            transaction = std::make_unique<JetTransaction>(db);
            if (byMonth)
                db.Execute(QStringLiteral("Delete From PX Where KNO=? And RN>0 And Left(T,6)=? And Opno=?"),
                           {account, period, operatorNo}, dbDenyWrite | dbFailOnError);
            else
                db.Execute(QStringLiteral("Delete From PX Where T=? And RN>0 And Opno=?"), {period, operatorNo},
                           dbDenyWrite | dbFailOnError);
        } catch (const JetError& error) {
            transaction.reset();
            // Another operator's save holding the file is said so, with 重试 as for every wait
            // on another operator; any other failure is told as what it is.
            if (error.kind() != JetErrorClass::Locked) {
                VkMessageBox(DatabaseErrorText(error), MB_OK | MB_ICONERROR);
                return false;
            }
            LogDatabaseError(error);
            if (VkMessageBox(QStringLiteral("有人正在存盘！"), MB_RETRYCANCEL | MB_ICONERROR) == IDRETRY)
                continue;
            return false;
        }
        try {
            int line = 1;
            for (const CXmBookEntry& entry : entries) {
                if (std::fabs(entry.NU) + std::fabs(entry.MY) < 0.00001)
                    continue;
                const QString date = byMonth ? entry.T : period;
                const QString kno = byMonth ? account : entry.KNO;
                if (date.size() != 8)
                    continue;
                QString tt;
                IntToFixedWidth(PeriodOfDate(date, db), tt, 2, true);
                const QString mk = entry.CER == u"1" ? QStringLiteral("0") : QStringLiteral("4");
                db.Execute(QStringLiteral("Insert Into PX(T,KNO,MRY,CER,F,NU,MY,MK,RN,TT,OPNO,LY,bz) "
                                          "VALUES(?,?,?,?,?,?,?,?,?,?,?,'0','0')"),
                           {date, kno, entry.MRY, entry.CER, std::int64_t(entry.F), FormatNumberFixed(entry.NU, 4),
                            FormatNumberFixed(entry.MY, 2), mk, std::int64_t(line), tt, operatorNo},
                           dbDenyWrite | dbFailOnError);
                ++line;
            }
            transaction->commit();
            return true;
        } catch (const JetError& error) {
            // Behind the delete a reader's hold can still stop the commit: that is a file
            // another operator holds, and 重试 writes the whole save again.
            transaction.reset();
            if (error.kind() == JetErrorClass::Locked && VkDatabaseErrorBox(error))
                continue;
            if (error.kind() != JetErrorClass::Locked)
                VkMessageBox(DatabaseErrorText(error), MB_OK | MB_ICONERROR);
            return false;
        }
    }
}

double GetMonthOpeningBalance(const QString& account, const QString& month, JetDb& db)
{
    JetRecordset rs = db.OpenRecordset(QStringLiteral("Select iif(Count(*)>0,Sum(F*MY),0) From PX Where MK='4' And\t\t"
                                                      "KNO=? And (Left(T,6)<? Or Left(T,6)=? And RN=0)"),
                                       {account, month, month});
    return rs.isEOF() ? 0.0 : rs.getDouble(0);
}
