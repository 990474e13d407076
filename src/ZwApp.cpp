/*
 * Gives the application its identity, registers the classes and module objects, and answers the
 * setup commands of the menus. A command enters at OnCmdMsg, which asks the setup handlers in
 * turn, stops at the first that returns true and otherwise passes it to CVkApp. The ledger handler
 * finds the id in a table and applies one enabling rule both to the menu state and to running the
 * dialog. The dialogs work on the open year database, and a JetError from them is caught there and
 * shown.
 */
#include "ZwApp.h"

#include "assets/AssetSetupCommands.h"
#include "assets/AstCardWnd.h"
#include "assets/AstCharges.h"
#include "books/ZwSanLDoc.h"
#include "generator/PzMakerMyDoc.h"
#include "generator/PzMakerService.h"
#include "generator/PzMakerSetupDlg.h"

#include "split/CkType.h"
#include "report/BbDataType.h"
#include "reportedit/VkbbDocTemplate.h"
#include "singlebook/XmDataType.h"
#include "split/SplitSetupCommands.h"
#include "voucher/VoucherSetupCommands.h"
#include "voucher/ZwAutDirDlg.h"
#include "voucher/ZwCerText.h"
#include "voucher/ZwCerDoc.h"
#include "admin/VkLogDb.h"
#include "formula/VkVarTab.h"
#include "formula/VkVarTabDlg.h"
#include "ledger/ZwCarryForward.h"
#include "ledger/ZwCurrencyDlg.h"
#include "ledger/ZwSubtDlg.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <algorithm>

void CZwApp::SetAppIdentity()
{
    m_nProductNo = 6;
    m_strEdition = QStringLiteral("标准");
    m_strDataFileExt = QStringLiteral("rwd");
    m_strDataFileDesc = QStringLiteral("Zelquin财务数据文件");
    m_strInternalName = InternalName();
    m_strProductName = ProductName();
    m_strModuleCode = QStringLiteral("Rw");
}

void CZwApp::RegisterModules()
{
    RegisterVoucherClasses();
    InstallVoucherInterfaceFiles();
    InstallVoucherGenerator();
    RegisterGeneratorClasses();
    InstallReportEditor();
    RegisterBookClasses();
    RegisterAssetClasses();
    // A year-end gives each card its own accumulated depreciation as its opening.
    SetCardDepreciationReader(&AstCardDepreciationAtYearEnd);
    // The order of these three calls is the tab order of the modules, so moving one moves its tab.
    CreateModule<CCkType>();
    CreateModule<CXmDataType>();
    CreateModule<CBbDataType>();
}

bool CZwApp::OnCmdMsg(int id, CCmdUI* ui)
{
    if (OnVoucherSetupCommand(id, ui) || OnAssetSetupCommand(id, ui) || OnSplitSetupCommand(id, ui) ||
        OnEntryTemplateCommand(id, ui) || OnGeneratorSetupCommand(id, ui) || OnLedgerSetupCommand(id, ui))
        return true;
    return CVkApp::OnCmdMsg(id, ui);
}

namespace {

enum : int {
    ID_ZW_CURRENCIES = 43501,
    ID_ZW_SUBJECTS = 43502,
    ID_ZW_SUBJECT_OPENING = 43503,
    ID_XM_ACCOUNTS = 43507,
    ID_XM_ACCOUNT_OPENING = 43508,
    ID_ZW_TEMPLATE_VARIABLES = 43119,
};

struct LedgerSetupCommand {
    int id;
    const char* right;  // null: always
    int ledger;         // the subject dialog's kind: 1 SUBT, 0 XM; -1 another dialog
    // Passed on to CZwSubtDlg; it has no effect where ledger is -1.
    int openingBalances;
};

// Entries with ledger -1 are told apart by id in OnLedgerSetupCommand, where anything but the
// currencies opens the template variables. A further dialog of that kind needs its own branch
// there as well as a row here.
const LedgerSetupCommand kLedgerSetupCommands[] = {
    {ID_ZW_SUBJECTS, nullptr, 1, 0},      {ID_ZW_SUBJECT_OPENING, "0112", 1, 1},
    {ID_XM_ACCOUNTS, nullptr, 0, 0},      {ID_XM_ACCOUNT_OPENING, "0212", 0, 1},
    {ID_ZW_CURRENCIES, "0002", -1, 0},    {ID_ZW_TEMPLATE_VARIABLES, "0123", -1, 0},
};

} // namespace

bool CZwApp::OnLedgerSetupCommand(int id, CCmdUI* ui)
{
    const auto* command = std::find_if(std::begin(kLedgerSetupCommands), std::end(kLedgerSetupCommands),
                                       [id](const LedgerSetupCommand& c) { return c.id == id; });
    if (command == std::end(kLedgerSetupCommands))
        return false;
    // The database may be null or closed, and then none of these commands is enabled, not even
    // those that need no right.
    JetDb* db = GetYearDatabase();
    // Checked here as well as in the menu, so an accelerator or a direct call cannot get past it.
    const bool enabled = db && db->IsOpen() && (!command->right || HasRight(QString::fromLatin1(command->right)));
    if (ui) {
        ui->Enable(enabled);
        return true;
    }
    // A refused command still counts as handled; returning false would let OnCmdMsg offer it to
    // the shell.
    if (!enabled)
        return true;
    try {
        if (command->ledger >= 0) {
            // Each dialog checks its own maintenance right, so everyone may browse.
            CZwSubtDlg dialog(command->ledger, *db, 0, QString(), 0, command->openingBalances, 0, 0, 0, 0);
            dialog.DoModal();
        } else if (id == ID_ZW_CURRENCIES) {
            CZwCurrencyDlg dialog(*db);
            dialog.DoModal();
        } else {
            EditEntryTemplateVariables(*db);
        }
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
    }
    return true;
}

void CZwApp::EditEntryTemplateVariables(JetDb& db)
{
    CVkVarTab stored;
    stored.nSoft = 1;
    stored.nNo = 0;
    stored.Load(db);
    CVkVarTabDlg dialog(stored);
    if (dialog.DoModal() != IDOK || dialog.m_tabResult == stored)
        return;
    CVkVarTab changed = dialog.m_tabResult;
    // The dialog's result is an object of its own, so the table's key is set again before saving.
    // Whatever the dialog returned, the variables go back under module 1, table 0, from where they
    // were loaded.
    changed.nSoft = 1;
    changed.nNo = 0;
    changed.Save(db);
    // Logged after Save, so an error thrown while saving leaves no entry about a change that was
    // not stored.
    CVkLogDb(1, 7, QStringLiteral("修改分录模板变量表"));
}
