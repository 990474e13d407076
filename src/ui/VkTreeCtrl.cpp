/*
 * Base behaviour for tree views: the context menu, the keys and the double-click end in virtual
 * handlers, and several of those do nothing until a derived tree overrides them. Menu items go
 * through SendCommand, which wraps OnCommand in the busy-file retry; command keys other than F12
 * call OnCommand once IsCommandEnabled agrees, and a double-click calls OnOpen. Initialize fills
 * the menu and reads the clipboard format and database path that copy, cut and paste then share.
 */
#include "ui/VkTreeCtrl.h"

#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "ui/CaculateDlg.h"
#include "ui/ListClipboard.h"
#include "ui/VkDlg.h"
#include "ui/VkListWindow.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

CVkTreeCtrl::CVkTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    m_menu = new QMenu(this);
    // A right-click beside the items leaves the selection alone, so the menu then still acts on
    // the item selected before. The position arrives in viewport coordinates, which is why the
    // viewport and not the tree maps it to the screen.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The item under a right-click is the one the menu's commands refer to.
        if (QTreeWidgetItem* item = itemAt(pos)) {
            setCurrentItem(item);
            item->setSelected(true);
        }
        ShowContextMenu(viewport()->mapToGlobal(pos));
    });
}

CVkTreeCtrl::~CVkTreeCtrl() = default;

// Goes by the selection, not the current item: a tree can have a current item while nothing is
// selected.
QTreeWidgetItem* CVkTreeCtrl::GetSelectedItem() const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

// An action without a command id reads as 0 here. IsCommandEnabled lets 0 past its own checks, so
// IsCommandAllowed alone decides about such an item.
void CVkTreeCtrl::UpdateMenuState()
{
    for (QAction* action : m_menu->actions())
        if (!action->isSeparator())
            action->setEnabled(IsCommandEnabled(action->data().toInt()));
}

void CVkTreeCtrl::ShowContextMenu(const QPoint& globalPoint)
{
    UpdateMenuState();
    m_menu->exec(globalPoint);
}

void CVkTreeCtrl::OnCalculator()
{
    CCaculateDlg dlg(0, QString(), nullptr);
    dlg.DoModal();
}

// Calls virtual methods, so it has to run after the derived object is constructed; from this
// class's constructor the base versions would answer. Clearing the menu first lets it run again
// without doubling the items.
void CVkTreeCtrl::Initialize()
{
    m_nClipboardFormat = GetClipboardFormat();
    m_strDatabasePath = GetDatabasePath();
    m_menu->clear();
    m_menu->setTitle(QStringLiteral("树视右键菜单"));
    const struct {
        const char16_t* text;
        int command;
    } items[] = {
        {u"新增(&N)...\tCtrl+N", VkCmd::New},
        {u"打开(&O)...\tCtrl+O", VkCmd::Open},
        {u"修改(&S)...\tCtrl+M", VkCmd::Modify},
        {u"删除(&R)\tDelete", VkCmd::Delete},
        {nullptr, 0},
        {u"剪切(&T)\tCtrl+X", VkCmd::Cut},
        {u"复制(&C)\tCtrl+C", VkCmd::Copy},
        {u"粘贴(&P)\tCtrl+V", VkCmd::Paste},
        {nullptr, 0},
        {u"帮助(&H)\tF1", VkCmd::Help},
        {u"计算器(&B)\tF12", VkCmd::Calculator},
    };
    for (const auto& entry : items) {
        if (!entry.text) {
            m_menu->addSeparator();
            continue;
        }
        // The text after the tab is only shown as the key hint; the keys themselves are handled in
        // keyPressEvent, so a changed key must be changed in both places.
        QAction* action = m_menu->addAction(QString::fromUtf16(entry.text));
        // Copied so that the lambda holds the id by value: the table is local and gone by the time
        // an item is chosen.
        const int command = entry.command;
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { SendCommand(command); });
    }
    // Comes after the standard items are in place, so an override can find, remove or surround
    // them.
    OnPrepareContextMenu(m_menu);
    LoadIcons();
}

// Does not ask IsCommandEnabled; the menu relies on its grayed items for that. Since a retry runs
// OnCommand again from the start, a handler should leave nothing half done when it stops at a busy
// file.
void CVkTreeCtrl::SendCommand(int command)
{
    RunRetryingBusyFile([this, command] { OnCommand(command); }, this);
}

// The first list sets the count, and both image lists come out with that length, so one index
// serves both. With ids {1, 2, 3} and {7}, the second list holds one loaded icon and two null
// ones; surplus second ids are ignored. An empty first list leaves the images as they were.
void CVkTreeCtrl::LoadIcons()
{
    QList<int> first;
    QList<int> second;
    CollectIcons(first, second);
    const int count = int(first.size());
    if (count <= 0)
        return;
    m_firstImages.clear();
    m_secondImages.clear();
    for (int i = 0; i < count; ++i) {
        const auto small = [](int id) {
            const QIcon icon = LoadListIcon(id);
            QIcon sized;
            // An icon that cannot be loaded stays in the list as a null icon, so the later ones
            // keep their index.
            if (!icon.isNull())
                sized.addPixmap(icon.pixmap(16, 16));
            return sized;
        };
        m_firstImages.append(small(first[i]));
        m_secondImages.append(i < second.size() ? small(second[i]) : QIcon());
    }
    m_nIconCount = count;
}

// Trees that keep this default share one format, so Paste is enabled in each of them for what
// another has copied.
int CVkTreeCtrl::GetClipboardFormat()
{
    return CF_PRIVATEFIRST;
}

QString CVkTreeCtrl::GetDatabasePath()
{
    return QString();
}

void CVkTreeCtrl::CollectIcons(QList<int>&, QList<int>&)
{
}

void CVkTreeCtrl::OnPrepareContextMenu(QMenu*)
{
}

// New, Help and Calculator need no selection, and neither does Paste, so an OnPaste override must
// cope with a null GetSelectedItem. IsCommandAllowed is asked only when the base condition holds:
// it can forbid a command but not enable one.
bool CVkTreeCtrl::IsCommandEnabled(int command)
{
    bool base = true;
    switch (command) {
    case VkCmd::Open:
    case VkCmd::Modify:
    case VkCmd::Delete:
    case VkCmd::Copy:
    case VkCmd::Cut:
        base = GetSelectedItem() != nullptr;
        break;
    case VkCmd::Paste:
        base = ClipboardHasFormat(m_nClipboardFormat);
        break;
    default:
        break;
    }
    return base && IsCommandAllowed(command);
}

bool CVkTreeCtrl::IsCommandAllowed(int)
{
    return true;
}

// Climbs from the item to its root and puts each text in front: for C under B under A it collects
// C, B, A and returns {A, B, C} with 3.
int CVkTreeCtrl::GetItemPath(QStringList& texts, QTreeWidgetItem* item)
{
    texts.clear();
    if (!item)
        item = GetSelectedItem();
    for (; item; item = item->parent())
        texts.prepend(item->text(0));
    return int(texts.size());
}

// The result tells an item with an empty text (true) from no selection (false).
bool CVkTreeCtrl::GetSelectedText(QString& text)
{
    const QTreeWidgetItem* item = GetSelectedItem();
    text = item ? item->text(0) : QString();
    return item != nullptr;
}

// With nothing selected the path would be empty; IsCommandEnabled is what keeps Copy and Cut from
// getting here in that case.
void CVkTreeCtrl::CopyToClipboard(bool cut)
{
    QStringList path;
    GetItemPath(path);
    PutClipboardText(BuildListClipboardText(cut, m_strDatabasePath, path), m_nClipboardFormat);
}

// The source path changes only after a successful read; a failed one keeps the path of the last
// rows read.
bool CVkTreeCtrl::ReadClipboard(QStringList& rows, bool& cut)
{
    QString source;
    if (!ReadListClipboard(m_nClipboardFormat, rows, cut, source))
        return false;
    m_strClipboardSourcePath = source;
    return true;
}

void CVkTreeCtrl::OnDelete()
{
}

void CVkTreeCtrl::OnNew()
{
}

void CVkTreeCtrl::OnModify()
{
}

void CVkTreeCtrl::OnOpen()
{
}

void CVkTreeCtrl::OnCopy()
{
    CopyToClipboard(false);
}

// The item stays in the tree; only the flag in the clipboard data tells the later paste that this
// was a cut.
void CVkTreeCtrl::OnCut()
{
    CopyToClipboard(true);
}

void CVkTreeCtrl::OnPaste()
{
}

// True means the id is known, not that anything was done: an empty handler, or Help in a window
// that is not a CVkDlg, also gives true.
bool CVkTreeCtrl::OnCommand(int command)
{
    switch (command) {
    case VkCmd::New: OnNew(); return true;
    case VkCmd::Open: OnOpen(); return true;
    case VkCmd::Modify: OnModify(); return true;
    case VkCmd::Delete: OnDelete(); return true;
    case VkCmd::Copy: OnCopy(); return true;
    case VkCmd::Cut: OnCut(); return true;
    case VkCmd::Paste: OnPaste(); return true;
    case VkCmd::Calculator: OnCalculator(); return true;
    case VkCmd::Help:
        if (auto* dlg = qobject_cast<CVkDlg*>(window()))
            dlg->SendCommand(VkCmd::Help);
        return true;
    default: return false;
    }
}

void CVkTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    int command = 0;
    switch (event->key()) {
    case Qt::Key_F12:
        OnCalculator();
        event->accept();
        return;
    case Qt::Key_Delete:
        command = shift ? VkCmd::Cut : VkCmd::Delete;
        break;
    case Qt::Key_Home:
        // Shift is tested first, so Ctrl+Shift+Home pastes.
        if (shift)
            command = VkCmd::Paste;
        else if (ctrl)
            command = VkCmd::Copy;
        break;
    case Qt::Key_X: if (ctrl) command = VkCmd::Cut; break;
    case Qt::Key_C: if (ctrl) command = VkCmd::Copy; break;
    case Qt::Key_V: if (ctrl) command = VkCmd::Paste; break;
    case Qt::Key_N: if (ctrl) command = VkCmd::New; break;
    case Qt::Key_O: if (ctrl) command = VkCmd::Open; break;
    case Qt::Key_M: if (ctrl) command = VkCmd::Modify; break;
    default: break;
    }
    // Keys without a command, such as the arrows or a plain letter, keep the view's own navigation
    // and search.
    if (!command) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    if (IsCommandEnabled(command))
        OnCommand(command);
    // The view's own Ctrl+C would put the item's text on the clipboard, and Shift+Home
    // would move the selection a paste just made.
    event->accept();
}

// Only an item without children opens, because the view has already used the double-click on a
// parent to expand or collapse it.
void CVkTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    QTreeWidgetItem* item = GetSelectedItem();
    if (item && item->childCount() == 0 && IsCommandEnabled(VkCmd::Open))
        OnOpen();
}
