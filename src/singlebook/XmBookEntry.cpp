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
#include <QMap>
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

namespace {

// A stored record of PX as it is, for writing it back in another place of its day.
struct StoredBookRecord {
    QString T, KNO, MRY, CER, MK, TT, LY, bz;
    std::int32_t F = 0;
    double NU = 0.0, MY = 0.0;
};

// A day's records in the order both windows show them: the operator's ordinary records of
// the month, by date and line.
QList<StoredBookRecord> LoadOperatorMonth(const QString& month, const QString& operatorNo, JetDb& db)
{
    QList<StoredBookRecord> records;
    for (JetRecordset rs = db.OpenRecordset(
             QStringLiteral("Select T,KNO,MRY,CER,MK,TT,LY,bz,F,NU,MY From PX Where Left(T,6)=? And RN>0 And Opno=? "
                            "Order By T,RN"),
             {month, operatorNo});
         !rs.isEOF(); rs.moveNext()) {
        StoredBookRecord r;
        r.T = rs.getText(0);
        r.KNO = rs.getText(1);
        r.MRY = rs.getText(2);
        r.CER = rs.getText(3);
        r.MK = rs.getText(4);
        r.TT = rs.getText(5);
        r.LY = rs.getText(6);
        r.bz = rs.getText(7);
        r.F = rs.getLong(8);
        r.NU = rs.getDouble(9);
        r.MY = rs.getDouble(10);
        records.append(r);
    }
    return records;
}

StoredBookRecord RecordOfEntry(const CXmBookEntry& entry, const QString& date, const QString& kno, JetDb& db)
{
    StoredBookRecord r;
    r.T = date;
    r.KNO = kno;
    r.MRY = entry.MRY;
    r.CER = entry.CER;
    r.MK = entry.CER == u"1" ? QStringLiteral("0") : QStringLiteral("4");
    IntToFixedWidth(PeriodOfDate(date, db), r.TT, 2, true);
    r.LY = r.bz = QStringLiteral("0");
    r.F = entry.F;
    r.NU = FormatNumberFixed(entry.NU, 4);
    r.MY = FormatNumberFixed(entry.MY, 2);
    return r;
}

bool SameRecord(const StoredBookRecord& a, const StoredBookRecord& b)
{
    return a.T == b.T && a.MRY == b.MRY && a.CER == b.CER && a.F == b.F && std::fabs(a.NU - b.NU) < 0.000001 &&
           std::fabs(a.MY - b.MY) < 0.000001;
}

// One day of the operator's records with the account's records replaced by `saved` (the
// account's records of that day, in the window's order). A saved record equal to a stored one
// keeps that one's place; a changed one takes a place the account held between its
// unchanged neighbours; one more follows the record saved before it. So the other accounts'
// records, and the account's unchanged ones, stay in the order the date window shows.
QList<StoredBookRecord> MergeAccountDay(const QList<StoredBookRecord>& stored, const QString& account,
                                        const QList<StoredBookRecord>& saved)
{
    QList<int> places;  // where in `stored` the account's records stand
    for (int i = 0; i < stored.size(); ++i)
        if (stored[i].KNO.compare(account, Qt::CaseInsensitive) == 0)
            places << i;
    const int n = int(saved.size()), m = int(places.size());
    QList<int> slotOf(n, -1);
    for (int i = 0, next = 0; i < n; ++i)
        for (int k = next; k < m; ++k)
            if (SameRecord(saved[i], stored[places[k]])) {
                slotOf[i] = k;
                next = k + 1;
                break;
            }
    // The changed and new records: the free places between their unchanged neighbours, then
    // after the record before them.
    QList<int> placed(m, -1);  // the saved record in each place
    QMap<int, QList<int>> after;  // saved records following place k (-1: before the first place)
    for (int i = 0; i < n; ++i)
        if (slotOf[i] >= 0)
            placed[slotOf[i]] = i;
    for (int i = 0; i < n;) {
        if (slotOf[i] >= 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && slotOf[j] < 0)
            ++j;
        const int low = i > 0 ? slotOf[i - 1] + 1 : 0;
        const int high = j < n ? slotOf[j] : m;
        int last = low - 1;
        for (int r = i, k = low; r < j; ++r) {
            if (k < high) {
                placed[k] = r;
                last = k++;
            } else {
                after[last].append(r);
            }
        }
        i = j;
    }
    QList<StoredBookRecord> day;
    const auto follow = [&](int k) {
        for (const int r : after.value(k))
            day.append(saved[r]);
    };
    if (m == 0) {
        day = stored;
        follow(-1);
        return day;
    }
    for (int i = 0, k = 0; i < stored.size(); ++i) {
        if (k < m && places[k] == i) {
            if (k == 0)
                follow(-1);
            if (placed[k] >= 0)
                day.append(saved[placed[k]]);
            follow(k++);
        } else {
            day.append(stored[i]);
        }
    }
    return day;
}

// The account's records of a month put back among the operator's other records, day by day.
QList<QList<StoredBookRecord>> MergeAccountMonth(const QList<StoredBookRecord>& stored, const QString& account,
                                                 const QList<StoredBookRecord>& saved)
{
    QMap<QString, QList<StoredBookRecord>> storedByDay, savedByDay;
    for (const StoredBookRecord& r : stored)
        storedByDay[r.T].append(r);
    for (const StoredBookRecord& r : saved) {
        savedByDay[r.T].append(r);
        storedByDay[r.T];
    }
    QList<QList<StoredBookRecord>> days;
    for (auto it = storedByDay.cbegin(); it != storedByDay.cend(); ++it)
        days << MergeAccountDay(it.value(), account, savedByDay.value(it.key()));
    return days;
}

void InsertBookRecord(const StoredBookRecord& r, int line, const QString& operatorNo, JetDb& db)
{
    db.Execute(QStringLiteral("Insert Into PX(T,KNO,MRY,CER,F,NU,MY,MK,RN,TT,OPNO,LY,bz) "
                              "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               {r.T, r.KNO, r.MRY, r.CER, std::int64_t(r.F), r.NU, r.MY, r.MK, std::int64_t(line), r.TT, operatorNo,
                r.LY, r.bz},
               dbDenyWrite | dbFailOnError);
}

// The operator's records as one text each, in a fixed order: what two loads are compared by.
QStringList OperatorRecordTexts(const CXmBookEntryArray& entries, const QString& operatorNo)
{
    QStringList texts;
    for (const CXmBookEntry& e : entries)
        if (e.OPNO == operatorNo)
            texts << QStringList{e.T, e.KNO, e.MRY, e.CER, QString::number(e.F), QString::number(e.NU, 'f', 4),
                                 QString::number(e.MY, 'f', 2)}
                         .join(u'|');
    texts.sort();
    return texts;
}

} // namespace

bool SaveBookEntries(const QString& account, const QString& period, const CXmBookEntryArray& entries, JetDb& db,
                     int mode, const CXmBookEntryArray* opened)
{
    const QString operatorNo = BookOperatorNo();
    const bool byMonth = mode == XM_BY_ACCOUNT_MONTH;
    for (;;) {
        // Taking the write lock and deleting are what another operator's save can block: either
        // changes nothing.
        std::unique_ptr<JetTransaction> transaction;
        QList<StoredBookRecord> stored;
        try {
            transaction = std::make_unique<JetTransaction>(db);
            if (opened) {
                CXmBookEntryArray now;
                LoadBookEntries(account, period, now, db, mode);
                if (OperatorRecordTexts(now, operatorNo) != OperatorRecordTexts(*opened, operatorNo)) {
                    transaction.reset();
                    VkMessageBox(NotDoneText(QStringLiteral("记录没有存盘"),
                                             QStringLiteral("本窗口打开以后，这些记录已在另一窗口中改过并存盘，本窗口显示的已不是"
                                                            "存盘的记录；存盘会删去那边存下的记录。请关闭本窗口，重新打开后再改")),
                                 MB_OK | MB_ICONERROR);
                    return false;
                }
            }
            if (byMonth) {
                // Every record of the operator's month is written again, the other accounts'
                // in their places, so that a day keeps its order in the date window.
                stored = LoadOperatorMonth(period, operatorNo, db);
                db.Execute(QStringLiteral("Delete From PX Where RN>0 And Left(T,6)=? And Opno=?"),
                           {period, operatorNo}, dbDenyWrite | dbFailOnError);
            } else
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
            QList<StoredBookRecord> saved;
            for (const CXmBookEntry& entry : entries) {
                if (std::fabs(entry.NU) + std::fabs(entry.MY) < 0.00001)
                    continue;
                const QString date = byMonth ? entry.T : period;
                if (date.size() != 8)
                    continue;
                saved.append(RecordOfEntry(entry, date, byMonth ? account : entry.KNO, db));
            }
            const QList<QList<StoredBookRecord>> days =
                byMonth ? MergeAccountMonth(stored, account, saved) : QList<QList<StoredBookRecord>>{saved};
            for (const QList<StoredBookRecord>& day : days)
                for (int i = 0; i < day.size(); ++i)
                    InsertBookRecord(day[i], i + 1, operatorNo, db);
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
