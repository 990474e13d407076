/*
 * Lists settlement sheets in a dialog and lets the operator filter, open, pick or delete them. The
 * dialog copies the filter texts into the list's public members, Refresh turns those members into
 * one SQL condition and refills the rows, and StoreFilters copies them back out. Columns must
 * exist before the first Refresh, and rows before a number can be selected, which is the order
 * OnInitDialog keeps. Deletion reads each sheet again from the database, so the decision rests on
 * stored data and not on the row texts.
 */
#include "generator/MoneySheetDirDlg.h"

#include "admin/VkLogDb.h"
#include "generator/InvDlgHelpers.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "voucher/VoucherStore.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>

// ---------------------------------------------------------------- CMoneySheetDirList

CMoneySheetDirList::CMoneySheetDirList(JetDb& database, const VkDocEntry& entry, int type, CVkDlg* dialog,
                                       QWidget* parent)
    : CInvDirList(database, entry, type, dialog, parent)
{
}

void CMoneySheetDirList::BuildColumns()
{
    // Zero-based index of the last caption below; it has to follow when columns are added or
    // moved, and so does the order of the texts in Refresh.
    m_nVoucherColumn = 5;
    InsertColumns({QStringLiteral("流水号"), QStringLiteral("结算日"), QStringLiteral("结算客户"),
                   QStringLiteral("操作员"), QStringLiteral("会计"), QStringLiteral("会计凭证")},
                  {100, 120, 90, 70, 70, 100});
}

void CMoneySheetDirList::Refresh()
{
    QString condition;
    AddFilter(condition, QStringLiteral("JTT"), m_strMonth);
    AddFilter(condition, QStringLiteral("Op2"), m_strOperator);
    if (!m_strPartner.isEmpty())
        condition += PartnerCondition(m_strPartner);
    if (m_bWithVoucher)
        condition += QStringLiteral(" And CER<>''");
    // Were both switches on, the two tests would contradict each other and no sheet would be
    // listed.
    if (m_bWithoutVoucher)
        condition += QStringLiteral(" And CER=''");
    condition += m_strExtra;
    m_strCondition = condition;

    CMoneySheetDirRecArray sheets;
    MoneySheetDirReadList(m_nType, condition, sheets, m_database);
    DeleteAllItems();
    // Column 0 holds the sheet number that the commands read back. The voucher cell joins period
    // and number, so TT 05 and Cer 12 show as 05_12, and it stays empty while TT is empty.
    for (const CMoneySheetDirRec& sheet : sheets)
        AddRow({sheet.JNo, sheet.JT, sheet.FNo, sheet.Op2, sheet.Op3,
                sheet.TT.isEmpty() ? QString() : sheet.TT + u'_' + sheet.Cer},
               0);
}

void CMoneySheetDirList::OnPrepareContextMenu(QMenu* popup)
{
    // Cut is the anchor for the three inserted items, so the removal that takes it away has to
    // come last.
    QAction* cut = FindMenuAction(popup, VkCmd::Cut);
    InsertMenuItem(popup, cut, QStringLiteral("显示已作会计凭证的单据"), InvDirCmd::WithVoucher, true);
    InsertMenuItem(popup, cut, QStringLiteral("显示未作会计凭证的单据"), InvDirCmd::WithoutVoucher, true);
    InsertMenuItem(popup, cut, QStringLiteral("显示与选项有相同会计证号的单据"), InvDirCmd::SameVoucher, false);
    RemoveMenuCommands(popup, {VkCmd::Cut, VkCmd::Copy, VkCmd::Paste, VkCmd::New, VkCmd::Modify});
}

bool CMoneySheetDirList::IsCommandAllowed(int command)
{
    Tick(InvDirCmd::WithVoucher, m_bWithVoucher);
    Tick(InvDirCmd::WithoutVoucher, m_bWithoutVoucher);
    const QList<int> selected = GetSelectedItems();
    const int n = int(selected.size());
    switch (command) {
    case VkCmd::Open:
        return m_bPicking || n == 1;
    case VkCmd::Delete:
    case InvDirCmd::SameVoucher: {
        if ((command == VkCmd::Delete && m_bPicking) || n == 0)
            return false;
        // Several rows pass without a database read; OnDelete tests each sheet itself.
        if (n > 1)
            return true;
        const QString number = GetItemText(selected.first(), 0);
        if (command == VkCmd::Delete)
            return CanDelete(number);
        CMoneySheetDirRec sheet;
        return MoneySheetDirRead(m_nType, number, sheet, m_database) && !sheet.Op3.isEmpty();
    }
    default:
        return true;
    }
}

bool CMoneySheetDirList::CanDelete(const QString& number)
{
    CMoneySheetDirRec sheet;
    // The tests run from left to right, so the fields of sheet are compared only after the read
    // has succeeded.
    return m_nType < 7 && MoneySheetDirRead(m_nType, number, sheet, m_database) && sheet.Op2 == CurrentOperatorNo()
        && sheet.TT.isEmpty();
}

QString CMoneySheetDirList::SameVoucherCondition(const QString& number)
{
    CMoneySheetDirRec sheet;
    // A sheet that can't be read gives an empty condition, which adds no restriction.
    if (!MoneySheetDirRead(m_nType, number, sheet, m_database))
        return QString();
    return QStringLiteral(" And TT=%1 And CER=%2").arg(JetQuote(sheet.TT), JetQuote(sheet.Cer));
}

void CMoneySheetDirList::OnDelete()
{
    if (!AskDelete(QStringLiteral("真的要删除此结算吗？")))
        return;
    const SelectionRun run = RunOverSelection(QStringLiteral("下列单据不能删除：\n"), [&](const QString& number) {
        if (!CanDelete(number))
            return false;
        MoneySheetDeleteSheet(m_nType, number, m_database);
        return true;
    });
    // A partly refused run still goes on to the refresh and the log entry below, as long as one
    // sheet was deleted.
    if (run.done < run.selected && !run.stopped)
        VkMessageBox(run.refused, MB_OK | MB_ICONWARNING, QString(), this);
    if (run.done == 0)
        return;
    Refresh();
    CVkLogDb(8, 4 + m_nType, run.note);
}

// ---------------------------------------------------------------- CMoneySheetDirDlg

CMoneySheetDirDlg::CMoneySheetDirDlg(int type, QStringList& filters, const VkDocEntry& entry, JetDb& database,
                                     QWidget* parent)
    : CInvDirDlg(935, type, filters, 5, database, parent)
{
    setWindowTitle(entry.strTitle);
    m_pList = new CMoneySheetDirList(database, entry, type, this, this);
    SetControlId(m_pList, 1004);
    TakeFilters(m_pList, 3);
    m_pList->m_strOperator = m_filters[2];
    // One text carries both switches: 1 or 2 turns on one of them and any other value leaves both
    // off, so they can't both start on.
    m_pList->m_bWithVoucher = m_filters[4] == u"1";
    m_pList->m_bWithoutVoucher = m_filters[4] == u"2";

    MakeFilterControls(1051);
    m_pOperator = new QComboBox(this);
    SetControlId(m_pOperator, 1010);
    LayOut({{QStringLiteral("&D操作"), m_pOperator}}, new QLabel(QStringLiteral("&F客户"), this),
           QStringLiteral("打开(&S)"), QStringLiteral("关闭(&X)"));

    connect(m_pOperator, &QComboBox::activated, this,
            static_cast<void (CMoneySheetDirDlg::*)()>(&CMoneySheetDirDlg::OnCloseUpOperator));
}

bool CMoneySheetDirDlg::OnInitDialog()
{
    CInvDirDlg::OnInitDialog();
    m_pList->AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_pList->SetViewMode(LVS_REPORT);
    m_pList->Initialize();
    m_pList->BuildColumns();
    m_pList->Refresh();
    m_pList->SelectNumber(m_filters[0]);
    FillOperatorCombo(m_pOperator, m_pList->m_strOperator, m_database);
    InitFilterControls();
    return true;
}

void CMoneySheetDirDlg::OnCloseUpOperator()
{
    CInvDirDlg::OnCloseUpOperator(m_pOperator, m_pList->m_strOperator);
}

bool CMoneySheetDirDlg::ReadCurrent(const QString& number)
{
    // The record lands in the list's m_current, where it stays available after the call.
    return MoneySheetDirRead(m_nType, number, m_pList->m_current, m_database) != 0;
}

void CMoneySheetDirDlg::StoreFilters()
{
    // The positions are those the constructor reads. Position 0, the current number, is not
    // written here.
    m_filters[1] = m_pList->m_strMonth;
    m_filters[2] = m_pList->m_strOperator;
    m_filters[3] = m_pList->m_strPartner;
    m_filters[4] = SwitchPairText(m_pList->m_bWithVoucher, m_pList->m_bWithoutVoucher);
}
