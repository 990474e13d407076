/*
 * Drives a list view through its first fill, the mouse and keyboard, the pop-up menu and the
 * clipboard, and checks what a user would see. Each test calls OnInitialUpdate before anything
 * else, because the columns and rows come from there, through the virtual GetColumns and FillRows.
 * PartnerView supplies three partners this way and notes each modify action in its calls list.
 * Answers to dialogs are queued before the action that opens them, and PromptScript keeps the
 * messages shown.
 */
#include "ListTestSupport.h"

#include "platform/Prompt.h"
#include "support/UserFolders.h"
#include "ui/VkDlg.h"
#include "ui/VkListView.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// A view of partners that overrides its columns and rows, and only modify of the actions.
class PartnerView : public CVkListView {
public:
    void GetColumns(QList<int>& widths, QStringList& names) override
    {
        widths = {60, 120, 120};
        names = {u"代码"_s, u"名称"_s, u"地址"_s};
    }
    void FillRows() override
    {
        // Rows 0 and 2 have 北 in their address, but only row 2 has it in its name and no row in
        // its code. The same search text therefore tells the searched columns apart.
        AddRow({u"001"_s, u"宏达公司"_s, u"北京"_s});
        AddRow({u"002"_s, u"新华书店"_s, u"上海"_s});
        AddRow({u"003"_s, u"北方机械"_s, u"北京"_s});
    }
    QString GetDatabasePath() override { return u"/data/A/2007.rwd"_s; }
    // The row number goes into the entry, so a test sees both how often modify ran and for which
    // row.
    void OnModify() override { calls << u"modify "_s + QString::number(GetFirstSelectedItem(*this)); }
    QStringList calls;
};

} // namespace

TEST(VkListViewTest, AViewWithoutOverridesShowsAnEmptyReportWithTheDefaultColumns)
{
    CVkListView view;
    view.OnInitialUpdate();
    EXPECT_EQ(view.GetViewMode(), LVS_REPORT);
    EXPECT_EQ(view.GetItemCount(), 0);
    ASSERT_EQ(view.GetColumnCount(), 3);
    QStringList headings;
    for (int c = 0; c < 3; ++c)
        headings << view.GetDetailsView()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headings, (QStringList{u"代码"_s, u"名称"_s, u"地址"_s}));
    EXPECT_EQ(view.GetColumnWidth(0), 80);
    EXPECT_EQ(view.GetColumnWidth(1), 150);
    EXPECT_EQ(view.GetColumnWidth(2), 200);
}

TEST(VkListViewTest, DoubleClickAndEnterRunModify)
{
    PartnerView view;
    view.OnInitialUpdate();
    view.resize(400, 200);
    view.show();
    QTreeView* tree = view.GetDetailsView();
    const QPoint at = tree->visualRect(tree->model()->index(1, 0)).center();
    // Qt treats a double click on an item that was not pressed before as a mere press, so the
    // press has to come first. Both events go to the viewport, where item views take their mouse
    // input.
    QMouseEvent press(QEvent::MouseButtonPress, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &press);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &dbl);
    EXPECT_EQ(view.calls, QStringList{u"modify 1"_s});

    // Enter works on the row the mouse left selected, so row 1 is noted a second time.
    PressKey(view.GetView(), Qt::Key_Return);
    EXPECT_EQ(view.calls, (QStringList{u"modify 1"_s, u"modify 1"_s}));
}

TEST(VkListViewTest, TypedLettersDoNotSearchByPinyin)
{
    PromptScript prompts;
    PartnerView view;
    view.OnInitialUpdate();
    TypeText(view.GetView(), u"xh"_s);  // 新华书店 XHSD would be found by a list control
    EXPECT_TRUE(view.GetSelectedItems().isEmpty());
    EXPECT_TRUE(view.GetSearchText().isEmpty());
    EXPECT_TRUE(prompts.shown().empty());
}

TEST(VkListViewTest, TheMenuIsShortButFrameCommandsStillWork)
{
    UserFolders folders;
    PromptScript prompts;
    PartnerView view;
    view.OnInitialUpdate();
    view.resize(400, 200);
    view.show();

    VkModalScript dialogs;
    QString note;
    // This runs while the find dialog is open. The label text is copied out to be checked once the
    // dialog has gone.
    dialogs.then([&note](CVkDlg& dlg) {
        note = dlg.GetDlgItemAs<QLabel>(1003)->text();
        dlg.GetDlgItemAs<QComboBox>(1000)->setEditText(u"北"_s);
        dlg.SendCommand(IDOK);
    });
    const PopupResult popup = RightClickAndChoose(view.GetDetailsView()->viewport(), QPoint(5, 5), VkCmd::Find);
    ASSERT_TRUE(popup.shown);
    EXPECT_EQ(popup.items,
              (QStringList{u"新增(&N)...\tCtrl+N"_s, u"打开(&O)...\tCtrl+O"_s, u"修改(&S)...\tCtrl+M"_s,
                           u"删除(&R)\tDelete"_s, QString(), u"剪切(&T)\tCtrl+X"_s, u"复制(&C)\tCtrl+C"_s,
                           u"粘贴(&P)\tCtrl+V"_s, u"全选(&A)\tCtrl+A"_s, u"反向选择(&F)\tCtrl+R"_s,
                           u"查找(&F)\tCtrl+F"_s, u"打印机设置 ..."_s, QString(), u"大图标(&G)"_s,
                           u"小图标(&M)"_s, u"列表(&L)"_s, u"详细资料(&D)"_s}));
    // The first column: 北 is in no code, so the search fails with the message.
    EXPECT_EQ(note, u"注：在第 1 栏中查找"_s);
    EXPECT_EQ(prompts.messages(), QStringList{u"没有查找到含 “北”的项！"_s});

    // A find started over the name column searches names; find-next comes from the frame.
    dialogs.then([](CVkDlg& dlg) {
        dlg.GetDlgItemAs<QComboBox>(1000)->setEditText(u"北"_s);
        dlg.SendCommand(IDOK);
    });
    // The first column is 60 wide, so x 70 lies in column 1, while x 5 above lay in column 0.
    RightClickAndChoose(view.GetDetailsView()->viewport(), QPoint(70, 5), VkCmd::Find);
    EXPECT_EQ(view.GetSearchColumn(), 1);
    EXPECT_EQ(view.GetSelectedItems(), QList<int>{2});  // 北方机械
    EXPECT_TRUE(view.IsCommandEnabled(VkCmd::FindNext));
    EXPECT_TRUE(view.OnCommand(VkCmd::FindNext));
    EXPECT_EQ(view.GetSelectedItems(), QList<int>{2});  // the only match, found again after the wrap
    // Still the single message from the failed search in column 0; the wrap itself shows none.
    EXPECT_EQ(prompts.messages().size(), 1);

    // No print information: print and page setup stay gray, and cut, copy and paste are
    // left to a derived view.
    EXPECT_FALSE(view.IsCommandEnabled(VkCmd::Print));
    EXPECT_FALSE(view.OnCommand(VkCmd::Copy));
    EXPECT_FALSE(view.OnCommand(VkCmd::PrintSetup));
}

TEST(VkListViewTest, SelectedRowsGoToTheClipboardInTheListForm)
{
    PartnerView view;
    view.OnInitialUpdate();
    view.SetItemSelected(0, true);
    // Row 1 stays unselected between the two, so a copy of the whole range would show up as an
    // extra 002.
    view.SetItemSelected(2, true);
    view.OnCopy();
    EXPECT_EQ(ClipboardText(), u"复制/data/A/2007.rwd\n001\n003\n"_s);
    QStringList rows;
    // Starts as true, so the false checked below must have been set by ReadClipboard.
    bool cut = true;
    EXPECT_EQ(view.ReadClipboard(rows, cut), 2);
    EXPECT_FALSE(cut);
    EXPECT_EQ(view.GetClipboardSourcePath(), u"/data/A/2007.rwd"_s);
}
