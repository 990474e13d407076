#include "platform/WaitCancelBox.h"

#include "platform/Prompt.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace {

// Input anywhere but in the box (and a message above it) is dropped and timers wait;
// painting, layout and everything for the box go on. Without a box, only timers are held:
// input stays queued, as the events are run without it.
class BoxOnlyFilter : public QObject {
public:
    explicit BoxOnlyFilter(QWidget* box) : m_box(box) {}

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (receiver->isWindowType())
            return !IsOurs(static_cast<QWindow*>(receiver), modal) && Swallowed(event);
        for (QObject* o = receiver; o; o = o->parent())
            if ((m_box && o == m_box) || (modal && o == modal))
                return false;
        return Swallowed(event);
    }

private:
    bool IsOurs(const QWindow* window, QWidget* modal) const
    {
        return (m_box && window == m_box->windowHandle()) || (modal && window == modal->windowHandle());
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

} // namespace

WaitCancelBox::WaitCancelBox(const QString& objectName, const QString& text)
    : m_strObjectName(objectName), m_strText(text)
{
}

WaitCancelBox::~WaitCancelBox()
{
    Hide();
}

void WaitCancelBox::Show(QWidget* over)
{
    if (m_bShown)
        return;
    m_pWasActive = QApplication::activeWindow();
    if (!m_pBox) {
        m_pBox = std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
        QDialog* box = m_pBox.get();
        box->setObjectName(m_strObjectName);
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
        auto* text = new QLabel(m_strText, frame);
        auto* cancel = new QPushButton(QStringLiteral("取消"), frame);
        cancel->setObjectName(QStringLiteral("2"));
        cancel->setDefault(true);
        layout->addWidget(text);
        layout->addWidget(cancel);
        // The button and Esc both reject the box.
        QObject::connect(cancel, &QPushButton::clicked, box, &QDialog::reject);
        QObject::connect(box, &QDialog::rejected, box, [this] { m_bCancelled = true; });
        box->adjustSize();
    }
    QDialog* box = m_pBox.get();
    QRect area;
    if (QWidget* window = over ? over : m_pWasActive.data(); window && window->isVisible())
        area = window->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        box->move(area.center() - QPoint(box->width() / 2, box->height() / 2));
    // The work's own wait picture stays on top of the windows and would hide the text and
    // 取消: it goes while the box is up, as it does for a message.
    m_pLift = std::make_unique<PromptCoverLift>(m_strText);
    box->show();
    box->activateWindow();
    if (auto* cancel = box->findChild<QPushButton*>(QStringLiteral("2")))
        cancel->setFocus();
    // Over a wait cursor the button must look as clickable as it is.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    m_bShown = true;
}

void WaitCancelBox::Hide()
{
    if (!m_bShown)
        return;
    m_bShown = false;
    m_pBox->hide();
    QGuiApplication::restoreOverrideCursor();
    m_pLift.reset();
    // The window the operator worked in takes the keys again.
    if (m_pWasActive)
        m_pWasActive->activateWindow();
}

void WaitCancelBox::Pump()
{
    BoxOnlyFilter filter(m_bShown ? m_pBox.get() : nullptr);
    qApp->installEventFilter(&filter);
    QCoreApplication::processEvents(m_bShown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    qApp->removeEventFilter(&filter);
}
