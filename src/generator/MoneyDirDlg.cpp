/*
 * Lists the money accounts by code and name, lets the operator add, change and delete them, and
 * when selecting gives back the code of the chosen row. The dialog owns the list, and the list
 * opens the edit dialog, which stores an account itself when its input is accepted. The list keeps
 * the accounts in m_accounts in the same order as its rows, so a row number is also an index into
 * that array. Adding and changing read everything again and find the account by its code, while
 * deleting removes the row and the array entry side by side.
 */
#include "generator/MoneyDirDlg.h"

#include "admin/VkLogDb.h"
#include "data/NumberText.h"
#include "generator/InvDlgHelpers.h"
#include "platform/db/JetDb.h"
#include "ui/VkEdit.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// 7 becomes "0007"; a number of more than four digits is not cut.
QString FourDigits(int code)
{
    return QString::number(code).rightJustified(4, u'0');
}

}  // namespace

// ---------------------------------------------------------------- CMoneyDirList

CMoneyDirList::CMoneyDirList(JetDb& database, bool selecting, CMoneyDirDlg* dialog, QWidget* parent)
    : CVkListCtrl(parent), m_database(database), m_bSelecting(selecting), m_pDialog(dialog)
{
}

QString CMoneyDirList::GetDatabasePath()
{
    return m_database.GetName();
}

void CMoneyDirList::Refresh()
{
    // The array and the rows are rebuilt together, which keeps row numbers valid as indexes. The
    // selection is not restored here: callers that need it call SelectCode afterwards.
    m_accounts.clear();
    MoneyDirReadAll(m_accounts, m_database);
    DeleteAllItems();
    for (const CVkStringTriple& account : m_accounts)
        AddRow({account.s1, account.s2}, 0);
}

bool CMoneyDirList::SelectCode(const QString& code)
{
    // The search runs over m_accounts, so a code stored since the last Refresh is not found; in
    // that case the selection stays as it is.
    const int row = FindTripleByCode(code, m_accounts);
    if (row < 0)
        return false;
    SelectOnly(row);
    EnsureVisible(row);
    return true;
}

void CMoneyDirList::OnPrepareContextMenu(QMenu* popup)
{
    // This is a copy of the action list, so the indexes hold while actions are removed from the
    // popup.
    const QList<QAction*> actions = popup->actions();
    for (int i = 0; i < actions.size(); ++i) {
        const int command = actions[i]->data().toInt();
        if ((command == VkCmd::Open && !m_bSelecting) || command == VkCmd::Cut || command == VkCmd::Copy
            || command == VkCmd::Paste) {
            popup->removeAction(actions[i]);
        } else if (command == VkCmd::Delete && i + 1 < actions.size() && actions[i + 1]->isSeparator()) {
            // Delete itself stays and only the separator after it goes; the extra step of `i`
            // passes over the removed separator.
            popup->removeAction(actions[i + 1]);
            ++i;
        }
    }
}

bool CMoneyDirList::IsCommandAllowed(int command)
{
    switch (command) {
    case VkCmd::Open:
    case VkCmd::Modify:
        return GetSelectedCount() == 1;
    case VkCmd::Delete:
        return GetSelectedCount() >= 1;
    default:
        return true;
    }
}

QPoint CMoneyDirList::EditPosition() const
{
    // The lower left corner in screen coordinates; the edit dialog subtracts its own height from
    // it and so stands above this point.
    return mapToGlobal(rect().bottomLeft());
}

void CMoneyDirList::OnNew()
{
    const QList<int> selected = GetSelectedItems();
    // Without a selection the last row serves as the template for the name; an empty list gives -1
    // and the name starts empty.
    const int templateRow = selected.isEmpty() ? GetItemCount() - 1 : selected.first();
    CVkStringTriple account;
    if (templateRow > 0 && templateRow < m_accounts.size())
        account.s2 = m_accounts[templateRow].s2;
    const QPoint at = EditPosition();
    // Each confirmed account opens the dialog again for another one, with the name just entered as
    // the proposal, until the operator cancels. The next code is asked for on every turn because
    // the account just stored has used up the previous one.
    for (;;) {
        QString next;
        MoneyDirNextCode(next, m_database);
        account.s1 = FourDigits(ScanDecimalInt(next));
        account.s3.clear();
        CMoneyDirEditDlg dialog(account, at.x(), at.y(), m_database, true, this);
        if (dialog.DoModal() != IDOK)
            break;
        Refresh();
        SelectCode(dialog.GetAccount().s1);
        account.s2 = dialog.GetAccount().s2;
    }
}

void CMoneyDirList::OnOpen()
{
    if (GetSelectedCount() < 1)
        return;
    // When selecting, opening a row acts as the dialog's OK, and ValidateInput takes the code from
    // there.
    if (m_bSelecting)
        m_pDialog->SendCommand(IDOK);
    else
        OnModify();
}

void CMoneyDirList::OnModify()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.isEmpty() || selected.first() >= m_accounts.size())
        return;
    const QPoint at = EditPosition();
    // The dialog edits its own copy of the account, so cancelling leaves m_accounts unchanged.
    CMoneyDirEditDlg dialog(m_accounts[selected.first()], at.x(), at.y(), m_database, false, this);
    if (dialog.DoModal() != IDOK)
        return;
    Refresh();
    // The row is looked up by the code the dialog gives back, since the code itself may have been
    // changed.
    SelectCode(dialog.GetAccount().s1);
}

void CMoneyDirList::OnDelete()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.isEmpty())
        return;
    // A deletion cannot be taken back: it is asked for once.
    if (VkMessageBox(QStringLiteral("真的要删除吗？"), MB_YESNO | MB_ICONQUESTION, QString(), this) != IDYES)
        return;
    QString note;
    int deleted = 0;
    // Going from the last row to the first keeps the remaining row numbers right: with rows 2 and
    // 5 selected, removing 5 does not move 2. The log note therefore names the codes from the
    // bottom up.
    for (int i = int(selected.size()) - 1; i >= 0; --i) {
        const int row = selected[i];
        if (row >= m_accounts.size())
            continue;
        const QString code = m_accounts[row].s1;
        // A refused account is reported and keeps its row, and the run goes on with the next one.
        if (MoneyDirDelete(code, m_database)) {
            note += QStringLiteral("  ") + code;
            if (++deleted % 20 == 0)
                note += u'\n';
            // Row and array entry must go together, or later row numbers would point at other
            // accounts.
            DeleteItem(row);
            m_accounts.removeAt(row);
        } else {
            VkMessageBox(QStringLiteral("“") + code + QStringLiteral("”已被引用，不能删除！"), MB_OK | MB_ICONWARNING,
                         QString(), this);
        }
    }
    // When every deletion was refused, nothing is logged and the selection is left alone.
    if (deleted == 0)
        return;
    CVkLogDb(8, 2, QStringLiteral("删除：") + note);
    // Selects the row that moved up into the first deleted place, or the last row when there is
    // none: after deleting row 4 of five rows, min(4, 3) selects row 3.
    if (GetItemCount() > 0)
        SelectOnly(std::min(selected.first(), GetItemCount() - 1));
}

// ---------------------------------------------------------------- CMoneyDirDlg

CMoneyDirDlg::CMoneyDirDlg(JetDb& database, const QString& code, int selecting, QWidget* parent)
    : CVkDlg(936, parent), m_strCode(code), m_bSelecting(selecting == 1)
{
    setWindowTitle(QStringLiteral("货币资金帐户目录..."));
    m_bEnterMovesFocus = false;
    // Any `selecting` value other than 1 means browsing, where the list's menu has no Open item.
    m_pList = new CMoneyDirList(database, m_bSelecting, this, this);
    SetControlId(m_pList, 1022);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    resize(440, 320);
}

bool CMoneyDirDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_pList->AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_pList->SetViewMode(LVS_REPORT);
    m_pList->InsertColumns({QStringLiteral("账户代码"), QStringLiteral("账户名称")}, {100, 300});
    m_pList->Initialize();
    m_pList->Refresh();
    // Needs the Refresh above, as SelectCode searches the accounts it read. An empty or unknown
    // code falls back to the first row, and an empty list selects nothing.
    if (m_pList->GetItemCount() > 0 && (m_strCode.isEmpty() || !m_pList->SelectCode(m_strCode))) {
        m_pList->SelectOnly(0);
        m_pList->EnsureVisible(0);
    }
    return true;
}

bool CMoneyDirDlg::ValidateInput()
{
    const QList<int> selected = m_pList->GetSelectedItems();
    if (selected.isEmpty())
        return false;
    // When browsing, OK edits the selected account, and the false answer keeps the directory open.
    if (!m_bSelecting) {
        m_pList->OnModify();
        return false;
    }
    // value() gives an empty code rather than reading out of range if the row has no account.
    m_strCode = m_pList->GetAccounts().value(selected.first()).s1;
    return true;
}

// ---------------------------------------------------------------- CMoneyDirEditDlg

CMoneyDirEditDlg::CMoneyDirEditDlg(const CVkStringTriple& account, int x, int y, JetDb& database, bool add,
                                   QWidget* parent)
    : CVkPosDlg(937, parent), m_account(account), m_strOldCode(account.s1), m_database(database), m_bAdd(add),
      m_position(x, y)
{
    m_pCode = new CVkEdit(this);
    SetControlId(m_pCode, 1025);
    m_pName = new CVkEdit(this);
    SetControlId(m_pName, 1026);
    QPushButton* ok = MakeButton(IDOK, QStringLiteral("&S.确认"));
    QPushButton* cancel = MakeButton(IDCANCEL, QStringLiteral("&X.取消"));
    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("帐户代码："), this), 0, 0);
    form->addWidget(m_pCode, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("帐户名称："), this), 1, 0);
    form->addWidget(m_pName, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Every change reaches the members at once.
    connect(m_pCode, &QLineEdit::textChanged, this, [this](const QString& text) { m_account.s1 = text; });
    connect(m_pName, &QLineEdit::textChanged, this, [this](const QString& text) { m_account.s2 = text; });
}

bool CMoneyDirEditDlg::OnInitDialog()
{
    setWindowTitle(m_bAdd ? QStringLiteral("新增...") : QStringLiteral("修改..."));
    m_pCode->SetInputType(QStringLiteral("STRING DIGIT"), 4);
    m_pCode->setMaxLength(4);
    m_pName->SetInputType(QStringLiteral("STRING NOT |[]'"), 50);
    m_pName->setMaxLength(50);
    CVkPosDlg::OnInitDialog();
    // Its lower edge on the list's, over the dialog of the list: below it, it stood off that
    // dialog, at the screen's bottom.
    move(m_position.x(), m_position.y() - frameGeometry().height());
    return true;
}

bool CMoneyDirEditDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_account.s1 = m_pCode->text();
        m_account.s2 = m_pName->text();
    } else {
        // Setting the texts also fires the textChanged handlers, which write the same values back
        // to the members.
        m_pCode->setText(m_account.s1);
        m_pName->setText(m_account.s2);
    }
    return true;
}

bool CMoneyDirEditDlg::ValidateInput()
{
    // "0000" counts as no code, just like an empty text.
    const int number = ScanDecimalInt(m_account.s1);
    if (m_account.s1.trimmed().isEmpty() || number == 0)
        return RefuseInput(this, QStringLiteral("账户代码不能为空！重输。"), m_pCode);
    // The code is brought to four digits before it is stored, so "7" and "0007" cannot become two
    // accounts.
    m_account.s1 = FourDigits(number);
    if (m_account.s2.isEmpty())
        return RefuseInput(this, QStringLiteral("账户名称不能为空！重输。"), m_pName);
    // Shown before storing, so that a refusal leaves the operator looking at the very code the
    // message names.
    m_pCode->setText(m_account.s1);
    // A new account has no third text; a changed one keeps its own.
    if (m_bAdd)
        m_account.s3.clear();
    // The old code finds the record to change, because m_account.s1 may already hold a new one. A
    // false answer is reported as a code already in use.
    const bool stored =
        m_bAdd ? MoneyDirInsert(m_account, m_database) : MoneyDirUpdate(m_strOldCode, m_account, m_database);
    if (!stored)
        return RefuseInput(this, QStringLiteral("账户代码“") + m_account.s1 + QStringLiteral("”已存在！重输。"), m_pCode);
    // Logged only after the account is stored. The three-text arg() replaces its places in one
    // pass, so a "%1" typed into the name stays as typed.
    CVkLogDb(8, 2,
             m_bAdd ? QStringLiteral("新增：%1").arg(m_account.s1)
                    : QStringLiteral("修改：%1为%2_%3").arg(m_strOldCode, m_account.s1, m_account.s2));
    return true;
}
