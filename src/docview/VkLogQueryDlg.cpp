/*
 * Lets the user narrow the log's tasks by date, computer, operator, module and operation, and pick
 * one. The filter values live in the task list, not in the combo boxes: a choice in a combo is
 * written to the list's members, and Refresh then builds its conditions from them. Date and
 * computer select tasks directly, while operator, module and operation need a search through the
 * entries, whose result is kept until m_bSearch asks for a new one. On OK the chosen number is put
 * into the list's m_task, where the owner reads it together with the filters.
 */
#include "docview/VkLogQueryDlg.h"

#include "data/AppServices.h"
#include "data/DateText.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Control ids; OnListChosen uses those of the seven combos to tell which filter changed.
constexpr int kTaskListId = 1000;
constexpr int kYear = 1065;
constexpr int kMonth = 1001;
constexpr int kDay = 1066;
constexpr int kComputer = 1067;
constexpr int kOperator = 1068;
constexpr int kOperation = 1069;
constexpr int kModule = 1070;
constexpr int kDeleteLog = 11;

// A closed database also comes back as null, so callers need just the one test.
JetDb* LogDatabase()
{
    CVkAppServices* services = GetAppServices();
    JetDb* db = services ? services->GetLogDatabasePtr() : nullptr;
    return db && db->IsOpen() ? db : nullptr;
}

// Gives 0 when there is no log task.
int CurrentTask()
{
    CVkAppServices* services = GetAppServices();
    CVkLogDb* task = services ? services->GetLogTaskPtr() : nullptr;
    return task ? task->m_nTask : 0;
}

// The whole number a text begins with ("%d"); 0 when none.
int LeadingNumber(const QString& text)
{
    // Reads "1203 name" as 1203. A sign without digits, or a number too large for int, gives 0.
    const QString trimmed = text.trimmed();
    int end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'-' || trimmed[end] == u'+'))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit())
        ++end;
    return trimmed.left(end).toInt();
}

void SelectText(QComboBox* combo, const QString& text, bool prefix = false)
{
    // Takes the first match. Without one the first item is chosen, which in the day, operator,
    // computer and operation lists is the blank that means no filter. Setting the index from code
    // does not emit activated, so OnListChosen is not called.
    for (int i = 0; i < combo->count(); ++i)
        if (prefix ? combo->itemText(i).startsWith(text) : combo->itemText(i) == text) {
            combo->setCurrentIndex(i);
            return;
        }
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

QString TimeText(const QString& t)
{
    // Turns "20240315143005" into "2024.03.15 14:30:05".
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(t.mid(0, 4), t.mid(4, 2), t.mid(6, 2), t.mid(8, 2), t.mid(10, 2), t.mid(12, 2));
}

} // namespace

// ---------------------------------------------------------------- CVkLogTaskList

CVkLogTaskList::CVkLogTaskList(CVkLogQueryDlg* dialog) : CVkListCtrl(dialog), m_pDialog(dialog)
{
    setObjectName(QString::number(kTaskListId));
}

int CVkLogTaskList::TaskOfRow(int row) const
{
    // The number is read back from the first column's text, so that column must go on holding the
    // plain task number.
    return GetItemText(row, 0).toInt();
}

bool CVkLogTaskList::SelectTask(int task)
{
    for (int row = 0; row < GetItemCount(); ++row)
        if (TaskOfRow(row) == task) {
            SelectOnly(row);
            SetFocusedItem(row);
            return true;
        }
    return false;
}

// Reads the tasks by date and computer, then drops those that the entry search did not find.
// Without a database the list stays empty and m_bSearch stays set, so the search is still due at
// the next call.
void CVkLogTaskList::Refresh()
{
    // The selection is remembered by task number, because row positions may change with the new
    // filters.
    QStringList remembered;
    for (int row : GetSelectedItems())
        remembered << GetItemText(row, 0);
    DeleteAllItems();
    JetDb* db = LogDatabase();
    if (!db)
        return;

    // The values enter the statements quoted: a computer name may hold a "'".
    QString filter = QStringLiteral("Left(sT1,6)=") + JetQuote(m_strDate.left(6));
    // A chosen day replaces the month's condition. "202403  " compares six characters and takes
    // the whole month, "20240315" compares eight.
    if (!m_strDate.mid(6, 2).trimmed().isEmpty())
        filter = QStringLiteral("Left(sT1,8)=") + JetQuote(m_strDate.left(8));
    if (!m_strComputer.isEmpty())
        filter += QStringLiteral(" And sComputer=") + JetQuote(m_strComputer);
    m_strTaskFilter = filter;
    CVkLogDbArray tasks;
    CVkLogDb::ReadTasks(filter, tasks, *db);

    QString entries;
    if (!m_strOperator.isEmpty())
        entries += QStringLiteral(" And sOp=") + JetQuote(m_strOperator);
    // A chosen operation is the narrower filter and replaces the module's range, since its code
    // already contains the module.
    if (!m_strOperation.trimmed().isEmpty()) {
        entries += QStringLiteral(" And nTaskID=%1").arg(LeadingNumber(m_strOperation));
    } else {
        // A module owns a block of one hundred codes: module 12 covers 1200 to 1299, and module 0
        // covers 0 to 99.
        const int module = LeadingNumber(m_strModule) * 100;
        entries += QStringLiteral(" And nTaskID>=%1 And nTaskID<%2").arg(module).arg(module + 100);
    }
    // Cuts the leading " And ", five characters. One is there in every case, because both branches
    // above add a condition.
    entries.remove(0, 5);
    m_strEntryFilter = entries;
    // The entry conditions do not depend on date or computer, so after a change of those the task
    // numbers found earlier still hold.
    if (m_bSearch) {
        CVkLogDb::FindTasks(entries, m_strTaskList, *db);
        ++m_nEntrySearches;
    }

    for (const CVkLogDb& task : std::as_const(tasks)) {
        // The blanks around the number keep task 5 from being found inside " 15 ".
        if (m_strTaskList != u"all" && !m_strTaskList.contains(QStringLiteral(" %1 ").arg(task.m_nTask)))
            continue;
        AddRow({QString::number(task.m_nTask), TimeText(task.m_strT1), task.m_strComputer, task.m_strUser}, 0);
    }
    SelectItemsByText(remembered);
    setFocus();
    // Cleared at the very end: if a read above throws, the flag is still set and a repeated call
    // searches again.
    m_bSearch = 0;
}

// Deletes the selected tasks in one transaction, leaving out the task that is running now.
// Messages, the refresh and the log record come after the transaction has ended.
void CVkLogTaskList::DeleteSelected()
{
    const QList<int> selected = GetSelectedItems();
    JetDb* db = LogDatabase();
    if (selected.isEmpty() || !db)
        return;
    // Audit records go only when the operator confirms.
    if (VkMessageBox(QStringLiteral("真的要删除吗？"), MB_YESNO | MB_ICONQUESTION, QString(), this) != IDYES)
        return;
    const int current = CurrentTask();
    bool currentMet = false;
    QString note;
    int deleted = 0;
    try {
        // The chosen tasks go together or stay: a file another operator holds goes to the
        // command's 重试 with nothing deleted, and the log names what went.
        JetTransaction transaction(*db);
        for (int row : selected) {
            const int task = TaskOfRow(row);
            // The current task is skipped, not treated as a failure, so the others selected with
            // it are still deleted. The user is told afterwards.
            if (task == current && !currentMet) {
                currentMet = true;
                continue;
            }
            CVkLogDb::DeleteTask(task, *db);
            note += QString::number(task) + u' ';
            ++deleted;
        }
        transaction.commit();
    } catch (const JetError& error) {
        // Errors that are not about a busy file go on to the lines below. Note and count are reset
        // there, because nothing was deleted, and so neither the refresh nor the log record
        // follows.
        PassOnBusyFile(error);
        note.clear();
        deleted = 0;
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), this);
    }
    if (currentMet) {
        VkMessageBox(QStringLiteral("不能删除当前任务！"), MB_OK | MB_ICONEXCLAMATION, QString(), this);
        SelectTask(current);
    }
    if (deleted > 0) {
        // Refresh selects again what was selected before, so the selection is emptied first.
        ClearSelection();
        // No new entry search is needed: numbers of deleted tasks may remain in m_strTaskList, but
        // Refresh lists just the tasks it reads from the database.
        Refresh();
        if (currentMet) {
            SelectTask(current);
        } else if (GetItemCount() > 0) {
            // Selects the row now standing where the first deleted one was, or the last row if the
            // list became shorter. After rows 3 and 4 of five are deleted, three remain and
            // qMin(3, 2) gives row 2.
            const int row = qMin(selected.first(), GetItemCount() - 1);
            SelectOnly(row);
            SetFocusedItem(row);
        }
        CVkLogDb(kDeleteLog, QStringLiteral("清除任务：") + note);
    }
}

void CVkLogTaskList::OnPrepareContextMenu(QMenu* popup)
{
    // These are the five commands that IsCommandAllowed refuses; keep the two lists in step.
    RemoveMenuCommands(popup, {VkCmd::New, VkCmd::Modify, VkCmd::Cut, VkCmd::Copy, VkCmd::Paste});
}

bool CVkLogTaskList::IsCommandAllowed(int command)
{
    const int selected = GetSelectedCount();
    switch (command) {
    // Opening needs exactly one row, as ValidateInput does, while deleting takes one or more.
    case VkCmd::Open: return selected == 1;
    case VkCmd::Delete: return selected >= 1;
    case VkCmd::New:
    case VkCmd::Modify:
    case VkCmd::Cut:
    case VkCmd::Copy:
    case VkCmd::Paste: return false;
    default: return true;
    }
}

void CVkLogTaskList::CollectIcons(QList<int>& iconIds)
{
    iconIds << 130;
}

void CVkLogTaskList::OnOpen()
{
    // Sends the command of the OK button, so opening a row and pressing the button end the dialog
    // in the same way.
    m_pDialog->SendCommand(IDOK);
}

void CVkLogTaskList::OnDelete()
{
    DeleteSelected();
}

// ---------------------------------------------------------------- CVkLogQueryDlg

CVkLogQueryDlg::CVkLogQueryDlg(const CVkLogDb& task, const QString& date, const QString& computer,
                               const QString& operatorText, const QString& operation, QWidget* parent)
    : CVkDlg(859, parent)
{
    setWindowTitle(QStringLiteral("操作日志"));
    // The list is made first because it holds the filters that the combos' handler writes to.
    m_pList = new CVkLogTaskList(this);
    m_pList->m_task = task;
    m_pList->m_strDate = date;
    m_pList->m_strComputer = computer;
    m_pList->m_strOperator = operatorText;
    m_pList->m_strOperation = operation;
    // The module is not handed in but derived from the operation: "1203 name" gives 12, and an
    // empty operation gives 0, the common module.
    m_pList->m_strModule = QString::number(LeadingNumber(operation) / 100);
    m_pList->m_bSearch = 1;

    auto* filters = new QGridLayout;
    const struct {
        int id;
        const char16_t* label;
    } combos[] = {{kYear, u"年"},           {kMonth, u"月"},         {kDay, u"日"},
                  {kComputer, u"机器名"},   {kOperator, u"操作员"},   {kOperation, u"操作模块"},
                  {kModule, u"软件模块"}};
    int column = 0;
    for (const auto& c : combos) {
        auto* combo = new QComboBox(this);
        SetControlId(combo, c.id);
        const int id = c.id;
        // The activated signal comes from the user's choice and not from setCurrentIndex, so the
        // lists can be filled from code without starting a query.
        connect(combo, &QComboBox::activated, this, [this, id] { OnListChosen(id); });
        // The three date combos go in the upper pair of grid rows and the other four in the lower
        // pair, with the label above its combo.
        filters->addWidget(new QLabel(QString::fromUtf16(c.label), this), column < 3 ? 0 : 2, column < 3 ? column : column - 3);
        filters->addWidget(combo, column < 3 ? 1 : 3, column < 3 ? column : column - 3);
        ++column;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("打开(&S)")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("关闭(&X)")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);
    resize(560, 420);
}

QComboBox* CVkLogQueryDlg::Combo(int id) const
{
    return GetDlgItemAs<QComboBox>(id);
}

bool CVkLogQueryDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    // The columns must exist before InitFilters, whose Refresh adds the rows. Their order is that
    // of the texts in AddRow: number, start time, computer, user.
    m_pList->Initialize();
    m_pList->SetViewMode(LVS_REPORT);
    m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pList->InsertColumns({QStringLiteral("任务号"), QStringLiteral("开始时间"), QStringLiteral("机器名"),
                            QStringLiteral("用户名")},
                           {50, 170, 160, 150});
    InitFilters();
    // The list is made before the filters above it; Tab goes through the filters first.
    setTabOrder(Combo(kModule), m_pList->GetView());
    return true;
}

void CVkLogQueryDlg::InitFilters()
{
    // The tasks are listed with the filters handed in, and the document's task is selected if it
    // is among them.
    m_pList->Refresh();
    m_pList->SelectTask(m_pList->m_task.m_nTask);

    const int thisYear = QDate::currentDate().year();
    QComboBox* years = Combo(kYear);
    years->clear();
    // Thirty years, from twenty before the present one to nine after it.
    for (int y = thisYear - 20; y <= thisYear + 9; ++y)
        years->addItem(QString::number(y));
    QComboBox* months = Combo(kMonth);
    months->clear();
    // Two digits, so that the text can be compared with the month cut from the date.
    for (int m = 1; m <= 12; ++m)
        months->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    SelectText(years, m_pList->m_strDate.left(4));
    SelectText(months, m_pList->m_strDate.mid(4, 2));
    FillDays();

    JetDb* db = LogDatabase();
    QStringList operators;
    QStringList computers;
    if (db) {
        CVkLogDb::ReadOperators(operators, *db);
        CVkLogDb::ReadComputers(computers, *db);
    }
    QComboBox* ops = Combo(kOperator);
    ops->clear();
    // The blank first item stands for no filter.
    ops->addItem(QString());
    ops->addItems(operators);
    SelectText(ops, m_pList->m_strOperator);
    QComboBox* machines = Combo(kComputer);
    machines->clear();
    machines->addItem(QString());
    machines->addItems(computers);
    SelectText(machines, m_pList->m_strComputer);

    QComboBox* modules = Combo(kModule);
    modules->clear();
    modules->addItem(QStringLiteral("0 公共事务"));
    if (CVkAppServices* services = GetAppServices()) {
        QStringList labels;
        QList<int> numbers;
        services->GetModuleTabs(labels, numbers);
        for (int i = 0; i < labels.size() && i < numbers.size(); ++i)
            modules->addItem(QStringLiteral("%1 %2").arg(numbers[i]).arg(labels[i]));
    }
    // Compared by prefix, because m_strModule starts as a bare number while the items read "number
    // name".
    SelectText(modules, m_pList->m_strModule, true);
    FillOperations();
}

void CVkLogQueryDlg::FillDays()
{
    QString& date = m_pList->m_strDate;
    const int days = DaysInMonth(date.left(4).toInt(), date.mid(4, 2).toInt());
    QComboBox* combo = Combo(kDay);
    combo->clear();
    combo->addItem(QString());
    for (int d = 1; d <= days; ++d)
        combo->addItem(QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')));
    const QString day = date.mid(6, 2).trimmed();
    // Changing January to February turns "20240131" into "20240231". Since "31" is greater than
    // "29", the day is dropped and the whole month is shown. Both texts have two digits, so
    // comparing them as text works.
    if (!day.isEmpty() && days > 0 && day > QStringLiteral("%1").arg(days, 2, 10, QLatin1Char('0')))
        date = date.left(6);
    SelectText(combo, date.mid(6, 2).trimmed());
}

void CVkLogQueryDlg::FillOperations()
{
    const int module = LeadingNumber(m_pList->m_strModule);
    QList<int> codes;
    QStringList names;
    if (CVkAppServices* services = GetAppServices()) {
        // Module 0 has its operations in the system list and the other modules have their own.
        if (module == 0)
            services->GetSystemLogOperations(codes, names);
        else
            services->GetModuleLogOperations(module, codes, names);
    }
    QComboBox* combo = Combo(kOperation);
    combo->clear();
    combo->addItem(QString());
    // The full code is the module times 100 plus the operation's own number: 3 in module 12
    // becomes 1203, the value Refresh compares with nTaskID.
    for (int i = 0; i < codes.size() && i < names.size(); ++i)
        combo->addItem(QStringLiteral("%1 %2").arg(module * 100 + codes[i]).arg(names[i]));
    QString& operation = m_pList->m_strOperation;
    // An operation of another module would no longer be in the list yet would still filter, so it
    // is emptied.
    if (!operation.trimmed().isEmpty() && LeadingNumber(operation) / 100 != module)
        operation.clear();
    SelectText(combo, operation);
}

void CVkLogQueryDlg::ChooseItem(int comboId, const QString& text)
{
    QComboBox* combo = Combo(comboId);
    if (!combo)
        return;
    const int index = combo->findText(text);
    if (index < 0)
        return;
    // Setting the index does not emit activated, so the handler is called by hand. A text that is
    // not in the list changes nothing.
    combo->setCurrentIndex(index);
    OnListChosen(comboId);
}

// Writes one choice into the list's filters and refreshes the list. Choosing the value already set
// returns early, without a query.
void CVkLogQueryDlg::OnListChosen(int comboId)
{
    const QString choice = Combo(comboId)->currentText();
    CVkLogTaskList& list = *m_pList;
    QString& date = list.m_strDate;
    switch (comboId) {
    case kYear:
        if (choice == date.left(4))
            return;
        date = choice + date.mid(4);
        // The year matters for the number of days too, because of February in leap years.
        FillDays();
        break;
    case kMonth:
        if (choice == date.mid(4, 2))
            return;
        date = date.left(4) + choice + date.mid(6);
        FillDays();
        break;
    case kDay:
        // Trimmed, so that the two blanks of a date without a day equal the blank item.
        if (choice == date.mid(6, 2).trimmed())
            return;
        date = date.left(6) + choice;
        break;
    case kComputer:
        if (choice == list.m_strComputer)
            return;
        list.m_strComputer = choice;
        break;
    case kOperator:
        if (choice == list.m_strOperator)
            return;
        list.m_strOperator = choice;
        // Operator, operation and module shape the entry conditions, so they ask for a new search;
        // the date and computer cases leave the flag alone.
        list.m_bSearch = 1;
        break;
    case kOperation:
        if (choice == list.m_strOperation)
            return;
        list.m_strOperation = choice;
        list.m_bSearch = 1;
        break;
    case kModule:
        if (choice == list.m_strModule)
            return;
        list.m_strModule = choice;
        // Must run before the refresh, since it may empty an operation that belongs to the former
        // module.
        FillOperations();
        list.m_bSearch = 1;
        break;
    default: return;
    }
    // A combo's choice is no command that could be tried again: a log file another operator
    // holds is offered again here (重试).
    RunRetryingBusyFile([&] { list.Refresh(); }, this);
}

bool CVkLogQueryDlg::ValidateInput()
{
    const QList<int> selected = m_pList->GetSelectedItems();
    if (selected.size() != 1)
        return false;
    // Just the number is replaced here; the other fields of m_task stay as handed in, and the
    // owner reads the task's record by this number.
    m_pList->m_task.m_nTask = m_pList->TaskOfRow(selected.first());
    return true;
}
