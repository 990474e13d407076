/*
 * Brings the totals of subordinate units into the PM table of the open account set, as rows with
 * JC "1" and the unit's code in DW, and answers queries about them. An import turns the unit's
 * location into a file path, reads that file's totals into memory, checks them, and only then
 * swaps the old rows for the new ones in one transaction. The later functions check codes against
 * their definitions and return per-unit results that share their index with the unit list.
 */
#include "split/CkReported.h"

#include "split/CkDw.h"

#include "data/AccountCalendar.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

bool IsReportMonth(const QString& tt)
{
    // The digit test is needed beside the range test: toInt reads "+1" as 1, and such a text would
    // otherwise pass as a month.
    if (tt.size() != 2 || !tt[0].isDigit() || !tt[1].isDigit())
        return false;
    const int month = tt.toInt();
    return month >= 1 && month <= 12;
}

bool IsValidReportedLine(const CCkPm& line)
{
    return IsReportMonth(line.TT) && (line.F == 1 || line.F == -1) && std::isfinite(line.MY) && std::isfinite(line.NU) &&
           (line.Cer.isEmpty() || line.Cer == QStringLiteral("0000")) && !line.KNO.isEmpty() &&
           line.KNO.size() <= 25 && line.KNOx[0].size() <= 16 && line.KNOx[1].size() <= 16 && line.bz.size() <= 1;
}

int ReplaceReportedLines(JetDb& db, const QString& unitCode, const QString& unitName, const QString& upToMonth,
                         CCkPmArray lines)
{
    // The lines are a copy, so stamping them leaves the caller's list as it was. TT must already
    // hold a valid month, because its number goes into the date.
    for (CCkPm& line : lines) {
        line.DW = unitCode;
        line.Mk = 4;
        // MRY holds 40 characters; a long unit name loses its end, not the line.
        line.Mry = (unitName + line.TT + QStringLiteral("月报表数据")).left(40);
        line.T = FormatMonthBoundary(db, line.TT.toInt(), !line.Cer.isEmpty());
        line.Opno.clear();
        line.LY = QStringLiteral("0");
    }
    JetTransaction transaction(db);
    // JC='1' spares the account set's own lines that carry the same unit code. With a month given,
    // TT<=? compares texts, which follows the calendar because months have two digits. Later
    // months stay, so the new lines must not reach past that month, or they would stand beside the
    // old ones.
    if (upToMonth.isEmpty())
        db.Execute(QStringLiteral("Delete From PM Where DW=? And JC='1'"), {unitCode}, dbFailOnError);
    else
        db.Execute(QStringLiteral("Delete From PM Where DW=? And JC='1' And TT<=?"), {unitCode, upToMonth},
                   dbFailOnError);
    const int written = CCkPm::InsertList(1, lines, db);
    transaction.commit();
    return written;
}

void DeleteReportedData(JetDb& db, const QString& month, const QStringList& codes)
{
    JetTransaction transaction(db);
    for (const QString& code : codes) {
        if (month.isEmpty())
            db.Execute(QStringLiteral("Delete From PM Where JC='1' And DW=?"), {code}, dbFailOnError);
        else
            db.Execute(QStringLiteral("Delete From PM Where JC='1' And DW=? And TT=?"), {code, month},
                       dbFailOnError);
    }
    transaction.commit();
}

int OpenUnitDatabase(const QString& path, JetDb& unitDb)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        VkMessageBox(QStringLiteral("文件“%1”不存在！").arg(path), MB_ICONERROR);
        return 0;
    }
    try {
        unitDb.Open(path, true);
        // A database without a PM table is closed and ends at the same message as one the engine
        // refuses. On 1 the file stays open for the caller.
        if (unitDb.TableExists(QStringLiteral("PM")))
            return 1;
        unitDb.Close();
    } catch (const JetError& error) {
        if (unitDb.IsOpen())
            unitDb.Close();
        // A unit's file its own operator holds is no failed file: the busy message, with 重试.
        PassOnBusyFile(error);
    }
    VkMessageBox(QStringLiteral("打开数据文件“%1”失败！").arg(path), MB_ICONERROR);
    return 0;
}

QString ResolveUnitFolder(JetDb& db, const QString& location)
{
    QString folder = location;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    // Without this return an empty text would resolve to the year file's own folder, and
    // UnitYearFilePath would then name the open file itself as the unit's.
    if (folder.isEmpty())
        return QString();
    // With the year file in /data/main, the location "..\b\" has become "../b" here and resolves
    // to /data/b.
    return QDir::cleanPath(QDir(QFileInfo(db.GetName()).absolutePath()).absoluteFilePath(folder));
}

QString UnitYearFilePath(JetDb& db, const QString& location)
{
    const QString folder = ResolveUnitFolder(db, location);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QFileInfo(db.GetName()).fileName());
}

bool ImportReportedData(JetDb& db, const QString& unitCode, const QString& unitName, const QString& location)
{
    const QString path = UnitYearFilePath(db, location);
    if (path.isEmpty())
        return false;
    CCkPmArray lines;
    {
        JetDb unitDb;
        if (!OpenUnitDatabase(path, unitDb))
            return false;
        try {
            CCkPm().LoadTotals(-1, QStringLiteral("12"), lines, unitDb);
        } catch (const JetError& error) {
            PassOnBusyFile(error);
            VkMessageBox(QStringLiteral("打开数据文件“%1”失败！").arg(path), MB_ICONERROR);
            return false;
        }
    }
    // Every line is checked before the first write, so one bad line refuses the whole file. A file
    // without totals passes the loop; the replacement then removes the unit's old lines and the
    // result is still true.
    for (const CCkPm& line : lines)
        if (!IsValidReportedLine(line)) {
            VkMessageBox(QStringLiteral("打开数据文件“%1”失败！").arg(path), MB_ICONERROR);
            return false;
        }
    ReplaceReportedLines(db, unitCode, unitName, QString(), lines);
    return true;
}

int LoadDistinctCodes(const QString& table, const QString& column, QStringList& codes, JetDb& db)
{
    codes.clear();
    JetRecordset rs = db.OpenRecordset(
        QStringLiteral("Select distinct Rtrim(%1) From %2 Where %1<>''").arg(column, table));
    for (; !rs.isEOF(); rs.moveNext())
        codes << rs.getText(0);
    // In code order, so a listing of offending codes reads the same every time.
    codes.sort();
    return int(codes.size());
}

int FindUndefinedCodes(const QStringList& used, const QStringList& defined, QString& out, int project)
{
    out.clear();
    int listed = 0;
    for (const QString& code : used) {
        bool found = false;
        bool notLowest = false;
        // Subject 101 is not of the lowest level when 101-01 is defined, while 1012 is no child of
        // 101 because the "-" is missing. Project codes have no separator, so any longer code with
        // the same beginning counts as a child.
        const QString below = project ? code : code + QLatin1Char('-');
        for (const QString& other : defined) {
            if (other.startsWith(below) && other != code) {
                notLowest = true;
                break;
            }
            if (other == code)
                found = true;
        }
        if (found && !notLowest)
            continue;
        // Project code 201 is listed as "2-01".
        out += project && !code.isEmpty() ? code.left(1) + QLatin1Char('-') + code.mid(1) : code;
        out += ++listed % 4 == 0 ? QLatin1Char('\n') : QLatin1Char('\t');
    }
    return listed == 0 ? 1 : 0;
}

int CCkDw::GetOpeningByUnit(const QString& subject, const QString& first, const QString& second, JetDb& db,
                            CCkDwArray& units, QList<double>& amounts)
{
    const int n = CCkDw().LoadList(units, db);
    if (n <= 0)
        return 0;
    amounts = QList<double>(n, 0.0);
    // f carries the direction as 1 or -1, so the sum nets both sides: 300 with 1 and 100 with -1
    // give 200.
    QString sql = QStringLiteral("Select Sum(f*my),DW From PM Where JC='0' And Cer='' And KNO=? And DW<>''");
    JetValues params{subject};
    // An empty project code sets no condition. Each value is added together with its placeholder,
    // so with only the second code given the text gains KNO1=? and the parameters stay in step.
    const QString codes[] = {first, second};
    for (int i = 0; i < 2; ++i)
        if (!codes[i].isEmpty()) {
            // Equality, not a prefix: a parent project's balance is not its children's.
            sql += QStringLiteral(" And KNO%1=?").arg(i);
            params.push_back(codes[i]);
        }
    sql += QStringLiteral(" Group By DW");
    for (JetRecordset rs = db.OpenRecordset(sql, params); !rs.isEOF(); rs.moveNext()) {
        const QString dw = rs.getText(1);
        // A unit code missing from the list is dropped, and a unit without opening lines keeps
        // 0.0.
        for (int i = 0; i < n; ++i)
            if (units[i].KNO == dw) {
                amounts[i] = rs.getDouble(0);
                break;
            }
    }
    return int(units.size());
}

int CCkDw::GetReportedUnits(JetDb& db, const QString& month, CCkDwArray& units, QList<int>& reported)
{
    const int n = CCkDw().LoadList(units, db);
    reported = QList<int>(n > 0 ? n : 0, 0);
    for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select Distinct DW From PM Where JC='1' And TT=?"), {month});
         !rs.isEOF(); rs.moveNext()) {
        const QString dw = rs.getText(0);
        for (int i = 0; i < n; ++i)
            if (units[i].KNO == dw) {
                reported[i] = 1;
                break;
            }
    }
    return n;
}
