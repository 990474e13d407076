#pragma once

class QObject;

// Shift+F10 opens the context menu of the widget with the focus, as the keyboard's menu key
// does, in every window and dialog of the program. Installed once on the application.
void InstallContextMenuKey(QObject* application);
