/*
 * Drives the entry-type edit dialog and the entry-type list through their controls and command
 * ids, then checks the prompts, the selection and the rows left in the Flxz table. The fixture
 * stores types and vouchers directly in the test database, so a dialog under test starts from
 * known rows. PromptScript collects the messages and hands out queued answers, so it has to exist
 * before the command that prompts. Rights come from the year file and are rewritten during some
 * tests. List rows, pasted text and stored types are tied together by the same five values: code,
 * use marks, name, debit patterns and credit patterns.
 */
#include "VoucherTestSupport.h"

#include "app/CmdTarget.h"
#include "platform/Clipboard.h"
#include "ui/VkEdit.h"
#include "voucher/VoucherSetupCommands.h"
#include "voucher/ZwFlxzDlg.h"

#include <QComboBox>

using namespace Qt::Literals::StringLiterals;

namespace {

class EntryTypeDlgTest : public VoucherTest {
public:
    void SetUp() override
    {
        // The base set-up goes first so that nothing it does to the year file can replace the
        // rights written here. With 0132 the New, Modify and Delete commands are enabled; one test
        // swaps in other values to see them go off.
        VoucherTest::SetUp();
        app.GetYearFile().m_strRights = u"0132"_s;
    }
    // The name is built from the code, so type 0001 is called 类型0001, and the messages expected
    // further down quote it in that form. An ASSERT in a void helper only leaves the helper: the
    // calling test runs on after a failed insert.
    void addType(const QString& code, const QString& debit, const QString& credit, int use0, int use1)
    {
        CZwFlxz type;
        type.KNO = code;
        type.NA = u"类型"_s + code;
        type.KNOJ = debit;
        type.KNOD = credit;
        type.Use0 = use0;
        type.Use1 = use1;
        ASSERT_TRUE(type.Insert(db()));
    }
    // The whole table is dumped, so comparing two results notices a changed field as well as an
    // added or lost row.
    QStringList types() { return DumpTable(db(), u"Flxz"_s); }
    // Stores a balanced voucher of two lines: 10 on the debit side (1) of the given subject and 10
    // on the credit side (-1) of 5101. The debit subject alone decides which type the voucher
    // meets.
    void addVoucher(const QString& tt, const QString& cer, const QString& debit)
    {
        CZwP0Array lines;
        lines << line(u"摘要"_s, debit, 1, 10) << line(u"摘要"_s, u"5101"_s, -1, 10);
        ASSERT_TRUE(save(header(tt, cer), lines));
    }
    static void choose(CZwFlxzList& list, const QStringList& codes)
    {
        // Clearing first makes the selection exactly the given codes, whatever the previous case
        // left selected.
        list.ClearSelection();
        // The number of rows found must equal the number of codes, otherwise a mistyped code would
        // let a case run on a smaller selection.
        ASSERT_EQ(list.SelectItemsByText(codes), codes.size());
    }
};

TEST_F(EntryTypeDlgTest, TheEditDialogChecksInOrderAndSavesWhatPasses)
{
    // This row serves twice: typing 7 in the last case means 0007 and collides with it, and the
    // first code proposed to a new type becomes 0008.
    addType(u"0007"_s, u"1001"_s, u"5101"_s, 1, 1);
    const QStringList before = types();
    // Each row spoils one input and keeps the others acceptable, so the message and the focused
    // control belong to one check. The numbers 1038 to 1041 are the code, name, debit and credit
    // edits; 1042 and 1043 are the two use boxes. A row added here needs valid values in the
    // remaining fields, or another check may answer first.
    const struct {
        const char* name;
        QString code, typedName, debit, credit;
        int use0, use1;
        QString message;
        int focus;
    } cases[] = {
        {"code 0", u"0"_s, u"收款"_s, u"1001"_s, u"5*"_s, 1, 1, u"代码为空或代码不合适！"_s, 1038},
        {"empty code", u""_s, u"收款"_s, u"1001"_s, u"5*"_s, 1, 1, u"代码为空或代码不合适！"_s, 1038},
        {"blank name", u"12"_s, u" \t "_s, u"1001"_s, u"5*"_s, 1, 1, u"名称不能为空！"_s, 1039},
        {"debit ends in ;", u"12"_s, u"收款"_s, u"1001;"_s, u"5*"_s, 1, 1, u"借方科目不合适！"_s, 1040},
        {"debit ;;", u"12"_s, u"收款"_s, u"1001;;1002"_s, u"5*"_s, 1, 1, u"借方科目不合适！"_s, 1040},
        {"debit begins with -", u"12"_s, u"收款"_s, u"-1001"_s, u"5*"_s, 1, 1, u"借方科目不合适！"_s, 1040},
        {"debit -0", u"12"_s, u"收款"_s, u"1001-01"_s, u"5*"_s, 1, 1, u"借方科目不合适！"_s, 1040},
        {"empty debit", u"12"_s, u"收款"_s, u""_s, u"5*"_s, 1, 1, u"借方科目不合适！"_s, 1040},
        {"no rule of its own", u"12"_s, u"收款"_s, u"1001"_s, u"5*"_s, -1, 1, u"分录使用情况不正确！"_s, 1042},
        {"credit --", u"12"_s, u"收款"_s, u"1001"_s, u"51--1"_s, 1, 1, u"贷方科目不合适！"_s, 1041},
        {"credit ;-", u"12"_s, u"收款"_s, u"1001"_s, u"5101;-1"_s, 1, 1, u"贷方科目不合适！"_s, 1041},
        {"no reversed rule", u"12"_s, u"收款"_s, u"1001"_s, u"5*"_s, 1, -1, u"分录使用情况不正确！"_s, 1043},
        {"code in use", u"7"_s, u"收款"_s, u"1001"_s, u"5*"_s, 1, 1, u"该顺序码已被使用！"_s, 1038},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromptScript prompts;
        CZwFlxzEditDlg dialog(true, QString(), db());
        dialog.Create();
        dialog.GetDlgItemAs<CVkEdit>(1038)->setText(c.code);
        dialog.GetDlgItemAs<CVkEdit>(1039)->setText(c.typedName);
        dialog.GetDlgItemAs<CVkEdit>(1040)->setText(c.debit);
        dialog.GetDlgItemAs<CVkEdit>(1041)->setText(c.credit);
        // Index -1 leaves a QComboBox without a current item, which is how the "no rule" cases
        // reach the dialog.
        dialog.GetDlgItemAs<QComboBox>(1042)->setCurrentIndex(c.use0);
        dialog.GetDlgItemAs<QComboBox>(1043)->setCurrentIndex(c.use1);
        dialog.SendCommand(IDOK);
        EXPECT_NE(dialog.GetResult(), IDOK);
        EXPECT_EQ(prompts.messages(), QStringList{c.message});
        // QWidget::focusWidget gives the child that last received setFocus even when the window is
        // not active, so the check does not depend on the test window being in front.
        EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(c.focus));
        EXPECT_EQ(types(), before);
    }
    // Code 12 is stored as 0012, blanks leave the name and the patterns.
    PromptScript quiet;
    CZwFlxzEditDlg dialog(true, QString(), db());
    dialog.Create();
    // The proposal is the highest stored code plus one: 0007 is the only row, so 0008 is offered.
    // The test then overwrites it.
    EXPECT_EQ(dialog.GetDlgItemAs<CVkEdit>(1038)->text(), u"0008"_s);
    dialog.GetDlgItemAs<CVkEdit>(1038)->setText(u"12"_s);
    dialog.GetDlgItemAs<CVkEdit>(1039)->setText(u" 现金 收入 "_s);
    dialog.GetDlgItemAs<CVkEdit>(1040)->setText(u"1001"_s);
    dialog.GetDlgItemAs<CVkEdit>(1041)->setText(u"5*;6*"_s);
    // Only the second use box is set. Use0 is expected to be 1 below without being touched, so
    // that value comes from the state in which the dialog opens.
    dialog.GetDlgItemAs<QComboBox>(1043)->setCurrentIndex(2);
    dialog.SendCommand(IDOK);
    EXPECT_EQ(dialog.GetResult(), IDOK);
    CZwFlxz saved;
    ASSERT_TRUE(saved.Load(u"0012"_s, db()));
    EXPECT_EQ(saved.NA, u"现金收入"_s);
    EXPECT_EQ(saved.KNOD, u"5*;6*"_s);
    EXPECT_EQ(saved.Use0, 1);
    EXPECT_EQ(saved.Use1, 2);
    EXPECT_EQ(quiet.messages(), QStringList());

    // Modifying to a code another type has is refused by the store.
    PromptScript prompts;
    // With false and a code the dialog edits the stored type instead of making one; index 2 in the
    // second box shows that it was filled from the row saved above.
    CZwFlxzEditDlg modify(false, u"0012"_s, db());
    modify.Create();
    EXPECT_EQ(modify.GetDlgItemAs<QComboBox>(1043)->currentIndex(), 2);
    modify.GetDlgItemAs<CVkEdit>(1038)->setText(u"0007"_s);
    modify.SendCommand(IDOK);
    EXPECT_NE(modify.GetResult(), IDOK);
    EXPECT_EQ(prompts.messages(), QStringList{u"目标顺序码已存在！"_s});
}

TEST_F(EntryTypeDlgTest, TheListShowsUseMarksAndItsCommandsFollowSelectionAndRight)
{
    addType(u"0001"_s, u"1001"_s, u"5101"_s, 0, 1);
    addType(u"0002"_s, u"1002"_s, u"5101"_s, 1, 2);
    CZwFlxzDlg dialog(db());
    dialog.Create();
    CZwFlxzList& list = *dialog.GetList();
    ASSERT_EQ(list.GetItemCount(), 2);
    // The first mark stands for Use0 and the second for Use1: 0 shows ×, 1 shows √ and 2 shows
    // nothing. Type 0001 with 0 and 1 reads ×√, while type 0002 with 1 and 2 reads as a single √.
    EXPECT_EQ(list.GetItemText(0, 1), u"×√"_s);
    EXPECT_EQ(list.GetItemText(1, 1), u"√"_s);
    // TypeOfRow has to give back the type that is stored, including the value 2 that has no mark
    // in the row. The tie compares the five fields in one step.
    for (int row : {0, 1}) {
        const CZwFlxz type = list.TypeOfRow(row);
        CZwFlxz stored;
        ASSERT_TRUE(stored.Load(type.KNO, db()));
        EXPECT_EQ(std::tie(type.Use0, type.Use1, type.NA, type.KNOJ, type.KNOD),
                  std::tie(stored.Use0, stored.Use1, stored.NA, stored.KNOJ, stored.KNOD));
    }
    // Modify and Delete need exactly one selected row, and the uniqueness check needs more than
    // one. Under 0131 the commands that change types go off, while checking vouchers and copying
    // stay on.
    const struct {
        const char* rights;
        QStringList chosen;
        QList<int> enabled;
        QList<int> disabled;
    } cases[] = {
        {"0132", {u"0001"_s}, {VkCmd::New, VkCmd::Modify, VkCmd::Delete, ID_FLXZ_CHECK_VOUCHERS},
         {ID_FLXZ_CHECK_UNIQUE, VkCmd::Cut}},
        {"0132", {u"0001"_s, u"0002"_s}, {VkCmd::New, ID_FLXZ_CHECK_VOUCHERS, ID_FLXZ_CHECK_UNIQUE},
         {VkCmd::Modify, VkCmd::Delete, VkCmd::Cut}},
        {"0131", {u"0001"_s}, {ID_FLXZ_CHECK_VOUCHERS, VkCmd::Copy}, {VkCmd::New, VkCmd::Modify, VkCmd::Delete}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights);
        // The rights change while the dialog is open, so the enabled state must be worked out when
        // it is asked for and not once at creation.
        app.GetYearFile().m_strRights = QString::fromLatin1(c.rights);
        choose(list, c.chosen);
        for (int id : c.enabled)
            EXPECT_TRUE(list.IsCommandEnabled(id)) << id;
        for (int id : c.disabled)
            EXPECT_FALSE(list.IsCommandEnabled(id)) << id;
    }
    // Deleting selects the row at the old place, or the last one.
    app.GetYearFile().m_strRights = u"0132"_s;
    choose(list, {u"0002"_s});
    list.SendCommand(VkCmd::Delete);
    EXPECT_EQ(types().size(), 1);
    // 0002 stood in row 1, the last one. After its removal there is no row 1 any more, so the
    // selection falls back to row 0.
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{0});

    // The setup command opens the dialog only with the right.
    for (const char* rights : {"0132", "0120"}) {
        app.GetYearFile().m_strRights = QString::fromLatin1(rights);
        CCmdUI ui(ID_VOUCHER_ENTRY_TYPES);
        // With a CCmdUI the call only asks for the state of the command; the later call with
        // nullptr carries it out.
        ASSERT_TRUE(app.OnCmdMsg(ID_VOUCHER_ENTRY_TYPES, &ui));
        // The script closes the modal dialog by cancelling it, since nobody is there to end it,
        // and keeps a record of what was shown. It must be in place before the command runs.
        VkModalScript modal;
        modal.cancel();
        // The command is sent even when its state is disabled, so without the right it must open
        // nothing by itself. With 0120 no dialog may appear.
        app.OnCmdMsg(ID_VOUCHER_ENTRY_TYPES, nullptr);
        const bool allowed = QByteArray(rights) == "0132";
        EXPECT_EQ(ui.m_bEnabled, allowed);
        ASSERT_EQ(modal.shown().size(), allowed ? 1u : 0u);
        if (allowed) {
            EXPECT_EQ(modal.shown().front().templateId, 966u);
        }
    }
}

TEST_F(EntryTypeDlgTest, CheckingVouchersAsksAtEachViolationAndSumsUp)
{
    // Use0 = 0 forbids a booking from 1001 to 5*, and Use1 = 2 sets no rule for the reversed
    // direction. The next type allows 1002* to 5* as long as the booking is clean.
    addType(u"0001"_s, u"1001"_s, u"5*"_s, 0, 2);
    addType(u"0002"_s, u"1002*"_s, u"5*"_s, 1, 2);
    // Vouchers 01_0001 and 02_0001 book 1001 against 5101 and break type 0001. Voucher 01_0002
    // books 1002-01, which type 0001 does not meet and type 0002 allows.
    addVoucher(u"01"_s, u"0001"_s, u"1001"_s);
    addVoucher(u"01"_s, u"0002"_s, u"1002-01"_s);
    addVoucher(u"02"_s, u"0001"_s, u"1001"_s);
    const QString q1 = u"凭证01_0001不符合：\n(0001)类型0001\n对分录的限制！\n\t继续检测吗？"_s;
    const QString q2 = u"凭证02_0001不符合：\n(0001)类型0001\n对分录的限制！\n\t继续检测吗？"_s;
    // The question comes after each violation, the last one included, and the closing verdict
    // follows only when the run was not stopped. Answering no therefore leaves one message and no
    // verdict.
    const struct {
        const char* name;
        QStringList chosen;
        QList<int> answers;
        QStringList messages;
    } cases[] = {
        {"yes to each", {u"0001"_s, u"0002"_s}, {IDYES, IDYES}, {q1, q2, u"检测完毕，结果不正确！"_s}},
        {"no stops at once", {u"0001"_s}, {IDNO}, {q1}},
        {"nothing broken", {u"0002"_s}, {}, {u"检测完毕，结果正确！"_s}},
    };
    CZwFlxzDlg dialog(db());
    dialog.Create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        choose(*dialog.GetList(), c.chosen);
        PromptScript prompts;
        // Answers are queued ahead of the command and used in the order of the questions.
        for (int answer : c.answers)
            prompts.answer(answer);
        dialog.GetList()->SendCommand(ID_FLXZ_CHECK_VOUCHERS);
        EXPECT_EQ(prompts.messages(), c.messages);
    }
}

TEST_F(EntryTypeDlgTest, UniquenessNamesTheFirstCrossingPair)
{
    addType(u"0003"_s, u"1001"_s, u"5101"_s, 1, 1);
    addType(u"0004"_s, u"1001"_s, u"5101"_s, 1, 1);
    // 0005 has the same patterns as the other two but the value 1 in neither direction, so it
    // crosses with nothing. That is why 0003 and 0005 pass together, while 0003 and 0004 do not.
    addType(u"0005"_s, u"1001"_s, u"5101"_s, 0, 0);
    const struct {
        QStringList chosen;
        QString message;
    } cases[] = {
        {{u"0003"_s, u"0004"_s, u"0005"_s}, u"(0003)类型0003\n  和\n(0004)类型0004\n存在交叉部份！"_s},
        {{u"0003"_s, u"0005"_s}, u"检测完毕，符合唯一性！"_s},
    };
    CZwFlxzDlg dialog(db());
    dialog.Create();
    for (const auto& c : cases) {
        choose(*dialog.GetList(), c.chosen);
        PromptScript prompts;
        dialog.GetList()->SendCommand(ID_FLXZ_CHECK_UNIQUE);
        EXPECT_EQ(prompts.messages(), QStringList{c.message});
    }
}

TEST_F(EntryTypeDlgTest, PastedTypesAreCheckedAndTakeTheNextCodeWhenTheirsIsUsed)
{
    addType(u"0001"_s, u"1001"_s, u"5101"_s, 0, 1);
    addType(u"0002"_s, u"1002"_s, u"5101"_s, 1, 2);
    CZwFlxzDlg dialog(db());
    dialog.Create();
    CZwFlxzList& list = *dialog.GetList();
    choose(list, {u"0001"_s});
    list.SendCommand(VkCmd::Copy);
    {
        PromptScript prompts;
        // The copied code 0001 is still taken, so the pasted type gets the highest code plus one,
        // 0003, and keeps its other four values. It lands in row 2 and becomes the selection.
        list.SendCommand(VkCmd::Paste);
        EXPECT_EQ(prompts.messages(), QStringList());
    }
    CZwFlxz copy;
    ASSERT_TRUE(copy.Load(u"0003"_s, db()));
    EXPECT_EQ(std::tie(copy.NA, copy.KNOJ, copy.KNOD, copy.Use0, copy.Use1),
              std::make_tuple(u"类型0001"_s, u"1001"_s, u"5101"_s, 0, 1));
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{2});

    // A type that fails the dialog's checks is skipped with its reason; a text whose fields
    // do not come in fives is ignored.
    const QStringList before = types();
    ASSERT_TRUE(PutClipboardText(u"0009\n√√\n坏的\n1001;;\n5101\n0010\n√\n好的\n1001\n6*\n"_s, CF_ZWFLXZ));
    PromptScript prompts;
    list.SendCommand(VkCmd::Paste);
    // The first group has the debit list 1001;; and is refused with the same reason the edit
    // dialog gives. The second group is still stored: one bad type does not stop the rest of the
    // paste.
    EXPECT_EQ(prompts.messages(), QStringList{u"下列分录类型没有粘贴：\n(0009)坏的：借方科目不合适！"_s});
    CZwFlxz good;
    ASSERT_TRUE(good.Load(u"0010"_s, db()));
    // The clipboard carries the marks as the list shows them, so the single √ of 0010 is read back
    // as Use0 = 1 and Use1 = 2.
    EXPECT_EQ(std::tie(good.Use0, good.Use1), std::make_tuple(1, 2));
    EXPECT_EQ(types().size(), before.size() + 1);

    ASSERT_TRUE(PutClipboardText(u"0011\n√√\n名\n1001\n"_s, CF_ZWFLXZ));
    list.SendCommand(VkCmd::Paste);
    EXPECT_EQ(types().size(), before.size() + 1);
    // The script is still the one from the paste before, so a count of 1 means that the four-field
    // text added no message of its own.
    EXPECT_EQ(prompts.messages().size(), 1);
}

} // namespace
