/*
 * Turns frame commands, keys, double-clicks and menu choices into operations on a list shown as a
 * view. Derived views supply columns, rows, icons, clipboard format and print data through virtual
 * methods, and OnInitialUpdate asks for what it needs in a fixed order. OnCommand routes command
 * numbers to the handlers, several of which do nothing until overridden. Find and find-next share
 * the search text, the column and the last row found.
 */
#include "ui/VkListView.h"

#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "ui/ListClipboard.h"
#include "ui/VkListFindDlg.h"
#include "ui/VkListPrint.h"
#include "ui/VkListPrintJob.h"

#include <QKeyEvent>
#include <QMenu>

CVkListView::CVkListView(QWidget* parent) : VkListWindow(parent)
{
}

CVkListView::~CVkListView() = default;

void CVkListView::OnInitialUpdate()
{
    // Both answers are kept from here on: copying, enabling paste and the print check use the
    // stored values, so a later change in an override's answer does not reach them.
    m_nClipboardFormat = GetClipboardFormat();
    m_strDatabasePath = GetDatabasePath();
    // The list's menu without find-next, help, calculator, print and page setup: those
    // come from the frame's menus.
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
                         {u"打印机设置 ...", VkCmd::PrintSetup},
                         {u"", 0},
                         {u"大图标(&G)", VkCmd::ViewLargeIcons},
                         {u"小图标(&M)", VkCmd::ViewSmallIcons},
                         {u"列表(&L)", VkCmd::ViewList},
                         {u"详细资料(&D)", VkCmd::ViewDetails},
                     });
    // The menu is filled at this point, so an override can remove or add entries.
    OnPrepareContextMenu(m_menu);
    LoadIcons();
    SetViewMode(LVS_REPORT);
    QList<int> widths;
    QStringList names;
    GetColumns(widths, names);
    InsertColumns(widths, names);
    // Rows come last, because SetItemText refuses a cell whose column does not exist yet.
    FillRows();
}

void CVkListView::InsertColumns(const QList<int>& widths, const QStringList& names)
{
    m_nColumnCount = int(names.size());
    // The number of names decides the number of columns; a name without a width gets 80.
    for (int i = 0; i < names.size(); ++i)
        InsertColumn(i, names[i], GetColumnFormat(i), widths.value(i, 80));
}

void CVkListView::LoadIcons()
{
    QList<int> ids;
    CollectIcons(ids);
    if (LoadImageIcons(ids))
        m_nIconCount = int(ids.size());
}

void CVkListView::OnFind()
{
    // Once the context menu has been opened, the search takes the column under the menu point. A
    // key press clears the flag, and the search then keeps its previous column.
    if (m_bMenuByMouse)
        m_nSearchColumn = ColumnAtScreenPoint(m_menuPoint);
    const int first = GetFirstSelectedItem(*this);
    // The search begins after this row and reaches it last. With five rows and none selected, the
    // order is 1, 2, 3, 4, 0.
    m_nLastFound = first >= 0 ? first : 0;
    CVkListFindDlg dlg(m_nSearchColumn, this);
    if (dlg.DoModal() == IDOK) {
        m_strSearchText = dlg.m_strTarget;
        SearchNext();
    }
}

void CVkListView::SearchNext()
{
    if (GetItemCount() == 0)
        return;
    // m_nLastFound may lie past the end once rows have been deleted; FindRowContaining wraps it
    // into range.
    const int row = FindRowContaining(m_strSearchText, m_nSearchColumn, false, m_nLastFound);
    if (row < 0) {
        VkMessageBox(QStringLiteral("没有查找到含 “") + m_strSearchText + QStringLiteral("”的项！"), MB_OK,
                     QString(), this);
        return;
    }
    m_nLastFound = row;
    SelectOnly(row);
}

bool CVkListView::GetPrintKey(int& number, QString& title)
{
    number = 0;
    title.clear();
    // The override is asked only when there is a database path, so without one both outputs stay
    // cleared.
    return !m_strDatabasePath.isEmpty() && GetPrintInfo(number, title);
}

bool CVkListView::CanPrint()
{
    int number = 0;
    QString title;
    return GetPrintKey(number, title);
}

void CVkListView::OnFilePrint()
{
    int number = 0;
    QString title;
    if (GetPrintKey(number, title))
        PrintListWindow(*this, number, title, GetDatabasePath());
}

void CVkListView::OnPageSetup()
{
    int number = 0;
    QString title;
    if (GetPrintKey(number, title))
        RunListPageSetup(number, title, GetDatabasePath(), window());
}

void CVkListView::GetColumns(QList<int>& widths, QStringList& names)
{
    widths = {80, 150, 200};
    names = {QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("地址")};
}

void CVkListView::FillRows()
{
}

void CVkListView::OnPrepareContextMenu(QMenu*)
{
}

void CVkListView::CollectIcons(QList<int>&)
{
}

int CVkListView::GetColumnFormat(int)
{
    return LVCFMT_LEFT;
}

int CVkListView::GetClipboardFormat()
{
    return CF_PRIVATEFIRST;
}

QString CVkListView::GetDatabasePath()
{
    return QString();
}

bool CVkListView::IsCommandAllowed(int)
{
    return true;
}

bool CVkListView::IsCommandEnabled(int command)
{
    return IsStandardCommandEnabled(command, [this] { return CanPrint(); }, m_nClipboardFormat, m_strSearchText)
        && IsCommandAllowed(command);
}

bool CVkListView::GetPrintInfo(int& number, QString& title)
{
    number = 0;
    title.clear();
    return false;
}

int CVkListView::GetSelectedTexts(QStringList& texts)
{
    texts.clear();
    // GetSelectedItems is sorted, so the texts follow the order on screen, not the order of
    // clicking.
    for (int row : GetSelectedItems())
        texts.append(GetItemText(row, 0));
    return int(texts.size());
}

void CVkListView::CopyToClipboard(bool cut)
{
    QStringList texts;
    // With nothing selected, this call leaves the clipboard alone.
    if (GetSelectedTexts(texts) == 0)
        return;
    PutClipboardText(BuildListClipboardText(cut, m_strDatabasePath, texts), m_nClipboardFormat);
}

int CVkListView::ReadClipboard(QStringList& rows, bool& cut)
{
    QString source;
    // On failure the remembered source path stays as the last successful read left it.
    if (!ReadListClipboard(m_nClipboardFormat, rows, cut, source))
        return 0;
    m_strClipboardSourcePath = source;
    return int(rows.size());
}

void CVkListView::InvertSelection()
{
    const int count = GetItemCount();
    for (int row = 0; row < count; ++row) {
        // The state is read before it is flipped. Of four rows with row 1 selected, rows 0, 2 and
        // 3 end up selected and the focus rests on row 3.
        const bool selected = IsItemSelected(row);
        SetItemSelected(row, !selected);
        if (!selected)
            SetFocusedItem(row);
    }
}

void CVkListView::OnCut()
{
    CopyToClipboard(true);
}

void CVkListView::OnCopy()
{
    CopyToClipboard(false);
}

void CVkListView::OnPaste()
{
}

void CVkListView::OnNew()
{
}

void CVkListView::OnOpen()
{
    // Enter and double-click arrive here too, so a view that overrides only OnModify answers all
    // of them.
    OnModify();
}

void CVkListView::OnModify()
{
}

void CVkListView::OnDelete()
{
}

bool CVkListView::OnCommand(int command)
{
    switch (command) {
    case VkCmd::New: OnNew(); return true;
    case VkCmd::Open: OnOpen(); return true;
    case VkCmd::Modify: OnModify(); return true;
    case VkCmd::Delete: OnDelete(); return true;
    case VkCmd::InvertSelection: InvertSelection(); return true;
    case VkCmd::SelectAll:
        for (int row = 0; row < GetItemCount(); ++row) {
            SetItemSelected(row, true);
            SetFocusedItem(row);
        }
        return true;
    case VkCmd::ViewLargeIcons: SetViewMode(LVS_ICON); return true;
    case VkCmd::ViewSmallIcons: SetViewMode(LVS_SMALLICON); return true;
    case VkCmd::ViewList: SetViewMode(LVS_LIST); return true;
    case VkCmd::ViewDetails: SetViewMode(LVS_REPORT); return true;
    case VkCmd::Find: OnFind(); return true;
    case VkCmd::FindNext: FindNext(); return true;
    case VkCmd::Print: OnFilePrint(); return true;
    case VkCmd::PageSetup: OnPageSetup(); return true;
    // False lets a menu command go on as the CommandNotHandled signal; cut, copy, paste and
    // printer setup take this way here.
    default: return false;
    }
}

bool CVkListView::OnKeyPress(QKeyEvent* event)
{
    m_bMenuByMouse = false;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOpen();
        return true;
    }
    // The frame's accelerators give copy its meaning; the view's own Ctrl+C would put the
    // cell text on the clipboard.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste))
        return true;
    return false;
}

void CVkListView::OnDoubleClick()
{
    OnOpen();
}

void CVkListView::OnContextMenu(const QPoint& globalPoint)
{
    // The point and flag are set before the base call, because the menu runs inside it and OnFind
    // may be called before it returns.
    m_menuPoint = globalPoint;
    m_bMenuByMouse = true;
    VkListWindow::OnContextMenu(globalPoint);
}
