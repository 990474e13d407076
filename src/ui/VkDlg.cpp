#include "ui/VkDlg.h"

#include "data/AppServices.h"
#include "data/VkDlgPlacement.h"
#include "platform/FileWrite.h"
#include "platform/Prompt.h"
#include "ui/CaculateDlg.h"
#include "ui/VkDib.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QBoxLayout>
#include <QGridLayout>
#include <QSpacerItem>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QHeaderView>
#include <QTreeView>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTimer>


namespace {

VkModalScript* g_modalScript = nullptr;
std::function<void(QWidget*)> g_helpHandler;
QPointer<QWidget> g_mainWindow;

bool IsEnterKey(const QKeyEvent* event)
{
    const int key = event->key();
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    return (key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// Draws as the default button the one Enter presses from a field: the default id's, or OK
// where Enter does not move on; with the hidden id 3 and Enter moving on, none. The toolkit
// would otherwise mark a dialog's first button as its default when it is shown, and again
// whenever the focus leaves a button, though Enter in a field only moves on. A focused
// button is the one Enter presses (keyPressEvent).
void ShowEnterButton(CVkDlg& dialog, int defId, bool enterMovesFocus)
{
    QPushButton* pressed = nullptr;
    if (defId != ID_VK_ENTERKEY)
        pressed = dialog.GetDlgItemAs<QPushButton>(defId);
    else if (!enterMovesFocus)
        pressed = dialog.GetDlgItemAs<QPushButton>(IDOK);
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->window() != &dialog)
            continue;
        button->setAutoDefault(false);
        if (button != pressed)
            button->setDefault(false);
    }
    if (pressed)
        pressed->setDefault(true);
}

// Labels without an id of their own (the resource compiler's 0xFFFF), not sunken and
// aligned left or centred let the picture show through; other labels get the picture's
// colour under them as an opaque background.
bool LabelIsTransparent(const QLabel* label)
{
    const QString name = label->objectName();
    if (!name.isEmpty() && name != QStringLiteral("65535"))
        return false;
    if (label->frameShadow() == QFrame::Sunken && label->frameShape() != QFrame::NoFrame)
        return false;
    if (!label->pixmap().isNull())
        return false;
    const Qt::Alignment h = label->alignment() & Qt::AlignHorizontal_Mask;
    return !(h & Qt::AlignRight);
}

// Moves a top-level window, its frame included (estimated before the window manager framed
// it), into the available area of the screen it stands on.
void KeepOnScreen(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    QRect frame = window->frameGeometry();
    // Platforms without a window manager draw no frame at all.
    const QString platform = QGuiApplication::platformName();
    const bool framed = platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
    if (framed && frame == window->geometry() && window->windowType() != Qt::Popup &&
        !window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        // Before the window manager has framed it: a title bar and a border of the style's size.
        const QStyle* style = window->style();
        const int border = qMax(style->pixelMetric(QStyle::PM_DefaultFrameWidth), 4);
        const int title = qMax(style->pixelMetric(QStyle::PM_TitleBarHeight), 24);
        frame.adjust(-border, -title - border, border, border);
    }
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QPoint shift;
    if (frame.right() > area.right())
        shift.rx() = area.right() - frame.right();
    if (frame.left() + shift.x() < area.left())
        shift.rx() = area.left() - frame.left();
    if (frame.bottom() > area.bottom())
        shift.ry() = area.bottom() - frame.bottom();
    if (frame.top() + shift.y() < area.top())
        shift.ry() = area.top() - frame.top();
    if (!shift.isNull())
        window->move(window->pos() + shift);
}

// Checks the place again when the dialog shows, and once more when the window manager has
// framed it: the real title bar and border may be larger than the estimate.
class ShowPlacer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window)
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            m_bFramePending = true;
            if (window->testAttribute(Qt::WA_Moved))
                KeepOnScreen(window);
        } else if (event->type() == QEvent::Hide) {
            m_bFramePending = false;
        } else if (m_bFramePending && window->isVisible() && window->frameGeometry() != window->geometry() &&
                   (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                    event->type() == QEvent::Show || event->type() == QEvent::Paint)) {
            m_bFramePending = false;
            KeepOnScreen(window);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_bFramePending = false;
};

// Where a framed dialog's inside lies within its frame, once one has been seen.
QPoint g_dialogFrameOffset;

// What the initialisation put in or took out (tabs, texts, rows) is measured again: a control
// of a dialog not yet shown keeps the size it had when empty until it asks anew, and a
// fixed-size dialog takes its final size.
void SettleLayout(QWidget* dialog)
{
    if (!dialog->layout())
        return;
    for (QWidget* child : dialog->findChildren<QWidget*>())
        if (!child->isWindow())
            child->updateGeometry();
    dialog->layout()->activate();
}

// The title bar's own parts beside the caption: the icon, the buttons and the margins.
constexpr int kTitleBarRoom = 130;

// A dialog as wide as its caption and the columns of its lists need, within the screen: a
// caption the title bar would cut, or lists that would scroll sideways, widen it.
void WidenForContent(QWidget* dialog)
{
    int wanted = QFontMetrics(QApplication::font()).horizontalAdvance(dialog->windowTitle()) + kTitleBarRoom;
    wanted = qMax(wanted, dialog->width());
    for (QTreeView* view : dialog->findChildren<QTreeView*>()) {
        if (view->isHidden() || view->window() != dialog || view->header()->isHidden() ||
            view->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff || view->header()->length() <= 0)
            continue;
        const int columns = view->header()->length() + 2 * view->frameWidth() +
                            view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        if (columns > view->width())
            wanted = qMax(wanted, dialog->width() + columns - view->width());
    }
    if (const QScreen* screen = dialog->screen())
        wanted = qMin(wanted, screen->availableGeometry().width() - 16);
    QLayout* layout = dialog->layout();
    const bool sizedByLayout = layout && layout->sizeConstraint() == QLayout::SetFixedSize;
    const bool fixedWidth = dialog->minimumWidth() == dialog->maximumWidth();
    if (!fixedWidth)
        wanted = qMin(wanted, dialog->maximumWidth());
    if (wanted <= dialog->width())
        return;
    if (sizedByLayout) {
        // The layout makes the dialog its own size: a strut gives the layout the width.
        const QMargins margins = layout->contentsMargins();
        auto* strut = new QSpacerItem(wanted - margins.left() - margins.right(), 0, QSizePolicy::Fixed,
                                      QSizePolicy::Fixed);
        if (auto* box = qobject_cast<QBoxLayout*>(layout))
            box->addItem(strut);
        else if (auto* grid = qobject_cast<QGridLayout*>(layout))
            grid->addItem(strut, grid->rowCount(), 0, 1, grid->columnCount());
        else
            delete strut;
    } else if (fixedWidth) {
        dialog->setFixedWidth(wanted);
    } else {
        dialog->resize(wanted, dialog->height());
    }
    if (dialog->layout()) {
        dialog->layout()->activate();
        dialog->layout()->setGeometry(dialog->rect());
    }
}

// Records where the operator left a dialog, and where its inside lies within its frame.
void RememberPlace(CVkDlg& dialog)
{
    if (const QPoint offset = dialog.geometry().topLeft() - dialog.frameGeometry().topLeft(); !offset.isNull())
        g_dialogFrameOffset = offset;
    GetDialogPlacement().Remember(std::int32_t(dialog.GetTemplateId()), &dialog);
}

} // namespace

// --- CVkDlg ---

// A dialog made without a parent belongs to the main window: the window manager otherwise
// puts it where it likes (查询选取账户 stood at the screen's top-left corner).
CVkDlg::CVkDlg(std::uint32_t templateId, QWidget* parent, std::uint32_t iconId)
    : QDialog(parent ? parent : GetMainWindow()), m_nTemplateId(templateId), m_nIconId(iconId), m_pBackground(std::make_unique<CVkDib>())
{
    // The program's dialogs are designed in 9-point 宋体.
    setFont(QFont(QStringLiteral("宋体"), 9));
    QIcon icon = QApplication::windowIcon();
    if (QWidget* main = GetMainWindow(); main && !main->windowIcon().isNull())
        icon = main->windowIcon();
    if (!icon.isNull())
        setWindowIcon(icon);
}

CVkDlg::~CVkDlg() = default;

void CVkDlg::SetHelpHandler(std::function<void(QWidget*)> handler)
{
    g_helpHandler = std::move(handler);
}

QWidget* CVkDlg::GetDlgItem(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

void CVkDlg::SetControlId(QWidget* control, int id)
{
    if (control)
        control->setObjectName(QString::number(id));
}

QPushButton* CVkDlg::MakeButton(int id, const QString& text)
{
    auto* button = new QPushButton(text, this);
    SetControlId(button, id);
    connect(button, &QPushButton::clicked, this, [this, id] { SendCommand(id); });
    return button;
}

void SetTabChain(const QList<QWidget*>& order)
{
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

QHBoxLayout* CVkDlg::MakeButtonRow(const QList<std::pair<int, QString>>& buttons, int defaultId)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (const auto& [id, text] : buttons) {
        QPushButton* button = MakeButton(id, text);
        button->setDefault(id == defaultId);
        row->addWidget(button);
    }
    return row;
}

void CVkDlg::LayOutAboveConfirmCancel(QLayout* form)
{
    QHBoxLayout* buttons = MakeButtonRow({{IDOK, QStringLiteral("&S.确认")}, {IDCANCEL, QStringLiteral("&X.取消")}});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

bool CVkDlg::Create()
{
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    // The window exists before it is placed, so its frame counts where the system knows it.
    winId();
    if (layout()) {
        // Children take their places now, not at the first show, so that what the
        // initialisation measures (the picture under a label) is where it will be.
        layout()->activate();
        layout()->setGeometry(rect());
    }
    m_nResult = 0;
    m_nDefId = ID_VK_ENTERKEY;
    const bool focusFirst = OnInitDialog();
    m_bInitialized = true;
    ShowEnterButton(*this, m_nDefId, m_bEnterMovesFocus);
    SettleLayout(this);
    const int placedWidth = width();
    WidenForContent(this);
    if (width() != placedWidth)
        OnContentWidened();
    // Where nothing placed it, showing centres it over its owner, inside the screen.
    if (testAttribute(Qt::WA_Moved))
        KeepOnScreen(this);
    if (!property("vkShowPlacer").toBool()) {
        setProperty("vkShowPlacer", true);
        installEventFilter(new ShowPlacer(this));
    }
    if (focusFirst) {
        // The first control in tab order takes the focus when the dialog appears.
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == this && !w->isHidden()) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    return true;
}

int CVkDlg::DoModal()
{
    // A wait box of the work that opened the dialog would stand over it.
    const PromptCoverLift lift(windowTitle());
    VkModalScript* script = g_modalScript;
    VkModalScript::Handler handler;
    if (script) {
        if (script->m_handlers.empty()) {
            script->m_shown.push_back({m_nTemplateId, windowTitle(), IDCANCEL, false, false});
            return IDCANCEL;
        }
        handler = std::move(script->m_handlers.front());
        script->m_handlers.erase(script->m_handlers.begin());
    }

    Create();
    // A dialog that ended itself while it was set up is never shown.
    if (m_nResult != 0) {
        if (script)
            script->m_shown.push_back({m_nTemplateId, windowTitle(), m_nResult, bool(handler), false});
        return m_nResult;
    }
    CheckPromptSize(windowTitle(), size());
    struct Run {
        VkModalScript::Handler handler;
        bool leftOpen = false;
        bool over = false;
    };
    auto run = std::make_shared<Run>();
    run->handler = std::move(handler);
    if (run->handler) {
        QTimer::singleShot(0, this, [this, run] {
            if (run->over)
                return;
            const auto closeIfOpen = [this, run] {
                if (isVisible() && !run->over) {
                    run->leftOpen = true;
                    EndDialog(IDCANCEL);
                }
            };
            activateWindow();
            QCoreApplication::processEvents();
            // A handler stopped by an error (a table missing, say) leaves no dialog waiting for
            // an operator who is not there: the run ends and the error goes on to be told.
            try {
                run->handler(*this);
            } catch (...) {
                closeIfOpen();
                throw;
            }
            closeIfOpen();
        });
    }
    // Qt centres a dialog over its parent's window; over one not shown yet (a dialog that
    // opens another while it is set up) that is the screen's corner: the main window stands in.
    if (!testAttribute(Qt::WA_Moved) && parentWidget() && !parentWidget()->window()->isVisible())
        if (QWidget* main = GetMainWindow(); main && main->isVisible() && main != this)
            adjustPosition(main);
    const int result = exec();
    run->over = true;
    m_nResult = result;
    if (script)
        script->m_shown.push_back({m_nTemplateId, windowTitle(), result, bool(run->handler), run->leftOpen});
    return result;
}

void CVkDlg::EndDialog(int result)
{
    m_nResult = result;
    QDialog::done(result);
}

bool CVkDlg::UpdateData(bool saveAndValidate)
{
    return DoDataExchange(saveAndValidate);
}

bool CVkDlg::DoDataExchange(bool)
{
    return true;
}

bool CVkDlg::OnInitDialog()
{
    UpdateData(false);
    LoadBackgroundFile();
    return true;
}

bool CVkDlg::ValidateInput()
{
    return true;
}

void CVkDlg::OnPrepareContextMenu(QMenu&)
{
}

bool CVkDlg::IsContextCommandEnabled(int)
{
    return true;
}

void CVkDlg::OnOK()
{
    UpdateData(true);
    if (!ValidateInput())
        return;
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void CVkDlg::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CVkDlg::OnEnterKey()
{
    QWidget* focus = QApplication::focusWidget();
    const bool onOk = focus && focus->objectName() == QStringLiteral("1");
    if (m_bEnterMovesFocus && !onOk) {
        // A move by the keyboard, as Tab's: the control reached shows its focus frame.
        setAttribute(Qt::WA_KeyboardFocusChange);
        focusNextPrevChild(true);
    } else
        OnOK();
}

bool CVkDlg::SendCommand(int id)
{
    // A file another operator holds stops the command with the busy message; 重试 runs it again.
    bool handled = true;
    RunRetryingBusyFile([&] { handled = OnCommand(id); }, this);
    return handled;
}

bool CVkDlg::OnCommand(int id)
{
    switch (id) {
    case IDOK: OnOK(); return true;
    case IDCANCEL: OnCancel(); return true;
    case ID_VK_ENTERKEY: OnEnterKey(); return true;
    case ID_VK_HELP: OnHelp(); return true;
    case ID_VK_CALCULATOR: OnCalculator(); return true;
    case ID_VK_CHANGE_BACKGROUND: OnChangeBackground(); return true;
    default: return false;
    }
}

void CVkDlg::OnHelp()
{
    if (g_helpHandler)
        g_helpHandler(this);
}

void CVkDlg::OnCalculator()
{
    CCaculateDlg calculator(0, QString(), nullptr);
    calculator.DoModal();
}

void CVkDlg::accept()
{
    SendCommand(IDOK);
}

void CVkDlg::reject()
{
    SendCommand(IDCANCEL);
}

void CVkDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter reaches the dialog from controls that do not take it themselves; it presses the
    // focused push button, else it sends the default command.
    if (IsEnterKey(event)) {
        event->accept();
        if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            focused && focused->window() == this) {
            // The focused button is the one Enter presses, as a click would.
            if (focused->isEnabled())
                focused->click();
        } else if (m_nDefId == ID_VK_ENTERKEY) {
            RunRetryingBusyFile([this] { OnEnterKey(); }, this);
        } else if (auto* button = GetDlgItemAs<QPushButton>(m_nDefId)) {
            if (button->isEnabled())
                button->click();
        } else {
            SendCommand(m_nDefId);
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- background picture ---

QString CVkDlg::BackgroundBaseName()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty())
        return QString();
    QString name = QFileInfo(GetAppModuleFileName()).fileName();
    const int dot = int(name.lastIndexOf(u'.'));
    if (dot > 0)
        name.truncate(dot);
    if (name.isEmpty())
        return QString();
    return folder + u'/' + name;
}

QString CVkDlg::OwnBackgroundPath() const
{
    const QString base = BackgroundBaseName();
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral("_Dlg%1.bmp").arg(m_nTemplateId);
}

void CVkDlg::LoadBackgroundFile()
{
    const QString base = BackgroundBaseName();
    if (base.isEmpty())
        return;
    const QString own = OwnBackgroundPath();
    const QString shared = base + QStringLiteral("_Dlg.bmp");
    if (QFileInfo::exists(own))
        SetBackground(own, 1);
    else if (QFileInfo::exists(shared))
        SetBackground(shared, 1);
}

bool CVkDlg::SetBackground(const QString& path, int mode)
{
    m_nBackgroundMode = mode;
    const bool loaded = m_pBackground->Read(path);
    ApplyControlColours();
    update();
    return loaded;
}

void CVkDlg::PaintBackground(QPainter& painter, const QSize& size) const
{
    const CVkDib& dib = *m_pBackground;
    const int W = size.width();
    const int H = size.height();
    const int w = dib.GetWidth();
    const int h = dib.GetHeight();
    if (m_nBackgroundMode == 1) {
        dib.StretchDraw(painter, 0, 0, W, H);
    } else if (m_nBackgroundMode == 2) {
        dib.Draw(painter, (W - w) / 2, (H - h) / 2);
    } else if (w > 0 && h > 0) {
        for (int y = 0; y < H; y += h)
            for (int x = 0; x < W; x += w)
                dib.Draw(painter, x, y);
    }
}

void CVkDlg::paintEvent(QPaintEvent* event)
{
    if (m_pBackground->IsEmpty()) {
        QDialog::paintEvent(event);
        return;
    }
    QPainter painter(this);
    PaintBackground(painter, size());
}

void CVkDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A stretched or centred picture moves under the controls that copy its colour.
    if (!m_pBackground->IsEmpty())
        ApplyControlColours();
}

void CVkDlg::ApplyControlColours()
{
    const bool picture = !m_pBackground->IsEmpty();
    QImage under;
    if (picture) {
        under = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
        under.fill(palette().color(QPalette::Window));
        QPainter painter(&under);
        PaintBackground(painter, size());
    }
    const auto sample = [&](QWidget* control) {
        const QPoint p = control->mapTo(this, QPoint(1, 1));
        return under.rect().contains(p) ? QColor(under.pixel(p)) : palette().color(QPalette::Window);
    };
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->window() != this)
            continue;
        if (!picture || LabelIsTransparent(label)) {
            label->setAutoFillBackground(false);
            label->setPalette(QPalette());
            continue;
        }
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, sample(label));
        label->setPalette(pal);
        label->setAutoFillBackground(true);
    }
    // Read-only edits are drawn like labels with an id; editable ones keep their colours.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        if (edit->window() != this || !edit->isReadOnly())
            continue;
        if (!picture) {
            edit->setPalette(QPalette());
            continue;
        }
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Base, sample(edit));
        edit->setPalette(pal);
    }
}

void CVkDlg::OnChangeBackground()
{
    const QString target = OwnBackgroundPath();
    if (target.isEmpty())
        return;
    CVkBmpFileDlg dialog(target, this);
    if (dialog.DoModal() != IDOK)
        return;
    const QString chosen = dialog.GetPathName();
    if (chosen.isEmpty() || chosen.compare(target, Qt::CaseInsensitive) == 0)
        return;
    // A picture the dialog cannot draw would be copied into place and never shown.
    if (const QString why = CVkDib::UnshownReason(chosen); !why.isEmpty()) {
        VkMessageBox(QStringLiteral("不能用作背景图案！\n") + FileFailureLines(chosen, why), MB_KIND_UNUSABLE_FILE, QString(), this);
        return;
    }
    // Through the writer: a failed copy keeps the old picture, and says which file and why.
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (QString failure; !CopyFileWhole(chosen, target, &failure)) {
        VkMessageBox(QStringLiteral("拷贝文件失败！\n") + failure + KeptLine(target), MB_KIND_FAILED, QString(), this);
        return;
    }
    SetBackground(target, 1);
    update();
}

// --- context menu ---

std::unique_ptr<QMenu> CVkDlg::CreateContextMenu()
{
    auto menu = std::make_unique<QMenu>(QStringLiteral("对话框右键菜单"), this);
    const struct { const char16_t* text; int id; } items[] = {
        {u"帮助(&H)\tF1", ID_VK_HELP},
        {u"计算器\tF12", ID_VK_CALCULATOR},
        {u"改变背景图案...", ID_VK_CHANGE_BACKGROUND},
    };
    for (const auto& item : items) {
        QAction* action = menu->addAction(QString::fromUtf16(item.text));
        action->setData(item.id);
    }
    OnPrepareContextMenu(*menu);
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            action->setEnabled(IsContextCommandEnabled(action->data().toInt()));
    return menu;
}

void CVkDlg::contextMenuEvent(QContextMenuEvent* event)
{
    if (!rect().contains(event->pos())) {
        QDialog::contextMenuEvent(event);
        return;
    }
    std::unique_ptr<QMenu> menu = CreateContextMenu();
    QAction* chosen = menu->exec(event->globalPos());
    if (chosen && chosen->isEnabled())
        SendCommand(chosen->data().toInt());
}

// --- CVkPosDlg ---

CVkPosDlg::CVkPosDlg(std::uint32_t templateId, QWidget* parent, std::uint32_t iconId)
    : CVkDlg(templateId, parent, iconId)
{
}

bool CVkPosDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    // Placed by its corner with the size it will show with, not the one before the rows the
    // dialog hides.
    SettleLayout(this);
    PlaceByRule();
    return true;
}

void CVkPosDlg::OnContentWidened()
{
    // The rules place the dialog by its width: its right edge or its middle.
    PlaceByRule();
}

void CVkPosDlg::PlaceByRule()
{
    CVkDlgPlacement& placement = GetDialogPlacement();
    CVkDlgPlacement::Rect remembered;
    // A remembered corner, like the one below, is the framed window's corner.
    bool frameCorner = placement.Find(std::int32_t(GetTemplateId()), remembered) >= 0;
    bool placed;
    if (m_nPlacement != 0)
        placed = PlaceDialog(placement, GetTemplateId(), this, m_nPlacement, false);
    else
        placed = placement.Restore(std::int32_t(GetTemplateId()), this);
    if (!placed || !testAttribute(Qt::WA_Moved)) {
        // Where Qt would put it, so that the rule below sees the real corner: over the parent
        // when that is shown (over a hidden one it would stand at the screen's corner).
        QWidget* parent = parentWidget();
        adjustPosition(parent && parent->window()->isVisible() ? parent : GetMainWindow());
    }

    QWidget* main = GetMainWindow();
    if (main && main != this) {
        const QRect d = frameGeometry();
        const QRect m = main->frameGeometry();
        const bool inside = d.left() >= m.left() && d.left() < m.left() + m.width() && d.top() >= m.top() &&
                            d.top() < m.top() + m.height();
        if (!inside) {
            // Half the main window's size as a screen point, as the program always did.
            move(m.width() / 2, m.height() / 2);
            update();
            frameCorner = true;
        }
    }
    // A dialog opened from another dialog stands over it: a remembered corner, or the main
    // window's bottom right, can be far from the list it works on.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner && owner != main && owner != this && owner->isVisible() &&
        !owner->frameGeometry().contains(frameGeometry().center())) {
        adjustPosition(owner);
        frameCorner = false;
    }
    // Until the window manager has framed the dialog, a move places its inside: a corner meant
    // for the frame would let the title bar climb by its height at every opening.
    if (frameCorner && frameGeometry() == geometry()) {
        QPoint offset = g_dialogFrameOffset;
        if (offset.isNull() && main)
            offset = main->geometry().topLeft() - main->frameGeometry().topLeft();
        move(pos() + offset);
    }
}

void CVkPosDlg::OnOK()
{
    UpdateData(true);
    if (!ValidateInput())
        return;
    RememberPlace(*this);
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void CVkPosDlg::OnCancel()
{
    if (m_bRememberOnCancel)
        RememberPlace(*this);
    CVkDlg::OnCancel();
}

// --- placement ---

CVkDlgPlacement& GetDialogPlacement()
{
    if (CVkAppServices* app = GetAppServices())
        return app->GetDlgPlacement();
    static CVkDlgPlacement own;
    return own;
}

void SetMainWindow(QWidget* window)
{
    g_mainWindow = window;
}

QWidget* GetMainWindow()
{
    if (g_mainWindow)
        return g_mainWindow;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

bool PlaceDialog(CVkDlgPlacement& placement, std::uint32_t templateId, QWidget* window, int rule, bool useParent,
                 QWidget* reference)
{
    // The main window this folder knows (a test or the application may have named it).
    if (!reference && !useParent && window)
        reference = GetMainWindow();
    return placement.Place(std::int32_t(templateId), window, rule, useParent, reference);
}

// --- CVkBmpFileDlg ---

CVkBmpFileDlg::CVkBmpFileDlg(const QString& initialFile, QWidget* parent)
    : m_strInitial(initialFile), m_pParent(parent)
{
}

int CVkBmpFileDlg::DoModal()
{
    m_strPath = PromptForFile(FileChoice::Open, QStringLiteral("选择对话框背景图案"), m_strInitial,
                              QStringLiteral("位图文件(*.bmp)|*.bmp||"), m_pParent);
    return m_strPath.isEmpty() ? IDCANCEL : IDOK;
}

// --- VkModalScript ---

VkModalScript::VkModalScript() : m_outer(g_modalScript)
{
    g_modalScript = this;
}

VkModalScript::~VkModalScript()
{
    g_modalScript = m_outer;
}

VkModalScript& VkModalScript::then(Handler handler)
{
    m_handlers.push_back(std::move(handler));
    return *this;
}

VkModalScript& VkModalScript::ok()
{
    return then([](CVkDlg& dlg) { dlg.SendCommand(IDOK); });
}

VkModalScript& VkModalScript::cancel()
{
    return then([](CVkDlg& dlg) { dlg.SendCommand(IDCANCEL); });
}

QLabel* MakeDlgLabel(QWidget* parent, int id, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    if (id)
        label->setObjectName(QString::number(id));
    if (buddy)
        label->setBuddy(buddy);
    return label;
}
