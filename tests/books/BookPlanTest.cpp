// With a code given, every book query seeks the lines through the code indexes of the line
// table instead of reading it whole; the account sums of a whole table read it once.
#include "BookFixture.h"
#include "books/ZwColBookRow.h"
#include "books/ZwQtyBookRow.h"
#include "data/VkData.h"

#include <QRegularExpression>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Records the statements that name a line table while a book is loaded, then asks SQLite for the
// plan of each. The tests judge those plans, not the rows loaded, so no subjects or voucher
// headings are written.
class BookPlanTest : public BookYearTest {
protected:
    void SetUp() override
    {
        BookYearTest::SetUp();
        JetTransaction tx(db);
        // A ledger of some size: 1200 lowest-level codes, a year of lines spread over them.
        for (int i = 0; i < 15000; ++i) {
            // The day stays within 1 to 28, so the date exists in every month. For i = 6 the line
            // is dated 20070707 and goes to 1007-1, one of the codes the tests ask for.
            const int tt = 1 + i % 12;
            const QString date =
                QStringLiteral("2007%1%2").arg(tt, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            // 400 and 3 share no factor, so the pairs run through all 1200 codes before one
            // repeats.
            const QString kno = QStringLiteral("%1-%2").arg(1001 + i % 400).arg(1 + i % 3);
            // Every fiftieth line has no number, which makes line() store it as an opening line
            // with TT "01".
            line(date, i % 50 == 0 ? QString() : QStringLiteral("A%1").arg(i % 300, 3, 10, QLatin1Char('0')), i % 5,
                 u"摘要"_s, kno, i % 2 ? 1 : -1, 10.5, 1);
            // The single-entry books: side codes in place of voucher numbers.
            line(date, i % 50 == 0 ? QString() : QString::number(i % 3), i % 5, u"摘要"_s, kno, i % 2 ? 1 : -1, 10.5, 1,
                 u"4"_s, u"102"_s, u"PX"_s);
        }
        tx.commit();
        // Run once the lines are in, so that the statistics describe the full tables.
        db.Analyze();
        // Tracing starts only now, which keeps the inserts above out of the list.
        sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &BookPlanTest::Trace, this);
    }
    // The callback holds a pointer to this object, while the database belongs to the base class
    // and outlives the list it writes to.
    void TearDown() override { sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr); }

    // SQLite calls this as a statement starts to run. The expanded text has the bound values
    // written in, so plan() can prepare it again without binding anything. The word boundaries
    // keep out longer names that merely contain P0 or PX, since an underscore counts as part of a
    // word.
    static int Trace(unsigned, void* self, void* stmt, void*)
    {
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        if (sql) {
            const QString text = QString::fromUtf8(sql);
            if (text.contains(QRegularExpression(u"\\b(P0|PX)\\b"_s, QRegularExpression::CaseInsensitiveOption)))
                static_cast<BookPlanTest*>(self)->statements << text;
            // The expanded text is allocated by SQLite and must go back through its own free
            // function.
            sqlite3_free(sql);
        }
        return 0;
    }

    // Returns the detail column of each plan row. If the statement cannot be prepared, the failure
    // is recorded, st stays null and the list comes back empty.
    QStringList plan(const QString& sql)
    {
        const QByteArray explain = "EXPLAIN QUERY PLAN " + sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db.handle(), explain.constData(), -1, &st, nullptr), SQLITE_OK) << explain.constData();
        QStringList details;
        while (st && sqlite3_step(st) == SQLITE_ROW)
            details << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        return details;
    }

    // Every statement on the line table since the last call searches it through a code index.
    void expectCodeIndexSearches(const char* what, const QString& table = u"P0"_s)
    {
        // Tracing is off while the plans are read: the EXPLAIN statements name the table too and
        // would be added to the list being walked.
        sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
        // A load that ran no statement on a line table fails here instead of passing with nothing
        // to check.
        EXPECT_FALSE(statements.isEmpty()) << what;
        for (const QString& sql : std::as_const(statements)) {
            const QStringList details = plan(sql);
            const QString all = details.join(u" / "_s);
            bool searched = false;
            for (const QString& d : details) {
                EXPECT_FALSE(d.startsWith(u"SCAN "_s + table)) << what << ": " << all.toStdString() << "\n"
                                                               << sql.toStdString();
                // One step through either code index is enough, since steps on other tables may
                // stand beside it. The space after the index name keeps P0__P01 from matching a
                // longer name.
                searched |= d.startsWith(u"SEARCH "_s + table + u" USING"_s) &&
                            (d.contains(table + u"__"_s + table + u"1 "_s) || d.contains(table + u"__"_s + table + u"2 "_s));
            }
            EXPECT_TRUE(searched) << what << ": " << all.toStdString() << "\n" << sql.toStdString();
        }
        // Emptied so that the next check covers only the load that follows it.
        statements.clear();
        sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &BookPlanTest::Trace, this);
    }

    QStringList statements;
};

TEST_F(BookPlanTest, BooksOfACodeSeekItsLines)
{
    for (int unposted = 0; unposted <= 1; ++unposted) {
        CZwBookRowArray rows;
        CZwBookRow(u"P0"_s).LoadAmountBook(unposted, 0, u"1007"_s, u"03"_s, u"05"_s, rows, db);
        expectCodeIndexSearches("detail book");
        // A list of two patterns has to reach the index as well, not just a plain code.
        CZwBookRow(u"P0"_s).LoadAmountBook(unposted, 0, u"100?;1021-*"_s, u"01"_s, u"12"_s, rows, db);
        expectCodeIndexSearches("detail book of patterns");
        CZwBookRow(u"P0"_s).LoadMonthlyBook(unposted, 0, u"1007"_s, u"03"_s, u"05"_s, rows, db);
        expectCodeIndexSearches("monthly book");
        CZwQtyBookRowArray qty;
        CZwQtyBookRow().LoadQtyBook(unposted, 0, u"1007-1"_s, u"03"_s, u"05"_s, qty, db, u"P0"_s);
        expectCodeIndexSearches("quantity book");
        for (int byMonth = 0; byMonth <= 1; ++byMonth) {
            CZwColBookRowArray columns;
            CZwColBookRow::LoadColumnBook(1, unposted, 0, u"1007"_s, {u"1007-1"_s, u"1007-2"_s, u"1007-3"_s}, 2, u"03"_s,
                                          u"05"_s, columns, db, byMonth);
            expectCodeIndexSearches("multi-column book");
        }
    }
}

} // namespace

TEST_F(BookPlanTest, SingleEntryBooksSeekTheirRecords)
{
    // All four pairs of the two switches are tried, as each may lead to a different statement.
    for (int first = 0; first <= 1; ++first) {
        for (int second = 0; second <= 1; ++second) {
            CZwBookRowArray rows;
            CZwBookRow(u"PX"_s).LoadAmountBook(first, second, u"1007"_s, u"03"_s, u"05"_s, rows, db);
            expectCodeIndexSearches("detail book", u"PX"_s);
            CZwBookRow(u"PX"_s).LoadMonthlyBook(first, second, u"1007"_s, u"03"_s, u"05"_s, rows, db);
            expectCodeIndexSearches("monthly book", u"PX"_s);
            CZwQtyBookRowArray qty;
            CZwQtyBookRow().LoadQtyBook(first, second, u"1007-1"_s, u"03"_s, u"05"_s, qty, db, u"PX"_s);
            expectCodeIndexSearches("quantity book", u"PX"_s);
            CZwColBookRowArray columns;
            // This call takes no table name: with 0 as its first argument the lines are expected
            // from PX, with 1 in the test above from P0.
            CZwColBookRow::LoadColumnBook(0, first, second, u"1007"_s, {u"1007-1"_s, u"1007-2"_s}, 1, u"03"_s, u"05"_s,
                                          columns, db, 0);
            expectCodeIndexSearches("multi-column book", u"PX"_s);
        }
    }
}

TEST_F(BookPlanTest, AccountSumsSeekACodeAndReadAWholeTableOnce)
{
    CVkDataArray accounts;
    CZwBalanceSums sums;
    // Starts at a value the last check refuses, so the 0 expected there must have been set by the
    // calls.
    int mixed = -1;
    CZwBookRow(u"P0"_s).LoadBalanceSums(0, 0, 0, 0, u"1007"_s, u"20070301"_s, u"20070531"_s, u"P0"_s, db, mixed,
                                        accounts, sums);
    expectCodeIndexSearches("account sums of a code");
    CZwBookRow(u"P0"_s).LoadBalanceSums(0, 0, 0, 0, QString(), u"20070301"_s, u"20070531"_s, u"P0"_s, db, mixed,
                                        accounts, sums);
    // The check above emptied the list, so this counts only the call without a code: one statement
    // for the whole table, which is free to scan it.
    EXPECT_EQ(statements.size(), 1);
    EXPECT_EQ(mixed, 0);
}
