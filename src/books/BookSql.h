#pragma once

#include "data/VkDbset.h"

#include <QList>
#include <QString>

// Pieces the book computations share: texts that enter their SQL, the side rule, dates.
namespace books {

// A selection pattern as the text between the quotes of a Like: "*" and "?" stay wildcards,
// every other character matches only itself.
QString LikePattern(const QString& pattern);
// A code as the literal head of a Like pattern ("Like '" + LiteralLike(code) + "-*'").
QString LiteralLike(const QString& code);
// The code between the quotes of an equality test.
QString Literal(const QString& code);

// +1 above 0.00001, -1 below -0.00001, else 0.
int SideOf(double balance);

// Year, month and day of an eight-digit date text.
void SplitDate(const QString& yyyymmdd, QString& year, QString& month, QString& day);

// The first (end false) or last (end true) day of a two-digit accounting month.
QString MonthBoundary(JetDb& db, const QString& month, bool end);

// The status condition of the record options for a line table, as the query object of that
// table gives it.
QString StatusFilter(const QString& table, int firstOption, int secondOption);

// " And " + condition, or nothing for an empty condition.
QString AndClause(const QString& condition);

} // namespace books


namespace books {

// The walk of the detail books over lines ordered by date: each line becomes a detail row
// (readLine fills it and moves its balance); a month that closes gets a month total only
// when it had two or more lines, and a year-to-date row unless it is the first month closed.
// detail starts as the opening row (or empty), month holds the opening balance, yearToDate
// is a copy of the opening row.
template <class Row, class ReadLine>
void WalkDetailMonths(JetDb& db, VK_Dbset& lines, int monthColumn, const QString& startMonth, Row detail, Row month,
                      Row yearToDate, QList<Row>& rows, ReadLine readLine)
{
    QString currentMonth = startMonth;
    int inMonth = 0;
    int monthsClosed = 0;
    auto closeMonth = [&] {
        const QString lastDay = MonthBoundary(db, currentMonth, true);
        yearToDate.ClearText();
        yearToDate.SetDate(lastDay);
        yearToDate.m_strMry = QStringLiteral("  本 年 累 计");
        if (inMonth > 1) {
            month.ClearText();
            month.SetDate(lastDay);
            month.m_strMry = QStringLiteral("  本 月 合 计");
            rows.append(month);
        }
        yearToDate.Accumulate(month);
        if (monthsClosed > 0)
            rows.append(yearToDate);
        month.Reset();
        inMonth = 0;
        ++monthsClosed;
    };
    for (; !lines.IsEOF(); lines.MoveNext()) {
        const QString tt = lines.m_textValues[monthColumn];
        if (inMonth > 0 && tt != currentMonth)
            closeMonth();
        ++inMonth;
        currentMonth = tt;
        readLine(detail);
        month.Accumulate(detail);
        rows.append(detail);
    }
    if (inMonth > 0)
        closeMonth();
}

} // namespace books
