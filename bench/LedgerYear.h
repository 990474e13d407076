#pragma once

// The generated year the ledger benchmarks share: a chart of subject codes in three levels
// and a year of voucher lines on its lowest-level codes.
#include <QString>

#include <chrono>
#include <vector>

class JetDb;

struct ChartCode {
    QString text;
    int level = 1;
    bool leaf = true;
};

// `count` subject codes in three levels, in chart order: some top-level codes are leaves
// themselves (like cash), the others have 3..8 children, and every third child has 2..6
// children of its own.
std::vector<ChartCode> MakeLedgerChart(int count);

// Fills the existing table P0 with `lines` voucher lines: one opening line (empty CER) per
// leaf, then balanced vouchers of 2..6 lines spread over twelve months, on leaf codes only,
// busy codes (the first of the chart, like cash and bank) far more often than the rest;
// about 4% of the vouchers are not posted (MK other than '4'). With `marks`, about one line
// in ten carries the line mark '1' and one in twenty '2' (else '0'), and lines of a
// quantity-kept code carry quantities. One transaction.
void GenerateLedgerLines(JetDb& db, const std::vector<ChartCode>& chart, long lines, bool marks);

// Seconds since a point of the steady clock.
double SecondsSince(std::chrono::steady_clock::time_point start);
// The median of a list of measurements.
double Median(std::vector<double> values);
