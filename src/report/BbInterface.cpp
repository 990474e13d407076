// The reports' part of the standard interface: the month values of every report as text,
// one line per cell.
#include "report/BbDataType.h"

#include "admin/VkYearFile.h"
#include "app/StandardInterface.h"
#include "data/AppServices.h"
#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/VkDbset.h"
#include "formula/Caculate.h"
#include "formula/VkVarTab.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "platform/db/JetDb.h"
#include "report/BbInfo7.h"
#include "report/VkbbData.h"

#include <QDir>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace {

const char16_t* const kFieldNames[] = {u"会计年度", u"会计期间", u"行号", u"列号", u"类型", u"值"};
enum Field { Year, Period, Row, Column, Type, Value, FieldCount };

QString DataFileName(std::int32_t number)
{
    return QStringLiteral("报表%1.txt").arg(number);
}

QList<CBbInfo7> Reports(JetDb& db)
{
    QList<CBbInfo7> reports;
    CBbInfo7::LoadList(QStringLiteral("Where sSubNo='' Order By nNo"), {}, reports, db);
    return reports;
}

// A number of at most `digits` characters at the start of a text.
int LeadingNumber(const QString& text, int digits)
{
    return ScanDecimalInt(QStringView(text).left(digits));
}

QString TrimLine(const QString& text)
{
    return TrimCharSet(text, u" \t\r\n");
}

// The month a line's 会计期间 gives, read from its first two characters, as a sub-table's
// number is read back ("01" is 1).
int InterfacePeriod(const QString& field)
{
    return LeadingNumber(TrimLine(field), 2);
}

long Scalar(JetDb& db, const QString& sql, const JetValues& values)
{
    JetRecordset rs = db.OpenRecordset(sql, values);
    return rs.isEOF() ? 0 : rs.getLong(0);
}

// The year of the open year file, 0 without one.
int OpenYear()
{
    CVkAppServices* services = GetAppServices();
    CVkYearFile* yearFile = services ? services->GetYearFilePtr() : nullptr;
    return yearFile ? yearFile->m_nYear : 0;
}

JetDb* OpenYearDb()
{
    CVkAppServices* services = GetAppServices();
    JetDb* db = services ? services->GetYearDatabasePtr() : nullptr;
    return db && db->IsOpen() ? db : nullptr;
}

} // namespace

QString CBbDataType::GetInterfaceDescription(JetDb& db)
{
    const QList<CBbInfo7> reports = Reports(db);
    QString text = QStringLiteral("[报表]\n报表数=%1\n").arg(reports.size());
    for (const CBbInfo7& report : reports)
        text += QStringLiteral("报表名=%1,%2\n").arg(EscapeStandardName(report.sNa), DataFileName(report.nNo));
    text += QStringLiteral("字段数=%1\n").arg(int(FieldCount));
    for (int i = 0; i < FieldCount; ++i)
        text += QStringLiteral("字段=%1,%2,2\n").arg(QString::fromUtf16(kFieldNames[i])).arg(i);
    return text;
}

QString CBbDataType::ExportInterfaceData(JetDb& db, int year, const QString& folder)
{
    for (const CBbInfo7& report : Reports(db)) {
        QStringList lines;
        QList<CBbInfo7> subTables;
        CBbInfo7::LoadList(QStringLiteral("Where nNo=? And sSubNo<>'' And sSubNo Not Like '*\\*' Order By sSubNo"),
                           {std::int64_t(report.nNo)}, subTables, db);
        for (const CBbInfo7& subTable : std::as_const(subTables)) {
            CVkbbData model;
            // A month left out would pass for one without values: the file is not written.
            const auto unread = [&](const QString& why) {
                return QStringLiteral("报表“%1”的表页“%2”不能读出%3，数据文件“%4”未写入！")
                    .arg(report.sNa, subTable.sSubNo, why, DataFileName(report.nNo));
            };
            try {
                if (!model.LoadFromDb(report.nNo, subTable.sSubNo, false, db))
                    return unread(QString());
            } catch (const JetError& error) {
                PassOnBusyFile(error);
                return unread(QStringLiteral("（%1）").arg(DatabaseErrorText(error)));
            }
            const int columns = model.nColNum;
            // A cell the import cannot place would be lost on the way: said before anything is
            // written.
            if (model.nRowNum > kInterfaceRows || columns > kInterfaceColumns)
                return QStringLiteral("报表“%1”有%2行%3列，标准接口只能容纳%4行%5列，数据文件“%6”未写入！")
                    .arg(report.sNa, QString::number(model.nRowNum), QString::number(columns),
                         QString::number(kInterfaceRows), QString::number(kInterfaceColumns), DataFileName(report.nNo));
            for (int i = 0; i < model.arCell.size() && columns > 0; ++i) {
                QString value = CVkbbData::GetPlainLayer(model.arCell[i], 0);
                if (CCaculate::IsBlank(value))
                    value = CVkbbData::GetPlainLayer(model.arCell[i], 3);
                const bool text = model.arNumFmt.value(i).first < 0 || !IsValidNumber(value, 0, 0);
                lines << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                             .arg(QString::number(year), subTable.sSubNo, QString::number(i / columns + 1),
                                  QString::number(i % columns + 1), QString::number(text ? 2 : 1),
                                  EscapeStandardText(value));
            }
        }
        const QString path = QDir(folder).filePath(DataFileName(report.nNo));
        if (!WriteStandardDataFile(path, lines))
            return StandardWriteFailure(path);
    }
    return QString();
}

bool CBbDataType::ImportInterfaceData(JetDb& db, int year, const QString& folder, const QString& description,
                                      QWidget* parent, QStringList* dropped)
{
    const QString section = GetIniSection(description, QStringLiteral("报表"));
    if (section.isEmpty())
        return true;
    QStringList names;
    for (const char16_t* name : kFieldNames)
        names << QString::fromUtf16(name);
    if (const QString refusal = StandardFieldListRefusal(description, QStringLiteral("报表"), names,
                                                         {names[Period], names[Row], names[Column], names[Value]});
        !refusal.isEmpty()) {
        VkMessageBox(refusal, MB_ICONERROR, QString(), parent);
        return false;
    }
    const int fieldCount = StandardSectionCount(section, QStringLiteral("字段数"));
    if (fieldCount < 4)
        return true;
    int position[FieldCount];
    std::fill(std::begin(position), std::end(position), -1);
    for (int i = 0; i < fieldCount; ++i) {
        const QString entry = GetIniValue(section, QStringLiteral("字段"), i);
        const QString name = TrimLine(GetField(entry, 0, u',', QChar()));
        const int at = LeadingNumber(TrimLine(GetField(entry, 1, u',', QChar())), 3);
        if (at < 0 || at >= fieldCount)
            continue;
        for (int f = 0; f < FieldCount; ++f)
            if (name == QStringView(kFieldNames[f]))
                position[f] = at;
    }
    for (int f : {Period, Row, Column, Value})
        if (position[f] < 0)
            return true;

    const int reports = StandardSectionCount(section, QStringLiteral("报表数"));
    JetTransaction transaction(db);
    for (int k = 0; k < reports; ++k) {
        const std::int32_t number = k + 1;
        const QString entry = GetIniValue(section, QStringLiteral("报表名"), k);
        const QString name =
            CutToGb18030Width(UnescapeStandardName(TrimLine(GetField(entry, 0, u',', QChar()))), 60);
        const QString fileName = TrimLine(GetField(entry, 1, u',', QChar()));
        // A report the description lists without its file, or with a name that leads out of
        // the folder or to something that is no plain file, refuses the import: the folder
        // is not what it claims.
        const QString path = StandardDataFilePath(folder, fileName);
        if (path.isEmpty()) {
            VkMessageBox(StandardDataFileRefusal(fileName), MB_ICONERROR, QString(), parent);
            return false;
        }
        QStringList lines;
        QList<int> numbers;
        if (const QString refusal = ReadStandardDataFile(path, lines, &numbers); !refusal.isEmpty()) {
            // What was imported is dropped with the year file being rebuilt; the open one stays.
            VkMessageBox(refusal, MB_ICONERROR, QString(), parent);
            return false;
        }
        // The lines not taken whole, each with why; the question names them.
        QStringList notTaken;
        // The grid the lines give, empty cells included: the export writes every cell, so a
        // month's sub-table and the report's size arrive though their last cells are empty.
        int rows = 0, columns = 0;
        QSet<int> months;  // the month sub-tables made
        // The line that gave each cell (month, row, column): a later line for the same cell
        // replaces it, as two sub-tables of one month number would otherwise both fill it.
        QHash<QString, int> given;
        for (int at = 0; at < lines.size(); ++at) {
            const QString& line = lines[at];
            const QStringList fields = line.split(u'\t');
            if (CCaculate::IsBlank(line))
                continue;
            const auto drop = [&](const QString& why) {
                notTaken << QStringLiteral("第%1行%2").arg(QString::number(numbers.value(at)), why);
            };
            if (fields.size() != fieldCount) {
                drop(QStringLiteral("有%1个字段（应为%2个）").arg(QString::number(fields.size()), QString::number(fieldCount)));
                continue;
            }
            const int period = InterfacePeriod(fields[position[Period]]);
            const int row = ScanDecimalInt(fields[position[Row]]);
            const int column = ScanDecimalInt(fields[position[Column]]);
            const QString whole = UnescapeStandardName(fields[position[Value]]);
            const QString value = CutToGb18030Width(whole, 250);
            QString why;
            if (position[Year] >= 0 && LeadingNumber(TrimLine(fields[position[Year]]), 4) != year)
                why = QStringLiteral("的会计年度不是%1").arg(year);
            else if (period < 1 || period > 12)
                why = QStringLiteral("的会计期间不在1至12之间");
            else if (row < 1 || row > kInterfaceRows)
                why = QStringLiteral("的行号不在1至%1之间").arg(kInterfaceRows);
            else if (column < 1 || column > kInterfaceColumns)
                why = QStringLiteral("的列号不在1至%1之间").arg(kInterfaceColumns);
            if (!why.isEmpty()) {
                if (!value.isEmpty())  // an empty cell loses nothing
                    drop(why);
                continue;
            }
            const QString subTable = QString::number(period);
            if (!months.contains(period)) {
                ExecOrThrow(db, QStringLiteral("Insert into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,'月','')"),
                            {std::int64_t(number), subTable});
                months.insert(period);
            }
            rows = std::max(rows, row);
            columns = std::max(columns, column);
            const JetValues cell = {std::int64_t(number), subTable, std::int64_t(column), std::int64_t(row)};
            const QString place = QStringLiteral("%1/%2/%3").arg(period).arg(row).arg(column);
            if (const auto earlier = given.constFind(place); earlier != given.cend()) {
                drop(QStringLiteral("与第%1行是同一单元格（%2月第%3行第%4列），以后一行为准")
                         .arg(QString::number(*earlier), QString::number(period), QString::number(row), QString::number(column)));
                ExecOrThrow(db, QStringLiteral("Delete From bbInfo6 Where nNo=? And sSubNo=? And nx=? And ny=?"), cell);
            }
            given.insert(place, numbers.value(at));
            if (value.isEmpty())
                continue;  // an empty cell: no text to store
            if (value != whole)
                drop(QStringLiteral("的值超过250字节，只导入了前250字节"));
            JetValues withValue = cell;
            withValue.emplace_back(value);
            ExecOrThrow(db, QStringLiteral("Insert into bbInfo6(nNo,sSubNo,nx,ny,sValue) Values(?,?,?,?,?)"), withValue);
        }
        if (!notTaken.isEmpty() && dropped) {
            constexpr int kNamed = 10;
            *dropped << QStringLiteral("报表“%1”的数据文件“%2”中有%3行未能完整导入：%4%5。")
                            .arg(name, fileName, QString::number(notTaken.size()),
                                 notTaken.mid(0, kNamed).join(QStringLiteral("；")),
                                 notTaken.size() > kNamed ? QStringLiteral("；等") : QString());
        }
        ExecOrThrow(db, QStringLiteral("Insert into bbInfo7(nNo,sSubNo,sNa,srptNo) Values(?,'',?,'')"),
             {std::int64_t(number), name});
        // A report of no cells gets the grid of a new one.
        if (rows == 0 || columns == 0) {
            rows = 10;
            columns = 4;
        }
        ExecOrThrow(db,
             QStringLiteral("Insert into bbInfo(nNo,sNa,sCopyRight,sWritePsd,sReadPsd,nRowNum,nColNum) "
                            "Values(?,?,'','','',?,?)"),
             {std::int64_t(number), name, std::int64_t(rows), std::int64_t(columns)});
        for (int r = 1; r <= rows; ++r)
            ExecOrThrow(db, QStringLiteral("Insert into bbInfo3(nNo,sFlg,nxy,nValue) Values(?,'1',?,70)"),
                 {std::int64_t(number), std::int64_t(r)});
        for (int c = 1; c <= columns; ++c)
            ExecOrThrow(db, QStringLiteral("Insert into bbInfo3(nNo,sFlg,nxy,nValue) Values(?,'0',?,400)"),
                 {std::int64_t(number), std::int64_t(c)});
        // The files carry no variables; without the ones a new report gets, #y, #z and the
        // rest would name nothing in the formulas typed into the report after the import.
        CVkVarTab variables;
        variables.nSoft = 3;
        variables.nNo = number;
        AddDefaultVariables(variables);
        variables.Save(db);
    }
    transaction.commit();
    return true;
}

QString CBbDataType::GetStandardSections()
{
    JetDb* db = OpenYearDb();
    return db ? GetInterfaceDescription(*db) : QString();
}

QString CBbDataType::ExportStandardData(const QString& folder)
{
    JetDb* db = OpenYearDb();
    return db ? ExportInterfaceData(*db, OpenYear(), folder) : QString();
}

bool CBbDataType::ImportStandardData(JetDb& db, const QString& folder, const QString& description,
                                     StandardImportReport& report)
{
    return ImportInterfaceData(db, OpenYear(), folder, description, nullptr, &report.notes);
}

void CBbDataType::GetStandardRecordKinds(QList<StandardRecordKind>& kinds)
{
    // The interface carries a report's name and its months' values; its layout stays behind.
    for (const char16_t* carried : {u"bbInfo", u"bbInfo6", u"bbInfo7"})
        kinds.append({QString::fromUtf16(carried), QString(), QString()});
    kinds.append({QStringLiteral("bbInfo1"), QStringLiteral("报表的页面设置"), QStringLiteral("条")});
    kinds.append({QStringLiteral("bbInfo2"), QStringLiteral("报表的分页"), QStringLiteral("条")});
    kinds.append({QStringLiteral("bbInfo3"), QStringLiteral("报表的行高和列宽"), QStringLiteral("条")});
    kinds.append({QStringLiteral("bbInfo4"), QStringLiteral("报表的格式"), QStringLiteral("条")});
    kinds.append({QStringLiteral("bbInfo5"), QStringLiteral("报表的公式和文字"), QStringLiteral("条")});
    for (const char16_t* groups : {u"FMT1", u"FMT2", u"FMT3"})
        kinds.append({QString::fromUtf16(groups), QStringLiteral("报表目录的分类"), QStringLiteral("条")});
    kinds.append({QStringLiteral("SheetTab"), QStringLiteral("报表目录中的表格"), QStringLiteral("条")});
}

namespace {

// A report of the catalogue with what the import could change of it.
struct CatalogueReport {
    std::int32_t number = 0;
    bool locked = false;                      // a password to open or to change it
    QList<std::pair<QString, QString>> subs;  // its sub-tables: number and name
};

// The reports of a year by name; a name two reports share names neither.
QMap<QString, CatalogueReport> ReportsByName(JetDb& db)
{
    QMap<QString, CatalogueReport> reports;
    QSet<QString> shared;
    db.ForEachRow(QStringLiteral("Select nNo,rtrim(sNa) From bbInfo7 Where sSubNo='' Order By nNo"), {},
                  [&](const JetRow& row) {
                      const QString name = row.getText(1);
                      if (reports.contains(name))
                          shared.insert(name);
                      reports.insert(name, CatalogueReport{std::int32_t(row.getDouble(0)), false, {}});
                  });
    for (const QString& name : std::as_const(shared))
        reports.remove(name);
    for (CatalogueReport& report : reports) {
        report.locked = Scalar(db, QStringLiteral("Select Count(*) From bbInfo Where nNo=? And (sWritePsd<>'' Or sReadPsd<>'')"),
                               {std::int64_t(report.number)}) > 0;
        db.ForEachRow(QStringLiteral("Select rtrim(sSubNo),rtrim(sNa) From bbInfo7 Where nNo=? And sSubNo<>'' Order By sSubNo"),
                      {std::int64_t(report.number)},
                      [&report](const JetRow& row) { report.subs.append({row.getText(0), row.getText(1)}); });
    }
    return reports;
}

} // namespace

void CBbDataType::GetStandardImportChanges(JetDb& present, JetDb& rebuilt, QStringList& changes)
{
    const QMap<QString, CatalogueReport> held = ReportsByName(present), kept = ReportsByName(rebuilt);
    QStringList renumbered, unlocked;
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const auto after = kept.constFind(it.key());
        if (after == kept.cend())
            continue;  // counted among the reports the import brings
        const QString report = QStringLiteral("“%1”").arg(it.key());
        if (after->number != it->number)
            renumbered << QStringLiteral("%1由%2号变为%3号").arg(report, QString::number(it->number), QString::number(after->number));
        if (it->locked && !after->locked)
            unlocked << report;
        // The files carry a sub-table's cells under its month: each arrives as the month
        // sub-table of its number, or not at all.
        QStringList becoming, dropped;
        for (const auto& [number, name] : it->subs) {
            const int period = number.contains(u'\\') ? 0 : InterfacePeriod(number);
            const QString as = period >= 1 && period <= 12 ? QString::number(period) : QString();
            const auto arrived = std::find_if(after->subs.cbegin(), after->subs.cend(),
                                              [&as](const auto& sub) { return !as.isEmpty() && sub.first == as; });
            if (arrived == after->subs.cend())
                dropped << QStringLiteral("“%1 %2”").arg(number, name);
            else if (arrived->first != number || arrived->second != name)
                becoming << QStringLiteral("“%1 %2”将成为“%3 %4”").arg(number, name, arrived->first, arrived->second);
        }
        if (!becoming.isEmpty())
            changes << QStringLiteral("报表%1的表页").arg(report) + becoming.join(u'、') + QStringLiteral("（接口文件只按月份传递表页）。");
        if (!dropped.isEmpty())
            changes << QStringLiteral("报表%1的表页%2导入后将没有（接口文件只传递1至12月的第一级表页）。")
                           .arg(report, StandardNameList(dropped, QStringLiteral("张表页")));
    }
    if (!renumbered.isEmpty())
        changes << QStringLiteral("报表的表号将改变：%1。").arg(StandardNameList(renumbered, QStringLiteral("张报表")));
    if (!unlocked.isEmpty())
        changes << QStringLiteral("以下报表的口令将被清除：%1。").arg(StandardNameList(unlocked, QStringLiteral("张报表")));
}

void CBbDataType::GetStandardNotCarried(QStringList& what)
{
    what << QStringLiteral("报表的口令") << QStringLiteral("报表1至12月以外的表页和下级表页（其余表页都作为月份表页导入）");
}

void CBbDataType::GetStandardCounts(JetDb& db, QList<StandardCount>& counts)
{
    counts.append({QStringLiteral("报表"), QStringLiteral("张"),
                   Scalar(db, QStringLiteral("Select Count(*) From bbInfo7 Where sSubNo=''"), {}), true});
}
