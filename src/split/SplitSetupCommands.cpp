/*
 * Runs or enables four menu commands that open dialogs on the year database, after offering each
 * id to OnSplitUnitCommand. The same condition decides enabling and running, so a command that
 * arrives while disabled does nothing.
 */
#include "split/SplitSetupCommands.h"

#include "app/CmdTarget.h"
#include "data/AppServices.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkConvertDlg.h"
#include "split/CkKmListDlg.h"
#include "split/CkModeDlg.h"
#include "split/SplitUnitCommands.h"

bool OnSplitSetupCommand(int id, CCmdUI* ui)
{
    if (OnSplitUnitCommand(id, ui))
        return true;
    if (id != ID_SPLIT_PROJECTS && id != ID_SPLIT_MODES && id != ID_SPLIT_CONVERT && id != ID_SPLIT_REVERT)
        return false;
    JetDb* db = GetYearDatabase();
    bool open = db && db->IsOpen();
    // Only the two conversion commands need the extra right; the lists need just an open file.
    if (id == ID_SPLIT_CONVERT || id == ID_SPLIT_REVERT)
        open = open && HasFunctionRight(1, QStringLiteral("40"));
    if (ui) {
        ui->Enable(open);
        return true;
    }
    // Still true: the id belongs here, so the caller must not look for another handler.
    if (!open)
        return true;
    try {
        if (id == ID_SPLIT_PROJECTS) {
            CCkKmListDlg dialog(*db, 0, QStringLiteral("0"), true);
            dialog.DoModal();
        } else if (id == ID_SPLIT_MODES) {
            CCkModeListDlg dialog(0, QString(), *db);
            dialog.DoModal();
        } else {
            // One dialog serves both directions: 1 reverts, 0 converts.
            CCkConvertDlg dialog(id == ID_SPLIT_REVERT ? 1 : 0, *db);
            dialog.DoModal();
        }
    } catch (const JetError& error) {
        // A file another operator holds goes on to the menu command, which offers 重试.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
    }
    return true;
}
