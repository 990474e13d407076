#include "assets/AstDepreciation.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr double kNoAmount = -1.0;  // the method gives no meaningful amount (NaN)

struct Case {
    const char* name;
    double V, W, H;
    int method, y0, m0, y1, m1;
    double Z;
    double expected;
};

// Expected amounts worked out by hand from each method's rule.
const Case kCases[] = {
    // Acquired December 2007: starts January 2008, f = 0, charges Z months.
    {"december acquisition, first month", 1200, 0, 10, 0, 2008, 1, 2008, 1, 1, 10.0},
    {"straight line, 2 of 3 months left", 6000, 0, 5, 0, 2003, 1, 2007, 11, 3, 200.0},
    {"straight line with residual", 1300, 100, 10, 0, 2007, 1, 2007, 6, 2, 20.0},
    {"straight line, fractional Z", 1200, 0, 10, 0, 2007, 1, 2007, 6, 1.5, 15.0},
    {"straight line, month before start", 1200, 0, 10, 0, 2007, 6, 2007, 5, 1, 0.0},
    {"straight line, after the life", 1200, 0, 1, 0, 2005, 1, 2007, 1, 1, 0.0},
    {"straight line, no cost", 0.0000005, 0, 10, 0, 2007, 1, 2007, 1, 1, 0.0},
    {"units of production", 1100, 100, 1000, 1, 1990, 1, 2007, 3, 50, 50.0},
    {"units of production, beyond the workload", 1100, 100, 1000, 1, 2007, 1, 2007, 3, 1001, 0.0},
    // f = 10: A = 2, 2 months at weight 5 and 1 at weight 4 over 12 * 5 * 6.
    {"sum of years across the anniversary", 3600, 0, 5, 2, 2006, 4, 2007, 2, 3, 280.0},
    {"sum of years, fractional Z", 3600, 0, 5, 2, 2006, 4, 2007, 2, 2.6, 248.0},
    // f = 58: the remaining 2 months at the last year's weight: 2 * 3600 * 2 / 360.
    {"sum of years at the end", 3600, 0, 5, 2, 2003, 1, 2007, 11, 3, 40.0},
    {"sum of years, after the life", 3600, 0, 5, 2, 2002, 1, 2007, 11, 3, 0.0},
    // f = 40 inside the last two years: (V * 0.6^3 - W) / 24.
    {"declining, last two years", 10000, 160, 5, 3, 2004, 1, 2007, 5, 1, 2000.0 / 24},
    // f = 10: 2 months at q^0 and 1 at q^1: 1000 * 0.4 / 12 * 2.6.
    {"declining across the anniversary", 1000, 0, 5, 3, 2006, 4, 2007, 2, 3, 1000 * 0.4 / 12 * 2.6},
    {"declining, fractional Z", 1000, 0, 5, 3, 2006, 4, 2007, 2, 2.4, 80.0},
    // f = 35, Z = 2: M = 1 month of the last years, 1 declining month in year 3 (q^2).
    {"declining into the last two years", 10000, 160, 5, 3, 2004, 1, 2006, 12, 2,
     2000.0 / 24 + 10000 * 0.4 / 12 * 0.36},
    {"code 4 below a life of 3 is straight line", 2400, 0, 2, 4, 2007, 1, 2007, 1, 1, 100.0},
    {"code 4 at a life of 3 gives nothing", 3600, 0, 3, 4, 2007, 1, 2007, 1, 1, 0.0},
    {"unknown code", 3600, 0, 3, 7, 2007, 1, 2007, 1, 1, 0.0},
    {"life 0, straight line", 1200, 0, 0, 0, 2007, 1, 2007, 1, 1, kNoAmount},
    {"workload 0", 1200, 0, 0, 1, 2007, 1, 2007, 1, 0, kNoAmount},
    {"life 0, sum of years", 1200, 0, 0, 2, 2007, 1, 2007, 1, 1, kNoAmount},
    {"declining, life 1", 1200, 0, 1, 3, 2007, 1, 2007, 1, 1, kNoAmount},
    {"declining, life 1.5", 1200, 0, 1.5, 3, 2007, 1, 2007, 1, 1, kNoAmount},
    {"declining, life 2", 1200, 200, 2, 3, 2007, 1, 2007, 1, 1, 1000.0 / 24},
};

TEST(CalcDepreciation, AmountsOfEveryMethod)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const double amount = CalcDepreciation(c.V, c.W, c.H, c.method, c.y0, c.m0, c.y1, c.m1, c.Z);
        if (c.expected == kNoAmount)
            EXPECT_TRUE(std::isnan(amount)) << amount;
        else
            EXPECT_NEAR(amount, c.expected, 1e-9);
    }
}

} // namespace
