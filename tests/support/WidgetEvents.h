#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// Lets queued events and deferred deletions run, as the event loop would between two of a
// user's actions.
inline void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The Enter key as a user presses it on a widget.
inline void PressEnter(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &press);
}
