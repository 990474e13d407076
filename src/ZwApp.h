#pragma once

#include "app/VkApp.h"

// The program's application object: its identity and its three module objects, registered
// in tab order (ledger, single-entry books, reports).
class CZwApp : public CVkApp {
public:
    // The internal name also names the settings folder, so the executable sets it before
    // the application object starts.
    static QString InternalName() { return QStringLiteral("Vkrw"); }
    static QString OrganisationName() { return QStringLiteral("ZiRurad"); }
    static QString ProductName() { return QStringLiteral("Zelquin财务软件"); }

    void SetAppIdentity() override;
    void RegisterModules() override;
    // The ledger's setup commands whose dialogs live above the ledger: 43505 opens the
    // entry templates of the open year file (right 0121).
    bool OnCmdMsg(int id, CCmdUI* ui) override;
};
