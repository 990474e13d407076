// zwtool: evaluates report-cell formulas on a year file through the program's own
// application object and module objects, without windows, dialogs or login steps, and
// without writing anything to the file.
#include "ZwApp.h"
#include "app/LowerFolderHooks.h"
#include "formula/CaculateChild.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "report/BbCalc.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <string>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: zwtool eval YEARFILE FORMULA...\n"
    "       zwtool report YEARFILE REPORT [SUBTABLE] [MONTH]\n"
    "Evaluates each FORMULA as a report cell does (comments allowed; the variables of\n"
    "module 1 table 0 as stored in the file, else their defaults) and prints one line\n"
    "per formula: its result, or \"error CODE POSITION TEXT\".\n"
    "report calculates the stored report (the sub-table when given) as the calculation\n"
    "dialog does, for the month MONTH (default this month), and prints one line per row,\n"
    "values separated by tabs; failing formulas go to standard error. Nothing is stored.\n";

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
        line = QStringLiteral("error 0 0 ") + error.describe();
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
        run.m_evaluator.m_defaultReport.m_nMonth = month;
    run.Run();
    for (int row = 0; row < model.nRowNum; ++row)
        printLine(stdout, run.m_values.mid(row * model.nColNum, model.nColNum).join(u'\t'));
    for (const auto& failure : run.m_failures)
        printLine(stderr, failure.first + QStringLiteral(": ") + failure.second);
    return run.m_failures.isEmpty() ? 0 : kExitFailed;
}

} // namespace

int main(int argc, char* argv[])
{
    // Headless whatever the session: the tool never shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QCoreApplication::setOrganizationName(CZwApp::OrganisationName());
    QCoreApplication::setApplicationName(CZwApp::InternalName());
    const QStringList args = QCoreApplication::arguments().mid(1);
    const bool report = !args.isEmpty() && args[0] == u"report";
    if (args.isEmpty() || (args[0] != u"eval" && !report))
        return usageError(QStringLiteral("the commands are eval and report"));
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
    if (!yearFile.Open(path, QString(), 0, app.m_strDataFileExt)) {
        printLine(stderr, QStringLiteral("zwtool: ") + yearFile.GetOpenErrorText(yearFile.GetLastCode()) +
                              QStringLiteral(": ") + path);
        return kExitFailed;
    }
    // From here on the file is only read.
    yearFile.m_database.RestrictToQueries({});

    if (report) {
        const int code = ReportCommand(path, args.mid(2), yearFile.m_database);
        for (const QString& message : prompts.messages())
            printLine(stderr, QStringLiteral("zwtool: message: ") + message);
        return code;
    }

    CCaculateChild evaluator;
    evaluator.m_bComments = true;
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
