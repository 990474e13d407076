// The generator's setup dialogs: where the source file is (942) and which kind is in use (944).
#include "generator/PzMakerSetupDlg.h"
#include "platform/Prompt.h"
#include "support/InventoryFixture.h"
#include "support/KeyPress.h"
#include "support/OtherOperatorLock.h"
#include "ui/VkEdit.h"

#include <QApplication>
#include <QLabel>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class PzMakerSetupDlgTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        startLog();
        MakeInventoryFile(folder + u"/2008.CHD"_s, 2008);
        // A stale link back, which OK must replace, not add to.
        JetDb inv;
        inv.Open(inventoryPath);
        inv.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(0,0,'会计账套','elsewhere')"_s, dbFailOnError);
    }
    QStringList invLinks()
    {
        JetDb inv;
        inv.Open(inventoryPath);
        return column(inv, u"Select CsNa+'='+CsVal From SysCsTab Where Cs=0 And CsN=0"_s);
    }
};

TEST_F(PzMakerSetupDlgTest, TheSourceFileDialogStoresWhatOpensAndRefusesTheRest)
{
    const QString link = u"会计账套="_s + folder + u"/*.rwd"_s;
    const struct {
        const char* name;
        QString typed;
        bool accepted;
    } cases[] = {
        {"relative pattern written the Windows way", u".\\*.CHD"_s, true},
        {"full folder, wildcard title, other case", folder + u"/*.chd"_s, true},
        {"a file of another year", folder + u"/2008.CHD"_s, false},
        {"no such folder", u"/nowhere/*.CHD"_s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ledger().Execute(u"Delete From SysCsTab Where Cs=9130"_s, dbFailOnError);
        const QStringList linksBefore = invLinks();
        const qsizetype logged = logNotes(109).size();
        CPzMakerFileDlg dialog(ledger());
        dialog.Create();
        auto* label = dialog.GetDlgItemAs<QLabel>(1000);
        auto* edit = dialog.GetDlgItemAs<CVkEdit>(1001);
        ASSERT_TRUE(label && edit);
        EXPECT_EQ(label->text(), u"存货账套："_s);
        EXPECT_EQ(edit->text(), u".\\*.CHD"_s);
        edit->setText(c.typed);
        PromptScript script;
        EXPECT_EQ(dialog.ValidateInput(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(script.messages(), QStringList());
            EXPECT_EQ(column(ledger(), u"Select CsNa+'='+CsVal From SysCsTab Where Cs=9130 And CsN=0"_s),
                      QStringList{u"存货账套="_s + c.typed});
            EXPECT_EQ(invLinks(), QStringList{link});
            EXPECT_EQ(logNotes(109).size(), logged + 1);
        } else {
            EXPECT_EQ(script.messages(), QStringList{u"数据文件“"_s + c.typed + u"”描述不正确！"_s});
            EXPECT_EQ(column(ledger(), u"Select CsVal From SysCsTab Where Cs=9130"_s), QStringList());
            EXPECT_EQ(invLinks(), linksBefore);
            EXPECT_EQ(logNotes(109).size(), logged);
        }
    }
    // The stored text is what the next dialog starts from.
    ledger().Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9130,0,'存货账套','./*.CHD')"_s, dbFailOnError);
    CPzMakerFileDlg again(ledger());
    again.Create();
    EXPECT_EQ(again.GetDlgItemAs<CVkEdit>(1001)->text(), u"./*.CHD"_s);
}

TEST_F(PzMakerSetupDlgTest, TheKindDialogWritesAndLogsOnlyAChange)
{
    const struct {
        const char* name;
        int select;  // -1 none
        QStringList stored;
        int logs;
    } steps[] = {
        {"the stored kind shows and stays", 0, {u"0"_s}, 0},
        {"another kind", 6, {u"6"_s}, 1},
        {"the same again", 6, {u"6"_s}, 1},
        {"no selection removes it", -1, {}, 2},
        {"still none", -1, {}, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        CPzMakerSelectDlg dialog(ledger());
        dialog.Create();
        CPzMakerSelectList& list = *dialog.GetList();
        ASSERT_EQ(list.GetItemCount(), 9);
        EXPECT_EQ(list.GetItemText(0, 0), u"存货购进"_s);
        EXPECT_EQ(list.GetItemText(8, 0), u"收存货货款"_s);
        list.ClearSelection();
        if (s.select >= 0)
            list.SelectOnly(s.select);
        EXPECT_TRUE(dialog.ValidateInput());
        EXPECT_EQ(column(ledger(), u"Select CsVal From SysCsTab Where Cs=9131 And CsN=1"_s), s.stored);
        EXPECT_EQ(logNotes(111).size(), s.logs);
    }
    // The dialog preselects the stored kind.
    ledger().Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9131,1,'在使用凭证生成器索引','4')"_s, dbFailOnError);
    CPzMakerSelectDlg dialog(ledger());
    dialog.Create();
    EXPECT_EQ(dialog.GetList()->GetSelectedItems(), QList<int>{4});
}

// Enter in the list chooses the row drawn as current, as the dialog's OK on that row: with no
// kind stored the first row is drawn as current without being selected, and Enter used to close
// the dialog keeping "none" without a word.
TEST_F(PzMakerSetupDlgTest, EnterChoosesTheRowDrawnAsCurrent)
{
    const struct {
        const char* name;
        const char* stored;  // nullptr: none before the dialog opens
        QList<Qt::Key> keys;
        QStringList after;
        int logs;
    } cases[] = {
        {"nothing stored, Enter at once", nullptr, {Qt::Key_Return}, {u"0"_s}, 1},
        {"nothing stored, down twice then Enter", nullptr, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, {u"2"_s}, 2},
        {"the stored kind, Enter keeps it", "5", {Qt::Key_Return}, {u"5"_s}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ledger().Execute(u"Delete From SysCsTab Where Cs=9131"_s, dbFailOnError);
        if (c.stored)
            ledger().Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9131,1,'在使用凭证生成器索引','%1')"_s.arg(
                                 QString::fromLatin1(c.stored)),
                             dbFailOnError);
        CPzMakerSelectDlg dialog(ledger());
        dialog.Create();
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        CPzMakerSelectList& list = *dialog.GetList();
        list.setFocus();
        QWidget* focus = dialog.focusWidget();
        ASSERT_TRUE(focus && list.isAncestorOf(focus));
        if (!c.stored) {
            // What the person sees: the first row drawn as current, nothing selected.
            EXPECT_EQ(list.GetFocusedItem(), 0);
            EXPECT_EQ(list.GetSelectedCount(), 0);
        }
        for (Qt::Key key : c.keys)
            PressUserKey(dialog.focusWidget(), key, Qt::NoModifier,
                         key == Qt::Key_Return || key == Qt::Key_Enter ? u"\r"_s : QString());
        EXPECT_EQ(dialog.GetResult(), IDOK);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(column(ledger(), u"Select CsVal From SysCsTab Where Cs=9131 And CsN=1"_s), c.after);
        EXPECT_EQ(logNotes(111).size(), c.logs);
    }
}

// By keys alone: Tab goes from the path to 确认 and then 取消, as they stand; Enter in the path
// moves to 确认 and Enter there confirms, where before the buttons came in the order the
// compiler made them and Enter, Enter cancelled without a word.
TEST_F(PzMakerSetupDlgTest, TabAndEnterGoFromThePathToConfirmThenCancel)
{
    for (auto* dialog : std::initializer_list<CVkDlg*>{new CPzMakerFileDlg(ledger()), new CPzMakerSelectDlg(ledger())}) {
        std::unique_ptr<CVkDlg> owned(dialog);
        dialog->Create();
        QWidget* ok = dialog->GetDlgItem(IDOK);
        QWidget* cancel = dialog->GetDlgItem(IDCANCEL);
        ASSERT_TRUE(ok && cancel);
        EXPECT_EQ(ok->nextInFocusChain(), cancel) << dialog->windowTitle().toStdString();
        EXPECT_LT(ok->mapTo(dialog, QPoint()).x(), cancel->mapTo(dialog, QPoint()).x());
    }
    CPzMakerFileDlg dialog(ledger());
    dialog.Create();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* edit = dialog.GetDlgItemAs<CVkEdit>(1001);
    edit->setFocus();
    PressUserKey(edit, Qt::Key_Tab, Qt::NoModifier, u"\t"_s);
    EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(IDOK));
    edit->setFocus();
    PressUserKey(edit, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
    EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(IDOK));
    PromptScript script;
    PressUserKey(dialog.focusWidget(), Qt::Key_Return, Qt::NoModifier, u"\r"_s);
    EXPECT_EQ(dialog.GetResult(), IDOK);
}

// The two setup dialogs' 确认 while another operator holds the year file or the inventory file
// alone: "数据文件正忙，请稍后再试！" with 重试 and 取消, never the engine's text nor a file said
// to be described wrongly, and 重试 once he has let go stores the choice.
TEST_F(PzMakerSetupDlgTest, NoWindowCommandShowsTheEnginesTextForABusyFile)
{
    const BusyWaitTimings timings(150, 600000, &ledger());
    std::unique_ptr<OtherOperatorLock> held;
    const auto stored = [&](int cs) { return column(ledger(), u"Select CsVal From SysCsTab Where Cs=%1"_s.arg(cs)); };
    const struct {
        const char* name;
        const QString* file;  // the file the other operator holds
        std::function<std::unique_ptr<CVkDlg>()> open;  // the dialog, filled in
        std::function<bool()> done;
    } cases[] = {
        {"存货账套的位置, the year file held", &yearPath,
         [&] {
             auto dialog = std::make_unique<CPzMakerFileDlg>(ledger());
             dialog->Create();
             dialog->GetDlgItemAs<CVkEdit>(1001)->setText(u"./*.CHD"_s);
             return dialog;
         },
         [&] { return stored(9130) == QStringList{u"./*.CHD"_s}; }},
        {"存货账套的位置, the inventory file held", &inventoryPath,
         [&] {
             auto dialog = std::make_unique<CPzMakerFileDlg>(ledger());
             dialog->Create();
             dialog->GetDlgItemAs<CVkEdit>(1001)->setText(folder + u"/*.CHD"_s);
             return dialog;
         },
         [&] { return stored(9130) == QStringList{folder + u"/*.CHD"_s}; }},
        {"在使用的凭证生成器", &yearPath,
         [&] {
             auto dialog = std::make_unique<CPzMakerSelectDlg>(ledger());
             dialog->Create();
             dialog->GetList()->ClearSelection();
             dialog->GetList()->SelectOnly(6);
             return dialog;
         },
         [&] { return stored(9131) == QStringList{u"6"_s}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ledger().Execute(u"Delete From SysCsTab Where Cs=9130 Or Cs=9131"_s, dbFailOnError);
        std::unique_ptr<CVkDlg> dialog = c.open();
        held = std::make_unique<OtherOperatorLock>(*c.file, "EXCLUSIVE");
        ASSERT_TRUE(held->held());
        PromptScript prompts;
        prompts.answer(IDRETRY, [&] { held.reset(); });
        dialog->SendCommand(IDOK);
        EXPECT_TRUE(held == nullptr) << "重试 was never asked";
        held.reset();
        ExpectTheBusyMessageWithRetry(prompts);
        EXPECT_TRUE(c.done()) << "重试 did not store the choice: " << prompts.messages().join(u'|').toStdString();
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    }
}

} // namespace
