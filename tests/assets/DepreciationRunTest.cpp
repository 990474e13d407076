#include "AssetTestSupport.h"

#include "app/CmdTarget.h"
#include "assets/AssetSetupCommands.h"
#include "assets/AstDepreciation.h"
#include "split/CkType.h"
#include "ui/VkEdit.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

#include <functional>

namespace {

const QString kMonth = QStringLiteral("03");
const QString kSummary = QStringLiteral("计提03月折旧");

class DepreciationRunTest : public AssetTest {
public:
    // Runs the dialog for March, typing 2007-03-31 and the number.
    int run(const QString& number = QStringLiteral("0001"))
    {
        CAstDepreciationDlg dialog(db(), kMonth);
        VkModalScript modal;
        modal.then([&number](CVkDlg& d) {
            d.GetDlgItemAs<CVkEdit>(1003)->setText(QStringLiteral("31"));
            d.GetDlgItemAs<CVkEdit>(1004)->setText(number);
            d.GetDlgItemAs<CVkEdit>(1005)->setText(QStringLiteral("0"));
            d.SendCommand(IDOK);
        });
        return dialog.DoModal();
    }
    // The lines of a voucher of March: "subject direction amount", debits first as stored.
    QStringList voucher(const QString& cer)
    {
        QStringList out;
        for (JetRecordset rs = db().OpenRecordset(
                 QStringLiteral("Select KNO,F,MY,MRY From P0 Where TT=? And CER=? Order By RN"), {kMonth, cer});
             !rs.isEOF(); rs.moveNext()) {
            EXPECT_EQ(rs.getText(3), kSummary);
            out << QStringLiteral("%1 %2 %3").arg(rs.getText(0)).arg(rs.getLong(1)).arg(rs.getDouble(2), 0, 'f', 2);
        }
        return out;
    }
    // Cards A (1601-1, 5 years from 2003-02, residual 4,200) and B (1601-3, 10 years from
    // 2007-10, residual 5,000) on 1602-1, which holds 19,001.85 of A's before any run.
    void twoCardsOnOneSubject()
    {
        card(QStringLiteral("1601-1"), QStringLiteral("1602-1"), QStringLiteral("5502-1"), 0, 5, 1, 4200,
             QStringLiteral("200301"))
            .Save(db());
        card(QStringLiteral("1601-3"), QStringLiteral("1602-1"), QStringLiteral("5502-2"), 0, 10, 1, 5000,
             QStringLiteral("200709"))
            .Save(db());
        ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1601-1"), 1, 23388.64);
        ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1601-3"), 1, 107265.20);
        ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1602-1"), -1, 19001.85);
    }
    // A's part of 1602-1: all but what B's runs charged to its expense subject.
    double firstCardsPart()
    {
        JetRecordset subject = db().OpenRecordset(QStringLiteral("Select Sum(-1*F*MY) From P0 Where KNO='1602-1'"));
        JetRecordset b = db().OpenRecordset(QStringLiteral("Select Sum(F*MY) From P0 Where KNO='5502-2'"));
        return subject.getDouble(0) - (b.isNull(0) ? 0.0 : b.getDouble(0));
    }
    void clearAll()
    {
        for (const char* table : {"AST", "P0", "CERDIR", "ASTDEP"})
            exec(QStringLiteral("Delete From %1").arg(QString::fromLatin1(table)));
    }
};

TEST_F(DepreciationRunTest, WritesOneReviewableVoucherFromReviewedLines)
{
    VoucherInvariants invariants(db());
    // Acquired December 2006: March is the third month. 1200 over 10 years and 600 over 5:
    // 10.00 each, both on expense 5502-1.
    card(QStringLiteral("1601-1"), QStringLiteral("1602-1"), QStringLiteral("5502-1"), 0, 10, 1).Save(db());
    card(QStringLiteral("1601-2"), QStringLiteral("1602-2"), QStringLiteral("5502-1"), 0, 5, 1).Save(db());
    ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1601-1"), 1, 1200);
    ledgerLine(QStringLiteral("02"), QStringLiteral("0001"), QStringLiteral("1601-2"), 1, 600);
    // Neither an unreviewed line nor a line after the run month counts.
    ledgerLine(QStringLiteral("03"), QStringLiteral("0002"), QStringLiteral("1601-1"), 1, 999, QStringLiteral("0"));
    ledgerLine(QStringLiteral("04"), QStringLiteral("0001"), QStringLiteral("1601-2"), 1, 6000);

    PromptScript prompts;
    EXPECT_EQ(run(), IDOK);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("凭证生成完毕！")});
    EXPECT_EQ(voucher(QStringLiteral("0001")),
              (QStringList{QStringLiteral("5502-1 1 20.00"), QStringLiteral("1602-1 -1 10.00"),
                           QStringLiteral("1602-2 -1 10.00")}));
    EXPECT_VOUCHER_INVARIANTS(invariants);

    login(QStringLiteral("202"));
    QString message;
    EXPECT_TRUE(CZwCerDir::Review(message, kMonth, QStringLiteral("0001"), db())) << message.toStdString();
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

TEST_F(DepreciationRunTest, AmountsAreRoundedAndCappedAtTheResidualValue)
{
    // 900 over 7.5 years is 10.00 a month before the cap.
    const struct Case {
        const char* name;
        double cost, residual, life, depreciated;
        QString booked;  // empty: nothing booked
        QString named;   // the card named before the refusal, when it had an amount
    } cases[] = {
        {"room for half a month", 1000, 100, 7.5, 895, QStringLiteral("5.00"), {}},
        {"fully depreciated", 1000, 100, 7.5, 900, QString(), QStringLiteral("1601-1（应计提10.00，已提到残值，未计提）")},
        {"rounds to nothing", 0.48, 0, 10, 0, QString(), {}},
        {"rounds up to a cent", 0.72, 0, 10, 0, QStringLiteral("0.01"), {}},
    };
    VoucherInvariants invariants(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAll();
        card(QStringLiteral("1601-1"), QStringLiteral("1602-1"), QStringLiteral("5502-1"), 0, c.life, 1, c.residual)
            .Save(db());
        ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1601-1"), 1, c.cost);
        if (c.depreciated > 0)
            ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1602-1"), -1, c.depreciated);
        PromptScript prompts;
        if (c.booked.isEmpty()) {
            EXPECT_EQ(run(), IDCANCEL);
            QStringList expected{QStringLiteral("未生成有效的会计分录行！")};
            if (!c.named.isEmpty())
                expected.prepend(QStringLiteral("下列固定资产卡片再计提将低于残值，本次只计提到残值为止：\n") + c.named);
            EXPECT_EQ(prompts.messages(), expected);
            EXPECT_EQ(count(QStringLiteral("Select Count(*) From CerDir")), 0);
        } else {
            EXPECT_EQ(run(), IDOK) << prompts.messages().join(u'\n').toStdString();
            EXPECT_EQ(voucher(QStringLiteral("0001")),
                      (QStringList{QStringLiteral("5502-1 1 ") + c.booked, QStringLiteral("1602-1 -1 ") + c.booked}));
        }
        EXPECT_VOUCHER_INVARIANTS(invariants);
    }
}

// Cards on one accumulated-depreciation subject (the usual chart) are each stopped at their own
// residual value: another card's room never covers a card. What the runs charged each card is
// kept beside the voucher; what no run kept (the subject's opening) is the cards' as their
// methods would have charged it, the oldest first, then up to each one's residual value.
TEST_F(DepreciationRunTest, CardsOnOneDepreciationSubjectStopEachAtItsOwnResidualValue)
{
    struct Run {
        QString number;
        int result;
        QStringList lines;     // of the voucher written, none when refused
        QStringList messages;  // after the question of a run again
    };
    struct Case {
        const char* name;
        QString month;
        QList<CAstCard> cards;
        QList<std::pair<QString, double>> costs;
        double opening;  // credit on 1602-1
        QList<Run> runs;
        double total;  // on 1602-1 at the end
    } cases[] = {
        {"an old card beside a new one, December run twice",
         QStringLiteral("12"),
         {card(QStringLiteral("1601-1"), QStringLiteral("1602-1"), QStringLiteral("5502-1"), 0, 5, 1, 4200,
               QStringLiteral("200301")),
          card(QStringLiteral("1601-3"), QStringLiteral("1602-1"), QStringLiteral("5502-2"), 0, 5, 1, 5000,
               QStringLiteral("200712"))},
         {{QStringLiteral("1601-1"), 23388.64}, {QStringLiteral("1601-3"), 125763.48}},
         19001.85,
         {{QStringLiteral("0001"), IDOK, {QStringLiteral("5502-1 1 186.79"), QStringLiteral("1602-1 -1 186.79")},
           {QStringLiteral("下列固定资产卡片再计提将低于残值，本次只计提到残值为止：\n1601-1（应计提319.81，只计提186.79）"),
            QStringLiteral("凭证生成完毕！")}},
          {QStringLiteral("0002"), IDCANCEL, {},
           {QStringLiteral("下列固定资产卡片再计提将低于残值，本次只计提到残值为止：\n1601-1（应计提319.81，已提到残值，未计提）"),
            QStringLiteral("未生成有效的会计分录行！")}}},
         23388.64 - 4200},
        {"two cards of one age: the one the opening fills gets nothing, the other its amount",
         QStringLiteral("03"),
         {card(QStringLiteral("1601-2"), QStringLiteral("1602-1"), QStringLiteral("5502-2"), 0, 7.5, 1, 100),
          card(QStringLiteral("1601-1"), QStringLiteral("1602-1"), QStringLiteral("5502-1"), 0, 7.5, 1, 100)},
         {{QStringLiteral("1601-1"), 1000}, {QStringLiteral("1601-2"), 1000}},
         1790,
         {{QStringLiteral("0001"), IDOK, {QStringLiteral("5502-2 1 10.00"), QStringLiteral("1602-1 -1 10.00")},
           {QStringLiteral("下列固定资产卡片再计提将低于残值，本次只计提到残值为止：\n1601-1（应计提10.00，已提到残值，未计提）"),
            QStringLiteral("凭证生成完毕！")}},
          {QStringLiteral("0002"), IDCANCEL, {},
           {QStringLiteral("下列固定资产卡片再计提将低于残值，本次只计提到残值为止：\n1601-1（应计提10.00，已提到残值，未计提）\n"
                           "1601-2（应计提10.00，已提到残值，未计提）"),
            QStringLiteral("未生成有效的会计分录行！")}}},
         1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAll();
        exec(QStringLiteral("Delete From ASTDEP"));
        for (const CAstCard& each : c.cards)
            each.Save(db());
        for (const auto& [asset, cost] : c.costs)
            ledgerLine(QStringLiteral("01"), QString(), asset, 1, cost);
        ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1602-1"), -1, c.opening);
        VoucherInvariants invariants(db());
        for (const Run& r : c.runs) {
            SCOPED_TRACE(r.number.toStdString());
            PromptScript prompts;
            prompts.answer(IDYES);
            CAstDepreciationDlg dialog(db(), c.month);
            VkModalScript modal;
            modal.then([&r](CVkDlg& d) {
                d.GetDlgItemAs<CVkEdit>(1003)->setText(QStringLiteral("28"));
                d.GetDlgItemAs<CVkEdit>(1004)->setText(r.number);
                d.GetDlgItemAs<CVkEdit>(1005)->setText(QStringLiteral("0"));
                d.SendCommand(IDOK);
                if (d.isVisible())
                    d.SendCommand(IDCANCEL);
            });
            EXPECT_EQ(dialog.DoModal(), r.result);
            QStringList messages = prompts.messages();
            if (r.number != u"0001" && !messages.isEmpty())
                messages.removeFirst();  // 本月已计提过折旧…，是否再次计提？
            EXPECT_EQ(messages, r.messages);
            QStringList lines;
            for (JetRecordset rs = db().OpenRecordset(
                     QStringLiteral("Select KNO,F,MY From P0 Where TT=? And CER=? Order By RN"), {c.month, r.number});
                 !rs.isEOF(); rs.moveNext())
                lines << QStringLiteral("%1 %2 %3").arg(rs.getText(0)).arg(rs.getLong(1)).arg(rs.getDouble(2), 0, 'f', 2);
            EXPECT_EQ(lines, r.lines);
        }
        // Reviewed or not, what 1602-1 holds is no more than its cards may take.
        JetRecordset total = db().OpenRecordset(QStringLiteral("Select Sum(-1*F*MY) From P0 Where KNO='1602-1'"));
        EXPECT_NEAR(total.getDouble(0), c.total, 0.005);
        EXPECT_VOUCHER_INVARIANTS(invariants);
    }
}

// A cost added to a card between runs changes what its method charges from then on, never what
// the earlier runs charged it: those runs' records are its charges, and the other card on the
// subject keeps its own share of the opening.
//
// By hand. A (1601-1): cost 23,388.64, residual 4,200, 5 years from 2003-02: (23,388.64 − 4,200)
// / 60 = 319.81 a month, its limit 19,188.64. B (1601-3): residual 5,000, 10 years from 2007-10,
// cost 107,265.20: (107,265.20 − 5,000) / 120 = 852.21; in December 18,498.71 is added:
// (125,763.91 − 5,000) / 120 = 1,006.37. 1602-1 holds 19,001.85 before any run, all of it A's
// (56 months to September at 319.81 are 17,909.40, and B had none).
//   October: A's room 19,188.64 − 19,001.85 = 186.79 (held back from 319.81); B 852.21.
//   November: A at its residual value (19,001.85 + 186.79 = 19,188.64), nothing; B 852.21.
//   December: B 1,006.37; A still nothing. Were B's October and November reckoned at its
//   December cost (2 × 1,006.37 = 2,012.73 against the 1,704.42 charged), 308.31 of A's opening
//   would be counted as B's and A charged 308.31 below its residual value.
//   December again (是): the same.
TEST_F(DepreciationRunTest, ACostAddedBetweenRunsTakesNoCardBelowItsResidualValue)
{
    twoCardsOnOneSubject();
    const QString heldBack = QStringLiteral("下列固定资产卡片再计提将低于残值，本次只计提到残值为止：\n");
    const QString atResidual = heldBack + QStringLiteral("1601-1（应计提319.81，已提到残值，未计提）");
    const struct {
        QString month;
        QStringList lines;
        QStringList messages;  // after the question of a run again
    } runs[] = {
        {QStringLiteral("10"),
         {QStringLiteral("5502-1 1 186.79"), QStringLiteral("5502-2 1 852.21"), QStringLiteral("1602-1 -1 1039.00")},
         {heldBack + QStringLiteral("1601-1（应计提319.81，只计提186.79）"), QStringLiteral("凭证生成完毕！")}},
        {QStringLiteral("11"),
         {QStringLiteral("5502-2 1 852.21"), QStringLiteral("1602-1 -1 852.21")},
         {atResidual, QStringLiteral("凭证生成完毕！")}},
        {QStringLiteral("12"),
         {QStringLiteral("5502-2 1 1006.37"), QStringLiteral("1602-1 -1 1006.37")},
         {atResidual, QStringLiteral("凭证生成完毕！")}},
        {QStringLiteral("12"),
         {QStringLiteral("5502-2 1 1006.37"), QStringLiteral("1602-1 -1 1006.37")},
         {atResidual, QStringLiteral("凭证生成完毕！")}},
    };
    int number = 0;
    for (const auto& r : runs) {
        const QString cer = QStringLiteral("%1").arg(++number, 4, 10, QLatin1Char('0'));
        SCOPED_TRACE((r.month + u' ' + cer).toStdString());
        if (number == 3)  // the addition to B's cost, reviewed, before the December runs
            ledgerLine(QStringLiteral("12"), QStringLiteral("0099"), QStringLiteral("1601-3"), 1, 18498.71);
        EXPECT_EQ(depreciate(r.month, cer), r.messages);
        EXPECT_EQ(lines(r.month, cer), r.lines);
        // After every run A's part of 1602-1 stays within its limit.
        EXPECT_LE(firstCardsPart(), 23388.64 - 4200 + 0.005);
    }
}

// A depreciation voucher deleted and its number used again by a later run: the deleted
// voucher's records go with the new run's, so B's October charge counts once. Counted twice,
// it would leave A's opening 852.21 short and A would be charged its 319.81 below its
// residual value (by hand as above: October A 186.79, B 852.21; run again A nothing).
TEST_F(DepreciationRunTest, ADeletedRunsNumberUsedAgainCountsItsChargesOnce)
{
    twoCardsOnOneSubject();
    const QString heldBack = QStringLiteral("下列固定资产卡片再计提将低于残值，本次只计提到残值为止：\n");
    const QStringList october = {QStringLiteral("5502-1 1 186.79"), QStringLiteral("5502-2 1 852.21"),
                                 QStringLiteral("1602-1 -1 1039.00")};
    const QStringList first = {heldBack + QStringLiteral("1601-1（应计提319.81，只计提186.79）"),
                               QStringLiteral("凭证生成完毕！")};
    EXPECT_EQ(depreciate(QStringLiteral("10"), QStringLiteral("0001")), first);
    EXPECT_EQ(lines(QStringLiteral("10"), QStringLiteral("0001")), october);
    // Deleted as the voucher list deletes it: its header and lines, nothing else.
    exec(QStringLiteral("Delete From P0 Where TT='10' And CER='0001'"));
    exec(QStringLiteral("Delete From CERDIR Where TT='10' And CER='0001'"));
    EXPECT_EQ(depreciate(QStringLiteral("10"), QStringLiteral("0001")), first);
    EXPECT_EQ(lines(QStringLiteral("10"), QStringLiteral("0001")), october);
    EXPECT_EQ(depreciate(QStringLiteral("10"), QStringLiteral("0002")),
              QStringList({heldBack + QStringLiteral("1601-1（应计提319.81，已提到残值，未计提）"),
                           QStringLiteral("凭证生成完毕！")}));
    EXPECT_EQ(lines(QStringLiteral("10"), QStringLiteral("0002")),
              QStringList({QStringLiteral("5502-2 1 852.21"), QStringLiteral("1602-1 -1 852.21")}));
    EXPECT_NEAR(firstCardsPart(), 23388.64 - 4200, 0.005);
}

TEST_F(DepreciationRunTest, CardsWithoutAMeaningfulAmountAreNamedAndSkipped)
{
    card(QStringLiteral("1601-1"), QStringLiteral("1602-1"), QStringLiteral("5502-1"), 0, 10, 1).Save(db());
    card(QStringLiteral("1601-2"), QStringLiteral("1602-1"), QStringLiteral("5502-1"), 3, 1.5, 1).Save(db());
    card(QStringLiteral("1601-3"), QStringLiteral("1602-1"), QStringLiteral("5502-1"), 1, 0, 0).Save(db());
    for (const char* asset : {"1601-1", "1601-2", "1601-3"})
        ledgerLine(QStringLiteral("01"), QString(), QString::fromLatin1(asset), 1, 1200);
    VoucherInvariants invariants(db());
    PromptScript prompts;
    EXPECT_EQ(run(), IDOK);
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_TRUE(prompts.messages()[0].contains(QStringLiteral("\n1601-2\n1601-3"))) << prompts.messages()[0].toStdString();
    EXPECT_FALSE(prompts.messages()[0].contains(QStringLiteral("1601-1")));
    EXPECT_EQ(voucher(QStringLiteral("0001")),
              (QStringList{QStringLiteral("5502-1 1 10.00"), QStringLiteral("1602-1 -1 10.00")}));
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

TEST_F(DepreciationRunTest, ASecondRunOfTheMonthAsksFirst)
{
    card(QStringLiteral("1601-1"), QStringLiteral("1602-1"), QStringLiteral("5502-1"), 0, 10, 1).Save(db());
    ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1601-1"), 1, 1200);
    VoucherInvariants invariants(db());
    {
        PromptScript prompts;
        ASSERT_EQ(run(), IDOK);
    }
    // The first voucher is not reviewed, so D has not moved: only the question stops a double charge.
    const auto before = DumpVoucherTables(db());
    {
        PromptScript prompts;  // unanswered: the default button, No
        EXPECT_EQ(run(QStringLiteral("0002")), IDCANCEL);
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_TRUE(prompts.shown()[0].text.contains(QStringLiteral("0001"))) << prompts.shown()[0].text.toStdString();
        EXPECT_EQ(prompts.shown()[0].answer, IDNO);
        EXPECT_EQ(DumpVoucherTables(db()), before);
    }
    {
        PromptScript prompts;
        prompts.answer(IDYES);
        EXPECT_EQ(run(QStringLiteral("0002")), IDOK);
        EXPECT_EQ(voucher(QStringLiteral("0002")),
                  (QStringList{QStringLiteral("5502-1 1 10.00"), QStringLiteral("1602-1 -1 10.00")}));
    }
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

// A run answered 是 after an unreviewed one of the month counts that one's lines too: the
// card gets only what is left above its residual value, and the run names it; once nothing
// is left, a further run books nothing.
TEST_F(DepreciationRunTest, ARunAgainCountsUnreviewedDepreciationAndStopsAtTheResidualValue)
{
    // 900 over 7.5 years is 10.00 a month; 885 charged before leaves room for 15.00.
    card(QStringLiteral("1601-1"), QStringLiteral("1602-1"), QStringLiteral("5502-1"), 0, 7.5, 1, 100).Save(db());
    ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1601-1"), 1, 1000);
    ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1602-1"), -1, 885);
    VoucherInvariants invariants(db());
    const QString capped = QStringLiteral("下列固定资产卡片再计提将低于残值，本次只计提到残值为止：\n1601-1（应计提10.00，只计提5.00）");
    const struct {
        QString number;
        int result;
        QString booked;  // empty: nothing
        QStringList after;  // the messages after the question of a second run
    } runs[] = {
        {QStringLiteral("0001"), IDOK, QStringLiteral("10.00"), {QStringLiteral("凭证生成完毕！")}},
        {QStringLiteral("0002"), IDOK, QStringLiteral("5.00"), {capped, QStringLiteral("凭证生成完毕！")}},
        {QStringLiteral("0003"), IDCANCEL, QString(),
         {QStringLiteral("下列固定资产卡片再计提将低于残值，本次只计提到残值为止：\n1601-1（应计提10.00，已提到残值，未计提）"),
          QStringLiteral("未生成有效的会计分录行！")}},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.number.toStdString());
        PromptScript prompts;
        prompts.answer(IDYES);
        EXPECT_EQ(run(r.number), r.result);
        QStringList messages = prompts.messages();
        if (r.number != u"0001")
            messages.removeFirst();  // 本月已计提过折旧…，是否再次计提？
        EXPECT_EQ(messages, r.after);
        if (!r.booked.isEmpty()) {
            EXPECT_EQ(voucher(r.number),
                      (QStringList{QStringLiteral("5502-1 1 ") + r.booked, QStringLiteral("1602-1 -1 ") + r.booked}));
        }
    }
    // Never past the residual value: 1000 - 100.
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From P0 Where KNO='1602-1'")), 3);
    JetRecordset total = db().OpenRecordset(QStringLiteral("Select Sum(-1*F*MY) From P0 Where KNO='1602-1'"));
    EXPECT_DOUBLE_EQ(total.getDouble(0), 900.0);
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

// A run whose other operator's run, on a connection of its own, gets in between this run's
// check and its write.
class InterruptedRun : public CAstDepreciationDlg {
public:
    using CAstDepreciationDlg::CAstDepreciationDlg;
    int BuildEntries() override
    {
        const int built = CAstDepreciationDlg::BuildEntries();
        if (built && between)
            between();
        return built;
    }
    std::function<void()> between;
};

TEST_F(DepreciationRunTest, TwoRunsOfOneMonthOnTwoConnectionsChargeItOnce)
{
    card(QStringLiteral("1601-1"), QStringLiteral("1602-1"), QStringLiteral("5502-1"), 0, 10, 1).Save(db());
    ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1601-1"), 1, 1200);
    VoucherInvariants invariants(db());
    const auto fill = [](const QString& number) {
        return [number](CVkDlg& d) {
            d.GetDlgItemAs<CVkEdit>(1003)->setText(QStringLiteral("31"));
            d.GetDlgItemAs<CVkEdit>(1004)->setText(number);
            d.GetDlgItemAs<CVkEdit>(1005)->setText(QStringLiteral("0"));
            d.SendCommand(IDOK);
        };
    };
    JetDb other;
    other.Open(db().GetName());
    PromptScript prompts;
    VkModalScript modal;
    modal.then(fill(QStringLiteral("0001"))).then(fill(QStringLiteral("0002")));
    InterruptedRun dialog(db(), kMonth);
    dialog.between = [&] {
        CAstDepreciationDlg second(other, kMonth);
        EXPECT_EQ(second.DoModal(), IDOK);
    };
    // Refused, the dialog stays open and is cancelled.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("凭证生成完毕！"),
                                               QStringLiteral("本月已计提过折旧（03月凭证：0002），不能再次计提！")}));
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From CERDIR Where TT='03'")), 1);
    EXPECT_EQ(voucher(QStringLiteral("0002")),
              (QStringList{QStringLiteral("5502-1 1 10.00"), QStringLiteral("1602-1 -1 10.00")}));
    EXPECT_TRUE(voucher(QStringLiteral("0001")).isEmpty());
    other.Close();
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

TEST_F(DepreciationRunTest, AMissingDepreciationSubjectWritesNothing)
{
    ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1601-1"), 1, 1200);
    const auto before = DumpVoucherTables(db());
    // An empty code is refused too, as a subject that is not of the lowest level.
    for (const QString& mo : {QStringLiteral("1602-9"), QString()}) {
        SCOPED_TRACE(mo.toStdString());
        exec(QStringLiteral("Delete From AST"));
        card(QStringLiteral("1601-1"), mo, QStringLiteral("5502-1"), 0, 10, 1).Save(db());
        PromptScript prompts;
        EXPECT_EQ(run(), IDCANCEL);
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_TRUE(prompts.messages()[0].startsWith(QStringLiteral("会计科目(%1)").arg(mo)));
        if (!mo.isEmpty()) {
            EXPECT_EQ(prompts.messages()[0], QStringLiteral("会计科目(1602-9)不存在！"));
        }
        EXPECT_EQ(DumpVoucherTables(db()), before);
    }
}

TEST_F(DepreciationRunTest, SetupCommandNeedsItsRight)
{
    CCkType* ledger = nullptr;
    for (CVkDataType* module : app.GetModules())
        if (module->GetId() == 1)
            ledger = dynamic_cast<CCkType*>(module);
    ASSERT_NE(ledger, nullptr);
    std::unique_ptr<QMenu> menu(ledger->GetSetupMenu());
    QStringList captions;
    for (QAction* action : menu->actions())
        if (action->data().toInt() == ID_ASSET_DEPRECIATION)
            captions << action->text();
    EXPECT_EQ(captions, QStringList{QStringLiteral("计提固定资产折旧...")});

    const struct {
        const char* op;
        const char* rights;
        bool enabled;
    } cases[] = {{"101", "", true}, {"201", "0131", true}, {"201", "0130 0129", false}};
    for (const auto& c : cases) {
        login(QString::fromLatin1(c.op));
        app.GetYearFile().m_strRights = QString::fromLatin1(c.rights);
        CCmdUI ui(ID_ASSET_DEPRECIATION);
        ASSERT_TRUE(app.OnCmdMsg(ID_ASSET_DEPRECIATION, &ui));
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.op << c.rights;
        VkModalScript modal;
        QString introduction;
        modal.then([&introduction](CVkDlg& d) {
            introduction = d.GetDlgItemAs<QPlainTextEdit>(1007)->toPlainText();
            d.SendCommand(IDCANCEL);
        });
        app.OnCmdMsg(ID_ASSET_DEPRECIATION, nullptr);
        EXPECT_EQ(modal.shown().size(), c.enabled ? 1u : 0u) << c.op << c.rights;
        if (c.enabled) {
            EXPECT_TRUE(introduction.startsWith(QStringLiteral("　　此处提供生成固定资产折旧凭证")) &&
                        introduction.endsWith(QStringLiteral("应当确保固定资产卡片内容准确无误。")));
        }
    }
}

} // namespace
