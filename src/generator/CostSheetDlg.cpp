/*
 * Shows the months that have a computed cost sheet and lets the operator pick one or delete one.
 * OnInitDialog builds the list and fills it from the database, and a pick leaves through
 * ValidateInput, which puts the chosen month into m_nMonth. The row texts serve as data too: the
 * month is parsed back out of the first cell, and the voucher cells decide whether a month may
 * still be taken. A change to the cell layout in Refresh must therefore be carried into
 * GetRowMonth and ValidateInput.
 */
#include "generator/CostSheetDlg.h"

#include "admin/VkLogDb.h"
#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "generator/InvData.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "voucher/VoucherStore.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kCostSheet = 6;

// Leading blanks stay. A text of blanks alone comes out empty, which is how an unused voucher slot
// is recognised.
QString TrimTrailing(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

}  // namespace

bool CanDeleteCostSheet(int month, QString& explanation, bool refuseMiddle, JetDb& db)
{
    // Cleared before the first return, so a month without a sheet does not leave the caller with
    // an old text.
    explanation.clear();
    CSysCsTab sheet;
    if (CSysCsTab(&db).Read(kCostSheet, month, sheet) != 1)
        return true;
    // The first rule that applies gives the text, and the result is read from that text, so a new
    // refusal must set one. With sheets up to month 5, month 3 is refused as a middle month, while
    // month 5 passes.
    if (!sheet.CsNa.isEmpty())
        explanation = QStringLiteral("本月成本单已作会计处理！");
    else if (sheet.CsVal != CurrentOperatorNo())
        explanation = QStringLiteral("操作员不一致！");
    else if (refuseMiddle && month < GetLastCostMonth(db))
        explanation = QStringLiteral("不能删除中间月份的成本单！");
    return explanation.isEmpty();
}

// ---------------------------------------------------------------- CCostSheetList

CCostSheetList::CCostSheetList(JetDb& database, int iconId, CCostSheetDlg* dialog, QWidget* parent)
    : CVkListCtrl(parent), m_database(database), m_nIconId(iconId), m_pDialog(dialog)
{
}

QString CCostSheetList::GetDatabasePath()
{
    return QFileInfo(m_database.GetName()).fileName();
}

void CCostSheetList::BuildColumns()
{
    InsertColumns({QStringLiteral("月份"), QStringLiteral("操作员"), QStringLiteral("销售成本凭证"),
                   QStringLiteral("内部调拨凭证"), QStringLiteral("领用存货成本凭证"), QStringLiteral("移库存货成本凭证")},
                  {80, 100, 150, 150, 150, 150});
}

void CCostSheetList::Refresh(int month)
{
    DeleteAllItems();
    CSysCsTabArray sheets;
    CSysCsTab(&m_database).ReadAll(kCostSheet, sheets);
    int select = sheets.isEmpty() ? -1 : 0;
    for (const CSysCsTab& sheet : sheets) {
        // The width of -3 pads on the right: month 3 becomes "3  月" and month 12 becomes "12 月".
        // GetRowMonth depends on the number standing first.
        QStringList texts{QStringLiteral("%1月").arg(sheet.CsN, -3), sheet.CsVal};
        // Four slots of seven characters; a text of another length is shown whole in each.
        const bool slotted = sheet.CsNa.size() % 7 == 0;
        // Slot 1 is characters 7 to 13. mid() past the end gives empty text, so an empty CsNa,
        // whose size also divides by 7, yields four empty cells.
        for (int slot = 0; slot < 4; ++slot)
            texts << (slotted ? TrimTrailing(sheet.CsNa.mid(slot * 7, 7)) : sheet.CsNa);
        // The count before AddRow is the index the new row is going to have.
        if (sheet.CsN == month)
            select = GetItemCount();
        AddRow(texts, 0);
    }
    if (select >= 0)
        SelectOnly(select);
}

int CCostSheetList::GetRowMonth(int row) const
{
    // Two characters hold the longest month: "12" gives 12, and "3 " gives 3.
    return ScanDecimalInt(GetItemText(row, 0).left(2));
}

void CCostSheetList::OnPrepareContextMenu(QMenu* popup)
{
    RemoveMenuCommands(popup, {VkCmd::Copy, VkCmd::New, VkCmd::Modify});
}

bool CCostSheetList::IsCommandAllowed(int command)
{
    if (command != VkCmd::Delete)
        return true;
    const QList<int> selected = GetSelectedItems();
    QString explanation;
    // The explanation is dropped here, since a refusal just disables the command.
    return selected.size() == 1 && CanDeleteCostSheet(GetRowMonth(selected.first()), explanation, true, m_database);
}

void CCostSheetList::OnOpen()
{
    m_pDialog->SendCommand(IDOK);
}

void CCostSheetList::OnDelete()
{
    if (!IsCommandEnabled(VkCmd::Delete))
        return;
    // The sheet is the inventory program's computed month: it goes only when confirmed.
    if (VkMessageBox(QStringLiteral("真的要删除吗？"), MB_YESNO | MB_ICONQUESTION, QString(), this) != IDYES)
        return;
    // The month is read before Refresh empties the list. After the deletion Refresh finds no row
    // for it and selects the first one.
    const int month = GetRowMonth(GetSelectedItems().first());
    CSysCsTab(&m_database).Delete(kCostSheet, month);
    Refresh(month);
    CVkLogDb(7, 14, QStringLiteral("删除 %1 月份成本计算单。").arg(month));
}

// ---------------------------------------------------------------- CCostSheetDlg

CCostSheetDlg::CCostSheetDlg(int month, const QString& title, int iconId, JetDb& database, QWidget* parent)
    : CVkDlg(932, parent), m_nMonth(month)
{
    setWindowTitle(title);
    m_bEnterMovesFocus = false;
    m_pList = new CCostSheetList(database, iconId, this, this);
    SetControlId(m_pList, 1012);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = MakeButton(IDOK, QStringLiteral("打开(&S)"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("关闭(&X)")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);
    resize(640, 360);
}

bool CCostSheetDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_pList->SetSingleSelection(true);
    m_pList->SetViewMode(LVS_ICON);
    m_pList->AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_pList->Initialize();
    // Columns must exist before Refresh adds rows.
    m_pList->BuildColumns();
    m_pList->Refresh(m_nMonth);
    return true;
}

bool CCostSheetDlg::ValidateInput()
{
    const QList<int> selected = m_pList->GetSelectedItems();
    if (selected.size() != 1) {
        VkMessageBox(QStringLiteral("请选择一个月份的成本计算表！"), MB_ICONEXCLAMATION, QString(), this);
        return false;
    }
    // Cells 0 and 1 are month and operator, so kind 1 is checked in cell 2 and kind 4 in cell 5.
    // Kind 0 skips the check. m_nMonth changes only after all checks pass.
    const int row = selected.first();
    // A kind's voucher can be made from a month only once.
    if (m_nCostKind >= 1 && m_nCostKind <= 4 && !TrimTrailing(m_pList->GetItemText(row, m_nCostKind + 1)).isEmpty()) {
        VkMessageBox(QStringLiteral("%1月份的此类凭证已生成！").arg(m_pList->GetRowMonth(row)), MB_ICONERROR, QString(), this);
        return false;
    }
    m_nMonth = m_pList->GetRowMonth(row);
    return true;
}
