/*
 * Shows and edits a table of hierarchical codes one level at a time, split between a list that
 * acts on rows and a dialog whose virtual functions know the table. Both work on m_strLevelCode,
 * the code whose children are on show: moving means changing it, calling FillList and then
 * selecting a row. Selections are carried across a refill as code texts, because row numbers may
 * no longer fit. In the picking modes the same field takes the chosen code out to the caller. The
 * default hooks fill nothing and refuse to edit, delete or paste.
 */
#include "ui/VkCodeListDlg.h"

#include "data/TextUtil.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "ui/ListClipboard.h"
#include "ui/VkProgressDlg.h"
#include "ui/VkWaitBox.h"

#include <QFileInfo>
#include <QPushButton>
#include <QMenu>
#include <QVBoxLayout>

#include <memory>


// --- CVkCodeList ---

CVkCodeList::CVkCodeList(CVkCodeListDlg* dialog) : CVkListCtrl(dialog), m_pDialog(dialog)
{
}

bool CVkCodeList::OnCommand(int command)
{
    // A command the dialog turns down is reported as handled, so it ends here and the list base
    // does not act on it.
    if (!m_pDialog->FilterCommand(command))
        return true;
    return CVkListCtrl::OnCommand(command);
}

void CVkCodeList::OnPrepareContextMenu(QMenu* popup)
{
    // The Cut entry marks the place: back, forward and a separator go in front of it. In a menu
    // without Cut the pointer stays null and Qt appends them at the end.
    QAction* cut = nullptr;
    for (QAction* action : popup->actions())
        if (!action->isSeparator() && action->data().toInt() == VkCmd::Cut)
            cut = action;
    popup->insertAction(cut, MakeMenuAction(QStringLiteral("后退(&X)\t←"), VkCmd::MoveUp));
    popup->insertAction(cut, MakeMenuAction(QStringLiteral("前进(&I)\t→"), VkCmd::MoveDown));
    popup->insertSeparator(cut);
    m_pDialog->PrepareListMenu(popup);
}

// The selection and the level are checked first, and only a command that passes is put to the
// dialog, so its hook can narrow these rules but not loosen them.
bool CVkCodeList::IsCommandAllowed(int command)
{
    const QList<int> selected = GetSelectedItems();
    switch (command) {
    case VkCmd::Open:
    case VkCmd::Delete:
        if (selected.isEmpty())
            return false;
        break;
    case VkCmd::Modify:
        if (selected.size() != 1)
            return false;
        break;
    case VkCmd::MoveUp:
        if (m_pDialog->m_strLevelCode.isEmpty())
            return false;
        break;
    case VkCmd::MoveDown:
        if (selected.size() != 1 || !m_pDialog->CanEnterLevel(CodeAt(selected.first())))
            return false;
        break;
    default:
        break;
    }
    return m_pDialog->IsListCommandAllowed(command);
}

int CVkCodeList::GetClipboardFormat()
{
    return m_pDialog->GetListClipboardFormat();
}

int CVkCodeList::GetColumnFormat(int column)
{
    return m_pDialog->GetListColumnFormat(column);
}

void CVkCodeList::CollectIcons(QList<int>& iconIds)
{
    m_pDialog->CollectListIcons(iconIds);
}

QString CVkCodeList::GetDatabasePath()
{
    const JetDb* db = m_pDialog->m_pListDb;
    return db && db->IsOpen() ? db->GetName() : QString();
}

// The dialog's default hook comes back through CopyRowsToClipboard, which calls the list base by
// name. If it called this method instead, the two would call each other without end.
void CVkCodeList::CopyToClipboard(bool cut)
{
    m_pDialog->CopyToClipboard(cut);
}

int CVkCodeList::ReadClipboard(QStringList& rows, bool& cut)
{
    return m_pDialog->ReadClipboard(rows, cut);
}

void CVkCodeList::OnCut()
{
    if (m_pDialog->FilterCommand(VkCmd::Cut))
        CopyToClipboard(true);
}

void CVkCodeList::OnCopy()
{
    if (m_pDialog->FilterCommand(VkCmd::Copy))
        CopyToClipboard(false);
}

void CVkCodeList::OnDoubleClick()
{
    // OnOpen is called directly, not through OnCommand, so the filter has to be asked here.
    if (m_pDialog->FilterCommand(VkCmd::Open))
        OnOpen();
}

void CVkCodeList::GoBack()
{
    if (!IsCommandAllowed(VkCmd::MoveUp))
        return;
    CVkCodeListDlg& dlg = *m_pDialog;
    const QString parent = dlg.GetParentCode(dlg.m_strLevelCode);
    // A hook that returns the code unchanged offers no level above, so the list is left as it is.
    if (parent == dlg.m_strLevelCode)
        return;
    const QString old = dlg.m_strLevelCode;
    dlg.m_strLevelCode = parent;
    dlg.FillList();
    // The level just left is a row of its parent: going back from 1002-01 shows the children of
    // 1002 with 1002-01 selected.
    SelectItemByText(old);
}

void CVkCodeList::GoForward()
{
    if (!IsCommandAllowed(VkCmd::MoveDown))
        return;
    m_pDialog->m_strLevelCode = CodeAt(GetFirstSelectedItem(*this));
    m_pDialog->FillList();
    if (GetItemCount() > 0)
        SelectOnly(0);
}

// In PickAnyMode the selected code is the result whatever its level, in PickLowestMode only if it
// has the lowest level. Otherwise opening a code means entering it, if the dialog permits.
void CVkCodeList::OnOpen()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.size() != 1)
        return;
    CVkCodeListDlg& dlg = *m_pDialog;
    const QString code = CodeAt(selected.first());
    const bool lowest = dlg.m_nMode == CVkCodeListDlg::PickLowestMode && dlg.IsLowestLevel(code);
    if (dlg.m_nMode >= CVkCodeListDlg::PickAnyMode || lowest) {
        dlg.m_strLevelCode = code;
        dlg.CloseOK();
        return;
    }
    // Sent as a command rather than by calling GoForward, so that the dialog's filter sees the
    // move as well.
    if (dlg.CanEnterLevel(code))
        OnCommand(VkCmd::MoveDown);
}

void CVkCodeList::OnNew()
{
    const int first = GetFirstSelectedItem(*this);
    // The selected code, or an empty one, is what EditItem starts from, and the saved code comes
    // back in the same variable. It then seeds the next round, so codes can be added one after
    // another until EditItem returns false.
    QString code = first >= 0 ? CodeAt(first) : QString();
    while (m_pDialog->EditItem(code, true)) {
        m_pDialog->FillList();
        SelectItemByText(code);
    }
}

void CVkCodeList::OnModify()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.size() != 1)
        return;
    QString code = CodeAt(selected.first());
    if (m_pDialog->EditItem(code, false)) {
        // EditItem may have changed the code, so the row is looked up by the value it left.
        m_pDialog->FillList();
        SelectItemByText(code);
    }
}

void CVkCodeList::OnDelete()
{
    const QList<int> selected = GetSelectedItems();
    if (selected.isEmpty())
        return;
    QStringList codes;
    for (int row : selected)
        codes.append(CodeAt(row));
    const int firstRow = selected.first();
    if (VkMessageBox(QStringLiteral("真的要删除吗？"), MB_ICONQUESTION | MB_YESNO, QString(), this) != IDYES)
        return;

    CVkCodeListDlg& dlg = *m_pDialog;
    bool deleted = false;
    // Running from the end keeps removeAt from shifting entries still to be visited. What stays in
    // the list are the codes CanDelete refused, and these are selected again after the refill.
    for (qsizetype i = codes.size() - 1; i >= 0; --i) {
        if (!dlg.CanDelete(codes[i]))
            continue;
        dlg.DeleteItem(codes[i]);
        codes.removeAt(i);
        deleted = true;
    }
    if (!deleted)
        return;
    dlg.FillList();
    if (!codes.isEmpty()) {
        SelectItemsByText(codes);
    } else if (GetItemCount() > 0) {
        // The cursor stays near the deleted rows: if rows 3 and 4 of five go, three remain and
        // min(3, 2) selects row 2, the new last one.
        SelectOnly(qMin(firstRow, GetItemCount() - 1));
    } else if (!dlg.m_strLevelCode.isEmpty()) {
        // The level has lost its last row, so the view moves up to the parent and selects the code
        // that is now without children.
        const QString emptied = dlg.m_strLevelCode;
        dlg.m_strLevelCode = dlg.GetParentCode(emptied);
        dlg.FillList();
        SelectItemByText(emptied);
    }
}

JetDb* CVkCodeList::OpenPasteSource(const QString& path, std::unique_ptr<JetDb>& opened)
{
    return m_pDialog->OpenPasteSource(path, opened);
}

void CVkCodeList::OnPaste()
{
    CVkCodeListDlg& dlg = *m_pDialog;
    if (!dlg.FilterCommand(VkCmd::Paste))
        return;
    QStringList codes;
    bool cut = false;
    if (ReadClipboard(codes, cut) == 0)
        return;
    const QString sourcePath = GetClipboardSourcePath();
    const bool sameDatabase = SameDatabasePath(sourcePath, GetListDatabasePath());
    // Codes from another database are always copied, never moved.
    if (!sameDatabase)
        cut = false;

    // Pasting here would put children under a code that is in use as a lowest-level one. At the
    // top level the hooks are asked about an empty code and must answer for that too.
    if (dlg.IsLowestLevel(dlg.m_strLevelCode) && dlg.IsCodeReferenced(dlg.m_strLevelCode)) {
        VkMessageBox(QStringLiteral("该项为最低级且已被引用，不能在此粘贴！"), MB_OK, QString(), this);
        return;
    }

    // Owns a database opened just for this paste and must outlive the loop, since source may point
    // to it.
    std::unique_ptr<JetDb> opened;
    JetDb* source = sameDatabase ? dlg.m_pListDb : OpenPasteSource(sourcePath, opened);
    if (!source)
        return;

    CVkProgressDlg progress(this);
    progress.Create(int(codes.size()), this);
    progress.Show();

    const QString& sep = dlg.m_strSeparator;
    // The parent of the first code decides how much is cut from each code, so the codes must share
    // one parent. Pasting 1002-01 into 1005 gives a prefix of 4 + 1 = 5, leaves 01 and builds
    // 1005-01; at the top level the new code is just 01.
    const QString parent = dlg.GetParentCode(codes.first());
    const qsizetype prefix = parent.isEmpty() ? 0 : parent.size() + sep.size();
    const QString level = dlg.m_strLevelCode;
    QStringList pasted;
    for (const QString& code : std::as_const(codes)) {
        progress.StepIt();
        QString newCode = level;
        if (!level.isEmpty())
            newCode += sep;
        newCode += code.mid(prefix);
        // Refuses a cut that would leave the code where it is, or put it into itself or below
        // itself. The separator in the prefix test matters: 1002 must not count as a parent of
        // 10021.
        if (cut && dlg.ChecksCutTarget()
            && (newCode == code || level == code || level.startsWith(code + sep))) {
            VkMessageBox(QStringLiteral("不能剪切：") + code, MB_OK, QString(), this);
            continue;
        }
        // The hook may change newCode, so it is noted for the selection only after the call.
        if (dlg.PasteItem(*source, code, newCode, cut))
            pasted.append(newCode);
    }
    progress.Hide();
    // From here on source may point to a database that is gone.
    opened.reset();
    if (cut)
        EmptyClipboard();
    if (!pasted.isEmpty()) {
        dlg.FillList();
        SelectItemsByText(pasted);
    }
}

// --- CVkCodeListDlg ---

CVkCodeListDlg::CVkCodeListDlg(std::uint32_t templateId, std::uint32_t listId, JetDb* database, int mode,
                               QWidget* parent)
    : CVkDlg(templateId, parent, 128), m_nListId(listId), m_pListDb(database), m_pWorkDb(database), m_nMode(mode)
{
    m_bEnterMovesFocus = false;
    m_pList = new CVkCodeList(this);
    SetControlId(m_pList, int(listId));
}

CVkCodeListDlg::~CVkCodeListDlg() = default;

bool CVkCodeListDlg::OnInitDialog()
{
    CVkWaitBox wait;
    CVkDlg::OnInitDialog();
    // A layout made by the derived constructor is left alone. Otherwise the list fills the dialog,
    // which is fitted to its contents unless a size was set explicitly.
    if (!layout()) {
        auto* box = new QVBoxLayout(this);
        box->addWidget(m_pList);
        if (!testAttribute(Qt::WA_Resized))
            adjustSize();
    }
    InitControls();

    m_pList->Initialize();
    m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    SetupColumns();

    // The start code is normally shown as a selected row among its siblings: 1002-01 opens level
    // 1002 with that row selected. An empty or unknown code opens the top level. Without a code to
    // select, the first row is taken.
    const QString start = m_strLevelCode;
    QString select;
    if (start.isEmpty() || !CodeExists(start)) {
        m_strLevelCode.clear();
    } else if (m_nMode == PickLowestMode && !IsLowestLevel(start)) {
        // The list shows the code's children, nothing chosen yet.
    } else {
        select = start;
        m_strLevelCode = GetParentCode(start);
    }
    FillList();
    if (!select.isEmpty())
        m_pList->SelectItemByText(select);
    else if (m_pList->GetItemCount() > 0)
        m_pList->SelectOnly(0);

    OnListReady();
    // The watcher installs itself on the child widgets that exist at this moment, so it is made
    // after the list has been set up and filled.
    if (m_bTypingGoesBack && !m_typedBack)
        m_typedBack = new CTypedBack(*this, *m_pList);
    m_pList->setFocus(Qt::OtherFocusReason);
    UpdateData(false);
    // The list keeps the focus rather than the first control in tab order.
    return false;
}

void CVkCodeListDlg::OnOK()
{
    // OK does not close the dialog by itself: OnOpen does so when the selected code may be picked,
    // and otherwise enters it or does nothing.
    if (FilterCommand(VkCmd::Open))
        m_pList->OnOpen();
}

QList<QPushButton*> CVkCodeListDlg::MakeButtonColumn(QVBoxLayout* column,
                                                     const QList<std::pair<int, QString>>& buttons)
{
    QList<QPushButton*> made;
    for (const auto& [id, text] : buttons) {
        made << MakeButton(id, text);
        column->addWidget(made.last());
    }
    column->addStretch();
    return made;
}

bool CVkCodeListDlg::OnListButton(int id, const ListButtonIds& ids,
                                  const QList<std::pair<int, std::function<void()>>>& ownButtons)
{
    // The dialog's own buttons come first, so one of them may take over an id that is also in ids.
    for (const auto& [ownId, run] : ownButtons)
        if (id == ownId) {
            run();
            return true;
        }
    if (id == ids.open) {
        OnOK();
    } else if (id == ids.forward) {
        if (m_pList->IsCommandEnabled(VkCmd::MoveDown))
            m_pList->GoForward();
    } else if (id == ids.back) {
        if (m_strLevelCode.isEmpty())
            EndDialog(IDCANCEL);
        else
            m_pList->GoBack();
    } else if (id == ids.modify) {
        if (m_pList->IsCommandEnabled(VkCmd::Modify))
            m_pList->OnModify();
    } else if (id == ids.remove) {
        if (m_pList->IsCommandEnabled(VkCmd::Delete))
            m_pList->OnDelete();
    } else {
        return false;
    }
    return true;
}

bool CVkCodeListDlg::FilterCommand(int)
{
    return true;
}

void CVkCodeListDlg::SetupColumns()
{
}

void CVkCodeListDlg::FillList()
{
}

void CVkCodeListDlg::PrepareListMenu(QMenu*)
{
}

bool CVkCodeListDlg::IsListCommandAllowed(int)
{
    return true;
}

void CVkCodeListDlg::CollectListIcons(QList<int>&)
{
}

int CVkCodeListDlg::GetListColumnFormat(int)
{
    return LVCFMT_LEFT;
}

int CVkCodeListDlg::GetListClipboardFormat()
{
    return CF_PRIVATEFIRST;
}

void CVkCodeListDlg::CloseOK()
{
    // When UpdateData returns false the dialog stays open.
    if (UpdateData(true))
        EndDialog(IDOK);
}

bool CVkCodeListDlg::CodeExists(const QString&)
{
    return true;
}

// Together with the default of IsLowestLevel this makes OnPaste refuse with its message, so a
// dialog that takes pastes must override at least one of the two, besides PasteItem.
bool CVkCodeListDlg::IsCodeReferenced(const QString&)
{
    return true;
}

bool CVkCodeListDlg::IsLowestLevel(const QString&)
{
    return true;
}

bool CVkCodeListDlg::CanEnterLevel(const QString&)
{
    return true;
}

QString CVkCodeListDlg::GetParentCode(const QString& code)
{
    // Cuts at the last separator, so 1002-01-03 gives 1002-01. With a longer separator that is not
    // found, lastIndexOf returns -1, which is raised to 0 and gives an empty parent.
    return m_strSeparator.size() == 1 ? TextBeforeLastChar(code, m_strSeparator.at(0))
                                      : code.left(qMax<qsizetype>(0, code.lastIndexOf(m_strSeparator)));
}

bool CVkCodeListDlg::EditItem(QString&, bool)
{
    // False also ends the loop in OnNew.
    return false;
}

bool CVkCodeListDlg::CanDelete(const QString&)
{
    return false;
}

void CVkCodeListDlg::DeleteItem(const QString&)
{
}

int CVkCodeListDlg::CollectCodes(int, QStringList&)
{
    return 0;
}

bool CVkCodeListDlg::PasteItem(JetDb&, const QString&, QString&, bool)
{
    return false;
}

JetDb* CVkCodeListDlg::OpenPasteSource(const QString& path, std::unique_ptr<JetDb>& opened)
{
    return OpenListPasteSource(path, opened, this);
}

bool CVkCodeListDlg::ChecksCutTarget()
{
    return true;
}

void CVkCodeListDlg::CopyToClipboard(bool cut)
{
    m_pList->CopyRowsToClipboard(cut);
}

int CVkCodeListDlg::ReadClipboard(QStringList& codes, bool& cut)
{
    return m_pList->ReadRowsFromClipboard(codes, cut);
}

void CVkCodeListDlg::InitControls()
{
}

void CVkCodeListDlg::OnListReady()
{
}
