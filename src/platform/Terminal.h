#pragma once

#include <QString>

// Writes a line on the terminal's error output (UTF-8), for what ends the program before a
// window is there to stay: the user who started it from a terminal reads why it ended.
void TellOnTerminal(const QString& text);
