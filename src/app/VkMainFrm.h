#pragma once

#include "app/CmdTarget.h"
#include "app/VkBar.h"
#include "app/VkTemplateBox.h"

#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QToolBar>
#include <QTimer>
#include <functional>
#include <memory>

class CDib;
class CVkApp;
class CVkChildFrm;
class CVkDataType;
class QLabel;
class QMenu;
class QToolBar;

// The document area of the main frame. Until a background picture is attached it keeps the
// standard workspace background; attached, it tiles the picture across and down from its
// top-left corner.
class CMdiClient : public QMdiArea {
    Q_OBJECT
public:
    explicit CMdiClient(QWidget* parent = nullptr);
    ~CMdiClient() override;

    // From now on the area paints the picture it holds; attaching twice changes nothing.
    void Attach() { m_bAttached = true; }
    bool IsAttached() const { return m_bAttached; }
    // Replaces the picture by the bitmap file; the result of opening it. A file that is not
    // a bitmap is reported and leaves no picture.
    bool SetBackgroundFile(const QString& path);
    // The picture as drawn; null when there is none.
    const QImage& GetBitmap() const { return m_bitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<CDib> m_pDib;
    QImage m_bitmap;
    bool m_bAttached = false;
};

// The file chooser of the change-background command: caption "选择框架背景图案".
class CVkBackgroundFileDlg {
public:
    CVkBackgroundFileDlg(const QString& initialFile, QWidget* parent = nullptr)
        : m_strInitial(initialFile), m_pParent(parent)
    {
    }
    int DoModal();
    QString GetPathName() const { return m_strPath; }

private:
    QString m_strInitial;
    QString m_strPath;
    QWidget* m_pParent;
};

// The program's one top-level window (resource 128): the menus "文件(&F)", "系统(&X)",
// "查看(&V)", "帮助(&H)" with the selected module's "设置(&S)" at position 1 while no
// document window is open, the accelerators, the tool bar (43120), the status bar (43121),
// the template box (43101) docked at the left, the info box (43102) hidden at the bottom,
// and the document area. Commands of menus, tool bar and accelerators are routed to the
// active document frame, the frame (and its bars), then the application; a command nobody
// handles is disabled. The active document frame's menus and tool bar replace the frame's
// own. Closing stores the template box layout (Cs 1201 CsN -1) and the selected module tab
// (CsN -2) in the personal settings database and lets every module store its pane.
class CVkMainFrm : public QMainWindow, public CVkCmdTarget {
    Q_OBJECT
public:
    explicit CVkMainFrm(CVkApp& app);
    ~CVkMainFrm() override;

    // Makes the menus, accelerators, document area and bars; false when one of them (a
    // module's pane) cannot be made.
    bool Create();

    CVkTemplateBox* GetTemplateBox() const { return m_pTemplateBox; }
    COutBox* GetInfoBox() const { return m_pInfoBox; }
    CMdiClient* GetMdiArea() const { return m_pMdiArea; }
    QToolBar* GetToolBar() const { return m_pToolBar; }
    QLabel* GetStatusPane(int index) const;
    // The frame's own menus in menu-bar order (the setup popup included while it is there).
    const QList<QMenu*>& GetMainMenus() const { return m_mainMenus; }

    // The dock bars of the sides the style names are made the frame's (once each).
    virtual void EnableDocking(int style);
    CVkDockBar* GetDockBar(int id) const;
    // Docks the bar at the dock bar of that id, with the size it remembers for that side;
    // the floating id floats it with its floating size.
    void DockControlBar(CVkBar* bar, int dockBarId);
    // Shows or hides a bar and lays the frame out at once.
    void ShowControlBar(QWidget* bar, bool show);
    // Restores the template box from the stored layout (Cs 1201 CsN -1), as a login does.
    void LoadTemplateBoxLayout();

    // The title "<product>(<edition>)：<unit>(<year file>)" and the operator pane; before a
    // year file is open the title stays the application's. The active document window's
    // title follows in brackets (ShowFrameTitle).
    virtual void OnUpdateFrameTitle(bool addToTitle = true);
    // Help for a context: a pop-up for commands, prompts, non-client areas and controls,
    // the help finder for everything else.
    virtual void WinHelp(unsigned context, int command = 0);
    static int HelpCommandOf(unsigned context);

    // The frame's background picture beside the configuration; "" when it cannot be named.
    static QString GetBackgroundFileName();
    // Command 43022: a new picture copied over the frame's picture file.
    void OnChangeBackground();

    // The active document frame; null when none, or the active document window is none of
    // the program's.
    CVkChildFrm* GetActiveChildFrame() const;
    // Adds a document frame to the document area and activates it (maximised, in front, with
    // the focus), also when a dialog on the way to it had taken the focus elsewhere.
    void AddChildFrame(CVkChildFrm* frame);
    // The open document windows, oldest first, as the window list shows them.
    QList<CVkChildFrm*> GetChildFrames() const;
    // The windows the window menu lists by number: the first nine, the active one in the
    // ninth place when it comes later.
    QList<CVkChildFrm*> GetMenuChildFrames() const;
    // Makes a document window the active one: maximised, in front, with the focus.
    void ActivateChildFrame(CVkChildFrm* frame);
    // The selected module's setup popup at menu position 1 (removing the one before); left
    // alone while a document window is open.
    void ReplaceSetupMenu(CVkDataType* module);

    // Commands.
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    // Offers a command (ui null: runs it) to the active document frame, the frame and the
    // application in turn; true when one of them handles it.
    bool RouteCmdMsg(int id, CCmdUI* ui);
    // Runs a command as its menu item would: only when it is handled and enabled.
    bool SendCommand(int id);
    // What the operator calls command `id`: its menu item's or tool-bar button's text, else the
    // title of the active document window it runs in; the work a busy message names.
    QString CommandText(int id) const;
    // Shown every command SendCommand is about to run; answering false keeps it from running.
    // For tests that follow where a key or a button leads; empty: none.
    void SetCommandWatch(std::function<bool(int id)> watch) { m_commandWatch = std::move(watch); }
    // The state of the command's menu items and buttons as they would be shown.
    CCmdUI QueryCommand(int id, bool* handled = nullptr);
    // Refreshes the tool bar buttons' enabling and check marks.
    void UpdateCommandUI();
    // Menu 303 "查看(&V)", ready to be shown (enabling and check marks set).
    std::unique_ptr<QMenu> CreateFrameContextMenu();
    // Wires a menu's items to the command routing and its showing to the update handlers.
    void HookMenu(QMenu* menu);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool OnCreateClient();
    bool CreateStatusBar();
    bool CreateToolBar();
    bool CreateTemplateBox();
    bool CreateInfoBox();
    void LoadMenu();
    void LoadAccelerators();
    // The keys the frame's own menus show, bound to their items' commands.
    void BindMenuKeys();
    void OnUpdateFrameMenu();
    // The keys of the document area: Ctrl+F4 closes the active window, Ctrl+Tab and
    // Ctrl+Shift+Tab step to the next and the previous one.
    void LoadWindowKeys();
    // The active window's window menu lists the open windows after its own items.
    void UpdateWindowMenu();
    // The frame's title, then " - [<the active window's title>]" while a window is open. The
    // document area's own additions to the title (at each maximising) are replaced by it.
    void ShowFrameTitle();
    void RedrawMenuBar();
    void UpdateMenu(QMenu* menu);
    void UpdateAction(QAction* action);
    QToolBar* GetCurrentToolBar() const;
    QWidget* FindBar(int id) const;
    void SaveBarState();

    CVkApp& m_app;
    CMdiClient* m_pMdiArea = nullptr;
    QList<QPixmap> m_captionImages;
    CVkTemplateBox* m_pTemplateBox = nullptr;
    COutBox* m_pInfoBox = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QList<QLabel*> m_statusPanes;
    QList<QMenu*> m_mainMenus;
    std::vector<std::unique_ptr<CVkDockBar>> m_dockBars;
    QPointer<CVkChildFrm> m_pMenuOwner;
    QPointer<QToolBar> m_pShownChildToolBar;
    bool m_bMainToolBarVisible = true;
    QTimer m_idleUpdate;
    std::function<bool(int)> m_commandWatch;
    QString m_strFrameTitle;
    bool m_bShowingTitle = false;
};
