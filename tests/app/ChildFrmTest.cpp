#include "AppTestSupport.h"

#include "app/VkChildFrm.h"
#include "app/VkMainFrm.h"
#include "support/WidgetEvents.h"

#include <QApplication>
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
        if (!ui && ++runs <= failures)
            throw JetError(kind, kind == JetErrorClass::Locked ? u"database is locked"_s : u"Overflow."_s,
                           u"Update P0 Set MK='1'"_s);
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
         {u"数据文件正忙，请稍后再试！"_s, u"数据文件正忙，请稍后再试！"_s}, 3},
        {"busy, given up", JetErrorClass::Locked, 5, {IDCANCEL}, {u"数据文件正忙，请稍后再试！"_s}, 1},
        {"another error", JetErrorClass::Runtime, 1, {}, {u"Overflow.\nUpdate P0 Set MK='1'"_s}, 1},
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

} // namespace
