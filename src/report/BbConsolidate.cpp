/*
 * Turns a small source program into a list of report references and adds the reports so listed
 * into a target table, cell by cell. ParseProgram reads the text and hands each closed block to
 * ExpandBlock, which fills missing values from the target and searches folders and year files for
 * matching sub-tables. The operator may edit that list before it comes back through
 * SplitSourceList to Consolidate, so Consolidate checks again for the target and for repeats. The
 * settings m_nScale, m_nDecimals and m_bClear are stored in a prefix before the program and steer
 * the adding. m_values changes only when a consolidation reaches its end.
 */
#include "report/BbConsolidate.h"

#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/VkFontHelper.h"
#include "formula/BbRefReport.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#include "report/BbInfo7.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cmath>
#include <vector>

namespace {

const QChar kPrefixMark(0x1B);
// The order must match the Keyword enum, whose values index this table as well as the values and
// lines arrays of the parser.
const char16_t* const kKeywords[] = {u"文件", u"账套位置", u"年度", u"母表号", u"子表号"};
enum Keyword { File, Folder, Year, Report, SubTable };

QString TrimAll(const QString& text)
{
    return TrimCharSet(text, u" \n\t\r");
}

// Later references equal to an earlier one, ignoring case, removed.
void RemoveRepeats(QStringList& list)
{
    // The first spelling is kept and the order of the list is unchanged; only the comparison is in
    // lower case.
    QSet<QString> seen;
    QStringList kept;
    for (const QString& item : std::as_const(list))
        if (!seen.contains(item.toLower())) {
            seen.insert(item.toLower());
            kept << item;
        }
    list = kept;
}

// Splits a value at semicolons and drops empty items, so "5;;7;" gives 5 and 7.
QStringList Items(const QString& value)
{
    QStringList items;
    for (const QString& item : value.split(u';'))
        if (!item.isEmpty())
            items << item;
    return items;
}

// "a" or "a:b" into its two parts.
void SplitRange(const QString& item, QString& first, QString& last)
{
    // An item without a colon is a range of one: "7" gives 7 and 7, while "7:" gives 7 and an
    // empty end that AllDigits then refuses.
    const qsizetype colon = item.indexOf(u':');
    first = colon < 0 ? item : item.left(colon);
    last = colon < 0 ? item : item.mid(colon + 1);
}

bool AllDigits(const QString& text)
{
    return !text.isEmpty() && IsAllDigits(text);
}

// The same file however a path reaches it: links, "..", "\".
QString SamePath(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(QString(path).replace(u'\\', u'/')));
    // The canonical path is empty when the file does not exist; the absolute path then stands in,
    // so that missing files can still be told apart.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// What a source reference names, whatever its spelling: the year file, report number and
// sub-table of a database reference, or a report or sub-table file.
QString SourceIdentity(const QString& reference)
{
    QString folder, sub;
    std::int32_t number = 0;
    // The number is written out again from its integer value, so 05 and 5 give the same identity.
    // The line feeds keep the three parts from running into one another.
    if (CVkFontHelper::ParseReportPath(reference, folder, number, sub) == 1 && !folder.isEmpty())
        return SamePath(folder) + u'\n' + QString::number(number) + u'\n' + sub.toLower();
    return SamePath(reference);
}

} // namespace

CBbConsolidation::CBbConsolidation(const CVkbbData& model, const CBbTableId& table, const QString& targetName,
                                   QWidget* parent)
    : m_table(table), m_strTargetName(targetName), m_nRows(model.nRowNum), m_nCols(model.nColNum),
      m_numFmt(model.arNumFmt), m_pParent(parent)
{
    // The values are a working copy of the table's value layer, laid out row by row; the model
    // itself is not changed.
    model.GetLayerArray(m_values, table.ValueLayer());
    m_strYearFile = table.yearFile;
    // A table without a year file of its own is taken to lie in the year database that is open
    // now. IsTarget and the defaults in ExpandBlock both depend on this path.
    if (m_strYearFile.isEmpty()) {
        CVkAppServices* services = GetAppServices();
        JetDb* db = services ? services->GetYearDatabasePtr() : nullptr;
        if (db && db->IsOpen())
            m_strYearFile = db->GetName();
    }
    ReadStoredText(model.sHzProg);
}

// The keywords left without a value take the target's own folder, year, report and sub-table in
// ExpandBlock. Run unchanged, the template therefore looks for the same table in the same year
// through the year file's folder and its subfolders.
QString CBbConsolidation::DefaultProgram()
{
    return QStringLiteral("开始\r\n"
                          "  文件 rwd //在此输入要汇总的文件类型标识\r\n"
                          "  账套位置  //请在此处输入要汇总的账套位置\r\n"
                          "  年度    //请在此处输入要汇总的年份\r\n"
                          "  母表号  //请在此处输入要汇总的母表号\r\n"
                          "  子表号  //请在此处输入要汇总的子表号\r\n"
                          "结束\r\n");
}

// Takes only the settings from the text; the program after the mark is left to the caller. A text
// without the full prefix gives the defaults: no scaling, two decimals, clearing on.
void CBbConsolidation::ReadStoredText(const QString& stored)
{
    m_nScale = 0;
    m_nDecimals = 2;
    m_bClear = true;
    if (stored.size() >= 4 && stored[3] == kPrefixMark && stored[0].isDigit() && stored[1].isDigit() &&
        stored[2].isDigit()) {
        // Digits above 6 are held to 6, the upper end of the dialog's ranges. "341" before the
        // mark means scale 3, four decimals and clearing on; "970" gives 6, 6 and off.
        m_nScale = std::min(6, stored[0].digitValue());
        m_nDecimals = std::min(6, stored[1].digitValue());
        m_bClear = stored[2].digitValue() != 0;
    }
}

QString CBbConsolidation::StoredText(const QString& program) const
{
    // An edit box gives its lines with line feeds only; the default is the default however its
    // lines end.
    const auto lineFeeds = [](const QString& text) {
        return TrimAll(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    };
    const QString trimmed = TrimAll(program);
    const bool isDefault = lineFeeds(program).compare(lineFeeds(DefaultProgram()), Qt::CaseInsensitive) == 0;
    const QString body = isDefault ? QString() : trimmed;
    // Must agree with the defaults in ReadStoredText, since a text without a prefix is read back
    // as exactly these settings. With scale 3 and a default program the result is "321" and the
    // mark, with nothing after it.
    if (m_nScale == 0 && m_nDecimals == 2 && m_bClear)
        return body;
    return QStringLiteral("%1%2%3").arg(m_nScale).arg(m_nDecimals).arg(m_bClear ? 1 : 0) + kPrefixMark + body;
}

// The line is counted from 0 and shown from 1. The result is always false, so a caller can report
// an error and leave in one statement.
bool CBbConsolidation::Fail(const QString& text, int line) const
{
    VkMessageBox(QStringLiteral("第%1行错误：\n\n").arg(line + 1) + text, MB_ICONERROR, QString(), m_pParent);
    return false;
}

// Scans the text once, character by character, with one state for comments and one for the block.
// Keywords select the value that following characters are appended to, and the closing word
// expands the block. An error stops the scan, but references already found stay in the list and
// still go through the two clean-up steps at the end.
bool CBbConsolidation::ParseProgram(bool showOpenErrors, const QString& program, QStringList& list)
{
    // With single line feeds as the only line ends, the line count goes up once for each line,
    // whichever way the text was stored.
    QString text = program;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').replace(u'\t', u' ');
    int line = 0;
    bool blockComment = false, lineComment = false, inBlock = false;
    int current = -1;
    QString values[5];
    int lines[5] = {-1, -1, -1, -1, -1};
    bool ok = true;
    for (qsizetype i = 0; i < text.size() && ok;) {
        const QStringView rest = QStringView(text).mid(i);
        const QChar ch = text[i];
        // Comments are tested before keywords, so a keyword inside a comment has no effect. The
        // line feed that ends a line comment, and those inside a block comment, still reach the
        // counter at the bottom of the loop.
        if (blockComment) {
            if (rest.startsWith(u"*/")) {
                blockComment = false;
                i += 2;
                continue;
            }
        } else if (lineComment) {
            if (ch == u'\n')
                lineComment = false;
        } else if (rest.startsWith(u"/*")) {
            blockComment = true;
            i += 2;
            continue;
        } else if (rest.startsWith(u"//")) {
            lineComment = true;
            i += 2;
            continue;
        } else if (rest.startsWith(u"开始")) {
            if (inBlock) {
                ok = Fail(QStringLiteral("“开始”无“”配对！"), line);
                break;
            }
            inBlock = true;
            current = -1;
            // Each block starts empty, so nothing set in an earlier block carries over; what is
            // left out comes from the target again.
            for (int k = 0; k < 5; ++k) {
                values[k].clear();
                lines[k] = -1;
            }
            i += 2;
            continue;
        } else if (rest.startsWith(u"结束")) {
            if (!inBlock) {
                ok = Fail(QStringLiteral("“结束”无“开始”配对！"), line);
                break;
            }
            ok = ExpandBlock(showOpenErrors, values, lines, list);
            inBlock = false;
            i += 2;
            continue;
        } else {
            int keyword = -1;
            for (int k = 0; k < 5 && keyword < 0; ++k)
                if (rest.startsWith(QStringView(kKeywords[k])))
                    keyword = k;
            if (keyword >= 0) {
                current = keyword;
                // Remembered so that ExpandBlock, which runs at the closing word, can name the
                // line where the faulty value was introduced.
                lines[keyword] = line;
                i += QStringView(kKeywords[keyword]).size();
                continue;
            }
            // Blanks and line feeds are not part of a value, so a list may run over several lines:
            // "2019;" followed by "2020" on the next line gives "2019;2020".
            if (ch != u' ' && ch != u'\n') {
                if (current < 0) {
                    ok = Fail(QStringLiteral("无先导词！"), line);
                    break;
                }
                values[current] += ch;
            }
        }
        if (ch == u'\n')
            ++line;
        ++i;
    }
    RemoveRepeats(list);
    LeaveOutTarget(list);
    return ok;
}

// Only database references can name the target. Number and sub-table are compared first, so the
// file system is asked about paths only when both already agree.
bool CBbConsolidation::IsTarget(const QString& reference) const
{
    QString folder, sub;
    std::int32_t number = 0;
    if (CVkFontHelper::ParseReportPath(reference, folder, number, sub) != 1 || folder.isEmpty())
        return false;
    if (number != m_table.nNo || sub.compare(m_table.sSubNo, Qt::CaseInsensitive) != 0)
        return false;
    return SamePath(folder) == SamePath(m_strYearFile);
}

bool CBbConsolidation::LeaveOutRepeats(QStringList& references) const
{
    // A table named twice, in two spellings, would be added twice.
    QHash<QString, QString> first;
    QStringList dropped;
    // removeIf goes through the list from the front, so the spelling met first is kept and later
    // ones are dropped.
    references.removeIf([&](const QString& reference) {
        const QString identity = SourceIdentity(reference);
        const auto earlier = first.constFind(identity);
        if (earlier == first.cend()) {
            first.insert(identity, reference);
            return false;
        }
        dropped << QStringLiteral("%1（即 %2）").arg(reference, *earlier);
        return true;
    });
    if (dropped.isEmpty())
        return false;
    VkMessageBox(QStringLiteral("以下源报表与前面的源报表是同一张表，只汇总一次：\n\n") + dropped.join(u'\n'),
                 MB_OK | MB_ICONINFORMATION, QString(), m_pParent);
    return true;
}

bool CBbConsolidation::LeaveOutTarget(QStringList& references) const
{
    // The target cleared and then added to itself would count its own last figures: a second
    // run would give more than the first.
    QStringList named;
    references.removeIf([&](const QString& reference) {
        if (!IsTarget(reference))
            return false;
        named << reference;
        return true;
    });
    if (named.isEmpty())
        return false;
    VkMessageBox(QStringLiteral("目标报表本身不参与汇总，已从源报表中去掉：\n\n") + named.join(u'\n'),
                 MB_OK | MB_ICONINFORMATION, QString(), m_pParent);
    return true;
}

void CBbConsolidation::AddFolderTree(const QString& folder, QStringList& folders) const
{
    folders << folder;
    // Each folder before its own subfolders; links are not followed, so no walk runs in a circle.
    const QStringList children =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& child : children)
        AddFolderTree(QDir(folder).filePath(child), folders);
}

// Appends the references one block stands for, nesting folders, years, report numbers and
// sub-tables in that order. False means a malformed year or report number; references appended
// before it was met remain in the list. Year files that are missing or do not open are passed
// over.
bool CBbConsolidation::ExpandBlock(bool showOpenErrors, QString values[5], const int lines[5], QStringList& list)
{
    if (values[File].isEmpty())
        values[File] = QStringLiteral("rwd");
    if (values[Folder].isEmpty())
        values[Folder] = QFileInfo(m_strYearFile).absolutePath();
    // The year is read from the end of the file name: the last eight characters of a path ending
    // in "2021.rwd" are that name, and the first four of them give 2021.
    if (values[Year].isEmpty() && m_strYearFile.size() >= 8)
        values[Year] = m_strYearFile.mid(m_strYearFile.size() - 8, 4);
    if (values[Report].isEmpty())
        values[Report] = QString::number(m_table.nNo);
    if (values[SubTable].isEmpty())
        values[SubTable] = m_table.sSubNo;

    QStringList folders;
    for (const QString& item : Items(values[Folder])) {
        QString folder = TrimAll(item).replace(u'\\', u'/');
        while (folder.size() > 1 && folder.endsWith(u'/'))
            folder.chop(1);
        if (!folder.isEmpty())
            AddFolderTree(folder, folders);
    }
    // The part after the last backslash: 03 for the sub-table 01\03.
    const QString lastLevel = m_table.sSubNo.section(u'\\', -1);
    for (const QString& folder : std::as_const(folders)) {
        for (const QString& yearItem : Items(values[Year])) {
            QString first, last;
            SplitRange(TrimAll(yearItem), first, last);
            // Both ends have exactly four digits, so comparing them as text gives the same order
            // as comparing them as numbers.
            if (first.size() != 4 || last.size() != 4 || !AllDigits(first) || !AllDigits(last) || first > last)
                return Fail(QStringLiteral("年度错误！"), lines[Year]);
            for (int year = first.toInt(); year <= last.toInt(); ++year) {
                // The extension in any case.
                const QString wanted = QStringLiteral("%1.%2").arg(year).arg(values[File]);
                QString path;
                // The folder is listed instead of opening the wanted name directly, so that
                // 2021.RWD is found where file names are case-sensitive.
                for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files))
                    if (entry.fileName().compare(wanted, Qt::CaseInsensitive) == 0) {
                        path = entry.filePath();
                        break;
                    }
                if (path.isEmpty())
                    continue;
                JetDb db;
                try {
                    db.Open(path, true);
                } catch (const JetError& error) {
                    // A file another operator holds is busy, not missing: the command's 重试
                    // reads the program again.
                    PassOnBusyFile(error);
                    if (showOpenErrors)
                        VkMessageBox(QStringLiteral("打开数据库%1失败！").arg(QDir::toNativeSeparators(path)),
                                     MB_ICONINFORMATION, QString(), m_pParent);
                    continue;
                }
                for (const QString& reportItem : Items(values[Report])) {
                    QString low, high;
                    // At most nine digits are accepted, which keeps the number within the 32 bits
                    // that IsTarget and SourceIdentity read it back into.
                    SplitRange(TrimAll(reportItem), low, high);
                    // Report numbers compare as numbers: 9:10 is 9 and 10.
                    if (!AllDigits(low) || !AllDigits(high) || low.size() > 9 || high.size() > 9 ||
                        low.toLongLong() > high.toLongLong())
                        return Fail(QStringLiteral("母表号错误！"), lines[Report]);
                    for (long long n = low.toLongLong(); n <= high.toLongLong(); ++n) {
                        // A report a range passes over may not be there; one named alone, or
                        // one that is, should hold the sub-tables named without a pattern.
                        bool reportHeld = low == high;
                        if (!reportHeld) {
                            QList<CBbInfo7> reports;
                            CBbInfo7::LoadList(QStringLiteral("Where nNo=%1 And Rtrim(sSubNo)=''").arg(n), {},
                                               reports, db);
                            reportHeld = !reports.isEmpty();
                        }
                        for (const QString& subItem : Items(values[SubTable])) {
                            QString pattern = TrimAll(subItem);
                            // A full stop stands for the target's whole sub-table number and #XH
                            // for its last level. With the target 01\03, "." becomes 01\03 and
                            // "02\#XH" becomes 02\03. This must come before the search and the
                            // wildcard test, because the # of an unreplaced #XH would count as a
                            // wildcard.
                            pattern.replace(u'.', m_table.sSubNo);
                            pattern.replace(QStringLiteral("#XH"), lastLevel, Qt::CaseInsensitive);
                            if (pattern.isEmpty())
                                continue;
                            QList<CBbInfo7> entries;
                            // The sub-table is matched with Like, so one pattern can bring in many
                            // entries; sorting makes their order in the list repeatable.
                            CBbInfo7::LoadList(QStringLiteral("Where nNo=%1 And Rtrim(sSubNo) Like %2 Order By sSubNo")
                                                   .arg(n)
                                                   .arg(JetQuote(pattern)),
                                               {}, entries, db);
                            for (const CBbInfo7& entry : std::as_const(entries))
                                list << QStringLiteral("%1\\%2\\%3").arg(path, QString::number(n), entry.sSubNo);
                            // Named but not there: listed all the same, so that the run asks
                            // about it and names it at the end, as for a typed list.
                            const bool literal = !pattern.contains(u'*') && !pattern.contains(u'?') &&
                                                 !pattern.contains(u'#') && !pattern.contains(u'[');
                            // A pattern with wildcards that finds nothing adds nothing, and
                            // neither does a plain name under a report that a range such as 1:20
                            // merely passes over.
                            if (entries.isEmpty() && literal && reportHeld)
                                list << QStringLiteral("%1\\%2\\%3").arg(path, QString::number(n), pattern);
                        }
                    }
                }
            }
        }
    }
    return true;
}

// Trimming the remainder before each cut skips blank lines, so "a", an empty line and "b" give two
// references.
QStringList CBbConsolidation::SplitSourceList(const QString& text)
{
    QString rest = text;
    rest.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').replace(u'\t', u' ');
    QStringList references;
    for (rest = TrimAll(rest); !rest.isEmpty(); rest = TrimAll(rest)) {
        const qsizetype end = rest.indexOf(u'\n');
        references << (end < 0 ? rest : rest.left(end));
        rest = end < 0 ? QString() : rest.mid(end + 1);
    }
    RemoveRepeats(references);
    return references;
}

// Works on a local copy of the values, so that every early return leaves m_values as it was. For
// each source it adds the numbers of the cells both tables have, then writes the totals rounded. A
// source that does not open can be skipped with the operator's consent; refusing that, or refusing
// a source of another size, stops the whole consolidation.
CBbConsolidation::Result CBbConsolidation::Consolidate(const QStringList& list)
{
    QStringList sources = list;
    // Repeated here although ParseProgram has already left the target out, because the list may
    // have been typed or edited since.
    LeaveOutTarget(sources);
    LeaveOutRepeats(sources);
    if (sources.isEmpty()) {
        VkMessageBox(QStringLiteral("无可汇总的报表！"), MB_ICONERROR, QString(), m_pParent);
        return NoSources;
    }
    const int cells = int(m_values.size());
    QStringList values = m_values;
    auto numericCell = [&](int i) { return m_numFmt.value(i).first >= 0; };
    // Clears only cells that are numeric by format and hold a valid number; text in the target
    // stays. Without clearing, the sources are added to the present figures.
    if (m_bClear)
        for (int i = 0; i < cells; ++i)
            if (numericCell(i) && IsValidNumber(values[i], 0, 0))
                values[i].clear();
    if (m_table.nNo < 0 || m_table.sSubNo.isEmpty()) {
        VkMessageBox(QStringLiteral("目标表号有误！"), MB_ICONERROR, QString(), m_pParent);
        return BadTarget;
    }
    // Sums are kept unrounded and each cell written once at the end.
    std::vector<double> sums(cells, 0.0);
    // Marks the cells some source contributed to. The others are not rewritten at the end and keep
    // their text as it is.
    std::vector<bool> added(cells, false);
    // Scale 3 gives 1000, so a source value of 1234567 adds 1234.567.
    const double divisor = std::pow(10.0, m_nScale);
    QStringList leftOut;
    for (const QString& reference : sources) {
        CBbRefReport source;
        if (!source.Open(reference)) {
            if (VkMessageBox(reference + QStringLiteral("\n无法打开此报表！继续吗？"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                             QString(), m_pParent) != IDYES)
                return Stopped;
            leftOut << reference;
            continue;
        }
        if (source.m_nRows != m_nRows || source.m_nCols != m_nCols) {
            const QString question = QStringLiteral("源 报 表：") + reference +
                                     QStringLiteral("\n\t%1行\t%2栏\n").arg(source.m_nRows).arg(source.m_nCols) +
                                     QStringLiteral("目标报表：") + m_strTargetName +
                                     QStringLiteral("\n\t%1行\t%2栏\n").arg(m_nRows).arg(m_nCols) +
                                     QStringLiteral("本报表和目标报表的行、栏不相等，\n") +
                                     QStringLiteral("\t本报表参与汇总吗？");
            if (VkMessageBox(question, MB_YESNO | MB_ICONQUESTION, QString(), m_pParent) != IDYES)
                return Stopped;
        }
        // Where the sizes differ, only the common upper left part is added: a source of 10 rows
        // and 6 columns gives a target of 8 by 5 its first 8 rows and 5 columns.
        for (int r = 0; r < std::min(m_nRows, source.m_nRows); ++r)
            for (int c = 0; c < std::min(m_nCols, source.m_nCols); ++c) {
                // The index always uses the target's width: row 2, column 3 of a table 5 columns
                // wide is 13. The source's own width would shift the figures from the second row
                // on.
                const int i = r * m_nCols + c;
                if (i >= cells || !numericCell(i) || !IsValidNumber(values[i], 0, 0))
                    continue;
                const QString text = source.GetCell(c, r);
                if (!IsValidNumber(text, 0, 0))
                    continue;
                // The first contribution starts the sum from the target's present value; later
                // sources must not add that value again.
                if (!added[i]) {
                    sums[i] = StrToDouble(values[i]);
                    added[i] = true;
                }
                sums[i] += StrToDouble(text) / divisor;
            }
    }
    for (int i = 0; i < cells; ++i) {
        if (!added[i])
            continue;
        // Rounding happens once, on the total. Two sources of 0.004 make 0.008, written as 0.01
        // with two decimals, where rounding each first would give nothing. Grouping commas are
        // removed before the text is stored.
        const QString text = FormatNumber(sums[i], 0, 0, m_nDecimals).remove(u',');
        // Tested on the rounded text, so a total of 0.001 at two decimals also leaves the cell
        // empty.
        values[i] = StrToDouble(text) == 0.0 ? QString() : text;
    }
    m_values = values;
    // The totals lack what was skipped: said once more at the end, all together.
    if (!leftOut.isEmpty())
        VkMessageBox(QStringLiteral("以下 %1 个报表无法打开，未参与汇总：\n\n").arg(leftOut.size()) + leftOut.join(u'\n'),
                     MB_OK | MB_ICONWARNING, QString(), m_pParent);
    return Done;
}
