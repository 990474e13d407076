#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CCaculateChild;
class CMultiDocTemplate;
class CVkPrintFormat;
class CVkVarTab;
class JetDb;
class QMenu;
class QWidget;

// A kind of data the standard interface carries, counted in one year file, as the import's
// question and the export's last word name it ("凭证302张").
struct StandardCount {
    QString what;  // "凭证"
    QString unit;  // "张"
    long long count = 0;
    // An import that brings fewer of these than the year holds is one to think twice about:
    // the question says so, and zwtool refuses it unless told to replace.
    bool guarded = false;
};

// A table whose rows the import's question names when the rebuilt year holds fewer of them
// than the year it replaces ("固定资产卡片2张"); a table without one is named by itself.
struct StandardRecordKind {
    QString table;  // "AST"
    QString what;   // "固定资产卡片"
    QString unit;   // "张"
};

// What a module's import read into the year being rebuilt, for the import's question, which
// is asked only once every module has read its files.
struct StandardImportReport {
    // What comes in, one sentence each ("凭证.txt：读入…行，将导入凭证300张、分录922行。").
    QStringList read;
    // What the import changes of the data as it comes, as GetStandardImportNotes.
    QStringList notes;
};

// The base of the module objects (1 the double-entry ledger, 2 the single-entry books,
// 3 the reports). The application creates one object per module at start-up, keeps them in
// registration order and, wherever the shell needs the modules to take part, calls the
// matching virtual operation of each in turn. Every operation has a default that lets a
// module ignore what does not concern it.
class CVkDataType {
public:
    CVkDataType() = default;
    virtual ~CVkDataType() = default;
    CVkDataType(const CVkDataType&) = delete;
    CVkDataType& operator=(const CVkDataType&) = delete;

    // Called once, right after the application created the module: RegisterTemplates.
    virtual void Initialize();
    // A module's version registers its document templates, the first through AddTemplate
    // (which puts the module into the application's module list), and ends by calling
    // this base version, which reads the tab label the operator gave the module.
    virtual void RegisterTemplates();
    // Creates the module's pane in the template box; false makes the main frame fail.
    virtual bool CreatePane(QWidget* parent);
    virtual void RefreshPane();
    virtual void LoadPaneSettings();
    virtual void SavePaneSettings();
    // The module's tables: created in a new year file, missing ones and fields added to an
    // older one after every login.
    virtual void CreateTables(JetDb& db);
    // The module's default rows of a new year file.
    virtual void InitNewYearFile(JetDb& db, int year);
    // The module's function numbers (two digits) and names; the shell makes right codes of them.
    virtual void GetFunctionList(QStringList& codes, QStringList& names);
    // Complete right codes of the shared group "00" that the module adds.
    virtual void GetExtraRights(QStringList& codes, QStringList& names);
    // (table, column) pairs that refer to a key: a master table ("OPR", "Subt") or an event
    // of the voucher store ("CERDIR_DELETE", "CERDIR_UPDATE_CER", ...).
    virtual void GetDependentTables(const QString& key, QStringList& tables, QStringList& columns);
    virtual void GetDefaultPrintFormat(int flag, const QString& fieldMode, CVkPrintFormat& format);
    virtual void CopyNewYearTables(JetDb& previous, JetDb& next);
    // Year-end carry-forward: the items offered (number, name, text), and carrying one of
    // them from this year's database into the next year's: false when the item did not go
    // through (each item is one transaction on the next year).
    virtual void GetCarryForwardTables(QList<int>& numbers, QStringList& names, QStringList& texts);
    virtual bool CarryForwardTable(int number, const QString& text, JetDb& thisYear, JetDb& nextYear,
                                   QWidget* progress);
    // The items (numbers as above) whose rows an item refers to in the next year: it is not
    // carried without them.
    virtual QList<int> GetCarryForwardPrerequisites(int number);
    // How many digits the account set's own unit code (标识码) must have when this module
    // reports the set's data to another unit; 0 when the module sets no rule.
    virtual int GetOwnUnitCodeLength();
    virtual bool CanChangeBusinessMonths(int row, const QString& newDate, const QString& oldDate);
    virtual void OnBusinessMonthsChanged(int row, const QString& newDate, const QString& oldDate);
    // A formula function the evaluator does not know: 0 not this module's, 1 evaluated (result
    // and type 4 number or 5 text set), another value (-1) this module's but failed.
    virtual int EvaluateFunction(CCaculateChild* evaluator, const QString& name, const QString& arguments,
                                 QString& result, int& type);
    virtual void GetSpecialPrintItems(int first, int second, QList<int>& numbers, QStringList& names, int last);
    // The standard interface: the module's sections of the description file "Format.int";
    // writing the module's data files into the chosen folder; reading them back from that
    // folder into the year database being rebuilt (not the open one, which the application
    // replaces only when every module succeeded). False, after the module's own message,
    // stops the import and leaves the open year file as it was; what was read goes into the
    // report, never into a message of its own. The export returns "" when every file was
    // written whole, else what failed, naming the file (StandardWriteFailure).
    virtual QString GetStandardSections();
    virtual QString ExportStandardData(const QString& folder);
    virtual bool ImportStandardData(JetDb& db, const QString& folder, const QString& description,
                                    StandardImportReport& report);
    // What the year database holds of the module's interface data, appended in order.
    virtual void GetStandardCounts(JetDb& db, QList<StandardCount>& counts);
    // What the rows of the module's tables are, for the import's question to name what it
    // removes; none by default.
    virtual void GetStandardRecordKinds(QList<StandardRecordKind>& kinds);
    // What an import of that description would change of the data as it comes (a date it
    // has to make up, say), one sentence each, for the import's question; none by default.
    virtual QStringList GetStandardImportNotes(const QString& description);
    // What the import changes of the module's records the year holds, which the rebuilt year
    // keeps in another form (a subject's settings cleared, a report's passwords emptied, a
    // unit's sub-table made a month's), one sentence each for the question; none by default.
    virtual void GetStandardImportChanges(JetDb& present, JetDb& rebuilt, QStringList& changes);
    // What of the module's data its files never carry beyond the tables its record kinds name
    // ("科目的多栏账设置"), for the question to say into any year; none by default.
    virtual void GetStandardNotCarried(QStringList& what);
    virtual void GetTemplateVariables(CVkVarTab& table);
    // A newly made popup for the "设置(&S)" place of the main menu (the caller owns it), or null.
    virtual QMenu* GetSetupMenu();
    virtual bool ViewLog();
    virtual void NewFromSelected();
    virtual void OpenSelected();
    // Whether the pane's selection can be made new (open false) or opened: File New and Open
    // are greyed where they could do nothing.
    virtual bool CanActOnSelected(bool open);
    // Log operations: codes below 100 added to the system's, and the module's own numbers.
    virtual void AddSystemLogOperations(QList<int>& codes, QStringList& names);
    virtual void GetLogOperations(QList<int>& codes, QStringList& names);

    // Registers a document template with the application; the first call puts this module
    // at the end of the module list. The application owns the template.
    void AddTemplate(CMultiDocTemplate* docTemplate);
    // Stores the tab label under the current user ("tablabel_<id>").
    void SaveTabLabel();
    QWidget* GetPane() const { return m_pPane; }

    int GetId() const { return m_nId; }
    int GetResourceId() const { return m_nResourceId; }
    QString GetLabel() const { return m_strLabel; }
    void SetLabel(const QString& label) { m_strLabel = label; }

protected:
    QWidget* m_pPane = nullptr;
    int m_nId = -1;
    int m_nResourceId = 0;
    QString m_strLabel;
};
