// The project and unit ledger: the three book forms on one small set of lines, their agreement
// with the ledger's own books on a generated year, and the index use of their queries.
#include "SplitStoreFixture.h"

#include "books/ZwBookRow.h"
#include "books/ZwQtyBookRow.h"
#include "platform/Prompt.h"
#include "split/CkColumnBook.h"
#include "split/CkPm.h"
#include "support/VoucherInvariants.h"

#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Subject 1801 (first project and unit):
//   opening 10101/0001 debit 100 (qty 5, operator 102), opening 10102/0003 credit 30 (qty 1, 105)
//   0001 Jan 10101/0001 debit 10 (qty 1)        0002 Feb 10101/0001 credit 4 (qty 0.5)
//   0003 Mar 10101/0001 debit 7 (qty 2)         0004 Mar 10102/0003 credit 2
//   0005 Mar 102/0001 debit 3                   0006 Apr 10101/0001 debit 5 (qty 1)
//   0007 Apr 10101/0001 debit 50, not reviewed
// and lines that never count: one reported in from 0001, one on subject 1803.
class CkLedgerQueryTest : public SplitStoreTest {
protected:
    // A row reads: date, voucher number (empty for an opening line), project, unit, side (1 debit,
    // -1 credit), amount, quantity, review mark, reported-in mark, subject, summary and operator.
    // Rows without an operator show up as 101 in the expected books. The expected balances below
    // are worked out from these figures, so changing one changes several lists.
    void fill(JetDb& db) override
    {
        SplitStoreTest::fill(db);
        addLines(db, {
            {"20070101", "", "10101", "0001", 1, 100, 5, "4", "0", "1801", u"上年结转", "102"},
            {"20070101", "", "10102", "0003", -1, 30, 1, "4", "0", "1801", u"上年结转", "105"},
            {"20070110", "0001", "10101", "0001", 1, 10, 1, "4", "0", "1801", u"一月"},
            {"20070220", "0002", "10101", "0001", -1, 4, 0.5, "4", "0", "1801", u"二月"},
            {"20070305", "0003", "10101", "0001", 1, 7, 2, "4", "0", "1801", u"三月甲"},
            {"20070306", "0004", "10102", "0003", -1, 2, 0, "4", "0", "1801", u"三月乙"},
            {"20070310", "0005", "102", "0001", 1, 3, 0, "4", "0", "1801", u"三月丙"},
            {"20070410", "0006", "10101", "0001", 1, 5, 1, "4", "0", "1801", u"四月"},
            {"20070412", "0007", "10101", "0001", 1, 50, 0, "0", "0", "1801", u"未审"},
            {"20070315", "0000", "10101", "0001", 1, 1000, 9, "4", "1", "1801", u"报入"},
            {"20070316", "0008", "10101", "", 1, 500, 9, "4", "0", "1803", u"他科目"},
        });
    }

    // A row becomes month and day, voucher, summary, operator, side, debit, credit and balance.
    // The first call to arg fills five texts in one pass and each later one the lowest marker
    // still left, so the order of the calls has to follow the numbers.
    static QStringList describe(const CZwBookRowArray& rows)
    {
        QStringList out;
        for (const CZwBookRow& r : rows)
            out << u"%1%2|%3|%4|%5|%6|%7|%8|%9"_s.arg(r.m_strMonth, r.m_strDay, r.m_strCer, r.m_strMry, r.m_strOpno)
                       .arg(r.m_nSide)
                       .arg(r.m_dDebit)
                       .arg(r.m_dCredit)
                       .arg(r.m_dBalance);
        return out;
    }
    // Here each quantity stands before its amount, for debit, credit and balance, and there is no
    // side. Qt reads up to two digits in a marker, so %10 and %11 are not taken for %1 with a
    // digit behind it.
    static QStringList describe(const CZwQtyBookRowArray& rows)
    {
        QStringList out;
        for (const CZwQtyBookRow& r : rows)
            out << u"%1%2|%3|%4|%5|%6|%7|%8|%9|%10|%11"_s.arg(r.m_strMonth, r.m_strDay, r.m_strCer, r.m_strMry, r.m_strOpno)
                       .arg(r.m_dDebitQty)
                       .arg(r.m_dDebit)
                       .arg(r.m_dCreditQty)
                       .arg(r.m_dCredit)
                       .arg(r.m_dBalanceQty)
                       .arg(r.m_dBalance);
        return out;
    }

    // One table form for all three books. An empty project or unit does not restrict, unreviewed 1
    // also takes in lines not yet reviewed, and first and last are months of two digits.
    struct Case {
        const char* name;
        CCkProjects projects;
        const char* unit;
        int unreviewed;
        const char* first;
        const char* last;
        QStringList expected;
    };
};

TEST_F(CkLedgerQueryTest, Condition)
{
    // Projects and unit are matched by their beginning, with the length taken from the given code:
    // 10 compares two characters and so covers 10101, 10102 and 102. Empty codes add no term, and
    // without unreviewed lines the term for Mk comes last.
    EXPECT_EQ(CCkPm::BuildCondition(u"1801"_s, {u"10"_s, u""_s}, u"0001"_s, 0),
              u"Where JC='0' And KNO='1801' And Left(KNO0,2)='10' And Left(DW,4)='0001' And Mk='4'"_s);
    // The apostrophe is doubled so that it stays inside the literal. The star is compared as a
    // plain character, since the test is equality on Left and not a pattern match.
    EXPECT_EQ(CCkPm::BuildCondition(u"18'01"_s, {u""_s, u"2*"_s}, u""_s, 1),
              u"Where JC='0' And KNO='18''01' And Left(KNO1,2)='2*'"_s);
}

TEST_F(CkLedgerQueryTest, AmountBook)
{
    // A single opening line appears as itself; several, or a start after January, become one
    // summary row. Project 101 opens with 100 - 30 = 70. A month total comes only where the month
    // has more than one line, and a year total not in the first month shown. From March the
    // opening row carries the turnover of January and February, 10 and 4, and April's year total
    // still counts from January: 10 + 7 + 5 = 22.
    const Case cases[] = {
        {"one opening line",
         {u"10101"_s, u""_s}, "", 0, "01", "04",
         {u"0101||上年结转|102|0|0|0|100"_s, u"0110|0001|一月|101|0|10|0|110"_s, u"0220|0002|二月|101|0|0|4|106"_s,
          u"0228||  本 年 累 计||1|10|4|106"_s, u"0305|0003|三月甲|101|0|7|0|113"_s, u"0331||  本 年 累 计||1|17|4|113"_s,
          u"0410|0006|四月|101|0|5|0|118"_s, u"0430||  本 年 累 计||1|22|4|118"_s}},
        {"two opening lines",
         {u"101"_s, u""_s}, "", 0, "01", "03",
         {u"0101||期 初 余 额 汇 总||0|0|0|70"_s, u"0110|0001|一月|101|0|10|0|80"_s, u"0220|0002|二月|101|0|0|4|76"_s,
          u"0228||  本 年 累 计||1|10|4|76"_s, u"0305|0003|三月甲|101|0|7|0|83"_s, u"0306|0004|三月乙|101|0|0|2|81"_s,
          u"0331||  本 月 合 计||1|7|2|81"_s, u"0331||  本 年 累 计||1|17|6|81"_s}},
        {"from March",
         {u"10101"_s, u""_s}, "0001", 0, "03", "04",
         {u"0301||期 初 余 额 汇 总||0|10|4|106"_s, u"0305|0003|三月甲|101|0|7|0|113"_s, u"0410|0006|四月|101|0|5|0|118"_s,
          u"0430||  本 年 累 计||1|22|4|118"_s}},
        {"project 10 with unreviewed lines",
         {u"10"_s, u""_s}, "", 1, "03", "04",
         {u"0301||期 初 余 额 汇 总||0|10|4|76"_s, u"0305|0003|三月甲|101|0|7|0|83"_s, u"0306|0004|三月乙|101|0|0|2|81"_s,
          u"0310|0005|三月丙|101|0|3|0|84"_s, u"0331||  本 月 合 计||1|10|2|84"_s, u"0410|0006|四月|101|0|5|0|89"_s,
          u"0412|0007|未审|101|0|50|0|139"_s, u"0430||  本 月 合 计||1|55|0|139"_s, u"0430||  本 年 累 计||1|75|6|139"_s}},
        {"one unit",
         {u""_s, u""_s}, "0003", 0, "01", "12",
         {u"0101||上年结转|105|0|0|0|-30"_s, u"0306|0004|三月乙|101|0|0|2|-32"_s}},
        {"nothing", {u"109"_s, u""_s}, "", 1, "01", "12", {}},
    };
    for (const Case& c : cases) {
        // The row already present checks that the book is appended and that the result is the size
        // of the whole array, hence one more than the expected rows.
        CZwBookRowArray rows{CZwBookRow(u"kept"_s)};
        EXPECT_EQ(CCkPm::LoadAmountBook(u"1801"_s, c.projects, QString::fromLatin1(c.unit), c.unreviewed,
                                        QString::fromLatin1(c.first), QString::fromLatin1(c.last), rows, db()),
                  c.expected.size() + 1)
            << c.name;
        EXPECT_EQ(rows.takeFirst().m_strKey, u"kept"_s);
        EXPECT_EQ(describe(rows), c.expected) << c.name;
    }
}

TEST_F(CkLedgerQueryTest, MonthlyBook)
{
    // Here the opening is a summary row even when there is only one opening line. Each month with
    // lines has a total, even for a single line, and from the second such month on also a year
    // total. Months without lines are left out: unit 0003 goes from its opening of -30 straight to
    // March, where the credit of 2 gives -32.
    const Case cases[] = {
        {"one opening line",
         {u"10101"_s, u""_s}, "", 0, "01", "04",
         {u"0101||期 初 余 额 汇 总||0|0|0|100"_s, u"0131||本  月  合  计||0|10|0|110"_s, u"0228||本  月  合  计||0|0|4|106"_s,
          u"0228||本  年  累  计||1|10|4|106"_s, u"0331||本  月  合  计||0|7|0|113"_s, u"0331||本  年  累  计||1|17|4|113"_s,
          u"0430||本  月  合  计||0|5|0|118"_s, u"0430||本  年  累  计||1|22|4|118"_s}},
        {"from March",
         {u"10101"_s, u""_s}, "0001", 0, "03", "04",
         {u"0301||期 初 余 额 汇 总||0|10|4|106"_s, u"0331||本  月  合  计||0|7|0|113"_s, u"0430||本  月  合  计||0|5|0|118"_s,
          u"0430||本  年  累  计||1|22|4|118"_s}},
        {"project 10 with unreviewed lines",
         {u"10"_s, u""_s}, "", 1, "03", "04",
         {u"0301||期 初 余 额 汇 总||0|10|4|76"_s, u"0331||本  月  合  计||0|10|2|84"_s, u"0430||本  月  合  计||0|55|0|139"_s,
          u"0430||本  年  累  计||1|75|6|139"_s}},
        {"a credit balance", {u""_s, u""_s}, "0003", 0, "01", "03",
         {u"0101||期 初 余 额 汇 总||0|0|0|-30"_s, u"0331||本  月  合  计||0|0|2|-32"_s}},
    };
    for (const Case& c : cases) {
        CZwBookRowArray rows;
        EXPECT_EQ(CCkPm::LoadMonthlyBook(u"1801"_s, c.projects, QString::fromLatin1(c.unit), c.unreviewed,
                                         QString::fromLatin1(c.first), QString::fromLatin1(c.last), rows, db()),
                  c.expected.size())
            << c.name;
        EXPECT_EQ(describe(rows), c.expected) << c.name;
    }
}

TEST_F(CkLedgerQueryTest, QuantityBook)
{
    // Quantities run beside the amounts: 5 + 1 - 0.5 + 2 + 1 = 8.5 at the end of the first case.
    // The operator of the opening row is repeated on the year totals, while month totals have
    // none. With two opening lines the quantity starts at 5 - 1 = 4, and 105 is chosen over 102. A
    // line without quantity, such as voucher 0004, leaves the quantity balance as it was.
    const Case cases[] = {
        {"one opening line",
         {u"10101"_s, u""_s}, "", 0, "01", "04",
         {u"0101||上年结转|102|0|0|0|0|5|100"_s, u"0110|0001|一月|101|1|10|0|0|6|110"_s,
          u"0220|0002|二月|101|0|0|0.5|4|5.5|106"_s, u"0228||  本 年 累 计|102|1|10|0.5|4|5.5|106"_s,
          u"0305|0003|三月甲|101|2|7|0|0|7.5|113"_s, u"0331||  本 年 累 计|102|3|17|0.5|4|7.5|113"_s,
          u"0410|0006|四月|101|1|5|0|0|8.5|118"_s, u"0430||  本 年 累 计|102|4|22|0.5|4|8.5|118"_s}},
        {"two opening lines: the greatest operator",
         {u"101"_s, u""_s}, "", 0, "01", "03",
         {u"0101||期 初 余 额 汇 总|105|0|0|0|0|4|70"_s, u"0110|0001|一月|101|1|10|0|0|5|80"_s,
          u"0220|0002|二月|101|0|0|0.5|4|4.5|76"_s, u"0228||  本 年 累 计|105|1|10|0.5|4|4.5|76"_s,
          u"0305|0003|三月甲|101|2|7|0|0|6.5|83"_s, u"0306|0004|三月乙|101|0|0|0|2|6.5|81"_s,
          u"0331||  本 月 合 计||2|7|0|2|6.5|81"_s, u"0331||  本 年 累 计|105|3|17|0.5|6|6.5|81"_s}},
        {"from March with unreviewed lines",
         {u"10101"_s, u""_s}, "0001", 1, "03", "04",
         {u"0301||期 初 余 额 汇 总|102|1|10|0.5|4|5.5|106"_s, u"0305|0003|三月甲|101|2|7|0|0|7.5|113"_s,
          u"0410|0006|四月|101|1|5|0|0|8.5|118"_s, u"0412|0007|未审|101|0|50|0|0|8.5|168"_s,
          u"0430||  本 月 合 计||1|55|0|0|8.5|168"_s, u"0430||  本 年 累 计|102|4|72|0.5|4|8.5|168"_s}},
    };
    for (const Case& c : cases) {
        CZwQtyBookRowArray rows;
        EXPECT_EQ(CCkPm::LoadQtyBook(u"1801"_s, c.projects, QString::fromLatin1(c.unit), c.unreviewed,
                                     QString::fromLatin1(c.first), QString::fromLatin1(c.last), rows, db()),
                  c.expected.size())
            << c.name;
        EXPECT_EQ(describe(rows), c.expected) << c.name;
    }
}

// Every query of the books and the balance sums reaches PM through one of its code indexes.
TEST_F(CkLedgerQueryTest, BookQueriesSeekTheCodeIndexes)
{
    {
        // One transaction around the 3000 inserts spares a commit for each row.
        JetTransaction tx(db());
        for (int i = 0; i < 3000; ++i) {
            Line l;
            // The subjects run from 1810 to 1869, so none of these lines is on 1801. They only
            // give the table a size and a spread of codes at which a full scan would be the dearer
            // plan.
            l.kno = u"18%1"_s.arg(10 + i % 60);
            l.kno0 = u"1%1"_s.arg(i % 97, 4, 10, QLatin1Char('0'));
            l.dw = u"%1"_s.arg(i % 30, 4, 10, QLatin1Char('0'));
            l.tt = u"%1"_s.arg(1 + i % 12, 2, 10, QLatin1Char('0'));
            l.cer = u"%1"_s.arg(1 + i % 400, 4, 10, QLatin1Char('0'));
            l.my = 1;
            addLine(db(), l);
        }
        tx.commit();
    }
    // The planner chooses by these statistics, so they have to be taken after the bulk rows are in
    // and before the first query is prepared.
    db().Analyze();
    QStringList statements;
    // SQLite takes a plain function pointer, so the lambda captures nothing and gets the list
    // through the context argument. That list has to outlive the trace, which is switched off
    // below.
    sqlite3_trace_v2(
        db().handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* out, void* stmt, void*) {
            // The expanded text has the bound values filled in, so it can be prepared again by
            // itself. The string belongs to the caller, who has to free it, and it may be null.
            if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt))) {
                const QString text = QString::fromUtf8(sql);
                // The word boundaries keep statements that name the table itself; an underscore
                // counts as a word character, so the index name PM__PM0 alone does not match.
                if (text.contains(QRegularExpression(u"\\bPM\\b"_s)))
                    static_cast<QStringList*>(out)->append(text);
                sqlite3_free(sql);
            }
            return 0;
        },
        &statements);
    CZwBookRowArray rows;
    CZwQtyBookRowArray qty;
    // Once with a project and once without, because a query that seeks well with a project code
    // could fall back to a scan when only subject and unit are given.
    for (const CCkProjects& p : {CCkProjects{u"10101"_s, u""_s}, CCkProjects{u""_s, u""_s}}) {
        CCkPm::LoadAmountBook(u"1801"_s, p, u"0001"_s, 0, u"02"_s, u"05"_s, rows, db());
        CCkPm::LoadMonthlyBook(u"1801"_s, p, QString(), 1, u"02"_s, u"05"_s, rows, db());
        CCkPm::LoadQtyBook(u"1801"_s, p, u"0001"_s, 0, u"02"_s, u"05"_s, qty, db());
        for (int grouping : {0, 1, 2}) {
            QStringList codes{u"1"_s, u"10101"_s}, names = codes;
            CZwBalanceSums sums;
            int flag = 1;
            CCkPm::LoadBalanceSums(0, 0, 0, u"1801"_s, p, QString(), u"20070201"_s, u"20070531"_s, db(), grouping, 1,
                                   flag, codes, names, sums);
        }
        CZwColBookRowArray columns;
        for (int byMonth : {0, 1})
            LoadCkColumnBook(0, 0, u"1801"_s, p, QString(), {u"1"_s, u""_s}, 1, 0, {u"101"_s}, u"02"_s, u"05"_s, columns,
                             db(), byMonth);
    }
    // Switched off before the plans are read: the EXPLAIN statements contain PM as well and would
    // be appended to the list while the loop goes through it.
    sqlite3_trace_v2(db().handle(), 0, nullptr, nullptr);
    // Thirteen statements for each of the two project choices, from eight calls, so some calls
    // send more than one. The fixed number also prevents the loop below from passing on an empty
    // list, and it has to be adjusted when a book needs more or fewer queries.
    ASSERT_EQ(statements.size(), 26);
    for (const QString& sql : std::as_const(statements)) {
        // EXPLAIN QUERY PLAN returns the plan without running the query; the fourth column, index
        // 3, holds the readable step.
        const QByteArray explain = "EXPLAIN QUERY PLAN " + sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db().handle(), explain.constData(), -1, &st, nullptr), SQLITE_OK);
        QStringList details;
        while (sqlite3_step(st) == SQLITE_ROW)
            details << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        const QString all = details.join(u" / "_s);
        // This text also covers a walk through a whole index, which SQLite reports as SCAN PM
        // USING INDEX.
        EXPECT_FALSE(all.contains(u"SCAN PM"_s)) << all.toStdString() << '\n' << sql.toStdString();
        // Only PM__PM0 is accepted, as a covering index or not. The space behind the name keeps a
        // longer index name with the same beginning from matching.
        EXPECT_TRUE(all.contains(QRegularExpression(u"SEARCH PM USING (COVERING )?INDEX PM__PM0 "_s)))
            << all.toStdString() << '\n'
            << sql.toStdString();
    }
}

// A generated year: vouchers whose lines on the split subject carry split lines that add up to
// them, opening balances saved through the store, reported-in lines and unreviewed vouchers.
// Month by month the split ledger of the subject agrees with its ledger book and with the
// sums kept while generating, to the cent.
TEST_F(CkLedgerQueryTest, SplitLinesAddUpToTheLedgerMonthByMonth)
{
    // The fixture's lines have no part in the generated sums and have to go first.
    db().Execute(u"Delete From PM"_s, dbFailOnError);
    // The fixed seed gives the same year on each run. A random call added or moved below changes
    // all values drawn after it.
    QRandomGenerator random(20070);
    const QString projects[] = {u"10101"_s, u"10102"_s, u"102"_s};
    const QString units[] = {u"0001"_s, u"0003"_s};
    // Cents per month (index 0: the opening), reviewed only and all.
    struct Sums {
        qint64 debit = 0, credit = 0, net = 0;
    };
    QMap<int, Sums> reviewed, all;
    PromptScript script;
    JetTransaction generating(db());
    for (int i = 0; i < 4; ++i) {
        CCkPm opening;
        opening.KNO = u"1801"_s;
        // The indexes give four different pairs of project and unit, for example 10101 with 0001
        // at i = 0 and with 0003 at i = 3. The third opening is a credit.
        opening.KNOx[0] = projects[i % 3];
        opening.DW = units[i % 2];
        opening.F = i % 3 == 2 ? -1 : 1;
        opening.MY = double(random.bounded(1, 100000)) / 100;
        ASSERT_TRUE(opening.SaveOpening(db()));
        // Rounded and not cut off, because an amount such as 0.29 times 100 is slightly below 29
        // in binary.
        const qint64 cents = qRound64(opening.MY * 100) * opening.F;
        // Openings go into both maps, since they count whether or not unreviewed lines are asked
        // for.
        reviewed[0].net += cents;
        all[0].net += cents;
    }
    int number = 0;
    for (int month = 1; month <= 12; ++month)
        for (int v = 0; v < 4; ++v) {
            const QString tt = u"%1"_s.arg(month, 2, 10, QLatin1Char('0'));
            const QString cer = u"%1"_s.arg(++number, 4, 10, QLatin1Char('0'));
            // Four vouchers a month, on the days 01, 08, 15 and 22.
            const QString t = u"2007%1%2"_s.arg(tt).arg(1 + v * 7, 2, 10, QLatin1Char('0'));
            // About one voucher in five stays unreviewed, and its lines in P0 and PM carry the
            // same mark, so both books leave out the same vouchers.
            const QString mk = random.bounded(5) == 0 ? u"0"_s : u"4"_s;
            const int f = random.bounded(2) ? 1 : -1;
            const qint64 cents = random.bounded(1, 5000000);
            db().Execute(u"Insert Into CERDIR(T,CER,OPP,OPN,PN,LY,MK,TT,bz) Values(?,?,'101','101',0,'0',?,?,'0')"_s,
                         {t, cer, mk, tt}, dbFailOnError);
            for (int side : {f, -f})
                db().Execute(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                             u"Values(?,?,?,'凭证',?,?,?,0,?,?,'101','0','0')"_s,
                             {t, cer, std::int64_t(side == f ? 1 : 2), side == f ? u"1801"_s : u"1001"_s,
                              std::int64_t(side), double(cents) / 100, mk, tt},
                             dbFailOnError);
            // The split lines: up to three parts in cents that add up to the voucher line.
            const int parts = random.bounded(1, 4);
            qint64 left = cents;
            CCkPmArray lines;
            for (int p = 0; p < parts; ++p) {
                // The last part takes whatever is left, so the parts always add up to the voucher
                // line: 1000 cents in three parts may be 400, 250 and 350. The upper bound is
                // exclusive, hence left + 1; a part can be 0.
                const qint64 part = p + 1 == parts ? left : random.bounded(qint64(0), left + 1);
                left -= part;
                CCkPm line;
                line.T = t;
                line.TT = tt;
                line.Cer = cer;
                line.KNO = u"1801"_s;
                line.KNOx[0] = projects[random.bounded(3)];
                line.DW = units[random.bounded(2)];
                line.F = f;
                line.MY = double(part) / 100;
                line.Mk = mk.toInt();
                line.Opno = u"101"_s;
                lines << line;
            }
            CCkPm::InsertList(0, lines, db());
            // What a subordinate unit reported in never enters the own ledger.
            CCkPm reported = lines.first();
            // A copy of a split line under number 0000 with an amount of its own. If it were
            // counted, each voucher would put the comparison out by 777.
            reported.Cer = u"0000"_s;
            reported.MY = 777;
            reported.Insert(1, 1, db());
            // The second pointer is null for an unreviewed voucher, which then goes only into the
            // sums of all lines.
            for (QMap<int, Sums>* sums : {&all, mk == u"4"_s ? &reviewed : nullptr})
                if (sums) {
                    ((f > 0) ? (*sums)[month].debit : (*sums)[month].credit) += cents;
                    (*sums)[month].net += f * cents;
                }
        }
    // Committed before anything is read back or checked, so the books work on stored data.
    generating.commit();
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_EQ(VoucherInvariants(db()).violations(), QStringList());

    auto cents = [](double value) { return qRound64(value * 100); };
    for (int unreviewed : {0, 1}) {
        const QMap<int, Sums>& expected = unreviewed ? all : reviewed;
        CZwBookRowArray split, ledger, detail;
        CCkPm::LoadMonthlyBook(u"1801"_s, {}, QString(), unreviewed, u"01"_s, u"12"_s, split, db());
        // The same form read from the voucher lines in P0, with the same span and the same choice
        // of unreviewed lines, so its rows must match the split book one by one.
        CZwBookRow(u"P0"_s).LoadMonthlyBook(unreviewed, 0, u"1801"_s, u"01"_s, u"12"_s, ledger, db());
        CCkPm::LoadAmountBook(u"1801"_s, {}, QString(), unreviewed, u"01"_s, u"12"_s, detail, db());
        ASSERT_EQ(split.size(), ledger.size());
        // One opening row, twelve month totals and eleven year totals, as January has none. This
        // needs at least one counted line in each month; with another seed a month could have only
        // unreviewed vouchers and its rows would be missing from the first pass.
        ASSERT_EQ(split.size(), 1 + 12 + 11);
        for (int i = 0; i < split.size(); ++i) {
            EXPECT_EQ(split[i].m_strMonth + split[i].m_strDay, ledger[i].m_strMonth + ledger[i].m_strDay) << i;
            EXPECT_EQ(cents(split[i].m_dDebit), cents(ledger[i].m_dDebit)) << i;
            EXPECT_EQ(cents(split[i].m_dCredit), cents(ledger[i].m_dCredit)) << i;
            EXPECT_EQ(cents(split[i].m_dBalance), cents(ledger[i].m_dBalance)) << i;
            EXPECT_EQ(split[i].m_nSide, ledger[i].m_nSide) << i;
        }
        // The generator's own sums: the opening, then each month's total and closing balance.
        qint64 balance = expected[0].net;
        EXPECT_EQ(cents(split[0].m_dBalance), balance);
        QStringList yearRows;
        qint64 debit = 0, credit = 0;
        for (int month = 1, row = 1; month <= 12; ++month) {
            // Reading a const map inserts nothing; a month without an entry gives zeros.
            const Sums& m = expected[month];
            balance += m.net;
            debit += m.debit;
            credit += m.credit;
            EXPECT_EQ(cents(split[row].m_dDebit), m.debit) << month;
            EXPECT_EQ(cents(split[row].m_dCredit), m.credit) << month;
            EXPECT_EQ(cents(split[row].m_dBalance), balance) << month;
            // January takes one row and each later month two, its total and then the year total:
            // January is row 1, February 2, March 4 and December 22.
            row += month == 1 ? 1 : 2;
            // The running sums since January, in cents, one text for each month from February on.
            if (month > 1)
                yearRows << u"%1|%2|%3"_s.arg(debit).arg(credit).arg(balance);
        }
        // The detail form's year totals say the same.
        QStringList detailYearRows;
        for (const CZwBookRow& r : detail)
            if (r.m_strMry == u"  本 年 累 计"_s)
                detailYearRows << u"%1|%2|%3"_s.arg(cents(r.m_dDebit)).arg(cents(r.m_dCredit)).arg(cents(r.m_dBalance));
        EXPECT_EQ(detailYearRows, yearRows) << unreviewed;
        // So do the unit columns of the multi-column book, every line having a unit.
        CZwColBookRowArray columns;
        LoadCkColumnBook(unreviewed, 0, u"1801"_s, {}, QString(), {u"1"_s, u""_s}, 1, 2, {units[0], units[1]}, u"01"_s,
                         u"12"_s, columns, db(), 1);
        QStringList columnYearRows;
        // This book has a year row for January too, which is skipped because yearRows starts with
        // February. Its unit columns contain the opening, so the opening is taken off to leave the
        // turnover of the year.
        for (const CZwColBookRow& r : columns)
            if (r.m_strMry == u"本 年 累 计"_s && r.m_strMonth != u"01"_s)
                columnYearRows << u"%1|%2|%3"_s.arg(cents(r.m_amounts[0] + r.m_amounts[1]) - expected[0].net)
                                      .arg(0)
                                      .arg(cents(r.m_dBalance));
        // The columns hold debit and credit netted, so the expected rows are brought to the same
        // form: 500|200|900 becomes 300|0|900, with the 0 only filling the middle field.
        QStringList netRows;
        for (const QString& row : std::as_const(yearRows)) {
            const QStringList parts = row.split(u'|');
            netRows << u"%1|0|%2"_s.arg(parts[0].toLongLong() - parts[1].toLongLong()).arg(parts[2]);
        }
        EXPECT_EQ(columnYearRows, netRows) << unreviewed;
    }
}

} // namespace
