/*
 * Edits a variable table as a working copy and hands it back only on OK. The list owns that copy,
 * and row n shows entry n of its variables, so each change is made in the table first and the rows
 * are then rebuilt from it. Buttons, context menu and keys lead to the same list handlers. Adding
 * and modifying open the edit dialog, which checks a name against the working copy through its
 * parent before the list stores the result.
 */
#include "formula/VkVarTabDlg.h"

#include "data/NumberText.h"
#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "ui/VkEdit.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The stored name column holds ten characters.
constexpr int kNameWidth = 10;

// Any type other than 4 and 5 shows as automatic, in line with SetType of the edit dialog.
QString TypeText(int type)
{
    if (type == 5)
        return QStringLiteral("字符");
    if (type == 4)
        return QStringLiteral("数值");
    return QStringLiteral("自动");
}

// The next line of the rest, without its "\n"; the rest when no "\n" is left.
QString TakeLine(QString& rest)
{
    // With "#a" and "5" each followed by a line break, the first call returns "#a" and leaves the
    // "5" line. Once the rest is empty, further calls return empty lines, so a cut-off entry is
    // read with empty fields.
    const qsizetype at = rest.indexOf(u'\n');
    QString line;
    if (at < 0) {
        line = rest;
        rest.clear();
    } else {
        line = rest.left(at);
        rest.remove(0, at + 1);
    }
    return line;
}

} // namespace

// --- CVkVarTabList ---

CVkVarTabList::CVkVarTabList(CVkVarTabDlg* dialog) : CVkListCtrl(dialog), m_pDialog(dialog)
{
}

void CVkVarTabList::FillList()
{
    DeleteAllItems();
    for (const CVkVar& var : std::as_const(m_table.vars))
        AddRow({var.strName, var.strFormula, TypeText(var.nType), var.strNote}, 0);
}

void CVkVarTabList::ShowRow(int row)
{
    // The range test also covers an empty table, where callers pass the row count less one, that
    // is -1.
    if (row < 0 || row >= GetItemCount())
        return;
    SelectOnly(row);
}

void CVkVarTabList::OnPrepareContextMenu(QMenu* popup)
{
    // The defaults command takes the place of Cut. Cut is needed as the anchor for both
    // insertions, so it is removed last; a menu without Cut is left as it is.
    QAction* cut = nullptr;
    for (QAction* action : popup->actions())
        if (!action->isSeparator() && action->data().toInt() == VkCmd::Cut)
            cut = action;
    if (!cut)
        return;
    popup->insertAction(cut, MakeMenuAction(QStringLiteral("取默认值"), ID_VKVAR_DEFAULTS));
    popup->insertSeparator(cut);
    popup->removeAction(cut);
    delete cut;
}

// Modify works on one variable, while Delete and Copy take any number of rows. New, Paste and the
// defaults command need no selection and fall to the default case.
bool CVkVarTabList::IsCommandAllowed(int command)
{
    switch (command) {
    case VkCmd::Open:
    case VkCmd::Modify:
        return GetSelectedCount() == 1;
    case VkCmd::Delete:
    case VkCmd::Copy:
        return GetSelectedCount() > 0;
    case VkCmd::Cut:
        return false;
    default:
        return true;
    }
}

void CVkVarTabList::CollectIcons(QList<int>& iconIds)
{
    iconIds << 621;
}

bool CVkVarTabList::OnCommand(int command)
{
    if (command == ID_VKVAR_DEFAULTS) {
        ResetDefaults();
        return true;
    }
    return CVkListCtrl::OnCommand(command);
}

bool CVkVarTabList::OnKeyPress(QKeyEvent* event)
{
    // Enter in the list modifies its variable rather than closing the dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // The key counts as handled even when Modify is not available, for instance with two rows
        // selected, so it does not travel on to the dialog's default button.
        SendIfEnabled(VkCmd::Modify);
        return true;
    }
    return CVkListCtrl::OnKeyPress(event);
}

void CVkVarTabList::OnNew()
{
    // The empty old name puts the edit dialog in adding mode, where the name is checked against
    // the whole table.
    CVkVarEditDlg dlg(QStringLiteral("新增变量"), QString(), m_pDialog);
    dlg.m_strName = QStringLiteral("#");
    const int first = GetFirstSelectedItem(*this);
    // The first selected variable serves as a pattern: its formula, type and note are offered, but
    // not its name, which has to be new.
    if (first >= 0 && first < m_table.vars.size()) {
        const CVkVar& from = m_table.vars[first];
        dlg.m_strFormula = from.strFormula;
        dlg.SetType(from.nType);
        dlg.m_strNote = from.strNote;
    }
    if (dlg.DoModal() != IDOK)
        return;
    m_table.vars.append(CVkVar(dlg.m_strName, dlg.m_strFormula, dlg.GetType(), dlg.m_strNote));
    FillList();
    ShowRow(GetItemCount() - 1);
    m_pDialog->UpdateButtons();
}

void CVkVarTabList::OnModify()
{
    const int row = GetFirstSelectedItem(*this);
    if (row < 0 || row >= m_table.vars.size())
        return;
    const CVkVar& var = m_table.vars[row];
    // The old name lets the edit dialog accept an unchanged name, which the table still contains
    // at that point.
    CVkVarEditDlg dlg(QStringLiteral("修改变量"), var.strName, m_pDialog);
    dlg.m_strName = var.strName;
    dlg.m_strFormula = var.strFormula;
    dlg.SetType(var.nType);
    dlg.m_strNote = var.strNote;
    if (dlg.DoModal() != IDOK)
        return;
    // Replaced in place, so the variable keeps its position and the same row can be selected
    // again.
    m_table.vars[row] = CVkVar(dlg.m_strName, dlg.m_strFormula, dlg.GetType(), dlg.m_strNote);
    FillList();
    ShowRow(row);
}

void CVkVarTabList::OnDelete()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.isEmpty())
        return;
    // Works from the last selected row to the first, which relies on the rows being in ascending
    // order. With rows 1 and 3 selected, removing 3 first leaves 1 valid; removing 1 first would
    // shift the rows, and index 3 would then hit the former row 4.
    for (qsizetype i = selected.size() - 1; i >= 0; --i)
        if (selected[i] < m_table.vars.size())
            m_table.vars.removeAt(selected[i]);
    FillList();
    if (GetItemCount() > 0)
        ShowRow(std::min(selected.first(), GetItemCount() - 1));
    m_pDialog->UpdateButtons();
}

void CVkVarTabList::OnCopy()
{
    QString text;
    for (int row : GetSelectedItems()) {
        if (row >= m_table.vars.size())
            continue;
        const CVkVar& var = m_table.vars[row];
        // The order of these lines is the format OnPaste reads: name, formula, type, note. The
        // type travels as its number, not as the shown word, so #y goes out as "#y", "pzt(1)", "4"
        // and its note.
        text += var.strName + u'\n' + var.strFormula + u'\n' + QString::number(var.nType) + u'\n' + var.strNote + u'\n';
    }
    if (!text.isEmpty())
        PutClipboardText(text, CF_VKVAR);
}

void CVkVarTabList::OnPaste()
{
    QString rest;
    if (!GetClipboardText(rest, CF_VKVAR))
        return;
    // Stops when less than two bytes' width or no line break is left, so a short remainder does
    // not become a variable.
    while (Gb18030Width(rest) >= 2 && rest.contains(u'\n')) {
        CVkVar pasted;
        pasted.strName = TakeLine(rest);
        pasted.strFormula = TakeLine(rest);
        pasted.nType = ScanDecimalInt(TakeLine(rest));
        pasted.strNote = TakeLine(rest);
        // The search also covers variables appended earlier in this paste, so a name that occurs
        // twice in the pasted text asks as well.
        const auto existing = std::find_if(m_table.vars.begin(), m_table.vars.end(),
                                           [&](const CVkVar& v) { return v.strName == pasted.strName; });
        if (existing == m_table.vars.end()) {
            // Appending can invalidate the iterator, so the loop goes on at once without touching
            // it again.
            m_table.vars.append(pasted);
            continue;
        }
        // Each clash is asked separately with No preselected; No keeps the existing variable and
        // goes on with the next one.
        const int answer = VkMessageBox(QStringLiteral("变量“") + pasted.strName + QStringLiteral("”已存在，覆盖它吗？"),
                                        MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, QStringLiteral("黄牌警告："),
                                        this);
        if (answer == IDYES)
            *existing = pasted;
    }
    FillList();
    ShowRow(GetItemCount() - 1);
    m_pDialog->UpdateButtons();
}

void CVkVarTabList::ResetDefaults()
{
    if (!m_table.vars.isEmpty()
        && VkMessageBox(QStringLiteral("取默认值时将先清除当前变量表，继续吗？"), MB_YESNO | MB_ICONQUESTION, QString(),
                        this)
               != IDYES)
        return;
    // A module that offers no defaults leaves the table as it was rather than empty.
    CVkVarTab defaults = m_table;
    // Only the variables are cleared: the copy keeps its module number, by which SetDefaults
    // chooses between the shared defaults and those of a module.
    defaults.vars.clear();
    if (!defaults.SetDefaults())
        return;
    m_table = defaults;
    FillList();
    m_pDialog->UpdateButtons();
}

// --- CVkVarTabDlg ---

CVkVarTabDlg::CVkVarTabDlg(const CVkVarTab& table, QWidget* parent) : CVkDlg(820, parent, 128)
{
    m_bEnterMovesFocus = false;
    setWindowTitle(QStringLiteral("变量的增加、修改及删除"));
    m_pList = new CVkVarTabList(this);
    SetControlId(m_pList, 1057);
    // The list works on its own copy, so cancelling leaves the caller's table untouched.
    m_pList->m_table = table;

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MakeButton(1059, QStringLiteral("&A.新增")));
    buttons->addWidget(MakeButton(1003, QStringLiteral("&M.修改")));
    buttons->addWidget(MakeButton(1004, QStringLiteral("&D.删除")));
    buttons->addStretch();
    QPushButton* ok = MakeButton(IDOK, QStringLiteral("&S.确认"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X. 取消")));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(buttons);
    resize(495, 258);
}

bool CVkVarTabDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_pList->Initialize();
    m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_pList->InsertColumns({QStringLiteral("变量名"), QStringLiteral("公式"), QStringLiteral("类型"), QStringLiteral("说明")},
                           {65, 400, 50, 160});
    m_pList->FillList();
    // The buttons follow the selection, however it changes (click, keys, commands).
    connect(m_pList->GetDetailsView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateButtons(); });
    // Sets the buttons for the opening state, which no selection change may have announced yet.
    UpdateButtons();
    return true;
}

// Besides the selection signal, the list handlers that change the number of variables call this
// themselves. The conditions match those of IsCommandAllowed, so button and menu offer the same.
void CVkVarTabDlg::UpdateButtons()
{
    const int selected = m_pList->GetSelectedCount();
    const bool rows = m_pList->GetItemCount() > 0;
    if (QWidget* modify = GetDlgItem(1003))
        modify->setEnabled(rows && selected == 1);
    if (QWidget* remove = GetDlgItem(1004))
        remove->setEnabled(rows && selected > 0);
}

bool CVkVarTabDlg::OnCommand(int id)
{
    switch (id) {
    case 1059: m_pList->OnNew(); return true;
    case 1003: m_pList->OnModify(); return true;
    case 1004: m_pList->OnDelete(); return true;
    default: return CVkDlg::OnCommand(id);
    }
}

bool CVkVarTabDlg::ValidateInput()
{
    // The result is filled only here. After a cancel it does not hold the edited table, so callers
    // test for IDOK before reading it.
    m_tabResult = m_pList->m_table;
    return true;
}

// --- CVkVarEditDlg ---

CVkVarEditDlg::CVkVarEditDlg(const QString& caption, const QString& oldName, QWidget* parent)
    : CVkPosDlg(822, parent, 128), m_strCaption(caption), m_strOldName(oldName), m_bAdding(oldName.isEmpty())
{
    m_pName = new CVkEdit(this);
    SetControlId(m_pName, 1045);
    m_pName->SetInputType(QStringLiteral("STRING 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ#abcdefghijklmnopqrstuvwxyz"), -1,
                          -1);
    // Longer names would not fit the stored column.
    m_pName->setMaxLength(kNameWidth);
    m_pFormula = new QPlainTextEdit(this);
    SetControlId(m_pFormula, 1046);
    // Tab moves to the next control instead of being typed into the formula.
    m_pFormula->setTabChangesFocus(true);
    m_pFormula->installEventFilter(this);
    m_pText = new QRadioButton(QStringLiteral("字符"), this);
    SetControlId(m_pText, 1059);
    m_pNumber = new QRadioButton(QStringLiteral("数值"), this);
    SetControlId(m_pNumber, 1060);
    m_pAuto = new QRadioButton(QStringLiteral("自动"), this);
    SetControlId(m_pAuto, 1053);
    // The flags decide which button is on; the buttons do not switch each other.
    for (QRadioButton* radio : {m_pText, m_pNumber, m_pAuto}) {
        radio->setAutoExclusive(false);
        // The id is read back from the object name, so SetControlId must have run for the three
        // buttons before this loop.
        const int id = radio->objectName().toInt();
        connect(radio, &QRadioButton::clicked, this, [this, id] { OnTypeClicked(id); });
    }
    m_pNote = new QLineEdit(this);
    SetControlId(m_pNote, 1047);

    auto* types = new QHBoxLayout;
    types->addWidget(m_pText);
    types->addWidget(m_pNumber);
    types->addWidget(m_pAuto);
    types->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("变量名:"), this), 0, 0);
    grid->addWidget(m_pName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("变量值:"), this), 1, 0, Qt::AlignTop);
    grid->addWidget(m_pFormula, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("类  型:"), this), 2, 0);
    grid->addLayout(types, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("说  明:"), this), 3, 0);
    grid->addWidget(m_pNote, 3, 1);

    auto* buttons = new QVBoxLayout;
    // This button has its own id, not IDOK; OnCommand turns it into OnOK.
    buttons->addWidget(MakeButton(1062, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
    resize(495, 171);
}

int CVkVarEditDlg::GetType() const
{
    if (m_bText)
        return 5;
    if (m_bNumber)
        return 4;
    return 100;
}

// Exactly one flag is on afterwards. A stored type other than 4 or 5, such as 0, becomes
// automatic, and GetType then returns 100 for it.
void CVkVarEditDlg::SetType(int type)
{
    m_bText = type == 5;
    m_bNumber = type == 4;
    m_bAuto = !m_bText && !m_bNumber;
}

bool CVkVarEditDlg::OnInitDialog()
{
    CVkPosDlg::OnInitDialog();
    setWindowTitle(m_strCaption);
    return true;
}

bool CVkVarEditDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strName = m_pName->text();
        m_strFormula = m_pFormula->toPlainText();
        m_strNote = m_pNote->text();
        m_bText = m_pText->isChecked();
        m_bNumber = m_pNumber->isChecked();
        m_bAuto = m_pAuto->isChecked();
    } else {
        m_pName->setText(m_strName);
        m_pFormula->setPlainText(m_strFormula);
        m_pNote->setText(m_strNote);
        m_pText->setChecked(m_bText);
        m_pNumber->setChecked(m_bNumber);
        m_pAuto->setChecked(m_bAuto);
    }
    return true;
}

void CVkVarEditDlg::OnTypeClicked(int id)
{
    // Fetches the typed texts first, because the UpdateData(false) below writes every field back
    // and would otherwise restore the old ones. The flags are then set from the clicked id, so
    // clicking a button that is already on, which switches it off, turns it on again.
    UpdateData(true);
    m_bText = id == 1059;
    m_bNumber = id == 1060;
    m_bAuto = id == 1053;
    UpdateData(false);
}

bool CVkVarEditDlg::OnCommand(int id)
{
    if (id == 1062) {
        OnOK();
        return true;
    }
    return CVkPosDlg::OnCommand(id);
}

bool CVkVarEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the formula goes to the dialog, as in a multi-line edit that does not want it.
    if (watched == m_pFormula && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only Ctrl and Shift are tested, so Enter on the number pad, which carries a keypad
        // modifier, is treated alike. With Ctrl or Shift the key stays with the edit.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
            keyPressEvent(key);
            // Returning true keeps the key from the edit, so no line break is inserted.
            return true;
        }
    }
    return CVkPosDlg::eventFilter(watched, event);
}

bool CVkVarEditDlg::ValidateInput()
{
    const QString& name = m_strName;
    // "#" alone is too short, "a1" does not start with "#", and "#a#" has a second one; "#a1"
    // passes.
    if (Gb18030Width(name) <= 1 || !name.startsWith(u'#') || name.indexOf(u'#', 1) >= 0) {
        VkMessageBox(QStringLiteral("变量名必须是以“#”开始且由“数字、字母”构\r\r成的非空字符串！“#”必须在第一位。"),
                     MB_ICONERROR, QString(), this);
        m_pName->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!m_bAdding && name == m_strOldName)
        return true;
    // The duplicate test needs the table dialog as parent, which is what the list passes. Under
    // another parent the cast gives null and the test is skipped.
    auto* owner = qobject_cast<CVkVarTabDlg*>(parentWidget());
    if (owner && owner->GetList()->m_table.Find(name, nullptr)) {
        VkMessageBox(QStringLiteral("变量名“%1”已被使用！").arg(name), MB_ICONERROR, QString(), this);
        m_pName->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}
