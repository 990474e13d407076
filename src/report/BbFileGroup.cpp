/*
 * Lets the operator edit report groups and the formats they refer to, all stored in the year
 * database. Two list dialogs show the rows. Each list opens its entry dialog through RunEntries,
 * the entry dialog writes the row itself in ValidateInput, and the list is then refilled from the
 * tables and the stored number selected. SheetTab holds the groups and points to a format by N2;
 * Fmt1, Fmt2 and Fmt3 hold formats, keys and values, linked by their numbers alone. Renumbering
 * and deleting must therefore carry the dependent rows along in the same transaction.
 */
#include "report/BbFileGroup.h"

#include "admin/VkLogDb.h"
#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "data/AppServices.h"
#include "data/VkDbset.h"
#include "platform/db/JetDb.h"
#include "report/BbDataType.h"
#include "ui/VkEdit.h"
#include "ui/VkFolderDlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

constexpr int kGroupOperation = 1;   // log code 301
constexpr int kFormatOperation = 0;  // log code 300

// The path format takes "/" as a folder separator; "\" stays one as well.
const QString kPathType = QStringLiteral("STRING NOT *?\"'|");

void Log(int operation, const QString& note)
{
    // The unnamed object lives only for this statement; its constructor arguments carry the whole
    // entry.
    CVkLogDb(3, operation, note);
}

// A number field's value; -1 for an empty field.
int NumberOf(const QString& text)
{
    bool ok = false;
    // Text that is not a number or overflows an int clears ok just as an empty field does, so
    // these also give -1: " 12 " gives 12, "" and "9999999999" give -1. Callers refuse everything
    // below zero.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : -1;
}

// After a delete: the row now at the same position, or the one before when it was the last.
void SelectAfterDelete(VkListWindow& list, int row)
{
    const int count = list.GetItemCount();
    // With 5 rows, deleting row 1 leaves 4 and selects row 1 again, the former row 2; deleting row
    // 4 selects qMin(4, 3) = 3. An emptied list gets no selection.
    if (count > 0)
        list.SelectOnly(qMin(row, count - 1));
}

// Selects the row whose first column holds that number; false when there is none.
bool SelectRowOfNumber(VkListWindow& list, int number)
{
    for (int row = 0; row < list.GetItemCount(); ++row)
        if (list.GetItemText(row, 0).toInt() == number) {
            list.SelectOnly(row);
            return true;
        }
    return false;
}

// The editing lists offer new, modify for one row and delete; no clipboard, no opening.
bool EditListAllows(int command, int selectedCount)
{
    switch (command) {
    case VkCmd::Open:
    case VkCmd::Copy:
    case VkCmd::Cut:
    case VkCmd::Paste: return false;
    // No selection passes as well; RunEntries then finds row -1 and returns before a dialog is
    // made.
    case VkCmd::Modify: return selectedCount < 2;
    default: return true;
    }
}

// Entry dialogs over a list: add repeats, proposing from the last row, until cancelled;
// modify edits the selected row. After each OK the list is refilled on the stored number.
template <class Dialog>
void RunEntries(VkListWindow& list, CBbEntryPlace& place, bool add,
                const std::function<std::unique_ptr<Dialog>(int row)>& make, const std::function<void()>& refill)
{
    for (;;) {
        // Looked up anew in each round, because the refill below replaces the rows. An empty list
        // gives -1 in add mode, which tells make to leave the dialog's defaults as they are.
        const int row = add ? list.GetItemCount() - 1 : GetFirstSelectedItem(list);
        if (!add && row < 0)
            return;
        // Each round gets a fresh dialog, so no text or number is left from the one before. The
        // unique_ptr destroys it at the end of the round, although it also has a Qt parent.
        const std::unique_ptr<Dialog> dialog = make(row);
        place.Place(dialog.get());
        // Cancel ends the series but takes nothing back: entries confirmed in earlier rounds have
        // each been committed already.
        if (dialog->DoModal() != IDOK)
            return;
        place.Remember(dialog.get());
        // IDOK with a number still at -1 means that the dialog closed without storing, so there is
        // nothing to refill or select, and an add series ends here.
        if (dialog->m_nNewNumber < 0)
            return;
        // The refill has to come first, since the stored row gets into the list only by being read
        // back from the database.
        refill();
        SelectRowOfNumber(list, dialog->m_nNewNumber);
        if (!add)
            return;
    }
}

// An edit taking that input type, at most `limit` characters.
CVkEdit* NewEdit(QWidget* parent, const QString& type, int limit)
{
    auto* edit = new CVkEdit(parent);
    edit->SetInputType(type, limit);
    edit->setMaxLength(limit);
    return edit;
}

// A plain message box, the focus on the field to correct, and false.
bool Refuse(QWidget* dialog, const QString& message, QWidget* focus)
{
    // The message box takes the focus while it is open, so the field gets it afterwards. The
    // constant false lets a validator report and fail in a single return statement.
    VkMessageBox(message, MB_OK, QString(), dialog);
    focus->setFocus();
    return false;
}

}  // namespace

void CBbEntryPlace::Place(QWidget* dialog) const
{
    // The size must be settled before width() and height() are used below to work out the
    // position.
    dialog->adjustSize();
    if (last) {
        dialog->move(*last);
        return;
    }
    // At the lower right corner of the list's dialog, over which it stands; the main window's
    // corner was far from the list.
    QWidget* frame = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    // Without a visible parent window the main window serves as the reference; when there is none
    // either, the dialog is not moved at all.
    if ((!frame || !frame->isVisible()) && GetVkApp())
        frame = GetVkApp()->GetMainFrame();
    if (frame) {
        // For a frame at (100,100) sized 680 by 360, right() is 779 and bottom() 459, as QRect
        // counts the last pixel inside; a dialog of 300 by 200 is moved to (479,259).
        const QRect area = frame->frameGeometry();
        dialog->move(area.right() - dialog->width(), area.bottom() - dialog->height());
    }
}

// ---------------------------------------------------------------- groups

CBbGroupList::CBbGroupList(JetDb& db, QWidget* parent) : CVkListCtrl(parent), m_db(db)
{
    SetViewMode(LVS_REPORT);
    SetSingleSelection(false);
    AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    Initialize();
    // The column order is relied on elsewhere: Fill supplies the texts in this order, and RunEntry
    // reads number, name and path back from columns 0, 1 and 3.
    InsertColumns({QStringLiteral("序号"), QStringLiteral("表名"), QStringLiteral("组格式"), QStringLiteral("路径格式")},
                  {50, 200, 80, 300});
}

void CBbGroupList::Fill()
{
    DeleteAllItems();
    // The join brings in the format's name, so a group whose N2 matches no row in FMT1 does not
    // show up in the list.
    for (JetRecordset rs = m_db.OpenRecordset(
             QStringLiteral("Select Val(p1.N1),Val(p1.N2),trim(p1.Na),trim(p1.Pth),trim(p2.Na) \t\tFrom SheetTab "
                            "p1,FMT1 p2 Where p1.N2=p2.N1 Order By p1.N1"));
         !rs.isEOF(); rs.moveNext()) {
        // The fields are reordered here: the query returns name, path, format name as 2, 3, 4,
        // while the columns want name, format name, path.
        AddRow({QString::number(rs.getLong(0)), rs.getText(2), rs.getText(4), rs.getText(3)}, 0);
        // The format number has no column of its own. It is kept as data of the row just added, so
        // that RunEntry can preselect the format by number and not by its name.
        SetItemData(GetItemCount() - 1, rs.getLong(1));
    }
}

bool CBbGroupList::SelectNumber(int number)
{
    return SelectRowOfNumber(*this, number);
}

bool CBbGroupList::IsCommandAllowed(int command)
{
    return EditListAllows(command, GetSelectedCount());
}

void CBbGroupList::RunEntry(bool add)
{
    RunEntries<CBbGroupEntryDlg>(
        *this, m_place, add,
        [this, add](int row) {
            // The parent is the list's top-level window, not the list, and Place uses that window
            // to position the dialog.
            auto dialog = std::make_unique<CBbGroupEntryDlg>(add, m_db, window());
            if (row >= 0) {
                dialog->m_bHasRow = true;
                dialog->m_nOldNumber = GetItemText(row, 0).toInt();
                // In add mode the last row serves as a template: after number 12 the dialog
                // proposes 13, together with that row's name, path and format. In modify mode the
                // number is shown unchanged.
                dialog->m_strNumber = QString::number(dialog->m_nOldNumber + (add ? 1 : 0));
                dialog->m_strName = GetItemText(row, 1);
                dialog->m_strPath = GetItemText(row, 3);
                dialog->m_nFormat = int(GetItemData(row));
            }
            return dialog;
        },
        [this] { Fill(); });
}

void CBbGroupList::OnNew()
{
    RunEntry(true);
}

void CBbGroupList::OnModify()
{
    RunEntry(false);
}

void CBbGroupList::OnDelete()
{
    const int row = GetFirstSelectedItem(*this);
    if (row < 0)
        return;
    // Number and row position are both taken before Fill clears the list; the number drives the
    // delete, the position the selection afterwards.
    const int number = GetItemText(row, 0).toInt();
    ExecOrThrow(m_db, QStringLiteral("Delete From SheetTab Where N1=?"), {std::int64_t(number)});
    // Logged only after the statement has run, so a delete that throws leaves no log entry and the
    // list as it was.
    Log(kGroupOperation, QStringLiteral("删除报表组定义：(%1)").arg(number));
    Fill();
    SelectAfterDelete(*this, row);
}

CBbGroupEntryDlg::CBbGroupEntryDlg(bool add, JetDb& db, QWidget* parent) : CVkDlg(843, parent), m_bAdd(add), m_db(db)
{
    setWindowTitle(add ? QStringLiteral("增加格式组报表") : QStringLiteral("修改格式组报表"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Takes at most three characters. The sign and range are still checked in ValidateInput, which
    // works on the text.
    m_pNumber = NewEdit(this, QStringLiteral("STRING DIGIT"), 3);
    SetControlId(m_pNumber, 1045);
    m_pFormat = new QComboBox(this);
    SetControlId(m_pFormat, 1087);
    m_pName = NewEdit(this, QStringLiteral("MDBSTRING"), 250);
    SetControlId(m_pName, 1046);
    m_pPath = NewEdit(this, kPathType, 250);
    SetControlId(m_pPath, 1047);
    auto* browse = MakeButton(1091, QStringLiteral("浏览路径..."));
    // Pairs each label with its field, the array index being the grid row. A new entry also needs
    // the loop bound of 4 raised, and the browse button moved if the path field leaves row 3.
    const struct {
        const char16_t* label;
        QWidget* field;
    } rows[] = {{u"报表序号：", m_pNumber}, {u"格 式 组：", m_pFormat}, {u"报表名称：", m_pName}, {u"路径格式：", m_pPath}};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf16(rows[i].label), this), i, 0);
        grid->addWidget(rows[i].field, i, 1);
    }
    grid->addWidget(browse, 3, 2);
    layout->addLayout(grid);
    layout->addLayout(MakeButtonRow({{IDOK, QStringLiteral("&S.确认")}, {IDCANCEL, QStringLiteral("&X.取消")}}));
}

bool CBbGroupEntryDlg::OnCommand(int id)
{
    if (id != 1091)
        return CVkDlg::OnCommand(id);
    CVkFolderDlg folder(m_pPath->text(), this);
    // The chosen folder replaces the whole text of the field, including any path format typed
    // before; Cancel leaves it untouched. Either way the command counts as handled.
    if (folder.DoModal() == IDOK)
        m_pPath->setText(folder.GetFolder());
    return true;
}

bool CBbGroupEntryDlg::OnInitDialog()
{
    // Each entry carries its format number as item data, which is what DoDataExchange reads back;
    // the visible text is only the name.
    for (JetRecordset rs = m_db.OpenRecordset(QStringLiteral("Select N1,trim(Na) From FMT1 Order By N1")); !rs.isEOF();
         rs.moveNext())
        m_pFormat->addItem(rs.getText(1), rs.getLong(0));
    // A group must refer to a format, so with none defined the dialog explains this and cancels
    // itself. RunEntries takes that as an ordinary Cancel and stops.
    if (m_pFormat->count() == 0) {
        VkMessageBox(QStringLiteral("未定义报表格式组！"), MB_OK, QString(), this);
        EndDialog(IDCANCEL);
        return false;
    }
    // findData gives -1 when the row's format is not among the entries; qMax turns that into the
    // first one, so a format is always selected at the start.
    const int index = m_bHasRow ? m_pFormat->findData(m_nFormat) : 0;
    m_pFormat->setCurrentIndex(qMax(index, 0));
    return CVkDlg::OnInitDialog();
}

bool CBbGroupEntryDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strNumber = m_pNumber->text();
        m_strName = m_pName->text();
        m_strPath = m_pPath->text();
        // Only this direction handles the format. On loading, OnInitDialog selects it, since the
        // combo box has to be filled first.
        m_nFormat = m_pFormat->currentIndex() >= 0 ? m_pFormat->currentData().toInt() : -1;
    } else {
        m_pNumber->setText(m_strNumber);
        m_pName->setText(m_strName);
        m_pPath->setText(m_strPath);
    }
    return true;
}

bool CBbGroupEntryDlg::ValidateInput()
{
    if (m_pFormat->currentIndex() < 0)
        return false;
    // Reads the members, not the fields, so DoDataExchange(true) must have run before. Zero is a
    // valid number.
    const int number = NumberOf(m_strNumber);
    if (number < 0)
        return Refuse(this, QStringLiteral("报表序号应不小于零！"), m_pNumber);
    // Trimming is for the test only: the name is stored as typed, and the list's query trims it on
    // reading.
    if (m_strName.trimmed().isEmpty())
        return Refuse(this, QStringLiteral("未入报表名！"), m_pName);
    if (m_strPath.trimmed().isEmpty())
        return Refuse(this, QStringLiteral("未入报表路径格式！"), m_pPath);
    // Declared outside the block so that the refusal below is shown after the transaction has
    // ended, not while it is held open by a waiting message box.
    bool unique = false;
    {
        JetTransaction transaction(m_db);
        if (m_bAdd)
            ExecOrThrow(m_db, QStringLiteral("Insert Into SheetTab(N1,N2,Na,Pth) Values(?,?,?,?)"),
                 {std::int64_t(number), std::int64_t(m_nFormat), m_strName, m_strPath});
        else
            ExecOrThrow(m_db, QStringLiteral("Update SheetTab Set N1=?,N2=?,Na=?,Pth=? Where N1=?"),
                 {std::int64_t(number), std::int64_t(m_nFormat), m_strName, m_strPath, std::int64_t(m_nOldNumber)});
        // The row is written first and counted afterwards, which covers add and modify with one
        // test. Adding 5 beside an existing 5 counts 2 and is refused; modifying group 5 without
        // changing its number counts 1 and passes. Without commit the write does not stay.
        unique = CountOf(m_db, QStringLiteral("Select Count(*) From SheetTab Where N1=?"), {std::int64_t(number)}) == 1;
        if (unique)
            transaction.commit();
    }
    if (!unique)
        return Refuse(this, QStringLiteral("报表序号重复！"), m_pNumber);
    // Set only after the commit, because RunEntries takes a number of zero or more as proof that
    // the row was stored.
    m_nNewNumber = number;
    Log(kGroupOperation, m_bAdd ? QStringLiteral("增加报表组定义：(%1)%2").arg(number).arg(m_strName)
                                : QStringLiteral("增加报表组定义(%1)为：(%2)%3").arg(m_nOldNumber).arg(number).arg(m_strName));
    return true;
}

CBbGroupDlg::CBbGroupDlg(JetDb& db, QWidget* parent) : CVkDlg(842, parent)
{
    setWindowTitle(QStringLiteral("报表组"));
    auto* layout = new QVBoxLayout(this);
    m_pList = new CBbGroupList(db, this);
    SetControlId(m_pList, 1086);
    layout->addWidget(m_pList, 1);
    // Neither button decides about the data: each entry and delete in the list has been stored on
    // its own by the time this dialog closes.
    layout->addLayout(MakeButtonRow({{IDOK, QStringLiteral("&S.确认")}, {IDCANCEL, QStringLiteral("&X.取消")}}));
    resize(680, 360);
    m_pList->Fill();
    if (m_pList->GetItemCount() > 0)
        m_pList->SelectOnly(0);
}

// ---------------------------------------------------------------- formats, keys and values

CBbGroupFormatList::CBbGroupFormatList(int level, JetDb& db, QWidget* parent)
    : CVkListCtrl(parent), m_nLevel(level), m_db(db)
{
    SetViewMode(LVS_REPORT);
    SetSingleSelection(false);
    AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    Initialize();
    // Column 0 must remain the plain number, as SelectedNumber, SelectRowOfNumber and the delete
    // all parse it back from the text. The value list gets a wider name column.
    InsertColumns({QStringLiteral("序号"), QStringLiteral("名称")}, {50, level == 2 ? 280 : 140});
}

int CBbGroupFormatList::SelectedNumber() const
{
    const int row = GetFirstSelectedItem(*this);
    return row < 0 ? -1 : GetItemText(row, 0).toInt();
}

bool CBbGroupFormatList::GetOwner(int& format, int& key) const
{
    // Both outputs are reset first, so a number that does not apply or cannot be found reads as
    // -1, even if the caller ignores the result.
    format = key = -1;
    if (m_nLevel == 0)
        return true;
    if (!m_pUpper)
        return false;
    if (m_nLevel == 1) {
        format = m_pUpper->SelectedNumber();
        return format >= 0;
    }
    // A value list asks the key list for the format and then takes the key from that list's own
    // selection. With format 2 and key 5 selected, level 2 gets (2, 5) and level 1 gets (2, -1).
    // The key list has no key above it, hence the throwaway variable.
    int unused = -1;
    if (!m_pUpper->GetOwner(format, unused))
        return false;
    key = m_pUpper->SelectedNumber();
    return key >= 0;
}

void CBbGroupFormatList::Fill()
{
    // Cleared before the owner is looked up, so that a list whose upper level has no selection
    // ends up empty and does not keep rows of the previous owner.
    DeleteAllItems();
    int format = -1;
    int key = -1;
    if (!GetOwner(format, key))
        return;
    // One table per level, each narrowed by the numbers above it: key numbers count within their
    // format, value numbers within their key.
    JetRecordset rs =
        m_nLevel == 0 ? m_db.OpenRecordset(QStringLiteral("Select Val(N1),Trim(Na) From Fmt1 Order by N1"))
        : m_nLevel == 1
            ? m_db.OpenRecordset(QStringLiteral("Select Val(N2),Trim(Na) From Fmt2 Where N1=? Order by N2"),
                                 {std::int64_t(format)})
            : m_db.OpenRecordset(QStringLiteral("Select Val(N3),Trim(Na) From Fmt3 Where N1=? And N2=? Order by N3"),
                                 {std::int64_t(format), std::int64_t(key)});
    for (; !rs.isEOF(); rs.moveNext())
        AddRow({QString::number(rs.getLong(0)), rs.getText(1)}, 0);
}

bool CBbGroupFormatList::SelectNumber(int number)
{
    return SelectRowOfNumber(*this, number);
}

bool CBbGroupFormatList::IsCommandAllowed(int command)
{
    return EditListAllows(command, GetSelectedCount());
}

void CBbGroupFormatList::RunEntry(bool add)
{
    int format = -1;
    int key = -1;
    // The result may be ignored, since missing owners stay -1 and the entry dialog then declines
    // to store anything.
    GetOwner(format, key);
    RunEntries<CBbGroupFormatEntryDlg>(
        *this, m_place, add,
        [=, this](int row) {
            // Format and key were captured by value before the first round, so a whole series of
            // additions goes under the same owner.
            auto dialog = std::make_unique<CBbGroupFormatEntryDlg>(add, m_nLevel, format, key, m_db, window());
            if (row >= 0) {
                dialog->m_nOldNumber = GetItemText(row, 0).toInt();
                dialog->m_strNumber = QString::number(dialog->m_nOldNumber + (add ? 1 : 0));
                dialog->m_strName = GetItemText(row, 1);
            }
            return dialog;
        },
        [this] { Fill(); });
}

void CBbGroupFormatList::OnNew()
{
    RunEntry(true);
}

void CBbGroupFormatList::OnModify()
{
    RunEntry(false);
}

void CBbGroupFormatList::OnDelete()
{
    const int row = GetFirstSelectedItem(*this);
    int format = -1;
    int key = -1;
    if (row < 0 || !GetOwner(format, key))
        return;
    const std::int64_t number = GetItemText(row, 0).toInt();
    QString note;
    {
        JetTransaction transaction(m_db);
        if (m_nLevel == 0) {
            // Deleting a format that groups still use would make them vanish from the group list,
            // which joins on it. The return leaves the transaction before anything has been
            // written.
            if (CountOf(m_db, QStringLiteral("Select Count(*) From SheetTab Where N2=?"), {number}) > 0) {
                VkMessageBox(QStringLiteral("该报表组格式已被引用！"), MB_OK, QString(), this);
                return;
            }
            // The code removes the format's keys and values itself, all within the transaction, so
            // a failure halfway cannot leave rows without their format.
            ExecOrThrow(m_db, QStringLiteral("Delete From Fmt1 Where N1=?"), {number});
            ExecOrThrow(m_db, QStringLiteral("Delete From Fmt2 Where N1=?"), {number});
            ExecOrThrow(m_db, QStringLiteral("Delete From Fmt3 Where N1=?"), {number});
            note = QStringLiteral("删除组格式：(%1)").arg(number);
        } else if (m_nLevel == 1) {
            // The format belongs in the condition because key numbers repeat between formats: key
            // 1 of format 2 is another row than key 1 of format 3.
            ExecOrThrow(m_db, QStringLiteral("Delete From Fmt2 Where N1=? And N2=?"), {std::int64_t(format), number});
            ExecOrThrow(m_db, QStringLiteral("Delete From Fmt3 Where N1=? And N2=?"), {std::int64_t(format), number});
            note = QStringLiteral("删除组格式：(%1)的关键字(%2)").arg(format).arg(number);
        } else {
            ExecOrThrow(m_db, QStringLiteral("Delete From Fmt3 Where N1=? And N2=? And N3=?"),
                 {std::int64_t(format), std::int64_t(key), number});
            note = QStringLiteral("删除组格式：(%1)的关键字(%2)的值(%3)").arg(format).arg(key).arg(number);
        }
        transaction.commit();
    }
    // Comes after the commit, so the log names only deletes that were actually stored.
    Log(kFormatOperation, note);
    Fill();
    SelectAfterDelete(*this, row);
}

CBbGroupFormatEntryDlg::CBbGroupFormatEntryDlg(bool add, int level, int format, int key, JetDb& db, QWidget* parent)
    : CVkDlg(845, parent), m_bAdd(add), m_nLevel(level), m_nFormat(format), m_nKey(key), m_db(db)
{
    setWindowTitle(add ? QStringLiteral("增加") : QStringLiteral("修改"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_pNumber = NewEdit(this, QStringLiteral("STRING DIGIT"), 3);
    SetControlId(m_pNumber, 1045);
    m_pName = NewEdit(this, QStringLiteral("MDBSTRING"), 100);
    SetControlId(m_pName, 1046);
    grid->addWidget(new QLabel(QStringLiteral("序号："), this), 0, 0);
    grid->addWidget(m_pNumber, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("名称："), this), 1, 0);
    grid->addWidget(m_pName, 1, 1);
    layout->addLayout(grid);
    layout->addLayout(MakeButtonRow({{IDOK, QStringLiteral("&S.确认")}, {IDCANCEL, QStringLiteral("&X.取消")}}));
}

bool CBbGroupFormatEntryDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strNumber = m_pNumber->text();
        m_strName = m_pName->text();
    } else {
        m_pNumber->setText(m_strNumber);
        m_pName->setText(m_strName);
    }
    return true;
}

bool CBbGroupFormatEntryDlg::ValidateInput()
{
    const int number = NumberOf(m_strNumber);
    if (number < 0)
        return Refuse(this, QStringLiteral("报表序号应不小于零！"), m_pNumber);
    if (m_strName.trimmed().isEmpty())
        return Refuse(this, QStringLiteral("未入名称！"), m_pName);
    if ((m_nLevel >= 1 && m_nFormat < 0) || (m_nLevel == 2 && m_nKey < 0))
        return true;  // nothing to store it under: the dialog closes, m_nNewNumber stays -1
    // Copies in the 64-bit type that the parameter lists below take: new number, old number,
    // format, key.
    const std::int64_t n = number;
    const std::int64_t old = m_nOldNumber;
    const std::int64_t f = m_nFormat;
    const std::int64_t k = m_nKey;
    QString note;
    // Declared outside the block, as the refusal must wait until the transaction has ended.
    std::int32_t count = 0;
    {
        JetTransaction transaction(m_db);
        // Each branch writes the row and then counts the rows with that number under the same
        // owner, as in the group dialog. Key 3 under format 1 does not clash with key 3 under
        // format 2.
        if (m_nLevel == 0) {
            if (m_bAdd)
                ExecOrThrow(m_db, QStringLiteral("Insert Into Fmt1(N1,Na) Values(?,?)"), {n, m_strName});
            else
                ExecOrThrow(m_db, QStringLiteral("Update Fmt1 Set N1=?,Na=? Where N1=?"), {n, m_strName, old});
            count = CountOf(m_db, QStringLiteral("Select Count(*) From Fmt1 Where N1=?"), {n});
        } else if (m_nLevel == 1) {
            if (m_bAdd)
                ExecOrThrow(m_db, QStringLiteral("Insert Into Fmt2(N1,N2,Na) Values(?,?,?)"), {f, n, m_strName});
            else
                ExecOrThrow(m_db, QStringLiteral("Update Fmt2 Set N2=?,Na=? Where N1=? And N2=?"), {n, m_strName, f, old});
            count = CountOf(m_db, QStringLiteral("Select Count(*) From Fmt2 Where N1=? And N2=?"), {f, n});
        } else {
            if (m_bAdd)
                ExecOrThrow(m_db, QStringLiteral("Insert Into Fmt3(N1,N2,N3,Na) Values(?,?,?,?)"), {f, k, n, m_strName});
            else
                ExecOrThrow(m_db, QStringLiteral("Update Fmt3 Set N3=?,Na=? Where N1=? And N2=? And N3=?"),
                     {n, m_strName, f, k, old});
            count = CountOf(m_db, QStringLiteral("Select Count(*) From Fmt3 Where N1=? And N2=? And N3=?"), {f, k, n});
        }
        // A renumbered format or key takes its keys, values and groups along, in the same
        // transaction, so nothing is left pointing at the old number.
        if (count == 1 && !m_bAdd && n != old) {
            // Renumbering format 4 to 6 changes N1 from 4 to 6 in Fmt2 and Fmt3, and N2 from 4 to
            // 6 in the groups. This runs only once the new number is known to be unique, or the
            // rows of two formats would be mixed. Values have nothing below them and need no step.
            if (m_nLevel == 0) {
                ExecOrThrow(m_db, QStringLiteral("Update Fmt2 Set N1=? Where N1=?"), {n, old});
                ExecOrThrow(m_db, QStringLiteral("Update Fmt3 Set N1=? Where N1=?"), {n, old});
                ExecOrThrow(m_db, QStringLiteral("Update SheetTab Set N2=? Where N2=?"), {n, old});
            } else if (m_nLevel == 1) {
                ExecOrThrow(m_db, QStringLiteral("Update Fmt3 Set N2=? Where N1=? And N2=?"), {n, f, old});
            }
        }
        // A single commit covers the row and everything renumbered with it; a duplicate number
        // leaves both undone.
        if (count == 1)
            transaction.commit();
    }
    if (count != 1)
        return Refuse(this, QStringLiteral("序号重复！"), m_pNumber);
    // In each chain the typed name is the last argument, so a "%1" inside a name is not taken for
    // a placeholder by a later arg call.
    if (m_bAdd)
        note = QStringLiteral("增加组格式：(%1)%2").arg(number).arg(m_strName);
    else if (m_nLevel == 0)
        note = QStringLiteral("修改组格式(%1)为：(%2)%3").arg(m_nOldNumber).arg(number).arg(m_strName);
    else if (m_nLevel == 1)
        note = QStringLiteral("修改组格式(%1)的关键字(%2)为：(%3)%4").arg(m_nFormat).arg(m_nOldNumber).arg(number).arg(m_strName);
    else
        note = QStringLiteral("修改组格式(%1)的关键字(%2)的值(%3)为：(%4)%5")
                   .arg(m_nFormat)
                   .arg(m_nKey)
                   .arg(m_nOldNumber)
                   .arg(number)
                   .arg(m_strName);
    m_nNewNumber = number;
    Log(kFormatOperation, note);
    return true;
}

CBbGroupFormatDlg::CBbGroupFormatDlg(JetDb& db, QWidget* parent) : CVkDlg(844, parent)
{
    setWindowTitle(QStringLiteral("报表组格式"));
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    const int ids[] = {1088, 1089, 1090};
    const char16_t* labels[] = {u"报表组格式表：", u"组格式的关键字表：", u"关键字的值"};
    // The array index is the level, which the links and connections below depend on.
    for (int level = 0; level < 3; ++level) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(QString::fromUtf16(labels[level]), this));
        m_pLists[level] = new CBbGroupFormatList(level, db, this);
        SetControlId(m_pLists[level], ids[level]);
        column->addWidget(m_pLists[level], 1);
        lists->addLayout(column, level == 2 ? 2 : 1);
    }
    // The links must be in place before the first Fill, since GetOwner fails for a lower list
    // without one and the list would stay empty.
    m_pLists[1]->SetUpper(m_pLists[0]);
    m_pLists[2]->SetUpper(m_pLists[1]);
    layout->addLayout(lists, 1);
    layout->addLayout(MakeButtonRow({{IDOK, QStringLiteral("&S.确认")}, {IDCANCEL, QStringLiteral("&X.取消")}}));
    resize(760, 380);
    // Picking a format shows its keys, picking a key its values, each with its first row.
    for (int level = 0; level < 2; ++level) {
        CBbGroupFormatList* lower = m_pLists[level + 1];
        // A selection model belongs to the model the view has now; giving the view another model
        // later would leave this connection on the old one.
        connect(m_pLists[level]->GetView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, level, lower] {
                    lower->Fill();
                    // Selecting the first row changes the lower list's selection, which in turn
                    // refills the list below it. A format without keys has no row to select, so
                    // the value list is filled directly; it finds no owner and ends up empty.
                    if (lower->GetItemCount() > 0)
                        lower->SelectOnly(0);
                    else if (level == 0)
                        m_pLists[2]->Fill();
                });
    }
    // Runs from top to bottom, because each Fill reads the selection of the list above. A list
    // already filled through the connections is simply cleared and filled again.
    for (CBbGroupFormatList* list : m_pLists) {
        list->Fill();
        if (list->GetItemCount() > 0)
            list->SelectOnly(0);
    }
}

// ---------------------------------------------------------------- the module's commands

void CBbDataType::EditGroups(QWidget* parent)
{
    CVkAppServices* services = GetAppServices();
    JetDb* db = services ? services->GetYearDatabasePtr() : nullptr;
    // Without services or an open year database the command does nothing and shows no message.
    if (!db || !db->IsOpen())
        return;
    // The dialog's list and its entry dialogs keep a reference to this database, so it must stay
    // open until DoModal returns.
    CBbGroupDlg dialog(*db, parent);
    dialog.DoModal();
}

void CBbDataType::EditGroupFormats(QWidget* parent)
{
    CVkAppServices* services = GetAppServices();
    JetDb* db = services ? services->GetYearDatabasePtr() : nullptr;
    if (!db || !db->IsOpen())
        return;
    // The same condition holds here for the three lists. The result of DoModal is not needed, as
    // changes are stored while the dialog is open.
    CBbGroupFormatDlg dialog(*db, parent);
    dialog.DoModal();
}
