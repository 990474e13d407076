#pragma once

// A key pressed as the window system delivers it: shortcuts first (the frame's and the
// windows' key tables, matched as for a user's key), then the focused widget's key events.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// The toolkit's own entry for a key event that goes through the shortcut map (QtGui exports it
// for key simulation).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

inline void PressUserKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = QString())
{
    if (!target)
        return;
    if (qt_sendShortcutOverrideEvent(target, 0, key, modifiers, text))
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}
