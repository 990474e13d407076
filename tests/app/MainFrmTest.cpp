/*
 * Starts the application on its own user folders and checks the main frame: menus, bars,
 * accelerators, command states, stored layout, title, help and the background picture. Commands
 * are sent by number through the frame, and the test application notes which ones it was given.
 * Window changes take effect through the event loop, so a Settle stands between a change and the
 * check of what is on screen. Whatever start() is to find, such as registered modules, a picture
 * file or a script for message boxes, has to be set up before it. The layout tests go through the
 * settings database, where the pair 1201/-1 holds the template box layout and 1201/-2 its tab.
 */
#include "AppTestSupport.h"

#include "app/VkMainFrm.h"
#include "data/SysCsTab.h"
#include "platform/Prompt.h"
#include "support/WidgetEvents.h"
#include "support/YearInUse.h"
#include "ui/VkDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

// Separators become "-", so one list comparison covers the texts, their order and the grouping.
QStringList Titles(const QList<QAction*>& actions)
{
    QStringList titles;
    for (QAction* action : actions)
        titles << (action->isSeparator() ? u"-"_s : action->text());
    return titles;
}

// The command id is kept in the action's data. Separators give 0, which keeps their places in the
// list.
QList<int> Ids(const QList<QAction*>& actions)
{
    QList<int> ids;
    for (QAction* action : actions)
        ids << (action->isSeparator() ? 0 : action->data().toInt());
    return ids;
}

// A picture whose quarters have four colours, so that where a pixel comes from can be told.
QColor PictureColour(int x, int y)
{
    // The picture is 10 by 8 pixels and is split at x = 5 and y = 4.
    if (y < 4)
        return x < 5 ? QColor(Qt::red) : QColor(Qt::blue);
    return x < 5 ? QColor(Qt::green) : QColor(Qt::yellow);
}

// Makes the folder first, since saving does not create one. The format is given by name and RGB32
// has no transparency, so the colours read back are exactly those written. False if the file could
// not be saved.
bool WritePicture(const QString& path)
{
    QImage image(10, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixelColor(x, y, PictureColour(x, y));
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "BMP");
}

// Holds an application that is prepared but not started: a test changes what it needs and then
// calls start(). Three modules are registered, which give the template box the tabs 0 to 2.
class MainFrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        JetDb::SetDefaultBusyTimeout(200);
        // Only stored here and called during InitInstance, so a test can still replace it before
        // start().
        app.onRegisterModules = [](TestApp& a) {
            a.add(1, u"复式账"_s, 309);
            a.add(2, u"单式账"_s, 310);
            a.add(3, u"报表"_s, 304);
        };
        app.SetCommandLine({});
    }
    // Uses EXPECT because a function that returns a value cannot contain ASSERT. The frame is also
    // kept in the member that the helpers below use, so they work only after this call.
    CVkMainFrm* start()
    {
        EXPECT_TRUE(app.InitInstance());
        frame = app.GetMainFrame();
        Settle();
        return frame;
    }
    void resizeFrame(int width, int height)
    {
        // A maximized window would not take the new size, so it is put back to normal first.
        frame->showNormal();
        frame->resize(width, height);
        Settle();
    }
    QString settingsValue(int cs, int csn) { return CSysCsTab(app.GetSettingsDatabasePtr()).GetValue(cs, csn); }
    // Deletes before inserting, so there is one layout row whether or not an earlier case or the
    // frame itself stored one.
    void storeLayout(const QString& value)
    {
        JetDb* db = app.GetSettingsDatabasePtr();
        CSysCsTab(db).Delete(1201, -1);
        CSysCsTab row;
        row.Set(1201, -1, QString(), value);
        CSysCsTab(db).Insert(row, nullptr, dbFailOnError);
    }

    // Declared before the application, so the folders are made first and outlive it.
    UserFolders folders;
    TestApp app;
    CVkMainFrm* frame = nullptr;
};

TEST_F(MainFrmTest, TheFrameHasItsMenusToolBarStatusBarAndBars)
{
    // In place before start(), so that a message box during the start would be recorded; the last
    // check wants none.
    PromptScript script;
    start();
    EXPECT_EQ(frame->windowTitle(), u"Zelquin财务软件(测试版)"_s);
    EXPECT_EQ(Titles(frame->menuBar()->actions()), (QStringList{u"文件(&F)"_s, u"系统(&X)"_s, u"查看(&V)"_s, u"帮助(&H)"_s}));
    const QList<QMenu*>& menus = frame->GetMainMenus();
    EXPECT_EQ(Titles(menus[0]->actions()),
              (QStringList{u"操作环境注册 ...\tAlt+1"_s, u"设置或更改口令"_s, u"-"_s, u"新建(&N)\tCtrl+N"_s,
                           u"打开(&O)...\tCtrl+O"_s, u"-"_s, u"计算器(D)...\tF12"_s, u"数据关系检测..."_s, u"-"_s,
                           u"打印设置(&R)..."_s, u"特殊打印设置 ..."_s, u"-"_s, u"退出(&X)\tAlt+F4"_s}));
    // Compared by id, with 0 for a separator: what is fixed here is which command stands in which
    // place, not its wording.
    EXPECT_EQ(Ids(menus[1]->actions()), (QList<int>{43108, 43107, 43109, 43110, 0, 43104, 43115, 0, 43117, 43118, 0,
                                                    43132, 43131, 0, 43130, 0, 43113, 43114}));
    EXPECT_EQ(Titles(menus[2]->actions()), (QStringList{u"工具栏(&T)"_s, u"状态栏(&S)"_s, u"模板框(&G)\tAlt+2"_s,
                                                        u"信息框(&I)\tAlt+3"_s, u"-"_s, u"改变框架背景图案..."_s}));
    EXPECT_EQ(Titles(menus[3]->actions()), QStringList{u"帮助主题(&H)\tF1"_s});

    QToolBar* toolBar = frame->GetToolBar();
    EXPECT_EQ(toolBar->objectName(), u"43120"_s);
    EXPECT_TRUE(toolBar->isVisible());
    EXPECT_EQ(Ids(toolBar->actions()), (QList<int>{57600, 57601, 0, 57634, 57637, 0, 43002, 0, 57669}));
    // A button without an icon would show as an empty place, so each one that is no separator must
    // have its picture.
    for (QAction* action : toolBar->actions())
        EXPECT_TRUE(action->isSeparator() || !action->icon().isNull());

    EXPECT_EQ(frame->statusBar()->objectName(), u"43121"_s);
    EXPECT_TRUE(frame->statusBar()->isVisible());
    // A ratio instead of pixel widths, since the widths themselves depend on the size of the
    // frame.
    EXPECT_EQ(frame->GetStatusPane(1)->width(), 5 * frame->GetStatusPane(3)->width());

    CVkTemplateBox* box = frame->GetTemplateBox();
    EXPECT_EQ(box->objectName(), u"43101"_s);
    EXPECT_EQ(box->windowTitle(), u"文档模板目录"_s);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->GetDockBarId(), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(box->width(), 250);

    COutBox* info = frame->GetInfoBox();
    EXPECT_EQ(info->objectName(), u"43102"_s);
    EXPECT_EQ(info->windowTitle(), u"信息框"_s);
    // The info box exists from the start but is hidden; the tests of the view commands bring it
    // up.
    EXPECT_FALSE(info->isVisible());
    EXPECT_EQ(info->GetList()->objectName(), u"1302"_s);
    EXPECT_EQ(info->GetList()->gridSize().width(), 360);
    EXPECT_TRUE(script.shown().empty());
}

// More notes than the box has rows run on into further columns: the last one, the verdict of
// the work noted, is the one in sight, whole.
TEST_F(MainFrmTest, TheInfoBoxShowsItsLastNoteWhenTheNotesOverflow)
{
    start();
    COutBox* info = frame->GetInfoBox();
    frame->SendCommand(43102);
    Settle();
    ASSERT_TRUE(info->isVisible());
    QListWidget* list = info->GetList();
    QStringList notes;
    // Sixty lines and the verdict make 61 notes, more than fit in one column.
    for (int i = 1; i <= 60; ++i)
        notes << QStringLiteral("第%1行分录：科目不存在").arg(i);
    notes << QStringLiteral("存盘失败！");
    // Given as one text with line breaks; each line becomes an item of its own, as the count of 61
    // shows.
    info->AddNote(notes.join(u'\n'));
    Settle();
    ASSERT_EQ(list->count(), 61);
    const QRect last = list->visualItemRect(list->item(60));
    EXPECT_TRUE(list->viewport()->rect().contains(last.topLeft())) << last.x() << "," << last.y();
    // Measures the text itself, because the item's cell can be wider than its words. The point
    // where the last letter ends must lie within the viewport.
    EXPECT_TRUE(list->viewport()->rect().contains(QPoint(last.left() + list->fontMetrics().horizontalAdvance(notes.last()),
                                                         last.bottom())));
}

TEST_F(MainFrmTest, ViewCommandsShowAndHideTheBarsWithCheckMarks)
{
    start();
    const struct {
        int id;
        QWidget* bar;
        bool shown;
    } cases[] = {
        {43120, frame->GetToolBar(), true},
        {43121, frame->statusBar(), true},
        {43101, frame->GetTemplateBox(), true},
        {43102, frame->GetInfoBox(), false},
    };
    // Sends each command twice, so every bar goes through both states and is left as it was for
    // the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(frame->QueryCommand(c.id).m_nCheck, c.shown ? 1 : 0);
        EXPECT_TRUE(frame->SendCommand(c.id));
        Settle();
        EXPECT_EQ(c.bar->isVisible(), !c.shown);
        EXPECT_EQ(frame->QueryCommand(c.id).m_nCheck, c.shown ? 0 : 1);
        // The View menu shows the same check mark.
        QMenu* view = frame->GetMainMenus()[2];
        // No menu is really opened here. The signal is emitted by hand because the menu brings its
        // check marks up to date when it is about to show.
        emit view->aboutToShow();
        for (QAction* action : view->actions())
            if (action->data().toInt() == c.id) {
                EXPECT_EQ(action->isChecked(), !c.shown);
            }
        frame->SendCommand(c.id);
        Settle();
        EXPECT_EQ(c.bar->isVisible(), c.shown);
    }
    // The info box appears at the bottom of the frame, under the document area.
    frame->SendCommand(43102);
    Settle();
    EXPECT_EQ(frame->GetInfoBox()->GetDockBarId(), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_GT(frame->GetInfoBox()->y(), frame->GetMdiArea()->geometry().bottom());
}

TEST_F(MainFrmTest, AcceleratorsRunTheirCommands)
{
    start();
    // Accelerators are direct children of the frame named after their keys, such as accel_Alt+3. A
    // key without one gives a null pointer, hence the check before the first use.
    const auto accelerator = [this](const QString& keys) {
        return frame->findChild<QAction*>(u"accel_"_s + keys, Qt::FindDirectChildrenOnly);
    };
    ASSERT_NE(accelerator(u"Alt+3"_s), nullptr);
    EXPECT_EQ(accelerator(u"Alt+3"_s)->shortcut(), QKeySequence(u"Alt+3"_s));
    accelerator(u"Alt+3"_s)->trigger();
    Settle();
    EXPECT_TRUE(frame->GetInfoBox()->isVisible());
    accelerator(u"Alt+2"_s)->trigger();
    Settle();
    EXPECT_FALSE(frame->GetTemplateBox()->isVisible());

    // Sets which commands the test application handles and whether each is enabled. Ctrl+N leads
    // to 57600 and Alt+1 to 43100, so only the first may appear in commandsRun.
    app.commands = {{57600, true}, {43100, false}};
    accelerator(u"Ctrl+N"_s)->trigger();
    accelerator(u"Alt+1"_s)->trigger();  // disabled: not run
    EXPECT_EQ(app.commandsRun, QList<int>{57600});
}

TEST_F(MainFrmTest, CommandsNobodyHandlesAreDisabled)
{
    start();
    app.commands = {{57601, true}, {57600, false}};
    // Starts as true, so the false expected below must have been written by the query.
    bool handled = true;
    // An id that no menu and no handler knows.
    EXPECT_FALSE(frame->QueryCommand(43199, &handled).m_bEnabled);
    EXPECT_FALSE(handled);
    EXPECT_FALSE(frame->SendCommand(43199));
    EXPECT_TRUE(frame->QueryCommand(57606).m_bEnabled);  // the print setup of the application
    EXPECT_TRUE(frame->QueryCommand(43022).m_bEnabled);
    EXPECT_FALSE(frame->QueryCommand(57600).m_bEnabled);

    // Command 1 opens as the application's open command does.
    EXPECT_TRUE(frame->SendCommand(1));
    // Known to the application but disabled: it is refused like an unknown one and does not appear
    // among the commands run.
    EXPECT_FALSE(frame->SendCommand(57600));
    EXPECT_EQ(app.commandsRun, QList<int>{57601});

    QMenu* file = frame->GetMainMenus()[0];
    // The menu refreshes its items when it is about to show, so the states are read only after
    // this signal.
    emit file->aboutToShow();
    QHash<int, bool> enabled;
    for (QAction* action : file->actions())
        if (!action->isSeparator())
            enabled[action->data().toInt()] = action->isEnabled();
    EXPECT_TRUE(enabled[57601]);
    EXPECT_FALSE(enabled[57600]);
    // 43105 is missing from the application's commands and so is greyed, while 57665 is missing
    // there too and is still enabled: it finds its handler elsewhere.
    EXPECT_FALSE(enabled[43105]);
    EXPECT_TRUE(enabled[57665]);

    // The tool bar has no moment of opening, so its buttons are brought up to date by this
    // explicit call.
    frame->UpdateCommandUI();
    for (QAction* action : frame->GetToolBar()->actions())
        if (action->data().toInt() == 57601 || action->data().toInt() == 57634) {
            EXPECT_EQ(action->isEnabled(), action->data().toInt() == 57601);
        }
}

// The stored text is width, height and dock bar. The width comes from the box's upright size and
// the height from its flat one, so a box at the right with width 280 is stored as "280 200 59421"
// and one at the top with height 180 as "250 180 59419". A floating box stores the size of its
// window.
TEST_F(MainFrmTest, ClosingStoresTheTemplateBoxLayoutAndTheTab)
{
    const struct {
        const char* name;
        std::function<void(CVkMainFrm*)> arrange;
        const char16_t* layout;
        const char16_t* tab;
    } cases[] = {
        {"as started", [](CVkMainFrm*) {}, u"250 200 59420", u"0"},
        {"wider at the left",
         [](CVkMainFrm* f) {
             // Changes the width on screen, not the member; the stored 320 shows that closing
             // picks up what the user dragged.
             f->resizeDocks({f->GetTemplateBox()}, {320}, Qt::Horizontal);
             f->GetTemplateBox()->GetTabBar()->setCurrentIndex(2);
         },
         u"320 200 59420", u"2"},
        {"at the right",
         [](CVkMainFrm* f) {
             // The size is set before docking, because the box takes it over when it reaches the
             // new side.
             f->GetTemplateBox()->m_szVert.setWidth(280);
             f->DockControlBar(f->GetTemplateBox(), AFX_IDW_DOCKBAR_RIGHT);
         },
         u"280 200 59421", u"0"},
        {"at the top",
         [](CVkMainFrm* f) {
             f->GetTemplateBox()->m_szHorz.setHeight(180);
             f->DockControlBar(f->GetTemplateBox(), AFX_IDW_DOCKBAR_TOP);
             f->GetTemplateBox()->GetTabBar()->setCurrentIndex(1);
         },
         u"250 180 59419", u"1"},
        {"floating",
         [](CVkMainFrm* f) {
             f->GetTemplateBox()->setFloating(true);
             // Lets the box become a window of its own first, so that the size set next is not
             // overtaken by that change.
             Settle();
             f->GetTemplateBox()->resize(330, 410);
         },
         u"330 410 59423", u"0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Folders of its own for each case, so that no layout stored by the case before is read at
        // the start.
        UserFolders own;
        TestApp probe;
        probe.onRegisterModules = app.onRegisterModules;
        probe.SetCommandLine({});
        ASSERT_TRUE(probe.InitInstance());
        CVkMainFrm* f = probe.GetMainFrame();
        f->showNormal();
        // Large enough for the sizes in the table, so none of them is cut down by the frame.
        f->resize(1200, 800);
        Settle();
        c.arrange(f);
        Settle();
        // Closing is what writes the layout. The settings database stays open afterwards and is
        // read through the same application.
        EXPECT_TRUE(f->close());
        CSysCsTab settings(probe.GetSettingsDatabasePtr());
        EXPECT_EQ(settings.GetValue(1201, -1), QString::fromUtf16(c.layout));
        EXPECT_EQ(settings.GetValue(1201, -2), QString::fromUtf16(c.tab));
        CSysCsTab row;
        ASSERT_EQ(settings.Read(1201, -2, row), 1);
        EXPECT_EQ(row.CsNa, u"初始模块标签索引"_s);
        // The tab's row carries a name and the layout's row does not; both are read as whole rows
        // for that reason.
        ASSERT_EQ(settings.Read(1201, -1, row), 1);
        EXPECT_EQ(row.CsNa, QString());
    }
}

TEST_F(MainFrmTest, AFrameWithoutTabsStoresTabZero)
{
    // Set before start(), so the template box comes up without a tab.
    app.onRegisterModules = nullptr;
    start();
    EXPECT_EQ(frame->GetTemplateBox()->GetSelectedIndex(), -1);
    EXPECT_TRUE(frame->close());
    // The selected index is -1 here, yet "0" is stored, so the setting always names a tab that a
    // later start can look for.
    EXPECT_EQ(settingsValue(1201, -2), u"0"_s);
}

// Reads the stored text number by number. Missing numbers leave the defaults of width 250, height
// 150 and the left side; a first word that is no number stops the reading, so in "x 300 59421"
// neither 300 nor the right side counts. A width out of range drops the height as well: "150 200
// 59420" gives 250 by 150. In a frame 1200 wide a sixth is 200, so 150 is too narrow.
TEST_F(MainFrmTest, TheStoredLayoutPlacesTheTemplateBox)
{
    start();
    const struct {
        const char16_t* stored;
        int dockBar;
        int width, height;  // the size on that side (width at the sides, height at top and bottom)
    } cases[] = {
        {u"3000 150 59420", AFX_IDW_DOCKBAR_LEFT, 250, 150},   // too wide for the frame
        {u"300 200 59421", AFX_IDW_DOCKBAR_RIGHT, 300, 200},
        {u"300 210 59419", AFX_IDW_DOCKBAR_TOP, 300, 210},
        {u"300 190 59422", AFX_IDW_DOCKBAR_BOTTOM, 300, 190},
        {u"400 300 59423", AFX_IDW_DOCKBAR_FLOAT, 400, 300},
        {u"150 200 59420", AFX_IDW_DOCKBAR_LEFT, 250, 150},    // too narrow: left of the inner sixth
        {u"300 200 0", AFX_IDW_DOCKBAR_LEFT, 300, 200},        // no dock bar named
        {u"300", AFX_IDW_DOCKBAR_LEFT, 300, 150},
        {u"x 300 59421", AFX_IDW_DOCKBAR_LEFT, 250, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.stored).toStdString());
        // Every case starts from the box at the left, as the program starts.
        frame->GetTemplateBox()->SetSizes(QSize(250, 200));
        frame->DockControlBar(frame->GetTemplateBox(), AFX_IDW_DOCKBAR_LEFT);
        // The limits for the width depend on the frame, so the size has to be fixed before the
        // layout is loaded.
        resizeFrame(1200, 800);
        storeLayout(QString::fromUtf16(c.stored));
        frame->LoadTemplateBoxLayout();
        Settle();
        CVkTemplateBox* box = frame->GetTemplateBox();
        EXPECT_EQ(box->GetDockBarId(), c.dockBar);
        // Both numbers are checked in the member, since a docked box shows only one of them: its
        // width at the sides, its height at the top and bottom.
        EXPECT_EQ(box->m_szFloat, QSize(c.width, c.height));
        if (c.dockBar == AFX_IDW_DOCKBAR_FLOAT)
            EXPECT_EQ(box->size(), QSize(c.width, c.height));
        else if (box->IsVertDocked())
            EXPECT_EQ(box->width(), c.width);
        else
            EXPECT_EQ(box->height(), c.height);
    }
}

TEST_F(MainFrmTest, TitleAndOperatorPaneNameTheYearFileAndOperator)
{
    start();
    EXPECT_EQ(frame->GetStatusPane(1)->text(), QString());
    CVkYearFile& yearFile = app.GetYearFile();
    const QString path = folders.path(u"示例/2007.rwd"_s);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Puts a year file in place without a login: the database gives the path in the title, and the
    // three texts are set by hand.
    yearFile.m_database.Create(path);
    yearFile.m_strOperatorNo = u"101"_s;
    yearFile.m_strOperatorName = u"张三"_s;
    yearFile.m_strUnitName = u"某某公司"_s;
    frame->OnUpdateFrameTitle(true);
    EXPECT_EQ(frame->windowTitle(), u"Zelquin财务软件(测试)：某某公司("_s + path + u')');
    EXPECT_EQ(frame->GetStatusPane(1)->text(), u"操作：101,张三"_s);

    // The unit name as last read: the frame does not read the file again.
    app.CreateSystemTables(yearFile.m_database);
    app.InsertSystemDefaults(yearFile.m_database, 2007);
    yearFile.m_database.Execute(u"UPDATE SYSTAB SET NA='新名称'"_s, dbFailOnError);
    frame->OnUpdateFrameTitle(true);
    EXPECT_EQ(frame->windowTitle(), u"Zelquin财务软件(测试)：某某公司("_s + path + u')');
}

TEST_F(MainFrmTest, HelpGoesToThePopupOrTheFinderByContext)
{
    start();
    // The upper 16 bits of the context decide. In these rows 1, 3 and 5 lead to the popup and 0, 2
    // and 6 to the finder, with values at the edges: 0x1FFFF still has 1 above and goes to the
    // popup, 0x20000 has 2 and goes to the finder.
    const struct {
        unsigned context;
        int command;
    } cases[] = {
        {0, HELP_FINDER},           {0xFFFF, HELP_FINDER},         {0x10000, HELP_CONTEXTPOPUP},
        {0x1FFFF, HELP_CONTEXTPOPUP}, {0x20000, HELP_FINDER},      {0x2FFFF, HELP_FINDER},
        {0x30000, HELP_CONTEXTPOPUP}, {0x5FFFF, HELP_CONTEXTPOPUP}, {0x60000, HELP_FINDER},
    };
    for (const auto& c : cases) {
        app.helpRequests.clear();
        frame->WinHelp(c.context, HELP_CONTEXTPOPUP);  // the command passed in does not count
        ASSERT_EQ(app.helpRequests.size(), 1);
        EXPECT_EQ(app.helpRequests[0], std::make_pair(c.context, c.command)) << std::hex << c.context;
    }
    app.helpRequests.clear();
    frame->SendCommand(57670);  // help on the frame: its resource context
    frame->SendCommand(57667);
    frame->SendCommand(57671);
    // 0x20080 has 2 in its upper half and so goes to the finder by the same rule; the other two
    // commands carry no context.
    EXPECT_EQ(app.helpRequests, (QList<std::pair<unsigned, int>>{
                                    {0x20080, HELP_FINDER}, {0, HELP_FINDER}, {0, HELP_FINDER}}));
}

// A dialog's 帮助 reaches the application of the moment: one made and ended in the meantime
// (as tests make them) must not keep the dialogs' help pointing at it.
TEST_F(MainFrmTest, ADialogsHelpGoesToTheApplicationOfTheMoment)
{
    start();
    {
        // The second application lives only in this block. Its dialog must reach it, and once it
        // is gone a new dialog must reach the first one again.
        UserFolders own;
        TestApp probe;
        probe.onRegisterModules = app.onRegisterModules;
        probe.SetCommandLine({});
        ASSERT_TRUE(probe.InitInstance());
        CVkDlg dialog(800);
        // The dialog is never shown; sending the command is enough to take the way of its 帮助
        // button.
        dialog.SendCommand(ID_VK_HELP);
        EXPECT_EQ(probe.helpRequests, (QList<std::pair<unsigned, int>>{{0, HELP_FINDER}}));
    }
    app.helpRequests.clear();
    CVkDlg dialog(800);
    dialog.SendCommand(ID_VK_HELP);
    EXPECT_EQ(app.helpRequests, (QList<std::pair<unsigned, int>>{{0, HELP_FINDER}}));
}

TEST_F(MainFrmTest, TheFramesContextMenu)
{
    start();
    // The menu belongs to the caller and goes away with this pointer.
    std::unique_ptr<QMenu> menu = frame->CreateFrameContextMenu();
    EXPECT_EQ(menu->title(), u"查看(&V)"_s);
    EXPECT_EQ(Titles(menu->actions()),
              (QStringList{u"操作环境注册...\tAlt+1"_s, u"-"_s, u"工具栏(&T)"_s, u"状态栏(&S)"_s, u"模板框(&G)\tAlt+2"_s,
                           u"信息框(&I)\tAlt+3"_s, u"-"_s, u"帮助(&H)\tF1"_s, u"计算器(D)...\tF12"_s, u"-"_s,
                           u"改变框架背景图案..."_s}));
    EXPECT_EQ(Ids(menu->actions()),
              (QList<int>{43100, 0, 43120, 43121, 43101, 43102, 0, 57670, 43002, 0, 43022}));
    // Separators share the key 0, which is not asked for; the other entries have ids of their own.
    QHash<int, bool> checked;
    for (QAction* action : menu->actions())
        checked[action->data().toInt()] = action->isChecked();
    EXPECT_TRUE(checked[43120]);
    EXPECT_TRUE(checked[43121]);
    EXPECT_TRUE(checked[43101]);
    EXPECT_FALSE(checked[43102]);
    // Its items run their commands.
    for (QAction* action : menu->actions())
        if (action->data().toInt() == 43102)
            action->trigger();
    Settle();
    EXPECT_TRUE(frame->GetInfoBox()->isVisible());
}

// --- the background picture

class BackgroundTest : public MainFrmTest {
protected:
    // Takes the viewport and not the whole area, so pixel (0, 0) is the first pixel of the
    // background, without a border.
    QImage documentArea()
    {
        QWidget* viewport = frame->GetMdiArea()->viewport();
        return viewport->grab().toImage();
    }
    // A failed ASSERT here leaves only this helper, and the test that called it goes on.
    void expectTiled(const QImage& shot)
    {
        ASSERT_FALSE(shot.isNull());
        const QPoint points[] = {{0, 0},   {7, 2},   {12, 5},  {25, 13},
                                 {shot.width() - 1, shot.height() - 1}, {shot.width() / 2, shot.height() / 3}};
        // The tile starts again every 10 pixels across and every 8 down: (25, 13) falls on (5, 5)
        // of the picture and is yellow, (12, 5) on (2, 5) and is green. The four fixed points meet
        // all four colours; the last pixel and an inner one show that the tiling reaches across
        // the area.
        for (const QPoint& p : points)
            EXPECT_EQ(shot.pixelColor(p), PictureColour(p.x() % 10, p.y() % 8)) << p.x() << "," << p.y();
    }
};

TEST_F(BackgroundTest, WithoutAPictureTheAreaKeepsItsStandardBackground)
{
    start();
    EXPECT_FALSE(QFileInfo::exists(CVkMainFrm::GetBackgroundFileName()));
    EXPECT_FALSE(frame->GetMdiArea()->IsAttached());
    const QImage shot = documentArea();
    // Compared with the area's own brush, so the check does not depend on the colours of the
    // desktop.
    EXPECT_EQ(shot.pixel(3, 3), frame->GetMdiArea()->background().color().rgb());
}

TEST_F(BackgroundTest, APictureBesideTheConfigurationIsTiledFromTheTopLeft)
{
    const QString picture = CVkMainFrm::GetBackgroundFileName();
    EXPECT_TRUE(picture.endsWith(u"_MainFrm.bmp"_s));
    // Written before start(), since the frame looks for the picture while it is being made.
    ASSERT_TRUE(WritePicture(picture));
    start();
    EXPECT_TRUE(frame->GetMdiArea()->IsAttached());
    expectTiled(documentArea());
    // Resized, the whole area is covered again.
    resizeFrame(900, 700);
    expectTiled(documentArea());
}

TEST_F(BackgroundTest, AFileThatIsNoBitmapIsReportedOnceAndNotPainted)
{
    const QString picture = CVkMainFrm::GetBackgroundFileName();
    QDir().mkpath(QFileInfo(picture).absolutePath());
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name ends in .bmp but the content does not fit, so the refusal must come from the bytes.
    file.write("GIF89a not a bitmap");
    file.close();
    PromptScript script;
    start();
    EXPECT_EQ(script.messages(), QStringList{u"不是有效的位图文件！"_s});
    EXPECT_TRUE(frame->GetMdiArea()->GetBitmap().isNull());
    EXPECT_EQ(documentArea().pixel(3, 3), frame->GetMdiArea()->background().color().rgb());
}

// Goes through the choice of a picture step by step on one frame: cancelled, a good picture, the
// same file again, two files that are refused and one that is missing. Each block has its own
// script, and the picture from the second block is what the later ones must leave untouched.
TEST_F(BackgroundTest, ChangingThePictureCopiesItBesideTheConfiguration)
{
    start();
    const QString picture = CVkMainFrm::GetBackgroundFileName();
    const QString chosen = folders.path(u"图片/花纹.bmp"_s);
    ASSERT_TRUE(WritePicture(chosen));

    {
        // No answer is queued, which counts as cancelling the file dialog. Its record still shows
        // what the user would have seen.
        PromptScript script;  // cancelled
        frame->SendCommand(43022);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].kind, PromptRecord::File);
        EXPECT_EQ(script.shown()[0].caption, u"选择框架背景图案"_s);
        EXPECT_EQ(script.shown()[0].text, picture);
        EXPECT_EQ(script.shown()[0].filter, u"位图文件(*.bmp)|*.bmp||"_s);
        EXPECT_FALSE(QFileInfo::exists(picture));
        EXPECT_FALSE(frame->GetMdiArea()->IsAttached());
    }
    {
        PromptScript script;
        script.answerFile(chosen);
        frame->SendCommand(43022);
        EXPECT_TRUE(script.messages().isEmpty());
        QFile a(picture), b(chosen);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // Compared byte by byte: the chosen file is copied as it is, not loaded and saved anew.
        EXPECT_EQ(a.readAll(), b.readAll());
        EXPECT_TRUE(frame->GetMdiArea()->IsAttached());
        expectTiled(documentArea());
    }
    // Kept so the next block can show that choosing the picture itself does not write it again.
    const QDateTime written = QFileInfo(picture).lastModified();
    {
        PromptScript script;  // the picture file itself: nothing happens
        script.answerFile(picture);
        frame->SendCommand(43022);
        EXPECT_TRUE(script.messages().isEmpty());
        EXPECT_EQ(QFileInfo(picture).lastModified(), written);
        expectTiled(documentArea());
    }
    {
        // Bytes that are no bitmap, and the open year: told before the picture is touched,
        // which stays as it was and keeps being drawn; the year stays as it was.
        const QByteArray kept = FileBytesOf(picture);
        const QString noise = folders.path(u"图片/噪声.bmp"_s);
        QFile random(noise);
        ASSERT_TRUE(random.open(QIODevice::WriteOnly));
        // The length is given because the third byte is followed by a zero, at which the text
        // would otherwise end. Repeated 64 times, the 8 bytes make a file of 512.
        random.write(QByteArray("\x13\x9c\xfe\x00\x42\x4c\x01\x77", 8).repeated(64));
        random.close();
        const QString year = folders.path(u"图片/2007.rwd"_s);
        MakeYearShapedFile(year);
        JetDb open;
        // Stays open through both cases; that is what makes this year a file in use.
        open.Open(year);
        const QByteArray yearBefore = FileBytesOf(year);
        const struct {
            QString chosen;
            QString told;
        } cases[] = {
            {noise, u"不是有效的位图文件！"_s},
            {year, u"拷贝文件失败！\n文件："_s + year + u"\n原因：这是本程序正在使用的年度数据文件"_s},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.chosen.toStdString());
            PromptScript script;
            script.answerFile(c.chosen);
            frame->SendCommand(43022);
            EXPECT_EQ(script.messages(), QStringList{c.told});
            EXPECT_EQ(FileBytesOf(picture), kept);
            expectTiled(documentArea());
        }
        EXPECT_EQ(FileBytesOf(year), yearBefore);
        // Besides the unchanged bytes, the connection opened before must still be able to read its
        // data.
        EXPECT_EQ(open.OpenRecordset(u"SELECT AN FROM SYSTAB"_s).getText(0), u"001"_s);
    }
    {
        PromptScript script;  // a file that cannot be read: the old picture stays
        script.answerFile(folders.path(u"图片/没有.bmp"_s));
        frame->SendCommand(43022);
        EXPECT_EQ(script.messages(),
                  QStringList{u"拷贝文件失败！\n文件："_s + folders.path(u"图片/没有.bmp"_s) + u"\n原因：文件或文件夹不存在"_s});
        // A failed copy is shown with the error icon; the style is that of the last box.
        EXPECT_EQ(script.shown().back().style & MB_ICONMASK, unsigned(MB_ICONERROR));
        EXPECT_TRUE(QFileInfo::exists(picture));
        expectTiled(documentArea());
    }
}

} // namespace
