// The money-account directory of the inventory file and its edit dialog.
#include "generator/MoneyDirDlg.h"
#include "platform/Prompt.h"
#include "support/InventoryFixture.h"
#include "ui/VkEdit.h"

using namespace Qt::StringLiterals;

namespace {

// Drives the money account directory and its edit dialog as modal windows and checks the rows and
// log notes they leave. DoModal returns only when its dialog has closed, so a test queues handlers
// in a VkModalScript beforehand, and each handler receives the next dialog shown. Where the
// directory opens edit dialogs, a second script is queued inside the directory's handler.
// PromptScript answers and records the message boxes.
class MoneyDirDlgTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        inv.Open(inventoryPath);
        startLog();
    }
    // Gives each account as code:name:third text in code order, so the whole table compares as one
    // list.
    QStringList accounts() { return column(inv, u"Select KNo+':'+Na+':'+MNo From MoneyDir Order By KNo"_s); }
    // Types into the edit dialog and presses 确认.
    static VkModalScript::Handler type(const QString& code, const QString& name)
    {
        // The texts are captured by value because the handler runs later, inside DoModal.
        return [code, name](CVkDlg& d) {
            // A null text leaves the field as the dialog filled it, while an empty text that is
            // not null clears it.
            if (!code.isNull())
                d.GetDlgItemAs<CVkEdit>(1025)->setText(code);
            if (!name.isNull())
                d.GetDlgItemAs<CVkEdit>(1026)->setText(name);
            d.SendCommand(IDOK);
        };
    }
    // OK is sent once. If the dialog refuses the entry it is still open when the handler ends, and
    // the result is then IDCANCEL.
    int edit(const CVkStringTriple& account, bool add, const QString& code, const QString& name)
    {
        VkModalScript modal;
        modal.then(type(code, name));
        CMoneyDirEditDlg dialog(account, 0, 0, inv, add);
        return dialog.DoModal();
    }

    JetDb inv;
};

TEST_F(MoneyDirDlgTest, EditChecksAndStores)
{
    // Typed codes are padded to four digits before they are checked: 7 is stored as 0007, and 2
    // collides with 0002. A code of 0000 counts as empty.
    const struct {
        const char* name;
        bool add;
        QString code, typedName;
        // An empty refusal means that the entry is accepted, and only then is the list in after
        // compared.
        QString refusal;
        QStringList after;
    } cases[] = {
        {"four digits", true, u"7"_s, u"农行"_s, {}, {u"0001:现金:"_s, u"0002:工行:6222"_s, u"0007:农行:"_s}},
        {"empty code", true, QString(), u"农行"_s, u"账户代码不能为空！重输。"_s, {}},
        {"zero", true, u"0000"_s, u"农行"_s, u"账户代码不能为空！重输。"_s, {}},
        {"empty name", true, u"8"_s, QString(), u"账户名称不能为空！重输。"_s, {}},
        {"code taken", true, u"2"_s, u"农行"_s, u"账户代码“0002”已存在！重输。"_s, {}},
        {"renamed onto a taken code", false, u"1"_s, u"工行"_s, u"账户代码“0001”已存在！重输。"_s, {}},
        {"renamed, third text kept", false, u"9"_s, u"工商银行"_s, {}, {u"0001:现金:"_s, u"0009:工商银行:6222"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only MoneyDir is put back for each case. MoneySheet and the log carry over, and the
        // checks after the loop rely on that.
        inv.Execute(u"Delete From MoneyDir"_s, dbFailOnError);
        inv.Execute(u"Insert Into MoneyDir(KNo,Na,MNo) Values('0001','现金','')"_s, dbFailOnError);
        inv.Execute(u"Insert Into MoneyDir(KNo,Na,MNo) Values('0002','工行','6222')"_s, dbFailOnError);
        const QStringList before = accounts();
        PromptScript prompts;
        const CVkStringTriple second{u"0002"_s, u"工行"_s, u"6222"_s};
        // A null text in the table stands for an empty entry. It is turned into empty text here
        // because type skips null, which would leave the dialog's own text in the field.
        const int result = edit(c.add ? CVkStringTriple{} : second, c.add, c.code.isNull() ? u""_s : c.code,
                                c.typedName.isNull() ? u""_s : c.typedName);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(prompts.messages().isEmpty());
            EXPECT_EQ(accounts(), c.after);
        } else {
            EXPECT_EQ(result, IDCANCEL);  // left open by the refusal
            EXPECT_EQ(prompts.messages(), QStringList{c.refusal});
            EXPECT_EQ(accounts(), before);
        }
    }
    // The rename reached the settlement line and the log.
    EXPECT_EQ(column(inv, u"Select KNo From MoneySheet Where Yw='1'"_s), QStringList{u"0009"_s});
    // Seven cases ran but only the two stored changes are logged; refusals leave no note.
    EXPECT_EQ(logNotes(802), (QStringList{u"新增：0007"_s, u"修改：0002为0009_工商银行"_s}));
}

TEST_F(MoneyDirDlgTest, AddingProposesConsecutiveCodesAndSelectsEachRow)
{
    QStringList proposed, selected;
    VkModalScript modal;
    CMoneyDirDlg* directory = nullptr;
    auto add = [&](const QString& name) {
        return [&, name](CVkDlg& d) {
            proposed << d.GetDlgItemAs<CVkEdit>(1025)->text();
            d.GetDlgItemAs<CVkEdit>(1026)->setText(name);
            d.SendCommand(IDOK);
        };
    };
    modal.then([&](CVkDlg& d) {
        directory = static_cast<CMoneyDirDlg*>(&d);
        CMoneyDirList* list = directory->GetList();
        // Row 1 is 0002, which the first edit dialog then records in selected.
        list->SelectOnly(1);
        // Each closed edit dialog leaves its row selected for the next one to see.
        VkModalScript inner;
        // Each handler copies name, since the handlers run from OnNew after this loop has ended.
        for (const char* name : {"甲", "乙", "丙"})
            inner.then([&, name](CVkDlg& e) {
                selected << (list->GetSelectedItems().isEmpty()
                                 ? QString()
                                 : list->GetItemText(list->GetSelectedItems().first(), 0));
                add(QString::fromUtf8(name))(e);
            });
        inner.then([&](CVkDlg& e) {
            selected << list->GetItemText(list->GetSelectedItems().first(), 0);
            e.SendCommand(IDCANCEL);
        });
        // One call runs all four edit dialogs: another opens after each accepted entry, and the
        // cancelled one ends the series.
        list->OnNew();
        d.SendCommand(IDCANCEL);
    });
    CMoneyDirDlg dialog(inv, QString(), 0);
    dialog.DoModal();
    EXPECT_EQ(proposed, (QStringList{u"0003"_s, u"0004"_s, u"0005"_s}));
    EXPECT_EQ(selected, (QStringList{u"0002"_s, u"0003"_s, u"0004"_s, u"0005"_s}));
    EXPECT_EQ(accounts(), (QStringList{u"0001:现金:"_s, u"0002:工行:6222"_s, u"0003:甲:"_s, u"0004:乙:"_s,
                                      u"0005:丙:"_s}));
}

TEST_F(MoneyDirDlgTest, DeletingAsksThenRefusesUsedAccountsOneByOne)
{
    inv.Execute(u"Insert Into MoneyDir(KNo,Na,MNo) Values('0003','备用','')"_s, dbFailOnError);
    CMoneyDirDlg dialog(inv, QString(), 0);
    VkModalScript modal;
    modal.then([&](CVkDlg&) {
        CMoneyDirList* list = dialog.GetList();
        list->ClearSelection();
        list->SetItemSelected(1, true);  // 0002, settled by a receipt
        list->SetItemSelected(2, true);  // 0003, free
        {
            PromptScript no;
            no.answer(IDNO);
            // Answering no must also keep the selection, because the second OnDelete works on the
            // same two rows.
            list->OnDelete();
            EXPECT_EQ(no.messages(), QStringList{u"真的要删除吗？"_s});
        }
        PromptScript yes;
        yes.answer(IDYES);
        list->OnDelete();
        // The question is asked once for the whole selection; the refusal then names the account
        // in use.
        EXPECT_EQ(yes.messages(), (QStringList{u"真的要删除吗？"_s, u"“0002”已被引用，不能删除！"_s}));
        EXPECT_EQ(list->GetItemCount(), 2);
        // With 0003 gone, the refused 0002 is still selected at row 1.
        EXPECT_EQ(list->GetSelectedItems(), QList<int>{1});
        dialog.SendCommand(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(accounts(), (QStringList{u"0001:现金:"_s, u"0002:工行:6222"_s}));
    EXPECT_EQ(logNotes(802), QStringList{u"删除：  0003"_s});
}

TEST_F(MoneyDirDlgTest, SelectingPicksTheChosenRow)
{
    // A code that is not in the list, such as 0099, falls back to the first row just as an empty
    // one does.
    const struct {
        QString initial;
        int selectedRow;
    } cases[] = {{u"0002"_s, 1}, {u"0099"_s, 0}, {QString(), 0}};
    for (const auto& c : cases) {
        // With 1 as the last argument, OK closes the directory and GetCode gives the chosen
        // account. With 0, as in the other tests, OK edits the row instead.
        CMoneyDirDlg dialog(inv, c.initial, 1);
        int row = -1;
        VkModalScript modal;
        modal.then([&](CVkDlg& d) {
            // An empty selection gives -1, which no case expects, so it fails the comparison
            // below.
            row = dialog.GetList()->GetSelectedItems().value(0, -1);
            d.SendCommand(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(row, c.selectedRow) << c.initial.toStdString();
        EXPECT_EQ(dialog.GetCode(), c.selectedRow == 0 ? u"0001"_s : u"0002"_s);
    }
    // Maintaining mode: OK on a row modifies it and the directory stays open.
    CMoneyDirDlg maintaining(inv, u"0001"_s, 0);
    VkModalScript modal;
    modal.then([&](CVkDlg& d) {
        // The inner script has to be queued before OK is sent, since the edit dialog opens and
        // closes within that SendCommand.
        VkModalScript inner;
        inner.then(type(QString(), u"库存现金"_s));
        d.SendCommand(IDOK);
        EXPECT_EQ(inner.shown().size(), 1u);
    });
    // OK did not end the directory, so the result is IDCANCEL even though the account was changed.
    EXPECT_EQ(maintaining.DoModal(), IDCANCEL);
    EXPECT_EQ(accounts().first(), u"0001:库存现金:"_s);
}

}  // namespace
