#pragma once

// A key pressed as the window system delivers it: shortcuts first (the frame's and the
// windows' key tables, matched as for a user's key), then the focused widget's key events.
#include <QApplication>
#include <QKeyEvent>
#include <QMap>
#include <QWidget>
#include <QWindow>

#include <utility>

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

// What the keyboard gives, one key at a time, to the widget that has the focus (`target` when
// none has): a text goes in as typed characters, a name in braces is a key ({Tab},
// {Shift+Tab}, {Enter}, {Esc}, {Delete}, {Ctrl+S}, {Ctrl+N}).
inline void PressKeys(QWidget* target, const QString& road)
{
    static const QMap<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> named{
        {QStringLiteral("Tab"), {Qt::Key_Tab, Qt::NoModifier}},
        // Shift+Tab arrives as the back-tab key with Shift held.
        {QStringLiteral("Shift+Tab"), {Qt::Key_Backtab, Qt::ShiftModifier}},
        {QStringLiteral("Enter"), {Qt::Key_Return, Qt::NoModifier}},
        {QStringLiteral("Esc"), {Qt::Key_Escape, Qt::NoModifier}},
        {QStringLiteral("Delete"), {Qt::Key_Delete, Qt::NoModifier}},
        {QStringLiteral("Ctrl+S"), {Qt::Key_S, Qt::ControlModifier}},
        {QStringLiteral("Ctrl+N"), {Qt::Key_N, Qt::ControlModifier}},
    };
    for (int i = 0; i < road.size(); ++i) {
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : target;
        if (road[i] == u'{') {
            const int end = int(road.indexOf(u'}', i));
            const QString name = road.mid(i + 1, end - i - 1);
            if (!named.contains(name))
                qFatal("PressKeys: no key named %s", qPrintable(name));
            const auto key = named.value(name);
            PressUserKey(focused, key.first, key.second);
            i = end;
            continue;
        }
        PressUserKey(focused, Qt::Key_unknown, Qt::NoModifier, QString(road[i]));
    }
}

// The toolkit's queue of window-system events (QtGui exports it; its header is not installed).
class Q_GUI_EXPORT QWindowSystemInterface {
public:
    struct AsynchronousDelivery {};
    template <typename Delivery>
    static bool handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                               const QString& text = QString(), bool autorepeat = false, ushort count = 1);
};

// Keys typed ahead, as the window system queues them for a window: they reach its focused
// widget (shortcuts first) only when the event loop next takes user input, in order. The road
// is written as for PressKeys.
inline void QueueTypedKeys(QWindow* window, const QString& road)
{
    static const QMap<QString, std::pair<Qt::Key, QString>> named{
        {QStringLiteral("Tab"), {Qt::Key_Tab, QStringLiteral("\t")}},
        {QStringLiteral("Enter"), {Qt::Key_Return, QStringLiteral("\r")}},
        {QStringLiteral("Esc"), {Qt::Key_Escape, QString(QChar(0x1B))}},
    };
    const auto queue = [window](Qt::Key key, const QString& text) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, type, key, Qt::NoModifier, text);
    };
    for (int i = 0; i < road.size(); ++i) {
        if (road[i] == u'{') {
            const int end = int(road.indexOf(u'}', i));
            const QString name = road.mid(i + 1, end - i - 1);
            if (!named.contains(name))
                qFatal("QueueTypedKeys: no key named %s", qPrintable(name));
            queue(named.value(name).first, named.value(name).second);
            i = end;
            continue;
        }
        const QChar c = road[i];
        queue(c.isDigit() ? Qt::Key(Qt::Key_0 + c.digitValue()) : Qt::Key_unknown, QString(c));
    }
}
