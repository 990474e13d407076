#pragma once

#include "app/CmdTarget.h"
#include "data/VkPrintFormat.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class CPrintInfo;
class CVkYearFile;
class JetDb;
class QMenu;
class QPainter;
class QPaintDevice;
class QTimer;

// What a grid paints on: the screen (the viewport, translated by the scroll position) or a
// printer page. Positions are the grid's logical coordinates: pixels across, and pixels
// down with the first shown TEXT row added (see GetRowY), so `firstRow` is what the painter
// subtracts. `clip` is the logical part that needs painting (empty: everything).
struct CVkGridDC {
    QPainter* painter = nullptr;
    bool printing = false;
    int firstRow = 0;
    int scrollX = 0;
    QRegion clip;

    QPaintDevice* device() const;
    bool NeedsPaint(const QRect& rect) const { return clip.isEmpty() || clip.intersects(rect); }
};

// One record of the undo or redo list: a cell and its caret before a change, or a change of
// the TEXT rows. The records of one command share a step number and go back together.
class CVkUndoRecord {
public:
    CVkUndoRecord() = default;
    virtual ~CVkUndoRecord() = default;
    CVkUndoRecord(const CVkUndoRecord&) = default;
    CVkUndoRecord& operator=(const CVkUndoRecord&) = default;

    void Set(int caret, int row, int column, const QString& area, const QString& text);
    bool operator==(const CVkUndoRecord& other) const;

    int m_nCaret = 0;
    int m_nRow = 0;
    int m_nColumn = 0;
    QString m_strArea;
    QString m_strText;
    // 0: a step of its own.
    int m_nStep = 0;
    // Not 0: rows were inserted at m_nRow (> 0; going back removes them) or removed there
    // (< 0; going back puts as many empty rows there), instead of a cell's text.
    int m_nRows = 0;
    // A TEXT cell's row as the view drew it beside its cells (RowHiddenText) when the record
    // was made: it goes back with the cell, so nothing drawn outlives the text it came from.
    bool m_bHidden = false;
    QString m_strHidden;
};

// What a key typed while several cells are selected is told.
inline const QString kBlockSelectedNote = QStringLiteral("选中了多个单元格时不能输入，请先选定一个单元格");

// What a paste says of a line (row from 0) that brought a debit and a credit and keeps the
// side written last: "第N行借贷方同时有金额，只保留了贷方".
QString BothSidesPastedNote(int row, bool keptCredit);

// Commands of the grid view.
enum : int {
    ID_GRID_CALCULATOR = 43002,
    ID_GRID_DELETE = 43007,
    ID_GRID_FILE_NEW = 57600,
    ID_GRID_PAGE_SETUP = 57605,
    ID_GRID_PRINT = 57607,
    ID_GRID_PRINT_DIRECT = 57608,
    ID_GRID_PRINT_PREVIEW = 57609,
    ID_GRID_COPY = 57634,
    ID_GRID_CUT = 57635,
    ID_GRID_PASTE = 57637,
    ID_GRID_UNDO = 57643,
    ID_GRID_REDO = 57644,
};

// The names of a grid window's areas, as the views and their documents spell them.
inline const QString kTopic = QStringLiteral("TOPIC");
inline const QString kHead = QStringLiteral("HEAD");
inline const QString kFormHead = QStringLiteral("FORMHEAD");
inline const QString kText = QStringLiteral("TEXT");
// HitTest's name of a cell on the empty ruled lines below the last TEXT row.
inline const QString kBelowLastRow = QStringLiteral("TEXTBELOW");
inline const QString kFormFoot = QStringLiteral("FORMFOOT");
inline const QString kFoot = QStringLiteral("FOOT");
// The area of an undo record that holds a value of the document outside its cells (its
// column is the view's key for that value).
inline const QString kUndoState = QStringLiteral("STATE");

// A rectangle from its edges with right and bottom outside it, as the layout computes them.
inline QRect WinRect(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The base of every grid window: a printed form (title, head items, column headers, data
// rows, footer rows, foot items) laid out alike on the screen and on paper, with a current
// cell, a selection, an own caret, keys, mouse, resizing, in-cell editing, the clipboard
// and printing. It stores no cell value: every value goes through the virtual operations
// that derived views implement.
//
// Areas are named by the texts "TOPIC", "HEAD", "FORMHEAD", "TEXT", "FORMFOOT", "FOOT"
// ("TAIL" is read as "FOOT"). Text positions (caret indexes) are QString indexes that
// never fall inside a surrogate pair.
//
// Life: construct, then ResetView() (which calls OnInitGrid), then OnInitialUpdate().
class CVkFormView : public QAbstractScrollArea, public CVkCmdTarget {
public:
    explicit CVkFormView(QWidget* parent = nullptr);
    ~CVkFormView() override;

    // ---- set-up
    void SetAreaSizes(int textRows, int formHeadRows, int formFootRows, int headLines, int footLines);
    // `items` holds count (position in thousandths, width in characters) pairs.
    void SetLineItems(const QString& area, int line, int count, const QList<int>& items);
    void SetTextColumns(int count, const QList<int>& widths);
    // The TEXT row count alone (at least 1), the other areas kept.
    void SetTextRowCount(int rows) { m_nTextRows = rows < 1 ? 1 : rows; }
    void ClearAreaLines();
    void SyncColumnWidths();
    void ReloadCurrentCell();
    COLORREF GetAreaColor(const QString& area) const;
    LOGFONT GetAreaLogFont(const QString& area, bool printing) const;
    int GetItemCount(int row, const QString& area) const;
    int GetMaxLineItems(const QString& area) const;

    // ---- virtual operations
    virtual void OnInitGrid();
    virtual void ResizeRows(int delta);
    virtual void DrawExtras(CVkGridDC& dc);
    virtual void DrawFieldValue(CVkGridDC& dc, int row, int column, const QString& area);
    virtual void GetCellValue(int row, int column, const QString& area, QString& text, QString& type, int& width,
                              int& decimals, int reserved = 0);
    virtual void SetCellValue(int row, int column, const QString& area, const QString& text);
    virtual bool CanEditCell(int row, int column, const QString& area);
    // Text typed into a cell CanEditCell refuses: a view that knows why says so.
    virtual void OnTypingRefused(int row, int column, const QString& area);
    // The name of a cell's column (or field) in the operator's words, for what a refusal says;
    // empty: "这一栏".
    virtual QString CellCaption(int row, int column, const QString& area);
    virtual void OnCellEdited(const QString& text, int row, int column, const QString& area);
    // Why a finished edit of a cell (from `before` to `text`) cannot stand, in the operator's
    // words; "" when it can. A refused edit gives the cell back its text and says why, as a
    // refused key does; a paste or a fill leaves that cell and says why once.
    virtual QString CellEditRefusal(const QString& before, const QString& text, int row, int column,
                                    const QString& area);
    // Undo or redo gave a cell its text back: what the view keeps beside the cells follows
    // it. The rules of OnCellEdited do not run: the cells they wrote come back from records.
    virtual void OnCellRestored(int row, int column, const QString& area);
    // A value of the document outside its cells (a header flag) that a command changes, by
    // the view's own key: read for RecordStateUndo, written back by undo and redo.
    virtual QString UndoStateText(int key);
    virtual void RestoreUndoState(int key, const QString& text);
    // What a TEXT row holds beside its cells and the view draws from (a hidden name, a side
    // code, a mark): kept with every cell record of the row and put back with it. False
    // when the view keeps nothing there.
    virtual bool RowHiddenText(int row, QString& text);
    virtual void RestoreRowHidden(int row, const QString& text);
    virtual void MoveRows(int first, int last, int count);
    virtual void OnCellChanged(int row, int column, const QString& area);
    virtual void OnLeaveCell(int row, int column, const QString& area);
    virtual int GetRowsPerPage(bool printing);
    virtual int GetColumnX(int column, bool printing, const QString& area, int row, bool byIndex);
    virtual int GetColumnLeft(int column, bool printing, const QString& area, int row);
    // dc null: the window with its scroll position.
    virtual int GetRowY(int row, const CVkGridDC* dc, const QString& area);
    virtual void DrawTextRows(CVkGridDC& dc);
    virtual void DrawGrid(CVkGridDC& dc);
    // alignment "LEFT", "MID", anything else right.
    virtual void DrawLineText(int row, CVkGridDC& dc, const QString& text, const QString& alignment,
                              const QString& area);
    virtual void DrawNoteText(int a, int b, int c, const QString& text);
    virtual void ResetView();
    virtual void ReleaseGrid();
    virtual void AppendRowIfFilled();
    // Whether a TEXT row shows anything: a number column other than 0, a text column not empty.
    bool IsRowFilled(int row);
    // The first of the empty rows at the end; a row appended when the last is filled and
    // rows may be appended, else the last row.
    int FirstEmptyRow();
    // One empty TEXT row more at the end.
    void AppendTextRow();
    virtual bool CanAppendRows();
    virtual void PreparePrintLayout();
    // A note under the table (what it leaves out, say): printed below the tail lines of the
    // last page, a line for each sentence, wrapped to the table's width. The base has none.
    virtual QString GetTableNote();
    virtual void DrawTableNote(CVkGridDC& dc);
    // The note's lines no wider than `width` on the printer.
    QStringList WrapTableNote(int width);
    // The note's lines of the last print prepared.
    const QStringList& GetPrintedNoteLines() const { return m_printNoteLines; }
    // Run when the column widths are set from the template or the stored print format: a
    // view widens what its texts need.
    virtual void FitColumnsToTexts();

    virtual void OnInitialUpdate();
    // Paints the whole form (screen or printer).
    virtual void OnDraw(CVkGridDC& dc);
    // The title of the view's document; false when the view has none.
    virtual bool GetDocumentTitle(QString& title);

    // ---- layout (screen or printer, one arithmetic)
    void GetMargins(bool printing, int& left, int& top, int& right, int& bottom);
    int GetLineSpacing(bool printing);
    int MeasureText(const QString& text, const QString& area, bool printing);
    int GetCharUnit(const QString& area, bool printing) { return MeasureText(QStringLiteral("T"), area, printing); }
    int GetFontHeight(const QString& area, bool printing) { return GetAreaLogFont(area, printing).lfHeight; }
    int GetFixedHeight(bool printing);
    QSize GetPageSize(bool printing);
    int GetCellTop(int row, const CVkGridDC* dc, const QString& area);
    int GetViewportTop(const CVkGridDC* dc) const;
    int GetItemWidth(int column, bool printing, const QString& area, int row);
    int GetTextWidth(bool printing);
    // The x range between the frame's thick sides (right outside): a rule across the body
    // that keeps to it leaves the frame as drawn.
    void GetFrameInside(const CVkGridDC& dc, int& left, int& right);
    // Rectangles are (left, top, right, bottom) with right and bottom outside.
    QRect GetCellRect(int row, int column, const QString& area, const CVkGridDC* dc = nullptr);
    QRect GetSelectionRect(int anchorRow, int row, int anchorColumn, int column, int anchorCaret, int caret,
                           const QString& anchorArea, const QString& area);
    void UpdateScrollSizes(bool repaint);
    void HitTest(QPoint point, int& row, int& column, QString& name);
    bool IsInSelection(int row, int column, const QString& name) const;
    void UpdateCursor(QPoint point, int row, int column, const QString& name);

    // ---- current cell, keys, mouse
    void SetCurrentCell(int row, int column, int caret, const QString& area, int clickX = 0, int clickY = 0,
                        bool updateSelection = true);
    void EnsureCurrentCellVisible();
    void OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    bool MoveCaretInCell(int key, int& caret);
    void MoveHomeEnd(int key);
    void MoveRight(int key);
    // Enter's road from a line's last cell: the next line's first cell.
    void MoveToNextLineStart();
    // Shift+Tab's road from a line's first cell: the last cell of the line above (a HEAD line
    // above the first row, the last row above the first FOOT line); nothing above the first.
    void MoveToPreviousLineEnd();
    // The same for a view whose line ends earlier for Enter (a voucher line after its amount),
    // the cell entered taken whole as by any key.
    void EnterNextLineByKey();
    // A cell entered by a key is taken whole (its text selected, the caret at its start), so
    // that what is typed next replaces it and never lands in front of it.
    void TakeCellWhole();
    void MoveLeft(int key);
    void MoveUp();
    void MoveDown();
    bool SelectByHeader(int row, int column, const QString& name);
    void OnLButtonDown(QPoint point, Qt::KeyboardModifiers modifiers);
    void OnMouseMove(QPoint point, Qt::KeyboardModifiers modifiers);
    void OnLButtonUp(QPoint point, Qt::KeyboardModifiers modifiers);
    void TrackResize(QPoint point, const QString& phase, int row, int column, const QString& name);
    // Scroll codes of OnVScroll.
    enum ScrollCode { SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
                      SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7 };
    void OnVScroll(int code, int position);
    void OnMouseWheel(int delta);
    void OnContextMenu();

    // ---- editing
    // What was typed into the current cell goes through OnCellEdited, as leaving the cell
    // would pass it on, without moving: a command that reads the rows never misses it.
    void CommitCellEdit();
    // Whether a command finishes the typing in the current cell first: every command but
    // those that work inside the cell (clipboard, undo, the calculator).
    virtual bool CommitsEditBefore(int id);
    // A command of a menu or tool bar of this view, after the typing is finished.
    void RunViewCommand(int id);
    void OnChar(const QString& character);
    void DeleteChar(int key);
    void DeleteInCell();
    void OnDelete();
    // Whether 删除 has anything to take away: a block of cells, or one cell that may be edited
    // and holds text. An empty cell has nothing, and the item is greyed there.
    bool CanDeleteSelection();
    void AddUndo(const CVkUndoRecord& record);
    void UndoRedo(bool undo);
    // The history of a command that changes several cells or the rows, so that one undo
    // takes the whole command back: BeginUndoStep (the redo list goes), then RecordCellUndo
    // before each cell write and RecordRowsUndo after each row insertion (count > 0) or
    // removal (count < 0), then EndUndoStep.
    void BeginUndoStep();
    void RecordCellUndo(int row, int column, const QString& area);
    void RecordRowsUndo(int at, int count);
    // Before a command changes a value outside the cells (UndoStateText): it goes back with the step.
    void RecordStateUndo(int key);
    // The same with the value as it stood before a change already made elsewhere.
    void RecordStateUndo(int key, const QString& before);
    void EndUndoStep();
    // A record of a TEXT cell takes its row's RowHiddenText; PutRowHidden gives it back.
    void KeepRowHidden(CVkUndoRecord& record);
    void PutRowHidden(const CVkUndoRecord& record);
    // Where the history cannot follow a change: both lists go, and the reason shows in the
    // frame's status bar.
    void ClearUndoHistory(const QString& reason);
    // Empty TEXT rows put in at `at`, or rows taken out there, through ResizeRows and MoveRows.
    void InsertTextRows(int at, int count);
    void RemoveTextRows(int at, int count);
    void OnCalculator();
    // The editing and clipboard commands (copy, cut, paste, delete, undo, redo, calculator).
    bool OnEditCommand(int id, CCmdUI* ui);
    bool CanPasteText() const;
    // Whether the clipboard holds one value, the only thing that can fill several cells.
    bool CanPasteOneValue() const;
    // A paste that cannot go where the current cell is: the window's status bar says why.
    void ShowPasteRefused(const QString& why);
    // A rule that changed what a paste put into a line tells it here while the paste runs;
    // the paste shows the notes once, together, where ShowPasteRefused does.
    void NotePasteChange(const QString& note);
    // A value a paste, a fill or a replacement would write into a cell, asked of
    // CellEditRefusal first: false (the refusal noted, or shown outside a paste) when refused.
    bool AcceptsCellValue(const QString& value, int row, int column, const QString& area);
    // A typed character or an input method's commit, inserted at the caret when the cell's
    // descriptor accepts it.
    void InsertTypedText(const QString& typed);
    // Why the current cell refuses `typed` at `caret` of `text`, in words ("借方金额栏只能输入数字").
    QString TypingRefusal(const QString& typed, const QString& text, int caret);
    // A refused key is told where the eye is: beside the cell and in the status bar; the beep
    // comes with it.
    void TellTypingRefused(const QString& why);
    // Keys typed into a picker the grid opened by itself (Enter on an empty code cell) were
    // meant for the grid: they go into that cell after its text, as typed there. False when
    // there are none (the picker's answer then stands).
    bool PutTypedBack(int row, int column, const QString& typed);

    // ---- clipboard (grid text: TAB between cells, LF after each row)
    static void MeasureClipboardText(const QString& text, int& rows, int& columns);
    static QString GetClipboardCell(const QString& text, int row, int column);
    bool OnEditCopy();
    void OnEditCut();
    void OnEditPaste();

    // ---- printing and page setup
    bool OnPrintCommand(int id, CCmdUI* ui);
    virtual bool OnPreparePrinting(CPrintInfo& info);
    virtual void OnPrepareDC(CVkGridDC& dc, CPrintInfo& info);
    int GetPageCount(bool printing);
    void OnFilePageSetup();
    // The text being composed by an input method, shown at the caret.
    const QString& GetPreeditText() const { return m_strPreedit; }

    // ---- text in a cell (QString indexes, whole characters)
    // The part of `text` that fits `room` pixels in the area's screen font around the caret;
    // returns the count of code units cut off in front. The caret is moved to a boundary.
    int FitTextToWidth(const QString& area, int room, QString& text, int& caret);
    // The index of the boundary before the first character that does not lie fully left of x.
    int CharIndexAtX(const QString& area, int x, const QString& text);
    // Length of the character that starts (or ends) at an index: 2 for a surrogate pair.
    static int CharLengthAt(const QString& text, int index);
    static int CharLengthBefore(const QString& text, int index);

    // ---- state, for derived views and tests
    const QString& GetCurrentArea() const { return m_strArea; }
    int GetCurrentRow() const { return m_nRow; }
    int GetCurrentColumn() const { return m_nColumn; }
    int GetCaretIndex() const { return m_nCaret; }
    const QString& GetAnchorArea() const { return m_strAnchorArea; }
    int GetAnchorRow() const { return m_nAnchorRow; }
    int GetAnchorColumn() const { return m_nAnchorColumn; }
    int GetAnchorCaret() const { return m_nAnchorCaret; }
    bool IsSelectionEmpty() const;
    int GetTextRowCount() const { return m_nTextRows; }
    int GetTextColumnCount() const { return int(m_columnWidths.size()); }
    int GetHeadLineCount() const { return m_nHeadLines; }
    int GetFootLineCount() const { return m_nFootLines; }
    int GetFormHeadRowCount() const { return m_nFormHeadRows; }
    int GetFormFootRowCount() const { return m_nFormFootRows; }
    int GetColumnWidth(int column) const { return m_columnWidths.value(column); }
    QList<int> GetColumnWidths() const { return m_columnWidths; }
    // The item (position in thousandths, width in characters) of a HEAD or FOOT line.
    QPoint GetLineItem(const QString& area, int line, int item) const;
    int GetFirstVisibleRow() const;
    int GetMouseState() const { return m_nMouseState; }
    QMenu* GetContextMenu() const { return m_pContextMenu; }
    // The cursor shown over a hit name (350 to 354 for the resize and header cursors).
    static QCursor GridCursor(int id);

    bool OnCmdMsg(int id, CCmdUI* ui) override;

    // Fields the derived views set up (see the README).
    int m_bEditable = 0;
    int m_bModified = 0;
    int m_bExtend = 0;
    int m_nFlag = 0;
    int m_bLinesThrough = 1;
    int m_nMarginLeft = 10, m_nMarginTop = 10, m_nMarginRight = 10, m_nMarginBottom = 20;
    double m_fPrinterScaleX = 0.7085;
    double m_fPrinterScaleY = 0.7085;
    double m_fScreenSpacingScale = 0.2;
    double m_fPrinterFontScale = 1.8;
    // The printer's unprintable border halves across and down in 0.1 mm (print preparation).
    int m_nUnprintableX = 0;
    int m_nUnprintableY = 0;
    CVkPrintFormat m_printFormat;
    QString m_strType;  // descriptor, edit width and decimals of the current cell
    int m_nEditWidth = 20;
    int m_nDecimals = 0;
    QList<CVkUndoRecord> m_undoList;
    QList<CVkUndoRecord> m_redoList;
    int m_nUndoStep = 0;      // the open step's number, 0 outside a step
    int m_nLastUndoStep = 0;
    bool m_bReplaying = false;  // undo or redo at work: nothing is recorded
    JetDb* m_pYearDb = nullptr;
    CVkYearFile* m_pYearFile = nullptr;
    int m_nProductNo = 0;
    QString m_strEdition, m_strDataFileExt, m_strDataFileDesc, m_strInternalName, m_strProductName,
        m_strModuleCode;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // The text of a cell (GetCellValue without its type).
    QString CellText(int row, int column, const QString& area);

    // Every repaint the view asks for goes through here (logical rectangle of the window).
    virtual void InvalidateLogical(const QRect& rect);
    void InvalidateLogical(const QRegion& region);
    void InvalidateTextRows();

    // The font of an area on a device, from the stored description.
    QFont GetAreaFont(const QString& area, const CVkGridDC& dc);
    // A rectangle (right and bottom outside) as Qt's.
    static QRect ToQRect(const QRect& winRect) { return winRect; }
    // Draws a text with its cell top at y.
    void DrawTextAt(CVkGridDC& dc, int x, int y, const QString& text, const QString& area);

    // Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+Z, Ctrl+Y and F12 of a view with no frame around it.
    bool HandleShortcut(int key, Qt::KeyboardModifiers modifiers);
    // Typed characters of a key press, one at a time.
    void OnTypedText(const QString& text);

    bool IsShiftHeld() const { return (m_modifiers & Qt::ShiftModifier) != 0; }
    bool IsCtrlHeld() const { return (m_modifiers & Qt::ControlModifier) != 0; }
    bool IsSelecting() const { return m_bExtend || m_nMouseState == 1 || IsShiftHeld(); }
    bool IsTextRowShown(int row) const;
    static bool IsCellArea(const QString& area);
    static QString NormalArea(const QString& area);

    Qt::KeyboardModifiers m_modifiers;
    int m_nMouseState = 0;
    int m_nCaret = 0;
    int m_nRow = 0, m_nColumn = 0;
    QString m_strArea = QStringLiteral("TEXT");
    int m_nAnchorCaret = 0, m_nAnchorRow = 0, m_nAnchorColumn = 0;
    QString m_strAnchorArea = QStringLiteral("TEXT");
    int m_nLoadedRow = 0, m_nLoadedColumn = 0;
    QString m_strLoadedArea = QStringLiteral("TEXT");
    QString m_strLoadedText;
    // The length of the undo list when the loaded cell was loaded: its typing records follow.
    qsizetype m_nLoadedUndoSize = 0;
    int m_bCaretShown = 0;
    int m_bFocus = 0;
    // Resize drag.
    int m_nDragRow = 0, m_nDragColumn = 0;
    QPoint m_dragStart;
    int m_nLastTrackX = -1, m_nLastTrackY = -1;
    QString m_strDragName;
    int m_bTrackLineShown = 0;

private:
    struct FontEntry {
        LOGFONT logFont;
        int dpi = 0;
        QFont font;
        int charUnit = -1;
    };
    struct EditCellLayout {
        QString visible;
        int cut = 0;
        int caret = 0;
        int textX = 0, textY = 0, room = 0, height = 0;
        int caretX = 0;  // logical
    };
    QRect CellBox(int row, int column, const QString& area);
    // What every mouse message does first: keep the modifiers and hit-test the point; false
    // while the window is too small for a TEXT row.
    // A hit below the last row (kBelowLastRow) is the last row unless press.
    bool MouseHit(QPoint point, Qt::KeyboardModifiers modifiers, int& row, int& column, QString& name,
                  bool press = false);
    // Left or Right inside an editable cell; true when the caret moved there.
    bool StepCaretInCell(int key);
    // Before text goes in at the caret: false (the cell brought into view) while the selection
    // spans cells; otherwise a selection inside the cell is deleted first.
    bool ClearInCellSelection();
    bool CellExists(int row, int column, const QString& area);
    // Takes back the records of the step at the end of `from`, their reverses onto `to`.
    void UndoRedoStep(QList<CVkUndoRecord>& from, QList<CVkUndoRecord>& to);
    void AppendStepRecord(CVkUndoRecord record);
    // OnCellEdited for a finished cell edit. When its rules write beside the edit, the edit
    // (the cell back to `before`, in place of its typing records) and what they wrote are one
    // step; otherwise the typing keeps its records.
    void RunEditRules(const QString& before, const QString& text, int row, int column, const QString& area);
    // Where the typing records of a cell's edit begin in the undo list (`end` when none): the
    // records of that cell made since it was loaded, outside any step.
    qsizetype FirstTypingRecord(int row, int column, const QString& area, qsizetype end) const;
    // Stores the current cell's new text, puts the caret and records the undo step.
    void StoreCellEdit(const QString& text, int caret, const CVkUndoRecord& record);
    // Esc: the current cell gets back the text it had when it was entered, as one undo step;
    // false when it holds that text.
    bool RestoreEnteredText();
    FontEntry& FontFor(const LOGFONT& logFont, const QPaintDevice* device);
    bool GetTrueClientSize(QSize& size, QSize& scrollBars) const;
    // DrawEditCell without the painting: the caret index and what is shown of the cell.
    EditCellLayout LayoutEditCell(int row, int column, int caret, const QString& area, int clickX, int clickY);
    void PaintEditCell(CVkGridDC& dc, int row, int column, const QString& area);
    void PaintCellFrame(CVkGridDC& dc, int row, int column, const QString& area);
    void PaintCaret(CVkGridDC& dc);
    void PaintPreedit(CVkGridDC& dc, const QRect& caret);
    void PaintTrackLine(CVkGridDC& dc);
    void InvertRect(CVkGridDC& dc, const QRect& rect);
    QRect TrackLineRect() const;
    QRect CaretRect();
    void RestartCaretBlink();
    void ShowCaretIfVisible(bool show);

    int m_nTextRows = 1, m_nFormHeadRows = 0, m_nFormFootRows = 0, m_nHeadLines = 0, m_nFootLines = 0;
    QList<int> m_columnWidths;
    QStringList m_printNoteLines;
    QList<QList<QPoint>> m_headItems, m_footItems;
    QMenu* m_pContextMenu = nullptr;
    QTimer* m_pCaretTimer = nullptr;
    bool m_bCaretPhase = true;
    std::vector<FontEntry> m_fonts;
    QString m_strPreedit;
    // While a block paste runs: what the rules changed in it, said once at its end.
    bool m_bPasting = false;
    QStringList m_pasteNotes;
};
