#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class JetDb;
class CVkPrintFormat;
class CVkDlgPlacement;
class CCaculateChild;
class CVkYearFile;
class CVkLogDb;
class QWidget;

// The application object as the folders below it see it. The application (src/app,
// CVkApp) implements this class and installs itself while it exists; code of the lower
// folders reaches the year database, the settings database, the operator's rights and the
// hooks that fan out to the module objects only through it and the free functions below.
class CVkAppServices {
public:
    virtual ~CVkAppServices() = default;

    // The open year file's database (always the same object; open only after a login) and
    // the personal settings database.
    virtual JetDb* GetYearDatabasePtr() = 0;
    virtual JetDb* GetSettingsDatabasePtr() = 0;
    virtual QString GetModuleFileName() const = 0;
    // The logged-in operator's right test.
    virtual bool HasRight(const QString& code) const = 0;
    // Whether operation-log entries are written (settings row Cs 0, CsN 0).
    virtual bool IsLogOn() const = 0;
    // The remembered dialog rectangles.
    virtual CVkDlgPlacement& GetDlgPlacement() = 0;

    // Hooks that add the shell's part and then ask every module object in list order.
    virtual void GetSystemFunctions(QStringList& codes, QStringList& names) = 0;
    virtual bool CountReferences(JetDb& db, const QString& key, const QString& value, const int* number) = 0;
    virtual void UpdateReferences(JetDb& db, const QString& key, const QString& oldValue, const QString& newValue,
                                  const int* oldNumber, const int* newNumber) = 0;
    virtual void GetDefaultPrintFormat(int flag, const QString& fieldMode, CVkPrintFormat& format) = 0;
    virtual int GetSystemLogOperations(QList<int>& codes, QStringList& names) = 0;
    virtual bool CanAddSubLevel(const QString& table, const QString& code) = 0;
    virtual bool CanChangeBusinessMonths(int row, const QString& newDate, const QString& oldDate) = 0;
    virtual void OnBusinessMonthsChanged(int row, const QString& newDate, const QString& oldDate) = 0;
    virtual int DispatchFormulaFunction(CCaculateChild* evaluator, const QString& name, const QString& arguments,
                                        QString& result, int& type) = 0;
    virtual void GetSpecialPrintItems(int first, int second, QList<int>& numbers, QStringList& names, int last) = 0;

    // The login's state, for the account-set folder (src/admin): the open year file with its
    // operator, the work task of the operation log and the log database it writes, the
    // data-file extension, and the log operation names of the module with that number
    // (false when there is no such module). Without an application there is none of them.
    virtual CVkYearFile* GetYearFilePtr() { return nullptr; }
    virtual CVkLogDb* GetLogTaskPtr() { return nullptr; }
    virtual JetDb* GetLogDatabasePtr() { return nullptr; }
    virtual QString GetDataFileExtension() const { return QString(); }
    virtual bool GetModuleLogOperations(int module, QList<int>& codes, QStringList& names) { return false; }
    // The module objects' tab labels and numbers in list order (the rights dialog's tabs).
    virtual void GetModuleTabs(QStringList& labels, QList<int>& numbers) {}
    // Switches the operation log on or off for this run (the caller stores the setting).
    virtual void SetLogOn(bool on) {}
    // Year-end carry-forward through the module with that number: the items it offers
    // (numbers below 100 its own, 100 and above shared with other modules; names; tables
    // separated by blanks), and one item carried from the earlier year's database into the
    // new year's, with progress showing what is being carried. False when the item did not
    // go through (or there is no such module); the item's tables are then as they were.
    virtual void GetCarryForwardTables(int module, QList<int>& numbers, QStringList& names, QStringList& tables) {}
    virtual bool CarryForwardTable(int module, int number, const QString& tables, JetDb& source, JetDb& target,
                                   QWidget* progress)
    {
        return false;
    }
    // The items an item of that module needs carried first (their rows are referred to).
    virtual QList<int> GetCarryForwardPrerequisites(int module, int number) { return {}; }
    // How many digits the open account set's own unit code (标识码) must have: the first
    // module with a rule answers; 0 when none has one.
    virtual int GetOwnUnitCodeLength() { return 0; }

    // The system tables of a year file.
    virtual void CreateSystemTables(JetDb& db) = 0;
    virtual void InsertSystemDefaults(JetDb& db, int year) = 0;
    virtual bool CopyNewYearTables(JetDb& previous, JetDb& next) = 0;
};

// While an object of this class exists (the year-end around one item), a module's
// carry-forward tells what it left out of the item it carried (NoteLeftOut: each entry names
// what and why), or that the operator chose to carry nothing of it (NoteDeclined, the item then
// answers false). The year-end never calls such an item done. Scopes nest; the innermost hears.
class CarryForwardReport {
public:
    CarryForwardReport();
    ~CarryForwardReport();
    CarryForwardReport(const CarryForwardReport&) = delete;
    CarryForwardReport& operator=(const CarryForwardReport&) = delete;

    const QStringList& leftOut() const { return m_leftOut; }
    const QString& declined() const { return m_declined; }
    const QStringList& notices() const { return m_notices; }

    static void NoteLeftOut(const QStringList& entries);
    static void NoteDeclined(const QString& why);
    // What the operator must know of an item carried whole: its figures out of balance, lines
    // the rule leaves behind.
    static void NoteNotice(const QString& text);

private:
    CarryForwardReport* m_outer = nullptr;
    QStringList m_leftOut;
    QString m_declined;
    QStringList m_notices;
};

// Installs the application (null removes it). The application does this itself.
void SetAppServices(CVkAppServices* services);
// The installed application; null when there is none (tests of the lower folders).
CVkAppServices* GetAppServices();

// The open year file of the login, null without an application; the data files' extension
// ("rwd" unless the application names another).
CVkYearFile* GetAppYearFile();
QString GetAppDataFileExtension();

// The global accessors. Without an application the two databases are closed objects that
// stay the same for the whole run, the program path is Qt's, and no right is held except
// the empty code.
JetDb* GetYearDatabase();
JetDb* GetSettingsDatabase();
QString GetAppModuleFileName();
bool HasRight(const QString& code);
// The right code of a module's function: the last four characters of the module number
// plus 100 followed by the function ("0112" for module 1, "12"), then HasRight of it.
bool HasFunctionRight(int module, const QString& function);
QString FunctionRightCode(int module, const QString& function);
