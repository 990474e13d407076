/*
 * Keeps currencies in Wbt and their dated rates in Wbr, and finds the rate that applies to a
 * subject on a day. Inserts and currency updates write first and count afterwards inside a
 * transaction, so returning without a commit undoes the write. Subt and XM refer to a currency
 * through FZN: deletion is refused while they do, and a changed code is carried over to them.
 */
#include "ledger/ZwWbt.h"

#include "data/NumberText.h"
#include "data/VkDbset.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"

#include <cmath>

namespace {

// Inserts one currency inside its own transaction and keeps it only when its code is new.
int InsertCurrencyRow(JetDb& db, const QString& code, const QString& name, const QString& subject)
{
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Insert Into Wbt(WNO,NA,HO) Values(?,?,?)"), {code, name, subject}, dbDenyWrite);
    // The count includes the row just written: 1 means a new code, 2 one that was there before.
    if (CountOf(db, QStringLiteral("Select Count(*) From Wbt Where WNO=?"), {code}) >= 2)
        return 0;  // the transaction rolls back
    transaction.commit();
    return 1;
}

QString RightTrimmed(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

} // namespace

int CZwWbt::Insert(JetDb& db) const
{
    return InsertCurrencyRow(db, WNO, NA, HO);
}

int CZwWbt::Delete(const QString& code, JetDb& db)
{
    // Either table may be absent, so its existence is tested before the count reads it.
    for (const QString& table : {QStringLiteral("Subt"), QStringLiteral("XM")}) {
        if (db.TableExists(table) &&
            CountOf(db, QStringLiteral("Select Count(*) From %1 Where FZN=?").arg(table), {code}) > 0)
            return 0;
    }
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Delete From Wbt Where WNO=?"), {code}, dbFailOnError);
    db.Execute(QStringLiteral("Delete From Wbr Where WNO=?"), {code}, dbFailOnError);
    transaction.commit();
    return 1;
}

bool CZwWbr::operator==(const CZwWbr& other) const
{
    // Dates must match exactly, while amounts may differ by less than 0.00001: 6.460000001 equals
    // 6.46, but 6.47 does not.
    return T == other.T && std::fabs(MY1 - other.MY1) < 0.00001 && std::fabs(MY2 - other.MY2) < 0.00001;
}

bool GetCurrencyInfo(const QString& code, QString& name, QString& subject, JetDb& db)
{
    JetRecordset rs = db.OpenRecordset(QStringLiteral("Select Trim(NA),Trim(HO) From Wbt Where WNO=?"), {code});
    if (rs.isEOF()) {
        name.clear();
        subject.clear();
        return false;
    }
    name = rs.getText(0);
    subject = rs.getText(1);
    return true;
}

int LoadCurrencyList(CZwWbtArray& currencies, JetDb& db)
{
    currencies.clear();
    for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select Trim(WNO),Trim(NA),Trim(HO) From Wbt Order By WNO"));
         !rs.isEOF(); rs.moveNext())
        currencies.append(CZwWbt(rs.getText(0), rs.getText(1), rs.getText(2)));
    return int(currencies.size());
}

int FindCurrencyIndex(const QString& code, const CZwWbtArray& currencies)
{
    // The comparison is exact in case and spaces, and LoadCurrencyList trims its codes, so a code
    // passed with a trailing space is not found there.
    for (int i = 0; i < currencies.size(); ++i)
        if (currencies[i].WNO == code)
            return i;
    return 0;
}

int GetNextCurrencyNumber(JetDb& db)
{
    if (CountOf(db, QStringLiteral("Select Count(*) From Wbt"), {}) == 0)
        return 1;
    // Val compares the codes as numbers: with 9 and 10 the result is 11, where a text maximum
    // would pick 9. The empty table is handled above because Max has no value there.
    JetRecordset rs = db.OpenRecordset(QStringLiteral("Select Max(Val(WNO)) From Wbt"));
    return int(std::lround(rs.getDouble(0))) + 1;
}

int UpdateCurrency(const QString& oldCode, const CZwWbt& currency, JetDb& db)
{
    JetTransaction transaction(db);
    db.Execute(QStringLiteral("Update Wbt Set WNO=?,NA=?,HO=? Where WNO=?"),
               {currency.WNO, currency.NA, currency.HO, oldCode}, dbDenyWrite);
    // The updated row counts too, so an unchanged or free code gives 1 and a code held by another
    // row gives 2.
    if (CountOf(db, QStringLiteral("Select Count(*) From Wbt Where WNO=?"), {currency.WNO}) > 1)
        return 0;
    // Codes compare as the tables compare them: a change of letter case alone is no new code.
    if (RightTrimmed(currency.WNO).compare(RightTrimmed(oldCode), Qt::CaseInsensitive) != 0) {
        db.Execute(QStringLiteral("Update Wbr Set WNO=? Where WNO=?"), {currency.WNO, oldCode}, dbFailOnError);
        for (const QString& table : {QStringLiteral("Subt"), QStringLiteral("XM")})
            if (db.TableExists(table))
                db.Execute(QStringLiteral("Update %1 Set FZN=? Where FZN=?").arg(table), {currency.WNO, oldCode},
                           dbFailOnError);
    }
    transaction.commit();
    return 1;
}

void CopyCurrency(const QString& code, JetDb& target, JetDb& source)
{
    QString name, subject;
    // Only the Wbt row is copied, not its rates, and a code missing from the source copies
    // nothing.
    if (GetCurrencyInfo(code, name, subject, source))
        InsertCurrencyRow(target, code, name, subject);
}

int LoadRates(const QString& code, CZwWbrArray& rates, JetDb& db)
{
    rates.clear();
    if (code.isEmpty())
        return 0;
    for (JetRecordset rs =
             db.OpenRecordset(QStringLiteral("Select Trim(T),MY1,MY2 From Wbr Where WNO=? Order By T"), {code});
         !rs.isEOF(); rs.moveNext())
        rates.append(CZwWbr(rs.getText(0), rs.getDouble(1), rs.getDouble(2)));
    return int(rates.size());
}

int FindRateIndex(const QString& date, const CZwWbrArray& rates)
{
    for (int i = 0; i < rates.size(); ++i)
        if (rates[i].T == date)
            return i;
    return 0;
}

int InsertRate(const QString& code, const CZwWbr& rate, JetDb& db)
{
    JetTransaction transaction(db);
    // Rounding makes the number of units matter: 6.4567 for 1 unit is stored as 6.46, while 645.67
    // for 100 units keeps the full rate.
    db.Execute(QStringLiteral("Insert Into Wbr(WNO,T,MY1,MY2) Values(?,?,?,?)"),
               {code, rate.T, RoundAmount(rate.MY1), RoundAmount(rate.MY2)}, dbDenyWrite);
    if (CountOf(db, QStringLiteral("Select Count(*) From Wbr Where WNO=? And T=?"), {code, rate.T}) >= 2)
        return 0;
    transaction.commit();
    return 1;
}

void DeleteRate(const QString& code, const QString& date, JetDb& db)
{
    db.Execute(QStringLiteral("Delete From Wbr Where WNO=? And T=?"), {code, date}, dbFailOnError);
}

double GetExchangeRate(const QString& date, const QString& subject, JetDb& db, int ledger)
{
    if (subject.isEmpty())
        return 0;
    const QString table = ledger ? QStringLiteral("Subt") : QStringLiteral("XM");
    // Lower levels are fetched along with the subject, so more than one row means it is not a
    // lowest-level one. Both placeholders are filled by a single arg call, so a %1 inside the
    // subject stays plain text.
    JetRecordset found = db.OpenRecordset(
        QStringLiteral("Select Trim(FZ),Trim(FZN) From %1 Where KNO=? Or KNO Like '%2-*'")
            .arg(table, JetEscape(JetLikeLiteral(subject))),
        {subject});
    if (found.rowCount() != 1 || found.getText(0) != QLatin1String("2"))
        return 0;
    const QString currency = found.getText(1);
    // An aggregate query returns a row even when nothing matches, so the count tells whether a
    // date qualifies. With rates from the 1st and the 15th, the 20th uses the 15th and the 10th
    // uses the 1st.
    JetRecordset latest = db.OpenRecordset(
        QStringLiteral("Select Rtrim(Max(T)),Count(*) From Wbr Where WNO=? And T<=?"), {currency, date});
    if (latest.isEOF() || latest.getLong(1) == 0)
        return 0;
    // 100 foreign units worth 645.67 give 6.4567; the iif avoids a division by zero units.
    JetRecordset rate = db.OpenRecordset(
        QStringLiteral("Select iif(My1=0,0,My2/My1) From Wbr Where WNO=? And T=?"), {currency, latest.getText(0)});
    return rate.isEOF() ? 0 : rate.getDouble(0);
}
