/*
 * Maintains the operators of a year file and their rights: a list of operators, a list of ticked
 * rights for the selected one, and a small editor for code and name. Changes are written to the
 * database at once, operator by operator and tick by tick, so closing the dialog has nothing left
 * to save. Selecting an operator or a tab first sets the operator or the code prefix on the rights
 * list and then refills it. Code 101 is treated apart: it cannot be deleted or renumbered, and the
 * right shown for it cannot be taken away. Successful changes are logged after they are written.
 */
#include "admin/VkOperatorDlg.h"

#include "admin/VkLogDb.h"
#include "admin/VkYearFile.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "platform/db/JetDb.h"
#include "ui/VkEdit.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Also the lowest code that the editor accepts, see CVkOperatorEditDlg::ValidateInput.
const QString kSupervisor = QStringLiteral("101");
constexpr int ID_TOGGLE_RIGHT = 43116;
// OPR.NA holds eight bytes.
constexpr int kNameBytes = 8;

QString DatabaseFileName(JetDb* db)
{
    // A missing or closed database gives an empty name, so the lists can ask before a database is
    // set.
    return db && db->IsOpen() ? QFileInfo(db->GetName()).fileName() : QString();
}

void ShowEngineError(const JetError& error)
{
    VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
}

} // namespace

// ---------------------------------------------------------------- CVkOperatorList

CVkOperatorList::CVkOperatorList(QWidget* parent) : CVkListCtrl(parent)
{
}

void CVkOperatorList::OnPrepareContextMenu(QMenu* popup)
{
    RemoveMenuCommands(popup, {VkCmd::Cut, VkCmd::Copy, VkCmd::Paste});
}

bool CVkOperatorList::IsCommandAllowed(int command)
{
    switch (command) {
    case VkCmd::Open:
    case VkCmd::Modify: return GetSelectedCount() == 1;
    // The supervisor's row can be opened and modified like the others but not deleted; OnDelete
    // checks this once more itself.
    case VkCmd::Delete: return GetSelectedCount() == 1 && SelectedCode() != kSupervisor;
    // Refused here as well as taken out of the menu, so the commands stay disabled however they
    // are reached.
    case VkCmd::Cut:
    case VkCmd::Copy:
    case VkCmd::Paste: return false;
    default: return true;
    }
}

QString CVkOperatorList::GetDatabasePath()
{
    return DatabaseFileName(m_pDatabase);
}

void CVkOperatorList::Refill()
{
    // The old rows go even if the database turns out to be closed, so no operators of an earlier
    // state stay in view. The selection is lost with them; callers restore it with SelectCode or
    // SelectOnly.
    m_oprs.clear();
    DeleteAllItems();
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        return;
    LoadOperators(m_oprs, *m_pDatabase, 1);
    for (const CVkOpr& opr : m_oprs)
        AddRow({opr.m_strNo, opr.m_strName}, 0);
}

QString CVkOperatorList::SelectedCode() const
{
    // An empty code stands for "not exactly one row selected"; callers test for it before they
    // act.
    if (GetSelectedCount() != 1)
        return QString();
    return GetItemText(GetFirstSelectedItem(*this), 0);
}

bool CVkOperatorList::SelectCode(const QString& code)
{
    for (int row = 0; row < GetItemCount(); ++row)
        if (GetItemText(row, 0) == code) {
            SelectOnly(row);
            return true;
        }
    return false;
}

QString CVkOperatorList::ProposeCode() const
{
    // One more than the highest code, padded to three digits; gaps are not filled. With 101, 102
    // and 105 listed the proposal is 106.
    int highest = 0;
    for (int row = 0; row < GetItemCount(); ++row)
        highest = std::max(highest, int(StrToLong(GetItemText(row, 0))));
    return QStringLiteral("%1").arg(highest + 1, 3, 10, QLatin1Char('0'));
}

void CVkOperatorList::OnNew()
{
    if (!m_pDatabase)
        return;
    // The selected row, or else the last one, serves as the pattern whose name is put into the
    // editor; an empty list gives an empty name.
    int row = GetFirstSelectedItem(*this);
    if (row < 0)
        row = GetItemCount() - 1;
    m_current = row >= 0 ? CVkOpr(GetItemText(row, 0), GetItemText(row, 1), QString()) : CVkOpr();
    QString name = m_current.m_strName;
    // The editor comes up again after each operator saved, until it is cancelled, so several can
    // be entered in a row.
    for (;;) {
        CVkOperatorEditDlg dialog(*m_pDatabase, ProposeCode(), name, 1, this);
        if (dialog.DoModal() != IDOK)
            break;
        // Has to run before the next round, since ProposeCode takes the highest code from the rows
        // shown and would otherwise propose the code just used.
        Refill();
        SelectCode(dialog.m_strCode);
        name = dialog.m_strName;
    }
}

void CVkOperatorList::OnModify()
{
    const QString code = SelectedCode();
    if (code.isEmpty() || !m_pDatabase)
        return;
    const QString name = GetItemText(GetFirstSelectedItem(*this), 1);
    CVkOperatorEditDlg dialog(*m_pDatabase, code, name, 0, this);
    if (dialog.DoModal() != IDOK)
        return;
    // OK without a change wrote nothing, so the list and its selection can stay as they are.
    if (dialog.m_strCode == code && dialog.m_strName == name)
        return;
    Refill();
    // The operator is looked up under the code from the editor, because the old one is gone after
    // a renumbering.
    SelectCode(dialog.m_strCode);
}

void CVkOperatorList::OnDelete()
{
    const QString code = SelectedCode();
    // Remembered before the deletion, so that a neighbouring row can be selected afterwards.
    const int row = GetFirstSelectedItem(*this);
    if (code.isEmpty() || code == kSupervisor || !m_pDatabase)
        return;
    const QString name = GetItemText(row, 1);
    CVkAppServices* services = GetAppServices();
    try {
        // The result is read as a yes or no, whatever the name suggests: false means that the
        // operator has records and must stay.
        if (services && !services->CountReferences(*m_pDatabase, QStringLiteral("OPR"), code, nullptr)) {
            VkMessageBox(QStringLiteral("该操作员已有操作记录，不能删除！"), MB_ICONERROR);
            return;
        }
        // The operator goes with his rights, or neither goes.
        JetTransaction transaction(*m_pDatabase);
        m_pDatabase->Execute(QStringLiteral("Delete From OPR Where Opno=?"), {code}, dbFailOnError);
        m_pDatabase->Execute(QStringLiteral("Delete From PWR Where Opno=?"), {code}, dbFailOnError);
        transaction.commit();
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        ShowEngineError(error);
        return;
    }
    // Logged only after the commit, so a deletion that failed leaves no entry.
    CVkLogDb(10, QStringLiteral("删除操作员：") + name + u'(' + code + u')');
    Refill();
    // The row that moved up is selected, or the new last one: deleting row 4 of rows 0 to 4 leaves
    // four rows, and row 3 is selected.
    if (GetItemCount() > 0)
        SelectOnly(std::min(row, GetItemCount() - 1));
}

// ---------------------------------------------------------------- CVkRightList

CVkRightList::CVkRightList(QWidget* parent) : CVkListCtrl(parent)
{
    // The signal comes for ticks set by the user and by the program alike; OnItemChanged tells
    // them apart by m_bFilling and m_ticks.
    connect(m_model, &QStandardItemModel::itemChanged, this, &CVkRightList::OnItemChanged);
}

void CVkRightList::SetRights(const QStringList& codes, const QStringList& names)
{
    // The two lists run parallel, and their first entry is the supervisor's own right. The rows
    // shown do not change until Refill.
    m_codes = codes;
    m_names = names;
}

void CVkRightList::OnPrepareContextMenu(QMenu* popup)
{
    QAction* cut = nullptr;
    for (QAction* action : popup->actions())
        if (!action->isSeparator() && action->data().toInt() == VkCmd::Cut)
            cut = action;
    // The new command takes the place of 剪切, so it must be inserted while that action is still in
    // the menu. If there is none, insertAction appends at the end.
    popup->insertAction(cut, MakeMenuAction(QStringLiteral("收授操作权"), ID_TOGGLE_RIGHT));
    RemoveMenuCommands(popup, {VkCmd::Open, VkCmd::New, VkCmd::Delete, VkCmd::Modify, VkCmd::Cut, VkCmd::Copy,
                           VkCmd::Paste});
    // Only the first separator goes, as the commands it set apart have been removed. removeAction
    // does not delete the action, hence the explicit delete.
    for (QAction* action : popup->actions())
        if (action->isSeparator()) {
            popup->removeAction(action);
            delete action;
            break;
        }
}

bool CVkRightList::IsCommandAllowed(int command)
{
    switch (command) {
    // Works on several rows at once, unlike the commands of the operator list.
    case ID_TOGGLE_RIGHT: return GetSelectedCount() > 0;
    case VkCmd::Open:
    case VkCmd::New:
    case VkCmd::Delete:
    case VkCmd::Modify:
    case VkCmd::Cut:
    case VkCmd::Copy:
    case VkCmd::Paste: return false;
    default: return true;
    }
}

QString CVkRightList::GetDatabasePath()
{
    return DatabaseFileName(m_pDatabase);
}

bool CVkRightList::OnCommand(int command)
{
    if (command == ID_TOGGLE_RIGHT) {
        // The command counts as handled even when it is disabled, so it does not go on to the base
        // class.
        if (IsCommandEnabled(command))
            ToggleSelected();
        return true;
    }
    return CVkListCtrl::OnCommand(command);
}

void CVkRightList::Refill()
{
    // SetItemChecked below raises itemChanged for the rows; without the flag, filling the list
    // would be taken for the user granting rights.
    m_bFilling = true;
    DeleteAllItems();
    m_shownCodes.clear();
    m_ticks.clear();
    // For the supervisor the tab and the PWR table do not matter: the first entry is shown alone
    // and ticked.
    if (m_strOperator == kSupervisor) {
        if (!m_codes.isEmpty()) {
            AddRow({m_names.value(0)}, 0);
            SetItemChecked(0, true);
            m_shownCodes << m_codes.first();
            m_ticks << true;
        }
    } else {
        // Starts at 1 because entry 0 belongs to the supervisor and is not offered to other
        // operators.
        for (int i = 1; i < m_codes.size(); ++i) {
            // A tab shows the codes that begin with its prefix, so the tab with "03" shows the
            // codes starting with 03.
            if (!m_codes[i].startsWith(m_strPrefix))
                continue;
            const bool held = m_pDatabase && m_pDatabase->IsOpen()
                              && HasOperatorRight(m_strOperator, m_codes[i], *m_pDatabase) > 0;
            // The row differs from i as soon as a code has been skipped: if the first match is i =
            // 4, it goes into row 0. m_shownCodes and m_ticks are filled in step with the rows and
            // are indexed by row, not by i.
            const int row = GetItemCount();
            AddRow({m_names.value(i)}, 0);
            SetItemChecked(row, held);
            m_shownCodes << m_codes[i];
            m_ticks << held;
        }
    }
    m_bFilling = false;
}

void CVkRightList::SetTickQuietly(int row, bool on)
{
    // The former value is restored instead of false, so a call made during a filling does not end
    // the guard early.
    const bool filling = m_bFilling;
    m_bFilling = true;
    SetItemChecked(row, on);
    m_bFilling = filling;
}

void CVkRightList::OnItemChanged(QStandardItem* item)
{
    if (m_bFilling || !item || item->column() != 0)
        return;
    const int row = item->row();
    // The item may be reported before m_ticks has an entry for its row.
    if (row < 0 || row >= m_ticks.size())
        return;
    const bool ticked = item->checkState() == Qt::Checked;
    // itemChanged also reports changes other than the tick. m_ticks holds what the database is
    // known to hold, so only a difference from it needs storing.
    if (ticked == m_ticks[row])
        return;
    // The supervisor's rights are not his to lose; a refused change puts the tick back, as
    // does giving up on a busy file (重试 stores it again).
    bool stored = false;
    // stored stays false for the supervisor, after a failed write and when the user gives up on a
    // busy file; these cases share the way back below.
    if (m_strOperator != kSupervisor)
        RunRetryingBusyFile([&] { stored = StoreRight(row, ticked); }, this);
    if (!stored) {
        // Without the quiet setting, putting the tick back would come in here again as a new
        // change.
        SetTickQuietly(row, m_ticks[row]);
        return;
    }
    // Updated only after the write has succeeded, so that m_ticks keeps matching the database.
    m_ticks[row] = ticked;
}

bool CVkRightList::StoreRight(int row, bool grant)
{
    if (!m_pDatabase)
        return false;
    const QString code = m_shownCodes.value(row);
    const QString name = GetItemText(row, 0);
    try {
        if (grant) {
            // Another computer may have granted it meanwhile: one row per right.
            if (HasOperatorRight(m_strOperator, code, *m_pDatabase) == 0)
                m_pDatabase->Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values(?,?)"), {m_strOperator, code},
                                     dbFailOnError);
        } else {
            m_pDatabase->Execute(QStringLiteral("Delete From PWR Where OPNO=? And PWR=?"), {m_strOperator, code},
                                 dbFailOnError);
        }
    } catch (const JetError& error) {
        // Comes before the message so that a busy file can reach RunRetryingBusyFile in
        // OnItemChanged, which offers the retry; what remains is shown here and answered with
        // false.
        PassOnBusyFile(error);
        ShowEngineError(error);
        return false;
    }
    if (grant)
        CVkLogDb(10, QStringLiteral("为操作员(") + m_strOperator + QStringLiteral(")授权：") + name);
    else
        CVkLogDb(10, QStringLiteral("取消操作员(") + m_strOperator + QStringLiteral(")的操作权：") + name);
    return true;
}

void CVkRightList::ToggleSelected()
{
    // Changing the tick raises itemChanged, and OnItemChanged stores the right. The rows are
    // therefore written one by one, and a refused one gets its old tick back without undoing the
    // others.
    for (int row : GetSelectedItems())
        SetItemChecked(row, !IsItemChecked(row));
}

// ---------------------------------------------------------------- CVkOperatorDlg

CVkOperatorDlg::CVkOperatorDlg(JetDb& database, QWidget* parent) : CVkDlg(810, parent), m_database(database)
{
    setWindowTitle(QStringLiteral("操作员及其操作权限表"));
    m_bEnterMovesFocus = false;
    auto* operatorLabel = new QLabel(QStringLiteral("操作员："), this);
    m_pOperators = new CVkOperatorList(this);
    SetControlId(m_pOperators, 1044);
    m_pTabs = new QTabBar(this);
    SetControlId(m_pTabs, 1045);
    m_pRights = new CVkRightList(this);
    SetControlId(m_pRights, 1046);
    m_pLabel = new QLabel(this);
    SetControlId(m_pLabel, 1047);

    auto* left = new QVBoxLayout;
    left->addWidget(operatorLabel);
    left->addWidget(m_pOperators, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_pTabs);
    right->addWidget(m_pLabel);
    right->addWidget(m_pRights, 1);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 2);
    lists->addLayout(right, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1063, QStringLiteral("&X.关闭")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
}

bool CVkOperatorDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_prefixes.clear();
    // No handler is to see a tab index while m_prefixes has no entry for it yet.
    m_pTabs->blockSignals(true);
    while (m_pTabs->count() > 0)
        m_pTabs->removeTab(0);
    m_pTabs->addTab(QStringLiteral("共享权限"));
    // m_prefixes runs parallel to the tabs: the prefix at an index belongs to the tab at that
    // index, this one being the shared rights.
    m_prefixes << QStringLiteral("00");
    QStringList codes, names;
    if (CVkAppServices* services = GetAppServices()) {
        QStringList labels;
        QList<int> numbers;
        services->GetModuleTabs(labels, numbers);
        for (int i = 0; i < labels.size() && i < numbers.size(); ++i) {
            m_pTabs->addTab(labels[i]);
            // The module number as two digits, the form in which the right codes begin: 3 becomes
            // "03", 12 stays "12".
            m_prefixes << QStringLiteral("%1").arg(numbers[i], 2, 10, QLatin1Char('0'));
        }
        services->GetSystemFunctions(codes, names);
    }
    m_pTabs->setCurrentIndex(0);
    m_pTabs->blockSignals(false);
    connect(m_pTabs, &QTabBar::currentChanged, this, &CVkOperatorDlg::OnTabChanged);

    m_pOperators->SetDatabase(&m_database);
    m_pOperators->SetSingleSelection(true);
    m_pOperators->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pOperators->InsertColumns({QStringLiteral("代码"), QStringLiteral("姓  名")}, {60, 100});
    m_pOperators->Initialize();
    m_pOperators->LoadImageIcons({614});

    m_pRights->SetDatabase(&m_database);
    m_pRights->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    m_pRights->InsertColumns({QStringLiteral("操作权限")}, {240});
    m_pRights->Initialize();
    m_pRights->LoadImageIcons({615});
    m_pRights->SetRights(codes, names);
    m_pRights->SetTabPrefix(m_prefixes.first());
    // A fallback for an empty operator list: the rights list then shows the supervisor's entry.
    // Otherwise the first operator replaces it below, before the list is filled.
    m_pRights->SetOperator(kSupervisor);

    // The selection signal is not connected yet, so the first operator's rights and heading are
    // set by hand here.
    m_pOperators->Refill();
    if (m_pOperators->GetItemCount() > 0) {
        m_pOperators->SelectOnly(0);
        m_pRights->SetOperator(m_pOperators->GetItemText(0, 0));
        m_pLabel->setText(m_pOperators->GetItemText(0, 0) + u' ' + m_pOperators->GetItemText(0, 1)
                          + QStringLiteral("的操作权限："));
    }
    // Must come before the height is chosen, which depends on the row count: 7 rows give a height
    // of 12, 15 give 15 and 40 give 18.
    m_pRights->Refill();
    // A module's rights are read a screenful at a time, not eight rows.
    m_pRights->ShowRowsWhole(qBound(12, m_pRights->GetItemCount(), 18));
    connect(m_pOperators->GetDetailsView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CVkOperatorDlg::OnOperatorChanged);
    // An operator renamed (or the list filled again) is named anew above his rights.
    QAbstractItemModel* model = m_pOperators->GetDetailsView()->model();
    connect(model, &QAbstractItemModel::dataChanged, this, &CVkOperatorDlg::ShowOperatorHeading);
    connect(model, &QAbstractItemModel::rowsInserted, this, &CVkOperatorDlg::ShowOperatorHeading);
    connect(model, &QAbstractItemModel::modelReset, this, &CVkOperatorDlg::ShowOperatorHeading);
    return true;
}

void CVkOperatorDlg::ShowOperatorHeading()
{
    const int row = GetFirstSelectedItem(*m_pOperators);
    const QString code = m_pOperators->SelectedCode();
    // While the list is being refilled, the selected row may for a moment not be the operator
    // whose rights are shown; the heading then stays until OnOperatorChanged has brought the two
    // together.
    if (row < 0 || code.isEmpty() || code != m_pRights->GetOperator())
        return;
    m_pLabel->setText(QStringLiteral("“") + code + m_pOperators->GetItemText(row, 1) + QStringLiteral("”的操作权限："));
}

void CVkOperatorDlg::OnOperatorChanged()
{
    const QString code = m_pOperators->SelectedCode();
    // Refilling the operator list clears the selection for a moment; the rights stay in view until
    // an operator is selected again.
    if (code.isEmpty())
        return;
    // If the same operator is selected again, for instance after a change of name, his rights need
    // not be read anew; only the heading is.
    if (code != m_pRights->GetOperator()) {
        m_pRights->SetOperator(code);
        m_pRights->Refill();
    }
    ShowOperatorHeading();
}

void CVkOperatorDlg::OnTabChanged(int index)
{
    // QTabBar reports -1 when no tab is current.
    if (index < 0 || index >= m_prefixes.size())
        return;
    m_pRights->SetTabPrefix(m_prefixes[index]);
    m_pRights->Refill();
}

void CVkOperatorDlg::OnOK()
{
    // OK does not close this dialog, which has no such button; it opens the editor for the
    // selected operator. The command is enabled only for exactly one selected row.
    if (m_pOperators->IsCommandEnabled(VkCmd::Modify))
        m_pOperators->SendCommand(VkCmd::Modify);
}

bool CVkOperatorDlg::OnCommand(int id)
{
    if (id == 1063) {
        // IDCANCEL discards nothing, since the changes were written when they were made.
        EndDialog(IDCANCEL);
        return true;
    }
    return CVkDlg::OnCommand(id);
}

// ---------------------------------------------------------------- CVkOperatorEditDlg

CVkOperatorEditDlg::CVkOperatorEditDlg(JetDb& database, const QString& code, const QString& name, int add,
                                       QWidget* parent)
    : CVkPosDlg(811, parent),
      m_strName(name),
      m_strCode(code),
      m_nAdd(add),
      m_strOldName(name),
      m_strOldCode(code),
      m_database(database)
{
    m_pCode = new CVkEdit(this);
    SetControlId(m_pCode, 1042);
    m_pName = new CVkEdit(this);
    SetControlId(m_pName, 1043);
    auto* codeLabel = new QLabel(QStringLiteral("&N.代码："), this);
    codeLabel->setBuddy(m_pCode);
    auto* nameLabel = new QLabel(QStringLiteral("&M.姓名："), this);
    nameLabel->setBuddy(m_pName);
    auto* grid = new QGridLayout;
    grid->addWidget(codeLabel, 0, 0);
    grid->addWidget(m_pCode, 0, 1);
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(m_pName, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = MakeButton(IDOK, QStringLiteral("&S.保存"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

bool CVkOperatorEditDlg::OnInitDialog()
{
    m_pCode->SetInputType(QStringLiteral("STRING DIGIT"), 3);
    m_pCode->setMaxLength(3);
    // The field takes up to 20 characters; the narrower limit in bytes is checked in
    // ValidateInput, because the number of characters does not tell it.
    m_pName->SetInputType(QStringLiteral("STRING NOT |[]'\""), 20);
    m_pName->setMaxLength(20);
    CVkPosDlg::OnInitDialog();
    setWindowTitle(m_nAdd ? QStringLiteral("增加操作员...") : QStringLiteral("修改操作员..."));
    // The supervisor's code is fixed, only the name can be changed. The focus therefore goes to
    // the name, and false keeps it there.
    if (!m_nAdd && m_strOldCode == kSupervisor) {
        m_pCode->setEnabled(false);
        m_pName->setFocus();
        return false;
    }
    return true;
}

bool CVkOperatorEditDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        // Trimmed before the checks, so a name made of blanks counts as empty, and the codes are
        // compared without stray blanks.
        m_strCode = m_pCode->text().trimmed();
        m_strName = m_pName->text().trimmed();
    } else {
        m_pCode->setText(m_strCode);
        m_pName->setText(m_strName);
    }
    return true;
}

void CVkOperatorEditDlg::RenumberOperator(JetDb& db, const QString& oldCode, const QString& newCode,
                                          const QString& name)
{
    // Rights, module references and the operator row move together: a half-done
    // renumbering would leave rows pointing at an operator that is gone.
    JetTransaction transaction(db);
    // The caller must have made sure that newCode is free; otherwise the rights of two operators
    // would run together under one code. ValidateInput does so with LoadOperator.
    db.Execute(QStringLiteral("Update PWR Set Opno=? Where Opno=?"), {newCode, oldCode}, dbFailOnError);
    if (CVkAppServices* services = GetAppServices())
        services->UpdateReferences(db, QStringLiteral("OPR"), oldCode, newCode, nullptr, nullptr);
    // Writes the name too, so a change of both code and name needs no second update.
    db.Execute(QStringLiteral("Update OPR Set Opno=?,Na=? Where Opno=?"), {newCode, name, oldCode}, dbFailOnError);
    transaction.commit();
}

bool CVkOperatorEditDlg::ValidateInput()
{
    // Compared as a number, so "099" is refused and "101" is the first code accepted.
    if (StrToLong(m_strCode) < 101) {
        VkMessageBox(QStringLiteral("代码应不小于101，请重输！"), MB_ICONERROR);
        m_pCode->setFocus();
        return false;
    }
    if (m_strName.isEmpty()) {
        VkMessageBox(QStringLiteral("姓名不能为空，请重输！"), MB_ICONERROR);
        m_pName->setFocus();
        return false;
    }
    // The name column holds eight bytes: a longer name is refused before anything is written.
    if (Gb18030Width(m_strName) > kNameBytes) {
        // The width counts bytes, not characters: a common Chinese character takes two in GB18030
        // and a Latin letter one. Four characters or eight letters just fit, while three
        // characters with three letters need nine and are refused.
        VkMessageBox(QStringLiteral("姓名不能超过8个字节（4个汉字），请重输！"), MB_ICONERROR);
        m_pName->setFocus();
        return false;
    }
    try {
        CVkOpr existing;
        const bool exists = LoadOperator(m_strCode, existing, m_database);
        // When an operator is changed, his own code is naturally found in the table, so it counts
        // as taken only if the code was altered. For a new operator, an existing code is a
        // duplicate in any case.
        if (exists && (m_nAdd || m_strCode != m_strOldCode)) {
            VkMessageBox(QStringLiteral("该代码已存在，请重输！"), MB_ICONERROR);
            m_pCode->setFocus();
            return false;
        }
        // Only the OPR row is written for a new operator; his rights are granted afterwards in the
        // rights list.
        if (m_nAdd) {
            m_database.Execute(QStringLiteral("Insert Into OPR(OPNO,NA,PSD) Values(?,?,'')"), {m_strCode, m_strName},
                               dbFailOnError);
            CVkLogDb(10, QStringLiteral("增加操作员：") + m_strName + u'(' + m_strCode + u')');
            return true;
        }
        // Nothing was changed: the editor closes as after a success, but without a write or a log
        // entry.
        if (m_strCode == m_strOldCode && m_strName == m_strOldName)
            return true;
        // A new code also concerns the rights and the modules' references, hence the transaction
        // in RenumberOperator; a new name is a single update.
        if (m_strCode != m_strOldCode)
            RenumberOperator(m_database, m_strOldCode, m_strCode, m_strName);
        else
            m_database.Execute(QStringLiteral("Update OPR Set Na=? Where Opno=?"), {m_strName, m_strCode},
                               dbFailOnError);
    } catch (const JetError& error) {
        // As in StoreRight, a busy file is passed on before the remaining errors are shown; false
        // keeps the editor open with what was typed.
        PassOnBusyFile(error);
        ShowEngineError(error);
        return false;
    }
    // Reached only by a change that was written. The entry names the old code as well, so a
    // renumbering can be followed in the log.
    CVkLogDb(10, QStringLiteral("修改操作员(") + m_strOldCode + QStringLiteral(")为：") + m_strName + u'(' + m_strCode
                     + u')');
    // The logged-in operator's name follows his row.
    if (CVkAppServices* services = GetAppServices())
        if (CVkYearFile* yearFile = services->GetYearFilePtr();
            yearFile && yearFile->GetOperatorNo() == m_strOldCode)
            yearFile->SetOperatorName(m_strName);
    return true;
}
