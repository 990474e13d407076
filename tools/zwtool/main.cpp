// zwtool: evaluates report-cell formulas on a year file through the program's own
// application object and module objects, without windows, dialogs or login steps, and
// without writing anything to the file.
#include "ZwApp.h"
#include "admin/VkNewYearFileDlg.h"
#include "app/LowerFolderHooks.h"
#include "app/StandardInterface.h"
#include "app/VkDataType.h"
#include "data/NumberText.h"
#include "data/TextFile.h"
#include "formula/CaculateChild.h"
#include "platform/DatabaseErrorReason.h"
#include "platform/FileWrite.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "books/ZwFaShengEDoc.h"
#include "books/ZwSanLDoc.h"
#include "report/BbCalc.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: zwtool eval YEARFILE FORMULA...\n"
    "       zwtool report YEARFILE REPORT [SUBTABLE] [MONTH]\n"
    "       zwtool export-standard YEARFILE DIR\n"
    "       zwtool import-standard [--replace] [--encoding=gb18030|utf-8] DIR YEARFILE\n"
    "       zwtool balance YEARFILE FROM TO [LEVEL]\n"
    "       zwtool book YEARFILE CODE FROM TO\n"
    "Evaluates each FORMULA as a report cell does (comments allowed; the variables of\n"
    "module 1 table 0 as stored in the file, else their defaults) and prints one line\n"
    "per formula: its result, or \"error CODE POSITION TEXT\".\n"
    "report calculates the stored report (the sub-table when given) as the calculation\n"
    "dialog does, for the month MONTH (default this month), and prints one line per row,\n"
    "values separated by tabs; failing formulas go to standard error. Nothing is stored.\n"
    "export-standard writes the standard interface files of the year file into DIR;\n"
    "import-standard rebuilds the year file (made from the defaults of the description's\n"
    "year when missing) from the files in DIR. It prints the question the window asks, with\n"
    "what comes in against what the year holds, and answers it yes, unless the import brings\n"
    "fewer vouchers, voucher lines or opening rows than the year holds, removes records its\n"
    "files do not bring back (asset cards, operators, any other table's rows), changes what\n"
    "the year holds (the unit name, operators' names and passwords, subjects' settings,\n"
    "report passwords, sub-tables) or changes the data as it comes (a description without\n"
    "凭证日期 dates each voucher the first of its month; vouchers of other preparers or\n"
    "reviewers than 102 and 103 arrive as theirs; vouchers numbered anew): then nothing is\n"
    "replaced and the status is 1, unless --replace is given.\n"
    "A file whose bytes read as UTF-8 and as GB18030 alike is refused naming its line, with\n"
    "both readings, unless it is a file of the program's own export as its description names\n"
    "it; --encoding=gb18030 reads such files as GB18030, --encoding=utf-8 refuses them as\n"
    "UTF-8 (the interface files are GB18030).\n"
    "balance prints the turnover table of the top level from FROM to TO (dates of eight\n"
    "digits; LEVEL 1, the default, or 0 for the whole tree) as the window computes it: code,\n"
    "name, opening side and amount, debit, credit, closing side and amount, tab-separated.\n"
    "book prints the detail book of CODE for the months FROM to TO (01 to 12) as the book\n"
    "window lays it out: date, voucher number, summary, debit, credit, side, balance.\n"
    "A year file another operator holds is waited for (ZWTOOL_BUSY_WAIT_MS milliseconds,\n"
    "5000 by default); a busy, damaged or unsuitable file ends the command with a message\n"
    "and exit status 1.\n";

void printLine(FILE* stream, const QString& text)
{
    const QByteArray utf8 = text.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stream);
}

int usageError(const QString& problem)
{
    printLine(stderr, QStringLiteral("zwtool: ") + problem);
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// The year file the command works on, once it is opened: what the engine refuses is told
// naming it.
QString g_yearPath;

// What the engine refused, for standard error: a file another operator holds and the read
// rule in the words the windows use, anything else as the engine said it (with the statement).
QString EngineErrorText(const JetError& error)
{
    // The read rule of a formula's statement is the program's, told as the windows tell it.
    // So is a statement sql() refuses for writing ("Delete From P0").
    const bool refusedWrite = error.message().startsWith(QLatin1String("Invalid operation: not a query"));
    return error.kind() == JetErrorClass::Locked || IsReadRuleError(error) || refusedWrite ? DatabaseErrorReason(error)
                                                                                           : error.describe();
}

// One formula's line: the result, or the evaluator's (or the engine's) error.
bool EvaluateLine(CCaculateChild& evaluator, const QString& formula, QString& line)
{
    QString result;
    int type = CCaculate::TypeNumber;
    try {
        if (evaluator.Evaluate(result, type, formula)) {
            line = result;
            return true;
        }
    } catch (const JetError& error) {
        line = QStringLiteral("error 0 0 ") + EngineErrorText(error);
        return false;
    }
    int code = 0;
    int position = 0;
    QString text;
    evaluator.GetError(&code, text, &position);
    line = QStringLiteral("error %1 %2 %3").arg(code).arg(position).arg(text);
    return false;
}

// Calculates a stored report with the calculation the dialog runs, over the whole report.
int ReportCommand(const QString& path, const QStringList& args, JetDb& db)
{
    bool ok = false;
    const int nNo = args[0].toInt(&ok);
    if (!ok || nNo < 0)
        return usageError(QStringLiteral("REPORT is a report number"));
    const QString sSubNo = args.size() > 1 ? args[1] : QString();
    int month = 0;
    if (args.size() > 2) {
        month = args[2].toInt(&ok);
        if (!ok || month < 1 || month > 12)
            return usageError(QStringLiteral("MONTH is 1 to 12"));
    }
    CVkbbData model;
    if (!model.LoadFromDb(nNo, sSubNo, false, db) || model.nRowNum < 1 || model.nColNum < 1) {
        printLine(stderr, QStringLiteral("zwtool: no such report: %1 %2").arg(nNo).arg(sSubNo));
        return kExitFailed;
    }
    model.nSelMode = 0;
    CBbCalcRun run(model, CBbTableId::Stored(path, nNo, sSubNo));
    if (month > 0)
        run.m_evaluator.EditDefaultReport().m_nMonth = month;
    run.Run();
    // The run stops on a cell whose file another operator held past the wait: the report is
    // not calculated, which the windows would offer to try again.
    if (const JetError* busy = run.BusyFile()) {
        printLine(stderr, QStringLiteral("zwtool: ") + run.CellLabel() + QStringLiteral(": ") + EngineErrorText(*busy));
        return kExitFailed;
    }
    for (int row = 0; row < model.nRowNum; ++row)
        printLine(stdout, run.m_values.mid(row * model.nColNum, model.nColNum).join(u'\t'));
    for (const CBbCalcFailure& failure : run.m_failures)
        printLine(stderr, failure.label + QStringLiteral(": ") + failure.formula.trimmed() + QStringLiteral(": ") +
                              failure.reason);
    return run.m_failures.isEmpty() ? 0 : kExitFailed;
}

// Opens the year file as the program does for the supervisor, without dialogs, and lets
// every module attach to it (its tables brought up to date).
bool OpenForSupervisor(CZwApp& app, const QString& path)
{
    g_yearPath = path;
    CVkYearFile& yearFile = app.GetYearFile();
    if (!yearFile.Open(path, QStringLiteral("101"), 0, app.m_strDataFileExt)) {
        printLine(stderr, QStringLiteral("zwtool: ") + yearFile.GetOpenErrorText(yearFile.GetLastCode()) +
                              QStringLiteral(": ") + path);
        return false;
    }
    yearFile.LoadRights();
    for (CVkDataType* module : app.GetModules())
        module->CreateTables(yearFile.m_database);
    return true;
}

// The year of the description in the folder; 0 when it cannot be read.
int DescriptionYear(CZwApp& app, const QString& folder)
{
    CVkTextFile file;
    if (!file.OpenRead(QDir(folder).filePath(app.GetStandardFileName())))
        return 0;
    QString description;
    ReadToken(file, description, QString());
    file.Close();
    description.replace(u'\r', u'\n');
    const QString account = GetIniSection(description, QStringLiteral("帐套"));
    return StrToInt(GetIniValue(account, QStringLiteral("会计年度"), 0).left(4));
}

// A new year file from the defaults of the year, as a new account set's first one is made:
// built under a name of this process (another run beside it never meets it, and a killed
// one's goes at the next start) and put in place by the writer when complete.
bool CreateDefaultYearFile(CZwApp& app, const QString& path, int year)
{
    PartFile building(path);
    try {
        JetDb db;
        db.Create(building.Path(), QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
        building.Mark();
        app.CreateSystemTables(db);
        InsertDefaultYearRows(db, year);
        db.Close();
    } catch (const JetError& error) {
        printLine(stderr, QStringLiteral("zwtool: ") + error.describe());
        return false;
    }
    if (QString reason; !building.PutInPlace(&reason, YearQuestion::Ask)) {
        printLine(stderr, QStringLiteral("zwtool: cannot create ") + path + QStringLiteral(": ") + reason);
        return false;
    }
    return true;
}

// The program without windows: the import's question is answered from its counts.
class CZwToolApp : public CZwApp {
public:
    bool m_replaceFewer = false;
    // What --encoding says files that read either way are written in: "" when not given.
    QString m_encoding;

    bool ConfirmStandardImport(const QString& question, const QList<StandardCount>& incoming,
                               const QList<StandardCount>& present, const QStringList& notes,
                               const QStringList& removed) override
    {
        printLine(stderr, QStringLiteral("zwtool: message: ") + question);
        const QString fewer = StandardImportShrinks(incoming, present);
        if (fewer.isEmpty() && notes.isEmpty() && removed.isEmpty())
            return true;
        if (m_replaceFewer)
            return true;
        // Each reason is told; an import that changes the data as it comes (dates made up,
        // operators replaced) is refused as one that brings less than the year holds.
        const QString kept = QStringLiteral("; nothing replaced (--replace replaces the year all the same)");
        if (!fewer.isEmpty())
            printLine(stderr, QStringLiteral("zwtool: the import brings fewer of these than the year holds: ") + fewer + kept);
        if (!removed.isEmpty())
            printLine(stderr, QStringLiteral("zwtool: the import removes what its files do not bring back: ")
                                  + removed.join(QStringLiteral("、")) + kept);
        if (!notes.isEmpty())
            printLine(stderr, QStringLiteral("zwtool: the import changes the data as it comes: ") + notes.join(u' ') + kept);
        return false;
    }
    // Without a window nobody can tell which reading is meant: refused, with both shown,
    // unless --encoding said it.
    bool ConfirmGb18030Reading(const QString&, const QString& refusal) override
    {
        if (m_encoding == u"gb18030")
            return true;
        if (m_encoding == u"utf-8") {
            // The place the refusal starts with ("数据文件“凭证.txt”第3行："), then why.
            const qsizetype readings = refusal.indexOf(QStringLiteral("既可按UTF-8读作"));
            printLine(stderr, QStringLiteral("zwtool: refused: ") + refusal.left(readings) + StandardUtf8Refusal());
            return false;
        }
        printLine(stderr, QStringLiteral("zwtool: refused: ") + refusal
                              + QStringLiteral(" (--encoding=gb18030 reads it as GB18030)"));
        return false;
    }
};

int StandardCommand(CZwToolApp& app, PromptScript& prompts, bool exporting, const QString& yearPath,
                    const QString& folder)
{
    const auto finish = [&](bool done) {
        for (const QString& message : prompts.messages())
            printLine(stderr, QStringLiteral("zwtool: message: ") + message);
        return done ? 0 : kExitFailed;
    };
    if (exporting) {
        if (!QFileInfo(folder).isDir()) {
            printLine(stderr, QStringLiteral("zwtool: no such folder: ") + folder);
            return kExitFailed;
        }
        if (!OpenForSupervisor(app, yearPath))
            return kExitFailed;
        QString failure;
        const bool done = app.ExportStandard(folder, &failure);
        if (!done)
            printLine(stderr, QStringLiteral("zwtool: cannot write into ") + folder + QStringLiteral(": ") + failure);
        return finish(done);
    }
    bool created = false;
    if (!QFileInfo::exists(yearPath)) {
        const int year = DescriptionYear(app, folder);
        // Without a readable description the import itself says what is missing.
        if (year > 0 && !CreateDefaultYearFile(app, yearPath, year))
            return kExitFailed;
        created = year > 0;
    }
    // A year this run made for an import that did not take place is not left behind.
    const auto dropCreated = [&] {
        if (!created)
            return;
        app.GetYearFile().Close();
        QFile::remove(yearPath + QStringLiteral("-journal"));
        QFile::remove(yearPath);
    };
    if (QFileInfo::exists(yearPath) && !OpenForSupervisor(app, yearPath)) {
        dropCreated();
        return kExitFailed;
    }
    const bool imported = app.ImportStandard(folder);
    if (!imported)
        dropCreated();
    return finish(imported);
}

bool IsDate(const QString& text)
{
    return text.size() == 8 && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// The balance and turnover table of the top level, as its window computes it.
int BalanceCommand(const QStringList& args)
{
    if (!IsDate(args[0]) || !IsDate(args[1]) || args[0] > args[1])
        return usageError(QStringLiteral("FROM and TO are dates of eight digits, FROM not after TO"));
    const QString level = args.size() > 2 ? args[2] : QStringLiteral("1");
    if (level != u"1" && level != u"0")
        return usageError(QStringLiteral("LEVEL is 1 or 0"));
    CZwFaShengEDoc doc;
    doc.m_nFlag = 106;
    doc.m_nModule = 1;
    doc.m_bInMemoryTemplate = 1;
    doc.InitDocument();
    doc.m_strStart = args[0];
    doc.m_strEnd = args[1];
    doc.m_strCode.clear();
    doc.m_strLevel = level;
    doc.m_nOption1 = 0;
    doc.m_nDropZeroBalance = doc.m_nDropZeroTurnover = 0;
    doc.m_nWithTurnover = 1;
    doc.m_nLayout = -1;
    doc.LoadData();
    const auto cell = [&doc](int row, int code) {
        const int c = doc.GetDataColumnIndex(code);
        return c >= 0 ? doc.GetCell(row, c) : QString();
    };
    for (int r = 0; r < doc.GetRowCount(); ++r) {
        const QString name = doc.GetDataColumnIndex(BT_NAME) >= 0 ? cell(r, BT_NAME) : doc.Extra(r, BX_NAME);
        printLine(stdout, QStringList{cell(r, BT_CODE), name.trimmed(), cell(r, BT_OPEN_SIDE), cell(r, BT_OPEN),
                                      cell(r, BT_DEBIT), cell(r, BT_CREDIT), cell(r, BT_CLOSE_SIDE),
                                      cell(r, BT_CLOSE)}
                              .join(u'\t'));
    }
    return 0;
}

// The detail book of one account, as the book window lays it out.
int BookCommand(const QStringList& args)
{
    CZwSanLDoc doc;
    doc.m_nFlag = 102;
    doc.m_nModule = 1;
    doc.m_bInMemoryTemplate = 1;
    doc.InitDocument();
    if (!doc.OpenWithParams({args[1], args[2], args[0]}) || args[1].size() != 2 || args[2].size() != 2)
        return usageError(QStringLiteral("FROM and TO are months 01 to 12, FROM not after TO"));
    doc.m_nOutputMode = 1;
    doc.m_nMultiWish = 0;
    doc.m_nLayout = -1;
    doc.OnOpenFrame();
    const auto cell = [&doc](int row, int code) {
        const int c = doc.GetDataColumnIndex(code);
        return c >= 0 ? doc.GetCell(row, c) : QString();
    };
    for (int r = 0; r < doc.GetRowCount(); ++r)
        printLine(stdout, QStringList{doc.RowDate(r), doc.RowCer(r), cell(r, BF_SUMMARY), cell(r, BF_DEBIT),
                                      cell(r, BF_CREDIT), cell(r, BF_SIDE), cell(r, BF_BALANCE)}
                              .join(u'\t'));
    return 0;
}

int RunCommand(const QStringList& args)
{
    if (const int wait = qEnvironmentVariableIntValue("ZWTOOL_BUSY_WAIT_MS"); wait > 0)
        JetDb::SetDefaultBusyTimeout(wait);
    const bool exporting = !args.isEmpty() && args[0] == u"export-standard";
    if (exporting || (!args.isEmpty() && args[0] == u"import-standard")) {
        QStringList operands = args.mid(1);
        const bool replace = !exporting && operands.removeAll(QStringLiteral("--replace")) > 0;
        QString encoding;
        for (qsizetype i = operands.size() - 1; !exporting && i >= 0; --i)
            if (operands[i].startsWith(QLatin1String("--encoding="))) {
                encoding = operands.takeAt(i).mid(11).toLower();
                if (encoding != u"gb18030" && encoding != u"utf-8")
                    return usageError(QStringLiteral("--encoding is gb18030 or utf-8"));
            }
        if (operands.size() != 2)
            return usageError(args[0] + QStringLiteral(" needs a year file and a folder"));
        PromptScript prompts;
        CZwToolApp app;
        app.m_replaceFewer = replace;
        app.m_encoding = encoding;
        app.SetAppIdentity();
        InstallLowerFolderHooks();
        app.RegisterModules();
        const QString yearPath = QFileInfo(operands[exporting ? 0 : 1]).absoluteFilePath();
        const QString folder = QFileInfo(operands[exporting ? 1 : 0]).absoluteFilePath();
        return StandardCommand(app, prompts, exporting, yearPath, folder);
    }
    const QString command = args.value(0);
    const bool report = command == u"report";
    if (command != u"eval" && !report && command != u"balance" && command != u"book")
        return usageError(QStringLiteral("the commands are eval, report, balance, book, export-standard and import-standard"));
    if (command == u"balance" && (args.size() < 4 || args.size() > 5))
        return usageError(QStringLiteral("balance needs a year file, two dates and maybe a level"));
    if (command == u"book" && args.size() != 5)
        return usageError(QStringLiteral("book needs a year file, a code and two months"));
    if (report && (args.size() < 3 || args.size() > 5))
        return usageError(QStringLiteral("report needs a year file, a report number, a sub-table and a month"));
    if (args.size() < 3)
        return usageError(QStringLiteral("eval needs a year file and at least one formula"));
    const QString path = QFileInfo(args[1]).absoluteFilePath();

    // Whatever a module would ask is answered by its default and printed, never shown.
    PromptScript prompts;
    CZwApp app;
    app.SetAppIdentity();
    InstallLowerFolderHooks();
    app.RegisterModules();
    CVkYearFile& yearFile = app.GetYearFile();
    g_yearPath = path;
    if (!yearFile.Open(path, QString(), 0, app.m_strDataFileExt)) {
        printLine(stderr, QStringLiteral("zwtool: ") + yearFile.GetOpenErrorText(yearFile.GetLastCode()) +
                              QStringLiteral(": ") + path);
        return kExitFailed;
    }
    // From here on the file is only read.
    yearFile.m_database.RestrictToQueries({});

    if (report || command == u"balance" || command == u"book") {
        const int code = report                  ? ReportCommand(path, args.mid(2), yearFile.m_database)
                         : command == u"balance" ? BalanceCommand(args.mid(2))
                                                 : BookCommand(args.mid(2));
        for (const QString& message : prompts.messages())
            printLine(stderr, QStringLiteral("zwtool: message: ") + message);
        return code;
    }

    CCaculateChild evaluator;
    evaluator.m_bComments = true;
    // Read as a report cell reads it: what follows the formula is an error, not dropped.
    evaluator.m_bStrict = true;
    evaluator.m_varTab.nSoft = 1;
    evaluator.m_varTab.nNo = 0;
    evaluator.m_varTab.Load(yearFile.m_database);
    if (evaluator.m_varTab.vars.isEmpty())
        evaluator.m_varTab.SetDefaults();
    evaluator.Prepare();

    bool allEvaluated = true;
    for (const QString& formula : args.mid(2)) {
        QString line;
        allEvaluated &= EvaluateLine(evaluator, formula, line);
        printLine(stdout, line);
    }
    for (const QString& message : prompts.messages())
        printLine(stderr, QStringLiteral("zwtool: message: ") + message);
    return allEvaluated ? 0 : kExitFailed;
}

} // namespace

int main(int argc, char* argv[])
{
    // Headless whatever the session: the tool never shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QCoreApplication::setOrganizationName(CZwApp::OrganisationName());
    QCoreApplication::setApplicationName(CZwApp::InternalName());
    // Whatever the engine refuses (a busy or damaged file, a table the file lacks) ends the
    // command with its message and the failure status.
    try {
        return RunCommand(QCoreApplication::arguments().mid(1));
    } catch (const JetError& error) {
        // In the operator's words, naming the file: a table the file lacks, a damaged file.
        printLine(stderr, QStringLiteral("zwtool: ") + (g_yearPath.isEmpty() ? QString() : g_yearPath + QStringLiteral(": "))
                              + DatabaseErrorReason(error));
    } catch (const std::exception& error) {
        printLine(stderr, QStringLiteral("zwtool: ") + QString::fromLocal8Bit(error.what()));
    }
    return kExitFailed;
}
