#include "reportedit/VkbbChildFrm.h"

#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "docview/FormChildFrm.h"
#include "reportedit/VkbbDoc.h"
#include "reportedit/VkbbView.h"
#include "ui/ToolIcons.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

struct ToolItem {
    int id;       // 0: a separator between buttons
    int kind;     // 0 separator or placeholder, 1 check button, 2 push button
    int image;    // button picture, or the placeholder's width
    const char16_t* tip;
};

// Tool bar 411 in order: placeholders of the combo boxes, separators, the format buttons.
const ToolItem kFormatBar[28] = {
    {1070, 0, 110, u""},           {1070, 0, 10, u""},          {1071, 0, 47, u""},
    {1070, 0, 10, u""},            {32787, 1, 0, u"字体加粗"},   {43308, 1, 1, u"斜体字"},
    {43309, 1, 2, u"加下划线"},    {1070, 0, 10, u""},          {43310, 1, 3, u"居左"},
    {43311, 1, 4, u"居中"},        {43312, 1, 5, u"居右"},      {43327, 1, 6, u"分散居中"},
    {1070, 0, 10, u""},            {43328, 1, 7, u"跨栏居左"},   {43329, 1, 8, u"跨栏居中"},
    {43330, 1, 9, u"跨栏居右"},    {43331, 1, 10, u"跨栏分散居中"}, {1070, 0, 10, u""},
    {43332, 1, 11, u"跨行靠上"},   {43334, 1, 12, u"垂直居中"},  {43333, 1, 13, u"跨行靠下"},
    {43335, 1, 14, u"跨行居中"},   {1070, 0, 10, u""},          {43336, 2, 15, u"框粗网细"},
    {43337, 2, 16, u"框粗网无"},   {43338, 2, 17, u"框网皆细"},  {1070, 0, 10, u""},
    {1072, 0, 55, u""},
};

// Tool bar 304: the report window's file and edit commands.
const ToolItem kToolBar[] = {
    {57603, 2, 0, u"保存"},      {0, 0, 0, u""},          {57635, 2, 1, u"剪切"},
    {57634, 2, 2, u"复制"},      {57637, 2, 3, u"粘贴"},  {0, 0, 0, u""},
    {57643, 2, 4, u"撤消"},      {57644, 2, 5, u"恢复撤消"}, {0, 0, 0, u""},
    {57607, 2, 6, u"打印"},      {57609, 2, 7, u"打印预览"},
};

struct MenuItem {
    int id;  // 0: a separator
    const char16_t* text;
};

const MenuItem kFileMenu[] = {
    {ID_FILE_SAVE_REPORT, u"保存(&S)\tCtrl+S"},
    {ID_FILE_SAVE_AS_REPORT, u"另存为(&A)..."},
    {ID_FILE_SAVE_REPORT_TEXT, u"保存成文本文档 ..."},
    {0, nullptr},
    {ID_SAVE_FORM_FILE, u"表保存格式：文件"},
    {ID_SAVE_FORM_DB, u"表保存格式：数据库"},
    {0, nullptr},
    {57605, u"打印页面设置(&L)..."},
    {57607, u"打印(&P)...\tCtrl+P"},
    {57609, u"打印预览(&V)"},
    {0, nullptr},
    {57602, u"关闭(&C)"},
};

// The same commands as the tool bar's and the context menu's, in the context menu's order.
const MenuItem kEditMenu[] = {
    {57643, u"撤消(&U)\tCtrl+Z"},
    {57644, u"恢复撤消(&R)\tCtrl+Y"},
    {0, nullptr},
    {57635, u"剪切(&T)\tCtrl+X"},
    {57634, u"复制(&C)\tCtrl+C"},
    {57637, u"粘贴(&P)\tCtrl+V"},
};

const MenuItem kFormatMenu[] = {
    {43301, u"字体 ..."},
    {43304, u"单元格版面 ..."},
    {43303, u"表线、背景色 ..."},
    {0, nullptr},
    {43302, u"增加行、栏 ..."},
    {43317, u"删除行、栏 ..."},
    {43305, u"设置行高、栏宽 ..."},
    {43318, u"单元格数值格式..."},
};

// The edit layers, print bands and report operations.
const MenuItem kReportMenu[] = {
    {43313, u"母表正文编辑状态\tF2"},
    {43314, u"子表正文编辑状态\tF3"},
    {43316, u"取数公式编辑状态\tF4"},
    {43315, u"审核公式编辑状态"},
    {0, nullptr},
    {43325, u"逐行打印状态(&H)"},
    {43326, u"逐栏打印状态(&L)"},
    {0, nullptr},
    {43119, u"变量表..."},
    {43319, u"报表计算(&R)...\tF5"},
    {43320, u"报表审核(&S)...\tF7"},
    {43323, u"报表汇总(&H)...\tF8"},
    {43324, u"报表加密..."},
    {0, nullptr},
    {43002, u"计算器(D)...\tF12"},
};

const MenuItem kViewMenu[] = {
    {ID_REPORT_TOOLBAR, u"工具栏(&T)"},
    {ID_REPORT_STATUS_BAR, u"状态栏(&S)"},
    {ID_REPORT_FORMAT_BAR, u"对话栏(&D)"},
};

// Accelerators 304.
const struct {
    const char* keys;
    int id;
} kAccelerators[] = {
    {"Ctrl+S", ID_FILE_SAVE_REPORT},
    {"Ctrl+P", 57607},
    // The keys the edit menu shows; the menu's entries carry none of their own.
    {"Ctrl+Z", 57643},
    {"Ctrl+Y", 57644},
    {"Ctrl+X", 57635},
    {"Ctrl+C", 57634},
    {"Ctrl+V", 57637},
    {"F2", 43313},
    {"F3", 43314},
    {"F4", 43316},
    {"F5", 43319},
    {"F7", 43320},
    {"F8", 43323},
    {"F12", 43002},
};

// The format bar's pictures in the order of its images.
const char* const kFormatPictures[18] = {
    "format-text-bold",  "format-text-italic", "format-text-underline", "format-justify-left",
    "format-justify-center", "format-justify-right", "format-justify-fill", "zq-span-left",
    "zq-span-center",    "zq-span-right",      "zq-span-fill",          "zq-rows-top",
    "zq-cell-middle",    "zq-rows-bottom",     "zq-rows-middle",        "zq-lines-frame-thick-grid-thin",
    "zq-lines-frame-thick-no-grid", "zq-lines-all-thin",
};

// A list of the format bar: its field keeps the bar's small face, its drop-down reads in the
// program's list font like every other list (the entries' own font wins over the field's).
class CBarCombo final : public QComboBox {
public:
    using QComboBox::QComboBox;

    void showPopup() override
    {
        const QFont font = QApplication::font(view());
        view()->setFont(font);
        for (int i = 0; i < count(); ++i)
            if (itemData(i, Qt::FontRole) != QVariant(font))
                setItemData(i, font, Qt::FontRole);
        // Wide enough for the longest entry in that font; never narrower than the field.
        QWidget* popup = view()->window();
        const QMargins margins = popup->contentsMargins();
        int needed = view()->sizeHintForColumn(0) + 2 * view()->frameWidth() + margins.left() + margins.right();
        if (count() > maxVisibleItems())
            needed += view()->verticalScrollBar()->sizeHint().width();
        popup->setMinimumWidth(std::max(needed, width()));
        QComboBox::showPopup();
    }
};

} // namespace

// ---- format bar -----------------------------------------------------------------------

CVkbbFormatBar::CVkbbFormatBar(QWidget* parent) : QToolBar(parent)
{
    setObjectName(QString::number(ID_REPORT_FORMAT_BAR));
    setWindowTitle(QStringLiteral("对话栏"));
    setAllowedAreas(Qt::AllToolBarAreas);
}

bool CVkbbFormatBar::Create()
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    for (const ToolItem& item : kFormatBar) {
        if (item.kind != 0) {
            QAction* action = MakeCommandAction(this, item.id, QString::fromUtf16(item.tip));
            action->setToolTip(QString::fromUtf16(item.tip));
            action->setStatusTip(QString::fromUtf16(item.tip));
            action->setIcon(ToolIcon(QString::fromLatin1(kFormatPictures[item.image])));
            action->setCheckable(item.kind == 1);
            addAction(action);
            continue;
        }
        if (item.id == ID_FONT_FACE_COMBO && item.image == 10) {
            addSeparator();
            continue;
        }
        auto* combo = new CBarCombo(this);
        combo->setObjectName(QString::number(item.id));
        combo->setFixedWidth(item.image);
        combo->setFont(font);
        combo->setMaxVisibleItems(12);
        combo->setEditable(item.id != ID_ZOOM_COMBO);
        if (item.id == ID_FONT_FACE_COMBO) {
            // Sorted, as the list box style asks.
            combo->setInsertPolicy(QComboBox::InsertAlphabetically);
            m_pFace = combo;
        } else if (item.id == ID_FONT_SIZE_COMBO) {
            m_pSize = combo;
        } else {
            m_pZoom = combo;
        }
        addWidget(combo);
    }
    return m_pFace && m_pSize && m_pZoom;
}

// ---- frame ----------------------------------------------------------------------------

CVkbbChildFrm::CVkbbChildFrm(QWidget* parent) : CVkChildFrm(parent)
{
    m_nIDResource = 304;
    auto* idle = new QTimer(this);
    idle->setInterval(250);
    connect(idle, &QTimer::timeout, this, [this] {
        if (isVisible())
            UpdateToolBarState();
    });
    idle->start();
}

CVkbbChildFrm::~CVkbbChildFrm() = default;

bool CVkbbChildFrm::OnCreate(CVkbbDoc* document)
{
    m_pDocument = document;
    auto inner = std::make_unique<QMainWindow>(nullptr, Qt::Widget);
    m_pInner = inner.get();
    if (!document || !CreateStatusBar() || !CreateToolBar() || !CreateFormatBar()) {
        m_pInner = nullptr;
        m_pStatusBar = nullptr;
        m_pToolBar = nullptr;
        m_pFormatBar = nullptr;
        m_panes.clear();
        return false;
    }
    LoadAccelerators();
    CreateMenus();

    // Two rows of two panes; the second row and column open by dragging their splitter.
    m_pRows = new QSplitter(Qt::Vertical);
    m_pRows->setChildrenCollapsible(true);
    for (int r = 0; r < 2; ++r) {
        auto* columns = new QSplitter(Qt::Horizontal, m_pRows);
        columns->setChildrenCollapsible(true);
        for (int c = 0; c < 2; ++c) {
            auto* view = new CVkbbView(document, columns);
            view->setMinimumSize(1, 1);
            view->setObjectName(QStringLiteral("pane%1%2").arg(r).arg(c));
            view->installEventFilter(this);
            m_views.append(view);
        }
        columns->setSizes({1, 0});
        m_columns.append(columns);
    }
    m_pRows->setSizes({1, 0});
    // Both rows keep one column boundary, as one splitter of two by two panes does.
    for (int i = 0; i < 2; ++i) {
        QSplitter* self = m_columns[i];
        QSplitter* other = m_columns[1 - i];
        connect(self, &QSplitter::splitterMoved, other, [self, other] {
            if (other->sizes() != self->sizes())
                other->setSizes(self->sizes());
        });
    }
    m_pInner->setCentralWidget(m_pRows);
    setWidget(inner.release());
    // The window opens with the keys in the first pane, not in the first list of the format
    // bar, which comes before it in the focus chain.
    m_views.first()->setFocus(Qt::OtherFocusReason);
    connect(document, &CVkbbDoc::titleChanged, this, [this](const QString& title) { setWindowTitle(title); });
    return true;
}

bool CVkbbChildFrm::CreateStatusBar()
{
    m_pStatusBar = new QStatusBar(m_pInner);
    m_pStatusBar->setObjectName(QString::number(ID_REPORT_STATUS_BAR));
    const auto pane = [this](int index) {
        auto* label = new QLabel(m_pStatusBar);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setObjectName(QStringLiteral("pane%1").arg(index));
        m_panes.append(label);
        return label;
    };
    // Pane 0 stretches; 1 and 2 are separators, 3 and 4 the lock panes, blank as the main
    // frame's (the state of the lock keys cannot be read here).
    QLabel* message = pane(0);
    QLabel* first = pane(1);
    QLabel* second = pane(2);
    QLabel* caps = pane(3);
    QLabel* num = pane(4);
    const int lockWidth = caps->fontMetrics().horizontalAdvance(QStringLiteral("大写")) + 8;
    caps->setFixedWidth(lockWidth);
    num->setFixedWidth(num->fontMetrics().horizontalAdvance(QStringLiteral("数字")) + 8);
    second->setFixedWidth(lockWidth * 5 / 2);
    first->setMinimumWidth(8);
    m_pStatusBar->addWidget(message, 1);
    m_pStatusBar->addPermanentWidget(first);
    m_pStatusBar->addPermanentWidget(second);
    m_pStatusBar->addPermanentWidget(caps);
    m_pStatusBar->addPermanentWidget(num);
    m_pInner->setStatusBar(m_pStatusBar);
    return true;
}

bool CVkbbChildFrm::CreateToolBar()
{
    m_pToolBar = new QToolBar(m_pInner);
    m_pToolBar->setObjectName(QString::number(ID_REPORT_TOOLBAR));
    m_pToolBar->setWindowTitle(QStringLiteral("工具栏"));
    m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    for (const ToolItem& item : kToolBar) {
        if (item.id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* action = MakeCommandAction(m_pToolBar, item.id, QString::fromUtf16(item.tip));
        action->setToolTip(QString::fromUtf16(item.tip));
        action->setIcon(ToolIcon(StandardCommandIconName(item.id)));
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { RunFrameCommand(this, id); });
        m_pToolBar->addAction(action);
    }
    m_pInner->addToolBar(Qt::TopToolBarArea, m_pToolBar);
    return true;
}

bool CVkbbChildFrm::CreateFormatBar()
{
    auto bar = std::make_unique<CVkbbFormatBar>(m_pInner);
    if (!bar->Create())
        return false;
    m_pFormatBar = bar.release();
    for (QAction* action : m_pFormatBar->actions()) {
        const int id = CommandOf(action);
        if (id > 0)
            connect(action, &QAction::triggered, this, [this, id] { RunFrameCommand(this, id); });
    }
    m_pInner->addToolBar(Qt::TopToolBarArea, m_pFormatBar);
    return true;
}

void CVkbbChildFrm::CreateMenus()
{
    const auto popup = [this](const QString& title, const auto& items) {
        auto* menu = new QMenu(title, this);
        for (const MenuItem& item : items) {
            if (item.id == 0)
                menu->addSeparator();
            else
                menu->addAction(MakeCommandAction(menu, item.id, QString::fromUtf16(item.text)));
        }
        AddMenu(menu);
    };
    popup(QStringLiteral("文件(&F)"), kFileMenu);
    popup(QStringLiteral("编辑(&E)"), kEditMenu);
    popup(QStringLiteral("查看(&V)"), kViewMenu);
    // 文件 keeps F; O, as format menus usually carry, so each title has a key of its own.
    popup(QStringLiteral("格式(&O)"), kFormatMenu);
    popup(QStringLiteral("报表(&R)"), kReportMenu);
}

void CVkbbChildFrm::LoadAccelerators()
{
    for (const auto& accel : kAccelerators) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(QString::fromLatin1(accel.keys)));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const int id = accel.id;
        connect(action, &QAction::triggered, this, [this, id] { RunFrameCommand(this, id); });
        addAction(action);
    }
}

void CVkbbChildFrm::UpdateToolBarState()
{
    UpdateFrameToolBar(this, m_pToolBar);
    UpdateFrameToolBar(this, m_pFormatBar);
    ShowLayer();
}

void CVkbbChildFrm::ShowLayer()
{
    QLabel* pane = GetStatusPane(1);
    if (!pane || !m_pDocument)
        return;
    static const char16_t* const names[4] = {u"母表正文", u"取数公式", u"审核公式", u"子表正文"};
    const int layer = m_pDocument->nLayer;
    const QString text = layer >= 0 && layer < 4 ? QString::fromUtf16(names[layer]) : QString();
    if (pane->text() != text) {
        pane->setText(text);
        pane->setToolTip(QStringLiteral("键入的内容写入%1").arg(text));
    }
}

void CVkbbChildFrm::showEvent(QShowEvent* event)
{
    CVkChildFrm::showEvent(event);
    WatchMenuBar();
    ShowLayer();
}

void CVkbbChildFrm::WatchMenuBar()
{
    auto* main = qobject_cast<QMainWindow*>(window());
    QMenuBar* bar = main && main != m_pInner ? qobject_cast<QMenuBar*>(main->menuWidget()) : nullptr;
    if (!bar || bar == m_pMenuBar)
        return;
    if (m_pMenuBar)
        m_pMenuBar->removeEventFilter(this);
    m_pMenuBar = bar;
    bar->installEventFilter(this);
}

QLabel* CVkbbChildFrm::GetStatusPane(int index) const
{
    return index >= 0 && index < m_panes.size() ? m_panes[index] : nullptr;
}

QList<CVkbbView*> CVkbbChildFrm::GetViews() const
{
    return m_views;
}

CVkbbView* CVkbbChildFrm::GetActiveView() const
{
    for (CVkbbView* view : m_views)
        if (view->hasFocus())
            return view;
    if (m_pLastPane)
        return m_pLastPane;
    return m_views.isEmpty() ? nullptr : m_views.first();
}

bool CVkbbChildFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* view = qobject_cast<CVkbbView*>(watched); view && m_views.contains(view))
            m_pLastPane = view;
    if (watched == m_pMenuBar && event->type() == QEvent::KeyPress) {
        QMdiArea* area = mdiArea();
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        if (area && area->currentSubWindow() == this && !key->isAutoRepeat())
            for (QAction* action : actions())
                if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                    // The keys go back to the sheet (which ends the menu mode), then the key acts.
                    if (CVkbbView* pane = GetActiveView())
                        pane->setFocus(Qt::ShortcutFocusReason);
                    action->trigger();
                    return true;
                }
    }
    return CVkChildFrm::eventFilter(watched, event);
}

void CVkbbChildFrm::GiveFocusBack(CVkbbView* pane)
{
    if (QMdiArea* area = mdiArea(); area && area->currentSubWindow() != this)
        return;  // the command made another window the current one
    if (pane->isVisible() && !pane->hasFocus())
        pane->setFocus(Qt::OtherFocusReason);
}

void CVkbbChildFrm::SetStatusText(const QString& text)
{
    // A passing message of the bar hides pane 0 until it is cleared: what is said here (the
    // save's sign, the layer now in force) is said in the pane, and seen.
    if (m_pStatusBar)
        m_pStatusBar->clearMessage();
    if (QLabel* pane = GetStatusPane(0)) {
        pane->setText(text);
        pane->repaint();
    }
}

bool CVkbbChildFrm::OnCmdMsg(int id, CCmdUI* ui)
{
    if (ui)
        return RouteCommand(id, ui);
    // The command may close the window, or run a dialog after which the window system gives
    // the keys to whatever had them before (a list of the format bar, say).
    const QPointer<CVkbbChildFrm> self(this);
    const QPointer<CVkbbView> pane(GetActiveView());
    const bool handled = RouteCommand(id, nullptr);
    if (handled && self && pane)
        GiveFocusBack(pane);
    // The bars show what the command set (居中 pressed, say) at once, not at the next idle turn.
    if (handled && self && isVisible())
        UpdateToolBarState();
    return handled;
}

bool CVkbbChildFrm::RouteCommand(int id, CCmdUI* ui)
{
    if (CVkbbView* view = GetActiveView(); view && view->OnCmdMsg(id, ui))
        return true;
    if (!m_pDocument)
        return false;
    if (m_pDocument->OnCmdMsg(id, ui))
        return true;
    QWidget* bar = nullptr;
    switch (id) {
    case ID_REPORT_TOOLBAR: bar = m_pToolBar; break;
    case ID_REPORT_STATUS_BAR: bar = m_pStatusBar; break;
    case ID_REPORT_FORMAT_BAR: bar = m_pFormatBar; break;
    default: return CVkChildFrm::OnCmdMsg(id, ui);
    }
    if (!bar)
        return false;
    if (ui)
        ui->SetCheck(bar->isHidden() ? 0 : 1);
    else
        bar->setVisible(bar->isHidden());
    return true;
}

void CVkbbChildFrm::closeEvent(QCloseEvent* event)
{
    if (m_pDocument && !m_pDocument->IsClosing()) {
        event->ignore();
        // The document asks about its changes and, when allowed, closes this window itself.
        m_pDocument->OnFileClose();
        return;
    }
    CVkChildFrm::closeEvent(event);
}
