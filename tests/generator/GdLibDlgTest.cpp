// The warehouse directory of the inventory file: rights, editing, deletion and pasting
// between two inventory files.
#include "generator/GdLibDlg.h"
#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "support/InventoryFixture.h"
#include "ui/ListClipboard.h"
#include "ui/VkEdit.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Base of the directory tests. Dialogs run modally, so a test queues its steps in a VkModalScript
// before DoModal and the steps run while the dialog is open. Objects captured by reference must
// therefore outlive the DoModal call.
class GdLibDlgTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        // The base goes first: opening inv needs the path of the inventory file that the base
        // fixture provides.
        InventoryFixture::SetUp();
        inv.Open(inventoryPath);
        startLog();
    }
    // Gives the whole table as code:name strings in code order, so one comparison catches a
    // missing, extra or renamed warehouse.
    QStringList warehouses(JetDb& db) { return column(db, u"Select KNo+':'+Na From GdLib Order By KNo"_s); }
    // Runs the directory on a database; the handler gets its list.
    void withList(JetDb& db, int selecting, const std::function<void(CGdLibDlg&, CGdLibList&)>& handler)
    {
        CGdLibDlg dialog(db, QString(), selecting);
        VkModalScript modal;
        // Must be queued before DoModal, which does not return until the dialog is closed.
        modal.then([&](CVkDlg&) {
            handler(dialog, *dialog.GetList());
            // A handler may already have closed the dialog by picking a row; cancel only one that
            // is still open.
            if (dialog.isVisible())
                dialog.SendCommand(IDCANCEL);
        });
        dialog.DoModal();
    }
    static QStringList selectedCodes(CGdLibList& list)
    {
        QStringList codes;
        for (int row : list.GetSelectedItems())
            codes << list.GetItemText(row, 0);
        return codes;
    }
    // The edit dialog on a warehouse: types code and name and presses 确认.
    int edit(const CGdLibRec& warehouse, bool add, const QString& code, const QString& name)
    {
        VkModalScript modal;
        modal.then([&](CVkDlg& d) {
            d.GetDlgItemAs<CVkEdit>(1001)->setText(code);
            d.GetDlgItemAs<CVkEdit>(1003)->setText(name);
            d.SendCommand(IDOK);
        });
        CGdLibEditDlg dialog(inv, warehouse, add);
        // Set before DoModal, and matching the two attributes, address and telephone, of the
        // record the change cases use.
        dialog.m_nAttributes = 2;
        return dialog.DoModal();
    }

    JetDb inv;
};

TEST_F(GdLibDlgTest, ChangingCommandsNeedTheRightPickingDoesNot)
{
    const int commands[] = {VkCmd::New, VkCmd::Open, VkCmd::Modify, VkCmd::Delete, VkCmd::Cut, VkCmd::Paste};
    for (const bool supervisor : {true, false}) {
        app.GetYearFile().m_strOperatorNo = supervisor ? u"101"_s : u"201"_s;
        // The rights string is the same in both rounds; only the operator number differs, so that
        // alone decides the expected result.
        app.GetYearFile().m_strRights = u"0702"_s;
        withList(inv, 1, [&](CGdLibDlg&, CGdLibList& list) {
            list.SelectOnly(1);
            for (int command : commands)
                EXPECT_EQ(list.IsCommandAllowed(command), supervisor) << command;
            EXPECT_TRUE(list.IsCommandAllowed(VkCmd::Copy));
        });
        // A double-click still picks the row.
        CGdLibDlg dialog(inv, u"01"_s, 1);
        VkModalScript modal;
        modal.then([&](CVkDlg&) {
            // The dialog starts on 01 and row 1 is 02, so getting 02 back proves the pick replaced
            // the initial code. OnOpen ends the dialog itself, hence no cancel here.
            dialog.GetList()->SelectOnly(1);
            dialog.GetList()->OnOpen();
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetCode(), u"02"_s);
    }
}

TEST_F(GdLibDlgTest, EditChecksAndStores)
{
    const CGdLibRec second{u"02"_s, u"二号库"_s, {u"西街2号"_s, u"5550002"_s}};
    // An empty refusal marks a case that must be stored, and only then is the after list compared.
    // A single digit is padded before it is checked: 7 is stored as 07, and 1 becomes 01 and
    // collides with the existing warehouse.
    const struct {
        const char* name;
        bool add;
        QString code, typedName;
        QString refusal;
        QStringList after;
    } cases[] = {
        {"one digit", true, u"7"_s, u"七号库"_s, {}, {u"01:一号库"_s, u"02:二号库"_s, u"07:七号库"_s}},
        {"empty", true, QString(), u"七号库"_s, u"代码的范围应在01至99之间，请重新给定代码！"_s, {}},
        {"zero", true, u"00"_s, u"七号库"_s, u"代码的范围应在01至99之间，请重新给定代码！"_s, {}},
        {"no name", true, u"07"_s, QString(), u"名称不能为空，请重新录入名称！"_s, {}},
        {"taken", true, u"1"_s, u"七号库"_s, u"该代码对应的仓库已存在，请重新给定代码！"_s, {}},
        {"recoded onto a taken code", false, u"01"_s, u"二号库"_s, u"该代码对应的仓库已存在，请重新给定代码！"_s, {}},
        {"recoded", false, u"09"_s, u"九号库"_s, {}, {u"01:一号库"_s, u"09:九号库"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database. Without this the 07 stored by the first case would still
        // be there in the last one, which expects just 01 and 09.
        inv.Execute(u"Delete From GdLib Where KNo<>'01' And KNo<>'02'"_s, dbFailOnError);
        inv.Execute(u"Update GdLib Set KNo='02',Na='二号库' Where KNo='09'"_s, dbFailOnError);
        inv.Execute(u"Update P3 Set CNo='02' Where CNo='09'"_s, dbFailOnError);
        inv.Execute(u"Update BenToZw Set CNo='02'"_s, dbFailOnError);
        // Taken after the reset, so a refused entry can be shown to have left the table untouched.
        const QStringList before = warehouses(inv);
        PromptScript prompts;
        // An addition starts from a blank record, a change from warehouse 02, whose old code the
        // dialog needs for recoding.
        const int result = edit(c.add ? CGdLibRec() : second, c.add, c.code.isNull() ? u""_s : c.code,
                                c.typedName.isNull() ? u""_s : c.typedName);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(prompts.messages().isEmpty());
            EXPECT_EQ(warehouses(inv), c.after);
        } else {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(prompts.messages(), QStringList{c.refusal});
            EXPECT_EQ(warehouses(inv), before);
        }
    }
    // The new code reached the stock lines; the log has both changes.
    EXPECT_EQ(column(inv, u"Select Count(*) From P3 Where CNO='09'"_s), QStringList{u"2"_s});
    // Seven cases ran but two notes are expected: refused entries must not be logged.
    EXPECT_EQ(logNotes(700), (QStringList{u"增加：07"_s, u"修改：02->09"_s}));
}

TEST_F(GdLibDlgTest, FewAttributesShortenTheEditDialog)
{
    // Opens the add dialog with the given number of attributes and returns its height, measured
    // while it is on screen.
    auto height = [&](int attributes) {
        CGdLibEditDlg dialog(inv, CGdLibRec(), true);
        dialog.m_nAttributes = attributes;
        dialog.m_captions.Nt = {u"地址"_s, u"电话"_s, u"库管"_s};
        int h = 0;
        // The starting values are the opposite of what three attributes should give, so a script
        // that never ran fails the checks below.
        bool thirdShown = false, fourthShown = true;
        VkModalScript modal;
        modal.then([&](CVkDlg& d) {
            h = d.height();
            thirdShown = d.GetDlgItem(1009)->isVisible();
            fourthShown = d.GetDlgItem(1011)->isVisible();
            EXPECT_EQ(d.GetDlgItemAs<QLabel>(1008)->text(), u"库管"_s);
        });
        dialog.DoModal();
        EXPECT_TRUE(thirdShown);
        EXPECT_EQ(fourthShown, attributes > 3);
        return h;
    };
    EXPECT_LT(height(3), height(8));
}

TEST_F(GdLibDlgTest, DeleteAsksAndRefusesUsedWarehouses)
{
    inv.Execute(u"Insert Into GdLib(KNo,Na) Values('03','空库')"_s, dbFailOnError);
    withList(inv, 0, [&](CGdLibDlg&, CGdLibList& list) {
        // Clears any initial selection, so that exactly rows 0 and 2, codes 01 and 03, are up for
        // deletion.
        list.ClearSelection();
        for (int row : {0, 2})
            list.SetItemSelected(row, true);
        PromptScript prompts;
        // One Yes covers the whole selection; the question is not repeated for each row.
        prompts.answer(IDYES);
        list.OnDelete();
        // The warehouse in use is refused by its code, yet the free one in the same selection is
        // still deleted.
        EXPECT_EQ(prompts.messages(),
                  (QStringList{u"真的要删除吗？"_s, u"01：该代码对应的仓库本年度内已发生业务或有余额，不能删除！"_s}));
        EXPECT_EQ(list.GetItemCount(), 2);
    });
    EXPECT_EQ(warehouses(inv), (QStringList{u"01:一号库"_s, u"02:二号库"_s}));
    EXPECT_EQ(logNotes(700), QStringList{u"删除：03"_s});  // kept without the trailing blank
}

// Adds a second inventory file that also starts with 01 and 02, so pasted codes always clash with
// existing ones and must be renumbered.
class GdLibPasteTest : public GdLibDlgTest {
protected:
    void SetUp() override
    {
        GdLibDlgTest::SetUp();
        otherPath = folder + u"/其他/2007.CHD"_s;
        // The folder has to exist before the file can be created in it.
        QDir().mkpath(folder + u"/其他"_s);
        MakeInventoryFile(otherPath);
        other.Open(otherPath);
    }
    // Copies (or cuts) rows of the other file's list to the clipboard.
    void takeFrom(JetDb& db, const QList<int>& rows, bool cut)
    {
        withList(db, 0, [&](CGdLibDlg&, CGdLibList& list) {
            list.ClearSelection();
            for (int row : rows)
                list.SetItemSelected(row, true);
            list.CopyToClipboard(cut);
        });
    }
    QStringList pasteInto(JetDb& db)
    {
        QStringList selected;
        // The copying dialog is closed by now; the rows reach this one through the clipboard
        // alone. After a paste the selection is the new rows, so the result lists the codes they
        // were given.
        withList(db, 0, [&](CGdLibDlg&, CGdLibList& list) {
            list.OnPaste();
            selected = selectedCodes(list);
        });
        return selected;
    }

    QString otherPath;
    JetDb other;
};

TEST_F(GdLibPasteTest, PastedWarehousesTakeTheNextCodes)
{
    // Makes 07 the highest code. Numbering continues from there with 08 and 09, and the gap from
    // 03 to 06 is not filled.
    inv.Execute(u"Insert Into GdLib(KNo,Na) Values('07','七号库')"_s, dbFailOnError);
    takeFrom(other, {0, 1}, false);
    EXPECT_EQ(pasteInto(inv), (QStringList{u"08"_s, u"09"_s}));
    EXPECT_EQ(warehouses(inv), (QStringList{u"01:一号库"_s, u"02:二号库"_s, u"07:七号库"_s, u"08:一号库"_s, u"09:二号库"_s}));
    CGdLibRec copied;
    ASSERT_TRUE(GdLibRead(u"09"_s, copied, inv));
    // The attributes travel with the warehouse, not just its name.
    EXPECT_EQ(copied.Nt, (QStringList{u"西街2号"_s, u"5550002"_s}));
    EXPECT_EQ(logNotes(700), QStringList{u"复制：08 09"_s});

    // Into an empty list the first is 01.
    other.Execute(u"Delete From GdLib"_s, dbFailOnError);
    // Row 3 of inv is 08, the copy of 01 made above; in the emptied file it starts again at 01.
    takeFrom(inv, {3}, false);
    EXPECT_EQ(pasteInto(other), QStringList{u"01"_s});
    EXPECT_EQ(warehouses(other), QStringList{u"01:一号库"_s});
}

TEST_F(GdLibPasteTest, ACutFromAnotherFileIsACopy)
{
    takeFrom(other, {1}, true);
    EXPECT_EQ(pasteInto(inv), QStringList{u"03"_s});
    // The cut leaves the source file as it was.
    EXPECT_EQ(warehouses(other), (QStringList{u"01:一号库"_s, u"02:二号库"_s}));
    EXPECT_EQ(logNotes(700), QStringList{u"复制：03"_s});

    // Within one file a cut moves: the free warehouse goes, the one in use stays where it is.
    takeFrom(inv, {0, 2}, true);
    PromptScript prompts;
    // The cut rows are 01 and 03. The new code is taken while 03 still exists, so 03 becomes 04
    // and is then removed; 01 is refused and gets no copy either.
    EXPECT_EQ(pasteInto(inv), QStringList{u"04"_s});
    EXPECT_EQ(prompts.messages(), QStringList{u"01：该代码对应的仓库本年度内已发生业务或有余额，不能删除！"_s});
    EXPECT_EQ(warehouses(inv), (QStringList{u"01:一号库"_s, u"02:二号库"_s, u"04:二号库"_s}));
}

TEST_F(GdLibPasteTest, APastePastNinetyNineStops)
{
    // Leaves room for one more code: the first pasted row gets 99 and the second has nowhere to
    // go.
    inv.Execute(u"Insert Into GdLib(KNo,Na) Values('98','九十八号库')"_s, dbFailOnError);
    takeFrom(other, {0, 1}, false);
    PromptScript prompts;
    EXPECT_EQ(pasteInto(inv), QStringList{u"99"_s});
    // The message names the code in the source file, as the row never received a new one.
    EXPECT_EQ(prompts.messages(), QStringList{u"仓库代码已到99，下列仓库未粘贴：02"_s});
    // Val compares as numbers; as text, '100' would sort before '99' and go unnoticed.
    EXPECT_EQ(column(inv, u"Select Count(*) From GdLib Where Val(KNo)>99"_s), QStringList{u"0"_s});
}

TEST_F(GdLibPasteTest, OnlyAnInventoryFileIsPastedFrom)
{
    // Rows that claim to come from the year file are not read.
    PutClipboardText(BuildListClipboardText(false, yearPath, {u"01"_s}), 516);
    PromptScript prompts;
    EXPECT_TRUE(pasteInto(inv).isEmpty());
    // Code 01 exists in the target too, so the refusal has to come from the source path, which the
    // message quotes.
    EXPECT_EQ(prompts.messages(), QStringList{u"打开源数据库："_s + yearPath + u" 失败！"_s});
    EXPECT_EQ(warehouses(inv).size(), 2);
}

}  // namespace
