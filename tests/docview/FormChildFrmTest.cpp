/*
 * Opens test documents in the program's frame and checks what a document window brings with it:
 * the merged menus, a tool bar and status bar of its own, and the hiding of the main bars while a
 * window is open. The tests open documents with open(), reach a window through FrameOf, and then
 * send commands to the frame or trigger the window's own buttons. CTestDoc's static members
 * (readOnly, modified, saves, alive) steer the documents and show what became of them. After a
 * close, Settle() is called before the outcome is read.
 */
#include "DocViewTestSupport.h"

#include "app/AppResources.h"
#include "support/WindowLook.h"

#include <QMenu>
#include <QMenuBar>
#include <QAbstractButton>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QStatusBar>
#include <QToolBar>

namespace {

QStringList Titles(const QList<QMenu*>& menus)
{
    QStringList titles;
    for (QMenu* menu : menus)
        titles << menu->title();
    return titles;
}

// A separator is reported as 0, so a comparison checks the grouping as well as the commands. An
// action without a number in its data also comes out as 0.
QList<int> Commands(QMenu* menu)
{
    QList<int> ids;
    for (QAction* action : menu->actions())
        ids << (action->isSeparator() ? 0 : action->data().toInt());
    return ids;
}

// Lets the window system show what was asked for.
void Wait(int ms)
{
    // A local event loop keeps painting and timers running during the pause, which a plain sleep
    // would block.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Gives null when the document's frame is of another class, so the result is asserted before use
// where that matters. The document itself must not be null.
CFormChildFrm* FrameOf(CVkDoc* doc) { return qobject_cast<CFormChildFrm*>(doc->GetFrame()); }

// The order counts: the tests reach single menus by index, so 0 is 文件, 2 is 凭证, 3 is 查看 and 4 is
// 窗口.
const QStringList kMergedTitles = {u"文件(&F)"_s, u"编辑(&E)"_s, u"凭证(&P)"_s, u"查看(&V)"_s, u"窗口(&W)"_s,
                                   u"帮助(&H)"_s};

TEST_F(DocViewTest, EachWindowHasTheSharedPopupsOnceAroundTheTemplatesMenus)
{
    CTestDoc* first = open();
    CTestDoc* second = open();
    ASSERT_TRUE(first && second);
    for (CTestDoc* doc : {first, second}) {
        CFormChildFrm* child = FrameOf(doc);
        ASSERT_TRUE(child);
        EXPECT_EQ(Titles(child->GetMenus()), kMergedTitles);
        // Merging a second time must change nothing; a merge that simply appended would list the
        // shared titles twice.
        child->MergeModuleMenu();
        EXPECT_EQ(Titles(child->GetMenus()), kMergedTitles);
        const QList<int> file = Commands(child->GetMenus()[0]);
        // Only the first place in 文件 is fixed here; the commands below may stand anywhere in the
        // menu.
        EXPECT_EQ(file.first(), 43100);
        for (int id : std::initializer_list<int>{ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_SAVE_AS_TEXT, ID_DOCUMENT_PROPERTIES})
            EXPECT_TRUE(file.contains(id)) << id;
        // The 0 is the separator between the two commands, as Commands reports it.
        EXPECT_EQ(Commands(child->GetMenus()[2]), (QList<int>{43450, 0, 43451}));
        // 查看 acts on the window's own bars; the rest of the main 查看 stays.
        const QList<int> view = Commands(child->GetMenus()[3]);
        EXPECT_EQ(view.mid(0, 2), (QList<int>{ID_FRAME_TOOLBAR, ID_FRAME_STATUS_BAR}));
        EXPECT_FALSE(view.contains(ID_VIEW_TOOLBAR));
        EXPECT_TRUE(view.contains(ID_VIEW_TEMPLATEBOX));
        EXPECT_EQ(child->GetMenus()[3]->actions()[0]->text(), u"工具栏(&G)"_s);
        // 窗口: the two arrangements, then the list of the open windows.
        const QList<int> windows = Commands(child->GetMenus()[4]);
        EXPECT_EQ(windows.mid(0, 2), (QList<int>{ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ}));
        for (int id : windows.mid(2))
            EXPECT_TRUE(id == 0 || (id >= ID_WINDOW_FIRST_CHILD && id <= ID_WINDOW_MORE)) << id;
    }
    // The active window's menus are the menu bar.
    QStringList bar;
    for (QAction* action : frame->menuBar()->actions())
        bar << action->text();
    EXPECT_EQ(bar, kMergedTitles);
    // The window opened last is the active one, so the bar read above is that of the second
    // document.
    EXPECT_EQ(frame->GetActiveChildFrame(), FrameOf(second));
}

TEST_F(DocViewTest, TheWindowsViewMenuTogglesItsOwnBars)
{
    CTestDoc* doc = open();
    ASSERT_TRUE(doc);
    CFormChildFrm* child = FrameOf(doc);
    QToolBar* toolBar = child->GetFrameToolBar();
    QStatusBar* statusBar = child->GetFrameStatusBar();
    ASSERT_TRUE(toolBar && statusBar);
    EXPECT_EQ(statusBar->findChild<QLabel*>(u"pane1"_s)->text(), u"操作：101,管理员"_s);
    QStringList tips;
    for (QAction* action : toolBar->actions())
        if (!action->isSeparator())
            tips << action->toolTip();
    // The order is relied on below, where first() is taken as the save button and last() as the
    // close button.
    EXPECT_EQ(tips, (QStringList{u"保存"_s, u"关闭"_s}));
    EXPECT_FALSE(toolBar->isHidden());

    // The main bars' state is recorded and not assumed, because it depends on the open window. The
    // window's commands must leave both as they were.
    const bool mainStatusHidden = frame->statusBar()->isHidden();
    const bool mainToolHidden = frame->GetToolBar()->isHidden();
    EXPECT_EQ(frame->QueryCommand(ID_FRAME_TOOLBAR).m_nCheck, 1);
    EXPECT_TRUE(frame->SendCommand(ID_FRAME_TOOLBAR));
    EXPECT_TRUE(toolBar->isHidden());
    EXPECT_EQ(frame->QueryCommand(ID_FRAME_TOOLBAR).m_nCheck, 0);
    EXPECT_TRUE(frame->SendCommand(ID_FRAME_STATUS_BAR));
    EXPECT_TRUE(statusBar->isHidden());
    EXPECT_EQ(frame->statusBar()->isHidden(), mainStatusHidden);
    EXPECT_EQ(frame->GetToolBar()->isHidden(), mainToolHidden);
    // The same command sent again shows the bar, so it is a toggle and not a plain hide.
    EXPECT_TRUE(frame->SendCommand(ID_FRAME_TOOLBAR));
    EXPECT_FALSE(toolBar->isHidden());

    // The buttons follow their commands' rules.
    QAction* save = toolBar->actions().first();
    child->UpdateToolBarState();
    EXPECT_TRUE(save->isEnabled());
    CTestDoc::readOnly = true;
    // The flag is changed behind the window's back, so the buttons are brought up to date by hand
    // before they are read.
    child->UpdateToolBarState();
    EXPECT_FALSE(save->isEnabled());
    // A disabled action ignores trigger(), so the save counter must stay at 0.
    save->trigger();
    EXPECT_EQ(CTestDoc::saves, 0);

    // The tool-bar button runs its command through the routing.
    CTestDoc::modified = false;
    // With modified set to false the close raises no save question, which would otherwise wait for
    // an answer.
    toolBar->actions().last()->trigger();
    Settle();
    EXPECT_EQ(CTestDoc::alive, 0);
}

TEST_F(DocViewTest, TheMainBarsHideWithTheFirstWindowAndComeBackAsTheyWere)
{
    // One main bar is hidden and the other left visible beforehand. Restoring the earlier state
    // can then be told apart from simply showing both.
    frame->ShowControlBar(frame->statusBar(), false);  // the operator hid the status bar
    ASSERT_FALSE(frame->GetToolBar()->isHidden());
    CTestDoc* first = open();
    EXPECT_TRUE(frame->GetToolBar()->isHidden());
    EXPECT_TRUE(frame->statusBar()->isHidden());
    CTestDoc* second = open();
    first->OnCloseDocument();
    Settle();
    // One window is still open, so the main bars stay hidden; closing the last one brings them
    // back.
    EXPECT_TRUE(frame->GetToolBar()->isHidden());
    second->OnCloseDocument();
    Settle();
    EXPECT_FALSE(frame->GetToolBar()->isHidden());
    EXPECT_TRUE(frame->statusBar()->isHidden());
    EXPECT_TRUE(IsTemplateBoxVisible());
    QStringList bar;
    for (QAction* action : frame->menuBar()->actions())
        bar << action->text();
    // With no window left the bar holds the main menus again: 文件 still leads, and 编辑, which came
    // with the windows, is gone.
    EXPECT_EQ(bar.first(), u"文件(&F)"_s);
    EXPECT_FALSE(bar.contains(u"编辑(&E)"_s));
}

// Two windows of the test document in the program's frame, for a person to look at: with
// DOCVIEW_SCREENSHOT naming a folder, the frame is shown and captured there.
TEST_F(DocViewTest, TwoWindowsInTheProgramsFrame)
{
    CTestDoc* first = open();
    CTestDoc* second = open(false);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(frame->GetMdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(FrameOf(first)->windowTitle(), u"测试凭证录入"_s);
    const QString folder = qEnvironmentVariable("DOCVIEW_SCREENSHOT");
    // An ordinary run ends here, after the checks above; the rest shows windows and takes several
    // waits.
    if (folder.isEmpty())
        return;
    frame->showMaximized();
    frame->resize(1024, 700);
    Wait(800);
    frame->grab().save(folder + u"/docview-new-window.png"_s);
    FrameOf(first)->ActivateFrame();
    Wait(500);
    frame->grab().save(folder + u"/docview-opened-window.png"_s);
    // popup() returns at once, unlike exec(), so the test can go on to wait and capture the open
    // menu.
    frame->menuBar()->actions()[0]->menu()->popup(frame->mapToGlobal(QPoint(10, 25)));
    Wait(300);
    frame->menuBar()->actions()[0]->menu()->grab().save(folder + u"/docview-file-menu.png"_s);
    frame->menuBar()->actions()[0]->menu()->hide();
    // The save question as it is shown, captured and answered No.
    CTestDoc::modified = true;
    // Must be set up before close(), which does not return until the question is answered; the
    // timer then fires inside the box's own event loop. If no box is up after 500 ms, nothing is
    // clicked.
    QTimer::singleShot(500, [folder] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->grab().save(folder + u"/docview-save-question.png"_s);
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
                if (button->text().startsWith(u"否"_s))
                    button->click();
        }
    });
    FrameOf(second)->close();
    Wait(800);
    // Answering No lets the close go ahead, so one of the two windows is left.
    EXPECT_EQ(frame->GetMdiArea()->subWindowList().size(), 1);
    frame->grab().save(folder + u"/docview-one-window.png"_s);
}

}  // namespace

namespace {

// The maximised window's icon at the left of the menu bar is its resource's, never the
// toolkit's placeholder; every menu title has an Alt key of its own.
TEST_F(DocViewTest, TheMenuBarShowsTheWindowsIconAndAKeyOfItsOwnForEachMenu)
{
    CTestDoc* doc = open();
    ASSERT_TRUE(doc);
    CFormChildFrm* child = FrameOf(doc);
    ASSERT_TRUE(child);
    // The icon stands in the menu bar only for a maximised window, so this comes before the icon
    // checks.
    ASSERT_TRUE(child->isMaximized());
    // QIcon has no equality of its own, so the pictures are compared as images.
    EXPECT_EQ(IconImage(child->windowIcon()), IconImage(LoadIconResource(kTestResource)));
    EXPECT_TRUE(MenuBarShowsIcon(frame->menuBar(), LoadIconResource(kTestResource)));
    const QStringList shared = SharedMenuKeys(frame->menuBar());
    EXPECT_TRUE(shared.isEmpty()) << shared.join(u" | "_s).toStdString();
}

} // namespace
