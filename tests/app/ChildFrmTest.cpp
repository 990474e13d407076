#include "AppTestSupport.h"

#include "app/MenuKeys.h"
#include "app/VkChildFrm.h"
#include "app/VkMainFrm.h"
#include "platform/db/JetBusyTimeout.h"
#include "support/KeyPress.h"
#include "support/WidgetEvents.h"
#include "ui/VkDlg.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <QWhatsThis>

using namespace Qt::StringLiterals;

namespace {

// A document's view that copies: it owns command 57634.
class CopyingView : public QWidget, public CVkCmdTarget {
public:
    bool OnCmdMsg(int id, CCmdUI* ui) override
    {
        if (id != ID_EDIT_COPY)
            return false;
        if (!ui)
            ++copies;
        return true;
    }
    int copies = 0;
};

// A document's view whose copy the engine stops: the first `failures` runs raise `kind`.
class FailingView : public QWidget, public CVkCmdTarget {
public:
    bool OnCmdMsg(int id, CCmdUI* ui) override
    {
        if (id != ID_EDIT_COPY)
            return false;
        if (!ui && ++runs <= failures) {
            // As the layer does for a lock it met: the file it belongs to.
            if (kind == JetErrorClass::Locked)
                JetNoteBusyFile(u"/账套/2007.rwd"_s);
            throw JetError(kind, kind == JetErrorClass::Locked ? u"database is locked"_s : u"Overflow."_s,
                           u"Update P0 Set MK='1'"_s);
        }
        return true;
    }
    JetErrorClass kind = JetErrorClass::Locked;
    int failures = 0;
    int runs = 0;
};

CVkChildFrm* MakeDocument(const QString& title, bool withToolBar)
{
    auto* child = new CVkChildFrm;
    child->setWindowTitle(title);
    child->setWidget(new CopyingView);
    for (const char16_t* text : {u"文件(&F)", u"编辑(&E)"}) {
        auto* menu = new QMenu(QString::fromUtf16(text));
        menu->addAction(title)->setData(ID_EDIT_COPY);
        child->AddMenu(menu);
    }
    if (withToolBar) {
        auto* bar = new QToolBar(title);
        bar->setObjectName(title);
        bar->addAction(u"复制"_s)->setData(ID_EDIT_COPY);
        child->SetToolBar(bar);
    }
    return child;
}

// A document window with the shared window menu (窗口: 层叠, 平铺), as the grid windows have.
CVkChildFrm* MakeWindowedDocument(const QString& title)
{
    CVkChildFrm* child = MakeDocument(title, false);
    auto* windows = new QMenu(u"窗口(&W)"_s);
    windows->addAction(u"层叠(&C)"_s)->setData(57650);
    windows->addAction(u"平铺(&T)"_s)->setData(57651);
    child->AddMenu(windows);
    child->SetWindowMenu(windows);
    return child;
}

// The window list of the active window's window menu: each entry's text, "*" before the checked one.
QStringList WindowList(CVkMainFrm* frame)
{
    QStringList out;
    CVkChildFrm* active = frame->GetActiveChildFrame();
    if (!active || !active->GetWindowMenu())
        return out;
    QMenu* menu = active->GetWindowMenu();
    emit menu->aboutToShow();
    bool listed = false;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            listed = true;
            continue;
        }
        if (listed)
            out << (action->isChecked() ? u"*"_s : QString()) + action->text();
    }
    return out;
}

QAction* WindowEntry(CVkMainFrm* frame, const QString& text)
{
    for (QAction* action : frame->GetActiveChildFrame()->GetWindowMenu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

class ChildFrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        JetDb::SetDefaultBusyTimeout(200);
        app.onRegisterModules = [](TestApp& a) {
            a.add(1, u"复式账"_s, 309)->setupItems = {{43502, u"会计科目(&S)..."_s}};
            a.add(2, u"单式账"_s, 310);
            a.add(3, u"报表"_s, 304);
        };
        app.SetCommandLine({});
        ASSERT_TRUE(app.InitInstance());
        frame = app.GetMainFrame();
        Settle();
    }

    UserFolders folders;
    TestApp app;
    CVkMainFrm* frame = nullptr;
};

TEST_F(ChildFrmTest, ADocumentOpensMaximisedWithItsMenusAndToolBarAndClosingBringsTheFramesBack)
{
    const QStringList frameMenus{u"文件(&F)"_s, u"设置(&S)"_s, u"系统(&X)"_s, u"查看(&V)"_s, u"帮助(&H)"_s};
    EXPECT_EQ(MenuBarTitles(frame), frameMenus);
    EXPECT_FALSE(app.IsChildFrameActive());

    QPointer<CVkChildFrm> child = MakeDocument(u"记账凭证"_s, true);
    QPointer<QToolBar> childBar = child->GetToolBar();
    frame->AddChildFrame(child);
    Settle();
    EXPECT_TRUE(child->isMaximized());
    EXPECT_EQ(frame->GetActiveChildFrame(), child);
    EXPECT_TRUE(app.IsChildFrameActive());
    EXPECT_EQ(MenuBarTitles(frame), (QStringList{u"文件(&F)"_s, u"编辑(&E)"_s}));
    EXPECT_FALSE(frame->GetToolBar()->isVisible());
    EXPECT_TRUE(childBar->isVisible());
    EXPECT_EQ(childBar->window(), frame);
    EXPECT_EQ(frame->toolBarArea(childBar), Qt::TopToolBarArea);
    // The frame's title names the document.
    EXPECT_TRUE(frame->windowTitle().contains(u"记账凭证"_s));

    child->close();
    Settle();
    EXPECT_TRUE(child.isNull());
    EXPECT_TRUE(childBar.isNull());
    EXPECT_FALSE(app.IsChildFrameActive());
    EXPECT_EQ(MenuBarTitles(frame), frameMenus);
    EXPECT_TRUE(frame->GetToolBar()->isVisible());
    EXPECT_EQ(frame->windowTitle(), u"Zelquin财务软件(测试版)"_s);
}

TEST_F(ChildFrmTest, ADocumentWithoutAToolBarKeepsTheFramesOne)
{
    frame->SendCommand(43120);  // the operator hid the tool bar
    Settle();
    CVkChildFrm* child = MakeDocument(u"科目余额表"_s, false);
    frame->AddChildFrame(child);
    Settle();
    EXPECT_FALSE(frame->GetToolBar()->isVisible());
    frame->SendCommand(43120);
    Settle();
    EXPECT_TRUE(frame->GetToolBar()->isVisible());
    child->close();
    Settle();
    EXPECT_TRUE(frame->GetToolBar()->isVisible());
}

TEST_F(ChildFrmTest, EveryActivationMaximisesTheDocument)
{
    CVkChildFrm* first = MakeDocument(u"甲"_s, false);
    frame->AddChildFrame(first);
    Settle();
    first->showNormal();
    Settle();
    EXPECT_FALSE(first->isMaximized());

    CVkChildFrm* second = MakeDocument(u"乙"_s, false);
    frame->AddChildFrame(second);
    Settle();
    EXPECT_TRUE(second->isMaximized());
    EXPECT_EQ(frame->GetActiveChildFrame(), second);

    frame->GetMdiArea()->setActiveSubWindow(first);
    Settle();
    EXPECT_EQ(frame->GetActiveChildFrame(), first);
    EXPECT_TRUE(first->isMaximized());
    EXPECT_EQ(MenuBarTitles(frame), (QStringList{u"文件(&F)"_s, u"编辑(&E)"_s}));
    EXPECT_EQ(frame->menuBar()->actions()[0]->menu()->actions()[0]->text(), u"甲"_s);
}

TEST_F(ChildFrmTest, CommandsReachTheDocumentFirst)
{
    bool handled = true;
    EXPECT_FALSE(frame->QueryCommand(ID_EDIT_COPY, &handled).m_bEnabled);
    EXPECT_FALSE(handled);

    CVkChildFrm* child = MakeDocument(u"明细账"_s, false);
    frame->AddChildFrame(child);
    Settle();
    auto* view = static_cast<CopyingView*>(child->widget());
    frame->UpdateCommandUI();
    for (QAction* action : frame->GetToolBar()->actions())
        if (action->data().toInt() == ID_EDIT_COPY) {
            EXPECT_TRUE(action->isEnabled());
            action->trigger();
        }
    // The document's own menu item too.
    QMenu* edit = frame->menuBar()->actions()[1]->menu();
    emit edit->aboutToShow();
    edit->actions()[0]->trigger();
    EXPECT_EQ(view->copies, 2);

    // Commands the document does not own still reach the frame and the application.
    app.commands = {{57601, true}};
    EXPECT_TRUE(frame->SendCommand(57601));
    EXPECT_EQ(app.commandsRun, QList<int>{57601});
}

TEST_F(ChildFrmTest, ContextHelpInADocumentIsTheProgramsContextHelp)
{
    frame->AddChildFrame(MakeDocument(u"总账"_s, false));
    Settle();
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    EXPECT_TRUE(frame->SendCommand(ID_CONTEXT_HELP));
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    QWhatsThis::leaveWhatsThisMode();
    // Help itself is the frame's.
    app.helpRequests.clear();
    frame->SendCommand(ID_HELP);
    EXPECT_EQ(app.helpRequests.size(), 1);
}

// A command the engine stops ends with a message, not with the program: a busy file may be
// tried again at once, any other error is shown as the engine gave it.
TEST_F(ChildFrmTest, ACommandTheEngineStopsEndsWithAMessageAndABusyFileIsTriedAgain)
{
    const struct {
        const char* name;
        JetErrorClass kind;
        int failures;
        std::vector<int> answers;
        QStringList messages;
        int runs;
    } cases[] = {
        {"busy, tried again until it runs", JetErrorClass::Locked, 2, {IDRETRY, IDRETRY},
         {u"复制：数据文件“2007.rwd”正忙，请稍后再试！"_s, u"复制：数据文件“2007.rwd”正忙，请稍后再试！"_s}, 3},
        {"busy, given up", JetErrorClass::Locked, 5, {IDCANCEL}, {u"复制：数据文件“2007.rwd”正忙，请稍后再试！"_s}, 1},
        {"another error", JetErrorClass::Runtime, 1, {}, {u"数值超出范围！"_s}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* child = new CVkChildFrm;
        child->setWindowTitle(u"记账凭证"_s);
        auto* view = new FailingView;
        view->kind = c.kind;
        view->failures = c.failures;
        child->setWidget(view);
        frame->AddChildFrame(child);
        Settle();
        PromptScript prompts;
        for (int answer : c.answers)
            prompts.answer(answer);
        EXPECT_TRUE(frame->SendCommand(ID_EDIT_COPY));
        EXPECT_EQ(view->runs, c.runs);
        EXPECT_EQ(prompts.messages(), c.messages);
        EXPECT_EQ(prompts.pending(), 0);
        EXPECT_TRUE(frame->isVisible());
        child->close();
        Settle();
    }
}

// What a menu item shows after its tab, read as the keys a person presses.
TEST(MenuKeys, TheKeysAnItemShows)
{
    const struct {
        const char16_t* text;
        QStringList keys;
    } cases[] = {
        {u"打印 ...\tCtrl+P", {u"Ctrl+P"_s}},
        {u"保存\tCtrl+S", {u"Ctrl+S"_s}},
        {u"退出(&X)\tAlt+F4", {u"Alt+F4"_s}},
        {u"删除(D)\tDelete", {u"Del"_s}},
        {u"在当前行处加一空行\tShift+Enter", {u"Shift+Return"_s, u"Shift+Enter"_s}},
        {u"上一张凭证\tCtrl+PaUp", {u"Ctrl+PgUp"_s}},
        {u"下一张凭证\tCtrl+PaDn", {u"Ctrl+PgDown"_s}},
        {u"查找最大凭证号(&M)\tCtrl+F2", {u"Ctrl+F2"_s}},
        {u"复核登账\tF11", {u"F11"_s}},
        {u"关闭", {}},
        {u"保存\t", {}},
        {u"未知\t某键", {}},
    };
    for (const auto& c : cases) {
        QStringList keys;
        for (const QKeySequence& key : KeysShownIn(QString::fromUtf16(c.text)))
            keys << key.toString(QKeySequence::PortableText);
        EXPECT_EQ(keys, c.keys) << QString::fromUtf16(c.text).toStdString();
    }
}

// The keys a document's menus show run their items' commands while the focus is in the
// document, through the frame's routing as a click; a key of the document's own key table keeps
// its command, and the frame's own key of the same name gives way while the document is active.
TEST_F(ChildFrmTest, TheKeysADocumentsMenusShowRunTheirItems)
{
    CVkChildFrm* child = MakeDocument(u"记账凭证"_s, false);
    auto* view = static_cast<CopyingView*>(child->widget());
    view->setFocusPolicy(Qt::StrongFocus);
    child->GetMenus()[0]->addAction(u"复制\tCtrl+C"_s)->setData(ID_EDIT_COPY);
    child->GetMenus()[0]->addAction(u"打开\tCtrl+O"_s)->setData(ID_FILE_OPEN);
    child->GetMenus()[1]->addAction(u"另一复制\tCtrl+C"_s)->setData(57635);
    // The document's own key table gives Ctrl+Y to another command.
    auto* own = new QAction(child);
    own->setShortcut(QKeySequence(u"Ctrl+Y"_s));
    own->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    child->addAction(own);
    child->GetMenus()[1]->addAction(u"恢复\tCtrl+Y"_s)->setData(57644);
    frame->AddChildFrame(child);
    frame->show();
    QApplication::setActiveWindow(frame);
    view->setFocus();
    Settle();

    QList<int> sent;
    frame->SetCommandWatch([&sent](int id) {
        sent << id;
        return id == ID_EDIT_COPY;
    });
    PressUserKey(view, Qt::Key_C, Qt::ControlModifier);
    PressUserKey(view, Qt::Key_O, Qt::ControlModifier);
    PressUserKey(view, Qt::Key_Y, Qt::ControlModifier);
    Settle();
    frame->SetCommandWatch({});
    // Ctrl+C the first item's, once; Ctrl+O the item's (the frame's own Ctrl+O gives way);
    // Ctrl+Y stays the key table's.
    EXPECT_EQ(std::vector<int>(sent.begin(), sent.end()), (std::vector<int>{ID_EDIT_COPY, ID_FILE_OPEN}));
    EXPECT_EQ(view->copies, 1);
    // Activated again, the window binds its keys anew, never twice.
    child->BindMenuKeys();
    child->BindMenuKeys();
    Settle();
    int bound = 0;
    for (QAction* action : child->actions())
        bound += action->shortcuts().contains(QKeySequence(u"Ctrl+C"_s)) ? 1 : 0;
    EXPECT_EQ(bound, 1);
    PressUserKey(view, Qt::Key_C, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(view->copies, 2);
}

} // namespace

// The window menu lists the open windows (numbered, the active one checked); an entry brings its
// window to the front; Ctrl+Tab and Ctrl+Shift+Tab step through them and Ctrl+F4 closes the
// active one.
TEST_F(ChildFrmTest, TheWindowMenuListsTheWindowsAndTheKeysStepThroughAndCloseThem)
{
    frame->show();
    QPointer<CVkChildFrm> first = MakeWindowedDocument(u"甲"_s);
    QPointer<CVkChildFrm> second = MakeWindowedDocument(u"乙"_s);
    QPointer<CVkChildFrm> third = MakeWindowedDocument(u"丙"_s);
    for (CVkChildFrm* child : {first.data(), second.data(), third.data()}) {
        frame->AddChildFrame(child);
        Settle();
    }
    EXPECT_EQ(WindowList(frame), (QStringList{u"&1 甲"_s, u"&2 乙"_s, u"*&3 丙"_s}));
    // The frame's own items stay first.
    EXPECT_EQ(third->GetWindowMenu()->actions().value(0)->text(), u"层叠(&C)"_s);

    QAction* entry = WindowEntry(frame, u"&1 甲"_s);
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    Settle();
    EXPECT_EQ(frame->GetActiveChildFrame(), first);
    EXPECT_TRUE(first->isMaximized());
    EXPECT_EQ(frame->GetMdiArea()->subWindowList(QMdiArea::StackingOrder).constLast(), first);
    EXPECT_EQ(WindowList(frame), (QStringList{u"*&1 甲"_s, u"&2 乙"_s, u"&3 丙"_s}));

    const auto press = [this](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame;
        PressUserKey(target, key, modifiers);
        Settle();
    };
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(frame->GetActiveChildFrame(), second);
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(frame->GetActiveChildFrame(), third);
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(frame->GetActiveChildFrame(), first);
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(frame->GetActiveChildFrame(), third);
    EXPECT_EQ(frame->GetMdiArea()->subWindowList(QMdiArea::StackingOrder).constLast(), third);

    press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(third.isNull());
    ASSERT_NE(frame->GetActiveChildFrame(), nullptr);
    EXPECT_EQ(WindowList(frame).size(), 2);
    press(Qt::Key_F4, Qt::ControlModifier);
    press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(frame->GetActiveChildFrame(), nullptr);
}

// Past nine windows the menu ends with "其他窗口(&M)...", whose list chooses any of them.
TEST_F(ChildFrmTest, TheWindowsPastNineAreChosenFromAList)
{
    QList<CVkChildFrm*> children;
    for (int i = 1; i <= 11; ++i) {
        children << MakeWindowedDocument(u"凭证%1"_s.arg(i));
        frame->AddChildFrame(children.constLast());
        Settle();
    }
    const QStringList listed = WindowList(frame);
    ASSERT_EQ(listed.size(), 10);
    // The active window, the eleventh, stands ninth and checked, so the menu always shows it.
    EXPECT_EQ(listed[7], u"&8 凭证8"_s);
    EXPECT_EQ(listed[8], u"*&9 凭证11"_s);
    EXPECT_EQ(listed[9], u"其他窗口(&M)..."_s);

    VkModalScript script;
    QStringList shown;
    script.then([&shown](CVkDlg& dlg) {
        auto* list = dlg.GetDlgItemAs<QListWidget>(1001);
        ASSERT_NE(list, nullptr);
        for (int r = 0; r < list->count(); ++r)
            shown << list->item(r)->text();
        EXPECT_EQ(list->currentRow(), 10);  // the active window
        list->setCurrentRow(9);
        dlg.SendCommand(IDOK);
    });
    WindowEntry(frame, u"其他窗口(&M)..."_s)->trigger();
    Settle();
    EXPECT_EQ(shown.size(), 11);
    EXPECT_EQ(frame->GetActiveChildFrame(), children[9]);
    EXPECT_EQ(frame->GetMdiArea()->subWindowList(QMdiArea::StackingOrder).constLast(), children[9]);
}

// A window opened after a dialog without a parent (a picker on the way to it) had the focus,
// over a maximised one, is the active window, in front, maximised and with the focus.
TEST_F(ChildFrmTest, AWindowOpenedOverAMaximisedOneIsActiveAndInFront)
{
    frame->show();
    CVkChildFrm* first = MakeWindowedDocument(u"记账凭证"_s);
    frame->AddChildFrame(first);
    Settle();
    ASSERT_TRUE(first->isMaximized());
    first->widget()->setFocus();

    VkModalScript script;
    script.ok();
    CVkDlg picker(800);
    picker.DoModal();
    CVkChildFrm* second = MakeWindowedDocument(u"固定资产卡片"_s);
    second->widget()->setFocusPolicy(Qt::StrongFocus);
    frame->AddChildFrame(second);
    Settle();
    EXPECT_EQ(frame->GetActiveChildFrame(), second);
    EXPECT_TRUE(second->isMaximized());
    EXPECT_EQ(frame->GetMdiArea()->subWindowList(QMdiArea::StackingOrder).constLast(), second);
    EXPECT_TRUE(second->isAncestorOf(QApplication::focusWidget())) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
}
