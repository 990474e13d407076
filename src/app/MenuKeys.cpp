/*
 * Derives keyboard shortcuts from the key texts in menu items. BindShownKeys collects the command
 * items, parses the text after each tab and adds one action per free key to the owner widget,
 * which calls run with the item's command id. The bindings are a snapshot: after menu texts or the
 * owner's own keys change, it must be called again.
 */
#include "app/MenuKeys.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QWidget>

namespace {

// Marks the actions BindShownKeys made, so that the next call replaces them.
constexpr const char* kShownKeyBinding = "vkShownKeyBinding";

void CollectItems(const QMenu* menu, QList<QAction*>& items)
{
    // Depth first, so the items of a sub-menu stand where the sub-menu does. The action that opens
    // a sub-menu is not collected itself.
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu())
            CollectItems(sub, items);
        else if (!action->isSeparator() && CommandIdOfItem(action) > 0)
            items << action;
    }
}

} // namespace

int CommandIdOfItem(const QAction* action)
{
    bool ok = false;
    // Data that is missing, not a number or not positive falls through to the object name, so a
    // named item may leave its data unset. The action must not be null.
    const int id = action->data().toInt(&ok);
    if (ok && id > 0)
        return id;
    const int named = action->objectName().toInt(&ok);
    return ok && named > 0 ? named : 0;
}

QList<QKeySequence> KeysShownIn(const QString& itemText)
{
    const qsizetype tab = itemText.indexOf(u'\t');
    if (tab < 0)
        return {};
    QString shown = itemText.mid(tab + 1).trimmed();
    if (shown.isEmpty())
        return {};
    // The menus write some keys by their own names.
    const qsizetype plus = shown.lastIndexOf(u'+', shown.size() - 2);
    // The search for the last plus skips the final character, so a key that is itself a plus
    // survives: "Ctrl++" splits into "Ctrl+" and "+".
    const QString modifiers = plus >= 0 ? shown.left(plus + 1) : QString();
    const QString key = plus >= 0 ? shown.mid(plus + 1) : shown;
    QStringList names{key};
    if (key.compare(u"Enter", Qt::CaseInsensitive) == 0)
        names = {QStringLiteral("Return"), QStringLiteral("Enter")};
    else if (key.compare(u"PaUp", Qt::CaseInsensitive) == 0)
        names = {QStringLiteral("PgUp")};
    else if (key.compare(u"PaDn", Qt::CaseInsensitive) == 0)
        names = {QStringLiteral("PgDown")};
    else if (key.compare(u"Delete", Qt::CaseInsensitive) == 0)
        names = {QStringLiteral("Del")};
    QList<QKeySequence> keys;
    for (const QString& name : std::as_const(names)) {
        const QKeySequence sequence = QKeySequence::fromString(modifiers + name, QKeySequence::PortableText);
        // One name that does not parse to exactly one key rejects the whole text, so a sequence of
        // two strokes such as "Ctrl+K, Ctrl+C" yields no binding.
        if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown || sequence[0].key() == 0)
            return {};
        keys << sequence;
    }
    return keys;
}

QList<QAction*> CommandItemsOf(const QList<QMenu*>& menus)
{
    QList<QAction*> items;
    for (const QMenu* menu : menus)
        if (menu)
            CollectItems(menu, items);
    return items;
}

QList<QAction*> BindShownKeys(QWidget* owner, const QList<QMenu*>& menus, Qt::ShortcutContext context,
                              const std::function<void(int)>& run)
{
    QList<QAction*> made;
    if (!owner)
        return made;
    QSet<QKeySequence> taken;
    // actions() returns its own list, so removing from the owner inside the loop is harmless to
    // the iteration.
    for (QAction* action : owner->actions()) {
        if (action->property(kShownKeyBinding).toBool()) {
            owner->removeAction(action);
            // Deletion waits for the event loop, since this call may come from the very action
            // being removed.
            action->deleteLater();
            continue;
        }
        for (const QKeySequence& keys : action->shortcuts())
            taken.insert(keys);
        // A key given up for the moment is absent from shortcuts(), so it is read from the
        // property; otherwise a menu item could claim it and clash when it returns.
        if (const QVariant yielding = action->property(kYieldingKeyProperty); yielding.isValid())
            taken.insert(yielding.value<QKeySequence>());
    }
    for (QAction* item : CommandItemsOf(menus)) {
        const int id = CommandIdOfItem(item);
        for (const QKeySequence& keys : KeysShownIn(item->text())) {
            // Checked key by key: if Return is taken, an item showing "Enter" still gets the
            // keypad key. Adding each key at once makes the first item in menu order win.
            if (taken.contains(keys))
                continue;
            taken.insert(keys);
            auto* binding = new QAction(owner);
            binding->setObjectName(QStringLiteral("shownKey_") + keys.toString(QKeySequence::PortableText));
            binding->setData(id);
            binding->setProperty(kShownKeyBinding, true);
            binding->setShortcut(keys);
            binding->setShortcutContext(context);
            // Captures copies of run and the id, so the binding does not need the menu item to
            // live on. The item's enabled state is not checked here; run receives the id either
            // way.
            QObject::connect(binding, &QAction::triggered, owner, [run, id] { run(id); });
            owner->addAction(binding);
            made << binding;
        }
    }
    return made;
}
