// The voucher summary over every voucher of a generated year -- the chosen vouchers as
// temporary settings rows joined to the lines, grouped by first code segment and direction --
// against the best hand-written SQLite query for the same figures. Prints whether the figures
// agree and the time ratio.
#include "Offscreen.h"
#include "LedgerYear.h"
#include "ZwApp.h"
#include "app/LowerFolderHooks.h"
#include "platform/PasswordHash.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "voucher/ZwCerAllDoc.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    long lines = 1000000;
    int codes = 1000;
    int rounds = 3;
    // Empty means a temporary folder, which is deleted when the run ends.
    QString folder;
};

// Exit status 2 marks a wrong command line, apart from the 1 used for a failed run. As it does not
// return, parseOptions needs no handling after a call.
[[noreturn]] void usage(const char* problem)
{
    std::fprintf(stderr,
                 "bench_voucher_summary: %s\n"
                 "usage: bench_voucher_summary [--lines N] [--codes N] [--rounds N] [--folder PATH]\n"
                 "  --lines N    voucher lines to generate (default 1000000)\n"
                 "  --codes N    subject codes of the chart (default 1000)\n"
                 "  --rounds N   timed rounds of each side (default 3)\n"
                 "  --folder P   make the year file 2007.rwd in P and keep it; reuse it when it exists\n",
                 problem);
    std::exit(2);
}

Options parseOptions(const QStringList& args)
{
    Options o;
    // Arguments are read in pairs of name and value, starting after the program name; a repeated
    // option keeps its last value.
    for (int i = 1; i < args.size(); ++i) {
        const QString arg = args[i];
        if (i + 1 >= args.size())
            usage(("missing value after " + arg.toStdString()).c_str());
        const QString value = args[++i];
        bool number = false;
        const long n = value.toLong(&number);
        // The folder is tested first because its value is not a number. Every other value must be
        // a positive number before its name is looked at, so "--other x" reports x and not the
        // unknown option.
        if (arg == u"--folder")
            o.folder = value;
        else if (!number || n <= 0)
            usage(("not a positive number: " + value.toStdString()).c_str());
        else if (arg == u"--lines")
            o.lines = n;
        else if (arg == u"--codes")
            o.codes = int(n);
        else if (arg == u"--rounds")
            o.rounds = int(n);
        else
            usage(("unknown option " + arg.toStdString()).c_str());
    }
    return o;
}

// Every voucher of the year as the directory hands them over: month, "_", number.
QString AllVouchers(sqlite3* db)
{
    QString selection;
    sqlite3_stmt* st = nullptr;
    // DISTINCT gives one entry per voucher however many lines it has. A pair listed twice would
    // become two settings rows, and the join would then count each line of that voucher twice.
    sqlite3_prepare_v2(db, "SELECT DISTINCT TT, CER FROM P0 WHERE CER <> ''", -1, &st, nullptr);
    // Nothing separates the entries, so the string can be cut again only because each has seven
    // characters: two of TT, the underscore and four of CER. TT 03 with CER 0012 adds 03_0012.
    while (sqlite3_step(st) == SQLITE_ROW)
        selection += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + u'_'
            + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return selection;
}

// The same totals by hand: every voucher line, grouped by the first segment and direction.
CZwP0Array NativeTotals(sqlite3* db)
{
    CZwP0Array totals;
    sqlite3_stmt* st = nullptr;
    // The dash appended inside instr makes the search succeed for codes that have none: 1001-02
    // and 1001 both give position 5 and so the segment 1001. Sorting by the number and then by -F
    // puts F=1 before F=-1, the same order as the summary's statement, which SameTotals depends
    // on.
    const char* sql = "SELECT substr(KNO, 1, instr(KNO || '-', '-') - 1) AS k, F, sum(MY), sum(NU) FROM P0 "
                      "WHERE CER <> '' GROUP BY k, F ORDER BY CAST(k AS INTEGER), -F";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bench_voucher_summary: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        CZwP0 line;
        line.KNO = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        line.F = sqlite3_column_int(st, 1);
        line.MY = sqlite3_column_double(st, 2);
        line.NU = sqlite3_column_double(st, 3);
        totals << line;
    }
    sqlite3_finalize(st);
    return totals;
}

// Rows are compared by position, so both lists must be sorted alike. Codes and directions must
// match exactly; the amounts may differ by 1e-4, since sums of doubles depend on the order of
// adding.
bool SameTotals(const CZwP0Array& a, const CZwP0Array& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].KNO != b[i].KNO || a[i].F != b[i].F || std::fabs(a[i].MY - b[i].MY) > 1e-4
            || std::fabs(a[i].NU - b[i].NU) > 1e-4)
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // This has to come before the QApplication, because Qt chooses its platform plugin while that
    // object is constructed.
    UseOffscreenUnlessChosen();
    QApplication qapp(argc, argv);
    const Options opt = parseOptions(QCoreApplication::arguments());
    // Declared outside the try block, so the databases opened in there are destroyed before the
    // folder and its contents are removed.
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
        // --lines and --codes take effect only when the file is made here; a reused file keeps the
        // lines and codes it was generated with. The database object that writes the file lives in
        // this branch alone, and the file is opened afresh below.
        if (!QFileInfo::exists(path)) {
            const auto start = Clock::now();
            JetDb db;
            db.Create(path);
            app.CreateSystemTables(db);
            app.InsertSystemDefaults(db, 2007);
            GenerateLedgerLines(db, chart, opt.lines, false);
            db.Analyze();
            std::printf("generated %ld lines on %zu codes in %.1f s\n", opt.lines, chart.size(), SecondsSince(start));
        } else {
            std::printf("reusing %s\n", qPrintable(QDir::toNativeSeparators(path)));
        }
        JetDb db;
        db.Open(path);
        const QString selection = AllVouchers(db.handle());
        std::printf("%lld vouchers chosen\n", static_cast<long long>(selection.size() / 7));

        // The plan of the summary's statement as the layer runs it.
        {
            // The Jet expression for the first code segment. For 1001-02 Instr finds the dash at 5
            // and Left takes 4 characters, giving 1001; without a dash the Iif falls back to the
            // full length. The same text has to stand in the select list, the grouping and the
            // order.
            const QString key = QStringLiteral("Trim(Left(KNO,0+Iif(Instr(MId(KNO,1),'-')>0,Instr(MId(KNO,1),'-')-1,"
                                               "Len(MId(KNO,1)))))");
            const QString sqlite = db.Translate(QStringLiteral("Select ") + key
                                                + QStringLiteral(",F,Sum(MY),Sum(NU) From P0,SysCsTab Where TT=CsVal "
                                                                 "And CER=CsNa And Cs=2000 Group By ")
                                                + key + QStringLiteral(",F Order By Val(Mid(") + key
                                                + QStringLiteral(",1)),-F"));
            std::printf("%s\n", qPrintable(sqlite));
            sqlite3_stmt* st = nullptr;
            // EXPLAIN QUERY PLAN describes the statement without running it, so it does not matter
            // that no settings rows are inserted yet. Column 3 of each row holds the readable
            // step.
            const QByteArray explain = "EXPLAIN QUERY PLAN " + sqlite.toUtf8();
            if (sqlite3_prepare_v2(db.handle(), explain.constData(), -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    std::printf("  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
            sqlite3_finalize(st);
        }
        CVkzwpzAllDoc doc;
        doc.m_pDatabase = &db;
        std::vector<double> ratios;
        bool agree = true;
        for (int round = 0; round < opt.rounds; ++round) {
            CZwP0Array ours;
            CZwP0Array native;
            double oursTime = 0;
            double nativeTime = 0;
            // Which side goes first alternates, so the page cache favours neither.
            for (int side = 0; side < 2; ++side) {
                // Round 0 starts with the summary, round 1 with the native query, and so on in
                // turn.
                const bool oursNow = (side + round) % 2 == 0;
                const auto start = Clock::now();
                if (oursNow)
                    doc.QueryTotals(selection, QString(), ours);
                else
                    native = NativeTotals(db.handle());
                (oursNow ? oursTime : nativeTime) = SecondsSince(start);
            }
            agree = agree && SameTotals(ours, native);
            // One ratio is kept per round, and the median at the end keeps a single disturbed
            // round from setting the result. There is at least one, as the options refuse zero
            // rounds.
            ratios.push_back(oursTime / nativeTime);
            std::printf("round %d: summary %.3f s, native %.3f s, ratio %.2f, %lld rows\n", round + 1, oursTime,
                        nativeTime, oursTime / nativeTime, static_cast<long long>(ours.size()));
        }
        // Different figures end the run before any overall ratio is printed, since times are
        // comparable only for equal results.
        if (!agree) {
            std::fprintf(stderr, "bench_voucher_summary: the figures differ\n");
            return 1;
        }
        // What handing the choice over costs alone: the rows inserted and rolled back.
        {
            const auto start = Clock::now();
            // The transaction is not committed, so leaving the block undoes the inserts. The time
            // is printed while it is still open and covers the inserting alone.
            JetTransaction transaction(db);
            // Each step cuts one seven-character entry: 03_0012 stores 0012 in CsNa and 03 in
            // CsVal, the columns the summary joins to CER and TT. A shorter remainder at the end
            // would be ignored.
            for (int at = 0; at + 7 <= selection.size(); at += 7)
                db.Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(2000,0,?,?)"),
                           {selection.mid(at + 3, 4), selection.mid(at, 2)}, dbFailOnError);
            std::printf("of the summary, inserting the chosen vouchers: %.3f s\n", SecondsSince(start));
        }
        // Zero here shows that neither the summary nor the block above left its temporary rows
        // behind. The count is printed only and does not change the exit status.
        const long left = db.OpenRecordset(QStringLiteral("Select Count(*) From SysCsTab Where Cs=2000")).getLong(0);
        std::printf("figures agree; Cs 2000 rows left: %ld\n", left);
        std::printf("ratio summary/native: %.2f\n", Median(ratios));
    } catch (const JetError& error) {
        std::fprintf(stderr, "bench_voucher_summary: %s\n", qPrintable(error.describe()));
        return 1;
    }
    return 0;
}
