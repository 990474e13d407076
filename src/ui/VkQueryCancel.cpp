#include "ui/VkQueryCancel.h"

#include "platform/db/JetQueryWatch.h"
#include "ui/VkDlg.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>

namespace {

// How often the window system runs while a query waits: often enough for a prompt answer
// to 取消, seldom enough to leave the engine its time.
constexpr qint64 kPumpEveryMs = 50;

thread_local int t_active = 0;

// While a query waits, the window system runs for the box alone (and a message above it):
// input anywhere else is dropped and timers wait (what either would start could use the busy
// connection); painting, layout and everything for the box go on.
class BoxOnlyFilter : public QObject {
public:
    explicit BoxOnlyFilter(QWidget* box) : m_box(box) {}

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // A message shown meanwhile (above the box) must be answerable too. Input reaches a
        // window first, then its widgets.
        QWidget* modal = QApplication::activeModalWidget();
        if (receiver->isWindowType())
            return !IsOurs(static_cast<QWindow*>(receiver), modal) && Swallowed(event);
        for (QObject* o = receiver; o; o = o->parent())
            if (o == m_box || (modal && o == modal))
                return false;
        return Swallowed(event);
    }

private:
    bool IsOurs(const QWindow* window, QWidget* modal) const
    {
        return window == m_box->windowHandle() || (modal && window == modal->windowHandle());
    }
    static bool Swallowed(const QEvent* event)
    {
        switch (event->type()) {
        case QEvent::Timer:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::Close:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
            return true;
        default:
            return false;
        }
    }

    QWidget* m_box;
};

bool InWindowThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<QApplication*>(app) && QThread::currentThread() == app->thread();
}

} // namespace

CVkQueryCancel::CVkQueryCancel()
{
    if (t_active > 0 || !InWindowThread())
        return;
    ++t_active;
    m_clock.start();
    m_watch.emplace([this] { return Poll(); });
}

CVkQueryCancel::~CVkQueryCancel()
{
    if (!m_watch)
        return;
    m_watch.reset();
    --t_active;
    if (m_pBox) {
        HideBox();
        m_pBox.reset();
        // The window the operator worked in takes the keys again.
        if (m_pWasActive)
            m_pWasActive->activateWindow();
    }
}

void CVkQueryCancel::HideBox()
{
    m_pBox->hide();
    if (std::exchange(m_bArrow, false))
        QGuiApplication::restoreOverrideCursor();
}

bool CVkQueryCancel::Poll()
{
    if (m_bCancelled)
        return true;
    const qint64 now = m_clock.elapsed();
    if (now < kShowAfterMs || now - m_nLastPump < kPumpEveryMs)
        return false;
    m_nLastPump = now;
    if (!m_pBox)
        ShowBox();
    BoxOnlyFilter filter(m_pBox.get());
    qApp->installEventFilter(&filter);
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&filter);
    if (m_bCancelled && m_pBox)
        HideBox();
    return m_bCancelled;
}

void CVkQueryCancel::ShowBox()
{
    m_pWasActive = QApplication::activeWindow();
    m_pBox = std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    QDialog* box = m_pBox.get();
    box->setObjectName(QStringLiteral("VkQueryCancel"));
    box->setWindowModality(Qt::ApplicationModal);
    // Without a title bar the box draws its own edge, as the wait box does.
    auto* outer = new QHBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(box);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(2);
    outer->addWidget(frame);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(16);
    auto* text = new QLabel(QStringLiteral("正在查询数据，请稍候……"), frame);
    auto* cancel = new QPushButton(QStringLiteral("取消"), frame);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setDefault(true);
    layout->addWidget(text);
    layout->addWidget(cancel);
    // The button and Esc both reject the box.
    QObject::connect(cancel, &QPushButton::clicked, box, &QDialog::reject);
    QObject::connect(box, &QDialog::rejected, box, [this] { m_bCancelled = true; });
    box->adjustSize();
    QRect area;
    if (QWidget* over = m_pWasActive ? m_pWasActive.data() : GetMainWindow(); over && over->isVisible())
        area = over->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        box->move(area.center() - QPoint(box->width() / 2, box->height() / 2));
    box->show();
    box->activateWindow();
    cancel->setFocus();
    // Over a wait cursor the button must look as clickable as it is.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    m_bArrow = true;
}
