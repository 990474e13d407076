#include "ReportFixture.h"
#include "support/OtherOperatorLock.h"
#include "support/ToolPaths.h"

#include "books/ZwBookRow.h"
#include "ledger/ZwSubt.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// A reviewed voucher reaches its account book, the balance table's sums, the report cells
// calculated from a stored sub-table, and zwtool's report: all with the same amounts.
TEST_F(ReportTest, AReviewedVoucherIsTheSameAmountInBooksBalanceTableReportAndTool)
{
    ASSERT_TRUE(save(header(u"03"_s, u"0001"_s), simpleLines(1234.56)));
    CZwCerDir second = header(u"03"_s, u"0002"_s);
    ASSERT_TRUE(save(second, simpleLines(0.07)));
    login(u"202"_s);
    QString message;
    ASSERT_TRUE(CZwCerDir::Review(message, u"03"_s, u"0001"_s, db())) << message.toStdString();
    // 0002 stays unreviewed: nobody counts it.

    // A voucher on cash and the second bank account, for the pattern below.
    CZwCerDir third = header(u"03"_s, u"0003"_s);
    CZwP0Array cashLines;
    cashLines << line(u"提现"_s, u"1001"_s, 1, 50.0) << line(u"提现"_s, u"1002-02"_s, -1, 50.0);
    ASSERT_TRUE(save(third, cashLines));
    ASSERT_TRUE(CZwCerDir::Review(message, u"03"_s, u"0003"_s, db())) << message.toStdString();

    // The debit column of a subject's account book for March.
    auto bookDebit = [&](const QString& code) {
        CZwBookRowArray rows;
        CZwBookRow(u"P0"_s).LoadAmountBook(0, 0, code, u"03"_s, u"03"_s, rows, db());
        EXPECT_FALSE(rows.isEmpty()) << code.toStdString();
        double debit = 0.0;
        for (const CZwBookRow& r : rows)
            if (!r.m_strCer.isEmpty())
                debit += r.m_dDebit;
        return debit;
    };

    CVkDataArray accounts;
    for (const QString& code : {u"1002"_s, u"1002-01"_s, u"5101"_s, u"1001"_s}) {
        CZwSubt subject(1);
        subject.Code() = code;
        ASSERT_EQ(subject.Find(db(), VK_FIND_SELF, false), 1);
        accounts.Add(subject);
    }
    CZwBalanceSums sums;
    int mixed = 0;
    CZwBookRow(u"P0"_s).LoadBalanceSums(0, 0, 0, 0, QString(), u"20070301"_s, u"20070331"_s, u"P0"_s, db(), mixed,
                                        accounts, sums);

    // Codes of every kind: a leaf, a parent, a pattern (1001 and 1002 with their sub-codes).
    const struct {
        const char16_t* formula;
        double book;     // from the account books
        double balance;  // from the balance table's sums
    } rows[] = {
        {u"fj(1002-01,#y)", bookDebit(u"1002-01"_s), sums[ZW_SUM_DEBIT_AMOUNT][1]},
        {u"yjm(1002,#y)", sums[ZW_SUM_CLOSING_AMOUNT][0], sums[ZW_SUM_CLOSING_AMOUNT][0]},
        {u"fd(5101,#y)", sums[ZW_SUM_CREDIT_AMOUNT][2], sums[ZW_SUM_CREDIT_AMOUNT][2]},
        {u"ydm(5101,#y)", -sums[ZW_SUM_CLOSING_AMOUNT][2], -sums[ZW_SUM_CLOSING_AMOUNT][2]},
        {u"fj(1002,#y)", bookDebit(u"1002"_s), sums[ZW_SUM_DEBIT_AMOUNT][0]},
        {u"fj(100?,#y)", bookDebit(u"1001"_s) + bookDebit(u"1002"_s),
         sums[ZW_SUM_DEBIT_AMOUNT][3] + sums[ZW_SUM_DEBIT_AMOUNT][0]},
    };
    auto cents = [](double v) { return QString::number(v, 'f', 2); };
    QStringList formulas, expected;
    for (const auto& row : rows) {
        EXPECT_EQ(cents(row.book), cents(row.balance)) << QString::fromUtf16(row.formula).toStdString();
        formulas << QString::fromUtf16(row.formula);
        expected << cents(row.book);
    }
    formulas.insert(4, u"1:sum(A1:B1)"_s);
    expected.insert(4, cents(CCaculate::ReadNumber(expected[0]) + CCaculate::ReadNumber(expected[1])));

    CVkbbData model = Model(3, 3, formulas, 1);
    ASSERT_TRUE(model.SaveToDb(5, u"3"_s, false, db()));
    CBbCalcRun run(model, CBbTableId::Stored(yearFile(), 5, u"3"_s));
    run.Run();
    EXPECT_TRUE(run.m_failures.isEmpty());
    EXPECT_EQ(run.m_values.mid(0, expected.size()), expected);
    EXPECT_EQ(expected[5], u"1234.56"_s);
    EXPECT_EQ(expected[6], u"1284.56"_s);

    // The sub-table saved with its values loads back with them.
    model.MergeLayerArray(run.m_values, 3);
    ASSERT_TRUE(model.SaveToDb(5, u"3"_s, false, db()));
    CVkbbData loaded;
    ASSERT_TRUE(loaded.LoadFromDb(5, u"3"_s, false, db()));
    QStringList values;
    loaded.GetLayerArray(values, 3);
    EXPECT_EQ(values, run.m_values);

    // zwtool calculates the stored sub-table the same way and stores nothing.
    QProcess tool;
    tool.start(ZwtoolPath(), {u"report"_s, yearFile(), u"5"_s, u"3"_s});
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QString printed = QString::fromUtf8(tool.readAllStandardOutput());
    QString rowsPrinted;
    for (int row = 0; row < 3; ++row)
        rowsPrinted += run.m_values.mid(row * 3, 3).join(u'\t') + u'\n';
    EXPECT_EQ(printed, rowsPrinted);

    // Failing formulas: each cell with its formula and reason on standard error, its value
    // printed empty, exit code 1.
    CVkbbData bad = Model(3, 1, {u"nosuch()"_s, u"1+1"_s, u"fj(9999,1)"_s}, 1);
    CVkbbData::SetCellLayer(bad.arCell[0], u"12"_s, 0);
    ASSERT_TRUE(bad.SaveToDb(6, QString(), false, db()));
    QProcess failing;
    failing.start(ZwtoolPath(), {u"report"_s, yearFile(), u"6"_s});
    ASSERT_TRUE(failing.waitForFinished(120000));
    EXPECT_EQ(failing.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(failing.readAllStandardOutput()), u"\t2\t\n"_s);
    const QString told = QString::fromUtf8(failing.readAllStandardError());
    EXPECT_TRUE(told.contains(u"A1: nosuch(): 函数名出错！\nC1: fj(9999,1): 科目“9999”不存在\n"_s)) << told.toStdString();
}

// zwtool over a data file another operator holds: after the wait the windows make (unless
// set shorter), the report and the formula are told busy in the windows' words, never the
// engine's text; the report prints no rows as if calculated, and the exit status is 1. Once
// he is done the same report calculates.
TEST_F(ReportTest, ToolCalculationOverABusyFileSaysItIsBusy)
{
    const QString other = QFileInfo(yearFile()).absolutePath() + u"/other.rwd"_s;
    {
        JetDb file;
        file.Create(other);
        file.Execute(u"Create Table T(K CHAR(8))"_s, dbFailOnError);
        file.Execute(u"Insert Into T(K) Values('a')"_s, dbFailOnError);
    }
    const QString query = u"sql(\"Select Count(*)+4 From T\",0,\""_s + other + u"\")"_s;
    CVkbbData model = Model(2, 1, {u"1+1"_s, query}, 1);
    ASSERT_TRUE(model.SaveToDb(7, QString(), false, db()));
    // The file held is named: the one the formula reads, not the year file.
    const QString busy = u"数据文件“other.rwd”正忙，请稍后再试！"_s;

    const auto tool = [&](const QStringList& args, const QString& waitMs) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"ZWTOOL_BUSY_WAIT_MS"_s);
        if (!waitMs.isEmpty())
            env.insert(u"ZWTOOL_BUSY_WAIT_MS"_s, waitMs);
        process.setProcessEnvironment(env);
        process.start(ZwtoolPath(), args);
        EXPECT_TRUE(process.waitForFinished(120000));
        return std::tuple{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                          QString::fromUtf8(process.readAllStandardError())};
    };
    auto hold = std::make_unique<OtherOperatorLock>(other, "EXCLUSIVE");
    ASSERT_TRUE(hold->held());
    const struct {
        const char* name;
        QStringList args;
        QString waitMs;
        QString out;    // standard output
        QString error;  // a line of standard error
    } cases[] = {
        {"report, the windows' wait", {u"report"_s, yearFile(), u"7"_s}, {}, {}, u"zwtool: A1: "_s + busy},
        {"report, a short wait", {u"report"_s, yearFile(), u"7"_s}, u"300"_s, {}, u"zwtool: A1: "_s + busy},
        {"eval", {u"eval"_s, yearFile(), query}, u"300"_s, u"error 0 0 "_s + busy + u'\n', {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const auto [code, out, error] = tool(c.args, c.waitMs);
        const qint64 took = clock.elapsed();
        EXPECT_EQ(code, 1);
        EXPECT_EQ(out, c.out);
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(error.split(u'\n').contains(c.error)) << error.toStdString();
        }
        ExpectNoEngineText({out, error.split(u'\n').filter(u"zwtool"_s).join(u'\n')});
        EXPECT_GE(took, c.waitMs.isEmpty() ? 5000 : 300);
    }
    hold.reset();
    const auto [code, out, error] = tool({u"report"_s, yearFile(), u"7"_s}, u"300"_s);
    EXPECT_EQ(code, 0) << error.toStdString();
    EXPECT_EQ(out, u"2\t5\n"_s);
}

} // namespace
