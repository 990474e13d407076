#pragma once

#include <functional>

// The desktop session or a terminal asks the program to end (SIGTERM, SIGINT, SIGHUP), as
// the system's end-of-session message does: the handler runs on the GUI thread, from the
// event loop, so the program can close its main window the ordinary way. Call once, after
// the QApplication exists.
void OnTerminationSignal(std::function<void()> handler);
