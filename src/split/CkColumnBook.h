#pragma once

#include "books/ZwColBookRow.h"
#include "split/CkPm.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class JetDb;

// The multi-column form of the project and unit ledger: one amount column per direct
// sub-project of a project code (or per first-level project of a category) or per unit, rows
// for the opening, each voucher or each month, and the month and year totals. Own lines of
// PM only, so that the book agrees with the ledger's.

// The direct children of a project code (a category digit: its first-level projects) in
// code order: codes, names and widths (10). Returns the number of columns.
int LoadCkProjectColumns(const QString& parent, QStringList& codes, QStringList& names, QList<int>& widths,
                         JetDb& db);
// Every unit of CKDW in code order. Returns the number of columns.
int LoadCkUnitColumns(QStringList& codes, QStringList& names, QList<int>& widths, JetDb& db);

// The rows of the book of a subject narrowed to two project codes and a unit code (prefixes;
// empty: any), columns of kind 0 (first project), 1 (second project) or 2 (unit). Every column
// amount carries the sign of the column direction (negative: credit shown positive); the
// balance is always the debit-positive sum. Appends the opening row "期初余额汇总" (when there
// are opening or earlier lines) and the voucher rows (byMonth 0) or the month rows. Returns
// the row count afterwards.
int LoadCkColumnBook(int includeUnreviewed, int secondStatus, const QString& subject, const CCkProjects& projects,
                     const QString& unit, const std::array<QString, 2>& categories, int direction, int kind,
                     const QStringList& columnCodes, const QString& firstMonth, const QString& lastMonth,
                     CZwColBookRowArray& rows, JetDb& db, int byMonth);
// The condition of such a book ("Where ..."), values quoted.
QString CkColumnBookCondition(int includeUnreviewed, int secondStatus, const QString& subject,
                              const CCkProjects& projects, const QString& unit);
// The expression that gives a line's column: its project code cut one level below the chosen
// project code (the category's first level without one), or its unit code.
QString CkColumnGroupExpression(int kind, const CCkProjects& projects, const std::array<QString, 2>& categories);

// One row per voucher (date and number) with the running balance after it, "本 月 合 计" for a
// month of two vouchers or more and "本 年 累 计" after every month; the year total starts as
// the first row of the list (the opening row) or at zero. Every line moves the balance, also
// one that falls in no column.
void AddCkColumnVoucherRows(const QString& condition, const QString& group, int sign, const QStringList& columnCodes,
                            const QString& firstMonth, const QString& lastMonth, CZwColBookRowArray& rows, JetDb& db);
// One "本 月 合 计" and one "本 年 累 计" row per month with lines.
void AddCkColumnMonthRows(const QString& condition, const QString& group, int sign, const QStringList& columnCodes,
                          const QString& firstMonth, const QString& lastMonth, CZwColBookRowArray& rows, JetDb& db);
