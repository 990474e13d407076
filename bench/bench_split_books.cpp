// The multi-column split ledger as the program computes it -- by voucher and by month, over a
// category digit (first-level columns) and over a level-1 project code (its children as
// columns) -- against hand-written SQLite statements that give the same sums. Prints how many
// figures agree and the time ratio.
#include "SplitYear.h"

#include "platform/db/JetDb.h"
#include "split/CkColumnBook.h"
#include "split/CkKm.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Describes one ledger to compute, and feeds the same list of them to two independent
// calculations. Books makes the list and looks up the column codes; SplitFigures runs the
// program's own loader and QueryFigures the direct SQL. Both return one flat vector, with the
// openings, totals and closing balance of each book in list order, so main can compare them by
// index. That layout has to be kept identical in the two functions.
struct Book {
    QString subject;
    QString project;  // a category digit or a level-1 code
    int byMonth;
    QStringList columns;
    int width;        // the characters of a column code
};

// Gives 50 x 2 x 2 = 200 books, four in a row for each i: digit by voucher, digit by month, code
// by voucher, code by month. For i = 7 the subject is number 28 and the project code number 1 + 2
// * 25 = 51.
std::vector<Book> Books(JetDb& db, const SplitYearCodes& c)
{
    std::vector<Book> books;
    for (int i = 0; i < 50; ++i)
        for (const QString& project : {QStringLiteral("1"), c.projects[0][1 + (i % 5) * 25]})
            for (int byMonth : {0, 1}) {
                Book b{c.subjects[i * 4], project, byMonth, {}, 0};
                QStringList names;
                QList<int> widths;
                LoadCkProjectColumns(project, b.columns, names, widths, db);
                // The first code stands for the whole list, so the column codes of one book must
                // be equally long. QueryFigures cuts its group key to this width.
                b.width = b.columns.isEmpty() ? 0 : int(b.columns.first().size());
                books.push_back(b);
            }
    return books;
}

// Per book: the opening amount of each column, each column's total over the voucher or month
// rows, and the closing balance.
std::vector<double> SplitFigures(JetDb& db, const std::vector<Book>& books)
{
    std::vector<double> out;
    for (const Book& b : books) {
        CZwColBookRowArray rows;
        LoadCkColumnBook(0, 0, b.subject, {b.project, QString()}, QString(), {QStringLiteral("1"), QStringLiteral("2")},
                         1, 0, b.columns, QStringLiteral("01"), QStringLiteral("12"), rows, db, b.byMonth);
        std::vector<double> opening(size_t(b.columns.size()), 0.0), totals(size_t(b.columns.size()), 0.0);
        for (const CZwColBookRow& r : rows) {
            // Picks the rows that add up to the year: the month total rows in a book by month, the
            // rows with a voucher number otherwise. Adding the remaining rows too would mix
            // openings and subtotals into the totals.
            const bool detail = b.byMonth ? r.m_strMry == QStringLiteral("本 月 合 计") : !r.m_strCer.isEmpty();
            for (int i = 0; i < b.columns.size(); ++i) {
                if (r.m_strMry == QStringLiteral("期初余额汇总"))
                    opening[size_t(i)] = r.m_amounts[i];
                if (detail)
                    totals[size_t(i)] += r.m_amounts[i];
            }
        }
        // A book with 5 columns yields 5 openings, 5 totals and 1 balance, 11 figures in all.
        out.insert(out.end(), opening.begin(), opening.end());
        out.insert(out.end(), totals.begin(), totals.end());
        out.push_back(rows.isEmpty() ? 0.0 : rows.last().m_dBalance);
    }
    return out;
}

std::vector<double> QueryFigures(sqlite3* db, const std::vector<Book>& books)
{
    // The unary plus keeps SQLite from using an index on KNO0 for the range, leaving the equality
    // on KNO to drive the search. The upper bound is exclusive.
    const char* where = " FROM PM WHERE KNO=?1 AND +KNO0>=?2 AND +KNO0<?3 AND JC='0' AND MK='4' ";
    // Rows dated before period 01 and rows without a voucher number make up the opening. The other
    // two statements demand a voucher number and a period from 01 to 12, so no row is counted
    // twice.
    NativeStatement opening(db, (QByteArray("SELECT substr(KNO0,1,?4) g, sum(F*MY)") + where +
                                 "AND (TT<'01' OR CER='') GROUP BY g")
                                    .constData());
    NativeStatement vouchers(db, (QByteArray("SELECT substr(KNO0,1,?4) g, sum(F*MY), TT, CER, max(T), max(MRY)") +
                                  where + "AND CER<>'' AND TT>='01' AND TT<='12' GROUP BY TT, CER, g ORDER BY max(T), CER")
                                     .constData());
    NativeStatement months(db, (QByteArray("SELECT substr(KNO0,1,?4) g, sum(F*MY), TT") + where +
                                "AND CER<>'' AND TT>='01' AND TT<='12' GROUP BY TT, g ORDER BY TT")
                                   .constData());
    std::vector<double> out;
    for (const Book& b : books) {
        const QStringList keys{b.subject, b.project, PrefixEnd(b.project), QString::number(b.width)};
        std::vector<double> sums[2] = {std::vector<double>(size_t(b.columns.size()), 0.0),
                                       std::vector<double>(size_t(b.columns.size()), 0.0)};
        double balance = 0.0;
        NativeStatement* statements[2] = {&opening, b.byMonth ? &months : &vouchers};
        for (int k = 0; k < 2; ++k) {
            sqlite3_stmt* st = statements[k]->get();
            statements[k]->Bind(keys);
            while (sqlite3_step(st) == SQLITE_ROW) {
                const QString group = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                const double sum = sqlite3_column_double(st, 1);
                const int column = int(b.columns.indexOf(group));
                // A group that is not among the book's columns gets index -1 and is left out of
                // the column sums, yet it still counts towards the balance. The balance is
                // therefore the opening plus the year's movements over all groups.
                if (column >= 0)
                    sums[k][size_t(column)] += sum;
                balance += sum;
            }
        }
        out.insert(out.end(), sums[0].begin(), sums[0].end());
        out.insert(out.end(), sums[1].begin(), sums[1].end());
        out.push_back(balance);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    LedgerBenchRun run(argc, argv, "bench_split_books");
    const SplitYearCodes codes = MakeSplitYearCodes();
    if (!OpenSplitYearFile(run.app, run.path, codes, run.options.lines))
        return 1;
    JetDb& db = run.Db();
    const std::vector<Book> books = Books(db, codes);

    // The first four books cover both kinds of project, each by voucher and by month, so they are
    // enough to show the plans.
    if (!PrintPlans(db.handle(), [&] { SplitFigures(db, {books[0], books[1], books[2], books[3]}); })) {
        std::printf("a statement does not seek PM through a code index\n");
        return 1;
    }
    const std::vector<double> split = SplitFigures(db, books);
    const std::vector<double> query = QueryFigures(db.handle(), books);
    size_t agree = 0;
    // The loop stops at the shorter vector; the sizes are compared separately below, so a missing
    // figure is still a mismatch.
    for (size_t i = 0; i < split.size() && i < query.size(); ++i)
        agree += std::fabs(split[i] - query[i]) <= 0.005 ? 1 : 0;
    std::printf("books: %zu, figures: %zu, agreeing: %zu%s\n", books.size(), split.size(), agree,
                split.size() == query.size() && agree == split.size() ? "" : "  MISMATCH");
    // Nothing is timed unless both sides agree, as a ratio between different results would mean
    // nothing.
    if (agree != split.size() || split.size() != query.size())
        return 1;

    const double ratio = TimeAlternating(
        run.options.rounds, "column-book", "query", [&] { SplitFigures(db, books); },
        [&] { QueryFigures(db.handle(), books); });
    std::printf("ratio column-book/query: %.3f\n", ratio);
    return 0;
}
