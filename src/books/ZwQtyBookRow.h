#pragma once

#include <QList>
#include <QString>

class JetDb;
class CZwQtyBookRow;

using CZwQtyBookRowArray = QList<CZwQtyBookRow>;

// One row of the quantity-amount book: quantities (or foreign amounts) beside the amounts.
class CZwQtyBookRow {
public:
    // Empties all texts and zeroes all numbers.
    void Reset();
    // Empties the date, voucher number and summary; the operator and the numbers stay.
    void ClearText();
    // Adds the other row's debit and credit quantities and amounts, takes its balances.
    CZwQtyBookRow& Accumulate(const CZwQtyBookRow& other);
    void SetDate(const QString& yyyymmdd);

    // The book of exactly one account (no sub-accounts) over a range of accounting months of
    // the line table ("P0" or "PX"), appended to rows. Returns the row count afterwards.
    int LoadQtyBook(int firstOption, int secondOption, const QString& code, const QString& startMonth,
                    const QString& endMonth, CZwQtyBookRowArray& rows, JetDb& db, const QString& table) const;

    QString m_strYear;
    QString m_strMonth;
    QString m_strDay;
    QString m_strCer;
    QString m_strMry;
    QString m_strOpno;
    double m_dDebitQty = 0.0;
    double m_dDebit = 0.0;
    double m_dCredit = 0.0;
    double m_dCreditQty = 0.0;
    double m_dBalance = 0.0;
    double m_dBalanceQty = 0.0;
};
