// Geometry and scrolling of a report pane. The pane's state is its first visible column and
// row; the scroll bars only mirror their pixel offsets.
#include "reportedit/VkbbView.h"

#include "docview/VkFormView.h"
#include "platform/Clipboard.h"

#include "app/VkApp.h"
#include "reportedit/VkbbChildFrm.h"
#include "reportedit/VkbbDoc.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

// The scale has to be set before UpdateScrollSizes, whose pixel sizes are multiplied by it. The
// bars are followed through actionTriggered, which reports what the user did, and not through
// their values, which this class sets itself.
CVkbbView::CVkbbView(CVkbbDoc* document, QWidget* parent) : QAbstractScrollArea(parent), m_pDocument(document)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnBarAction(Qt::Horizontal, action); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnBarAction(Qt::Vertical, action); });
    SetDeviceScale();
    UpdateScrollSizes();
    viewport()->setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    m_pCaretTimer = new QTimer(this);
    m_pCaretTimer->setInterval(530);
    // Each tick repaints just the caret's rectangle. While that is empty, InvalidateLogical does
    // nothing.
    connect(m_pCaretTimer, &QTimer::timeout, this, [this] {
        m_bCaretPhase = !m_bCaretPhase;
        InvalidateLogical(m_caret);
    });
    m_pTrackTimer = new QTimer(this);
    m_pTrackTimer->setInterval(100);
    connect(m_pTrackTimer, &QTimer::timeout, this, &CVkbbView::OnTimer);
}

CVkbbView::~CVkbbView() = default;

// With ui set, a command is only asked for its state; with ui null it is carried out. True means
// the command was dealt with here, and the handlers are tried in turn until one accepts it.
bool CVkbbView::OnCmdMsg(int id, CCmdUI* ui)
{
    // A formula typed into the cell still current is tried before the save, as leaving the
    // cell would try it: told before "存盘成功！", not first at a calculation.
    if (!ui && (id == ID_FILE_SAVE_REPORT || id == ID_FILE_SAVE_AS_REPORT) && m_pDocument && m_pDocument->CanSave())
        CheckTypedFormula();
    if (OnFormatCmdMsg(id, ui))
        return true;
    if (id == ID_HELP) {
        // There is no help file: F1 shows the about box.
        if (ui) {
            ui->Enable(true);
            return true;
        }
        if (CVkApp* app = GetVkApp())
            app->WinHelp(0, HELP_FINDER);
        return true;
    }
    if (id == ID_GRID_COPY || id == ID_GRID_CUT || id == ID_GRID_PASTE || id == ID_GRID_UNDO || id == ID_GRID_REDO) {
        if (!m_pDocument)
            return false;
        const CVkbbData& d = m_pDocument->bbData;
        const bool readOnly = m_pDocument->bReadOnly;
        if (ui) {
            bool enable = false;
            QString clip;
            switch (id) {
            case ID_GRID_COPY: enable = !IsEmptyReport() && d.arArea.isEmpty(); break;
            case ID_GRID_CUT: enable = !IsEmptyReport() && d.nSelMode > 0 && d.arArea.isEmpty() && !readOnly; break;
            // The clipboard is read last, so an empty or read-only report answers without touching
            // it.
            case ID_GRID_PASTE:
                enable = !IsEmptyReport() && !readOnly && GetClipboardText(clip, ClipboardFormatText);
                break;
            case ID_GRID_UNDO: enable = !IsEmptyReport() && !m_pDocument->undoLog.isEmpty() && !readOnly; break;
            default: enable = !m_pDocument->redoLog.isEmpty() && !readOnly; break;
            }
            ui->Enable(enable);
            return true;
        }
        switch (id) {
        case ID_GRID_COPY: OnEditCopy(); break;
        case ID_GRID_CUT: OnEditCut(); break;
        case ID_GRID_PASTE: OnEditPaste(); break;
        case ID_GRID_UNDO: OnEditUndo(); break;
        default: OnEditRedo(); break;
        }
        return true;
    }
    return OnReportCmdMsg(id, ui) || OnPrintCmdMsg(id, ui);
}

void CVkbbView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OnCmdMsg(ID_HELP, nullptr);
        event->accept();
        return;
    }
    Qt::KeyboardModifiers modifiers = event->modifiers();
    int key = event->key();
    // Qt reports Shift+Tab as a key of its own; it is turned back into Tab with Shift so that the
    // code below has one form to handle.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        modifiers |= Qt::ShiftModifier;
    }
    if (IsNavigationKey(key)) {
        OnKeyDown(key, modifiers);
        event->accept();
        return;
    }
    // Combinations with Ctrl or Alt go to the base class and are not typed into the cell. The
    // modifiers are stored because OnChar is handed just the text.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier)) && !event->text().isEmpty()) {
        m_modifiers = modifiers;
        OnChar(event->text());
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool CVkbbView::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab are keys of the report's key table, not steps of the window's focus
    // chain: they reach keyPressEvent only when this answers that no focus moved.
    if (!IsEmptyReport())
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// The first column and row are reset before the scroll sizes, since the bars take their values
// from them. RefreshFormatBar needs a current cell, so an empty report skips it.
void CVkbbView::OnInitialUpdate()
{
    m_nFirstCol = m_nFirstRow = 0;
    SetDeviceScale();
    UpdateScrollSizes();
    InitFormatBar();
    // The lists show the current cell's look from the start, not the defaults.
    if (!IsEmptyReport())
        RefreshFormatBar();
    viewport()->update();
}

// ---- geometry ----------------------------------------------------------------------------

bool CVkbbView::IsEmptyReport() const
{
    // A missing document counts as empty, so after a false answer m_pDocument can be used and
    // there is at least one row and one column.
    return !m_pDocument || m_pDocument->bbData.nRowNum <= 0 || m_pDocument->bbData.nColNum <= 0;
}

// For a printer the factor is dots per tenth of a millimetre: 4200 dots over 210 mm give 2.0. Any
// other device, or none, sets the screen factors and leaves the printer's as they were.
void CVkbbView::SetDeviceScale(const QPaintDevice* device)
{
    if (!m_pDocument)
        return;
    if (device && device->devType() == QInternal::Printer && device->widthMM() > 0 && device->heightMM() > 0) {
        m_pDocument->dPrinterX = device->width() * 0.1 / device->widthMM();
        m_pDocument->dPrinterY = device->height() * 0.1 / device->heightMM();
        return;
    }
    m_pDocument->dScreenX = m_pDocument->dScreenY = kScreenFactor;
}

// Falls back to this view alone when there is no frame or the frame does not list it, so the
// result contains this view in either case.
QList<CVkbbView*> CVkbbView::Panes() const
{
    if (m_pDocument)
        if (CVkbbChildFrm* frame = m_pDocument->GetFrame()) {
            const QList<CVkbbView*> views = frame->GetViews();
            if (views.contains(const_cast<CVkbbView*>(this)))
                return views;
        }
    return {const_cast<CVkbbView*>(this)};
}

int CVkbbView::GetPaneIndex() const
{
    const int index = int(Panes().indexOf(const_cast<CVkbbView*>(this)));
    return std::max(0, index);
}

// Panes are numbered row by row in two columns. Pane 0 has both bands, pane 1 just the letters on
// top, pane 2 just the row band, and pane 3 neither.
QSize CVkbbView::GetHeaderSize() const
{
    const int zoom = m_pDocument ? m_pDocument->bbData.nScrFact : 100;
    const int pane = GetPaneIndex();
    return QSize(pane % 2 == 0 ? RowBandWidth(zoom) : 0, pane / 2 == 0 ? LetterBandHeight(zoom) : 0);
}

// Needs a document; a column outside the list has width 0. The result is cut to whole pixels: a
// width of 85 at zoom 75 and factor 1.0 is 63.75 and becomes 63.
int CVkbbView::ColumnPixels(int column, bool printing) const
{
    const CVkbbData& d = m_pDocument->bbData;
    if (column < 0 || column >= d.arColWidth.size())
        return 0;
    const double factor = printing ? m_pDocument->dPrinterX : m_pDocument->dScreenX;
    const int zoom = printing ? CVkbbDoc::ClampPrintScale(d.nLpFact) : d.nScrFact;
    return int(double(std::uint32_t(d.arColWidth[column])) * zoom * factor * 0.01);
}

int CVkbbView::RowPixels(int row, bool printing) const
{
    const CVkbbData& d = m_pDocument->bbData;
    if (row < 0 || row >= d.arRowHeight.size())
        return 0;
    const double factor = printing ? m_pDocument->dPrinterY : m_pDocument->dScreenY;
    const int zoom = printing ? CVkbbDoc::ClampPrintScale(d.nLpFact) : d.nScrFact;
    return int(double(std::uint32_t(d.arRowHeight[row])) * zoom * factor * 0.01);
}

// Adds up the already truncated widths, so that neighbouring columns meet without gaps. Two
// columns of 63.75 end at 126, where rounding the sum would give another edge.
int CVkbbView::ColumnOffset(int column) const
{
    int x = 0;
    for (int c = 0; c < column; ++c)
        x += ColumnPixels(c);
    return x;
}

int CVkbbView::RowOffset(int row) const
{
    int y = 0;
    for (int r = 0; r < row; ++r)
        y += RowPixels(r);
    return y;
}

// Derived from the first visible column and row, so a pane starts on a cell boundary and has no
// pixel position of its own.
QPoint CVkbbView::GetScrollPosition() const
{
    return QPoint(ColumnOffset(m_nFirstCol), RowOffset(m_nFirstRow));
}

// In logical coordinates the area moves with the scroll position; with client true it is the fixed
// part of the viewport beside the bands. The corner is inclusive, hence the - 1.
QRect CVkbbView::GetCellAreaRect(bool client) const
{
    const QSize band = GetHeaderSize();
    QRect area(QPoint(band.width(), band.height()), QPoint(viewport()->width() - 1, viewport()->height() - 1));
    if (!client)
        area.translate(GetScrollPosition());
    return area;
}

// Logical coordinates include the bands, so cell (0, 0) starts at the corner of the bands and not
// at 0. A negative column or row gives the band's edge.
QPoint CVkbbView::GetCellOrigin(int column, int row) const
{
    const QSize band = GetHeaderSize();
    return QPoint(band.width() + (column < 0 ? 0 : ColumnOffset(column)),
                  band.height() + (row < 0 ? 0 : RowOffset(row)));
}

QRect CVkbbView::GetCellRect(int column, int row) const
{
    return QRect(GetCellOrigin(column, row), QSize(ColumnPixels(column), RowPixels(row)));
}

// ---- scrolling ---------------------------------------------------------------------------

void CVkbbView::UpdateScrollSizes()
{
    if (!m_pDocument)
        return;
    const CVkbbData& d = m_pDocument->bbData;
    const QSize screenSize = screen() ? screen()->geometry().size() : QSize(1024, 768);
    // The last column and row can be scrolled to the top left.
    const QPoint corner = GetCellOrigin(d.nColNum, d.nRowNum);
    // A whole screen or viewport is added behind the last cell, so the range reaches every
    // column's offset. With a corner at 1040, a screen of 1920 and a viewport of 800, the bar ends
    // at 2160.
    const int width = corner.x() + std::max(screenSize.width(), viewport()->width());
    const int height = corner.y() + std::max(screenSize.height(), viewport()->height());
    // A new range can change a bar's value. The blockers last to the end of the function, SyncBars
    // included, so none of this reaches scrollContentsBy, and a caller that needs a repaint asks
    // for it itself.
    const QSignalBlocker blockH(horizontalScrollBar()), blockV(verticalScrollBar());
    m_bSyncing = true;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    // These steps do not decide how far the pane moves: ScrollTarget works in whole columns and
    // rows from the action code.
    horizontalScrollBar()->setPageStep(360);
    verticalScrollBar()->setPageStep(360);
    horizontalScrollBar()->setSingleStep(72);
    verticalScrollBar()->setSingleStep(20);
    m_bSyncing = false;
    SyncBars();
}

// Clears m_bSyncing at the end without restoring its earlier state, so a caller that wants the
// guard must set it after this call, as OnBarAction does.
void CVkbbView::SyncBars()
{
    m_bSyncing = true;
    const QPoint s = GetScrollPosition();
    horizontalScrollBar()->setValue(s.x());
    verticalScrollBar()->setValue(s.y());
    m_bSyncing = false;
}

void CVkbbView::scrollContentsBy(int, int)
{
    // The bars follow the pane's first column and row; a move repaints the pane.
    viewport()->update();
}

void CVkbbView::SetFirstVisible(int column, int row)
{
    if (column == m_nFirstCol && row == m_nFirstRow)
        return;
    // Negative values become 0, but there is no upper limit here; RedrawAllPanes with recompute
    // brings the indexes back inside the report.
    m_nFirstCol = std::max(0, column);
    m_nFirstRow = std::max(0, row);
    SyncBars();
    viewport()->update();
}

namespace {

// The new first index along one axis; sizes are the pixel sizes of the columns (rows), extent
// the client extent less the band.
int ScrollTarget(const std::vector<int>& sizes, int first, int code, int position, int extent)
{
    // offset[i] is the left edge of column i and the extra last element the total size. There must
    // be at least one size, or last would be -1.
    const int last = int(sizes.size()) - 1;
    std::vector<int> offset(sizes.size() + 1, 0);
    for (size_t i = 0; i < sizes.size(); ++i)
        offset[i + 1] = offset[i] + sizes[i];
    switch (code) {
    case CVkbbView::SB_LINEUP:
        return std::max(0, first - 1);
    case CVkbbView::SB_LINEDOWN:
        return std::min(last, first + 1);
    case CVkbbView::SB_PAGEUP: {
        if (first <= 0)
            return 0;
        // Goes back while the columns passed still fit in the extent, but by at least one. With
        // columns of 100, first 5 and extent 250 the result is 3.
        int c = first;
        while (c > 0 && offset[first] - offset[c - 1] <= extent)
            --c;
        return std::min(c, first - 1);
    }
    case CVkbbView::SB_PAGEDOWN: {
        // Stops at the column that reaches or crosses the far edge, which then becomes the first.
        // With columns of 100, first 0 and extent 250 that is column 2; a column wider than the
        // extent still gives way to the next.
        int c = first;
        while (c < last && offset[c + 1] - offset[first] < extent)
            ++c;
        return std::min(last, std::max(c, first + 1));
    }
    case CVkbbView::SB_THUMBTRACK: {
        // A position on a boundary belongs to the column on its left.
        int c = 0;
        // With columns of 100, position 200 gives column 1 and position 201 gives column 2.
        while (c < last && offset[c + 1] < position)
            ++c;
        return c;
    }
    case CVkbbView::SB_TOP:
        return 0;
    case CVkbbView::SB_BOTTOM:
        return last;
    default:
        return first;
    }
}

} // namespace

// Returns whether the pane moved in pixels, not whether the index changed.
bool CVkbbView::ScrollAxis(bool horizontal, int code, int position)
{
    if (IsEmptyReport())
        return false;
    const CVkbbData& d = m_pDocument->bbData;
    const int count = horizontal ? d.nColNum : d.nRowNum;
    std::vector<int> sizes(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i)
        sizes[size_t(i)] = horizontal ? ColumnPixels(i) : RowPixels(i);
    const QSize band = GetHeaderSize();
    const int extent = horizontal ? viewport()->width() - band.width() : viewport()->height() - band.height();
    int& first = horizontal ? m_nFirstCol : m_nFirstRow;
    // The stored index can lie beyond the end after columns or rows were removed, so it is limited
    // before it indexes the offsets.
    const int target = ScrollTarget(sizes, std::min(first, count - 1), code, position, extent);
    if (target == first)
        return false;
    const auto offset = [&](int index) { return horizontal ? ColumnOffset(index) : RowOffset(index); };
    // Taken before first is overwritten, as first refers to the member itself. Stepping over a
    // column of width 0 changes the index but not the offset, so nothing is repainted.
    const int before = offset(first);
    const int after = offset(target);
    first = target;
    SyncBars();
    if (before != after)
        viewport()->update();
    return before != after;
}

bool CVkbbView::OnHScroll(int code, int position)
{
    return ScrollAxis(true, code, position);
}

bool CVkbbView::OnVScroll(int code, int position)
{
    return ScrollAxis(false, code, position);
}

// Panes in the same pane column take over this pane's first column and keep their own first row;
// the others are just repainted. Of four panes, scrolling pane 1 moves pane 3 along.
void CVkbbView::ScrollHorzAllPanes(int code, int position)
{
    OnHScroll(code, position);
    const QList<CVkbbView*> panes = Panes();
    const int column = GetPaneIndex() % 2;
    for (int i = 0; i < panes.size(); ++i) {
        CVkbbView* pane = panes[i];
        if (pane == this)
            continue;
        if (i % 2 == column)
            pane->SetFirstVisible(m_nFirstCol, pane->m_nFirstRow);
        pane->viewport()->update();
    }
}

void CVkbbView::ScrollVertAllPanes(int code, int position)
{
    OnVScroll(code, position);
    const QList<CVkbbView*> panes = Panes();
    // Panes side by side share their first row: scrolling pane 2 moves pane 3, while 0 and 1 keep
    // their rows.
    const int row = GetPaneIndex() / 2;
    for (int i = 0; i < panes.size(); ++i) {
        CVkbbView* pane = panes[i];
        if (pane == this)
            continue;
        if (i / 2 == row)
            pane->SetFirstVisible(pane->m_nFirstCol, m_nFirstRow);
        pane->viewport()->update();
    }
}

void CVkbbView::OnBarAction(Qt::Orientation orientation, int action)
{
    if (m_bSyncing)
        return;
    QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    int code = SB_ENDSCROLL;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: break;
    }
    // At this point the slider position already holds what the action asked for, though the bar's
    // value does not yet. ScrollTarget uses it for SB_THUMBTRACK alone.
    const int position = bar->sliderPosition();
    if (orientation == Qt::Horizontal)
        ScrollHorzAllPanes(code, position);
    else
        ScrollVertAllPanes(code, position);
    // The bar shows the first visible column (row), whatever the action asked for.
    m_bSyncing = true;
    const QPoint s = GetScrollPosition();
    // Qt takes the slider position as the bar's new value once this handler returns, so it must be
    // put on the cell boundary here or the bar would stay where the user dragged it.
    bar->setSliderPosition(orientation == Qt::Horizontal ? s.x() : s.y());
    m_bSyncing = false;
}

void CVkbbView::wheelEvent(QWheelEvent* event)
{
    // Accepted even when nothing scrolls, so the wheel does not go on to a parent widget.
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0 || IsEmptyReport())
        return;
    // One row per wheel event, whatever its size.
    ScrollVertAllPanes(delta > 0 ? SB_LINEUP : SB_LINEDOWN);
}

void CVkbbView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The ranges depend on the viewport's size and have to be worked out again.
    SetDeviceScale();
    UpdateScrollSizes();
}

void CVkbbView::RedrawAllPanes(bool recompute)
{
    for (CVkbbView* pane : Panes()) {
        if (recompute) {
            const CVkbbData& d = pane->m_pDocument->bbData;
            // The indexes are limited before UpdateScrollSizes, which sets the bars from them. A
            // first column of 8 becomes 4 when 5 columns are left, and 0 when none are.
            pane->m_nFirstCol = std::clamp(pane->m_nFirstCol, 0, std::max(0, d.nColNum - 1));
            pane->m_nFirstRow = std::clamp(pane->m_nFirstRow, 0, std::max(0, d.nRowNum - 1));
            pane->UpdateScrollSizes();
        }
        pane->viewport()->update();
    }
}

void CVkbbView::EnsureCellVisible(bool repaint, int column, int row)
{
    if (IsEmptyReport())
        return;
    // If either index is negative, both are replaced by the current cell's.
    if (column < 0 || row < 0) {
        column = m_pDocument->bbData.ptCur.first;
        row = m_pDocument->bbData.ptCur.second;
    }
    const QRect area = GetCellAreaRect();
    const QRect cell = GetCellRect(column, row);
    // A cell counts as shown when its top left corner lies in the area, so one cut off at the
    // right or bottom does not scroll.
    const bool rowShown = cell.top() >= area.top() && cell.top() <= area.bottom();
    const bool columnShown = cell.left() >= area.left() && cell.left() <= area.right();
    if (rowShown && columnShown) {
        if (repaint)
            RedrawAllPanes(false);
        return;
    }
    // Exclusive right and bottom edges, as the positions of a thumb.
    if (!rowShown)
        ScrollVertAllPanes(SB_THUMBTRACK, cell.top() + cell.height() + area.top() - (area.bottom() + 1));
    // The row scroll above changed no horizontal position, so area and cell still hold here. With
    // columns of 100, a band of 40 and a viewport of 540, column 7 seen from scroll 0 gives 740 +
    // 100 + 40 - 540 = 340, so column 3 becomes the first and column 7 ends at the right edge.
    if (!columnShown)
        ScrollHorzAllPanes(SB_THUMBTRACK, cell.left() + cell.width() + area.left() - (area.right() + 1));
}

// Takes logical coordinates, as GetCellRect returns them, and subtracts the scroll position to get
// viewport ones.
void CVkbbView::InvalidateLogical(const QRect& rect)
{
    if (!rect.isEmpty())
        viewport()->update(rect.translated(-GetScrollPosition()));
}

void CVkbbView::InvalidateCells(int column0, int row0, int column1, int row1)
{
    for (CVkbbView* pane : Panes()) {
        // Each pane computes the rectangle itself, because the bands it shows shift its cells. The
        // two cells may be any opposite corners, as united covers both.
        QRect rect = pane->GetCellRect(column0, row0).united(pane->GetCellRect(column1, row1));
        // Thick borders reach three pixels around the cells.
        pane->InvalidateLogical(rect.adjusted(-3, -3, 4, 4));
    }
}
