#pragma once

#include <QList>
#include <QString>

class JetDb;

// One currency of WBT: its code (up to four characters), name and the subject that takes
// its exchange gain or loss (may be empty).
class CZwWbt {
public:
    CZwWbt() = default;
    CZwWbt(const QString& code, const QString& name, const QString& subject) : WNO(code), NA(name), HO(subject) {}
    bool operator==(const CZwWbt&) const = default;
    void Clear() { *this = CZwWbt(); }

    // Inserts this currency: 1, or 0 with nothing written when the code exists already.
    int Insert(JetDb& db) const;
    // Deletes a currency with its rates: 1, or 0 with nothing changed when a subject or a
    // single-entry account names it.
    static int Delete(const QString& code, JetDb& db);

    QString WNO;
    QString NA;
    QString HO;
};
using CZwWbtArray = QList<CZwWbt>;

// One rate of a currency: from the day T, MY1 foreign units are worth MY2 base units. The
// currency's code stands beside the record, not in it.
class CZwWbr {
public:
    CZwWbr() = default;
    CZwWbr(const QString& date, double foreign, double base) : T(date), MY1(foreign), MY2(base) {}
    bool operator==(const CZwWbr& other) const;
    void Clear() { *this = CZwWbr(); }

    QString T;
    double MY1 = 0;
    double MY2 = 0;
};
using CZwWbrArray = QList<CZwWbr>;

// Name and gain and loss subject of a currency; false with both empty when it is missing.
bool GetCurrencyInfo(const QString& code, QString& name, QString& subject, JetDb& db);
// Every currency ordered by code, replacing the array's contents; the count.
int LoadCurrencyList(CZwWbtArray& currencies, JetDb& db);
// The index of the first currency with the code; 0 when none (callers check the code).
int FindCurrencyIndex(const QString& code, const CZwWbtArray& currencies);
// One more than the greatest numeric code; 1 for an empty table.
int GetNextCurrencyNumber(JetDb& db);
// Replaces the currency of the old code by the record. A new code is carried into the
// rates and the subjects' and single-entry accounts' currency in the same transaction.
// 0 with nothing changed when the new code belongs to another currency.
int UpdateCurrency(const QString& oldCode, const CZwWbt& currency, JetDb& db);
// Copies one currency of the source file into the target; a code the target holds stays.
void CopyCurrency(const QString& code, JetDb& target, JetDb& source);

// The rates of a currency, oldest first, replacing the array's contents; the count (0 for
// an empty code).
int LoadRates(const QString& code, CZwWbrArray& rates, JetDb& db);
// The index of the rate of that date; 0 when none.
int FindRateIndex(const QString& date, const CZwWbrArray& rates);
// Inserts a rate with both amounts kept to two decimals: 1, or 0 with nothing written when
// the currency has a rate of that date.
int InsertRate(const QString& code, const CZwWbr& rate, JetDb& db);
void DeleteRate(const QString& code, const QString& date, JetDb& db);
// The rate (base units per foreign unit) of a lowest-level foreign-currency subject (FZ
// "2") on a day: the rate of the latest rate date on or before it. 0 before the first
// rate, for a rate of 0 foreign units and for any other subject. Ledger flag 1 reads SUBT,
// 0 the single-entry accounts of XM.
double GetExchangeRate(const QString& date, const QString& subject, JetDb& db, int ledger);
