/*
 * Shows the subordinate units with a mark for those that have reported-in data in the chosen
 * month, and lets the operator delete that data or read it in again. The dialog owns the month box
 * and hands its choice to the list through the list's month field, which must be set before Fill
 * because Fill queries by it. Commands pass through IsCommandAllowed and OnCommand, change the
 * database, then refill the list and restore the selection. The month is read from the year file
 * when the dialog opens and stored there when it closes.
 */
#include "split/CkReportedListDlg.h"

#include "data/AppServices.h"
#include "data/SysCsTab.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkDataFile.h"
#include "split/CkReported.h"
#include "ui/VkListCommands.h"
#include "ui/VkWaitBox.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

// ---------------------------------------------------------------- CCkReportedListCtrl

CCkReportedListCtrl::CCkReportedListCtrl(JetDb& db, QWidget* parent) : CCkDwListCtrl(0, QString(), db, parent)
{
}

int CCkReportedListCtrl::GetColumnFormat(int column)
{
    return column == 2 ? LVCFMT_CENTER : LVCFMT_LEFT;
}

void CCkReportedListCtrl::OnPrepareContextMenu(QMenu* popup)
{
    // The new entries go in front of Cut. If the menu has no Cut, the pointer stays null and Qt
    // appends them at the end.
    QAction* cut = nullptr;
    for (QAction* action : popup->actions())
        if (action->data().toInt() == VkCmd::Cut)
            cut = action;
    popup->insertAction(cut, MakeMenuAction(QStringLiteral("删除当月数据 ..."), ID_REPORTED_DELETE_MONTH));
    popup->insertAction(cut, MakeMenuAction(QStringLiteral("删除全年数据 ..."), ID_REPORTED_DELETE_YEAR));
    popup->insertSeparator(cut);
    popup->insertAction(cut, MakeMenuAction(QStringLiteral("从对应账套汇入项目数据"), ID_REPORTED_READ_IN));
    popup->insertSeparator(cut);
    CCkDwListCtrl::OnPrepareContextMenu(popup);
}

bool CCkReportedListCtrl::IsCommandAllowed(int command)
{
    switch (command) {
    case ID_REPORTED_DELETE_MONTH:
    case ID_REPORTED_DELETE_YEAR:
        return !month.isEmpty() && GetSelectedCount() > 0 && MayEdit();
    case ID_REPORTED_READ_IN: {
        if (!HasFunctionRight(1, QStringLiteral("41")))
            return false;
        const QList<int> rows = GetSelectedItems();
        // A single unit needs a location in column 3. With several selected the command stays
        // available even if some have none, because ReadInSelected passes over those.
        return rows.size() > 1 || (rows.size() == 1 && !GetItemText(rows.first(), 3).isEmpty());
    }
    default:
        return CCkDwListCtrl::IsCommandAllowed(command);
    }
}

bool CCkReportedListCtrl::OnCommand(int command)
{
    if (command == ID_REPORTED_DELETE_MONTH || command == ID_REPORTED_DELETE_YEAR || command == ID_REPORTED_READ_IN) {
        // A disabled command still counts as handled, so it does not go on to the base class.
        if (!IsCommandEnabled(command))
            return true;
        try {
            if (command == ID_REPORTED_READ_IN)
                ReadInSelected();
            else
                DeleteReportedData(command == ID_REPORTED_DELETE_MONTH ? month : QString());
        } catch (const JetError& error) {
            // A file another operator holds goes on to where the command began, which offers
            // 重试: a read-in replaces a unit's lines whole, a deletion runs in one transaction.
            PassOnBusyFile(error);
            VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), this);
        }
        return true;
    }
    return CCkDwListCtrl::OnCommand(command);
}

void CCkReportedListCtrl::Fill()
{
    // Disabling the list takes the focus from it, and a disabled widget cannot receive it, so the
    // list is enabled again before setFocus.
    setEnabled(false);
    DeleteAllItems();
    CCkDwArray units;
    QList<int> reported;
    CCkDw::GetReportedUnits(database, month, units, reported);
    for (int i = 0; i < units.size(); ++i)
        AddRow({units[i].KNO, units[i].NA, reported.value(i) ? QStringLiteral("√") : QString(), units[i].Path});
    setEnabled(true);
    setFocus();
}

void CCkReportedListCtrl::DeleteReportedData(const QString& m)
{
    // The codes are taken before Fill, which deletes the rows and their selection with them;
    // SelectCodes then puts the selection back. The leading :: below picks the free function,
    // since the plain name would find this method.
    const QStringList codes = SelectedCodes();
    if (VkMessageBox(QStringLiteral("真的要删除被选择单位%1的报入数据吗？")
                         .arg(m.isEmpty() ? QStringLiteral("全年") : m + QStringLiteral("月")),
                     MB_YESNO | MB_ICONQUESTION, QString(), this) != IDYES)
        return;
    ::DeleteReportedData(database, m, codes);
    Fill();
    SelectCodes(codes);
    VkMessageBox(QStringLiteral("数据删除完毕！"), MB_ICONINFORMATION, QString(), this);
}

void CCkReportedListCtrl::ReadInSelected()
{
    const QStringList codes = SelectedCodes();
    CVkWaitBox box;
    // Each unit is replaced in a transaction of its own, so an engine error at the third unit
    // leaves the first two already replaced. Running the command again replaces those two once
    // more instead of adding to them.
    for (const QString& code : codes) {
        CCkDw unit;
        if (unit.Load(code, database) && !unit.Path.isEmpty())
            ImportReportedData(database, code, unit.NA, unit.Path);
    }
    Fill();
    SelectCodes(codes);
    box.Hide();
    VkMessageBox(QStringLiteral("数据汇入完毕！"), MB_ICONINFORMATION, QString(), this);
}

// ---------------------------------------------------------------- CCkReportedDataDlg

CCkReportedDataDlg::CCkReportedDataDlg(JetDb& db, QWidget* parent) : CVkDlg(IDD, parent), m_database(db)
{
    setWindowTitle(QStringLiteral("报入数据管理"));
    // Made in reading order, so Tab goes from the month above down to the list.
    m_pMonth = new QComboBox(this);
    SetControlId(m_pMonth, IDC_MONTH);
    m_pList = new CCkReportedListCtrl(db, this);
    SetControlId(m_pList, IDC_LIST);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&T.月份："), this);
    label->setBuddy(m_pMonth);
    row->addWidget(label);
    row->addWidget(m_pMonth);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(m_pList);
    // The activated signal comes only from the operator's choice, so setting the index in
    // OnInitDialog does not fill the list before its columns exist.
    connect(m_pMonth, &QComboBox::activated, this, [this] { OnMonthChosen(); });
    resize(640, 380);
}

bool CCkReportedDataDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_pMonth->clear();
    // The leading zero makes "03 月" begin with the stored form "03", which OnMonthChosen cuts out
    // again with left(2).
    for (int month = 1; month <= 12; ++month)
        m_pMonth->addItem(QStringLiteral("%1 月").arg(month, 2, 10, QLatin1Char('0')));
    CSysCsTab row;
    if (CSysCsTab(&m_database).Read(kCkExchangeCs, kCkReportedMonthKey, row) == 1)
        m_pList->month = row.CsVal;
    else
        m_pList->month = QStringLiteral("%1").arg(QDate::currentDate().month(), 2, 10, QLatin1Char('0'));
    // A combo box selects its first entry when it is filled, so without this reset a stored month
    // that matches no entry would show as 01. The loop skips an empty month because every text
    // starts with an empty one.
    m_pMonth->setCurrentIndex(-1);
    for (int i = 0; i < m_pMonth->count(); ++i)
        if (!m_pList->month.isEmpty() && m_pMonth->itemText(i).startsWith(m_pList->month)) {
            m_pMonth->setCurrentIndex(i);
            break;
        }
    m_pList->Initialize();
    m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pList->InsertColumns({QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("报入数据"),
                            QStringLiteral("账套位置")},
                           {60, 150, 80, 300});
    m_pList->SetViewMode(LVS_REPORT);
    m_pList->Fill();
    return true;
}

void CCkReportedDataDlg::OnMonthChosen()
{
    const QString chosen = m_pMonth->currentIndex() < 0 ? QString() : m_pMonth->currentText().left(2);
    // Choosing the same month again reloads nothing.
    if (chosen == m_pList->month)
        return;
    m_pList->month = chosen;
    // A choice in the box is no command: a file another operator holds is asked about here.
    RunRetryingBusyFile([this] { m_pList->Fill(); }, this);
}

void CCkReportedDataDlg::OnOK()
{
    // Enter and OK leave the dialog open; only cancel closes it.
}

void CCkReportedDataDlg::OnCancel()
{
    // The month is a convenience: the dialog closes all the same, also when the operator
    // gives up on a file another operator holds.
    try {
        RunRetryingBusyFile([this] {
            // The old row is deleted and the new one inserted in one transaction, so a failure
            // between the two steps does not lose the stored month. The transaction is local to
            // the lambda, so a retry begins a new one and repeats both steps.
            JetTransaction transaction(m_database);
            CSysCsTab store(&m_database);
            store.Delete(kCkExchangeCs, kCkReportedMonthKey);
            CSysCsTab row;
            row.Set(kCkExchangeCs, kCkReportedMonthKey, QString(), m_pList->month);
            store.Insert(row, &m_database, dbFailOnError);
            transaction.commit();
        }, this);
    } catch (const JetError& error) {
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), this);
    }
    CVkDlg::OnCancel();
}
