/*
 * Drives the list control with keys, mouse events and direct commands and checks selection,
 * clipboard text, enabled commands, menu and drawing. RecordingList notes the commands it
 * overrides as words in its calls list; its cut and copy then go on to the base class, so the
 * clipboard really changes. Fill prepares columns and rows before anything is sent. The clipboard
 * outlives a single test and is shared by lists and trees, so tests that depend on its content set
 * or clear it first. Scripts that answer prompts and dialogs must exist before the key or click
 * that opens them.
 */
#include "ListTestSupport.h"

#include "platform/Fonts.h"
#include "platform/Prompt.h"
#include "support/UserFolders.h"
#include "ui/VkDlg.h"
#include "ui/VkListCtrl.h"
#include "ui/VkTreeCtrl.h"

#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A list as the program's lists are written: its database, and every command it receives.
class RecordingList : public CVkListCtrl {
public:
    // With a parent the list belongs to that widget, as usual in Qt, and must not be deleted by
    // the test. Without one it can live on the stack.
    explicit RecordingList(const QString& path = QString(), QWidget* parent = nullptr)
        : CVkListCtrl(parent), path(path)
    {
    }
    QString GetDatabasePath() override { return path; }
    // Asked in addition to the base rules: it can forbid a command they allow, but returning true
    // does not enable one they refuse, such as Open with nothing selected.
    bool IsCommandAllowed(int command) override { return !refused.contains(command); }
    // The plain overrides note the command and leave the rows as they are, so no editing dialog is
    // needed to see that a key or click arrived.
    void OnNew() override { calls << u"new"_s; }
    void OnOpen() override { calls << u"open"_s; }
    void OnModify() override { calls << u"modify"_s; }
    void OnDelete() override { calls << u"delete"_s; }
    void OnPaste() override { calls << u"paste"_s; }
    void MoveUp() override { calls << u"up"_s; }
    void MoveDown() override { calls << u"down"_s; }
    // Cut and copy need the base class as well, because it writes the clipboard text that other
    // tests read back.
    void OnCut() override
    {
        calls << u"cut"_s;
        CVkListCtrl::OnCut();
    }
    void OnCopy() override
    {
        calls << u"copy"_s;
        CVkListCtrl::OnCopy();
    }

    QString path;
    QList<int> refused;
    // Order and repeats are kept, so comparing the whole list also shows that a command did not
    // run twice.
    QStringList calls;
};

class PathTree : public CVkTreeCtrl {
public:
    QString GetDatabasePath() override { return u"/data/A/2007.rwd"_s; }
};

const QStringList kColumns = {u"代码"_s, u"名称"_s, u"地址"_s};

// Initialize comes first, then the columns, then the rows that fill them. The equal widths of 100
// let a test aim at a column by its x position: 250 falls into the third.
void Fill(CVkListCtrl& list, const QList<QStringList>& rows, const QStringList& columns = kColumns)
{
    list.Initialize();
    QList<int> widths;
    for (qsizetype i = 0; i < columns.size(); ++i)
        widths << 100;
    list.InsertColumns(columns, widths);
    for (const QStringList& row : rows)
        list.AddRow(row);
}

// The codes are deliberately out of order, so row order and code order can be told apart. 北京
// stands in rows 1 and 3 for repeated searches. The pinyin initials by row are YHCK, XSFY, XJ and
// YJSF.
const QList<QStringList> kSubjects = {
    {u"1002"_s, u"银行存款"_s, u"工行"_s},
    {u"6601"_s, u"销售费用"_s, u"北京"_s},
    {u"1001"_s, u"现金"_s, u"上海"_s},
    {u"2221"_s, u"应交税费"_s, u"北京"_s},
};

// Keys are sent to the view inside the list and not to the list widget, so the tests also cover
// the way from the view to the list's key handling.
QWidget* View(CVkListCtrl& list)
{
    return list.GetView();
}

} // namespace

// Letters add up to one search text. X stops at row 1 (XSFY); with J added the text is XJ, which
// no longer fits there, and the selection moves on to row 2.
TEST(VkListCtrlTest, TypeAheadSelectsByPinyinInitialsOfTheSecondColumn)
{
    PromptScript prompts;
    RecordingList list;
    Fill(list, kSubjects);

    TypeText(View(list), u"x"_s);  // 销售费用 XSFY, the first after row 0
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{1});
    TypeText(View(list), u"j"_s);  // XJ: 现金
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{2});
    EXPECT_EQ(list.GetFocusedItem(), 2);
    EXPECT_EQ(list.GetSearchText(), u"XJ"_s);

    // A digit ends the typed text: the next letter starts a new one.
    TypeText(View(list), u"1"_s);
    EXPECT_EQ(list.GetSearchText(), QString());
    // Row 0 (YHCK) would fit Y as well, but the search goes on from row 2 and reaches row 3 first.
    TypeText(View(list), u"y"_s);  // 应交税费 YJSF after row 2
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{3});
    EXPECT_TRUE(prompts.shown().empty());

    // Initials that no name has: the message, and the selection stays.
    TypeText(View(list), u"q"_s);
    EXPECT_EQ(prompts.messages(), QStringList{u"没有查找到含 “YQ”的项！"_s});
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{3});
}

// Type-ahead reads the second column. Here there is none, so X fails although 现金 in the first
// column has the initials XJ.
TEST(VkListCtrlTest, SingleColumnListFindsNothingByTypeAhead)
{
    PromptScript prompts;
    RecordingList list;
    Fill(list, {{u"现金"_s}, {u"银行"_s}}, {u"名称"_s});
    TypeText(View(list), u"x"_s);
    EXPECT_EQ(prompts.messages(), QStringList{u"没有查找到含 “X”的项！"_s});
    EXPECT_TRUE(list.GetSelectedItems().isEmpty());
}

// The clipboard text is a word for copy or cut, the source path and a line feed, then the first
// column of the selected rows, each ended by a line feed. Rows keep the list's order: rows 0 and 2
// give 1002 before 1001.
TEST(VkListCtrlTest, CopiedRowsCarryWordPathAndCodesAndACutIsReadOnce)
{
    RecordingList source(u"/data/A/2007.rwd"_s);
    Fill(source, kSubjects);
    source.SetItemSelected(0, true);
    source.SetItemSelected(2, true);

    PressKey(View(source), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipboardText(), u"复制/data/A/2007.rwd\n1002\n1001\n"_s);

    RecordingList target(u"/data/B/2008.rwd"_s);
    Fill(target, {});
    QStringList rows;
    // Starts as the opposite of the expected value, so the check proves that ReadClipboard wrote
    // it.
    bool cut = true;
    EXPECT_EQ(target.ReadClipboard(rows, cut), 2);
    EXPECT_EQ(rows, (QStringList{u"1002"_s, u"1001"_s}));
    EXPECT_FALSE(cut);
    EXPECT_EQ(target.GetClipboardSourcePath(), u"/data/A/2007.rwd"_s);
    EXPECT_EQ(target.ReadClipboard(rows, cut), 2);  // a copy can be pasted again

    PressKey(View(source), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(ClipboardText(), u"剪切/data/A/2007.rwd\n1002\n1001\n"_s);
    // Asking whether paste is enabled must not count as reading, or the cut would be gone before
    // the paste.
    EXPECT_TRUE(target.IsCommandEnabled(VkCmd::Paste));
    // The first read takes the cut. The next one returns 0, empties the row list and finds paste
    // disabled, so a paste has to hold on to the rows of its first read.
    EXPECT_EQ(target.ReadClipboard(rows, cut), 2);
    EXPECT_TRUE(cut);
    EXPECT_EQ(target.ReadClipboard(rows, cut), 0);
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_FALSE(target.IsCommandEnabled(VkCmd::Paste));
}

// Text in another form gives 0 rows, the same answer as a cut that was already taken, so a caller
// can go by the count alone.
TEST(VkListCtrlTest, ClipboardTextsThatAreNotListRowsReadAsNone)
{
    RecordingList list(u"/data/A/2007.rwd"_s);
    Fill(list, {});
    const struct {
        QString text;
        int rows;
    } cases[] = {
        {u"复制/p\n1001\n1002"_s, 1},  // a last piece without a line feed is no row
        {u"复制/p\n"_s, 0},
        {u"粘贴/p\n1001\n"_s, 0},      // neither word
        {u"复制/p"_s, 0},              // no line feed after the path
        {u"复制x\n1001\n"_s, 0},       // path shorter than 2 characters
    };
    for (const auto& c : cases) {
        PutClipboardText(c.text, 512);
        QStringList rows;
        bool cut = false;
        EXPECT_EQ(list.ReadClipboard(rows, cut), c.rows) << c.text.toStdString();
    }
}

// The keys stop at the enable check, which is why no call is noted. The command sent directly must
// still not replace the clipboard with a path that has no rows after it.
TEST(VkListCtrlTest, NothingSelectedCopyLeavesTheClipboardAlone)
{
    PutClipboardText(u"复制/x/2007.rwd\n9999\n"_s, 512);
    RecordingList list(u"/data/A/2007.rwd"_s);
    Fill(list, kSubjects);
    PressKey(View(list), Qt::Key_C, Qt::ControlModifier);
    PressKey(View(list), Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(list.calls.isEmpty());
    list.SendCommand(VkCmd::Copy);  // even sent directly, no rows means no clipboard change
    EXPECT_EQ(ClipboardText(), u"复制/x/2007.rwd\n9999\n"_s);
}

// List and tree share one clipboard format. A tree copies the texts from the top item down to the
// current one, so 现金 under 资产 reaches the list as two rows. The tree's ReadClipboard answers with
// true or false, the list's with a count.
TEST(VkListCtrlTest, RowsCopiedInAListPasteInATreeAndTreeItemsInAList)
{
    RecordingList list(u"/data/A/2007.rwd"_s);
    Fill(list, kSubjects);
    list.SetItemSelected(1, true);
    list.SendCommand(VkCmd::Cut);

    PathTree tree;
    tree.Initialize();
    QStringList rows;
    bool cut = false;
    ASSERT_TRUE(tree.ReadClipboard(rows, cut));
    EXPECT_EQ(rows, QStringList{u"6601"_s});
    EXPECT_TRUE(cut);
    EXPECT_EQ(tree.GetClipboardSourcePath(), u"/data/A/2007.rwd"_s);
    EXPECT_FALSE(tree.ReadClipboard(rows, cut));  // the cut was taken once

    // The items are handed to the tree through their parent, which deletes them.
    auto* assets = new QTreeWidgetItem(&tree, QStringList{u"资产"_s});
    auto* cash = new QTreeWidgetItem(assets, QStringList{u"现金"_s});
    tree.setCurrentItem(cash);
    tree.SendCommand(VkCmd::Copy);
    EXPECT_EQ(list.ReadClipboard(rows, cut), 2);
    EXPECT_EQ(rows, (QStringList{u"资产"_s, u"现金"_s}));
    EXPECT_FALSE(cut);
}

// MoveDown wants exactly one selected row, Delete accepts two as well, and MoveUp is enabled even
// with none. FindNext is off because nothing has been searched for yet.
TEST(VkListCtrlTest, CommandsAreEnabledByTheBaseRulesAndThenByTheDerivedList)
{
    RecordingList list(u"/data/A/2007.rwd"_s);
    Fill(list, kSubjects);
    // Rows left on the clipboard by an earlier test would enable Paste and break its case in the
    // table.
    QApplication::clipboard()->clear();

    struct Case {
        const char* state;
        QList<int> selected;
        int command;
        bool enabled;
    };
    const Case cases[] = {
        {"none selected", {}, VkCmd::Open, false},
        {"none selected", {}, VkCmd::Modify, false},
        {"none selected", {}, VkCmd::Delete, false},
        {"none selected", {}, VkCmd::Copy, false},
        {"none selected", {}, VkCmd::Cut, false},
        {"none selected", {}, VkCmd::MoveDown, false},
        {"none selected", {}, VkCmd::MoveUp, true},
        {"none selected", {}, VkCmd::New, true},
        {"none selected", {}, VkCmd::Find, true},
        {"none selected", {}, VkCmd::FindNext, false},
        {"none selected", {}, VkCmd::Paste, false},
        {"none selected", {}, VkCmd::SelectAll, true},
        {"one selected", {1}, VkCmd::Open, true},
        {"one selected", {1}, VkCmd::MoveDown, true},
        {"two selected", {1, 2}, VkCmd::MoveDown, false},
        {"two selected", {1, 2}, VkCmd::Delete, true},
        {"no print info, no dialog", {}, VkCmd::Print, false},
    };
    for (const Case& c : cases) {
        // One list serves the whole table, so the selection of the case before has to be removed
        // first.
        list.ClearSelection();
        for (int row : c.selected)
            list.SetItemSelected(row, true);
        EXPECT_EQ(list.IsCommandEnabled(c.command), c.enabled) << c.state << " " << c.command;
    }

    // The derived list has the last word.
    list.refused = {VkCmd::New};
    EXPECT_FALSE(list.IsCommandEnabled(VkCmd::New));

    // A list that holds one selected row has no use for the two commands that can select several.
    list.SetSingleSelection(true);
    EXPECT_FALSE(list.IsCommandEnabled(VkCmd::SelectAll));
    EXPECT_FALSE(list.IsCommandEnabled(VkCmd::InvertSelection));

    RecordingList empty(u"/data/A/2007.rwd"_s);
    Fill(empty, {});
    // The number of rows is a condition of its own: in the filled list both commands were enabled
    // with nothing selected.
    EXPECT_FALSE(empty.IsCommandEnabled(VkCmd::Find));
    EXPECT_FALSE(empty.IsCommandEnabled(VkCmd::SelectAll));
}

// Left works without a selection because MoveUp does, and Right does nothing with two rows because
// MoveDown wants one. Ctrl+Right is not a shortcut, although row 0 alone would allow the move.
TEST(VkListCtrlTest, KeysSendTheirCommandsWhenEnabled)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QList<int> selected;
        QString call;  // "" : nothing runs
    };
    const Case cases[] = {
        {Qt::Key_Delete, Qt::NoModifier, {0}, u"delete"_s},
        {Qt::Key_Delete, Qt::NoModifier, {}, QString()},
        {Qt::Key_Delete, Qt::ShiftModifier, {0}, u"cut"_s},
        {Qt::Key_Home, Qt::ControlModifier, {0}, u"copy"_s},
        {Qt::Key_Home, Qt::ShiftModifier, {0}, u"paste"_s},
        {Qt::Key_N, Qt::ControlModifier, {}, u"new"_s},
        {Qt::Key_O, Qt::ControlModifier, {0}, u"open"_s},
        {Qt::Key_M, Qt::ControlModifier, {0}, u"modify"_s},
        {Qt::Key_V, Qt::ControlModifier, {}, u"paste"_s},
        {Qt::Key_Left, Qt::NoModifier, {}, u"up"_s},
        {Qt::Key_Right, Qt::NoModifier, {0}, u"down"_s},
        {Qt::Key_Right, Qt::NoModifier, {0, 1}, QString()},
        {Qt::Key_Right, Qt::ControlModifier, {0}, QString()},
    };
    for (const Case& c : cases) {
        PutClipboardText(u"复制/x/2007.rwd\n1001\n"_s, 512);  // so that paste is enabled
        // A new list for each key starts with no calls and no selection. The clipboard is refilled
        // too, since the cut and copy cases overwrite it.
        RecordingList list(u"/data/A/2007.rwd"_s);
        Fill(list, kSubjects);
        for (int row : c.selected)
            list.SetItemSelected(row, true);
        PressKey(View(list), c.key, c.mods);
        // Shift+Delete also expects a single word. The base class cut must therefore not go
        // through the virtual OnCopy, which would add a second one.
        EXPECT_EQ(list.calls, c.call.isEmpty() ? QStringList() : QStringList{c.call})
            << c.key << " " << int(c.mods);
    }
}

// Inverting {1} in four rows gives {0, 2, 3}; selecting all then brings row 1 back without
// dropping the others.
TEST(VkListCtrlTest, SelectAllAndInvertSelectionByKeys)
{
    RecordingList list;
    Fill(list, kSubjects);
    list.SetItemSelected(1, true);
    PressKey(View(list), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(list.GetSelectedItems(), (QList<int>{0, 2, 3}));
    PressKey(View(list), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list.GetSelectedItems(), (QList<int>{0, 1, 2, 3}));
}

TEST(VkListCtrlTest, CtrlClickTogglesOneRowAndKeepsTheOthers)
{
    RecordingList list;
    Fill(list, kSubjects);
    list.resize(400, 200);
    // Size and display come before the clicks because the click points are taken from the view's
    // layout.
    list.show();
    QTreeView* view = list.GetDetailsView();
    const auto click = [view](int row, Qt::KeyboardModifiers mods) {
        // Both visualRect and the mouse events use viewport coordinates, so the events go to the
        // viewport. The view itself also contains the header, which would shift the point.
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, mods);
        QApplication::sendEvent(view->viewport(), &press);
        // In Qt the button state of a release no longer contains the button just released, hence
        // NoButton.
        QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, mods);
        QApplication::sendEvent(view->viewport(), &release);
    };
    click(0, Qt::NoModifier);
    click(2, Qt::ControlModifier);
    EXPECT_EQ(list.GetSelectedItems(), (QList<int>{0, 2}));
    click(0, Qt::ControlModifier);
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{2});
}

// The sorted search needs rows in ascending order and takes the first text not less than the one
// asked for: 1100 lies between 1002 and 1122 and gives row 2. It compares characters, not numbers,
// so 9 is beyond 2221 and falls back to row 3; as a number it would have given row 0.
TEST(VkListCtrlTest, SelectItemByTextExactAndSorted)
{
    RecordingList list;
    Fill(list, {{u"1001"_s}, {u"1002"_s}, {u"1122"_s}, {u"2221"_s}});
    const struct {
        QString text;
        bool sorted;
        int row;
    } cases[] = {
        {u"1122"_s, false, 2},
        {u"1100"_s, false, -1},
        {u"1100"_s, true, 2},  // the first not less than it
        {u"1002"_s, true, 1},
        {u"9"_s, true, 3},     // none is: the last row
    };
    for (const auto& c : cases) {
        list.ClearSelection();
        EXPECT_EQ(list.SelectItemByText(c.text, c.sorted), c.row) << c.text.toStdString();
        EXPECT_EQ(list.GetSelectedItems(), c.row < 0 ? QList<int>() : QList<int>{c.row});
    }
    list.ClearSelection();
    list.SetItemSelected(0, true);
    // Adds to the selection instead of replacing it and returns how many texts were found. Row 0
    // stays, rows 3 and 1 join it, and 9999 is passed over, so the result is 2.
    EXPECT_EQ(list.SelectItemsByText({u"2221"_s, u"1002"_s, u"9999"_s}), 2);
    EXPECT_EQ(list.GetSelectedItems(), (QList<int>{0, 1, 3}));
}

TEST(VkListCtrlTest, DoubleClickAndEnterOpenTheRow)
{
    RecordingList list;
    Fill(list, kSubjects);
    list.resize(400, 200);
    list.show();
    QTreeView* view = list.GetDetailsView();
    // Aimed at the second column, so opening has to work for the row and not just for its first
    // cell.
    const QPoint at = view->visualRect(view->model()->index(1, 1)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    // The press before it selects row 1. Open is disabled without a selection, so a double-click
    // alone might find nothing to open.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &dbl);
    EXPECT_EQ(list.calls, QStringList{u"open"_s});

    // Enter opens too, in a list that is not in a dialog.
    PressKey(View(list), Qt::Key_Return);
    EXPECT_EQ(list.calls, (QStringList{u"open"_s, u"open"_s}));
}

TEST(VkListCtrlTest, ContextMenuShowsTheListItemsAndGraysThoseNotEnabled)
{
    RecordingList list(u"/data/A/2007.rwd"_s);
    Fill(list, kSubjects);
    list.resize(400, 200);
    list.show();
    QApplication::clipboard()->clear();
    const PopupResult popup = RightClickAndChoose(list.GetDetailsView()->viewport(), QPoint(5, 5), 0);
    ASSERT_TRUE(popup.shown);
    // The texts are compared in menu order, and an empty one is a separator. The tab parts the
    // label from the shortcut, which Qt shows in a column of its own.
    const QStringList expected = {
        u"新增(&N)...\tCtrl+N"_s, u"打开(&O)...\tCtrl+O"_s, u"修改(&S)...\tCtrl+M"_s, u"删除(&R)\tDelete"_s, QString(),
        u"剪切(&T)\tCtrl+X"_s, u"复制(&C)\tCtrl+C"_s, u"粘贴(&P)\tCtrl+V"_s, u"全选(&A)\tCtrl+A"_s,
        u"反向选择(&F)\tCtrl+R"_s, u"查找(&F)\tCtrl+F"_s, u"查找下一个(&E)\tF3"_s, QString(), u"帮助(&H)\tF1"_s,
        u"计算器(&B)\tF12"_s, QString(), u"打印 ...\tCtrl+P"_s, u"打印页面设置 ..."_s, u"打印机设置 ..."_s, QString(),
        u"大图标(&G)"_s, u"小图标(&M)"_s, u"列表(&L)"_s, u"详细资料(&D)"_s,
    };
    EXPECT_EQ(popup.items, expected);
    EXPECT_TRUE(popup.enabledCommands.contains(VkCmd::New));
    // No row is selected when the menu opens, so Copy is gray; Paste is gray because the clipboard
    // was cleared above.
    EXPECT_FALSE(popup.enabledCommands.contains(VkCmd::Copy));
    EXPECT_FALSE(popup.enabledCommands.contains(VkCmd::Paste));
    EXPECT_FALSE(popup.enabledCommands.contains(VkCmd::FindNext));
}

TEST(VkListCtrlTest, ViewModeCommandsSwitchTheView)
{
    RecordingList list;
    Fill(list, kSubjects);
    // Selected once before the first switch, so the selection has to survive all the changes of
    // view below.
    list.SetItemSelected(2, true);
    const struct {
        int command;
        int mode;
    } cases[] = {
        {VkCmd::ViewLargeIcons, LVS_ICON},
        {VkCmd::ViewSmallIcons, LVS_SMALLICON},
        {VkCmd::ViewList, LVS_LIST},
        {VkCmd::ViewDetails, LVS_REPORT},
    };
    for (const auto& c : cases) {
        list.SendCommand(c.command);
        EXPECT_EQ(list.GetViewMode(), c.mode);
        EXPECT_EQ(list.GetSelectedItems(), QList<int>{2});  // the selection belongs to the rows
    }
}

// The program's template box shows its lists as icons: an item clicked there must be the
// selected row that opening and the other commands read.
TEST(VkListCtrlTest, AClickInTheIconViewSelectsTheWholeRow)
{
    RecordingList list;
    Fill(list, kSubjects);
    list.SetViewMode(LVS_ICON);
    list.resize(400, 300);
    list.show();
    QListView* icons = list.GetIconView();
    // Row 0 is clicked while row 2 is selected, so the second click has to replace the selection
    // and not extend it.
    for (int row : {2, 0}) {
        const QPoint at = icons->visualRect(icons->model()->index(row, 0)).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, at, icons->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(icons->viewport(), &click);
        }
        EXPECT_EQ(list.GetSelectedItems(), QList<int>{row});
        // The icon view shows one item for a row of three columns; the count has to be of rows,
        // not of cells.
        EXPECT_EQ(list.GetSelectedCount(), 1);
    }
}

TEST(VkListCtrlTest, FindFromTheMenuSearchesTheColumnUnderTheClickAndKeepsIt)
{
    UserFolders folders;
    PromptScript prompts;
    QDialog owner;
    owner.setWindowTitle(u"科目列表"_s);
    // Belongs to the dialog through its parent, so the test does not delete it.
    auto* list = new RecordingList(u"/data/A/2007.rwd"_s, &owner);
    (new QVBoxLayout(&owner))->addWidget(list);
    Fill(*list, kSubjects);
    owner.resize(400, 200);
    owner.show();

    QString note;
    VkModalScript dialogs;
    // Queued before the click because the find dialog runs modally inside the menu command, and
    // the click does not return until it is closed.
    dialogs.then([&note](CVkDlg& dlg) {
        note = dlg.GetDlgItemAs<QLabel>(1003)->text();
        dlg.GetDlgItemAs<QComboBox>(1000)->setEditText(u"北京"_s);
        dlg.SendCommand(IDOK);
    });
    // A point in the third column (widths 100 each).
    const PopupResult popup = RightClickAndChoose(list->GetDetailsView()->viewport(), QPoint(250, 5), VkCmd::Find);
    ASSERT_TRUE(popup.shown);
    // The click at x 250 is in the column with index 2; the note counts from 1 and so says 3.
    EXPECT_EQ(note, u"注：在第 3 栏中查找"_s);
    EXPECT_EQ(list->GetSearchColumn(), 2);
    EXPECT_EQ(list->GetSelectedItems(), QList<int>{1});  // 北京 in row 1, searched from row 1 on

    // F3 repeats the text and the column without a dialog, so no step is queued for it. From row 1
    // the next 北京 is in row 3.
    PressKey(View(*list), Qt::Key_F3);
    EXPECT_EQ(list->GetSelectedItems(), QList<int>{3});

    // Ctrl+F later keeps the column chosen by the menu.
    dialogs.then([&note](CVkDlg& dlg) {
        note = dlg.GetDlgItemAs<QLabel>(1003)->text();
        dlg.GetDlgItemAs<QComboBox>(1000)->setEditText(u"上海"_s);
        dlg.SendCommand(IDOK);
    });
    PressKey(View(*list), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(note, u"注：在第 3 栏中查找"_s);
    // Row 2 lies above the selected row 3, so a new search is not limited to the rows below the
    // selection.
    EXPECT_EQ(list->GetSelectedItems(), QList<int>{2});
    EXPECT_TRUE(prompts.shown().empty());
    // Both steps were used up, which shows that the find dialog opened for the menu and again for
    // Ctrl+F.
    EXPECT_EQ(dialogs.pending(), 0);
}

// A list gets its print key from the dialog that holds it: the number is the dialog's id and the
// title its window caption.
TEST(VkListCtrlTest, PrintNeedsADatabaseAndTakesTheDialogsIdAndCaption)
{
    CVkDlg dlg(731);
    dlg.setWindowTitle(u"往来单位"_s);
    auto* inDialog = new RecordingList(u"/data/A/2007.rwd"_s, &dlg);
    Fill(*inDialog, kSubjects);
    int number = 0;
    QString title;
    EXPECT_TRUE(inDialog->GetPrintKey(number, title));
    EXPECT_EQ(number, 731);
    EXPECT_EQ(title, u"往来单位"_s);
    EXPECT_TRUE(inDialog->IsCommandEnabled(VkCmd::Print));

    // Dialog and rows are the same as before, so the empty path alone turns printing and page
    // setup off.
    auto* noPath = new RecordingList(QString(), &dlg);
    Fill(*noPath, kSubjects);
    EXPECT_FALSE(noPath->IsCommandEnabled(VkCmd::Print));
    EXPECT_FALSE(noPath->IsCommandEnabled(VkCmd::PageSetup));
}

TEST(VkListCtrlTest, ChineseRowsAreDrawnInTheProgramsFont)
{
    InstallFontSubstitutions();
    RecordingList list;
    list.setFont(QFont(u"宋体"_s, 9));
    Fill(list, kSubjects);
    list.resize(400, 160);
    list.show();
    QTreeView* view = list.GetDetailsView();
    const QRect cell = view->visualRect(view->model()->index(0, 1));
    ASSERT_FALSE(cell.isEmpty());

    QImage image(list.size(), QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it gets a known colour before the list is drawn
    // into it.
    image.fill(Qt::white);
    list.render(&image);
    // The cell rectangle is relative to the viewport, but the image shows the whole list with its
    // header. Without the offset the wrong area would be counted.
    const QPoint offset = view->viewport()->mapTo(&list, QPoint(0, 0));
    const QRect area = cell.translated(offset);
    // The short name does not reach the right end of its cell, so a pixel there gives the
    // background in whatever colour the style draws it.
    const QRgb background = image.pixel(area.right() - 1, area.center().y());
    int inked = 0;
    // A pixel counts as ink when it is more than 80 grey levels darker than the background. On
    // white, 255, that means below 175, which leaves out faint smoothing at the edges.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < qGray(background) - 80)
                ++inked;
    EXPECT_GT(inked, 20) << "the name 银行存款 left no ink in its cell";
    // Boxes drawn for missing glyphs would leave ink too, so the family is checked as well.
    // QFontInfo reports the font that was really found, not the one that was asked for.
    EXPECT_EQ(QFontInfo(view->font()).family().contains(u"UMing"_s), true) << QFontInfo(view->font()).family().toStdString();
}
