// The ledger's hot queries must run as index searches, never as a scan of the lines.
#include "support/JetFixture.h"

#include <sqlite3.h>

namespace {

// Fills P0 and PM with enough varied rows for the planner to have a real choice, then reads the
// plan SQLite picks for translated Jet queries.
class JetPlanTest : public JetFileTest {
protected:
    void SetUp() override
    {
        JetFileTest::SetUp();
        // One transaction spans all 6000 inserts, which saves a commit for each.
        db.BeginTrans();
        const QString insert = QStringLiteral(
            "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(?,?,1,'x',?,1,1,0,'4',?,'101','0','0')");
        const QString pmInsert = QStringLiteral("Insert Into PM(T,CER,KNO,KNO0,KNO1,DW,F,MY,MK,TT) Values(?,?,?,?,'','01',1,1,'4',?)");
        for (int i = 0; i < 3000; ++i) {
            // As 40 and 7 share no factor, the codes run through all 280 pairs from 1001-00 to
            // 1040-06.
            const QString kno = QStringLiteral("%1-%2").arg(1001 + i % 40).arg(i % 7, 2, 10, QLatin1Char('0'));
            const QString tt = QStringLiteral("%1").arg(1 + i % 12, 2, 10, QLatin1Char('0'));
            const QString cer = QStringLiteral("A%1").arg(i % 300, 3, 10, QLatin1Char('0'));
            db.Execute(insert, {QStringLiteral("200701%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), cer, kno, tt}, dbFailOnError);
            db.Execute(pmInsert, {QStringLiteral("20070101"), cer, kno, QString::number(i % 50), tt}, dbFailOnError);
        }
        db.CommitTrans();
        db.Analyze();  // what a file that has been closed once after its lines came in has
    }

    // Returns the detail text of each plan step, which is column 3 of EXPLAIN QUERY PLAN. The Jet
    // statement is translated first, so the plan is that of the SQL SQLite receives.
    QStringList plan(const QString& jetSql)
    {
        const QByteArray sql = "EXPLAIN QUERY PLAN " + db.Translate(jetSql).toUtf8();
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &st, nullptr), SQLITE_OK) << sql.constData();
        QStringList details;
        while (sqlite3_step(st) == SQLITE_ROW)
            details << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        return details;
    }

    // Two things must hold: no step scans the table without an index, and at least one step
    // searches it through a listed index. Index names appear in the plan with their table in
    // front, as in P0__P02.
    void expectIndexSearch(const QString& jetSql, const QString& table, const QStringList& indexes)
    {
        const QStringList details = plan(jetSql);
        const QString all = details.join(QStringLiteral(" / "));
        bool searched = false;
        for (const QString& d : details) {
            EXPECT_FALSE(d.startsWith(QStringLiteral("SCAN ") + table) && !d.contains(QStringLiteral("USING")))
                << all.toStdString();
            for (const QString& index : indexes)
                searched |= d.startsWith(QStringLiteral("SEARCH ") + table) && d.contains(table + QStringLiteral("__") + index);
        }
        EXPECT_TRUE(searched) << all.toStdString();
    }
};

TEST_F(JetPlanTest, SubjectAndChildrenSumUsesTheCodeIndexes)
{
    const QString cell = QStringLiteral(
        "Select iif(Count(*)>0,Sum(f*MY),0) From P0 Where Mk = '4' And (KNO='1001' Or KNO Like '1001-*') And  ((TT='05') AND CER<>'')");
    expectIndexSearch(cell, QStringLiteral("P0"), {"P02"});
    // Each code under 1001 is sought together with its month, not read with all its months.
    EXPECT_TRUE(plan(cell).join(' ').contains(QStringLiteral("(KNO=? AND TT=?)"))) << plan(cell).join(" / ").toStdString();
    expectIndexSearch(QStringLiteral("Select iif(Count(*)>0,Sum(f*MY),0) From P0 Where Mk='4' And (KNO='1001' Or KNO Like '1001-*') "
                                     "And ((TT>='01' And TT<='05') And CER<>'')"),
                      QStringLiteral("P0"), {"P01", "P02"});
    // The sum itself: the lines of 1001-00 .. 1001-06 in May.
    EXPECT_EQ(number(cell), number(QStringLiteral("Select Count(*) From P0 Where Left(KNO,5)='1001-' And TT='05'")));
    // F and MY are 1 in every row, so the sum equals the row count, here 25 (i = 40, 160, ...
    // 2920). This check keeps two zeros from passing as agreement.
    EXPECT_GT(number(cell), 0);
}

// A function around a column normally keeps SQLite from seeking on it, so this holds only while
// the translation leaves KNO usable for the index.
TEST_F(JetPlanTest, TrimmedCodePatternsStillUseTheIndex)
{
    expectIndexSearch(QStringLiteral("SELECT DISTINCT RTRIM(KNO) FROM P0 WHERE MK = '4' AND (RTrim(KNO) Like '1001-0*')"),
                      QStringLiteral("P0"), {"P01", "P02"});
}

TEST_F(JetPlanTest, SplitLedgerPrefixUsesItsIndex)
{
    // KNO0 holds i % 50 as text, so the prefix selects 1 and 10 to 19.
    expectIndexSearch(QStringLiteral("Select Sum(f*MY) From PM Where Mk='4' And KNO0 Like '1*'"), QStringLiteral("PM"), {"PM1"});
}

} // namespace
