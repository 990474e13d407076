#include "app/VkApp.h"

#include "app/AppResources.h"
#include "app/ContextMenuKey.h"
#include "app/DocTemplate.h"
#include "app/FileTypes.h"
#include "app/LowerFolderHooks.h"
#include "app/SplashDlg.h"
#include "app/VkDataType.h"
#include "app/VkMainFrm.h"
#include "data/NumberText.h"
#include "data/SysCsTab.h"
#include "data/VkPath.h"
#include "data/VkFontHelper.h"
#include "platform/FileWrite.h"
#include "platform/IconTheme.h"
#include "platform/OtherOperatorWait.h"
#include "platform/Prompt.h"
#include "platform/Terminal.h"
#include "ui/VkDlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

CVkApp* g_app = nullptr;

} // namespace

// ---------------------------------------------------------------- CRootApp

CRootApp::CRootApp() = default;
CRootApp::~CRootApp() = default;

void CRootApp::SetPrintOrientation(bool landscape)
{
    if (!m_printer)
        return;
    m_printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void CRootApp::OnFilePrintSetup(QWidget* parent)
{
    if (!m_printer) {
        const QPrinterInfo info = FindSystemPrinter(m_strPrinterName);
        m_printer = info.isNull() || m_bPrintToFile ? MakeFilePrinter(2100, 2970)
                                                    : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    QPrintDialog dialog(m_printer.get(), parent);
    dialog.setWindowTitle(QStringLiteral("打印设置"));
    if (dialog.exec() == QDialog::Accepted)
        RememberPrinterChoice(*m_printer);
}

void CRootApp::RememberPrinterChoice(const QPrinter& printer)
{
    m_bPrintToFile = printer.outputFormat() == QPrinter::PdfFormat;
    if (m_bPrintToFile)
        m_strPrintFile = printer.outputFileName();
    else
        m_strPrinterName = printer.printerName();
}

bool CRootApp::PrintsToFileOnly() const
{
    return (m_strPrinterName.isEmpty() || FindSystemPrinter(m_strPrinterName).isNull())
           && FindSystemPrinter(QString()).isNull();
}

QPrinterInfo CRootApp::FindSystemPrinter(const QString& name) const
{
    return name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
}

std::unique_ptr<QPrinter> CRootApp::MakeFilePrinter(int width, int length) const
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The format first: naming no file would turn the printer back to the system's own.
    printer->setOutputFormat(QPrinter::PdfFormat);
    if (m_bPrintToFile && !m_strPrintFile.isEmpty())
        printer->setOutputFileName(m_strPrintFile);
    const QPageSize size(QSizeF(width / 10.0, length / 10.0), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    printer->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
    return printer;
}

// ---------------------------------------------------------------- paper

std::optional<PaperEntry> ChoosePaper(const QList<PaperEntry>& papers, int width, int length)
{
    for (const PaperEntry& p : papers)
        if ((std::abs(p.width - width) <= 1 && std::abs(p.length - length) <= 1) || p.id == DMPAPER_USER)
            return PaperEntry{p.id, width, length};
    for (const PaperEntry& p : papers)
        if (p.width >= width && p.length >= length)
            return p;
    for (const PaperEntry& p : papers)
        if (p.width >= width || p.length >= length)
            return p;
    return std::nullopt;
}

// ---------------------------------------------------------------- CVkApp

CVkApp::CVkApp() : m_pPreviousApp(g_app)
{
    g_app = this;
    SetAppServices(this);
    // A file another operator holds is waited for with the windows painted and 取消 at hand.
    InstallOtherOperatorWait();
}

CVkApp::~CVkApp()
{
    m_pSplash.reset();
    m_pMainFrame.reset();
    m_yearFile.Close();
    if (m_logDb.IsOpen())
        m_logDb.Close();
    if (m_settingsDb.IsOpen())
        m_settingsDb.Close();
    // An application made while another existed (tests do) hands the place back.
    if (g_app == this) {
        g_app = m_pPreviousApp;
        SetAppServices(m_pPreviousApp);
    }
}

CVkApp* GetVkApp()
{
    return g_app;
}

QString CVkApp::GetModuleFileName() const
{
    return QCoreApplication::applicationFilePath();
}

QString CVkApp::GetRegistryKey() const
{
    return QStringLiteral("Software\\ZiRurad\\") + m_strInternalName + u'\\' + m_strEdition;
}

QString CVkApp::GetAppTitle() const
{
    return m_strProductName + u'(' + m_strEdition + QStringLiteral("版)");
}

bool CVkApp::InitInstance()
{
    // The system's object libraries, 3-D controls, the framework's registry key and its
    // recent-file list have nothing to set up here: the settings keys follow from the
    // organisation and application names, and the login keeps the last-used file.
    m_pSplash = std::make_unique<CSplashDlg>();
    m_pSplash->show();
    QCoreApplication::processEvents();

    const auto fail = [this] {
        m_pSplash.reset();
        return false;
    };
    if (!OpenSettingsDatabase())
        return fail();
    SetAppIdentity();
    SetPromptCaption(GetAppTitle());
    // What killed writers left where they wrote goes before anyone logs in; an export's stage
    // is finished as the export would have gone on.
    SetLeftoverFinisher(QStringLiteral("_vkExport-"), [](const QString& stage, const QString& folder) {
        if (CVkApp* app = GetVkApp())
            app->FinishKilledExportStage(stage, folder);
    });
    RemoveLeftoversOfWriterFolders();
    // File choosers open in the data folder until the operator has chosen a folder of his own.
    SetPromptFileFolder(GetDataRootFolder());
    // Message boxes and the system's dialogs carry the program's icon, not the window manager's.
    QApplication::setWindowIcon(LoadIconResource(128));
    // Before any window: the file dialogs and message boxes draw from the same icons throughout.
    InstallIconTheme();
    // The application of the moment, not this one: the handler outlives an application made
    // while another existed (tests make them), and must not call into one that has ended.
    CVkDlg::SetHelpHandler([](QWidget*) {
        if (CVkApp* app = GetVkApp())
            app->WinHelp(0, HELP_FINDER);
    });
    InstallLowerFolderHooks();
    RegisterModules();
    if (!CreateMainFrame())
        return fail();
    RegisterFileTypes();

    // Nothing, or one year-file path; options of any kind end the program.
    const QStringList arguments = m_commandLine.value_or(QCoreApplication::arguments().mid(1));
    if (arguments.size() > 1 || (arguments.size() == 1 && arguments.first().startsWith(u'-'))) {
        const QString text = QStringLiteral("程序只接受一个年度数据文件作为参数，不能使用“%1”！").arg(arguments.join(u' '));
        TellOnTerminal(text);
        VkMessageBox(text, MB_ICONERROR);
        return fail();
    }

    m_pMainFrame->showMaximized();
    m_pSplash->hide();
    m_pSplash.reset();

    if (!OpenYearFile(arguments.value(0)))
        return false;
    RestoreModuleTab();
    return true;
}

int CVkApp::ExitInstance()
{
    // Nothing here may keep the program from ending: a file another operator (or another copy
    // of the program) holds is asked about, 取消 ends without the dialogs' places or the log's
    // end entry, and any other error is told.
    const auto closing = [](const std::function<void()>& step) {
        try {
            RunRetryingBusyFile(step);
        } catch (const JetError& error) {
            VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        }
    };
    if (m_settingsDb.IsOpen())
        closing([this] { m_dlgPlacement.Save(m_settingsDb); });
    closing([this] { m_logTask.EndWork(); });
    m_yearFile.Close();
    return CRootApp::ExitInstance();
}

QString CVkApp::GetSettingsDatabasePath() const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty())
        return QString();
    QString name = QFileInfo(GetModuleFileName()).fileName();
    const int dot = int(name.lastIndexOf(u'.'));
    if (dot > 0)
        name.truncate(dot);
    if (name.isEmpty())
        return QString();
    return folder + u'/' + name + QStringLiteral(".PST");
}

void CVkApp::CreateSettingsTables(JetDb& db)
{
    db.Execute(QStringLiteral("CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,\t\t\tCSNA CHAR(200),CSVAL CHAR(200))"),
               dbFailOnError);
    db.Execute(QStringLiteral("CREATE Index SYSCSTAB On SysCsTab(CS)"), dbFailOnError);
}

bool CVkApp::OpenSettingsDatabase()
{
    const QString path = GetSettingsDatabasePath();
    if (path.isEmpty()) {
        VkMessageBox(QStringLiteral("找不到存放个人设置数据库的文件夹！"), MB_ICONERROR);
        return false;
    }
    // Another copy of the program may hold the file a while (its own start or close): the
    // busy message with 重试; 取消 ends the start, as a file that cannot be read does. Such a
    // file is no missing one, to be made anew.
    QString openError;
    try {
        if (!RunRetryingBusyFile([this, &path] { m_settingsDb.Open(path); }))
            return false;
    } catch (const JetError& error) {
        openError = DatabaseErrorText(error);
    }
    try {
        const bool created = !m_settingsDb.IsOpen();
        if (created) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            try {
                m_settingsDb.Create(path, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
            } catch (const JetError& error) {
                VkMessageBox(QStringLiteral("个人设置数据库无法打开，也无法建立！\n") + path + u'\n'
                                 + (openError.isEmpty() ? DatabaseErrorText(error) : openError),
                             MB_ICONERROR);
                return false;
            }
            try {
                CreateSettingsTables(m_settingsDb);
            } catch (const JetError& error) {
                // A file without its table would break every later start: remove it.
                m_settingsDb.Close();
                QFile::remove(path);
                VkMessageBox(QStringLiteral("个人设置数据库建立失败！\n") + path + u'\n' + DatabaseErrorText(error), MB_ICONERROR);
                return false;
            }
        }
        // Held a while by another copy of the program: as above.
        const bool read = RunRetryingBusyFile([&] {
            if (!created && !m_settingsDb.TableExists(QStringLiteral("SysCsTab")))
                // Left without its table by an earlier failed start: the file holds nothing else.
                CreateSettingsTables(m_settingsDb);
            m_dlgPlacement.Load(m_settingsDb);
            m_bLogOn = CSysCsTab(&m_settingsDb).GetValue(0, 0) != QStringLiteral("0");
        });
        if (!read) {
            m_settingsDb.Close();
            return false;
        }
    } catch (const JetError& error) {
        m_settingsDb.Close();
        VkMessageBox(QStringLiteral("个人设置数据库无法读取！\n") + path + u'\n' + DatabaseErrorText(error), MB_ICONERROR);
        return false;
    }
    return true;
}

void CVkApp::SetAppIdentity() {}

void CVkApp::RegisterModules() {}

bool CVkApp::CreateMainFrame()
{
    m_pMainFrame = std::make_unique<CVkMainFrm>(*this);
    if (!m_pMainFrame->Create()) {
        m_pMainFrame.reset();
        return false;
    }
    SetMainWindow(m_pMainFrame.get());
    InstallContextMenuKey(QCoreApplication::instance());
    return true;
}

bool CVkApp::OnCmdMsg(int id, CCmdUI* ui)
{
    if (id == ID_FILE_PRINT_SETUP) {
        if (!ui)
            OnFilePrintSetup(m_pMainFrame.get());
        return true;
    }
    if (id == ID_LOGIN_AGAIN) {
        if (ui)
            ui->Enable(!IsChildFrameActive());
        else if (!IsChildFrameActive())
            OnLoginAgain();
        return true;
    }
    return OnSystemCmdMsg(id, ui);
}

void CVkApp::WinHelp(unsigned, int)
{
    VkMessageBox(GetAppTitle(), MB_OK | MB_ICONINFORMATION,
                 QStringLiteral("关于") + m_strProductName, m_pMainFrame.get());
}

void CVkApp::RegisterFileTypes()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return;
    FileTypeRegistration info;
    info.programPath = GetModuleFileName();
    info.dataFileExt = m_strDataFileExt;
    info.dataFileDesc = m_strDataFileDesc;
    info.internalName = m_strInternalName;
    info.productName = m_strProductName;
    if (!WriteFileTypeRegistration(dataHome, info).isEmpty())
        RefreshDesktopCaches(dataHome);
}

void CVkApp::RefreshDesktopCaches(const QString& dataHome)
{
    // The desktop reads the types from its caches; refresh them when the tools are there.
    const QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (!mimeTool.isEmpty())
        QProcess::startDetached(mimeTool, {dataHome + QStringLiteral("/mime")});
    const QString desktopTool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!desktopTool.isEmpty())
        QProcess::startDetached(desktopTool, {dataHome + QStringLiteral("/applications")});
}

void CVkApp::RestoreModuleTab()
{
    if (!m_pMainFrame)
        return;
    CVkTemplateBox* box = m_pMainFrame->GetTemplateBox();
    // Another copy of the program may hold the settings file a while: 重试 reads it again, 取消
    // starts on the first tab.
    CSysCsTab row;
    bool stored = false;
    RunRetryingBusyFile([&] { stored = CSysCsTab(&m_settingsDb).Read(1201, -2, row) == 1; }, m_pMainFrame.get());
    if (stored) {
        int index = ScanDecimalInt(row.CsVal);
        if (index < 0 || index >= box->GetTabCount())
            index = 0;
        box->SelectModule(0);
        box->SelectModule(index);
    } else {
        box->SelectModule(0);
    }
}

bool CVkApp::HasRight(const QString& code) const
{
    // The supervisor holds every right.
    if (m_yearFile.GetOperatorNo() == QStringLiteral("101"))
        return true;
    return m_yearFile.GetRights().contains(code);
}

bool CVkApp::IsChildFrameActive() const
{
    // The current window, which stays current while a message box or another program is
    // active (the active one does not).
    return m_pMainFrame && m_pMainFrame->GetMdiArea() && m_pMainFrame->GetMdiArea()->currentSubWindow();
}

void CVkApp::AddModuleTemplate(CVkDataType* module, CMultiDocTemplate* docTemplate)
{
    if (module && !m_modules.contains(module))
        m_modules.append(module);
    if (docTemplate)
        m_docTemplates.emplace_back(docTemplate);
}

bool CVkApp::SetPaperSize(int width, int length, int* resolution)
{
    // A printer chosen before that has gone since (unplugged, its queue removed) is forgotten:
    // the system's default printer, or the PDF printer, takes its place.
    if (!m_bPrintToFile && !m_strPrinterName.isEmpty() && FindSystemPrinter(m_strPrinterName).isNull())
        m_strPrinterName.clear();
    if (m_strPrinterName.isEmpty() && !m_bPrintToFile) {
        const QPrinterInfo info = FindSystemPrinter(QString());
        if (!info.isNull()) {
            m_strPrinterName = info.printerName();
            m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        }
    }
    if (m_bPrintToFile || m_strPrinterName.isEmpty()) {
        m_printer = MakeFilePrinter(width, length);
        m_nMinPrintMarginX = m_nMinPrintMarginY = 0;
        if (resolution)
            resolution[0] = resolution[1] = m_printer->resolution();
        return true;
    }
    m_printer = SelectPaper(m_strPrinterName, width, length, resolution);
    // A printer that cannot be opened is no printer (it used to pass as one with no page at all).
    return m_printer != nullptr;
}

std::unique_ptr<QPrinter> CVkApp::SelectPaper(const QString& device, int width, int length, int* resolution)
{
    if (resolution)
        resolution[0] = resolution[1] = 0;
    QString port;
    CVkFontHelper::GetPrinterPort(device, port);
    const QPrinterInfo info = FindSystemPrinter(device);
    if (info.isNull())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (m_printer && m_printer->printerName() == device)
        printer->setPageLayout(m_printer->pageLayout());

    QList<PaperEntry> papers;
    for (const QPageSize& size : info.supportedPageSizes()) {
        const QSizeF mm = size.size(QPageSize::Millimeter);
        papers.append({size.windowsId(), int(mm.width() * 10 + 0.5), int(mm.height() * 10 + 0.5)});
    }
    if (papers.isEmpty())
        return printer;
    if (info.supportsCustomPageSizes())
        papers.append({DMPAPER_USER, 0, 0});

    int paperWidth = 0;
    int paperLength = 0;
    if (const auto chosen = ChoosePaper(papers, width, length)) {
        const QSizeF mm(chosen->width / 10.0, chosen->length / 10.0);
        QPageSize pageSize(mm, QPageSize::Millimeter);
        if (chosen->id != DMPAPER_USER) {
            // The printer's own paper by its id, unless the size asked differs from it.
            const QPageSize standard(QPageSize::id(chosen->id));
            const QSizeF standardMm = standard.size(QPageSize::Millimeter);
            if (int(standardMm.width() * 10 + 0.5) == chosen->width
                && int(standardMm.height() * 10 + 0.5) == chosen->length)
                pageSize = standard;
        }
        printer->setPageOrientation(QPageLayout::Portrait);
        printer->setPageSize(pageSize);
        paperWidth = chosen->width;
        paperLength = chosen->length;
    } else {
        const QSizeF mm = printer->pageLayout().fullRect(QPageLayout::Millimeter).size();
        paperWidth = int(mm.width() * 10 + 0.5);
        paperLength = int(mm.height() * 10 + 0.5);
    }
    if (!printer->isValid())
        return nullptr;
    if (resolution)
        resolution[0] = resolution[1] = printer->resolution();
    QPageLayout printable = printer->pageLayout();
    printable.setMargins(printable.minimumMargins());
    const QSizeF area = printable.paintRect(QPageLayout::Millimeter).size();
    m_nMinPrintMarginX = (paperWidth - 10 * int(area.width())) / 2;
    m_nMinPrintMarginY = (paperLength - 10 * int(area.height())) / 2;
    return printer;
}

// ---------------------------------------------------------------- global accessors

CVkDataType* GetCurrentDataType()
{
    CVkApp* app = GetVkApp();
    if (!app || !app->GetMainFrame())
        return nullptr;
    const int index = app->GetMainFrame()->GetTemplateBox()->GetSelectedIndex();
    if (index < 0 || index >= app->GetModules().size())
        return nullptr;
    return app->GetModules()[index];
}

CVkDataType* FindDataType(int id)
{
    CVkApp* app = GetVkApp();
    if (!app)
        return nullptr;
    for (CVkDataType* module : app->GetModules())
        if (module->GetId() == id)
            return module;
    return nullptr;
}

bool IsTemplateBoxVisible()
{
    CVkApp* app = GetVkApp();
    return app && app->GetMainFrame() && app->GetMainFrame()->GetTemplateBox()->isVisible();
}

void ShowTemplateBox(bool show)
{
    CVkApp* app = GetVkApp();
    if (app && app->GetMainFrame())
        app->GetMainFrame()->ShowControlBar(app->GetMainFrame()->GetTemplateBox(), show);
}
