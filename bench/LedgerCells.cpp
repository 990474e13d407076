/*
 * Turns benchmark options into a year file, a set of report-cell formulas and the reference
 * figures for those cells. LedgerBenchRun ties the steps together: its constructor parses the
 * command line, fixes the file path, makes the chart and prepares the application, and Open() then
 * creates or reuses the file. The same chart feeds the cells, the new file's subject table and the
 * grouped pass, so a code's text must mean the same in all three. Seeds are fixed, so equal
 * options give equal cells.
 */
#include "LedgerCells.h"

#include "Offscreen.h"
#include "app/LowerFolderHooks.h"
#include "platform/PasswordHash.h"
#include "platform/db/JetDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// Leaves through std::exit(2), so the parser can call it in the middle of its if-chain without
// needing a value to return.
[[noreturn]] void usage(const char* program, const char* problem)
{
    std::fprintf(stderr,
                 "%s: %s\n"
                 "usage: %s [--lines N] [--codes N] [--cells N] [--rounds N] [--folder PATH]\n"
                 "  --lines N    voucher lines to generate (default 1000000)\n"
                 "  --codes N    subject codes of the chart (default 1000)\n"
                 "  --cells N    cell formulas evaluated (default 1000)\n"
                 "  --rounds N   timed rounds of each side (default 3)\n"
                 "  --folder P   make the year file 2007.rwd in P and keep it; reuse it when it exists\n",
                 program, problem, program);
    std::exit(2);
}

} // namespace

LedgerBenchOptions ParseLedgerBenchOptions(const char* program, const QStringList& args)
{
    LedgerBenchOptions o;
    // args[0] is the program name. Options come in pairs: the inner ++i takes the value, and the
    // loop's ++i moves on to the next option.
    for (int i = 1; i < args.size(); ++i) {
        const QString arg = args[i];
        if (i + 1 >= args.size())
            usage(program, ("missing value after " + arg.toStdString()).c_str());
        const QString value = args[++i];
        bool number = false;
        // A text that is not a number yields 0 and leaves the flag false. --folder is tested first
        // because its value is a path and must not go through the number check.
        const long n = value.toLong(&number);
        if (arg == u"--folder")
            o.folder = value;
        else if (!number || n <= 0)
            usage(program, ("not a positive number: " + value.toStdString()).c_str());
        else if (arg == u"--lines")
            o.lines = n;
        else if (arg == u"--codes")
            o.codes = int(n);
        else if (arg == u"--cells")
            o.cells = int(n);
        else if (arg == u"--rounds")
            o.rounds = int(n);
        else
            usage(program, ("unknown option " + arg.toStdString()).c_str());
    }
    return o;
}


// ---- the cells --------------------------------------------------------------------------

std::vector<LedgerCell> MakeLedgerCells(const std::vector<ChartCode>& chart, int count)
{
    // mt19937 with a fixed seed and plain remainders gives the same cells for the same chart and
    // count. Adding, removing or reordering a draw changes all cells after it. The chart must not
    // be empty, since its size is the divisor.
    std::mt19937 rng(42);
    std::vector<LedgerCell> cells;
    const char* const turnover[] = {"fj", "fd", "nj", "nd"};
    const char* const balance[] = {"yjc", "ydc", "yjm", "ydm"};
    const char* const sided[] = {"tjm", "tdm", "tjc", "tdc"};
    const char* const suffixes[] = {"1", "2", "12"};
    for (int i = 0; i < count; ++i) {
        LedgerCell c;
        c.subject = chart[rng() % chart.size()].text;
        // Draws 0 to 5 give turnover codes (60%), 6 and 7 balance codes (20%), 8 and 9 the t codes
        // (20%).
        const unsigned kind = rng() % 10;
        if (kind < 6) {
            c.code = QString::fromLatin1(turnover[rng() % 4]);
            c.first = 1 + int(rng() % 12);
            // The range is clipped at December: a first month of 11 with a draw of 3 would reach
            // 14 and becomes 11:12.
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
        // Capitals appear in the formula only. c.code stays in lower case, because
        // GroupedLedgerFigures compares it with lower-case letters and reads the quantity flag
        // instead.
        const QString name = c.quantity ? c.code.toUpper() : c.code;
        const QString months =
            c.first == c.last ? QString::number(c.first) : QStringLiteral("%1:%2").arg(c.first).arg(c.last);
        // A quantity cell with code fj, marks 12, subject 1001-01 and months 3 to 5 becomes
        // FJ12(1001-01,3:5).
        c.formula = QStringLiteral("%1%2(%3,%4)").arg(name, c.marks, c.subject, months);
        cells.push_back(c);
    }
    return cells;
}

// ---- the grouped pass -------------------------------------------------------------------

namespace {

// Posted sums of one lowest-level code per (month, direction, mark, opening row).
struct Sums {
    double my = 0;
    double nu = 0;
};
// One row of the grouped query without its code. The sums are unsigned by direction; f, 1 or -1 in
// the generated lines, gives them their sign when the cells are added up.
struct LineGroup {
    int month;
    int f;
    QChar mark;
    bool opening;
    Sums sums;
};

} // namespace

// One SQL pass groups every posted line; each cell's figure is then added up from the
// groups of its code and the codes below it.
std::vector<double> GroupedLedgerFigures(sqlite3* db, const std::vector<ChartCode>& chart,
                                         const std::vector<LedgerCell>& cells, const char* table)
{
    // Keyed by the code of the line itself. A code without posted lines has no entry, so the
    // lookup below must allow for a miss.
    QHash<QString, std::vector<LineGroup>> groups;
    sqlite3_stmt* st = nullptr;
    // Texts are stored right-trimmed, so plain byte comparisons group them exactly and spare
    // the engine the column's case- and blank-blind collation on a million rows.
    const std::string sql =
        std::string("SELECT KNO, TT, F, bz, CER COLLATE BINARY = '', sum(MY), sum(NU) FROM ") + table +
        " WHERE MK COLLATE BINARY = '4' "
        "GROUP BY KNO COLLATE BINARY, TT COLLATE BINARY, F, bz COLLATE BINARY, CER COLLATE BINARY = ''";
    // The table name is pasted into the text because SQLite cannot bind an identifier as a
    // parameter. A failed prepare ends the process with 1.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "grouped pass: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString kno = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // A null or empty mark counts as '0'. Only the first character is kept, and it is copied
        // before the next step makes the pointer invalid.
        const char* bz = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
        // TT is stored as text such as '03'; sqlite3_column_int converts it to 3, so months
        // compare as numbers.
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
        // The leaf 1001-02-03 is filed under itself, then under 1001-02 and 1001. With no dash
        // left lastIndexOf gives -1 and the climb ends.
        for (qsizetype p = code.lastIndexOf(u'-'); p > 0; p = code.lastIndexOf(u'-')) {
            code.truncate(p);
            leavesUnder[code].push_back(c.text);
        }
    }

    // Named empty vectors keep both arms of the conditionals below lvalues of one type, so the
    // loops bind to the stored vectors without copying them. A subject or leaf that is not found
    // then adds nothing, and its figure is 0.
    static const std::vector<QString> noLeaves;
    static const std::vector<LineGroup> noGroups;
    std::vector<double> figures;
    for (const LedgerCell& cell : cells) {
        const bool sidedCode = cell.code.startsWith(u't');
        const bool balanceCode = cell.code.startsWith(u'y') || sidedCode;
        // The third letter is read only for y and t codes, which have three letters; fj, fd, nj
        // and nd have just two.
        const bool closing = balanceCode && cell.code[2] == u'm';
        double total = 0;
        const auto under = leavesUnder.constFind(cell.subject);
        for (const QString& leaf : under == leavesUnder.cend() ? noLeaves : *under) {
            double leafSum = 0;
            const auto lines = groups.constFind(leaf);
            for (const LineGroup& g : lines == groups.cend() ? noGroups : *lines) {
                // Marks 12 keep the groups marked 1 or 2; an empty suffix keeps all groups.
                if (!cell.marks.isEmpty() && !cell.marks.contains(g.mark))
                    continue;
                bool in;
                // Turnover leaves opening rows out. For month 3, a closing balance takes months 1
                // to 3 and an opening balance months 1 and 2, both with the opening rows, which
                // are stored under month 1. For month 1 an opening balance takes the opening rows
                // alone.
                if (!balanceCode)
                    in = !g.opening && g.month >= cell.first && g.month <= cell.last;
                else if (closing)
                    in = g.month <= cell.first;
                else
                    in = g.month < cell.first || (g.month == cell.first && g.opening);
                if (!in)
                    continue;
                const double value = cell.quantity ? g.sums.nu : g.sums.my;
                // fj and fd add one direction without a sign. The other codes net the two
                // directions, so a positive leafSum is a debit surplus.
                if (cell.code == u"fj")
                    leafSum += g.f == 1 ? value : 0;
                else if (cell.code == u"fd")
                    leafSum += g.f == -1 ? value : 0;
                else
                    leafSum += g.f * value;
            }
            // The t codes judge each leaf by itself before adding. Leaves of +100 and -30 give tjm
            // 100 and tdm 30, where yjm nets them to 70. The 1e-6 limit keeps rounding residue
            // from counting as a balance.
            if (!sidedCode)
                total += leafSum;
            else if (cell.code[1] == u'j' && leafSum > 1e-6)
                total += leafSum;
            else if (cell.code[1] == u'd' && leafSum < -1e-6)
                total -= leafSum;
        }
        // Turns the credit side positive for nd, ydc and ydm: a net of -70 is reported as 70. fd
        // is already unsigned, and the t codes changed sign while adding.
        if (!sidedCode && cell.code[0] != u'f' && cell.code[1] == u'd')
            total = -total;
        figures.push_back(total);
    }
    return figures;
}

QString LedgerYearPath(const LedgerBenchOptions& options, const QString& temporary)
{
    const QString folder = options.folder.isEmpty() ? temporary : options.folder;
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("2007.rwd"));
}

// Has to come before OpenLedgerYearFile, which creates tables and defaults through the same
// application object.
void PrepareBenchApp(CZwApp& app)
{
    SetPasswordHashCost(PasswordHashCost::Minimum);
    app.SetAppIdentity();
    InstallLowerFolderHooks();
    app.RegisterModules();
}

bool OpenLedgerYearFile(CZwApp& app, const QString& path, const std::vector<ChartCode>& chart, long lines)
{
    // An existing file is opened as it stands. chart and lines shape only a new one, so other
    // --codes or --lines values need another folder or the old file removed.
    if (!QFileInfo::exists(path)) {
        const auto start = std::chrono::steady_clock::now();
        JetDb db;
        db.Create(path);
        app.CreateSystemTables(db);
        app.InsertSystemDefaults(db, 2007);
        {
            // The inner block ends this transaction before GenerateLedgerLines starts its own on
            // the same database.
            JetTransaction transaction(db);
            for (const ChartCode& c : chart)
                db.Execute(QStringLiteral("INSERT INTO SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                                          "VALUES(?,'科目',?,'0','0','','0',1,0,'','','')"),
                           {c.text, std::int64_t(c.level)}, dbFailOnError);
            transaction.commit();
        }
        GenerateLedgerLines(db, chart, lines, true);
        db.Analyze();
        std::printf("generated %ld lines on %zu codes in %.1f s\n", lines, chart.size(), SecondsSince(start));
    } else {
        std::printf("reusing %s\n", qPrintable(QDir::toNativeSeparators(path)));
    }
    if (app.GetYearFile().Open(path, QStringLiteral("101"), 0, QStringLiteral("rwd")) != 1) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return false;
    }
    return true;
}

namespace {

// The platform the application object is to take, set before it is made.
int& Offscreen(int& argc)
{
    // Runs inside the initializer of qapp, so the variable is set before QApplication reads it.
    // argc goes back by reference because QApplication keeps that reference.
    UseOffscreenUnlessChosen();
    return argc;
}

} // namespace

// Members are initialised in the order the class declares them, and that order matters:
// arguments() needs qapp, path needs options and temporary, and chart needs options.
LedgerBenchRun::LedgerBenchRun(int& argc, char** argv, const char* program)
    : qapp(Offscreen(argc), argv), options(ParseLedgerBenchOptions(program, QCoreApplication::arguments())),
      path(LedgerYearPath(options, temporary.path())), chart(MakeLedgerChart(options.codes))
{
    PrepareBenchApp(app);
}

bool LedgerBenchRun::Open()
{
    return OpenLedgerYearFile(app, path, chart, options.lines);
}

JetDb& LedgerBenchRun::Db()
{
    // The database belongs to app, so the reference is of use only after Open() has succeeded and
    // while this object lives.
    return app.GetYearFile().m_database;
}

double TimeAlternating(int rounds, const char* first, const char* second, const std::function<void()>& runFirst,
                       const std::function<void()>& runSecond)
{
    std::vector<double> ratios;
    std::printf("round  %s ms  %s ms  %s/%s\n", first, second, first, second);
    for (int round = 1; round <= rounds; ++round) {
        double t[2];
        for (int k = 0; k < 2; ++k) {
            // Round 1 runs the second way first, round 2 the first way first, and so on. This
            // spreads the gain of a warm cache over both sides.
            const int side = (round + k) % 2;
            const auto start = std::chrono::steady_clock::now();
            (side == 0 ? runFirst : runSecond)();
            // Stored by side and not by running order, so the ratio is first over second in each
            // round.
            t[side] = SecondsSince(start);
        }
        ratios.push_back(t[0] / t[1]);
        std::printf("%5d  %10.1f  %10.1f  %8.3f\n", round, t[0] * 1e3, t[1] * 1e3, t[0] / t[1]);
    }
    // The median keeps one disturbed round from moving the result. At least one round is needed,
    // which the option parser ensures by refusing zero.
    return Median(ratios);
}
