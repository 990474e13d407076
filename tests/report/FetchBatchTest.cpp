#include "ReportFixture.h"

#include "ledger/ZwFetchBatch.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

class FetchBatchTest : public ReportTest {
protected:
    void addLine(const QString& tt, const JetValue& cer, const QString& kno, int f, double my, double nu = 0.0,
                 const QString& mk = u"4"_s, const JetValue& bz = u"0"_s)
    {
        exec(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(?,?,1,'行',?,?,?,?,?,?,'201','0',?)"_s,
             {QString(u"2007"_s + tt + u"10"_s), cer, kno, std::int64_t(f), my, nu, mk, tt, bz});
    }

    // A calculation of the formulas as one column; with the batch, how many fetches it answered.
    QStringList calculate(const QStringList& formulas, bool batch, int* answered = nullptr, int* passes = nullptr)
    {
        CVkbbData model = Model(1, int(formulas.size()), formulas, 1);
        CBbCalcRun run(model, CBbTableId::Stored(yearFile(), 5, u"3"_s));
        run.m_bBatch = batch;
        run.Run();
        for (const CBbCalcFailure& failure : run.m_failures)
            ADD_FAILURE() << failure.label.toStdString() << ": " << failure.reason.toStdString();
        if (answered || passes) {
            CZwFetchBatch* part = run.m_evaluator.m_pFetchBatch ? CZwFetchBatch::Of(&run.m_evaluator) : nullptr;
            if (answered)
                *answered = part ? part->AnswerCount() : -1;
            if (passes)
                *passes = part ? part->PassCount() : -1;
        }
        return run.m_values;
    }
};

// Every fetch the batch answers equals the figure of the function's own query, over lines that
// test each condition: opening rows, unposted lines, an empty and a Null voucher number, line
// marks (one of them Null), quantities, codes under two noted codes, and both the pass over the
// noted codes and the pass over the whole table (more than forty codes noted, each fetched in
// every month). Fetches spread one to a code over as many codes are left to their own queries:
// no pass.
TEST_F(FetchBatchTest, BatchedFiguresEqualTheFunctionsOwnQueries)
{
    addLine(u"01"_s, QString(), u"1002-01"_s, 1, 500.0, 5.0);
    addLine(u"01"_s, QString(), u"5101"_s, -1, 300.0);
    addLine(u"01"_s, u"0001"_s, u"1002-01"_s, 1, 100.10, 1.0, u"4"_s, u"1"_s);
    addLine(u"01"_s, u"0001"_s, u"5101"_s, -1, 100.10);
    addLine(u"02"_s, u"0002"_s, u"1002-02"_s, 1, 40.25, 0.0, u"4"_s, u"2"_s);
    addLine(u"02"_s, u"0002"_s, u"1001"_s, -1, 40.25, 0.0, u"4"_s, u"1"_s);
    addLine(u"03"_s, u"0003"_s, u"1002-01"_s, -1, 700.0, 2.5);
    addLine(u"03"_s, u"0003"_s, u"1001"_s, 1, 700.0);
    addLine(u"03"_s, u"0004"_s, u"1002-01"_s, 1, 9999.0, 0.0, u"0"_s);  // not posted
    addLine(u"02"_s, JetValue(), u"1002-02"_s, 1, 13.0);                 // no number at all
    addLine(u"03"_s, u"0005"_s, u"1001"_s, 1, 3.5, 0.0, u"4"_s, JetValue());  // no mark

    const QStringList batchable = {
        u"fj(1002,1:3)"_s,         u"fd(1002,1:3)"_s,          u"nj(1002-01,1;3)"_s,     u"nd(5101,2:3)"_s,
        u"yjc(1002,1)"_s,          u"yjc(1002,3)"_s,           u"yjm(1002,2)"_s,         u"ydm(5101,3)"_s,
        u"ydc(5101,1)"_s,          u"tjm(1002,3)"_s,           u"tdm(1002,3)"_s,         u"tjc(1002,2)"_s,
        u"fj(1002;1002-01,1:3)"_s, u"NJ(1002-01,1:3)"_s,       u"YJM(1002,3)"_s,         u"fj1(1002,1:3)"_s,
        u"fj12(1002,1:3)"_s,       u"yjm2(1002,3)"_s,          u"fj(1002,3:1)"_s,        u"nj(5101,1)+fj(1002-02,2)"_s,
        u"fj(1002-01,#y)"_s,
    };
    // What the batch leaves to its own query: a pattern, a split-line code, a fetch that the
    // collecting evaluation did not meet (it read A1 before the run filled it) on a code no
    // other cell notes.
    // The split-line code names a project of the year: a code that is no project is an error.
    exec(u"Insert Into PRG(KNO,NA,UN) Values('001','甲工程','')"_s);
    const QStringList own = {u"fj(100*,1:3)"_s, u"fj(1002\\01,1)"_s, u"iif(get(A1)>0,fd(1001,1:3),0)"_s};
    QStringList byMonths, spread;
    for (int i = 0; i < 41; ++i) {
        // Subjects of the year without lines: each fetch is 0.
        exec(u"Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values(?,'备用',1,'','','',0,0)"_s,
             {QString::number(3000 + i)});
        spread << u"fj(%1,1)"_s.arg(3000 + i);
        for (int month = 1; month <= 12; ++month)
            byMonths << u"fj(%1,%2)"_s.arg(3000 + i).arg(month);
    }
    // nj(..)+fj(..) fetches twice; the fillers are answered too, and from the whole table so is
    // the fetch nobody noted.
    const int noted = int(batchable.size()) + 1;
    struct Case {
        const char* name;
        QStringList extra;
        int passes, answered;
    } cases[] = {{"the noted codes read", {}, 1, noted},
                 {"the whole table read", byMonths, 1, noted + int(byMonths.size()) + 1},
                 {"codes too many for their fetches", spread, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList formulas = batchable + own + c.extra;
        int answered = 0, passes = 0;
        const QStringList batched = calculate(formulas, true, &answered, &passes);
        const QStringList separate = calculate(formulas, false);
        EXPECT_EQ(batched, separate);
        EXPECT_EQ(passes, c.passes);
        EXPECT_EQ(answered, c.answered);
        // The figures themselves, so that both ways being wrong alike cannot pass.
        EXPECT_EQ(batched.mid(0, 4), QStringList({u"140.35"_s, u"700"_s, u"-599.9"_s, QString()}));
        EXPECT_EQ(batched.mid(4, 7),
                  QStringList({u"500"_s, u"653.35"_s, u"653.35"_s, u"400.1"_s, u"300"_s, u"53.25"_s, u"99.9"_s}));
        EXPECT_EQ(batched.mid(12, 8), QStringList({u"140.35"_s, u"-1.5"_s, u"3.5"_s, u"100.1"_s, u"140.35"_s,
                                                   u"40.25"_s, u"140.35"_s, u"-59.85"_s}));
        EXPECT_EQ(batched.mid(batchable.size(), 3), QStringList({u"843.85"_s, QString(), u"40.25"_s}));
    }
}

} // namespace
