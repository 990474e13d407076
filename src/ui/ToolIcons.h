#pragma once

#include "platform/IconTheme.h"

#include <QIcon>
#include <QString>

// Tool-bar pictures. A name is either a freedesktop icon name ("document-save"), looked up in
// the desktop's icon theme with Adwaita as the fallback theme and drawn here when no theme has
// it, or one of this program's own pictures ("zq-span-left", "zq-lines-all-thin", …), which are
// always drawn here. A name nobody knows gives a null icon.
QIcon ToolIcon(const QString& name);

// The icon name of a command shared by the program's windows (save, print, copy, refresh,
// close, …); "" for a command without one.
QString StandardCommandIconName(int commandId);
