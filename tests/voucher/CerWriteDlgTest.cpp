/*
 * Drives the voucher-writing dialog through scripted modal sessions and checks the rows it leaves
 * in CerDir and P0. A subclass stands in for a computation by handing over fixed entry lines; the
 * handler registered with the modal script then fills the fields by control id and sends IDOK
 * while DoModal is still running. So the script has to be set up before DoModal is called. A
 * refusal keeps the dialog open, and when the handler ends with the dialog open, DoModal gives
 * IDCANCEL. Tests of refusals therefore compare dumps of the voucher tables taken before and
 * after.
 */
#include "VoucherTestSupport.h"

#include "ui/VkEdit.h"
#include "voucher/ZwCerWriteDlg.h"

#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {

// A computation that supplies fixed lines, as the depreciation run does.
class LinesWriteDlg : public CZwCerWriteDlg {
public:
    using CZwCerWriteDlg::CZwCerWriteDlg;
    // Returning 1 lets the dialog go on to its checks even when the array is empty; an empty array
    // is then refused with a message, as the "no lines" case shows.
    int BuildEntries() override
    {
        m_entries = lines;
        return 1;
    }
    // Counts the calls, so a test can tell a completed write (1) from a refusal (0).
    void AfterWrite() override { ++afterWrites; }

    CZwP0Array lines;
    int afterWrites = 0;
};

class CerWriteDlgTest : public VoucherTest {
public:
    // The defaults make an acceptable entry dated 15 March 2007, so a case changes just the field
    // it is about. Number 0001 is free only while the test has saved no voucher under it in March.
    struct Typed {
        QString year = QStringLiteral("2007");
        QString month = QStringLiteral("03");
        QString day = QStringLiteral("15");
        QString number = QStringLiteral("0001");
        QString attachments = QStringLiteral("2");
    };
    // Types the values, presses OK and returns the dialog's result; the messages shown go
    // to `prompts`.
    int write(CZwCerWriteDlg& dialog, const Typed& typed)
    {
        // DoModal does not return until the dialog ends, so the script must exist first. The
        // handler may hold `typed` by reference because it runs inside this call.
        VkModalScript modal;
        modal.then([&typed](CVkDlg& d) {
            d.GetDlgItemAs<CVkEdit>(1001)->setText(typed.year);
            d.GetDlgItemAs<CVkEdit>(1002)->setText(typed.month);
            d.GetDlgItemAs<CVkEdit>(1003)->setText(typed.day);
            d.GetDlgItemAs<CVkEdit>(1004)->setText(typed.number);
            d.GetDlgItemAs<CVkEdit>(1005)->setText(typed.attachments);
            d.SendCommand(IDOK);
        });
        return dialog.DoModal();
    }
    // Gives one string per P0 row of the voucher, in stored line order. Month and number are
    // matched as text, so the month must be passed as "03" and not "3".
    QStringList lines(const QString& tt, const QString& cer)
    {
        QStringList out;
        // The amount is printed with two decimals and the quantity in its shortest form, so
        // 150.004 reads "150.00" and 5.0 reads "5". The summary, operator and mark are filled in
        // by one call, so a percent sign in the summary cannot be taken for a placeholder.
        for (JetRecordset rs = db().OpenRecordset(
                 QStringLiteral("Select RN,KNO,F,MY,NU,MRY,OPNO,MK From P0 Where TT=? And CER=? Order By RN"), {tt, cer});
             !rs.isEOF(); rs.moveNext())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                       .arg(rs.getLong(0))
                       .arg(rs.getText(1))
                       .arg(rs.getLong(2))
                       .arg(rs.getDouble(3), 0, 'f', 2)
                       .arg(rs.getDouble(4))
                       .arg(rs.getText(5), rs.getText(6), rs.getText(7));
        return out;
    }
};

// With 0001 saved in March the dialog proposes 0002. Day and attachments open empty, so the
// operator has to enter both.
TEST_F(CerWriteDlgTest, OpensWithTheNextNumberOfTheMonth)
{
    ASSERT_TRUE(save(header(QStringLiteral("03"), QStringLiteral("0001")), simpleLines()));
    LinesWriteDlg dialog(db(), QStringLiteral("03"), QStringLiteral("计提折旧"));
    dialog.m_strIntroduction = QStringLiteral("本月折旧");
    VkModalScript modal;
    QStringList shown;
    // The handler only reads the fields and sends no command, so the dialog ends without writing.
    modal.then([&shown](CVkDlg& d) {
        for (int id : {1001, 1002, 1003, 1004, 1005})
            shown << d.GetDlgItemAs<CVkEdit>(id)->text();
        shown << d.GetDlgItemAs<QPlainTextEdit>(1007)->toPlainText() << d.windowTitle();
    });
    dialog.DoModal();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("2007"), QStringLiteral("03"), QString(), QStringLiteral("0002"),
                                  QString(), QStringLiteral("本月折旧"), QStringLiteral("计提折旧")}));
}

TEST_F(CerWriteDlgTest, WritesMergedOrderedLinesAsOneEnteredVoucher)
{
    VoucherInvariants invariants(db());
    LinesWriteDlg dialog(db(), QStringLiteral("03"));
    // The credits come first on purpose, to show the reordering. Debits are 120.004 + 30 = 150.004
    // against credits of 150, and this difference of 0.004 is accepted, whereas 79.99 against 80
    // is refused in the next test. The folded line keeps the summary of the first of its two
    // sources, with quantity 2 + 3 = 5.
    dialog.lines << line(QStringLiteral("折旧"), QStringLiteral("5101"), -1, 100.0)
                 << line(QStringLiteral("折旧"), QStringLiteral("1002-01"), -1, 50.0)
                 << line(QStringLiteral("折旧一"), QStringLiteral("1001"), 1, 120.004, 2.0)
                 << line(QStringLiteral("折旧二"), QStringLiteral("1001"), 1, 30.0, 3.0);
    PromptScript prompts;
    Typed typed;
    // A typed zero counts as an entry and is stored in PN; only an empty field is refused.
    typed.attachments = QStringLiteral("0");
    EXPECT_EQ(write(dialog, typed), IDOK);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("凭证生成完毕！")});
    EXPECT_EQ(dialog.afterWrites, 1);
    // The date is joined from the three fields into 20070315. Operator 201 is stored as the one
    // who entered the voucher, while OPN stays empty and MK is 0 because nobody has reviewed it.
    JetRecordset h = db().OpenRecordset(QStringLiteral("Select T,TT,CER,OPP,OPN,MK,PN From CerDir"));
    ASSERT_FALSE(h.isEOF());
    EXPECT_EQ((QStringList{h.getText(0), h.getText(1), h.getText(2), h.getText(3), h.getText(4), h.getText(5)}),
              (QStringList{u"20070315"_s, u"03"_s, u"0001"_s, u"201"_s, QString(), u"0"_s}));
    EXPECT_EQ(h.getLong(6), 0);
    // Debits first; 120 + 30 folded into one line with their quantities; credits in their order.
    EXPECT_EQ(lines(QStringLiteral("03"), QStringLiteral("0001")),
              (QStringList{QStringLiteral("1 1001 1 150.00 5 折旧一 201 0"), QStringLiteral("2 5101 -1 100.00 0 折旧 201 0"),
                           QStringLiteral("3 1002-01 -1 50.00 0 折旧 201 0")}));
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

TEST_F(CerWriteDlgTest, RefusalsWriteNothingAndKeepTheDialogOpen)
{
    ASSERT_TRUE(save(header(QStringLiteral("03"), QStringLiteral("0001")), simpleLines()));
    ASSERT_TRUE(save(header(QStringLiteral("01"), QStringLiteral("0001")), simpleLines()));
    // Month 01 is closed only after its voucher is saved, since a closed month takes no new
    // vouchers.
    closeMonths(1);
    const CZwP0Array balanced = simpleLines(80.0);
    CZwP0Array parent = balanced, unknown = balanced, unbalanced = balanced, zero = balanced;
    // 1002 has the lower subject 1002-01, so it may not carry entries itself.
    parent[0].KNO = QStringLiteral("1002");
    unknown[1].KNO = QStringLiteral("9999");
    unbalanced[1].MY = 79.99;
    // Both sides are zero, so the balance check passes and the refusal comes from having no line
    // worth writing.
    zero[0].MY = zero[1].MY = 0.0;
    auto typed = [](auto change) {
        Typed t;
        change(t);
        return t;
    };
    // The cases also pin the order of the checks. Number 0001 is already used in March, yet the
    // subject, empty and unbalanced cases that keep it report their own fault, so the lines are
    // checked before the number. In the same way the closed month is reported although 0001 exists
    // in month 01 too. The zero case types the free number 0002, so a used number cannot be what
    // stops it. `shownDay` is the day field after the refusal, padded to two digits: "5" becomes
    // "05" and an empty day "00".
    const struct Case {
        const char* name;
        Typed typed;
        CZwP0Array lines;
        QString message;
        const char* shownDay;
    } cases[] = {
        {"day 31 of April", typed([](Typed& t) { t.month = u"4"_s; t.day = u"31"_s; }), balanced,
         QStringLiteral("日期不合适！"), "31"},
        {"empty day", typed([](Typed& t) { t.day.clear(); }), balanced, QStringLiteral("日期不合适！"), "00"},
        {"month 13", typed([](Typed& t) { t.month = u"13"_s; }), balanced, QStringLiteral("月份不合适！"), "15"},
        {"year 1899", typed([](Typed& t) { t.year = u"1899"_s; }), balanced, QStringLiteral("年份不合适！"), "15"},
        {"after the year end", typed([](Typed& t) { t.year = u"2008"_s; t.month = u"1"_s; t.day = u"5"_s; }),
         balanced, QStringLiteral("时间不在本年度内！"), "05"},
        {"no attachments", typed([](Typed& t) { t.attachments.clear(); }), balanced, QStringLiteral("未录入附件数！"),
         "15"},
        {"parent subject", Typed(), parent, QStringLiteral("会计科目(1002)非最低级！"), "15"},
        {"unknown subject", Typed(), unknown, QStringLiteral("会计科目(9999)不存在！"), "15"},
        {"no lines", Typed(), CZwP0Array(), QStringLiteral("未生成有效的会计分录行！"), "15"},
        {"out of balance", Typed(), unbalanced, QStringLiteral("借贷不平衡，不能生成凭证！"), "15"},
        {"closed month", typed([](Typed& t) { t.month = u"01"_s; }), balanced,
         QStringLiteral("本月已作月结，不能再作凭证！"), "15"},
        {"number used", Typed(), balanced, QStringLiteral("该凭证号已存在，不能存盘！"), "15"},
        {"three characters", typed([](Typed& t) { t.number = u"002"_s; }), balanced,
         QStringLiteral("该凭证号已存在，不能存盘！"), "15"},
        {"all lines zero", typed([](Typed& t) { t.number = u"0002"_s; }), zero,
         QStringLiteral("没有生成有效的分录行！"), "15"},
    };
    VoucherInvariants invariants(db());
    // Taken once after the set-up; each case must leave the tables equal to this dump, so a case
    // that wrote something would also fail those after it.
    const auto before = DumpVoucherTables(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinesWriteDlg dialog(db(), QStringLiteral("03"));
        dialog.lines = c.lines;
        PromptScript prompts;
        VkModalScript modal;
        QString dayAfter;
        // Filled in here instead of through write() because the day field must be read again after
        // IDOK, while the refused dialog is still open.
        modal.then([&](CVkDlg& d) {
            d.GetDlgItemAs<CVkEdit>(1001)->setText(c.typed.year);
            d.GetDlgItemAs<CVkEdit>(1002)->setText(c.typed.month);
            d.GetDlgItemAs<CVkEdit>(1003)->setText(c.typed.day);
            d.GetDlgItemAs<CVkEdit>(1004)->setText(c.typed.number);
            d.GetDlgItemAs<CVkEdit>(1005)->setText(c.typed.attachments);
            d.SendCommand(IDOK);
            dayAfter = d.GetDlgItemAs<CVkEdit>(1003)->text();
        });
        // IDCANCEL comes from the script ending the dialog that was left open, not from the OK
        // command.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        ASSERT_EQ(modal.shown().size(), 1u);
        EXPECT_TRUE(modal.shown()[0].leftOpen);
        // The count is asserted before element 0 is read, so a missing message ends the test
        // instead of reading past the end.
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].text, c.message);
        EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
        EXPECT_EQ(dayAfter, QString::fromLatin1(c.shownDay));
        EXPECT_EQ(dialog.afterWrites, 0);
        EXPECT_EQ(DumpVoucherTables(db()), before);
    }
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

// The base class without an override produces no entries and shows no message, unlike an override
// that returns 1 with an empty array.
TEST_F(CerWriteDlgTest, BaseWritesNothingSilently)
{
    const auto before = DumpVoucherTables(db());
    CZwCerWriteDlg dialog(db(), QStringLiteral("03"));
    PromptScript prompts;
    EXPECT_EQ(write(dialog, Typed()), IDCANCEL);
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(DumpVoucherTables(db()), before);
}

// The number drawn for the month the dialog opened on follows the voucher to another month as
// that month's next one: kept, it would leave the month a gap its closing refuses. A number the
// operator typed is written as typed; the field shows the number written.
TEST_F(CerWriteDlgTest, ANumberDrawnForAnotherMonthFollowsTheMonth)
{
    ASSERT_TRUE(save(header(QStringLiteral("03"), QStringLiteral("0001")), simpleLines()));
    // 0002 is drawn for March, where 0001 exists. April has no voucher, so its next number is
    // 0001; a typed 0005 stays even though it skips 0001 to 0004.
    const struct Case {
        const char* name;
        QString month;
        QString number;  // typed over the one drawn, or empty
        QString written;
    } cases[] = {
        {"moved to April", u"04"_s, QString(), u"0001"_s},
        {"moved to April with a number typed", u"04"_s, u"0005"_s, u"0005"_s},
        {"left in March", u"03"_s, QString(), u"0002"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinesWriteDlg dialog(db(), QStringLiteral("03"));
        dialog.lines = simpleLines(40.0);
        PromptScript prompts;
        VkModalScript modal;
        QString shown;
        modal.then([&](CVkDlg& d) {
            // Confirms the number drawn at opening before the month is changed; otherwise a wrong
            // start could pass for a renumbering.
            EXPECT_EQ(d.GetDlgItemAs<CVkEdit>(1004)->text(), u"0002"_s);
            d.GetDlgItemAs<CVkEdit>(1002)->setText(c.month);
            d.GetDlgItemAs<CVkEdit>(1003)->setText(u"20"_s);
            // The field is touched only when the case has a number, because the dialog treats a
            // typed number differently from a drawn one.
            if (!c.number.isEmpty())
                d.GetDlgItemAs<CVkEdit>(1004)->setText(c.number);
            d.GetDlgItemAs<CVkEdit>(1005)->setText(u"1"_s);
            d.SendCommand(IDOK);
            shown = d.GetDlgItemAs<CVkEdit>(1004)->text();
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("凭证生成完毕！")});
        EXPECT_EQ(shown, c.written);
        EXPECT_EQ(lines(c.month, c.written).size(), 2);
    }
}

// Tab goes down the form as it reads: the date, the number and its button, the attachments,
// then 确认 and 取消.
TEST_F(CerWriteDlgTest, TabGoesDownTheFormAsItReads)
{
    LinesWriteDlg dialog(db(), QStringLiteral("03"));
    VkModalScript modal;
    QStringList reached;
    modal.then([&reached](CVkDlg& d) {
        QWidget* at = d.GetDlgItem(1001);
        for (int step = 0; step < 7; ++step) {
            at = at->nextInFocusChain();
            // The focus chain also runs through labels and hidden widgets, so those that Tab
            // cannot stop at are skipped. Control ids serve as object names, and "1" and "2" are
            // IDOK and IDCANCEL.
            while (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisible())
                at = at->nextInFocusChain();
            reached << at->objectName();
        }
    });
    dialog.DoModal();
    EXPECT_EQ(reached, (QStringList{u"1002"_s, u"1003"_s, u"1004"_s, u"1006"_s, u"1005"_s, u"1"_s, u"2"_s}));
}

TEST_F(CerWriteDlgTest, MaxNumberFollowsTheTypedClassAndMonth)
{
    // Once classes exist, a number is the class prefix and three digits instead of four digits. A
    // has no vouchers in April, so the dialog opens with A001.
    for (const char* cls : {"A", "B"})
        ASSERT_TRUE(CZwCerCls::Insert({QString::fromLatin1(cls), QStringLiteral("类")}, db()));
    for (const char* cer : {"B001", "B002"})
        ASSERT_TRUE(save(header(QStringLiteral("04"), QString::fromLatin1(cer)), simpleLines()));
    LinesWriteDlg dialog(db(), QStringLiteral("04"));
    VkModalScript modal;
    QStringList proposed;
    modal.then([&proposed](CVkDlg& d) {
        auto* number = d.GetDlgItemAs<CVkEdit>(1004);
        proposed << number->text();
        // Only the prefix is typed; button 1006 then looks for the highest number of that class in
        // the typed month. B001 and B002 give B003, and the month "4" is rewritten as "04".
        number->setText(QStringLiteral("B"));
        d.GetDlgItemAs<CVkEdit>(1002)->setText(QStringLiteral("4"));
        d.SendCommand(1006);
        proposed << number->text() << d.GetDlgItemAs<CVkEdit>(1002)->text();
    });
    dialog.DoModal();
    EXPECT_EQ(proposed, (QStringList{QStringLiteral("A001"), QStringLiteral("B003"), QStringLiteral("04")}));
}

} // namespace
