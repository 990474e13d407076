// The goods of the inventory file: the browser's search and commands, and the edit dialog's
// tax rate and reference cost.
#include "generator/ChSubtDlg.h"
#include "platform/Prompt.h"
#include "support/InventoryFixture.h"
#include "ui/VkEdit.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// Drives the goods browser and its edit dialog through scripted modals, then reads table CH and
// the log to see what was stored. A handler has to be queued in a VkModalScript before DoModal,
// because the test's own code does not run again until that call returns. The tests share the open
// file inv and build on goods the fixture already holds, among them groups 1 and 2 and items 1-1,
// 2-1 and 3, so a change to those rows shifts the expected lists. Prompts are caught by a
// PromptScript living in the scope being checked.
class ChSubtDlgTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        // The base runs first because the next line opens the file at its inventoryPath.
        InventoryFixture::SetUp();
        inv.Open(inventoryPath);
        startLog();
    }
    // CLAS is the level, counted from the dashes: "2-2-1" has two and gets 3. ISGOODS separates an
    // item ("1") from a class group ("0").
    void addGoods(const QString& code, const QString& name, bool item, double rate = 0)
    {
        inv.Execute(u"Insert Into CH(CLAS,BEN,TAXRATE,KNO,NA,ISGOODS) Values(?,0,?,?,?,?)"_s,
                    {std::int64_t(code.count(u'-') + 1), rate, code, name, item ? u"1"_s : u"0"_s}, dbFailOnError);
    }
    // Answers -1 for a code that is not in CH, so a missing row cannot pass for a stored rate of
    // 0.
    double rate(const QString& code)
    {
        JetRecordset rs = inv.OpenRecordset(u"Select TAXRATE From CH Where KNO=?"_s, {code});
        return rs.isEOF() ? -1 : rs.getDouble(0);
    }
    // Runs the browser at a level; the handler gets it shown.
    void browse(const QString& start, const std::function<void(CChSubtDlg&)>& handler)
    {
        CChSubtDlg dialog(inv, 2, start);
        VkModalScript modal;
        // The script hands over a plain CVkDlg, so the handler gets the typed dialog from the
        // enclosing scope instead.
        modal.then([&](CVkDlg&) { handler(dialog); });
        dialog.DoModal();
    }
    static QStringList codes(CChSubtDlg& dialog)
    {
        // Codes are taken in row order, so comparing the result checks the sorting as well as the
        // content.
        QStringList out;
        for (int row = 0; row < dialog.GetCodeList().GetItemCount(); ++row)
            out << dialog.GetCodeList().GetItemText(row, 0);
        return out;
    }
    // The edit dialog on a stored code under its parent: sets the rate (and name) and presses 确认.
    int editRate(const QString& parent, const QString& code, bool item, const QString& rateText,
                 const QString& name = QString(), QString* shownRate = nullptr)
    {
        VkModalScript modal;
        modal.then([&](CVkDlg& d) {
            // Read before anything is typed, so this is the rate as the dialog itself presented
            // it.
            if (shownRate)
                *shownRate = d.GetDlgItemAs<CVkEdit>(1094)->text();
            // A null string leaves the box untouched, which differs from an empty one that would
            // clear it; the same holds for the name below.
            if (!rateText.isNull())
                d.GetDlgItemAs<CVkEdit>(1094)->setText(rateText);
            if (!name.isNull())
                d.GetDlgItemAs<CVkEdit>(1003)->setText(name);
            d.SendCommand(IDOK);
        });
        CChSubtEditDlg dialog(inv, parent, code, false, item);
        return dialog.DoModal();
    }

    JetDb inv;
};

TEST_F(ChSubtDlgTest, SearchFindsLiteralNamesOfItemsOnly)
{
    // The names carry characters that mean something in SQL or in Like patterns: a quote, a
    // percent sign and, in 7-1, a star. Group 7 contains 皂 too, but must stay out of the results.
    addGoods(u"4"_s, u"O'Neil皂"_s, true);
    addGoods(u"5"_s, u"100%棉"_s, true);
    addGoods(u"6"_s, u"100棉"_s, true);
    addGoods(u"7"_s, u"皂类"_s, false);
    addGoods(u"7-1"_s, u"*号皂"_s, true);
    // As a wildcard "%" would match every name; taken literally it finds 5 ("100%棉") and not 6
    // ("100棉"). The hit for 皂 in 2-1 comes from the fixture, and 2-1 and 7-1 show that the search
    // reaches below the level on screen.
    const struct {
        const char16_t* text;
        QStringList found;
    } cases[] = {{u"'", {u"4"_s}}, {u"%", {u"5"_s}}, {u"皂", {u"2-1"_s, u"4"_s, u"7-1"_s}}, {u"*", {u"7-1"_s}},
                 {u"棉", {u"5"_s, u"6"_s}}};
    browse(QString(), [&](CChSubtDlg& dialog) {
        // Class groups 1, 2 and 7 come before items 3 to 6, so the order is not that of the codes
        // alone.
        EXPECT_EQ(codes(dialog), (QStringList{u"1"_s, u"2"_s, u"7"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}));
        for (const auto& c : cases) {
            PromptScript prompts;
            dialog.GetDlgItemAs<CVkEdit>(1096)->setText(QString::fromUtf16(c.text));
            EXPECT_EQ(codes(dialog), c.found) << QString::fromUtf16(c.text).toStdString();
            EXPECT_TRUE(prompts.messages().isEmpty());
            EXPECT_EQ(dialog.GetParentLine(), QString());
        }
        // Meanwhile only picking is left.
        CVkCodeList& list = dialog.GetCodeList();
        // With a row selected, the disabled commands below cannot be put down to an empty
        // selection.
        list.SelectOnly(0);
        for (int command : {int(VkCmd::New), int(VkCmd::Modify), int(VkCmd::Delete), CChSubtDlg::kAddItem,
                            int(VkCmd::Paste), int(VkCmd::Cut), int(VkCmd::Copy), int(VkCmd::MoveDown)})
            EXPECT_FALSE(list.IsCommandEnabled(command)) << command;
        EXPECT_TRUE(list.IsCommandEnabled(VkCmd::Open));
        dialog.SendCommand(1007);  // 增类组 does nothing
        dialog.SendCommand(1005);  // 打开 picks
    });
}

// The upper bound has a small tolerance: 100.0005 passes and 100.002 does not. The lower one has
// none at this scale, as -0.0001 is refused.
TEST_F(ChSubtDlgTest, TaxRateBounds)
{
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"0", true}, {"100", true}, {"100.0005", true}, {"100.002", false}, {"-0.0001", false},
                 {"12.5", true}};
    for (const auto& c : cases) {
        // Each case starts from 17 again, so a refused rate shows as 17 and not as the value the
        // case before it stored.
        inv.Execute(u"Update CH Set TAXRATE=17 Where KNO='3'"_s, dbFailOnError);
        PromptScript prompts;
        const int result = editRate(QString(), u"3"_s, true, QString::fromLatin1(c.text));
        EXPECT_EQ(result == IDOK, c.accepted) << c.text;
        EXPECT_EQ(prompts.messages(), c.accepted ? QStringList() : QStringList{u"税率不合理！"_s}) << c.text;
        // An accepted rate is stored as typed: 100.0005 is not cut back to 100.
        EXPECT_DOUBLE_EQ(rate(u"3"_s), c.accepted ? std::stod(c.text) : 17.0) << c.text;
    }
    // Five decimals cannot even be typed into the rate.
    VkModalScript modal;
    QString kept;
    modal.then([&](CVkDlg& d) {
        auto* edit = d.GetDlgItemAs<CVkEdit>(1094);
        edit->setText(u"-0.00001"_s);
        kept = edit->text();
    });
    CChSubtEditDlg dialog(inv, QString(), u"3"_s, false, true);
    dialog.DoModal();
    // Only a difference is required; what the box makes of the five decimals is left open.
    EXPECT_NE(kept, u"-0.00001"_s);
}

TEST_F(ChSubtDlgTest, AGroupsNewRateReachesEveryDescendant)
{
    // A subgroup with an item below it gives group 2 a descendant two levels down, so updating
    // direct children alone would fail.
    addGoods(u"2-2"_s, u"洗涤"_s, false, 17);
    addGoods(u"2-2-1"_s, u"洗衣粉"_s, true, 17);
    // With four decimals this shows as 13.0000, so writing the shown text back would lose the
    // 0.00004.
    inv.Execute(u"Update CH Set TAXRATE=13.00004 Where KNO='1'"_s, dbFailOnError);
    // A rate unlike its group's, so that passing group 1's rate down by mistake would be noticed.
    inv.Execute(u"Update CH Set TAXRATE=9 Where KNO='1-1'"_s, dbFailOnError);

    ASSERT_EQ(editRate(QString(), u"2"_s, false, u"13"_s), IDOK);
    for (const char* code : {"2", "2-1", "2-2", "2-2-1"})
        EXPECT_DOUBLE_EQ(rate(QString::fromLatin1(code)), 13) << code;
    EXPECT_DOUBLE_EQ(rate(u"3"_s), 17);

    // A name change leaves the shown rate, the stored rate and the descendants alone.
    QString shown;
    ASSERT_EQ(editRate(QString(), u"1"_s, false, QString(), u"粮食"_s, &shown), IDOK);
    EXPECT_EQ(shown, u"13.0000"_s);
    // Had the dialog saved its displayed rate, this would read 13.
    EXPECT_EQ(rate(u"1"_s), 13.00004);
    EXPECT_DOUBLE_EQ(rate(u"1-1"_s), 9);
    EXPECT_EQ(column(inv, u"Select NA From CH Where KNO='1'"_s), QStringList{u"粮食"_s});
    // An edit that keeps its code is still logged, with the same code on both sides of the arrow.
    EXPECT_EQ(logNotes(701), (QStringList{u"修改：2->2"_s, u"修改：1->1"_s}));
}

TEST_F(ChSubtDlgTest, ReferenceCostInListAndDialog)
{
    // An amount above a thousand tells the two formats apart: the list groups digits (1,234.50),
    // the edit box does not (1234.50).
    inv.Execute(u"Update CH Set BEN=1234.5 Where KNO='1-1'"_s, dbFailOnError);
    browse(u"1-1"_s, [&](CChSubtDlg& dialog) {
        CVkCodeList& list = dialog.GetCodeList();
        // Starting at 1-1 opens the level that contains it, so the parent line names group 1.
        EXPECT_EQ(dialog.GetParentLine(), u"1  粮油"_s);
        EXPECT_EQ(list.GetItemText(0, 3), u"1,234.50"_s);
        EXPECT_EQ(list.GetItemText(0, 4), u"13"_s);
        EXPECT_EQ(list.GetItemText(0, 2), u"存货"_s);
    });
    VkModalScript modal;
    QString cost;
    modal.then([&](CVkDlg& d) { cost = d.GetDlgItemAs<CVkEdit>(1026)->text(); });
    CChSubtEditDlg dialog(inv, u"1"_s, u"1-1"_s, false, true);
    dialog.DoModal();
    EXPECT_EQ(cost, u"1234.50"_s);
}

TEST_F(ChSubtDlgTest, LevelsAndDeletion)
{
    // This code has 13 characters, so a child, needing a dash and a digit more, would have 15. The
    // next one has 12, and its child fits in 14.
    addGoods(u"1-2-3-4-5-6-7"_s, u"深层"_s, false);
    addGoods(u"1-2-3-4-5-67"_s, u"较深"_s, false);
    addGoods(u"8"_s, u"只在数量表"_s, true);
    addGoods(u"9"_s, u"未用"_s, true);
    // Item 8 gets just this one reference, so its refusal below shows that GdNum is consulted.
    inv.Execute(u"Insert Into GdNum(KNO) Values('8')"_s, dbFailOnError);
    browse(QString(), [&](CChSubtDlg& dialog) {
        EXPECT_FALSE(dialog.CanEnterLevel(u"1-2-3-4-5-6-7"_s));
        EXPECT_TRUE(dialog.CanEnterLevel(u"1-2-3-4-5-67"_s));
        EXPECT_FALSE(dialog.CanEnterLevel(u"3"_s));  // an item
        for (const char* code : {"1-1", "1-2", "8"}) {
            PromptScript prompts;
            EXPECT_FALSE(dialog.CanDelete(QString::fromLatin1(code))) << code;
            EXPECT_EQ(prompts.messages().size(), 1) << code;
        }
        // CanDelete only answers the question; the row goes with the DeleteItem call that follows.
        EXPECT_TRUE(dialog.CanDelete(u"9"_s));
        dialog.DeleteItem(u"9"_s);
    });
    // Four codes are asked for and three remain: the refused ones are all still there.
    EXPECT_EQ(column(inv, u"Select Count(*) From CH Where KNO In ('1-1','1-2','8','9')"_s), QStringList{u"3"_s});
    EXPECT_EQ(logNotes(701), QStringList{u"删除：9"_s});
}

TEST_F(ChSubtDlgTest, AddingItemsAndGroups)
{
    browse(u"2-1"_s, [&](CChSubtDlg& dialog) {
        CVkCodeList& list = dialog.GetCodeList();
        // 增存货 from the selected 2-1: the next code under 2, starting from 2-1's values.
        VkModalScript inner;
        // Filled inside the handler and checked after the command returns.
        QString title, level, prefix, name;
        inner.then([&](CVkDlg& d) {
            title = d.windowTitle();
            level = d.GetDlgItemAs<CVkEdit>(1001)->text();
            prefix = d.GetDlgItemAs<QLabel>(1024)->text();
            name = d.GetDlgItemAs<CVkEdit>(1003)->text();
            d.GetDlgItemAs<CVkEdit>(1003)->setText(u"香皂"_s);
            d.SendCommand(IDOK);
        });
        // The script is used up in order, so each command's handler is followed by its own cancel,
        // and the item steps must precede the group steps as the commands do.
        inner.cancel();
        // Ctrl+N's command adds a class group.
        inner.then([&](CVkDlg& d) {
            EXPECT_EQ(d.windowTitle(), u"新增类组..."_s);
            EXPECT_FALSE(d.GetDlgItem(1026)->isVisible());
            d.GetDlgItemAs<CVkEdit>(1003)->setText(u"洗涤"_s);
            d.SendCommand(IDOK);
        });
        inner.cancel();
        dialog.SendCommand(1008);
        EXPECT_EQ(title, u"新增存货..."_s);
        EXPECT_EQ(prefix, u"2-"_s);
        EXPECT_EQ(level, u"2"_s);
        EXPECT_EQ(name, u"肥皂"_s);
        list.SendCommand(VkCmd::New);
        // The new group 2-3 is listed ahead of the items although its code is the highest.
        EXPECT_EQ(codes(dialog), (QStringList{u"2-3"_s, u"2-1"_s, u"2-2"_s}));
    });
    // ISGOODS is put before the name, so one column checks both kind and name; "0洗涤" is the group.
    EXPECT_EQ(column(inv, u"Select ISGOODS+NA From CH Where KNO Like '2-*' Order By KNO"_s),
              (QStringList{u"1肥皂"_s, u"1香皂"_s, u"0洗涤"_s}));
}

}  // namespace
