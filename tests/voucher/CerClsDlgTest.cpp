/*
 * Runs the voucher class list and its edit dialog against a test database and checks what they
 * leave in CerCls, in the voucher tables and in the log. The dialogs are modal, so the steps that
 * press their buttons are queued in a VkModalScript and run while DoModal is waiting. A
 * PromptScript collects the message boxes that appear meanwhile. Both scripts have to exist before
 * the dialog starts, and the tables are read once it has returned.
 */
#include "VoucherTestSupport.h"

#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "ui/ListClipboard.h"
#include "ui/VkEdit.h"
#include "voucher/ZwCerClsDlg.h"

#include <QFileInfo>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {


class CerClsDlgTest : public VoucherLogTest {
public:
    // The tests look here for the notes on renamed, deleted and pasted classes, and expect them
    // oldest first.
    QStringList classEntries() { return logNotes(102); }
    void addClass(const QString& code, const QString& name = QString())
    {
        // A class added without a name is called after its code, so addClass(A) gives the row that
        // classes() returns as A:A类.
        exec(u"Insert Into CerCls(CNO,NA) Values(?,?)"_s, {code, name.isEmpty() ? code + u"类"_s : name});
    }
    // Sorting by code makes the result independent of the insert order; it also means that a
    // renamed class can change its place.
    QStringList classes() { return column(u"Select CNO+':'+NA From CerCls Order By CNO"_s); }

    // Runs the edit dialog on the class, types code and name and presses 确认.
    int edit(const CZwCerCls& cls, bool add, const QString& code, const QString& name)
    {
        // The step must be queued before DoModal, which does not return until the dialog closes.
        // Capturing by reference is sound because the step runs while this function is still
        // waiting.
        VkModalScript modal;
        modal.then([&](CVkDlg& d) {
            d.GetDlgItemAs<CVkEdit>(1011)->setText(code);
            d.GetDlgItemAs<CVkEdit>(1012)->setText(name);
            d.SendCommand(1010);
        });
        CZwCerClsEditDlg dialog(db(), cls, add);
        return dialog.DoModal();
    }
};

TEST_F(CerClsDlgTest, YearWithVouchersAndNoClassClosesTheDialog)
{
    // The voucher number 0001 carries no class code, and CerCls is still empty: that is the state
    // in which the dialog has to refuse.
    ASSERT_TRUE(save(header(u"01"_s, u"0001"_s), simpleLines()));
    PromptScript prompts;
    VkModalScript modal;
    modal.ok();
    CZwCerClsDlg dialog(db());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text, u"本年度已有记账凭证，不能再设置凭证类别!"_s);
    EXPECT_EQ(prompts.shown()[0].caption, kProgramCaption);
    EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_OK | MB_ICONWARNING));
}

// Each case starts from its classes (and a voucher of the first class when asked), edits and
// expects the refusal, or the saved classes when there is none.
TEST_F(CerClsDlgTest, EditChecksInTheirOrder)
{
    // An empty refusal marks a case that must be saved. The rows are also about precedence: with
    // class A and a voucher present, adding B is answered with the message for a taken code
    // although B is free.
    const struct Case {
        const char* name;
        QStringList existing;
        bool withVoucher;
        bool add;
        QString code, typedName;
        QString refusal;
        QStringList after;
    } cases[] = {
        {"first class of two characters", {}, false, true, u"AB"_s, u"收款"_s, {}, {u"AB:收款"_s}},
        {"first class of one character", {}, false, true, u"A"_s, u"收款"_s, {}, {u"A:收款"_s}},
        {"empty code", {}, false, true, QString(), u"收款"_s, u"类别字不能为空，请重输!"_s, {}},
        {"empty name", {}, false, true, u"A"_s, QString(), u"类别名称不能为空，请重输!"_s, {}},
        {"second class of another length", {u"AB"_s}, false, true, u"C"_s, u"付款"_s, u"类别字应为2个字符，请重输!"_s,
         {u"AB:AB类"_s}},
        {"second class of the same length", {u"A"_s}, false, true, u"B"_s, u"付款"_s, {}, {u"A:A类"_s, u"B:付款"_s}},
        {"code taken", {u"A"_s}, false, true, u"A"_s, u"付款"_s, u"类别字已存在，请重输!"_s, {u"A:A类"_s}},
        {"a year with vouchers takes no class", {u"A"_s}, true, true, u"B"_s, u"付款"_s, u"类别字已存在，请重输!"_s,
         {u"A:A类"_s}},
        {"the only class may change its length", {u"A"_s}, false, false, u"CD"_s, u"转账"_s, {}, {u"CD:转账"_s}},
        {"not once it has vouchers", {u"AB"_s}, true, false, u"C"_s, u"转账"_s, u"类别字应为2个字符，请重输!"_s,
         {u"AB:AB类"_s}},
        {"nor beside other classes", {u"AB"_s, u"CD"_s}, false, false, u"E"_s, u"转账"_s, u"类别字应为2个字符，请重输!"_s,
         {u"AB:AB类"_s, u"CD:CD类"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one database, so classes or vouchers left by the case before would
        // change which check applies.
        for (const char* table : {"CerDir", "P0", "CerCls"})
            exec(u"Delete From "_s + QString::fromLatin1(table));
        for (const QString& code : c.existing)
            addClass(code);
        if (c.withVoucher) {
            // The class code is filled up to four characters with the right end of 001: A takes
            // three of them and gives A001, AB takes two and gives AB01.
            ASSERT_TRUE(save(header(u"02"_s, c.existing.first() + u"001"_s.right(4 - c.existing.first().size())),
                             simpleLines()));
        }
        CZwCerCls cls;
        // For an edit the class passed in has to match the row addClass wrote, name included. For
        // an added class it stays empty.
        if (!c.add)
            cls = {c.existing.first(), c.existing.first() + u"类"_s};
        // A new script for each case keeps the count of messages below to this case alone.
        PromptScript prompts;
        const int result = edit(cls, c.add, c.code, c.typedName);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(prompts.shown().empty());
        } else {
            EXPECT_EQ(result, IDCANCEL);
            ASSERT_EQ(prompts.shown().size(), 1u);
            EXPECT_EQ(prompts.shown()[0].text, c.refusal);
            EXPECT_EQ(prompts.shown()[0].caption, kProgramCaption);
            EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_OK | MB_ICONWARNING));
        }
        // Checked for both outcomes, because a refused edit must also leave the table as it was.
        EXPECT_EQ(classes(), c.after);
    }
}

TEST_F(CerClsDlgTest, RenamingRenumbersTheVouchersAtOnce)
{
    addClass(u"A"_s, u"收款"_s);
    addClass(u"B"_s, u"付款"_s);
    for (const char* cer : {"A001", "A002", "B001"}) {
        ASSERT_TRUE(save(header(u"03"_s, QString::fromLatin1(cer)), simpleLines()));
        addSplitLine(u"03"_s, QString::fromLatin1(cer));
    }
    // Built after the vouchers are in place and before the rename, so that the check at the end
    // compares across the rename.
    VoucherInvariants invariants(db());
    PromptScript prompts;
    VkModalScript modal;
    // The two steps are for two nested dialogs. The first runs on the class list, and its command
    // opens the edit dialog for the chosen row; the second then runs on that edit dialog. Swapping
    // them would send each step to the wrong dialog.
    modal.then([](CVkDlg& d) {
        auto* list = static_cast<CZwCerClsDlg&>(d).GetList();
        list->SelectOnly(0);
        d.SendCommand(1007);
    });
    modal.then([](CVkDlg& d) {
        // Just the code is typed. The name stays as loaded, which is why the class is expected as
        // C:收款 afterwards.
        d.GetDlgItemAs<CVkEdit>(1011)->setText(u"C"_s);
        d.SendCommand(1010);
    });
    CZwCerClsDlg dialog(db());
    dialog.DoModal();
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(classes(), (QStringList{u"B:付款"_s, u"C:收款"_s}));
    // A001 and A002 must become C001 and C002 in all three tables, while B001 of the other class
    // stays. Distinct is needed since one voucher can have several rows in a table.
    for (const char* table : {"CerDir", "P0", "PM"})
        EXPECT_EQ(column(u"Select Distinct CER From %1 Order By CER"_s.arg(QString::fromLatin1(table))),
                  (QStringList{u"B001"_s, u"C001"_s, u"C002"_s}))
            << table;
    EXPECT_EQ(classEntries(), QStringList{u"修改凭证类别：收款(C)"_s});
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

TEST_F(CerClsDlgTest, RenameRefusedWhileTheClassHasVouchersInAClosedMonth)
{
    addClass(u"A"_s, u"收款"_s);
    ASSERT_TRUE(save(header(u"01"_s, u"A001"_s), simpleLines()));
    closeMonths(1);
    // Taken after the month is closed, so that a difference found later can come from the refused
    // edit alone.
    const auto before = DumpVoucherTables(db());
    PromptScript prompts;
    EXPECT_EQ(edit({u"A"_s, u"收款"_s}, false, u"C"_s, u"收款"_s), IDCANCEL);
    EXPECT_EQ(prompts.messages(), QStringList{u"类别字“A”在已月结的月份中有记账凭证，不能修改类别字！"_s});
    EXPECT_EQ(DumpVoucherTables(db()), before);
    // The name alone may change.
    EXPECT_EQ(edit({u"A"_s, u"收款"_s}, false, u"A"_s, u"收款凭证"_s), IDOK);
    EXPECT_EQ(classes(), QStringList{u"A:收款凭证"_s});
}

TEST_F(CerClsDlgTest, DeleteKeepsClassesWithVouchersAndLogs)
{
    addClass(u"A"_s);
    addClass(u"B"_s);
    // Just B gets a voucher, so one deletion over both rows has to remove A and refuse B.
    ASSERT_TRUE(save(header(u"02"_s, u"B001"_s), simpleLines()));
    PromptScript prompts;
    VkModalScript modal;
    modal.then([](CVkDlg& d) {
        auto* list = static_cast<CZwCerClsDlg&>(d).GetList();
        list->SelectAll();
        d.SendCommand(1008);
    });
    CZwCerClsDlg dialog(db());
    dialog.DoModal();
    EXPECT_EQ(prompts.messages(), QStringList{u"类别字“B”已存在记账凭证，不能删除！"_s});
    EXPECT_EQ(classes(), QStringList{u"B:B类"_s});
    // The log keeps notes right-trimmed.
    EXPECT_EQ(classEntries(), QStringList{u"删除凭证类别：A"_s});

    // A deletion that empties the list is logged too.
    exec(u"Delete From CerDir"_s);
    // With its vouchers gone from both tables, B may be deleted, and it is the last class left.
    exec(u"Delete From P0"_s);
    VkModalScript again;
    again.then([](CVkDlg& d) {
        static_cast<CZwCerClsDlg&>(d).GetList()->SelectOnly(0);
        d.SendCommand(1008);
    });
    CZwCerClsDlg second(db());
    second.DoModal();
    EXPECT_TRUE(classes().isEmpty());
    // The log adds up over both dialogs: the note on A is from the first deletion, the one on B
    // from the second.
    EXPECT_EQ(classEntries(), (QStringList{u"删除凭证类别：A"_s, u"删除凭证类别：B"_s}));
}

TEST_F(CerClsDlgTest, PasteFromAnotherYearFile)
{
    const QString otherPath = folders.path(u"2006.rwd"_s);
    {
        // The inner scope ends the connection object before the dialog opens the same file by its
        // path.
        JetDb other;
        other.Create(otherPath);
        app.CreateSystemTables(other);
        // ZZ has two characters and the class A of this year file has one, which gives the case of
        // differing lengths its reason.
        for (const auto& [code, name] : {std::pair{u"X"_s, u"现收"_s}, {u"Y"_s, u"现付"_s}, {u"ZZ"_s, u"转账"_s}})
            other.Execute(u"Insert Into CerCls(CNO,NA) Values(?,?)"_s, {code, name}, dbFailOnError);
    }
    addClass(u"A"_s);
    const struct {
        const char* name;
        QString source;
        QStringList codes;
        QString message;
        QStringList after;
    } cases[] = {
        {"lengths differ", otherPath, {u"ZZ"_s}, u"类别字长度不相等，不能粘贴！"_s, {u"A:A类"_s}},
        {"same year file", db().GetName(), {u"A"_s}, u"不能就地粘贴！"_s, {u"A:A类"_s}},
        {"not a year file", folders.path(u"notes.txt"_s), {u"X"_s},
         u"打开源数据库："_s + folders.path(u"notes.txt"_s) + u" 失败！"_s, {u"A:A类"_s}},
        {"two classes", otherPath, {u"X"_s, u"Y"_s}, QString(), {u"A:A类"_s, u"X:现收"_s, u"Y:现付"_s}},
    };
    // The cases run on one database without a reset. The three refused ones leave A alone, so the
    // successful paste has to stay last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clipboard text is built from the source path and the codes alone; the names expected
        // later, such as 现收, must be read from the source file.
        ASSERT_TRUE(PutClipboardText(BuildListClipboardText(false, c.source, c.codes), 522));
        PromptScript prompts;
        VkModalScript modal;
        QString selected;
        modal.then([&selected](CVkDlg& d) {
            auto* list = static_cast<CZwCerClsDlg&>(d).GetList();
            list->SendCommand(VkCmd::Paste);
            const QList<int> rows = list->GetSelectedItems();
            // The text is kept just when exactly one row is selected, so the later comparison with
            // Y proves both the single selection and that it is the last class pasted.
            selected = rows.size() == 1 ? list->GetItemText(rows.first(), 0) : QString();
        });
        CZwCerClsDlg dialog(db());
        dialog.DoModal();
        EXPECT_EQ(prompts.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(classes(), c.after);
        if (c.message.isEmpty()) {
            EXPECT_EQ(selected, u"Y"_s);
        }
    }
    // One note for four pastes: the refused ones must not be logged, and the two classes share one
    // entry.
    EXPECT_EQ(classEntries(), QStringList{u"从"_s + otherPath + u"粘贴凭证类别：X Y"_s});
}

} // namespace
