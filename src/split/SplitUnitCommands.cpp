/*
 * Answers the unit commands of the split-accounting menu: unit list, opening balances, data
 * exchange and reported data. OnSplitUnitCommand first works out whether the id is allowed, then
 * either reports that through ui or runs the matching dialog. The opening-balance helpers
 * alternate a chooser with a list until the chooser is cancelled. Database errors from the dialogs
 * are handled in one place at the end.
 */
#include "split/SplitUnitCommands.h"

#include "app/CmdTarget.h"
#include "app/VkApp.h"
#include "data/AppServices.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "split/CkDataFile.h"
#include "split/CkDwListDlg.h"
#include "split/CkKmListDlg.h"
#include "split/CkReportedListDlg.h"
#include "split/CkSelectDlg.h"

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
    // Without an application object there can be no child frame, so that case also counts as no
    // document.
    return !app || !app->IsChildFrameActive();
}

void RunExport()
{
    // Nothing is exported, and no file dialog appears, unless the unit code check passes.
    if (!CheckOwnUnitCode())
        return;
    CVkApp* app = GetVkApp();
    const QString unitName = app ? app->GetYearFile().GetUnitName(true) : QString();
    // Mode 0 exports and 1 imports. The suggested name is built from the unit name, empty without
    // an application, and today's month.
    CCkDataFileDlg dialog(0, QStringLiteral("ckbb"), kExchangeFilter,
                          CkExportFileName(unitName, QDate::currentDate().month()));
    dialog.DoModal();
}

void RunImport()
{
    CCkDataFileDlg dialog(1, QStringLiteral("ckbb"), kExchangeFilter);
    dialog.DoModal();
}

void RunOpeningByUnit(JetDb& db)
{
    // The chooser lives outside the loop and so is the same object in each round, while the list
    // is built anew from its current choice.
    CCkInitBalDlg chooser(2, db);
    while (chooser.DoModal() == IDOK) {
        CCkDwListDlg list(0, QString(), db);
        // The list's filter is set before DoModal, so it is in place when the dialog starts.
        list.GetList()->subject = chooser.subject.Code();
        list.GetList()->projects = {chooser.projects[0].KNO, chooser.projects[1].KNO};
        list.GetList()->balanceKind = 2;
        list.DoModal();
    }
}

// The project subject list of the kind's category with the opening balances of the chosen
// subject, the other project and the unit fixed.
void RunOpeningByProject(JetDb& db, int kind)
{
    CCkInitBalDlg chooser(kind, db);
    while (chooser.DoModal() == IDOK) {
        CCkKmListDlg list(db, 0, chooser.subject.Text(kind == 0 ? CZwSubt::K0 : CZwSubt::K1), false);
        list.m_nOpeningMode = kind;
        list.m_strSplitSubject = chooser.subject.Code();
        // The index picks the project that is not being listed: kind 0 lists by K0 and fixes
        // projects[1], kind 1 lists by K1 and fixes projects[0].
        list.m_strOtherProject = chooser.projects[1 - kind].KNO;
        list.m_strUnit = chooser.unit.KNO;
        list.DoModal();
    }
}

} // namespace

bool OnSplitUnitCommand(int id, CCmdUI* ui)
{
    bool allowed = YearFileOpen();
    switch (id) {
    case ID_SPLIT_UNITS:
        break;
    case ID_SPLIT_OPENING_FIRST:
    case ID_SPLIT_OPENING_SECOND:
    case ID_SPLIT_OPENING_UNIT:
        allowed = allowed && HasFunctionRight(1, QStringLiteral("12"));
        break;
    case ID_SPLIT_EXPORT:
    case ID_SPLIT_IMPORT:
    case ID_SPLIT_REPORTED:
        // Exchange and reported data also require that no document window is active, on top of the
        // open file and the right.
        allowed = allowed && HasFunctionRight(1, QStringLiteral("41")) && NoDocument();
        break;
    default:
        // An unknown id is left unclaimed, which lets OnSplitSetupCommand go on to its own ids.
        return false;
    }
    if (ui) {
        ui->Enable(allowed);
        return true;
    }
    if (!allowed)
        return true;
    // The dereference relies on the check above: allowed is true only when YearFileOpen found a
    // non-null, open database.
    JetDb& db = *GetYearDatabase();
    try {
        switch (id) {
        case ID_SPLIT_UNITS: {
            CCkDwListDlg dialog(0, QString(), db);
            dialog.DoModal();
            break;
        }
        case ID_SPLIT_OPENING_FIRST:
        case ID_SPLIT_OPENING_SECOND:
            RunOpeningByProject(db, id == ID_SPLIT_OPENING_FIRST ? 0 : 1);
            break;
        case ID_SPLIT_OPENING_UNIT:
            RunOpeningByUnit(db);
            break;
        case ID_SPLIT_EXPORT:
            RunExport();
            break;
        case ID_SPLIT_IMPORT:
            RunImport();
            break;
        case ID_SPLIT_REPORTED: {
            CCkReportedDataDlg dialog(db);
            dialog.DoModal();
            break;
        }
        }
    } catch (const JetError& error) {
        // A file another operator holds goes on to the menu command, which offers 重试.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
    }
    return true;
}
