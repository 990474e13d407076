/*
 * Lets the operator choose line styles, line colours and a background, and hands the choice back
 * as a CVkbbLines in which a flag marks each value to set. The constructor copies the incoming
 * lines into arrays indexed by edge and builds the controls; OnInitDialog then selects the top
 * edge. The style radios and the line colour button act on the edge in m_nEdge, while the
 * background belongs to no edge. The swatches and the preview are plain widgets painted through
 * eventFilter from the same members, so a change shows once update() is called. GetResult turns
 * the arrays back into the side order of CVkbbLines.
 */
#include "reportedit/VkbbLineDlg.h"

#include "ui/VkFontDlg.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Edge radios in edge order, style radios in style order (the last: keep).
const int kEdgeIds[5] = {1021, 1022, 1023, 1024, 1020};
// The spaces inside some texts pad them to an even width, so they belong to the captions.
const char16_t* const kEdgeTexts[5] = {u"外框上边", u"外框下边", u"外框左边", u"外框右边", u"网格线"};
// The index in this array is the style value itself, so the last entry must stay at index kKeep.
// The ids are not consecutive, and a style can't be computed from an id.
const int kStyleIds[5] = {1002, 1003, 1004, 1005, 1025};
const char16_t* const kStyleTexts[5] = {u"无  线", u"细实线", u"粗实线", u"虚  线", u"保持原状"};
// The side of CVkbbLines (left, top, right, bottom) of each frame edge.
const int kSideOfEdge[4] = {1, 3, 0, 2};

// The picture of a colour button: a small palette, drawn here.
QIcon ColourButtonIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i)
        painter.fillRect((i % 2) * 8, (i / 2) * 8, 7, 7, colours[i]);
    // Four squares of 7 pixels on a grid of 8 leave a transparent gap of one pixel between the
    // colours.
    return QIcon(pixmap);
}

} // namespace

// Only members and controls are set up here; no radio is checked before OnInitDialog runs.
CVkbbLineDlg::CVkbbLineDlg(const CVkbbLines& lines, QWidget* parent) : CVkDlg(828, parent)
{
    setWindowTitle(QStringLiteral("表线设置"));
    for (int edge = 0; edge < 4; ++edge) {
        // The dialog and CVkbbLines number the edges differently: edge 0, the top, reads side 1,
        // and edge 2, the left, reads side 0. GetResult must use the same table.
        const int side = kSideOfEdge[edge];
        // A style that varies over the selection starts as kKeep, so confirming without a change
        // leaves it alone.
        m_style[edge] = lines.styleFlag[side] ? lines.style[side] : kKeep;
        m_color[edge] = lines.color[side];
        m_colorSet[edge] = lines.colorFlag[side];
    }
    m_style[4] = lines.innerStyleFlag ? lines.innerStyle : kKeep;
    m_color[4] = lines.innerColor;
    m_colorSet[4] = lines.innerColorFlag;
    m_background = lines.background;
    m_bBackgroundSet = lines.backgroundFlag;

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* edges = new QGroupBox(this);
    auto* edgeBox = new QVBoxLayout(edges);
    auto* edgeGroup = new QButtonGroup(this);
    for (int edge = 0; edge < 5; ++edge) {
        auto* radio = new QRadioButton(QString::fromUtf16(kEdgeTexts[edge]), edges);
        SetControlId(radio, kEdgeIds[edge]);
        edgeGroup->addButton(radio);
        edgeBox->addWidget(radio);
        // Qt emits clicked for the operator's clicks but not for setChecked, so SelectEdge can
        // check the radio itself without being called again.
        connect(radio, &QRadioButton::clicked, this, [this, edge] { SelectEdge(edge); });
    }
    auto* styles = new QGroupBox(this);
    auto* styleBox = new QVBoxLayout(styles);
    auto* styleGroup = new QButtonGroup(this);
    for (int style = 0; style < 5; ++style) {
        auto* radio = new QRadioButton(QString::fromUtf16(kStyleTexts[style]), styles);
        SetControlId(radio, kStyleIds[style]);
        styleGroup->addButton(radio);
        styleBox->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this, style] { SelectStyle(style); });
    }
    auto* choices = new QHBoxLayout;
    choices->addWidget(edges);
    choices->addWidget(styles);
    left->addLayout(choices);

    auto* colours = new QGridLayout;
    const auto colourRow = [this, colours](int row, const QString& label, int buttonId, int swatchId) {
        auto* caption = new QLabel(label, this);
        colours->addWidget(caption, row, 0);
        auto* button = new QToolButton(this);
        caption->setBuddy(button);  // its Alt letter reaches the colour button
        SetControlId(button, buttonId);
        button->setText(QStringLiteral("SEECOLOR"));
        button->setIcon(ColourButtonIcon());
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Both rows share one handler; the button's id tells it which colour is meant.
        connect(button, &QToolButton::clicked, this, [this, buttonId] { OnColorButton(buttonId); });
        colours->addWidget(button, row, 1);
        auto* swatch = new QWidget(this);
        SetControlId(swatch, swatchId);
        swatch->setMinimumSize(80, 20);
        // The swatch has no class of its own; its paint events reach eventFilter of the dialog.
        swatch->installEventFilter(this);
        colours->addWidget(swatch, row, 2);
        return swatch;
    };
    // The ids must match OnColorButton, which takes 1009 as the background and any other button as
    // the line colour.
    m_pLineSwatch = colourRow(0, QStringLiteral("线色(&C)"), 43003, 1014);
    m_pBackSwatch = colourRow(1, QStringLiteral("背景色(&B)"), 1009, 1015);
    left->addLayout(colours);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* previewBox = new QGroupBox(QStringLiteral("预览"), this);
    auto* previewLayout = new QVBoxLayout(previewBox);
    m_pPreview = new QWidget(previewBox);
    SetControlId(m_pPreview, 1026);
    m_pPreview->setMinimumSize(140, 100);
    m_pPreview->installEventFilter(this);
    previewLayout->addWidget(m_pPreview);
    right->addWidget(previewBox);
    right->addWidget(MakeButton(1, QStringLiteral("确认")));
    right->addWidget(MakeButton(2, QStringLiteral("取消")));
    layout->addLayout(right);
}

bool CVkbbLineDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    // The members are already filled by the constructor, so ShowEdge can show the state of the top
    // edge at once.
    m_nEdge = 0;
    if (auto* radio = GetDlgItemAs<QRadioButton>(kEdgeIds[0]))
        radio->setChecked(true);
    ShowEdge();
    return true;
}

// Brings the style radio and the line swatch in step with the current edge. The background swatch
// is left out because it does not depend on the edge.
void CVkbbLineDlg::ShowEdge()
{
    if (auto* radio = GetDlgItemAs<QRadioButton>(kStyleIds[m_style[m_nEdge]]))
        radio->setChecked(true);
    m_pLineSwatch->update();
    m_pPreview->update();
}

void CVkbbLineDlg::SelectEdge(int edge)
{
    // The check protects the arrays of five entries, which are indexed by m_nEdge without further
    // tests.
    if (edge < 0 || edge > 4)
        return;
    m_nEdge = edge;
    if (auto* radio = GetDlgItemAs<QRadioButton>(kEdgeIds[edge]))
        radio->setChecked(true);
    ShowEdge();
}

void CVkbbLineDlg::SelectStyle(int style)
{
    // kKeep is a valid choice here: it takes a style set earlier back to "left as it is". Choosing
    // the present style again does nothing.
    if (style < 0 || style > kKeep || m_style[m_nEdge] == style)
        return;
    m_style[m_nEdge] = style;
    if (auto* radio = GetDlgItemAs<QRadioButton>(kStyleIds[style]))
        radio->setChecked(true);
    m_pPreview->update();
}

void CVkbbLineDlg::OnColorButton(int id)
{
    QWidget* button = GetDlgItem(id);
    if (!button)
        return;
    const bool background = id == 1009;
    // References let the rest of the method write to the background or to the current edge without
    // a second case split.
    COLORREF& colour = background ? m_background : m_color[m_nEdge];
    bool& set = background ? m_bBackgroundSet : m_colorSet[m_nEdge];
    const QPoint corner = button->mapToGlobal(QPoint(0, button->height()));
    // An unset colour is passed as -1, so the popup gets no stale colour as the present one. The
    // popup is placed at the lower left corner of the button.
    CVkColorDlg popup(set ? colour : COLORREF(-1), corner.x(), corner.y(), button->height(), this);
    if (popup.DoModal() != IDOK)
        return;
    // Confirming without a chosen colour clears the flag, which means "keep". The old colour value
    // stays in its member but no longer counts.
    set = popup.m_bChosen;
    if (set)
        colour = popup.m_crChosen;
    (background ? m_pBackSwatch : m_pLineSwatch)->update();
    m_pPreview->update();
}

// Can be called at any time, as it only reads members. A colour is copied even when its flag is 0,
// so the reader must look at the flag first.
CVkbbLines CVkbbLineDlg::GetResult() const
{
    CVkbbLines lines;
    for (int edge = 0; edge < 4; ++edge) {
        const int side = kSideOfEdge[edge];
        lines.styleFlag[side] = m_style[edge] != kKeep;
        // kKeep has no meaning outside the dialog: it becomes flag 0 with style 0. Style 0 with
        // flag 1 is different and means that the line is to be removed.
        lines.style[side] = lines.styleFlag[side] ? m_style[edge] : 0;
        lines.colorFlag[side] = m_colorSet[edge];
        lines.color[side] = m_color[edge];
    }
    lines.innerStyleFlag = m_style[4] != kKeep;
    lines.innerStyle = lines.innerStyleFlag ? m_style[4] : 0;
    lines.innerColorFlag = m_colorSet[4];
    lines.innerColor = m_color[4];
    lines.backgroundFlag = m_bBackgroundSet;
    lines.background = m_background;
    return lines;
}

bool CVkbbLineDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint
        && (watched == m_pLineSwatch || watched == m_pBackSwatch || watched == m_pPreview)) {
        auto* widget = static_cast<QWidget*>(watched);
        QPainter painter(widget);
        if (watched == m_pLineSwatch)
            DrawSwatch(painter, widget->rect(), m_color[m_nEdge], m_colorSet[m_nEdge]);
        else if (watched == m_pBackSwatch)
            DrawSwatch(painter, widget->rect(), m_background, m_bBackgroundSet);
        else
            DrawPreview(painter, widget->rect());
        // Returning true keeps the event from the widget, whose own painting is replaced in full.
        return true;
    }
    return CVkDlg::eventFilter(watched, event);
}

void CVkbbLineDlg::DrawSwatch(QPainter& painter, const QRect& rect, COLORREF color, bool set) const
{
    const QRect inner = rect.adjusted(2, 2, -2, -2);
    if (set) {
        painter.fillRect(inner, ColorFromColorref(color));
        return;
    }
    // An unset colour is shown as words on white, which tells it apart from a chosen white.
    painter.fillRect(inner, Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("保持原状"));
}

void CVkbbLineDlg::DrawPreview(QPainter& painter, const QRect& rect) const
{
    // At the minimum size of 140 by 100 the insets leave 136 by 96 for the base, 96 by 76 for the
    // background and 88 by 68 for the lines.
    QRect area = rect.adjusted(2, 2, -2, -2);
    painter.fillRect(area, palette().color(QPalette::Base));
    area.adjust(20, 10, -20, -10);
    painter.fillRect(area, ColorFromColorref(m_bBackgroundSet ? m_background : 0xFFFFFF));
    area.adjust(4, 4, -4, -4);
    const auto line = [&painter, this](int edge, QPoint from, QPoint to) {
        const int style = m_style[edge];
        // Only style 0 draws nothing. A kept style appears as a thin solid line, and an unset
        // colour as black.
        if (style == 0)
            return;
        QPen pen(ColorFromColorref(m_colorSet[edge] ? m_color[edge] : 0));
        pen.setWidth(style == 2 ? 3 : 1);
        if (style == 3)
            pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawLine(from, to);
    };
    const int midX = area.center().x(), midY = area.center().y();
    // The inner lines come first so that the frame edges are painted over their ends.
    line(4, QPoint(midX, area.top()), QPoint(midX, area.bottom()));
    line(4, QPoint(area.left(), midY), QPoint(area.right(), midY));
    line(2, area.topLeft(), area.bottomLeft());
    line(0, area.topLeft(), area.topRight());
    line(3, area.topRight(), area.bottomRight());
    line(1, area.bottomLeft(), area.bottomRight());
}
