/*
 * Builds the window around a document's view: an inner QMainWindow carries the view, tool bar and
 * status bar, while the MDI child frame holds the menus and accelerators. A table of resources
 * keyed by id supplies the buttons, keys and module menus, so the template's resource must be
 * registered and its id set before OnCreate runs. Buttons and keys end in SendCommand, and
 * OnCmdMsg offers a command to the view, the document, the frame's own cases and finally the base
 * class. The same route answers state queries, which a timer uses to refresh the buttons.
 */
#include "docview/FormChildFrm.h"

#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "docview/VkDoc.h"
#include "docview/VkFormView.h"
#include "ui/ToolIcons.h"

#include <QAction>
#include <QCloseEvent>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <memory>

QAction* MakeCommandAction(QObject* parent, int id, const QString& text)
{
    auto* action = new QAction(text, parent);
    action->setObjectName(QString::number(id));
    action->setData(id);
    return action;
}

int CommandOf(const QAction* action)
{
    bool ok = false;
    const int id = action->data().toInt(&ok);
    // Data that is missing or not a number gives 0, which callers treat as no command.
    return ok ? id : 0;
}

namespace {

QHash<int, CFormResource>& Resources()
{
    static QHash<int, CFormResource> resources;
    return resources;
}

// Menu 307, the shared document menu: its file, edit and window popups.
const CFormMenuItem kSharedFileMenu[] = {
    {ID_FIRST_SHARED_FILE_COMMAND, QStringLiteral("操作环境注册...\tAlt+1")},
    {0, {}},
    {ID_FILE_NEW, QStringLiteral("新建(&N)\tCtrl+N")},
    {ID_FILE_OPEN, QStringLiteral("打开(&O)...\tCtrl+O")},
    {ID_FILE_CLOSE, QStringLiteral("关闭(&C)")},
    {ID_FILE_SAVE, QStringLiteral("保存(&S)\tCtrl+S")},
    {ID_FILE_SAVE_AS, QStringLiteral("另存为(&A)")},
    {ID_FILE_SAVE_AS_TEXT, QStringLiteral("保存为文本文档 ...")},
    {0, {}},
    {ID_DOCUMENT_PROPERTIES, QStringLiteral("文档属性(&B)...")},
    {0, {}},
    {57605, QStringLiteral("打印页面设置 ...")},
    {57607, QStringLiteral("打印 ...\tCtrl+P")},
    {57609, QStringLiteral("打印预览(&V)")},
    {0, {}},
    {ID_APP_EXIT, QStringLiteral("退出(&X)\tAlt+F4")},
};
const CFormMenuItem kSharedEditMenu[] = {
    {57643, QStringLiteral("撤消(&U)\tCtrl+Z")},
    {57644, QStringLiteral("恢复撤消(&R)\tCtrl+Y")},
    {0, {}},
    {57635, QStringLiteral("剪切(&T)\tCtrl+X")},
    {57634, QStringLiteral("复制(&C)\tCtrl+C")},
    {57637, QStringLiteral("粘贴(&P)\tCtrl+V")},
    {43401, QStringLiteral("在多个单元格内粘贴(&B)\tCtrl+B")},
    {43402, QStringLiteral("将此单元格内容在整栏粘贴\tCtrl+L")},
    {0, {}},
    {43403, QStringLiteral("在当前行处加一空行\tShift+Enter")},
    {43404, QStringLiteral("在当前行后加一空行\tCtrl+Enter")},
    {43007, QStringLiteral("删除(D)\tDelete")},
    {57642, QStringLiteral("全选(&L)\tCtrl+A")},
    {0, {}},
    {57636, QStringLiteral("查找(&F)...\tCtrl+F")},
    {57640, QStringLiteral("查找下一个(&I)\tF3")},
    {57641, QStringLiteral("替换(&E)\tCtrl+H")},
};
const CFormMenuItem kSharedWindowMenu[] = {
    {ID_WINDOW_CASCADE, QStringLiteral("层叠(&C)")},
    {ID_WINDOW_TILE_HORZ, QStringLiteral("平铺(&T)")},
};

// A template because it is given both the fixed arrays above and the QList of a registered menu.
// The owner deletes the popup, and the popup deletes its actions.
template <class Items>
QMenu* MakePopup(QWidget* owner, const QString& title, const Items& items)
{
    auto* menu = new QMenu(title, owner);
    for (const CFormMenuItem& item : items) {
        if (item.id == 0)
            menu->addSeparator();
        else
            menu->addAction(MakeCommandAction(menu, item.id, item.text));
    }
    return menu;
}

// A copy of one of the main frame's popups, found by its title; null when there is none.
QMenu* CopyMainPopup(QWidget* owner, const QString& title, const QString& newTitle, bool frameBars)
{
    CVkApp* app = GetVkApp();
    CVkMainFrm* mainFrame = app ? app->GetMainFrame() : nullptr;
    if (!mainFrame)
        return nullptr;
    for (QMenu* source : mainFrame->GetMainMenus()) {
        if (source->title() != title)
            continue;
        // New actions are made instead of sharing the main frame's, so the ids and texts changed
        // below affect this window alone.
        auto* menu = new QMenu(newTitle, owner);
        for (QAction* action : source->actions()) {
            if (action->isSeparator()) {
                menu->addSeparator();
                continue;
            }
            int id = CommandOf(action);
            QString text = action->text();
            // 查看 of a document window shows and hides the window's own bars.
            if (frameBars && id == ID_VIEW_TOOLBAR) {
                id = ID_FRAME_TOOLBAR;
                text = QStringLiteral("工具栏(&G)");
            } else if (frameBars && id == ID_VIEW_STATUS_BAR) {
                id = ID_FRAME_STATUS_BAR;
                text = QStringLiteral("状态栏(&S)");
            }
            menu->addAction(MakeCommandAction(menu, id, text));
        }
        return menu;
    }
    return nullptr;
}

}  // namespace

void RegisterFormResource(int resourceId, const CFormResource& resource) { Resources().insert(resourceId, resource); }

const CFormResource* FindFormResource(int resourceId)
{
    const auto it = Resources().constFind(resourceId);
    // The pointer leads into the table itself, so don't keep it across a later
    // RegisterFormResource, which may move or replace the value.
    return it == Resources().constEnd() ? nullptr : &it.value();
}

CFormChildFrm::CFormChildFrm(QWidget* parent) : CVkChildFrm(parent)
{
    // Command states are polled, not pushed: four times a second the buttons are asked for again.
    // A hidden frame skips the work but keeps its timer running.
    m_pIdleUpdate = new QTimer(this);
    m_pIdleUpdate->setInterval(250);
    connect(m_pIdleUpdate, &QTimer::timeout, this, [this] {
        if (isVisible())
            UpdateToolBarState();
    });
    m_pIdleUpdate->start();
}

CFormChildFrm::~CFormChildFrm() = default;

namespace {

// The document's grid, wherever the frame keeps it (a splitter may hold it with other panes).
CVkFormView* GridViewOf(CVkDoc* document)
{
    // The cast gives null when the first view is not a grid, so callers must test the result
    // before committing an edit.
    return document ? dynamic_cast<CVkFormView*>(document->GetFirstView()) : nullptr;
}

} // namespace

CVkDoc* CFormChildFrm::GetDocument() const { return m_pDocument; }

bool CFormChildFrm::OnCreate(CVkDoc* document, QWidget* view)
{
    m_nIDResource = std::uint16_t(m_nTemplateResource);
    m_pDocument = document;
    // The frame takes its content through setWidget, which lays it out; until then it is
    // the frame's to delete.
    auto inner = std::make_unique<QMainWindow>(nullptr, Qt::Widget);
    // Set before the bars are made, because CreateStatusBar and CreateToolBar use it as parent and
    // attach themselves to it.
    m_pInner = inner.get();
    if (!CreateStatusBar() || !CreateToolBar() || !view) {
        // On this path the unique_ptr deletes the inner window together with any bar already made
        // as its child, so the three raw pointers are cleared first. The view has not been
        // reparented yet and is not deleted here.
        m_pInner = nullptr;
        m_pStatusBar = nullptr;
        m_pFrameToolBar = nullptr;
        return false;
    }
    ShowOperatorPane();
    LoadAccelerators();
    m_pView = view;
    // From here the inner window owns the view, and m_pView, a QPointer, becomes null by itself if
    // the view is deleted earlier.
    m_pInner->setCentralWidget(view);
    // Ownership passes from the unique_ptr to the frame; without release() the inner window would
    // be deleted twice.
    setWidget(inner.release());
    return true;
}

bool CFormChildFrm::CreateStatusBar()
{
    m_pStatusBar = new QStatusBar(m_pInner);
    m_pStatusBar->setObjectName(QString::number(ID_FRAME_STATUS_BAR));
    const auto pane = [this](const QString& sample, const QString& name) {
        auto* label = new QLabel(m_pStatusBar);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The width follows the font: the sample text plus 8 pixels. An empty sample gives just 8,
        // which is why the operator pane gets its real width afterwards.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(sample) + 8);
        label->setObjectName(name);
        return label;
    };
    QLabel* operatorPane = pane(QString(), QStringLiteral("pane1"));
    QLabel* capsPane = pane(QStringLiteral("大写"), QStringLiteral("pane2"));
    QLabel* numPane = pane(QStringLiteral("数字"), QStringLiteral("pane3"));
    // Five times the third pane: if that one needs 40 pixels, the operator pane is fixed at 200.
    operatorPane->setFixedWidth(5 * numPane->minimumWidth());
    capsPane->setFixedWidth(capsPane->minimumWidth());
    numPane->setFixedWidth(numPane->minimumWidth());
    // Permanent widgets sit at the right end and are not covered by temporary messages such as the
    // buttons' status tips.
    m_pStatusBar->addPermanentWidget(operatorPane);
    m_pStatusBar->addPermanentWidget(capsPane);
    m_pStatusBar->addPermanentWidget(numPane);
    m_pInner->setStatusBar(m_pStatusBar);
    return true;
}

bool CFormChildFrm::CreateToolBar()
{
    const CFormResource* resource = FindFormResource(m_nTemplateResource);
    // An unregistered resource makes OnCreate fail as a whole; a registered one with no buttons
    // still gives an empty bar.
    if (!resource)
        return false;
    m_pFrameToolBar = new QToolBar(m_pInner);
    m_pFrameToolBar->setObjectName(QString::number(ID_FRAME_TOOLBAR));
    m_pFrameToolBar->setWindowTitle(QStringLiteral("工具栏"));
    m_pFrameToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    for (const CFormToolButton& button : resource->toolBar) {
        if (button.id == 0) {
            m_pFrameToolBar->addSeparator();
            continue;
        }
        QAction* action = MakeCommandAction(m_pFrameToolBar, button.id, button.tip);
        action->setToolTip(button.tip);
        action->setStatusTip(button.tip);
        action->setIcon(ToolIcon(StandardCommandIconName(button.id)));
        // Copied so that the lambda holds the number itself and not a reference to the loop's
        // button, which is gone when the click comes.
        const int id = button.id;
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        m_pFrameToolBar->addAction(action);
    }
    m_pInner->addToolBar(Qt::TopToolBarArea, m_pFrameToolBar);
    return true;
}

void CFormChildFrm::ShowOperatorPane()
{
    CVkApp* app = GetVkApp();
    // Found by the object name given in CreateStatusBar, so the two names must stay the same.
    auto* pane = m_pStatusBar ? m_pStatusBar->findChild<QLabel*>(QStringLiteral("pane1")) : nullptr;
    if (!app || !pane)
        return;
    pane->setText(QStringLiteral("操作：") + app->GetYearFile().m_strOperatorNo + u','
                  + app->GetYearFile().m_strOperatorName);
}

void CFormChildFrm::LoadAccelerators()
{
    const CFormResource* resource = FindFormResource(m_nTemplateResource);
    if (!resource)
        return;
    for (const CFormAccel& accel : resource->accelerators) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(accel.keys));
        // The key works only while the focus is inside this frame, so several open windows can use
        // the same shortcut without Qt finding it ambiguous.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setData(accel.id);
        if (!accel.items.isEmpty()) {
            QVariantList items;
            for (int item : accel.items)
                items << item;
            // Left unset when the list is empty, so the property's presence marks a key that
            // stands for several menu items.
            action->setProperty(kKeyOfItemsProperty, items);
        }
        const int id = accel.id;
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        addAction(action);
    }
}

void UpdateFrameToolBar(CVkChildFrm* frame, QToolBar* bar)
{
    if (!bar)
        return;
    CVkApp* app = GetVkApp();
    CVkMainFrm* mainFrame = app ? app->GetMainFrame() : nullptr;
    for (QAction* action : bar->actions()) {
        const int id = CommandOf(action);
        if (id <= 0)
            continue;
        // Only the active window's commands reach it through the main frame.
        CCmdUI ui(id);
        // Both branches only ask for the state: OnCmdMsg with a CCmdUI runs nothing. In an
        // inactive frame a command that nobody answers is disabled here.
        bool handled = false;
        if (mainFrame && mainFrame->GetActiveChildFrame() == frame) {
            ui = mainFrame->QueryCommand(id, &handled);
        } else {
            handled = frame->OnCmdMsg(id, &ui);
            if (!handled)
                ui.Enable(false);
        }
        action->setEnabled(ui.m_bEnabled);
        // Once checkable, an action stays in this branch, so a later state of 0 clears its mark.
        // Testing m_nCheck alone would leave the button pressed.
        if (ui.m_nCheck || action->isCheckable()) {
            action->setCheckable(true);
            action->setChecked(ui.m_nCheck != 0);
        }
    }
}

void RunFrameCommand(CVkChildFrm* frame, int id)
{
    if (frame)
        frame->SendCommand(id);
}

void CFormChildFrm::UpdateToolBarState()
{
    UpdateFrameToolBar(this, m_pFrameToolBar);
}

void CFormChildFrm::RunCommand(int id)
{
    RunFrameCommand(this, id);
}

void CFormChildFrm::MergeModuleMenu()
{
    const QList<QMenu*>& menus = GetMenus();
    if (!menus.isEmpty()) {
        const QList<QAction*> first = menus.first()->actions();
        // The first command of the shared file popup serves as the mark that the menus have
        // already been merged.
        if (!first.isEmpty() && CommandOf(first.first()) == ID_FIRST_SHARED_FILE_COMMAND)
            return;
    }
    // Both copies are made before anything is added, so a failure leaves the frame's menus
    // untouched instead of half built.
    QMenu* view = CopyMainPopup(this, QStringLiteral("查看(&V)"), QStringLiteral("查看(&V)"), true);
    QMenu* help = CopyMainPopup(this, QStringLiteral("帮助(&H)"), QStringLiteral("帮助(&H)"), false);
    if (!view || !help || !menus.isEmpty()) {
        // Without the main menus, or over menus of another kind, the menus stay as they are.
        delete view;
        delete help;
        return;
    }
    // The order of the AddMenu calls is the order of the menus, with the template's own between
    // the shared edit popup and the copied view popup.
    AddMenu(MakePopup(this, QStringLiteral("文件(&F)"), kSharedFileMenu));
    AddMenu(MakePopup(this, QStringLiteral("编辑(&E)"), kSharedEditMenu));
    if (const CFormResource* resource = FindFormResource(m_nTemplateResource))
        for (const CFormMenu& own : resource->menus)
            AddMenu(MakePopup(this, own.title, own.items));
    AddMenu(view);
    QMenu* windows = MakePopup(this, QStringLiteral("窗口(&W)"), kSharedWindowMenu);
    AddMenu(windows);
    SetWindowMenu(windows);
    AddMenu(help);
    // The main frame reads the active window's menus when a window becomes active.
    if (QMdiArea* area = mdiArea(); area && area->currentSubWindow() == this)
        emit area->subWindowActivated(this);
}

bool CFormChildFrm::OnCmdMsg(int id, CCmdUI* ui)
{
    // Menus, tool bars and their keys: what was typed into the open cell counts first.
    if (CVkFormView* grid = GridViewOf(m_pDocument); grid && !ui && grid->CommitsEditBefore(id))
        grid->CommitCellEdit();
    // The first target to return true ends the search, so a view can take over a command that the
    // document or frame also handles. A deleted view or one that is no command target is passed
    // over.
    if (auto* target = dynamic_cast<CVkCmdTarget*>(m_pView.data()); target && target->OnCmdMsg(id, ui))
        return true;
    if (m_pDocument && m_pDocument->OnCmdMsg(id, ui))
        return true;
    switch (id) {
    case ID_FRAME_TOOLBAR:
    case ID_FRAME_STATUS_BAR: {
        QWidget* bar = id == ID_FRAME_TOOLBAR ? static_cast<QWidget*>(m_pFrameToolBar) : m_pStatusBar;
        if (!bar)
            return false;
        // isHidden() tells whether the bar itself was hidden. isVisible() would also be false
        // while the whole window is not shown, and the check mark would be wrong.
        if (ui)
            ui->SetCheck(bar->isHidden() ? 0 : 1);
        else
            bar->setVisible(bar->isHidden());
        return true;
    }
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
        // A query leaves ui as it came and still returns true, which marks the command as handled.
        if (!ui) {
            if (QMdiArea* area = mdiArea())
                id == ID_WINDOW_CASCADE ? area->cascadeSubWindows() : area->tileSubWindows();
        }
        return true;
    default:
        break;
    }
    return CVkChildFrm::OnCmdMsg(id, ui);
}

void CFormChildFrm::closeEvent(QCloseEvent* event)
{
    // Closing takes two passes. The first is refused and handed to the document; when the document
    // then closes the window with IsClosing() true, the event goes on to the base class.
    if (m_pDocument && !m_pDocument->IsClosing()) {
        event->ignore();
        if (CVkFormView* grid = GridViewOf(m_pDocument))
            grid->CommitCellEdit();
        // The document asks about its changes and, when allowed, closes this window itself.
        m_pDocument->OnFileClose();
        return;
    }
    CVkChildFrm::closeEvent(event);
}
