#include "ReportFixture.h"

#include "books/ZwBookRow.h"
#include "ledger/ZwSubt.h"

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

    CZwBookRowArray rows;
    CZwBookRow(u"P0"_s).LoadAmountBook(0, 0, u"1002-01"_s, u"03"_s, u"03"_s, rows, db());
    ASSERT_FALSE(rows.isEmpty());
    double bookDebit = 0.0;
    for (const CZwBookRow& r : rows)
        if (!r.m_strCer.isEmpty())
            bookDebit += r.m_dDebit;

    CVkDataArray accounts;
    for (const QString& code : {u"1002"_s, u"1002-01"_s, u"5101"_s}) {
        CZwSubt subject(1);
        subject.Code() = code;
        ASSERT_EQ(subject.Find(db(), VK_FIND_SELF, false), 1);
        accounts.Add(subject);
    }
    CZwBalanceSums sums;
    int mixed = 0;
    CZwBookRow(u"P0"_s).LoadBalanceSums(0, 0, 0, 0, QString(), u"20070301"_s, u"20070331"_s, u"P0"_s, db(), mixed,
                                        accounts, sums);

    CVkbbData model = Model(3, 2,
                            {u"fj(1002-01,#y)"_s, u"yjm(1002,#y)"_s, u"fd(5101,#y)"_s, u"ydm(5101,#y)"_s,
                             u"1:sum(A1:B1)"_s, u"fj(1002,#y)"_s},
                            1);
    ASSERT_TRUE(model.SaveToDb(5, u"3"_s, false, db()));
    CBbCalcRun run(model, CBbTableId::Stored(yearFile(), 5, u"3"_s));
    run.Run();
    EXPECT_TRUE(run.m_failures.isEmpty());
    auto cents = [](double v) { return QString::number(v, 'f', 2); };
    EXPECT_EQ(run.m_values, QStringList({cents(bookDebit), cents(sums[ZW_SUM_CLOSING_AMOUNT][0]),
                                         cents(sums[ZW_SUM_CREDIT_AMOUNT][2]), cents(-sums[ZW_SUM_CLOSING_AMOUNT][2]),
                                         u"2469.12"_s, cents(sums[ZW_SUM_DEBIT_AMOUNT][0])}));
    EXPECT_EQ(run.m_values[0], u"1234.56"_s);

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
    tool.start(QStringLiteral(ZWTOOL_PATH), {u"report"_s, yearFile(), u"5"_s, u"3"_s});
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QString printed = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_EQ(printed, run.m_values.mid(0, 3).join(u'\t') + u'\n' + run.m_values.mid(3).join(u'\t') + u'\n');

    // A failing formula: its cell and text on standard error, exit code 1.
    CVkbbData bad = Model(1, 1, {u"nosuch()"_s}, 1);
    ASSERT_TRUE(bad.SaveToDb(6, QString(), false, db()));
    QProcess failing;
    failing.start(QStringLiteral(ZWTOOL_PATH), {u"report"_s, yearFile(), u"6"_s});
    ASSERT_TRUE(failing.waitForFinished(120000));
    EXPECT_EQ(failing.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(failing.readAllStandardError()).contains(u"A1: 函数名出错！"_s));
}

} // namespace
