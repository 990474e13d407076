// The report module's formula functions, its default variables, and the loader through which
// the evaluator's report entries read reports.
#include "report/BbDataType.h"

#include "data/AppServices.h"
#include "data/CodeText.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/VkFontHelper.h"
#include "formula/CaculateChild.h"
#include "platform/db/JetDb.h"
#include "report/VkbbData.h"

#include <QDir>

namespace {

// Reports for the evaluator's entries, through the report model. Paths from formulas may
// hold "\" and ".." (last year's file is "…\2007.rwd\..\2006.rwd"): they are resolved.
class CBbModelReportLoader : public CBbReportLoader {
public:
    // Kind 1 treats the name as a reference into a database: ParseReportPath splits it into
    // folder, number and sub-table number, and the parts are joined again with a cleaned folder.
    // Any other kind treats it as a report file. The output arguments are written only after a
    // successful load, so on false the caller's values are unchanged.
    bool LoadReport(const QString& name, int kind, int& rows, int& columns, QStringList& cells) override
    {
        CVkbbData report;
        if (kind == 1) {
            QString folder, sub;
            std::int32_t number = 0;
            // A reference without a folder is refused, as it would not say which database file to
            // read.
            if (CVkFontHelper::ParseReportPath(name, folder, number, sub) != 1 || folder.isEmpty())
                return false;
            const QString reference =
                QDir::cleanPath(folder) + u'/' + QString::number(number) + (sub.isEmpty() ? QString() : u'/' + sub);
            // Nothing opens this database before the call; the folder within the reference has to
            // identify the source.
            JetDb closed;
            if (!report.LoadByReference(reference, closed))
                return false;
        } else {
            QString path = name;
            // Backslashes are turned first because cleanPath resolves ".." between "/" separators.
            // It works on the text alone, so "a/2007.rwd/../2006.rwd" becomes "a/2006.rwd" even
            // though 2007.rwd is a file and not a folder.
            path.replace(u'\\', u'/');
            if (!report.LoadFile(QDir::cleanPath(path)))
                return false;
        }
        rows = report.nRowNum;
        columns = report.nColNum;
        cells = report.arCell;
        return true;
    }
};

// InstallReportLoader hands out this object's address, so it has to live as long as the program
// and not in a local scope.
CBbModelReportLoader g_modelLoader;

const QString kStripped = QStringLiteral(" \n\t\r");

// Removes only the four characters of kStripped from both ends and leaves those inside. The second
// loop stops at first, so a text made up of them alone gives an empty result and not a negative
// length.
QString StripEnds(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && kStripped.contains(text[first]))
        ++first;
    while (last > first && kStripped.contains(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

// Sets the error code and returns -1 so that EvaluateFunction can report a failure in one
// statement. SumRange uses it with a comma expression because it returns bool.
int Failed(CCaculateChild* evaluator, int code)
{
    evaluator->m_nError = code;
    return -1;
}

// Evaluates one argument in a child of the evaluator; the child's failure is taken over.
bool EvaluateArgument(CCaculateChild* evaluator, const QString& text, QString& value, int& type)
{
    const std::unique_ptr<CCaculate> child = evaluator->CreateChild();
    type = CCaculate::TypeNumber;
    return evaluator->EvaluateIn(*child, text, value, type);
}

// dir: the reference with `levels` trailing levels removed.
bool DirFunction(CCaculateChild* evaluator, const QString& arguments, QString& result)
{
    if (!evaluator->CheckArgumentRange(arguments, 0, 2))
        return false;
    // A missing or blank first argument means no level is removed: dir() gives the whole
    // reference.
    int levels = 0;
    const QString first = CCaculate::GetArgument(arguments, 0);
    if (!CCaculate::IsBlank(first)) {
        QString value;
        int type = 0;
        if (!EvaluateArgument(evaluator, first, value, type))
            return false;
        if (type != CCaculate::TypeNumber) {
            evaluator->m_nError = -14;
            return false;
        }
        levels = CCaculate::TruncateToInt(CCaculate::ReadNumber(value));
    }
    // The default report's name is the starting point; a non-blank second argument overwrites it
    // with its own value.
    QString reference = evaluator->DefaultReport().m_strReportName;
    const QString second = CCaculate::GetArgument(arguments, 1);
    if (CCaculate::CountArguments(arguments) == 2 && !CCaculate::IsBlank(second)) {
        int type = 0;
        if (!EvaluateArgument(evaluator, second, reference, type))
            return false;
    }
    // One trailing level is removed per round, so "a\b\c" with 2 levels gives "a". Zero or a
    // negative count runs no round.
    for (int i = 0; i < levels; ++i)
        reference = CVkFontHelper::GetFolderOfPath(reference);
    result = reference;
    return true;
}

// dirt: the last level of what dir gives.
bool DirtFunction(CCaculateChild* evaluator, const QString& arguments, QString& result)
{
    if (!DirFunction(evaluator, arguments, result))
        return false;
    // The last level is what follows the folder and one separator: for "a\12" the folder is "a",
    // and the text from position 2 is "12". When no folder is left there is nothing to skip but a
    // possible leading separator.
    const QString folder = CVkFontHelper::GetFolderOfPath(result);
    if (!folder.isEmpty())
        result = result.mid(folder.size() + 1);
    else if (result.startsWith(u'\\') || result.startsWith(u'/'))
        result.remove(0, 1);
    return true;
}

} // namespace

// Adds to total without resetting it, so the caller can run several ranges and reports into one
// sum. After a false return total may already hold part of the cells and must not be used. from
// and to hold the column at index 0 and the row at index 1, both counted from zero.
bool CBbDataType::SumRange(CCaculateChild* evaluator, QString report, const int* from, const int* to,
                           const QString& condition, bool isSum, double& total)
{
    // An empty name stands for the default report, which has to be open; otherwise the call fails
    // with -201.
    if (report.isEmpty()) {
        if (!evaluator->DefaultReport().m_bOpen)
            return Failed(evaluator, -201), false;
        report = evaluator->DefaultReport().m_strReportName;
    }
    // A blank condition, or exactly "1", holds for every cell, which saves creating and running a
    // child evaluator per cell.
    const bool always = CCaculate::IsBlank(condition) || condition == u"1";
    if (!evaluator->OpenReferencedReport(report))
        return false;
    // A snapshot: the condition's evaluations may refer to other reports.
    const CBbRefReport entry = evaluator->CurrentReport();
    // The two corners may come in either order, and the range is cut to the report: columns 2 to 9
    // on a report with 5 columns become 2 to 4. A range wholly outside leaves no cell to visit and
    // adds nothing, without an error.
    int left = std::max(0, std::min(from[0], to[0]));
    int top = std::max(0, std::min(from[1], to[1]));
    const int right = std::min(entry.m_nCols - 1, std::max(from[0], to[0]));
    const int bottom = std::min(entry.m_nRows - 1, std::max(from[1], to[1]));
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) {
            // The position has to be set before the condition runs, because horz() and vert() read
            // these two fields to tell which cell is being tested.
            evaluator->m_nGroupCol = column;
            evaluator->m_nGroupRow = row;
            if (!always) {
                const std::unique_ptr<CCaculate> child = evaluator->CreateChild();
                double value = 0.0;
                if (!evaluator->EvaluateNumberIn(*child, condition, &value))
                    return false;
                // The condition counts as false when its value truncates to 0, so 0.5 leaves the
                // cell out just as 0 does.
                if (CCaculate::TruncateToInt(value) == 0)
                    continue;
            }
            // Counting looks only at the condition, never at the content: an empty cell that meets
            // it counts as 1.
            if (!isSum) {
                total += 1.0;
                continue;
            }
            // The cell has to pass this check before its text is read; one failing cell fails the
            // whole sum.
            if (!evaluator->CheckCellComputed(entry.m_strReportName, column, row))
                return false;
            QString text = entry.GetCell(column, row);
            entry.GetPlainCellText(text);
            // Amounts may stand with thousands separators: "1,234.50" is 1234.5.
            total += CCaculate::ReadNumber(text.remove(u','));
        }
    return true;
}

// Returns 1 with result and type set, -1 after a failure, and 0 when the name is none of those
// handled here. Arguments arrive as unevaluated text, so each branch decides what to evaluate,
// when and how often.
int CBbDataType::EvaluateFunction(CCaculateChild* evaluator, const QString& name, const QString& arguments,
                                  QString& result, int& type)
{
    if (name == u"dir" || name == u"dirt" || name == u"dirn") {
        const bool ok = name == u"dir" ? DirFunction(evaluator, arguments, result)
                                        : DirtFunction(evaluator, arguments, result);
        if (!ok)
            return -1;
        type = CCaculate::TypeText;
        if (name == u"dirn") {
            // dirn is dirt with a numeric promise: a last level of "12" passes as a number, while
            // "2007.rwd" fails with -14.
            if (!IsAllDigits(result))
                return Failed(evaluator, -14);
            type = CCaculate::TypeNumber;
        }
        return 1;
    }
    if (name == u"bbna") {
        if (!evaluator->CheckArgumentRange(arguments, 0, 1))
            return -1;
        QString reference;
        if (CCaculate::IsBlank(arguments)) {
            // With no argument the reference is that of dir(1), the default report's with its last
            // level removed.
            if (!DirFunction(evaluator, QStringLiteral("1"), reference))
                return -1;
        } else {
            int valueType = 0;
            if (!EvaluateArgument(evaluator, arguments, reference, valueType))
                return -1;
        }
        QString folder, sub;
        std::int32_t number = 0;
        // Only the number and the sub-table number are used below. The folder is dropped, so the
        // name comes from the current year's database even if the reference points elsewhere.
        if (CVkFontHelper::ParseReportPath(reference, folder, number, sub) != 1)
            return Failed(evaluator, -202);
        // An aggregate query without grouping returns one row even when nothing matches, so an
        // unknown report yields an empty name and not an error.
        JetRecordset set = GetYearDatabase()->OpenRecordset(
            QStringLiteral("Select iif(Count(*)>0,Max(sNa),'') From bbinfo7 Where nNo=? And sSubNo=?"),
            {std::int64_t(number), sub});
        result = set.isEOF() ? QString() : set.getText(0);
        type = CCaculate::TypeText;
        return 1;
    }
    if (name == u"col" || name == u"row" || name == u"horz" || name == u"vert") {
        if (!evaluator->CheckArgumentCount(arguments, 0))
            return -1;
        // The fields count from zero and formulas count from one: index 0 is returned as 1. col
        // and row read the current cell, horz and vert the cell that SumRange is visiting.
        const int index = name == u"col"    ? evaluator->m_nCurCol
                          : name == u"row"  ? evaluator->m_nCurRow
                          : name == u"horz" ? evaluator->m_nGroupCol
                                            : evaluator->m_nGroupRow;
        result = QString::number(index + 1);
        type = CCaculate::TypeNumber;
        return 1;
    }
    if (name == u"char") {
        if (!evaluator->CheckArgumentCount(arguments, 1))
            return -1;
        QString value;
        int valueType = 0;
        if (!EvaluateArgument(evaluator, arguments, value, valueType))
            return -1;
        if (valueType != CCaculate::TypeNumber)
            return Failed(evaluator, -14);
        const QString trimmed = value.trimmed();
        // Text that does not start with a digit or a sign counts as 1. The number is lowered by
        // one for the zero-based conversion, which undoes the step col() adds: char(3) passes on
        // 2.
        const int n = trimmed.isEmpty() || !(trimmed[0].isDigit() || trimmed[0] == u'-' || trimmed[0] == u'+')
                          ? 1
                          : ScanDecimalInt(trimmed);
        result = ColumnNumberToLetters(n - 1);
        type = CCaculate::TypeText;
        return 1;
    }
    if (name == u"sum" || name == u"count") {
        if (!evaluator->CheckArgumentRange(arguments, 1, 3))
            return -1;
        const QString ranges = CCaculate::GetArgument(arguments, 0);
        const QString reports = CCaculate::GetArgument(arguments, 1);
        // The condition stays unevaluated text, since SumRange has to evaluate it afresh for each
        // cell.
        const QString condition = CCaculate::GetArgument(arguments, 2).trimmed();
        // At least one round is needed, because an omitted report list means the default report.
        // Two reports and three ranges lead to six SumRange calls, all adding to the same total.
        const int reportCount = std::max(1, CountFields(reports, u';', u'"'));
        const int rangeCount = CountFields(ranges, u';', u'"');
        double total = 0.0;
        for (int r = 0; r < reportCount; ++r) {
            const QString item = GetField(reports, r, u';', u'"');
            QString report;
            // A blank item leaves report empty, which SumRange takes as the default report.
            if (!CCaculate::IsBlank(item)) {
                int valueType = 0;
                if (!EvaluateArgument(evaluator, item, report, valueType))
                    return -1;
                report = StripEnds(report);
            }
            for (int g = 0; g < rangeCount; ++g) {
                QString range;
                int valueType = 0;
                // Each range is itself an expression, so a formula can assemble it from parts, as
                // the default variables #sr and #sc do. It is evaluated again for every report.
                if (!EvaluateArgument(evaluator, GetField(ranges, g, u';', u'"'), range, valueType))
                    return -1;
                int first[2], last[2];
                if (!evaluator->ParseCellRange(StripEnds(range), first, last))
                    return -1;
                if (!SumRange(evaluator, report, first, last, condition, name == u"sum", total))
                    return -1;
            }
        }
        result = CCaculate::FixedText(total);
        type = CCaculate::TypeNumber;
        return 1;
    }
    if (name == u"get") {
        if (!evaluator->CheckArgumentRange(arguments, 1, 2))
            return -1;
        const QString cellArgument = CCaculate::GetArgument(arguments, 0);
        // get reads exactly one cell of one report: a list of cells fails with -200, a list of
        // reports with -203.
        if (CountFields(cellArgument, u';', u'"') > 1)
            return Failed(evaluator, -200);
        QString cellText;
        int valueType = 0;
        if (!EvaluateArgument(evaluator, cellArgument, cellText, valueType))
            return -1;
        int first[2], last[2];
        if (!evaluator->ParseCellRange(StripEnds(cellText), first, last))
            return -1;
        // A range is accepted only if both corners are the same cell.
        if (first[0] != last[0] || first[1] != last[1])
            return Failed(evaluator, -200);
        const QString reportArgument = CCaculate::GetArgument(arguments, 1);
        if (CountFields(reportArgument, u';', u'"') > 1)
            return Failed(evaluator, -203);
        QString report = evaluator->DefaultReport().m_strReportName;
        if (!CCaculate::IsBlank(reportArgument) && !EvaluateArgument(evaluator, reportArgument, report, valueType))
            return -1;
        if (!evaluator->OpenReferencedReport(report))
            return -1;
        const CBbRefReport& entry = evaluator->CurrentReport();
        // Indexes count from zero, so one equal to the column or row count is already outside.
        // Unlike SumRange, which cuts its range to the report, get fails here.
        if (first[0] >= entry.m_nCols || first[1] >= entry.m_nRows)
            return Failed(evaluator, -200);
        if (!evaluator->CheckCellComputed(entry.m_strReportName, first[0], first[1]))
            return -1;
        QString text = entry.GetCell(first[0], first[1]);
        entry.GetPlainCellText(text);
        // Content that is a valid number is rewritten without thousands separators and typed as a
        // number, so that calculations can use it; everything else is passed on as text.
        if (IsValidNumber(text, -1, -1)) {
            result = CCaculate::NumberText(CCaculate::ReadNumber(text)).remove(u',');
            type = CCaculate::TypeNumber;
        } else {
            result = text;
            type = CCaculate::TypeText;
        }
        return 1;
    }
    if (name == u"page" || name == u"totalpage") {
        if (!evaluator->CheckArgumentCount(arguments, 0))
            return -1;
        // The result is a single control character, 0x14 for page and 0x15 for totalpage, and no
        // page number; hence the text type.
        result = QString(QChar(name == u"page" ? 0x14 : 0x15));
        type = CCaculate::TypeText;
        return 1;
    }
    return 0;
}

void CBbDataType::GetTemplateVariables(CVkVarTab& table)
{
    AddDefaultVariables(table);
}

void CBbDataType::AddDefaultVariables(CVkVarTab& table)
{
    // Entries build on one another, so renaming or changing one affects those that mention it. If
    // zw() ends in "2007.rwd", #n takes the first 4 of the last 8 characters, 2007, and #z1
    // appends "\..\", 2006 and ".rwd" to the full name; #d1 in turn uses #z1. For #y2, a last
    // level of 2 gives 3*(2-1)+1 = 4 and 3*2 = 6, thus "4:6".
    static const struct {
        const char16_t* name;
        const char16_t* formula;
        int type;
        const char16_t* note;
    } variables[] = {
        {u"#z", u"zw()", 5, u"当前年度文件名"},
        {u"#z1", u"zw()+\"\\..\\\"+str(#n-1)+right(zw(),4)", 5, u"上年年度文件名"},
        {u"#z2", u"\"账套路径\"+right(zw(),9)", 5, u"某一账套的当前年度文件名"},
        {u"#d", u"dir()", 5, u"当前报表名"},
        {u"#d1", u"#z1+str(dir(),len(zw()))", 5, u"上年此表名(数据库格式的报表用)"},
        {u"#c", u"col()", 4, u"当前表栏"},
        {u"#r", u"row()", 4, u"当前表行"},
        {u"#n", u"val(left(right(zw(),8),4))", 4, u"当前年"},
        {u"#y", u"dirn()", 4, u"当前月(此级表序号为月份数)"},
        {u"#h", u"dirn(1)", 4, u"当前表号(一级子表用)"},
        {u"#m", u"day(#n,#y)", 4, u"当前月的月末日"},
        {u"#ymd", u"str(#n)+\"年 \"+#y+\"月 \"+#m+日", 5, u"年、月、月末日，常用于负债表"},
        {u"#ym", u"str(#n)+\"年 \"+#y+月", 5, u"年、月，常用于月报表的报告期"},
        {u"#u", u"char(col())+row()", 5, u"当前单元格坐标"},
        {u"#t", u"get(#u)", 100, u"当前单元格内容"},
        {u"#tc", u"get(参照栏号+row())", 100, u"取参照栏中对应单元格的内容"},
        {u"#tr", u"get(char(col())+参照行号)", 100, u"取参照行中对应单元格的内容"},
        {u"#sr", u"sum(char(col())+起始行号+:+char(col())+终止行号)", 4, u"起止行固定纵向求和"},
        {u"#sc", u"sum(起始栏号+row()+:+终止栏号+row())", 4, u"起止栏固定横向求和"},
        {u"#v", u"char(horz())+vert()", 5, u"组函数当前单元格坐标"},
        {u"#k", u"len(trim(get(#v)))=0", 4, u"组函数当前单元格内容为空"},
        {u"#y1", u"\"1:\"+dirt()", 5, u"第一期至当期(取累计数时常用于作报告期)"},
        {u"#y2", u"str(3*(dirn()-1)+1)+\":\"+str(3*dirn())", 5, u"季报报告期变量(当前表号为季数)"},
        {u"#ty", u"iif(#y<10,num(#y),iif(#y=10,\"十\",\"十\"+right(num(#y),2)))", 5, u"月份转换变量"},
        {u"#jc", u"iif(dir(2)=zw(),1,iif(dir(3)=zw(),2,iif(dir(4)=zw(),3,4)))", 4, u"子表级次(1、2、3、4)"},
    };
    // The entries are appended to what the table already holds; a second call on the same table
    // would add them twice.
    for (const auto& v : variables)
        table.vars << CVkVar(QString::fromUtf16(v.name), QString::fromUtf16(v.formula), v.type,
                             QString::fromUtf16(v.note));
}

void InstallReportLoader()
{
    // The pointer stays valid for the whole run because the loader is a global object.
    SetReportLoader(&g_modelLoader);
}
