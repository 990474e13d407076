#include "split/SplitUnitCommands.h"

#include "app/CmdTarget.h"
#include "app/VkApp.h"
#include "data/AppServices.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkDataFile.h"

#include <QDate>

namespace {

const QString kExchangeFilter = QStringLiteral("分项目单位核算数据(*.ckbb)|*.ckbb||");

bool YearFileOpen()
{
    JetDb* db = GetYearDatabase();
    return db && db->IsOpen();
}

bool NoDocument()
{
    CVkApp* app = GetVkApp();
    return !app || !app->IsChildFrameActive();
}

void RunExport()
{
    if (!CheckOwnUnitCode())
        return;
    CVkApp* app = GetVkApp();
    const QString unitName = app ? app->GetYearFile().GetUnitName(true) : QString();
    CCkDataFileDlg dialog(0, QStringLiteral("ckbb"), kExchangeFilter,
                          CkExportFileName(unitName, QDate::currentDate().month()));
    dialog.DoModal();
}

void RunImport()
{
    CCkDataFileDlg dialog(1, QStringLiteral("ckbb"), kExchangeFilter);
    dialog.DoModal();
}

} // namespace

bool OnSplitUnitCommand(int id, CCmdUI* ui)
{
    if (id != ID_SPLIT_EXPORT && id != ID_SPLIT_IMPORT)
        return false;
    const bool allowed = YearFileOpen() && HasFunctionRight(1, QStringLiteral("41")) && NoDocument();
    if (ui) {
        ui->Enable(allowed);
        return true;
    }
    if (!allowed)
        return true;
    try {
        if (id == ID_SPLIT_EXPORT)
            RunExport();
        else
            RunImport();
    } catch (const JetError& error) {
        VkMessageBox(error.describe(), MB_ICONERROR);
    }
    return true;
}
