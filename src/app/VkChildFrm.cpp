#include "app/VkChildFrm.h"

#include "app/MenuKeys.h"
#include "app/VkApp.h"
#include "app/VkMainFrm.h"

#include <QMdiArea>
#include <QMenu>
#include <QToolBar>
#include <QWhatsThis>

CVkChildFrm::CVkChildFrm(QWidget* parent) : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

CVkChildFrm::~CVkChildFrm()
{
    // While the frame was active its tool bar lived in the main frame.
    delete m_pToolBar;
}

void CVkChildFrm::ActivateFrame()
{
    if (!isMaximized())
        showMaximized();
    if (QMdiArea* area = mdiArea(); area && area->currentSubWindow() != this)
        area->setActiveSubWindow(this);
}

void CVkChildFrm::AddMenu(QMenu* menu)
{
    if (!menu || m_menus.contains(menu))
        return;
    if (menu->parent() != this)
        menu->setParent(this, menu->windowFlags());
    m_menus.append(menu);
}

void CVkChildFrm::SetToolBar(QToolBar* toolBar)
{
    if (m_pToolBar == toolBar)
        return;
    delete m_pToolBar;
    m_pToolBar = toolBar;
    if (toolBar) {
        toolBar->setParent(this);
        toolBar->hide();
    }
}

bool CVkChildFrm::OnCmdMsg(int id, CCmdUI* ui)
{
    if (auto* target = dynamic_cast<CVkCmdTarget*>(widget()); target && target->OnCmdMsg(id, ui))
        return true;
    if (id == ID_CONTEXT_HELP) {
        if (ui)
            ui->Enable(true);
        else
            OnContextHelp();
        return true;
    }
    // Help and the help finder are the main frame's.
    return false;
}

void CVkChildFrm::SendCommand(int id)
{
    CVkApp* app = GetVkApp();
    if (CVkMainFrm* mainFrame = app ? app->GetMainFrame() : nullptr) {
        mainFrame->SendCommand(id);
        return;
    }
    CCmdUI ui(id);
    if (OnCmdMsg(id, &ui) && ui.m_bEnabled)
        OnCmdMsg(id, nullptr);
}

void CVkChildFrm::BindMenuKeys()
{
    // The context menus its panes keep count too: their commands come to the pane with the
    // focus through the same routing. The menu bar's items come first.
    QList<QMenu*> menus = m_menus;
    for (QMenu* menu : findChildren<QMenu*>())
        if (!menus.contains(menu) && menu->parentWidget() && menu->parentWidget()->window() == window())
            menus << menu;
    BindShownKeys(this, menus, Qt::WidgetWithChildrenShortcut, [this](int id) { SendCommand(id); });
}

void CVkChildFrm::OnContextHelp()
{
    QWhatsThis::enterWhatsThisMode();
}
