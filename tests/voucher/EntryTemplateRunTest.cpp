/*
 * Drives the dialog that turns an entry template into voucher lines and checks the lines, messages
 * and log entries that come out. The tests store template 1 through define(), then either let
 * runToEnd() press the buttons and return the lines as text, or handle the dialog themselves to
 * see the expansion or the pauses. The expected amounts follow from the March lines that the
 * shared fixture posts. The script that answers a modal dialog has to be set up before DoModal(),
 * which returns only when the dialog has ended.
 */
#include "EntryTemplateSupport.h"

#include "voucher/ZwAutCerRunDlg.h"

#include <QPushButton>
#include <QTableWidget>

namespace {

class EntryTemplateRunTest : public EntryTemplateTest {
public:
    // Template 1 with the given lines.
    void define(const QList<CZwAutCer>& lines)
    {
        // ASSERT_TRUE returns from define() alone, so a failed insert marks the test as failed but
        // the calling test still goes on to its next statement.
        ASSERT_TRUE(tmpl(QStringLiteral("1"), QStringLiteral("月末计提")).Insert(db()));
        for (const CZwAutCer& line : lines)
            ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("1"), line, db()));
    }
    // Runs template 1 dated 2007-03-31 without pause to the end and confirms: the lines made,
    // as "KNO|F|MY|NU|MRY" with MY to 2 decimals and NU to 4.
    QStringList runToEnd(const QString& number = QStringLiteral("1"), int* result = nullptr)
    {
        QStringList made;
        VkModalScript script;
        // The cast is unchecked, so the first dialog to open while the script is active has to be
        // the run dialog.
        script.then([&](CVkDlg& dialog) {
            auto& run = static_cast<CZwAutCerRunDlg&>(dialog);
            run.SendCommand(IDOK);  // start: every line at once
            // The second IDOK is sent only while the window is still up, so a run that ended on
            // the first press gets no stray command.
            if (run.isVisible())
                run.SendCommand(IDOK);  // confirm
        });
        CZwAutCerRunDlg run(number, 2007, 3, 31);
        const int ended = run.DoModal();
        if (result)
            *result = ended;
        // The lines are read from the dialog object after DoModal() has returned, so they are the
        // final result and not a state halfway through.
        for (const CZwP0& l : run.GetLinesMade())
            made << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(l.KNO)
                        .arg(l.F)
                        .arg(QString::number(l.MY, 'f', 2), QString::number(l.NU, 'f', 4), l.MRY);
        return made;
    }
};

TEST_F(EntryTemplateRunTest, PatternsExpandIntoLowestLevelSubjectsAndZeroLinesDrop)
{
    // The summary MRY is evaluated like the amount: the quoted text joined to pk(), the subject of
    // the expanded line, gives 计提6602-1. The plain 摘要2 of the second line comes out unchanged.
    CZwAutCer parent = entry(QStringLiteral("1"), QStringLiteral("6602"), QStringLiteral("fj(pk(),3)"));
    parent.MRY = QStringLiteral("\"计提\"+pk()");
    define({parent, entry(QStringLiteral("2"), QStringLiteral("66*"), QStringLiteral("1"), -1)});

    // Runs the preparing steps by hand without DoModal(), so that the expanded lines can be read
    // before any amount has been evaluated. The copies made from one template line keep its RN,
    // which is why 1 and 2 repeat in the list.
    CZwAutCerRunDlg expansion(QStringLiteral("1"), 2007, 3, 31);
    expansion.Create();
    expansion.PrepareEvaluator();
    ASSERT_TRUE(expansion.LoadLines());
    QStringList expanded;
    for (const CZwAutCer& l : expansion.GetLines())
        expanded << l.RN + u':' + l.KNO;
    // A wildcard selects the lowest-level subjects it matches; the parent 6602 is never a line.
    EXPECT_EQ(expanded, QStringList({"1:6602-1", "1:6602-2", "2:6602-1", "2:6602-2", "2:6603"}));

    int result = 0;
    EXPECT_EQ(runToEnd(QStringLiteral("1"), &result),
              QStringList({"6602-1|1|1000.00|0.0000|计提6602-1", "6602-1|-1|1.00|0.0000|摘要2",
                           "6602-2|-1|1.00|0.0000|摘要2", "6603|-1|1.00|0.0000|摘要2"}));
    EXPECT_EQ(result, IDOK);
}

TEST_F(EntryTemplateRunTest, AmountsRoundToCentsQuantitiesToFourPlacesAndTinyLinesDrop)
{
    // Half a cent goes away from zero: 12.345 gives 12.35 and -0.005 gives -0.01. A line drops
    // only if amount and quantity are both zero after rounding, so 0 with quantity 0.5 stays,
    // while 0.0004 with 0 goes. Empty formulas count as zero.
    const struct {
        const char* fml;
        const char* fmlnu;
        const char* made;  // "" when dropped
    } cases[] = {
        {"12.3456", "1.23456", "12.35|1.2346"},
        {"12.345", "", "12.35|0.0000"},
        {"-0.005", "", "-0.01|0.0000"},
        {"0", "0.5", "0.00|0.5000"},
        {"0.0004", "0", ""},
        {"0", "0.00000004", ""},
        {"", "", ""},
    };
    QList<CZwAutCer> lines;
    QStringList expected;
    int rn = 0;
    for (const auto& c : cases) {
        // Each case gets its own line number, which shows up again in the summary text 摘要n, so a
        // mismatch tells which case it came from.
        CZwAutCer l = entry(QString::number(++rn), QStringLiteral("6603"), QString::fromLatin1(c.fml));
        l.FMLNU = QString::fromLatin1(c.fmlnu);
        lines << l;
        if (*c.made)
            expected << QStringLiteral("6603|1|") + QString::fromLatin1(c.made) + QStringLiteral("|摘要") +
                            QString::number(rn);
    }
    define(lines);
    EXPECT_EQ(runToEnd(), expected);
}

TEST_F(EntryTemplateRunTest, LedgerFunctionsPassesAndRunningTotals)
{
    // The credit line waits for pass 1 and balances what pass 0 debited; the ledger's sums
    // read the fixture's March lines, the month coming from the voucher date (#y).
    CZwAutCer balance = entry(QStringLiteral("1"), QStringLiteral("1001"), QStringLiteral("1:jp()-dp()"), -1);
    // fj() reads the amount 12.3456 and Fj() the quantity 1.23456 of the same posted line; the two
    // names differ only in the case of the first letter.
    CZwAutCer cost = entry(QStringLiteral("2"), QStringLiteral("6603"), QStringLiteral("fj(\"6603\")"));
    cost.FMLNU = QStringLiteral("Fj(\"6603\",3)");
    define({balance, cost, entry(QStringLiteral("3"), QStringLiteral("6602"), QStringLiteral("fj(pk(),#y)/10"))});
    // Pass 0 makes 12.35 for 6603 and 1000.00 / 10 = 100.00 for 6602-1, while 6602-2 gives zero
    // and drops. Pass 1 then makes 12.35 + 100.00 - 0 = 112.35 for 1001, so the first template
    // line comes out last.
    EXPECT_EQ(runToEnd(), QStringList({"6603|1|12.35|1.2346|摘要2", "6602-1|1|100.00|0.0000|摘要3",
                                       "1001|-1|112.35|0.0000|摘要1"}));
}

TEST_F(EntryTemplateRunTest, PauseStopsAfterEachEvaluatedLine)
{
    // Subject 6602 expands into two children, so there are four lines to evaluate: four clicks on
    // IDOK step through them and a fifth confirms.
    define({entry(QStringLiteral("1"), QStringLiteral("1001"), QStringLiteral("1:jp()"), -1),
            entry(QStringLiteral("2"), QStringLiteral("6603"), QStringLiteral("50")),
            entry(QStringLiteral("3"), QStringLiteral("6602"), QStringLiteral("fj(pk(),3)"))});
    startLog();
    QStringList steps;
    VkModalScript script;
    script.then([&](CVkDlg& dialog) {
        auto& run = static_cast<CZwAutCerRunDlg&>(dialog);
        auto* button = run.GetDlgItemAs<QPushButton>(IDOK);
        steps << button->text();
        // Pause is switched on before the first IDOK; otherwise that press would run through every
        // line at once.
        run.SendCommand(CZwAutCerRunDlg::IDC_PAUSE);
        EXPECT_TRUE(run.IsPaused());
        for (int click = 0; click < 4; ++click) {
            run.SendCommand(IDOK);
            steps << QStringLiteral("%1 kept %2 %3")
                         .arg(run.GetDlgItemAs<QTableWidget>(CZwAutCerRunDlg::IDC_LIST)->item(2, 1)->text())
                         .arg(run.GetKeptCount())
                         .arg(button->text());
        }
        // All lines are evaluated by now, yet nothing is logged: the entry is written only after
        // the confirming press below.
        EXPECT_TRUE(logEntries().isEmpty());
        run.SendCommand(IDOK);
    });
    CZwAutCerRunDlg run(QStringLiteral("1"), 2007, 3, 31);
    EXPECT_EQ(run.DoModal(), IDOK);
    // The pass-1 line is passed over in pass 0 without stopping; the zero child stops too.
    EXPECT_EQ(steps, QStringList({"开始(&S)", "6603 kept 1 继续(&S)", "6602-1 kept 2 继续(&S)",
                                  "6602-2 kept 2 继续(&S)", "1001 kept 3 确认(&S)"}));
    ASSERT_EQ(run.GetLinesMade().size(), 3);
    // jp() in the pass-1 line adds up the debits made before it: 50 + 1000 + 0 = 1050.
    EXPECT_DOUBLE_EQ(run.GetLinesMade()[2].MY, 1050.0);
    EXPECT_EQ(run.windowTitle(), QStringLiteral("利用分录模板--(1)月末计提：自动生成凭证"));
    EXPECT_EQ(logEntries(), QStringList({"105|使用分录模板“月末计提”生成记账凭证"}));
}

TEST_F(EntryTemplateRunTest, RefusalsAndFailedLinesAreSaid)
{
    {
        PromptScript prompts;
        int result = 0;
        EXPECT_TRUE(runToEnd(QStringLiteral("5"), &result).isEmpty());
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(prompts.messages(), QStringList({"无此凭证分录模板！"}));
    }
    // Stores the template record without a line, so this run gets past the missing-template
    // refusal and meets the next one.
    define({});
    {
        PromptScript prompts;
        int result = 0;
        EXPECT_TRUE(runToEnd(QStringLiteral("1"), &result).isEmpty());
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(prompts.messages(), QStringList({"此模板未定义凭证分录行！"}));
    }
    // The lines go in directly because define() would insert template 1 again, and a number
    // already in use is refused. The store accepts the unknown subject and the broken formula;
    // both come to light only in the run.
    ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("1"), entry(QStringLiteral("1"), QStringLiteral("nosuch(1)")), db()));
    ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("1"), entry(QStringLiteral("2"), QStringLiteral("6603"), QStringLiteral("1/")), db()));
    ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("1"), entry(QStringLiteral("3"), QStringLiteral("6602-1"), QStringLiteral("5")), db()));
    PromptScript prompts;
    int result = 0;
    // A bad line does not stop the run: the third line is still made and the dialog ends with
    // IDOK.
    EXPECT_EQ(runToEnd(QStringLiteral("1"), &result), QStringList({"6602-1|1|5.00|0.0000|摘要3"}));
    EXPECT_EQ(result, IDOK);
    const QStringList said = prompts.messages();
    // Has to stop the test here on a wrong count, since said[0] and said[1] are indexed next.
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(said[0], QStringLiteral("科目“nosuch(1)”出错！"));
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("以下分录行取数出错，未生成凭证分录：\n6603："))) << said[1].toStdString();
}

} // namespace
