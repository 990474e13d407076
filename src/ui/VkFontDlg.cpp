/*
 * Lets the user pick font attributes and a colour, and reports the choice as changes to a LOGFONT
 * and a COLORREF plus a string of ESC codes naming what was set. CVkFontDlg holds bold, italic,
 * underline and strike-out as on, off or keep, and notes separately whether face, size and colour
 * were picked. Its current selections feed the preview directly, while ValidateInput stores the
 * face and size that BuildFontSpec writes out later, so it has to run first. The colour button
 * opens CVkColorDlg modally, which answers through its return code, m_bChosen and m_crChosen.
 */
#include "ui/VkFontDlg.h"

#include "platform/Prompt.h"
#include "ui/VkPrintDraw.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- font-spec codes

QString FontSpecCode(char16_t letter)
{
    return QString(QChar(kFontSpecEsc)) + QChar(letter);
}

// The letter is looked for together with its ESC, so a bare G in the string is no match for
// BoldOn, while ESC G is.
bool FontSpecHas(const QString& spec, char16_t letter)
{
    return spec.contains(FontSpecCode(letter));
}

// ---------------------------------------------------------------- CVkColorDlg

namespace {

struct NamedColour {
    int red, green, blue;
    const char16_t* label;
};

// The index is also the cell number: 0 to 7 fill the left column from the top, 8 to 15 the right
// one. The colours all differ, so an initial colour matches at most one cell.
constexpr NamedColour kColours[CVkColorDlg::kColourCount] = {
    {0, 0, 0, u"黑色"},       {255, 255, 255, u"白色"}, {128, 128, 128, u"深灰"}, {192, 192, 192, u"灰色"},
    {128, 0, 0, u"紫色"},     {255, 0, 0, u"红色"},     {128, 128, 0, u"深黄"},   {255, 255, 0, u"黄色"},
    {0, 128, 0, u"绿色"},     {0, 255, 0, u"鲜绿"},     {0, 128, 128, u"青色"},   {0, 255, 255, u"蓝绿"},
    {0, 0, 128, u"深蓝"},     {0, 0, 255, u"蓝色"},     {128, 0, 128, u"深红"},   {255, 0, 255, u"粉红"},
};

// RGB leaves the top byte zero, so this value equals no entry of the table and the popup opens
// with nothing highlighted.
constexpr COLORREF kNoColour = 0xFFFFFFFF;

} // namespace

// The index is not checked; it must lie in 0 to 15, as for LabelAt.
COLORREF CVkColorDlg::ColourAt(int index)
{
    const NamedColour& c = kColours[index];
    return RGB(c.red, c.green, c.blue);
}

QString CVkColorDlg::LabelAt(int index)
{
    return QString::fromUtf16(kColours[index].label);
}

// Builds the widgets only. The position and the cell rectangles wait for OnInitDialog, when the
// popup's size is known.
CVkColorDlg::CVkColorDlg(COLORREF initial, int x, int y, int buttonHeight, QWidget* parent)
    : CVkDlg(827, parent), m_crChosen(initial), m_crInitial(initial), m_nX(x), m_nY(y), m_nButtonHeight(buttonHeight)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Without tracking, Qt reports moves only while a button is held, and the highlight would not
    // follow the pointer.
    setMouseTracking(true);
    for (int i = 0; i < kColourCount; ++i)
        if (ColourAt(i) == initial)
            m_nHighlighted = i;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MakeButton(1008, QStringLiteral("保持原状")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("取消选择")));
    layout->addLayout(buttons);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setMinimumSize(168, 168);
    frame->setMouseTracking(true);
    // The frame lies over the area where the cells are drawn. Letting mouse events through sends
    // them to the dialog, in whose coordinates the cells are kept.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetControlId(frame, 1002);
    m_frame = frame;
    layout->addWidget(frame);
}

bool CVkColorDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    // The size has to be settled before height() is used to decide whether the popup fits.
    adjustSize();
    // With m_nY 1000, a popup 220 high, a button of 22 and a screen of 1080, the bottom would be
    // at 1220, so top becomes 1000 - 220 - 27 = 753. The popup then ends at 973, 5 pixels above
    // the button's top at 978. When no screen is found it stays below.
    int top = m_nY;
    const QScreen* screen = this->screen();
    const int screenHeight = screen ? screen->geometry().height() : 0;
    // Below the button when it fits, else above it.
    if (screenHeight > 0 && top + height() > screenHeight)
        top = m_nY - height() - m_nButtonHeight * 5 / 4;
    move(m_nX, top);
    LayoutCells();
    return true;
}

void CVkColorDlg::resizeEvent(QResizeEvent* event)
{
    CVkDlg::resizeEvent(event);
    LayoutCells();
}

// Derives the sixteen rectangles from the frame's geometry. Painting and hit testing both read
// m_cells, so this must run again whenever the size changes.
void CVkColorDlg::LayoutCells()
{
    if (!m_frame)
        return;
    // Applies pending layout changes first; otherwise the frame's geometry could still be the old
    // one.
    if (layout())
        layout()->activate();
    const QRect inner = m_frame->geometry().adjusted(2, 4, -2, -4);
    const int width = inner.width();
    const int height = inner.height();
    // For a frame of 168 by 168, inner is 164 by 160 and a row is 20 high. Counted from
    // inner.left(), a left cell then spans 5 to 43 and a right cell 86 to 123, both 19 pixels high
    // after the trim.
    const int rowHeight = height / 8;
    for (int i = 0; i < 8; ++i) {
        const int top = inner.top() + 2 + i * rowHeight;
        m_cells[std::size_t(i)] = QRect(QPoint(inner.left() + 4, top), QPoint(inner.left() + width / 4 + 3, top + rowHeight))
                                      .adjusted(1, 1, -1, -1);
        m_cells[std::size_t(8 + i)] = QRect(QPoint(inner.left() + 2 * width / 4 + 3, top),
                                            QPoint(inner.left() + 3 * width / 4 + 1, top + rowHeight))
                                          .adjusted(1, 1, -1, -1);
    }
}

// Labels and the gaps between cells belong to no cell and give -1.
int CVkColorDlg::CellAt(const QPoint& point) const
{
    for (int i = 0; i < kColourCount; ++i)
        if (m_cells[std::size_t(i)].contains(point))
            return i;
    return -1;
}

void CVkColorDlg::paintEvent(QPaintEvent* event)
{
    CVkDlg::paintEvent(event);
    QPainter painter(this);
    const QColor border = palette().color(QPalette::Mid);
    for (int i = 0; i < kColourCount; ++i) {
        const QRect cell = m_cells[std::size_t(i)];
        // The larger rectangle goes down first and the colour over it, which leaves a ring 2
        // pixels wide as the border, black for the highlighted cell.
        painter.fillRect(cell.adjusted(-2, -2, 2, 2), i == m_nHighlighted ? QColor(Qt::black) : border);
        painter.fillRect(cell, ColorFromColorref(ColourAt(i)));
        // A left label must stop short of the right column; a right label may run up to the
        // frame's edge.
        const int labelRight = i < 8 ? m_cells[8].left() - 2 : m_frame->geometry().right() - 2;
        const QRect label(cell.right() + 6, cell.top() - 2, labelRight - cell.right() - 6, cell.height() + 4);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, LabelAt(i));
    }
}

// Repaints only when the pointer enters another cell. Outside the cells the last highlight stays.
void CVkColorDlg::mouseMoveEvent(QMouseEvent* event)
{
    const int cell = CellAt(event->position().toPoint());
    if (cell >= 0 && cell != m_nHighlighted) {
        m_nHighlighted = cell;
        update();
    }
    CVkDlg::mouseMoveEvent(event);
}

void CVkColorDlg::mousePressEvent(QMouseEvent* event)
{
    const int cell = event->button() == Qt::LeftButton ? CellAt(event->position().toPoint()) : -1;
    if (cell < 0) {
        CVkDlg::mousePressEvent(event);
        return;
    }
    // The result fields are set before EndDialog, since the caller reads them once DoModal has
    // returned.
    m_crChosen = ColourAt(cell);
    m_bChosen = true;
    EndDialog(IDOK);
}

void CVkColorDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // A colour popup has no dialog menu.
    event->accept();
}

// Ends with IDOK but m_bChosen false, which OnColorButton takes as "leave the colour as it is".
// Cancelling differs: it keeps whatever colour setting the font dialog had before.
bool CVkColorDlg::OnCommand(int id)
{
    if (id == 1008) {
        m_bChosen = false;
        EndDialog(IDOK);
        return true;
    }
    return CVkDlg::OnCommand(id);
}

// ---------------------------------------------------------------- CVkFontDlg

namespace {

// The faces the program's stored fonts name; the application maps them to installed fonts.
const char16_t* const kProgramFaces[] = {u"宋体", u"黑体", u"楷体_GB2312", u"仿宋_GB2312"};

// Both tables are indexed by Attribute, and the tabs are added in that same order. A change to one
// order has to be made in all of them.
const char16_t kOnCodes[4] = {FontSpec::BoldOn, FontSpec::ItalicOn, FontSpec::UnderlineOn, FontSpec::StrikeOutOn};
const char16_t kOffCodes[4] = {FontSpec::BoldOff, FontSpec::ItalicOff, FontSpec::UnderlineOff, FontSpec::StrikeOutOff};

// A null list and a list without a selection both give an empty string, which callers read as no
// choice made.
QString SelectedText(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list ? list->selectedItems() : QList<QListWidgetItem*>();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

} // namespace

QStringList CVkFontDlg::FaceNames()
{
    QStringList faces;
    for (const char16_t* face : kProgramFaces)
        faces.append(QString::fromUtf16(face));
    for (const QString& family : QFontDatabase::families())
        if (!faces.contains(family))
            faces.append(family);
    return faces;
}

QStringList CVkFontDlg::SizeTexts()
{
    return {QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
            QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
            QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"),
            QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")};
}

CVkFontDlg::CVkFontDlg(const LOGFONT& font, COLORREF colour, const QString& keepCodes, QWidget* parent)
    : CVkDlg(830, parent), m_font(font), m_crGiven(colour), m_crCurrent(colour), m_strKeep(keepCodes)
{
    setWindowTitle(QStringLiteral("字体"));
    // A colour named in keepCodes starts as unset: the swatch shows the keep text and the preview
    // falls back on m_crGiven.
    m_bColorSet = !FontSpecHas(keepCodes, FontSpec::Colour);
    // Only a weight of exactly 700 starts as on. A weight of 600 starts as off, and off is written
    // back as 400.
    const bool on[4] = {font.lfWeight == 700, font.lfItalic != 0, font.lfUnderline != 0, font.lfStrikeOut != 0};
    for (int i = 0; i < 4; ++i) {
        // Either code of the pair marks the attribute as kept, so ESC G and ESC H both start bold
        // in StateKeep whatever the font says.
        const bool keep = FontSpecHas(keepCodes, kOnCodes[i]) || FontSpecHas(keepCodes, kOffCodes[i]);
        m_states[std::size_t(i)] = keep ? StateKeep : on[i] ? StateOn : StateOff;
    }

    auto* grid = new QGridLayout(this);
    auto* facesLabel = new QLabel(QStringLiteral("字体(&F)："), this);
    auto* sizesLabel = new QLabel(QStringLiteral("大小(&S)："), this);
    grid->addWidget(facesLabel, 0, 0);
    grid->addWidget(sizesLabel, 0, 1);
    m_faces = new QListWidget(this);
    m_faces->setSortingEnabled(true);
    SetControlId(m_faces, 1000);
    grid->addWidget(m_faces, 1, 0);
    m_sizes = new QListWidget(this);
    m_sizes->setMaximumWidth(80);
    SetControlId(m_sizes, 1001);
    grid->addWidget(m_sizes, 1, 1);
    // Alt with the underlined letter goes to the list the label names.
    facesLabel->setBuddy(m_faces);
    sizesLabel->setBuddy(m_sizes);

    auto* effects = new QGroupBox(QStringLiteral("特殊效果"), this);
    auto* effectsLayout = new QVBoxLayout(effects);
    m_tabs = new QTabBar(effects);
    SetControlId(m_tabs, 1010);
    effectsLayout->addWidget(m_tabs);
    auto* radios = new QHBoxLayout;
    m_on = new QRadioButton(QStringLiteral("需要"), effects);
    m_off = new QRadioButton(QStringLiteral("不需要"), effects);
    m_keep = new QRadioButton(QStringLiteral("保持原状"), effects);
    SetControlId(m_on, 1007);
    SetControlId(m_off, 1008);
    SetControlId(m_keep, 1009);
    radios->addWidget(m_on);
    radios->addWidget(m_off);
    radios->addWidget(m_keep);
    effectsLayout->addLayout(radios);
    grid->addWidget(effects, 2, 0, 1, 2);

    auto* colourRow = new QHBoxLayout;
    auto* colourLabel = new QLabel(QStringLiteral("颜色(&C)"), this);
    colourRow->addWidget(colourLabel);
    m_swatch = new QWidget(this);
    m_swatch->setFixedSize(96, 22);
    m_swatch->installEventFilter(this);
    SetControlId(m_swatch, 1033);
    colourRow->addWidget(m_swatch);
    m_colorButton = new QToolButton(this);
    m_colorButton->setArrowType(Qt::DownArrow);
    m_colorButton->setFixedHeight(22);
    SetControlId(m_colorButton, 1032);
    connect(m_colorButton, &QToolButton::clicked, this, [this] { SendCommand(1032); });
    colourRow->addWidget(m_colorButton);
    colourLabel->setBuddy(m_colorButton);
    colourRow->addStretch();
    grid->addLayout(colourRow, 3, 0, 1, 2);

    auto* previewBox = new QGroupBox(QStringLiteral("预  览"), this);
    auto* previewLayout = new QVBoxLayout(previewBox);
    m_preview = new QWidget(previewBox);
    m_preview->setMinimumSize(260, 64);
    m_preview->installEventFilter(this);
    SetControlId(m_preview, 1016);
    previewLayout->addWidget(m_preview);
    grid->addWidget(previewBox, 4, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("确定")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("取消")));
    grid->addLayout(buttons, 5, 0, 1, 2);
}

void CVkFontDlg::AddFontFamily(const QString& family)
{
    if (!m_faces->findItems(family, Qt::MatchExactly).isEmpty())
        return;
    m_faces->addItem(family);
}

void CVkFontDlg::FillSizes()
{
    m_sizes->addItems(SizeTexts());
}

// Fills the lists and preselects the given font, then connects the signals. Because the handlers
// come last, the preselection marks neither face nor size as changed.
bool CVkFontDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_bFilling = true;
    for (const QString& face : FaceNames())
        AddFontFamily(face);
    FillSizes();
    // A kept face gets no selection, and neither does one missing from the list. The size below
    // works alike: a height of 13 is not among the sizes, so nothing is selected and the preview
    // keeps 13 from m_font.
    if (!FontSpecHas(m_strKeep, FontSpec::Face)) {
        const QList<QListWidgetItem*> found = m_faces->findItems(m_font.lfFaceName, Qt::MatchExactly);
        if (!found.isEmpty())
            m_faces->setCurrentItem(found.first());
    }
    if (!FontSpecHas(m_strKeep, FontSpec::Size)) {
        const QList<QListWidgetItem*> found = m_sizes->findItems(QString::number(m_font.lfHeight), Qt::MatchExactly);
        if (!found.isEmpty())
            m_sizes->setCurrentItem(found.first());
    }
    m_tabs->addTab(QStringLiteral("加粗"));
    m_tabs->addTab(QStringLiteral("斜体"));
    m_tabs->addTab(QStringLiteral("下划线"));
    m_tabs->addTab(QStringLiteral("删除线"));
    m_tabs->setCurrentIndex(0);
    m_nTab = 0;
    ShowTabState();
    m_bFilling = false;

    // A pick is a selection: the list focused without one only moves its cursor.
    connect(m_faces, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_bFilling && !SelectedText(m_faces).isEmpty())
            m_bFaceChanged = true;
        m_preview->update();
    });
    connect(m_sizes, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_bFilling && !SelectedText(m_sizes).isEmpty())
            m_bSizeChanged = true;
        m_preview->update();
    });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        m_nTab = tab;
        ShowTabState();
    });
    connect(m_on, &QRadioButton::clicked, this, [this] { SetCurrentState(StateOn); });
    connect(m_off, &QRadioButton::clicked, this, [this] { SetCurrentState(StateOff); });
    connect(m_keep, &QRadioButton::clicked, this, [this] { SetCurrentState(StateKeep); });
    m_preview->update();
    return true;
}

// Shows the current tab's state on the radio buttons. setChecked does not emit clicked, so this
// never leads back into SetCurrentState.
void CVkFontDlg::ShowTabState()
{
    if (m_nTab < 0 || m_nTab > 3)
        return;
    const AttributeState state = m_states[std::size_t(m_nTab)];
    (state == StateOn ? m_on : state == StateOff ? m_off : m_keep)->setChecked(true);
}

void CVkFontDlg::SetCurrentState(AttributeState state)
{
    if (m_nTab < 0 || m_nTab > 3)
        return;
    m_states[std::size_t(m_nTab)] = state;
    ShowTabState();
    m_preview->update();
}

bool CVkFontDlg::OnCommand(int id)
{
    if (id == 1032) {
        OnColorButton();
        return true;
    }
    return CVkDlg::OnCommand(id);
}

void CVkFontDlg::OnColorButton()
{
    const QPoint bottomLeft = m_swatch->mapToGlobal(QPoint(0, m_swatch->height()));
    // While no colour is set, m_crCurrent holds the white that DrawColorSwatch put there. Passing
    // kNoColour instead keeps the popup from highlighting white as if it had been picked.
    CVkColorDlg popup(m_bColorSet ? m_crCurrent : kNoColour, bottomLeft.x(), bottomLeft.y(), m_swatch->height(), this);
    if (popup.DoModal() == IDOK) {
        // Choosing to keep the colour clears m_bColorSet but not m_bColorChanged, which is why
        // BuildFontSpec tests both flags.
        m_bColorSet = popup.m_bChosen;
        if (popup.m_bChosen) {
            m_crCurrent = popup.m_crChosen;
            m_bColorChanged = true;
        }
    }
    m_swatch->update();
}

// Paints the swatch and the preview from here, so neither needs a widget class of its own.
// Returning true stops the widget's own paint handling from running afterwards.
bool CVkFontDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && (watched == m_swatch || watched == m_preview)) {
        auto* widget = static_cast<QWidget*>(watched);
        QPainter painter(widget);
        if (watched == m_swatch)
            DrawColorSwatch(painter, widget->rect());
        else
            DrawPreview(painter, widget->rect());
        return true;
    }
    return CVkDlg::eventFilter(watched, event);
}

void CVkFontDlg::DrawColorSwatch(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, palette().color(QPalette::Mid));
    const QRect inner = rect.adjusted(2, 2, -2, -2);
    if (m_bColorSet) {
        painter.fillRect(inner, ColorFromColorref(m_crCurrent));
    } else {
        m_crCurrent = RGB(255, 255, 255);
        painter.fillRect(inner, Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("保持原状"));
    }
    // OnColorButton asks only for the swatch to be redrawn; this call carries a new colour on to
    // the preview.
    m_preview->update();
}

// Starts from the given font and overlays the current selections, whether or not the user made
// them. Anything without a selection or in StateKeep retains the given value.
LOGFONT CVkFontDlg::GetPreviewFont() const
{
    LOGFONT font = m_font;
    if (const QString face = SelectedText(m_faces); !face.isEmpty())
        font.lfFaceName = face;
    if (const QString size = SelectedText(m_sizes); !size.isEmpty())
        font.lfHeight = size.toInt();
    const AttributeState bold = m_states[Bold];
    if (bold != StateKeep)
        font.lfWeight = bold == StateOn ? 700 : 400;
    if (m_states[Italic] != StateKeep)
        font.lfItalic = m_states[Italic] == StateOn ? 1 : 0;
    if (m_states[Underline] != StateKeep)
        font.lfUnderline = m_states[Underline] == StateOn ? 1 : 0;
    if (m_states[StrikeOut] != StateKeep)
        font.lfStrikeOut = m_states[StrikeOut] == StateOn ? 1 : 0;
    return font;
}

void CVkFontDlg::DrawPreview(QPainter& painter, const QRect& rect)
{
    QRect box = rect.adjusted(2, 2, -2, -2);
    painter.fillRect(box, palette().color(QPalette::Base));
    box.adjust(2, 2, -2, -2);
    const QFont font = FontFromLogFont(GetPreviewFont(), m_preview);
    painter.setFont(font);
    painter.setPen(ColorFromColorref(m_bColorSet ? m_crCurrent : m_crGiven));
    painter.setClipRect(box);
    const int cell = FontCellHeight(font, m_preview);
    // Sets the sample on the bottom edge of the box. In a 64 pixel high widget the box spans 4 to
    // 59, so a cell height of 20 puts the text at 40. A taller font starts further up and is
    // clipped at the top.
    TextOutAt(painter, box.left(), box.bottom() + 1 - cell, QStringLiteral("Zelquin软件Good 598"));
}

// Records face and size only if the user picked them; an empty string tells BuildFontSpec to leave
// that attribute alone. Clearing first keeps an earlier run's result from surviving.
bool CVkFontDlg::ValidateInput()
{
    m_strFace.clear();
    m_strSize.clear();
    if (m_bFaceChanged)
        m_strFace = SelectedText(m_faces);
    if (m_bSizeChanged)
        m_strSize = SelectedText(m_sizes);
    return true;
}

// Writes only what was set, and appends the codes in the order face, size, colour, then the four
// effects. With size 12 picked, bold on and the other effects kept, lfHeight becomes 12, lfWeight
// 700 and the string ESC P ESC G. The spec pointer may be null; font and colour may not.
void CVkFontDlg::BuildFontSpec(LOGFONT* font, COLORREF* colour, QString* spec) const
{
    QString codes;
    if (!m_strFace.isEmpty()) {
        font->lfFaceName = m_strFace;
        codes += FontSpecCode(FontSpec::Face);
    }
    if (!m_strSize.isEmpty()) {
        font->lfHeight = m_strSize.toInt();
        codes += FontSpecCode(FontSpec::Size);
    }
    if (m_bColorChanged && m_bColorSet) {
        *colour = m_crCurrent;
        codes += FontSpecCode(FontSpec::Colour);
    }
    // An effect that is off counts as set too: it clears the field and adds its off code, even if
    // the font never had the effect. Only StateKeep adds nothing.
    const auto apply = [&](Attribute attribute, auto set) {
        const AttributeState state = m_states[std::size_t(attribute)];
        if (state == StateKeep)
            return;
        set(state == StateOn);
        codes += FontSpecCode(state == StateOn ? kOnCodes[attribute] : kOffCodes[attribute]);
    };
    apply(Bold, [&](bool on) { font->lfWeight = on ? 700 : 400; });
    apply(Italic, [&](bool on) { font->lfItalic = on ? 1 : 0; });
    apply(Underline, [&](bool on) { font->lfUnderline = on ? 1 : 0; });
    apply(StrikeOut, [&](bool on) { font->lfStrikeOut = on ? 1 : 0; });
    if (spec)
        *spec = codes;
}
