/*
 * Edits a print format in a dialog: paper size, margins, row distance, direction, two line colours
 * and the fonts of four areas. The format counts in tenths of a millimetre and the edits show
 * millimetres; the m_f members hold the values that the spin arrows work with. Sizes reach the
 * format when ValidateInput accepts them, but colours, fonts and defaults are written to it at
 * once, so a caller who wants Cancel to undo them must pass a copy. While the dialog is open the
 * sheet is kept in its portrait position, and ValidateInput turns it back for landscape.
 */
#include "docview/VkPageSetupDlg.h"

#include "platform/TextCodec.h"
#include "ui/VkFontDlg.h"
#include "ui/VkListCommands.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kCaption = QStringLiteral("Zelquin软件-页面设置");

struct SpinEdit {
    int spin;
    int edit;
};
// Pairs a spin button with its edit. FillControls walks the same table and uses ValueOf without a
// null test, so an edit added here also needs a case there.
constexpr SpinEdit kSpins[] = {{1026, 1017}, {1027, 1018}, {1040, 1038}, {1028, 1019},
                               {1000, 1020}, {1030, 1021}, {1031, 1022}};

// One decimal, which matches the tenths the format stores.
QString Millimetres(double value)
{
    return QString::asprintf("%.1f", value);
}

} // namespace

// ---------------------------------------------------------------- ParseMillimetres

bool ParseMillimetres(const QLineEdit* edit, double& value)
{
    // The value tells the two failures apart: 0 for an empty text or a null edit, -1 for a
    // character other than a digit or a point. A minus sign is such a character, so a typed
    // negative number is refused.
    const QString text = edit ? edit->text() : QString();
    if (text.isEmpty()) {
        value = 0;
        return false;
    }
    for (QChar ch : text)
        if (!(ch.isDigit() && ch.unicode() < 128) && ch != QLatin1Char('.')) {
            value = -1;
            return false;
        }
    // What "%lf" reads: the digits up to a second point.
    const qsizetype second = text.indexOf(QLatin1Char('.'), text.indexOf(QLatin1Char('.')) + 1);
    // "12.5.3" is read as "12.5". Without a point the search for the second one starts at 0 and
    // finds nothing, so the whole text is used.
    const QString number = text.indexOf(QLatin1Char('.')) >= 0 && second > 0 ? text.left(second) : text;
    bool ok = false;
    // The C locale keeps the point as the decimal sign whatever the system's settings are. A lone
    // point, which is also what remains of "..", counts as 0.
    const double read = QLocale::c().toDouble(number == QLatin1String(".") ? QStringLiteral("0") : number, &ok);
    value = ok ? read : 0;
    return true;
}

// ---------------------------------------------------------------- CVkSpinButton

CVkSpinButton::CVkSpinButton(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The upper arrow sends -1 and the lower one 1, so a negative delta means increase; OnSpin
    // relies on this.
    for (int delta : {-1, 1}) {
        auto* button = new QToolButton(this);
        button->setArrowType(delta < 0 ? Qt::UpArrow : Qt::DownArrow);
        button->setAutoRepeat(true);
        button->setFixedSize(16, 11);
        // The arrows take no focus, so the cursor stays in the edit while they are pressed.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        QObject::connect(button, &QToolButton::clicked, this, [this, delta] { emit deltaPos(delta); });
    }
}

// ---------------------------------------------------------------- CVkAreaFontList

CVkAreaFontList::CVkAreaFontList(CVkPageSetupDlg& dialog, QWidget* parent) : CVkListCtrl(parent), m_dialog(dialog)
{
    m_bTypeAhead = false;
}

QString CVkAreaFontList::ColourName(COLORREF colour)
{
    static const struct {
        COLORREF colour;
        const char16_t* name;
    } names[] = {{RGB(0, 0, 0), u"黑色"},         {RGB(128, 0, 0), u"深红色"},   {RGB(255, 0, 0), u"红色"},
                 {RGB(0, 128, 0), u"绿色"},       {RGB(128, 128, 0), u"橄榄色"}, {RGB(0, 255, 0), u"浅绿色"},
                 {RGB(255, 255, 0), u"黄色"},     {RGB(0, 0, 128), u"藏青色"},   {RGB(128, 0, 128), u"紫色"},
                 {RGB(0, 128, 128), u"深青色"},   {RGB(128, 128, 128), u"灰色"}, {RGB(192, 192, 192), u"银色"},
                 {RGB(0, 0, 255), u"蓝色"},       {RGB(255, 0, 255), u"紫红色"}, {RGB(0, 255, 255), u"浅青色"},
                 {RGB(255, 255, 255), u"白色"}};
    // The top byte is masked off before comparing, so the red, green and blue parts alone decide.
    // A colour outside the table is shown as custom.
    for (const auto& entry : names)
        if (entry.colour == (colour & 0xFFFFFF))
            return QString::fromUtf16(entry.name);
    return QStringLiteral("自定义色");
}

void CVkAreaFontList::Fill(const CVkPrintFormat& format)
{
    DeleteAllItems();
    // The order of the rows is a contract with EditAreaFont, which uses the row number as an index
    // into its font and colour tables.
    const struct {
        const char16_t* area;
        const LOGFONT& font;
        COLORREF colour;
    } rows[] = {{u"标题", format.TopicFont, format.TopicColor},
                {u"页头", format.HeadFont, format.HeadColor},
                {u"正文", format.TextFont, format.TextColor},
                {u"页脚", format.TailFont, format.TailColor}};
    for (const auto& row : rows) {
        const LOGFONT& f = row.font;
        // Weight 400 is the normal weight; any other weight is shown as bold.
        QString style;
        if (f.lfItalic)
            style = f.lfWeight == 400 ? QStringLiteral("斜体") : QStringLiteral("粗斜");
        else
            style = f.lfWeight == 400 ? QStringLiteral("常规") : QStringLiteral("粗体");
        const QString tick = QStringLiteral("√"), cross = QStringLiteral("×");
        // A LOGFONT height may be negative, so -12 is shown as 12. The order of the texts follows
        // the columns inserted in OnInitDialog.
        AddRow({QString::fromUtf16(row.area), f.lfFaceName, style, QString::number(std::abs(f.lfHeight)),
                f.lfStrikeOut ? tick : cross, f.lfUnderline ? tick : cross, ColourName(row.colour)},
               0);
    }
}

void CVkAreaFontList::OnPrepareContextMenu(QMenu* popup)
{
    // actions() returns a list of its own, so removing an action from the menu does not disturb
    // the loop.
    for (QAction* action : popup->actions()) {
        const int id = action->data().toInt();
        if (id == VkCmd::New || id == VkCmd::Delete || id == VkCmd::Cut || id == VkCmd::Copy || id == VkCmd::Paste
            || id == VkCmd::SelectAll)
            popup->removeAction(action);
    }
}

bool CVkAreaFontList::IsCommandAllowed(int command)
{
    // The four areas are fixed, so commands that add, remove or move rows are refused. The list
    // must match the one in OnPrepareContextMenu; Modify and Open stay allowed and lead to the
    // font dialog.
    return command != VkCmd::New && command != VkCmd::Delete && command != VkCmd::Cut && command != VkCmd::Copy
        && command != VkCmd::Paste && command != VkCmd::SelectAll;
}

void CVkAreaFontList::CollectIcons(QList<int>& iconIds)
{
    iconIds = {686};
}

void CVkAreaFontList::OnOpen()
{
    m_dialog.EditAreaFont();
}

void CVkAreaFontList::OnModify()
{
    m_dialog.EditAreaFont();
}

// Adds one line of label, edit and arrows to the grid. The handler gets the arrows' delta and has
// to know by itself which edit is meant.
void AddSpinRow(CVkDlg* dialog, QGridLayout* grid, int line, const QString& label, int editId, int spinId,
                const std::function<void(int delta)>& onSpin)
{
    auto* text = new QLabel(label, dialog);
    auto* edit = new QLineEdit(dialog);
    CVkDlg::SetControlId(edit, editId);
    edit->setMaximumWidth(80);
    // Lets the dialog's eventFilter see the focus entering the width and length edits.
    edit->installEventFilter(dialog);
    // The underlined letter of the label moves the focus to the edit.
    text->setBuddy(edit);
    auto* spin = new CVkSpinButton(dialog);
    CVkDlg::SetControlId(spin, spinId);
    QObject::connect(spin, &CVkSpinButton::deltaPos, dialog, onSpin);
    grid->addWidget(text, line, 0);
    grid->addWidget(edit, line, 1);
    grid->addWidget(spin, line, 2);
}

// ---------------------------------------------------------------- CVkPageSetupDlg

CVkPageSetupDlg::CVkPageSetupDlg(CVkPrintFormat* format, int flag, int productNo, QWidget* parent)
    : CVkDlg(850, parent, 128), m_nProductNo(productNo), m_pFormat(format), m_nFlag(flag)
{
    setWindowTitle(QStringLiteral("Zelquin软件－页面设置"));
    auto* main = new QGridLayout(this);

    // Captures the spin id by value, because the handler runs long after this call has returned.
    const auto row = [this](QGridLayout* grid, int line, const QString& label, int editId, int spinId) {
        AddSpinRow(this, grid, line, label, editId, spinId, [this, spinId](int delta) { OnSpin(spinId, delta); });
    };
    auto* page = new QGroupBox(QStringLiteral("页面(毫米)"), this);
    auto* pageGrid = new QGridLayout(page);
    // Edit and spin ids must be paired as in kSpins, or an arrow would change another edit.
    row(pageGrid, 0, QStringLiteral("宽(&W)"), 1017, 1026);
    row(pageGrid, 1, QStringLiteral("长(&L)"), 1018, 1027);
    row(pageGrid, 2, QStringLiteral("行距(&R)"), 1038, 1040);
    auto* margins = new QGroupBox(QStringLiteral("页边距(毫米)"), this);
    auto* marginGrid = new QGridLayout(margins);
    row(marginGrid, 0, QStringLiteral("上(&I)"), 1019, 1028);
    row(marginGrid, 1, QStringLiteral("下(&M)"), 1020, 1000);
    row(marginGrid, 2, QStringLiteral("左(&J)"), 1021, 1030);
    row(marginGrid, 3, QStringLiteral("右(&K)"), 1022, 1031);

    auto* orientation = new QGroupBox(QStringLiteral("打印方向"), this);
    auto* orientationBox = new QVBoxLayout(orientation);
    // Both buttons share a parent, so Qt lets just one of them be checked.
    m_pPortrait = new QRadioButton(QStringLiteral("纵向(正常)"), orientation);
    m_pLandscape = new QRadioButton(QStringLiteral("横向"), orientation);
    SetControlId(m_pPortrait, 1008);
    SetControlId(m_pLandscape, 1009);
    orientationBox->addWidget(m_pPortrait);
    orientationBox->addWidget(m_pLandscape);

    auto* colours = new QGridLayout;
    m_pLineSwatch = new QWidget(this);
    m_pFrameSwatch = new QWidget(this);
    SetControlId(m_pLineSwatch, 1001);
    SetControlId(m_pFrameSwatch, 1130);
    // The swatches are plain widgets; their colour is painted in eventFilter.
    for (QWidget* swatch : {m_pLineSwatch, m_pFrameSwatch}) {
        swatch->setFixedSize(40, 20);
        swatch->installEventFilter(this);
    }
    colours->addWidget(MakeButton(1010, QStringLiteral("表线...")), 0, 0);
    colours->addWidget(m_pLineSwatch, 0, 1);
    colours->addWidget(MakeButton(1011, QStringLiteral("框线...")), 1, 0);
    colours->addWidget(m_pFrameSwatch, 1, 1);

    m_pFontList = new CVkAreaFontList(*this, this);
    SetControlId(m_pFontList, 1005);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(MakeButton(1, QStringLiteral("确认(&S)")));
    buttons->addWidget(MakeButton(2, QStringLiteral("取消(&X)")));
    buttons->addWidget(MakeButton(1041, QStringLiteral("取默认值(&G)")));
    buttons->addWidget(MakeButton(1179, QStringLiteral("拷贝(&C)")));
    buttons->addStretch();

    main->addWidget(page, 0, 0);
    main->addWidget(margins, 0, 1);
    main->addWidget(orientation, 1, 0);
    main->addLayout(colours, 1, 1);
    main->addLayout(buttons, 0, 2, 2, 1);
    main->addWidget(m_pFontList, 2, 0, 1, 3);
}

QLineEdit* CVkPageSetupDlg::Edit(int id) const
{
    return GetDlgItemAs<QLineEdit>(id);
}

// Maps an edit to the member holding its value in millimetres, or to null for an unknown id, which
// makes OnSpin give up.
double* CVkPageSetupDlg::ValueOf(int editId)
{
    switch (editId) {
    case 1017: return &m_fWidth;
    case 1018: return &m_fLength;
    case 1038: return &m_fRow;
    case 1019: return &m_fTop;
    case 1020: return &m_fBottom;
    case 1021: return &m_fLeft;
    case 1022: return &m_fRight;
    default: return nullptr;
    }
}

bool CVkPageSetupDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    // The sheet is always shown as it lies in portrait.
    if (m_pFormat->PageCopies == 0)
        std::swap(m_pFormat->PageWidth, m_pFormat->PageLength);
    // Runs after the swap above, so a landscape format stored as 2970 by 2100 appears as width
    // 210.0 and length 297.0.
    FillControls();
    m_pFontList->Initialize();
    m_pFontList->SetViewMode(LVS_REPORT);
    m_pFontList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pFontList->InsertColumns({QStringLiteral("区域"), QStringLiteral("字体"), QStringLiteral("字样"),
                                QStringLiteral("字号"), QStringLiteral("删除线"), QStringLiteral("下划线"),
                                QStringLiteral("颜色")},
                               {60, 100, 50, 50, 60, 60, 50});
    // The columns have to be in place before the rows are added.
    m_pFontList->Fill(*m_pFormat);
    return true;
}

// Brings the controls into line with the format, so it must be called again after a change to the
// format from outside the edits. It expects the sheet in its portrait position.
void CVkPageSetupDlg::FillControls()
{
    const CVkPrintFormat& f = *m_pFormat;
    (f.PageCopies != 0 ? m_pPortrait : m_pLandscape)->setChecked(true);
    // From tenths to millimetres: 2100 becomes 210.0.
    m_fWidth = f.PageWidth * 0.1;
    m_fLength = f.PageLength * 0.1;
    m_fRow = f.PageRow * 0.1;
    m_fTop = f.PageTop * 0.1;
    m_fBottom = f.PageBottom * 0.1;
    m_fLeft = f.PageLeft * 0.1;
    m_fRight = f.PageRight * 0.1;
    for (const SpinEdit& pair : kSpins)
        Edit(pair.edit)->setText(Millimetres(*ValueOf(pair.edit)));
    PaintSwatches();
}

void CVkPageSetupDlg::PaintSwatches()
{
    // Only asks for a repaint; the colours are read from the format when the paint event arrives.
    m_pLineSwatch->update();
    m_pFrameSwatch->update();
}

bool CVkPageSetupDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && (watched == m_pLineSwatch || watched == m_pFrameSwatch)) {
        QWidget* swatch = static_cast<QWidget*>(watched);
        QPainter painter(swatch);
        // Read at paint time, so a new colour shows as soon as the swatch is updated.
        const COLORREF colour = watched == m_pLineSwatch ? m_pFormat->FormLine : m_pFormat->OutBox;
        painter.fillRect(swatch->rect().adjusted(2, 2, -2, -2), ColorFromColorref(colour));
        // Returning true ends the paint event here, so the widget does not draw over the colour.
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        // The edits the spin rules of the length and the width depend on are read again.
        if (watched == Edit(1018)) {
            ParseMillimetres(Edit(1019), m_fTop);
            ParseMillimetres(Edit(1020), m_fBottom);
        } else if (watched == Edit(1017)) {
            ParseMillimetres(Edit(1021), m_fLeft);
            ParseMillimetres(Edit(1022), m_fRight);
        }
    }
    // The focus events are just observed and go on to the base class.
    return CVkDlg::eventFilter(watched, event);
}

// Moves one value by a tenth of a millimetre if the rule for its edit permits it; otherwise it
// beeps and changes nothing.
bool CVkPageSetupDlg::OnSpin(int spinId, int delta)
{
    int editId = 0;
    for (const SpinEdit& pair : kSpins)
        if (pair.spin == spinId)
            editId = pair.edit;
    double* value = ValueOf(editId);
    if (!value)
        return false;
    // Picks up what was typed since the last step, so the arrows count on from the text shown.
    ParseMillimetres(Edit(editId), *value);
    const bool up = delta < 0;
    // The room left on the sheet. With a length of 297, margins of 20 and 20 and a row of 5, the
    // spare length is 252.
    const double spareLength = m_fLength - m_fTop - m_fBottom - m_fRow;
    const double spareWidth = m_fWidth - m_fLeft - m_fRight;
    bool allowed = false;
    switch (editId) {
    // Enlarging a margin or the row needs spare room, and so does shrinking the sheet. The sheet
    // itself may grow while it is at most 9999, and margins and row may shrink until they reach
    // zero. The tests look at the values before the step.
    case 1017: allowed = up ? m_fWidth <= 9999 : spareWidth >= 0; break;
    case 1018: allowed = up ? m_fLength <= 9999 : spareLength >= 0; break;
    // Steps of 0.1 are not exact in binary, so zero is tested with a small tolerance.
    case 1038: allowed = up ? spareLength >= 0 : std::fabs(m_fRow) >= 0.00001; break;
    case 1019: allowed = up ? spareLength >= 0 : std::fabs(m_fTop) >= 0.00001; break;
    case 1020: allowed = up ? spareLength >= 0 : std::fabs(m_fBottom) >= 0.00001; break;
    case 1021: allowed = up ? spareWidth >= 0 : std::fabs(m_fLeft) >= 0.00001; break;
    case 1022: allowed = up ? spareWidth >= 0 : std::fabs(m_fRight) >= 0.00001; break;
    default: break;
    }
    if (!allowed) {
        QApplication::beep();
        return false;
    }
    *value += up ? 0.1 : -0.1;
    // The next step reads this rounded text again, so rounding errors do not add up over many
    // clicks.
    Edit(editId)->setText(Millimetres(*value));
    return true;
}

// Returns false so that ValidateInput can report, set the focus to the faulty edit and refuse in a
// single statement.
bool CVkPageSetupDlg::Refuse(const QString& message, int editId)
{
    VkMessageBox(message, MB_ICONERROR, kCaption);
    if (QLineEdit* edit = Edit(editId))
        edit->setFocus();
    return false;
}

// Checks the edits one after another and stops at the first fault, so one message is shown at a
// time. Returning false keeps the dialog's values from being accepted.
bool CVkPageSetupDlg::ValidateInput()
{
    // While the font list has the focus, OK is taken as opening the selected area, so the font
    // dialog comes up and this dialog is not accepted.
    if ((m_pFontList->hasFocus() || m_pFontList->isAncestorOf(QApplication::focusWidget()))
        && m_pFontList->IsCommandEnabled(VkCmd::Open)) {
        EditAreaFont();
        return false;
    }
    // Read into locals, so that refused input leaves the members and the format unchanged.
    double width = 0, length = 0, row = 0, top = 0, bottom = 0, left = 0, right = 0;
    const bool widthOk = ParseMillimetres(Edit(1017), width);
    const bool lengthOk = ParseMillimetres(Edit(1018), length);
    const bool rowOk = ParseMillimetres(Edit(1038), row);
    const bool topOk = ParseMillimetres(Edit(1019), top);
    const bool bottomOk = ParseMillimetres(Edit(1020), bottom);
    const bool leftOk = ParseMillimetres(Edit(1021), left);
    const bool rightOk = ParseMillimetres(Edit(1022), right);
    if (!widthOk || width < 10 || width > 999)
        return Refuse(QStringLiteral("无效的页面宽度，\r\r输入另一个数。"), 1017);
    if (!lengthOk || length < 10 || length > 999)
        return Refuse(QStringLiteral("无效的页面长度，\r\r输入另一个数。"), 1018);
    // A row distance of zero is refused too.
    if (!rowOk || std::fabs(row) < 0.0001 || row > 999)
        return Refuse(QStringLiteral("打印行间距无效，\r\r输入另一个数。"), 1038);
    if (!topOk || top >= length)
        return Refuse(QStringLiteral("无效的页头长度，\r\r输入另一个数。"), 1019);
    // At least 10 mm must remain between top and bottom: length 297 with margins 150 and 140
    // leaves 7 and is refused.
    if (!bottomOk || length - (bottom + top) < 10)
        return Refuse(QStringLiteral("所给页面除去页头和页脚长度已没有打印区域，\r\r请重新调整页长、页头和页脚之间的长度。"), 1020);
    if (!leftOk || left > width)
        return Refuse(QStringLiteral("无效的页左边距，\r\r输入另一个数。"), 1021);
    if (!rightOk || right > width)
        return Refuse(QStringLiteral("无效的页右边距，\r\r输入另一个数。"), 1022);
    // At least 50 mm must remain between left and right: for width 210 the margins may add up to
    // 160, so 90 and 75 are refused.
    if (width - 50 < right + left)
        return Refuse(QStringLiteral("所给页面除去左右边距外，已没有打印区域，\r\r请重新调整页宽、页左边距和页右边距之间的长度。"), 1017);
    m_fWidth = width, m_fLength = length, m_fRow = row, m_fTop = top, m_fBottom = bottom, m_fLeft = left,
    m_fRight = right;
    CVkPrintFormat& f = *m_pFormat;
    // The conversion cuts off what lies beyond a tenth: 12.57 becomes 125.
    f.PageWidth = std::int32_t(width * 10);
    f.PageLength = std::int32_t(length * 10);
    f.PageRow = std::int32_t(row * 10);
    f.PageTop = std::int32_t(top * 10);
    f.PageBottom = std::int32_t(bottom * 10);
    f.PageLeft = std::int32_t(left * 10);
    f.PageRight = std::int32_t(right * 10);
    // PageCopies carries the direction, 1 for portrait and 0 for landscape.
    f.PageCopies = m_pPortrait->isChecked() ? 1 : 0;
    // Goes back to the stored form of a landscape page: 210 by 297 is kept as width 2970 and
    // length 2100. It must follow the assignments above, which write the portrait position.
    if (f.PageCopies == 0)
        std::swap(f.PageWidth, f.PageLength);
    return true;
}

void CVkPageSetupDlg::SetButtonsEnabled(bool on)
{
    // OK and Cancel are among them, so this dialog cannot be ended by its buttons while a colour
    // or font dialog is open. Each call with false needs a later call with true.
    for (int id : {1, 2, 1041, 1010, 1011})
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(on);
}

void CVkPageSetupDlg::OnLineColour(int buttonId)
{
    // A reference into the format, so the assignment below changes it directly. Button 1011 sets
    // the frame and 1010 the table lines.
    COLORREF& colour = buttonId == 1011 ? m_pFormat->OutBox : m_pFormat->FormLine;
    SetButtonsEnabled(false);
    QWidget* button = GetDlgItem(buttonId);
    // The colour dialog is given the lower left corner of the button in screen coordinates.
    const QPoint corner = button ? button->mapToGlobal(QPoint(0, button->height())) : QPoint();
    CVkColorDlg dialog(colour, corner.x(), corner.y(), button ? button->height() : 0, this);
    // OK without a chosen colour leaves the old one.
    if (dialog.DoModal() == IDOK && dialog.m_bChosen) {
        colour = dialog.m_crChosen;
        PaintSwatches();
    }
    SetButtonsEnabled(true);
}

void CVkPageSetupDlg::EditAreaFont()
{
    if (m_pFontList->GetSelectedCount() != 1)
        return;
    const int row = GetFirstSelectedItem(*m_pFontList);
    CVkPrintFormat& f = *m_pFormat;
    // Same order as the rows in CVkAreaFontList::Fill.
    LOGFONT* fonts[] = {&f.TopicFont, &f.HeadFont, &f.TextFont, &f.TailFont};
    COLORREF* colours[] = {&f.TopicColor, &f.HeadColor, &f.TextColor, &f.TailColor};
    // Tested before the buttons are disabled, because this return would otherwise leave them off.
    if (row < 0 || row > 3)
        return;
    SetButtonsEnabled(false);
    CVkFontDlg dialog(*fonts[row], *colours[row], QString(), this);
    if (dialog.DoModal() == IDOK) {
        // The dialog's result is built in copies and goes into the format after the face name has
        // been cut to length.
        LOGFONT font = *fonts[row];
        COLORREF colour = *colours[row];
        QString spec;
        dialog.BuildFontSpec(&font, &colour, &spec);
        // The stored face name holds 31 bytes.
        font.lfFaceName = CutToGb18030Width(font.lfFaceName, 31);
        *fonts[row] = font;
        *colours[row] = colour;
        // Filling removes the rows and with them the selection, so the edited row is selected
        // again.
        m_pFontList->Fill(f);
        m_pFontList->SelectOnly(row);
        m_pFontList->setFocus();
    }
    SetButtonsEnabled(true);
}

void CVkPageSetupDlg::OnDefaults()
{
    // FieldMode is handed back in, so the reset works for the mode the format already has.
    m_pFormat->ResetForView(m_nFlag, m_pFormat->FieldMode);
    // Shown as it lies in portrait, as when the dialog opened.
    if (m_pFormat->PageCopies == 0)
        std::swap(m_pFormat->PageWidth, m_pFormat->PageLength);
    // Also replaces what was typed in the edits and repaints the swatches.
    FillControls();
    m_pFontList->Fill(*m_pFormat);
}

bool CVkPageSetupDlg::OnCommand(int id)
{
    switch (id) {
    case 1010:
    case 1011:
        OnLineColour(id);
        return true;
    case 1041:
        OnDefaults();
        return true;
    case 1179:
        return true;
    default:
        // Everything else, OK and Cancel included, is left to the base class.
        return CVkDlg::OnCommand(id);
    }
}
