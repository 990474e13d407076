/*
 * Keeps a list of rows in one item model and shows it either as a table with columns or as icons.
 * Both views share the model and one selection model, so rows, selection and focused row survive a
 * change of view mode. The item in column 0 carries the row's number, image index and checked
 * state in private data roles, while cells in other columns exist only once written. Keys,
 * double-clicks and menu choices reach virtual methods, which derived classes turn into commands.
 */
#include "ui/VkListWindow.h"

#include "data/Pinyin.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "ui/ListClipboard.h"
#include "ui/VkListCommands.h"

#include <QEvent>
#include <algorithm>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

// These roles are set on the item in column 0, so the values travel with the row when others are
// inserted or deleted.
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kCheckedRole = Qt::UserRole + 3;

// Draws the cell borders of a list with grid lines.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(const VkListWindow* list, QObject* parent) : QStyledItemDelegate(parent), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cell is painted first so that its background and selection do not cover the lines.
        QStyledItemDelegate::paint(painter, option, index);
        if (!(m_list->GetExtendedStyle() & LVS_EX_GRIDLINES))
            return;
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

private:
    const VkListWindow* m_list;
};

Qt::Alignment AlignmentOf(int format)
{
    switch (format & 3) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

VkListWindow::VkListWindow(QWidget* parent) : QWidget(parent)
{
    m_model = new QStandardItemModel(this);

    m_details = new QTreeView(this);
    m_details->setModel(m_model);
    m_details->setRootIsDecorated(false);
    m_details->setItemsExpandable(false);
    m_details->setUniformRowHeights(true);
    m_details->setAllColumnsShowFocus(true);
    m_details->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_details->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not own its delegate, so the parent argument is what gets it freed.
    m_details->setItemDelegate(new GridDelegate(this, m_details));
    m_details->header()->setStretchLastSection(false);
    m_details->header()->setSectionsMovable(false);

    m_iconView = new QListView(this);
    m_iconView->setModel(m_model);
    // Both views must hold the same model before they can share a selection model; a later
    // setModel on either would give it a selection model of its own.
    m_iconView->setSelectionModel(m_details->selectionModel());
    m_iconView->setModelColumn(0);
    // The views share one selection model and the list's rows are read as whole rows: an item
    // picked in the icon view must select its row, not only its first cell.
    m_iconView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_iconView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_iconView->setMovement(QListView::Static);
    m_iconView->setResizeMode(QListView::Adjust);

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_details), static_cast<QAbstractItemView*>(m_iconView)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // The filter sees keys before the views do, which lets OnKeyPress take over Enter or the
        // view's own copy key.
        view->installEventFilter(this);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            // For a scroll area the position is relative to the viewport, not to the view, so the
            // viewport maps it.
            OnContextMenu(view->viewport()->mapToGlobal(pos));
        });
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { OnDoubleClick(); });
    }

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_details);
    m_stack->addWidget(m_iconView);
    m_stack->setCurrentWidget(m_details);
    setFocusProxy(m_details);

    m_menu = new QMenu(this);
}

VkListWindow::~VkListWindow() = default;

int VkListWindow::GetColumnCount() const
{
    return m_model->columnCount();
}

int VkListWindow::InsertColumn(int column, const QString& heading, int format, int width)
{
    // An index out of range is clamped, so the caller must go by the returned index: 9 in a list
    // of three columns gives 3.
    column = qBound(0, column, m_model->columnCount());
    m_model->insertColumn(column);
    m_columnFormats.insert(column, format);
    auto* header = new QStandardItem(heading);
    header->setTextAlignment(AlignmentOf(format));
    m_model->setHorizontalHeaderItem(column, header);
    // A shown column is never narrower than its heading, whatever width it was given.
    if (width > 0) {
        const QHeaderView* bar = m_details->header();
        // With a style margin of 4, a heading 60 pixels wide needs 60 + 2 * 4 + 2 = 70, so a width
        // of 50 becomes 70 and 90 stays. A width of 0 skips this and is passed on unchanged.
        const int margins = 2 * bar->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, bar) + 2;
        width = qMax(width, bar->fontMetrics().horizontalAdvance(heading.trimmed()) + margins);
    }
    m_details->setColumnWidth(column, width);
    return column;
}

bool VkListWindow::DeleteColumn(int column)
{
    if (column < 0 || column >= m_model->columnCount())
        return false;
    m_model->removeColumn(column);
    // Dropping the entry moves the later formats down with their columns. The test is needed
    // because the column InsertItem adds to a list without columns has no entry.
    if (column < m_columnFormats.size())
        m_columnFormats.removeAt(column);
    return true;
}

int VkListWindow::GetColumnWidth(int column) const
{
    return m_details->columnWidth(column);
}

void VkListWindow::SetColumnWidth(int column, int width)
{
    m_details->setColumnWidth(column, width);
}

void VkListWindow::WidenColumnToFit(int column)
{
    // The size hint is public in QAbstractItemView but protected in QTreeView, hence the base
    // pointer. A column already wider than its contents is not narrowed.
    const QAbstractItemView* view = m_details;
    m_details->setColumnWidth(column, std::max(m_details->columnWidth(column), view->sizeHintForColumn(column)));
}

int VkListWindow::GetItemCount() const
{
    return m_model->rowCount();
}

QStandardItem* VkListWindow::itemAt(int row, int column) const
{
    if (row < 0 || row >= m_model->rowCount() || column < 0 || column >= m_model->columnCount())
        return nullptr;
    // The result is also null for a cell inside the list that was never written, so callers must
    // test it.
    return m_model->item(row, column);
}

QStandardItem* VkListWindow::ensureItem(int row, int column)
{
    if (row < 0 || row >= m_model->rowCount() || column < 0)
        return nullptr;
    if (column >= m_model->columnCount())
        return nullptr;
    QStandardItem* item = m_model->item(row, column);
    if (!item) {
        item = new QStandardItem;
        item->setEditable(false);
        applyAlignment(item, column);
        // The model takes ownership of the item. It is created on first write, because InsertItem
        // makes only the cell in column 0.
        m_model->setItem(row, column, item);
    }
    return item;
}

void VkListWindow::applyAlignment(QStandardItem* item, int column) const
{
    item->setTextAlignment(AlignmentOf(m_columnFormats.value(column, LVCFMT_LEFT)));
}

void VkListWindow::applyCheckable(QStandardItem* item) const
{
    if (m_nExtendedStyle & LVS_EX_CHECKBOXES) {
        item->setCheckable(true);
        // The checked role holds the state while check boxes are off; this is where it becomes
        // visible.
        item->setCheckState(item->data(kCheckedRole).toBool() ? Qt::Checked : Qt::Unchecked);
    }
}

void VkListWindow::applyIcon(QStandardItem* item) const
{
    // -1 stands for no image. An index without an icon gives an empty one, and SetImageIcons calls
    // this again once icons arrive.
    const int image = item->data(kImageRole).isValid() ? item->data(kImageRole).toInt() : -1;
    item->setIcon(image >= 0 && image < m_icons.size() ? m_icons[image] : QIcon());
}

int VkListWindow::InsertItem(int row, const QString& text, int image)
{
    // A list without columns still shows its rows' labels.
    if (m_model->columnCount() == 0)
        m_model->setColumnCount(1);
    row = qBound(0, row, m_model->rowCount());
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    applyAlignment(item, 0);
    // The roles must be set before applyIcon and applyCheckable, which read them.
    item->setData(false, kCheckedRole);
    if (image >= 0)
        item->setData(image, kImageRole);
    applyIcon(item);
    applyCheckable(item);
    m_model->insertRow(row, QList<QStandardItem*>{item});
    return row;
}

bool VkListWindow::SetItemText(int row, int column, const QString& text)
{
    QStandardItem* item = ensureItem(row, column);
    if (!item)
        return false;
    item->setText(text);
    return true;
}

QString VkListWindow::GetItemText(int row, int column) const
{
    const QStandardItem* item = itemAt(row, column);
    return item ? item->text() : QString();
}

bool VkListWindow::DeleteItem(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return false;
    m_model->removeRow(row);
    return true;
}

void VkListWindow::DeleteAllItems()
{
    m_model->removeRows(0, m_model->rowCount());
}

void VkListWindow::SetItemData(int row, qint64 data)
{
    if (QStandardItem* item = itemAt(row, 0))
        item->setData(data, kDataRole);
}

qint64 VkListWindow::GetItemData(int row) const
{
    const QStandardItem* item = itemAt(row, 0);
    // 0 is returned both for a missing row and for a row whose data was never set.
    return item ? item->data(kDataRole).toLongLong() : 0;
}

int VkListWindow::GetItemImage(int row) const
{
    const QStandardItem* item = itemAt(row, 0);
    return item && item->data(kImageRole).isValid() ? item->data(kImageRole).toInt() : -1;
}

int VkListWindow::GetSelectedCount() const
{
    return int(m_details->selectionModel()->selectedRows().size());
}

bool VkListWindow::IsItemSelected(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return false;
    return m_details->selectionModel()->isRowSelected(row, QModelIndex());
}

void VkListWindow::SetItemSelected(int row, bool selected)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_details->selectionModel()->select(m_model->index(row, 0),
                                        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                            | QItemSelectionModel::Rows);
}

QList<int> VkListWindow::GetSelectedItems() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_details->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order for its rows; copying and GetFirstSelectedItem depend
    // on top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int VkListWindow::GetFocusedItem() const
{
    const QModelIndex current = m_details->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void VkListWindow::SetFocusedItem(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // NoUpdate moves the focus without touching the selection, so callers can select several rows
    // and focus one.
    m_details->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
}

void VkListWindow::ClearSelection()
{
    m_details->selectionModel()->clearSelection();
}

void VkListWindow::EnsureVisible(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    GetView()->scrollTo(m_model->index(row, 0), QAbstractItemView::EnsureVisible);
}

void VkListWindow::SelectOnly(int row)
{
    // A row out of range is turned away before anything is cleared, so the selection is kept.
    if (row < 0 || row >= m_model->rowCount())
        return;
    ClearSelection();
    EnsureVisible(row);
    SetItemSelected(row, true);
    SetFocusedItem(row);
}

void VkListWindow::SetViewMode(int mode)
{
    // Read before the mode changes, since GetView depends on the mode and a hidden view loses the
    // focus.
    const bool hadFocus = GetView()->hasFocus();
    m_nViewMode = mode;
    switch (mode) {
    case LVS_ICON:
        m_iconView->setViewMode(QListView::IconMode);
        m_iconView->setIconSize(QSize(32, 32));
        m_iconView->setWrapping(true);
        break;
    case LVS_SMALLICON:
        m_iconView->setViewMode(QListView::ListMode);
        m_iconView->setFlow(QListView::LeftToRight);
        m_iconView->setIconSize(QSize(16, 16));
        m_iconView->setWrapping(true);
        break;
    case LVS_LIST:
        m_iconView->setViewMode(QListView::ListMode);
        m_iconView->setFlow(QListView::TopToBottom);
        m_iconView->setIconSize(QSize(16, 16));
        m_iconView->setWrapping(true);
        break;
    default:
        // An unknown mode is stored as the report mode, so GetView and the stacked layout agree on
        // the view.
        m_nViewMode = LVS_REPORT;
        break;
    }
    // The icon modes keep static places; switching Qt's view mode resets that.
    m_iconView->setMovement(QListView::Static);
    QWidget* view = m_nViewMode == LVS_REPORT ? static_cast<QWidget*>(m_details) : m_iconView;
    m_stack->setCurrentWidget(view);
    setFocusProxy(view);
    if (hadFocus)
        view->setFocus();
}

void VkListWindow::SetSingleSelection(bool single)
{
    m_bSingleSelection = single;
    const auto mode = single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection;
    m_details->setSelectionMode(mode);
    m_iconView->setSelectionMode(mode);
}

void VkListWindow::AddExtendedStyle(unsigned style)
{
    // Styles are only added here. Check boxes need work on existing items; grid lines need just
    // the repaint below, as the delegate reads the style at each paint.
    m_nExtendedStyle |= style;
    if (style & LVS_EX_CHECKBOXES) {
        for (int row = 0; row < m_model->rowCount(); ++row)
            if (QStandardItem* item = m_model->item(row, 0))
                applyCheckable(item);
    }
    m_details->viewport()->update();
}

void VkListWindow::SetImageIcons(const QList<QIcon>& large, const QList<QIcon>& small)
{
    m_icons.clear();
    // The number of large icons decides the number of images; small ones beyond it are ignored,
    // and a missing small one leaves only the large icon's sizes.
    for (int i = 0; i < large.size(); ++i) {
        // One icon that holds both sizes, so each mode draws the form drawn for its size.
        QIcon icon;
        for (const QSize& size : large[i].availableSizes())
            icon.addPixmap(large[i].pixmap(size));
        if (i < small.size())
            for (const QSize& size : small[i].availableSizes())
                icon.addPixmap(small[i].pixmap(size));
        m_icons.append(icon);
    }
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (QStandardItem* item = m_model->item(row, 0))
            applyIcon(item);
}

QAbstractItemView* VkListWindow::GetView() const
{
    return m_nViewMode == LVS_REPORT ? static_cast<QAbstractItemView*>(m_details) : m_iconView;
}

void VkListWindow::SetItemChecked(int row, bool on)
{
    QStandardItem* item = itemAt(row, 0);
    if (!item)
        return;
    item->setData(on, kCheckedRole);
    // The role keeps the state in either case. Setting the check state without the style would
    // make a box appear.
    if (m_nExtendedStyle & LVS_EX_CHECKBOXES)
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool VkListWindow::IsItemChecked(int row) const
{
    const QStandardItem* item = itemAt(row, 0);
    if (!item)
        return false;
    // A click by the user changes the check state and not the role, so with boxes shown the check
    // state is the one to read.
    if (m_nExtendedStyle & LVS_EX_CHECKBOXES)
        return item->checkState() == Qt::Checked;
    return item->data(kCheckedRole).toBool();
}

void VkListWindow::BuildContextMenu(const QString& title, std::initializer_list<MenuItem> items)
{
    m_menu->clear();
    m_menu->setTitle(title);
    for (const MenuItem& entry : items) {
        if (!entry.text || !*entry.text) {
            m_menu->addSeparator();
            continue;
        }
        m_menu->addAction(MakeMenuAction(QString::fromUtf16(entry.text), entry.command));
    }
}

void VkListWindow::SendCommand(int command)
{
    RunRetryingBusyFile([this, command] { OnCommand(command); }, this);
}

QAction* VkListWindow::MakeMenuAction(const QString& text, int command)
{
    auto* action = new QAction(text, m_menu);
    action->setData(command);
    connect(action, &QAction::triggered, this, [this, command] {
        // A busy file shows the busy message, and 重试 runs the command again.
        bool handled = true;
        // handled starts as true, so a command that never gets to return a result is not reported
        // as unhandled. The signal waits until the retrying is over.
        RunRetryingBusyFile([&] { handled = OnCommand(command); }, this);
        if (!handled)
            emit CommandNotHandled(command);
    });
    return action;
}

void VkListWindow::UpdateMenuState()
{
    for (QAction* action : m_menu->actions())
        if (!action->isSeparator())
            action->setEnabled(IsCommandEnabled(action->data().toInt()));
}

void VkListWindow::OnContextMenu(const QPoint& globalPoint)
{
    UpdateMenuState();
    m_menu->exec(globalPoint);
}

int VkListWindow::FindRowContaining(const QString& text, int column, bool pinyin, int after) const
{
    const int count = GetItemCount();
    if (count == 0)
        return -1;
    // Adding count before the second remainder keeps the row from being negative. With 5 rows, an
    // after of 4 or -1 gives row 0 and an after of -3 gives row 3. The loop then examines each row
    // at most once, wrapping at the end.
    int row = ((after + 1) % count + count) % count;
    for (int examined = 0; examined < count; ++examined, row = (row + 1) % count) {
        QString cell = GetItemText(row, column);
        // Only the cell is turned into initials; the caller passes text already in that form.
        if (pinyin)
            cell = GetPinyinInitials(cell);
        if (cell.contains(text, Qt::CaseSensitive))
            return row;
    }
    return -1;
}

int VkListWindow::ColumnAtScreenPoint(const QPoint& globalPoint) const
{
    const QPoint local = m_details->viewport()->mapFromGlobal(globalPoint);
    // The header offset accounts for horizontal scrolling. With widths 80, 150 and 200, a point 30
    // from the left in a view scrolled by 100 gives x = 130, which passes 80 but not 230: column
    // 1. A point right of the last column gives 0.
    const int x = local.x() + m_details->header()->offset();
    int right = 0;
    for (int column = 0; column < GetColumnCount(); ++column) {
        right += m_details->columnWidth(column);
        if (right > x)
            return column;
    }
    return 0;
}

bool VkListWindow::eventFilter(QObject* watched, QEvent* event)
{
    // True from OnKeyPress ends the event here; false lets the view handle the key.
    if (event->type() == QEvent::KeyPress && (watched == m_details || watched == m_iconView))
        return OnKeyPress(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

void VkListWindow::AddRow(const QStringList& texts, int image)
{
    if (texts.isEmpty())
        return;
    const int row = InsertItem(GetItemCount(), texts.first(), image < 0 ? -1 : image);
    // Texts beyond the last column are dropped, because SetItemText refuses them.
    for (int i = 1; i < texts.size(); ++i)
        SetItemText(row, i, texts[i]);
}

int VkListWindow::SelectItemByText(const QString& text, bool sorted)
{
    const int count = GetItemCount();
    int found = -1;
    if (sorted) {
        // Rows are taken to be in GB18030 byte order, which can differ from the order of QString,
        // so both sides are compared as bytes. The first row not below the text is chosen: among
        // A, C and E, "B" gives row 1.
        const QByteArray sought = ToGb18030(text);
        for (int row = 0; row < count && found < 0; ++row)
            if (!(ToGb18030(GetItemText(row, 0)) < sought))
                found = row;
        // A text beyond all rows picks the last one; in an empty list this leaves -1.
        if (found < 0)
            found = count - 1;
    } else {
        for (int row = 0; row < count && found < 0; ++row)
            if (GetItemText(row, 0) == text)
                found = row;
    }
    if (found >= 0) {
        EnsureVisible(found);
        SetItemSelected(found, true);
        SetFocusedItem(found);
    }
    return found;
}

int VkListWindow::SelectItemsByText(const QStringList& texts)
{
    QStringList left = texts;
    int found = 0;
    for (int row = 0; row < GetItemCount() && !left.isEmpty(); ++row) {
        const qsizetype at = left.indexOf(GetItemText(row, 0));
        if (at < 0)
            continue;
        // Each text is used up by its first match, so a text given once selects one row even if
        // two rows carry it.
        left.removeAt(at);
        EnsureVisible(row);
        SetItemSelected(row, true);
        SetFocusedItem(row);
        ++found;
    }
    return found;
}

bool VkListWindow::LoadImageIcons(const QList<int>& iconIds)
{
    if (iconIds.isEmpty())
        return false;
    QList<QIcon> large;
    QList<QIcon> small;
    for (int id : iconIds) {
        const QIcon icon = LoadListIcon(id);
        QIcon big, little;
        // An icon that fails to load still takes its place in both lists, since the image index of
        // a row is the position of the id.
        if (!icon.isNull()) {
            big.addPixmap(icon.pixmap(32, 32));
            little.addPixmap(icon.pixmap(16, 16));
        }
        large.append(big);
        small.append(little);
    }
    SetImageIcons(large, small);
    return true;
}

int GetFirstSelectedItem(const VkListWindow& list)
{
    const QList<int> rows = list.GetSelectedItems();
    return rows.isEmpty() ? -1 : rows.first();
}

namespace {
ListIconLoader g_iconLoader = nullptr;
}

void SetListIconLoader(ListIconLoader loader)
{
    g_iconLoader = loader;
}

QIcon LoadListIcon(int id)
{
    // Until a loader is set, each id gives an empty icon.
    return g_iconLoader ? g_iconLoader(id) : QIcon();
}

bool VkListWindow::IsStandardCommandEnabled(int command, const std::function<bool()>& canPrint, int clipboardFormat,
                                            const QString& searchText) const
{
    bool base = true;
    switch (command) {
    case VkCmd::Open:
    case VkCmd::Modify:
    case VkCmd::Delete:
    case VkCmd::Copy:
    case VkCmd::Cut:
        base = GetSelectedCount() > 0;
        break;
    case VkCmd::MoveDown:
        base = GetSelectedCount() == 1;
        break;
    case VkCmd::InvertSelection:
    case VkCmd::SelectAll:
        base = GetItemCount() > 0 && !IsSingleSelection();
        break;
    case VkCmd::PageSetup:
    case VkCmd::Print:
        base = canPrint();
        break;
    case VkCmd::Paste:
        base = ClipboardHasFormat(clipboardFormat);
        break;
    case VkCmd::FindNext:
        base = !searchText.isEmpty() && GetItemCount() > 0;
        break;
    case VkCmd::Find:
        base = GetItemCount() > 0;
        break;
    // Commands without a rule here stay enabled.
    default:
        break;
    }
    return base;
}

void RemoveMenuCommands(QMenu* popup, std::initializer_list<int> commands)
{
    // actions() returns a list of its own, so taking entries out of the menu does not disturb the
    // loop.
    for (QAction* action : popup->actions()) {
        if (action->isSeparator())
            continue;
        if (std::find(commands.begin(), commands.end(), action->data().toInt()) != commands.end()) {
            popup->removeAction(action);
            // removeAction only detaches the action; without the delete it would live on until its
            // parent is destroyed.
            delete action;
        }
    }
}

void VkListWindow::ShowRowsWhole(int rows)
{
    // Without rows the hint is -1, and the text height plus 4 is used.
    const int row = qMax(m_details->sizeHintForRow(0), m_details->fontMetrics().height() + 4);
    // Five rows of 20, a header of 24 and a frame of 1 give 100 + 24 + 2 + 2 = 128.
    setMinimumHeight(rows * row + m_details->header()->sizeHint().height() + 2 * m_details->frameWidth() + 2);
}
