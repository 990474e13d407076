// The ledger's hot figure -- the posted F*MY of a code and its descendants over a range of
// months -- asked through the Jet-dialect layer the way report cells ask it (a new Jet text
// per code, read as a scalar), against the best hand-written SQLite statement prepared once,
// on one generated year of voucher lines. Prints per-round times and the median ratio.
#include "LedgerYear.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetQuote.h"
#ifdef ZQ_BENCH_VKDBSET
#include "data/VkDbset.h"
#endif

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    long lines = 1000000;
    int codes = 1000;
    int rounds = 5;
    long translations = 200000;
    QString file;  // kept and reused when given
};

[[noreturn]] void usage(const char* problem)
{
    std::fprintf(stderr,
                 "bench_db_layer: %s\n"
                 "usage: bench_db_layer [--lines N] [--codes N] [--rounds N] [--translations N] [--file PATH]\n"
                 "  --lines N         voucher lines to generate (default 1000000)\n"
                 "  --codes N         codes whose figure is asked, of the 2000 (default 1000)\n"
                 "  --rounds N        timed rounds of each side (default 5)\n"
                 "  --translations N  repeated translations timed (default 200000)\n"
                 "  --file PATH       generate into PATH and keep it; reuse it when it exists\n",
                 problem);
    std::exit(2);
}

Options parseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        char* end = nullptr;
        const long n = std::strtol(value, &end, 10);
        const bool number = end && *end == '\0' && n > 0;
        if (arg == "--file")
            o.file = QString::fromLocal8Bit(value);
        else if (!number)
            usage(("not a positive number: " + std::string(value)).c_str());
        else if (arg == "--lines")
            o.lines = n;
        else if (arg == "--codes")
            o.codes = int(std::min(n, 2000L));
        else if (arg == "--rounds")
            o.rounds = int(n);
        else if (arg == "--translations")
            o.translations = n;
        else
            usage(("unknown option " + arg).c_str());
    }
    return o;
}

// ---- the generated year ---------------------------------------------------------------

constexpr int kChartCodes = 2000;

const char* const kLedgerDdl[] = {
    "CREATE TABLE P0(T CHAR(8),CER CHAR(4),RN LONG,MRY CHAR(40),KNO CHAR(25),F LONG,MY DOUBLE,NU DOUBLE,"
    "MK CHAR(1),TT CHAR(2),OPNO CHAR(3),LY CHAR(1),bz CHAR(1))",
};
const char* const kLedgerIndexes[] = {
    "CREATE INDEX P0 ON P0(TT,CER)",
    "CREATE INDEX P01 ON P0(KNO,T)",
    "CREATE INDEX P02 ON P0(KNO,TT)",
};

void generate(JetDb& db, const std::vector<ChartCode>& chart, long lines)
{
    for (const char* ddl : kLedgerDdl)
        db.Execute(QString::fromUtf8(ddl), dbFailOnError);
    GenerateLedgerLines(db, chart, lines, false);
    // Indexes after the load: one sort each instead of a million scattered inserts.
    for (const char* ddl : kLedgerIndexes)
        db.Execute(QString::fromUtf8(ddl), dbFailOnError);
}

// ---- the ways of asking ---------------------------------------------------------------

const char kCellTemplate[] =
    "Select iif(Count(*)>0,Sum(f*MY),0) From P0 Where Mk='4' And (KNO='%1' Or KNO Like '%1-*') And "
    "((TT>='01' And TT<='05') And CER<>'')";

// The best hand-written statement found for the figure: the code and each code below it
// found by equality on the (KNO,TT) index, so only the asked months' index entries lead to
// a line. Bound: ?1 the code, ?2 and ?3 the range of codes below it.
const char kNativeSql[] =
    "SELECT sum(F*MY) FROM P0 WHERE KNO IN (SELECT ?1 UNION ALL SELECT DISTINCT KNO FROM P0 WHERE KNO>=?2 AND KNO<?3) "
    "AND TT BETWEEN '01' AND '05' AND MK='4' AND CER<>''";

QString cellSql(const QString& code)
{
    return QString::fromLatin1(kCellTemplate).arg(JetEscape(code));
}

double layerFigure(JetDb& db, const QString& code)
{
#ifdef ZQ_BENCH_VKDBSET
    return ExecScalarDouble(db, cellSql(code));
#else
    JetRecordset rs = db.OpenRecordset(cellSql(code));
    return rs.isEOF() ? 0.0 : rs.getDouble(0);
#endif
}

class NativeQuery {
public:
    NativeQuery(sqlite3* db, const char* sql) : m_db(db)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_st, nullptr) != SQLITE_OK)
            fail("prepare");
    }
    ~NativeQuery() { sqlite3_finalize(m_st); }
    NativeQuery(const NativeQuery&) = delete;
    NativeQuery& operator=(const NativeQuery&) = delete;

    // The code, and the range of every code below it: "c-" up to "c." ('.' follows '-').
    double figure(const QString& code)
    {
        const std::string c = code.toStdString();
        const std::string low = c + '-';
        const std::string high = c + '.';
        sqlite3_bind_text(m_st, 1, c.data(), int(c.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_st, 2, low.data(), int(low.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_st, 3, high.data(), int(high.size()), SQLITE_STATIC);
        if (sqlite3_step(m_st) != SQLITE_ROW)
            fail("step");
        const double v = sqlite3_column_double(m_st, 0);  // Null (no line) reads as 0
        sqlite3_reset(m_st);
        return v;
    }

private:
    [[noreturn]] void fail(const char* what)
    {
        std::fprintf(stderr, "bench_db_layer: native %s failed: %s\n", what, sqlite3_errmsg(m_db));
        std::exit(1);
    }
    sqlite3* m_db;
    sqlite3_stmt* m_st = nullptr;
};

std::vector<std::string> queryPlan(sqlite3* db, const QByteArray& sql)
{
    std::vector<std::string> plan;
    sqlite3_stmt* st = nullptr;
    const QByteArray explain = "EXPLAIN QUERY PLAN " + sql;
    if (sqlite3_prepare_v2(db, explain.constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bench_db_layer: cannot explain: %s\n%s\n", sqlite3_errmsg(db), sql.constData());
        std::exit(1);
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        plan.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    return plan;
}

// Prints the plan and stops the run when the lines are not found through a KNO index.
void requireCodeIndex(const char* side, const std::vector<std::string>& plan)
{
    bool byCode = false;
    bool scan = false;
    std::printf("plan, %s:\n", side);
    for (const std::string& step : plan) {
        std::printf("  %s\n", step.c_str());
        if (step.starts_with("SEARCH P0") && (step.find("P0__P01") != std::string::npos || step.find("P0__P02") != std::string::npos))
            byCode = true;
        if (step.starts_with("SCAN P0"))
            scan = true;
    }
    if (!byCode || scan) {
        std::fprintf(stderr, "bench_db_layer: the %s plan does not search P0 by its KNO index\n", side);
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const Options opt = parseOptions(argc, argv);
    try {
        QTemporaryDir tmp;
        const QString path = opt.file.isEmpty() ? tmp.filePath(QStringLiteral("bench.rwd")) : opt.file;
        const std::vector<ChartCode> chart = MakeLedgerChart(kChartCodes);

        JetDb db;
        if (QFileInfo::exists(path)) {
            db.Open(path);
            std::printf("reusing %s\n", qPrintable(QDir::toNativeSeparators(path)));
        } else {
            const auto start = Clock::now();
            db.Create(path);
            generate(db, chart, opt.lines);
            db.Analyze();
            std::printf("generated %ld lines on %zu codes in %.1f s\n", opt.lines, chart.size(), SecondsSince(start));
        }
        {
            JetRecordset lines = db.OpenRecordset(QStringLiteral("Select Count(*) From P0"));
            JetRecordset used = db.OpenRecordset(QStringLiteral("Select Count(*) From (Select Distinct KNO From P0)"));
            std::printf("P0: %ld lines on %ld codes\n", long(lines.getDouble(0)), long(used.getDouble(0)));
        }

        // The codes asked: a fixed sample of the chart, every level.
        std::vector<QString> codes;
        {
            std::vector<const ChartCode*> all;
            for (const ChartCode& c : chart)
                all.push_back(&c);
            std::shuffle(all.begin(), all.end(), std::mt19937(7));
            int perLevel[4] = {};
            for (int i = 0; i < opt.codes; ++i) {
                codes.push_back(all[size_t(i)]->text);
                ++perLevel[all[size_t(i)]->level];
            }
            std::printf("codes asked: %d (level 1: %d, level 2: %d, level 3: %d)\n", opt.codes, perLevel[1],
                        perLevel[2], perLevel[3]);
        }

        NativeQuery native(db.handle(), kNativeSql);
        std::printf("layer's SQLite text: %s\n", qPrintable(db.Translate(cellSql(codes.front()))));
        requireCodeIndex("layer", queryPlan(db.handle(), db.Translate(cellSql(codes.front())).toUtf8()));
        requireCodeIndex("native", queryPlan(db.handle(), kNativeSql));

        // All must give the same figures; this pass also warms the page cache.
        double largest = 0;
        long nonZero = 0;
        for (const QString& code : codes) {
            const double a = layerFigure(db, code);
            const double b = native.figure(code);
            const double tolerance = 1e-9 * std::max(1.0, std::abs(b));
            if (std::abs(a - b) > tolerance) {
                std::fprintf(stderr, "bench_db_layer: figures differ for %s: layer %.17g, native %.17g\n",
                             qPrintable(code), a, b);
                return 1;
            }
            largest = std::max(largest, std::abs(b));
            nonZero += b != 0;
        }
        std::printf("figures agree: %ld of %d non-zero, largest %.2f\n", nonZero, opt.codes, largest);

        volatile double sink = 0;
        auto timeLayer = [&] {
            const auto start = Clock::now();
            for (const QString& code : codes)
                sink = sink + layerFigure(db, code);
            return SecondsSince(start);
        };
        auto timeNative = [&](NativeQuery& q) {
            const auto start = Clock::now();
            for (const QString& code : codes)
                sink = sink + q.figure(code);
            return SecondsSince(start);
        };
        std::vector<double> ratios;
        double total[2] = {};
        std::printf("round  layer ms  native ms  layer/native\n");
        for (int round = 1; round <= opt.rounds; ++round) {
            // Alternate which side goes first, so neither always meets the other's cache.
            double t[2];
            for (int k = 0; k < 2; ++k) {
                const int side = (round + k) % 2;
                t[side] = side == 0 ? timeLayer() : timeNative(native);
            }
            ratios.push_back(t[0] / t[1]);
            total[0] += t[0];
            total[1] += t[1];
            std::printf("%5d  %8.1f  %9.1f  %12.3f\n", round, t[0] * 1e3, t[1] * 1e3, t[0] / t[1]);
        }
        const double perFigure = 1e6 / opt.rounds / opt.codes;
        // Both run the same plan (printed above), so the difference is the layer's own work:
        // translating a text not seen before, preparing it, reading the result.
        std::printf("per figure: layer %.1f us, native %.1f us; the layer's own work %.1f us\n", total[0] * perFigure,
                    total[1] * perFigure, (total[0] - total[1]) * perFigure);

        // A statement seen before: the cost of finding its translation again.
        const QString repeated = cellSql(codes.front());
        db.Translate(repeated);
        const auto start = Clock::now();
        long characters = 0;
        for (long i = 0; i < opt.translations; ++i)
            characters += long(db.Translate(repeated).size());
        const double perCall = SecondsSince(start) / double(opt.translations) * 1e6;
        std::printf("repeated translation: %.3f us per call (%ld calls, %ld characters)\n", perCall,
                    opt.translations, characters);

        // For comparison, a statement not seen before (month range changed so every text is new).
        const auto firstStart = Clock::now();
        for (const QString& code : codes)
            db.Translate(cellSql(code).replace(QStringLiteral("'05'"), QStringLiteral("'06'")));
        std::printf("first translation: %.1f us per call\n", SecondsSince(firstStart) / double(codes.size()) * 1e6);

        std::printf("ratio layer/native: %.3f\n", Median(ratios));
        return 0;
    } catch (const JetError& e) {
        std::fprintf(stderr, "bench_db_layer: %s error: %s\n", JetError::className(e.kind()),
                     qPrintable(e.describe()));
        return 1;
    }
}
