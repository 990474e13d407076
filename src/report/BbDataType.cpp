/*
 * Supplies the reports module: it builds and upgrades the report tables of a year file, seeds and
 * carries forward their contents, and hands the opening of reports to an editor registered from
 * outside. One array of DDL statements feeds creation, upgrade and the published statement list,
 * so its order matters to three methods. The editor and its template maker sit in two file-wide
 * pointers that must be set before reports are opened or templates registered; without them a
 * message or a plain template stands in. Writes to a year file run inside a JetTransaction that is
 * committed as the last database step.
 */
#include "report/BbDataType.h"

#include "app/DocTemplate.h"
#include "data/TableCopy.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "report/VkbbFileDialog.h"

#include <QSet>

namespace {

// Not owned here: the pointer is kept as given and not deleted by this code, so the registered
// editor has to outlive its use.
CVkbbReportOpener* g_opener = nullptr;
CBbDataType::TemplateMaker g_templateMaker = nullptr;

struct ReportTable {
    const char* name;
    const char* create;
    const char* index;  // "" for none
};

// Position counts: GetReportTableDdl lists the first eight entries, and UpgradeReportTables takes
// entries 6 and 7 as bbInfo6 and bbInfo7. A new table belongs at the end, or those numbers have to
// change with it.
const ReportTable kTables[] = {
    {"bbInfo",
     "Create Table bbInfo(\tnNo Long,\tsNa Char(60),\tsCopyRight Char(10),\tsWritePsd Char(20),\tsReadPsd Char(20),"
     "\tnRowNum Long,\tnColNum Long)",
     "Create Index bbInfo On bbInfo(nNo)"},
    {"bbInfo1",
     "Create Table bbInfo1(\tnNo Long,\trectBound char(30),\trectStatic char(30),\tsizePaper char(12),"
     "\tbIsRowFirst Long,\tnScrFact Long,\tnLpFact Long)",
     "Create Index bbInfo1 On bbInfo1(nNo)"},
    {"bbInfo2", "Create Table bbInfo2(nNo Long,sFlg Char(1),sValue Char(20))", "Create Index bbInfo2 On bbInfo2(nNo,sFlg)"},
    {"bbInfo3", "Create Table bbInfo3(nNo Long,sFlg Char(1),nxy Long,nValue Long)",
     "Create Index bbInfo3 On bbInfo3(nNo,sFlg,nxy)"},
    {"bbInfo4", "Create Table bbInfo4(nNo Long,sFlg Char(1),nx Long,ny Long,sValue char(30))",
     "Create Index bbInfo4 On bbInfo4(nNo,sFlg,nx,ny)"},
    {"bbInfo5", "Create Table bbInfo5(nNo Long,sFlg Char(1),nx Long,ny Long,sValue char(250))",
     "Create Index bbInfo5 On bbInfo5(nNo,sFlg,nx,ny)"},
    {"bbInfo6", "Create Table bbInfo6(nNo Long,sSubNo char(15),nx Long,ny Long,sValue char(250))",
     "Create Index bbInfo6 On bbInfo6(nNo,sSubNo,nx,ny)"},
    {"bbInfo7", "Create Table bbInfo7(nNo Long,sSubNo char(15),sNa Char(60),srptNo Char(20))",
     "Create Index bbInfo7 On bbInfo7(nNo,sSubNo)"},
    {"FMT1", "Create Table FMT1(N1 Long,Na Char(100))", ""},
    {"FMT2", "Create Table FMT2(N1 Long,N2 Long,Na Char(100))", ""},
    {"FMT3", "Create Table FMT3(N1 Long,N2 Long,N3 Long,Na Char(100))", ""},
    {"SheetTab", "Create Table SheetTab(N1 Long,N2 Long,Na Char(250),pth Char(250))", ""},
};

// With dbFailOnError a statement that fails raises an error instead of passing quietly, so a
// caller's transaction does not reach its commit.
void Exec(JetDb& db, const char* sql)
{
    db.Execute(QString::fromUtf8(sql), dbFailOnError);
}

// The report tables of a file made before reports had sub-table levels and a catalogue:
// bbInfo6 numbered its sub-tables with a whole number.
void UpgradeReportTables(JetDb& db)
{
    // The old rows wait in bbInfotmp because bbInfo6 is dropped and made again with a text sSubNo.
    // The order is fixed: copy out, drop, create, copy back, and only then drop the holding table.
    Exec(db, "Create Table bbInfotmp(nNo Long,nSubNo Long,nx Long,ny Long,sValue char(250))");
    Exec(db, "Insert Into bbInfotmp(nNo,nSubNo,nx,ny,sValue) Select nNo,nSubNo,nx,ny,sValue From bbInfo6");
    Exec(db, "Drop Table bbInfo6");
    Exec(db, kTables[6].create);
    // Left turns the whole number into text of at most 15 characters, the width of sSubNo:
    // sub-table 12 becomes "12".
    Exec(db, "Insert Into bbInfo6(nNo,sSubNo,nx,ny,sValue) Select nNo,Left(nSubNo,15),nx,ny,sValue From bbInfotmp");
    Exec(db, "Drop Table bbInfotmp");
    Exec(db, kTables[6].index);
    Exec(db, kTables[7].create);
    // An empty sSubNo marks the report itself, so each bbInfo row gives one catalogue entry.
    Exec(db, "Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Select nNo,'',sNa,'' From bbInfo");
    // Reads the refilled bbInfo6, so it has to come after the copy back. Distinct gives one entry
    // per sub-table however many cells it has: 40 cells under report 5, sub-table 3 make the
    // single row (5,'3').
    Exec(db, "Insert Into bbInfo7(nNo,sSubNo,sNa,srptNo) Select distinct nNo,sSubNo,'月','' From bbInfo6");
    Exec(db, kTables[7].index);
}

} // namespace

CBbDataType::CBbDataType()
{
    // The same number marks this module's rows in VKVAR (nSoft=3) when variables are carried
    // forward.
    m_nId = 3;
    m_nResourceId = 304;
    m_strLabel = QStringLiteral("报表");
    InstallReportLoader();
}

void CBbDataType::RegisterTemplates()
{
    // The maker is consulted at this moment, so one set later does not change a template already
    // added.
    AddTemplate(g_templateMaker ? g_templateMaker(m_nResourceId) : new CMultiDocTemplate(m_nResourceId));
    CVkDataType::RegisterTemplates();
}

void CBbDataType::GetReportTableDdl(QStringList& statements)
{
    // Eight tables with a create and an index statement each give 16 statements. The FMT tables
    // and SheetTab have no index and are not part of this list.
    for (int i = 0; i < 8; ++i)
        statements << QString::fromUtf8(kTables[i].create) << QString::fromUtf8(kTables[i].index);
}

void CBbDataType::CreateTables(JetDb& db)
{
    // bbInfo1 and bbInfo6 without bbInfo7 is the sign of a file older than the catalogue. A new
    // empty file has none of the three and goes through plain creation instead.
    const bool upgrade = db.TableExists(QStringLiteral("bbInfo1")) && !db.TableExists(QStringLiteral("bbInfo7"))
                         && db.TableExists(QStringLiteral("bbInfo6"));
    // Opening a file that has every table takes no write lock: other operators may be saving.
    bool missing = false;
    for (const ReportTable& table : kTables)
        missing = missing || !db.TableExists(QString::fromUtf8(table.name));
    if (!upgrade && !missing)
        return;
    // Shown before the transaction begins, so that the file is not held while the operator reads
    // the message.
    if (upgrade)
        VkMessageBox(QStringLiteral("需要为“报表的多级化”而升级本年度数据"), MB_ICONINFORMATION);
    JetTransaction transaction(db);
    if (upgrade)
        UpgradeReportTables(db);
    for (const ReportTable& table : kTables) {
        // Looked up again here because the upgrade has already made bbInfo7; creating it a second
        // time would fail.
        if (db.TableExists(QString::fromUtf8(table.name)))
            continue;
        Exec(db, table.create);
        if (*table.index)
            Exec(db, table.index);
    }
    transaction.commit();
}

// Format 1 gets one key, the year; format 2 gets two, year and month. For 2024 the values are
// (1,1,1,'2024'), (2,1,1,'2024') and (2,2,1,'1') to (2,2,12,'12'). The rows go in without a look
// for existing ones, so the FMT tables are expected to be empty.
void CBbDataType::InitNewYearFile(JetDb& db, int year)
{
    JetTransaction transaction(db);
    Exec(db, "Insert Into FMT1(N1,Na) Values(1,'年报表')");
    Exec(db, "Insert Into FMT1(N1,Na) Values(2,'月报表')");
    Exec(db, "Insert Into FMT2(N1,N2,Na) Values(1,1,'年度')");
    Exec(db, "Insert Into FMT2(N1,N2,Na) Values(2,1,'年度')");
    Exec(db, "Insert Into FMT2(N1,N2,Na) Values(2,2,'月份')");
    for (int format = 1; format <= 2; ++format)
        db.Execute(QStringLiteral("Insert Into FMT3(N1,N2,N3,Na) Values(%1,1,1,'%2')").arg(format).arg(year),
                   dbFailOnError);
    for (int month = 1; month <= 12; ++month)
        db.Execute(QStringLiteral("Insert Into FMT3(N1,N2,N3,Na) Values(2,2,%1,'%1')").arg(month), dbFailOnError);
    transaction.commit();
}

void CBbDataType::CopyNewYearTables(JetDb&, JetDb& next)
{
    // The year comes from the new file's own SYSTAB row; when that row is absent or null, no
    // default groups are written.
    JetRecordset year = next.OpenRecordset(QStringLiteral("Select PY From SYSTAB"));
    if (!year.isEOF() && !year.isNull(0))
        InitNewYearFile(next, year.getLong(0));
}

void CBbDataType::GetFunctionList(QStringList& codes, QStringList& names)
{
    codes << QStringLiteral("01") << QStringLiteral("02") << QStringLiteral("03") << QStringLiteral("04");
    names << QStringLiteral("报表文件组格式设置") << QStringLiteral("报表文件组的格式指定") << QStringLiteral("导出报表")
          << QStringLiteral("载入报表");
}

void CBbDataType::GetCarryForwardTables(QList<int>& numbers, QStringList& names, QStringList& texts)
{
    numbers << 0 << 1;
    names << QStringLiteral("报表表样") << QStringLiteral("报表文件组");
    texts << QStringLiteral("bbInfo bbInfo1") << QStringLiteral("FMT1 FMT2 FMT3 SheetTab");
}

bool CBbDataType::CarryForwardTable(int number, const QString&, JetDb& thisYear, JetDb& nextYear, QWidget* progress)
{
    if (number == 1) {
        // A value that names the earlier year (the year of a default format) names the new one
        // in the new year: rows with the old year's label would open last year's files.
        const auto yearOf = [](JetDb& db) {
            if (!db.TableExists(QStringLiteral("SYSTAB")))
                return QString();
            JetRecordset rs = db.OpenRecordset(QStringLiteral("Select PY From SYSTAB"));
            return rs.isEOF() || rs.isNull(0) ? QString() : QString::number(rs.getLong(0));
        };
        const QString oldYear = yearOf(thisYear);
        const QString newYear = yearOf(nextYear);
        // The file groups go together or not at all.
        JetTransaction transaction(nextYear);
        CopyTableRows(thisYear, nextYear, QStringLiteral("FMT1"), progress, {QStringLiteral("N1")});
        CopyTableRows(thisYear, nextYear, QStringLiteral("FMT2"), progress, {QStringLiteral("N1"), QStringLiteral("N2")});
        for (JetRecordset rs = thisYear.OpenRecordset(QStringLiteral("Select N1,N2,N3,Rtrim(Na) From FMT3"));
             !rs.isEOF(); rs.moveNext()) {
            const JetValues key{rs.value(0), rs.value(1), rs.value(2)};
            ShowCopyProgress(progress, QStringLiteral("%1  %2  %3  ").arg(rs.getText(0), rs.getText(1), rs.getText(2)));
            // A key the next year already holds keeps its value, so running the item again does
            // not add the row twice.
            if (nextYear.OpenRecordset(QStringLiteral("Select Count(*) From FMT3 Where N1=? And N2=? And N3=?"), key)
                    .getLong(0)
                > 0)
                continue;
            // With 2023 carried into 2024, row (1,1,1,'2023') is written as '2024'. If the next
            // year already lists '2024' under N1=1, N2=1 at another N3, the row is skipped,
            // because the same value would otherwise stand there twice.
            const bool oldLabel = !oldYear.isEmpty() && rs.getText(3) == oldYear;
            // The key's value for the new year may stand already (a default format's).
            if (oldLabel
                && nextYear.OpenRecordset(QStringLiteral("Select Count(*) From FMT3 Where N1=? And N2=? And Na=?"),
                                          {key[0], key[1], newYear})
                           .getLong(0)
                       > 0)
                continue;
            const QString label = oldLabel ? newYear : rs.getText(3);
            nextYear.Execute(QStringLiteral("Insert Into FMT3(N1,N2,N3,Na) Values(?,?,?,?)"),
                             {key[0], key[1], key[2], rs.isNull(3) ? JetValue() : JetValue(label)}, dbFailOnError);
        }
        CopyTableRows(thisYear, nextYear, QStringLiteral("SheetTab"), progress, {QStringLiteral("N1")});
        transaction.commit();
        return true;
    }
    // An item number other than 0 and 1 is answered as done without touching either file.
    if (number != 0)
        return true;
    // A report is carried whole or not at all: a number the next year already uses keeps
    // that year's report, and no table receives this year's rows of it.
    QSet<std::int32_t> taken;
    // The set is complete before the first insert and is not updated afterwards. Looking numbers
    // up during the copy would find the bbInfo row just written for a report and so drop its rows
    // in the other seven tables.
    for (const char* table : {"bbInfo", "bbInfo7"}) {
        if (!nextYear.TableExists(QString::fromUtf8(table)))
            continue;
        for (JetRecordset rs = nextYear.OpenRecordset(QStringLiteral("Select nNo From %1").arg(QString::fromUtf8(table)));
             !rs.isEOF(); rs.moveNext())
            taken.insert(rs.getLong(0));
    }
    // The sub-tables come with their contents (bbInfo6): a unit's sub-table keeps what was typed
    // into it, as the report keeps its cells.
    static const char* const tables[] = {"bbInfo",  "bbInfo1", "bbInfo2", "bbInfo3",
                                         "bbInfo4", "bbInfo5", "bbInfo6", "bbInfo7"};
    JetTransaction transaction(nextYear);
    for (const char* name : tables) {
        const QString table = QString::fromUtf8(name);
        if (!thisYear.TableExists(table) || !nextYear.TableExists(table))
            continue;
        QStringList columns;
        // The names come from this year's table and are used on both sides, so the column order
        // may differ between the files. A column that the next year's table lacks makes the insert
        // fail, and the whole item with it.
        for (const JetFieldInfo& field : thisYear.Fields(table))
            columns << field.name;
        const QString list = columns.join(u',');
        const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(u',');
        JetRecordset rows = thisYear.OpenRecordset(QStringLiteral("Select %1 From %2").arg(list, table));
        const int nNoColumn = rows.requireColumn(QStringLiteral("nNo"));
        for (; !rows.isEOF(); rows.moveNext()) {
            if (taken.contains(rows.getLong(nNoColumn)))
                continue;
            JetValues values;
            for (int c = 0; c < rows.columnCount(); ++c)
                values.push_back(rows.value(c));
            nextYear.Execute(QStringLiteral("Insert Into %1(%2) Values(%3)").arg(table, list, marks), values,
                             dbFailOnError);
        }
    }
    // A report's variables go where it goes: without them its formulas fail on #y, #z and #n.
    if (thisYear.TableExists(QStringLiteral("bbInfo")) && thisYear.TableExists(QStringLiteral("VKVAR"))
        && nextYear.TableExists(QStringLiteral("VKVAR"))) {
        for (JetRecordset reports = thisYear.OpenRecordset(QStringLiteral("Select Distinct nNo From bbInfo"));
             !reports.isEOF(); reports.moveNext()) {
            const std::int32_t nNo = reports.getLong(0);
            // Variables the next year already holds under this number are kept as a set; none of
            // this year's are mixed in.
            if (taken.contains(nNo)
                || nextYear.OpenRecordset(QStringLiteral("Select Count(*) From VKVAR Where nSoft=3 And nNo=?"), {std::int64_t(nNo)})
                           .getLong(0)
                       > 0)
                continue;
            for (JetRecordset rs = thisYear.OpenRecordset(
                     QStringLiteral("Select SVAR,SEXP,SNOTE,NTYPE From VKVAR Where nSoft=3 And nNo=?"), {std::int64_t(nNo)});
                 !rs.isEOF(); rs.moveNext())
                nextYear.Execute(QStringLiteral("Insert Into VKVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) Values(3,?,?,?,?,?)"),
                                 {std::int64_t(nNo), rs.value(0), rs.value(1), rs.value(2), rs.value(3)}, dbFailOnError);
        }
    }
    transaction.commit();
    return true;
}

void CBbDataType::GetLogOperations(QList<int>& codes, QStringList& names)
{
    codes << 0 << 1;
    names << QStringLiteral("报表文件组格式设置") << QStringLiteral("报表文件组的格式指定");
}

QObject* CBbDataType::OpenReport(const QString& path, int form, std::int32_t nNo, const QString& sSubNo,
                                 bool readOnly, QWidget* parent)
{
    if (!g_opener) {
        VkMessageBox(QStringLiteral("没有安装报表处理模块！"), MB_ICONERROR, QString(), parent);
        return nullptr;
    }
    return g_opener->OpenReport(path, form, nNo, sSubNo, readOnly);
}

void CBbDataType::SetReportOpener(CVkbbReportOpener* opener)
{
    // A later call replaces the earlier editor, and null takes it away, after which OpenReport
    // answers with its message.
    g_opener = opener;
}

void CBbDataType::SetReportTemplateMaker(TemplateMaker maker)
{
    g_templateMaker = maker;
}

CVkbbReportOpener* CBbDataType::GetReportOpener()
{
    return g_opener;
}

void CBbDataType::OpenReportFileDialog(QWidget* parent)
{
    const QString filter = QStringLiteral("Zelquin报表文件(*.QRS;*.QRX)|*.QRS;*.QRX|") + QStringLiteral("Zelquin报表子表文件(*.QRS)|*.QRS|")
                           + QStringLiteral("Zelquin报表文件(*.QRX)|*.QRX||");
    CVkbbFileDialog dialog(parent, QStringLiteral("打开报表文件"), filter, QStringLiteral("QRS"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The read-only box applies to all the files chosen together. The result is not looked at, so
    // a null answer for one file does not keep the next from being opened.
    for (const QString& path : dialog.selectedFiles())
        OpenReport(path, 0, -1, QString(), dialog.IsReadOnly(), parent);
}
