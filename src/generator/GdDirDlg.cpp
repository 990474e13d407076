/*
 * Lists the store documents of one type under a set of filters, and deletes them or confirms and
 * cancels their receipt. The dialog copies its filter texts into members of the list, Refresh
 * turns these into one query condition, and StoreFilters writes them back to the same positions.
 * Changes to several documents run through RunOverSelection, where each document is checked on its
 * own before it is touched, and the list is then read again. The type modulo 6 gives the kind,
 * which decides the columns and the partner filter.
 */
#include "generator/GdDirDlg.h"

#include "admin/VkLogDb.h"
#include "data/NumberText.h"
#include "generator/InvDlgHelpers.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "voucher/VoucherStore.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The voucher reference a document shows: the second voucher for sales, the first otherwise.
QString VoucherText(const CGdDirRec& rec)
{
    // An empty STT or TT counts as no voucher and gives an empty cell instead of a lone
    // underscore.
    if (rec.Yw == u"1")
        return rec.STT.isEmpty() ? QString() : rec.STT + u'_' + rec.SCer;
    return rec.TT.isEmpty() ? QString() : rec.TT + u'_' + rec.Cer;
}

}  // namespace

// ---------------------------------------------------------------- CGdDirList

CGdDirList::CGdDirList(JetDb& database, const VkDocEntry& entry, int type, CVkDlg* dialog, QWidget* parent)
    : CInvDirList(database, entry, type, dialog, parent)
{
}

void CGdDirList::BuildColumns()
{
    // Type 7 has the columns of kind 1, for example. Refresh adds its cells under the same
    // conditions and in the same order, so both methods must be changed together.
    const int kind = m_nType % 6;
    QStringList names{QStringLiteral("流水号"), QStringLiteral("开单日")};
    QList<int> widths{70, 140};
    if (kind <= 3) {
        names << (kind == 0 ? QStringLiteral("发货户") : QStringLiteral("收货户"));
        widths << 80;
    }
    names << QStringLiteral("开单人") << QStringLiteral("仓管人");
    widths << 60 << 60;
    if (HasVoucherSwitches()) {
        // Taken before the caption is added, so it is the index of the voucher column: 5 when the
        // partner column is shown, otherwise 4.
        m_nVoucherColumn = int(names.size());
        names << QStringLiteral("会计处理");
        widths << 120;
    }
    QStringList notes;
    // The note captions are asked for by the full type, not by the kind.
    GdDirGetNoteCaptions(QString::number(m_nType), notes, m_database);
    for (const QString& note : notes) {
        names << note;
        widths << 80;
    }
    InsertColumns(names, widths);
}

void CGdDirList::Refresh()
{
    QString condition;
    AddFilter(condition, QStringLiteral("PTT"), m_strMonth);
    AddFilter(condition, QStringLiteral("Op0"), m_strIssuer);
    AddFilter(condition, QStringLiteral("Op1"), m_strKeeper);
    // Kinds 4 and 5 have no partner column, so a partner filter is ignored for them.
    if (!m_strPartner.isEmpty() && m_nType % 6 <= 3)
        condition += PartnerCondition(m_strPartner);
    // A document counts as received once Op1, the keeper, is filled in.
    if (m_bReceived)
        condition += QStringLiteral(" And Op1<>''");
    // Purchase documents are filtered too: the switch would otherwise promise what it does not do.
    if (m_bNotReceived)
        condition += QStringLiteral(" And Op1=''");
    // Sales documents are judged by SCER and the others by CER, the same split that VoucherText
    // makes. Without voucher switches both conditions are left out.
    if (m_bWithVoucher && HasVoucherSwitches())
        condition += QStringLiteral(" And ((Yw='1' And SCER<>'') Or (Yw<>'1' And CER<>''))");
    if (m_bWithoutVoucher && HasVoucherSwitches())
        condition += QStringLiteral(" And ((Yw='1' And SCER='') Or (Yw<>'1' And CER=''))");
    condition += m_strExtra;
    m_strCondition = condition;

    CGdDirRecArray headers;
    GdDirReadList(m_nType, condition, headers, m_database);
    DeleteAllItems();
    const int kind = m_nType % 6;
    for (const CGdDirRec& rec : headers) {
        // A PT of "20240315" is shown as "2024_03_15", and whatever follows the eighth character
        // stays at the end.
        QStringList texts{rec.GNo, rec.PT.left(4) + u'_' + rec.PT.mid(4, 2) + u'_' + rec.PT.mid(6)};
        if (kind <= 3)
            texts << rec.FNo;
        texts << rec.Op0 << rec.Op1;
        if (HasVoucherSwitches())
            texts << VoucherText(rec);
        texts << rec.Nt;
        AddRow(texts, 0);
    }
}

void CGdDirList::OnPrepareContextMenu(QMenu* popup)
{
    // The new items are inserted in front of Cut, so Cut has to remain in the menu until all of
    // them are in place. That is why the removal comes last.
    QAction* cut = FindMenuAction(popup, VkCmd::Cut);
    auto insert = [&](const QString& text, int command, bool checkable) {
        InsertMenuItem(popup, cut, text, command, checkable);
    };
    if (HasVoucherSwitches()) {
        insert(QStringLiteral("显示已作会计凭证的单据"), InvDirCmd::WithVoucher, true);
        insert(QStringLiteral("显示未作会计凭证的单据"), InvDirCmd::WithoutVoucher, true);
        insert(QStringLiteral("显示与选项有相同会计证号的单据"), InvDirCmd::SameVoucher, false);
        popup->insertSeparator(cut);
    }
    insert(QStringLiteral("显示已办理收发手续的单据"), InvDirCmd::Received, true);
    insert(QStringLiteral("显示未办理收发手续的单据"), InvDirCmd::NotReceived, true);
    insert(QStringLiteral("收发手续的确认与取消"), InvDirCmd::ChangeReceipt, false);
    RemoveMenuCommands(popup, {VkCmd::Cut, VkCmd::Copy, VkCmd::Paste, VkCmd::New, VkCmd::Modify});
}

bool CGdDirList::IsCommandAllowed(int command)
{
    // The ticks are renewed whenever a command is asked about, before the answer for that command
    // is worked out.
    Tick(InvDirCmd::Received, m_bReceived);
    Tick(InvDirCmd::NotReceived, m_bNotReceived);
    if (HasVoucherSwitches()) {
        Tick(InvDirCmd::WithVoucher, m_bWithVoucher);
        Tick(InvDirCmd::WithoutVoucher, m_bWithoutVoucher);
    }
    const QList<int> selected = GetSelectedItems();
    const int n = int(selected.size());
    switch (command) {
    case VkCmd::Open:
        // While picking, any number of documents may be opened. Otherwise more than one is
        // refused, but an empty selection passes.
        return m_bPicking || n <= 1;
    case VkCmd::Delete:
    case InvDirCmd::ChangeReceipt: {
        if (m_bPicking || n == 0 || m_nType >= 7)
            return false;
        // With costs computed up to month 4, a list for month 3 allows no deletion. Receipt
        // changes are blocked there only when option 0 is set.
        if (m_nMonth > 0 && GetLastCostMonth(m_database) >= m_nMonth) {
            if (command == VkCmd::Delete || m_options.m_nOptions[0] != 0)
                return false;
        }
        // Several documents are not checked here. Deletion and receipt change test each one as
        // they reach it.
        if (n > 1)
            return true;
        const QString number = GetItemText(selected.first(), 0);
        bool confirming = true;
        return command == VkCmd::Delete ? CanDelete(number) : CanChangeReceipt(number, confirming);
    }
    case InvDirCmd::SameVoucher: {
        const int kind = m_nType;
        // This leaves types 0, 1, 5 and 6. Type 6 is then read as kind 0.
        if (n != 1 || (kind >= 2 && kind <= 4) || kind >= 7)
            return false;
        CGdDirRec rec;
        return GdDirRead(m_nType % 6, GetItemText(selected.first(), 0), rec, m_database) && !rec.Op3.isEmpty();
    }
    default:
        return true;
    }
}

bool CGdDirList::CanDelete(const QString& number)
{
    CGdDirRec rec;
    if (!GdDirRead(m_nType, number, rec, m_database))
        return false;
    // Only the operator who issued the document may delete it, and only while Op1, Op2 and both
    // voucher references are empty.
    return rec.Op0 == CurrentOperatorNo() && rec.Op1.isEmpty() && rec.Op2.isEmpty() && rec.TT.isEmpty()
        && rec.STT.isEmpty();
}

bool CGdDirList::CanChangeReceipt(const QString& number, bool& confirming)
{
    // An output that tells the caller which way the change goes: true fills in the keeper, false
    // takes the keeper out. After a refusal it has no meaning.
    confirming = true;
    CGdDirRec rec;
    if (m_nType >= 7 || !GdDirRead(m_nType, number, rec, m_database))
        return false;
    if (rec.Op1.isEmpty())
        return true;
    // Cancelling is left to the keeper who confirmed, and only while Op2 is empty. With option 0
    // set, a filled Op3 blocks it as well.
    if (!rec.Op2.isEmpty() || (m_options.m_nOptions[0] != 0 && !rec.Op3.isEmpty()) || rec.Op1 != CurrentOperatorNo())
        return false;
    confirming = false;
    return true;
}

bool CGdDirList::OnCommand(int command)
{
    switch (command) {
    case InvDirCmd::ChangeReceipt: OnChangeReceipt(); return true;
    // Each switch is passed together with its opposite. With both on, Refresh would ask for
    // Op1<>'' and Op1='' at once, which no row can meet.
    case InvDirCmd::Received: Toggle(m_bReceived, m_bNotReceived); return true;
    case InvDirCmd::NotReceived: Toggle(m_bNotReceived, m_bReceived); return true;
    default: return CInvDirList::OnCommand(command);
    }
}

QString CGdDirList::SameVoucherCondition(const QString& number)
{
    CGdDirRec rec;
    if (!GdDirRead(m_nType % 6, number, rec, m_database))
        return QString();
    // JetQuote supplies the quotes, so the pattern has none. The leading And lets the text be
    // appended to a condition, and a document that cannot be read adds no restriction.
    if (m_nType == 1)
        return QStringLiteral(" And STT=%1 And SCER=%2").arg(JetQuote(rec.STT), JetQuote(rec.SCer));
    return QStringLiteral(" And TT=%1 And CER=%2").arg(JetQuote(rec.TT), JetQuote(rec.Cer));
}

void CGdDirList::OnDelete()
{
    if (!AskDelete(QStringLiteral("真的要删除此单据吗？")))
        return;
    // Read once for the whole run. Each document is then compared by its own PTT, so with month 3
    // computed a document of month 3 or earlier is refused.
    const int lastCostMonth = GetLastCostMonth(m_database);
    const SelectionRun run = RunOverSelection(QStringLiteral("下列单据不能删除：\n"), [&](const QString& number) {
        CGdDirRec rec;
        if (!GdDirRead(m_nType, number, rec, m_database) || lastCostMonth >= ScanDecimalInt(rec.PTT)
            || !CanDelete(number))
            return false;
        GdDirDeleteDocument(m_nType, number, m_database);
        return true;
    });
    // When nothing was deleted there is nothing to log and the list is still right, so the method
    // ends here. A stopped run ends without a message.
    if (run.done == 0) {
        if (!run.stopped)
            VkMessageBox(QStringLiteral("所选单据都不能删除！") + run.failures, MB_OK | MB_ICONWARNING, QString(), this);
        return;
    }
    CVkLogDb(7, 9 + m_nType, run.note);
    if (run.done < run.selected && !run.stopped)
        VkMessageBox(run.refused, MB_OK | MB_ICONWARNING, QString(), this);
    Refresh();
}

void CGdDirList::OnChangeReceipt()
{
    if (!IsCommandEnabled(InvDirCmd::ChangeReceipt))
        return;
    const SelectionRun run = RunOverSelection(QStringLiteral("下列单据不能变动：\n"), [&](const QString& number) {
        // Each document finds its own direction, so one run over a mixed selection can confirm
        // some receipts and cancel others.
        bool confirming = true;
        if (!CanChangeReceipt(number, confirming))
            return false;
        GdDirSetKeeper(m_nType, number, confirming, m_database);
        return true;
    });
    if (run.done == 0) {
        if (!run.stopped)
            VkMessageBox(QStringLiteral("所选单据都不能变动！") + run.failures, MB_OK | MB_ICONWARNING, QString(), this);
        return;
    }
    if (run.done < run.selected && !run.stopped)
        VkMessageBox(run.refused, MB_OK | MB_ICONWARNING, QString(), this);
    Refresh();
    // Refresh rebuilds the rows, so the document changed last is selected again by its number.
    SelectNumber(run.last);
}

// ---------------------------------------------------------------- CGdDirDlg

CGdDirDlg::CGdDirDlg(int type, QStringList& filters, const VkDocEntry& entry, JetDb& database, QWidget* parent)
    : CInvDirDlg(927, type, filters, 7, database, parent)
{
    setWindowTitle(entry.strTitle);
    m_pList = new CGdDirList(database, entry, type, this, this);
    SetControlId(m_pList, 1004);
    TakeFilters(m_pList, 4);
    // The places in m_filters are fixed: [0] document number, [1] month, [2] issuer, [3] keeper,
    // [4] partner, [5] receipt switches, [6] voucher switches. In the last two "1" sets the first
    // switch of the pair and "2" the second, and any other text sets neither.
    m_pList->m_strIssuer = m_filters[2];
    m_pList->m_strKeeper = m_filters[3];
    m_pList->m_bReceived = m_filters[5] == u"1";
    m_pList->m_bNotReceived = m_filters[5] == u"2";
    m_pList->m_bWithVoucher = m_filters[6] == u"1";
    m_pList->m_bWithoutVoucher = m_filters[6] == u"2";

    MakeFilterControls(1050);
    m_pIssuer = new QComboBox(this);
    SetControlId(m_pIssuer, 1010);
    m_pKeeper = new QComboBox(this);
    SetControlId(m_pKeeper, 1009);
    m_pPartnerLabel = new QLabel(QStringLiteral("&F发货"), this);
    SetControlId(m_pPartnerLabel, 1011);

    LayOut({{QStringLiteral("&D开单"), m_pIssuer}, {QStringLiteral("&K仓管"), m_pKeeper}}, m_pPartnerLabel,
           QStringLiteral("&S打开"), QStringLiteral("&X关闭"));

    connect(m_pIssuer, &QComboBox::activated, this, &CGdDirDlg::OnCloseUpIssuer);
    connect(m_pKeeper, &QComboBox::activated, this, &CGdDirDlg::OnCloseUpKeeper);
}

bool CGdDirDlg::OnInitDialog()
{
    CInvDirDlg::OnInitDialog();
    // The commands consult option 0, so the options are loaded before the list comes into use.
    m_pList->m_options.Load(m_database);
    m_pList->AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_pList->SetViewMode(LVS_REPORT);
    m_pList->Initialize();
    m_pList->BuildColumns();
    m_pList->Refresh();
    // Possible only after Refresh, because the rows must exist to be selected.
    m_pList->SelectNumber(m_filters[0]);
    FillOperatorCombo(m_pIssuer, m_pList->m_strIssuer, m_database);
    FillOperatorCombo(m_pKeeper, m_pList->m_strKeeper, m_database);
    const int kind = m_nType % 6;
    // Kinds 4 and 5 have no partner, so its label and text are emptied and its two controls are
    // hidden and disabled. This comes before InitFilterControls sets up the filter controls.
    if (kind > 3) {
        m_pPartnerLabel->clear();
        m_strPartnerDisplay.clear();
        for (QWidget* control : {static_cast<QWidget*>(m_pPartner), static_cast<QWidget*>(m_pBrowse)}) {
            control->hide();
            control->setEnabled(false);
        }
    } else {
        m_pPartnerLabel->setText(kind == 0 ? QStringLiteral("&F发货") : QStringLiteral("&F收货"));
    }
    InitFilterControls();
    return true;
}

void CGdDirDlg::OnCloseUpIssuer()
{
    OnCloseUpOperator(m_pIssuer, m_pList->m_strIssuer);
}

void CGdDirDlg::OnCloseUpKeeper()
{
    OnCloseUpOperator(m_pKeeper, m_pList->m_strKeeper);
}

bool CGdDirDlg::ReadCurrent(const QString& number)
{
    return GdDirRead(m_nType, number, m_pList->m_current, m_database);
}

void CGdDirDlg::StoreFilters()
{
    // Writes the places the constructor read, apart from [0], the document number, which is not
    // set here.
    m_filters[1] = m_pList->m_strMonth;
    m_filters[2] = m_pList->m_strIssuer;
    m_filters[3] = m_pList->m_strKeeper;
    m_filters[4] = m_pList->m_strPartner;
    m_filters[5] = SwitchPairText(m_pList->m_bReceived, m_pList->m_bNotReceived);
    m_filters[6] = SwitchPairText(m_pList->m_bWithVoucher, m_pList->m_bWithoutVoucher);
}
