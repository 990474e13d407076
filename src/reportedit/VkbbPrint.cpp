// Pagination, page setup and printing of a report.
#include "reportedit/VkbbView.h"

#include "data/CodeText.h"
#include "data/VkFontHelper.h"
#include "docview/VkFormView.h"
#include "platform/Prompt.h"
#include "reportedit/VkbbChildFrm.h"
#include "reportedit/VkbbDoc.h"
#include "reportedit/VkbbPageSetupDlg.h"
#include "ui/VkPrintHost.h"
#include "ui/VkPrintJob.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>

// ---- pagination ------------------------------------------------------------------------------

int CVkbbDoc::ClampPrintScale(int scale)
{
    // Bounds the scale to 10..400 per cent, so that a stored 0 counts as 10 and the divisions by
    // the scale further down have no zero divisor.
    return std::clamp(scale, 10, 400);
}

// The stored paper stays upright and is swapped here for landscape: 2100 x 2970 comes back as 2970
// x 2100. The margins in rectBound are not swapped with it; callers take them off the result as
// they stand.
CVkbbPair CVkbbDoc::GetPageSize() const
{
    const CVkbbPair& paper = bbData.sizePaper;
    return IsLandscapeFlag(bbData.bIsRowFirst) ? CVkbbPair(paper.second, paper.first) : paper;
}

// Sums the columns x0 up to but without x1 and the rows y0 up to but without y1. The axes are
// independent, so callers who want one of them pass an empty range for the other. Indexes outside
// the size arrays add nothing, and a total too large for 32 bits is held at INT32_MAX instead of
// wrapping.
CVkbbPair CVkbbDoc::SumSizes(int x0, int y0, int x1, int y1) const
{
    const CVkbbData& d = bbData;
    std::int64_t width = 0, height = 0;
    for (int x = std::max(0, x0); x < x1 && x < d.arColWidth.size(); ++x)
        width += std::uint32_t(d.arColWidth[x]);
    for (int y = std::max(0, y0); y < y1 && y < d.arRowHeight.size(); ++y)
        height += std::uint32_t(d.arRowHeight[y]);
    return {std::int32_t(std::min<std::int64_t>(width, INT32_MAX)), std::int32_t(std::min<std::int64_t>(height, INT32_MAX))};
}

// rectStatic holds counts of fixed columns and rows at the four sides, not positions. With 10
// columns, 1 fixed left and 2 fixed right the body is 1..8, the end excluded, so columns 1 to 7.
// False means that the fixed ones leave no body; the range is filled in even then.
bool CVkbbDoc::GetBodyRange(CVkbbRect& range) const
{
    const CVkbbData& d = bbData;
    range = {d.rectStatic.left, d.rectStatic.top, d.nColNum - d.rectStatic.right, d.nRowNum - d.rectStatic.bottom};
    return range.left >= 0 && range.top >= 0 && range.left < range.right && range.top < range.bottom;
}

// Gives the room for body cells on one page, in the report's own units at the given scale. Paper
// 2100 wide with margins of 100 on both sides has 1900 left, which at 50 per cent holds 3800 units
// of columns. The result is false when the room on either axis is zero or less.
bool CVkbbDoc::GetPrintableBodySize(int scale, CVkbbPair& size) const
{
    const CVkbbData& d = bbData;
    scale = ClampPrintScale(scale);
    const CVkbbPair page = GetPageSize();
    std::int64_t pw = (std::int64_t(page.first) - d.rectBound.left - d.rectBound.right) * 100 / scale;
    std::int64_t ph = (std::int64_t(page.second) - d.rectBound.top - d.rectBound.bottom) * 100 / scale;
    CVkbbRect body;
    if (!GetBodyRange(body)) {
        size = {0, 0};
        return false;
    }
    // The fixed columns and rows are repeated on the pages, so their size comes off the room
    // before a body cell is placed.
    pw -= SumSizes(0, 0, body.left, 0).first + SumSizes(body.right, 0, d.nColNum, 0).first;
    ph -= SumSizes(0, 0, 0, body.top).second + SumSizes(0, body.bottom, 0, d.nRowNum).second;
    // Held within 32 bits before narrowing; the return value below is still judged on the full
    // 64-bit figures.
    size = {std::int32_t(std::clamp<std::int64_t>(pw, INT32_MIN, INT32_MAX)),
            std::int32_t(std::clamp<std::int64_t>(ph, INT32_MIN, INT32_MAX))};
    return pw > 0 && ph > 0;
}

// A break is stored under the 0-based index of the item before it: the walk closes a page after
// column 4 when 4 is in the list.
bool CVkbbDoc::IsColumnBreak(int column) const
{
    return bbData.arColBreak.contains(column);
}

bool CVkbbDoc::IsRowBreak(int row) const
{
    return bbData.arRowBreak.contains(row);
}

namespace {

// One axis of the pagination walk: the sizes of the body items, the size of the fixed items
// (added to each item in band mode), the room on a page and the manual breaks.
struct PageWalk {
    // The items run from first up to but without end, as GetBodyRange() gives them.
    int first = 0;
    int end = 0;
    std::int64_t fixed = 0;
    bool band = false;
    std::int64_t room = 0;
    const CVkbbDoc* doc = nullptr;
    bool columns = true;

    // Measures one item as a range of length one, so that the pagination uses the same sizes as
    // SumSizes() does for the fixed ones.
    std::int64_t Size(int index) const
    {
        const CVkbbPair s = columns ? doc->SumSizes(index, 0, index + 1, 0) : doc->SumSizes(0, index, 0, index + 1);
        return columns ? s.first : s.second;
    }
    bool IsBreak(int index) const { return columns ? doc->IsColumnBreak(index) : doc->IsRowBreak(index); }

    // Calls page(first, end) for every page in order until it returns false; the number of
    // pages walked.
    template <class F> int Walk(F page) const
    {
        // In band mode every body item is printed with its own copy of the fixed ones, so their
        // size is added per item.
        const std::int64_t extra = band ? fixed : 0;
        std::int64_t sum = 0;
        int start = first, pages = 0;
        for (int x = first; x < end; ++x) {
            sum += Size(x) + extra;
            // The last item always ends the last page: a page is never closed to leave an
            // empty one behind.
            if (x + 1 >= end)
                break;
            // Looks one item ahead and closes the page when the next one would reach the room; an
            // exact fit closes it too. With room 1000 and items of 400, 300 and 300 the first page
            // takes two and the third goes to the next. An item larger than the room gets a page
            // to itself. Manual breaks do not count in band mode.
            const bool close = extra + Size(x + 1) + sum >= room || sum >= room || (!band && IsBreak(x));
            if (!close)
                continue;
            // Counted before the callback, so that a walk stopped early includes the page it
            // stopped on.
            ++pages;
            if (!page(start, x + 1))
                return pages;
            start = x + 1;
            sum = 0;
        }
        // The last page is reported without a look at the range, so an empty range would still
        // yield one page. MakeWalks() keeps that out by failing when there is no body.
        ++pages;
        page(start, end);
        return pages;
    }
};

// Sets up both walks for one scale, or fails when there is no body or no room for it. Page
// counting and page lookup both go through here, which keeps their page limits alike. The walks
// keep a pointer to the document and must not outlive it.
bool MakeWalks(const CVkbbDoc& doc, int scale, PageWalk& across, PageWalk& down)
{
    CVkbbPair room;
    CVkbbRect body;
    if (!doc.GetPrintableBodySize(scale, room) || !doc.GetBodyRange(body))
        return false;
    const CVkbbData& d = doc.bbData;
    // The 0 is a placeholder for the fixed size, which is filled in on the next line; the values
    // follow the order of the fields in PageWalk.
    across = {body.left, body.right, 0, doc.bColPrint != 0, room.first, &doc, true};
    across.fixed = doc.SumSizes(0, 0, body.left, 0).first + doc.SumSizes(body.right, 0, d.nColNum, 0).first;
    down = {body.top, body.bottom, 0, doc.bRowPrint != 0, room.second, &doc, false};
    down.fixed = doc.SumSizes(0, 0, 0, body.top).second + doc.SumSizes(0, body.bottom, 0, d.nRowNum).second;
    return true;
}

} // namespace

// Returns the pages across and the pages down, not their product. {0, 0} says that nothing can be
// laid out, which OnPreparePrinting() turns into a refusal.
CVkbbPair CVkbbDoc::CountPages(int scale) const
{
    PageWalk across, down;
    if (!MakeWalks(*this, scale, across, down))
        return {0, 0};
    const auto all = [](int, int) { return true; };
    return {across.Walk(all), down.Walk(all)};
}

// Returns the given scale when every body column and row fits a page together with the fixed ones,
// a smaller one when some do not, and 0 when even 10 per cent is too much. The outputs column and
// item are written only when the scale has to come down, and then name the tightest item. Without
// a body the scale comes back unchanged and CountPages() reports the failure.
int CVkbbDoc::LargestFittingScale(int scale, bool* column, int* item) const
{
    scale = ClampPrintScale(scale);
    CVkbbRect body;
    if (!GetBodyRange(body))
        return scale;
    const CVkbbData& d = bbData;
    const CVkbbPair page = GetPageSize();
    // Per axis: the printable length at scale 100, and the widest body item with the fixed ones.
    const std::int64_t across = std::int64_t(page.first) - d.rectBound.left - d.rectBound.right;
    const std::int64_t down = std::int64_t(page.second) - d.rectBound.top - d.rectBound.bottom;
    const std::int64_t fixedAcross = SumSizes(0, 0, body.left, 0).first + SumSizes(body.right, 0, d.nColNum, 0).first;
    const std::int64_t fixedDown = SumSizes(0, 0, 0, body.top).second + SumSizes(0, body.bottom, 0, d.nRowNum).second;
    int fitting = scale;
    const auto limit = [&](std::int64_t room, std::int64_t needed, bool isColumn, int index) {
        // Compared by cross multiplication, so no rounding decides whether an item fits.
        if (needed <= 0 || needed * scale <= room * 100)
            return;
        // Rounded down so that the proposed scale really fits: room 1900 and a need of 2500 give
        // 190000 / 2500 = 76. Margins wider than the paper make the room negative, and the result
        // then ends up as 0 below.
        const int largest = int(std::min<std::int64_t>(room * 100 / needed, 400));
        // Strictly smaller, so on a tie the item found first is kept, and columns are tried before
        // rows.
        if (largest < fitting) {
            fitting = largest;
            if (column)
                *column = isColumn;
            if (item)
                *item = index;
        }
    };
    for (int x = body.left; x < body.right; ++x)
        limit(across, fixedAcross + SumSizes(x, 0, x + 1, 0).first, true, x);
    for (int y = body.top; y < body.bottom; ++y)
        limit(down, fixedDown + SumSizes(0, y, 0, y + 1).second, false, y);
    return fitting < 10 ? 0 : fitting;
}

// Finds the body cells of one page by walking both axes again at the stored scale. The page
// numbers are 0-based. They match the counts made in OnPreparePrinting() only as long as the
// scale, sizes and breaks stay the same until printing ends.
CVkbbRect CVkbbDoc::GetPageRange(int pageColumn, int pageRow) const
{
    PageWalk across, down;
    if (!MakeWalks(*this, bbData.nLpFact, across, down))
        return {};
    CVkbbRect range;
    bool foundColumn = false, foundRow = false;
    int page = 0;
    across.Walk([&](int first, int end) {
        // Counts pages until the wanted one comes up; returning false then ends the walk.
        if (page++ != pageColumn)
            return true;
        range.left = first;
        range.right = end;
        foundColumn = true;
        return false;
    });
    page = 0;
    down.Walk([&](int first, int end) {
        if (page++ != pageRow)
            return true;
        range.top = first;
        range.bottom = end;
        foundRow = true;
        return false;
    });
    // A page number past the end on either axis gives the default rectangle, not a half-filled
    // one.
    return foundColumn && foundRow ? range : CVkbbRect{};
}

// ---- the print job ---------------------------------------------------------------------------

namespace {

// The report view's print run on the window bases' print job.
class CVkbbPrintJob : public CVkPrintJob {
public:
    // Keeps a reference only, so the view must outlive the job; OnPrintCmdMsg() uses the job as a
    // local variable.
    explicit CVkbbPrintJob(CVkbbView& view) : m_view(view) {}

    bool OnPreparePrinting(CPrintInfo& info) override
    {
        // The view's own checks come first: when it refuses, DoPreparePrinting() is not called at
        // all.
        return m_view.OnPreparePrinting(info) && DoPreparePrinting(info);
    }
    void OnBeginPrinting(QPaintDevice& device, CPrintInfo& info) override { m_view.OnBeginPrinting(device, info); }
    void OnPrint(QPainter& dc, CPrintInfo& info) override { m_view.OnPrint(dc, info); }
    void OnEndPrinting(QPaintDevice& device, CPrintInfo& info) override { m_view.OnEndPrinting(device, info); }

private:
    CVkbbView& m_view;
};

} // namespace

// Serves two kinds of call: with a CCmdUI it just sets the enabled state, without one it carries
// the command out. The result says whether the command belongs here, not whether something was
// printed.
bool CVkbbView::OnPrintCmdMsg(int id, CCmdUI* ui)
{
    switch (id) {
    case ID_GRID_PAGE_SETUP:
    case ID_GRID_PRINT:
    case ID_GRID_PRINT_DIRECT:
    case ID_GRID_PRINT_PREVIEW: break;
    default: return false;
    }
    if (!m_pDocument)
        return false;
    // Direct printing stays enabled for an empty report as well; the page count in
    // OnPreparePrinting() then decides whether it can go ahead.
    const bool enable = id == ID_GRID_PRINT_DIRECT || !IsEmptyReport();
    if (ui) {
        ui->Enable(enable);
        return true;
    }
    // A disabled command still counts as handled, so true is returned although nothing is done.
    if (!enable)
        return true;
    if (id == ID_GRID_PAGE_SETUP) {
        OnPageSetup();
        return true;
    }
    CVkbbPrintJob job(*this);
    if (id != ID_GRID_PRINT_PREVIEW) {
        job.Print(id == ID_GRID_PRINT ? ID_FILE_PRINT : ID_FILE_PRINT_DIRECT);
        return true;
    }
    // The frame's tool bar is hidden while the preview shows.
    CVkbbChildFrm* frame = m_pDocument->GetFrame();
    QToolBar* bar = frame ? frame->GetFrameToolBar() : nullptr;
    // Remembers whether the bar was showing, so that one the user had hidden stays hidden after
    // the preview.
    const bool shown = bar && !bar->isHidden();
    if (shown)
        bar->hide();
    job.PrintPreview();
    if (shown && bar)
        bar->show();
    return true;
}

// Works on copies: the settings go into the dialog and come back on OK alone, so a cancel leaves
// the document untouched.
void CVkbbView::OnPageSetup()
{
    CVkbbDoc& doc = *m_pDocument;
    CVkbbData& d = doc.bbData;
    CVkbbPageSetupDlg dialog(this);
    // bIsRowFirst packs two settings: bit 0 is the page order, across before down when set, and
    // the value 2 is added for landscape.
    dialog.m_bColFirst = (d.bIsRowFirst & 1) != 0;
    dialog.m_bRowFirst = !dialog.m_bColFirst;
    dialog.m_bLandscape = IsLandscapeFlag(d.bIsRowFirst);
    dialog.m_bPortrait = !dialog.m_bLandscape;
    dialog.m_arColBreak = d.arColBreak;
    dialog.m_arRowBreak = d.arRowBreak;
    dialog.m_rectBound = d.rectBound;
    dialog.m_rectStatic = d.rectStatic;
    // The paper is kept upright: the dialog shows it as listed, width before length.
    dialog.m_nPaperWidth = d.sizePaper.first;
    dialog.m_nPaperLength = d.sizePaper.second;
    dialog.m_nScale = CVkbbDoc::ClampPrintScale(d.nLpFact);
    dialog.m_nRows = d.nRowNum;
    dialog.m_nCols = d.nColNum;
    dialog.m_arRowHeight = d.arRowHeight;
    dialog.m_arColWidth = d.arColWidth;
    if (dialog.DoModal() != IDOK)
        return;
    // Packed the same way as it was unpacked above: across first in landscape gives 1 + 2 = 3.
    d.bIsRowFirst = (dialog.m_bColFirst ? 1 : 0) + 2 * (dialog.m_bLandscape ? 1 : 0);
    d.arColBreak = dialog.m_arColBreak;
    d.arRowBreak = dialog.m_arRowBreak;
    d.rectBound = dialog.m_rectBound;
    d.rectStatic = dialog.m_rectStatic;
    d.sizePaper = {dialog.m_nPaperWidth, dialog.m_nPaperLength};
    d.nLpFact = dialog.m_nScale;
    doc.CountUnloggedChange(8);
}

// Checks the printer, margins, scale and page count in that order and returns false to stop the
// run. On success it leaves the page counts and limits in the document, where OnPrint() reads
// them.
bool CVkbbView::OnPreparePrinting(CPrintInfo& info)
{
    CVkbbDoc& doc = *m_pDocument;
    const CVkbbData& d = doc.bbData;
    CVkPrintHost* host = GetPrintHost();
    // The paper is handed over upright; landscape is passed on separately at the end through
    // SetPrintOrientation().
    if (!host || !host->SetPaperSize(d.sizePaper.first, d.sizePaper.second, nullptr)) {
        VkMessageBox(QStringLiteral("未安装打印机！"), MB_ICONERROR);
        return false;
    }
    const int minX = host->GetMinPrintMarginX(), minY = host->GetMinPrintMarginY();
    QString edge;
    if (d.rectBound.left < minX)
        edge = QStringLiteral("左");
    if (d.rectBound.top < minY)
        edge = QStringLiteral("上");
    if (d.rectBound.right < minX)
        edge = QStringLiteral("右");
    if (d.rectBound.bottom < minY)
        edge = QStringLiteral("下");
    // A margin that is too small brings up a message but does not stop the printing.
    if (!edge.isEmpty())
        VkMessageBox(edge + QStringLiteral("边纸边距太小！"), MB_ICONERROR);

    // A body column (row) that with the fixed ones is wider than the page would be cut at its
    // edge, and a figure with it; fixed ones that leave no room at all are the same case. The
    // largest scale at which all fit is sought first, so that either gets its proposal.
    bool column = true;
    int item = 0;
    const int scale = CVkbbDoc::ClampPrintScale(d.nLpFact);
    const int fitting = doc.LargestFittingScale(scale, &column, &item);
    // The two differ only when something would be cut off, since LargestFittingScale() returns its
    // input otherwise.
    if (fitting != scale) {
        const QString what = column ? QStringLiteral("第 %1 栏（%2栏）").arg(item + 1).arg(ColumnNumberToLetters(item))
                                    : QStringLiteral("第 %1 行").arg(item + 1);
        const QString text = QStringLiteral("按 %1% 的比例打印，%2连同固定行、栏放不下一页，会被截断。")
                                 .arg(scale)
                                 .arg(what);
        if (fitting == 0) {
            VkMessageBox(text + QStringLiteral("\n\n缩到 10% 也放不下，请调整栏宽、行高或纸张。"), MB_ICONERROR);
            return false;
        }
        if (VkMessageBox(text + QStringLiteral("\n\n按能放下的最大比例 %1% 打印吗？").arg(fitting),
                         MB_YESNO | MB_ICONQUESTION)
            != IDYES)
            return false;
        // The accepted scale has to be stored in the document, because GetPageRange() reads it
        // from there when the pages are painted. Since d refers to the same data, the count below
        // uses the new scale too.
        doc.bbData.nLpFact = fitting;
        doc.CountUnloggedChange(8);
    }
    const CVkbbPair pages = doc.CountPages(d.nLpFact);
    // Multiplied in 64 bits, as two large counts could overflow an int before the limit is tested.
    const std::int64_t count = std::int64_t(pages.first) * pages.second;
    if (count <= 0 || count > 0xFFFF) {
        // No room for a body cell, or no body: said, as grid printing says it.
        VkMessageBox(QStringLiteral("行距太大，或纸张太小！"), MB_ICONERROR);
        return false;
    }
    doc.nPageCols = pages.first;
    doc.nPageRows = pages.second;
    // First and last page are 0-based and inclusive on both axes, whereas the page numbers given
    // to the print info start at 1.
    doc.nFirstPageCol = doc.nFirstPageRow = 0;
    doc.nLastPageCol = pages.first - 1;
    doc.nLastPageRow = pages.second - 1;
    m_nPages = int(count);
    info.SetMinPage(1);
    info.SetMaxPage(int(count));
    host->SetPrintOrientation(IsLandscapeFlag(d.bIsRowFirst));
    return true;
}

void CVkbbView::OnBeginPrinting(QPaintDevice& device, CPrintInfo&)
{
    SetDeviceScale(&device);
}

void CVkbbView::OnEndPrinting(QPaintDevice&, CPrintInfo&)
{
    m_nPage = 0;
}

// Paints one page: the page number is turned into a page column and row, these into a range of
// body cells, and the cells are drawn with the fixed ones around them.
void CVkbbView::OnPrint(QPainter& painter, CPrintInfo& info)
{
    CVkbbDoc& doc = *m_pDocument;
    const CVkbbData& d = doc.bbData;
    CVkPrintHost* host = GetPrintHost();
    QRect area;
    CVkbbRect body;
    if (!GetPrintAreaRect(area, host ? host->GetMinPrintMarginX() : 0, host ? host->GetMinPrintMarginY() : 0)
        || !doc.GetBodyRange(body))
        return;
    m_nPage = info.m_nCurPage;
    const int n = std::max(0, m_nPage - 1);
    const int across = std::max(1, doc.nLastPageCol - doc.nFirstPageCol + 1);
    const int down = std::max(1, doc.nLastPageRow - doc.nFirstPageRow + 1);
    int pageColumn, pageRow;
    // With 3 pages across and 2 down, page 4 has n = 3. Across first puts it at column 3 % 3 = 0
    // and row 3 / 3 = 1; down first puts it at column 3 / 2 = 1 and row 3 % 2 = 1.
    if (d.bIsRowFirst & 1) {
        pageColumn = n % across;
        pageRow = n / across;
    } else {
        pageColumn = n / down;
        pageRow = n % down;
    }
    const CVkbbRect page = doc.GetPageRange(pageColumn + doc.nFirstPageCol, pageRow + doc.nFirstPageRow);
    // An empty range means that the page does not exist, so nothing is drawn.
    if (page.left >= page.right || page.top >= page.bottom)
        return;

    // Column blocks (left fixed, the page's body, right fixed) and row blocks alike.
    const int cols[3][2] = {{0, body.left}, {page.left, page.right}, {body.right, d.nColNum}};
    const int rows[3][2] = {{0, body.top}, {page.top, page.bottom}, {body.bottom, d.nRowNum}};
    const auto width = [this](int c0, int c1) { return GetBlockSize(c0, 0, c1, 0).width(); };
    const auto height = [this](int r0, int r1) { return GetBlockSize(0, r0, 0, r1).height(); };
    const int reach = 3 * PixelsPerQuarterMm(painter.device()) + 1;

    // Paints the 3 x 3 blocks of the column and row ranges with their top-left at the point.
    const auto paintBlocks = [&](const int (&bc)[3][2], const int (&br)[3][2], QPoint origin) {
        // A label runs on through the columns printed beside it, from one block into the next.
        m_printedColumns.clear();
        for (const auto& block : bc)
            for (int c = block[0]; c < std::min(block[1], d.nColNum); ++c)
                m_printedColumns.append(c);
        int x[3], y[3];
        x[0] = origin.x();
        y[0] = origin.y();
        for (int k = 1; k < 3; ++k) {
            // Each block starts where the one before it ends; an empty block has no width, so the
            // next one moves up against it.
            x[k] = x[k - 1] + width(bc[k - 1][0], bc[k - 1][1]);
            y[k] = y[k - 1] + height(br[k - 1][0], br[k - 1][1]);
        }
        // When there are no fixed columns at the right, or rows at the bottom, the body block is
        // the last one and has to be drawn as such.
        const bool noRight = bc[2][0] >= bc[2][1], noBottom = br[2][0] >= br[2][1];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                if (bc[j][0] >= bc[j][1] || br[i][0] >= br[i][1])
                    continue;
                // DrawCellBlock() draws at the cells' own device position, so the painter is moved
                // by the distance from there to the block's place on the page.
                const QPoint shift = QPoint(x[j], y[i]) - GetDeviceCellOrigin(bc[j][0], br[i][0]);
                painter.save();
                painter.translate(shift);
                // The painter has moved, so the page area is moved the opposite way to stay put on
                // the paper: a shift of 100 to the right turns a left edge of 50 into -50.
                const QRect clip = area.translated(-shift);
                // A cell's left and top lines lie just before its edges, a thick one three
                // quarter millimetres: those of the area's first column and row are printed
                // too, as the screen shows them.
                painter.setClipRect(clip.adjusted(-reach, -reach, reach, reach));
                CVkbbDC dc;
                dc.painter = &painter;
                dc.printing = true;
                // The cells get the exact page area, while the painter's clip above is wider by
                // the reach of the border lines.
                dc.printClip = clip;
                DrawCellBlock(bc[j][0], br[i][0], bc[j][1], br[i][1], dc, j == 2 || (j == 1 && noRight),
                              i == 2 || (i == 1 && noBottom));
                painter.restore();
            }
        }
    };

    // In row band mode the fixed rows are repeated around each body row, as on a strip that is cut
    // apart. When both band flags are set, this one wins.
    if (doc.bRowPrint) {
        int top = area.top();
        for (int r = page.top; r < page.bottom; ++r) {
            const int band[3][2] = {{rows[0][0], rows[0][1]}, {r, r + 1}, {rows[2][0], rows[2][1]}};
            paintBlocks(cols, band, QPoint(area.left(), top));
            // Moves down by the whole band, fixed rows included, which is the size the pagination
            // counted per row.
            top += height(band[0][0], band[0][1]) + height(r, r + 1) + height(band[2][0], band[2][1]);
        }
    } else if (doc.bColPrint) {
        int left = area.left();
        for (int c = page.left; c < page.right; ++c) {
            const int band[3][2] = {{cols[0][0], cols[0][1]}, {c, c + 1}, {cols[2][0], cols[2][1]}};
            paintBlocks(band, rows, QPoint(left, area.top()));
            left += width(band[0][0], band[0][1]) + width(c, c + 1) + width(band[2][0], band[2][1]);
        }
    } else {
        paintBlocks(cols, rows, area.topLeft());
    }
    m_printedColumns.clear();
}
