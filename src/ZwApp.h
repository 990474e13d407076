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
    // The setup commands of the modules' "设置(&S)" popups, then the shell's commands.
    bool OnCmdMsg(int id, CCmdUI* ui) override;
};
