/*
 * Lets an operator list the subjects kept by project or unit and add, change, free or pick one.
 * The list control reads its rows from the database and is filled again after each successful
 * change, so it shows what is stored and not what was typed. New and modify open the edit dialog,
 * whose ValidateInput checks the choices and writes them, while the list dialog in mode 1 hands
 * back the picked subject. The list and both dialogs keep a reference to the caller's JetDb, which
 * must outlive them.
 */
#include "split/CkModeDlg.h"

#include "data/AppServices.h"
#include "data/NumberText.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkKm.h"
#include "ui/VkEdit.h"
#include "ui/VkListCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

bool MayEdit()
{
    return HasFunctionRight(1, QStringLiteral("11"));
}

// A one-digit category is an index into labels: "3" shows labels[3]. Empty or longer text, or a
// digit beyond the labels given, is shown as it is stored.
QString Label(const QString& category, const QStringList& labels)
{
    const int n = StrToInt(category);
    return category.size() == 1 && n >= 0 && n < labels.size() ? labels[n] : category;
}

// OK and Cancel in the dialogs' own words, whatever Qt's translations say.
QDialogButtonBox* MakeOkCancel(QWidget* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    return buttons;
}

} // namespace

QString SplitModeText(const CZwSubt& subject, const QStringList& labels)
{
    // Each part that is set adds one entry, and join puts the sign between entries only: K0 "1",
    // no K1 and DW "1" give labels[1]×单位, and a subject with nothing set gives an empty text.
    QStringList parts;
    for (CZwSubt::TextField field : {CZwSubt::K0, CZwSubt::K1})
        if (!subject.Text(field).isEmpty())
            parts << Label(subject.Text(field), labels);
    if (!subject.Text(CZwSubt::DW).isEmpty())
        parts << QStringLiteral("单位");
    return parts.join(QStringLiteral("×"));
}

// ---------------------------------------------------------------- CCkModeListCtrl

CCkModeListCtrl::CCkModeListCtrl(int mode, JetDb& database, QWidget* parent)
    : CVkListCtrl(parent), m_nMode(mode), m_database(database)
{
}

QString CCkModeListCtrl::GetDatabasePath()
{
    return m_database.GetName();
}

void CCkModeListCtrl::OnPrepareContextMenu(QMenu* popup)
{
    // actions() returns the list by value, so taking entries out of the menu does not upset the
    // loop. removeAction only detaches the entry, hence the delete after it.
    for (QAction* action : popup->actions()) {
        const int id = action->data().toInt();
        if (id == VkCmd::Cut || id == VkCmd::Copy || id == VkCmd::Paste) {
            popup->removeAction(action);
            delete action;
        }
    }
}

// Picking may open a row without the right, since it changes nothing. Allowed and refused come
// back as 1 and 0, both final for the caller, which keeps them apart from -1.
int SplitListCommandRule(int command, int selectedCount, bool picking)
{
    switch (command) {
    case VkCmd::New:
        return MayEdit();
    case VkCmd::Open:
        return selectedCount == 1 && (picking || MayEdit());
    case VkCmd::Modify:
    case VkCmd::Delete:
        return selectedCount == 1 && MayEdit();
    default:
        return -1;
    }
}

bool CCkModeListCtrl::IsCommandAllowed(int command)
{
    if (const int rule = SplitListCommandRule(command, GetSelectedCount(), m_nMode == 1); rule >= 0)
        return rule != 0;
    switch (command) {
    case VkCmd::Copy:
    case VkCmd::Cut:
    case VkCmd::Paste:
        return false;
    default:
        return CVkListCtrl::IsCommandAllowed(command);
    }
}

// Gives an empty text when no row or more than one is selected, which OnModify takes as nothing to
// do and OnNew as a blank start.
QString CCkModeListCtrl::SelectedCode() const
{
    const QList<int> rows = GetSelectedItems();
    return rows.size() == 1 ? GetItemText(rows.first(), 0) : QString();
}

void CCkModeListCtrl::Fill()
{
    // The rows are rebuilt from nothing, so callers have to set the selection again afterwards.
    DeleteAllItems();
    QStringList labels;
    CCkKm::GetProjectNames(labels, m_database);
    CZwSubt subject(1);
    CVkDataArray subjects;
    subject.LoadSplitSubjects(m_database, subjects);
    for (int i = 0; i < subjects.GetSize(); ++i) {
        // The cast is unchecked and relies on LoadSplitSubjects filling the array with CZwSubt
        // records.
        const auto& s = static_cast<const CZwSubt&>(subjects[i]);
        AddRow({s.Code(), s.Name(), SplitModeText(s, labels),
                s.Long(CZwSubt::DLF) < 0 ? QStringLiteral("贷") : QStringLiteral("借")});
    }
}

void CCkModeListCtrl::SelectCode(const QString& code)
{
    ClearSelection();
    if (!code.isEmpty())
        SelectItemByText(code);
}

// After each OK the dialog opens again with the code just saved, so several subjects can be
// entered in a row; cancelling ends the loop. The dialog is built anew in each pass, so nothing
// but the code carries over.
void CCkModeListCtrl::OnNew()
{
    QString code = SelectedCode();
    for (;;) {
        CCkModeDlg dialog(1, code, m_database, this);
        if (dialog.DoModal() != IDOK)
            return;
        code = dialog.m_subject.Code();
        Fill();
        SelectCode(code);
    }
}

void CCkModeListCtrl::OnOpen()
{
    if (m_nMode == 1) {
        // Picking acts as if OK were pressed, so the list dialog's ValidateInput does the checking
        // and loading in one place.
        if (auto* dialog = qobject_cast<CVkDlg*>(window()))
            dialog->SendCommand(IDOK);
        return;
    }
    OnModify();
}

void CCkModeListCtrl::OnModify()
{
    const QString code = SelectedCode();
    if (code.isEmpty())
        return;
    CCkModeDlg dialog(0, code, m_database, this);
    if (dialog.DoModal() != IDOK)
        return;
    Fill();
    // The account field is locked in mode 0, so the old code still finds the row.
    SelectCode(code);
}

void CCkModeListCtrl::OnDelete()
{
    const QList<int> rows = GetSelectedItems();
    if (rows.size() != 1)
        return;
    CZwSubt subject(1);
    // Just the code is set in the record, to name the subject to free. On failure the list is not
    // filled again and the selection stays.
    subject.Code() = GetItemText(rows.first(), 0);
    if (!subject.DisableSplitAccounting(m_database))
        return;
    Fill();
    const int count = GetItemCount();
    if (count == 0)
        return;
    // Of five rows, removing index 1 leaves index 1 on the next subject, while removing index 4
    // leaves four rows and steps back to 3.
    const int row = rows.first() >= count ? count - 1 : rows.first();
    SelectOnly(row);
    EnsureVisible(row);
}

// ---------------------------------------------------------------- CCkModeListDlg

CCkModeListDlg::CCkModeListDlg(int mode, const QString& code, JetDb& database, QWidget* parent)
    : CVkDlg(IDD, parent), m_nMode(mode), m_strCode(code), m_database(database)
{
    setWindowTitle(QStringLiteral("设置核算模式"));
    m_pList = new CCkModeListCtrl(mode, database, this);
    SetControlId(m_pList, IDC_LIST);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    auto* buttons = MakeOkCancel(this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { SendCommand(IDOK); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { SendCommand(IDCANCEL); });
    layout->addWidget(buttons);
    resize(520, 360);
}

bool CCkModeListDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    // Enter is to reach OK instead of moving the focus; ValidateInput then tells by the focus what
    // it means.
    m_bEnterMovesFocus = false;
    SetDefID(IDOK);
    m_pList->InsertColumns({QStringLiteral("会计科目"), QStringLiteral("名称"), QStringLiteral("核算方式"),
                            QStringLiteral("余额方向")},
                           {90, 180, 160, 60});
    m_pList->AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_pList->SetViewMode(LVS_REPORT);
    m_pList->Initialize();
    m_pList->Fill();
    m_pList->SelectCode(m_strCode);
    return true;
}

bool CCkModeListDlg::ValidateInput()
{
    if (m_nMode == 0) {
        // Enter in the list changes the selected subject's mode; 确定 itself closes the list,
        // as its name says, rather than open 修改核算模式 once more.
        if (focusWidget() != m_pList && !m_pList->isAncestorOf(focusWidget()))
            return true;
        m_pList->OnModify();
        return false;
    }
    if (!m_pList->IsCommandAllowed(VkCmd::Open))
        return false;
    m_selected.clear();
    if (m_pList->GetSelectedTexts(m_selected) != 1)
        return false;
    // The record is read from the database, not from the row texts, so it carries the stored
    // settings; the pick is refused unless the load returns 1.
    return m_subject.LoadSplitSubject(m_pList->SelectedCode(), m_database) == 1;
}

// ---------------------------------------------------------------- CCkModeDlg

CCkModeDlg::CCkModeDlg(int mode, const QString& code, JetDb& database, QWidget* parent)
    : CVkPosDlg(IDD, parent), m_nMode(mode), m_strCode(code), m_database(database)
{
    m_pAccount = new CVkEdit(this);
    SetControlId(m_pAccount, IDC_ACCOUNT);
    auto* pick = new QPushButton(QStringLiteral("..."), this);
    SetControlId(pick, IDC_PICK);
    connect(pick, &QPushButton::clicked, this, [this] { SendCommand(IDC_PICK); });
    m_pName = new QLineEdit(this);
    SetControlId(m_pName, IDC_NAME);
    m_pName->setReadOnly(true);
    m_pFirst = new QComboBox(this);
    SetControlId(m_pFirst, IDC_FIRST);
    m_pSecond = new QComboBox(this);
    SetControlId(m_pSecond, IDC_SECOND);
    m_pUnit = new QCheckBox(QStringLiteral("单位"), this);
    SetControlId(m_pUnit, IDC_UNIT);
    m_pDebit = new QRadioButton(QStringLiteral("借"), this);
    SetControlId(m_pDebit, IDC_DEBIT);
    m_pCredit = new QRadioButton(QStringLiteral("贷"), this);
    SetControlId(m_pCredit, IDC_CREDIT);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("会计科目"), this), 0, 0);
    grid->addWidget(m_pAccount, 0, 1);
    grid->addWidget(pick, 0, 2);
    grid->addWidget(m_pName, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("核算项目"), this), 2, 0);
    grid->addWidget(m_pFirst, 2, 1);
    grid->addWidget(m_pSecond, 3, 1);
    grid->addWidget(m_pUnit, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("余额方向"), this), 5, 0);
    auto* sides = new QHBoxLayout;
    sides->addWidget(m_pDebit);
    sides->addWidget(m_pCredit);
    grid->addLayout(sides, 5, 1);
    auto* buttons = MakeOkCancel(this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { SendCommand(IDOK); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { SendCommand(IDCANCEL); });
    grid->addWidget(buttons, 6, 0, 1, 3);
    // Typing is no command: a file another operator holds is asked about here, with 重试.
    connect(m_pAccount, &QLineEdit::textChanged, this, [this] { RunRetryingBusyFile([this] { RefreshName(); }, this); });
}

bool CCkModeDlg::OnInitDialog()
{
    CVkPosDlg::OnInitDialog();
    m_pAccount->SetInputType(QStringLiteral("MDBSTRING 0123456789-"), 25);
    m_pAccount->setMaxLength(25);
    m_pAccount->setEnabled(m_nMode == 1);
    if (QWidget* pick = GetDlgItem(IDC_PICK))
        pick->setEnabled(m_nMode == 1);
    QComboBox* combos[] = {m_pFirst, m_pSecond};
    CCkKm::FillProjectCombos(2, combos, m_database);
    // The blank entry goes in front after the categories are filled in, which moves each of them
    // up by one and leaves index 0 for no project.
    for (QComboBox* combo : combos)
        combo->insertItem(0, QString());
    m_subject.Code() = m_strCode;
    if (m_nMode == 1) {
        setWindowTitle(QStringLiteral("将某一会计科目指定成分项目或单位核算..."));
        // Nothing is chosen for the operator: a subject kept by unit only is 单位 alone.
        m_pFirst->setCurrentIndex(0);
        m_pSecond->setCurrentIndex(0);
        m_pUnit->setChecked(false);
        m_pDebit->setChecked(true);
    } else {
        setWindowTitle(QStringLiteral("修改核算模式..."));
        m_subject.LoadSplitSubject(m_strCode, m_database);
        // Keeps the mode as stored, since ValidateInput overwrites m_subject and
        // ChangeSplitAccounting takes both.
        m_previous.Copy(m_subject);
        // An empty category gives 0, the blank entry, and "3" gives 4.
        const auto index = [](const QString& category) { return category.isEmpty() ? 0 : StrToInt(category) + 1; };
        m_pFirst->setCurrentIndex(index(m_subject.Text(CZwSubt::K0)));
        m_pSecond->setCurrentIndex(index(m_subject.Text(CZwSubt::K1)));
        m_pUnit->setChecked(StrToInt(m_subject.Text(CZwSubt::DW)) != 0);
        (m_subject.Long(CZwSubt::DLF) >= 0 ? m_pDebit : m_pCredit)->setChecked(true);
    }
    m_pAccount->setText(m_strCode);
    // setText sends textChanged only when the text differs, so an empty code would not refresh the
    // name without this call.
    RefreshName();
    return true;
}

void CCkModeDlg::RefreshName()
{
    CZwSubt subject(1);
    subject.Code() = m_pAccount->text().trimmed();
    m_pName->setText(!subject.Code().isEmpty() && subject.Find(m_database, 0, true) > 0 ? subject.Name() : QString());
}

bool CCkModeDlg::OnCommand(int id)
{
    if (id == IDC_PICK) {
        Pick();
        return true;
    }
    return CVkPosDlg::OnCommand(id);
}

void CCkModeDlg::Pick()
{
    CZwSubtDlg dialog(1, m_database, 1, m_pAccount->text().trimmed(), 0, 0, 0, 0, 0, 0, this);
    if (dialog.DoModal() != IDOK)
        return;
    const QString chosen = !dialog.m_selectedCodes.isEmpty() ? dialog.m_selectedCodes.first() : QString();
    if (!chosen.isEmpty())
        m_pAccount->setText(chosen);
    // Choosing the code that is already in the field sends no textChanged, so the name is
    // refreshed here as well.
    RefreshName();
    m_pAccount->setFocus();
}

// Returns false in every case, so a check can show its message, place the focus and fail in one
// statement.
bool CCkModeDlg::Refuse(const QString& message, QWidget* focus)
{
    VkMessageBox(message, MB_ICONERROR);
    focus->setFocus();
    return false;
}

bool CCkModeDlg::ValidateInput()
{
    const QString code = m_pAccount->text().trimmed();
    int a = m_pFirst->currentIndex();
    int b = m_pSecond->currentIndex();
    if (code.isEmpty())
        return Refuse(QStringLiteral("应指定一个存在的会计科目！"), m_pAccount);
    // Two blanks are equal too, but that case is left to the next check, since a unit alone is
    // enough.
    if (a == b && a > 0)
        return Refuse(QStringLiteral("核算方式中两组项目应不同！"), m_pFirst);
    if (a <= 0 && b <= 0 && !m_pUnit->isChecked())
        return Refuse(QStringLiteral("核算方式应至少选一！"), m_pFirst);
    // Puts the categories in rising order and closes a gap at the front, so a pair is stored one
    // way whichever combo each was chosen in. Indexes 5 and 2 become 2 and 5; 4 and blank become 0
    // and 4 by the swap, then 4 and 0.
    if (a > b)
        std::swap(a, b);
    if (a <= 0 && b > 0) {
        a = b;
        b = 0;
    }
    int quantities = 0;
    for (int index : {a, b}) {
        if (index <= 0)
            continue;
        int quantity = 0;
        QString name;
        CCkKm::GetProjectInfo(index - 1, quantity, name, m_database);
        quantities += quantity != 0;
    }
    if (quantities > 1)
        return Refuse(QStringLiteral("两个核算项目中只能有一个是按数量金额核算的！"), m_pFirst);
    m_subject.Code() = code;
    // Goes back from combo index to category: index 3 is stored as "2", blank as an empty text.
    m_subject.Text(CZwSubt::K0) = a > 0 ? QString::number(a - 1) : QString();
    m_subject.Text(CZwSubt::K1) = b > 0 ? QString::number(b - 1) : QString();
    m_subject.Text(CZwSubt::DW) = m_pUnit->isChecked() ? QStringLiteral("1") : QString();
    m_subject.Long(CZwSubt::DLF) = m_pDebit->isChecked() ? 1 : -1;
    if (m_nMode == 1)
        return m_subject.EnableSplitAccounting(m_database) == 1;
    // m_previous is still the mode as loaded, even after a refused earlier try. A result other
    // than 1 makes the validation fail, as it does for a new subject above.
    return m_subject.ChangeSplitAccounting(m_previous, m_database) == 1;
}
