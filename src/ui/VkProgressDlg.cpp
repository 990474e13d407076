/*
 * Shows a small frameless progress window with a percentage bar while a job runs in the same
 * thread. Create sets the number of steps and places the window near the bottom of the main
 * window, Show restarts the count, and StepIt paints one step further. Two counters drive this:
 * m_nPos is the step to draw next, m_nDrawnPos the one on screen, which the painting code reads.
 */
#include "ui/VkProgressDlg.h"

#include "platform/Prompt.h"
#include "ui/VkDlg.h"

#include <QFrame>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

CVkProgressDlg::CVkProgressDlg(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("801"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QFont(QStringLiteral("宋体"), 9));
    // Serves as a placeholder: the layout positions it, and paintEvent and DrawBar take its
    // geometry to paint the bar themselves.
    m_pFrame = new QFrame(this);
    m_pFrame->setObjectName(QStringLiteral("1000"));
    m_pFrame->setFixedSize(300, 22);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_pFrame);
}

bool CVkProgressDlg::Create(int range, QWidget* parent)
{
    // A job with no steps still shows a bar; the percentage divides by the range.
    m_nRange = std::max(range, 1);
    m_nPos = 1;
    m_nDrawnPos = 0;
    // setParent with one argument would reset the window flags and embed the dialog in its parent,
    // so the current flags are passed along.
    if (parent && parent != parentWidget())
        setParent(parent, windowFlags());
    adjustSize();
    if (QWidget* main = GetMainWindow(); main && main != this) {
        const QRect m = main->frameGeometry();
        const int h = frameGeometry().height();
        // Centred across, with its bottom edge one bar height above the main window's.
        QPoint at(m.left() + (m.width() - frameGeometry().width()) / 2, m.top() + m.height() - 2 * h);
        // A main window taller than the screen would put the bar below its bottom edge.
        if (const QScreen* screen = main->screen()) {
            const QRect free = screen->availableGeometry();
            // QRect::right() is left + width - 1, hence the + 1. The inner max keeps the upper
            // bound from falling below the lower, which std::clamp requires.
            at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() + 1 - frameGeometry().width())));
            at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() + 1 - h)));
        }
        move(at);
    }
    return true;
}

CVkProgressDlg::~CVkProgressDlg() = default;

void CVkProgressDlg::showEvent(QShowEvent* event)
{
    if (!m_pLift)
        m_pLift = std::make_unique<PromptCoverLift>(windowTitle());
    QDialog::showEvent(event);
}

void CVkProgressDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    m_pLift.reset();
}

void CVkProgressDlg::Show()
{
    m_nPos = 1;
    m_nDrawnPos = 0;
    show();
    repaint();
}

void CVkProgressDlg::Hide()
{
    hide();
}

void CVkProgressDlg::StepIt()
{
    // With a range of 4, successive calls draw 25, 50, 75 and 100％; further calls stay at 100.
    m_nDrawnPos = m_nPos;
    // Painted now: the job does not return to the event loop between steps.
    repaint();
    if (m_nPos < m_nRange)
        ++m_nPos;
}

QString CVkProgressDlg::GetBarText() const
{
    return QStringLiteral("%1％").arg(m_nDrawnPos * 100 / m_nRange);
}

void CVkProgressDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // The frame: a white rectangle.
    const QRect frame = m_pFrame->geometry();
    painter.fillRect(frame, Qt::white);
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel pen draws a rectangle one pixel wider and higher than given, so it is reduced to
    // stay inside the frame.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    if (m_nDrawnPos > 0)
        DrawBar(painter);
}

void CVkProgressDlg::DrawBar(QPainter& painter)
{
    const QRect r = m_pFrame->geometry().adjusted(2, 2, -2, -2);
    const int w = r.width();
    // The inner width is 296 pixels, so step 1 of 4 puts the split 74 pixels from the left.
    const int split = r.left() + int(double(m_nDrawnPos) / m_nRange * w);
    const QRect filled(r.left(), r.top(), split - r.left(), r.height());
    const QRect rest(split, r.top(), r.left() + w - split, r.height());

    const QString text = GetBarText();
    // A fixed start left of the middle keeps the text from shifting as digits are added.
    const int x = r.left() + w / 2 - 16;
    const int fontHeight = painter.fontMetrics().height();
    const int y = std::max(r.top(), r.top() + (r.height() - fontHeight) / 2);
    const QRect textRect(x, y, r.right() - x + 1, fontHeight);

    const QColor window = palette().color(QPalette::Base);
    const QColor windowText = palette().color(QPalette::Text);
    // Twice, each clipped to its part, so the text over the bar shows in inverted colours.
    painter.save();
    painter.setClipRect(filled);
    painter.fillRect(filled, m_crBar);
    painter.setPen(window);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
    // Replaces the first clip instead of intersecting with it.
    painter.setClipRect(rest);
    painter.fillRect(rest, window);
    painter.setPen(windowText);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
}
