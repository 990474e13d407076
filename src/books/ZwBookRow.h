#pragma once

#include <QList>
#include <QString>
#include <array>

class JetDb;
class CVkDataArray;
class CZwBookRow;

using CZwBookRowArray = QList<CZwBookRow>;

// The six sums of LoadBalanceSums, one array each, parallel to the account list.
enum ZwBalanceSum : int {
    ZW_SUM_DEBIT_AMOUNT = 0,
    ZW_SUM_DEBIT_QTY = 1,
    ZW_SUM_CREDIT_AMOUNT = 2,
    ZW_SUM_CREDIT_QTY = 3,
    ZW_SUM_CLOSING_AMOUNT = 4,
    ZW_SUM_CLOSING_QTY = 5,
};
using CZwBalanceSums = std::array<QList<double>, 6>;

// One row of an amount book (detail or monthly), a month total or a year-to-date row. A row
// whose key names a line table ("P0" double-entry, "PX" single-entry) is the query object on
// which the book computations run.
class CZwBookRow {
public:
    CZwBookRow() = default;
    explicit CZwBookRow(const QString& key) : m_strKey(key) {}

    // Empties the texts after the key and zeroes side and amounts; the key stays.
    void Reset();
    // Empties the texts after the key; the numbers stay.
    void ClearText();
    // Adds the other row's debit and credit, takes its balance and sets the side from it
    // (a balance within ±0.00001 is even). Texts are not touched.
    CZwBookRow& Accumulate(const CZwBookRow& other);
    // Year, month and day from an eight-digit date text.
    void SetDate(const QString& yyyymmdd);

    // The record-status condition of the two record options, without a leading " And ";
    // empty when every record counts.
    QString GetStatusFilter(int firstOption, int secondOption) const;
    // The account condition, in parentheses, of one code or a ";" list of patterns with the
    // wildcards "*" and "?": each pattern and everything below it.
    QString GetAccountCondition(const QString& code) const;

    // The detail amount book: opening row, lines, month totals and year-to-date rows,
    // appended to rows. Returns the row count afterwards.
    int LoadAmountBook(int firstOption, int secondOption, const QString& code, const QString& startMonth,
                       const QString& endMonth, CZwBookRowArray& rows, JetDb& db) const;
    // The monthly book: opening row, one total per month with lines, year-to-date rows.
    int LoadMonthlyBook(int firstOption, int secondOption, const QString& code, const QString& startMonth,
                        const QString& endMonth, CZwBookRowArray& rows, JetDb& db) const;
    // Turnover from the start date and closing balance up to the end date of every listed
    // account (records of the ledger's subject class), its descendants' lines included; the
    // accounts the drop flags refuse leave the list and the sums. mixedKinds: 1 quantity
    // accounts remain, 2 foreign-currency accounts, 3 both, 0 neither. Returns the list length.
    int LoadBalanceSums(int firstOption, int secondOption, int dropZeroBalance, int dropZeroTurnover,
                        const QString& code, const QString& startDate, const QString& endDate,
                        const QString& table, JetDb& db, int& mixedKinds, CVkDataArray& accounts,
                        CZwBalanceSums& sums) const;

    QString m_strKey;
    QString m_strYear;
    QString m_strMonth;
    QString m_strDay;
    QString m_strCer;
    QString m_strMry;
    QString m_strOpno;
    int m_nSide = 0;
    double m_dDebit = 0.0;
    double m_dCredit = 0.0;
    double m_dBalance = 0.0;
};
