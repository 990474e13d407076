// A report of 1,000 cells fetching ledger figures, calculated by the program (the report
// calculation over a stored sub-table, with its batch of fetches), against one hand-written
// grouped SQL pass that computes the same figures. Prints how many figures agree, whether
// the batch gave every cell the text its own queries give, and the time ratio.
#include "LedgerCells.h"
#include "platform/db/JetDb.h"
#include "report/BbCalc.h"
#include "report/BbDataType.h"
#include "report/VkbbData.h"

#include <QDir>

#include <cmath>
#include <cstdio>
#include <vector>

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv)
{
    LedgerBenchRun run(argc, argv, "bench_report_calc");
    const LedgerBenchOptions& opt = run.options;
    const std::vector<ChartCode>& chart = run.chart;
    try {
        if (!run.Open())
            return 1;
        JetDb& db = run.Db();

        // The report: ten columns of cells, each a ledger function, shown with two decimals.
        const std::vector<LedgerCell> cells = MakeLedgerCells(chart, opt.cells);
        const int columns = 10;
        const int rows = (int(cells.size()) + columns - 1) / columns;
        CVkbbData model;
        model.SetGridSize(columns, rows);
        for (auto& format : model.arNumFmt)
            format = {2, 2};
        for (size_t i = 0; i < cells.size(); ++i)
            CVkbbData::SetCellLayer(model.arCell[int(i)], cells[i].formula, 1);
        CBbDataType().GetTemplateVariables(model.varTab);
        const CBbTableId table = CBbTableId::Stored(run.path, 1, QStringLiteral("1"));

        auto calculate = [&](bool batch) {
            CBbCalcRun run(model, table);
            run.m_bBatch = batch;
            run.Run();
            if (!run.m_failures.isEmpty()) {
                std::fprintf(stderr, "bench_report_calc: %s: %s\n", qPrintable(run.m_failures[0].label),
                             qPrintable(run.m_failures[0].reason));
                std::exit(1);
            }
            return run.m_values;
        };

        const QStringList batched = calculate(true);
        int same = 0;
        {
            const auto start = Clock::now();
            const QStringList separate = calculate(false);
            std::printf("calculation with a query per cell: %.1f ms\n", SecondsSince(start) * 1e3);
            for (int i = 0; i < int(cells.size()); ++i) {
                if (batched[i] == separate[i])
                    ++same;
                else if (int(cells.size()) - same <= 20)
                    std::printf("batch differs: %s batch %s own query %s\n", qPrintable(cells[i].formula),
                                qPrintable(batched[i]), qPrintable(separate[i]));
            }
        }
        std::printf("batch equals the cells' own queries: %d of %zu\n", same, cells.size());
        // Whether the batch pays on these cells: the calculation with and without it.
        const double batchRatio = TimeAlternating(
            opt.rounds, "batch", "cells", [&] { calculate(true); }, [&] { calculate(false); });
        std::printf("ratio batch/cells: %.3f\n", batchRatio);

        const std::vector<double> byGroups = GroupedLedgerFigures(db.handle(), chart, cells);
        int agree = 0;
        int nonZero = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            const double value = batched[int(i)].toDouble();
            if (std::fabs(value - byGroups[i]) <= 0.005)
                ++agree;
            else if (agree + 20 > int(i))
                std::printf("differs: %s calculated %s grouped %.6f\n", qPrintable(cells[i].formula),
                            qPrintable(batched[int(i)]), byGroups[i]);
            nonZero += byGroups[i] != 0;
        }
        std::printf("figures agree: %d of %zu (within 0.005; %d non-zero)\n", agree, cells.size(), nonZero);

        const double ratio = TimeAlternating(
            opt.rounds, "calc", "grouped", [&] { calculate(true); },
            [&] { GroupedLedgerFigures(db.handle(), chart, cells); });
        std::printf("ratio calc/grouped: %.3f\n", ratio);
        return agree == int(cells.size()) && same == int(cells.size()) ? 0 : 1;
    } catch (const JetError& e) {
        std::fprintf(stderr, "bench_report_calc: %s\n", qPrintable(e.describe()));
        return 1;
    }
}
