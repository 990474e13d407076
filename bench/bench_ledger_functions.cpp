// The ledger's report functions as report cells call them -- 1,000 cell formulas evaluated
// by the data-context evaluator through the program's module objects -- against one
// hand-written grouped SQL pass over the same year that yields the same figures. Prints
// how many figures agree and the time ratio.
#include "LedgerYear.h"
#include "ZwApp.h"
#include "app/LowerFolderHooks.h"
#include "formula/CaculateChild.h"
#include "platform/PasswordHash.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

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

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    long lines = 1000000;
    int codes = 1000;
    int cells = 1000;
    int rounds = 3;
    QString folder;  // kept and reused when given
};

[[noreturn]] void usage(const char* problem)
{
    std::fprintf(stderr,
                 "bench_ledger_functions: %s\n"
                 "usage: bench_ledger_functions [--lines N] [--codes N] [--cells N] [--rounds N] [--folder PATH]\n"
                 "  --lines N    voucher lines to generate (default 1000000)\n"
                 "  --codes N    subject codes of the chart (default 1000)\n"
                 "  --cells N    cell formulas evaluated (default 1000)\n"
                 "  --rounds N   timed rounds of each side (default 3)\n"
                 "  --folder P   make the year file 2007.rwd in P and keep it; reuse it when it exists\n",
                 problem);
    std::exit(2);
}

Options parseOptions(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString arg = args[i];
        if (i + 1 >= args.size())
            usage(("missing value after " + arg.toStdString()).c_str());
        const QString value = args[++i];
        bool number = false;
        const long n = value.toLong(&number);
        if (arg == u"--folder")
            o.folder = value;
        else if (!number || n <= 0)
            usage(("not a positive number: " + value.toStdString()).c_str());
        else if (arg == u"--lines")
            o.lines = n;
        else if (arg == u"--codes")
            o.codes = int(n);
        else if (arg == u"--cells")
            o.cells = int(n);
        else if (arg == u"--rounds")
            o.rounds = int(n);
        else
            usage(("unknown option " + arg.toStdString()).c_str());
    }
    return o;
}

// ---- the cells --------------------------------------------------------------------------

struct Cell {
    QString formula;
    QString code;     // the normalised amount code: fj, fd, nj, nd, yjc, ydc, yjm, ydm, tjm, tdm ...
    bool quantity = false;
    QString subject;
    int first = 1;    // month range (mode 0) or the month (y and t codes)
    int last = 1;
    QString marks;    // the digit suffix
};

std::vector<Cell> makeCells(const std::vector<ChartCode>& chart, int count)
{
    std::mt19937 rng(42);
    std::vector<Cell> cells;
    const char* const turnover[] = {"fj", "fd", "nj", "nd"};
    const char* const balance[] = {"yjc", "ydc", "yjm", "ydm"};
    const char* const sided[] = {"tjm", "tdm", "tjc", "tdc"};
    const char* const suffixes[] = {"1", "2", "12"};
    for (int i = 0; i < count; ++i) {
        Cell c;
        c.subject = chart[rng() % chart.size()].text;
        const unsigned kind = rng() % 10;
        if (kind < 6) {
            c.code = QString::fromLatin1(turnover[rng() % 4]);
            c.first = 1 + int(rng() % 12);
            c.last = std::min(12, c.first + int(rng() % 4));
        } else if (kind < 8) {
            c.code = QString::fromLatin1(balance[rng() % 4]);
            c.first = c.last = 1 + int(rng() % 12);
        } else {
            c.code = QString::fromLatin1(sided[rng() % 4]);
            c.first = c.last = 1 + int(rng() % 12);
        }
        if (rng() % 10 == 0)
            c.marks = QString::fromLatin1(suffixes[rng() % 3]);
        c.quantity = rng() % 10 == 0;
        const QString name = c.quantity ? c.code.toUpper() : c.code;
        const QString months =
            c.first == c.last ? QString::number(c.first) : QStringLiteral("%1:%2").arg(c.first).arg(c.last);
        c.formula = QStringLiteral("%1%2(%3,%4)").arg(name, c.marks, c.subject, months);
        cells.push_back(c);
    }
    return cells;
}

// ---- the grouped pass -------------------------------------------------------------------

// Posted sums of one lowest-level code per (month, direction, mark, opening row).
struct Sums {
    double my = 0;
    double nu = 0;
};
struct LineGroup {
    int month;
    int f;
    QChar mark;
    bool opening;
    Sums sums;
};

// One SQL pass groups every posted line; each cell's figure is then added up from the
// groups of its code and the codes below it.
std::vector<double> groupedFigures(sqlite3* db, const std::vector<ChartCode>& chart, const std::vector<Cell>& cells)
{
    QHash<QString, std::vector<LineGroup>> groups;
    sqlite3_stmt* st = nullptr;
    // Texts are stored right-trimmed, so plain byte comparisons group them exactly and spare
    // the engine the column's case- and blank-blind collation on a million rows.
    const char* sql =
        "SELECT KNO, TT, F, bz, CER COLLATE BINARY = '', sum(MY), sum(NU) FROM P0 WHERE MK COLLATE BINARY = '4' "
        "GROUP BY KNO COLLATE BINARY, TT COLLATE BINARY, F, bz COLLATE BINARY, CER COLLATE BINARY = ''";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bench_ledger_functions: grouped pass: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString kno = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        const char* bz = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
        groups[kno].push_back({sqlite3_column_int(st, 1), sqlite3_column_int(st, 2), QChar::fromLatin1(bz && *bz ? *bz : '0'),
                               sqlite3_column_int(st, 4) != 0,
                               {sqlite3_column_double(st, 5), sqlite3_column_double(st, 6)}});
    }
    sqlite3_finalize(st);

    // The lowest-level codes under each code of the chart.
    QHash<QString, std::vector<QString>> leavesUnder;
    for (const ChartCode& c : chart) {
        if (!c.leaf)
            continue;
        QString code = c.text;
        leavesUnder[code].push_back(c.text);
        for (qsizetype p = code.lastIndexOf(u'-'); p > 0; p = code.lastIndexOf(u'-')) {
            code.truncate(p);
            leavesUnder[code].push_back(c.text);
        }
    }

    static const std::vector<QString> noLeaves;
    static const std::vector<LineGroup> noGroups;
    std::vector<double> figures;
    for (const Cell& cell : cells) {
        const bool sidedCode = cell.code.startsWith(u't');
        const bool balanceCode = cell.code.startsWith(u'y') || sidedCode;
        const bool closing = balanceCode && cell.code[2] == u'm';
        double total = 0;
        const auto under = leavesUnder.constFind(cell.subject);
        for (const QString& leaf : under == leavesUnder.cend() ? noLeaves : *under) {
            double leafSum = 0;
            const auto lines = groups.constFind(leaf);
            for (const LineGroup& g : lines == groups.cend() ? noGroups : *lines) {
                if (!cell.marks.isEmpty() && !cell.marks.contains(g.mark))
                    continue;
                bool in;
                if (!balanceCode)
                    in = !g.opening && g.month >= cell.first && g.month <= cell.last;
                else if (closing)
                    in = g.month <= cell.first;
                else
                    in = g.month < cell.first || (g.month == cell.first && g.opening);
                if (!in)
                    continue;
                const double value = cell.quantity ? g.sums.nu : g.sums.my;
                if (cell.code == u"fj")
                    leafSum += g.f == 1 ? value : 0;
                else if (cell.code == u"fd")
                    leafSum += g.f == -1 ? value : 0;
                else
                    leafSum += g.f * value;
            }
            if (!sidedCode)
                total += leafSum;
            else if (cell.code[1] == u'j' && leafSum > 1e-6)
                total += leafSum;
            else if (cell.code[1] == u'd' && leafSum < -1e-6)
                total -= leafSum;
        }
        if (!sidedCode && cell.code[0] != u'f' && cell.code[1] == u'd')
            total = -total;
        figures.push_back(total);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const Options opt = parseOptions(QCoreApplication::arguments());
    QTemporaryDir tmp;
    const QString folder = opt.folder.isEmpty() ? tmp.path() : opt.folder;
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("2007.rwd"));
    const std::vector<ChartCode> chart = MakeLedgerChart(opt.codes);

    PromptScript prompts;  // nothing is ever shown
    SetPasswordHashCost(PasswordHashCost::Minimum);
    CZwApp app;
    app.SetAppIdentity();
    InstallLowerFolderHooks();
    app.RegisterModules();
    try {
        if (!QFileInfo::exists(path)) {
            const auto start = Clock::now();
            JetDb db;
            db.Create(path);
            app.CreateSystemTables(db);
            app.InsertSystemDefaults(db, 2007);
            {
                JetTransaction transaction(db);
                for (const ChartCode& c : chart)
                    db.Execute(QStringLiteral("INSERT INTO SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                                              "VALUES(?,'科目',?,'0','0','','0',1,0,'','','')"),
                               {c.text, std::int64_t(c.level)}, dbFailOnError);
                transaction.commit();
            }
            GenerateLedgerLines(db, chart, opt.lines, true);
            db.Analyze();
            std::printf("generated %ld lines on %zu codes in %.1f s\n", opt.lines, chart.size(), SecondsSince(start));
        } else {
            std::printf("reusing %s\n", qPrintable(QDir::toNativeSeparators(path)));
        }
        if (app.GetYearFile().Open(path, QStringLiteral("101"), 0, QStringLiteral("rwd")) != 1) {
            std::fprintf(stderr, "bench_ledger_functions: cannot open %s\n", qPrintable(path));
            return 1;
        }
        JetDb& db = app.GetYearFile().m_database;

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
            if (sqlite3_prepare_v2(db.handle(), explain.constData(), -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    std::printf("  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
            sqlite3_finalize(st);
        }

        const std::vector<Cell> cells = makeCells(chart, opt.cells);
        CCaculateChild evaluator;
        evaluator.m_bComments = true;
        evaluator.m_varTab.nSoft = 1;
        evaluator.m_varTab.Load(db);

        auto evaluateAll = [&](std::vector<double>* out) {
            for (const Cell& cell : cells) {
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
        const std::vector<double> byGroups = groupedFigures(db.handle(), chart, cells);
        int agree = 0;
        int nonZero = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (std::fabs(byFunctions[i] - byGroups[i]) <= 0.005)
                ++agree;
            else if (agree + 20 > int(i))
                std::printf("differs: %s functions %.6f grouped %.6f\n", qPrintable(cells[i].formula), byFunctions[i],
                            byGroups[i]);
            nonZero += byGroups[i] != 0;
        }
        std::printf("figures agree: %d of %zu (within 0.005; %d non-zero)\n", agree, cells.size(), nonZero);

        {
            // Where the functions' time goes, by kind of code.
            std::map<QChar, std::pair<double, int>> byKind;
            for (const Cell& cell : cells) {
                QString result;
                int type = 0;
                const auto start = Clock::now();
                evaluator.Evaluate(result, type, cell.formula);
                auto& [seconds, count] = byKind[cell.code[0]];
                seconds += SecondsSince(start);
                ++count;
            }
            for (const auto& [kind, time] : byKind)
                std::printf("%c codes: %d cells, %.2f ms each\n", kind.toLatin1(), time.second,
                            time.first * 1e3 / time.second);
        }

        std::vector<double> ratios;
        std::printf("round  functions ms  grouped ms  functions/grouped\n");
        for (int round = 1; round <= opt.rounds; ++round) {
            double t[2];
            for (int k = 0; k < 2; ++k) {
                const int side = (round + k) % 2;
                const auto start = Clock::now();
                if (side == 0)
                    evaluateAll(nullptr);
                else
                    groupedFigures(db.handle(), chart, cells);
                t[side] = SecondsSince(start);
            }
            ratios.push_back(t[0] / t[1]);
            std::printf("%5d  %12.1f  %10.1f  %17.3f\n", round, t[0] * 1e3, t[1] * 1e3, t[0] / t[1]);
        }
        std::printf("ratio functions/grouped: %.3f\n", Median(ratios));
        return agree == int(cells.size()) ? 0 : 1;
    } catch (const JetError& e) {
        std::fprintf(stderr, "bench_ledger_functions: %s\n", qPrintable(e.describe()));
        return 1;
    }
}
