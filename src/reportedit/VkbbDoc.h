#pragma once

#include "app/CmdTarget.h"
#include "platform/GdiTypes.h"
#include "report/VkbbData.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>

struct CBbTableId;
class CVkbbChildFrm;
class CVkbbDocTemplate;
class JetDb;
class QWidget;

// Commands of the report document.
enum : int {
    ID_FILE_SAVE_REPORT = 57603,
    ID_FILE_SAVE_AS_REPORT = 57604,
    ID_FILE_SAVE_REPORT_TEXT = 33358,
    ID_SAVE_FORM_FILE = 43349,
    ID_SAVE_FORM_DB = 32850,
};

// One entry of the undo or redo log. sText is what the kind needs to restore the state the
// entry replaced (see RecordUndo).
struct CBbUndoRec {
    std::int32_t nTextPos = 0;  // plain position of the caret in the cell text
    std::int32_t nCol = 0;
    std::int32_t nRow = 0;
    std::int32_t nLayer = 0;
    std::int32_t nKind = 0;
    QString sText;
};

// The look in force at a point of a cell text: a font and a colour. Heights are unscaled
// (zoom 100), as in the size codes.
struct CVkbbFontState {
    LOGFONT font;
    COLORREF color = 0;
    // The program's default font in the window text colour.
    static CVkbbFontState Default();
    bool operator==(const CVkbbFontState&) const = default;
};

// Frame, inner lines and background of the selection, as the line dialog shows them. From
// GetSelectionLines each flag tells whether the value is the same over the whole rectangle;
// to SetSelectionLines it tells whether the value is to be set. Sides in the order left,
// top, right, bottom; styles 0 none, 1 thin, 2 thick, 3 dotted.
struct CVkbbLines {
    int style[4] = {};
    COLORREF color[4] = {};
    int innerStyle = 0;
    COLORREF innerColor = 0;
    COLORREF background = 0;
    bool styleFlag[4] = {};
    bool colorFlag[4] = {};
    bool innerStyleFlag = false;
    bool innerColorFlag = false;
    bool backgroundFlag = false;
};

// One row or column insertion (counts >= 0) or deletion (both counts negated) made since the
// last save; replayed on the report's other sub-tables when it is saved.
struct CBbRowColChange {
    std::int32_t nCol = 0;
    std::int32_t nRow = 0;
    std::int32_t nCols = 0;
    std::int32_t nRows = 0;
    bool IsDeletion() const { return qint64(nCols) + nRows < 0; }
};

// The report editor's document: one report or one sub-table (its texts in layer 3 of the
// parent's cells), from a report file or the report tables of the year file. It owns the
// report, the copy taken at open, new and save, the edit layer, read-only state, save form,
// change counters, the undo and redo logs and the log of row and column changes, and decides
// from them whether the report is modified. Created by CVkbbDocTemplate; it belongs to its
// frame.
//
// Positions inside a cell text (caret, first visible character, selection ends, nTextPos) are
// plain positions: GB18030 bytes of the text without codes, as report files store them.
// PlainIndex and PlainPosition map them to QString indexes and back, never inside a character.
class CVkbbDoc : public QObject, public CVkCmdTarget {
    Q_OBJECT
public:
    CVkbbDoc();
    ~CVkbbDoc() override;

    // ---- the framework's document ----
    // Titles longer than 30 GB18030 bytes: their first 28 bytes (never half a character) and
    // "...".
    virtual void SetTitle(const QString& title);
    // Derives the path name and title from the document's own state; the arguments are not
    // used.
    virtual void SetPathName(const QString& ignored = QString(), bool addToRecent = true);
    virtual bool IsModified();
    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString& path);
    // Closes the window (the document goes with it); after the last document window the main
    // frame's bars come back.
    virtual void OnCloseDocument();
    // True when the document may close: not modified, No, or Yes and a good save.
    virtual bool SaveModified();
    virtual bool DoFileSave();
    // The save itself: a null or empty path in the file form, or a negative number in the
    // database form, asks for the destination first. True when saved.
    virtual bool DoSave(const QString& path, std::int32_t number);
    // After a good save by command (57603, 57604): "存盘成功！" and the time in pane 0.
    void ShowSavedSign();

    const QString& GetTitle() const { return m_strTitle; }
    const QString& GetPathName() const { return m_strPathName; }
    CVkbbDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    CVkbbChildFrm* GetFrame() const;
    // Asks about changes and closes when allowed (the frame's close).
    void OnFileClose();
    bool IsClosing() const { return m_bClosing; }

    bool OnCmdMsg(int id, CCmdUI* ui) override;

    // ---- state ----
    void ResetAsNew();
    void ClearChangeState();
    // bbDataOrg becomes a copy of bbData, variables included.
    void TakeSnapshot();
    // Saving, save as and the text export: a grid with rows and columns, not read-only.
    bool CanSave() const;

    // Reads the format of one cell; a cell or grid point outside the report reads the
    // model's defaults.
    void GetCellFormat(int column, int row, int styles[4], COLORREF colors[4], COLORREF& background,
                       CVkbbPair& align, CVkbbPair& spanFrom, CVkbbPair& spanTo) const;

    // ---- layers ----
    static QString GetCellLayer(const QString& cell, int layer, bool formatted);
    static void SetCellLayer(QString& cell, const QString& text, int layer);
    static QString GetPlainLayer(const QString& cell, int layer);
    static QString PrefixLeadingCodes(const QString& codedText, const QString& text);
    static QString StripCodes(const QString& text);
    void GetLayerArray(QStringList& array, int layer) const;
    void MergeLayerArray(const QStringList& array, int layer);
    QString GetDisplayText(int column, int row, bool formatted, bool formatNumbers) const;
    QString GetCellText(int column, int row, int layer) const;
    void SetCellText(int column, int row, const QString& text);
    // The text becomes its first n plain bytes without codes (whole characters), n the bytes
    // taken; returns the index just after them in the coded text (for 0: after the leading
    // codes).
    static qsizetype PlainPrefix(QString& text, std::int32_t& n);
    // Plain position (GB18030 bytes) of a plain text to its QString index and back; both
    // round down to a character boundary.
    static qsizetype PlainIndex(QStringView plain, std::int32_t position);
    static std::int32_t PlainPosition(QStringView plain, qsizetype index);

    // ---- marked-up cell texts (positions are plain positions) ----
    // The insertion goes in at the caret's index (at 0: after the leading codes, so it takes
    // the first character's look); the caret, clamped to the text, moves past it.
    static void InsertAtCaret(QString& text, const QString& insertion, std::int32_t& caret);
    // Removes one whole character before (count < 0) or after the caret; at the end of the
    // text the codes left behind go. The text comes back normalised.
    static void DeleteAtCaret(QString& text, std::int32_t& caret, int count);
    // Removes the range, keeping the look of what follows it; returns the range without codes.
    static QString CutTextRange(QString& text, std::int32_t start, std::int32_t end);
    // The same look with the fewest codes; trailing codes go unless the text is only codes.
    static QString NormalizeMarkup(const QString& text);
    // The look of the character that ends at `position` bytes (characters taken whole); at 0
    // the leading codes only. Starts from `initial` or the default.
    static void GetFontStateAt(const QString& text, std::int32_t position, CVkbbFontState& state,
                               const CVkbbFontState* initial = nullptr);
    // The codes that turn a into b: colour, size, face, A/B, C/D, E/F, G/H.
    static QString BuildStateCodes(const CVkbbFontState& a, const CVkbbFontState& b);
    // The font codes with their face, size and colour codes filled with the values.
    static QString UpdateFontSpec(const LOGFONT& font, COLORREF color, const QString& fontCodes);
    // Whether the font codes set the attribute of the code (ESC and its letter, or its partner).
    static bool SpecOverrides(const QString& code, const QString& fontCodes);
    static QString DropOverriddenCodes(const QString& text, const QString& fontCodes);
    static QString ApplyFontSpecToRange(const QString& text, std::int32_t start, std::int32_t end, const LOGFONT& font,
                                        COLORREF color, const QString& fontCodes);
    // The undo entry of the cells a font change is about to touch: kind 2 over the block of
    // every selected range, else kind 0 of the current cell.
    void RecordFontUndo();
    // Applies the font codes to every selected cell (true) or to the text selection of the current
    // cell (false).
    bool ApplyFontSpec(const LOGFONT& font, COLORREF color, const QString& fontCodes);
    // The look at the caret (or the selection's start) and the code heads of the attributes
    // that vary over the selection.
    void GetSelectionFontState(CVkbbFontState& state, QString& varying);
    static void CollectVaryingCodes(const QString& text, std::int32_t start, std::int32_t end,
                                    const CVkbbFontState& reference, QString& set);
    // Adds every ESC-letter head of the codes that the set lacks.
    static void AddCodeLetters(QString& set, const QString& codes);

    // ---- undo and redo ----
    void RecordUndo(CBbUndoRec entry, bool takePosition, bool toUndoLog, bool clearRedo);
    bool TakeEntry(CBbUndoRec& entry, bool fromUndo);
    void CloseTypingGroup();
    // Changes that keep no entry (zoom, variables, encryption, page setup: counter 8; the
    // consolidation dialog: counter 9). add false sets the counter to 1.
    void CountUnloggedChange(int counter, bool add = true);
    bool DiffSizes(const QList<std::int32_t>& colWidths, const QList<std::int32_t>& rowHeights, CBbUndoRec& entry) const;
    void ApplySizes(const CBbUndoRec& entry);
    bool DiffAlignment(const QList<CVkbbPair>& align, const QList<CVkbbPair>& spanFrom, const QList<CVkbbPair>& spanTo,
                       CBbUndoRec& entry) const;
    void ApplyAlignment(const CBbUndoRec& entry);
    bool DiffLines(const QList<CVkbbPair>& styles, const QList<CVkbbPair>& colors, const QList<COLORREF>& backgrounds,
                   CBbUndoRec& entry) const;
    void ApplyLines(const CBbUndoRec& entry);

    // ---- selection (shared by every pane) ----
    // In range mode only: whether an extra range or the range holds the cell; a column header
    // (row -1) when its whole column is inside one range, a row header (column -1) its whole
    // row, the corner (-1, -1) the whole sheet.
    bool IsCellSelected(int column, int row) const;
    // The same rule for one range (left, top, right, bottom, inclusive).
    bool RangeContains(const CVkbbRect& range, int column, int row) const;
    // The range's anchor and end kept inside the sheet.
    void ClampSelection();
    // The range (anchor, end) as left <= right, top <= bottom.
    CVkbbRect NormalizedRange() const;
    // At a press or before a key move, with the hit cell: without Shift or Ctrl the extra
    // ranges go (true when there were any); Ctrl alone keeps the range as an extra range and
    // starts a new one at the cell; Shift changes nothing.
    bool AddExtraRange(int column, int row, bool shift, bool ctrl);
    // The numbers of the selected cells' edit-layer texts joined by "+" for the calculator;
    // "" when nothing is selected.
    QString GetSelectionSumExpression() const;

    // ---- alignment, spans and lines of the selection ----
    // The alignment of the current cell or the range's anchor cell; uniform[0] / [1] whether
    // every selected cell has the same horizontal / vertical code, several whether extra
    // ranges are selected.
    void GetSelectionAlignment(CVkbbPair& align, bool uniform[2], bool& several);
    // True when something was changed. A single cell never takes a span code (code modulo 4);
    // several ranges refuse a span code.
    bool SetSelectionAlignment(int horizontal, int vertical, bool setH, bool setV);
    // Dissolves the spans of the cells of the rectangle on the given axes.
    void ClearSpansIn(const CVkbbRect& rect, bool setH, bool setV);
    // Dissolves the span the cell belongs to: every cell of the span rectangle spanned on a
    // given axis gets code 0 and no bounds on that axis.
    void UnspanCell(int column, int row, bool setH, bool setV);
    // Writes the codes (and span bounds for codes of 4 and more) into every cell of the
    // rectangle.
    void SetAlignRange(int horizontal, int vertical, const CVkbbRect& rect, bool setH, bool setV);
    // False for an empty report or several ranges.
    bool GetSelectionLines(CVkbbLines& lines) const;
    void SetSelectionLines(const CVkbbLines& lines);
    // ---- sizes from screen pixels (a boundary drag) ----
    // Width (height) = trunc(pixels / (zoom x screen factor x 0.01)) tenths of a millimetre;
    // an index outside the report is passed over.
    void SetColumnWidthFromPixels(int column, int pixels);
    void SetRowHeightFromPixels(int row, int pixels);
    // The size to every row (header column -1) or column of the range when the range alone
    // is selected and holds the dragged header.
    void SetRangeSizeFromPixels(int headerColumn, int headerRow, int pixels);

    // ---- number formats of the selection ----
    // The current cell's pair (minimum, maximum decimals); uniform whether every cell of the
    // selection (range or current cell, with the extra ranges) has it.
    void IsNumberFormatUniform(CVkbbPair& format, bool& uniform) const;
    // Gives every selected cell the pair; the undo text ("%d %d %d %d\n": column, row, old
    // pair) of the cells changed; "" without apply.
    QString SetNumberFormat(int minimum, int maximum, bool apply);
    // Applies an undo text and returns its inverse; lines naming no cell of the report are
    // passed over.
    QString ApplyNumberFormatText(const QString& text);

    // ---- rows, columns and sizes (VkbbRowsCols.cpp) ----
    // The editor's limits of a report.
    static constexpr int kMaxEditRows = 900;
    static constexpr int kMaxEditColumns = 60;
    // Inserts count rows (columns) before start, at the end when start is outside. The new
    // ones take the look of the template (the start row, or the last when appending) and are
    // empty; the row that moves keeps its text and look; spans over the template grow.
    void InsertRows(int start, int count);
    void InsertColumns(int start, int count);
    // Deletes the rows, then the columns, repairs the spans and the selection (the current
    // cell alone); false, changing nothing, when the counts or positions do not fit.
    bool DeleteRowsColumns(int column, int row, int columns, int rows);
    // A cell position moved out of deleted rows and columns, kept inside the report.
    void AdjustCellAfterDelete(CVkbbPair& cell, int column, int row, int columns, int rows) const;
    // The range (the current cell without one), the width of its first column and height of
    // its first row, whether all its columns (uniform[0]) and rows (uniform[1]) have them.
    void GetSelectionSizes(CVkbbRect& range, CVkbbPair& sizes, bool uniform[2]) const;
    void SetSizes(CVkbbRect range, int width, int height, bool setWidth, bool setHeight);
    // The traces of an insertion (counts >= 0) or deletion (counts negated) the report made
    // from `before`: its snapshot, the row and column log and the kind-10 undo entry.
    void RecordRowColChange(const CVkbbData& before, int column, int row, int columns, int rows);

    // Puts the gap code ESC I between the characters of a text for distributed alignment
    // (blanks dropped, runs of single-byte characters kept together); the number of gaps.
    static int InsertDistributionGaps(QString& text);

    // ---- text export (33358) ----
    // The proposed file name in the folder (the home folder when empty).
    QString GetTextFileName(const QString& folder = QString()) const;
    // Writes the texts; false after a message when the file cannot be written.
    bool WriteTextFile(const QString& path, QWidget* parent = nullptr) const;
    void OnSaveAsText();

    // ---- open and save ----
    bool OpenFromDb();
    bool OpenFromFile(const QString& path);
    bool SaveFileForm(bool parentToo);
    bool SaveWithRowColLog();
    bool ApplyRowColLog(const QString& title, CVkbbData& other, int* errorCode = nullptr) const;
    bool ApplyLogToFile(const QString& path);
    void ApplyLogInFolder(const QString& pattern, const QString& folder);
    bool ApplyLogToDbSubTables();
    bool CheckOtherWindows() const;
    void AfterDbSave();
    static void ShowRowColLogError(const QString& title, int code);

    // ---- report operations (VkbbLayerCmds.cpp) ----
    // The layer of the computed values: 3 in a sub-table, else 0.
    int GetValueLayer() const { return bSubTable ? 3 : 0; }
    // The open table as the report operations name it: the year file, number and sub-table
    // in the database form, else the open file.
    CBbTableId GetTableId() const;
    // The target name the consolidation shows.
    QString GetConsolidationTarget() const;
    // Records the cells changed since `before` as one entry of the kind (2, 102 or 103); false
    // when nothing changed.
    bool RecordChangedCells(const CVkbbData& before, int kind);

    // ---- pagination (VkbbPrint.cpp; sizes in 0.1 mm, ranges half-open) ----
    // Print scales outside 10..400 (damaged or older files) count as the nearest allowed one.
    static int ClampPrintScale(int scale);
    // The page as printed: the paper (kept upright) turned when landscape.
    CVkbbPair GetPageSize() const;
    // (widths of columns x0..x1-1, heights of rows y0..y1-1).
    CVkbbPair SumSizes(int x0, int y0, int x1, int y1) const;
    // The body between the fixed columns and rows: (l, t, W - r, H - b); true when not empty.
    bool GetBodyRange(CVkbbRect& range) const;
    // Room for body cells on one page in unscaled 0.1 mm; true when both are positive.
    bool GetPrintableBodySize(int scale, CVkbbPair& size) const;
    // (pages across, pages down); (0, 0) when nothing fits.
    CVkbbPair CountPages(int scale) const;
    // The scale itself when every body column (row) fits on a page with the fixed ones, else
    // the largest scale from 10 up at which all fit (0 when none does); `column` tells whether
    // a column (else a row) did not fit, `item` which one.
    int LargestFittingScale(int scale, bool* column = nullptr, int* item = nullptr) const;
    // The body columns and rows of one page (x0, y0, x1, y1); empty when nothing fits.
    CVkbbRect GetPageRange(int pageColumn, int pageRow) const;
    // A listed column (row) is the last of its page.
    bool IsColumnBreak(int column) const;
    bool IsRowBreak(int row) const;

    // ---- members ----
    CVkbbData bbData;
    CVkbbData bbDataOrg;
    int bSaveChangesOnly = 1;
    int bRowPrint = 0;
    int bColPrint = 0;
    int bBold = 0;
    int bItalic = 0;
    int bUnderline = 0;
    LOGFONT caretFont{};
    int nCaretColor = 0;
    int nHAlign = 0;
    int nVAlign = 0;
    double dScreenX = 0, dScreenY = 0;
    double dPrinterX = 0, dPrinterY = 0;
    int nLayer = 0;
    int nChange[10] = {};
    QString sFilePath;
    QString sSubFilePath;
    int bSubTable = 0;
    int bReadOnly = 0;
    int nSaveForm = 0;
    std::int32_t nNo = -1;
    QString sSubNo;
    int nPageCols = 0, nPageRows = 0, nFirstPageCol = 0, nFirstPageRow = 0, nLastPageCol = 0, nLastPageRow = 0;
    QList<CBbUndoRec> undoLog;
    QList<CBbUndoRec> redoLog;
    QList<CVkbbData> undoSnaps;
    QList<CVkbbData> redoSnaps;
    QList<CBbRowColChange> rowColLog;

    static constexpr int kUndoCap = 20;

signals:
    // The title changed (the frame shows it).
    void titleChanged(const QString& title);

private:
    friend class CVkbbDocTemplate;
    // The year database of the application; null without one.
    static JetDb* YearDb();
    // The texts of the export, without messages: "" when written, else why not.
    QString WriteTexts(const QString& path) const;
    // A save while the row and column log holds changes, under the wait box.
    bool SaveStructural();
    // The database save of DoSave.
    bool SaveToDbForm(std::int32_t number);

    CVkbbDocTemplate* m_pDocTemplate = nullptr;
    QPointer<CVkbbChildFrm> m_pFrame;
    QString m_strTitle;
    QString m_strPathName;
    bool m_bEmbedded = false;
    bool m_bClosing = false;
};
