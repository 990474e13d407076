/*
 * Answers three menu commands, either setting their enabled state or running their dialog, with
 * IsAllowed deciding in both cases. Run takes the year database from GetYearDatabase again and
 * shows a database error that ends a dialog as a message.
 */
#include "voucher/VoucherSetupCommands.h"

#include "app/CmdTarget.h"
#include "data/AppServices.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "voucher/ZwCerClsDlg.h"
#include "voucher/ZwCloseMonthDlg.h"
#include "voucher/ZwFlxzDlg.h"

namespace {

bool IsAllowed(int id)
{
    JetDb* db = GetYearDatabase();
    if (!db || !db->IsOpen())
        return false;
    switch (id) {
    case ID_VOUCHER_CLOSE_MONTH: return HasRight(QStringLiteral("0119"));
    // A new class code renumbers the class's vouchers.
    case ID_VOUCHER_CLASSES: return HasRight(QStringLiteral("0120"));
    case ID_VOUCHER_ENTRY_TYPES: return HasRight(QStringLiteral("0132"));
    default: return false;
    }
}

void Run(int id)
{
    // Dereferenced without a test, so Run may be called only right after IsAllowed has found the
    // database open.
    JetDb& db = *GetYearDatabase();
    try {
        switch (id) {
        case ID_VOUCHER_CLOSE_MONTH: {
            CZwCloseMonthDlg dialog(db);
            dialog.DoModal();
            break;
        }
        case ID_VOUCHER_CLASSES: {
            CZwCerClsDlg dialog(db);
            dialog.DoModal();
            break;
        }
        case ID_VOUCHER_ENTRY_TYPES: {
            CZwFlxzDlg dialog(db);
            dialog.DoModal();
            break;
        }
        default: break;
        }
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
    }
}

} // namespace

bool OnVoucherSetupCommand(int id, CCmdUI* ui)
{
    if (id != ID_VOUCHER_CLOSE_MONTH && id != ID_VOUCHER_CLASSES && id != ID_VOUCHER_ENTRY_TYPES)
        return false;
    if (ui)
        ui->Enable(IsAllowed(id));
    else if (IsAllowed(id))
        Run(id);
    // A command refused for want of a right still counts as handled, so the caller does not offer
    // it elsewhere.
    return true;
}
