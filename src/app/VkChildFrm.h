#pragma once

#include "app/CmdTarget.h"

#include <QList>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolBar>
#include <cstdint>

class QMenu;
class QToolBar;

// The base of every document window. It always fills the document area: whenever it is
// activated it is maximised first, so restoring or tiling lasts only until the next
// activation. While it is the active document window its menus (and its tool bar, when it
// has one) replace the main frame's in the frame's one menu bar. Commands reach its widget
// first (when that is a command target), then the frame.
class CVkChildFrm : public QMdiSubWindow, public CVkCmdTarget {
    Q_OBJECT
public:
    explicit CVkChildFrm(QWidget* parent = nullptr);
    ~CVkChildFrm() override;

    // Maximises the frame in its document area, then activates it.
    virtual void ActivateFrame();

    // A popup of the menu bar shown while this frame is active; the frame owns it. Items
    // whose action data is a command id are routed by the main frame like its own.
    void AddMenu(QMenu* menu);
    const QList<QMenu*>& GetMenus() const { return m_menus; }
    // The menu that lists the open document windows after its own items (窗口); the main
    // frame keeps the list current. Null: the frame's menus list none.
    void SetWindowMenu(QMenu* menu) { m_pWindowMenu = menu; }
    QMenu* GetWindowMenu() const { return m_pWindowMenu; }
    // The tool bar shown in place of the main one while this frame is active; owned.
    void SetToolBar(QToolBar* toolBar);
    QToolBar* GetToolBar() const { return m_pToolBar; }

    bool OnCmdMsg(int id, CCmdUI* ui) override;

    // Runs a command of the window's keys or buttons as a click on its menu item does:
    // through the main frame when there is one, else the window's own routing when the
    // command is enabled.
    void SendCommand(int id);
    // Makes every key its menus (and the context menus its panes keep) show run the item's
    // command while the focus is inside the window; a key of the window's own key table keeps
    // its binding. The main frame calls it
    // whenever the window becomes active, so that menus built or changed later count too.
    void BindMenuKeys();

    // Set by a derived frame: the resource its accelerators are loaded from.
    std::uint16_t m_nIDResource = 0;

protected:
    // Shift+F1 in a document window: the context-help mode of the whole program.
    virtual void OnContextHelp();

private:
    QList<QMenu*> m_menus;
    QPointer<QMenu> m_pWindowMenu;
    QPointer<QToolBar> m_pToolBar;
};
