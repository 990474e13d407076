#pragma once

#include "admin/VkLogDb.h"
#include "admin/VkYearFile.h"
#include "app/CmdTarget.h"
#include "data/AppServices.h"
#include "data/VkDlgPlacement.h"
#include "platform/db/JetDb.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class CMultiDocTemplate;
class CSplashDlg;
class CVkDataType;
struct StandardCount;
struct StandardRecordKind;
class CVkMainFrm;
class QPrinter;
class QPrinterInfo;

// The framework level of the application object: the printer settings the print setup
// command and the print jobs share. There is one application object; it is reachable
// through GetVkApp() while it exists.
class CRootApp {
public:
    CRootApp();
    virtual ~CRootApp();
    CRootApp(const CRootApp&) = delete;
    CRootApp& operator=(const CRootApp&) = delete;

    virtual bool InitInstance() { return true; }
    // The program's exit code.
    virtual int ExitInstance() { return 0; }

    // Portrait or landscape for the printer settings the application holds; nothing when it
    // holds none yet.
    void SetPrintOrientation(bool landscape);
    // Command 57606 "打印设置(&R)...": the print setup dialog on the application's printer.
    void OnFilePrintSetup(QWidget* parent = nullptr);
    // The application's printer settings; null until a printer was chosen or selected.
    QPrinter* GetPrinter() const { return m_printer.get(); }
    QString GetPrinterName() const { return m_strPrinterName; }

    // Keeps the printer a print dialog was accepted on until the program ends: a printer of
    // the system by its name, or printing to a PDF file (with the file named there).
    void RememberPrinterChoice(const QPrinter& printer);
    // No printer chosen and none in the system: every document goes to a PDF file of its own.
    bool PrintsToFileOnly() const;

protected:
    // The system's printer of a name, its default printer for an empty name; null when it has
    // none. Tests pin the printers they expect here.
    virtual QPrinterInfo FindSystemPrinter(const QString& name) const;
    // A PDF printer (Qt's own) of a paper size in 0.1 mm, upright, without unprintable margins.
    std::unique_ptr<QPrinter> MakeFilePrinter(int width, int length) const;

    std::unique_ptr<QPrinter> m_printer;
    QString m_strPrinterName;
    bool m_bPrintToFile = false;
    QString m_strPrintFile;
};

// One paper a printer offers: its identifier (the Windows paper number, 256 for a size the
// driver accepts freely) and size in 0.1 mm.
struct PaperEntry {
    int id = 0;
    int width = 0;
    int length = 0;
};
enum { DMPAPER_USER = 256 };

// The paper chosen for a wanted size from a printer's list, in list order: the first paper
// within 1 (0.1 mm) of both sides, or a free size, taken with the wanted size; else the
// first at least as large both ways; else the first at least as wide or as long, each with
// its own size. None when nothing fits.
std::optional<PaperEntry> ChoosePaper(const QList<PaperEntry>& papers, int width, int length);

// The application object of the program: start-up and shutdown, the state the whole system
// shares (module objects, year file, personal settings database, dialog placements, log
// switch) and the hooks through which the shell fans out to the module objects.
class CVkApp : public CRootApp, public CVkAppServices, public CVkCmdTarget {
public:
    CVkApp();
    ~CVkApp() override;

    bool InitInstance() override;
    int ExitInstance() override;

    // --- virtual operations, in their order ---
    // Chooses, opens and logs in to a year file (VkAppLogin.cpp): the file named (start-up
    // with a command-line file), else the last-used one, is offered in one of the two login
    // dialogs; the chosen file is opened, the work task begun, the calendar and the data
    // version stamp brought up to date and every module attached. Logging in again keeps the
    // current file until the chosen one has opened. True when a year file is open and the
    // operator logged in.
    virtual bool OpenYearFile(const QString& path);
    void CreateSystemTables(JetDb& db) override;
    void InsertSystemDefaults(JetDb& db, int year) override;
    void GetSystemFunctions(QStringList& codes, QStringList& names) override;
    bool CountReferences(JetDb& db, const QString& key, const QString& value, const int* number) override;
    void UpdateReferences(JetDb& db, const QString& key, const QString& oldValue, const QString& newValue,
                          const int* oldNumber, const int* newNumber) override;
    void GetDefaultPrintFormat(int flag, const QString& fieldMode, CVkPrintFormat& format) override;
    bool CopyNewYearTables(JetDb& previous, JetDb& next) override;
    int GetSystemLogOperations(QList<int>& codes, QStringList& names) override;
    bool CanAddSubLevel(const QString& table, const QString& code) override;
    bool CanChangeBusinessMonths(int row, const QString& newDate, const QString& oldDate) override;
    void OnBusinessMonthsChanged(int row, const QString& newDate, const QString& oldDate) override;
    int DispatchFormulaFunction(CCaculateChild* evaluator, const QString& name, const QString& arguments,
                                QString& result, int& type) override;
    void GetSpecialPrintItems(int first, int second, QList<int>& numbers, QStringList& names, int last) override;
    virtual void SetAppIdentity();
    virtual void RegisterModules();
    virtual bool CreateMainFrame();
    // The standard interface (StandardInterface.cpp): the description file's name
    // ("Format.int") and its text, the application's sections followed by every module's.
    virtual QString GetStandardFileName();
    virtual QString ExportStandardHeader();
    // Commands 43132 and 43131: a folder is chosen, then the description and the modules'
    // data files are written there, or the open year file is rebuilt from them.
    void OnExportStandard();
    void OnImportStandard();
    // The export into that folder: every module's files, then the description; false, with
    // the reason in failure, when a file could not be written whole (no description then).
    bool ExportStandard(const QString& folder, QString* failure = nullptr);
    // Finishes what an export killed in `folder` left in its stage `stage` (the start's sweep of
    // the folders writers wrote to, and the next export there, call it).
    void FinishKilledExportStage(const QString& stage, const QString& folder);
    // The import from that folder: the year file is built anew under a temporary name and
    // takes the open file's place only when every step succeeded; the replaced file stays
    // beside it as "<file>_vkBackup". True when the year file was replaced.
    bool ImportStandard(const QString& folder);
    // What a year database holds of every module's interface data, in module order.
    QList<StandardCount> GetStandardCounts(JetDb& db);
    // What the modules say an import of the description changes of the data as it comes.
    QStringList GetStandardImportNotes(const QString& description);
    // What the rebuilt year holds fewer of than the year it replaces, table by table, named
    // by the modules' record kinds ("固定资产卡片2张") or by the table ("数据表“XM”3行"); the
    // kinds the interface counts (StandardCount) are left to those counts.
    QStringList GetStandardImportRemovals(JetDb& present, JetDb& rebuilt);
    // The record kinds of the application and every module (StandardRecordKind).
    void AppendStandardRecordKinds(QList<StandardRecordKind>& kinds);
    // What the import changes of the records both years hold, one sentence each: the unit's
    // information (its name given by the description), the operators by name and their
    // passwords, and what every module names (CVkDataType::GetStandardImportChanges).
    QStringList GetStandardImportChanges(JetDb& present, JetDb& rebuilt);
    // What the folder never carries into any year, as the question says it: every record kind
    // the import leaves as a new year file has it, and what the modules name besides.
    QString GetStandardNotCarried();
    // Asks whether the import may replace the year, the question naming what comes in
    // against what is there, (`notes`, also in the question) what the import changes of the
    // data as it comes and (`removed`) what it removes that its files do not bring back; its
    // default is No. zwtool answers it without a window.
    virtual bool ConfirmStandardImport(const QString& question, const QList<StandardCount>& incoming,
                                       const QList<StandardCount>& present, const QStringList& notes,
                                       const QStringList& removed);
    // Asks whether a file of the import whose bytes read as UTF-8 and as GB18030 alike may be
    // read as GB18030: the question shows both readings, its default is No. zwtool tells the
    // refusal (both readings too) and answers No.
    virtual bool ConfirmGb18030Reading(const QString& question, const QString& refusal);

    // The application's commands, last in the routing after the document frame and the
    // main frame: 57606 the print setup.
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    // The File, System and Help commands of SystemCommands.cpp, asked by OnCmdMsg.
    bool OnSystemCmdMsg(int id, CCmdUI* ui);
    // Command 43100 "操作环境注册": logs in again (another operator or another year file).
    void OnLoginAgain();
    // The File and System commands of the application (SystemCommands.cpp). The update rule
    // of a command, which its handler checks again, so a key cannot reach what the menu
    // greys; true for commands without a rule. False for a command that is not one of them.
    bool IsSystemCommandEnabled(int id) const;
    // Runs one of those commands; false when it is not one of them or not enabled now.
    bool RunSystemCommand(int id);
    void OnFileNew();
    void OnFileOpen();
    void OnCalculator();
    void OnViewLog();
    void OnCompactDataFile();
    void OnCompactLogFile();
    // Ends the program at once with that exit code (a login that leaves nothing to work in).
    virtual void Terminate(int exitCode);
    // The program's help (there is no help file): the about box, for the help finder and
    // for pop-up help alike.
    virtual void WinHelp(unsigned data, int command);

    // --- accessors ---
    JetDb* GetYearDatabasePtr() override { return &m_yearFile.m_database; }
    JetDb* GetSettingsDatabasePtr() override { return &m_settingsDb; }
    QString GetModuleFileName() const override;
    bool HasRight(const QString& code) const override;
    bool IsLogOn() const override { return m_bLogOn; }
    CVkYearFile* GetYearFilePtr() override { return &m_yearFile; }
    CVkLogDb* GetLogTaskPtr() override { return &m_logTask; }
    JetDb* GetLogDatabasePtr() override { return &m_logDb; }
    QString GetDataFileExtension() const override { return m_strDataFileExt; }
    bool GetModuleLogOperations(int module, QList<int>& codes, QStringList& names) override;
    void GetModuleTabs(QStringList& labels, QList<int>& numbers) override;
    void GetCarryForwardTables(int module, QList<int>& numbers, QStringList& names, QStringList& tables) override;
    bool CarryForwardTable(int module, int number, const QString& tables, JetDb& source, JetDb& target,
                           QWidget* progress) override;
    QList<int> GetCarryForwardPrerequisites(int module, int number) override;
    int GetOwnUnitCodeLength() override;
    void SetLogOn(bool on) override { m_bLogOn = on; }
    CVkDlgPlacement& GetDlgPlacement() override { return m_dlgPlacement; }

    const QList<CVkDataType*>& GetModules() const { return m_modules; }
    CVkYearFile& GetYearFile() { return m_yearFile; }
    CVkMainFrm* GetMainFrame() const { return m_pMainFrame.get(); }
    // True while a document window is open in the main frame.
    bool IsChildFrameActive() const;
    // Puts the module at the end of the module list (once) and registers the template.
    void AddModuleTemplate(CVkDataType* module, CMultiDocTemplate* docTemplate);
    const std::vector<std::unique_ptr<CMultiDocTemplate>>& GetDocTemplates() const { return m_docTemplates; }

    // The personal settings database: where it lives, and opening or creating it (start-up
    // step); false ends start-up.
    QString GetSettingsDatabasePath() const;
    bool OpenSettingsDatabase();
    // Desktop registration of the data-file and log-file types (MIME types, icons and a
    // desktop entry under the user's data folder), rewritten only when it changed.
    void RegisterFileTypes();
    // Selects the module tab stored at shutdown (Cs 1201, CsN -2): tab 0 first, then the
    // stored one when it is a valid other index.
    void RestoreModuleTab();

    // The command line: nothing, or the path of one year file. Taken from the process when
    // not set.
    void SetCommandLine(const QStringList& arguments) { m_commandLine = arguments; }

    // Printer paper: chooses the printer's paper for a size (0.1 mm). Without a printer of the
    // system, or when printing to a file was chosen, the paper of a PDF printer.
    bool SetPaperSize(int width, int length, int* resolution = nullptr);
    std::unique_ptr<QPrinter> SelectPaper(const QString& device, int width, int length, int* resolution);
    int GetMinPrintMarginX() const { return m_nMinPrintMarginX; }
    int GetMinPrintMarginY() const { return m_nMinPrintMarginY; }

    // The registry key of the last-use values and tab labels: "Software\ZiRurad\<internal>\<edition>".
    QString GetRegistryKey() const;
    // The application title: the product name followed by "(<edition>版)".
    QString GetAppTitle() const;

    // Identity (SetAppIdentity).
    int m_nProductNo = 0;
    QString m_strEdition;
    QString m_strDataFileExt;
    QString m_strDataFileDesc;
    QString m_strInternalName;
    QString m_strProductName;
    QString m_strModuleCode;

protected:
    // The steps of a login once its file is open: the calendar and the data version stamp
    // brought up to date and every module's tables made and its pane filled.
    void BringYearFileUpToDate();
    // The one table of a new personal settings database.
    virtual void CreateSettingsTables(JetDb& db);
    // Lets the desktop reread the registration written below its data folder.
    virtual void RefreshDesktopCaches(const QString& dataHome);
    // Creates a module object, keeps it for the application's lifetime and initialises it
    // (which registers it in the module list).
    template <class T>
    T* CreateModule()
    {
        auto module = std::make_unique<T>();
        T* raw = module.get();
        m_ownedModules.push_back(std::move(module));
        raw->Initialize();
        return raw;
    }

    std::vector<std::unique_ptr<CVkDataType>> m_ownedModules;
    QList<CVkDataType*> m_modules;
    std::vector<std::unique_ptr<CMultiDocTemplate>> m_docTemplates;
    CVkYearFile m_yearFile;
    CVkDlgPlacement m_dlgPlacement;
    int m_nMinPrintMarginX = 0;
    int m_nMinPrintMarginY = 0;
    JetDb m_settingsDb;
    bool m_bLogOn = true;
    JetDb m_logDb;
    // This run's work task in the operation log.
    CVkLogDb m_logTask;
    std::unique_ptr<CVkMainFrm> m_pMainFrame;
    std::unique_ptr<CSplashDlg> m_pSplash;
    std::optional<QStringList> m_commandLine;
    CVkApp* m_pPreviousApp = nullptr;
};

// The application object; null when there is none.
CVkApp* GetVkApp();

// The module of the selected template-box tab; null when there is no main window, no
// selection, or a selection beyond the modules.
CVkDataType* GetCurrentDataType();
// The first module with that id; null when none.
CVkDataType* FindDataType(int id);
bool IsTemplateBoxVisible();
void ShowTemplateBox(bool show);
