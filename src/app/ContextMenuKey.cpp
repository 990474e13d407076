/*
 * Turns Shift+F10 into a keyboard context-menu event for the focused widget, by way of an event
 * filter on the application object that sees key presses before their receivers do.
 */
#include "app/ContextMenuKey.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

class ContextMenuKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is ignored, but the other modifiers must match exactly, so
        // Ctrl+Shift+F10 passes through.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() != Qt::Key_F10 || mods != Qt::ShiftModifier)
            return false;
        QWidget* focus = QApplication::focusWidget();
        // An application filter also meets the key press at other objects, such as the window on
        // the way to the widget. Acting at the focused widget alone keeps one press from opening
        // several menus.
        if (!focus || watched != focus)
            return false;
        // Where the menu key puts the menu: at the text cursor or current item, else the middle.
        QRect at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        if (!at.isValid() || !focus->rect().contains(at.center()))
            at = focus->rect();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at.center(), focus->mapToGlobal(at.center()),
                               Qt::NoModifier);
        QApplication::sendEvent(focus, &menu);
        // The key press is consumed even when the widget ignores the menu event.
        return true;
    }
};

} // namespace

void InstallContextMenuKey(QObject* application)
{
    static ContextMenuKey* filter = nullptr;
    // A second filter would be redundant, so later calls do nothing. The filter is a child of the
    // application object.
    if (filter || !application)
        return;
    filter = new ContextMenuKey(application);
    application->installEventFilter(filter);
}
