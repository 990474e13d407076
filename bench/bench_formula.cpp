// How fast the formula evaluator works through the formulas of a report or a grid: a mixed
// set of arithmetic, text, conditional and function-call formulas (with comments and
// variables, as grid columns and report cells write them), evaluated one after another by
// one data-context evaluator. Prints formulas per second.
#include "formula/CaculateChild.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// %1..%5 are replaced per formula: two amounts, a small integer, a count and a month.
const char* const kTemplates[] = {
    // arithmetic
    "(%1+%2)*3-%3/7",
    "2^%3+%1*%2-[%2-%3]*1.5",
    "-%1+%2*0.17/(%3+1)",
    "%1*(1+#rate)-%2 // 含税",
    // text
    "\"编号\"+str(%1)+\"-\"+%5",
    "left(\"abcdefgh\", %3)+right(\"中文文本\", 4)",
    "len(trim(\"  %1  \"))+len(\"科目%4\")",
    "strrepl(\"a-b-c-%4\", \"-\", \"\")",
    // conditional
    "iif(%1>%2, %1, %2)",
    "iif(%1=%2, \"相等\", \"不等\")",
    "%1>=%2 && %3<%2 || !%4",
    "{比较}%1<%2",
    // function calls
    "round(%1/3, 2)",
    "abs(%2-%1)+sqrt(%1)",
    "caseif(%1, 0, 500, 2000, 0.05, 0.1, 0.15)",
    "formatcode(%4, 6)",
    "day(2007, %5)",
    "val(\"%1abc\")*2",
    "money(%1)",
    "#base*#rate+round(#base/%3, 2)",
};

// `only` >= 0 keeps the formulas of that template alone (to see what one kind costs).
QStringList MakeFormulas(int count, int only)
{
    const int templates = int(sizeof(kTemplates) / sizeof(kTemplates[0]));
    QStringList formulas;
    formulas.reserve(count);
    unsigned state = 12345u;
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    for (int i = 0; i < count; ++i) {
        QString f = QString::fromUtf8(kTemplates[only >= 0 ? only % templates : i % templates]);
        f.replace(QStringLiteral("%1"), QString::number((next() >> 8) % 100000 / 100.0, 'f', 2));
        f.replace(QStringLiteral("%2"), QString::number((next() >> 8) % 100000 / 100.0, 'f', 2));
        f.replace(QStringLiteral("%3"), QString::number(1 + (next() >> 8) % 9));
        f.replace(QStringLiteral("%4"), QString::number((next() >> 8) % 1000));
        f.replace(QStringLiteral("%5"), QString::number(1 + (next() >> 8) % 12));
        formulas << f;
    }
    return formulas;
}

int ArgInt(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = ArgInt(argc, argv, "--formulas", 100000);
    const int rounds = ArgInt(argc, argv, "--rounds", 5);
    const int only = ArgInt(argc, argv, "--template", 0) - 1;
    const QStringList formulas = MakeFormulas(count, only);

    CCaculateChild calc;
    calc.m_bComments = true;
    calc.m_varTab.vars = {CVkVar(QStringLiteral("#rate"), QStringLiteral("0.13"), 4, QString()),
                          CVkVar(QStringLiteral("#base"), QStringLiteral("1000*12 {年额}"), 100, QString())};
    calc.Prepare();

    // A first pass checks that every formula evaluates; its time is not counted.
    QString result;
    int type = 0;
    long long checksum = 0;
    for (const QString& f : formulas) {
        if (!calc.Evaluate(result, type, f)) {
            int code = 0, position = 0;
            QString text;
            calc.GetError(&code, text, &position);
            std::fprintf(stderr, "formula failed: %s (%d %s)\n", qPrintable(f), code, qPrintable(text));
            return 1;
        }
        checksum += result.size() + type;
    }

    std::vector<double> rates;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (const QString& f : formulas) {
            calc.Evaluate(result, type, f);
            checksum += result.size();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rates.push_back(count / seconds);
        std::printf("round %d: %.0f formulas per second (%.1f us per formula)\n", r + 1, count / seconds,
                    seconds * 1e6 / count);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("formulas: %d (%d templates), checksum %lld\n", count, int(sizeof(kTemplates) / sizeof(kTemplates[0])),
                checksum);
    std::printf("formulas per second: %.0f\n", rates[rates.size() / 2]);
    return 0;
}
