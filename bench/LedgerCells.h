#pragma once

// What the ledger benchmarks that calculate report cells share: the year file made the way
// the program makes one, the cell formulas, and the hand-written grouped pass that computes
// the same figures.
#include "LedgerYear.h"
#include "ZwApp.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <vector>

class JetDb;
struct sqlite3;

// The command line both benchmarks take: --lines, --codes, --cells, --rounds, --folder.
struct LedgerBenchOptions {
    long lines = 1000000;
    int codes = 1000;
    int cells = 1000;
    int rounds = 3;
    QString folder;  // kept and reused when given
};
// Stops the program with its usage (exit 2) on a bad command line.
LedgerBenchOptions ParseLedgerBenchOptions(const char* program, const QStringList& args);

// One cell's ledger function: its formula and what it means.
struct LedgerCell {
    QString formula;
    QString code;     // the normalised amount code: fj, fd, nj, nd, yjc, ydc, yjm, ydm, tjm, tdm ...
    bool quantity = false;
    QString subject;
    int first = 1;    // month range (mode 0) or the month (y and t codes)
    int last = 1;
    QString marks;    // the digit suffix
};

// `count` cell formulas: fj/fd/nj/nd over a month or a range of months, yjc/ydc/yjm/ydm and
// tjm/tdm/tjc/tdc at a month, a digit suffix on one in ten, capitals (quantities) on one in
// ten, on codes of every level of the chart.
std::vector<LedgerCell> MakeLedgerCells(const std::vector<ChartCode>& chart, int count);

// The cells' figures from one grouped SQL pass over the posted lines of the table (P0, or
// PX holding records of the same shape), added up per cell in memory.
std::vector<double> GroupedLedgerFigures(sqlite3* db, const std::vector<ChartCode>& chart,
                                         const std::vector<LedgerCell>& cells, const char* table = "P0");

// The year file's path: 2007.rwd in the --folder given, else in `temporary`.
QString LedgerYearPath(const LedgerBenchOptions& options, const QString& temporary);

// The program's application object made ready as the program makes it (modules registered,
// the lower folders' hooks installed, the cheapest password hashing).
void PrepareBenchApp(CZwApp& app);
// Makes the year file 2007 at path as the program makes one (the application's system tables
// and every module's tables and defaults), with the chart in SUBT and `lines` generated lines
// with marks, or reuses the file when it exists; then opens it as the year file for "101".
// Prints what it did; false when the file does not open.
bool OpenLedgerYearFile(CZwApp& app, const QString& path, const std::vector<ChartCode>& chart, long lines);

// What every benchmark on the generated year sets up: an offscreen QApplication, the command
// line, the year file's folder (temporary unless --folder is given), the chart, no message
// box ever shown, and the application object made ready. Open() makes or reuses the year
// file and opens it as the year file.
class LedgerBenchRun {
public:
    LedgerBenchRun(int& argc, char** argv, const char* program);
    bool Open();
    JetDb& Db();

    QApplication qapp;
    const LedgerBenchOptions options;
    QTemporaryDir temporary;
    const QString path;
    const std::vector<ChartCode> chart;
    PromptScript prompts;
    CZwApp app;
};

// Times two ways to the same figures over `rounds` rounds, rotating which goes first, prints
// each round's times and their ratio under the two names, and returns the median ratio.
double TimeAlternating(int rounds, const char* first, const char* second, const std::function<void()>& runFirst,
                       const std::function<void()>& runSecond);
