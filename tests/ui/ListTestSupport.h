#pragma once

#include "platform/Clipboard.h"

#include <QAction>
#include <QClipboard>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

// Key presses as the operator types them, sent to the widget that has the focus in a list.
inline void PressKey(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                     const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
}

// Types letters or digits one by one.
inline void TypeText(QWidget* target, const QString& text)
{
    for (QChar ch : text) {
        const int key = ch.isLetter() ? Qt::Key_A + (ch.toUpper().unicode() - 'A') : Qt::Key_0 + (ch.unicode() - '0');
        PressKey(target, key, Qt::NoModifier, QString(ch));
    }
}

// Opens the context menu of a view's viewport at a point and, once it is up, records the
// enabled state of its items and chooses the item of that command (0: closes it unchosen).
struct PopupResult {
    bool shown = false;
    QStringList items;          // the texts of the items, separators as ""
    QList<int> enabledCommands;
};

inline PopupResult RightClickAndChoose(QWidget* viewport, const QPoint& at, int command)
{
    auto result = std::make_shared<PopupResult>();
    QTimer::singleShot(0, [result, command] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        result->shown = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            result->items << (action->isSeparator() ? QString() : action->text());
            if (!action->isSeparator() && action->isEnabled())
                result->enabledCommands << action->data().toInt();
            if (!action->isSeparator() && action->data().toInt() == command)
                chosen = action;
        }
        menu->hide();
        if (chosen && chosen->isEnabled())
            chosen->trigger();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    return *result;
}

inline QString ClipboardText(int format = 512)
{
    QString text;
    GetClipboardText(text, format);
    return text;
}
