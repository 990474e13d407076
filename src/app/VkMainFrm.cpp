#include "app/VkMainFrm.h"

#include "platform/FileWrite.h"
#include "app/AppResources.h"
#include "app/MenuKeys.h"
#include "app/VkApp.h"
#include "app/VkChildFrm.h"
#include "app/VkDataType.h"
#include "app/VkWindowListDlg.h"
#include "data/SysCsTab.h"
#include "platform/Prompt.h"
#include "ui/VkDib.h"
#include "ui/VkDlg.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QWhatsThis>
#include <algorithm>

namespace {

struct MenuItem {
    int id;  // 0: separator
    const char16_t* text;
};

// Menu resource 128.
const MenuItem kFileMenu[] = {
    {ID_LOGIN_AGAIN, u"操作环境注册 ...\tAlt+1"},
    {43105, u"设置或更改口令"},
    {0, nullptr},
    {ID_FILE_NEW, u"新建(&N)\tCtrl+N"},
    {ID_FILE_OPEN, u"打开(&O)...\tCtrl+O"},
    {0, nullptr},
    {ID_CALCULATOR, u"计算器(D)...\tF12"},
    {43123, u"数据关系检测..."},
    {0, nullptr},
    {ID_FILE_PRINT_SETUP, u"打印设置(&R)..."},
    {43124, u"特殊打印设置 ..."},
    {0, nullptr},
    {ID_APP_EXIT, u"退出(&X)\tAlt+F4"},
};
const MenuItem kSystemMenu[] = {
    {43108, u"年度文件信息 ..."},
    {43107, u"建立新年度数据文件 ..."},
    {43109, u"年末转账..."},
    {43110, u"设置业务月 ..."},
    {0, nullptr},
    {43104, u"操作员及操作权限 ..."},
    {43115, u"查看日志 ..."},
    {0, nullptr},
    {43117, u"数据备份 ..."},
    {43118, u"数据恢复 ..."},
    {0, nullptr},
    {43132, u"导出标准接口数据 ..."},
    {43131, u"导入标准接口数据 ..."},
    {0, nullptr},
    {43130, u"SQL语言数据维护 ..."},
    {0, nullptr},
    {43113, u"整理当前年度数据文件"},
    {43114, u"整理当前年度日志文件"},
};
const MenuItem kViewMenu[] = {
    {ID_VIEW_TOOLBAR, u"工具栏(&T)"},
    {ID_VIEW_STATUS_BAR, u"状态栏(&S)"},
    {ID_VIEW_TEMPLATEBOX, u"模板框(&G)\tAlt+2"},
    {ID_VIEW_INFOBOX, u"信息框(&I)\tAlt+3"},
    {0, nullptr},
    {ID_CHANGE_BACKGROUND, u"改变框架背景图案..."},
};
const MenuItem kHelpMenu[] = {
    {ID_HELP, u"帮助主题(&H)\tF1"},
};
// Menu 303, the frame's context menu.
const MenuItem kFrameContextMenu[] = {
    {ID_LOGIN_AGAIN, u"操作环境注册...\tAlt+1"},
    {0, nullptr},
    {ID_VIEW_TOOLBAR, u"工具栏(&T)"},
    {ID_VIEW_STATUS_BAR, u"状态栏(&S)"},
    {ID_VIEW_TEMPLATEBOX, u"模板框(&G)\tAlt+2"},
    {ID_VIEW_INFOBOX, u"信息框(&I)\tAlt+3"},
    {0, nullptr},
    {ID_HELP, u"帮助(&H)\tF1"},
    {ID_CALCULATOR, u"计算器(D)...\tF12"},
    {0, nullptr},
    {ID_CHANGE_BACKGROUND, u"改变框架背景图案..."},
};

// Accelerator resource 128.
const struct {
    const char* keys;
    int id;
} kAccelerators[] = {
    {"Alt+1", ID_LOGIN_AGAIN}, {"Alt+2", ID_VIEW_TEMPLATEBOX}, {"Alt+3", ID_VIEW_INFOBOX},
    {"Ctrl+N", ID_FILE_NEW},   {"Ctrl+O", ID_FILE_OPEN},       {"Ctrl+S", ID_FILE_SAVE},
    {"F1", ID_HELP},           {"Shift+F1", ID_CONTEXT_HELP},  {"F12", ID_CALCULATOR},
    {"F6", ID_NEXT_PANE},      {"Shift+F6", ID_PREV_PANE},
};

// The key an accelerator of the frame stands for while a document window claims it.
constexpr const char* kAccelKeys = kYieldingKeyProperty;

// The active document's keys come first, as its own table is searched before the frame's: a
// key both claim would otherwise be ambiguous and do nothing at all. While a document window
// is active, each frame accelerator whose key one of the window's actions carries gives it up;
// it comes back when the window goes or drops the key.
class AcceleratorYield : public QObject {
public:
    explicit AcceleratorYield(QMainWindow* frame) : QObject(frame), m_frame(frame)
    {
        setObjectName(QStringLiteral("acceleratorYield"));
    }

    static AcceleratorYield* Of(QMainWindow* frame)
    {
        QObject* found = frame->findChild<QObject*>(QStringLiteral("acceleratorYield"), Qt::FindDirectChildrenOnly);
        auto* yield = dynamic_cast<AcceleratorYield*>(found);
        return yield ? yield : new AcceleratorYield(frame);
    }

    void Watch(QWidget* child)
    {
        if (m_child != child) {
            if (m_child)
                m_child->removeEventFilter(this);
            m_child = child;
            if (child)
                child->installEventFilter(this);
        }
        Apply();
    }

    void Apply()
    {
        QSet<QKeySequence> claimed;
        if (m_child)
            for (QAction* action : m_child->findChildren<QAction*>())
                for (const QKeySequence& keys : action->shortcuts())
                    claimed.insert(keys);
        for (QAction* action : m_frame->actions()) {
            const QVariant stored = action->property(kAccelKeys);
            if (!stored.isValid())
                continue;
            const QKeySequence keys = stored.value<QKeySequence>();
            const QKeySequence wanted = claimed.contains(keys) ? QKeySequence() : keys;
            if (action->shortcut() != wanted)
                action->setShortcut(wanted);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A document window that gains, changes or drops a key after it was activated.
        if (watched == m_child && (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged ||
                                   event->type() == QEvent::ActionRemoved))
            QTimer::singleShot(0, this, [this] { Apply(); });
        return QObject::eventFilter(watched, event);
    }

private:
    QMainWindow* m_frame;
    QPointer<QWidget> m_child;
};

// Tool-bar resource 128: command ids, 0 a separator; the images in button order.
const int kToolBarButtons[] = {ID_FILE_NEW, ID_FILE_OPEN, 0, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_CALCULATOR, 0,
                               ID_CONTEXT_HELP};
const char16_t* const kToolTips[] = {u"新建", u"打开", u"复制", u"粘贴", u"计算器", u"帮助"};

// The settings rows of the layout and the selected tab.
constexpr int kLayoutCs = 1201;
constexpr int kLayoutCsN = -1;
constexpr int kTabCsN = -2;


QAction* MakeAction(QObject* parent, int id, const QString& text)
{
    auto* action = new QAction(text, parent);
    action->setObjectName(QString::number(id));
    action->setData(id);
    return action;
}

// Up to three numbers as "%d%d%d" reads them: the fields after the first that does not
// parse keep what they held.
void ScanInts(const QString& text, int* values, int count)
{
    int pos = 0;
    for (int i = 0; i < count; ++i) {
        while (pos < text.size() && text[pos].isSpace())
            ++pos;
        int end = pos;
        if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
            ++end;
        const int digits = end;
        while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128)
            ++end;
        if (end == digits)
            return;
        bool ok = false;
        const int value = text.mid(pos, end - pos).toInt(&ok);
        if (!ok)
            return;
        values[i] = value;
        pos = end;
    }
}

bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// Puts `bytes` in place of the file `target`, which keeps its old content unless the new one
// is complete. Empty when written; else the file that failed and why, as lines for a message.
QString ReplaceFileWith(const QByteArray& bytes, const QString& target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    WholeFileWriter out(target);
    if (out.Begin() && out.Write(bytes) && out.Commit())
        return QString();
    return out.Failure();
}

// What the menus (or a tool bar's button) call command `id`, as the operator reads it ("明细账" for "明细账(&M)...\tCtrl+M"):
// the work a busy message names. "" for a command no menu item carries.
QString CommandTextIn(const QList<QAction*>& actions, int id)
{
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&|\\.\\.\\.|…"));
    for (QAction* action : actions) {
        if (QMenu* sub = action->menu()) {
            if (QString text = CommandTextIn(sub->actions(), id); !text.isEmpty())
                return text;
        } else if (CommandIdOfItem(action) == id) {
            return action->text().section(u'\t', 0, 0).remove(mnemonic).trimmed();
        }
    }
    return QString();
}

} // namespace

// ---------------------------------------------------------------- CMdiClient

CMdiClient::CMdiClient(QWidget* parent) : QMdiArea(parent)
{
    setObjectName(QStringLiteral("mdiClient"));
}

CMdiClient::~CMdiClient() = default;

bool CMdiClient::SetBackgroundFile(const QString& path)
{
    setUpdatesEnabled(false);
    m_pDib = std::make_unique<CDib>();
    const bool opened = m_pDib->OpenFile(path);
    // Made once per picture rather than on every paint.
    m_bitmap = m_pDib->CreateDeviceBitmap(nullptr);
    setUpdatesEnabled(true);
    return opened;
}

void CMdiClient::paintEvent(QPaintEvent* event)
{
    if (!m_bAttached || m_bitmap.isNull()) {
        QMdiArea::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    const int width = viewport()->width();
    const int height = viewport()->height();
    for (int x = 0; x < width; x += m_bitmap.width())
        for (int y = 0; y < height; y += m_bitmap.height())
            painter.drawImage(x, y, m_bitmap);
}

void CMdiClient::resizeEvent(QResizeEvent* event)
{
    QMdiArea::resizeEvent(event);
    if (m_bAttached && !m_bitmap.isNull())
        viewport()->update();
}

// ---------------------------------------------------------------- CVkBackgroundFileDlg

int CVkBackgroundFileDlg::DoModal()
{
    m_strPath = PromptForFile(FileChoice::Open, QStringLiteral("选择框架背景图案"), m_strInitial,
                              QStringLiteral("位图文件(*.bmp)|*.bmp||"), m_pParent);
    return m_strPath.isEmpty() ? IDCANCEL : IDOK;
}

// ---------------------------------------------------------------- CVkMainFrm

CVkMainFrm::CVkMainFrm(CVkApp& app) : m_app(app)
{
    setObjectName(QStringLiteral("128"));
    m_strFrameTitle = app.GetAppTitle();
    setWindowTitle(m_strFrameTitle);
    setWindowIcon(LoadIconResource(128));
    // Tool-bar buttons follow their update handlers while the program is idle.
    m_idleUpdate.setInterval(250);
    connect(&m_idleUpdate, &QTimer::timeout, this, [this] {
        if (isVisible())
            UpdateCommandUI();
    });
}

CVkMainFrm::~CVkMainFrm()
{
    // The documents go with the frame; their last activations find no frame to update.
    if (m_pMdiArea)
        disconnect(m_pMdiArea, nullptr, this, nullptr);
    m_idleUpdate.stop();
}

bool CVkMainFrm::Create()
{
    // Where no window manager maximises the frame, it still covers the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    LoadMenu();
    LoadAccelerators();
    LoadWindowKeys();
    BindMenuKeys();
    if (!OnCreateClient() || !CreateStatusBar() || !CreateToolBar() || !CreateTemplateBox() || !CreateInfoBox())
        return false;
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this] { OnUpdateFrameMenu(); });
    m_idleUpdate.start();
    return true;
}

void CVkMainFrm::LoadMenu()
{
    const auto make = [this](const QString& title, const MenuItem* items, int count) {
        auto* menu = new QMenu(title, this);
        for (int i = 0; i < count; ++i) {
            if (items[i].id == 0)
                menu->addSeparator();
            else
                menu->addAction(MakeAction(menu, items[i].id, QString::fromUtf16(items[i].text)));
        }
        HookMenu(menu);
        return menu;
    };
    m_mainMenus = {
        make(QStringLiteral("文件(&F)"), kFileMenu, int(std::size(kFileMenu))),
        make(QStringLiteral("系统(&X)"), kSystemMenu, int(std::size(kSystemMenu))),
        make(QStringLiteral("查看(&V)"), kViewMenu, int(std::size(kViewMenu))),
        make(QStringLiteral("帮助(&H)"), kHelpMenu, int(std::size(kHelpMenu))),
    };
    RedrawMenuBar();
}

void CVkMainFrm::BindMenuKeys()
{
    // The frame's keys give way to a document window's like its key table does.
    for (QAction* binding : BindShownKeys(this, m_mainMenus, Qt::WindowShortcut, [this](int id) { SendCommand(id); }))
        binding->setProperty(kAccelKeys, binding->shortcut());
    AcceleratorYield::Of(this)->Apply();
}

void CVkMainFrm::LoadAccelerators()
{
    for (const auto& accel : kAccelerators) {
        QAction* action = MakeAction(this, accel.id, QString());
        action->setObjectName(QStringLiteral("accel_") + QString::fromLatin1(accel.keys));
        action->setShortcut(QKeySequence(QString::fromLatin1(accel.keys)));
        action->setProperty(kAccelKeys, action->shortcut());
        action->setShortcutContext(Qt::WindowShortcut);
        const int id = accel.id;
        connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
        addAction(action);
    }
}

void CVkMainFrm::LoadWindowKeys()
{
    const struct {
        const char* name;
        QList<QKeySequence> keys;
    } keys[] = {
        {"windowClose", {QKeySequence(Qt::CTRL | Qt::Key_F4)}},
        {"windowNext", {QKeySequence(Qt::CTRL | Qt::Key_Tab)}},
        {"windowPrevious",
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)}},
    };
    for (const auto& key : keys) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(key.name));
        action->setShortcuts(key.keys);
        // A document window that claims the key itself keeps it.
        action->setProperty(kAccelKeys, key.keys.first());
        action->setShortcutContext(Qt::WindowShortcut);
        const QString name = action->objectName();
        connect(action, &QAction::triggered, this, [this, name] {
            CVkChildFrm* active = GetActiveChildFrame();
            if (!m_pMdiArea || !active)
                return;
            if (name == QLatin1String("windowClose")) {
                // As its menu's 关闭 does: the document asks about its changes first.
                active->close();
                return;
            }
            const QList<CVkChildFrm*> frames = GetChildFrames();
            const qsizetype at = frames.indexOf(active);
            const qsizetype step = name == QLatin1String("windowNext") ? 1 : frames.size() - 1;
            ActivateChildFrame(frames.value((at + step) % frames.size()));
        });
        addAction(action);
    }
}

void CVkMainFrm::HookMenu(QMenu* menu)
{
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            HookMenu(sub);
            continue;
        }
        const int id = CommandIdOfItem(action);
        if (id <= 0 || action->property("vkHooked").toBool())
            continue;
        action->setProperty("vkHooked", true);
        connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
    }
    if (!menu->property("vkHooked").toBool()) {
        menu->setProperty("vkHooked", true);
        // Items added later are wired when the menu next opens.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            HookMenu(menu);
            UpdateMenu(menu);
        });
    }
}

bool CVkMainFrm::OnCreateClient()
{
    m_pMdiArea = new CMdiClient(this);
    setCentralWidget(m_pMdiArea);
    const QString picture = GetBackgroundFileName();
    if (picture.isEmpty() || !QFileInfo::exists(picture))
        return true;
    m_pMdiArea->Attach();
    m_pMdiArea->SetBackgroundFile(picture);
    return true;
}

bool CVkMainFrm::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QString::number(ID_VIEW_STATUS_BAR));
    const auto pane = [bar](const QString& sample) {
        auto* label = new QLabel(bar);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(sample) + 8);
        return label;
    };
    // Pane 0 is the bar's own message area and takes the rest of the width.
    QLabel* operatorPane = pane(QString());
    QLabel* capsPane = pane(QStringLiteral("大写"));
    QLabel* numPane = pane(QStringLiteral("数字"));
    operatorPane->setFixedWidth(5 * numPane->minimumWidth());
    capsPane->setFixedWidth(capsPane->minimumWidth());
    numPane->setFixedWidth(numPane->minimumWidth());
    operatorPane->setObjectName(QStringLiteral("pane1"));
    capsPane->setObjectName(QStringLiteral("pane2"));
    numPane->setObjectName(QStringLiteral("pane3"));
    bar->addPermanentWidget(operatorPane);
    bar->addPermanentWidget(capsPane);
    bar->addPermanentWidget(numPane);
    m_statusPanes = {nullptr, operatorPane, capsPane, numPane};
    return true;
}

QLabel* CVkMainFrm::GetStatusPane(int index) const
{
    return index >= 0 && index < m_statusPanes.size() ? m_statusPanes[index] : nullptr;
}

bool CVkMainFrm::CreateToolBar()
{
    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QString::number(ID_VIEW_TOOLBAR));
    m_pToolBar->setWindowTitle(QStringLiteral("工具栏"));
    m_pToolBar->setIconSize(QSize(16, 15));
    m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    const QList<QPixmap> images = LoadToolBarImages(128);
    int image = 0;
    for (int id : kToolBarButtons) {
        if (id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* action = MakeAction(m_pToolBar, id, QString::fromUtf16(kToolTips[image]));
        if (image < images.size())
            action->setIcon(QIcon(images[image]));
        action->setStatusTip(action->text());
        ++image;
        connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
        m_pToolBar->addAction(action);
    }
    EnableDocking(CBRS_ALIGN_ANY);
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
    return true;
}

bool CVkMainFrm::CreateTemplateBox()
{
    m_captionImages = CutImageList(LoadBitmapResource(1001), 13, QColor(0, 255, 0));
    m_pTemplateBox = new CVkTemplateBox(m_app.GetModules(), this);
    m_pTemplateBox->SetImageList(&m_captionImages);
    if (!m_pTemplateBox->Create(this, ID_VIEW_TEMPLATEBOX, QStringLiteral("文档模板目录"), 250, 200))
        return false;
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(m_pTemplateBox, AFX_IDW_DOCKBAR_LEFT);
    return true;
}

bool CVkMainFrm::CreateInfoBox()
{
    m_pInfoBox = new COutBox(this);
    m_pInfoBox->SetImageList(&m_captionImages);
    if (!m_pInfoBox->Create(this, ID_VIEW_INFOBOX, QStringLiteral("信息框"), 150, 100))
        return false;
    m_pInfoBox->hide();
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(m_pInfoBox, AFX_IDW_DOCKBAR_BOTTOM);
    return true;
}

void CVkMainFrm::EnableDocking(int style)
{
    // Top and bottom bars run the frame's whole width, the left and right ones between them.
    setCorner(Qt::TopLeftCorner, Qt::TopDockWidgetArea);
    setCorner(Qt::TopRightCorner, Qt::TopDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
    const struct {
        int align, id;
    } sides[] = {{CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
                 {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
                 {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
                 {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT}};
    for (const auto& side : sides)
        if ((style & side.align) && !GetDockBar(side.id))
            m_dockBars.push_back(std::make_unique<CVkDockBar>(this, side.id));
}

CVkDockBar* CVkMainFrm::GetDockBar(int id) const
{
    for (const auto& bar : m_dockBars)
        if (bar->GetDlgCtrlID() == id)
            return bar.get();
    return nullptr;
}

void CVkMainFrm::DockControlBar(CVkBar* bar, int dockBarId)
{
    if (!bar)
        return;
    if (dockBarId == AFX_IDW_DOCKBAR_FLOAT) {
        bar->setFloating(true);
        bar->resize(bar->m_szFloat.expandedTo(bar->m_szMin));
        return;
    }
    const Qt::DockWidgetArea area = CVkDockBar::AreaOf(dockBarId);
    if (area == Qt::NoDockWidgetArea)
        return;
    const bool visible = !bar->isHidden();
    if (bar->isFloating())
        bar->setFloating(false);
    if (dockWidgetArea(bar) != area || !GetDockBar(dockBarId)) {
        removeDockWidget(bar);
        addDockWidget(area, bar);
        bar->setVisible(visible);
    }
    if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea)
        resizeDocks({bar}, {qMax(bar->m_szVert.width(), bar->m_szMin.width())}, Qt::Horizontal);
    else
        resizeDocks({bar}, {qMax(bar->m_szHorz.height(), bar->m_szMin.height())}, Qt::Vertical);
}

void CVkMainFrm::ShowControlBar(QWidget* bar, bool show)
{
    if (!bar)
        return;
    bar->setVisible(show);
    if (layout())
        layout()->activate();
}

void CVkMainFrm::LoadTemplateBoxLayout()
{
    JetDb* settings = m_app.GetSettingsDatabasePtr();
    if (!m_pTemplateBox || !settings || !settings->IsOpen())
        return;
    // Another copy of the program may hold the settings file a while: 重试 reads it again, 取消
    // leaves the box where it stands.
    CSysCsTab row;
    bool stored = false;
    RunRetryingBusyFile([&] { stored = CSysCsTab(settings).Read(kLayoutCs, kLayoutCsN, row) == 1; }, this);
    if (!stored)
        return;
    int values[3] = {250, 150, AFX_IDW_DOCKBAR_LEFT};
    ScanInts(row.CsVal, values, 3);
    int width = values[0];
    int height = values[1];
    const int w = rect().width();
    const int h = rect().height();
    const QRect inner(QPoint(w / 6, h / 6), QPoint(5 * w / 6 - 1, 5 * h / 6 - 1));
    if (!inner.contains(width, height)) {
        width = 250;
        height = 150;
    }
    int id = values[2] & 0xE81F;
    // A value that names no dock bar would leave the box nowhere.
    if (!CVkDockBar::IsDockBarId(id))
        id = AFX_IDW_DOCKBAR_LEFT;
    m_pTemplateBox->SetSizes(QSize(width, height));
    DockControlBar(m_pTemplateBox, id);
}

void CVkMainFrm::SaveBarState()
{
    JetDb* settings = m_app.GetSettingsDatabasePtr();
    if (!settings || !settings->IsOpen())
        return;
    int width = 0;
    int height = 0;
    int dockBar = AFX_IDW_DOCKBAR_LEFT;
    if (m_pTemplateBox) {
        dockBar = m_pTemplateBox->GetDockBarId();
        if (m_pTemplateBox->IsFloating()) {
            width = m_pTemplateBox->m_szFloat.width();
            height = m_pTemplateBox->m_szFloat.height();
        } else {
            width = m_pTemplateBox->m_szVert.width();
            height = m_pTemplateBox->m_szHorz.height();
        }
    }
    int index = m_pTemplateBox ? m_pTemplateBox->GetSelectedIndex() : 0;
    if (!m_pTemplateBox || index < 0 || index >= m_pTemplateBox->GetTabCount())
        index = 0;
    // A settings file that cannot be written must not keep the program from closing. Another
    // copy of the program may hold it a while: 重试 stores the layout again, 取消 closes without.
    try {
        RunRetryingBusyFile([&] {
            JetTransaction transaction(*settings);
            CSysCsTab table(settings);
            table.Delete(kLayoutCs, kLayoutCsN);
            CSysCsTab layout;
            layout.Set(kLayoutCs, kLayoutCsN, QString(), QStringLiteral("%1 %2 %3").arg(width).arg(height).arg(dockBar));
            table.Insert(layout, nullptr, dbFailOnError);
            table.Delete(kLayoutCs, kTabCsN);
            CSysCsTab tab;
            tab.Set(kLayoutCs, kTabCsN, QStringLiteral("初始模块标签索引"), QString::number(index));
            table.Insert(tab, nullptr, dbFailOnError);
            transaction.commit();
        }, this);
    } catch (const JetError& error) {
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
    }
}

void CVkMainFrm::closeEvent(QCloseEvent* event)
{
    m_pMdiArea->closeAllSubWindows();
    if (!m_pMdiArea->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    SaveBarState();
    for (CVkDataType* module : m_app.GetModules())
        module->SavePaneSettings();
    m_idleUpdate.stop();
    event->accept();
}

void CVkMainFrm::OnUpdateFrameTitle(bool)
{
    CVkYearFile& yearFile = m_app.GetYearFile();
    QLabel* operatorPane = GetStatusPane(1);
    if (!yearFile.m_database.IsOpen()) {
        // Before a login there is no file to name.
        m_strFrameTitle = m_app.GetAppTitle();
        ShowFrameTitle();
        if (operatorPane)
            operatorPane->clear();
        return;
    }
    m_strFrameTitle = QStringLiteral("%1(%2)：").arg(m_app.m_strProductName, m_app.m_strEdition)
                      + yearFile.GetUnitName(false) + u'(' + yearFile.m_database.GetName() + u')';
    ShowFrameTitle();
    if (operatorPane) {
        operatorPane->setText(QStringLiteral("操作：") + yearFile.GetOperatorNo() + u',' + yearFile.GetOperatorName());
        operatorPane->repaint();
    }
}

void CVkMainFrm::ShowFrameTitle()
{
    QString title = m_strFrameTitle;
    if (const CVkChildFrm* child = GetActiveChildFrame(); child && !child->windowTitle().isEmpty())
        title += QStringLiteral(" - [%1]").arg(child->windowTitle());
    if (windowTitle() == title)
        return;
    m_bShowingTitle = true;
    setWindowTitle(title);
    m_bShowingTitle = false;
}

void CVkMainFrm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A maximised document window writes its title into the frame's, and puts back what it
    // found there when it goes: after several windows that is a trail of closed ones.
    if (event->type() == QEvent::WindowTitleChange && !m_bShowingTitle)
        ShowFrameTitle();
}

int CVkMainFrm::HelpCommandOf(unsigned context)
{
    if ((context >= 0x10000 && context < 0x20000) || (context >= 0x30000 && context < 0x60000))
        return HELP_CONTEXTPOPUP;
    return HELP_FINDER;
}

void CVkMainFrm::WinHelp(unsigned context, int)
{
    m_app.WinHelp(context, HelpCommandOf(context));
}

QString CVkMainFrm::GetBackgroundFileName()
{
    const QString base = CVkDlg::BackgroundBaseName();
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral("_MainFrm.bmp");
}

void CVkMainFrm::OnChangeBackground()
{
    const QString picture = GetBackgroundFileName();
    if (picture.isEmpty())
        return;
    CVkBackgroundFileDlg dialog(picture, this);
    if (dialog.DoModal() != IDOK)
        return;
    const QString chosen = dialog.GetPathName();
    if (SameFile(chosen, picture))
        return;
    // What is put in place is read and checked first, and the picture the frame has is touched
    // only by what passed: a file that cannot be read (a year in use among them) or that the
    // frame cannot draw is told with the picture as it was.
    QByteArray bytes;
    if (QString why; !ReadWholeFile(chosen, bytes, &why)) {
        VkMessageBox(QStringLiteral("拷贝文件失败！\n") + FileFailureLines(chosen, why), MB_ICONERROR);
        return;
    }
    QBuffer read(&bytes);
    read.open(QIODevice::ReadOnly);
    if (CDib check; !check.ReadImage(read))
        return;
    if (const QString failure = ReplaceFileWith(bytes, picture); !failure.isEmpty()) {
        VkMessageBox(QStringLiteral("拷贝文件失败！\n") + failure, MB_ICONERROR);
        return;
    }
    m_pMdiArea->Attach();
    m_pMdiArea->SetBackgroundFile(picture);
    m_pMdiArea->viewport()->update();
}

CVkChildFrm* CVkMainFrm::GetActiveChildFrame() const
{
    // The current window stays current while another program or a message box is active.
    return m_pMdiArea ? qobject_cast<CVkChildFrm*>(m_pMdiArea->currentSubWindow()) : nullptr;
}

void CVkMainFrm::AddChildFrame(CVkChildFrm* frame)
{
    if (!frame || !m_pMdiArea)
        return;
    // A document window shows the icon of its resource (the program's when it has none) at
    // the left of the menu bar while maximised, never the toolkit's placeholder.
    if (!frame->testAttribute(Qt::WA_SetWindowIcon))
        frame->setWindowIcon(LoadIconResource(frame->m_nIDResource != 0 ? frame->m_nIDResource : 128));
    m_pMdiArea->addSubWindow(frame);
    // A title that changes (a voucher saved, another one shown) changes in the window menu
    // and in the frame's title.
    connect(frame, &QWidget::windowTitleChanged, this, [this] {
        UpdateWindowMenu();
        ShowFrameTitle();
    });
    // The last window gone, the frame's title names no window.
    connect(frame, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { ShowFrameTitle(); }); });
    ActivateChildFrame(frame);
    OnUpdateFrameMenu();
}

QList<CVkChildFrm*> CVkMainFrm::GetChildFrames() const
{
    QList<CVkChildFrm*> out;
    if (m_pMdiArea)
        for (QMdiSubWindow* window : m_pMdiArea->subWindowList(QMdiArea::CreationOrder))
            if (auto* frame = qobject_cast<CVkChildFrm*>(window))
                out << frame;
    return out;
}

QList<CVkChildFrm*> CVkMainFrm::GetMenuChildFrames() const
{
    QList<CVkChildFrm*> frames = GetChildFrames();
    CVkChildFrm* active = GetActiveChildFrame();
    if (frames.size() > 9 && frames.indexOf(active) >= 9)
        frames[8] = active;
    return frames.mid(0, 9);
}

void CVkMainFrm::ActivateChildFrame(CVkChildFrm* frame)
{
    if (!frame || !m_pMdiArea)
        return;
    frame->ActivateFrame();
    frame->raise();
    // The document area's own activation follows the focus: a dialog that ran on the way to
    // the window (a picker without a parent) hands the focus back to the window active before.
    if (QWidget* inside = frame->widget()) {
        QWidget* focus = inside->focusWidget() ? inside->focusWidget() : inside;
        focus->setFocus(Qt::OtherFocusReason);
    }
    if (isVisible() && !isActiveWindow())
        activateWindow();
}

void CVkMainFrm::ReplaceSetupMenu(CVkDataType* module)
{
    // While a document window is open the menu bar holds the document's menus, which are
    // none of the template box's business.
    if (m_pMdiArea && m_pMdiArea->currentSubWindow())
        return;
    if (m_mainMenus.size() == 5)
        delete m_mainMenus.takeAt(1);
    if (module) {
        if (QMenu* popup = module->GetSetupMenu()) {
            popup->setParent(this, popup->windowFlags());
            popup->setTitle(QStringLiteral("设置(&S)"));
            HookMenu(popup);
            m_mainMenus.insert(1, popup);
        }
    }
    RedrawMenuBar();
    BindMenuKeys();
}

void CVkMainFrm::OnUpdateFrameMenu()
{
    CVkChildFrm* child = GetActiveChildFrame();
    if (child && !child->isMaximized())
        child->ActivateFrame();

    // Tool bars: the document's replaces the frame's while it is active.
    QToolBar* childBar = child ? child->GetToolBar() : nullptr;
    if (m_pShownChildToolBar && m_pShownChildToolBar != childBar) {
        removeToolBar(m_pShownChildToolBar);
        m_pShownChildToolBar->hide();
        m_pShownChildToolBar = nullptr;
        if (m_pToolBar)
            m_pToolBar->setVisible(m_bMainToolBarVisible);
    }
    if (childBar && m_pShownChildToolBar != childBar) {
        if (m_pToolBar) {
            m_bMainToolBarVisible = !m_pToolBar->isHidden();
            m_pToolBar->hide();
        }
        addToolBar(Qt::TopToolBarArea, childBar);
        childBar->show();
        m_pShownChildToolBar = childBar;
        for (QAction* action : childBar->actions())
            if (const int id = CommandIdOfItem(action); id > 0 && !action->property("vkHooked").toBool()) {
                action->setProperty("vkHooked", true);
                connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
            }
    }

    AcceleratorYield::Of(this)->Watch(child);
    UpdateWindowMenu();
    ShowFrameTitle();

    m_pMenuOwner = child;
    if (child) {
        for (QMenu* menu : child->GetMenus())
            HookMenu(menu);
        child->BindMenuKeys();
    }
    RedrawMenuBar();
    UpdateCommandUI();
}

void CVkMainFrm::UpdateWindowMenu()
{
    CVkChildFrm* active = GetActiveChildFrame();
    QMenu* menu = active ? active->GetWindowMenu() : nullptr;
    if (!menu)
        return;
    if (!menu->property("vkWindowListHooked").toBool()) {
        menu->setProperty("vkWindowListHooked", true);
        // Titles change while a window is open (a new report takes its number and name when saved).
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateWindowMenu(); });
    }
    for (QAction* action : menu->actions())
        if (action->property("vkWindowList").toBool())
            delete action;
    const QList<CVkChildFrm*> frames = GetMenuChildFrames();
    if (frames.isEmpty())
        return;
    const auto add = [menu](QAction* action) {
        action->setProperty("vkWindowList", true);
        menu->addAction(action);
        return action;
    };
    add(new QAction(menu))->setSeparator(true);
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const int id = ID_WINDOW_FIRST_CHILD + int(i);
        QAction* entry = add(MakeAction(menu, id, QStringLiteral("&%1 %2").arg(i + 1).arg(frames[i]->windowTitle())));
        entry->setCheckable(true);
        entry->setChecked(frames[i] == active);
    }
    if (GetChildFrames().size() > 9)
        add(MakeAction(menu, ID_WINDOW_MORE, QStringLiteral("其他窗口(&M)...")));
    HookMenu(menu);
}

void CVkMainFrm::RedrawMenuBar()
{
    QMenuBar* bar = menuBar();
    const QList<QMenu*>& menus = m_pMenuOwner ? m_pMenuOwner->GetMenus() : m_mainMenus;
    QList<QAction*> wanted;
    for (QMenu* menu : menus)
        wanted << menu->menuAction();
    // Compared item by item: QList's own comparison hands memcmp a null pointer when one
    // side is empty (a document window whose menus are not made yet).
    const QList<QAction*> shown = bar->actions();
    if (std::equal(shown.begin(), shown.end(), wanted.begin(), wanted.end()))
        return;
    for (QAction* action : bar->actions())
        bar->removeAction(action);
    bar->addActions(wanted);
}

QToolBar* CVkMainFrm::GetCurrentToolBar() const
{
    return m_pShownChildToolBar ? m_pShownChildToolBar.data() : m_pToolBar;
}

QWidget* CVkMainFrm::FindBar(int id) const
{
    switch (id) {
    case ID_VIEW_TOOLBAR: return GetCurrentToolBar();
    case ID_VIEW_STATUS_BAR: return statusBar();
    case ID_VIEW_TEMPLATEBOX: return m_pTemplateBox;
    case ID_VIEW_INFOBOX: return m_pInfoBox;
    default: return nullptr;
    }
}

bool CVkMainFrm::OnCmdMsg(int id, CCmdUI* ui)
{
    switch (id) {
    case ID_OPEN_DEFAULT:
        // The open command of the application.
        if (ui) {
            bool handled = false;
            const CCmdUI open = QueryCommand(ID_FILE_OPEN, &handled);
            ui->Enable(handled && open.m_bEnabled);
        } else {
            SendCommand(ID_FILE_OPEN);
        }
        return true;
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR:
    case ID_VIEW_TEMPLATEBOX:
    case ID_VIEW_INFOBOX: {
        QWidget* bar = FindBar(id);
        if (!bar)
            return false;
        if (ui)
            ui->SetCheck(bar->isHidden() ? 0 : 1);
        else
            ShowControlBar(bar, bar->isHidden());
        return true;
    }
    case ID_CHANGE_BACKGROUND:
        if (!ui)
            OnChangeBackground();
        return true;
    case ID_CONTEXT_HELP:
        if (!ui)
            QWhatsThis::enterWhatsThisMode();
        return true;
    case ID_HELP:
        // Help on the frame itself: its resource context.
        if (!ui)
            WinHelp(0x20000 + 128);
        return true;
    case ID_HELP_INDEX:
    case ID_HELP_FINDER:
        if (!ui)
            WinHelp(0, HELP_FINDER);
        return true;
    case ID_APP_EXIT:
        if (!ui)
            close();
        return true;
    case ID_WINDOW_MORE: {
        const QList<CVkChildFrm*> frames = GetChildFrames();
        if (ui) {
            ui->Enable(!frames.isEmpty());
            return true;
        }
        QStringList titles;
        for (CVkChildFrm* frame : frames)
            titles << frame->windowTitle();
        CVkWindowListDlg dialog(titles, int(frames.indexOf(GetActiveChildFrame())), this);
        if (dialog.DoModal() == IDOK && dialog.GetChosen() >= 0) {
            // The list may have changed while the operator chose.
            const QList<CVkChildFrm*> now = GetChildFrames();
            if (frames.value(dialog.GetChosen()) && now.contains(frames[dialog.GetChosen()]))
                ActivateChildFrame(frames[dialog.GetChosen()]);
        }
        return true;
    }
    default:
        if (id >= ID_WINDOW_FIRST_CHILD && id < ID_WINDOW_MORE) {
            CVkChildFrm* frame = GetMenuChildFrames().value(id - ID_WINDOW_FIRST_CHILD);
            if (ui) {
                ui->Enable(frame != nullptr);
                ui->SetCheck(frame && frame == GetActiveChildFrame() ? 1 : 0);
            } else if (frame) {
                ActivateChildFrame(frame);
            }
            return true;
        }
        break;
    }
    return m_pTemplateBox && m_pTemplateBox->OnCmdMsg(id, ui);
}

bool CVkMainFrm::RouteCmdMsg(int id, CCmdUI* ui)
{
    if (CVkChildFrm* child = GetActiveChildFrame(); child && child->OnCmdMsg(id, ui))
        return true;
    if (OnCmdMsg(id, ui))
        return true;
    return m_app.OnCmdMsg(id, ui);
}

CCmdUI CVkMainFrm::QueryCommand(int id, bool* handled)
{
    CCmdUI ui(id);
    const bool owned = RouteCmdMsg(id, &ui);
    if (!owned)
        ui.Enable(false);
    if (handled)
        *handled = owned;
    return ui;
}

QString CVkMainFrm::CommandText(int id) const
{
    if (QString text = CommandTextIn(menuBar()->actions(), id); !text.isEmpty())
        return text;
    for (QToolBar* bar : findChildren<QToolBar*>())
        if (QString text = CommandTextIn(bar->actions(), id); !text.isEmpty())
            return text;
    // A command no item of the frame names runs in the active document window.
    if (CVkChildFrm* child = GetActiveChildFrame())
        return child->windowTitle().remove(QStringLiteral("[*]")).trimmed();
    return QString();
}

bool CVkMainFrm::SendCommand(int id)
{
    bool handled = false;
    const CCmdUI ui = QueryCommand(id, &handled);
    if (!handled || !ui.m_bEnabled)
        return false;
    if (m_commandWatch && !m_commandWatch(id))
        return true;
    // A command the engine stops (a file another operator holds, say) ends with a message,
    // never by taking the program down; a busy file may be tried again. The busy message
    // names the command as its menu does.
    const BusyWorkScope work(CommandText(id));
    for (;;) {
        try {
            RouteCmdMsg(id, nullptr);
            break;
        } catch (const JetError& error) {
            if (!VkDatabaseErrorBox(error, this))
                break;
        }
    }
    UpdateCommandUI();
    return true;
}

void CVkMainFrm::UpdateAction(QAction* action)
{
    const int id = CommandIdOfItem(action);
    if (id <= 0 || action->menu())
        return;
    const CCmdUI ui = QueryCommand(id);
    action->setEnabled(ui.m_bEnabled);
    if (ui.m_nCheck || action->isCheckable()) {
        action->setCheckable(true);
        action->setChecked(ui.m_nCheck != 0);
    }
}

void CVkMainFrm::UpdateMenu(QMenu* menu)
{
    for (QAction* action : menu->actions())
        UpdateAction(action);
}

void CVkMainFrm::UpdateCommandUI()
{
    if (QToolBar* bar = GetCurrentToolBar())
        for (QAction* action : bar->actions())
            UpdateAction(action);
}

std::unique_ptr<QMenu> CVkMainFrm::CreateFrameContextMenu()
{
    auto menu = std::make_unique<QMenu>(QStringLiteral("查看(&V)"), this);
    for (const MenuItem& item : kFrameContextMenu) {
        if (item.id == 0)
            menu->addSeparator();
        else
            menu->addAction(MakeAction(menu.get(), item.id, QString::fromUtf16(item.text)));
    }
    HookMenu(menu.get());
    UpdateMenu(menu.get());
    return menu;
}

void CVkMainFrm::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu bar is no part of the client area.
    const QRect client = rect();
    const bool onMenuBar = menuBar()->isVisible() && menuBar()->geometry().contains(event->pos());
    if (!client.contains(event->pos()) || onMenuBar) {
        QMainWindow::contextMenuEvent(event);
        return;
    }
    std::unique_ptr<QMenu> menu = CreateFrameContextMenu();
    menu->exec(event->globalPos());
    event->accept();
}
