#include "app/VkApp.h"

#include "admin/VkOpenDataDlg.h"
#include "admin/VkOpr.h"
#include "admin/VkzwFileDlg.h"
#include "app/VkDataType.h"
#include "app/VkMainFrm.h"
#include "data/AccountCalendar.h"
#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "data/VkPath.h"
#include "platform/Prompt.h"
#include "platform/Terminal.h"

#include <QCoreApplication>
#include <functional>

// The login to a year file: choosing the file and the operator through one of the two login
// dialogs, opening it, starting the work task in the operation log and bringing the file's
// settings and the modules up to date.

namespace {

// The file dialog's flags, kept for the dialog's signature: the list only opens files.
constexpr unsigned OFN_HIDEREADONLY = 0x4;
constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;

} // namespace

bool CVkApp::OpenYearFile(const QString& pathIn)
{
    const QString previousText = m_yearFile.GetOperatorName() + u'(' + m_yearFile.GetOperatorNo() + u')';
    const CVkOpr previous(m_yearFile.GetOperatorNo(), m_yearFile.GetOperatorName(), m_yearFile.GetPassword());

    QString path = pathIn;
    QString operatorNo;
    QString rootDir = GetDataRootFolder();
    int dialogMode = 1;
    int listStyle = 0;
    const QString ext = m_strDataFileExt;

    const bool relogin = m_yearFile.m_database.IsOpen();
    if (relogin) {
        path = m_yearFile.GetPathName();
        operatorNo = m_yearFile.GetOperatorNo();
        rootDir = m_yearFile.m_strRootDir;
        dialogMode = m_yearFile.m_nDialogMode;
        listStyle = m_yearFile.m_nListStyle;
        // The dialog lists the file's unit and operators. A file another operator holds alone
        // is waited for here, with the waiting box and then the busy message with 重试, never
        // behind a dialog with empty lists; 取消 leaves the operator where he was.
        CVkYearFile probe;
        bool opens = false;
        for (;;) {
            opens = probe.Open(path, operatorNo, 0, ext);
            const int code = probe.GetLastCode();
            if (opens)
                break;
            // The busy message names this command, the work the operator asked for.
            if (code == -14) {
                if (probe.AskRetryBusy(QStringLiteral("操作环境注册")))
                    continue;
            } else {
                VkMessageBox(probe.GetOpenErrorMessage(code), CVkYearFile::OpenErrorKind(code));
            }
            break;
        }
        probe.Close();
        if (!opens)
            return false;
    } else if (!path.isEmpty()) {
        // The file named on the command line: a refusal ends the program, so the terminal
        // hears why first (a start without a screen, or a box left unanswered, tells it too),
        // then the box, with the icon of the option refused beside it. Only a file another
        // operator holds is asked about, with 重试.
        bool opened = m_yearFile.Open(path, QString(), 0, ext);
        if (!opened && m_yearFile.GetLastCode() == -14)
            opened = m_yearFile.Open(path, QString(), 1, ext);
        if (!opened) {
            const QString refusal = m_yearFile.GetOpenErrorMessage(m_yearFile.GetLastCode());
            TellOnTerminal(refusal);
            if (m_yearFile.GetLastCode() != -14)
                VkMessageBox(refusal, CVkYearFile::OpenErrorKind(m_yearFile.GetLastCode()));
            return false;
        }
        path = m_yearFile.GetPathName();
    } else {
        bool usable = CVkYearFile::LoadLastUse(path, operatorNo, m_strInternalName, m_strEdition, rootDir, dialogMode,
                                               listStyle);
        if (usable)
            usable = m_yearFile.Open(path, operatorNo, 0, ext);
        if (!usable) {
            path.clear();
            operatorNo.clear();
            dialogMode = 0;
            listStyle = 0;
        }
        if (rootDir.isEmpty())
            rootDir = GetDataRootFolder();
    }
    // Logging in again keeps the current file open until the chosen one has opened, so a
    // failure leaves the operator where he was.
    if (!relogin)
        m_yearFile.Close();

    if (dialogMode != 0) {
        const QString filter = m_strDataFileDesc + QStringLiteral("(*.") + ext + QStringLiteral(")|*.") + ext
                               + QStringLiteral("||");
        CVkzwFileDlg dialog(operatorNo, true, ext, path, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter);
        dialog.m_currentOpr = previous;
        if (dialog.DoModal() == IDOK) {
            path = dialog.GetYearFile().GetPathName();
            operatorNo = dialog.GetYearFile().GetOperatorNo();
            dialogMode = dialog.GetYearFile().m_nDialogMode;
        } else if (!relogin) {
            return false;
        }
    } else {
        CVkOpenDataDlg dialog(operatorNo, path, rootDir);
        dialog.m_currentOpr = previous;
        dialog.m_nListStyle = listStyle;
        if (dialog.DoModal() == IDOK) {
            path = dialog.GetYearFile().GetPathName();
            operatorNo = dialog.GetYearFile().GetOperatorNo();
            rootDir = dialog.GetYearFile().m_strRootDir;
            dialogMode = dialog.GetYearFile().m_nDialogMode;
            listStyle = dialog.m_nListStyle;
        } else if (!relogin) {
            return false;
        }
    }

    if (relogin) {
        CVkYearFile next;
        const bool opens = next.Open(path, operatorNo, 1, ext);
        next.Close();
        if (!opens)
            return false;
        m_yearFile.Close();
        if (!m_yearFile.Open(path, operatorNo, 1, ext)) {
            // The file opened a moment ago and the old one is closed now: nothing is left
            // to work in.
            VkMessageBox(QStringLiteral("无法打开年度文件“%1”，程序将结束！").arg(path), MB_ICONERROR);
            Terminate(1);
            return false;
        }
    } else if (!m_yearFile.Open(path, operatorNo, 1, ext)) {
        return false;
    }

    m_yearFile.m_strRootDir = rootDir;
    m_yearFile.m_nDialogMode = dialogMode;
    m_yearFile.m_nListStyle = listStyle;
    // The file is open now, but another operator may still hold it for what follows (his long
    // write keeps the settings below from being stored): the busy message with 重试, and 取消
    // leaves the login as its dialog's 取消 would (a first login ends the program).
    const auto runOrCancel = [&](const std::function<void()>& step) {
        if (RunRetryingBusyFile(step))
            return true;
        if (!relogin)
            m_yearFile.Close();
        return false;
    };
    if (!runOrCancel([&] { m_yearFile.LoadRights(); }))
        return false;
    CVkYearFile::SaveLastUse(m_yearFile.GetPathName(), m_yearFile.GetOperatorNo(), m_strInternalName, m_strEdition,
                             rootDir, dialogMode, listStyle);

    bool logBegun = false;
    if (!runOrCancel([&] { logBegun = m_logTask.BeginWork(previousText); }))
        return false;
    if (!logBegun) {
        Terminate(1);
        return false;
    }
    if (m_pMainFrame)
        m_pMainFrame->OnUpdateFrameTitle(true);

    if (!runOrCancel([&] { BringYearFileUpToDate(); }))
        return false;
    ShowTemplateBox(true);
    return true;
}

void CVkApp::BringYearFileUpToDate()
{
    JetDb& db = m_yearFile.m_database;
    const int calendarRows = ExecScalarLongNoCheck(
        QStringLiteral("Select Count(*) From SysCsTab Where CS=4 And Len(RTrim(CsVal))=8"), db);
    if (calendarRows != 13)
        ResetCalendar(db, m_yearFile.GetYear());

    CSysCsTab settings(&db);
    CSysCsTab row;
    if (!(settings.Read(9133, 1, row) == 1 && StrToLong(row.CsNa) == 0 && StrToLong(row.CsVal) == 5)) {
        settings.Delete(9133, 1);
        row.Set(9133, 1, QStringLiteral("0"), QStringLiteral("5"));
        settings.Insert(row, nullptr, 0);
    }
    const QString stamp = m_strProductName + QStringLiteral("（") + m_strEdition + QStringLiteral("版）");
    if (!(settings.Read(9133, 2, row) == 1 && row.CsVal.compare(stamp, Qt::CaseInsensitive) == 0)) {
        settings.Delete(9133, 2);
        row.Set(9133, 2, QString(), stamp);
        settings.Insert(row, nullptr, 0);
    }

    if (m_pMainFrame)
        m_pMainFrame->LoadTemplateBoxLayout();
    for (CVkDataType* module : m_modules) {
        module->CreateTables(db);
        module->LoadPaneSettings();
        module->RefreshPane();
    }
}

void CVkApp::OnLoginAgain()
{
    try {
        OpenYearFile(QString());
    } catch (const JetError& error) {
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
    }
}

void CVkApp::Terminate(int exitCode)
{
    if (m_pMainFrame)
        m_pMainFrame->hide();
    QCoreApplication::exit(exitCode);
}

bool CVkApp::GetModuleLogOperations(int module, QList<int>& codes, QStringList& names)
{
    CVkDataType* owner = FindDataType(module);
    if (!owner)
        return false;
    owner->GetLogOperations(codes, names);
    return true;
}
