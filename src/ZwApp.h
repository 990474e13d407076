#pragma once

#include "app/VkApp.h"

class JetDb;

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

    // The commands of the ledger's and the single-entry books' "设置(&S)" popups that open
    // the subject, account, currency and variable-table dialogs: 43502 and 43507 (always),
    // 43503 (right 0112), 43508 (0212), 43501 (0002), 43119 (0123). With ui set: enables;
    // without: checks the rule again and runs the dialog on the year database. True when the
    // command is one of these.
    bool OnLedgerSetupCommand(int id, CCmdUI* ui);
    // 43119: the entry-template variables (module 1, table 0); stored and logged only when
    // the dialog ends with OK and a change.
    void EditEntryTemplateVariables(JetDb& db);
};
