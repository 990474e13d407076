/*
 * Gives a list window its standard commands and routes the context menu, the keyboard and double
 * clicks to them. Shortcut keys mostly pass through SendIfEnabled, which checks IsCommandEnabled
 * and then runs OnCommand, the switch that maps an id to its handler. Several handlers, such as
 * those for new, open, delete and paste, do nothing at this level. Initialize must run before
 * clipboard or print commands, because it stores the clipboard format and database path they use.
 * Find and typing letters share one search text and one last-found row, with m_bTypeAhead telling
 * the two apart.
 */
#include "ui/VkListCtrl.h"

#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "ui/CaculateDlg.h"
#include "ui/ListClipboard.h"
#include "ui/VkListFindDlg.h"
#include "ui/VkListPrint.h"
#include "ui/VkListPrintJob.h"

#include <QDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardItemModel>
#include <QTreeView>

CVkListCtrl::CVkListCtrl(QWidget* parent) : VkListWindow(parent)
{
}

CVkListCtrl::~CVkListCtrl() = default;

void CVkListCtrl::Initialize()
{
    m_nClipboardFormat = GetClipboardFormat();
    m_strDatabasePath = GetDatabasePath();
    BuildContextMenu(QStringLiteral("列表框右键菜单"),
                     {
                         {u"新增(&N)...\tCtrl+N", VkCmd::New},
                         {u"打开(&O)...\tCtrl+O", VkCmd::Open},
                         {u"修改(&S)...\tCtrl+M", VkCmd::Modify},
                         {u"删除(&R)\tDelete", VkCmd::Delete},
                         {u"", 0},
                         {u"剪切(&T)\tCtrl+X", VkCmd::Cut},
                         {u"复制(&C)\tCtrl+C", VkCmd::Copy},
                         {u"粘贴(&P)\tCtrl+V", VkCmd::Paste},
                         {u"全选(&A)\tCtrl+A", VkCmd::SelectAll},
                         {u"反向选择(&F)\tCtrl+R", VkCmd::InvertSelection},
                         {u"查找(&F)\tCtrl+F", VkCmd::Find},
                         {u"查找下一个(&E)\tF3", VkCmd::FindNext},
                         {u"", 0},
                         {u"帮助(&H)\tF1", VkCmd::Help},
                         {u"计算器(&B)\tF12", VkCmd::Calculator},
                         {u"", 0},
                         {u"打印 ...\tCtrl+P", VkCmd::Print},
                         {u"打印页面设置 ...", VkCmd::PageSetup},
                         {u"打印机设置 ...", VkCmd::PrintSetup},
                         {u"", 0},
                         {u"大图标(&G)", VkCmd::ViewLargeIcons},
                         {u"小图标(&M)", VkCmd::ViewSmallIcons},
                         {u"列表(&L)", VkCmd::ViewList},
                         {u"详细资料(&D)", VkCmd::ViewDetails},
                     });
    // Called once the menu exists, so the hook receives it complete and can still change it before
    // use.
    OnPrepareContextMenu(m_menu);
    LoadIcons();
}

void CVkListCtrl::LoadIcons()
{
    QList<int> ids;
    CollectIcons(ids);
    if (LoadImageIcons(ids))
        m_nIconCount = int(ids.size());
}

// Sets the column count outright instead of adding to it, and numbers columns from 0. A missing
// width becomes 80: three names with widths 100 and 50 give 100, 50 and 80.
void CVkListCtrl::InsertColumns(const QStringList& names, const QList<int>& widths)
{
    m_nColumnCount = int(names.size());
    for (int i = 0; i < names.size(); ++i)
        InsertColumn(i, names[i], GetColumnFormat(i), widths.value(i, 80));
}

// Searches with the shared text and column, starting from m_nLastFound. A miss shows the message
// and leaves both that row and the selection as they were.
void CVkListCtrl::SearchNext()
{
    if (GetItemCount() == 0)
        return;
    const int row = FindRowContaining(m_strSearchText, m_nSearchColumn, m_bTypeAhead, m_nLastFound);
    if (row < 0) {
        VkMessageBox(QStringLiteral("没有查找到含 “") + m_strSearchText + QStringLiteral("”的项！"), MB_OK,
                     QString(), this);
        return;
    }
    m_nLastFound = row;
    SelectOnly(row);
}

// The old search text is dropped before the dialog opens, so cancelling leaves none. The search
// starts from the first selected row, or from row 0 without a selection.
void CVkListCtrl::OnFind()
{
    m_bTypeAhead = false;
    m_strSearchText.clear();
    // Only a menu opened by the mouse has a point to take the column from. OnKeyPress resets the
    // flag, so Ctrl+F keeps the column used before.
    if (m_bMenuByMouse)
        m_nSearchColumn = FindColumnAtMenuPoint();
    const int first = GetFirstSelectedItem(*this);
    m_nLastFound = first >= 0 ? first : 0;
    CVkListFindDlg dlg(m_nSearchColumn, this);
    if (dlg.DoModal() == IDOK) {
        m_strSearchText = dlg.m_strTarget;
        SearchNext();
    }
}

// Finds the number and title that printing and page setup are run with. Without a database path
// there is no key; otherwise GetPrintInfo has first say, and then the enclosing CVkDlg supplies
// its template id and window title. A list in any other window cannot print.
bool CVkListCtrl::GetPrintKey(int& number, QString& title)
{
    number = 0;
    title.clear();
    if (m_strDatabasePath.isEmpty())
        return false;
    if (GetPrintInfo(number, title))
        return true;
    if (auto* dlg = qobject_cast<CVkDlg*>(window())) {
        number = int(dlg->GetTemplateId());
        title = dlg->windowTitle();
        return true;
    }
    return false;
}

bool CVkListCtrl::CanPrint()
{
    int number = 0;
    QString title;
    return GetPrintKey(number, title);
}

int CVkListCtrl::GetSelectedTexts(QStringList& texts)
{
    texts.clear();
    for (int row : GetSelectedItems())
        texts.append(GetItemText(row, 0));
    return int(texts.size());
}

// With nothing selected the clipboard is left untouched. Only the texts of column 0 are stored,
// along with the cut flag and the database path.
void CVkListCtrl::CopyToClipboard(bool cut)
{
    QStringList texts;
    if (GetSelectedTexts(texts) == 0)
        return;
    PutClipboardText(BuildListClipboardText(cut, m_strDatabasePath, texts), m_nClipboardFormat);
}

// Returns the number of rows read. When reading fails it returns 0, and m_strClipboardSourcePath
// keeps the path of the last successful read.
int CVkListCtrl::ReadClipboard(QStringList& rows, bool& cut)
{
    QString source;
    if (!ReadListClipboard(m_nClipboardFormat, rows, cut, source))
        return 0;
    m_strClipboardSourcePath = source;
    return int(rows.size());
}

void CVkListCtrl::OnPrepareContextMenu(QMenu*)
{
}

bool CVkListCtrl::IsCommandAllowed(int)
{
    return true;
}

// Both checks must pass, so IsCommandAllowed can only narrow what the standard rules permit, not
// enable something they refuse.
bool CVkListCtrl::IsCommandEnabled(int command)
{
    return IsStandardCommandEnabled(command, [this] { return CanPrint(); }, m_nClipboardFormat, m_strSearchText)
        && IsCommandAllowed(command);
}

int CVkListCtrl::GetClipboardFormat()
{
    return CF_PRIVATEFIRST;
}

// Initialize stores this result for GetPrintKey and the clipboard text, while Print and PageSetup
// call it again. A value that changes later reaches only the latter two.
QString CVkListCtrl::GetDatabasePath()
{
    return QString();
}

int CVkListCtrl::GetColumnFormat(int)
{
    return LVCFMT_LEFT;
}

void CVkListCtrl::CollectIcons(QList<int>&)
{
}

bool CVkListCtrl::GetPrintInfo(int& number, QString& title)
{
    number = 0;
    title.clear();
    return false;
}

void CVkListCtrl::OnNew()
{
}

void CVkListCtrl::OnOpen()
{
}

void CVkListCtrl::OnModify()
{
}

void CVkListCtrl::OnDelete()
{
}

// Removes no row here; the cut flag travels with the clipboard text and comes back through
// ReadClipboard.
void CVkListCtrl::OnCut()
{
    CopyToClipboard(true);
}

void CVkListCtrl::OnCopy()
{
    CopyToClipboard(false);
}

void CVkListCtrl::OnPaste()
{
}

// The focus is set on each row in turn and so ends on the last one.
void CVkListCtrl::SelectAll()
{
    const int count = GetItemCount();
    for (int row = 0; row < count; ++row) {
        SetItemSelected(row, true);
        SetFocusedItem(row);
    }
}

void CVkListCtrl::InvertSelection()
{
    const int count = GetItemCount();
    for (int row = 0; row < count; ++row) {
        // The state is read before it is flipped, as the focus follows only newly selected rows.
        // With rows 1 and 3 of 0 to 3 selected, rows 0 and 2 end up selected and the focus is on
        // 2.
        const bool selected = IsItemSelected(row);
        SetItemSelected(row, !selected);
        if (!selected)
            SetFocusedItem(row);
    }
}

void CVkListCtrl::MoveUp()
{
}

void CVkListCtrl::MoveDown()
{
}

void CVkListCtrl::Print()
{
    int number = 0;
    QString title;
    if (GetPrintKey(number, title))
        PrintListWindow(*this, number, title, GetDatabasePath());
}

void CVkListCtrl::PageSetup()
{
    int number = 0;
    QString title;
    if (GetPrintKey(number, title))
        RunListPageSetup(number, title, GetDatabasePath(), window());
}

void CVkListCtrl::PrintSetup()
{
}

void CVkListCtrl::OnCalculator()
{
    CCaculateDlg dlg(0, QString(), nullptr);
    dlg.DoModal();
}

// Returns true for each known id, even where the handler does nothing, and false for others. It
// does not ask IsCommandEnabled; callers that need the check go through SendIfEnabled.
bool CVkListCtrl::OnCommand(int command)
{
    switch (command) {
    case VkCmd::New: OnNew(); return true;
    case VkCmd::Open: OnOpen(); return true;
    case VkCmd::Modify: OnModify(); return true;
    case VkCmd::Delete: OnDelete(); return true;
    case VkCmd::Cut: OnCut(); return true;
    case VkCmd::Copy: OnCopy(); return true;
    case VkCmd::Paste: OnPaste(); return true;
    case VkCmd::SelectAll: SelectAll(); return true;
    case VkCmd::InvertSelection: InvertSelection(); return true;
    case VkCmd::MoveUp: MoveUp(); return true;
    case VkCmd::MoveDown: MoveDown(); return true;
    case VkCmd::Print: Print(); return true;
    case VkCmd::PageSetup: PageSetup(); return true;
    case VkCmd::PrintSetup: PrintSetup(); return true;
    case VkCmd::ViewLargeIcons: SetViewMode(LVS_ICON); return true;
    case VkCmd::ViewSmallIcons: SetViewMode(LVS_SMALLICON); return true;
    case VkCmd::ViewList: SetViewMode(LVS_LIST); return true;
    case VkCmd::ViewDetails: SetViewMode(LVS_REPORT); return true;
    case VkCmd::Find: OnFind(); return true;
    case VkCmd::FindNext: FindNext(); return true;
    case VkCmd::Help:
        // The dialog's own help handling answers for the lists in it.
        if (auto* dlg = qobject_cast<CVkDlg*>(window()))
            dlg->SendCommand(VkCmd::Help);
        return true;
    case VkCmd::Calculator: OnCalculator(); return true;
    default: return false;
    }
}

void CVkListCtrl::SendIfEnabled(int command)
{
    // A file another operator holds stops the command with the busy message; 重试 runs it again.
    if (IsCommandEnabled(command))
        RunRetryingBusyFile([this, command] { OnCommand(command); }, this);
}

// Returns true when the key has been dealt with and false when the view should still act on it.
// Enter calls OnOpen directly, without the enabled check.
bool CVkListCtrl::OnKeyPress(QKeyEvent* event)
{
    m_bMenuByMouse = false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const QString text = event->text();
    // Only a single ASCII letter counts as typing. Keys without text, such as F3, leave the search
    // text alone, which lets F3 repeat a search; a digit or a space clears it.
    const bool letter = text.size() == 1 && text[0].unicode() < 128 && text[0].isLetter();

    // A character other than a letter ends the typed text (Ctrl+letters arrive as control
    // characters, and do so too).
    if (!text.isEmpty() && (!letter || ctrl || (mods & Qt::AltModifier)))
        m_strSearchText.clear();

    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In a dialog Enter belongs to the dialog (its default button or the next control);
        // elsewhere it opens the row.
        if (qobject_cast<QDialog*>(window()))
            return false;
        RunRetryingBusyFile([this] { OnOpen(); }, this);
        return true;
    case Qt::Key_F12:
        OnCommand(VkCmd::Calculator);
        return true;
    case Qt::Key_F3:
        SendIfEnabled(VkCmd::FindNext);
        return true;
    // Plain left and right send the move commands but still return false, so the view handles the
    // arrow as well.
    case Qt::Key_Left:
        if (!ctrl)
            SendIfEnabled(VkCmd::MoveUp);
        return false;
    case Qt::Key_Right:
        if (!ctrl)
            SendIfEnabled(VkCmd::MoveDown);
        return false;
    case Qt::Key_Delete:
        SendIfEnabled(shift ? VkCmd::Cut : VkCmd::Delete);
        return true;
    case Qt::Key_Home:
        // Keys that ran a command do not also move the selection the command just made.
        if (shift) {
            SendIfEnabled(VkCmd::Paste);
            return true;
        }
        if (ctrl) {
            SendIfEnabled(VkCmd::Copy);
            return true;
        }
        return false;
    default:
        break;
    }

    // Ctrl together with Alt is excluded because Windows reports AltGr as that pair, and AltGr is
    // used for typing characters.
    if (ctrl && !(mods & Qt::AltModifier)) {
        int command = 0;
        switch (event->key()) {
        case Qt::Key_C: command = VkCmd::Copy; break;
        case Qt::Key_V: command = VkCmd::Paste; break;
        case Qt::Key_X: command = VkCmd::Cut; break;
        case Qt::Key_A: command = VkCmd::SelectAll; break;
        case Qt::Key_R: command = VkCmd::InvertSelection; break;
        case Qt::Key_N: command = VkCmd::New; break;
        case Qt::Key_O: command = VkCmd::Open; break;
        case Qt::Key_M: command = VkCmd::Modify; break;
        case Qt::Key_F: command = VkCmd::Find; break;
        case Qt::Key_P: command = VkCmd::Print; break;
        default: break;
        }
        // The key counts as handled even if the command was disabled, so it does not fall through
        // to the view. Zero is free to mean no match, since no command id is 0.
        if (command) {
            SendIfEnabled(command);
            // The view's own Ctrl+C would put the cell text on the clipboard.
            return true;
        }
        return false;
    }

    if (letter && !(mods & Qt::AltModifier)) {
        // Text left over from the find dialog is discarded when typing begins. After that letters
        // add up: a then b searches for A and then for AB.
        if (!m_bTypeAhead)
            m_strSearchText.clear();
        m_bTypeAhead = true;
        m_strSearchText += text;
        m_strSearchText = m_strSearchText.toUpper();
        SearchNext();
        return true;
    }
    return false;
}

void CVkListCtrl::OnDoubleClick()
{
    // A file another operator holds stops the opening with the busy message; 重试 opens again.
    RunRetryingBusyFile([this] { OnOpen(); }, this);
}

void CVkListCtrl::OnContextMenu(const QPoint& globalPoint)
{
    m_menuPoint = globalPoint;
    // Set before the base call, so that a Find run while the base handles the menu already sees
    // that the mouse opened it.
    m_bMenuByMouse = true;
    VkListWindow::OnContextMenu(globalPoint);
}
