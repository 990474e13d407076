// Year-end carry-forward of the ledger: closing balances as opening rows of the new year,
// subjects and rates, and items that fail leaving the new year's tables as they were.
#include "ledger/ZwCarryForward.h"
#include "ledger/ZwDataType.h"
#include "LedgerTestSupport.h"
#include "support/OtherOperatorLock.h"
#include "support/RoundingCases.h"
#include "platform/Prompt.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

class ZwCarryForwardTest : public LedgerAppTest {
protected:
    // The earlier year 2006 beside the open 2007, filled by the test and opened read-only.
    void makeSource(std::initializer_list<const char*> statements)
    {
        {
            JetDb db;
            db.Create(dir.file(u"2006.rwd"_s));
            app.CreateSystemTables(db);
            app.InsertSystemDefaults(db, 2006);
            ExecAll(db, statements);
        }
        source.Open(dir.file(u"2006.rwd"_s), true);
    }
    QStringList openingRows()
    {
        return Column(db(), u"Select T+'|'+CER+'|'+MRY+'|'+KNO+'|'+Trim(Str(F))+'|'+Trim(Str(MY))+'|'+Trim(Str(NU)) From P0 "
                            u"Where CER Is Null Or CER='' Order By KNO"_s);
    }
    JetDb source;
    CZwDataType ledger;
};

TEST_F(ZwCarryForwardTest, BalancesBecomeOneOpeningRowPerLowestSubjectOfTheNewYear)
{
    makeSource({"Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1001','现金',1,'0','0')",
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060101','    ',0,'期初','1001',1,200,0,'4','01')",
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',1,'a','1001',1,300,0,'4','01')",
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060106','0002',1,'b','1001',-1,800,0,'4','01')",
                // Unposted lines do not count.
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060107','0003',1,'c','1001',1,999,0,'1','01')",
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',2,'a','1002',1,50,0,'4','01')",
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060106','0002',2,'b','1002',-1,50,0,'4','01')",
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',3,'a','1003',1,70,0,'4','01')",
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',4,'a','1004',1,12.5,2.5,'4','01')",
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',5,'a','1005',-1,9,0,'4','01')"});
    makeYearFile([](JetDb& db) {
        for (const char* code : {"1001", "1002", "1003", "1003-01", "1004"})
            db.Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values(?,'科目',1,'0','0')"_s, {QString::fromLatin1(code)},
                       dbFailOnError);
        ExecAll(db, {// A zero balance removes what the new year held.
                     "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','    ',0,'期初','1002',1,5,0,'4','01')",
                     // A row without a number is an opening row too, and is replaced.
                     "Insert Into P0(T,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101',0,'旧','1004',1,1,0,'4','01')",
                     // The new year's own vouchers stay.
                     "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070110','0001',1,'v','1004',1,3,0,'4','01')"});
    });
    QList<ZwSkippedBalance> skipped;
    ASSERT_TRUE(CarryForwardBalances(1, source, db(), nullptr, 2007, &skipped));
    EXPECT_EQ(openingRows(), (QStringList{u"20070101||上年结转|1001|1|-300|0"_s, u"20070101||上年结转|1004|1|12.5|2.5"_s}));
    EXPECT_EQ(Column(db(), u"Select KNO+':'+CER From P0 Where CER='0001'"_s), QStringList{u"1004:0001"_s});
    // The subject split further and the subject the new year lacks are named with their amounts.
    ASSERT_EQ(skipped.size(), 2);
    EXPECT_EQ(SkippedBalancesText(skipped), u"1003  借 70.00  新年度中已有下级科目\n1005  贷 9.00  新年度中无此科目"_s);

    // Carrying again replaces rather than adds.
    ASSERT_TRUE(CarryForwardBalances(1, source, db(), nullptr, 2007));
    EXPECT_EQ(openingRows().size(), 2);
}

// Balances the new year cannot take (a subject deleted there, one split into children) are
// asked about before anything is written: each with its side and amount and why, and what the
// new year's openings would be out by. 否, the default, writes nothing of the item; 是 carries
// the rest and tells the year-end what was left out.
TEST_F(ZwCarryForwardTest, BalancesTheNewYearCannotTakeAreAskedAboutFirst)
{
    makeSource({"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',1,'a','1001',-1,53362.32,0,'4','01')",
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',2,'a','1601-1',1,23388.64,0,'4','01')",
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',3,'a','1002',1,29973.68,0,'4','01')"});
    const struct {
        const char* name;
        int answer;  // 0: no answer given, the default button
        bool carried;
        QStringList rows;
    } cases[] = {
        {"the default", 0, false, {u"20070101|期初|1002|1|5|0"_s}},
        {"否", IDNO, false, {u"20070101|期初|1002|1|5|0"_s}},
        {"是", IDYES, true, {u"20070101|上年结转|1002|1|29973.68|0"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (app.GetYearFile().IsOpen()) {
            app.GetYearFile().Close();
            QFile::remove(path);
        }
        makeYearFile([](JetDb& db) {
            ExecAll(db, {"Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1002','银行',1,'0','0')",
                         "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1601-1','房屋',1,'0','0')",
                         "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1601-1-01','一号楼',2,'0','0')",
                         "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','',0,'期初','1002',1,5,0,'4','01')"});
        });
        PromptScript prompts;
        if (c.answer)
            prompts.answer(c.answer);
        CarryForwardReport report;
        EXPECT_EQ(ledger.CarryForwardTable(4, {}, source, db(), nullptr), c.carried);
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].text,
                  u"有2个科目的余额无法结转到新年度（见下）。\n"
                  u"结转后，新年度期初余额借贷不平：借方合计多 29,973.68。\n"
                  u"只结转其余的余额吗？（选“否”则本项一笔也不结转）\n\n"
                  u"以下科目的余额无法结转到新年度：\n1001  贷 53,362.32  新年度中无此科目\n"
                  u"1601-1  借 23,388.64  新年度中已有下级科目"_s);
        EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_YESNO));
        EXPECT_EQ(prompts.shown()[0].style & MB_DEFMASK, unsigned(MB_DEFBUTTON2));
        EXPECT_EQ(Column(db(), u"Select T+'|'+MRY+'|'+KNO+'|'+Trim(Str(F))+'|'+Trim(Str(MY))+'|'+Trim(Str(NU)) From P0"_s),
                  c.rows);
        const QStringList leftOut{u"1001（新年度中无此科目）"_s, u"1601-1（新年度中已有下级科目）"_s};
        EXPECT_EQ(report.leftOut(), c.carried ? leftOut : QStringList());
        EXPECT_EQ(report.declined().isEmpty(), c.carried);
        // Carried in part, the openings are out by what was left out, and the year-end hears so.
        EXPECT_EQ(report.notices(), c.carried ? QStringList{u"结转后新年度期初余额借贷不平：借方合计多 29,973.68"_s}
                                              : QStringList());
    }
}

// A second carry replaces every opening a carry wrote: a subject whose balance has gone (the
// review of its voucher taken back) loses its carried opening, so the openings stay in
// balance. An opening the operator typed into the new year stays, is named in the question,
// and the imbalance it leaves is told after the carry. The vouchers not reviewed, and so not
// carried, are counted for the year-end.
TEST_F(ZwCarryForwardTest, ASecondCarryReplacesEveryOpeningACarryWrote)
{
    makeSource({"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060101','',0,'期初','1002',1,500,0,'4','01')",
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060101','',0,'期初','4001',-1,500,0,'4','01')",
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',1,'a','1002',1,1000,0,'4','01')",
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',2,'a','6001',-1,1000,0,'4','01')"});
    const QString sourcePath = source.GetName();
    const QString typedQuestion = u"新年度中有1个科目的期初余额不是结转所写，保留不动（见下）。\n"
                                  u"结转后，新年度期初余额借贷不平：借方合计多 1,200.00。\n"
                                  u"结转余额吗？（选“否”则本项一笔也不结转）\n\n"
                                  u"新年度中保留的期初余额（不是结转所写）：\n1122  借 1,200.00"_s;
    const QString unreviewed = u"“2006.rwd”中有1张凭证未复核，未结转"_s;
    const struct {
        const char* name;
        bool typed;  // the operator typed an opening of 1122 into the new year
        QStringList first, second;  // the openings after the first carry and the second
        QString question;           // asked at each carry and answered 是, "" none
        QStringList firstNotices, secondNotices;
    } cases[] = {
        {"carried openings only", false,
         {u"1002|上年结转|1500"_s, u"4001|上年结转|-500"_s, u"6001|上年结转|-1000"_s},
         {u"1002|上年结转|500"_s, u"4001|上年结转|-500"_s},
         {},
         {},
         {unreviewed}},
        {"an opening typed in", true,
         {u"1002|上年结转|1500"_s, u"1122|期 初 余 额|1200"_s, u"4001|上年结转|-500"_s, u"6001|上年结转|-1000"_s},
         {u"1002|上年结转|500"_s, u"1122|期 初 余 额|1200"_s, u"4001|上年结转|-500"_s},
         typedQuestion,
         {u"结转后新年度期初余额借贷不平：借方合计多 1,200.00"_s},
         {unreviewed, u"结转后新年度期初余额借贷不平：借方合计多 1,200.00"_s}},
    };
    const auto openings = [&] {
        return Column(db(), u"Select KNO+'|'+MRY+'|'+Trim(Str(F*MY)) From P0 Where CER Is Null Or CER='' Order By KNO"_s);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source.Close();
        ExecOnFile(sourcePath, u"Update P0 Set MK='4'"_s, {});
        source.Open(sourcePath, true);
        if (app.GetYearFile().IsOpen()) {
            app.GetYearFile().Close();
            QFile::remove(path);
        }
        const bool typed = c.typed;
        makeYearFile([typed](JetDb& db) {
            for (const char* code : {"1002", "1122", "4001", "6001"})
                db.Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values(?,'科目',1,'0','0')"_s, {QString::fromLatin1(code)},
                           dbFailOnError);
            if (typed)
                ExecAll(db, {"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO) "
                             "Values('20070101','    ',0,'期 初 余 额','1122',1,1200,0,'4','01','101')"});
        });
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            if (run == 1) {
                // The review of the voucher on 6001 is taken back in the earlier year.
                source.Close();
                ExecOnFile(sourcePath, u"Update P0 Set MK='1' Where CER='0001'"_s, {});
                source.Open(sourcePath, true);
            }
            PromptScript prompts;
            if (!c.question.isEmpty())
                prompts.answer(IDYES);
            CarryForwardReport report;
            ASSERT_TRUE(ledger.CarryForwardTable(4, {}, source, db(), nullptr));
            EXPECT_EQ(prompts.messages(), c.question.isEmpty() ? QStringList() : QStringList{c.question});
            EXPECT_EQ(openings(), run ? c.second : c.first);
            EXPECT_EQ(report.notices(), run ? c.secondNotices : c.firstNotices);
            EXPECT_TRUE(report.leftOut().isEmpty());
        }
    }
}

// A card is carried only when its own, depreciation and expense subjects are all in the new
// year; the others stay behind and are named. A card the new year holds already stays.
TEST_F(ZwCarryForwardTest, AssetCardsGoOnlyOntoSubjectsTheNewYearHas)
{
    makeSource({"Insert Into AST(KNO,MO,ZO,zy) Values('1601-1','1602','6602',6000)",
                "Insert Into AST(KNO,MO,ZO,zy) Values('1601-2','1602','6602',100)",
                "Insert Into AST(KNO,MO,ZO,zy) Values('1601-3','1602','6699',1)",
                "Insert Into AST(KNO,MO,ZO,zy) Values('1601-4','1602','6602',2)"});
    makeYearFile([](JetDb& db) {
        for (const char* code : {"1601-2", "1601-3", "1601-4", "1602", "6602"})
            db.Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values(?,'科目',1,'0','0')"_s, {QString::fromLatin1(code)},
                       dbFailOnError);
        // Made in the new year by hand before the carry, on a subject since removed there.
        ExecAll(db, {"Insert Into AST(KNO,MO,ZO,zy) Values('1601-4','1699','6602',7)"});
    });
    PromptScript prompts;
    CarryForwardReport report;
    EXPECT_TRUE(ledger.CarryForwardTable(6, {}, source, db(), nullptr));
    EXPECT_EQ(Column(db(), u"Select KNO+'|'+Trim(Str(zy)) From AST Order By KNO"_s),
              (QStringList{u"1601-2|100"_s, u"1601-4|7"_s}));
    EXPECT_EQ(report.leftOut(),
              (QStringList{u"1601-1（科目 1601-1 新年度中不存在）"_s, u"1601-3（科目 6699 新年度中不存在）"_s}));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

// Each balance, one subject apiece, is carried with its amount by money's one rounding rule.
TEST_F(ZwCarryForwardTest, BalancesAreCarriedByTheRoundingRule)
{
    makeSource({});
    source.Close();
    QStringList codes;
    for (const auto& c : kStoredAmountCases) {
        codes << u"10%1"_s.arg(codes.size(), 2, 10, QLatin1Char('0'));
        ExecOnFile(dir.file(u"2006.rwd"_s),
                   u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',1,'a',?,1,?,0,'4','01')"_s,
                   {codes.last(), c.typed});
    }
    source.Open(dir.file(u"2006.rwd"_s), true);
    makeYearFile([&](JetDb& db) {
        for (const QString& code : std::as_const(codes))
            db.Execute(u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values(?,'科目',1,'0','0')"_s, {code}, dbFailOnError);
    });
    ASSERT_TRUE(CarryForwardBalances(1, source, db(), nullptr, 2007));
    for (qsizetype i = 0; i < codes.size(); ++i) {
        JetRecordset rs = db().OpenRecordset(u"Select MY From P0 Where CER='' And KNO=?"_s, {codes[i]});
        ASSERT_FALSE(rs.isEOF()) << codes[i].toStdString();
        EXPECT_EQ(rs.getDouble(0), kStoredAmountCases[i].stored) << kStoredAmountCases[i].typed;
    }
}

// A new year without the subjects of last year's many balances: the question comes first and
// lists every one of them below, each with its side and amount in thousands, for the message
// box to scroll (the prompt layer's size check fails a box larger than the screen).
TEST_F(ZwCarryForwardTest, TheQuestionOverManySkippedBalancesListsEveryOne)
{
    constexpr int kSubjects = 178;
    makeSource({});
    source.Close();
    {
        JetDb last;
        last.Open(dir.file(u"2006.rwd"_s));
        JetTransaction transaction(last);
        for (int i = 0; i < kSubjects; ++i)
            last.Execute(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',?,'a',?,?,?,0,'4','01')"_s,
                         {std::int64_t(i + 1), QString::number(6601 + i), std::int64_t(i % 2 ? -1 : 1), 1234567.5 + i},
                         dbFailOnError);
        transaction.commit();
    }
    source.Open(dir.file(u"2006.rwd"_s), true);
    makeYearFile([](JetDb&) {});
    PromptScript prompts;
    prompts.answer(IDYES);
    ASSERT_TRUE(ledger.CarryForwardTable(4, {}, source, db(), nullptr));
    ASSERT_EQ(prompts.messages().size(), 1);
    const QStringList lines = prompts.messages()[0].split(u'\n');
    // The question, a blank line, the list's head, then every balance.
    ASSERT_EQ(lines.size(), 3 + 1 + 1 + kSubjects);
    EXPECT_EQ(lines[0], u"有178个科目的余额无法结转到新年度（见下）。"_s);
    EXPECT_EQ(lines[2], u"只结转其余的余额吗？（选“否”则本项一笔也不结转）"_s);
    for (int i = 0; i < kSubjects; ++i)
        EXPECT_EQ(lines[5 + i],
                  u"%1  %2 1,234,%3.50  新年度中无此科目"_s.arg(6601 + i).arg(i % 2 ? u"贷"_s : u"借"_s).arg(567 + i))
            << i;
    EXPECT_EQ(lines[5], u"6601  借 1,234,567.50  新年度中无此科目"_s);
    EXPECT_EQ(lines.last(), u"6778  贷 1,234,744.50  新年度中无此科目"_s);
}

TEST_F(ZwCarryForwardTest, ANewYearWithMonthOneClosedKeepsItsOpeningBalances)
{
    makeSource({"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',1,'a','1001',1,300,0,'4','01')"});
    makeYearFile([](JetDb& db) {
        ExecAll(db, {"Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1001','现金',1,'0','0')",
                     "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','',0,'期初','1001',1,5,0,'4','01')",
                     "Update SYSTAB Set MM=1"});
    });
    PromptScript prompts;
    EXPECT_FALSE(CarryForwardBalances(1, source, db(), nullptr, 2007));
    EXPECT_EQ(prompts.messages(), QStringList{u"本月已作月结，不能再修改年初余额！"_s});
    EXPECT_EQ(openingRows(), QStringList{u"20070101||期初|1001|1|5|0"_s});
}

// An engine error while the two years are read, before anything is written, is shown with
// its cause instead of leaving the operator only the failed item: the new year's month table
// gone (its closing cannot be known), or the old year held by another program, which may be
// tried again.
TEST_F(ZwCarryForwardTest, AnEngineErrorBeforeTheCarryIsNamed)
{
    makeSource({"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',1,'a','1001',1,300,0,'4','01')"});
    makeYearFile([](JetDb& db) {
        ExecAll(db, {"Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1001','现金',1,'0','0')",
                     "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','',0,'期初','1001',1,5,0,'4','01')"});
    });
    const QStringList before = openingRows();
    db().Execute(u"Drop Table SYSTAB"_s, dbFailOnError);
    {
        PromptScript prompts;
        EXPECT_FALSE(CarryForwardBalances(1, source, db(), nullptr, 2007));
        EXPECT_EQ(prompts.messages(), QStringList{u"数据文件中没有表“SYSTAB”！"_s});
        EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
    }
    EXPECT_EQ(openingRows(), before);

    db().Execute(u"CREATE TABLE SYSTAB(MM LONG)"_s, dbFailOnError);
    OtherOperatorLock other(source.GetName(), "EXCLUSIVE");
    ASSERT_TRUE(other.held());
    {
        PromptScript prompts;
        prompts.answer(IDRETRY).answer(IDCANCEL);
        EXPECT_FALSE(CarryForwardBalances(1, source, db(), nullptr, 2007));
        // The earlier year's file is the one held, not the operator's own.
        EXPECT_EQ(prompts.messages(), QStringList(2, u"数据文件“2006.rwd”正忙，请稍后再试！"_s));
    }
    other.release();
    EXPECT_EQ(openingRows(), before);
    ASSERT_TRUE(CarryForwardBalances(1, source, db(), nullptr, 2007));
    EXPECT_EQ(openingRows(), QStringList{u"20070101||上年结转|1001|1|300|0"_s});
}

TEST_F(ZwCarryForwardTest, OpeningDateComesFromTheTargetCalendarThenTheSourceThenTheYear)
{
    makeSource({"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',1,'a','1001',1,10,0,'4','01')",
                "Update SysCsTab Set CsVal='20051226' Where CS=4 And CsN=1"});
    makeYearFile([](JetDb& db) {
        ExecAll(db, {"Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1001','现金',1,'0','0')",
                     "Update SysCsTab Set CsVal='20061226' Where CS=4 And CsN=1"});
    });
    ASSERT_TRUE(CarryForwardBalances(1, source, db(), nullptr, 2007));
    EXPECT_EQ(Column(db(), u"Select T From P0"_s), QStringList{u"20061226"_s});
    db().Execute(u"Delete From SysCsTab Where CS=4"_s, dbFailOnError);
    ASSERT_TRUE(CarryForwardBalances(1, source, db(), nullptr, 2007));
    EXPECT_EQ(Column(db(), u"Select T From P0"_s), QStringList{u"20051226"_s});
    source.Close();
    {
        JetDb writable;
        writable.Open(dir.file(u"2006.rwd"_s));
        writable.Execute(u"Delete From SysCsTab Where CS=4"_s, dbFailOnError);
    }
    source.Open(dir.file(u"2006.rwd"_s), true);
    ASSERT_TRUE(CarryForwardBalances(1, source, db(), nullptr, 2007));
    EXPECT_EQ(Column(db(), u"Select T From P0"_s), QStringList{u"20070101"_s});
}

TEST_F(ZwCarryForwardTest, SubjectsAndCurrenciesCarriedTwiceAddNothing)
{
    makeSource({"Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1001','现金',1,'0','0')",
                "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1002','银行',1,'0','0')",
                "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1002-1','工行',2,'0','0')",
                "Insert Into WBT(WNO,NA,HO) Values('0001','美元','')"});
    for (bool withLines : {false, true}) {
        SCOPED_TRACE(withLines);
        makeYearFile([&](JetDb& db) {
            ExecAll(db, {"Delete From SUBT", "Delete From P0", "Delete From WBT",
                         "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1001','库存现金',1,'0','0')"});
            if (withLines)
                ExecAll(db, {"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070105','0001',1,'a','1001',1,1,0,'1','01')"});
        });
        PromptScript prompts;
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_TRUE(ledger.CarryForwardTable(0, {}, source, db(), nullptr));
            ASSERT_TRUE(ledger.CarryForwardTable(100, {}, source, db(), nullptr));
        }
        // Existing codes are passed over without a word.
        EXPECT_EQ(prompts.messages(), QStringList());
        EXPECT_EQ(Column(db(), u"Select KNO+':'+NA From SUBT Order By KNO"_s),
                  (QStringList{u"1001:库存现金"_s, u"1002:银行"_s, u"1002-1:工行"_s}));
        EXPECT_EQ(Column(db(), u"Select WNO From WBT"_s), QStringList{u"0001"_s});
        app.GetYearFile().Close();
        QFile::remove(path);
    }
}

TEST_F(ZwCarryForwardTest, RatesOfTheLatestDateForCurrenciesTheNewYearKnows)
{
    makeSource({"Insert Into WBR(WNO,T,MY1,MY2) Values('0001','20060101',1,8.1)",
                "Insert Into WBR(WNO,T,MY1,MY2) Values('0001','20061201',1,7.8)",
                "Insert Into WBR(WNO,T,MY1,MY2) Values('0002','20061201',1,9.5)"});
    makeYearFile([](JetDb& db) {
        ExecAll(db, {"Insert Into WBT(WNO,NA,HO) Values('0001','美元','')",
                     "Insert Into WBR(WNO,T,MY1,MY2) Values('0001','20061201',1,1)"});
    });
    ASSERT_TRUE(ledger.CarryForwardTable(101, {}, source, db(), nullptr));
    EXPECT_EQ(Column(db(), u"Select WNO+'|'+T+'|'+Trim(Str(MY2)) From WBR"_s), QStringList{u"0001|20061201|7.8"_s});
}

TEST_F(ZwCarryForwardTest, AnItemThatFailsIsReportedAndLeavesItsTablesAsBefore)
{
    makeSource({"Insert Into AUTDIR(N) Values(1)", "Insert Into AUTCER(N,RN) Values(1,1)",
                "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1001','现金',1,'0','0')",
                "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1002','银行',1,'0','0')",
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',1,'a','1001',1,10,0,'4','01')",
                "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060105','0001',2,'a','1002',1,20,0,'4','01')"});
    makeYearFile([](JetDb& db) {
        ExecAll(db, {"Drop Table AUTCER", "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1001','现金',1,'0','0')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1002','银行',1,'0','0')"});
    });
    {
        PromptScript prompts;
        EXPECT_FALSE(ledger.CarryForwardTable(3, {}, source, db(), nullptr));
        EXPECT_EQ(prompts.messages(), QStringList{u"数据文件中没有表“AUTCER”！"_s});
    }
    EXPECT_EQ(Column(db(), u"Select Count(*) From AUTDIR"_s), QStringList{u"0"_s});

    // An engine refusal half-way through the balances undoes the subjects already done, and
    // the user is told the engine's reason, not only that the item was not carried.
    db().ExecuteNative(u"CREATE TRIGGER refuse BEFORE INSERT ON P0 WHEN NEW.KNO='1002' "
                       u"BEGIN SELECT RAISE(ABORT,'refused'); END"_s);
    {
        PromptScript prompts;
        EXPECT_FALSE(ledger.CarryForwardTable(4, {}, source, db(), nullptr));
        EXPECT_EQ(prompts.messages(), QStringList{u"数据不符合数据表的要求！"_s});
    }
    EXPECT_EQ(Column(db(), u"Select Count(*) From P0"_s), QStringList{u"0"_s});
    db().ExecuteNative(u"DROP TRIGGER refuse"_s);

    // A new year another operator is writing: the busy file is named and 重试 carries the item
    // once the other is done, without listing a skipped balance twice.
    db().Execute(u"Delete From SUBT Where KNO='1002'"_s, dbFailOnError);
    OtherOperatorLock other(db().GetName(), "IMMEDIATE");
    ASSERT_TRUE(other.held());
    const QString question = u"有1个科目的余额无法结转到新年度（见下）。\n"
                             u"结转后，新年度期初余额借贷不平：借方合计多 10.00。\n"
                             u"只结转其余的余额吗？（选“否”则本项一笔也不结转）\n\n"
                             u"以下科目的余额无法结转到新年度：\n1002  借 20.00  新年度中无此科目"_s;
    {
        PromptScript prompts;
        prompts.answer(IDYES).answer(IDCANCEL);
        EXPECT_FALSE(ledger.CarryForwardTable(4, {}, source, db(), nullptr));
        EXPECT_EQ(prompts.messages(), (QStringList{question, u"数据文件“2007.rwd”正忙，请稍后再试！"_s}));
    }
    EXPECT_EQ(Column(db(), u"Select Count(*) From P0"_s), QStringList{u"0"_s});
    {
        PromptScript prompts;
        prompts.answer(IDYES).answer(IDRETRY, [&] { other.release(); });
        EXPECT_TRUE(ledger.CarryForwardTable(4, {}, source, db(), nullptr));
        EXPECT_EQ(prompts.messages(), (QStringList{question, u"数据文件“2007.rwd”正忙，请稍后再试！"_s}));
    }
    EXPECT_EQ(openingRows(), QStringList{u"20070101||上年结转|1001|1|10|0"_s});
}

// The items carried as whole tables name what stopped them instead of only being listed as
// not carried: a table the new year lacks is named; a new year another operator is writing
// gets the busy message with 重试, and 重试 once the other is done carries the item.
TEST_F(ZwCarryForwardTest, ATableCopiedItemNamesWhatStoppedItAndABusyNewYearOffersRetry)
{
    makeSource({"Insert Into CERCLS(CNO,NA) Values('1','收')", "Insert Into FLXZ(KNO,NA) Values('01','现金收入')",
                "Insert Into AUTDIR(N) Values(1)", "Insert Into AUTCER(N,RN) Values(1,1)",
                "Insert Into PzMakerKno(Fn,Rn,ZWNO) Values(1,1,'1001')", "Insert Into AST(KNO) Values('1001')",
                "Insert Into WBT(WNO,NA,HO) Values('0001','美元','')",
                "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1001','现金',1,'0','0')"});
    const struct {
        int number;
        const char* name;
        const char* table;  // the one the new year lacks in the second run, as the item names it
        const char* count;  // the rows carried
    } items[] = {
        {1, "凭证类别", "CerCls", "Select Count(*) From CERCLS"},
        {2, "分录类型", "Flxz", "Select Count(*) From FLXZ"},
        {3, "分录模板", "AUTCER", "Select Count(*) From AUTDIR"},
        {5, "凭证生成器", "PzMakerKno", "Select Count(*) From PzMakerKno"},
        {6, "固定资产", "Ast", "Select Count(*) From AST"},
        {100, "外币科目", "Wbt", "Select Count(*) From WBT"},
        {0, "会计科目 of a new year without lines", "SUBT", "Select Count(*) From SUBT"},
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.name);
        makeYearFile([&](JetDb& db) {
            ExecAll(db, {"Delete From CERCLS", "Delete From FLXZ", "Delete From SUBT", "Delete From WBT"});
            // A card is carried only onto a subject the new year has.
            if (item.number == 6)
                ExecAll(db, {"Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1001','现金',1,'0','0')"});
        });
        const QString count = QString::fromUtf8(item.count);
        {
            OtherOperatorLock other(db().GetName(), "IMMEDIATE");
            ASSERT_TRUE(other.held());
            PromptScript prompts;
            prompts.answer(IDCANCEL).answer(IDRETRY, [&] { other.release(); });
            EXPECT_FALSE(ledger.CarryForwardTable(item.number, {}, source, db(), nullptr));
            EXPECT_EQ(Column(db(), count), QStringList{u"0"_s});
            EXPECT_TRUE(ledger.CarryForwardTable(item.number, {}, source, db(), nullptr));
            EXPECT_EQ(prompts.messages(), QStringList(2, u"数据文件“2007.rwd”正忙，请稍后再试！"_s));
            ASSERT_EQ(prompts.shown().size(), 2u);
            EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        }
        EXPECT_EQ(Column(db(), count), QStringList{u"1"_s});

        db().Execute(u"Drop Table "_s + QString::fromUtf8(item.table), dbFailOnError);
        PromptScript prompts;
        EXPECT_FALSE(ledger.CarryForwardTable(item.number, {}, source, db(), nullptr));
        EXPECT_EQ(prompts.messages(), QStringList{u"数据文件中没有表“%1”！"_s.arg(QString::fromUtf8(item.table))});
        EXPECT_EQ(prompts.shown().at(0).style & MB_ICONMASK, unsigned(MB_ICONERROR));
        app.GetYearFile().Close();
        QFile::remove(path);
    }
}

} // namespace
