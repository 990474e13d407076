/*
 * Answers one menu command in two modes, state query and run, and leaves other ids to the caller.
 * Both modes ask IsAllowed, so the menu state and the run follow one rule.
 */
#include "assets/AssetSetupCommands.h"

#include "app/CmdTarget.h"
#include "assets/AstDepreciation.h"
#include "data/AppServices.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <QDate>

namespace {

bool IsAllowed()
{
    JetDb* db = GetYearDatabase();
    return db && db->IsOpen() && HasRight(QStringLiteral("0131"));
}

} // namespace

bool OnAssetSetupCommand(int id, CCmdUI* ui)
{
    if (id != ID_ASSET_DEPRECIATION)
        return false;
    if (ui) {
        ui->Enable(IsAllowed());
        return true;
    }
    if (!IsAllowed())
        return true;
    try {
        // The month is passed as two digits: March gives 03.
        CAstDepreciationDlg dialog(*GetYearDatabase(),
                                   QStringLiteral("%1").arg(QDate::currentDate().month(), 2, 10, QLatin1Char('0')));
        dialog.DoModal();
    } catch (const JetError& error) {
        // A file another operator holds goes on to the menu command, which offers 重试.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
    }
    return true;
}
