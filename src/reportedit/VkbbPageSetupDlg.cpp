/*
 * Builds a page setup dialog whose edits, lists and radio buttons stand between the caller's
 * members and the user. The members fill the controls in OnInitDialog, and while the dialog runs
 * the edit texts are the working copy: ReadSizes turns them back into whole tenths of a millimetre
 * before anything is checked, summed or drawn. Spin steps, lost focus and a new scale all end in
 * that reading and a repaint of the preview. The unit flag and the texts must change together,
 * because each conversion depends on the flag. ValidateInput checks the whole set and stores the
 * fixed counts and page breaks only if everything passes.
 */
#include "reportedit/VkbbPageSetupDlg.h"

#include "data/CodeText.h"
#include "data/NumberText.h"
#include "docview/VkPageSetupDlg.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {


// Spin control, its edit.
struct SpinEdit {
    int spin;
    int edit;
};
// OnSpin finds the edit to change through this table, so the pairs must agree with the edit and
// spin ids given to sizeRow in the constructor. A row added there also needs a pair here.
constexpr SpinEdit kSpins[] = {{1006, 1005}, {1016, 1007}, {1014, 1010}, {1012, 1008}, {1015, 1011}, {1013, 1009},
                               {1023, 1019}, {1021, 1017}, {1024, 1020}, {1022, 1018}};

// The format must hold exactly one conversion for a double, as asprintf cannot check it. Qt reads
// the format as UTF-8, which the Chinese captions rely on.
QString ResultText(const char* format, double value)
{
    return QString::asprintf(format, value);
}

} // namespace

// Only creates, numbers and connects the controls. Their values wait for OnInitDialog, because the
// caller sets the members after construction.
CVkbbPageSetupDlg::CVkbbPageSetupDlg(QWidget* parent) : CVkDlg(831, parent)
{
    setWindowTitle(QStringLiteral("Zelquin软件--页面设置"));
    auto* main = new QGridLayout(this);

    // The handler keeps its own copy of spinId, since it runs long after this lambda's arguments
    // are gone. A unit text goes into column 3 only where one is given: the size rows have none
    // because their unit can change.
    const auto sizeRow = [this](QGridLayout* grid, int line, const QString& label, int editId, int spinId,
                                const QString& unit = QString()) {
        AddSpinRow(this, grid, line, label, editId, spinId, [this, spinId](int delta) { OnSpin(spinId, delta); });
        if (!unit.isEmpty())
            grid->addWidget(new QLabel(unit, this), line, 3);
    };

    auto* paper = new QGroupBox(QStringLiteral("纸张大小"), this);
    auto* paperGrid = new QGridLayout(paper);
    sizeRow(paperGrid, 0, QStringLiteral("宽(&W)"), 1005, 1006);
    sizeRow(paperGrid, 1, QStringLiteral("长(&E)"), 1007, 1016);

    auto* units = new QGroupBox(QStringLiteral("纸张、页面单位"), this);
    auto* unitBox = new QHBoxLayout(units);
    m_pMm = new QRadioButton(QStringLiteral("毫米"), units);
    m_pCm = new QRadioButton(QStringLiteral("厘米"), units);
    SetControlId(m_pMm, 1036);
    SetControlId(m_pCm, 1035);
    unitBox->addWidget(m_pMm);
    unitBox->addWidget(m_pCm);
    // The clicked signal comes from the user and not from setChecked, so OnInitDialog and OnUnit
    // can set the buttons without starting another conversion.
    connect(m_pMm, &QRadioButton::clicked, this, [this] { OnUnit(1036); });
    connect(m_pCm, &QRadioButton::clicked, this, [this] { OnUnit(1035); });

    auto* margins = new QGroupBox(QStringLiteral("页面边距"), this);
    auto* marginGrid = new QGridLayout(margins);
    sizeRow(marginGrid, 0, QStringLiteral("左(&L)"), 1010, 1014);
    sizeRow(marginGrid, 1, QStringLiteral("上(&T)"), 1008, 1012);
    sizeRow(marginGrid, 2, QStringLiteral("右(&R)"), 1011, 1015);
    sizeRow(marginGrid, 3, QStringLiteral("下(&B)"), 1009, 1013);

    auto* fixed = new QGroupBox(QStringLiteral("固定参照行、栏"), this);
    auto* fixedGrid = new QGridLayout(fixed);
    sizeRow(fixedGrid, 0, QStringLiteral("左边固定"), 1019, 1023, QStringLiteral("栏"));
    sizeRow(fixedGrid, 1, QStringLiteral("上边固定"), 1017, 1021, QStringLiteral("行"));
    sizeRow(fixedGrid, 2, QStringLiteral("右边固定"), 1020, 1024, QStringLiteral("栏"));
    sizeRow(fixedGrid, 3, QStringLiteral("下边固定"), 1018, 1022, QStringLiteral("行"));

    auto* scaleLabel = new QLabel(QStringLiteral("打印缩放比例(&Z)"), this);
    m_pScale = new QComboBox(this);
    SetControlId(m_pScale, 1190);
    scaleLabel->setBuddy(m_pScale);
    connect(m_pScale, &QComboBox::activated, this, [this] { OnScaleChosen(); });
    m_pWidthText = new QLabel(this);
    m_pLengthText = new QLabel(this);
    SetControlId(m_pWidthText, 1048);
    SetControlId(m_pLengthText, 1049);

    // Both lists let several entries be selected at once, each selected entry being one page
    // break. The event filter is what records the last focused list and catches Ctrl with an arrow
    // key.
    const auto breakList = [this](int id, const QString& label) {
        auto* text = new QLabel(label, this);
        auto* list = new QListWidget(this);
        SetControlId(list, id);
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        list->installEventFilter(this);
        text->setBuddy(list);
        return std::pair{text, list};
    };
    auto [rowLabel, rowList] = breakList(1032, QStringLiteral("行分页(&V)"));
    auto [colLabel, colList] = breakList(1033, QStringLiteral("栏分页(&H)"));
    m_pRowBreaks = rowList;
    m_pColBreaks = colList;

    auto* direction = new QGroupBox(QStringLiteral("打印方向"), this);
    SetControlId(direction, 1059);
    auto* directionBox = new QVBoxLayout(direction);
    m_pPortrait = new QRadioButton(QStringLiteral("纵向(正常)"), direction);
    m_pLandscape = new QRadioButton(QStringLiteral("横向"), direction);
    SetControlId(m_pPortrait, 1037);
    SetControlId(m_pLandscape, 1038);
    directionBox->addWidget(m_pPortrait);
    directionBox->addWidget(m_pLandscape);

    auto* order = new QGroupBox(QStringLiteral("打印顺序"), this);
    SetControlId(order, 1060);
    auto* orderBox = new QHBoxLayout(order);
    auto* orderRadios = new QVBoxLayout;
    m_pColFirst = new QRadioButton(QStringLiteral("先栏后行"), order);
    m_pRowFirst = new QRadioButton(QStringLiteral("先行后栏"), order);
    SetControlId(m_pColFirst, 1026);
    SetControlId(m_pRowFirst, 1025);
    orderRadios->addWidget(m_pColFirst);
    orderRadios->addWidget(m_pRowFirst);
    connect(m_pColFirst, &QRadioButton::clicked, this, [this] { OnOrder(1026); });
    connect(m_pRowFirst, &QRadioButton::clicked, this, [this] { OnOrder(1025); });
    m_pOrder = new QWidget(order);
    // Sized for the picture PaintOrderPicture draws: three columns end at 4 + 2 * 22 + 20 = 68 and
    // two rows at 4 + 19 + 13 = 36. Larger pages there need a larger widget here.
    m_pOrder->setFixedSize(71, 47);
    m_pOrder->installEventFilter(this);
    orderBox->addLayout(orderRadios);
    orderBox->addWidget(m_pOrder);

    auto* preview = new QGroupBox(QStringLiteral("预览"), this);
    SetControlId(preview, 1044);
    auto* previewBox = new QVBoxLayout(preview);
    m_pPreview = new QWidget(preview);
    SetControlId(m_pPreview, 1043);
    m_pPreview->setMinimumSize(140, 160);
    // The preview is a plain QWidget, so its drawing is done from eventFilter when its paint event
    // arrives.
    m_pPreview->installEventFilter(this);
    previewBox->addWidget(m_pPreview);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));

    auto* left = new QVBoxLayout;
    left->addWidget(paper);
    left->addWidget(units);
    left->addWidget(margins);
    left->addWidget(fixed);
    auto* middle = new QVBoxLayout;
    middle->addWidget(scaleLabel);
    middle->addWidget(m_pScale);
    middle->addWidget(m_pWidthText);
    middle->addWidget(m_pLengthText);
    middle->addWidget(rowLabel);
    middle->addWidget(rowList);
    middle->addWidget(colLabel);
    middle->addWidget(colList);
    auto* right = new QVBoxLayout;
    right->addWidget(direction);
    right->addWidget(order);
    right->addWidget(preview);
    main->addLayout(left, 0, 0);
    main->addLayout(middle, 0, 1);
    main->addLayout(right, 0, 2);
    main->addLayout(buttons, 1, 0, 1, 3);
}

QLineEdit* CVkbbPageSetupDlg::Edit(int id) const
{
    return GetDlgItemAs<QLineEdit>(id);
}

bool CVkbbPageSetupDlg::OnInitDialog()
{
    // A stored scale outside 10 to 400 (a damaged or older file) shows as the nearest end.
    m_nScale = std::clamp(m_nScale, 10, 400);
    // Must be reset before the ShowSize calls below, which choose their factor by it. The dialog
    // opens in millimetres each time, whatever unit was used before.
    m_bCentimetres = false;
    // Both axes start as fitting without a check; the first spin step or edit left computes the
    // real flags.
    m_bFitH = m_bFitV = true;
    m_nLastList = 0;
    m_pMm->setChecked(true);
    m_pColFirst->setChecked(m_bColFirst);
    m_pRowFirst->setChecked(!m_bColFirst);
    m_pLandscape->setChecked(m_bLandscape);
    m_pPortrait->setChecked(!m_bLandscape);

    ShowSize(1005, m_nPaperWidth);
    ShowSize(1007, m_nPaperLength);
    ShowSize(1010, m_rectBound.left);
    ShowSize(1008, m_rectBound.top);
    ShowSize(1011, m_rectBound.right);
    ShowSize(1009, m_rectBound.bottom);
    Edit(1019)->setText(QString::asprintf("%d", m_rectStatic.left));
    Edit(1017)->setText(QString::asprintf("%d", m_rectStatic.top));
    Edit(1020)->setText(QString::asprintf("%d", m_rectStatic.right));
    Edit(1018)->setText(QString::asprintf("%d", m_rectStatic.bottom));

    // A scale between the steps (the largest that fits, taken when printing) is listed in its
    // place and shown as it is: the scale shown is the scale printed, and OK keeps it.
    m_pScale->clear();
    // The list entries and the search below must share this format, padding and full-width percent
    // sign included, or findText would not match and nothing would be selected.
    const auto entry = [](int scale) { return QString::asprintf("%3d", scale) + QChar(0xFF05); };
    for (int scale = 10; scale <= 400; scale += 5) {
        // True for at most one step. A scale of 107 passes at step 110, as it is above 105 and
        // below 110, and so lands between 105 and 110. A scale of 105 fails at both 105 and 110
        // and is listed once.
        if (m_nScale > scale - 5 && m_nScale < scale)
            m_pScale->addItem(entry(m_nScale));
        m_pScale->addItem(entry(scale));
    }
    m_pScale->setCurrentIndex(m_pScale->findText(entry(m_nScale)));

    m_pRowBreaks->clear();
    // Rows are shown from 1 but stored from 0, so ValidateInput subtracts 1 when it reads the
    // texts back.
    for (int row = 0; row < m_nRows; ++row)
        m_pRowBreaks->addItem(QString::asprintf("%d", row + 1));
    m_pColBreaks->clear();
    for (int column = 0; column < m_nCols; ++column)
        m_pColBreaks->addItem(ColumnNumberToLetters(column));
    // item() gives null for an index outside the list, so a stored break beyond the present row
    // count is dropped without a message. The column loop works the same way.
    for (std::int32_t row : m_arRowBreak)
        if (QListWidgetItem* item = m_pRowBreaks->item(row))
            item->setSelected(true);
    for (std::int32_t column : m_arColBreak)
        if (QListWidgetItem* item = m_pColBreaks->item(column))
            item->setSelected(true);
    UpdateResultTexts();
    return CVkDlg::OnInitDialog();
}

// The inverse of ReadSize. A value of 2100 shows as 210.00 in millimetres and as 21.00 in
// centimetres; two decimals are enough to keep every tenth of a millimetre in either unit.
void CVkbbPageSetupDlg::ShowSize(int editId, int tenths)
{
    if (QLineEdit* edit = Edit(editId))
        edit->setText(QString::asprintf("%.2f", tenths * (m_bCentimetres ? 0.01 : 0.1)));
}

// Reads by the unit flag, so the flag must describe the text now in the edit. A missing edit
// counts as 0.
int CVkbbPageSetupDlg::ReadSize(int editId) const
{
    const QLineEdit* edit = Edit(editId);
    const double shown = edit ? StrToDouble(edit->text()) : 0.0;
    // Rounded, not cut: "2.35" centimetres is 235 tenths, which a cut would make 234.
    return int(std::lround(shown * (m_bCentimetres ? 100.0 : 10.0)));
}

void CVkbbPageSetupDlg::ReadSizes()
{
    m_nPaperWidth = ReadSize(1005);
    m_nPaperLength = ReadSize(1007);
    // The order is that of the rectangle's fields, left, top, right, bottom, and not that of the
    // control ids.
    m_rectBound = {ReadSize(1010), ReadSize(1008), ReadSize(1011), ReadSize(1009)};
}

// Refreshes the size members as well as the flags, so callers can go on to UpdateResultTexts
// without another reading. The flags tell OnSpin whether one more step is allowed. With a width of
// 2100 and margins of 200 and 1900 the sum equals the paper: it fits when allowEqual is true and
// does not when it is false.
void CVkbbPageSetupDlg::UpdateFitFlags(bool allowEqual)
{
    ReadSizes();
    const auto fits = [allowEqual](int a, int b, int room) { return allowEqual ? a + b <= room : a + b < room; };
    m_bFitH = fits(m_rectBound.left, m_rectBound.right, m_nPaperWidth);
    m_bFitV = fits(m_rectBound.top, m_rectBound.bottom, m_nPaperLength);
}

// Works from the members, not the edits, so ReadSizes has to come first when a text has changed.
// The result is in centimetres whichever unit is chosen.
void CVkbbPageSetupDlg::UpdateResultTexts()
{
    double width = 0, length = 0;
    for (std::int32_t w : m_arColWidth)
        width += std::uint32_t(w);
    for (std::int32_t h : m_arRowHeight)
        length += std::uint32_t(h);
    // The scale is a percentage and 100 tenths make a centimetre, hence 0.0001 for the table.
    // Columns adding up to 1700 at 100 percent give 17.0, and margins of 200 and 200 add 4.0, so
    // the text shows 21.0. The margins are not scaled.
    m_pWidthText->setText(ResultText("表宽+左右边距=%.1f(厘米)", width * m_nScale * 0.0001
                                                                     + (m_rectBound.left + m_rectBound.right) * 0.01));
    m_pLengthText->setText(ResultText("表长+上下边距=%.1f(厘米)", length * m_nScale * 0.0001
                                                                      + (m_rectBound.top + m_rectBound.bottom) * 0.01));
}

void CVkbbPageSetupDlg::UpdatePreview()
{
    // update() only schedules the repaint. PaintPreview reads the edits when it runs, so it shows
    // the texts as they are by then.
    m_pPreview->update();
}

void CVkbbPageSetupDlg::OnUnit(int radioId)
{
    const bool centimetres = radioId == 1035;
    (centimetres ? m_pCm : m_pMm)->setChecked(true);
    // A second click on the same unit must stop here, or the texts would be multiplied again.
    if (centimetres == m_bCentimetres)
        return;
    const double factor = centimetres ? 0.1 : 10.0;
    // Converts the texts themselves, so 210.00 becomes 21.00. The flag has to follow before the
    // next ReadSize: with the old flag, 21.00 would be read as 210 tenths instead of 2100.
    for (int id : {1005, 1007, 1010, 1008, 1011, 1009})
        Edit(id)->setText(QString::asprintf("%.2f", StrToDouble(Edit(id)->text()) * factor));
    m_bCentimetres = centimetres;
}

void CVkbbPageSetupDlg::OnOrder(int radioId)
{
    const bool columnFirst = radioId == 1026;
    (columnFirst ? m_pColFirst : m_pRowFirst)->setChecked(true);
    // Nothing to store or redraw when the order is unchanged. Past this point the two order
    // members are set as opposites of each other.
    if (columnFirst == m_bColFirst)
        return;
    m_bColFirst = columnFirst;
    m_bRowFirst = !columnFirst;
    m_pOrder->update();
}

// Decides first whether the step is allowed, from the present text and the fit flags left by the
// previous step, and only then changes the text. The flags are computed again afterwards, ready
// for the next step.
bool CVkbbPageSetupDlg::OnSpin(int spinId, int delta)
{
    int editId = 0;
    for (const SpinEdit& pair : kSpins)
        if (pair.spin == spinId)
            editId = pair.edit;
    QLineEdit* edit = Edit(editId);
    if (!edit)
        return false;
    const bool up = delta < 0;
    const bool refuse = [&] {
        const bool fixedCount = editId >= 1017 && editId <= 1020;
        if (fixedCount) {
            const int value = StrToInt(edit->text());
            if (!up)
                return value < 1;
            switch (editId) {
            // Each count may grow only while rows or columns are left beside the count on the
            // opposite side. With 10 rows and 1 fixed at the bottom, the top count stops at 9.
            case 1017: return value >= m_nRows - StrToInt(Edit(1018)->text());
            case 1018: return value >= m_nRows - StrToInt(Edit(1017)->text());
            case 1019: return value >= m_nCols - StrToInt(Edit(1020)->text());
            default: return value >= m_nCols - StrToInt(Edit(1019)->text());
            }
        }
        const double value = StrToDouble(edit->text());
        const bool horizontal = editId == 1005 || editId == 1010 || editId == 1011;
        const bool fits = horizontal ? m_bFitH : m_bFitV;
        // Paper and margins are limited in opposite directions. Shrinking the paper or growing a
        // margin uses up room and is refused when the axis does not fit, while the reverse step
        // stays open so the user can get back to a fitting size.
        if (editId == 1005 || editId == 1007)
            return up ? value >= 9999 : (value <= 0 || !fits);
        return up ? (value >= 9999 || !fits) : value <= 0;
    }();
    if (refuse) {
        QApplication::beep();
        return false;
    }
    if (editId >= 1017 && editId <= 1020) {
        edit->setText(QString::asprintf("%d", StrToInt(edit->text()) + (up ? 1 : -1)));
        return true;
    }
    // The step is 0.1 of the unit shown: one tenth of a millimetre in millimetres, but ten in
    // centimetres.
    edit->setText(QString::asprintf("%.2f", StrToDouble(edit->text()) + (up ? 0.1 : -0.1)));
    // The strict comparison makes the flag false as soon as the margins use up the paper, so the
    // next step in that direction is refused.
    UpdateFitFlags(false);
    // The paper size is not part of either sum, so only a margin changes the result texts.
    if (editId != 1005 && editId != 1007)
        UpdateResultTexts();
    UpdatePreview();
    return true;
}

// Typed values may use up the paper exactly, as ValidateInput also allows. On a misfit the text
// stays as typed and only the beep tells the user; the result texts and preview are not refreshed
// from here.
void CVkbbPageSetupDlg::OnEditLeft(int editId)
{
    const bool horizontal = editId == 1005 || editId == 1010 || editId == 1011;
    UpdateFitFlags(true);
    if (!(horizontal ? m_bFitH : m_bFitV)) {
        QApplication::beep();
        return;
    }
    if (editId != 1005 && editId != 1007)
        UpdateResultTexts();
    UpdatePreview();
}

void CVkbbPageSetupDlg::OnScaleChosen()
{
    // Takes the part before the full-width percent sign and drops the padding, so " 95％" gives 95.
    m_nScale = StrToInt(m_pScale->currentText().section(QChar(0xFF05), 0, 0).trimmed());
    ReadSizes();
    UpdateResultTexts();
    UpdatePreview();
}

void CVkbbPageSetupDlg::ToggleCaretEntry()
{
    // Before either list has had the focus m_nLastList is 0, the list is null and nothing is
    // toggled.
    QListWidget* list = m_nLastList == 1032 ? m_pRowBreaks : m_nLastList == 1033 ? m_pColBreaks : nullptr;
    if (QListWidgetItem* item = list ? list->currentItem() : nullptr)
        item->setSelected(!item->isSelected());
}

bool CVkbbPageSetupDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && (watched == m_pPreview || watched == m_pOrder)) {
        QWidget& area = *static_cast<QWidget*>(watched);
        if (watched == m_pPreview)
            PaintPreview(area);
        else
            PaintOrderPicture(area);
        // The event counts as handled, so the widget's own paint handler does not run after the
        // drawing.
        return true;
    }
    if (event->type() == QEvent::FocusIn && (watched == m_pRowBreaks || watched == m_pColBreaks))
        m_nLastList = watched == m_pRowBreaks ? 1032 : 1033;
    if (event->type() == QEvent::KeyPress && (watched == m_pRowBreaks || watched == m_pColBreaks)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool arrow = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Left
                           || key->key() == Qt::Key_Right;
        if (arrow && (key->modifiers() & Qt::ControlModifier)) {
            ToggleCaretEntry();
            // Keeps the key from the list, which would otherwise act on the arrow itself after the
            // toggle.
            return true;
        }
    }
    // Leaves only the loop and goes on to the base filter, so the focus event is not swallowed
    // here. The fixed count edits are absent from the ids because they play no part in the paper
    // fit.
    if (event->type() == QEvent::FocusOut) {
        for (int id : {1005, 1007, 1010, 1008, 1011, 1009})
            if (watched == Edit(id)) {
                OnEditLeft(id);
                break;
            }
    }
    return CVkDlg::eventFilter(watched, event);
}

// Reads the edits again and then draws from back to front: background, shadow, paper, margin
// lines, table lines. Painting therefore also updates the size members.
void CVkbbPageSetupDlg::PaintPreview(QWidget& area)
{
    QPainter painter(&area);
    QRect rect = area.rect().adjusted(-2, -2, 2, 2);
    painter.fillRect(rect, QColor(192, 192, 192));
    rect = area.rect().adjusted(4, 4, -4, -4);
    ReadSizes();
    const double width = m_nPaperWidth * 0.7, length = m_nPaperLength * 0.7;
    // One side at zero or below still draws a page one pixel thick, as the max calls below prevent
    // a division by zero. Only when both are missing does the background stay empty.
    if ((width <= 0 && length <= 0) || rect.isEmpty())
        return;
    // The larger side fills the area; the paper keeps its proportions and is centred.
    const double scale = std::min(rect.width() / std::max(width, 1.0), rect.height() / std::max(length, 1.0));
    const int w = std::max(1, int(width * scale)), h = std::max(1, int(length * scale));
    const QRect page(rect.x() + (rect.width() - w) / 2, rect.y() + (rect.height() - h) / 2, w, h);
    // The shadow's offset of 3 stays inside the 4 pixels left free around the page.
    painter.fillRect(page.translated(3, 3), Qt::darkGray);
    painter.fillRect(page, Qt::white);
    painter.setPen(Qt::black);
    // drawRect covers one pixel more than the rectangle's size, so the frame is drawn one smaller
    // to stay on the white page.
    painter.drawRect(page.adjusted(0, 0, -1, -1));
    // Margins take the same 0.7 and scale as the paper and so keep their proportion to it: 200
    // tenths come to 10 pixels in the example above.
    const auto x = [&](double tenths) { return int(tenths * 0.7 * scale); };
    const QRect print = page.adjusted(x(m_rectBound.left), x(m_rectBound.top), -x(m_rectBound.right),
                                      -x(m_rectBound.bottom));
    // Margins that leave no room between them show as blank paper without lines.
    if (print.width() <= 0 || print.height() <= 0)
        return;
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(print.left(), page.top(), print.left(), page.bottom());
    painter.drawLine(print.right(), page.top(), print.right(), page.bottom());
    painter.drawLine(page.left(), print.top(), page.right(), print.top());
    painter.drawLine(page.left(), print.bottom(), page.right(), print.bottom());
    painter.setPen(Qt::black);
    for (int y = print.top() + 10; y < print.bottom(); y += 10)
        painter.drawLine(print.left(), y, print.right(), y);
}

void CVkbbPageSetupDlg::PaintOrderPicture(QWidget& area)
{
    // Pictures 409 (column first) and 410 (row first): six numbered pages and the path
    // between them.
    QPainter painter(&area);
    painter.fillRect(area.rect(), Qt::white);
    const int pageWidth = 20, pageHeight = 13;
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    for (int n = 0; n < 6; ++n) {
        // Page 4 has n = 3. Column first puts it at column 0, row 1, after three pages across; row
        // first puts it at column 1, row 1, after going down two pages at a time.
        const int column = m_bColFirst ? n % 3 : n / 2;
        const int row = m_bColFirst ? n / 3 : n % 2;
        const QRect page(4 + column * (pageWidth + 2), 4 + row * (pageHeight + 6), pageWidth, pageHeight);
        painter.setPen(Qt::black);
        painter.drawRect(page);
        painter.drawText(page, Qt::AlignCenter, QString::number(n + 1));
    }
}

// Returns false in every case so that a check can report, move the focus and fail in one
// statement. The focus moves after the message is closed.
bool CVkbbPageSetupDlg::Refuse(const QString& message, int controlId)
{
    VkMessageBox(message, MB_ICONWARNING, kProgramCaption);
    if (QWidget* control = GetDlgItem(controlId))
        control->setFocus();
    return false;
}

// Sizes and scale go straight into the members, even if a check then fails; fixed counts and
// breaks stay in locals until the end. The first failed check decides the message. The sums are
// tested after their single values, so a contradiction is reported only for values that are
// acceptable by themselves.
bool CVkbbPageSetupDlg::ValidateInput()
{
    ReadSizes();
    CVkbbRect fixed{StrToInt(Edit(1019)->text()), StrToInt(Edit(1017)->text()), StrToInt(Edit(1020)->text()),
                    StrToInt(Edit(1018)->text())};
    QList<std::int32_t> columns, rows;
    for (int i = 0; i < m_pColBreaks->count(); ++i)
        if (m_pColBreaks->item(i)->isSelected())
            columns << ColumnLettersToNumber(m_pColBreaks->item(i)->text());
    for (int i = 0; i < m_pRowBreaks->count(); ++i)
        if (m_pRowBreaks->item(i)->isSelected())
            rows << StrToInt(m_pRowBreaks->item(i)->text()) - 1;
    m_nScale = StrToInt(m_pScale->currentText().section(QChar(0xFF05), 0, 0).trimmed());
    // Compares by value, so the order of the list does not matter. Breaks 3 and 4 are refused, 3
    // and 5 are accepted.
    const auto adjacent = [](const QList<std::int32_t>& list) {
        for (std::int32_t a : list)
            if (list.contains(a + 1))
                return true;
        return false;
    };
    // The upper end is excluded. With 10 rows and 1 fixed at the bottom the range is 9 to 10,
    // which holds just row 9, and a fixed count of 0 gives an empty range that refuses nothing.
    const auto anyIn = [](const QList<std::int32_t>& list, int from, int to) {
        return std::any_of(list.begin(), list.end(), [&](std::int32_t v) { return v >= from && v < to; });
    };
    const CVkbbRect& m = m_rectBound;
    if (m_nPaperWidth <= 0)
        return Refuse(QStringLiteral("纸张宽度不合理！"), 1005);
    if (m_nPaperLength <= 0)
        return Refuse(QStringLiteral("纸张长度不合理！"), 1007);
    if (m.top < 0)
        return Refuse(QStringLiteral("页面上边距不合理！"), 1008);
    if (m.bottom < 0)
        return Refuse(QStringLiteral("页面下边距不合理！"), 1009);
    if (m.left < 0)
        return Refuse(QStringLiteral("页面左边距不合理！"), 1010);
    if (m.right < 0)
        return Refuse(QStringLiteral("页面右边距不合理！"), 1011);
    if (m_nPaperWidth < m.left + m.right)
        return Refuse(QStringLiteral("纸张宽、页面左边距、右边距三个数字互相矛盾！"), 1005);
    if (m_nPaperLength < m.top + m.bottom)
        return Refuse(QStringLiteral("纸张长、页面上边距、下边距三个数字互相矛盾！"), 1007);
    if (fixed.top < 0 || fixed.top > m_nRows)
        return Refuse(QStringLiteral("上边固定行数不合理！"), 1017);
    if (fixed.bottom < 0 || fixed.bottom > m_nRows)
        return Refuse(QStringLiteral("下边固定行数不合理！"), 1018);
    if (fixed.top + fixed.bottom > m_nRows)
        return Refuse(QStringLiteral("上边固定行数、下边固定行数、总行数三个数字互相矛盾！"), 1017);
    if (fixed.left < 0 || fixed.left > m_nCols)
        return Refuse(QStringLiteral("左边固定栏数不合理！"), 1019);
    if (fixed.right > m_nCols || fixed.right < 0)
        return Refuse(QStringLiteral("右边固定栏数不合理！"), 1020);
    if (fixed.left + fixed.right > m_nCols)
        return Refuse(QStringLiteral("左边固定栏数、右边固定栏数、总栏数三个数字互相矛盾！"), 1019);
    if (adjacent(rows))
        return Refuse(QStringLiteral("行分页线不能连续！"), 1032);
    if (adjacent(columns))
        return Refuse(QStringLiteral("栏分页线不能连续！"), 1033);
    if (anyIn(rows, 0, fixed.top))
        return Refuse(QStringLiteral("上边固定参照行不能选为行分页线！"), 1032);
    if (anyIn(rows, m_nRows - fixed.bottom, m_nRows))
        return Refuse(QStringLiteral("下边固定参照行不能选为行分页线！"), 1032);
    if (anyIn(columns, 0, fixed.left))
        return Refuse(QStringLiteral("左边固定参照栏不能选为栏分页线！"), 1033);
    if (anyIn(columns, m_nCols - fixed.right, m_nCols))
        return Refuse(QStringLiteral("右边固定参照栏不能选为栏分页线！"), 1033);
    // Reached only when every check has passed. Both members of each pair, orientation and order,
    // are written here so that they stay opposites.
    m_rectStatic = fixed;
    m_arColBreak = columns;
    m_arRowBreak = rows;
    m_bLandscape = m_pLandscape->isChecked();
    m_bPortrait = !m_bLandscape;
    m_bColFirst = m_pColFirst->isChecked();
    m_bRowFirst = !m_bColFirst;
    return true;
}
