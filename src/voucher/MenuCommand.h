#pragma once

#include <QAction>
#include <QMenu>

// The item of a context menu that runs the command (its data is the command id); null when
// the menu has none. The voucher windows place their own items around the framework's.
inline QAction* FindMenuCommand(QMenu* popup, int command)
{
    for (QAction* action : popup->actions())
        if (!action->isSeparator() && action->data().toInt() == command)
            return action;
    return nullptr;
}
