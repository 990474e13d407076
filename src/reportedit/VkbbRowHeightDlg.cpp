/*
 * Sets one height for a range of rows and one width for a range of columns, each of which can
 * instead be left as it is through its keep radio. The caller supplies the range, sizes and counts
 * in members; OnInitDialog() shows them and ValidateInput() writes the answers back. SetKeep() is
 * the switch between the two states of a half: it enables and fills the fields or disables and
 * clears them. Ranges are 0-based and include their last item, while rows are shown from 1 and
 * columns as letters. Sizes are whole tenths of a millimetre inside and millimetres with one
 * decimal on screen.
 */
#include "reportedit/VkbbRowHeightDlg.h"

#include "data/CodeText.h"
#include "data/NumberText.h"
#include "docview/VkPageSetupDlg.h"
#include "ui/VkEdit.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <numeric>

namespace {

constexpr int kMaxSize = 2000;  // 200 mm in 0.1 mm

// Start, end and size, in that order; SetKeep() goes through these lists side by side with its
// table of spins.
const int kRowEdits[3] = {1004, 1007, 1009};
const int kColumnEdits[3] = {1024, 1027, 1032};

QString Millimetres(int tenths)
{
    return QString::asprintf("%.1f", tenths * 0.1);
}

// A size field in 0.1 mm, -1 when it holds no number. A hair is added so that "8.2" is 82.
int Tenths(const QString& text)
{
    // Blank or unreadable text and negative numbers share the result -1, which the range checks
    // refuse.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !IsValidNumber(trimmed, 0, 0))
        return -1;
    // The value is in millimetres, and digits after the first decimal are cut off, not rounded:
    // "8.27" gives 82. A huge number is caught before the conversion to int, where it would
    // overflow.
    const double value = StrToDouble(trimmed);
    if (value < 0)
        return -1;
    // Anything beyond the limit is simply too large.
    return value > kMaxSize ? kMaxSize + 1 : int(std::trunc(value * 10 + 1e-7));
}

} // namespace

CVkbbRowHeightDlg::CVkbbRowHeightDlg(QWidget* parent) : CVkDlg(829, parent)
{
    setWindowTitle(QStringLiteral("行高列宽设置"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Builds one labelled edit with its spin, for the row half at column 0 and the column half at
    // column 3.
    const auto field = [this, grid](int row, int column, const QString& label, int editId, int spinId,
                                    bool letters) {
        grid->addWidget(new QLabel(label, this), row, column);
        QLineEdit* edit = nullptr;
        if (letters) {
            auto* vkEdit = new CVkEdit(this);
            vkEdit->SetInputType(QStringLiteral("STRING CHAR"));
            edit = vkEdit;
        } else {
            edit = new QLineEdit(this);
        }
        SetControlId(edit, editId);
        // Lets eventFilter() notice when the field loses the focus.
        edit->installEventFilter(this);
        grid->addWidget(edit, row, column + 1);
        auto* spin = new CVkSpinButton(this);
        SetControlId(spin, spinId);
        connect(spin, &CVkSpinButton::deltaPos, this, [this, spinId](int delta) { OnSpin(spinId, delta); });
        grid->addWidget(spin, row, column + 2);
    };
    field(0, 0, QStringLiteral("开始行"), 1004, 1006, false);
    field(1, 0, QStringLiteral("终止行"), 1007, 1008, false);
    field(2, 0, QStringLiteral("行高"), 1009, 1010, false);
    field(0, 3, QStringLiteral("开始栏"), 1024, 1026, true);
    field(1, 3, QStringLiteral("终止栏"), 1027, 1029, true);
    field(2, 3, QStringLiteral("栏宽"), 1032, 1031, false);
    const auto keep = [this, grid](int column, int id, const QString& text) {
        auto* radio = new QRadioButton(text, this);
        // The two radios share a parent and would otherwise exclude each other, and a checked one
        // could not be clicked off. Here they are independent switches.
        radio->setAutoExclusive(false);
        SetControlId(radio, id);
        connect(radio, &QRadioButton::clicked, this, [this, id](bool on) { SetKeep(id, on); });
        grid->addWidget(radio, 3, column, 1, 3);
    };
    keep(0, 1015, QStringLiteral("行高保持原状"));
    keep(3, 1016, QStringLiteral("栏宽保持原状"));
    const auto total = [this, grid](int row, int column, const QString& label, int id) {
        grid->addWidget(new QLabel(label, this), row, column);
        auto* value = new QLabel(this);
        SetControlId(value, id);
        grid->addWidget(value, row, column + 1);
    };
    total(4, 0, QStringLiteral("总 行 数:"), 1012);
    total(4, 3, QStringLiteral("总 栏 数:"), 1013);
    total(5, 0, QStringLiteral("行高合计:"), 1037);
    total(5, 3, QStringLiteral("栏宽合计:"), 1047);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(2, QStringLiteral("&X.取消")));
    layout->addLayout(buttons);
}

QLineEdit* CVkbbRowHeightDlg::Edit(int id) const
{
    return GetDlgItemAs<QLineEdit>(id);
}

// Shows the inclusive 0-based range counted from 1: rows 2 to 4 inside read 3 and 5.
void CVkbbRowHeightDlg::FillRows()
{
    Edit(1004)->setText(QString::number(m_range.top + 1));
    Edit(1007)->setText(QString::number(m_range.bottom + 1));
    Edit(1009)->setText(Millimetres(m_nHeight));
}

void CVkbbRowHeightDlg::FillColumns()
{
    Edit(1024)->setText(ColumnNumberToLetters(m_range.left));
    Edit(1027)->setText(ColumnNumberToLetters(m_range.right));
    Edit(1032)->setText(Millimetres(m_nWidth));
}

// Shows the totals first and then puts both halves into their starting state through SetKeep(),
// which fills the fields of a half that is to be set.
bool CVkbbRowHeightDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    GetDlgItemAs<QLabel>(1012)->setText(QStringLiteral("%1 行").arg(m_nRows));
    GetDlgItemAs<QLabel>(1013)->setText(QStringLiteral("%1 栏").arg(m_nColumns));
    // Tenths of a millimetre times 0.01 are centimetres: heights of 82 and 118 add up to 200 and
    // show as 2.0. The sum is made in floating point, so it cannot overflow an int.
    const auto centimetres = [](const QList<std::int32_t>& sizes) {
        return QString::asprintf("%.1f厘米", std::accumulate(sizes.cbegin(), sizes.cend(), 0.0) * 0.01);
    };
    GetDlgItemAs<QLabel>(1037)->setText(centimetres(m_rowHeights));
    GetDlgItemAs<QLabel>(1047)->setText(centimetres(m_colWidths));
    SetKeep(1015, !m_bSetHeight);
    SetKeep(1016, !m_bSetWidth);
    // A size left alone shows a usual value for when its keep radio is turned off.
    if (!m_bSetWidth && m_bSetHeight)
        Edit(1032)->setText(QStringLiteral("20.0"));
    if (!m_bSetHeight && m_bSetWidth)
        Edit(1009)->setText(QStringLiteral("8.0"));
    return true;
}

// Also called from the radio's clicked signal. The setChecked() below does not emit that signal,
// so there is no recursion.
void CVkbbRowHeightDlg::SetKeep(int radioId, bool keep)
{
    // Radio 1015 stands for the rows; any other number is taken as the columns.
    const bool rows = radioId == 1015;
    (rows ? m_bKeepRows : m_bKeepColumns) = keep;
    if (auto* radio = GetDlgItemAs<QRadioButton>(radioId))
        radio->setChecked(keep);
    const int* edits = rows ? kRowEdits : kColumnEdits;
    const int spins[2][3] = {{1006, 1008, 1010}, {1026, 1029, 1031}};
    for (int i = 0; i < 3; ++i) {
        Edit(edits[i])->setEnabled(!keep);
        if (QWidget* spin = GetDlgItem(spins[rows ? 0 : 1][i]))
            spin->setEnabled(!keep);
        // A kept half shows blank fields, so what was typed there is lost.
        if (keep)
            Edit(edits[i])->clear();
    }
    // Refilled from the members, which typing does not change until ValidateInput() runs.
    if (!keep)
        rows ? FillRows() : FillColumns();
}

// Judges one field by itself; that the start does not lie after the end is checked in
// ValidateInput().
bool CVkbbRowHeightDlg::IsFieldInRange(int editId) const
{
    const QString text = Edit(editId)->text();
    switch (editId) {
    case 1004:
    case 1007: {
        const int row = StrToInt(text);
        return row >= 1 && row <= m_nRows;
    }
    case 1024:
    case 1027: {
        const int column = ColumnLettersToNumber(text.trimmed());
        return column >= 0 && column < m_nColumns;
    }
    // Both size fields end up here. Unreadable text is -1 and therefore out of range, while 0 is
    // accepted.
    default: {
        const int size = Tenths(text);
        return size >= 0 && size <= kMaxSize;
    }
    }
}

// Beeps when a field is left with a bad value but does not hold the focus there; the event goes on
// to the base class. It depends on the edit's object name being its control number. Disabled
// fields are passed over, as they are blank on purpose.
bool CVkbbRowHeightDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && edit->isEnabled())
            if (!IsFieldInRange(edit->objectName().toInt()))
                QApplication::beep();
    return CVkDlg::eventFilter(watched, event);
}

bool CVkbbRowHeightDlg::OnSpin(int spinId, int delta)
{
    int editId = 0;
    // Written out as a table because the numbers follow no fixed distance: spin 1006 steps edit
    // 1004, while spin 1031 steps edit 1032.
    switch (spinId) {
    case 1006: editId = 1004; break;
    case 1008: editId = 1007; break;
    case 1010: editId = 1009; break;
    case 1026: editId = 1024; break;
    case 1029: editId = 1027; break;
    case 1031: editId = 1032; break;
    default: return false;
    }
    QLineEdit* edit = Edit(editId);
    if (!edit || !edit->isEnabled())
        return false;
    // A negative step counts up, as in the row and column dialog.
    const int step = delta < 0 ? 1 : -1;
    int next = 0;
    bool allowed = false;
    if (editId == 1004 || editId == 1007) {
        next = StrToInt(edit->text()) + step;
        allowed = next >= 1 && next <= m_nRows;
        if (allowed)
            edit->setText(QString::number(next));
    } else if (editId == 1024 || editId == 1027) {
        next = ColumnLettersToNumber(edit->text().trimmed()) + step;
        allowed = next >= 0 && next < m_nColumns;
        if (allowed)
            edit->setText(ColumnNumberToLetters(next));
    } else {
        // One step is 0.1 mm, so "8.2" goes up to 83 and shows as 8.3. A field without a number
        // counts as -1, so a step up starts it at 0.0 and a step down is refused.
        next = Tenths(edit->text()) + step;
        allowed = next >= 0 && next <= kMaxSize;
        if (allowed)
            edit->setText(Millimetres(next));
    }
    // At a limit the text stays as it was and the beep is the sole answer.
    if (!allowed)
        QApplication::beep();
    return allowed;
}

bool CVkbbRowHeightDlg::Refuse(const QString& message, int focusId)
{
    VkMessageBox(message, MB_OK, QString(), this);
    if (QLineEdit* edit = Edit(focusId))
        edit->setFocus();
    return false;
}

// Checks just the halves that are to be set and stops at the first fault, with the focus moved to
// a field of that group.
bool CVkbbRowHeightDlg::ValidateInput()
{
    m_bSetHeight = !m_bKeepRows;
    m_bSetWidth = !m_bKeepColumns;
    // With both halves kept there is nothing to check, and the range and sizes in the members stay
    // as the caller set them.
    if (!m_bSetHeight && !m_bSetWidth)
        return true;
    // Both halves are parsed even if one is kept, and a kept one is not checked. Its range and
    // size mean something only when its m_bSetHeight or m_bSetWidth is true.
    m_range.top = StrToInt(Edit(1004)->text()) - 1;
    m_range.bottom = StrToInt(Edit(1007)->text()) - 1;
    m_range.left = ColumnLettersToNumber(Edit(1024)->text().trimmed());
    m_range.right = ColumnLettersToNumber(Edit(1027)->text().trimmed());
    m_nHeight = Tenths(Edit(1009)->text());
    m_nWidth = Tenths(Edit(1032)->text());
    // The end is inclusive, so with 10 rows the largest valid index is 9; start and end may be the
    // same row.
    const auto rowsBad = [this] {
        return m_range.top > m_range.bottom || m_range.top < 0 || m_range.bottom >= m_nRows;
    };
    const auto columnsBad = [this] {
        return m_range.left > m_range.right || m_range.left < 0 || m_range.right >= m_nColumns;
    };
    const auto sizeBad = [](int size) { return size < 0 || size > kMaxSize; };
    if (m_bSetHeight && rowsBad())
        return Refuse(QStringLiteral("开始行或终止行不合理！"), 1004);
    if (m_bSetHeight && m_bSetWidth) {
        if (columnsBad())
            return Refuse(QStringLiteral("开始栏或终止栏不合理！"), 1024);
        // One message serves both sizes here, and the focus goes to the height even when the width
        // is at fault.
        if (sizeBad(m_nWidth) || sizeBad(m_nHeight))
            return Refuse(QStringLiteral("行高或栏宽不合理！"), 1009);
        return true;
    }
    if (m_bSetWidth) {
        if (columnsBad())
            return Refuse(QStringLiteral("开始栏或终止栏不合理！"), 1024);
        if (sizeBad(m_nWidth))
            return Refuse(QStringLiteral("栏宽不合理！"), 1032);
        return true;
    }
    if (sizeBad(m_nHeight))
        return Refuse(QStringLiteral("行高不合理！"), 1009);
    return true;
}
