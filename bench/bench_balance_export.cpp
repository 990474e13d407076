// The interface balance file "余额.txt" written by the program (ExportBalancesText: twelve
// rows a subject with each month's opening balance, turnover and closing balance of the
// reviewed lines, parents including their children) against the plainest hand-written way to
// the same file: one grouped SQLite statement, the sums added up the code tree in memory, the
// rows formatted and written in one go. Prints how many rows agree and the time ratio.
#include "LedgerCells.h"
#include "platform/db/JetDb.h"
#include "voucher/ZwCerText.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <sqlite3.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// MY and NU totals of one side of one month.
struct Sum {
    double my = 0;
    double nu = 0;
};
// [month 1..12][0 debit turnover, 1 credit turnover, 2 debit opening, 3 credit opening]
using Months = std::array<std::array<Sum, 4>, 13>;

// The caller finalizes the statement. An error ends the process, so callers need no check.
sqlite3_stmt* Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bench_balance_export: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    return st;
}

QString Text(sqlite3_stmt* st, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    // SQL NULL becomes an empty string. The text is copied, since SQLite's pointer lasts only
    // until the next step.
    return text ? QString::fromUtf8(text) : QString();
}

void AppendSix(std::string& out, double value)
{
    char buffer[64];
    // to_chars ignores the locale and writes no terminating zero, so the end pointer sets the
    // length: 12.5 becomes 12.500000.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6).ptr;
    out.append(buffer, end);
}

// The same file, written by hand: the codes zero-padded per level to the widest segment.
void NativeExport(sqlite3* db, const QString& path)
{
    // Works in three stages: read the subjects and level widths, add the posted sums up the code
    // tree, then format twelve rows per subject into one string. The subjects' own order from the
    // query is the order of the rows, which the comparison in main relies on.
    struct Subject {
        QString code;
        bool foreign, quantity;
        QString currency;
    };
    std::vector<Subject> subjects;
    QList<int> widths;
    sqlite3_stmt* st = Prepare(db, "SELECT KNO, FZ, FZN FROM SUBT ORDER BY KNO");
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString code = Text(st, 0), kind = Text(st, 1);
        subjects.push_back({code, kind == u"2", kind == u"1", Text(st, 2)});
        const QStringList segments = code.split(u'-');
        for (int j = 0; j < segments.size(); ++j) {
            if (j >= widths.size())
                widths.append(0);
            // A level's width depends on all subjects, so no code can be formatted until this loop
            // has finished.
            widths[j] = std::max(widths[j], int(segments[j].size()));
        }
    }
    sqlite3_finalize(st);
    st = Prepare(db, "SELECT PY FROM SYSTAB");
    const int year = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);

    QHash<QString, Months> totals;
    // The 4 in GROUP BY means the fourth result column, the opening flag. COALESCE makes a NULL
    // CER count as an opening like an empty one.
    st = Prepare(db, "SELECT KNO, CAST(TT AS INTEGER), F, COALESCE(CER,'')='', sum(MY), sum(NU) FROM P0 "
                     "WHERE MK='4' GROUP BY KNO, TT, F, 4");
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int month = sqlite3_column_int(st, 1);
        // Months index a 13-element array directly, so a value outside 1 to 12 must not get
        // through; element 0 stays unused.
        if (month < 1 || month > 12)
            continue;
        // F = 1 is debit (0), anything else credit (1), and an opening adds 2: an opening credit
        // line lands in 3.
        const int side = (sqlite3_column_int(st, 2) == 1 ? 0 : 1) + sqlite3_column_int(st, 3) * 2;
        const double my = sqlite3_column_double(st, 4), nu = sqlite3_column_double(st, 5);
        // 1001-02-03 adds to itself, then to 1001-02 and 1001. With no dash left the length
        // becomes 0 and the loop ends, so parents hold the sums of all their descendants.
        for (QString code = Text(st, 0); !code.isEmpty(); code.truncate(std::max<qsizetype>(code.lastIndexOf(u'-'), 0))) {
            Sum& sum = totals[code][month][side];
            sum.my += my;
            sum.nu += nu;
        }
    }
    sqlite3_finalize(st);

    std::string out;
    for (const Subject& s : subjects) {
        std::string head = std::to_string(year) + '\t';
        const QStringList segments = s.code.split(u'-');
        std::string code;
        // With level widths of 4 and 2, the code 1001-2 becomes 100102.
        for (int j = 0; j < segments.size() && j < widths.size(); ++j)
            code += segments[j].rightJustified(widths[j], u'0').toStdString();
        const std::string currency = s.foreign ? s.currency.toStdString() : std::string();
        // A subject without posted lines gets zeroed sums and still has its twelve rows.
        const Months sums = totals.value(s.code);
        // The three figures are foreign amount, money and quantity. NU fills the first or the
        // third depending on the subject's kind, and the unused one stays 0.
        const auto values = [&](const Sum& sum) {
            return std::array<double, 3>{s.foreign ? sum.nu : 0.0, sum.my, s.quantity ? sum.nu : 0.0};
        };
        std::array<double, 3> closeDebit{}, closeCredit{};
        for (int m = 1; m <= 12; ++m) {
            const auto turnDebit = values(sums[m][0]), turnCredit = values(sums[m][1]);
            // January opens with the opening lines, later months with the closing figures of the
            // month before. Both openings are copies, so they survive the overwriting of the
            // closing figures below.
            const auto openDebit = m == 1 ? values(sums[1][2]) : closeDebit;
            const auto openCredit = m == 1 ? values(sums[1][3]) : closeCredit;
            for (int k = 0; k < 3; ++k) {
                closeDebit[k] = openDebit[k] - openCredit[k] + turnDebit[k] - turnCredit[k];
                closeCredit[k] = 0;
            }
            // The money figure alone decides the side, and all three figures move together. An
            // opening debit of 100 with 30 debit and 150 credit turnover gives -20, shown as 20 on
            // the credit side. The small limit leaves rounding residue on the debit side.
            if (closeDebit[1] < -0.0001)
                for (int k = 0; k < 3; ++k) {
                    // Subtracting from 0.0 keeps a zero positive; a plain minus would print
                    // -0.000000.
                    closeCredit[k] = 0.0 - closeDebit[k];
                    closeDebit[k] = 0;
                }
            out += head + std::to_string(m) + '\t' + code + '\t' + currency;
            // The order is the column order of the file. Six groups of three figures follow four
            // leading columns, which makes the 22 that SameRow expects.
            const std::array<const std::array<double, 3>*, 6> groups = {&turnDebit,   &turnCredit, &closeDebit,
                                                                        &closeCredit, &openDebit,  &openCredit};
            for (const std::array<double, 3>* group : groups)
                for (double value : *group) {
                    out += '\t';
                    AppendSix(out, value);
                }
            out += "\r\n";
        }
    }
    // Opening for writing empties the file, so repeated timed rounds replace it instead of growing
    // it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out.data(), qint64(out.size())) != qint64(out.size())) {
        std::fprintf(stderr, "bench_balance_export: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

QList<QByteArrayList> ReadRows(const QString& path)
{
    QFile file(path);
    QList<QByteArrayList> rows;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                rows << line.trimmed().split('\t');
    return rows;
}

// Year, month, code and currency to the letter; the eighteen figures within 0.005.
bool SameRow(const QByteArrayList& a, const QByteArrayList& b)
{
    // Rows with another number of columns never agree, which also keeps the indexes below in
    // range.
    if (a.size() != 22 || b.size() != 22)
        return false;
    for (int k = 0; k < 4; ++k)
        if (a[k] != b[k])
            return false;
    for (int k = 4; k < 22; ++k)
        if (std::fabs(a[k].toDouble() - b[k].toDouble()) > 0.005)
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    LedgerBenchRun run(argc, argv, "bench_balance_export");
    if (!run.Open())
        return 1;
    JetDb& db = run.Db();
    // Both outputs go to the temporary folder even when --folder is given, so a kept year folder
    // holds no exports.
    const QDir folder(run.temporary.path());
    folder.mkpath(QStringLiteral("program"));
    const QString programFolder = folder.filePath(QStringLiteral("program"));
    const QString nativeFile = folder.filePath(QStringLiteral("native.txt"));

    try {
        // This first export is untimed. Its rows are read and compared before the timed rounds
        // write the files again.
        if (!ExportBalancesText(db, programFolder)) {
            std::fprintf(stderr, "bench_balance_export: the export failed\n");
            return 1;
        }
        NativeExport(db.handle(), nativeFile);
        const QList<QByteArrayList> program = ReadRows(QDir(programFolder).filePath(QStringLiteral("余额.txt")));
        const QList<QByteArrayList> native = ReadRows(nativeFile);
        int agree = 0;
        // Rows are paired by position, so one missing row makes the later ones differ. i - agree
        // is the number of mismatches so far, which limits the printout to ten.
        for (int i = 0; i < int(std::min(program.size(), native.size())); ++i) {
            if (SameRow(program[i], native[i]))
                ++agree;
            else if (i - agree < 10)
                std::printf("differs: %s\n     vs: %s\n", program[i].join('\t').constData(),
                            native[i].join('\t').constData());
        }
        std::printf("rows agree: %d of %lld (the program wrote %lld)\n", agree, qlonglong(native.size()),
                    qlonglong(program.size()));

        const double ratio = TimeAlternating(
            run.options.rounds, "export", "native", [&] { ExportBalancesText(db, programFolder); },
            [&] { NativeExport(db.handle(), nativeFile); });
        std::printf("ratio export/native: %.3f\n", ratio);
        // The exit code reports agreement only: 0 needs equal row counts and a match in each row,
        // while the time ratio has no influence.
        return agree == int(native.size()) && program.size() == native.size() ? 0 : 1;
    } catch (const JetError& e) {
        std::fprintf(stderr, "bench_balance_export: %s\n", qPrintable(e.describe()));
        return 1;
    }
}
