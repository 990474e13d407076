// Year-end carry-forward of the split accounts: project subjects and units with the
// subjects, split balances with the ledger's balances.
#include "ledger/LedgerTestSupport.h"

#include "data/AppServices.h"
#include "platform/Prompt.h"
#include "split/CkType.h"
#include "support/RoundingCases.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// The tests work on two year files: source, the earlier year opened read-only, and db(), the open
// year that the carry writes to. makeSource fills the first and makeYearFile the second; carry
// then runs one item, and openingSplitLines and openingLedgerLines read the openings back from PM
// and P0. A PromptScript answers for the operator and records what was shown, which tells a silent
// carry from one that had to ask.
class CkCarryForwardTest : public LedgerAppTest {
protected:
    // The earlier year 2006 beside the open 2007, filled by the statements, opened read-only.
    void makeSource(std::initializer_list<const char*> statements)
    {
        // A test may call this again, as the loop over structures does, so the file the previous
        // call left open is closed before it is deleted and built anew. The inner block ends the
        // writing JetDb before source opens the same file.
        source.Close();
        QFile::remove(dir.file(u"2006.rwd"_s));
        {
            JetDb db;
            db.Create(dir.file(u"2006.rwd"_s));
            app.CreateSystemTables(db);
            app.InsertSystemDefaults(db, 2006);
            ExecAll(db, statements);
        }
        source.Open(dir.file(u"2006.rwd"_s), true);
    }
    // Item 0 carries the subjects with projects and units, item 4 the split and ledger balances
    // together. The result is false both when the operator declines and when the writing fails, so
    // the tests look at the messages as well.
    bool carry(int item) { return GetCkType()->CarryForwardTable(item, QString(), source, db(), nullptr); }
    QStringList rows(const QString& sql) { return Column(db(), sql); }
    QStringList openingSplitLines()
    {
        // An empty CER marks an opening line. The text starts with the group KNO/KNO0/KNO1/DW/JC,
        // so 1801/001//001/0 has no second project. Trim drops the blank that Str puts before a
        // positive number, and the fixed order lets the list be compared as a whole.
        return rows(u"Select KNO+'/'+KNO0+'/'+KNO1+'/'+DW+'/'+JC+'|'+T+'|'+MRY+'|'+Trim(Str(F))+'|'+Trim(Str(MY))+'|'+"
                    u"Trim(Str(NU))+'|'+MK From PM Where CER='' Order By KNO,KNO0,DW,JC"_s);
    }
    QStringList openingLedgerLines()
    {
        // Side and amount are folded into one signed figure, so a credit of 150 reads -150. A Null
        // in CER counts as an opening too.
        return rows(u"Select KNO+'|'+MRY+'|'+Trim(Str(F*MY)) From P0 Where CER='' Or CER Is Null Order By KNO"_s);
    }
    JetDb source;
};

// 1801 and 1803 are split by project category 0 and unit in both years. In the new year
// project 002 has gained a child and 004 does not exist.
TEST_F(CkCarryForwardTest, SplitBalancesFollowTheLedgerBalances)
{
    // By group: 1801/001 holds 100+30-50=80, the unreviewed 999 left aside; 1801/002 holds 20 with
    // quantity 2; 1801/003 holds 10-10=0; 1803/001 holds 40 in unit 001 and a reported-in 7 in
    // unit 002; 1803/004 holds a reported-in 3. The ledger's 1801 comes to 110+50-50-10=100, which
    // is 80+20.
    makeSource({
        "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,K0,K1,DW) Values('1801','甲',1,'a','0','0','','1')",
        "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,K0,K1,DW) Values('1803','乙',1,'a','0','0','','1')",
        "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20060101','',0,'','1801','001','','001',1,100,0,'4','01','0')",
        "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20060315','0001',1,'','1801','001','','001',1,30,0,'4','03','0')",
        "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20060315','0001',2,'','1801','001','','001',-1,50,0,'4','03','0')",
        // Unreviewed: not carried.
        "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20060316','0002',1,'','1801','001','','001',1,999,0,'0','03','0')",
        "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20060315','0001',3,'','1801','002','','001',1,20,2,'4','03','0')",
        "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20060101','',0,'','1801','003','','001',1,10,0,'4','01','0')",
        "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20060320','0003',1,'','1801','003','','001',-1,10,0,'4','03','0')",
        "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20060101','',0,'','1803','001','','001',1,40,1.5,'4','01','0')",
        // Reported in by unit 002.
        "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20060331','0000',1,'','1803','001','','002',1,7,0,'4','03','1')",
        "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20060331','0000',1,'','1803','004','','002',1,3,0,'4','03','1')",
        // The ledger's lines of the same vouchers.
        "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060101','',0,'','1801',1,110,0,'4','01')",
        "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060315','0001',0,'','1801',1,50,2,'4','03')",
        "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060315','0001',0,'','1801',-1,50,0,'4','03')",
        "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060316','0002',0,'','1801',1,999,0,'0','03')",
        "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060320','0003',0,'','1801',-1,10,0,'4','03')",
        "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060101','',0,'','1803',1,40,1.5,'4','01')",
    });
    // What the new year offers decides which groups it can take. Project 002 has the child 00201
    // and is no longer a lowest-level project, and 004 is missing, so the 20 and the 3 have no
    // place to go.
    makeYearFile([](JetDb& db) {
        ExecAll(db, {
            "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,K0,K1,DW) Values('1801','甲',1,'a','0','0','','1')",
            "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,K0,K1,DW) Values('1803','乙',1,'a','0','0','','1')",
            "Insert Into PRG(KNO,NA,UN) Values('001','一','')",
            "Insert Into PRG(KNO,NA,UN) Values('002','二','')",
            "Insert Into PRG(KNO,NA,UN) Values('00201','二一','')",
            "Insert Into PRG(KNO,NA,UN) Values('003','三','')",
            "Insert Into CKDW(KNO,NA,Path) Values('001','东','')",
            "Insert Into CKDW(KNO,NA,Path) Values('002','西','')",
            // Carried before: the zero balance of 003 removes it.
            "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20070101','',0,'上年结转','1801','003','','001',1,5,0,'4','01','0')",
            // An opening line the new year had already: it joins the rebuilt ledger line.
            "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20070101','',0,'期 初 余 额','1803','003','','001',1,2,0,'4','01','0')",
            // A voucher of the new year stays out of the opening lines.
            "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20070110','0001',1,'','1803','001','','001',1,9,0,'4','01','0')",
            "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070110','0001',0,'','1803',1,9,0,'4','01')",
        });
    });

    // JC is part of the group, so the 7 reported in by unit 002 is carried as a line of its own
    // with JC 1.
    const QStringList expectedSplit{
        u"1801/001//001/0|20070101|上年结转|1|80|0|4"_s,
        u"1803/001//001/0|20070101|上年结转|1|40|1.5|4"_s,
        u"1803/001//002/1|20070101|上年结转|1|7|0|4"_s,
        u"1803/003//001/0|20070101|期 初 余 额|1|2|0|4"_s,
    };
    // 1801 keeps the ledger's 100 (its 20 on 002 could not be split); 1803 is rebuilt from
    // its own opening split lines, the reported-in ones and the new year's voucher left out.
    const QStringList expectedLedger{u"1801|上年结转|100"_s, u"1803|上年结转|42"_s};
    // The balances the new year cannot take are asked about first; 否 (the default) writes
    // nothing of the item.
    const QStringList splitBefore = openingSplitLines(), ledgerBefore = openingLedgerLines();
    {
        // With no answer scripted, the question falls to its default. The stale 5 on 1801/003 must
        // still be there afterwards: old openings may not be cleared before the operator has
        // agreed.
        PromptScript script;
        EXPECT_FALSE(carry(4));
        ASSERT_EQ(script.messages().size(), 1);
        EXPECT_EQ(script.shown()[0].style & MB_TYPEMASK, unsigned(MB_YESNO));
        EXPECT_EQ(openingSplitLines(), splitBefore);
        EXPECT_EQ(openingLedgerLines(), ledgerBefore);
    }
    // The second run finds the lines the first one wrote and has to replace them, not add to them:
    // 1803 stays at 42, the carried 40 plus the new year's own 2.
    for (int run = 0; run < 2; ++run) {
        PromptScript script;
        script.answer(IDYES);
        ASSERT_TRUE(carry(4)) << run;
        EXPECT_EQ(openingSplitLines(), expectedSplit) << run;
        EXPECT_EQ(openingLedgerLines(), expectedLedger) << run;
        EXPECT_EQ(rows(u"Select Trim(Str(NU)) From P0 Where KNO='1803' And CER=''"_s), QStringList{u"1.5"_s});
        ASSERT_EQ(script.messages().size(), 1) << run;
        // The accounts as the operator writes them: projects without their category digit.
        EXPECT_TRUE(script.messages()[0].endsWith(
            u"\n1801\\02\\\\001  借 20.00  数量 2.0000  新年度中无对应的科目、项目或单位\n"
            u"1803\\04\\\\002  借 3.00  新年度中无对应的科目、项目或单位"_s))
            << script.messages()[0].toStdString();
    }
    EXPECT_EQ(rows(u"Select KNO+'|'+CER+'|'+Trim(Str(MY)) From P0 Where CER='0001'"_s), QStringList{u"1803|0001|9"_s});
    EXPECT_EQ(rows(u"Select Count(*) From PM Where CER='0001'"_s), QStringList{u"1"_s});
}

// A second carry replaces every split opening a carry wrote: the group whose only line lost
// its review keeps no carried opening, and the subject's ledger opening rebuilt from the split
// ones stays in balance with the rest. The voucher not reviewed is counted for the year-end.
TEST_F(CkCarryForwardTest, ASecondCarryReplacesEverySplitOpeningACarryWrote)
{
    // Voucher 0001 debits 1801 and credits 4001 with 50. As 1801 is split and 4001 is not, a stale
    // split opening would show as a difference between their ledger openings.
    makeSource({
        "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,K0,K1,DW) Values('1801','甲',1,'a','0','0','','1')",
        "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20060101','',0,'','1801','001','','001',1,100,0,'4','01','0')",
        "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20060315','0001',1,'','1801','002','','001',1,50,0,'4','03','0')",
        "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060101','',0,'','1801',1,100,0,'4','01')",
        "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060101','',0,'','4001',-1,100,0,'4','01')",
        "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060315','0001',1,'','1801',1,50,0,'4','03')",
        "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060315','0001',2,'','4001',-1,50,0,'4','03')",
    });
    makeYearFile([](JetDb& db) {
        ExecAll(db, {"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,K0,K1,DW) Values('1801','甲',1,'a','0','0','','1')",
                     "Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('4001','资本',1,'0','0')",
                     "Insert Into PRG(KNO,NA,UN) Values('001','一','')", "Insert Into PRG(KNO,NA,UN) Values('002','二','')",
                     "Insert Into CKDW(KNO,NA,Path) Values('001','东','')"});
    });
    const QString sourcePath = source.GetName();
    // The runs build on each other in this order. With the voucher counted, 1801 is 100+50=150
    // against -150. Without it, a carried 50 left on group 002 would keep 1801 at 150 against
    // -100. The notice counts vouchers, not lines: two ledger lines and one split line make one
    // voucher.
    const struct {
        const char* name;
        QStringList split, ledger, notices;
    } runs[] = {
        {"first carry",
         {u"1801/001//001/0|20070101|上年结转|1|100|0|4"_s, u"1801/002//001/0|20070101|上年结转|1|50|0|4"_s},
         {u"1801|上年结转|150"_s, u"4001|上年结转|-150"_s},
         {}},
        {"after the review is taken back",
         {u"1801/001//001/0|20070101|上年结转|1|100|0|4"_s},
         {u"1801|上年结转|100"_s, u"4001|上年结转|-100"_s},
         {u"“2006.rwd”中有1张凭证未复核，未结转"_s}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        // Compared by address, so the first run takes the source as built. For the later one the
        // read-only source is closed, the mark is changed from 4 to 1 in both books through the
        // file name, and the file is opened again.
        if (&run != &runs[0]) {
            source.Close();
            ExecOnFile(sourcePath, u"Update P0 Set MK='1' Where CER='0001'"_s, {});
            ExecOnFile(sourcePath, u"Update PM Set MK='1' Where CER='0001'"_s, {});
            source.Open(sourcePath, true);
        }
        PromptScript script;
        // The report is not passed to the carry; it has to exist before the call to gather the
        // notices raised meanwhile.
        CarryForwardReport report;
        ASSERT_TRUE(carry(4));
        EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join(u'\n').toStdString();
        EXPECT_EQ(openingSplitLines(), run.split);
        EXPECT_EQ(openingLedgerLines(), run.ledger);
        EXPECT_EQ(report.notices(), run.notices);
    }
}

// Each balance, one unit apiece, is carried by money's one rounding rule, and so is the
// ledger's opening line built from them.
TEST_F(CkCarryForwardTest, BalancesAreCarriedByTheRoundingRule)
{
    makeSource({"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,K0,K1,DW) Values('1801','甲',1,'a','0','0','','1')"});
    struct Balance {
        QString unit;
        StoredFigureCase amount, quantity;
    };
    // Each rounding case gets a unit of its own, which keeps the balances in separate groups. The
    // figure not under test is a plain 0 or 1. The number in the code is the list's length at that
    // moment, so the Q codes go on where the A codes stop.
    QList<Balance> expected;
    for (const auto& c : kStoredAmountCases)
        expected.append({u"A%1"_s.arg(expected.size()), c, {0.0, 0.0}});
    for (const auto& c : kStoredQuantityCases)
        expected.append({u"Q%1"_s.arg(expected.size()), {1.0, 1.0}, c});
    source.Close();
    for (const auto& [unit, amount, quantity] : std::as_const(expected))
        ExecOnFile(dir.file(u"2006.rwd"_s), u"Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) "
                                                u"Values('20060101','',0,'','1801','001','',?,1,?,?,'4','01','0')"_s,
                   {unit, amount.typed, quantity.typed});
    source.Open(dir.file(u"2006.rwd"_s), true);
    makeYearFile([&](JetDb& db) {
        ExecAll(db, {"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,K0,K1,DW) Values('1801','甲',1,'a','0','0','','1')",
                     "Insert Into PRG(KNO,NA,UN) Values('001','一','')"});
        for (const auto& [unit, amount, quantity] : std::as_const(expected))
            db.Execute(u"Insert Into CKDW(KNO,NA,Path) Values(?,'单位','')"_s, {unit}, dbFailOnError);
    });
    PromptScript script;
    ASSERT_TRUE(carry(4));
    double amounts = 0, quantities = 0;
    for (const auto& [unit, amount, quantity] : std::as_const(expected)) {
        JetRecordset rs = db().OpenRecordset(u"Select MY,NU From PM Where CER='' And DW=?"_s, {unit});
        ASSERT_FALSE(rs.isEOF()) << unit.toStdString();
        // Compared without tolerance: the carried double must equal the stored figure of the case,
        // not just print alike.
        EXPECT_EQ(rs.getDouble(0), amount.stored) << amount.typed;
        EXPECT_EQ(rs.getDouble(1), quantity.stored) << quantity.typed;
        amounts += rs.getDouble(0);
        quantities += rs.getDouble(1);
    }
    JetRecordset ledger = db().OpenRecordset(u"Select MY,NU From P0 Where CER='' And KNO='1801'"_s);
    ASSERT_FALSE(ledger.isEOF());
    // The sums are taken from PM as read back, so the check ties the ledger to the rounded lines
    // actually written and not to the typed figures.
    EXPECT_EQ(ledger.getDouble(0), RoundAmount(amounts));
    EXPECT_EQ(ledger.getDouble(1), RoundQuantity(quantities));
}

// A project both years know keeps the new year's name, 本年一, while 002 is added. A different unit
// length holds back the units alone, a different project level holds back projects and units, and
// split lines already in the new year hold back neither when the structures agree.
TEST_F(CkCarryForwardTest, ProjectsAndUnitsWithTheSubjects)
{
    makeYearFile([](JetDb& db) {
        ExecAll(db, {"Insert Into PRG(KNO,NA,UN) Values('001','本年一','')"});
    });
    const struct {
        const char* what;
        const char* structure;  // a row of Cs 9150 in the earlier year, or nothing
        bool targetHasLines;
        const char* projects;
        const char* units;
    } cases[] = {
        {"same structure", nullptr, false, "001:本年一,002:二", "001:东"},
        {"only the unit length differs", "Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(9150,101,'','4')", false,
         "001:本年一,002:二", ""},
        {"a project level differs", "Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(9150,7,'','3')", false, "001:本年一", ""},
        {"the new year has split lines", nullptr, true, "001:本年一,002:二", "001:东"},
    };
    for (const auto& c : cases) {
        // A case without a structure row deletes from the still empty PM instead, which changes
        // nothing and keeps the list at five statements.
        const char* base[] = {"Insert Into SUBT(KNO,NA,CLAS,OP,FZ) Values('1001','现金',1,'0','0')",
                              "Insert Into PRG(KNO,NA,UN) Values('001','一','')",
                              "Insert Into PRG(KNO,NA,UN) Values('002','二','')",
                              "Insert Into CKDW(KNO,NA,Path) Values('001','东','')",
                              c.structure ? c.structure : "Delete From PM"};
        makeSource({base[0], base[1], base[2], base[3], base[4]});
        // The year file is made once for all cases, so what the previous case carried is taken out
        // here. Project 001 stays to show which name wins, and PM is emptied so that one case
        // alone has split lines.
        ExecAll(db(), {"Delete From PRG Where KNO<>'001'", "Delete From CKDW", "Delete From PM", "Delete From SUBT"});
        if (c.targetHasLines)
            ExecAll(db(), {"Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) "
                           "Values('20070110','0001',1,'','1801','001','','',1,9,0,'4','01','0')"});
        PromptScript script;
        ASSERT_TRUE(carry(0)) << c.what;
        EXPECT_EQ(rows(u"Select KNO From SUBT"_s), QStringList{u"1001"_s}) << c.what;
        EXPECT_EQ(rows(u"Select KNO+':'+NA From PRG Order By KNO"_s).join(u','), QString::fromUtf8(c.projects)) << c.what;
        EXPECT_EQ(rows(u"Select KNO+':'+NA From CKDW Order By KNO"_s).join(u','), QString::fromUtf8(c.units)) << c.what;
        EXPECT_TRUE(script.messages().isEmpty()) << c.what;
    }
}

// A failure while the split balances are written leaves the new year as it was, the
// ledger's balances of the same item included.
TEST_F(CkCarryForwardTest, AFailingItemChangesNothing)
{
    makeSource({
        "Insert Into SUBT(KNO,NA,CLAS,OP,FZ,K0,K1,DW) Values('1801','甲',1,'a','0','0','','')",
        "Insert Into PM(T,CER,RN,MRY,KNO,KNO0,KNO1,DW,F,MY,NU,MK,TT,JC) Values('20060101','',0,'','1801','001','','',1,100,0,'4','01','0')",
        "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20060101','',0,'','1801',1,100,0,'4','01')",
    });
    makeYearFile([](JetDb& db) {
        ExecAll(db, {"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,K0,K1,DW) Values('1801','甲',1,'a','0','0','','')",
                     "Insert Into PRG(KNO,NA,UN) Values('001','一','')"});
    });
    // The trigger refuses a carried ledger opening once PM holds a row. The failure thus comes
    // after split lines have been written, and they would stay behind if the item were not undone
    // as a whole.
    db().ExecuteNative(u"CREATE TRIGGER injected BEFORE INSERT ON P0 WHEN NEW.MRY='上年结转' AND NEW.RN=0 AND "
                       u"(SELECT COUNT(*) FROM PM)>0 BEGIN SELECT RAISE(ABORT,'injected'); END"_s);
    PromptScript script;
    EXPECT_FALSE(carry(4));
    // The refusal is named in Chinese; the engine's text goes to the log.
    EXPECT_EQ(script.messages(), QStringList{u"数据不符合数据表的要求！"_s});
    EXPECT_EQ(rows(u"Select Count(*) From P0"_s), QStringList{u"0"_s});
    EXPECT_EQ(rows(u"Select Count(*) From PM"_s), QStringList{u"0"_s});
    db().ExecuteNative(u"DROP TRIGGER injected"_s);
    EXPECT_TRUE(carry(4));
    EXPECT_EQ(openingLedgerLines(), QStringList{u"1801|上年结转|100"_s});
}

} // namespace
