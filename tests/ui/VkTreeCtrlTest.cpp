/*
 * Tests a tree control's keyboard, mouse, clipboard and popup menu behaviour by driving it with
 * synthetic input. Each test builds a small two-level tree whose command handlers append to a list
 * of strings, sends keys or clicks, then compares that list, the clipboard text or the enabled
 * state of commands. Copy and cut also run the real base code, so the clipboard text they leave
 * can be read back through the tree or through a list control.
 */
#include "ListTestSupport.h"

#include "ui/VkListCtrl.h"
#include "ui/VkTreeCtrl.h"

#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace {

// New, open, modify, delete and paste stop at the record, so these commands leave the tree's items
// as they were. Cut and copy record first and then go on to the base class.
class RecordingTree : public CVkTreeCtrl {
public:
    QString GetDatabasePath() override { return u"/data/A/2007.rwd"_s; }
    void OnNew() override { calls << u"new"_s; }
    // The selected text is part of the record, so a test sees which item was selected when the
    // command ran: with 现金 selected it reads "open 现金".
    void OnOpen() override { calls << u"open "_s + (GetSelectedItem() ? GetSelectedItem()->text(0) : QString()); }
    void OnModify() override { calls << u"modify"_s; }
    void OnDelete() override { calls << u"delete"_s; }
    void OnPaste() override { calls << u"paste"_s; }
    void OnCut() override
    {
        calls << u"cut"_s;
        CVkTreeCtrl::OnCut();
    }
    void OnCopy() override
    {
        calls << u"copy"_s;
        CVkTreeCtrl::OnCopy();
    }
    QStringList calls;
};

// 资产 with 现金 and 银行存款 below it, then 负债 without children.
struct Fixture {
    // Expanding and showing the tree gives every item, children included, a visible row; the mouse
    // helpers need that to find a point to click.
    Fixture()
    {
        tree.Initialize();
        assets = new QTreeWidgetItem(&tree, QStringList{u"资产"_s});
        cash = new QTreeWidgetItem(assets, QStringList{u"现金"_s});
        bank = new QTreeWidgetItem(assets, QStringList{u"银行存款"_s});
        debts = new QTreeWidgetItem(&tree, QStringList{u"负债"_s});
        tree.expandAll();
        tree.resize(300, 300);
        tree.show();
    }
    RecordingTree tree;
    QTreeWidgetItem* assets;
    QTreeWidgetItem* cash;
    QTreeWidgetItem* bank;
    QTreeWidgetItem* debts;
};

// Sends the four events of a real double click to the viewport, whose coordinates visualItemRect
// uses. The item must be visible, since a hidden one has an empty rectangle. The position is
// worked out on each call, so rows that moved after a fold are still hit.
void DoubleClick(QTreeWidget& tree, QTreeWidgetItem* item)
{
    const QPoint at = tree.visualItemRect(item).center();
    const QPoint global = tree.viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &release);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &dbl);
    QMouseEvent release2(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &release2);
}

} // namespace

TEST(VkTreeCtrlTest, CopyingAnItemWritesItsAncestorsFromTheRootDown)
{
    Fixture f;
    f.tree.setCurrentItem(f.cash);
    PressKey(&f.tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(f.tree.calls, QStringList{u"copy"_s});
    EXPECT_EQ(ClipboardText(), u"复制/data/A/2007.rwd\n资产\n现金\n"_s);

    QStringList rows;
    // Starts as the opposite of the expected value, so the check below proves that ReadClipboard
    // wrote it.
    bool cut = true;
    ASSERT_TRUE(f.tree.ReadClipboard(rows, cut));
    EXPECT_EQ(rows, (QStringList{u"资产"_s, u"现金"_s}));
    EXPECT_FALSE(cut);

    QStringList path;
    EXPECT_EQ(f.tree.GetItemPath(path, f.debts), 1);
    EXPECT_EQ(path, QStringList{u"负债"_s});
}

TEST(VkTreeCtrlTest, ACutItemIsPastedOnce)
{
    Fixture f;
    f.tree.setCurrentItem(f.bank);
    PressKey(&f.tree, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(ClipboardText(), u"剪切/data/A/2007.rwd\n资产\n银行存款\n"_s);

    CVkListCtrl list;
    list.Initialize();
    QStringList rows;
    bool cut = false;
    // The two rows are 资产 and 银行存款; the header line is not counted. This read must come first,
    // because it uses up the cut: the tree's own read after it fails and Paste is grayed.
    EXPECT_EQ(list.ReadClipboard(rows, cut), 2);
    EXPECT_TRUE(cut);
    EXPECT_FALSE(f.tree.ReadClipboard(rows, cut));
    EXPECT_FALSE(f.tree.IsCommandEnabled(VkCmd::Paste));
}

TEST(VkTreeCtrlTest, NothingSelectedKeepsTheClipboardAndGraysItemCommands)
{
    Fixture f;
    f.tree.clearSelection();
    // Clearing the selection leaves Qt's current item in place, so it is reset separately.
    f.tree.setCurrentItem(nullptr);
    PutClipboardText(u"复制/x/2007.rwd\n1001\n"_s, 512);
    PressKey(&f.tree, Qt::Key_C, Qt::ControlModifier);
    PressKey(&f.tree, Qt::Key_X, Qt::ControlModifier);
    PressKey(&f.tree, Qt::Key_Delete);
    EXPECT_TRUE(f.tree.calls.isEmpty());
    EXPECT_EQ(ClipboardText(), u"复制/x/2007.rwd\n1001\n"_s);
    for (int command : {VkCmd::Open, VkCmd::Modify, VkCmd::Delete, VkCmd::Copy, VkCmd::Cut})
        EXPECT_FALSE(f.tree.IsCommandEnabled(command)) << command;
    // New and Paste need no selected item.
    EXPECT_TRUE(f.tree.IsCommandEnabled(VkCmd::New));
    EXPECT_TRUE(f.tree.IsCommandEnabled(VkCmd::Paste));
}

TEST(VkTreeCtrlTest, KeysRunTheirCommands)
{
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        QString call;
    } cases[] = {
        {Qt::Key_Delete, Qt::NoModifier, u"delete"_s},
        {Qt::Key_Home, Qt::ShiftModifier, u"paste"_s},
        {Qt::Key_Home, Qt::ControlModifier, u"copy"_s},
        {Qt::Key_V, Qt::ControlModifier, u"paste"_s},
        {Qt::Key_N, Qt::ControlModifier, u"new"_s},
        {Qt::Key_O, Qt::ControlModifier, u"open 现金"_s},
        {Qt::Key_M, Qt::ControlModifier, u"modify"_s},
    };
    for (const auto& c : cases) {
        // Refilled for each case, because the copy case replaces the clipboard with the tree's own
        // text.
        PutClipboardText(u"复制/x/2007.rwd\n1001\n"_s, 512);
        Fixture f;
        f.tree.setCurrentItem(f.cash);
        PressKey(&f.tree, c.key, c.mods);
        EXPECT_EQ(f.tree.calls, QStringList{c.call}) << c.call.toStdString();
    }
}

TEST(VkTreeCtrlTest, DoubleClickOpensLeavesAndOnlyFoldsParents)
{
    Fixture f;
    ASSERT_TRUE(f.assets->isExpanded());
    DoubleClick(f.tree, f.assets);
    EXPECT_FALSE(f.assets->isExpanded());
    EXPECT_TRUE(f.tree.calls.isEmpty());

    // 负债 is a top-level item, so it is still visible after 资产 has folded.
    DoubleClick(f.tree, f.debts);
    EXPECT_EQ(f.tree.calls, QStringList{u"open 负债"_s});
}

TEST(VkTreeCtrlTest, RightClickSelectsTheItemUnderItBeforeTheMenuOpens)
{
    Fixture f;
    // Selection starts on another item, so finding 负债 selected afterwards can only come from the
    // right click.
    f.tree.setCurrentItem(f.cash);
    const QPoint at = f.tree.visualItemRect(f.debts).center();
    const PopupResult popup = RightClickAndChoose(f.tree.viewport(), at, VkCmd::Modify);
    ASSERT_TRUE(popup.shown);
    EXPECT_EQ(popup.items,
              (QStringList{u"新增(&N)...\tCtrl+N"_s, u"打开(&O)...\tCtrl+O"_s, u"修改(&S)...\tCtrl+M"_s,
                           u"删除(&R)\tDelete"_s, QString(), u"剪切(&T)\tCtrl+X"_s, u"复制(&C)\tCtrl+C"_s,
                           u"粘贴(&P)\tCtrl+V"_s, QString(), u"帮助(&H)\tF1"_s, u"计算器(&B)\tF12"_s}));
    EXPECT_EQ(f.tree.GetSelectedItem(), f.debts);
    EXPECT_EQ(f.tree.calls, QStringList{u"modify"_s});
}
