/*
 * Shows the units as a list, to pick from or to maintain, and edits a single unit in a box of its
 * own. New and Modify in the list open that box, which stores through CCkDw; the list is then read
 * again and the stored code selected. Subject, projects and balanceKind must be set on the list
 * before its dialog runs, since the columns are chosen from balanceKind at the start, and the list
 * hands all three on to the box. An error from a busy file travels up to where the command or
 * change began, while other engine errors end in a message.
 */
#include "split/CkDwListDlg.h"

#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkModeDlg.h"
#include "split/CkReported.h"
#include "split/CkType.h"
#include "ui/ListClipboard.h"
#include "ui/VkEdit.h"
#include "ui/VkListCommands.h"
#include "ui/VkProgressDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The side of an amount as shown to the cent: an amount that shows as nothing has no side.
QString SideText(double amount, double tolerance)
{
    amount = FormatNumberFixed(amount, 2);
    if (amount > tolerance)
        return QStringLiteral("借");
    if (amount < -tolerance)
        return QStringLiteral("贷");
    return QString();
}

} // namespace

// ---------------------------------------------------------------- CCkDwListCtrl

void FocusNearestCode(CVkListCtrl& list, const QString& code)
{
    list.ClearSelection();
    int nearest = -1, shared = -1;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const QString text = list.GetItemText(row, 0);
        int n = 0;
        while (n < text.size() && n < code.size() && text[n] == code[n])
            ++n;
        // The strict comparison lets the first of several equal rows win: for 0125 the rows 0110,
        // 0123 and 0124 share 2, 3 and 3 characters, so 0123 is chosen. Starting shared at -1 lets
        // the first row count even with nothing in common; an empty list leaves nearest at -1.
        if (n > shared) {
            shared = n;
            nearest = row;
        }
    }
    list.SetFocusedItem(nearest);
    list.EnsureVisible(nearest);
}

CCkDwListCtrl::CCkDwListCtrl(int listMode, const QString& code, JetDb& db, QWidget* parent)
    : CVkListCtrl(parent), mode(listMode), preselect(code), database(db)
{
}

bool CCkDwListCtrl::MayEdit() const
{
    return HasFunctionRight(1, QStringLiteral("11"));
}

bool CCkDwListCtrl::OnCommand(int command)
{
    try {
        return CVkListCtrl::OnCommand(command);
    } catch (const JetError& error) {
        // A file another operator holds goes on to where the command began, which offers 重试.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), this);
        return true;
    }
}

QString CCkDwListCtrl::GetDatabasePath()
{
    return database.GetName();
}

int CCkDwListCtrl::GetClipboardFormat()
{
    return kCkUnitClipboardFormat;
}

int CCkDwListCtrl::GetColumnFormat(int column)
{
    return column == 3 ? LVCFMT_RIGHT : LVCFMT_LEFT;
}

void CCkDwListCtrl::CollectIcons(QList<int>& iconIds)
{
    iconIds << 651;
}

void CCkDwListCtrl::OnPrepareContextMenu(QMenu* popup)
{
    // actions() returns a list of its own, so removing an entry from the menu does not disturb the
    // loop. The action is deleted as well, since removeAction does not do that.
    for (QAction* action : popup->actions())
        if (action->data().toInt() == VkCmd::Cut) {
            popup->removeAction(action);
            delete action;
        }
}

bool CCkDwListCtrl::IsCommandAllowed(int command)
{
    // A rule of 0 forbids the command and a positive one allows it outright; a negative one means
    // no rule applies, and the base class decides, with Cut refused in any case at that point.
    if (const int rule = SplitListCommandRule(command, GetSelectedCount(), mode == 1); rule >= 0)
        return rule != 0;
    return command != VkCmd::Cut && CVkListCtrl::IsCommandAllowed(command);
}

QStringList CCkDwListCtrl::SelectedCodes() const
{
    QStringList codes;
    for (int row : GetSelectedItems())
        codes << GetItemText(row, 0);
    return codes;
}

void CCkDwListCtrl::SelectCodes(const QStringList& codes)
{
    ClearSelection();
    SelectItemsByText(codes);
}

void CCkDwListCtrl::Fill()
{
    DeleteAllItems();
    if (balanceKind < 0) {
        CCkDwArray units;
        CCkDw().LoadList(units, database);
        for (const CCkDw& unit : units)
            AddRow({unit.KNO, unit.NA, unit.Path});
        return;
    }
    CCkDwArray units;
    QList<double> amounts;
    CCkDw::GetOpeningByUnit(subject, projects[0], projects[1], database, units, amounts);
    double sum = 0.0;
    for (int i = 0; i < units.size(); ++i) {
        // value(i) yields 0 when no amount came for the unit. The sign goes into the side column,
        // so the amount is printed without it: -30 shows as 贷 and 30.
        const double amount = amounts.value(i);
        sum += amount;
        AddRow({units[i].KNO, units[i].NA, SideText(amount, 0.0001), FormatNumber(std::abs(amount), 0, 2, 2)});
    }
    // Debits and credits net out: 100 and -30 give 借 and 70. A sum that shows as zero reads 平, so
    // the total line is not left without a side.
    const QString side = SideText(sum, 0.00001);
    totalText = QStringLiteral("年初余额合计：%1%2")
                    .arg(side.isEmpty() ? QStringLiteral("平") : side, FormatNumber(std::abs(sum), 0, 2, 2));
    emit TotalChanged(totalText);
}

void CCkDwListCtrl::OnNew()
{
    if (!IsCommandEnabled(VkCmd::New))
        return;
    const QStringList selected = SelectedCodes();
    CCkDwDlg dialog(1, selected.value(0), database, this);
    dialog.subject = subject;
    dialog.projects = projects;
    dialog.balanceKind = balanceKind;
    // One box serves the whole run of additions: each OK has stored a unit, so the list is
    // refilled and the new row selected before the box opens again, until it is cancelled.
    while (dialog.DoModal() == IDOK) {
        Fill();
        SelectCodes({dialog.newUnit.KNO});
    }
}

void CCkDwListCtrl::OnOpen()
{
    if (!IsCommandEnabled(VkCmd::Open))
        return;
    if (mode == 1) {
        if (auto* dialog = qobject_cast<CVkDlg*>(window()))
            dialog->SendCommand(IDOK);
        return;
    }
    OnModify();
}

void CCkDwListCtrl::OnModify()
{
    if (!IsCommandEnabled(VkCmd::Modify))
        return;
    CCkDwDlg dialog(0, SelectedCodes().value(0), database, this);
    dialog.subject = subject;
    dialog.projects = projects;
    dialog.balanceKind = balanceKind;
    if (dialog.DoModal() != IDOK)
        return;
    Fill();
    // The code may have been changed in the box, so the row is found again by the stored code and
    // not by the one the box was opened with.
    SelectCodes({dialog.newUnit.KNO});
}

void CCkDwListCtrl::OnDelete()
{
    if (!IsCommandEnabled(VkCmd::Delete))
        return;
    const QList<int> rows = GetSelectedItems();
    if (!CCkDw().Delete(GetItemText(rows.first(), 0), database))
        return;
    Fill();
    const int count = GetItemCount();
    if (count == 0)
        return;
    // With five rows and the one at index 4 deleted, count is 4 and the index is brought back to
    // 3.
    const int row = rows.first() >= count ? count - 1 : rows.first();
    EnsureVisible(row);
    SelectOnly(row);
}

void CCkDwListCtrl::OnPaste()
{
    QStringList copied;
    bool cut = false;
    if (ReadClipboard(copied, cut) <= 0 || cut)
        return;
    const QString source = GetClipboardSourcePath();
    std::unique_ptr<JetDb> opened;
    JetDb* from = &database;
    // Within one file the open database serves as the source too; otherwise opened owns the source
    // and from merely points to it, so from must not be used after opened.reset().
    if (source != GetDatabasePath()) {
        from = OpenListPasteSource(source, opened, this);
        if (!from)
            return;
    }
    const int length = GetCkUnitCodeLength();
    CVkProgressDlg progress(this);
    progress.Create(int(copied.size()), this);
    progress.Show();
    QStringList pasted;
    for (const QString& code : copied) {
        progress.StepIt();
        CCkDw original;
        if (!original.Load(code, *from))
            continue;
        QString target = code;
        if (!StrToFixedWidth(target, length, false))
            continue;
        CCkDw unit;
        // Pasting into the same file finds the code in use, so the copy gets the highest code + 1:
        // with 01 to 05 present, a copy of 02 becomes 06. When that number does not fit the
        // length, the unit is skipped.
        if (unit.Load(target, database)) {
            target = unit.NextCode(database);
            if (target.isEmpty())
                continue;
        }
        unit.KNO = target;
        unit.NA = original.NA;
        // Each Insert commits by itself, so units pasted before a failing one stay; only codes
        // really stored are selected afterwards.
        if (unit.Insert(database))
            pasted << target;
    }
    progress.Hide();
    opened.reset();
    Fill();
    SelectCodes(pasted);
}

// ---------------------------------------------------------------- CCkDwListDlg

CCkDwListDlg::CCkDwListDlg(int listMode, const QString& code, JetDb& db, QWidget* parent)
    : CVkDlg(IDD, parent), mode(listMode), database(db)
{
    setWindowTitle(QStringLiteral("单位或部门"));
    unit.KNO = code;
    m_pList = new CCkDwListCtrl(listMode, code, db, this);
    SetControlId(m_pList, IDC_LIST);
    m_pTotal = new QLabel(this);
    SetControlId(m_pTotal, IDC_TOTAL);
    m_pLength = new QComboBox(this);
    SetControlId(m_pLength, IDC_LENGTH);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    layout->addWidget(m_pTotal);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&L.代码长度："), this);
    label->setBuddy(m_pLength);
    row->addWidget(label);
    row->addWidget(m_pLength);
    row->addWidget(new QLabel(QStringLiteral("位"), this));
    row->addStretch();
    row->addWidget(MakeButton(IDOK, QStringLiteral("&O,打开")));
    row->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X,关闭")));
    layout->addLayout(row);
    connect(m_pList, &CCkDwListCtrl::TotalChanged, m_pTotal, &QLabel::setText);
    // activated fires on a choice by the user, not on setCurrentIndex, so putting the old length
    // back does not start the change again.
    connect(m_pLength, &QComboBox::activated, this, [this] { OnCodeLengthChosen(); });
    resize(480, 360);
}

bool CCkDwListDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_bEnterMovesFocus = false;
    SetDefID(IDOK);
    m_pLength->clear();
    m_pLength->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    // The index is the length less 1: length 3 is entry 2. It is kept as the length in force, to
    // go back to when a change is refused.
    codeLengthIndex = GetCkUnitCodeLength() - 1;
    m_pLength->setCurrentIndex(codeLengthIndex);
    m_pLength->setEnabled(HasFunctionRight(1, QStringLiteral("11")));
    m_pList->Initialize();
    m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    // The columns follow balanceKind and must be there before Fill, which adds three or four texts
    // a row to match.
    if (m_pList->balanceKind < 0)
        m_pList->InsertColumns({QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("账套位置")},
                               {60, 170, 170});
    else
        m_pList->InsertColumns(
            {QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("方向"), QStringLiteral("金额")},
            {60, 170, 50, 100});
    m_pList->SetViewMode(LVS_REPORT);
    m_pList->Fill();
    m_pTotal->setVisible(m_pList->balanceKind >= 0);
    if (m_pList->SelectItemByText(unit.KNO) < 0 && m_pList->GetItemCount() > 0) {
        // A typed code that is no unit is never swapped for the first one: OK waits for a pick.
        if (mode == 1 && !unit.KNO.isEmpty()) {
            FocusNearestCode(*m_pList, unit.KNO);
        } else {
            m_pList->SelectOnly(0);
            m_pList->SetFocusedItem(0);
        }
    }
    if (m_bTypingGoesBack && !m_typedBack)
        m_typedBack = new CTypedBack(*this, *m_pList);
    return true;
}

void CCkDwListDlg::OnCodeLengthChosen()
{
    const int old = codeLengthIndex;
    const int chosen = m_pLength->currentIndex();
    if (chosen == old || chosen < 0 || chosen > 3)
        return;
    if (VkMessageBox(QStringLiteral("真的要修改单位或部门代码的长度吗？"), MB_YESNO | MB_ICONQUESTION) != IDYES) {
        m_pLength->setCurrentIndex(old);
        return;
    }
    // The lengths in memory before the change, and as they are once it is stored: what the
    // file holds whether the change was undone or made, without reading it again.
    CCkType* type = GetCkType();
    const CSysCsTabArray kept = type ? type->GetCodeStructure() : CSysCsTabArray();
    CSysCsTabArray after = kept;
    for (CSysCsTab& row : after)
        if (row.CsN == kCkUnitCodeLengthKey)
            row.CsVal = QString::number(chosen + 1);
    bool changed = false;
    try {
        // A choice in the box is no command: a file another operator holds is asked about
        // here, and 重试 runs the change again (an undone one left nothing behind).
        RunRetryingBusyFile([&] {
            // An earlier attempt may have reset the structure in memory before it failed, so each
            // attempt starts from the kept one.
            if (type)
                type->SetCodeStructure(kept);
            // The units, their lines and the stored length change together.
            JetTransaction transaction(database);
            // ChangeCodeLength commits its own transaction inside this outer one; without the
            // commit below, the recoded units and lines are undone too. It returns 0 after showing
            // its own message, and changed then stays false.
            if (CCkDw::ChangeCodeLength(old + 1, chosen + 1, database)) {
                CSysCsTab store(&database);
                store.Delete(kCkCodeStructureCs, kCkUnitCodeLengthKey);
                if (type) {
                    type->ResetCodeStructure();
                    // With the stored row deleted and the structure reset, this is the length that
                    // applies without a row; one is stored only when the chosen length differs
                    // from it.
                    if (GetCkUnitCodeLength() != chosen + 1) {
                        CSysCsTab row;
                        row.Set(kCkCodeStructureCs, kCkUnitCodeLengthKey, QString(), QString::number(chosen + 1));
                        store.Insert(row, &database, dbFailOnError);
                    }
                }
                transaction.commit();
                changed = true;
            }
        }, this);
    } catch (const JetError& error) {
        changed = false;
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR, QString(), this);
    }
    if (type)
        type->SetCodeStructure(changed ? after : kept);
    if (!changed) {
        m_pLength->setCurrentIndex(old);
        return;
    }
    codeLengthIndex = chosen;
    // The rows show codes of the old length until read again. This stands outside the change, so a
    // retry here repeats the reading only.
    RunRetryingBusyFile([this] { m_pList->Fill(); }, this);
}

bool CCkDwListDlg::ValidateInput()
{
    if (mode == 0) {
        m_pList->SendCommand(VkCmd::Modify);
        return false;
    }
    // Several rows picked close the dialog unchecked; one must still exist.
    codes = m_pList->SelectedCodes();
    if (codes.isEmpty())
        return false;
    unit.Clear();
    // Only the code is filled in; name and folder stay empty, so a caller that needs them must
    // load the unit.
    unit.KNO = codes.first();
    if (codes.size() > 1)
        return true;
    CCkDw found;
    return found.Load(unit.KNO, database);
}

// ---------------------------------------------------------------- CCkDwDlg

CCkDwDlg::CCkDwDlg(int dialogMode, const QString& code, JetDb& db, QWidget* parent)
    : CVkPosDlg(IDD, parent), mode(dialogMode), database(db)
{
    // oldUnit keeps the code the row is stored under, which Modify needs to find it when the user
    // types another.
    oldUnit.KNO = newUnit.KNO = code;
    m_pCode = new CVkEdit(this);
    SetControlId(m_pCode, IDC_CODE);
    m_pName = new CVkEdit(this);
    SetControlId(m_pName, IDC_NAME);
    m_pLocation = new CVkEdit(this);
    SetControlId(m_pLocation, IDC_LOCATION);
    m_pDirection = new QComboBox(this);
    SetControlId(m_pDirection, IDC_DIRECTION);
    m_pAmount = new CVkEdit(this);
    SetControlId(m_pAmount, IDC_AMOUNT);
    auto* grid = new QGridLayout(this);
    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("&1.代    码："), m_pCode), 0, 0);
    grid->addWidget(m_pCode, 0, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("&2.名    称："), m_pName), 1, 0);
    grid->addWidget(m_pName, 1, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("&3.账套位置："), m_pLocation), 2, 0);
    grid->addWidget(m_pLocation, 2, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("&4.年初余额："), m_pDirection), 3, 0);
    grid->addWidget(m_pDirection, 3, 1);
    grid->addWidget(m_pAmount, 3, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(IDOK, QStringLiteral("&S.确认")));
    buttons->addWidget(MakeButton(IDCANCEL, QStringLiteral("&X.取消")));
    grid->addLayout(buttons, 4, 0, 1, 3);
}

bool CCkDwDlg::OnInitDialog()
{
    // Set here and not in the constructor, because the list assigns balanceKind after constructing
    // the box.
    hasBalance = balanceKind >= 0;
    m_pCode->SetInputType(QStringLiteral("STRING DIGIT"), GetCkUnitCodeLength());
    m_pName->SetInputType(QStringLiteral("MDBSTRING"), 40);
    m_pLocation->SetInputType(QStringLiteral("STRING NOT *?\"<>|[]'"), 255);
    m_pAmount->SetInputType(QStringLiteral("NUMBER"), 14, 2);
    if (mode == 1) {
        setWindowTitle(QStringLiteral("新增部门或单位"));
        // The list opens the box again after each unit added: the next starts empty, so that
        // no name or opening balance of the last one is stored for it unseen.
        newUnit = CCkDw(CCkDw().NextCode(database));
        amountText.clear();
        directionIndex = 0;
    } else {
        setWindowTitle(QStringLiteral("修改部门或单位"));
        oldUnit.Load(oldUnit.KNO, database);
        newUnit = oldUnit;
        if (hasBalance) {
            CCkPm line;
            line.KNO = subject;
            line.KNOx = projects;
            line.DW = oldUnit.KNO;
            double amount = 0.0, quantity = 0.0;
            line.GetOpening(amount, quantity, database);
            // The box shows an absolute amount with its side: -250.5 becomes 250.5 with entry 1,
            // 贷. The small margin keeps a zero with rounding noise on the debit side.
            const int sign = amount >= -0.00001 ? 1 : -1;
            // Without thousands separators: the number edit takes digits only, and a
            // separator would empty the field and store 0 on OK.
            amountText = FormatNumber(sign * amount, 0, 0, 2).remove(QLatin1Char(','));
            directionIndex = sign == 1 ? 0 : 1;
        }
    }
    // Clearing first keeps a box opened again from listing the entries twice. They must be in
    // place before DoDataExchange sets directionIndex, since an index outside the entries selects
    // none.
    m_pDirection->clear();
    m_pDirection->addItems({QStringLiteral("借"), QStringLiteral("贷")});
    m_pDirection->setEnabled(hasBalance);
    m_pAmount->setEnabled(hasBalance);
    return CVkPosDlg::OnInitDialog();
}

bool CCkDwDlg::DoDataExchange(bool saveAndValidate)
{
    // ValidateInput works on these members and not on the controls, so this copy has to come
    // before it.
    if (saveAndValidate) {
        newUnit.KNO = m_pCode->text();
        newUnit.NA = m_pName->text();
        newUnit.Path = m_pLocation->text();
        directionIndex = m_pDirection->currentIndex();
        amountText = m_pAmount->text();
    } else {
        m_pCode->setText(newUnit.KNO);
        m_pName->setText(newUnit.NA);
        m_pLocation->setText(newUnit.Path);
        m_pDirection->setCurrentIndex(directionIndex);
        m_pAmount->setText(amountText);
    }
    return true;
}

bool CCkDwDlg::Refuse(const QString& message, QWidget* focus)
{
    VkMessageBox(message, MB_ICONERROR, QString(), this);
    focus->setFocus();
    return false;
}

bool CCkDwDlg::ValidateInput()
{
    if (!StrToFixedWidth(newUnit.KNO, GetCkUnitCodeLength(), false))
        return Refuse(QStringLiteral("代码为空或代码不合适！"), m_pCode);
    m_pCode->setText(newUnit.KNO);
    if (newUnit.NA.trimmed().isEmpty())
        return Refuse(QStringLiteral("名称不能为空！"), m_pName);
    // An empty folder is allowed. The test runs on the resolved folder, but the path is stored as
    // typed.
    if (!newUnit.Path.isEmpty() && !QFileInfo(ResolveUnitFolder(database, newUnit.Path)).isDir())
        return Refuse(QStringLiteral("账套位置不存在！"), m_pLocation);
    try {
        // The unit and its opening balance are stored together, so that 重试 after a file
        // another operator holds finds neither stored.
        JetTransaction transaction(database);
        const int stored = mode == 1 ? newUnit.Insert(database) : newUnit.Modify(oldUnit.KNO, database);
        if (!stored) {
            m_pCode->setFocus();
            return false;
        }
        if (hasBalance) {
            CCkPm line;
            line.KNO = subject;
            line.KNOx = projects;
            // After a change of code Modify has moved the unit's lines to the new one, so the
            // balance must be saved under newUnit.KNO.
            line.DW = newUnit.KNO;
            // The side turns into a sign and then into F and MY: 250.50 with 贷 gives -250.50, so F
            // is -1 and MY 250.50. Zero counts as debit, with F 1.
            const double amount = StrToDouble(amountText) * (directionIndex == 1 ? -1.0 : 1.0);
            line.F = amount >= 0.0 ? 1 : -1;
            line.MY = std::abs(amount);
            line.SaveOpening(database);
        }
        transaction.commit();
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        return Refuse(DatabaseErrorText(error), m_pCode);
    }
    return true;
}
