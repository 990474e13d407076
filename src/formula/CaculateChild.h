#pragma once

#include "formula/BbRefReport.h"
#include "formula/Caculate.h"
#include "formula/VkVarTab.h"

#include <QHash>
#include <QSet>
#include <QSharedData>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class JetDb;

// What one calculation fetches through the module functions. A run first evaluates its
// formulas with m_bCollecting on, when a module function only notes what it would read and
// answers 0; then the modules answer what they noted from one read each, and anything else
// with its own query. Each module keeps its part under its own key. Shared by an evaluator
// and its children.
class CFetchBatchPart {
public:
    virtual ~CFetchBatchPart() = default;
};
struct CFetchBatch {
    bool m_bCollecting = false;
    std::map<QString, std::unique_ptr<CFetchBatchPart>> m_parts;
};

// The report entries of an evaluator: the report named by #d (or the one being computed), five
// reports formulas referred to, and the one most recently referred to.
struct CBbRefReportSet : QSharedData {
    CBbRefReport defaultReport;
    CBbRefReport refReports[5];
    CBbRefReport curReport;
    // Cells of the default report (by index) that hold no value a formula may build on: their
    // formula failed in the run that computes it, or would compute a value the cell does not
    // hold, or (unsettled) which of the two the run has still to find out.
    enum CellMark : unsigned char { Failed, Uncomputed, Unsettled };
    QHash<int, CellMark> cellMarks;
};

// The evaluator that knows where it stands: "#" variables from its variable table, the data
// functions day, zw, co and sql, and every other function name offered to the module objects
// through the application's dispatch hook (answer 1 evaluated, 0 not the module's, -1 the
// module's but failed; when no module answers, -7).
//
// Owners: construct, assign or load m_varTab, optionally switch comment mode on, optionally
// choose the query database (OpenDataFile), set m_nCurCol / m_nCurRow before each cell, then
// Evaluate as often as needed. Every data file a formula names is opened read-only on a
// connection that runs queries only and cannot see the operators' passwords and rights.
// Database errors of the queries are not caught: they leave Evaluate as JetError.
class CCaculateChild : public CCaculate {
public:
    CCaculateChild();
    ~CCaculateChild() override;

    std::unique_ptr<CCaculate> CreateInstance() const override;
    bool GetError(int* code, QString& text, int* position) override;
    bool EvaluateVariable(const QString& name, QString& result, int& type) override;
    bool EvaluateFunction(const QString& name, const QString& arguments, QString& result, int& type) override;
    void CopyContextTo(CCaculate* child) override;
    // Opens the default report named by #d unless one is open: no #d (-6) leaves none; any
    // other failure, or a report that does not open, is -211.
    bool Prepare() override;

    // Makes the named report m_curReport: the current or default entry when the name is
    // theirs, else a cached entry of that name, else the report loaded (the name completed
    // against the default report's); -202 when it does not load.
    bool OpenReferencedReport(QString name);
    // A value computed during a run: the cell of the default report, and of every entry that
    // holds a copy of it, takes the text, so later formulas read it.
    void SetDefaultReportCell(int index, const QString& text);
    // Marks a cell of the default report as failed (or computed again).
    void SetDefaultReportCellFailed(int index, bool failed);
    // Marks a cell of the default report (or, mark empty, takes its mark away).
    void SetDefaultReportCellMark(int index, std::optional<CBbRefReportSet::CellMark> mark);
    std::optional<CBbRefReportSet::CellMark> DefaultReportCellMark(int index) const
    {
        const auto at = Reports().cellMarks.constFind(index);
        return at == Reports().cellMarks.cend() ? std::nullopt : std::optional(*at);
    }
    // A formula reads the cell (column, row) of the named report: false, with the message
    // naming it, when it is a marked cell of the default report: "引用了计算失败的单元格E2",
    // "引用了未计算的单元格E2", or for an unsettled one kUnsettledCellText, on which the run
    // finds out what the cell is and evaluates the formula again.
    bool CheckCellComputed(const QString& report, int column, int row);
    static inline const QString kFailedCellText = QStringLiteral("引用了计算失败的单元格");
    static inline const QString kUncomputedCellText = QStringLiteral("引用了未计算的单元格");
    static inline const QString kUnsettledCellText = QStringLiteral("引用了尚未查明的单元格");
    // The message names a cell no figure may be built on (failed or not computed).
    static bool IsMarkedCellText(const QString& text)
    {
        return text.startsWith(kFailedCellText) || text.startsWith(kUncomputedCellText);
    }

    // Makes the named data file the query database: the application's open year file, the
    // file named by #z, or any other file. False, without an error code of its own, when it
    // cannot be opened (or no database would be left to query).
    bool OpenDataFile(QString name);

    // --- builders for the module objects' formula functions ---
    // OpenDataFile, failing with -206.
    bool UseDataFile(const QString& name);
    // "m" or "m1:m2" (blanks around allowed, WithoutListBlanks) into months[0] <= months[1]; else -207, or
    // code 0 naming a month outside 1 to 12, *faultAt (when given) its place in the text less blanks.
    bool ParseMonthRange(const QString& text, int* months, qsizetype* faultAt = nullptr);
    // The month argument in `text` becomes a condition on the two-digit month column: mode 0
    // the months or ranges listed, 1 before the month (with its opening lines when a second
    // column is given), 2 up to the month. Errors -207, -208 (a range where none is allowed),
    // -209 (a list where none is allowed), or those of the evaluated items.
    // `ranges`, when given, receives each item's first and last month text as compared.
    bool BuildMonthCondition(QString& text, int mode, const QString& monthColumn, const QString& secondColumn,
                             QList<std::pair<QString, QString>>* ranges = nullptr);
    // Blanks between the items of a list and around a range's colon are ignored, as between
    // any tokens of a formula ("1122 ;1002", "1 :3"): taken out, outside quotes, the ends
    // trimmed. A blank between two parts of one item stays, for the reading to refuse.
    static QString WithoutListBlanks(const QString& text);
    // A list of codes that is not all `literal`: an item that is a literal code followed by a
    // blank and more ("1001 x") is read alone, so that the token left over is told where it
    // stands (-8); false then.
    bool RefuseStrayTokens(const QString& list, const QString& literal);
    // The code argument in `text` becomes "(K='c' Or K Like 'c-*')" per code ("Rtrim(K) Like
    // 'c'" for a code with wildcards); an empty separator gives "K Like 'c*'". `written`, when
    // given, receives the codes as written into the condition.
    bool BuildCodeCondition(QString& text, const QString& codeColumn, const QString& separator,
                            QStringList* written = nullptr);
    // The amount code letters normalised ("F" gives "fj"): -1 invalid (text unchanged), 1 when
    // the given text had no capital letters, else 0.
    int NormalizeAmountCode(QString& code);

    // --- context read by the module objects' functions ---
    // The default data context an owner may set (the entry-template run does): its date
    // (year 0: today), the subject being computed and the running debit and credit totals.
    struct DataContext {
        int year = 0;
        int month = 0;
        int day = 0;
        QString subject;
        double debit = 0.0;
        double credit = 0.0;
    };
    DataContext m_context;
    JetDb* m_pQueryDb = nullptr;  // where co, sql and the module functions query; not owned
    CVkVarTab m_varTab;           // the variables a formula may name
    int m_nCurCol = 0;            // the cell being computed, 0-based
    int m_nCurRow = 0;
    int m_nGroupCol = 0;             // the cell sum and count are examining, 0-based
    int m_nGroupRow = 0;
    std::shared_ptr<CFetchBatch> m_pFetchBatch;  // the calculation's batch, when it keeps one

    // The report entries. A child evaluator shares its parent's until either changes one, so
    // that making a child for every argument copies none; read through these, change only
    // through EditDefaultReport.
    const CBbRefReport& DefaultReport() const { return Reports().defaultReport; }
    const CBbRefReport& CurrentReport() const { return Reports().curReport; }
    const CBbRefReport& CachedReport(int index) const { return Reports().refReports[index]; }
    CBbRefReport& EditDefaultReport() { return EditReports().defaultReport; }

private:
    bool DayFunction(const QString& arguments, QString& result, int& type);
    bool CoFunction(const QString& arguments, QString& result, int& type);
    bool ReportFunction(const QString& name, const QString& arguments, QString& result, int& type);
    bool SqlFunction(const QString& arguments, QString& result, int& type);
    void OpenRestricted(std::unique_ptr<JetDb>& db, const QString& path);
    const CBbRefReportSet& Reports() const;
    CBbRefReportSet& EditReports();

    QSharedDataPointer<CBbRefReportSet> m_reports;  // none until an entry is set

    std::unique_ptr<JetDb> m_dbDefaultFile;  // the file #z names, when it is not the year file
    std::unique_ptr<JetDb> m_dbOtherFile;    // any other file a formula names
    std::unique_ptr<JetDb> m_dbYearQueries;  // the year file again, for the statements of sql()
    // The variables being resolved above this evaluator, so that a variable whose formula
    // comes back to itself fails instead of recursing without end. Each link lives in the
    // frame of the evaluator resolving it, which outlasts every child below it.
    struct VariableLink {
        const QString& name;
        const VariableLink* up;
    };
    const VariableLink* m_pVariableChain = nullptr;
};

// The amount code normalised in place: "fj", "fd", "nj", "nd", or three letters (y/t, j/d, c/m).
bool ParseAmountCode(QString& code);
