#pragma once

#include "app/VkDataType.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class QObject;

// The report editor's way in. The editor lives in a folder above this one and registers
// itself at start-up; until then reports cannot be opened.
class CVkbbReportOpener {
public:
    virtual ~CVkbbReportOpener() = default;
    // Opens (or, without a path for form 0 or with number -1 for form 1, starts) a report:
    // form 0 a report file, 1 the report tables of the open year file. The document, or
    // null after the editor's own message.
    virtual QObject* OpenReport(const QString& path, int form, std::int32_t nNo, const QString& sSubNo,
                                bool readOnly) = 0;
    // Gives a sub-table just started from the catalogue its name and reporting number, which
    // it is stored with when the operator saves it.
    virtual void SetNewSubTableEntry(QObject* document, const QString& name, const QString& reportingNumber)
    {
        (void)document, (void)name, (void)reportingNumber;
    }
};

// Installs the loader through which formulas read reports (the report model's loads). The
// module object installs it when it is made.
void InstallReportLoader();

// The reports' module object (module 3, tab "报表"): the report tables of every year file,
// the module's rights, carry-forward items and log operations, and opening reports.
class CBbDataType : public CVkDataType {
public:
    CBbDataType();

    void RegisterTemplates() override;
    // Creates the report tables that are missing; a file whose report tables predate the
    // catalogue is upgraded first (with a message), in one transaction.
    void CreateTables(JetDb& db) override;
    // The default file-group formats, carrying the new file's year.
    void InitNewYearFile(JetDb& db, int year) override;
    // A year made from an earlier one gets the same default file groups, with its own year
    // (SYSTAB's, written before); the year-end carries the earlier year's own.
    void CopyNewYearTables(JetDb& previous, JetDb& next) override;
    void GetFunctionList(QStringList& codes, QStringList& names) override;
    // Items 0 "报表表样" (every report whole: its format, cells and sub-tables with their
    // contents) and 1 "报表文件组" (a value labelled with the earlier year takes the new one).
    void GetCarryForwardTables(QList<int>& numbers, QStringList& names, QStringList& texts) override;
    bool CarryForwardTable(int number, const QString& text, JetDb& thisYear, JetDb& nextYear,
                           QWidget* progress) override;
    void GetLogOperations(QList<int>& codes, QStringList& names) override;

    // The report functions dir, dirt, dirn, bbna, col, row, horz, vert, char, sum, count,
    // get, page and totalpage (BbFunctions.cpp); 0 for any other name.
    int EvaluateFunction(CCaculateChild* evaluator, const QString& name, const QString& arguments, QString& result,
                         int& type) override;
    // The 25 default report variables (AddDefaultVariables).
    void GetTemplateVariables(CVkVarTab& table) override;
    static void AddDefaultVariables(CVkVarTab& table);
    // sum (isSum) or count over one range of one report ("" the default report).
    static bool SumRange(CCaculateChild* evaluator, QString report, const int* from, const int* to,
                         const QString& condition, bool isSum, double& total);

    // The standard interface (BbInterface.cpp), on the open year file: the section "[报表]"
    // listing the reports; one file "报表N.txt" per report with the cells of its first-level
    // sub-tables; the import of those files into the year file being rebuilt.
    QString GetStandardSections() override;
    QString ExportStandardData(const QString& folder) override;
    bool ImportStandardData(JetDb& db, const QString& folder, const QString& description,
                            StandardImportReport& report) override;
    // The reports.
    void GetStandardCounts(JetDb& db, QList<StandardCount>& counts) override;
    void GetStandardRecordKinds(QList<StandardRecordKind>& kinds) override;
    // Reports kept by name: another number, passwords cleared, sub-tables that arrive as
    // month sub-tables or not at all.
    void GetStandardImportChanges(JetDb& present, JetDb& rebuilt, QStringList& changes) override;
    void GetStandardNotCarried(QStringList& what) override;
    // The same on a given year file and year. The export stops at the first report whose file
    // could not be written whole (a month sub-table that does not load included) and answers
    // why, naming it; "" when every file was written. A report wider or longer than the
    // interface carries (kInterfaceRows, kInterfaceColumns) stops the export naming it. The
    // import answers false after a message when a data file cannot be read; each line of a
    // file it does not take whole (a cell of another year, month, row or column, a line of
    // other fields, a value cut) is named in `dropped`, a sentence per file. The files carry
    // no variables: each report imported gets the default ones, as a new report does.
    static constexpr int kInterfaceRows = 999;
    static constexpr int kInterfaceColumns = 999;
    static QString GetInterfaceDescription(JetDb& db);
    static QString ExportInterfaceData(JetDb& db, int year, const QString& folder);
    static bool ImportInterfaceData(JetDb& db, int year, const QString& folder, const QString& description,
                                    QWidget* parent = nullptr, QStringList* dropped = nullptr);

    // Statements 1 to 16: the report tables and their indexes.
    static void GetReportTableDdl(QStringList& statements);

    // Hands the report to the registered editor; without one "没有安装报表处理模块！" and null.
    QObject* OpenReport(const QString& path, int form, std::int32_t nNo, const QString& sSubNo, bool readOnly,
                        QWidget* parent = nullptr);
    static void SetReportOpener(CVkbbReportOpener* opener);
    // The editor's document template, made by the editor for the module's resource id; without
    // a maker the module registers a plain template.
    using TemplateMaker = CMultiDocTemplate* (*)(int resourceId);
    static void SetReportTemplateMaker(TemplateMaker maker);
    static CVkbbReportOpener* GetReportOpener();
    // Asks for report and sub-table files ("打开报表文件", several at once, with the box
    // "以只读方式打开") and opens each chosen one, in the dialog's order.
    void OpenReportFileDialog(QWidget* parent = nullptr);

    // The pane: the catalogue tree (BbTree.cpp).
    bool CreatePane(QWidget* parent) override;
    void RefreshPane() override;
    void NewFromSelected() override;
    void OpenSelected() override;
    bool CanActOnSelected(bool open) override;
    // The report file groups (BbFileGroup.cpp, BbFileGroupOpen.cpp): dialog 841 opens every
    // path of the chosen group and values in order; 842 edits the groups, 844 their formats.
    void OpenByGroup(QWidget* parent = nullptr);
    void EditGroups(QWidget* parent = nullptr);
    void EditGroupFormats(QWidget* parent = nullptr);

    // The report editor's last copied range with its in-cell codes (TAB between cells, LF
    // after each row); a paste whose text is this without codes pastes it instead.
    QString sFormattedCopy;
};
