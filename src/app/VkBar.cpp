/*
 * Implements a bar that docks at a side of a main window or floats, with an owner-drawn caption
 * strip holding two small buttons, on top of QDockWidget. Create must run first: it builds the
 * strip and buttons and connects Qt's docking signals to OnWindowPosChanged, which turns the
 * strip, places the buttons and emits dockChanged. Painting and placement ask Qt for the current
 * docking state each time instead of storing it. CVkDockBar translates between dock bar ids and Qt
 * areas and lists the bars at one side.
 */
#include "app/VkBar.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QMainWindow>
#include <QPainter>

namespace {

// Lines along the top and left in one colour, along the bottom and right in the other.
void Draw3dRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // Top and left stop one pixel short, so the top right and bottom left corners take the second
    // colour: in a 12 by 12 rectangle these two lines are 11 pixels long, the other two 12.
    p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

} // namespace

// ---------------------------------------------------------------- CVkButton

CVkButton::CVkButton(QWidget* parent) : QAbstractButton(parent)
{
    // Clicked only: the button draws no focus, and the frame, which is no dialog, would hand
    // it the keyboard on activation, where Space would press it unseen (hide the template box).
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void CVkButton::SetIcon(const QPixmap& icon, int width, int height)
{
    m_icon = icon;
    m_cxIcon = width;
    m_cyIcon = height;
    update();
}

void CVkButton::SetFlat(bool flat)
{
    m_bFlat = flat;
    update();
}

// The whole button, moved by one pixel while pressed under the mouse: (0, 0, 12, 12) becomes (1,
// 1, 12, 12), whose last row and column are clipped.
QRect CVkButton::GetIconRect() const
{
    QRect r = rect();
    if (isDown() && underMouse())
        r.translate(1, 1);
    return r;
}

void CVkButton::enterEvent(QEnterEvent* event)
{
    if (m_bFlat && !isDown()) {
        m_bHighlight = true;
        update();
    }
    QAbstractButton::enterEvent(event);
}

void CVkButton::leaveEvent(QEvent* event)
{
    // Does not test m_bFlat, so a highlight set before SetFlat(false) is still cleared.
    if (m_bHighlight) {
        m_bHighlight = false;
        update();
    }
    QAbstractButton::leaveEvent(event);
}

void CVkButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect r = rect();
    p.fillRect(r, pal.button());
    const bool selected = isDown();
    if (m_bFlat) {
        if (selected)
            Draw3dRect(p, r, pal.dark().color(), pal.light().color());
        else if (m_bHighlight)
            Draw3dRect(p, r, pal.light().color(), pal.dark().color());
    } else if (!selected) {
        // Two nested rings make the two-pixel border; the pressed state swaps the two colours of
        // each ring.
        Draw3dRect(p, r, pal.light().color(), pal.shadow().color());
        Draw3dRect(p, r.adjusted(1, 1, -1, -1), pal.button().color(), pal.dark().color());
    } else {
        Draw3dRect(p, r, pal.shadow().color(), pal.light().color());
        Draw3dRect(p, r.adjusted(1, 1, -1, -1), pal.dark().color(), pal.button().color());
    }
    if (!m_icon.isNull())
        p.drawPixmap(GetIconRect(), m_icon);
}

// ---------------------------------------------------------------- caption strip

class CVkBar::CaptionBar : public QWidget {
public:
    explicit CaptionBar(CVkBar* bar) : QWidget(bar), m_bar(bar) {}

    // A floating bar is not horizontally docked, so it gets the 18-pixel-high strip along the top,
    // as one docked left or right does.
    QSize sizeHint() const override { return m_bar->IsHorzDocked() ? QSize(18, 40) : QSize(40, 18); }
    QSize minimumSizeHint() const override { return m_bar->IsHorzDocked() ? QSize(18, 32) : QSize(32, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPalette& pal = palette();
        p.fillRect(rect(), pal.button());
        if (m_bar->isFloating()) {
            // The small window's caption: the bar's title.
            p.setPen(pal.buttonText().color());
            // The 20 pixels kept free at the right hold the hide button, which starts 17 pixels
            // from the edge.
            const QRect text = rect().adjusted(4, 0, -20, 0);
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                       fontMetrics().elidedText(m_bar->windowTitle(), Qt::ElideRight, text.width()));
            return;
        }
        if (!m_bar->m_bShowGripper)
            return;
        const QColor light = pal.light().color();
        const QColor dark = pal.dark().color();
        // Room for both buttons. In a strip 200 wide, r.right() is 195 and right becomes 165, so
        // the lines cover 4 to 164 and the minimise button follows at 169.
        const int reserve = m_bar->m_bShowButtons ? 30 : 2;
        if (m_bar->IsHorzDocked()) {
            const QRect r = rect().adjusted(3, 3, -3, -3);
            // The stacked buttons end at y 28, so the lines start at 30. A strip 32 high gives
            // bottom 27 and draws no gripper.
            const int top = m_bar->m_bShowButtons ? 30 : 4;
            const int bottom = r.bottom() - 1;
            if (bottom > top) {
                Draw3dRect(p, QRect(4, top, 3, bottom - top), light, dark);
                Draw3dRect(p, QRect(8, top, 3, bottom - top), light, dark);
            }
        } else {
            const QRect r = rect().adjusted(4, 4, -4, -4);
            const int right = r.right() - reserve;
            if (right > 4) {
                Draw3dRect(p, QRect(4, 6, right - 4, 3), light, dark);
                Draw3dRect(p, QRect(4, 10, right - 4, 3), light, dark);
            }
        }
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Along the top, the buttons are placed from the right edge, so each new width moves them.
        m_bar->PlaceCaptionButtons();
    }

private:
    CVkBar* m_bar;
};

// ---------------------------------------------------------------- CVkBar

CVkBar::CVkBar(QWidget* parent) : QDockWidget(parent) {}

CVkBar::~CVkBar() = default;

// Fails only for a null frame, before anything is changed. m_bShowButtons is read here, so it must
// be set earlier. The size is only remembered; the bar is neither resized nor docked here.
bool CVkBar::Create(QMainWindow* frame, int id, const QString& caption, int width, int height)
{
    if (!frame)
        return false;
    m_pFrame = frame;
    // Qt hides a widget when it is given a parent, so a bar already in the frame is left alone.
    if (parentWidget() != frame)
        setParent(frame);
    setObjectName(QString::number(id));
    setWindowTitle(caption);
    SetSizes(QSize(width, height));
    setMinimumSize(m_szMin);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

    // Stored before it is installed, because its resize event runs PlaceCaptionButtons, which uses
    // m_pCaption unchecked.
    m_pCaption = new CaptionBar(this);
    setTitleBarWidget(m_pCaption);
    if (m_bShowButtons) {
        m_pHideButton = new CVkButton(m_pCaption);
        m_pHideButton->setObjectName(QString::number(ID_BAR_HIDE));
        m_pHideButton->SetFlat(false);
        m_pHideButton->setToolTip(QStringLiteral("Hide Docked Window"));
        m_pMinButton = new CVkButton(m_pCaption);
        m_pMinButton->setObjectName(QString::number(ID_BAR_TOGGLE_DOCKING));
        m_pMinButton->SetFlat(false);
        m_pMinButton->setToolTip(QStringLiteral("Minimize Docked Window"));
        if (m_pImages && !m_pImages->isEmpty())
            m_pHideButton->SetIcon(m_pImages->at(0), 13, 13);
        connect(m_pHideButton, &QAbstractButton::clicked, this, [this] { OnHideBar(); });
        connect(m_pMinButton, &QAbstractButton::clicked, this, [this] { OnToggleDocking(); });
    }
    connect(this, &QDockWidget::topLevelChanged, this, [this] { OnWindowPosChanged(); });
    connect(this, &QDockWidget::dockLocationChanged, this, [this] { OnWindowPosChanged(); });
    // The signals report later moves only; this call sets up the strip for the present state and
    // also emits dockChanged.
    OnWindowPosChanged();
    return true;
}

bool CVkBar::IsFloating() const
{
    // Wider than Qt's isFloating(): also true without a frame or while the bar belongs to no dock
    // area, since GetDockBarId returns the floating id then.
    return !IsHorzDocked() && !IsVertDocked();
}

bool CVkBar::IsHorzDocked() const
{
    const int id = GetDockBarId();
    return id == AFX_IDW_DOCKBAR_TOP || id == AFX_IDW_DOCKBAR_BOTTOM;
}

bool CVkBar::IsVertDocked() const
{
    const int id = GetDockBarId();
    return id == AFX_IDW_DOCKBAR_LEFT || id == AFX_IDW_DOCKBAR_RIGHT;
}

int CVkBar::GetDockBarId() const
{
    if (isFloating() || !m_pFrame)
        return AFX_IDW_DOCKBAR_FLOAT;
    // The cast is needed because Qt takes a non-const pointer for this query.
    const int id = CVkDockBar::IdOf(m_pFrame->dockWidgetArea(const_cast<CVkBar*>(this)));
    return id ? id : AFX_IDW_DOCKBAR_FLOAT;
}

QWidget* CVkBar::GetCaptionBar() const
{
    return m_pCaption;
}

void CVkBar::SetSizes(const QSize& size)
{
    m_szHorz = m_szVert = m_szFloat = size;
}

void CVkBar::OnHideBar()
{
    hide();
}

void CVkBar::OnToggleDocking()
{
    if (isFloating()) {
        setFloating(false);
    } else {
        setFloating(true);
        // Comes after setFloating because the main window's layout decides the size of a docked
        // bar. The minimum applies per dimension: 200 by 20 becomes 200 by 32.
        resize(m_szFloat.expandedTo(m_szMin));
    }
}

bool CVkBar::OnCmdMsg(int id, CCmdUI* ui)
{
    if (id != ID_BAR_HIDE && id != ID_BAR_TOGGLE_DOCKING)
        return false;
    // With ui the call only asks for the command's state; without it the command runs. Both count
    // as handled.
    if (ui)
        ui->Enable(true);
    else if (id == ID_BAR_HIDE)
        OnHideBar();
    else
        OnToggleDocking();
    return true;
}

void CVkBar::OnWindowPosChanged()
{
    if (!m_pCaption)
        return;
    const bool horz = IsHorzDocked();
    // The flag puts the strip down the left side. It is flipped only when it differs from the
    // wanted state, so the exclusive or always ends at horz.
    if (features().testFlag(QDockWidget::DockWidgetVerticalTitleBar) != horz)
        setFeatures(features() ^ QDockWidget::DockWidgetVerticalTitleBar);
    PlaceCaptionButtons();
    // The strip's size hints depend on the docking state, so the layout must ask for them again.
    m_pCaption->updateGeometry();
    // Comes last, so that receivers find the strip and buttons already arranged.
    emit dockChanged(GetDockBarId());
}

void CVkBar::PlaceCaptionButtons()
{
    const bool horz = IsHorzDocked();
    if (m_pHideButton && m_pMinButton) {
        const int w = m_pCaption->width();
        if (isFloating()) {
            // The small window's close button.
            m_pMinButton->hide();
            m_pHideButton->setGeometry(w - 17, 3, 12, 12);
            m_pHideButton->show();
        } else {
            // Side by side in a strip 200 wide, minimise is at 169 and hide at 183; stacked, hide
            // is at y 3 and minimise at y 17. Both ways leave a gap of two pixels.
            QRect base = horz ? QRect(2, 3, 12, 12) : QRect(w - 31, 3, 12, 12);
            if (horz) {
                m_pHideButton->setGeometry(base);
                m_pMinButton->setGeometry(base.translated(0, 14));
            } else {
                m_pMinButton->setGeometry(base);
                m_pHideButton->setGeometry(base.translated(14, 0));
            }
            // A list too short for the glyph leaves the button's icon as it is.
            const int glyph = horz ? 2 : 1;
            if (m_pImages && glyph < m_pImages->size())
                m_pMinButton->SetIcon(m_pImages->at(glyph), 13, 13);
            m_pHideButton->show();
            m_pMinButton->show();
        }
    }
    // Gripper and title depend on the docking state, so a repaint is needed even when the strip
    // keeps its size.
    m_pCaption->update();
}

void CVkBar::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    // Only sizes the operator can see count; the layout of a hidden frame is provisional.
    if (!isVisible())
        return;
    // Docked, only the thickness is kept: a bar at the left measuring 250 by 600 sets the width of
    // m_szVert to 250 and leaves its height.
    if (isFloating())
        m_szFloat = size();
    else if (IsVertDocked())
        m_szVert.setWidth(width());
    else if (IsHorzDocked())
        m_szHorz.setHeight(height());
}

void CVkBar::contextMenuEvent(QContextMenuEvent* event)
{
    // A bar without a menu of its own keeps the request from reaching the frame.
    if (m_nContextMenuId == 0) {
        event->accept();
        return;
    }
    QDockWidget::contextMenuEvent(event);
}

// ---------------------------------------------------------------- CVkDockBar

QList<QDockWidget*> CVkDockBar::GetDockedBars() const
{
    QList<QDockWidget*> bars;
    if (!m_pFrame)
        return bars;
    const Qt::DockWidgetArea area = GetArea();
    // Bars are direct children of the frame. isHidden() is used rather than isVisible(), so bars
    // count even before the frame itself is shown.
    for (QDockWidget* bar : m_pFrame->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (!bar->isFloating() && !bar->isHidden() && m_pFrame->dockWidgetArea(bar) == area)
            bars << bar;
    return bars;
}

Qt::DockWidgetArea CVkDockBar::AreaOf(int id)
{
    switch (id) {
    case AFX_IDW_DOCKBAR_TOP: return Qt::TopDockWidgetArea;
    case AFX_IDW_DOCKBAR_LEFT: return Qt::LeftDockWidgetArea;
    case AFX_IDW_DOCKBAR_RIGHT: return Qt::RightDockWidgetArea;
    case AFX_IDW_DOCKBAR_BOTTOM: return Qt::BottomDockWidgetArea;
    default: return Qt::NoDockWidgetArea;
    }
}

// Reverses AreaOf for the four sides. Other areas give 0, not the floating id; GetDockBarId turns
// that 0 into AFX_IDW_DOCKBAR_FLOAT.
int CVkDockBar::IdOf(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::TopDockWidgetArea: return AFX_IDW_DOCKBAR_TOP;
    case Qt::LeftDockWidgetArea: return AFX_IDW_DOCKBAR_LEFT;
    case Qt::RightDockWidgetArea: return AFX_IDW_DOCKBAR_RIGHT;
    case Qt::BottomDockWidgetArea: return AFX_IDW_DOCKBAR_BOTTOM;
    default: return 0;
    }
}
