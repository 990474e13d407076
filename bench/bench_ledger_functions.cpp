// The ledger's report functions as report cells call them -- 1,000 cell formulas evaluated
// by the data-context evaluator through the program's module objects -- against one
// hand-written grouped SQL pass over the same year that yields the same figures. Prints
// how many figures agree and the time ratio.
#include "LedgerCells.h"
#include "formula/CaculateChild.h"
#include "platform/db/JetDb.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

// Opens the ledger, prints the query plans of some typical statements, then computes the same
// cells in two ways and compares them figure by figure. One evaluator, loaded from the database
// once, serves the check, the breakdown by kind of code and the timed rounds. The evaluateAll
// lambda is the shared path: with a vector it collects figures, with null it just does the work.
// The exit code reports agreement, not speed.
int main(int argc, char** argv)
{
    LedgerBenchRun run(argc, argv, "bench_ledger_functions");
    const LedgerBenchOptions& opt = run.options;
    const std::vector<ChartCode>& chart = run.chart;
    try {
        if (!run.Open())
            return 1;
        JetDb& db = run.Db();

        // The plans of the statements the functions run for one code.
        for (const char* jet : {
                 "Select iif(Count(*)>0,Sum(f*MY),0) From P0 Where Mk = '4' And (KNO='1001' Or KNO Like '1001-*') And  (((TT>='02' AND TT<='05')) AND CER<>'')",
                 "Select iif(Count(*)>0,Sum(f*MY),0) From P0 Where Mk = '4' And (KNO='1001' Or KNO Like '1001-*') And  ((TT<='05'))",
                 "Select iif(Count(*)>0,Sum(f*MY),0) From P0 Where Mk = '4' And (KNO='1001' Or KNO Like '1001-*') And  ((TT<'05' OR (TT='05' AND CER='')))",
                 "Select Sum(F*MY) From P0 Where MK = '4' And (KNO='1001' Or KNO Like '1001-*') And  ((TT<='05')) Group By KNO",
             }) {
            const QString sqlite = db.Translate(QString::fromLatin1(jet));
            std::printf("%s\n", qPrintable(sqlite));
            sqlite3_stmt* st = nullptr;
            const QByteArray explain = "EXPLAIN QUERY PLAN " + sqlite.toUtf8();
            // If the statement cannot be prepared, the loop is skipped and st stays null, which
            // sqlite3_finalize accepts. Column 3 of EXPLAIN QUERY PLAN is the readable description
            // of a step.
            if (sqlite3_prepare_v2(db.handle(), explain.constData(), -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    std::printf("  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
            sqlite3_finalize(st);
        }

        const std::vector<LedgerCell> cells = MakeLedgerCells(chart, opt.cells);
        CCaculateChild evaluator;
        evaluator.m_bComments = true;
        evaluator.m_varTab.nSoft = 1;
        evaluator.m_varTab.Load(db);

        // Appends one number per cell, in cell order, which the comparison by index below relies
        // on. A formula that fails ends the whole process, since a skipped cell would shift the
        // later figures.
        auto evaluateAll = [&](std::vector<double>* out) {
            for (const LedgerCell& cell : cells) {
                QString result;
                int type = 0;
                if (!evaluator.Evaluate(result, type, cell.formula)) {
                    int code = 0, position = 0;
                    QString text;
                    evaluator.GetError(&code, text, &position);
                    std::fprintf(stderr, "bench_ledger_functions: %s: error %d %s\n", qPrintable(cell.formula), code,
                                 qPrintable(text));
                    std::exit(1);
                }
                if (out)
                    out->push_back(CCaculate::ReadNumber(result));
            }
        };

        std::vector<double> byFunctions;
        evaluateAll(&byFunctions);
        const std::vector<double> byGroups = GroupedLedgerFigures(db.handle(), chart, cells);
        int agree = 0;
        int nonZero = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            // Here i - agree is the number of earlier mismatches, so the condition stops the
            // listing after 20 of them. At i = 50 with 31 agreeing there were 19 before, and this
            // one is printed; with 30 agreeing there were 20, and it is not.
            if (std::fabs(byFunctions[i] - byGroups[i]) <= 0.005)
                ++agree;
            else if (agree + 20 > int(i))
                std::printf("differs: %s functions %.6f grouped %.6f\n", qPrintable(cells[i].formula), byFunctions[i],
                            byGroups[i]);
            // Counted because two zeros agree too: a high agreement says little if few figures are
            // non-zero.
            nonZero += byGroups[i] != 0;
        }
        std::printf("figures agree: %d of %zu (within 0.005; %d non-zero)\n", agree, cells.size(), nonZero);

        {
            // Where the functions' time goes, by kind of code.
            std::map<QChar, std::pair<double, int>> byKind;
            for (const LedgerCell& cell : cells) {
                QString result;
                int type = 0;
                const auto start = Clock::now();
                // The return value can be ignored, as evaluateAll has already run these formulas
                // and would have exited on an error.
                evaluator.Evaluate(result, type, cell.formula);
                // The first cell of a kind creates its entry with zero seconds and a zero count,
                // so the division in the printout never meets a count of 0.
                auto& [seconds, count] = byKind[cell.code[0]];
                seconds += SecondsSince(start);
                ++count;
            }
            for (const auto& [kind, time] : byKind)
                std::printf("%c codes: %d cells, %.2f ms each\n", kind.toLatin1(), time.second,
                            time.first * 1e3 / time.second);
        }

        // Null is passed so that the timed run stores no figures and skips ReadNumber.
        const double ratio = TimeAlternating(
            opt.rounds, "functions", "grouped", [&] { evaluateAll(nullptr); },
            [&] { GroupedLedgerFigures(db.handle(), chart, cells); });
        std::printf("ratio functions/grouped: %.3f\n", ratio);
        // A single figure off by more than 0.005 makes the program exit with 1, whatever the
        // ratio.
        return agree == int(cells.size()) ? 0 : 1;
    } catch (const JetError& e) {
        std::fprintf(stderr, "bench_ledger_functions: %s\n", qPrintable(e.describe()));
        return 1;
    }
}
