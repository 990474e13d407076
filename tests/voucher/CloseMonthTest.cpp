/*
 * Tests the closing of an accounting month through its dialog, through CloseAccountingMonth
 * directly, through the menu command and from two processes at once. The fixture writes vouchers
 * with plain SQL, so a test can set up gaps, unreviewed vouchers and unbalanced lines at will. The
 * state that matters is the number of the last closed month in SYSTAB, and tests compare it with
 * the messages shown and the operation log. Answers to questions must be queued before the dialog
 * runs.
 */
#include "VoucherTestSupport.h"

#include "admin/VkLogDb.h"
#include "app/CmdTarget.h"
#include "platform/Prompt.h"
#include "split/CkType.h"
#include "voucher/VoucherSetupCommands.h"
#include "voucher/ZwCloseMonthDlg.h"

#include <QFileInfo>
#include <QLabel>
#include <QMenu>

namespace {

const QString kWarning = QStringLiteral("黄牌警告：");
const QString kEmptyQuestion = QStringLiteral("    本月没有处理任何账务，建议不做月结；若要坚持\n\n"
                                              "进行月结，则月结后将永远不能在本月处理任何账务。\n\n您是否坚持现在就做月结？");
const QString kConfirm = QStringLiteral("结账后，永远不能操纵本月数据。\n\n立即结账吗？");

// The closing tests keep an operation log beside the year file.
class CloseMonthTest : public VoucherLogTest {
public:
    // Closings are logged under code 104, so an empty list means that no closing was recorded.
    QStringList closingEntries() { return logNotes(104); }
    // Reads MM itself and not a number of rows: 0 means that no month is closed, 12 that December
    // is.
    long closedMonths() { return count(QStringLiteral("Select MM From SYSTAB")); }

    // A voucher written straight into the tables (reviewed by 202 unless unreviewed), with
    // its lines as (subject, direction, amount).
    void writeVoucher(const QString& tt, const QString& cer, const QList<std::tuple<QString, int, double>>& lines,
                      bool reviewed = true)
    {
        // The review mark goes into the header and into each line, and the reviewer only into the
        // header. A voucher is built here either as reviewed by 202 with mark 4 or as unreviewed
        // with mark 0 and no reviewer.
        const QString mk = reviewed ? QStringLiteral("4") : QStringLiteral("0");
        // The voucher is dated the 10th of its month, so month "01" gives 20070110.
        const QString date = QStringLiteral("2007") + tt + QStringLiteral("10");
        exec(QStringLiteral("Insert Into CerDir(T,TT,CER,OPP,OPN,PN,LY,MK,bz) Values(?,?,?,'201',?,0,'0',?,'0')"),
             {date, tt, cer, reviewed ? QStringLiteral("202") : QString(), mk});
        // Lines are numbered from 1. Row number 0 is left to the opening rows, which one of the
        // cases below inserts by itself.
        int rn = 0;
        for (const auto& [kno, f, my] : lines)
            exec(QStringLiteral("Insert Into P0(T,TT,CER,MK,RN,MRY,KNO,OPNO,LY,bz,F,MY,NU) "
                                "Values(?,?,?,?,?,'摘要',?,'201','0','0',?,?,0)"),
                 {date, tt, cer, mk, std::int64_t(++rn), kno, std::int64_t(f), my});
    }
    void writeBalanced(const QString& tt, const QString& cer, bool reviewed = true)
    {
        writeVoucher(tt, cer, {{QStringLiteral("1001"), 1, 50.0}, {QStringLiteral("5101"), -1, 50.0}}, reviewed);
    }

    // Opens the dialog, presses OK and answers the questions; the dialog's result.
    int runClosing(std::initializer_list<int> answers, PromptScript& prompts)
    {
        // The answers are used up in the order the questions appear. The closing notice needs
        // none: a successful run shows a question and a notice but is given one answer.
        for (int a : answers)
            prompts.answer(a);
        VkModalScript modal;
        modal.then([](CVkDlg& dialog) { dialog.SendCommand(IDOK); });
        CZwCloseMonthDlg dialog(db());
        return dialog.DoModal();
    }
};

TEST_F(CloseMonthTest, OpeningShowsTheMonthOrThatDecemberIsClosed)
{
    {
        // The inner block ends this script and dialog before the second part sets up its own.
        VkModalScript modal;
        QString shown;
        modal.then([&shown](CVkDlg& dialog) { shown = dialog.GetDlgItemAs<QLabel>(1109)->text(); });
        CZwCloseMonthDlg dialog(db());
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(shown, QStringLiteral("2007 年 01 月"));
        // The box names itself.
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("结账"));
        // Cancel is the default button, so pressing Enter by habit does not close a month.
        EXPECT_EQ(dialog.GetDefID(), IDCANCEL);
    }
    // With all twelve months closed there is nothing left to offer. OK is sent all the same, to
    // show that the message appears only once and that MM stays at 12.
    closeMonths(12);
    PromptScript prompts;
    VkModalScript modal;
    modal.then([](CVkDlg& dialog) { dialog.SendCommand(IDOK); });
    CZwCloseMonthDlg dialog(db());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("本年度12月份已月结！")});
    ASSERT_EQ(modal.shown().size(), 1u);
    EXPECT_EQ(modal.shown()[0].templateId, 879u);
    EXPECT_EQ(closedMonths(), 12);
    EXPECT_TRUE(closingEntries().isEmpty());
}

// The same empty month is run twice. No leaves everything as it was, and Yes closes it.
TEST_F(CloseMonthTest, EmptyMonthClosesOnlyWhenTheOperatorInsists)
{
    VoucherInvariants invariants(db());
    {
        PromptScript prompts;
        EXPECT_EQ(runClosing({IDNO}, prompts), IDCANCEL);
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].text, kEmptyQuestion);
        EXPECT_EQ(prompts.shown()[0].caption, kWarning);
        // The second button, No, is the default, because a closed month can no longer be worked
        // on.
        EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
        EXPECT_EQ(closedMonths(), 0);
        EXPECT_TRUE(closingEntries().isEmpty());
    }
    PromptScript prompts;
    // An empty month closes with the result IDCANCEL, while a month with vouchers gives IDOK. The
    // return value alone therefore does not tell whether a month was closed; SYSTAB does.
    EXPECT_EQ(runClosing({IDYES}, prompts), IDCANCEL);
    // The question about the empty month takes the place of the usual confirmation, so the
    // operator is asked once and not twice.
    EXPECT_EQ(prompts.messages(), (QStringList{kEmptyQuestion, QStringLiteral("1月已结账")}));
    EXPECT_EQ(closedMonths(), 1);
    EXPECT_EQ(closingEntries(), QStringList{QStringLiteral("01 月份结账")});
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

// Each case fills month 01 (classes first when it has any) and expects the refusal, or the
// closing when the refusal is empty.
TEST_F(CloseMonthTest, ChecksInTheirOrder)
{
    using Lines = QList<std::tuple<QString, int, double>>;
    // `fill` receives the fixture so that the table can hold plain lambdas. An empty `refusal`
    // marks a case that must close.
    const struct Case {
        const char* name;
        QStringList classes;
        std::function<void(CloseMonthTest&)> fill;
        QString refusal;
    } cases[] = {
        {"unreviewed voucher", {},
         [](CloseMonthTest& t) {
             t.writeBalanced(QStringLiteral("01"), QStringLiteral("0001"));
             t.writeBalanced(QStringLiteral("01"), QStringLiteral("0002"), false);
         },
         QStringLiteral("本月尚有1张凭证未复核（第一张：第0002号），不能结账！")},
        {"unreviewed vouchers, the first named", {},
         [](CloseMonthTest& t) {
             // The vouchers are inserted as 0003, 0001, 0002, so the message has to name the
             // lowest unreviewed number, 0002, and not the first one inserted.
             t.writeBalanced(QStringLiteral("01"), QStringLiteral("0003"), false);
             t.writeBalanced(QStringLiteral("01"), QStringLiteral("0001"));
             t.writeBalanced(QStringLiteral("01"), QStringLiteral("0002"), false);
         },
         QStringLiteral("本月尚有2张凭证未复核（第一张：第0002号），不能结账！")},
        {"gap without classes", {},
         [](CloseMonthTest& t) {
             // 0003 is missing between 0002 and 0004.
             for (const char* cer : {"0001", "0002", "0004"})
                 t.writeBalanced(QStringLiteral("01"), QString::fromLatin1(cer));
         },
         QStringLiteral("本月凭证号不连续，不能结账!")},
        {"continuous without classes", {},
         [](CloseMonthTest& t) {
             for (const char* cer : {"0001", "0002", "0003"})
                 t.writeBalanced(QStringLiteral("01"), QString::fromLatin1(cer));
         },
         QString()},
        {"class B has a gap", {QStringLiteral("A"), QStringLiteral("B")},
         [](CloseMonthTest& t) {
             // Class A is complete, but B begins at 002. A class must start at 001, so a missing
             // first number is a gap as well.
             for (const char* cer : {"A001", "A002", "B002"})
                 t.writeBalanced(QStringLiteral("01"), QString::fromLatin1(cer));
         },
         QStringLiteral("本月“B”类凭证号不连续，不能结账!")},
        {"prefixes keep their case", {QStringLiteral("A")},
         [](CloseMonthTest& t) {
             // If case were ignored, A001, A002 and a003 would form an unbroken run and the month
             // would close. Kept apart, "a" is a class of its own that lacks 001 and 002.
             for (const char* cer : {"A001", "A002", "a003"})
                 t.writeBalanced(QStringLiteral("01"), QString::fromLatin1(cer));
         },
         QStringLiteral("本月“a”类凭证号不连续，不能结账!")},
        {"classes continuous", {QStringLiteral("A"), QStringLiteral("B")},
         [](CloseMonthTest& t) {
             // Each class counts from 001 for itself, so B001 does not have to follow A002.
             for (const char* cer : {"A001", "A002", "B001"})
                 t.writeBalanced(QStringLiteral("01"), QString::fromLatin1(cer));
         },
         QString()},
        {"off by 0.000009", {},
         [](CloseMonthTest& t) {
             // A difference of 0.000009 passes and the 0.00002 of the next case does not, so the
             // tolerance lies between the two. Exact comparison of summed doubles would refuse
             // months over rounding noise.
             t.writeVoucher(QStringLiteral("01"), QStringLiteral("0001"),
                            Lines{{QStringLiteral("1001"), 1, 100.000009}, {QStringLiteral("5101"), -1, 100.0}});
         },
         QString()},
        {"off by 0.00002", {},
         [](CloseMonthTest& t) {
             t.writeVoucher(QStringLiteral("01"), QStringLiteral("0001"),
                            Lines{{QStringLiteral("1001"), 1, 100.00002}, {QStringLiteral("5101"), -1, 100.0}});
         },
         QStringLiteral("本月账务未平衡，不能结账!")},
        {"opening rows of month 01 count", {},
         [](CloseMonthTest& t) {
             t.writeBalanced(QStringLiteral("01"), QStringLiteral("0001"));
             // The added row has no voucher number, row number 0 and a debit of 30 without a
             // credit. Month 01 then holds 80 against 50, which proves that opening rows are part
             // of the balance.
             t.exec(QStringLiteral("Insert Into P0(T,TT,CER,MK,RN,MRY,KNO,OPNO,LY,bz,F,MY,NU) "
                                   "Values('20070101','01','','4',0,'','1001','','0','0',1,30,0)"));
         },
         QStringLiteral("本月账务未平衡，不能结账!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so vouchers and classes are cleared for each of them. The
        // log is not cleared, which is why the closings can be counted after the loop.
        for (const char* table : {"CerDir", "P0", "CerCls"})
            exec(QStringLiteral("Delete From ") + QString::fromLatin1(table));
        // Opens month 01 again after a case that closed it; without this the next case would run
        // on month 02.
        closeMonths(0);
        for (const QString& cls : c.classes)
            exec(QStringLiteral("Insert Into CerCls(CNO,NA) Values(?,?)"), {cls, cls + QStringLiteral("类")});
        c.fill(*this);
        // Taken after `fill`, because the rows written there are the starting state and not
        // changes made by the closing.
        VoucherInvariants invariants(db());
        const auto before = DumpVoucherTables(db());

        PromptScript prompts;
        // A refusal comes before any question, so in those cases the queued Yes is never used.
        const int result = runClosing({IDYES}, prompts);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(result, IDOK);
            // The closing ends saying what it did.
            EXPECT_EQ(prompts.messages(), (QStringList{kConfirm, QStringLiteral("1月已结账")}));
            EXPECT_EQ(closedMonths(), 1);
        } else {
            EXPECT_EQ(result, IDCANCEL);
            ASSERT_EQ(prompts.shown().size(), 1u);
            EXPECT_EQ(prompts.shown()[0].text, c.refusal);
            EXPECT_EQ(prompts.shown()[0].caption, kProgramCaption);
            EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_OK | MB_ICONERROR));
            EXPECT_EQ(DumpVoucherTables(db()), before);
        }
        EXPECT_VOUCHER_INVARIANTS(invariants);
    }
    // Three cases expect no refusal: the two continuous ones and the one off by 0.000009. Refused
    // closings leave no log entry.
    EXPECT_EQ(closingEntries().size(), 3);
}

// The month passes the checks, so the only thing that stops it here is the answer No.
TEST_F(CloseMonthTest, ConfirmationAnsweredNoChangesNothing)
{
    writeBalanced(QStringLiteral("01"), QStringLiteral("0001"));
    PromptScript prompts;
    EXPECT_EQ(runClosing({IDNO}, prompts), IDCANCEL);
    EXPECT_EQ(prompts.messages(), QStringList{kConfirm});
    EXPECT_EQ(closedMonths(), 0);
    EXPECT_TRUE(closingEntries().isEmpty());
}

TEST_F(CloseMonthTest, ClosedMonthIsFinal)
{
    writeBalanced(QStringLiteral("01"), QStringLiteral("0001"));
    // The closing is done as 202, who is also the reviewer that writeVoucher records.
    login(QStringLiteral("202"));
    {
        PromptScript prompts;
        ASSERT_EQ(runClosing({IDYES}, prompts), IDOK);
    }
    EXPECT_EQ(closingEntries(), QStringList{QStringLiteral("01 月份结账")});
    VoucherInvariants invariants(db());
    const auto before = DumpVoucherTables(db());

    // No voucher of the month can be added, deleted, reviewed or have its review taken back.
    login(QStringLiteral("201"));
    EXPECT_FALSE(save(header(QStringLiteral("01"), QStringLiteral("0002")), simpleLines()));
    EXPECT_FALSE(CZwCerDir::Delete(QStringLiteral("01"), QStringLiteral("0001"), db(), false));
    QString message;
    // Back to the reviewer of voucher 0001, so that the closed month, and not a different
    // operator, is the reason for the refusal.
    login(QStringLiteral("202"));
    EXPECT_FALSE(CZwCerDir::CancelReview(message, QStringLiteral("01"), QStringLiteral("0001"), db()));
    EXPECT_EQ(message, QStringLiteral("凭证：01_0001\n\t已被月结，不能取消它的复核！"));
    EXPECT_EQ(DumpVoucherTables(db()), before);
    EXPECT_VOUCHER_INVARIANTS(invariants);

    // The next run offers month 02.
    VkModalScript modal;
    QString shown;
    modal.then([&shown](CVkDlg& dialog) { shown = dialog.GetDlgItemAs<QLabel>(1109)->text(); });
    CZwCloseMonthDlg dialog(db());
    dialog.DoModal();
    EXPECT_EQ(shown, QStringLiteral("2007 年 02 月"));
}

TEST_F(CloseMonthTest, MonthClosedMeanwhileIsReportedAndNotSkipped)
{
    writeBalanced(QStringLiteral("01"), QStringLiteral("0001"));
    PromptScript prompts;
    VkModalScript modal;
    // Another operator closes month 01 while this dialog shows it.
    modal.then([this](CVkDlg& dialog) {
        // Runs inside the handler, after the dialog has read month 01 as open. The dialog has to
        // compare again when OK is pressed; if it simply took the next month, it would close
        // February unseen.
        closeMonths(1);
        dialog.SendCommand(IDOK);
    });
    CZwCloseMonthDlg dialog(db());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("01月份已由其他操作员结账，本次结账未做任何改动！")});
    EXPECT_EQ(closedMonths(), 1);
    EXPECT_TRUE(closingEntries().isEmpty());

    // The same holds between the question and the update.
    QString refusal;
    // The second argument says whether the caller found the month empty. The function checks the
    // month and that finding again, since either can change while the operator is reading the
    // question.
    EXPECT_FALSE(CloseAccountingMonth(QStringLiteral("01"), false, db(), refusal));
    EXPECT_EQ(refusal, QStringLiteral("01月份已由其他操作员结账，本次结账未做任何改动！"));
    EXPECT_EQ(closedMonths(), 1);
    // An empty month that got a voucher after the question stays open.
    writeBalanced(QStringLiteral("02"), QStringLiteral("0001"), false);
    EXPECT_FALSE(CloseAccountingMonth(QStringLiteral("02"), true, db(), refusal));
    EXPECT_EQ(refusal, QStringLiteral("本月已有新的凭证，请重新结账！"));
    EXPECT_EQ(closedMonths(), 1);
}

TEST_F(CloseMonthTest, SetupCommandNeedsItsRight)
{
    CCkType* ledger = nullptr;
    for (CVkDataType* module : app.GetModules())
        if (module->GetId() == 1)
            ledger = dynamic_cast<CCkType*>(module);
    ASSERT_NE(ledger, nullptr);
    // The caller owns the returned menu, and the smart pointer releases it.
    std::unique_ptr<QMenu> menu(ledger->GetSetupMenu());
    QList<int> commands;
    for (QAction* action : menu->actions())
        commands << action->data().toInt();
    for (int id : {ID_VOUCHER_CLOSE_MONTH, ID_VOUCHER_CLASSES, ID_VOUCHER_ENTRY_TYPES})
        EXPECT_TRUE(commands.contains(id)) << id;

    // Operator 101 needs no right. For 201 only 0119 counts: the neighbouring 0118 and 0120
    // together do not enable the command.
    const struct {
        const char* op;
        const char* rights;
        bool enabled;
    } cases[] = {{"101", "", true}, {"201", "0119", true}, {"201", "0118 0120", false}};
    for (const auto& c : cases) {
        login(QString::fromLatin1(c.op));
        // Set after the login, so that these are the rights in force when the command is queried
        // and run.
        app.GetYearFile().m_strRights = QString::fromLatin1(c.rights);
        CCmdUI ui(ID_VOUCHER_CLOSE_MONTH);
        // With a CCmdUI the call only asks for the state of the command; with a null pointer, as
        // below, it runs it.
        ASSERT_TRUE(app.OnCmdMsg(ID_VOUCHER_CLOSE_MONTH, &ui));
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.op << c.rights;
        // Running it checks the right again.
        VkModalScript modal;
        // Closes the dialog at once if it opens. When the right is missing, no dialog may appear
        // even though the command is sent directly.
        modal.cancel();
        app.OnCmdMsg(ID_VOUCHER_CLOSE_MONTH, nullptr);
        EXPECT_EQ(modal.shown().size(), c.enabled ? 1u : 0u) << c.op << c.rights;
    }
}

// ---------------------------------------------------------------- two processes

// Run only by the concurrency test, in two processes at once: both found month 01 open and
// close it on the start signal; each prints whether it closed it.
TEST(CloseMonthChildProcess, DISABLED_ClosesMonth)
{
    const QString path = ChildDatabasePath();
    if (path.isEmpty())
        GTEST_SKIP() << "run by CloseMonthTest.TwoProcessesCloseTheMonthOnce";
    // Set before Open so that the new connection uses it. The process that finds the file locked
    // can then wait its turn and see the month already closed, instead of failing on the lock.
    JetDb::SetDefaultBusyTimeout(20000);
    JetDb db;
    db.Open(path);
    // Waits only after the database is open, so that opening time does not decide who comes first.
    ASSERT_TRUE(ChildReadyAndGo(path));
    QString refusal;
    const bool closed = CloseAccountingMonth(QStringLiteral("01"), false, db, refusal);
    // Losing the race is a valid outcome, so the result is printed and not asserted. The parent
    // looks for the same key, "closed".
    std::printf("closed=%d\n", closed ? 1 : 0);
    std::fflush(stdout);
}

TEST_F(CloseMonthTest, TwoProcessesCloseTheMonthOnce)
{
    writeBalanced(QStringLiteral("01"), QStringLiteral("0001"));
    const QString path = db().GetName();
    // The parent lets go of the file so that only the two children compete for it. The path is
    // read beforehand, and the file is opened again for closedMonths().
    db().Close();
    const int closed =
        RunTwoChildren(path, QStringLiteral("CloseMonthChildProcess.DISABLED_ClosesMonth"), QStringLiteral("closed"));
    db().Open(path);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(closedMonths(), 1);
}

} // namespace
