/*
 * Asks where to start and how many rows and columns to insert or delete, and leaves the answer in
 * members for the caller; the report itself is not changed here. The caller sets the current sizes
 * and the current cell before the dialog opens, since OnInitDialog() fills the fields from them
 * and the limits are worked out from them. The spins step a field within its limits, but text can
 * also be typed freely, so ValidateInput() parses and checks the fields again. The controls are
 * found by number, and each spin's number is one above that of its edit.
 */
#include "reportedit/VkbbRowColDlg.h"

#include "data/CodeText.h"
#include "data/NumberText.h"
#include "docview/VkPageSetupDlg.h"
#include "reportedit/VkbbDoc.h"
#include "ui/VkEdit.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QVBoxLayout>

CVkbbRowColDlg::CVkbbRowColDlg(int mode, QWidget* parent) : CVkDlg(825, parent), m_nMode(mode)
{
    setWindowTitle(QStringLiteral("行、栏操作"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Builds one line of edit, spin and text. A label number of 0 gives a fixed unit text;
    // otherwise the label stays blank until OnInitDialog() words it for the mode.
    const auto line = [this, grid](int row, int editId, int spinId, int labelId, bool letters) {
        QLineEdit* edit = nullptr;
        if (letters) {
            auto* vkEdit = new CVkEdit(this);
            vkEdit->SetInputType(QStringLiteral("STRING CHAR"));
            edit = vkEdit;
        } else {
            edit = new QLineEdit(this);
        }
        SetControlId(edit, editId);
        auto* spin = new CVkSpinButton(this);
        SetControlId(spin, spinId);
        // The spin number is captured by value because the handler runs long after this helper has
        // returned.
        connect(spin, &CVkSpinButton::deltaPos, this, [this, spinId](int delta) { OnSpin(spinId, delta); });
        grid->addWidget(edit, row, 0);
        grid->addWidget(spin, row, 1);
        if (labelId) {
            auto* label = new QLabel(this);
            SetControlId(label, labelId);
            grid->addWidget(label, row, 2);
        } else {
            grid->addWidget(new QLabel(row == 1 ? QStringLiteral("行") : QStringLiteral("栏"), this), row, 2);
        }
    };
    line(0, 1025, 1026, 1047, false);
    line(1, 1029, 1030, 0, false);
    line(2, 1027, 1028, 1048, true);
    line(3, 1031, 1032, 0, false);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(2, QStringLiteral("&X.取消")));
    layout->addLayout(buttons);
}

QLineEdit* CVkbbRowColDlg::Edit(int id) const
{
    return GetDlgItemAs<QLineEdit>(id);
}

bool CVkbbRowColDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    const bool insert = m_nMode == 1;
    if (auto* label = GetDlgItemAs<QLabel>(1047))
        label->setText(insert ? QStringLiteral("行处开始增加") : QStringLiteral("行处开始删除"));
    if (auto* label = GetDlgItemAs<QLabel>(1048))
        label->setText(insert ? QStringLiteral("栏处开始增加") : QStringLiteral("栏处开始删除"));
    Edit(1025)->setText(QString::number(m_nCurrentRow + 1));
    Edit(1027)->setText(ColumnNumberToLetters(m_nCurrentColumn));
    // Both counts start at 0, so confirming the dialog unchanged asks for no rows and no columns.
    Edit(1029)->setText(QStringLiteral("0"));
    Edit(1031)->setText(QStringLiteral("0"));
    return true;
}

bool CVkbbRowColDlg::OnSpin(int spinId, int delta)
{
    // Relies on the numbering given in the constructor: spin 1026 belongs to edit 1025, and so on.
    const int editId = spinId - 1;
    QLineEdit* edit = Edit(editId);
    if (!edit)
        return false;
    const bool letters = editId == 1027;
    const int value = letters ? ColumnLettersToNumber(edit->text()) : StrToInt(edit->text());
    int low = 0, high = 0;
    switch (editId) {
    case 1025: low = 1, high = m_nRows; break;
    case 1027: low = 0, high = m_nColumns - 1; break;
    // The count spins stop at the room left under the editing maximum, in both modes; the tighter
    // limit for deleting is applied in ValidateInput().
    case 1029: low = 0, high = CVkbbDoc::kMaxEditRows - m_nRows; break;
    default: low = 0, high = CVkbbDoc::kMaxEditColumns - m_nColumns; break;
    }
    // A negative step counts up. At a limit the field keeps its text.
    const int next = value + (delta < 0 ? 1 : -1);
    if (next < low || next > high) {
        QApplication::beep();
        return false;
    }
    edit->setText(letters ? ColumnNumberToLetters(next) : QString::number(next));
    return true;
}

// Returns false in every case, so that ValidateInput() can show the message, move the focus and
// fail in a single statement.
bool CVkbbRowColDlg::Refuse(const QString& message, int focusId)
{
    VkMessageBox(message, MB_ICONWARNING, QStringLiteral("Zelquin软件"), this);
    if (QLineEdit* edit = Edit(focusId))
        edit->setFocus();
    return false;
}

// Writes the results before checking them, so after a refusal the members hold the rejected
// values.
bool CVkbbRowColDlg::ValidateInput()
{
    m_nStartRow = StrToInt(Edit(1025)->text()) - 1;
    m_nStartColumn = ColumnLettersToNumber(Edit(1027)->text().trimmed());
    m_nRowCount = StrToInt(Edit(1029)->text());
    m_nColumnCount = StrToInt(Edit(1031)->text());
    // A start equal to the row count is accepted: with 10 rows, "11" becomes index 10, the place
    // after the last row, where rows can be added but none deleted.
    if (m_nStartRow < 0 || m_nStartRow > m_nRows)
        return Refuse(QStringLiteral("开始行不合理！"), 1025);
    if (m_nStartColumn < 0 || m_nStartColumn > m_nColumns)
        return Refuse(QStringLiteral("开始栏不合理！"), 1027);
    if (m_nMode == 1) {
        if (m_nRowCount < 0 || m_nRowCount > CVkbbDoc::kMaxEditRows - m_nRows)
            return Refuse(QStringLiteral("企图增加的行数太多！"), 1029);
        if (m_nColumnCount < 0 || m_nColumnCount > CVkbbDoc::kMaxEditColumns - m_nColumns)
            return Refuse(QStringLiteral("企图增加的栏数太多！"), 1031);
    } else {
        // Deleting must stay inside the report: with 10 rows and start index 7, at most 3 can go.
        // This needs the start to be checked first.
        if (m_nRowCount < 0 || m_nRowCount > m_nRows - m_nStartRow)
            return Refuse(QStringLiteral("企图删除的行数太多！"), 1029);
        if (m_nColumnCount < 0 || m_nColumnCount > m_nColumns - m_nStartColumn)
            return Refuse(QStringLiteral("企图删除的栏数太多！"), 1031);
    }
    return true;
}
