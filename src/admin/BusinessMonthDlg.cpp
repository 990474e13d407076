/*
 * Lets the user change the thirteen dates that bound the business months: twelve month starts and
 * the end of the year. The list keeps the rows and judges a new date, while the dialog owns the
 * edit field and the confirm button. Confirming hands the typed text to ApplyDate, which checks it
 * and calls back into StoreMonthDate; that asks the application services and writes the row in a
 * transaction. The log, the list's memory and the shown text change only after the date is stored.
 * The field stays disabled until BeginEdit, and the button until something is typed.
 */
#include "admin/BusinessMonthDlg.h"

#include "admin/VkLogDb.h"
#include "data/AppServices.h"
#include "data/DateText.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "ui/VkEdit.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Numbers 1 to 12 are month starts and number 13 is the closing date of the year, so this constant
// is both the row count and the number of the last row.
constexpr int kRows = 13;

} // namespace

// ---------------------------------------------------------------- CBusinessMonthList

CBusinessMonthList::CBusinessMonthList(QWidget* parent) : CVkListCtrl(parent)
{
}

void CBusinessMonthList::OnPrepareContextMenu(QMenu* popup)
{
    // actions() returns a copy of the list, so removing entries inside the loop does not disturb
    // it. removeAction only detaches an action, hence the separate delete.
    for (QAction* action : popup->actions()) {
        if (action->isSeparator())
            continue;
        const int command = action->data().toInt();
        if (command == VkCmd::New || command == VkCmd::Open || command == VkCmd::Delete || command == VkCmd::Cut
            || command == VkCmd::Copy || command == VkCmd::Paste) {
            popup->removeAction(action);
            delete action;
        }
    }
    // The separator that followed 修改.
    if (popup->actions().size() > 1) {
        QAction* second = popup->actions().at(1);
        popup->removeAction(second);
        delete second;
    }
}

bool CBusinessMonthList::IsCommandAllowed(int command)
{
    if (command == VkCmd::Open || command == VkCmd::Modify)
        return GetSelectedCount() == 1;
    return true;
}

void CBusinessMonthList::OnModify()
{
    if (m_pDialog)
        m_pDialog->BeginEdit();
}

void CBusinessMonthList::Reload()
{
    if (m_pDatabase)
        LoadCalendar(m_rows, *m_pDatabase);
    else
        m_rows.clear();
    DeleteAllItems();
    // At most thirteen rows are shown even if more were loaded, so m_rows can be longer than the
    // list; ApplyDate checks a row against both for that reason.
    for (int i = 0; i < m_rows.size() && i < kRows; ++i)
        AddRow({m_rows[i].name, m_rows[i].value}, 0);
}

// True means the date was stored and shown. False covers a refusal and also an unchanged date,
// which returns without a message and without touching the database.
bool CBusinessMonthList::ApplyDate(int row, const QString& date)
{
    if (row < 0 || row >= m_rows.size() || row >= GetItemCount())
        return false;
    if (date.size() != 8) {
        VkMessageBox(QStringLiteral("设置无效,时期应为8位数字!"), MB_KIND_REFUSED);
        return false;
    }
    const QString old = m_rows[row].value;
    if (date == old)
        return false;
    const int year = date.left(4).toInt();
    const int month = date.mid(4, 2).toInt();
    const int day = date.mid(6, 2).toInt();
    // The first month may start in the year before and the last row may end in the year after. For
    // 2007, row 0 accepts 2006 or 2007, row 12 accepts 2007 or 2008, and the rows between accept
    // 2007 alone.
    const bool yearFits = row == 0 ? (year == m_nYear || year == m_nYear - 1)
                          : row == kRows - 1 ? (year == m_nYear || year == m_nYear + 1)
                                             : year == m_nYear;
    if (!yearFits) {
        VkMessageBox(QStringLiteral("所设置的年份无效!"), MB_KIND_REFUSED);
        return false;
    }
    // A month no calendar has gets no range of days: "1日～0日" would say nothing true.
    if (month < 1 || month > 12) {
        VkMessageBox(QStringLiteral("设置无效\n%1年没有%2月份，月份应为1～12").arg(year).arg(month), MB_KIND_REFUSED);
        return false;
    }
    // Asked after the month check, so it gets a month from 1 to 12. February 2007 has 28 days, so
    // 20070229 is refused here.
    const int days = DaysInMonth(year, month);
    if (day < 1 || day > days) {
        VkMessageBox(QStringLiteral("设置无效\n%1年%2月份的有效时期范围是1日～%3日").arg(year).arg(month).arg(days), MB_KIND_REFUSED);
        return false;
    }
    // Each row must lie after the one before it and before the one after it: a calendar out
    // of order would put a date into two months or none.
    if (m_rows[row].number == kRows) {
        // Dates are compared as text, which equals calendar order because they are eight digits
        // with the year first.
        if (row > 0 && date <= m_rows[row - 1].value) {
            VkMessageBox(QStringLiteral("设置无效\n12月结束日已小于或等于12月份起始日!"), MB_KIND_REFUSED);
            return false;
        }
    } else {
        // Equal dates are refused too. With 20070101 before it and 20070301 after it, the second
        // month can start from 20070102 to 20070228. December's upper neighbour is the closing
        // date, which is why it has its own message.
        if (row + 1 < m_rows.size() && date >= m_rows[row + 1].value) {
            VkMessageBox(m_rows[row].number == 12 ? QStringLiteral("设置无效\n12月份起始日已大于或等于所设置的年终日!")
                                                  : QStringLiteral("设置无效\n本月份起始日已大于或等于所设置的下月起始!"),
                         MB_KIND_REFUSED);
            return false;
        }
        if (row > 0 && date <= m_rows[row - 1].value) {
            VkMessageBox(QStringLiteral("设置无效\n本月份起始日已小于或等于所设置的上月起始!"), MB_KIND_REFUSED);
            return false;
        }
    }
    if (!m_pDialog || !m_pDialog->StoreMonthDate(m_rows[row].number, date, old))
        return false;
    // Written once the date is stored, so the log never tells of a change that did not happen.
    CVkLogDb(7, QStringLiteral("修改业务月") + m_rows[row].name + QStringLiteral("为：") + date);
    // The copy in memory must follow the stored date, since the neighbouring rows are checked
    // against it and the next change passes it on as the old date.
    m_rows[row].value = date;
    SetItemText(row, 1, date);
    return true;
}

// ---------------------------------------------------------------- CBusinessMonthDlg

CBusinessMonthDlg::CBusinessMonthDlg(JetDb& database, int year, QWidget* parent)
    : CVkDlg(814, parent), m_database(database), m_nYear(year)
{
    m_bEnterMovesFocus = false;
    m_pList = new CBusinessMonthList(this);
    SetControlId(m_pList, 1011);
    m_pName = new QLabel(this);
    SetControlId(m_pName, 1013);
    m_pDate = new CVkEdit(this);
    SetControlId(m_pDate, 1012);
    m_pConfirm = MakeButton(1015, QStringLiteral("&S.确认"));
    // textEdited fires for typing but not for setText, so filling the field from a selected row
    // does not enable the confirm button.
    connect(m_pDate, &QLineEdit::textEdited, this, &CBusinessMonthDlg::OnDateChanged);

    auto* side = new QVBoxLayout;
    side->addWidget(m_pName);
    side->addWidget(m_pDate);
    side->addWidget(m_pConfirm);
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(side);
}

bool CBusinessMonthDlg::OnInitDialog()
{
    m_pDate->SetInputType(QStringLiteral("STRING DIGIT"), 8);
    m_pDate->setMaxLength(8);
    CVkDlg::OnInitDialog();
    setWindowTitle(QStringLiteral("设置") + m_strPeriodWord + QStringLiteral("月"));
    m_pDate->setEnabled(false);
    m_pConfirm->setEnabled(false);
    // The year, database and dialog are set before Reload and any edit: without a database the
    // list would come up empty, and without the dialog no date could be stored.
    m_pList->SetYear(m_nYear);
    m_pList->SetDatabase(&m_database);
    m_pList->SetDialog(this);
    m_pList->SetSingleSelection(true);
    m_pList->InsertColumns({m_strPeriodWord + QStringLiteral("月"), QStringLiteral(" 年 月日")}, {150, 100});
    m_pList->Initialize();
    m_pList->LoadImageIcons({609});
    m_pList->Reload();
    // The thirteen rows show whole, the last one not cut by the list's edge.
    m_pList->ShowRowsWhole(kRows);
    const int rows = m_pList->GetItemCount();
    // An empty calendar is filled with the defaults without asking. With some other wrong number
    // of rows the user decides, and after a No the rows found stay listed as they are.
    if (rows != kRows) {
        const bool repair =
            rows == 0
            || VkMessageBox(QStringLiteral("警告：\n\n\t月份参数已被破坏，是否恢复默认值?"), MB_YESNO) == IDYES;
        if (repair) {
            ResetCalendar(m_database, m_nYear);
            m_pList->Reload();
        }
    }
    connect(m_pList->GetDetailsView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CBusinessMonthDlg::OnRowChanged);
    if (m_pList->GetItemCount() > 0)
        m_pList->SelectOnly(0);
    // Called directly as well, so the name and date are filled in even if SelectOnly changes
    // nothing and no signal comes.
    OnRowChanged();
    return true;
}

bool CBusinessMonthDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        m_strDate = m_pDate->text();
    else
        m_pDate->setText(m_strDate);
    return true;
}

bool CBusinessMonthDlg::OnCommand(int id)
{
    if (id == 1015) {
        OnConfirm();
        return true;
    }
    return CVkDlg::OnCommand(id);
}

void CBusinessMonthDlg::BeginEdit()
{
    m_pDate->setEnabled(true);
    m_pDate->setFocus();
    // Selects the last two of the eight digits, the day: in 20070201 typing replaces the 01 and
    // keeps year and month.
    m_pDate->setSelection(6, 2);
}

void CBusinessMonthDlg::OnRowChanged()
{
    const int row = GetFirstSelectedItem(*m_pList);
    if (row >= 0) {
        m_pName->setText(m_pList->GetItemText(row, 0));
        m_strDate = m_pList->GetItemText(row, 1);
        // OnConfirm applies the date to this remembered row. When nothing is selected, it keeps
        // its former value along with the name and date.
        m_nSelected = row;
        UpdateData(false);
    }
    // Another row abandons an edit in progress.
    if (m_pDate->isEnabled()) {
        m_pDate->setEnabled(false);
        m_pConfirm->setEnabled(false);
    }
}

void CBusinessMonthDlg::OnDateChanged()
{
    m_strDate = m_pDate->text();
    if (!m_pConfirm->isEnabled())
        m_pConfirm->setEnabled(true);
}

void CBusinessMonthDlg::OnConfirm()
{
    m_strDate = m_pDate->text();
    if (m_pList->ApplyDate(m_nSelected, m_strDate)) {
        m_pDate->setEnabled(false);
        m_pConfirm->setEnabled(false);
    } else if (m_pDate->isEnabled()) {
        // Refused from the button (Tab, Space): the date is typed again where it stands.
        m_pDate->setFocus();
    }
}

// csn is the row's number from 1 to 13, not its index in the list. Without services both the
// permission question and the adjustments are skipped and just the calendar row is written.
bool CBusinessMonthDlg::StoreMonthDate(int csn, const QString& newDate, const QString& oldDate)
{
    CVkAppServices* services = GetAppServices();
    if (services && !services->CanChangeBusinessMonths(csn, newDate, oldDate))
        return false;
    try {
        // The modules' own adjustments and the calendar row stand or fall together.
        JetTransaction transaction(m_database);
        // The modules adjust their data before the calendar row is updated, so SysCsTab still
        // holds the old date while they work. A JetError from either step skips the commit, and
        // the caller then leaves the row and the log unchanged.
        if (services)
            services->OnBusinessMonthsChanged(csn, newDate, oldDate);
        m_database.Execute(QStringLiteral("Update SysCsTab Set CsVal=? Where CS=4 And Csn=?"),
                           {newDate, std::int64_t(csn)}, dbFailOnError);
        transaction.commit();
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        return false;
    }
    return true;
}
