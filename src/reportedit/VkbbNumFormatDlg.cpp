/*
 * Lets the user set a selection to text or to a range of decimals, or leave it as it is, and shows
 * the outcome on sample numbers. The two counts and the numeric and keep flags are the working
 * state: the widgets call SetKeep, SetNumeric and OnSpin, which change it and then refresh the
 * spins, the fields or the preview. The preview is a bare widget painted from eventFilter with the
 * text of PreviewLines. After the dialog closes, IsKept has to be asked before GetResult, whose
 * pair does not tell that nothing is to change.
 */
#include "reportedit/VkbbNumFormatDlg.h"

#include "data/NumberText.h"
#include "docview/VkPageSetupDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Seven decimals are one more than the largest maximum of 6, so even at that setting the preview
// has a digit past the limit to show.
const QString kSample = QStringLiteral("123.1234567");

} // namespace

CVkbbNumFormatDlg::CVkbbNumFormatDlg(int minimum, int maximum, bool uniform, QWidget* parent)
    : CVkDlg(833, parent), m_nMinimum(minimum), m_nMaximum(maximum), m_bUniform(uniform), m_bNumeric(minimum >= 0)
{
    setWindowTitle(QStringLiteral("Zelquin软件"));
    // The index is the number of decimals, so both counts have to stay within 0 to 6 for
    // ShowValues to find a text.
    for (int i = 0; i <= 6; ++i)
        m_decimals.append(QStringLiteral("%1 位小数").arg(i));
    // A negative minimum cannot index m_decimals, so a text format starts with both counts at 0,
    // ready for a switch to numeric.
    if (!m_bNumeric)
        m_nMinimum = m_nMaximum = 0;

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* keep = new QCheckBox(QStringLiteral("保持原状"), this);
    SetControlId(keep, 1025);
    // clicked comes from the user and not from setChecked, so the setChecked call inside SetKeep
    // does not lead back here.
    connect(keep, &QCheckBox::clicked, this, [this](bool on) { SetKeep(on); });
    top->addWidget(keep);
    auto* numeric = new QRadioButton(QStringLiteral("&N.数值型"), this);
    SetControlId(numeric, 1092);
    connect(numeric, &QRadioButton::clicked, this, [this] { SetNumeric(true); });
    auto* text = new QRadioButton(QStringLiteral("&C.文字型"), this);
    SetControlId(text, 1093);
    connect(text, &QRadioButton::clicked, this, [this] { SetNumeric(false); });
    top->addWidget(numeric);
    top->addWidget(text);
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    const auto decimals = [this, grid](int row, const QString& label, int editId, int spinId) {
        grid->addWidget(new QLabel(label, this), row, 0);
        auto* edit = new QLineEdit(this);
        SetControlId(edit, editId);
        edit->setReadOnly(true);
        edit->installEventFilter(this);
        grid->addWidget(edit, row, 1);
        auto* spin = new CVkSpinButton(this);
        SetControlId(spin, spinId);
        connect(spin, &CVkSpinButton::deltaPos, this, [this, spinId](int delta) { OnSpin(spinId, delta); });
        grid->addWidget(spin, row, 2);
    };
    decimals(0, QStringLiteral("至少保留"), 1045, 1049);
    decimals(1, QStringLiteral("最多保留"), 1050, 1051);
    layout->addLayout(grid);

    auto* previewBox = new QGroupBox(QStringLiteral("格式预览"), this);
    auto* previewLayout = new QVBoxLayout(previewBox);
    m_pPreview = new QWidget(previewBox);
    SetControlId(m_pPreview, 1026);
    m_pPreview->setMinimumSize(200, 100);
    m_pPreview->installEventFilter(this);
    previewLayout->addWidget(m_pPreview);
    layout->addWidget(previewBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1, QStringLiteral("确认")));
    buttons->addWidget(MakeButton(2, QStringLiteral("取消")));
    layout->addLayout(buttons);
}

bool CVkbbNumFormatDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    GetDlgItemAs<QRadioButton>(m_bNumeric ? 1092 : 1093)->setChecked(true);
    // For a mixed selection the fields stay blank and the keep box starts ticked; SetKeep(false)
    // fills them once the user unticks it.
    if (m_bUniform)
        ShowValues();
    m_bKeep = !m_bUniform;
    GetDlgItemAs<QCheckBox>(1025)->setChecked(m_bKeep);
    UpdateSpins();
    return true;
}

void CVkbbNumFormatDlg::ShowValues()
{
    GetDlgItemAs<QLineEdit>(1045)->setText(m_decimals[m_nMinimum]);
    GetDlgItemAs<QLineEdit>(1050)->setText(m_decimals[m_nMaximum]);
}

void CVkbbNumFormatDlg::UpdateSpins()
{
    const bool enable = m_bNumeric && !m_bKeep;
    for (int id : {1049, 1051})
        if (QWidget* spin = GetDlgItem(id))
            spin->setEnabled(enable);
    m_pPreview->update();
}

void CVkbbNumFormatDlg::SetKeep(bool keep)
{
    m_bKeep = keep;
    GetDlgItemAs<QCheckBox>(1025)->setChecked(keep);
    if (!keep)
        ShowValues();
    UpdateSpins();
}

void CVkbbNumFormatDlg::SetNumeric(bool numeric)
{
    m_bNumeric = numeric;
    GetDlgItemAs<QRadioButton>(numeric ? 1092 : 1093)->setChecked(true);
    UpdateSpins();
}

// Moves one count by 1 unless that would break 0 <= minimum <= maximum <= 6. With 2 and 2, minimum
// up and maximum down are refused, so the maximum has to go up before the minimum can. A disabled
// spin is refused without a beep.
bool CVkbbNumFormatDlg::OnSpin(int spinId, int delta)
{
    QWidget* spin = GetDlgItem(spinId);
    if (!spin || !spin->isEnabled())
        return false;
    const bool up = delta < 0;
    bool allowed = false;
    if (spinId == 1049)
        allowed = up ? !(m_nMinimum > 5 || m_nMinimum >= m_nMaximum) : m_nMinimum > 0;
    else
        allowed = up ? m_nMaximum <= 5 : m_nMinimum < m_nMaximum;
    if (!allowed) {
        QApplication::beep();
        return false;
    }
    (spinId == 1049 ? m_nMinimum : m_nMaximum) += up ? 1 : -1;
    ShowValues();
    m_pPreview->update();
    return true;
}

bool CVkbbNumFormatDlg::IsKept() const
{
    return m_bKeep;
}

CVkbbPair CVkbbNumFormatDlg::GetResult() const
{
    if (!m_bKeep && !m_bNumeric)
        return {-1, 0};
    return {m_nMinimum, m_nMaximum};
}

QStringList CVkbbNumFormatDlg::PreviewLines() const
{
    if (!m_bNumeric)
        return {QStringLiteral("Zelquin软件公司")};
    const int low = m_nMinimum, high = m_nMaximum;
    const auto shown = [low, high](double value) { return FormatNumber(value, 0, low, high).trimmed(); };
    QStringList lines{QStringLiteral("123 --> ") + shown(123)};
    // The cuts are the numbers of decimals at each limit and one past it, without repeats. With 2
    // and 4 they are 2, 3, 4 and 5; with 2 and 3 they are 2, 3 and 4, as 3 is both past the
    // minimum and the maximum itself.
    QList<int> cuts;
    if (low == 0 && high == 0)
        cuts = {1};
    else if (low == high)
        cuts = {low, low + 1};
    else if (low == 0)
        cuts = {high, high + 1};
    else if (high == low + 1)
        cuts = {low, high, high + 1};
    else
        cuts = {low, low + 1, high, high + 1};
    for (int k : cuts) {
        // The first 4 characters are "123.", so k = 2 gives "123.12".
        const QString cut = kSample.left(4 + k);
        lines.append(cut + QStringLiteral(" --> ") + shown(StrToDouble(cut)));
    }
    return lines;
}

bool CVkbbNumFormatDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && qobject_cast<QLineEdit*>(watched)) {
        // The decimals fields are set by their spins only.
        focusNextChild();
        return false;
    }
    if (event->type() == QEvent::Paint && watched == m_pPreview) {
        QPainter painter(m_pPreview);
        QRect area = m_pPreview->rect().adjusted(2, 2, -2, -2);
        painter.fillRect(area, palette().color(QPalette::Base));
        area.adjust(2, 1, -2, -1);
        // Five rows hold the longest preview: the line for 123 and at most four cuts.
        const int step = area.height() / 5;
        painter.setPen(palette().color(QPalette::Text));
        int y = area.top();
        for (const QString& line : PreviewLines()) {
            painter.drawText(QRect(area.left(), y, area.width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += step;
        }
        // Returning true keeps the event from the preview widget, so nothing is painted over the
        // lines.
        return true;
    }
    return CVkDlg::eventFilter(watched, event);
}
