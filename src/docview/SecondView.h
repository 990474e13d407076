#pragma once

#include "docview/FormTemplate.h"
#include "docview/VkFormView.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

// Commands of the template-drawn grid view.
enum : int {
    ID_GRID_OVERLAY_PRINT = 43400,
    ID_GRID_PASTE_TO_CELLS = 43401,
    ID_GRID_PASTE_TO_COLUMN = 43402,
    ID_GRID_INSERT_ROW_AT = 43403,
    ID_GRID_INSERT_ROW_AFTER = 43404,
    ID_GRID_FIND = 57636,
    ID_GRID_FIND_NEXT = 57640,
    ID_GRID_REPLACE = 57641,
    ID_GRID_SELECT_ALL = 57642,
};

// A rectangle of TEXT cells, inclusive on both ends.
struct CVkCellRange {
    int firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
    bool Contains(int column, int row) const
    {
        return column >= firstColumn && column <= lastColumn && row >= firstRow && row <= lastRow;
    }
    int CellCount() const { return (lastColumn - firstColumn + 1) * (lastRow - firstRow + 1); }
};

// The second level of the grid views: a grid laid out from a form template the view holds
// (title, head and tail texts, column-header blocks), with columns spread over the window or
// the printed page, commands on many cells (paste into cells or a column, select all, find,
// find next, replace, blank rows) and overlay printing, in which only the field values are
// printed onto a pre-printed form.
class CSecondView : public CVkFormView {
public:
    explicit CSecondView(QWidget* parent = nullptr);

    // ---- hooks of derived views
    // Title, head and tail texts and header blocks of the view's template.
    virtual void DrawTopArea(CVkGridDC& dc);
    virtual void DrawTop(CVkGridDC& dc);
    // Sets a note's words from the view's data by its prompt; the base leaves them.
    virtual void FillNoteWords(CFormHeadNote& note);
    virtual void OnInitialUpdateEnd() {}
    virtual void OnInitialUpdateEnd2() {}
    virtual COLORREF GetFieldColor(int column, int row, const QString& area);

    // ---- overrides
    void OnInitialUpdate() override;
    void OnDraw(CVkGridDC& dc) override;
    bool OnPreparePrinting(CPrintInfo& info) override;
    void OnInitGrid() override;
    int GetRowsPerPage(bool printing) override;
    int GetColumnX(int column, bool printing, const QString& area, int row, bool byIndex) override;
    int GetColumnLeft(int column, bool printing, const QString& area, int row) override;
    int GetRowY(int row, const CVkGridDC* dc, const QString& area) override;
    void DrawTextRows(CVkGridDC& dc) override;
    // The grid lines, then DrawTop; nothing of both in an overlay print.
    void DrawGrid(CVkGridDC& dc) override;
    void ResetView() override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;

    // A text in a HEAD or FOOT line or a cell: alignment "PERCENT" places it at `position`
    // thousandths of the usable width; otherwise `position` is an item (or TEXT column) of
    // line `row` and the text is aligned "LEFT", "MID" or "RIGHT" inside it, the cell cleared.
    using CVkFormView::DrawNoteText;
    virtual void DrawNoteText(int row, int position, CVkGridDC& dc, const QString& text, const QString& alignment,
                              const QString& area, int yOffset);
    // Where DrawNoteText starts a text in a cell (not "PERCENT") and what it clips the text
    // to; whether the text lies within that clip, so that nothing of it is cut.
    int PlaceCellText(int row, int position, CVkGridDC& dc, const QString& text, const QString& alignment,
                      const QString& area, QRect* clip = nullptr);
    bool CellTextIsWhole(int row, int position, CVkGridDC& dc, const QString& text, const QString& alignment,
                         const QString& area);
    // Like the base's title line; derived views may draw titles their own way.
    virtual void DrawCellText(int row, CVkGridDC& dc, const QString& text, const QString& alignment,
                              const QString& area);

    // ---- layout
    void ApplyTemplateLayout();
    // A column narrower than the widest text it shows on the screen is widened to hold it.
    void FitColumnsToTexts() override;
    // Not on a pre-printed form.
    void DrawTableNote(CVkGridDC& dc) override;
    // Caches, for one paint on one device, the rows per page, the column positions and the
    // TEXT rows' top and pitch, so per-cell geometry is a look-up.
    void PrepareLayout(CVkGridDC& dc);
    // Column-header blocks: each draws only its left and top edges; the words are split into
    // lines by "\" ("\\" is one backslash).
    void DrawHeaderBlocks(CVkGridDC& dc, const CFormTemplate& form, const QString& area, const QString& alignment);
    void DrawBlockWords(CVkGridDC& dc, const QRect& rect, const QString& words, const QString& alignment,
                        const QString& area);
    static QStringList SplitBlockWords(const QString& words);

    // ---- commands
    void SetPrintDirect(int direct) { m_bPrintDirect = direct; }
    void OnOverlayPrint();
    void OnPasteToCells();
    void OnPasteToColumn();
    void OnSelectAll();
    void OnFind() { Find(true); }
    void OnFindNext() { Find(false); }
    void OnReplace();
    void InsertBlankRow(bool at);
    // The text a TEXT cell shows, which Find searches: what is stored, unless a view draws
    // something else (a subject's name for its code, a number formatted).
    virtual QString ShownCellText(int row, int column);
    // The text the find dialog proposes: the current cell's, or its selected part.
    QString GetFindDefaultText();
    // The block between anchor and current cell (true), or the whole TEXT area (false).
    bool GetSearchRange(CVkCellRange& range);
    static void NextSearchCell(int& column, int& row, const CVkCellRange& range);
    // Searches from the current cell (bNew: asks first); true when a cell was found.
    bool Find(bool bNew);
    // Finds, then replaces, without the dialog (the texts and option already set). The
    // number of cells changed.
    int ReplaceInRange();

    // State the find dialog writes into the view.
    QString m_strFind;
    QString m_strReplaceFind;
    QString m_strReplaceWith;
    int m_bWholeCell = 0;
    CVkCellRange m_findRange;

    int m_bPrintDirect = 0;
    int m_bDeleting = 0;
    int m_bTemplateInUse = 0;
    int m_bOverlay = 0;
    CFormTemplate m_template;

    // Runs the find dialog for the view (1 find, 0 replace); true on OK. CVkFindDlg unless
    // another runner is set (null sets it back).
    using FindDialogRunner = bool (*)(CSecondView& view, int findMode);
    static void SetFindDialogRunner(FindDialogRunner runner);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Ctrl+T, Ctrl+B, Ctrl+L, Shift+Enter and Ctrl+Enter of a view with no frame around it.
    bool HandleMenuAccelerator(int key, Qt::KeyboardModifiers modifiers);
    bool IsOverlayPrint(const CVkGridDC& dc) const { return dc.printing && m_bOverlay; }
    int TextHeightOf(const QString& area) const;
    bool MatchesFind(const QString& text, const QString& sought) const;
    // Stores a value the cell's type accepts and reports the edit; false when refused.
    bool StoreTypedValue(int row, int column, const QString& area, const QString& value);
    // Carets to 0, modified, the current cell reloaded and the window repainted.
    void FinishMultiCellEdit();

private:
    void ComputeColumnPositions(bool printing);
    void ClearLayoutCache();

    // Layout cache of the paint in progress.
    int m_bCacheValid = 0;
    int m_bCachePrinting = 0;
    std::vector<int> m_columnX;
    int m_nTextTop = 0;
    int m_nPitch = 0;
    int m_nCachedFirst = 0;
    int m_nCachedRows = 0;
    int m_nHeightTopic = 0, m_nHeightHead = 0, m_nHeightText = 0, m_nHeightTail = 0;
};
