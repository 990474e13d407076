#pragma once

#include "ui/VkListCommands.h"

#include <functional>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractItemView;
class QListView;
class QAction;
class QMenu;
class QStackedLayout;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

// What the list control and the list view share: rows of texts in columns, shown in one of
// four view modes (large icons, small icons, list, details), a selection of any number of
// rows (Ctrl+click toggles one) with one focused row, the context menu of list commands,
// the search of a column and the icons of the rows.
//
// The rows live in one model; the details mode shows them in a tree view with a header,
// the three icon modes in a list view over the first column. Both views share the selection.
class VkListWindow : public QWidget {
    Q_OBJECT
public:
    explicit VkListWindow(QWidget* parent = nullptr);
    ~VkListWindow() override;

    // Columns.
    int GetColumnCount() const;
    // Inserts a column at that place with its heading, alignment (LVCFMT_...) and width.
    int InsertColumn(int column, const QString& heading, int format = LVCFMT_LEFT, int width = 80);
    // Removes a column with its cells; false when there is no such column.
    bool DeleteColumn(int column);
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    // Wider, never narrower, so that every row's text of the column is read whole.
    void WidenColumnToFit(int column);

    // Rows.
    int GetItemCount() const;
    // Inserts a row with its first-column text and image (-1 none); the row's index.
    int InsertItem(int row, const QString& text, int image = -1);
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    bool DeleteItem(int row);
    void DeleteAllItems();
    void SetItemData(int row, qint64 data);
    qint64 GetItemData(int row) const;
    int GetItemImage(int row) const;

    // Selection and focus.
    int GetSelectedCount() const;
    bool IsItemSelected(int row) const;
    // Selects or deselects one row; the others keep their state.
    void SetItemSelected(int row, bool selected);
    QList<int> GetSelectedItems() const;  // in row order
    int GetFocusedItem() const;           // -1 when none
    void SetFocusedItem(int row);
    void ClearSelection();
    // Scrolls the row into view; partly visible is enough.
    void EnsureVisible(int row);
    // The row alone selected and focused, scrolled into view.
    void SelectOnly(int row);

    // Styles.
    int GetViewMode() const { return m_nViewMode; }
    void SetViewMode(int mode);  // LVS_ICON, LVS_SMALLICON, LVS_LIST or LVS_REPORT
    bool IsSingleSelection() const { return m_bSingleSelection; }
    void SetSingleSelection(bool single);
    unsigned GetExtendedStyle() const { return m_nExtendedStyle; }
    void AddExtendedStyle(unsigned style);

    // The icons rows show by image index: a large (32 x 32) and a small (16 x 16) form each.
    void SetImageIcons(const QList<QIcon>& large, const QList<QIcon>& small);
    int GetImageCount() const { return int(m_icons.size()); }

    // The view showing the rows now, and the two views.
    QAbstractItemView* GetView() const;
    QTreeView* GetDetailsView() const { return m_details; }
    // Makes the details view tall enough for that many rows below its header, none cut.
    void ShowRowsWhole(int rows);
    QListView* GetIconView() const { return m_iconView; }
    // The context menu; every action carries its command id as data.
    QMenu* GetContextMenu() const { return m_menu; }

    // A context-menu action for that command, not yet placed in the menu: for lists that
    // add items of their own (insert it with QMenu::insertAction or addAction).
    QAction* MakeMenuAction(const QString& text, int command);

    // Runs a command as a menu item or a key would. Virtual dispatch below.
    // Runs a command; a busy file shows the busy message, and 重试 runs it again.
    void SendCommand(int command);
    // Enables or grays each item of the context menu for where it opens now.
    void UpdateMenuState();

    // Appends a row: the first text with the image (-1 none), the others as sub-items;
    // nothing when there are no texts.
    void AddRow(const QStringList& texts, int image = -1);
    // The first row whose first-column text equals the text; in sorted mode the first that
    // is not less than it (by GB bytes), else the last row. Selected, focused and scrolled
    // into view; other rows keep their state. -1 when none.
    int SelectItemByText(const QString& text, bool sorted = false);
    // Selects every row whose first-column text is one of the texts (each text one row);
    // the number of texts found. The previous selection stays.
    int SelectItemsByText(const QStringList& texts);
    // Loads the icons of those resource numbers as the rows' images; false for none.
    bool LoadImageIcons(const QList<int>& iconIds);

    // The row checked state (the check box shows with LVS_EX_CHECKBOXES).
    void SetItemChecked(int row, bool on);
    bool IsItemChecked(int row) const;

signals:
    // A context-menu command the list does not handle itself, for the frame to route on
    // (the printer setup of a view goes to the application).
    void CommandNotHandled(int command);

protected:
    // The command handler of the menu, the keys and the frame: true when handled.
    virtual bool OnCommand(int command) = 0;
    virtual bool IsCommandEnabled(int command) = 0;
    // The enabling rules lists and list views share, before the derived class is asked.
    bool IsStandardCommandEnabled(int command, const std::function<bool()>& canPrint, int clipboardFormat,
                                  const QString& searchText) const;
    // A key pressed in the list: true when the list used it up (no default handling).
    virtual bool OnKeyPress(class QKeyEvent* event) = 0;
    virtual void OnDoubleClick() = 0;
    // The context menu is asked for at a screen point.
    virtual void OnContextMenu(const QPoint& globalPoint);

    // Builds the context menu from the items (text with "\t" before the accelerator text,
    // command id; an empty text is a separator).
    struct MenuItem {
        const char16_t* text;
        int command;
    };
    void BuildContextMenu(const QString& title, std::initializer_list<MenuItem> items);

    // The first row after `after` (wrapping, one pass over the rows) whose text in the column
    // contains the text; with pinyin the cell's pinyin initials are compared. -1 when none.
    int FindRowContaining(const QString& text, int column, bool pinyin, int after) const;
    // The column under a screen point, counting the columns' widths from the left edge of the
    // rows (so scrolled columns count); 0 when the point lies right of every column.
    int ColumnAtScreenPoint(const QPoint& globalPoint) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    QStandardItemModel* m_model = nullptr;
    QMenu* m_menu = nullptr;

private:
    QStandardItem* itemAt(int row, int column) const;
    QStandardItem* ensureItem(int row, int column);
    void applyAlignment(QStandardItem* item, int column) const;
    void applyCheckable(QStandardItem* item) const;
    void applyIcon(QStandardItem* item) const;

    QTreeView* m_details = nullptr;
    QListView* m_iconView = nullptr;
    QStackedLayout* m_stack = nullptr;
    QList<int> m_columnFormats;
    QList<QIcon> m_icons;
    int m_nViewMode = LVS_REPORT;
    bool m_bSingleSelection = false;
    unsigned m_nExtendedStyle = 0;
};

// Removes the context-menu items of those commands (separators stay).
void RemoveMenuCommands(QMenu* popup, std::initializer_list<int> commands);

// The lowest selected row of a list window; -1 when none is selected.
int GetFirstSelectedItem(const VkListWindow& list);

// Icons by resource number come from the application, which installs its loader when it
// starts; without one, rows show no icons.
using ListIconLoader = QIcon (*)(int id);
void SetListIconLoader(ListIconLoader loader);
QIcon LoadListIcon(int id);
