// Opening balances: the row a save writes (or removes), its summary by the previous year's
// file, the rows read back and the signed sums of a level's children.
#include "ledger/ZwOpenBal.h"
#include "ledger/ZwSubt.h"
#include "LedgerTestSupport.h"
#include "support/RoundingCases.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Each test starts with a year file to which it adds its own rows, and with operator 007 signed
// on. Rows are written through CZwOpenBal or straight by SQL, then read back from the table, so
// what is stored is checked apart from what Read returns.
class ZwOpenBalTest : public LedgerAppTest {
protected:
    void SetUp() override
    {
        LedgerAppTest::SetUp();
        makeYearFile([](JetDb&) {});
        // Save puts this number into OPNO, the last field of the rows compared below.
        app.GetYearFile().m_strOperatorNo = u"007"_s;
    }
    QStringList rows(const char* table = "P0")
    {
        QStringList out;
        // A query parameter cannot stand for a table name, so the name is put into the text; it
        // comes only from literals in these tests.
        for (JetRecordset rs = db().OpenRecordset(
                 QStringLiteral("Select T,CER,MRY,KNO,F,MY,NU,MK,TT,OPNO From %1 Order By KNO").arg(QLatin1String(table)));
             !rs.isEOF(); rs.moveNext()) {
            QStringList row;
            for (int i = 0; i < rs.columnCount(); ++i)
                row << rs.getText(i);
            out << row.join(u'|');
        }
        return out;
    }
};

TEST_F(ZwOpenBalTest, SaveWritesOneRoundedRowAndReadsItBack)
{
    CZwOpenBal balance;
    // The quantity comes before the amount: 1.23456 is stored in NU, rounded to 1.2346, and 1234.5
    // in MY. The side -1 goes into F, so both figures are stored without a sign.
    ASSERT_TRUE(balance.Save(u"1001"_s, -1, 1.23456, 1234.5, db()));
    EXPECT_EQ(rows(), QStringList{u"20070101||期 初 余 额|1001|-1|1234.5|1.2346|4|01|007"_s});
    CZwOpenBal read;
    EXPECT_EQ(read.Read(u"1001"_s, db()), -1);
    EXPECT_DOUBLE_EQ(read.m_dAmount, 1234.5);
    EXPECT_DOUBLE_EQ(read.m_dQuantity, 1.2346);
    // Read returns the side, or 0 when the subject has no opening row. The same object is used
    // again on purpose: the figures of 1001 must be cleared, not left standing for 1002.
    EXPECT_EQ(read.Read(u"1002"_s, db()), 0);
    EXPECT_EQ(read.m_dAmount + read.m_dQuantity, 0);

    // The single-entry books keep theirs in PX.
    ASSERT_TRUE(CZwOpenBal(0).Save(u"11"_s, 1, 0, 20, db()));
    EXPECT_EQ(rows("PX"), QStringList{u"20070101||期 初 余 额|11|1|20|0|4|01|007"_s});
}

TEST_F(ZwOpenBalTest, SaveStoresAmountAndQuantityByTheRoundingRule)
{
    CZwOpenBal balance;
    for (const auto& c : kStoredAmountCases) {
        // Each save replaces the row of the case before, so Read finds just the value typed last.
        ASSERT_TRUE(balance.Save(u"1001"_s, 1, 1, c.typed, db())) << c.typed;
        CZwOpenBal read;
        read.Read(u"1001"_s, db());
        // Compared exactly, not within a tolerance, since a stored amount that is off by a
        // fraction is what the rounding rule must prevent.
        EXPECT_EQ(read.m_dAmount, c.stored) << c.typed;
    }
    for (const auto& c : kStoredQuantityCases) {
        ASSERT_TRUE(balance.Save(u"1001"_s, 1, c.typed, 1, db())) << c.typed;
        CZwOpenBal read;
        read.Read(u"1001"_s, db());
        EXPECT_EQ(read.m_dQuantity, c.stored) << c.typed;
    }
}

TEST_F(ZwOpenBalTest, TinyOrZeroBalanceRemovesTheRowAndAChildRemovesItsParents)
{
    // Subject 1001 has an opening row, with a blank voucher number, and a voucher line; only the
    // first may be removed when a child gets a balance.
    ExecAll(db(), {"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','    ',0,'期 初 余 额','1001',1,5,0,'4','01')",
                   "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070105','0001',1,'凭证','1001',1,7,0,'4','01')",
                   "Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','    ',0,'期 初 余 额','1002',1,9,0,'4','01')"});
    CZwOpenBal balance;
    ASSERT_TRUE(balance.Save(u"1001-1"_s, 1, 0, 3, db()));
    EXPECT_EQ(Column(db(), u"Select KNO+':'+CER From P0 Order By KNO,CER"_s),
              (QStringList{u"1001:0001"_s, u"1001-1:"_s, u"1002:"_s}));
    // An amount of 0.00009 counts as no balance and removes the row just as the exact zero in the
    // next save does.
    ASSERT_TRUE(balance.Save(u"1002"_s, 1, 0, 0.00009, db()));
    ASSERT_TRUE(balance.Save(u"1001-1"_s, 1, 0, 0, db()));
    EXPECT_EQ(Column(db(), u"Select KNO+':'+CER From P0"_s), QStringList{u"1001:0001"_s});
}

TEST_F(ZwOpenBalTest, SummaryFollowsThePreviousYearsFile)
{
    CZwOpenBal balance;
    ASSERT_TRUE(balance.Save(u"1001"_s, 1, 0, 1, db()));
    EXPECT_EQ(Column(db(), u"Select MRY From P0"_s), QStringList{u"期 初 余 额"_s});
    // The file is empty, so its being there under the previous year's name is enough to change the
    // summary.
    QFile previous(dir.file(u"2006.rwd"_s));
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.close();
    // Saving again replaces the row and sets its summary anew; one row is left, now marked as
    // carried forward.
    ASSERT_TRUE(balance.Save(u"1001"_s, 1, 0, 2, db()));
    EXPECT_EQ(Column(db(), u"Select MRY From P0"_s), QStringList{u"上 年 结 转"_s});
}

TEST_F(ZwOpenBalTest, CarriedForwardRowIsReadAndReplaced)
{
    // The year-end carry-forward writes its rows with an empty voucher number.
    ExecAll(db(), {"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','',0,'上 年 结 转','1001',-1,40,2,'4','01')"});
    CZwOpenBal balance;
    EXPECT_EQ(balance.Read(u"1001"_s, db()), -1);
    EXPECT_DOUBLE_EQ(balance.m_dAmount, 40);
    ASSERT_TRUE(balance.Save(u"1001"_s, 1, 0, 60, db()));
    // F*MY is the signed amount. The single 60 shows that the carried row of -40 was replaced,
    // although its voucher number is empty and not four blanks.
    EXPECT_EQ(Column(db(), u"Select KNO+':'+Trim(Str(F*MY)) From P0"_s), QStringList{u"1001:60"_s});
}

TEST_F(ZwOpenBalTest, SaveWithoutCalendarFails)
{
    // Without this row Save has to report failure and leave no half-written balance.
    ExecAll(db(), {"Delete From SysCsTab Where Cs=4"});
    EXPECT_FALSE(CZwOpenBal().Save(u"1001"_s, 1, 0, 10, db()));
    EXPECT_TRUE(Column(db(), u"Select KNO From P0"_s).isEmpty());
}

// The last guard for every caller: the ledger's rows stay once month 1 is closed, also
// when the month was closed after the caller last looked; the single-entry books have no
// month closing.
TEST_F(ZwOpenBalTest, AClosedMonthOneRefusesTheLedgersSave)
{
    ASSERT_TRUE(CZwOpenBal().Save(u"1001"_s, 1, 0, 10, db()));
    // MM holds the last closed month. It is changed behind CZwOpenBal's back, so Save has to look
    // at the table itself.
    ExecAll(db(), {"Update SYSTAB Set MM=1"});
    EXPECT_TRUE(CZwOpenBal::IsClosed(db()));
    // Both the change of an existing row and a new row are refused; the 10 saved before closing
    // stays.
    EXPECT_FALSE(CZwOpenBal().Save(u"1001"_s, 1, 0, 99, db()));
    EXPECT_FALSE(CZwOpenBal().Save(u"1002"_s, -1, 0, 5, db()));
    EXPECT_EQ(Column(db(), u"Select KNO+':'+Trim(Str(F*MY)) From P0"_s), QStringList{u"1001:10"_s});
    // The 0 asks for the single-entry books, which stay open while MM is still 1.
    EXPECT_FALSE(CZwOpenBal::IsClosed(db(), 0));
    EXPECT_TRUE(CZwOpenBal(0).Save(u"11"_s, 1, 0, 20, db()));
    ExecAll(db(), {"Update SYSTAB Set MM=0"});
    EXPECT_FALSE(CZwOpenBal::IsClosed(db()));
    EXPECT_TRUE(CZwOpenBal().Save(u"1001"_s, 1, 0, 99, db()));
}

TEST_F(ZwOpenBalTest, ChildrenSumTheirSubtreesSigned)
{
    // The sum for 1001-1 takes in its child 1001-1-3: 100 - 30 = 70, and 3 - 1 = 2 for the
    // quantity. Code 1001-10 begins with the same characters but is a sibling and must stay out;
    // 1002 lies outside the parent.
    struct Row {
        const char* code;
        int f;
        double my, nu;
    } lines[] = {{"1001-1", 1, 100, 3},  {"1001-1-3", -1, 30, 1}, {"1001-10", -1, 50, 2},
                 {"1001-2", 1, 7, 4},    {"1002", 1, 999, 9}};
    for (const Row& r : lines)
        db().Execute(u"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070101','    ',0,'x',?,?,?,?,'4','01')"_s,
                     {QString::fromLatin1(r.code), std::int64_t(r.f), r.my, r.nu}, dbFailOnError);
    // A voucher line is no opening row.
    ExecAll(db(), {"Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070105','0001',1,'x','1001-1',1,1000,0,'4','01')"});
    CVkDataArray children;
    // FZ decides whether a quantity is summed: 1001-2 has FZ 0, so its 4 gives 0. Subject 1001-3
    // has no rows and still gets an entry of zeros.
    for (const auto& [code, fz] : {std::pair{"1001-1", "1"}, {"1001-10", "2"}, {"1001-2", "0"}, {"1001-3", "1"}}) {
        CZwSubt child(1);
        child.Code() = QString::fromLatin1(code);
        child.Text(CZwSubt::FZ) = QString::fromLatin1(fz);
        children.Add(child);
    }
    CZwOpenBalArray sums;
    CZwOpenBal::SumChildren(u"1001"_s, children, sums, db());
    // The sums stand in the order of the children, one each; the loop indexes them, so a wrong
    // size must stop the test here.
    ASSERT_EQ(sums.size(), 4);
    const double amounts[] = {70, -50, 7, 0}, quantities[] = {2, -2, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(sums[i].m_dAmount, amounts[i]) << i;
        EXPECT_DOUBLE_EQ(sums[i].m_dQuantity, quantities[i]) << i;
    }
}

} // namespace
