// The single-entry books' report functions (xm…) as report cells call them -- 1,000 cell
// formulas of every class, month form and level evaluated through the program's module
// objects -- against one hand-written grouped SQL pass over the same records. Prints how
// many figures agree and the time ratio.
#include "Offscreen.h"
#include "LedgerCells.h"
#include "ZwApp.h"
#include "data/VkDbset.h"
#include "formula/CaculateChild.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The cell's formula as an xm function: the code's letters (capitals for quantities), the
// account, the month or month range.
QString XmFormula(const LedgerCell& cell)
{
    // A code starting with y or t asks for a balance and takes the single month cell.first, even
    // if the cell holds a range. The others write a range when the months differ: 3 and 5 give
    // 3:5, while 3 and 3 give just 3. The test reads cell.code and not the capitalised copy, so
    // quantity codes are classed like amount codes.
    QString code = cell.code;
    if (cell.quantity)
        code = code.toUpper();
    const bool balance = cell.code.startsWith(u'y') || cell.code.startsWith(u't');
    const QString months = balance || cell.first == cell.last ? QString::number(cell.first)
                                                               : QStringLiteral("%1:%2").arg(cell.first).arg(cell.last);
    return QStringLiteral("xm%1(%2,%3)").arg(code, cell.subject, months);
}

} // namespace

int main(int argc, char** argv)
{
    UseOffscreenUnlessChosen();
    QApplication qapp(argc, argv);
    const LedgerBenchOptions opt = ParseLedgerBenchOptions("bench_xm_functions", QCoreApplication::arguments());
    QTemporaryDir tmp;
    const QString path = LedgerYearPath(opt, tmp.path());
    const std::vector<ChartCode> chart = MakeLedgerChart(opt.codes);

    PromptScript prompts;  // nothing is ever shown
    CZwApp app;
    PrepareBenchApp(app);
    try {
        if (!OpenLedgerYearFile(app, path, chart, opt.lines))
            return 1;
        JetDb& db = app.GetYearFile().m_database;
        // The generated year's lines become the single-entry records, and its chart the accounts.
        if (ExecScalarLong(db, QStringLiteral("Select Count(*) From PX")) == 0) {
            const auto start = std::chrono::steady_clock::now();
            // Both copies are committed together. The test above looks at PX alone, so a file left
            // with records but no accounts would pass as ready on the next run; a filled PX also
            // keeps a reused file from getting its records twice.
            JetTransaction transaction(db);
            db.Execute(QStringLiteral("Insert Into PX(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                                      "Select T,CER,RN,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz From P0"),
                       dbFailOnError);
            db.Execute(QStringLiteral("Insert Into XM(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                                      "Select KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW From SUBT"),
                       dbFailOnError);
            transaction.commit();
            db.Analyze();
            std::printf("records copied into PX in %.1f s\n", SecondsSince(start));
        }

        std::vector<LedgerCell> cells = MakeLedgerCells(chart, opt.cells);
        QStringList formulas;
        // The marks are cleared in the cells themselves, before either side reads them, so the
        // formulas and the grouped pass answer the same question. Formula i belongs to cell i, and
        // the comparison below relies on that.
        for (LedgerCell& cell : cells) {
            cell.marks.clear();  // the records carry no line marks
            formulas << XmFormula(cell);
        }
        CCaculateChild evaluator;
        evaluator.m_bComments = true;
        evaluator.m_varTab.nSoft = 1;
        evaluator.m_varTab.Load(db);

        // With a null out the results are evaluated but neither converted nor stored, which is how
        // the timed rounds call it. One formula that fails ends the program with status 1, because
        // a missing value would shift all later ones against their cells.
        auto evaluateAll = [&](std::vector<double>* out) {
            for (const QString& formula : formulas) {
                QString result;
                int type = 0;
                if (!evaluator.Evaluate(result, type, formula)) {
                    int code = 0, position = 0;
                    QString text;
                    evaluator.GetError(&code, text, &position);
                    std::fprintf(stderr, "bench_xm_functions: %s: error %d %s\n", qPrintable(formula), code,
                                 qPrintable(text));
                    std::exit(1);
                }
                if (out)
                    out->push_back(CCaculate::ReadNumber(result));
            }
        };

        std::vector<double> byFunctions;
        evaluateAll(&byFunctions);
        const std::vector<double> byGroups = GroupedLedgerFigures(db.handle(), chart, cells, "PX");
        int agree = 0, nonZero = 0, shown = 0;
        // Both results are read by cell index. The first 20 differences are printed in full, while
        // shown goes on counting the rest silently.
        for (size_t i = 0; i < cells.size(); ++i) {
            if (std::fabs(byFunctions[i] - byGroups[i]) <= 0.005)
                ++agree;
            else if (++shown <= 20)
                std::printf("differs: %s functions %.6f grouped %.6f\n", qPrintable(formulas[i]), byFunctions[i],
                            byGroups[i]);
            // The non-zero count tells whether the agreement means anything: two sides that both
            // returned only zeros would agree as well.
            nonZero += byGroups[i] != 0;
        }
        std::printf("figures agree: %d of %zu (within 0.005; %d non-zero)\n", agree, cells.size(), nonZero);

        // The timing runs even if some figures differ, so the ratio is printed in either case and
        // the exit status alone reports the disagreement.
        const double ratio = TimeAlternating(
            opt.rounds, "xm", "grouped", [&] { evaluateAll(nullptr); },
            [&] { GroupedLedgerFigures(db.handle(), chart, cells, "PX"); });
        std::printf("ratio xm/grouped: %.3f\n", ratio);
        return agree == int(cells.size()) ? 0 : 1;
    } catch (const JetError& e) {
        std::fprintf(stderr, "bench_xm_functions: %s\n", qPrintable(e.describe()));
        return 1;
    }
}
