#pragma once

#include "app/VkChildFrm.h"

#include <QList>
#include <QPointer>
#include <QString>

class CVkDoc;
class QAction;
class QMainWindow;
class QStatusBar;
class QTimer;
class QToolBar;

// What a document template's resource id stands for in a grid frame: the template's own
// menus (between 编辑 and 查看), its tool-bar buttons and its accelerators. The folders that
// register document templates describe their resources here, as the main frame describes
// its 128:
//
//     CFormResource res;
//     res.menus = {{u"凭证(&P)"_s, {{43450, u"审核"_s}, {0, {}}, {43451, u"记账"_s}}}};
//     res.toolBar = {{57603, u"保存"_s}, {0, {}}, {57607, u"打印"_s}};
//     res.accelerators = {{u"Ctrl+S"_s, 57603}};
//     RegisterFormResource(309, res);
struct CFormMenuItem {
    int id = 0;      // 0: a separator
    QString text;
};
struct CFormMenu {
    QString title;
    QList<CFormMenuItem> items;
};
struct CFormToolButton {
    int id = 0;      // 0: a separator
    QString tip;
};
struct CFormAccel {
    QString keys;    // QKeySequence text, e.g. "Ctrl+S"
    int id = 0;
    // The menu items that show this key when its command is one of its own that runs the item
    // which applies where the cursor is (F2 of the voucher: a new number or the subject list).
    QList<int> items;
};
// The property of a key-table action holding those items (a QVariantList of ids).
inline constexpr const char* kKeyOfItemsProperty = "vkKeyOfItems";
struct CFormResource {
    QList<CFormMenu> menus;
    QList<CFormToolButton> toolBar;
    QList<CFormAccel> accelerators;
};
void RegisterFormResource(int resourceId, const CFormResource& resource);
// Null when the id was never registered.
const CFormResource* FindFormResource(int resourceId);

// A menu or tool-bar action of a command: its object name and data are the id.
QAction* MakeCommandAction(QObject* parent, int id, const QString& text);
// The command id of an action; 0 for none.
int CommandOf(const QAction* action);
// Enables and checks a document frame's tool-bar buttons as their commands' update rules
// say: through the main frame while the frame is active, else the frame's own routing.
void UpdateFrameToolBar(CVkChildFrm* frame, QToolBar* bar);
// Runs a command of a document frame's button or key: through the main frame when there is
// one, else the frame's own routing when the command is enabled.
void RunFrameCommand(CVkChildFrm* frame, int id);

// Command ids of the grid frame's bars and window popup.
enum : int {
    ID_FRAME_TOOLBAR = 59392,
    ID_FRAME_STATUS_BAR = 59393,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_FIRST_SHARED_FILE_COMMAND = 43100,
};

// The MDI child frame of the grid windows: the document's view with the frame's own tool
// bar (the buttons of its template resource) above it and its own status bar (operator
// pane "操作：<no>,<name>") below, the template's accelerators, and the merged menus
// 文件, 编辑, the template's menus, 查看 (acting on this frame's bars), 窗口, 帮助.
class CFormChildFrm : public CVkChildFrm {
    Q_OBJECT
public:
    explicit CFormChildFrm(QWidget* parent = nullptr);
    ~CFormChildFrm() override;

    // Set by the document template before the frame is loaded.
    void SetTemplateResource(int resourceId) { m_nTemplateResource = resourceId; }
    int GetTemplateResource() const { return m_nTemplateResource; }

    // The frame's creation: status bar, tool bar, operator pane, accelerators, then the
    // view in the middle. False when a bar cannot be made (no resource) or there is no view.
    virtual bool OnCreate(CVkDoc* document, QWidget* view);
    bool CreateStatusBar();
    bool CreateToolBar();
    void ShowOperatorPane();
    // Builds the frame's menus once; a second call changes nothing.
    virtual void MergeModuleMenu();

    QToolBar* GetFrameToolBar() const { return m_pFrameToolBar; }
    QStatusBar* GetFrameStatusBar() const { return m_pStatusBar; }
    QWidget* GetView() const { return m_pView; }
    CVkDoc* GetDocument() const;

    // Enables and checks the tool-bar buttons as their commands' update rules say; runs
    // every quarter second while the frame is visible.
    void UpdateToolBarState();

    // The view, the document, then the frame's bars and window commands.
    bool OnCmdMsg(int id, CCmdUI* ui) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RunCommand(int id);
    void LoadAccelerators();

    int m_nTemplateResource = 0;
    QMainWindow* m_pInner = nullptr;
    QStatusBar* m_pStatusBar = nullptr;
    QToolBar* m_pFrameToolBar = nullptr;
    QPointer<QWidget> m_pView;
    QPointer<CVkDoc> m_pDocument;
    QTimer* m_pIdleUpdate = nullptr;
};
