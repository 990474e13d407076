#pragma once

#include "app/CmdTarget.h"
#include "platform/GdiTypes.h"
#include "report/VkbbData.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CPrintInfo;
class CVkbbDoc;
class QPainter;
class QPaintDevice;
class QMenu;
class QTimer;

// What the painters draw on: the screen (logical coordinates, the painter translated by the
// scroll position) or a printer page (device coordinates from 0).
struct CVkbbDC {
    QPainter* painter = nullptr;
    bool printing = false;
    // The background colour of opaque text (the DC's current background).
    COLORREF background = 0xFFFFFF;
    // The part that needs painting, in the painter's coordinates; empty for everything.
    QRegion region;
    // Printing: the clip area of the page in the painter's coordinates (empty: none).
    QRect printClip;
    // Measuring without a painter: the device whose fonts are measured.
    QPaintDevice* target = nullptr;
    QPaintDevice* device() const;
    bool NeedsPaint(const QRect& rect) const { return region.isEmpty() || region.intersects(rect); }
};

// A hit request of RenderMarkupText: x from the start of the text, and the plain position
// found there.
struct CVkbbHit {
    int x = -1;
    int position = 0;
};

// Fonts of stored descriptions on one kind of device, with their metrics and the widths of
// the runs measured in them, kept from paint to paint.
class CVkbbFontCache {
public:
    struct Entry {
        QFont font;
        int ascent = 0;
        int descent = 0;
        int height = 1;
        QHash<QString, int> widths;
    };
    Entry& Get(const LOGFONT& font, const QPaintDevice* device);
    static int Width(Entry& entry, const QString& run);

private:
    QHash<QString, std::shared_ptr<Entry>> m_entries;
    LOGFONT m_last;
    int m_lastDpi = -1;
    Entry* m_pLast = nullptr;
};

// One pane of a report window: a view of the window's one report document. Every pane of
// the window's splitter is one of these, over the same document. Sizes are tenths of a
// millimetre turned into pixels with the report's zoom; the pane scrolls by whole columns and
// rows (the scroll bars' values are the pixel offsets of the first visible column and row)
// and paints only in paintEvent, asking for the rectangles that change.
class CVkbbView : public QAbstractScrollArea, public CVkCmdTarget {
    Q_OBJECT
public:
    // Scroll codes of OnHScroll / OnVScroll.
    enum ScrollCode {
        SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
        SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6,
        SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8
    };
    // Screen pixels per 0.1 mm on both axes, whatever the screen.
    static constexpr double kScreenFactor = 0.379147;
    // How long the queries of a typed formula's try may run as its cell is left (milliseconds);
    // a try that needs more is given up, and the calculation tells what it finds.
    static constexpr int kTypedCheckLimitMs = 3000;

    explicit CVkbbView(CVkbbDoc* document, QWidget* parent = nullptr);
    ~CVkbbView() override;

    CVkbbDoc* GetDocument() const { return m_pDocument; }

    // The document's commands; F1 shows the about box.
    bool OnCmdMsg(int id, CCmdUI* ui) override;

    // After the document is loaded: first column and row 0, the screen scale, scroll sizes.
    void OnInitialUpdate();

    // ---- geometry ----
    // Stores the screen factors (no device or a screen) or, for a printer, the printer's.
    void SetDeviceScale(const QPaintDevice* device = nullptr);
    // Row x 2 + column of this pane in the frame's 2 x 2 splitter; 0 without a frame.
    int GetPaneIndex() const;
    // (row-number band width, column-letter band height) of this pane.
    QSize GetHeaderSize() const;
    static int RowBandWidth(int zoom) { return zoom * 30 / 100; }
    static int LetterBandHeight(int zoom) { return zoom * 20 / 100; }
    static int HeaderFontHeight(int zoom) { return LetterBandHeight(zoom) - 4; }
    // Pixel size of one column or row on the screen or the printer (0 outside the report).
    int ColumnPixels(int column, bool printing = false) const;
    int RowPixels(int row, bool printing = false) const;
    // The client rectangle less the bands; logical (scrolled) unless client is asked for.
    QRect GetCellAreaRect(bool client = false) const;
    // Logical top-left corner of a cell; -1 leaves that axis at the band.
    QPoint GetCellOrigin(int column, int row) const;
    QRect GetCellRect(int column, int row) const;
    // The scroll position: pixel offsets of the first visible column and row.
    QPoint GetScrollPosition() const;
    int GetFirstVisibleColumn() const { return m_nFirstCol; }
    int GetFirstVisibleRow() const { return m_nFirstRow; }

    // ---- scrolling ----
    // The scroll bars' ranges from the report's size.
    void UpdateScrollSizes();
    // True when the first visible column (row) changed; the pane is then repainted.
    bool OnHScroll(int code, int position = 0);
    bool OnVScroll(int code, int position = 0);
    // Scrolls this pane and gives the panes of its splitter column (row) the same first column
    // (row).
    void ScrollHorzAllPanes(int code, int position = 0);
    void ScrollVertAllPanes(int code, int position = 0);
    // ---- clipboard, undo and redo ----
    // Copies the range or the text selection; true when the clipboard was written.
    bool OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditUndo() { ReplayEntry(true); }
    void OnEditRedo() { ReplayEntry(false); }
    // Replays the last entry of the undo (redo) log and records its inverse in the other.
    void ReplayEntry(bool undo);
    // Empties the text selection of the current cell or the edit layer of every selected cell.
    void ClearSelection();
    // Applies font codes to the selection and repaints what changed.
    void ApplyFont(const LOGFONT& font, COLORREF color, const QString& fontCodes);
    // Repaints every pane; with recompute their scroll sizes and positions first.
    void RedrawAllPanes(bool recompute);
    // Scrolls all panes so that the cell (the current cell for -1) shows; repaint asks for
    // all panes to be repainted when it shows already.
    void EnsureCellVisible(bool repaint, int column = -1, int row = -1);
    // Asks for a logical rectangle (a cell and its borders) to be repainted in every pane.
    void InvalidateCells(int column0, int row0, int column1, int row1);
    // Sets the first visible column and row of this pane (no neighbour).
    void SetFirstVisible(int column, int row);

    // ---- hit tests and moves ----
    // Cursors of the hit tests: the program's (350 to 358) and the system's arrow and I-beam.
    enum Cursor { kCursorArrow = 32512, kCursorIBeam = 32513, kCursorRevealRow = 350, kCursorRevealColumn = 351,
                  kCursorRowBoundary = 356, kCursorColumnBoundary = 357, kCursorSelect = 358 };
    // A logical point over the cells: 11 in the current cell, 10 in another, 0 outside the
    // cell area (unless tracking); cell gets the column and row found (-1 left of or above
    // the area, the column or row count right of or below the last).
    int HitTestCell(QPoint point, CVkbbPair& cell, QRect* rect = nullptr, int* cursor = nullptr) const;
    // A logical point over the bands: 1 a header or the corner (-1 on the axis without one),
    // 2 a column or row boundary, 3 the boundary of a hidden next column or row, 0 elsewhere;
    // tracker and grab offset for a boundary.
    int HitTestHeader(QPoint point, CVkbbPair& cell, QPoint& tracker, int& grabOffset, int* cursor = nullptr) const;
    // The next row (Down, Enter, Up) or column (Right, Tab, Left) with a positive size, with
    // Ctrl the last (first) one; false when there is none or it is where the cell is.
    bool NextRow(int key, CVkbbPair& cell, bool ctrl) const;
    bool NextColumn(int key, CVkbbPair& cell, bool ctrl) const;
    // The row a page below (Page Down) or above (Page Up) the cell's.
    bool PageRow(int key, CVkbbPair& cell) const;
    bool IsTracking() const { return m_bTracking; }
    void SetTracking(bool tracking) { m_bTracking = tracking; }

    // ---- in-cell editing (VkbbViewEdit.cpp) ----
    // Modes of SetCurrentCell: move, repaint in place, move without placing the caret.
    enum { kMoveFocus = 0, kRepaintFocus = 1, kMoveQuiet = 2 };
    // Makes the cell current in every pane and places the caret (hidden in a read-only report).
    void SetCurrentCell(int column, int row, int mode = kMoveFocus);
    // The cell under a logical point becomes current, the caret at the point.
    void SetCurrentCellAt(QPoint point, int mode = kMoveFocus);
    // The current-cell look (raw edit-layer text at the bottom left, scrolled to keep the caret,
    // the ring and the focus frame) or, not focused, the normal look; rect null for the cell's.
    void DrawFocusCell(CVkbbDC& dc, int column, int row, const QRect* rect, bool focused);
    // The caret's size for the cell's text and its logical position: from the caret, or with
    // byPoint the caret found at the point; the document's caret font follows the caret.
    QSize PlaceCaret(int column, int row, const QRect& rect, int first, std::int32_t& caret, QPoint& point,
                     bool byPoint);
    // Types text into the current cell as one insertion (a key's text or an input method's
    // commit); control characters are dropped.
    void OnChar(const QString& text);
    // The kind-1 entry of typing into the current cell, unless the last entry is already the
    // open typing group of that cell and layer. Clears the redo log.
    void RecordTypingUndo();
    // Backspace (Qt::Key_Backspace) or Delete.
    void DeleteChar(int key);
    // True when the caret moved inside the current cell's text (Shift extends the text selection).
    bool CaretLeft();
    bool CaretRight();
    // The caret in this pane, logical; empty when none shows (read-only, outside the cell area).
    QRect GetCaretRect() const { return m_caret; }
    // Text an input method is composing, shown at the caret; not in the document.
    const QString& GetPreeditText() const { return m_strPreedit; }

    // ---- mouse and keys (VkbbViewMouse.cpp, VkbbViewKeys.cpp) ----
    // Hit kinds of a drag: 1 header, 2 boundary, 3 hidden neighbour's boundary, 10 another
    // cell, 11 the current cell.
    int GetHitKind() const { return m_nHitKind; }
    QPoint GetTrackerPosition() const { return m_tracker; }
    // The keyboard modifiers of the event being handled.
    Qt::KeyboardModifiers GetModifiers() const { return m_modifiers; }
    // The keys of the key table (Backspace, Delete, Tab, Esc, Enter, arrows, pages, Home, End).
    static bool IsNavigationKey(int key);
    void OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The collapse step shared by the keys.
    void BeforeMove(int key);
    void OnVertKey(int key);
    void OnHorzKey(int key);
    void OnPageKey(int key);
    void OnHomeEndKey(int key);
    // Client points, as the events give them.
    void OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers);
    void OnMouseMove(QPoint point, Qt::KeyboardModifiers modifiers);
    void OnLButtonUp(QPoint point, Qt::KeyboardModifiers modifiers);
    // One tick of the drag's auto-scroll timer.
    void OnTimer();
    bool IsTimerActive() const;
    // Logical points from here on.
    void ClickAt(QPoint point);
    void TrackSelection(QPoint point);
    // Phase 0 press, 1 move, 2 release of a boundary drag.
    void TrackResize(QPoint point, int phase);
    void DrawResizeTracker(QPoint point, int phase);
    void FinishResize();
    // The dragged row's height or column's width in the status bar; phase 2 clears it.
    void ShowSizeReadout(int phase);
    // Context menu 305 with its states set; null for an empty report. The caller owns it.
    QMenu* CreateContextMenu();

    // ---- painting ----
    void OnDraw(CVkbbDC& dc);
    void DrawHeaders(CVkbbDC& dc);
    void DrawHeaderCell(CVkbbDC& dc, int column, int row, const QRect& rect);
    void DrawCells(CVkbbDC& dc);
    // Borders of one cell: left and top (not inside a span), right and bottom on the last
    // column and row (-1: none).
    void DrawCellBorders(CVkbbDC& dc, int column, int row, const QRect& rect, int lastColumn, int lastRow,
                         const int styles[4], const COLORREF colors[4], CVkbbPair align, CVkbbPair spanFrom);
    // side 0 left, 1 top, 2 right, 3 bottom.
    void DrawBorderLine(CVkbbDC& dc, int column, int row, QPoint from, QPoint to, int style, COLORREF color, int side);
    // The borders of the cells on the edge of the block from the cell (or its span) to one
    // beyond it, as the neighbours paint them.
    void RedrawBordersAround(CVkbbDC& dc, int column, int row);

    // ---- cell text ----
    // Measures (no start), draws (start and clip) or hit-tests (hit) a marked-up text. Gives
    // (width, height); plain the plain text consumed, font the font state at the end, color the
    // text colour there.
    QSize RenderMarkupText(CVkbbDC& dc, int column, int row, const QPoint* start, const QRect* clip,
                           const QString& text, int gap, int e, int f, CVkbbHit* hit = nullptr,
                           QString* plain = nullptr, LOGFONT* font = nullptr, COLORREF* color = nullptr);
    // Measures a run of plain text in a font; with a pen, draws it opaque there (the pen's y
    // is the bottom of the text) and moves the pen right.
    QSize RenderRun(const LOGFONT& font, CVkbbDC& dc, QPoint* pen, const QRect* clip, const QString& run,
                    COLORREF textColor, COLORREF background);
    void DrawCellText(CVkbbDC& dc, int column, int row, const QRect& rect, COLORREF background, CVkbbPair align,
                      CVkbbPair spanFrom, CVkbbPair spanTo, const QString& text, const int borderStyles[4]);
    void DrawSpanText(CVkbbDC& dc, int column, int row, const QRect& rect, COLORREF background, CVkbbPair align,
                      CVkbbPair spanFrom, CVkbbPair spanTo, const int borderStyles[4]);
    // A left-aligned label (a text that is no figure) wider than its cell runs on over the
    // empty cells to its right, as far as it needs; a cell with text, a spanning cell or the end of the row
    // (as printed: a fixed column's label runs on into the page's body) stops it there. The text
    // area of the label's cell so run on.
    QRect LabelRunArea(CVkbbDC& dc, int column, int row, const QRect& cell, QRect area, int width) const;
    // An empty cell paints its part of a label run on from its left.
    void DrawLabelRunFromLeft(CVkbbDC& dc, int column, int row, const QRect& cell, COLORREF background);
    bool IsEmptyPlainCell(int column, int row) const;
    static bool IsFigureText(const QString& shown);
    // The default font with the screen or printer scale applied.
    LOGFONT ScaledDefaultFont(bool printing) const;
    double FontScale(bool printing) const;
    // Page number and count replacing the page codes when printing.
    void SetPageNumbers(int page, int count)
    {
        m_nPage = page;
        m_nPages = count;
    }

    // ---- printing geometry ----
    // The paper less the margins in printer pixels, shifted by the margins less the printer's
    // offset (0.1 mm); false and an empty rectangle without room.
    bool GetPrintAreaRect(QRect& area, int offsetX = 0, int offsetY = 0) const;
    QRect GetClipArea(bool printing) const;
    QPoint GetDeviceCellOrigin(int column, int row) const;
    QSize GetBlockSize(int column0, int row0, int column1, int row1) const;
    void DrawCellBlock(int column0, int row0, int column1, int row1, CVkbbDC& dc, bool rightEdge, bool bottomEdge);

    // ---- edit layers, print bands and report operations (VkbbLayerCmds.cpp) ----
    // The commands 43313 to 43316, 43325, 43326, 43119, 43319, 43320, 43323, 43324, 43002.
    bool OnReportCmdMsg(int id, CCmdUI* ui);
    // Shows and edits the layer (0 parent text, 1 fetch formula, 2 audit formula, 3 sub-table).
    void OnLayer(int layer);
    // At most one of the two band modes is on.
    void OnRowPrintToggle();
    void OnColPrintToggle();
    void OnVariables();
    // Calculation (0), audit (1) and consolidation (2) run on a saved sub-table that is not
    // read-only; calculation not in the audit layer, audit not in the fetch layer.
    bool CanRunReportOperation(int operation) const;
    void OnReportCalc();
    void OnReportAudit();
    void OnReportConsolidate();
    void OnReportPassword();
    void OnCalculator();

    // ---- printing (VkbbPrint.cpp) ----
    // The commands 57605, 57607, 57608 and 57609.
    bool OnPrintCmdMsg(int id, CCmdUI* ui);
    void OnPageSetup();
    // Paper, margin warning, page count and orientation; false refuses printing.
    bool OnPreparePrinting(CPrintInfo& info);
    void OnBeginPrinting(QPaintDevice& device, CPrintInfo& info);
    // One page: its fixed and body blocks, or its row or column bands.
    void OnPrint(QPainter& painter, CPrintInfo& info);
    void OnEndPrinting(QPaintDevice& device, CPrintInfo& info);
    int GetPageNumber() const { return m_nPage; }
    int GetPageCount() const { return m_nPages; }

    // ---- format commands (VkbbFormatCmds.cpp) ----
    // The rule of the format dialogs and of the commands that change the grid: a report of at
    // least one row and one column that is not read-only. Sets ui when given; the rule's value.
    bool OnUpdateFormatCommand(CCmdUI* ui = nullptr) const;
    // The format, line, alignment, row, column, size and number-format commands of OnCmdMsg.
    bool OnFormatCmdMsg(int id, CCmdUI* ui);
    // Fills the frame's face, size and zoom lists once (later panes only select the zoom).
    void InitFormatBar();
    // The format bar, the check marks and the position readout after the current cell or the
    // selection changed.
    void RefreshFormatBar();
    // A list entry was chosen; applied when the list closes.
    void OnFormatComboSelEndOk() { m_bComboChoice = true; }
    void OnFontNameCloseUp();
    void OnFontSizeCloseUp();
    void OnZoomCloseUp();
    void OnBold() { ToggleFontAttribute(0); }
    void OnItalic() { ToggleFontAttribute(1); }
    void OnUnderline() { ToggleFontAttribute(2); }
    void OnFormatFont();
    // -1 the dialog, else a code: 0 to 7 horizontal, 10, 11, 12, 14 vertical (code - 10).
    void ApplyAlignment(int code);
    // -1 the dialog, else a preset 0 to 8.
    void ApplyLines(int preset);
    // Sets a pane of the frame's status bar at once (only with rows and columns).
    void ShowStatusText(int pane, const QString& text);
    // "<letters>栏,<row>行" of the current cell in pane 2.
    void ShowCellPosition();
    // ---- rows, columns and sizes (VkbbRowsCols.cpp) ----
    // Fewer than 900 rows and 60 columns, not read-only.
    bool OnUpdateInsertRowsCols(CCmdUI* ui = nullptr) const;
    void OnInsertRowsCols();
    // After an insertion or deletion made from `before`: the formulas that refer to cells it
    // moved are named at once, and the operator may undo it.
    void TellMovedReferences(const CVkbbData& before, bool insertion, int column, int row, int columns, int rows);
    void OnDeleteRowsCols();
    void OnFormatSizes();
    void OnFormatNumber();
    // Set when a format-bar list reported a choice, cleared when the list closes.
    bool m_bComboChoice = false;

    // Colours of the system's window, window text and button face.
    static COLORREF WindowColor();
    static COLORREF WindowTextColor();
    static COLORREF ButtonFaceColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    bool IsEmptyReport() const;
    // 0 bold, 1 italic, 2 underline.
    void ToggleFontAttribute(int attribute);
    // The focus back to the pane at a list's closing; true when a choice is to be applied.
    bool TakeComboChoice();
    QList<CVkbbView*> Panes() const;
    void OnBarAction(Qt::Orientation orientation, int action);
    bool ScrollAxis(bool horizontal, int code, int position);
    // Offset of a column (row) from the first: sum of the pixel sizes before it.
    int ColumnOffset(int column) const;
    int RowOffset(int row) const;
    void SyncBars();
    void InvalidateLogical(const QRect& rect);

    QPointer<CVkbbDoc> m_pDocument;
    int m_nFirstCol = 0;
    int m_nFirstRow = 0;
    int m_nPage = 0;
    int m_nPages = 0;
    // While a page prints: its columns in the order they stand on paper (fixed, the page's
    // body, fixed), through which a label runs on; empty on screen, where the next column is
    // the report's next.
    QList<int> m_printedColumns;
    // The column printed (or shown) after and before `column`, -1 at the row's end.
    int RunColumnAfter(int column) const;
    int RunColumnBefore(int column) const;
    // A figure wider than its cell is drawn at this part of its size (ScaleToFit).
    double m_dFitScale = 1.0;
    bool m_bSyncing = false;
    bool m_bTracking = false;
    CVkbbFontCache m_fonts;
    QFont m_headerFont;
    int m_nHeaderFontZoom = -1;

    // In-cell editing: the caret (logical, empty when hidden), its blink and the place kept
    // while the pane is without focus; the input method's composition.
    bool IsReadOnly() const;
    // SetCurrentCell's steps; by a point when one is given.
    void MoveCurrentCell(CVkbbPair cell, const QRect& rect, const QPoint* point, int mode);
    // A fetch or audit formula typed into the current cell is checked once the cell or the
    // layer is left: one that does not read is told with where it stops reading; a text typed
    // into a text layer that reads as a formula is told in the status bar.
    void NoteTypedFormula();
    void CheckTypedFormula();
    // The first visible character of the current cell, moved so that the caret shows in the
    // text area of the rectangle.
    void ScrollCellText(int column, int row, const QRect& rect);
    void ShowCaret(const QRect& caret);
    void HideCaret();
    void PaintCaret(CVkbbDC& dc);
    void PaintPreedit(CVkbbDC& dc);
    void PaintTracker(CVkbbDC& dc);
    // The current cell and what a focus frame overpaints, in every pane.
    void InvalidateFocus(int column, int row);
    QRect m_caret;
    QPoint m_savedCaret{-100, -100};
    bool m_bCaretPhase = true;
    QTimer* m_pCaretTimer = nullptr;
    QString m_strPreedit;

    // Mouse and keys.
    Qt::KeyboardModifiers m_modifiers;
    // The cell and layer of a text typed and not yet checked.
    std::optional<std::pair<CVkbbPair, int>> m_typedFormula;
    CVkbbPair m_hitCell{0, 0};
    QPoint m_tracker;
    int m_nGrabOffset = 0;
    QPoint m_lastPoint;
    int m_nHitKind = 0;
    bool m_bTrackerShown = false;
    QTimer* m_pTrackTimer = nullptr;
};
