#pragma once

#include "data/NumberText.h"

// Amounts and quantities as typed and as every store must keep them: money's one rounding
// rule, half away from zero on the written value. Most typed values lie on a tie whose binary
// form falls below it, where rounding the binary value ("%.2f", x * 100 rounded) gives the
// lower figure.
struct StoredFigureCase {
    double typed;
    double stored;
};

inline constexpr StoredFigureCase kStoredAmountCases[] = {
    {1.005, 1.01},
    {2.675, 2.68},
    {-1.015, -1.02},
    {1.0049999, 1.0},
    {2345678.675, 2345678.68},
};

inline constexpr StoredFigureCase kStoredQuantityCases[] = {
    {0.00015, 0.0002},
    {3.00065, 3.0007},
    {-3.00065, -3.0007},
    {1.2345499, 1.2345},
};
