// The balance and turnover table of the whole account tree (level "0") as the program
// computes it -- the engine's account sums and the table's rows -- against the least a
// hand-written program must do for the same figures: one grouped SQLite statement over the
// posted lines, the chart's quantity flags, and the sums rolled up the code hierarchy in
// memory (parents including their children). Prints how many figures agree and the time ratio.
#include "LedgerCells.h"
#include "books/ZwFaShengEDoc.h"
#include "platform/db/JetDb.h"

#include <QHash>

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

const char kStart[] = "20070101";
const char kEnd[] = "20071231";

// Per code: debit amount, debit quantity, credit amount, credit quantity, closing amount,
// closing quantity, each over the code's own lines and its descendants'; quantities only for
// accounts kept with quantities or foreign amounts.
using Figures = std::array<double, 6>;

sqlite3_stmt* Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bench_balance_table: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    return st;
}

QHash<QString, Figures> Aggregate(sqlite3* db)
{
    sqlite3_stmt* st = Prepare(db, "SELECT KNO,"
                                   " SUM(CASE WHEN F>0 AND T>=?1 AND COALESCE(CER,'')<>'' THEN MY ELSE 0 END),"
                                   " SUM(CASE WHEN F>0 AND T>=?1 AND COALESCE(CER,'')<>'' THEN NU ELSE 0 END),"
                                   " SUM(CASE WHEN F<0 AND T>=?1 AND COALESCE(CER,'')<>'' THEN MY ELSE 0 END),"
                                   " SUM(CASE WHEN F<0 AND T>=?1 AND COALESCE(CER,'')<>'' THEN NU ELSE 0 END),"
                                   " SUM(F*MY), SUM(F*NU) FROM P0 WHERE T<=?2 AND MK='4' GROUP BY KNO");
    sqlite3_bind_text(st, 1, kStart, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, kEnd, -1, SQLITE_STATIC);
    QHash<QString, Figures> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        Figures f{};
        for (int k = 0; k < 6; ++k)
            f[k] = sqlite3_column_double(st, k + 1);
        const QString code = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // The code and every code above it.
        for (qsizetype end = code.size(); end > 0; end = code.lastIndexOf(u'-', end - 1)) {
            Figures& sum = out[code.left(end)];
            for (int k = 0; k < 6; ++k)
                sum[k] += f[k];
        }
    }
    sqlite3_finalize(st);
    st = Prepare(db, "SELECT KNO, CAST(COALESCE(FZ,'0') AS INTEGER) FROM SUBT");
    while (sqlite3_step(st) == SQLITE_ROW)
        if (sqlite3_column_int(st, 1) == 0) {
            const auto hit = out.find(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
            if (hit != out.end())
                (*hit)[1] = (*hit)[3] = (*hit)[5] = 0.0;
        }
    sqlite3_finalize(st);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    LedgerBenchRun run(argc, argv, "bench_balance_table");
    const LedgerBenchOptions& opt = run.options;
    if (!run.Open())
        return 1;
    JetDb& db = run.Db();

    CZwFaShengEDoc table;
    table.m_nFlag = 106;
    table.m_nModule = 1;
    table.m_bInMemoryTemplate = 1;
    table.InitDocument();
    const auto loadTable = [&] {
        table.m_strCode.clear();
        table.m_strLevel = QStringLiteral("0");
        table.m_strStart = QString::fromLatin1(kStart);
        table.m_strEnd = QString::fromLatin1(kEnd);
        table.m_nOption1 = 0;
        table.m_nDropZeroBalance = table.m_nDropZeroTurnover = 0;
        table.m_nWithTurnover = 1;
        table.m_nLayout = -1;
        table.LoadData();
    };

    loadTable();
    const QHash<QString, Figures> aggregate = Aggregate(db.handle());
    const auto cell = [&](int row, int code) {
        const int c = table.GetDataColumnIndex(code);
        return c >= 0 ? table.GetCell(row, c).toDouble() : 0.0;
    };
    int rows = 0, agree = 0;
    for (int r = 0; r < table.GetRowCount(); ++r, ++rows) {
        const QString code = table.GetCell(r, table.GetDataColumnIndex(BT_CODE));
        const Figures f = aggregate.value(code);
        const bool same = std::fabs(cell(r, BT_DEBIT) - f[0]) <= 0.005 && std::fabs(cell(r, BT_CREDIT) - f[2]) <= 0.005
                          && std::fabs(table.Extra(r, BX_CLOSE).toDouble() * 1 - f[4]) <= 0.005
                          && std::fabs(table.Extra(r, BX_CLOSE_QTY).toDouble() - f[5]) <= 0.00005
                          && std::fabs(table.Extra(r, BX_OPEN).toDouble() - (f[4] + f[2] - f[0])) <= 0.005;
        if (same)
            ++agree;
        else if (rows - agree <= 10)
            std::printf("differs: %s debit %s/%.2f credit %s/%.2f closing %s/%.2f\n", qPrintable(code),
                        qPrintable(QString::number(cell(r, BT_DEBIT))), f[0],
                        qPrintable(QString::number(cell(r, BT_CREDIT))), f[2], qPrintable(table.Extra(r, BX_CLOSE)),
                        f[4]);
    }
    std::printf("figures agree: %d of %d accounts (amounts to the cent, quantities to four decimals)\n", agree, rows);

    std::vector<double> engine, hand;
    for (int round = 0; round < opt.rounds; ++round) {
        auto start = Clock::now();
        loadTable();
        engine.push_back(SecondsSince(start));
        start = Clock::now();
        Aggregate(db.handle());
        hand.push_back(SecondsSince(start));
    }
    const double e = Median(engine), h = Median(hand);
    std::printf("table: %.3f s, aggregate: %.3f s\n", e, h);
    std::printf("ratio table/aggregate: %.2f\n", h > 0 ? e / h : 0.0);
    return agree == rows ? 0 : 1;
}
