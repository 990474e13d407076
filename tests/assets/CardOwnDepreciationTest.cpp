// Each card's depreciation is its own record: runs, a card added mid-year, an edited summary, a
// deleted voucher, a restore, a compaction and a year-end never take a card below its residual
// value, and the cards' records with what no card holds add up to the subject's balance.
#include "AssetTestSupport.h"

#include "admin/Compact.h"
#include "admin/VkMDBBak.h"
#include "admin/VkNewYearFileDlg.h"
#include "assets/AstCharges.h"
#include "ledger/ZwDataType.h"
#include "support/TableDigest.h"

#include <QMap>

namespace {

const QString kSubject = QStringLiteral("1602-1");

class CardOwnDepreciationTest : public AssetTest {
public:
    void SetUp() override
    {
        AssetTest::SetUp();
        for (const char* code : {"1601-4", "1601-5", "1601-6"})
            exec(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values(?,'设备',2,'','','',0,0)"),
                 {QString::fromLatin1(code)});
    }

    // The cards: A (1601-1, 5 years from 2003-02, residual 4,200, cost 23,388.64: 319.81
    // a month, its limit 19,188.64) and B (1601-3, 10 years from 2007-10, residual 5,000, cost
    // 107,265.20: 852.21 a month) on 1602-1, which holds 19,001.85 before any run, all A's.
    void cardsAAndB()
    {
        card(QStringLiteral("1601-1"), kSubject, QStringLiteral("5502-1"), 0, 5, 1, 4200, QStringLiteral("200301"))
            .Save(db());
        card(QStringLiteral("1601-3"), kSubject, QStringLiteral("5502-2"), 0, 10, 1, 5000, QStringLiteral("200709"))
            .Save(db());
        ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1601-1"), 1, 23388.64);
        ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1601-3"), 1, 107265.20);
        ledgerLine(QStringLiteral("01"), QString(), kSubject, -1, 19001.85);
    }
    // Card C (1601-2, bought 2007-06, 2 years, residual 3,000, cost 120,000 by a reviewed line of
    // 2007-06-20): 4,875.00 a month from July.
    void cardC()
    {
        card(QStringLiteral("1601-2"), kSubject, QStringLiteral("5502-2"), 0, 2, 1, 3000, QStringLiteral("200706"))
            .Save(db());
        ledgerLine(QStringLiteral("06"), QStringLiteral("0050"), QStringLiteral("1601-2"), 1, 120000);
    }
    // Depreciation typed by hand as a voucher of its own (debit 5502-1, credit 1602-1), stored
    // as the voucher list stores one and reviewed by 202.
    void typedByHand(const QString& tt, const QString& cer, double amount)
    {
        CZwP0Array entries;
        entries << line(QStringLiteral("补提折旧"), QStringLiteral("5502-1"), 1, amount)
                << line(QStringLiteral("补提折旧"), kSubject, -1, amount);
        ASSERT_TRUE(save(header(tt, cer), entries));
        exec(QStringLiteral("Update CERDIR Set MK='4',OPN='202' Where TT=? And CER=?"), {tt, cer});
        exec(QStringLiteral("Update P0 Set MK='4' Where TT=? And CER=?"), {tt, cer});
    }
    void reviewAll()
    {
        exec(QStringLiteral("Update CERDIR Set MK='4',OPN='202'"));
        exec(QStringLiteral("Update P0 Set MK='4'"));
    }
    // What the card holds by its records that count (an opening, or a voucher that stands).
    QMap<QString, double> records(QMap<QString, double>* perVoucher = nullptr)
    {
        QMap<QString, double> perCard;
        for (JetRecordset rs = db().OpenRecordset(QStringLiteral("Select Rtrim(KNO),Rtrim(TT),Rtrim(CER),MY From ASTDEP"));
             !rs.isEOF(); rs.moveNext()) {
            const QString tt = rs.getText(1), cer = rs.getText(2);
            const bool counts = cer.isEmpty() ? !tt.isEmpty()
                                              : count(QStringLiteral("Select Count(*) From CERDIR Where TT=? And CER=?"),
                                                      {tt, cer}) > 0;
            if (!counts)
                continue;
            perCard[rs.getText(0)] += rs.getDouble(3);
            if (perVoucher)
                (*perVoucher)[tt + u'|' + cer] += rs.getDouble(3);
        }
        return perCard;
    }
    double cost(const QString& card)
    {
        JetRecordset rs = db().OpenRecordset(QStringLiteral("Select Sum(F*MY) From P0 Where KNO=? And MK='4'"), {card});
        return rs.isNull(0) ? 0.0 : rs.getDouble(0);
    }
    // After every step: each card's records keep it at or above its residual value; no voucher's
    // (or the opening's) records exceed its lines on the subject, and a run's records are its
    // lines; what no record stands for is never below nothing; the records and that part are the
    // subject's balance.
    void expectCardsWhole(const QString& step, const QStringList& runs)
    {
        SCOPED_TRACE(step.toStdString());
        QMap<QString, double> perVoucher;
        const QMap<QString, double> perCard = records(&perVoucher);
        for (JetRecordset rs = db().OpenRecordset(QStringLiteral("Select Rtrim(KNO),zy From AST")); !rs.isEOF();
             rs.moveNext())
            EXPECT_LE(perCard.value(rs.getText(0)), std::max(0.0, cost(rs.getText(0)) - rs.getDouble(1)) + 0.005)
                << rs.getText(0).toStdString() << " below its residual value";
        QMap<QString, double> lines;
        double balance = 0;
        for (JetRecordset rs = db().OpenRecordset(
                 QStringLiteral("Select Rtrim(TT),Rtrim(CER),Sum(-1*F*MY) From P0 Where KNO=? Group By TT,CER"), {kSubject});
             !rs.isEOF(); rs.moveNext()) {
            lines[rs.getText(0) + u'|' + rs.getText(1)] += rs.getDouble(2);
            balance += rs.getDouble(2);
        }
        double held = 0, unheld = 0;
        for (auto it = perVoucher.cbegin(); it != perVoucher.cend(); ++it) {
            EXPECT_LE(it.value(), lines.value(it.key()) + 0.005) << it.key().toStdString() << " held past its lines";
            held += it.value();
        }
        for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
            if (runs.contains(it.key())) {
                EXPECT_NEAR(perVoucher.value(it.key()), it.value(), 0.005) << it.key().toStdString();
            }
            unheld += it.value() - perVoucher.value(it.key());
        }
        EXPECT_GE(unheld, -0.005);
        EXPECT_NEAR(held + unheld, balance, 0.005);
    }
    // The voucher saved again with every line's summary changed, as the voucher window saves an
    // edited voucher: the stored one replaced in one transaction.
    void resave(const QString& tt, const QString& cer, const QString& summary)
    {
        CZwCerDir stored;
        ASSERT_TRUE(CZwCerDir::Load(tt, cer, stored, db()));
        CZwP0Array entries;
        for (JetRecordset rs = db().OpenRecordset(
                 QStringLiteral("Select KNO,F,MY From P0 Where TT=? And CER=? Order By RN"), {tt, cer});
             !rs.isEOF(); rs.moveNext())
            entries << line(summary, rs.getText(0), rs.getLong(1), rs.getDouble(2));
        JetTransaction transaction(db());
        ASSERT_TRUE(CZwCerDir::Delete(tt, cer, db(), false));
        ASSERT_TRUE(CZwCerDir::Insert(stored, db()));
        ASSERT_TRUE(InsertVoucherEntries(stored, entries, db()));
        transaction.commit();
    }
    // The card's 已提折旧 as the card window shows it.
    double shownDepreciation(const QString& code)
    {
        CAstCard shown;
        EXPECT_TRUE(shown.Load(true, code, db()));
        return shown.m_dDepreciation;
    }
    // A new 2008 beside the year, the ledger's items carried into it (subjects 0, balances 4,
    // fixed assets 6), then open in its place.
    void carryInto2008(std::initializer_list<int> items)
    {
        const QString next = folders.path(QStringLiteral("2008.rwd"));
        {
            JetDb target;
            target.Create(next);
            app.CreateSystemTables(target);
            InsertDefaultYearRows(target, 2008);
            PromptScript quiet;
            for (int item : items)
                ASSERT_TRUE(CZwDataType::CarryForwardLedgerItem(1, item, db(), target, nullptr))
                    << item << quiet.messages().join(u'\n').toStdString();
        }
        db().Close();
        db().Open(next);
        app.GetYearFile().m_nYear = 2008;
    }
};

const QString kHeldBack = QStringLiteral("下列固定资产卡片再计提将低于残值，本次只计提到残值为止：\n");
const QString kAAtResidual = kHeldBack + QStringLiteral("1601-1（应计提319.81，已提到残值，未计提）");

// The keys with card C bought mid-year. By hand: A takes 186.79 in October and stands at
// its residual value (19,001.85 + 186.79 = 19,188.64) from then on; C, added after the November
// run, holds none of the opening (it began in July 2007, the opening is 2006's) and is charged
// its 4,875.00 in December; B 852.21 each month.
TEST_F(CardOwnDepreciationTest, ACardBoughtMidYearTakesNoOlderCardsShare)
{
    cardsAAndB();
    const QStringList runs = {QStringLiteral("10|0001"), QStringLiteral("11|0002"), QStringLiteral("12|0003")};
    EXPECT_EQ(depreciate(QStringLiteral("10"), QStringLiteral("0001")),
              (QStringList{kHeldBack + QStringLiteral("1601-1（应计提319.81，只计提186.79）"), QStringLiteral("凭证生成完毕！")}));
    EXPECT_EQ(depreciate(QStringLiteral("11"), QStringLiteral("0002")), (QStringList{kAAtResidual, QStringLiteral("凭证生成完毕！")}));
    cardC();
    EXPECT_EQ(depreciate(QStringLiteral("12"), QStringLiteral("0003")), (QStringList{kAAtResidual, QStringLiteral("凭证生成完毕！")}));
    EXPECT_EQ(lines(QStringLiteral("12"), QStringLiteral("0003")),
              (QStringList{QStringLiteral("5502-2 1 5727.21"), QStringLiteral("1602-1 -1 5727.21")}));
    expectCardsWhole(QStringLiteral("December"), runs);
    const QMap<QString, double> held = records();
    EXPECT_NEAR(held.value(QStringLiteral("1601-1")), 19188.64, 0.005);
    EXPECT_NEAR(held.value(QStringLiteral("1601-2")), 4875.00, 0.005);
    EXPECT_NEAR(held.value(QStringLiteral("1601-3")), 3 * 852.21, 0.005);
    // Each card shows its own accumulated depreciation, never the subject's balance.
    reviewAll();
    EXPECT_NEAR(shownDepreciation(QStringLiteral("1601-1")), 19188.64, 0.005);
    EXPECT_NEAR(shownDepreciation(QStringLiteral("1601-2")), 4875.00, 0.005);
    EXPECT_NEAR(shownDepreciation(QStringLiteral("1601-3")), 2556.63, 0.005);
}

// What the subject held before the program's runs is the cards' by the dates of its lines, and
// fixed once. By hand, each case with A (319.81 a month, 186.79 left above its residual value
// after its part of the 19,001.85 opening) and another card on 1602-1:
//   C, bought in June 2007 (4,875.00 a month), beside A from the first run, with 5,000.00 of
//   depreciation typed by hand in June: the June voucher is A's as far as A may take it
//   (186.79), the rest no card's, for C began in July; so November charges A nothing, C 4,875.00;
//   D, bought in January 2005 (200.00 a month) and added after A's October run: the opening is
//   A's already, so D takes none of it; November charges A nothing, D 200.00.
TEST_F(CardOwnDepreciationTest, AnOpeningIsTheCardsOfItsTimeAndFixedOnce)
{
    const struct {
        const char* name;
        bool addedAfterFirstRun;
        CAstCard other;
        double cost;
        double typedInJune;
        QStringList lines;  // of the November run
    } cases[] = {
        {"C from the first run", false,
         card(QStringLiteral("1601-2"), kSubject, QStringLiteral("5502-2"), 0, 2, 1, 3000, QStringLiteral("200706")), 120000,
         5000, {QStringLiteral("5502-2 1 4875.00"), QStringLiteral("1602-1 -1 4875.00")}},
        {"D added after October", true,
         card(QStringLiteral("1601-4"), kSubject, QStringLiteral("5502-2"), 0, 10, 1, 0, QStringLiteral("200501")), 24000, 0,
         {QStringLiteral("5502-2 1 200.00"), QStringLiteral("1602-1 -1 200.00")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"AST", "P0", "CERDIR", "ASTDEP"})
            exec(QStringLiteral("Delete From %1").arg(QString::fromLatin1(table)));
        card(QStringLiteral("1601-1"), kSubject, QStringLiteral("5502-1"), 0, 5, 1, 4200, QStringLiteral("200301")).Save(db());
        ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1601-1"), 1, 23388.64);
        ledgerLine(QStringLiteral("01"), QString(), kSubject, -1, 19001.85);
        ledgerLine(QStringLiteral("01"), QString(), c.other.KNO, 1, c.cost);
        if (c.typedInJune > 0)
            typedByHand(QStringLiteral("06"), QStringLiteral("0040"), c.typedInJune);
        if (c.addedAfterFirstRun)
            depreciate(QStringLiteral("10"), QStringLiteral("0001"));
        c.other.Save(db());
        EXPECT_EQ(depreciate(QStringLiteral("11"), QStringLiteral("0002")), (QStringList{kAAtResidual, QStringLiteral("凭证生成完毕！")}));
        EXPECT_EQ(lines(QStringLiteral("11"), QStringLiteral("0002")), c.lines);
        const QMap<QString, double> held = records();
        EXPECT_NEAR(held.value(QStringLiteral("1601-1")), 19188.64, 0.005);
        EXPECT_NEAR(held.value(c.other.KNO), c.lines.value(0).section(u' ', 2).toDouble(), 0.005);
    }
}

// A run's records are tied to its voucher's month and number: a summary edited and saved
// again (as the voucher window saves it: the stored voucher replaced) changes nothing of what
// A holds, and a second run of the month is still asked about.
TEST_F(CardOwnDepreciationTest, AnEditedSummaryKeepsTheRunsRecords)
{
    cardsAAndB();
    ASSERT_EQ(depreciate(QStringLiteral("10"), QStringLiteral("0001")).size(), 2);
    resave(QStringLiteral("10"), QStringLiteral("0001"), QStringLiteral("计提10月份折旧"));
    ASSERT_EQ(count(QStringLiteral("Select Count(*) From P0 Where MRY='计提10月折旧'")), 0);
    PromptScript prompts;  // unanswered: 否
    CAstDepreciationDlg again(db(), QStringLiteral("10"));
    VkModalScript modal;
    modal.then([](CVkDlg& d) {
        d.GetDlgItemAs<CVkEdit>(1003)->setText(QStringLiteral("28"));
        d.GetDlgItemAs<CVkEdit>(1004)->setText(QStringLiteral("0002"));
        d.GetDlgItemAs<CVkEdit>(1005)->setText(QStringLiteral("0"));
        d.SendCommand(IDOK);
        if (d.isVisible())
            d.SendCommand(IDCANCEL);
    });
    again.DoModal();
    ASSERT_FALSE(prompts.messages().isEmpty());
    EXPECT_EQ(prompts.messages().first(), QStringLiteral("本月已计提过折旧（10月凭证：0001），是否再次计提？"));
    // December: A stays at its residual value; by its summary alone the October run would not
    // count and A would be charged 186.79 below it.
    EXPECT_EQ(depreciate(QStringLiteral("12"), QStringLiteral("0003")), (QStringList{kAAtResidual, QStringLiteral("凭证生成完毕！")}));
    EXPECT_EQ(lines(QStringLiteral("12"), QStringLiteral("0003")),
              (QStringList{QStringLiteral("5502-2 1 852.21"), QStringLiteral("1602-1 -1 852.21")}));
    EXPECT_NEAR(records().value(QStringLiteral("1601-1")), 19188.64, 0.005);
}

// A year-end gives each card its accumulated depreciation as its own opening record in the
// next year: A opens 2008 at its residual value and is charged nothing; B its 852.21. Shared
// again at the cards' costs, 308.31 of B's would be counted as A's.
TEST_F(CardOwnDepreciationTest, AYearEndCarriesEachCardsOwnDepreciation)
{
    cardsAAndB();
    depreciate(QStringLiteral("10"), QStringLiteral("0001"));
    depreciate(QStringLiteral("11"), QStringLiteral("0002"));
    ledgerLine(QStringLiteral("12"), QStringLiteral("0099"), QStringLiteral("1601-3"), 1, 18498.71);
    depreciate(QStringLiteral("12"), QStringLiteral("0003"));
    reviewAll();
    // Carried twice: the openings are replaced, not added.
    carryInto2008({0, 4, 6, 6});
    QStringList opening;
    for (JetRecordset rs = db().OpenRecordset(
             QStringLiteral("Select Rtrim(KNO),Rtrim(TT),Rtrim(CER),MY From ASTDEP Order By KNO"));
         !rs.isEOF(); rs.moveNext())
        opening << QStringLiteral("%1 %2 '%3' %4").arg(rs.getText(0), rs.getText(1), rs.getText(2)).arg(rs.getDouble(3), 0, 'f', 2);
    // B: 852.21 twice, then 1,006.37 at its December cost ((125,763.91 − 5,000) / 120).
    EXPECT_EQ(opening, (QStringList{QStringLiteral("1601-1 01 '' 19188.64"), QStringLiteral("1601-3 01 '' 2710.79")}));
    EXPECT_EQ(depreciate(QStringLiteral("01"), QStringLiteral("0001")), (QStringList{kAAtResidual, QStringLiteral("凭证生成完毕！")}));
    EXPECT_EQ(lines(QStringLiteral("01"), QStringLiteral("0001")),
              (QStringList{QStringLiteral("5502-2 1 1006.37"), QStringLiteral("1602-1 -1 1006.37")}));
    expectCardsWhole(QStringLiteral("2008 January"), {QStringLiteral("01|0001"), QStringLiteral("01|")});
}

// A card sold takes its depreciation with it. B, charged 852.21 in October, November and
// December (2,556.63), is sold on 2007-12-15: 借 1602-1 2,556.63, 借 1002-01 104,708.57, 贷 1601-3
// 107,265.20. By hand B holds nothing after the sale, A its 19,188.64, C (added after November)
// its December 4,875.00; 1602-1 is 24,063.64, the two cards, and 2008 opens them so: January
// charges A nothing and C 4,875.00. Counted as B's still, 2008's openings would stand above the
// subject's, be shared again at each card's cost and leave room on A. Deleting B's card after the
// sale leaves its records standing for their lines: none of them becomes C's.
class CardSoldTest : public CardOwnDepreciationTest, public testing::WithParamInterface<bool> {};

TEST_P(CardSoldTest, ACardSoldTakesItsDepreciationWithIt)
{
    const bool deleteTheCard = GetParam();
    cardsAAndB();
    depreciate(QStringLiteral("10"), QStringLiteral("0001"));
    depreciate(QStringLiteral("11"), QStringLiteral("0002"));
    cardC();
    depreciate(QStringLiteral("12"), QStringLiteral("0003"));
    CZwP0Array sale;
    sale << line(QStringLiteral("出售汽车"), kSubject, 1, 2556.63)
         << line(QStringLiteral("出售汽车"), QStringLiteral("1002-01"), 1, 104708.57)
         << line(QStringLiteral("出售汽车"), QStringLiteral("1601-3"), -1, 107265.20);
    ASSERT_TRUE(save(header(QStringLiteral("12"), QStringLiteral("0090")), sale));
    reviewAll();
    if (deleteTheCard)
        CAstCard::Delete(QStringLiteral("1601-3"), db());
    EXPECT_NEAR(shownDepreciation(QStringLiteral("1601-1")), 19188.64, 0.005);
    EXPECT_NEAR(shownDepreciation(QStringLiteral("1601-2")), 4875.00, 0.005);
    if (!deleteTheCard) {
        EXPECT_NEAR(shownDepreciation(QStringLiteral("1601-3")), 0.0, 0.005);
    }

    carryInto2008({0, 4, 6});
    const QMap<QString, double> opening = records();
    EXPECT_NEAR(opening.value(QStringLiteral("1601-1")), 19188.64, 0.005);
    EXPECT_NEAR(opening.value(QStringLiteral("1601-2")), 4875.00, 0.005);
    EXPECT_NEAR(opening.value(QStringLiteral("1601-3")), 0.0, 0.005);
    EXPECT_EQ(depreciate(QStringLiteral("01"), QStringLiteral("0001")), (QStringList{kAAtResidual, QStringLiteral("凭证生成完毕！")}));
    EXPECT_EQ(lines(QStringLiteral("01"), QStringLiteral("0001")),
              (QStringList{QStringLiteral("5502-2 1 4875.00"), QStringLiteral("1602-1 -1 4875.00")}));
    expectCardsWhole(QStringLiteral("2008 January"), {QStringLiteral("01|0001"), QStringLiteral("01|")});
    EXPECT_NEAR(shownDepreciation(QStringLiteral("1601-1")), 19188.64, 0.005);
    EXPECT_NEAR(shownDepreciation(QStringLiteral("1601-2")), 4875.00, 0.005);
}

INSTANTIATE_TEST_SUITE_P(CardOwnDepreciation, CardSoldTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "CardDeletedAfterTheSale" : "CardKept";
                         });

// An opening corrected after a run fixed the cards' shares of it is shared again: A's share of
// the opening follows the corrected 18,000.00, leaving it 1,001.85 above its residual value
// after October's 186.79, so November charges its 319.81.
TEST_F(CardOwnDepreciationTest, ACorrectedOpeningIsSharedAgain)
{
    cardsAAndB();
    depreciate(QStringLiteral("10"), QStringLiteral("0001"));
    exec(QStringLiteral("Update P0 Set MY=18000 Where KNO=? And CER=''"), {kSubject});
    EXPECT_EQ(depreciate(QStringLiteral("11"), QStringLiteral("0002")), QStringList{QStringLiteral("凭证生成完毕！")});
    EXPECT_EQ(lines(QStringLiteral("11"), QStringLiteral("0002")),
              (QStringList{QStringLiteral("5502-1 1 319.81"), QStringLiteral("5502-2 1 852.21"),
                           QStringLiteral("1602-1 -1 1172.02")}));
    expectCardsWhole(QStringLiteral("corrected"), {QStringLiteral("10|0001"), QStringLiteral("11|0002"), QStringLiteral("01|")});
    EXPECT_NEAR(records().value(QStringLiteral("1601-1")), 18000 + 186.79 + 319.81, 0.005);
}

// Cards of every method on one subject, a hand-typed depreciation voucher, costs changed, a
// card added mid-year, a summary edited, a voucher deleted and its number used again, a
// restore, a compaction and a year-end between runs: after each step every card stays at or
// above its residual value by its own records, and the records with what no card holds make
// the subject's balance.
TEST_F(CardOwnDepreciationTest, EveryRoadKeepsEachCardWhole)
{
    cardsAAndB();
    // W by workload (100,000 units, 1,500 a run: 750.00), S by the years' digits, D declining.
    card(QStringLiteral("1601-4"), kSubject, QStringLiteral("5502-1"), 1, 100000, 1500, 1000, QStringLiteral("200501"))
        .Save(db());
    card(QStringLiteral("1601-5"), kSubject, QStringLiteral("5502-1"), 2, 5, 1, 2000, QStringLiteral("200406")).Save(db());
    card(QStringLiteral("1601-6"), kSubject, QStringLiteral("5502-1"), 3, 5, 1, 1000, QStringLiteral("200601")).Save(db());
    ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1601-4"), 1, 51000);
    ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1601-5"), 1, 32000);
    ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1601-6"), 1, 20000);
    // Their depreciation before 2007 (W 36,000, S 21,000, D 7,333.33) in the opening.
    ledgerLine(QStringLiteral("01"), QString(), kSubject, -1, 64333.33);
    QStringList runs;
    const auto run = [&](const QString& month, const QString& cer) {
        depreciate(month, cer);
        runs << month + u'|' + cer;
        expectCardsWhole(QStringLiteral("run ") + month + u' ' + cer, runs);
    };

    run(QStringLiteral("10"), QStringLiteral("0001"));
    // Depreciation typed by hand in September: the cards then depreciated share it.
    typedByHand(QStringLiteral("09"), QStringLiteral("0040"), 500);
    expectCardsWhole(QStringLiteral("typed by hand"), runs);
    run(QStringLiteral("11"), QStringLiteral("0002"));
    cardC();
    ledgerLine(QStringLiteral("12"), QStringLiteral("0099"), QStringLiteral("1601-3"), 1, 18498.71);
    ledgerLine(QStringLiteral("12"), QStringLiteral("0098"), QStringLiteral("1601-5"), 1, -4000);
    run(QStringLiteral("12"), QStringLiteral("0003"));
    // C began in July: none of the opening, nor of September's voucher shared before it came.
    EXPECT_NEAR(records().value(QStringLiteral("1601-2")), 4875.00, 0.005);

    // The summary of 0003 edited and saved again.
    resave(QStringLiteral("12"), QStringLiteral("0003"), QStringLiteral("十二月折旧"));
    expectCardsWhole(QStringLiteral("summary edited"), runs);
    run(QStringLiteral("12"), QStringLiteral("0004"));
    // 0004 deleted as the voucher list deletes it; its number is then used by a voucher typed by
    // hand, which holds none of the deleted run's records, and by the next run.
    ASSERT_TRUE(CZwCerDir::Delete(QStringLiteral("12"), QStringLiteral("0004"), db(), true));
    runs.removeAll(QStringLiteral("12|0004"));
    expectCardsWhole(QStringLiteral("deleted"), runs);
    typedByHand(QStringLiteral("12"), QStringLiteral("0004"), 300);
    expectCardsWhole(QStringLiteral("its number typed by hand"), runs);
    run(QStringLiteral("12"), QStringLiteral("0006"));

    // Backed up and restored: the same year, table by table, and the next run as before.
    const auto before = DatabaseDigest(db());
    const QString set = folders.path(QStringLiteral("2007.rwd.bak"));
    {
        PromptScript quiet;
        quiet.answer(IDYES);
        CVkMDBBak backup(&db());
        ASSERT_TRUE(backup.Backup(set));
        CVkMDBBak restore(&db());
        ASSERT_TRUE(restore.Restore(set, 2)) << quiet.messages().join(u'\n').toStdString();
    }
    EXPECT_EQ(DigestDifference(before, DatabaseDigest(db())), QString());
    expectCardsWhole(QStringLiteral("restored"), runs);
    {
        const CompactOutcome compacted =
            CompactDatabaseFile(db(), [this](JetDb& fresh) { app.CreateSystemTables(fresh); });
        ASSERT_TRUE(compacted.ok) << compacted.message.toStdString();
    }
    EXPECT_EQ(DigestDifference(before, DatabaseDigest(db())), QString());
    expectCardsWhole(QStringLiteral("compacted"), runs);
    run(QStringLiteral("12"), QStringLiteral("0005"));

    // The year's end: each card opens 2008 with what it held.
    reviewAll();
    const QMap<QString, double> held2007 = records();
    carryInto2008({0, 4, 6});
    const QMap<QString, double> opened = records();
    for (auto it = held2007.cbegin(); it != held2007.cend(); ++it)
        EXPECT_NEAR(opened.value(it.key()), it.value(), 0.005) << it.key().toStdString();
    expectCardsWhole(QStringLiteral("carried"), {});
    runs.clear();
    run(QStringLiteral("01"), QStringLiteral("0001"));
    run(QStringLiteral("02"), QStringLiteral("0002"));
}

} // namespace
