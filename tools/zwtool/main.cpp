// zwtool: evaluates report-cell formulas on a year file through the program's own
// application object and module objects, without windows, dialogs or login steps, and
// without writing anything to the file.
#include "ZwApp.h"
#include "app/LowerFolderHooks.h"
#include "formula/CaculateChild.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <string>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: zwtool eval YEARFILE FORMULA...\n"
    "Evaluates each FORMULA as a report cell does (comments allowed; the variables of\n"
    "module 1 table 0 as stored in the file, else their defaults) and prints one line\n"
    "per formula: its result, or \"error CODE POSITION TEXT\".\n";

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

} // namespace

int main(int argc, char* argv[])
{
    // Headless whatever the session: the tool never shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QCoreApplication::setOrganizationName(CZwApp::OrganisationName());
    QCoreApplication::setApplicationName(CZwApp::InternalName());
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args[0] != u"eval")
        return usageError(QStringLiteral("the only command is eval"));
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
