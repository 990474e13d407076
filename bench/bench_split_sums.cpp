// The split balance sums and amount books as the program computes them, against hand-written
// grouped SQLite statements that give the same figures: every subject's sums by first project
// (every project code of the category, all levels) and by unit, and 100 amount books.
// Prints how many figures agree and the time ratio.
#include "SplitYear.h"

#include "books/ZwBookRow.h"
#include "platform/db/JetDb.h"
#include "split/CkPm.h"

#include <QHash>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Eight-digit text dates compare in calendar order as plain strings, so the same pair serves the
// program's call and the ?2 and ?3 bounds of the grouped SQL.
const QString kFirst = QStringLiteral("20070101");
const QString kLast = QStringLiteral("20071231");

struct Book {
    QString subject;
    QString project;
};

// Book i takes subject 2i and one of five projects at indexes 0, 25, 50, 75 and 100; book 7 is
// subject 14 with project 50. The code lists therefore need at least 199 subjects and 101 projects
// in the first category.
std::vector<Book> Books(const SplitYearCodes& c)
{
    std::vector<Book> books;
    for (int i = 0; i < 100; ++i)
        books.push_back({c.subjects[i * 2], c.projects[0][(i % 5) * 25]});
    return books;
}

// Every figure: per subject the six sums of each project code, then of each unit; per book
// the number of line rows and the closing balance.
std::vector<double> SplitFigures(JetDb& db, const SplitYearCodes& c, const std::vector<Book>& books)
{
    std::vector<double> out;
    for (const QString& subject : c.subjects)
        for (int grouping : {0, 2}) {
            QStringList codes = grouping == 0 ? c.projects[0] : c.units;
            QStringList names = codes;
            CZwBalanceSums sums;
            int flag = 1;
            CCkPm::LoadBalanceSums(0, 0, 0, subject, {}, QString(), kFirst, kLast, db, grouping, 1, flag, codes, names,
                                   sums);
            // The code runs outside and the sum inside, so one code's figures lie together.
            // GroupedFigures lays out its array as code * 6 + sum, and the comparison goes by
            // index alone, so both orders must change together.
            for (int i = 0; i < codes.size(); ++i)
                for (const QList<double>& sum : sums)
                    out.push_back(sum[i]);
        }
    for (const Book& b : books) {
        CZwBookRowArray rows;
        CCkPm::LoadAmountBook(b.subject, {b.project, QString()}, QString(), 0, QStringLiteral("01"),
                              QStringLiteral("12"), rows, db);
        int lines = 0;
        // A row with an empty m_strCer is not a voucher line and stays out of the count, matching
        // the CER<>'' condition of the hand-written line query.
        for (const CZwBookRow& r : rows)
            lines += r.m_strCer.isEmpty() ? 0 : 1;
        out.push_back(lines);
        // An empty book still adds a zero, so each book gives exactly two figures and the later
        // ones keep their positions.
        out.push_back(rows.isEmpty() ? 0.0 : rows.last().m_dBalance);
    }
    return out;
}

std::vector<double> GroupedFigures(sqlite3* db, const SplitYearCodes& c, const std::vector<Book>& books)
{
    // The four CASE sums take lines from ?2 onward that have a CER, split by the sign of F. The
    // last two add F*MY and F*NU over everything up to ?3, so earlier lines and lines without a
    // CER reach only those closing figures. %1 is the grouping column, filled in at both places by
    // one arg call.
    static const char* const kSums =
        "SELECT %1,"
        " sum(CASE WHEN F>0 AND T>=?2 AND CER<>'' THEN MY ELSE 0 END), sum(CASE WHEN F>0 AND T>=?2 AND CER<>'' THEN NU ELSE 0 END),"
        " sum(CASE WHEN F<0 AND T>=?2 AND CER<>'' THEN MY ELSE 0 END), sum(CASE WHEN F<0 AND T>=?2 AND CER<>'' THEN NU ELSE 0 END),"
        " sum(F*MY), sum(F*NU) FROM PM WHERE KNO=?1 AND JC='0' AND MK='4' AND T<=?3 GROUP BY %1";
    NativeStatement byProject(db, QString::fromLatin1(kSums).arg(QStringLiteral("KNO0")).toUtf8().constData());
    NativeStatement byUnit(db, QString::fromLatin1(kSums).arg(QStringLiteral("DW")).toUtf8().constData());
    // The unary plus keeps SQLite from using an index on KNO0, which leaves the subject as the way
    // in. This statement and the next split the lines between them: whatever has TT below '01' or
    // no CER is opening balance, the rest up to '12' is a book line, so no amount counts twice.
    NativeStatement opening(db, "SELECT sum(F*MY) FROM PM WHERE KNO=?1 AND +KNO0>=?2 AND +KNO0<?3 AND JC='0' AND "
                                "MK='4' AND (TT<'01' OR CER='')");
    // The two products separate the directions without a CASE: with MY 250, F=1 gives 250 and 0,
    // and F=-1 gives 0 and 250.
    NativeStatement lines(db, "SELECT MY*(abs(F)+F)/2, MY*(abs(F)-F)/2, T, CER, MRY, TT, OPNO FROM PM WHERE KNO=?1 AND "
                              "+KNO0>=?2 AND +KNO0<?3 AND JC='0' AND MK='4' AND CER<>'' AND TT>='01' AND TT<='12' ORDER "
                              "BY T,CER,RN");
    std::vector<double> out;
    for (const QString& subject : c.subjects)
        for (int grouping : {0, 2}) {
            const QStringList& codes = grouping == 0 ? c.projects[0] : c.units;
            QHash<QString, int> position;
            for (int i = 0; i < codes.size(); ++i)
                position.insert(codes[i], i);
            // Codes without any line keep their six zeros, as a GROUP BY returns no row for them.
            std::vector<double> sums(size_t(codes.size()) * 6, 0.0);
            NativeStatement& st = grouping == 0 ? byProject : byUnit;
            st.Bind({subject, kFirst, kLast});
            while (sqlite3_step(st.get()) == SQLITE_ROW) {
                const QString value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
                // A group counts for each listed code that its value starts with, which builds the
                // upper levels from the lowest ones. With 101, 10102 and 1010203 all listed, the
                // group 1010203 is added to the three of them.
                for (int length = 1; length <= value.size(); ++length) {
                    const auto found = position.constFind(value.left(length));
                    if (found == position.constEnd())
                        continue;
                    for (int j = 0; j < 6; ++j)
                        sums[size_t(*found) * 6 + size_t(j)] += sqlite3_column_double(st.get(), j + 1);
                }
            }
            out.insert(out.end(), sums.begin(), sums.end());
        }
    for (const Book& b : books) {
        const QStringList keys{b.subject, b.project, PrefixEnd(b.project)};
        opening.Bind(keys);
        // A sum without GROUP BY returns one row even when nothing matches; its NULL reads as 0,
        // so a book without an opening starts from zero.
        double balance = sqlite3_step(opening.get()) == SQLITE_ROW ? sqlite3_column_double(opening.get(), 0) : 0.0;
        lines.Bind(keys);
        int count = 0;
        while (sqlite3_step(lines.get()) == SQLITE_ROW) {
            balance += sqlite3_column_double(lines.get(), 0) - sqlite3_column_double(lines.get(), 1);
            // The texts are fetched and dropped, which puts the cost of reading them into the
            // measured time.
            for (int t = 2; t < 7; ++t)
                sqlite3_column_text(lines.get(), t);
            ++count;
        }
        out.push_back(count);
        out.push_back(balance);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    LedgerBenchRun run(argc, argv, "bench_split_sums");
    const SplitYearCodes codes = MakeSplitYearCodes();
    if (!OpenSplitYearFile(run.app, run.path, codes, run.options.lines))
        return 1;
    JetDb& db = run.Db();
    const std::vector<Book> books = Books(codes);

    // One subject and one book are enough to run the statements of both kinds of figure, and they
    // keep the printed plans short.
    SplitYearCodes one = codes;
    one.subjects = QStringList{codes.subjects.first()};
    if (!PrintPlans(db.handle(), [&] { SplitFigures(db, one, {books.front()}); })) {
        std::printf("a statement does not seek PM through a code index\n");
        return 1;
    }
    const std::vector<double> split = SplitFigures(db, codes, books);
    const std::vector<double> grouped = GroupedFigures(db.handle(), codes, books);
    size_t agree = 0;
    // The loop stops at the shorter list; a difference in length is caught by the size test after
    // it. The tolerance of 0.005 absorbs rounding from adding the same amounts in another order.
    for (size_t i = 0; i < split.size() && i < grouped.size(); ++i)
        agree += std::fabs(split[i] - grouped[i]) <= 0.005 ? 1 : 0;
    std::printf("figures: %zu, agreeing: %zu%s\n", split.size(), agree,
                split.size() == grouped.size() && agree == split.size() ? "" : "  MISMATCH");
    if (agree != split.size() || split.size() != grouped.size())
        return 1;

    const double ratio = TimeAlternating(
        run.options.rounds, "split", "grouped", [&] { SplitFigures(db, codes, books); },
        [&] { GroupedFigures(db.handle(), codes, books); });
    std::printf("ratio split/grouped: %.3f\n", ratio);
    return 0;
}
