#pragma once

#include "docview/ThirdView.h"
#include "docview/VkDoc.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class QListWidget;

enum : int {
    ID_GRID_OVERLAY_PREVIEW = 43408,
    ID_GRID_FILE_OPEN = 57601,
    ID_GRID_REFRESH = 43112,
};

// The fourth level of the grid views and the base of every query, entry and list window:
// the grid bound to its CVkDoc. Cells, row counts and row moves are the document's; the view
// lays itself out from the document's template; number cells show with their column's
// decimals (zero as an empty cell); head and tail input items show the document's texts.
// With a FORMFOOT row it shows the sum row: "合计" (the screen, or per-page sums) or "累计"
// (printed sums up to the page), total digit 1 the column's sum, 2 the column's formula
// over the sums. Adds print preview and overlay preview with the bars hidden, File New and
// File Open of the entry, and Refresh.
class CForthView : public CThirdView, public CVkDocViewHook {
public:
    explicit CForthView(CVkDoc* document, QWidget* parent = nullptr);

    CVkDoc* GetDocument() const { return m_pDocument; }

    // ---- hooks of derived views
    // Non-zero: the derived view drew the field itself.
    virtual int DrawCustomField(CVkGridDC& dc, int row, int column, const QString& area);
    QString ShownCellText(int row, int column) override;
    virtual void DrawSumLines(CVkGridDC& dc);
    virtual void DrawSumColumnLines(int column, CVkGridDC& dc);
    // DrawSumCaption, then DrawSumLines.
    virtual void DrawSumFooter(CVkGridDC& dc);
    virtual void DrawSumCaption(CVkGridDC& dc);
    // Computes the sums of the DC's rows (kept for the screen until a cell, the row count or
    // the row order changes) and draws them.
    virtual void ComputePageSums(CVkGridDC& dc);
    // Derived views call it after they changed the document's cells themselves.
    virtual void RedrawPageSums();
    virtual void AddRowToSums(int row, QList<double>& sums);
    // True: an editable view shows the main frame's info box.
    virtual bool ShowsInfoBox();
    virtual void DrawPageSums(const QStringList& texts, CVkGridDC& dc);
    virtual void OnEndPrintPreview();

    // ---- overrides
    void OnInitGrid() override;
    void ResizeRows(int delta) override;
    void DrawExtras(CVkGridDC& dc) override;
    void DrawFieldValue(CVkGridDC& dc, int row, int column, const QString& area) override;
    void GetCellValue(int row, int column, const QString& area, QString& text, QString& type, int& width,
                      int& decimals, int reserved = 0) override;
    void SetCellValue(int row, int column, const QString& area, const QString& text) override;
    // A line cell's column title, a head or tail field's name.
    QString CellCaption(int row, int column, const QString& area) override;
    void MoveRows(int first, int last, int count) override;
    // The row's hidden cells and its state text (the marks of its cells).
    bool RowHiddenText(int row, QString& text) override;
    void RestoreRowHidden(int row, const QString& text) override;
    void DrawTop(CVkGridDC& dc) override;
    const CFormTemplate* GetTemplateSource() override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    bool GetDocumentTitle(QString& title) override;
    void OnInitialUpdate() override;
    // Relaid: the layout, rows and print format again from the document, the changed mark kept
    // and the undo steps of the old columns dropped; then the current cell, kept inside the
    // grid, is selected again.
    void OnPropertiesClosed(bool relaid) override;
    bool IsChangedMarkSet() const override { return m_bModified != 0; }
    void SetChangedMark(bool on) override { m_bModified = on ? 1 : 0; }
    // The cell, kept inside the grid (column -1: the first), current and shown.
    void GoToCell(int row, int column) override;
    bool DropRows(const QList<int>& rows) override;

    // ---- services
    // Reloads the rows (the document's OnOpenFrame, formulas, number formats) and shows them.
    void Refresh();
    // The sum-row texts of the rows a paint shows: the screen's (all rows) or those of the
    // printed page starting at firstRow (from row 0 unless the sums are per page).
    QStringList GetSumTexts(bool printing, int firstRow);
    // The caption column (-1 none) and its text.
    int GetSumCaptionColumn() const;
    QString GetSumCaption(bool printing) const;
    // Numeric: a "NUMBER" type or a formula or computed column.
    static bool IsNumericColumn(const CVkDocColumn& column);
    bool IsPageSum() const;
    void OnFilePrintPreview();
    void OnOverlayPreview();
    // Closes the window and opens its entry again (new or open).
    void ReopenEntry(bool bOpen);
    // The main frame's info-box list; null without one.
    static QListWidget* GetOutBoxList();
    // A note into the info box, one item per line (COutBox::AddNote).
    static void AddOutBoxNote(const QString& text);

    // Bars visible before a print preview.
    int m_bToolBarShown = 0;
    int m_bTemplateBoxShown = 0;
    int m_bInfoBoxShown = 0;
    int m_bStatusBarShown = 0;

private:
    void InvalidateSums();
    QStringList ComputeSumTexts(int firstRow, int lastRow);

    QPointer<CVkDoc> m_pDocument;
    bool m_bSumsValid = false;
    QStringList m_screenSums;
};
