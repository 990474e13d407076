/*
 * Shows the warehouses of an inventory database in a list dialog, for picking one or for
 * maintaining them, and edits a single warehouse in a second dialog. The list keeps the records it
 * read last, and its row numbers serve as indexes into them, so changes to the table are followed
 * by Refresh. The edit dialog stores the record itself while validating OK; the list then only
 * reads again and selects the returned code. Deleting and pasting go straight from the list to the
 * GdLib functions. Changes that succeed are noted through CVkLogDb.
 */
#include "generator/GdLibDlg.h"

#include "admin/VkLogDb.h"
#include "data/AppServices.h"
#include "data/DateText.h"
#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "generator/InvDlgHelpers.h"
#include "platform/db/JetDb.h"
#include "ui/ListClipboard.h"
#include "ui/VkEdit.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Begins with a colon because the refused warehouse's code is put in front of it.
const QString kUsedMessage = QStringLiteral("：该代码对应的仓库本年度内已发生业务或有余额，不能删除！");

}  // namespace

// ---------------------------------------------------------------- CGdLibList

CGdLibList::CGdLibList(JetDb& database, bool selecting, CGdLibDlg* dialog, QWidget* parent)
    : CVkListCtrl(parent), m_database(database), m_bSelecting(selecting), m_pDialog(dialog)
{
}

// OnPaste compares this path with the clipboard's source path to tell a paste within the file from
// one between files.
QString CGdLibList::GetDatabasePath()
{
    return m_database.GetName();
}

void CGdLibList::Setup()
{
    QStringList captions;
    // Refresh and the edit dialog both work with this count, so Setup has to run before either;
    // ten is also the number of edit rows the dialog builds.
    m_nAttributes = std::min(CSysCsTab(&m_database).GetValueList(10, captions), 10);
    m_captions.KNo = QStringLiteral("仓库代码");
    m_captions.Na = QStringLiteral("仓库名称");
    m_captions.Nt = captions.mid(0, m_nAttributes);
    QStringList names{QStringLiteral("代码"), QStringLiteral("仓库名称")};
    QList<int> widths{50, 200};
    for (const QString& caption : m_captions.Nt) {
        names << caption;
        widths << 100;
    }
    InsertColumns(names, widths);
}

// Records and rows are rebuilt in the same order. SelectCode, OnDelete and the dialog's
// ValidateInput use a row number directly as an index into m_warehouses and depend on this.
void CGdLibList::Refresh()
{
    m_warehouses.clear();
    GdLibReadAll(m_warehouses, m_database);
    DeleteAllItems();
    for (const CGdLibRec& warehouse : m_warehouses) {
        QStringList texts{warehouse.KNo, warehouse.Na};
        // A record with fewer texts than columns gives empty cells, as value returns an empty
        // string past the end.
        for (int i = 0; i < m_nAttributes; ++i)
            texts << warehouse.Nt.value(i);
        AddRow(texts, 0);
    }
}

void CGdLibList::SelectCode(const QString& code)
{
    for (int row = 0; row < m_warehouses.size(); ++row)
        if (m_warehouses[row].KNo == code) {
            SelectOnly(row);
            EnsureVisible(row);
            return;
        }
}

// Opening and modifying need exactly one selected row. The other changing commands ask only for
// the right here; OnDelete and OnPaste return by themselves when there is nothing to work on.
bool CGdLibList::IsCommandAllowed(int command)
{
    switch (command) {
    case VkCmd::Open:
    case VkCmd::Modify:
        return HasFunctionRight(7, QStringLiteral("01")) && GetSelectedCount() == 1;
    case VkCmd::New:
    case VkCmd::Delete:
    case VkCmd::Cut:
    case VkCmd::Paste:
        return HasFunctionRight(7, QStringLiteral("01"));
    default:
        return true;
    }
}

bool CGdLibList::Edit(const CGdLibRec& warehouse, bool add, QString& code)
{
    CGdLibEditDlg dialog(m_database, warehouse, add, this);
    // Both must be set before DoModal, because the dialog's OnInitDialog labels and hides its rows
    // by them.
    dialog.m_nAttributes = m_nAttributes;
    dialog.m_captions = m_captions;
    if (dialog.DoModal() != IDOK)
        return false;
    // Taken from the dialog and not from the record passed in: the user may have changed the code,
    // and validation writes it with two digits.
    code = dialog.GetWarehouse().KNo;
    return true;
}

void CGdLibList::OnNew()
{
    CGdLibRecArray all;
    GdLibReadAll(all, m_database);
    CGdLibRec warehouse;
    // Proposes the number after the highest code and does not fill gaps: 01, 02 and 05 lead to 06.
    // The user can still change it in the dialog.
    warehouse.KNo = all.isEmpty() ? QStringLiteral("01") : TwoDigits(ScanDecimalInt(all.last().KNo) + 1);
    for (int i = 0; i < m_nAttributes; ++i)
        warehouse.Nt << QString();
    QString code;
    if (!Edit(warehouse, true, code))
        return;
    Refresh();
    SelectCode(code);
}

void CGdLibList::OnOpen()
{
    if (!m_bSelecting) {
        OnModify();
        return;
    }
    // IDOK leads to the dialog's ValidateInput, which takes the code from the selected row.
    if (GetSelectedCount() == 1)
        m_pDialog->SendCommand(IDOK);
}

void CGdLibList::OnModify()
{
    // The dialog's ValidateInput also calls this, whatever the selection, so the single row is
    // checked here again.
    const QList<int> selected = GetSelectedItems();
    if (selected.size() != 1)
        return;
    CGdLibRecArray all;
    GdLibReadAll(all, m_database);
    if (selected.first() >= all.size())
        return;
    QString code;
    if (!Edit(all[selected.first()], false, code))
        return;
    Refresh();
    SelectCode(code);
}

void CGdLibList::OnDelete()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.isEmpty())
        return;
    // A deletion cannot be taken back: it is asked for once.
    if (VkMessageBox(QStringLiteral("真的要删除吗？"), MB_YESNO | MB_ICONQUESTION, QString(), this) != IDYES)
        return;
    QString note;
    // Each code is deleted on its own, so a warehouse still in use is reported and the rest go on.
    // The list is refreshed only after the loop, which keeps the selected row numbers valid
    // meanwhile.
    for (int row : selected) {
        const QString code = m_warehouses.value(row).KNo;
        if (code.isEmpty())
            continue;
        if (GdLibDelete(code, m_database))
            note += code + u' ';
        else
            VkMessageBox(code + kUsedMessage, MB_OK | MB_ICONWARNING, QString(), this);
    }
    // When every deletion was refused, nothing has changed, so there is neither a refresh nor a
    // log entry.
    if (note.isEmpty())
        return;
    Refresh();
    CVkLogDb(7, 0, QStringLiteral("删除：") + note);
}

void CGdLibList::OnPaste()
{
    QStringList codes;
    bool cut = false;
    if (ReadClipboard(codes, cut) == 0)
        return;
    const QString sourcePath = GetClipboardSourcePath();
    // Holds the other file's database while source points into it; source is not used after the
    // reset below the loop.
    std::unique_ptr<JetDb> opened;
    JetDb* source = &m_database;
    if (!SameDatabasePath(sourcePath, GetDatabasePath())) {
        // Another file is only read: a cut from there pastes as a copy.
        source = OpenInventoryPasteSource(sourcePath, opened, {QStringLiteral("GdLib")}, this);
        if (!source)
            return;
        cut = false;
    }
    // Pasted warehouses get new codes after the last one. With 97 as the last, three pasted rows
    // become 98 and 99, and the third is listed as not pasted.
    int next = m_warehouses.isEmpty() ? 1 : ScanDecimalInt(m_warehouses.last().KNo) + 1;
    QStringList pasted;
    QStringList notPasted;
    QString note = cut ? QStringLiteral("移动：") : QStringLiteral("复制：");
    for (const QString& code : codes) {
        CGdLibRec warehouse;
        // Fills name and attributes but not the code, which is assigned below. A code no longer
        // found in the source is passed over without a message.
        if (!GdLibRead(code, warehouse, *source))
            continue;
        if (next > 99) {
            notPasted << code;
            continue;
        }
        warehouse.KNo = TwoDigits(next);
        // A move within the file is one step: the new warehouse stays only with the old one gone.
        JetTransaction transaction(m_database);
        if (!GdLibInsert(warehouse, m_database))
            continue;
        // The copy is inserted before the old row is deleted. If the old code is still in use,
        // leaving this round without a commit takes the copy back as well.
        if (cut && !GdLibDelete(code, m_database)) {
            VkMessageBox(code + kUsedMessage, MB_OK | MB_ICONWARNING, QString(), this);
            continue;
        }
        transaction.commit();
        // Counted up only after the commit, so a refused warehouse leaves its number to the next
        // one.
        ++next;
        pasted << warehouse.KNo;
        note += warehouse.KNo + u' ';
    }
    opened.reset();
    Refresh();
    ClearSelection();
    // Selects the rows by their new codes, since the refresh has rebuilt the list and the old row
    // numbers no longer apply.
    for (int row = 0; row < m_warehouses.size(); ++row)
        if (pasted.contains(m_warehouses[row].KNo)) {
            SetItemSelected(row, true);
            EnsureVisible(row);
        }
    if (!notPasted.isEmpty())
        VkMessageBox(QStringLiteral("仓库代码已到99，下列仓库未粘贴：") + notPasted.join(u' '), MB_OK | MB_ICONWARNING,
                     QString(), this);
    if (!pasted.isEmpty())
        CVkLogDb(7, 0, note);
}

// ---------------------------------------------------------------- CGdLibDlg

CGdLibDlg::CGdLibDlg(JetDb& database, const QString& code, int selecting, QWidget* parent)
    : CVkDlg(916, parent), m_database(database), m_strCode(code), m_bSelecting(selecting == 1)
{
    setWindowTitle(QStringLiteral("存货存放仓库目录"));
    // Enter is meant to pick or open a row here, not to move the focus.
    m_bEnterMovesFocus = false;
    m_pList = new CGdLibList(database, m_bSelecting, this, this);
    SetControlId(m_pList, 1000);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    resize(520, 320);
}

bool CGdLibDlg::OnInitDialog()
{
    CVkDlg::OnInitDialog();
    m_pList->AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_pList->SetViewMode(LVS_REPORT);
    // The columns and the attribute count must exist before Refresh fills the rows.
    m_pList->Setup();
    m_pList->Initialize();
    m_pList->Refresh();
    // Works as a row number because the list is read in code order. For a code that is gone, the
    // nearest lower one is selected; an empty code selects nothing.
    const int row = m_strCode.isEmpty() ? -1 : GdLibIndexOf(m_strCode, m_database);
    if (row >= 0) {
        m_pList->SelectOnly(row);
        m_pList->EnsureVisible(row);
    }
    return true;
}

// Accepts OK only in selecting mode with exactly one row, whose code becomes the result. In
// maintaining mode OK opens the edit dialog instead and is then refused, so the list stays.
bool CGdLibDlg::ValidateInput()
{
    const QList<int> selected = m_pList->GetSelectedItems();
    if (m_bSelecting && selected.size() == 1) {
        m_strCode = m_pList->GetWarehouses().value(selected.first()).KNo;
        return true;
    }
    if (!m_bSelecting)
        m_pList->OnModify();
    return false;
}

// ---------------------------------------------------------------- CGdLibEditDlg

CGdLibEditDlg::CGdLibEditDlg(JetDb& database, const CGdLibRec& warehouse, bool add, QWidget* parent)
    : CVkPosDlg(915, parent), m_database(database), m_warehouse(warehouse), m_received(warehouse), m_bAdd(add)
{
    // m_warehouse is the copy being edited, while m_received keeps the values as they came, from
    // which GdLibUpdate learns the old code.
    auto* grid = new QGridLayout;
    m_pCodeLabel = new QLabel(this);
    SetControlId(m_pCodeLabel, 1000);
    m_pCode = new CVkEdit(this);
    SetControlId(m_pCode, 1001);
    m_pNameLabel = new QLabel(this);
    SetControlId(m_pNameLabel, 1002);
    m_pName = new CVkEdit(this);
    SetControlId(m_pName, 1003);
    grid->addWidget(m_pCodeLabel, 0, 0);
    grid->addWidget(m_pCode, 0, 1);
    grid->addWidget(m_pNameLabel, 0, 2);
    grid->addWidget(m_pName, 0, 3);
    // All ten pairs are made because the count in use is set only after construction. Two pairs
    // share a grid row: i = 3 gets ids 1010 and 1011 in row 2, columns 2 and 3.
    for (int i = 0; i < 10; ++i) {
        auto* label = new QLabel(this);
        SetControlId(label, 1004 + 2 * i);
        auto* edit = new CVkEdit(this);
        SetControlId(edit, 1005 + 2 * i);
        grid->addWidget(label, 1 + i / 2, (i % 2) * 2);
        grid->addWidget(edit, 1 + i / 2, (i % 2) * 2 + 1);
        m_attributeLabels << label;
        m_attributeEdits << edit;
    }
    LayOutAboveConfirmCancel(grid);
}

bool CGdLibEditDlg::OnInitDialog()
{
    setWindowTitle(m_bAdd ? QStringLiteral("新增仓库") : QStringLiteral("修改仓库属性"));
    m_pCode->SetInputType(QStringLiteral("STRING DIGIT"), 2);
    m_pCode->setMaxLength(2);
    m_pName->SetInputType(QStringLiteral("STRING NOT |[]'"), 50);
    m_pName->setMaxLength(50);
    m_pCodeLabel->setText(m_captions.KNo);
    m_pNameLabel->setText(m_captions.Na);
    for (int i = 0; i < 10; ++i) {
        const bool used = i < m_nAttributes;
        m_attributeEdits[i]->SetInputType(QStringLiteral("STRING NOT |[]'"), 50);
        m_attributeEdits[i]->setMaxLength(50);
        m_attributeLabels[i]->setText(m_captions.Nt.value(i));
        // With seven attributes or fewer the empty rows give their room up; with more the
        // buttons keep their place below the fifth row.
        for (QWidget* control : {static_cast<QWidget*>(m_attributeLabels[i]), static_cast<QWidget*>(m_attributeEdits[i])}) {
            QSizePolicy policy = control->sizePolicy();
            policy.setRetainSizeWhenHidden(m_nAttributes > 7);
            control->setSizePolicy(policy);
            control->setVisible(used);
        }
    }
    CVkPosDlg::OnInitDialog();
    // Must follow the hiding above and precede the move below, which calculates with the final
    // width and height.
    FitToShownControls(this);
    // At the lower right corner of the warehouse list's dialog, over which it stands (the main
    // window's corner was far from the list).
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a visible parent window the main window serves as the anchor; if there is none
    // either, the position is left alone.
    if (!owner || !owner->isVisible())
        owner = GetMainWindow();
    if (owner) {
        const QRect frame = owner->frameGeometry();
        // QRect::right is left + width - 1, hence the + 1: a frame from 100 with width 520 ends at
        // 619, and a dialog 300 wide starts at 320 and ends there too.
        move(frame.right() - width() + 1, frame.bottom() - height() + 1);
    }
    return true;
}

bool CGdLibEditDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_warehouse.KNo = m_pCode->text();
        m_warehouse.Na = m_pName->text();
        // Only the attributes in use are read back, and the list is lengthened when the record
        // came with fewer; texts beyond the count stay as received.
        for (int i = 0; i < m_nAttributes && i < 10; ++i) {
            if (i >= m_warehouse.Nt.size())
                m_warehouse.Nt << QString();
            m_warehouse.Nt[i] = m_attributeEdits[i]->text();
        }
    } else {
        m_pCode->setText(m_warehouse.KNo);
        m_pName->setText(m_warehouse.Na);
        for (int i = 0; i < 10; ++i)
            m_attributeEdits[i]->setText(m_warehouse.Nt.value(i));
    }
    return true;
}

bool CGdLibEditDlg::ValidateInput()
{
    // Relies on DoDataExchange having copied the fields into m_warehouse. Blank, 0 and 00 are
    // refused, and 7 becomes 07, so that codes sort as text in number order.
    const int number = ScanDecimalInt(m_warehouse.KNo);
    if (m_warehouse.KNo.trimmed().isEmpty() || number <= 0 || number > 99)
        return RefuseInput(this, QStringLiteral("代码的范围应在01至99之间，请重新给定代码！"), m_pCode);
    m_warehouse.KNo = TwoDigits(number);
    // The field shows the two-digit form too, so it matches the record if a later check refuses
    // the input.
    m_pCode->setText(m_warehouse.KNo);
    if (m_warehouse.Na.isEmpty())
        return RefuseInput(this, QStringLiteral("名称不能为空，请重新录入名称！"), m_pName);
    // Storing is part of validation, so a code already taken can be refused with the dialog still
    // open and the entries kept.
    const bool stored =
        m_bAdd ? GdLibInsert(m_warehouse, m_database) : GdLibUpdate(m_received, m_warehouse, m_database);
    if (!stored)
        return RefuseInput(this, QStringLiteral("该代码对应的仓库已存在，请重新给定代码！"), m_pCode);
    // Reached only after storing succeeded; a change notes both codes, such as 03->05.
    CVkLogDb(7, 0,
             m_bAdd ? QStringLiteral("增加：%1").arg(m_warehouse.KNo)
                    : QStringLiteral("修改：%1->%2").arg(m_received.KNo, m_warehouse.KNo));
    return true;
}
