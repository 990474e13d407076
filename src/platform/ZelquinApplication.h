#pragma once

#include <QApplication>

// The program's application object. An event whose handler the engine stopped ends with a
// message: the error must not unwind through the event loop and take the program down with the
// operator's other windows. A file another operator holds asks whether to try again; 重试 hands
// the event to its receiver again, which runs what it started (a key, a shortcut, a double
// click) once more. The tests run under it too, so that they meet events as the program does.
class ZelquinApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
