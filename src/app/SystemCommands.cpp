/*
 * Decides which system commands are available and carries them out against the open year file; the
 * later functions pass questions about tabs, carry-forward and unit codes to the registered
 * modules. A command id comes in at OnSystemCmdMsg, which either sets the state of its menu entry
 * or hands it to RunSystemCommand, and both ways ask IsSystemCommandEnabled. RunSystemCommand
 * opens a modal dialog or calls a handler, and catches the engine errors that come back. The
 * module functions share m_modules, whose order is also the one GetCurrentDataType indexes with
 * the selected tab.
 */
#include "app/VkApp.h"

#include "admin/BusinessMonthDlg.h"
#include "admin/Compact.h"
#include "admin/VkBackupDlg.h"
#include "admin/VkNewYearFileDlg.h"
#include "admin/VkOperatorDlg.h"
#include "admin/VkPasswordDlg.h"
#include "admin/VkSqlDlg.h"
#include "admin/VkYearEndDlg.h"
#include "admin/VkYearFileInfoDlg.h"
#include "app/VkDataType.h"
#include "app/VkMainFrm.h"
#include "formula/VkDataCheckDlg.h"
#include "platform/Prompt.h"
#include "ui/CaculateDlg.h"
#include "ui/SpecialPrint.h"

// The commands of the "文件(&F)" and "系统(&X)" menus that the application handles, with the
// rules that enable them. Every handler runs through RunSystemCommand, which checks the
// rule again: an accelerator or a caller outside the menus cannot reach a greyed command.

namespace {

// The values must stay distinct from one another and from ID_FILE_NEW and ID_FILE_OPEN, because
// they stand together as case labels in three switches.
enum : int {
    ID_CHANGE_PASSWORD = 43105,
    ID_DATA_CHECK = 43123,
    ID_SPECIAL_PRINT = 43124,
    ID_YEAR_FILE_INFO = 43108,
    ID_NEW_YEAR_FILE = 43107,
    ID_YEAR_END = 43109,
    ID_BUSINESS_MONTHS = 43110,
    ID_OPERATORS = 43104,
    ID_VIEW_LOG = 43115,
    ID_BACKUP = 43117,
    ID_RESTORE = 43118,
    ID_EXPORT_STANDARD = 43132,
    ID_IMPORT_STANDARD = 43131,
    ID_SQL = 43130,
    ID_COMPACT_DATA = 43113,
    ID_COMPACT_LOG = 43114,
};

// Compared as text. CVkApp::HasRight tests for the same operator number with a literal of its own,
// so the two must change together.
const QString kSupervisor = QStringLiteral("101");

} // namespace

bool CVkApp::IsSystemCommandEnabled(int id) const
{
    // Nothing that works on the year file without one open.
    const bool yearOpen = m_yearFile.m_database.IsOpen();
    // The operator number counts only while a year file is open; without one there is no
    // supervisor, whatever number is still held.
    const bool supervisor = yearOpen && m_yearFile.GetOperatorNo() == kSupervisor;
    const bool noDocument = !IsChildFrameActive();
    switch (id) {
    case ID_FILE_NEW:
    case ID_FILE_OPEN: {
        // With the template box hidden they show it; else they act on its chosen entry.
        if (!IsTemplateBoxVisible())
            return true;
        CVkDataType* module = GetCurrentDataType();
        // The argument tells the module which action is meant: true for opening the chosen entry,
        // false for making a new document from it.
        return module && module->CanActOnSelected(id == ID_FILE_OPEN);
    }
    case ID_CALCULATOR: return true;
    case ID_CHANGE_PASSWORD: return yearOpen;
    // Either right is enough to open the check.
    case ID_DATA_CHECK: return yearOpen && (HasRight(QStringLiteral("0003")) || HasRight(QStringLiteral("0004")));
    case ID_SPECIAL_PRINT: return yearOpen && HasRight(QStringLiteral("0005"));
    case ID_YEAR_FILE_INFO:
    case ID_NEW_YEAR_FILE:
    case ID_YEAR_END:
    case ID_BUSINESS_MONTHS:
    case ID_OPERATORS:
    case ID_VIEW_LOG:
    case ID_RESTORE:
    case ID_EXPORT_STANDARD:
    case ID_IMPORT_STANDARD: return supervisor;
    // The right and the absence of a document are separate conditions: with a document window open
    // the backup is greyed even for the supervisor.
    case ID_BACKUP: return yearOpen && (supervisor || HasRight(QStringLiteral("0006"))) && noDocument;
    case ID_SQL: return yearOpen && (supervisor || HasRight(QStringLiteral("0007"))) && noDocument;
    // The file is closed while it is rebuilt: no document may hold it meanwhile.
    case ID_COMPACT_DATA:
    case ID_COMPACT_LOG: return supervisor && noDocument;
    default: return false;
    }
}

// With a ui object the call only sets the entry's state; with null it runs the command. True means
// that the id belongs here, not that the command ran: a greyed one is still answered with true.
// False leaves the id unhandled.
bool CVkApp::OnSystemCmdMsg(int id, CCmdUI* ui)
{
    // A new command needs its id in this list as well as in IsSystemCommandEnabled and
    // RunSystemCommand; left out here, it would be neither enabled nor run through this route.
    switch (id) {
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_CALCULATOR:
    case ID_CHANGE_PASSWORD:
    case ID_DATA_CHECK:
    case ID_SPECIAL_PRINT:
    case ID_YEAR_FILE_INFO:
    case ID_NEW_YEAR_FILE:
    case ID_YEAR_END:
    case ID_BUSINESS_MONTHS:
    case ID_OPERATORS:
    case ID_VIEW_LOG:
    case ID_BACKUP:
    case ID_RESTORE:
    case ID_EXPORT_STANDARD:
    case ID_IMPORT_STANDARD:
    case ID_SQL:
    case ID_COMPACT_DATA:
    case ID_COMPACT_LOG: break;
    default: return false;
    }
    if (ui)
        ui->Enable(IsSystemCommandEnabled(id));
    else
        RunSystemCommand(id);
    return true;
}

// Returns false when the rule refuses the command or the id is unknown. True says only that it was
// started: a cancelled dialog, or an engine error told in the message box below, gives true as
// well.
bool CVkApp::RunSystemCommand(int id)
{
    if (!IsSystemCommandEnabled(id))
        return false;
    JetDb& db = m_yearFile.m_database;
    try {
        switch (id) {
        case ID_FILE_NEW: OnFileNew(); break;
        case ID_FILE_OPEN: OnFileOpen(); break;
        case ID_CALCULATOR: OnCalculator(); break;
        case ID_CHANGE_PASSWORD: {
            CVkPasswordDlg dialog(db, m_yearFile.GetOperatorNo());
            dialog.DoModal();
            break;
        }
        case ID_DATA_CHECK: {
            CVkDataCheckDlg dialog;
            dialog.DoModal();
            break;
        }
        case ID_SPECIAL_PRINT: {
            CSpecialPrintDlg dialog(&db);
            dialog.DoModal();
            break;
        }
        case ID_YEAR_FILE_INFO: {
            {
                // The inner block destroys the dialog before the title is redrawn.
                CVkYearFileInfoDlg dialog(m_yearFile);
                dialog.DoModal();
            }
            // The title shows the unit, whatever the dialog ended with.
            if (m_pMainFrame)
                m_pMainFrame->OnUpdateFrameTitle(true);
            break;
        }
        case ID_NEW_YEAR_FILE: {
            CVkNewYearFileDlg dialog;
            dialog.DoModal();
            break;
        }
        case ID_YEAR_END: {
            CVkYearEndDlg dialog(m_yearFile, m_pMainFrame.get());
            dialog.DoModal();
            break;
        }
        case ID_BUSINESS_MONTHS: {
            CBusinessMonthDlg dialog(db, m_yearFile.GetYear());
            dialog.DoModal();
            break;
        }
        case ID_OPERATORS: {
            CVkOperatorDlg dialog(db);
            dialog.DoModal();
            break;
        }
        case ID_VIEW_LOG: OnViewLog(); break;
        case ID_BACKUP: {
            CVkBackupDlg dialog(0);
            dialog.DoModal();
            break;
        }
        case ID_RESTORE: {
            // Kept outside the block so that it outlives the dialog, which is gone before
            // OnLoginAgain starts. Any result but IDOK keeps the present login.
            int result = 0;
            {
                CVkBackupDlg dialog(1);
                result = dialog.DoModal();
            }
            if (result == IDOK)
                OnLoginAgain();
            break;
        }
        case ID_EXPORT_STANDARD: OnExportStandard(); break;
        case ID_IMPORT_STANDARD: OnImportStandard(); break;
        case ID_SQL: {
            CVkSqlDlg dialog(db);
            dialog.DoModal();
            break;
        }
        case ID_COMPACT_DATA: OnCompactDataFile(); break;
        case ID_COMPACT_LOG: OnCompactLogFile(); break;
        default: return false;
        }
    } catch (const JetError& error) {
        // Comes before the message box, so PassOnBusyFile sees the error first; what it lets
        // through is shown to the operator and goes no further.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
    }
    return true;
}

void CVkApp::OnFileNew()
{
    // With the box hidden the command only shows it and stops; the operator picks an entry and
    // gives the command again. IsSystemCommandEnabled allows the command in that state for this
    // reason.
    if (!IsTemplateBoxVisible()) {
        ShowTemplateBox(true);
        return;
    }
    if (CVkDataType* module = GetCurrentDataType())
        module->NewFromSelected();
}

void CVkApp::OnFileOpen()
{
    if (!IsTemplateBoxVisible()) {
        ShowTemplateBox(true);
        return;
    }
    // Null when no tab is selected or its index lies outside the module list; nothing is opened
    // then.
    if (CVkDataType* module = GetCurrentDataType())
        module->OpenSelected();
}

void CVkApp::OnCalculator()
{
    CCaculateDlg dialog(0, QString());
    dialog.DoModal();
}

void CVkApp::OnViewLog()
{
    // Asks the modules in order and stops at the first whose ViewLog returns true, so at most one
    // of them answers; when none does, nothing happens.
    for (CVkDataType* module : m_modules)
        if (module->ViewLog())
            return;
}

void CVkApp::OnCompactDataFile()
{
    // Ending the program is passed in as a callback that receives the exit code. It captures this
    // application, which must therefore still exist when it is called.
    CompactDataFile([this](int exitCode) { Terminate(exitCode); }, m_pMainFrame.get());
}

void CVkApp::OnCompactLogFile()
{
    CompactLogFile([this](int exitCode) { Terminate(exitCode); }, m_pMainFrame.get());
}

void CVkApp::GetModuleTabs(QStringList& labels, QList<int>& numbers)
{
    // Both lists grow in step, so the label and the number at one index belong to the same module.
    // They are appended to, not cleared first.
    for (CVkDataType* module : m_modules) {
        labels << module->GetLabel();
        numbers << module->GetId();
    }
}

void CVkApp::GetCarryForwardTables(int module, QList<int>& numbers, QStringList& names, QStringList& tables)
{
    // An unknown module number leaves the three lists as the caller passed them.
    if (CVkDataType* owner = FindDataType(module))
        owner->GetCarryForwardTables(numbers, names, tables);
}

QList<int> CVkApp::GetCarryForwardPrerequisites(int module, int number)
{
    CVkDataType* owner = FindDataType(module);
    // An empty list can mean an unknown module as well as an item without prerequisites.
    return owner ? owner->GetCarryForwardPrerequisites(number) : QList<int>();
}

int CVkApp::GetOwnUnitCodeLength()
{
    // The first positive length wins, in module order: answers of 0, 4 and 6 give 4. Zero means
    // that no module has one.
    for (CVkDataType* module : m_modules)
        if (const int length = module->GetOwnUnitCodeLength(); length > 0)
            return length;
    return 0;
}

bool CVkApp::CarryForwardTable(int module, int number, const QString& tables, JetDb& source, JetDb& target,
                               QWidget* progress)
{
    CVkDataType* owner = FindDataType(module);
    // Stays false when the module is unknown or an attempt throws, since the assignment is then
    // never reached; a retry sets it from its own result.
    bool done = false;
    // The module's transaction has undone an item an engine error stopped: what failed is
    // named, and a busy file may be tried again from the start of the item.
    try {
        RunRetryingBusyFile([&] { done = owner && owner->CarryForwardTable(number, tables, source, target, progress); });
    } catch (const JetError& error) {
        VkDatabaseErrorBox(error);
        done = false;
    }
    // The panes show what the open year holds now (the report catalogue its carried reports),
    // without waiting for the operator's refresh.
    if (done && &target == &m_yearFile.m_database)
        for (CVkDataType* each : m_modules)
            each->RefreshPane();
    return done;
}
