/*
 * Evaluates the report-side part of a formula: variables, the functions about reports, month ends
 * and company data, and a restricted SQL query. Arguments and nested formulas run in child
 * evaluators, which receive cell position, variables and reports through CopyContextTo, while each
 * evaluator picks its own query connection. Reports are looked up in a shared set holding a
 * default report, a current one and a small cache, and a lookup leaves its report as the current
 * one. Data functions must select a file with UseDataFile before they query through m_pQueryDb.
 * Failures travel as negative codes, which GetError turns into text.
 */
#include "formula/CaculateChild.h"

#include "data/AppServices.h"
#include "data/CodeText.h"
#include "data/DateText.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/VkFontHelper.h"
#include "data/VkDbset.h"
#include "formula/FormulaHost.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <QDir>
#include <QFileInfo>

namespace {

// What a formula's query may never read: the operators with their passwords, the rights, and
// the reports' modify and read-only passwords.
const QStringList& HiddenTables()
{
    // An entry without a dot hides a whole table, one with a dot hides a single column, so the
    // rest of BBINFO stays readable. OpenRestricted applies this list to each connection it opens.
    static const QStringList tables = {QStringLiteral("OPR"), QStringLiteral("PWR"),
                                       QStringLiteral("BBINFO.SWRITEPSD"), QStringLiteral("BBINFO.SREADPSD")};
    return tables;
}

// Data file names from formulas may be written with "\"; files are named by their full path.
QString NormalPath(QString path)
{
    if (path.isEmpty())
        return path;
    // Relative names resolve against the current directory and ".." parts are folded, so two
    // spellings of one file compare equal as strings: "D:\data\..\a.mdb" becomes "D:/a.mdb".
    path.replace(u'\\', u'/');
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Two empty names do not count as the same file, so a connection without a name is not reused for
// a formula that yields no file name.
bool SamePath(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && NormalPath(a) == NormalPath(b);
}

} // namespace

CCaculateChild::CCaculateChild() = default;
CCaculateChild::~CCaculateChild() = default;

// The new evaluator has no context yet; position, variables and reports reach it through
// CopyContextTo.
std::unique_ptr<CCaculate> CCaculateChild::CreateInstance() const
{
    return std::make_unique<CCaculateChild>();
}

// Replaces the base text only for codes -200 to -212. The index is -200 minus the code, so -206
// picks entry 6, "打开数据库失败！". Entries must therefore stay in code order, and a new one needs the
// lower bound of the range test moved with it. The returned flag stays the one the base computed.
bool CCaculateChild::GetError(int* code, QString& text, int* position)
{
    static const char* const texts[] = {
        "报表区域参数出错！",             // -200
        "未设置默认报表！",               // -201
        "无此报表！",                     // -202
        "文件名参数不能多于两个文件！",   // -203
        "取月末日函数据的年参数出错！",   // -204
        "取月末日函数据的月参数出错！",   // -205
        "打开数据库失败！",               // -206
        "月参数出错！",                   // -207
        "不能使用块参数！",               // -208
        "不能使用并列参数！",             // -209
        "同类分录出错！",                 // -210
        "默认表名出错！",                 // -211
        "默认账务文件名出错！",           // -212
    };
    const bool negative = CCaculate::GetError(code, text, position);
    if (m_nError <= -200 && m_nError >= -212)
        text = QString::fromUtf8(texts[-200 - m_nError]);
    return negative;
}

void CCaculateChild::CopyContextTo(CCaculate* child)
{
    CCaculate::CopyContextTo(child);
    // A child of another class keeps just the base context. The query connection is not handed
    // over, so a child that needs data selects its file itself.
    auto* target = dynamic_cast<CCaculateChild*>(child);
    if (!target)
        return;
    target->m_nCurCol = m_nCurCol;
    target->m_nCurRow = m_nCurRow;
    target->m_nGroupCol = m_nGroupCol;
    target->m_nGroupRow = m_nGroupRow;
    target->m_context = m_context;
    target->m_varTab = m_varTab;
    target->m_pVariableChain = m_pVariableChain;
    target->m_pFetchBatch = m_pFetchBatch;
    target->m_reports = m_reports;
}

// Reading before anything was stored yields one static empty set and allocates nothing. A
// reference taken here may be to that empty set, so fetch it again after EditReports has created
// the real one.
const CBbRefReportSet& CCaculateChild::Reports() const
{
    static const CBbRefReportSet none;
    return m_reports ? *m_reports.constData() : none;
}

CBbRefReportSet& CCaculateChild::EditReports()
{
    if (!m_reports)
        m_reports = new CBbRefReportSet;
    return *m_reports.data();
}

// Makes sure a default report is open before a calculation, taking its name from the formula "#d"
// unless one is open already.
bool CCaculateChild::Prepare()
{
    CCaculate::Prepare();
    if (DefaultReport().m_bOpen)
        return true;
    const std::unique_ptr<CCaculate> child = CreateChild();
    QString name;
    int type = TypeNumber;
    if (!child->Evaluate(name, type, QStringLiteral("#d"))) {
        CopyErrorFrom(child.get());
        // Code -6 is accepted as having no default report: the copied error is cleared and
        // preparation succeeds with the report still closed. Other errors end as -211.
        if (child->m_nError == -6) {
            m_nError = 0;
            return true;
        }
        return Fail(-211);
    }
    if (!EditDefaultReport().Open(name))
        return Fail(-211);
    return true;
}

// Makes the named report the current one, trying in turn the current report, the default one, the
// five cached ones and finally the disk.
bool CCaculateChild::OpenReferencedReport(QString name)
{
    CBbRefReportSet& reports = EditReports();
    CBbRefReport& primary = reports.defaultReport;
    CBbRefReport& current = reports.curReport;
    CBbRefReport* const cache = reports.refReports;
    if (name == current.m_strReportName) {
        if (name == primary.m_strReportName)
            current.Set(primary.m_strReportName, primary.m_nRows, primary.m_nCols, primary.m_cells);
    } else if (name == primary.m_strReportName) {
        current.Set(name, primary.m_nRows, primary.m_nCols, primary.m_cells);
    } else {
        // Slots fill from the front, so the first closed slot ends the search. A result of 5 means
        // that all are taken and none matches.
        int slot = 0;
        for (; slot < 5; ++slot)
            if (!cache[slot].m_bOpen || cache[slot].m_strReportName == name)
                break;
        if (slot < 5 && cache[slot].m_bOpen) {
            const CBbRefReport& cached = cache[slot];
            current.Set(cached.m_strReportName, cached.m_nRows, cached.m_nCols, cached.m_cells);
        } else {
            // With a full cache slot 0 is the one given up, so a further report displaces that
            // entry and leaves slots 1 to 4 alone.
            if (slot == 5)
                slot = 0;
            // Open overwrites the current report, so it is copied first. The copy enters the cache
            // only after the new report has opened; a failed open leaves the cache as it was.
            const CBbRefReport previous = current;
            CVkFontHelper::BuildReportPath(name, primary.m_strReportName);
            if (!current.Open(name))
                return Fail(-202);
            if (previous.m_bOpen)
                cache[slot].Set(previous.m_strReportName, previous.m_nRows, previous.m_nCols, previous.m_cells);
        }
    }
    // With no default report set, the first one referenced takes that role, and later calls
    // without a name refer to it.
    if (!primary.m_bOpen)
        primary.Set(current.m_strReportName, current.m_nRows, current.m_nCols, current.m_cells);
    return true;
}

// Writes a computed value into the default report and into each open copy of it, so that formulas
// reading the current or a cached copy see the new text. The index counts cells row by row; one
// outside the report is ignored.
void CCaculateChild::SetDefaultReportCell(int index, const QString& text)
{
    if (!DefaultReport().m_bOpen || index < 0 || index >= DefaultReport().m_cells.size())
        return;
    CBbRefReportSet& reports = EditReports();
    CBbRefReport& primary = reports.defaultReport;
    CBbRefReport& current = reports.curReport;
    CBbRefReport* const cache = reports.refReports;
    const QString& name = primary.m_strReportName;
    primary.m_cells[index] = text;
    for (CBbRefReport* entry : {&current, &cache[0], &cache[1], &cache[2], &cache[3], &cache[4]})
        if (entry->m_bOpen && entry->m_strReportName == name && index < entry->m_cells.size())
            entry->m_cells[index] = text;
}

void CCaculateChild::SetDefaultReportCellFailed(int index, bool failed)
{
    SetDefaultReportCellMark(index, failed ? std::optional(CBbRefReportSet::Failed) : std::nullopt);
}

// Marks are sparse: a cell without one counts as computed, and an empty mark removes the entry. An
// unchanged mark returns early, which avoids asking for write access to the shared set.
void CCaculateChild::SetDefaultReportCellMark(int index, std::optional<CBbRefReportSet::CellMark> mark)
{
    const QHash<int, CBbRefReportSet::CellMark>& marks = Reports().cellMarks;
    const auto at = marks.constFind(index);
    if (mark ? (at != marks.cend() && *at == *mark) : at == marks.cend())
        return;
    if (mark)
        EditReports().cellMarks.insert(index, *mark);
    else
        EditReports().cellMarks.remove(index);
}

// Tells whether a referenced cell has a usable value. Only cells of the default report carry
// marks, so a cell of another report passes.
bool CCaculateChild::CheckCellComputed(const QString& report, int column, int row)
{
    const CBbRefReport& primary = DefaultReport();
    const QHash<int, CBbRefReportSet::CellMark>& marks = Reports().cellMarks;
    // The column must be tested before the index is formed: with 10 columns, row 2 and column 10
    // would give 30, which is row 3, column 0.
    if (marks.isEmpty() || !primary.m_bOpen || report != primary.m_strReportName || column < 0 ||
        column >= primary.m_nCols)
        return true;
    const auto at = marks.constFind(row * primary.m_nCols + column);
    if (at == marks.cend())
        return true;
    // The failure is carried by the message alone, with code 0. It names the cell with a row
    // counted from 1, so row 2 appears as 3.
    m_nError = 0;
    const QString& text = *at == CBbRefReportSet::Failed       ? kFailedCellText
                          : *at == CBbRefReportSet::Uncomputed ? kUncomputedCellText
                                                               : kUnsettledCellText;
    m_strMessage = text + ColumnNumberToLetters(column) + QString::number(row + 1);
    return false;
}

// bb, qrx, qrs, rownum, colnum: a name and the size of the default or a named report.
bool CCaculateChild::ReportFunction(const QString& name, const QString& arguments, QString& result, int& type)
{
    if (!CheckArgumentRange(arguments, 0, 1))
        return false;
    QString report = DefaultReport().m_strReportName;
    if (!IsBlank(arguments)) {
        // Several names in one argument, separated by ";", are refused with -203; a blank argument
        // keeps the default report.
        if (CountFields(arguments, u';', u'"') != 1)
            return Fail(-203);
        const std::unique_ptr<CCaculate> child = CreateChild();
        int valueType = TypeNumber;
        if (!EvaluateIn(*child, arguments, report, valueType))
            return false;
    }
    // This also changes the current report, even for a call that only asks for a size.
    if (!OpenReferencedReport(report))
        return false;
    const CBbRefReport& current = CurrentReport();
    const QString& entryName = current.m_strReportName;
    const QString extension = CVkFontHelper::GetFileExtension(entryName);
    const bool reportFile = extension == u"QRX";
    const bool subTableFile = extension == u"QRS";
    if (name == u"rownum" || name == u"colnum") {
        result = QString::number(name == u"rownum" ? current.m_nRows : current.m_nCols);
        type = TypeNumber;
        return true;
    }
    type = TypeText;
    if (name == u"bb") {
        result = entryName;
        return true;
    }
    // Only "QRX", "QRS" or no extension can be split into report and sub-table; "bb" and the sizes
    // have been answered before this test.
    if (!reportFile && !subTableFile && !extension.isEmpty())
        return Fail(-212);
    // For a name without extension the report is the title of its folder and the sub-table its own
    // title. A QRX entry is the report itself and has an empty sub-table name.
    if (name == u"qrx")
        result = reportFile ? entryName
                            : (subTableFile ? CVkFontHelper::IsReportFilePath(entryName)
                                            : CVkFontHelper::GetFileTitleOnly(CVkFontHelper::GetFolderOfPath(entryName)));
    else
        result = reportFile ? QString() : (subTableFile ? entryName : CVkFontHelper::GetFileTitleOnly(entryName));
    return true;
}

bool CCaculateChild::EvaluateVariable(const QString& name, QString& result, int& type)
{
    // The table is not changed while its variable is evaluated: read in place.
    const CVkVar* var = m_varTab.Find(name);
    if (!var)
        return CCaculate::EvaluateVariable(name, result, type);
    // The chain lists the variables now being evaluated. If a uses b and b uses a, the second
    // request for a finds its name here and ends with -6 instead of recursing without end.
    for (const VariableLink* link = m_pVariableChain; link; link = link->up)
        if (link->name == name)
            return Fail(-6);
    // The link lives on this call's stack and the child points to it, so the child must not
    // outlive the call.
    const VariableLink link{name, m_pVariableChain};
    const std::unique_ptr<CCaculate> child = CreateChild();
    if (auto* context = dynamic_cast<CCaculateChild*>(child.get()))
        context->m_pVariableChain = &link;
    child->m_bComments = true;
    if (!EvaluateIn(*child, var->strFormula, result, type))
        return false;
    // Type 100 accepts a result of either type; otherwise a mismatch with the declared type gives
    // -14.
    if (var->nType == 100 || var->nType == type)
        return true;
    return Fail(-14);
}

// Names are tried in a fixed order: those handled here, then the application's, then the base
// class's. A name handled here therefore hides an equal one further down.
bool CCaculateChild::EvaluateFunction(const QString& name, const QString& arguments, QString& result, int& type)
{
    if (name == u"day")
        return DayFunction(arguments, result, type);
    if (name == u"zw") {
        if (!CheckArgumentCount(arguments, 0))
            return false;
        result = GetYearDatabase()->GetName();
        type = TypeText;
        return true;
    }
    for (const char16_t* report : {u"bb", u"qrx", u"qrs", u"rownum", u"colnum"})
        if (name == report)
            return ReportFunction(name, arguments, result, type);
    if (name == u"co")
        return CoFunction(arguments, result, type);
    if (name == u"sql")
        return SqlFunction(arguments, result, type);
    CVkAppServices* app = GetAppServices();
    // An answer of 1 means done, 0 means the name is not the application's and the base may try,
    // and another value means it failed. Without an application the base is asked directly.
    const int answer = app ? app->DispatchFormulaFunction(this, name, arguments, result, type) : 0;
    if (answer == 1)
        return true;
    if (answer != 0)
        return false;
    return CCaculate::EvaluateFunction(name, arguments, result, type);
}

bool CCaculateChild::DayFunction(const QString& arguments, QString& result, int& type)
{
    if (!CheckArgumentCount(arguments, 2))
        return false;
    const std::unique_ptr<CCaculate> child = CreateChild();
    int numbers[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        QString value;
        int valueType = TypeNumber;
        if (!EvaluateIn(*child, GetArgument(arguments, i), value, valueType))
            return false;
        // The type is checked before the conversion, so text is refused with -14 even if it
        // consists of digits.
        if (valueType == TypeText)
            return Fail(-14);
        numbers[i] = ScanDecimalInt(value);
    }
    // The year is checked first: -1 with month 13 gives -204, while 2024 with month 13 gives -205.
    if (numbers[0] < 0)
        return Fail(-204);
    if (numbers[1] < 1 || numbers[1] > 12)
        return Fail(-205);
    result = QString::number(DaysInMonth(numbers[0], numbers[1]));
    type = TypeNumber;
    return true;
}

bool CCaculateChild::CoFunction(const QString& arguments, QString& result, int& type)
{
    if (!CheckArgumentRange(arguments, 0, 2))
        return false;
    QString file = GetArgument(arguments, 1);
    if (IsBlank(file))
        file = QStringLiteral("#z");
    const std::unique_ptr<CCaculate> child = CreateChild();
    double selector = 0.0;
    // Both arguments are evaluated in the child before the file is selected, so this evaluator's
    // connection changes only once they have succeeded.
    if (!EvaluateNumberIn(*child, GetArgument(arguments, 0), &selector))
        return false;
    const int n = TruncateToInt(selector);
    QString name;
    int nameType = TypeNumber;
    if (!EvaluateIn(*child, file, name, nameType))
        return false;
    if (!UseDataFile(name))
        return false;

    VK_Dbset set(0, 0, 3, *m_pQueryDb);
    // Jet names unnamed expressions Expr1000, Expr1001 and so on by position, so these names and
    // the SELECT list must keep the same order and count.
    set.m_textNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001"), QStringLiteral("Expr1002")};
    set.Open(QStringLiteral("SELECT rtrim(NA),rtrim(KJ),rtrim(T1) FROM SYSTAB"));
    type = TypeText;
    // An empty table gives empty text for each selector, including 3, although the operator's name
    // does not come from the table.
    if (set.IsEOF()) {
        result.clear();
        return true;
    }
    // The selector was truncated, so 2.9 counts as 2. Numbers other than 1 to 3 give the first
    // column.
    switch (n) {
    case 1:
        result = set.m_textValues[1];
        break;
    case 2:
        result = set.m_textValues[2];
        break;
    case 3: {
        CFormulaHost* host = GetFormulaHost();
        result = host ? host->GetOperatorName() : QString();
        break;
    }
    default:
        result = set.m_textValues[0];
        break;
    }
    return true;
}

bool CCaculateChild::SqlFunction(const QString& arguments, QString& result, int& type)
{
    if (!CheckArgumentRange(arguments, 1, 3))
        return false;
    const std::unique_ptr<CCaculate> child = CreateChild();
    QString statement;
    int valueType = TypeNumber;
    if (!EvaluateIn(*child, GetArgument(arguments, 0), statement, valueType))
        return false;
    // A blank statement fails without a code of its own (GetError reports the message).
    if (IsBlank(statement))
        return false;
    QString kind;
    if (!EvaluateIn(*child, GetArgument(arguments, 1), kind, valueType))
        return false;
    // The kind is compared as text and its type is not checked, so the number 1 and the text "1"
    // mean the same. "0" returns a whole number, "1" a decimal number, and other values return
    // text.
    if (IsBlank(kind))
        kind = QStringLiteral("0");
    QString file = GetArgument(arguments, 2);
    if (IsBlank(file))
        file = QStringLiteral("#z");
    QString name;
    if (!EvaluateIn(*child, file, name, valueType))
        return false;
    if (!UseDataFile(name))
        return false;
    // Collecting a calculation's fetches reads nothing: the cell runs its query once, later.
    if (m_pFetchBatch && m_pFetchBatch->m_bCollecting) {
        // The placeholder has the type the real query will return, so the surrounding formula
        // passes the same type checks while collecting.
        result = kind == u"0" || kind == u"1" ? QStringLiteral("0") : QString();
        type = kind == u"0" || kind == u"1" ? TypeNumber : TypeText;
        return true;
    }

    // The statement comes from the formula's author: it runs on a query-only connection, also
    // on the year file, whose own connection may write and may read every table.
    JetDb* db = m_pQueryDb;
    std::unique_ptr<JetDb> transient;
    // Only the local pointer is switched to a restricted connection; m_pQueryDb stays on the year
    // database.
    if (db == GetYearDatabase()) {
        // Inside a transaction of the application a read would hold its lock on the year file
        // until the commit, which would then wait for it: such a connection lives for one call.
        if (JetWorkspace::Instance().depth() > 0) {
            OpenRestricted(transient, db->GetName());
            db = transient.get();
        } else {
            // The kept connection is reopened when it is closed or when the year database has
            // become another file.
            if (!m_dbYearQueries || !m_dbYearQueries->IsOpen() || !SamePath(m_dbYearQueries->GetName(), db->GetName()))
                OpenRestricted(m_dbYearQueries, db->GetName());
            db = m_dbYearQueries.get();
        }
    }
    if (kind == u"0") {
        // The grouping commas are removed because the result is used as a number: "1,234,567"
        // becomes "1234567".
        result = FormatNumber(double(ExecScalarLong(*db, statement)), 0, 0, 0).remove(u',');
        type = TypeNumber;
    } else if (kind == u"1") {
        result = NumberText(ExecScalarDouble(*db, statement));
        type = TypeNumber;
    } else {
        result = ExecScalarString(*db, statement);
        type = TypeText;
    }
    return true;
}

// ---------------------------------------------------------------- data files

void CCaculateChild::OpenRestricted(std::unique_ptr<JetDb>& db, const QString& path)
{
    if (!db)
        db = std::make_unique<JetDb>();
    // The pointer is dropped before the reopening, so a failed open cannot leave m_pQueryDb on a
    // connection that is closed or holds another file.
    if (m_pQueryDb == db.get())
        m_pQueryDb = nullptr;
    db->Open(NormalPath(path), true);
    try {
        db->RestrictToQueries(HiddenTables());
    } catch (...) {
        // Never left open without the restriction.
        db->Close();
        throw;
    }
}

// Points m_pQueryDb at the named file. The year file uses the application's own connection, the
// default file keeps one open, and other files share a single connection. Switching between the
// default and one other file therefore reopens nothing, while alternating between two others
// reopens each time.
bool CCaculateChild::OpenDataFile(QString name)
{
    JetDb* year = GetYearDatabase();
    if (year->IsOpen() && SamePath(name, year->GetName())) {
        m_pQueryDb = year;
        return true;
    }
    // Checked before "#z" is evaluated, so repeated calls on one file avoid both that evaluation
    // and a reopening.
    if (m_pQueryDb && m_pQueryDb->IsOpen() && SamePath(m_pQueryDb->GetName(), name))
        return true;

    bool isDefaultFile = false;
    {
        const std::unique_ptr<CCaculate> child = CreateChild();
        QString defaultName;
        int defaultType = TypeNumber;
        if (child->Evaluate(defaultName, defaultType, QStringLiteral("#z"))) {
            isDefaultFile = SamePath(defaultName, name);
        } else if (child->m_nError != -6) {
            CopyErrorFrom(child.get());
            return Fail(-212);
        }
        // Without #z the named file is simply another file: it is opened, never ignored.
    }
    try {
        if (isDefaultFile) {
            if (!m_dbDefaultFile || !m_dbDefaultFile->IsOpen() || !SamePath(m_dbDefaultFile->GetName(), name))
                OpenRestricted(m_dbDefaultFile, name);
            m_pQueryDb = m_dbDefaultFile.get();
        } else {
            OpenRestricted(m_dbOtherFile, name);
            m_pQueryDb = m_dbOtherFile.get();
        }
    } catch (const JetError& error) {
        // A file another operator holds is busy, not a file that cannot be opened: the cell
        // says so and may be tried again.
        PassOnBusyFile(error);
        return false;
    }
    return m_pQueryDb && m_pQueryDb->IsOpen();
}

// Gives data functions one common failure, -206. After true, m_pQueryDb is the connection to
// query.
bool CCaculateChild::UseDataFile(const QString& name)
{
    if (!OpenDataFile(name))
        return Fail(-206);
    return true;
}
