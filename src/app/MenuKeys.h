#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;

// The property holding the key of a key-table action that may give its key up for a while (the
// main frame's keys while a document window claims them): it counts as taken all the same.
inline constexpr const char* kYieldingKeyProperty = "vkAccelKeys";

// The keys a menu item shows after its tab ("打印 ...\tCtrl+P"), as the keyboard gives them:
// "Enter" is the main and the keypad Enter key, "PaUp" and "PaDn" are Page Up and Page Down,
// "Delete" is Del. Empty when the item shows none, or shows something that is no key.
QList<QKeySequence> KeysShownIn(const QString& itemText);

// The command of a menu item, tool-bar button or key: its data, else its object name, when that
// is a positive number; 0 for none.
int CommandIdOfItem(const QAction* action);

// A menu's items that carry a command (action data or object name a positive number), sub-menus
// included, in menu order.
QList<QAction*> CommandItemsOf(const QList<QMenu*>& menus);

// Makes each key an item of `menus` shows run that item's command through `run` while the focus
// is where `context` says (relative to `owner`), so that what a menu shows and what its key does
// come from the item's one text. A key that an action of owner's own key table carries already
// keeps that binding; a key two items show goes to the first. The bindings made by an earlier
// call for the same owner are replaced; the new ones are returned.
QList<QAction*> BindShownKeys(QWidget* owner, const QList<QMenu*>& menus, Qt::ShortcutContext context,
                              const std::function<void(int)>& run);
