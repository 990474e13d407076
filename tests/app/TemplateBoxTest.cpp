/*
 * Checks the box of module tabs together with the panes, menu bar, commands and labels that depend
 * on the selected tab. SetUp starts a whole application with three modules; the tests then select
 * tabs or send commands and read the widgets back. Selecting a module puts its setup popup at menu
 * position 1, but while a document window is open the bar holds that window's menus and must stay
 * untouched. Settle lets pending events finish after window changes, before visibility and
 * geometry are read.
 */
#include "AppTestSupport.h"

#include "app/VkChildFrm.h"
#include "app/VkMainFrm.h"
#include "support/WidgetEvents.h"
#include "ui/VkDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>

using namespace Qt::StringLiterals;

namespace {

// The texts of the items of the menu at that menu-bar position.
QStringList ItemsAt(CVkMainFrm* frame, int position)
{
    QStringList items;
    const QList<QAction*> bar = frame->menuBar()->actions();
    // A position past the end, or an entry without a popup, gives an empty list, so the caller's
    // comparison fails instead of the access.
    if (position < bar.size() && bar[position]->menu())
        for (QAction* action : bar[position]->menu()->actions())
            items << action->text();
    return items;
}

// A document window with the five popups a document frame typically has.
CVkChildFrm* MakeDocument(const QString& title)
{
    auto* child = new CVkChildFrm;
    child->setWindowTitle(title);
    child->setWidget(new QWidget);
    for (const char16_t* text : {u"文件(&F)", u"编辑(&E)", u"查看(&V)", u"窗口(&W)", u"帮助(&H)"}) {
        auto* menu = new QMenu(QString::fromUtf16(text));
        // The title goes in front of the popup's text, so 凭证 gives the item 凭证编辑(&E). That tells a
        // document's popup from one of the frame with the same title.
        menu->addAction(title + QString::fromUtf16(text));
        child->AddMenu(menu);
    }
    return child;
}

class TemplateBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        JetDb::SetDefaultBusyTimeout(200);
        // Must be set before InitInstance, because the tabs are built from these modules. The
        // function works on its argument and captures nothing, so a second application can use it
        // as well.
        app.onRegisterModules = [](TestApp& a) {
            TestModule* ledger = a.add(1, u"复式账"_s, 309);
            ledger->withPane = true;
            ledger->setupItems = {{43502, u"会计科目(&S)..."_s}, {43503, u"年初科目余额..."_s}};
            TestModule* books = a.add(2, u"单式账"_s, 310);
            books->withPane = true;
            books->setupItems = {{43507, u"设置账户..."_s}};
            // Without setup items, this module is the case in which the setup popup is left out of
            // the menu bar.
            a.add(3, u"报表"_s, 304)->withPane = true;
        };
        app.SetCommandLine({});
        // If the start fails, SetUp ends here and GoogleTest skips the test body, so the null
        // pointers below are not used.
        ASSERT_TRUE(app.InitInstance());
        frame = app.GetMainFrame();
        box = frame->GetTemplateBox();
        Settle();
    }
    // Takes the position, not the module number: module(0) is number 1. The cast holds because the
    // modules are added through TestApp::add; the index is not checked.
    TestModule* module(int index) { return static_cast<TestModule*>(app.GetModules()[index]); }

    UserFolders folders;
    TestApp app;
    CVkMainFrm* frame = nullptr;
    CVkTemplateBox* box = nullptr;
};

TEST_F(TemplateBoxTest, OneTabPerModuleAndOnlyTheSelectedPaneShows)
{
    QTabBar* tabs = box->GetTabBar();
    EXPECT_EQ(tabs->objectName(), u"1300"_s);
    EXPECT_EQ(tabs->shape(), QTabBar::RoundedSouth);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ((QStringList{tabs->tabText(0), tabs->tabText(1), tabs->tabText(2)}),
              (QStringList{u"复式账"_s, u"单式账"_s, u"报表"_s}));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(tabs->tabIcon(i).isNull());

    // The sequence covers the tab selected at start, a jump across a tab and the same tab twice.
    // QTabBar signals no change for a repeated index, and the pane must stay shown then.
    for (int selected : {0, 2, 1, 1}) {
        SCOPED_TRACE(selected);
        tabs->setCurrentIndex(selected);  // as the operator clicks it
        Settle();
        EXPECT_EQ(box->GetSelectedIndex(), selected);
        EXPECT_EQ(GetCurrentDataType(), app.GetModules()[selected]);
        for (int i = 0; i < 3; ++i) {
            QWidget* pane = module(i)->GetPane();
            ASSERT_NE(pane, nullptr);
            EXPECT_EQ(pane->isVisible(), i == selected);
            EXPECT_EQ(pane->isEnabled(), i == selected);
        }
        EXPECT_EQ(box->GetCurrentPane(), module(selected)->GetPane());
        // Being visible is not enough; the pane must also have been given real room in the box.
        EXPECT_GT(module(selected)->GetPane()->width(), 100);
    }
    // Every pane has the same place.
    EXPECT_EQ(module(0)->GetPane()->geometry(), module(2)->GetPane()->geometry());
}

TEST_F(TemplateBoxTest, TheSetupPopupIsPresentOnlyWhileNoDocumentWindowIsOpen)
{
    const QStringList withSetup{u"文件(&F)"_s, u"设置(&S)"_s, u"系统(&X)"_s, u"查看(&V)"_s, u"帮助(&H)"_s};
    const QStringList withoutSetup{u"文件(&F)"_s, u"系统(&X)"_s, u"查看(&V)"_s, u"帮助(&H)"_s};

    // Start-up selected the ledger.
    EXPECT_EQ(MenuBarTitles(frame), withSetup);
    EXPECT_EQ(ItemsAt(frame, 1), (QStringList{u"会计科目(&S)..."_s, u"年初科目余额..."_s}));

    // The same tab again gets a fresh popup.
    QMenu* before = frame->GetMainMenus()[1];
    const int made = module(0)->setupMenusMade;
    // Called directly, since setting the tab bar to its current index would emit no signal.
    box->SelectModule(0);
    EXPECT_EQ(module(0)->setupMenusMade, made + 1);
    // The old pointer is only compared, not followed, because its popup has been replaced.
    EXPECT_NE(frame->GetMainMenus()[1], before);
    EXPECT_EQ(MenuBarTitles(frame), withSetup);
    EXPECT_TRUE(module(0)->GetPane()->isVisible());

    // The reports have no setup popup.
    box->SelectModule(2);
    EXPECT_EQ(MenuBarTitles(frame), withoutSetup);
    box->SelectModule(1);
    EXPECT_EQ(MenuBarTitles(frame), withSetup);
    EXPECT_EQ(ItemsAt(frame, 1), QStringList{u"设置账户..."_s});

    // A document window brings its own menus.
    frame->AddChildFrame(MakeDocument(u"凭证"_s));
    Settle();
    EXPECT_TRUE(app.IsChildFrameActive());
    const QStringList documentMenus{u"文件(&F)"_s, u"编辑(&E)"_s, u"查看(&V)"_s, u"窗口(&W)"_s, u"帮助(&H)"_s};
    EXPECT_EQ(MenuBarTitles(frame), documentMenus);

    // Choosing a tab now asks no module for a popup and leaves the document's menus whole.
    const int madeBefore = module(0)->setupMenusMade;
    // Tab 1 was current, so this is a real change and the box does react to it.
    box->GetTabBar()->setCurrentIndex(0);
    EXPECT_EQ(module(0)->setupMenusMade, madeBefore);
    EXPECT_EQ(MenuBarTitles(frame), documentMenus);
    // Position 1 now belongs to the document's edit popup, the one that would be lost if the box
    // exchanged the setup popup as usual.
    EXPECT_EQ(ItemsAt(frame, 1), QStringList{u"凭证编辑(&E)"_s});

    // Closed, the frame's menus come back as they were.
    frame->GetMdiArea()->closeAllSubWindows();
    Settle();
    EXPECT_FALSE(app.IsChildFrameActive());
    EXPECT_EQ(MenuBarTitles(frame), withSetup);
    // Tab 0 was chosen in the meantime, yet the popup of module 1 returns: the frame's menus are
    // restored as they were when the document opened.
    EXPECT_EQ(ItemsAt(frame, 1), QStringList{u"设置账户..."_s});
    // The next tab selection puts the selected module's popup in.
    box->SelectModule(0);
    EXPECT_EQ(ItemsAt(frame, 1), (QStringList{u"会计科目(&S)..."_s, u"年初科目余额..."_s}));
}

TEST_F(TemplateBoxTest, SetupItemsReachTheCommandRouting)
{
    app.commands = {{43502, true}, {43503, false}};
    QMenu* setup = frame->GetMainMenus()[1];
    // The enabled states are brought up to date when the popup is about to open. Emitting the
    // signal by hand does this without showing a menu.
    emit setup->aboutToShow();
    const QList<QAction*> items = setup->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[1]->isEnabled());
    items[0]->trigger();
    // The id set for the item in SetUp arrives, and exactly once.
    EXPECT_EQ(app.commandsRun, QList<int>{43502});
}

TEST_F(TemplateBoxTest, ARenamedTabKeepsItsLabelAcrossRuns)
{
    box->SelectModule(1);
    // The order of the cases matters. Both expect the dialog to open with the old label, which
    // holds for the second case only because the first one cancels and changes nothing.
    const struct {
        const char* name;
        std::function<void(CVkDlg&)> answer;
        const char16_t* label;
    } cases[] = {
        {"cancelled",
         [](CVkDlg& d) {
             d.GetDlgItemAs<QLineEdit>(1064)->setText(u"不要"_s);
             d.SendCommand(IDCANCEL);
         },
         u"单式账"},
        {"renamed",
         [](CVkDlg& d) {
             d.GetDlgItemAs<QLineEdit>(1064)->setText(u"流水账"_s);
             d.SendCommand(IDOK);
         },
         u"流水账"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString caption, shownLabel;
        VkModalScript script;
        // Has to be in place before the command is sent, since the modal dialog keeps SendCommand
        // from returning. The texts are copied out because they are compared after the dialog has
        // ended.
        script.then([&](CVkDlg& d) {
            caption = d.windowTitle();
            shownLabel = d.GetDlgItemAs<QLineEdit>(1064)->text();
            c.answer(d);
        });
        EXPECT_TRUE(frame->SendCommand(43122));
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].templateId, 818u);
        EXPECT_EQ(caption, u"修改软件模块名称"_s);
        EXPECT_EQ(shownLabel, u"单式账"_s);
        EXPECT_EQ(box->GetTabBar()->tabText(1), QString::fromUtf16(c.label));
        EXPECT_EQ(app.GetModules()[1]->GetLabel(), QString::fromUtf16(c.label));
    }
    EXPECT_EQ(box->GetTabBar()->tabText(0), u"复式账"_s);

    // The next run shows the new label.
    frame->close();
    app.ExitInstance();
    TestApp again;
    // The same function registers the module under its first name again, so the new label below
    // can only come from what the first run stored.
    again.onRegisterModules = app.onRegisterModules;
    again.SetCommandLine({});
    ASSERT_TRUE(again.InitInstance());
    QTabBar* tabs = again.GetMainFrame()->GetTemplateBox()->GetTabBar();
    EXPECT_EQ((QStringList{tabs->tabText(0), tabs->tabText(1), tabs->tabText(2)}),
              (QStringList{u"复式账"_s, u"流水账"_s, u"报表"_s}));
    // The selected tab is remembered too; SelectModule(1) chose it in the first run.
    EXPECT_EQ(tabs->currentIndex(), 1);
}

// Clearing the field is a valid answer: tab and module both take the empty text, with no return to
// the former name.
TEST_F(TemplateBoxTest, AnEmptyLabelIsAccepted)
{
    VkModalScript script;
    script.then([](CVkDlg& d) {
        d.GetDlgItemAs<QLineEdit>(1064)->clear();
        d.SendCommand(IDOK);
    });
    box->OnRenameModule();
    EXPECT_EQ(box->GetTabBar()->tabText(0), QString());
    EXPECT_EQ(app.GetModules()[0]->GetLabel(), QString());
}

TEST_F(TemplateBoxTest, ShowTemplateBoxHidesAndShowsIt)
{
    EXPECT_TRUE(IsTemplateBoxVisible());
    ShowTemplateBox(false);
    EXPECT_FALSE(IsTemplateBoxVisible());
    EXPECT_FALSE(box->isVisible());
    // Command 43101 carries the check mark that mirrors whether the box is shown.
    EXPECT_EQ(frame->QueryCommand(43101).m_nCheck, 0);
    // The document area takes the room at once.
    EXPECT_EQ(frame->GetMdiArea()->geometry().left(), 0);
    ShowTemplateBox(true);
    EXPECT_TRUE(IsTemplateBoxVisible());
    EXPECT_EQ(frame->QueryCommand(43101).m_nCheck, 1);
    // Not an exact value, because the separator between box and document area takes room as well.
    EXPECT_GE(frame->GetMdiArea()->geometry().left(), box->width());
}

} // namespace
