#pragma once

#include "docview/ThirdView.h"
#include "docview/VkDoc.h"

#include <QPointer>

class CCkDoc;
class CVkzwpzView;

// Commands of the attached-lines pane.
enum : int {
    ID_CK_PICK_PROJECT = 43802,
    ID_CK_PICK_UNIT = 43803,
    ID_CK_DETAIL_BOOK = 43111,
    ID_CK_SHOW_SUMMARY = 43806,
    ID_CK_SHOW_CODES = 43807,
};

// The lower pane of the split voucher window, "记账凭证附表": the attached lines of the
// voucher line under the cursor, one row each, in the columns the line's subject uses
// (summary by option, first and second project, unit, quantity and price, amount) with a
// totals row. The cells are the document's attached lines. While the voucher cursor stands
// on the amount cell of the line's side (the link), every edit here writes the total of the
// lines into that cell. A line whose subject is not split shows a greeting instead of the
// grid. Its print format is kept per layout number (which columns it shows).
class CCkKjView : public CThirdView, public CVkDocViewHook {
public:
    CCkKjView(CVkDoc* document, QWidget* parent = nullptr);

    // Null when the window's document is not a split voucher document.
    CCkDoc* GetCkDoc() const;
    // The voucher grid above; null without one.
    CVkzwpzView* GetVoucherView() const;

    // ---- the grid's operations, in slot order
    void OnDraw(CVkGridDC& dc) override;
    void OnInitGrid() override;
    void ResizeRows(int delta) override;
    void DrawExtras(CVkGridDC& dc) override;
    // Draws one cell (the rows) as its column shows it.
    void DrawFieldValue(CVkGridDC& dc, int row, int column, const QString& area) override;
    void GetCellValue(int row, int column, const QString& area, QString& text, QString& type, int& width,
                      int& decimals, int reserved = 0) override;
    void SetCellValue(int row, int column, const QString& area, const QString& text) override;
    bool CanEditCell(int row, int column, const QString& area) override;
    // The column's header, for what a refused key says.
    QString CellCaption(int row, int column, const QString& area) override;
    void OnCellEdited(const QString& text, int row, int column, const QString& area) override;
    // An undone or redone cell: codes looked up again (without the question sound), the total
    // and the voucher line's amount follow.
    void OnCellRestored(int row, int column, const QString& area) override;
    void MoveRows(int first, int last, int count) override;
    void DrawTop(CVkGridDC& dc) override;
    // A project or unit cell whose code is not found shows blue.
    COLORREF GetFieldColor(int column, int row, const QString& area) override;
    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsContextCommandEnabled(int id) override { return IsCommandAllowed(id); }
    const CFormTemplate* GetTemplateSource() override { return &m_form; }
    int OnEnterKey() override;
    virtual void DrawFootColumnLines(CVkGridDC& dc, int column);
    virtual void DrawTotalRow(CVkGridDC& dc);
    virtual void DrawTotalAmount(CVkGridDC& dc);
    virtual void RedrawTotal();

    bool IsCommandAllowed(int id);
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    void OnInitialUpdate() override;
    bool IsChangedMarkSet() const override { return m_bModified != 0; }
    void SetChangedMark(bool on) override { m_bModified = on ? 1 : 0; }

    // ---- following the voucher
    // Makes a voucher grid row the current line and rebuilds the pane for it.
    void Refresh(int row);
    // Title, enabling, layout number, header blocks and widths of the current line's columns.
    void BuildColumns();
    // At least one attached line for the current line; the rows are its lines.
    void EnsureRow();
    // Set while the voucher cursor stands on the amount cell of the line's side.
    void SetLink(bool on) { m_bLink = on ? 1 : 0; }
    bool IsLinked() const { return m_bLink != 0; }
    // Writes the total of the line's attached lines into the line's amount cell on its side
    // (the side decided first when it is still open), whatever cell the voucher's cursor is
    // on; the voucher's totals follow.
    void PushSum();
    // The attached table as it stands now is where the voucher's undo of the next pane edit
    // returns to.
    void KeepTableAtRest();
    // The total of the rows the device shows (on paper: up to the end of the page).
    double GetTotalAmount(const CVkGridDC* dc);

    // ---- commands
    // byEnter: opened by Enter on the cell, so the keys typed into the picker go back to it.
    void OnPickProject(bool byEnter = false);
    void OnPickUnit(bool byEnter = false);
    void PutPickedCode(int row, int column, const QString& code);
    void OnKeyF2();
    void OnOpenDetailBook();
    // The four texts the detail ledger opens with: subject, first project, second project,
    // unit.
    QStringList GetDetailBookTexts() const;
    void ToggleOption(int id);

    // The question sound of a code not found; tests count it.
    static void SetBeepHook(void (*hook)());

protected:
    // The base's menu with the options' check marks set.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The kind (CCkDoc::AttachedColumn) of a pane column; -1 outside.
    int KindOf(int column) const;
    int ColumnOfKind(int kind) const;
    QString CellTextOf(int row, int kind) const;
    // The heading of a kind of column: a project column's is its category's name.
    QString HeaderOf(int kind) const;
    // Looks up a typed project (category 0 or 1) or unit code of a row: flag and name.
    void LookUpCode(int row, int kind, const QString& text, bool sound);
    void WriteAmountCell(int row, int kind, const QString& text);
    void Beep();

    QPointer<CVkDoc> m_pDocument;
    CFormTemplate m_form;
    int m_bLink = 0;
    // The voucher grid row whose attached lines the pane shows.
    int m_nVoucherRow = -1;
    // The attached table before the pane's edit now under way (KeepTableAtRest).
    QString m_strTableAtRest;
    // The line's amount written from the attached lines; PushSum's work.
    void WriteLineSum();
};
