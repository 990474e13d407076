#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class JetDb;
class CZwColBookRow;

using CZwColBookRowArray = QList<CZwColBookRow>;

// One row of the multi-column book: one amount per direct sub-account of the book's account
// (debit-side columns first), each on its own natural side, and the signed balance.
class CZwColBookRow {
public:
    CZwColBookRow() = default;

    // Resizes the columns (new ones zero), then Reset.
    void SetColumnCount(int n);
    int GetColumnCount() const { return int(m_amounts.size()); }
    // Empties the texts, zeroes the balance and every column; the column count stays.
    void Reset();
    void ZeroColumns();
    // Copies the other row's texts, adds its amounts to the columns both rows have and
    // takes its balance.
    CZwColBookRow& Accumulate(const CZwColBookRow& other);
    void SetDate(const QString& yyyymmdd);

    // The columns of an account's multi-column book, appended to the three arrays: its
    // direct sub-accounts with a column direction of 0 or more first, then the credit-side
    // ones; width 2 x the sub-account's column width (5 for direction 0). Returns the number
    // of debit-side columns.
    static int ListColumns(int isDoubleEntry, const QString& code, QStringList& codes, QStringList& names,
                           QList<int>& widths, JetDb& db);
    // The multi-column book of an account over a range of accounting months: opening row,
    // then one row per voucher (or per month with byMonth), month totals and year-to-date
    // rows. Lines of the account itself never count, only its descendants'. Returns the row
    // count afterwards.
    static int LoadColumnBook(int isDoubleEntry, int firstOption, int secondOption, const QString& code,
                              const QStringList& columnCodes, int debitColumns, const QString& startMonth,
                              const QString& endMonth, CZwColBookRowArray& rows, JetDb& db, int byMonth);
    static void LoadColumnRowsByVoucher(const QString& table, const QString& filter, const QString& key,
                                        const QList<int>& signs, const QStringList& columnCodes,
                                        const QString& startMonth, const QString& endMonth,
                                        CZwColBookRowArray& rows, JetDb& db);
    static void LoadColumnRowsByMonth(const QString& table, const QString& filter, const QString& key,
                                      const QList<int>& signs, const QStringList& columnCodes,
                                      const QString& startMonth, const QString& endMonth,
                                      CZwColBookRowArray& rows, JetDb& db);
    // The year-to-date accumulator of a column book's row builders: the opening row (the first
    // of rows), or a zero row of that many columns.
    static CZwColBookRow StartYearToDate(const CZwColBookRowArray& rows, int columns);
    // The end of a month in a column book: the month total (when shown) and the year-to-date
    // row, which takes the total's date.
    static void CloseMonth(CZwColBookRow& month, CZwColBookRow& yearToDate, const QString& lastDay, bool showTotal,
                           CZwColBookRowArray& rows);
    // The expression that maps a line's KNO to the direct sub-account of code it lies under.
    static QString SubAccountKey(const QString& code);

    QString m_strYear;
    QString m_strMonth;
    QString m_strDay;
    QString m_strCer;
    QString m_strMry;
    QList<double> m_amounts;
    double m_dBalance = 0.0;
};
