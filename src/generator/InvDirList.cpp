/*
 * Supplies the common parts of the directory windows: a list of documents and the dialog that
 * filters it and takes the choice. The list holds the filter state, and the dialog's handlers
 * write a new month, partner or operator there or in the caller's variable and then call Refresh.
 * A dialog is built in a fixed order: TakeFilters attaches the list, MakeFilterControls creates
 * the controls, LayOut places both, and InitFilterControls fills them. On OK, ValidateInput either
 * collects several document numbers for vouchers or reads the one selected document, and stores
 * the filters only when that succeeds.
 */
#include "generator/InvDirList.h"

#include "generator/InvDlgHelpers.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "platform/db/JetQuote.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// The first switch wins if both are on; with neither on the text is "0".
QString SwitchPairText(bool first, bool second)
{
    return first ? QStringLiteral("1") : second ? QStringLiteral("2") : QStringLiteral("0");
}

// ---------------------------------------------------------------- CInvDirList

CInvDirList::CInvDirList(JetDb& database, const VkDocEntry& entry, int type, CVkDlg* dialog, QWidget* parent)
    : CVkListCtrl(parent), m_database(database), m_entry(entry), m_nType(type), m_bPicking(entry.strName == u"ZW"),
      m_pDialog(dialog)
{
}

QString CInvDirList::GetDatabasePath()
{
    return m_database.GetName();
}

// An empty number selects nothing and gives -1, without searching the list.
int CInvDirList::SelectNumber(const QString& number)
{
    return number.isEmpty() ? -1 : SelectItemByText(number);
}

// Opening a row is the same as pressing OK, so the dialog decides what the selection means.
void CInvDirList::OnOpen()
{
    m_pDialog->SendCommand(IDOK);
}

void CInvDirList::OnSameVoucher()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.isEmpty())
        return;
    const QString number = GetItemText(selected.first(), 0);
    // The condition is set for a single Refresh and cleared afterwards, so the next refresh shows
    // the normal list again. The number is read beforehand because refreshing rebuilds the rows it
    // came from.
    m_strExtra = SameVoucherCondition(number);
    Refresh();
    SelectNumber(number);
    m_strExtra.clear();
}

bool CInvDirList::OnCommand(int command)
{
    switch (command) {
    case InvDirCmd::SameVoucher: OnSameVoucher(); return true;
    case InvDirCmd::WithVoucher: Toggle(m_bWithVoucher, m_bWithoutVoucher); return true;
    case InvDirCmd::WithoutVoucher: Toggle(m_bWithoutVoucher, m_bWithVoucher); return true;
    default: return CVkListCtrl::OnCommand(command);
    }
}

// The condition is pasted into the SQL text, so the value has to pass through JetQuote. The column
// goes in as it is and must be a name fixed in the code. An empty value means no restriction.
void CInvDirList::AddFilter(QString& condition, const QString& column, const QString& value)
{
    if (!value.isEmpty())
        condition += QStringLiteral(" And ") + column + u'=' + JetQuote(value);
}

// A disabled delete command answers no without showing the question.
bool CInvDirList::AskDelete(const QString& question)
{
    return IsCommandEnabled(VkCmd::Delete)
        && VkMessageBox(question, MB_YESNO | MB_ICONQUESTION, QString(), this) == IDYES;
}

// Runs the action on each selected row and gathers what to report. The rows are taken once at the
// start, so the action must not refresh or reorder the list, or later row indexes would name other
// documents. If the second of three rows fails with an error other than a lock, the first and
// third are still handled and done ends at 2.
CInvDirList::SelectionRun CInvDirList::RunOverSelection(const QString& heading,
                                                        const std::function<bool(const QString&)>& action)
{
    SelectionRun run;
    run.note = QStringLiteral("删除：");
    run.refused = heading;
    const QList<int> selected = GetSelectedItems();
    run.selected = int(selected.size());
    for (int row : selected) {
        const QString number = GetItemText(row, 0);
        // Stays false when the action throws, so a failed row is treated like a refused one below.
        bool done = false;
        for (bool again = true; again;) {
            again = false;
            try {
                done = action(number);
            } catch (const JetError& error) {
                // A busy file may be tried again for this row; giving up stops the run there.
                if (error.kind() == JetErrorClass::Locked) {
                    again = VkDatabaseErrorBox(error, this);
                    run.stopped = !again;
                } else {
                    // Other errors do not stop the run; their texts are collected apart and added
                    // behind the refused rows at the end.
                    run.failures += u'\n' + number + QStringLiteral("：") + DatabaseErrorText(error);
                }
            }
        }
        // Leaves before the current row is noted as done or refused. Rows finished earlier keep
        // their result, and the rest are not touched.
        if (run.stopped)
            break;
        if (done) {
            run.note += number + u' ';
            run.last = number;
            ++run.done;
        } else {
            AppendRefused(run.refused, row, run.done, number);
        }
    }
    run.refused += run.failures;
    return run;
}

// The two switches exclude each other: turning one on turns the other off, but both may be off.
void CInvDirList::Toggle(bool& on, bool& other)
{
    on = !on;
    if (on)
        other = false;
    Refresh();
}

QAction* CInvDirList::FindMenuAction(QMenu* popup, int command) const
{
    for (QAction* action : popup->actions())
        if (!action->isSeparator() && action->data().toInt() == command)
            return action;
    return nullptr;
}

void CInvDirList::InsertMenuItem(QMenu* popup, QAction* before, const QString& text, int command, bool checkable)
{
    // With a null position Qt puts the action at the end of the menu.
    QAction* action = MakeMenuAction(text, command);
    action->setCheckable(checkable);
    popup->insertAction(before, action);
}

void CInvDirList::Tick(int command, bool on)
{
    // A menu without this command is left as it is, so callers need not know which items it has.
    if (QAction* action = FindMenuAction(m_menu, command))
        action->setChecked(on);
}

// ---------------------------------------------------------------- CInvDirDlg

CInvDirDlg::CInvDirDlg(std::uint32_t templateId, int type, QStringList& filters, int filterCount, JetDb& database,
                       QWidget* parent)
    : CVkDlg(templateId, parent), m_nType(type), m_filters(filters), m_database(database)
{
    // Short filter lists are padded with empty texts so that fixed positions, such as the month at
    // 1, can be read without a range check.
    while (m_filters.size() < filterCount)
        m_filters << QString();
    m_bEnterMovesFocus = false;
}

void CInvDirDlg::TakeFilters(CInvDirList* list, int partnerItem)
{
    m_pDirList = list;
    list->m_nMonth = MonthIndexOf(m_filters[1]);
    list->m_strMonth = MonthTextOf(list->m_nMonth);
    m_strPartnerDisplay = PartnerDisplay(m_nType % 6, m_filters[partnerItem], m_database);
    // A partner code for which no display text is found is dropped. Otherwise the list would be
    // filtered by a partner the dialog shows as blank.
    list->m_strPartner = m_strPartnerDisplay.isEmpty() ? QString() : m_filters[partnerItem];
}

void CInvDirDlg::MakeFilterControls(int browseId)
{
    m_nBrowseId = browseId;
    m_pMonth = new QComboBox(this);
    SetControlId(m_pMonth, 1007);
    m_pPartner = new QLineEdit(this);
    // The field shows a display text, not the code that filters, so it can be changed only through
    // the browse button.
    m_pPartner->setReadOnly(true);
    SetControlId(m_pPartner, 1008);
    m_pBrowse = MakeButton(browseId, QStringLiteral("浏览客户"));
    // Qt emits activated only for a choice by the user. Setting the index in InitFilterControls
    // therefore does not start a refresh.
    connect(m_pMonth, &QComboBox::activated, this, &CInvDirDlg::OnCloseUpMonth);
}

void CInvDirDlg::LayOut(const QList<std::pair<QString, QComboBox*>>& operators, QLabel* partnerLabel,
                        const QString& okText, const QString& cancelText)
{
    auto* filtersRow = new QHBoxLayout;
    filtersRow->addWidget(new QLabel(QStringLiteral("月份"), this));
    filtersRow->addWidget(m_pMonth);
    for (const auto& [caption, combo] : operators) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(combo);
        filtersRow->addWidget(label);
        filtersRow->addWidget(combo);
    }
    partnerLabel->setBuddy(m_pPartner);
    filtersRow->addWidget(partnerLabel);
    filtersRow->addWidget(m_pPartner, 1);
    filtersRow->addWidget(m_pBrowse);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = MakeButton(IDOK, okText);
    QPushButton* cancel = MakeButton(IDCANCEL, cancelText);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filtersRow);
    layout->addWidget(m_pDirList, 1);
    layout->addLayout(buttons);
    // Tab goes as the row reads, then to the list below it: the list and the operators' lists
    // were made before the row.
    QList<QWidget*> order{m_pMonth};
    for (const auto& [caption, combo] : operators)
        order << combo;
    order << m_pPartner << m_pBrowse;
    // The list's item views take the focus, so they are found as its children and placed in the
    // chain one by one.
    for (QAbstractItemView* view : m_pDirList->findChildren<QAbstractItemView*>())
        order << view;
    order << ok << cancel;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    resize(720, 420);
}

void CInvDirDlg::InitFilterControls()
{
    FillMonthCombo(m_pMonth);
    m_pMonth->setCurrentIndex(m_pDirList->m_nMonth);
    m_pPartner->setText(m_strPartnerDisplay);
}

bool CInvDirDlg::OnCommand(int id)
{
    // A disabled or not yet created button lets the command go on to the base class.
    if (id == m_nBrowseId && m_pBrowse && m_pBrowse->isEnabled()) {
        OnBrowsePartner();
        return true;
    }
    return CVkDlg::OnCommand(id);
}

void CInvDirDlg::OnBrowsePartner()
{
    // A false result leaves the shown partner and the list as they were. The code itself is
    // changed through the reference to the list's field, so the refresh below already filters by
    // it.
    if (!BrowsePartner(m_nType % 6, m_pDirList->m_strPartner, m_strPartnerDisplay, m_database, this))
        return;
    m_pPartner->setText(m_strPartnerDisplay);
    m_pDirList->Refresh();
}

void CInvDirDlg::OnCloseUpMonth()
{
    // A combo with no current entry reports -1, which is taken as index 0. Choosing the same month
    // again does not read the database.
    const int month = std::max(m_pMonth->currentIndex(), 0);
    if (month == m_pDirList->m_nMonth)
        return;
    m_pDirList->m_nMonth = month;
    m_pDirList->m_strMonth = MonthTextOf(month);
    // A combo's choice is no command that could be tried again: a file another operator holds
    // is offered again here (重试).
    RunRetryingBusyFile([this] { m_pDirList->Refresh(); }, this);
}

void CInvDirDlg::OnCloseUpOperator(QComboBox* combo, QString& code)
{
    const QString chosen = ComboOperatorCode(combo);
    if (chosen == code)
        return;
    // The caller's variable is changed before the refresh, so that the list can build its
    // condition from the new operator.
    code = chosen;
    RunRetryingBusyFile([this] { m_pDirList->Refresh(); }, this);
}

bool CInvDirDlg::ValidateInput()
{
    if (m_pDirList->IsPicking()) {
        m_strPicked = PickedNumbers(*m_pDirList, m_pDirList->GetVoucherColumn());
        // Documents with a voucher are passed over: each one is named, with its voucher, before
        // anything is generated from the rest.
        const QList<int> selected = m_pDirList->GetSelectedItems();
        const int voucherColumn = m_pDirList->GetVoucherColumn();
        QStringList generated, withVoucher;
        for (int row : selected) {
            // A negative column means the list shows no vouchers, so no document is held back for
            // one.
            const QString voucher = voucherColumn < 0 ? QString() : m_pDirList->GetItemText(row, voucherColumn);
            if (voucher.isEmpty())
                continue;
            const QString number = QStringLiteral("“%1”").arg(m_pDirList->GetItemText(row, 0));
            generated << number;
            withVoucher << number + QStringLiteral("（凭证") + voucher + QStringLiteral("）");
        }
        const QString sheets = QStringLiteral("张");
        // Nothing is left to generate, either because no row is selected or because the selected
        // documents have vouchers; the message tells the two apart.
        if (m_strPicked.isEmpty()) {
            VkMessageBox(selected.isEmpty()
                             ? QStringLiteral("请选择要生成凭证的单据！")
                             : QStringLiteral("单据：") + ListedForMessage(generated, sheets) + QStringLiteral("已生成凭证！"),
                         MB_KIND_REFUSED, QString(), this);
            return false;
        }
        if (!withVoucher.isEmpty()) {
            QStringList rest;
            // The picked numbers are joined without separators, six characters each:
            // "000001000004" is listed as 000001 and 000004.
            for (qsizetype at = 0; at + 6 <= m_strPicked.size(); at += 6)
                rest << QStringLiteral("“%1”").arg(m_strPicked.mid(at, 6));
            if (VkMessageBox(QStringLiteral("下列单据已生成凭证，不再生成：\n") + ListedForMessage(withVoucher, sheets)
                                 + QStringLiteral("\n\n只用其余单据") + ListedForMessage(rest, sheets)
                                 + QStringLiteral("生成凭证吗？"),
                             MB_YESNO | MB_ICONQUESTION, QString(), this)
                != IDYES)
                return false;
        }
    } else {
        const QList<int> selected = m_pDirList->GetSelectedItems();
        // Outside picking, exactly one document can be opened, so an empty or multiple selection
        // is refused without a message.
        if (selected.size() != 1)
            return false;
        const QString number = m_pDirList->GetItemText(selected.first(), 0);
        // The document is read before its number is kept, so a failed read leaves the remembered
        // number unchanged.
        if (!ReadCurrent(number))
            return false;
        m_filters[0] = number;
    }
    // Reached only by an accepted choice; the refusals above return without storing the filters.
    StoreFilters();
    return true;
}
