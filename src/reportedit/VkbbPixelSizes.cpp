// Row heights and column widths set from screen pixels, as a boundary drag gives them.
#include "reportedit/VkbbDoc.h"

#include <cmath>

namespace {

// The zoom is a percentage and the factor is pixels per tenth at 100. With zoom 100 and factor
// 0.4, 101 pixels give 252.5, cut to 252. Zero or negative input gives 0, which also avoids
// dividing by zero.
std::int32_t TenthsOfMm(int pixels, int zoom, double factor)
{
    const double scale = zoom * factor * 0.01;
    if (scale <= 0 || pixels <= 0)
        return 0;
    return std::int32_t(std::trunc(pixels / scale));
}

} // namespace

void CVkbbDoc::SetColumnWidthFromPixels(int column, int pixels)
{
    // The declared count and the list's length are checked separately, as either may be the
    // smaller.
    if (column < 0 || column >= bbData.nColNum || column >= bbData.arColWidth.size())
        return;
    bbData.arColWidth[column] = TenthsOfMm(pixels, bbData.nScrFact, dScreenX);
}

void CVkbbDoc::SetRowHeightFromPixels(int row, int pixels)
{
    if (row < 0 || row >= bbData.nRowNum || row >= bbData.arRowHeight.size())
        return;
    bbData.arRowHeight[row] = TenthsOfMm(pixels, bbData.nScrFact, dScreenY);
}

void CVkbbDoc::SetRangeSizeFromPixels(int headerColumn, int headerRow, int pixels)
{
    if (bbData.nSelMode != 2 || !bbData.arArea.isEmpty() || !IsCellSelected(headerColumn, headerRow))
        return;
    const CVkbbRect range = NormalizedRange();
    // A header column of -1 means a row header, so the selected rows are resized, otherwise the
    // columns.
    if (headerColumn == -1) {
        for (int row = range.top; row <= range.bottom; ++row)
            SetRowHeightFromPixels(row, pixels);
    } else {
        for (int column = range.left; column <= range.right; ++column)
            SetColumnWidthFromPixels(column, pixels);
    }
}
