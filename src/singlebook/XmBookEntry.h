#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class JetDb;

// One single-entry record (a row of PX) in memory: date, account, summary, side code,
// operator, direction (1 debit, -1 credit), quantity or foreign amount, and amount.
class CXmBookEntry {
public:
    QString T;
    QString KNO;
    QString MRY;
    QString CER;
    QString OPNO;
    std::int32_t F = 0;
    double NU = 0.0;
    double MY = 0.0;

    void Clear() { *this = CXmBookEntry(); }
    // The texts and F equal, NU and MY each within 0.000001.
    bool IsEqual(const CXmBookEntry& other) const;
    bool operator==(const CXmBookEntry& other) const { return IsEqual(other); }
    bool operator!=(const CXmBookEntry& other) const { return !IsEqual(other); }
};
using CXmBookEntryArray = QList<CXmBookEntry>;

// Modes of the load and save: one date of the logged-in operator, or one account-month of
// every operator (load) or of the logged-in operator (save).
enum : int { XM_BY_DATE = 0, XM_BY_ACCOUNT_MONTH = 1 };

// Appends the ordinary records (RN > 0) of the account in the month (mode 1, period
// "yyyymm", ordered by date and line) or of the date entered by the logged-in operator
// (mode 0, period "yyyymmdd", ordered by line and account; the account is not used).
void LoadBookEntries(const QString& account, const QString& period, CXmBookEntryArray& entries, JetDb& db,
                     int mode);

// Replaces the logged-in operator's ordinary records of the account-month (mode 1) or the
// date (mode 0) by the entries, in one write transaction: entries with |NU| + |MY| below
// 0.00001 or without an eight-character date are left out, the others are numbered from 1
// in each day (mode 1: among the operator's other records of the day, in the places the
// account's records held, so the date window keeps its order),
// take MK "4" ("0" for side code "1") and the accounting period of their date as TT.
// False, with the stored records as they were, when a write fails (what failed, in Chinese)
// or another connection holds the file and the operator gives up: "有人正在存盘！" (at the
// write lock or the delete) or the busy message (at the commit), each with 重试, which
// writes the whole save again.
// With `opened`, the records the window was opened on (as loaded, or as its last save left
// them): when the logged-in operator's stored records of the date or account-month are no longer
// those (another window saved them since), nothing is written and the operator is told why, so
// that a window showing the records as they were never deletes what the other one stored.
bool SaveBookEntries(const QString& account, const QString& period, const CXmBookEntryArray& entries, JetDb& db,
                     int mode, const CXmBookEntryArray* opened = nullptr);

// The account's balance at the start of the month ("yyyymm"): the counted records (MK "4")
// before the month and the opening records (RN 0) dated in it.
double GetMonthOpeningBalance(const QString& account, const QString& month, JetDb& db);

// The logged-in operator's number ("" without an open year file).
QString BookOperatorNo();

// A number as the entry windows' cells hold it: at most `decimals` places, no group
// separators, zero at those places as the empty text.
QString BookCellNumber(double value, int decimals);

// "%4d%2d%2d" with the blanks as "0": an eight-digit date.
QString BookDateText(int year, int month, int day);

// The accounting year of the open year file (the current year without one).
int BookOpenYear();
