#include "ui/VkWaitBox.h"

#include "platform/Prompt.h"
#include "ui/VkDlg.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {

// The box's picture: an hour-glass on the window colour, framed.
class WaitPicture : public QWidget {
public:
    // Outside the window manager's care: a managed picture that is hidden soon after it was shown
    // can leave its frame, still showing the hour-glass, over the box that asks the operator.
    WaitPicture()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::X11BypassWindowManagerHint)
    {
        setObjectName(QStringLiteral("802"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFixedSize(280, 69);  // 187 x 46 dialog units of the system font
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        const QRectF glass(width() / 2.0 - 14, 12, 28, height() - 24);
        QPainterPath path;
        path.moveTo(glass.topLeft());
        path.lineTo(glass.topRight());
        path.lineTo(glass.center());
        path.lineTo(glass.bottomRight());
        path.lineTo(glass.bottomLeft());
        path.lineTo(glass.center());
        path.closeSubpath();
        p.setPen(QPen(palette().color(QPalette::WindowText), 2));
        p.setBrush(QColor(0, 0, 128));
        p.drawPath(path);
    }
};

} // namespace

CVkWaitBox::CVkWaitBox()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_pBox = std::make_unique<WaitPicture>();
    QRect area;
    if (QWidget* main = GetMainWindow(); main && main->isVisible())
        area = main->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        m_pBox->move(area.center() - QPoint(m_pBox->width() / 2, m_pBox->height() / 2));
    // Kept on top of the program's windows, but never over a message or a dialog that asks.
    RegisterPromptCover(m_pBox.get());
    m_pBox->show();
    // Painted now: the long work that follows does not return to the event loop.
    m_pBox->repaint();
}

CVkWaitBox::~CVkWaitBox()
{
    UnregisterPromptCover(m_pBox.get());
    m_pBox.reset();
    QGuiApplication::restoreOverrideCursor();
}

void CVkWaitBox::Hide()
{
    if (m_pBox)
        m_pBox->hide();
}
