/*
 * Prepares values for the SQL of the book computations and holds a few small rules they share.
 * Codes and patterns are turned into text that can stand between the quotes of a statement; the
 * quotes are the caller's to write.
 */
#include "books/BookSql.h"

#include "books/ZwBookRow.h"
#include "data/AccountCalendar.h"
#include "data/NumberText.h"
#include "platform/db/JetQuote.h"

namespace books {

QString LikePattern(const QString& pattern)
{
    QString out;
    out.reserve(pattern.size() + 4);
    // Like escaping goes character by character so that the two wildcards can pass; quote escaping
    // then runs once over the finished text.
    for (QChar c : pattern) {
        if (c == u'*' || c == u'?')
            out += c;
        else
            out += JetLikeLiteral(QString(c));
    }
    return JetEscape(out);
}

QString LiteralLike(const QString& code)
{
    return JetEscape(JetLikeLiteral(code));
}

QString Literal(const QString& code)
{
    return JetEscape(code);
}

int SideOf(double balance)
{
    if (balance < -0.00001)
        return -1;
    if (balance > 0.00001)
        return 1;
    return 0;
}

void SplitDate(const QString& yyyymmdd, QString& year, QString& month, QString& day)
{
    // "20240315" gives "2024", "03" and "15"; a text of only six digits leaves the day empty.
    year = yyyymmdd.left(4);
    month = yyyymmdd.mid(4, 2);
    day = yyyymmdd.mid(6, 2);
}

QString MonthBoundary(JetDb& db, const QString& month, bool end)
{
    return FormatMonthBoundary(db, StrToInt(month), end);
}

QString StatusFilter(const QString& table, int firstOption, int secondOption)
{
    return CZwBookRow(table).GetStatusFilter(firstOption, secondOption);
}

QString AndClause(const QString& condition)
{
    return condition.isEmpty() ? QString() : QStringLiteral(" And ") + condition;
}

} // namespace books
