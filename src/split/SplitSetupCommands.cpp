#include "split/SplitSetupCommands.h"

#include "app/CmdTarget.h"
#include "data/AppServices.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkModeDlg.h"
#include "split/SplitUnitCommands.h"

bool OnSplitSetupCommand(int id, CCmdUI* ui)
{
    if (OnSplitUnitCommand(id, ui))
        return true;
    if (id != ID_SPLIT_MODES)
        return false;
    JetDb* db = GetYearDatabase();
    const bool open = db && db->IsOpen();
    if (ui) {
        ui->Enable(open);
        return true;
    }
    if (!open)
        return true;
    try {
        CCkModeListDlg dialog(0, QString(), *db);
        dialog.DoModal();
    } catch (const JetError& error) {
        VkMessageBox(error.describe(), MB_ICONERROR);
    }
    return true;
}
