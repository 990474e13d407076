#pragma once

#include <functional>

class QMenu;

// The ledger's "设置(&S)" popup, newly made on every call (the caller owns it); its commands
// are the application's and the voucher windows'. `insertModulePopups`, when given, adds a
// module's own popups after the opening-balance items (the split-accounting module does).
QMenu* NewLedgerSetupMenu(const std::function<void(QMenu*)>& insertModulePopups = {});

struct LedgerMenuItem {
    const char16_t* text;  // an empty text is a separator
    int command;
};
// Appends the items to the menu, each action's data its command id.
void AddLedgerMenuItems(QMenu* menu, std::initializer_list<LedgerMenuItem> items);
