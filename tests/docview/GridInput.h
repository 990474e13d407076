/*
 * Sends synthesized left-button mouse events straight to a widget, at points in its own
 * coordinates. Presses, moves and releases share one builder, which derives the button state from
 * the event type.
 */
#pragma once

#include "ui/ListTestSupport.h"

#include <QApplication>
#include <QMouseEvent>

// Events as the window system delivers them.
namespace GridInput {

inline void Mouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A move names no button of its own but still reports the left one as held, so it reads as a
    // drag.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(point), widget->mapToGlobal(QPointF(point)), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}
inline void Press(QWidget* w, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    Mouse(w, QEvent::MouseButtonPress, p, m);
}
inline void Move(QWidget* w, QPoint p) { Mouse(w, QEvent::MouseMove, p); }
inline void Release(QWidget* w, QPoint p) { Mouse(w, QEvent::MouseButtonRelease, p); }
inline void Click(QWidget* w, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    Press(w, p, m);
    Release(w, p);
}

} // namespace GridInput
