#pragma once

#include "app/CmdTarget.h"
#include "docview/FormTemplate.h"
#include "docview/VkDocEntry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <initializer_list>

class CCaculateChild;
class CVkChildFrm;
class CVkDocTemplate;
class JetDb;
class QWidget;

// Command ids of the grid documents.
enum : int {
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE_AS = 57604,
    ID_DOCUMENT_PROPERTIES = 43405,
    ID_FILE_SAVE_AS_TEXT = 43409,
};

// What the document asks of its views, for views that implement it: the frame's initial
// update, the end of the property sheet, and the view's changed mark (edits not yet saved),
// which a good save clears.
class CVkDocViewHook {
public:
    virtual ~CVkDocViewHook() = default;
    virtual void OnInitialUpdate() {}
    // After the property sheet: with relaid, the document was built again under a changed
    // template and the view takes the new layout; either way it selects its current cell again.
    virtual void OnPropertiesClosed(bool relaid) { (void)relaid; }
    virtual bool IsChangedMarkSet() const { return false; }
    virtual void SetChangedMark(bool) {}
    // A refused save points at the first line at fault: the current cell goes there.
    virtual void GoToCell(int row, int column) { (void)row, (void)column; }
    // Takes the rows out (ascending row numbers) as one step of its history; false when the
    // view cannot, and the document takes them out itself.
    virtual bool DropRows(const QList<int>& rows) { (void)rows; return false; }
};

// A row a save refuses: the row, the data column at fault (-1: the first), and the line the
// info box shows of it ("第2行：无金额！").
struct CVkRowFault {
    int row = 0;
    int column = -1;
    QString text;
};

// Per template column, as BuildGrid parses it.
struct CVkDocColumn {
    QString align;
    QString type;
    int editWidth = 0;   // nFact mod 100
    int maxDecimals = 0; // nMore
    int minDecimals = 0; // nLess
    int kind = 0;        // 0 fixed, 1 formula, 2 computed
    int scale = 0;       // power of ten applied for display
    int total = 0;
    QString formula;     // after "@NN" expansion
};

// The document of every grid window: head fields, rows of cell texts and tail fields laid out
// by a form template, with the hooks derived documents override (defaults, query, loading,
// saving). Never opened from a file: a document template creates it, InitDocument binds it,
// BuildGrid lays it out. Views read it through the plain accessors below (rows, cells,
// columns) and the cell hooks (GetCellText, SetCellText, ResizeRows, MoveRows).
// The document belongs to its frame (QObject parent) once the frame exists.
// The status-bar text that tells the operator a document was written, with the time, so a
// second save shows a change as well.
QString SavedSignText();

class CVkDoc : public QObject, public CVkCmdTarget {
public:
    CVkDoc();
    ~CVkDoc() override;

    // --- framework overrides ---
    // The entry name (longer than 30 GB18030 bytes: its first 28 bytes, never half a
    // character, and "..."), then what tells this document from another of its entry
    // (GetTitleDetail). The argument is ignored.
    virtual void SetTitle(const QString& ignored = QString());
    // The document the window holds, beside its entry's name: a voucher's month and number,
    // a book's subject; "" where the entry holds one document only.
    virtual QString GetTitleDetail() const { return QString(); }
    virtual bool OnNewDocument();
    // Documents are never opened from a file.
    virtual bool OnOpenDocument(const QString&) { return false; }
    // Stores the condition list, lets the owning module refresh its pane, closes the window
    // (the document goes with it) and, after the last window, puts the main bars back.
    virtual void OnCloseDocument();
    // True when the document may close: read-only, no changes, No, or Yes with a good save.
    virtual bool SaveModified();
    virtual bool DoFileSave();

    // --- hooks, in slot order ---
    virtual void InitDocument();
    virtual void OnInitDocument();
    // The layout number the window's stored conditions (kept per entry and layout) belong to;
    // a document that switches layouts as it goes keeps one list for them all.
    virtual int ConditionsForm() const { return m_entry.nForm; }
    virtual void BuildGrid();
    virtual void GetDefaultTitle(CFormTemplate& form);
    virtual void GetDefaultColumns(CFormTemplate& form);
    virtual void OnTemplateReady(CFormTemplate& form);
    virtual void FixStoredColumns(CFormTemplate& form);
    // 1 always shown, 0 never shown, 2 the user's choice.
    virtual int BindColumn(CFormTemplate& form, int column);
    virtual void GetDefaultNotes(CFormTemplate& form);
    virtual bool IsReadOnly();
    virtual bool OpenWithParams(QStringList params);
    virtual bool QueryBeforeLoad(bool bOpen);
    virtual void OnNewFrame();
    virtual void OnOpenFrame();
    virtual bool CompileFormulas(CCaculateChild& evaluator, QList<int>& columns, QStringList& formulas);
    virtual void EvalRowFormulas(CCaculateChild& evaluator, const QList<int>& columns, const QStringList& formulas,
                                 int row);
    virtual void EvalAllRows();
    virtual int FormatNumberColumns();
    virtual int MakeEmptyRow(QStringList& row, QString& state);
    virtual void AppendEmptyRow();
    virtual void OnNoteField(int field, QString& text, void* param);
    virtual void MakeDefaultHeaderBlocks(CFormTemplate& form);
    virtual void OnColumnsMapped(CFormTemplate& form);
    virtual void AddHeaderBlocks(CFormTemplate& form, std::initializer_list<int> codes);
    virtual bool SaveData(bool bSaveAs);
    // Tells the operator that the document was written: the status bar's message.
    void ShowSavedSign();
    virtual bool IsDataModified(QString& prompt);
    virtual bool HasPropertySheet();
    // Regions "TEXT" (rows), "HEAD" (head input fields), anything else the tail fields.
    virtual void GetCellText(int row, int column, const QString& region, QString& text, QString& type, int& width,
                             int& decimals);
    virtual void SetCellText(int row, int column, const QString& region, const QString& text);
    // Appends or removes rows at the end; at least one row stays.
    virtual void ResizeRows(int delta);
    // Moves rows first..last by delta; the passed rows are replaced by empty ones on the
    // other side, so the row count stays.
    virtual void MoveRows(int first, int last, int delta);
    virtual QString GetTextFileName();

    // --- services ---
    bool UpdateReadOnly();
    // True when the document is writable and one of its views has its changed mark set.
    bool HasUnsavedEdits();
    int GetDataColumnIndex(int code, const CFormTemplate* form = nullptr) const;
    // The field code of a data column (-1 outside the grid): the inverse of GetDataColumnIndex.
    int GetDataColumnCode(int column) const;
    int GetColumnIndex(int code, const CFormTemplate* form = nullptr) const;
    bool FindNoteField(const QString& prompt, int& row, int& position, int& side) const;
    bool GetNoteFieldText(QString& text) const;
    void ForEachNoteField(void* param);
    // First shown column among the codes (-1 none), their codes in column order; true when
    // they stand side by side or none was found.
    bool FindContiguousColumns(const CFormTemplate& form, int& first, QList<int>& found,
                               std::initializer_list<int> codes) const;
    bool HasSideMarkedRows() const;
    // "#c2:4" becomes "(#c2+#c3+#c4)"; a reversed range sums the same columns.
    static QString ReplaceColumnReferences(QString formula);

    // Commands 57602, 57603, 57604, 43405, 43409.
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();
    // The property sheet; a template it stored lays the document and its first view out again.
    void OnDocumentProperties();
    // BuildGrid again, then the rows under the new columns: an opened document without unsaved
    // edits loads them again; otherwise the rows in hand are kept, cell by cell, in the columns
    // of the same field (an unbound column: of the same definition). Head and tail texts stay
    // with their prompts.
    void ReloadLayout();

    // --- framework state ---
    const QString& GetTitle() const { return m_strTitle; }
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    CVkDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    CVkChildFrm* GetFrame() const;
    void AddView(QWidget* view);
    void RemoveView(QWidget* view);
    QWidget* GetFirstView() const;
    // Every view of the document, in the order they were added.
    QList<QWidget*> GetViews() const;
    bool IsEmbedded() const { return m_bEmbedded; }

    // --- plain access for views ---
    // --- a refused save's lines at fault ---
    // The rows the last check refused, in row order as the check found them.
    const QList<CVkRowFault>& RowFaults() const { return m_rowFaults; }
    void ClearRowFaults() { m_rowFaults.clear(); }
    // Notes row `row` (from 0) at fault in the column of data code `code`; returns the line that
    // names it, "第n行：" and the reason.
    QString AddRowFault(int row, int code, const QString& reason)
    {
        const QString text = QStringLiteral("第%1行：").arg(row + 1) + reason;
        m_rowFaults.append({row, GetDataColumnIndex(code), text});
        return text;
    }
    // The refusal: head, then the first five lines at fault, then "等N行" when there are
    // more (N all of them); the first view's current cell goes to the first.
    QString RowFaultsMessage(const QString& head);
    // Rows (ascending) off the document and its first view, as one step the view can undo.
    void DropRows(const QList<int>& rows);
    // A refused save takes the previous save's "存盘成功！" off the status bars.
    void ClearSavedSign();
    // Set by a SaveData that ended well without storing the document (a voucher deleted at the
    // operator's word): the status bar says this instead of "存盘成功！".
    QString m_strSaveOutcome;

    int GetRowCount() const { return int(m_rows.size()); }
    int GetDataColumnCount() const { return m_nDataCols; }
    // The template column of a data column (shown columns in order).
    const CVkDocColumn& GetDataColumn(int dataColumn) const { return m_columns[m_dataColumnIndex[dataColumn]]; }
    const QString& GetCell(int row, int column) const { return m_rows[row][column]; }

    JetDb* m_pDatabase = nullptr;
    std::int32_t m_nModule = 0;
    std::int32_t m_nFlag = 0;
    VkDocEntry m_entry;
    std::int32_t m_bOpen = 0;
    std::int32_t m_bReadOnly = 0;
    CFormTemplate m_template;
    QList<QList<int>> m_headFields, m_tailFields;
    QList<QStringList> m_headTexts, m_tailTexts;
    QStringList m_headStates, m_tailStates;
    std::int32_t m_nDataCols = 0;
    std::int32_t m_nExtraCells = 0;
    QList<int> m_dataWidths;       // per data column: display width
    QList<int> m_dataColumnIndex;  // per data column: its template column
    QList<CVkDocColumn> m_columns; // per template column
    QList<QStringList> m_rows;
    QStringList m_rowStates;

private:
    friend class CVkDocTemplate;
    void StoreConditions();
    // SaveData; a good save of either kind clears the marks and shows the sign.
    bool SaveAndShow(bool saveAs);

    QString m_strTitle;
    bool m_bModified = false;
    bool m_bEmbedded = false;
    bool m_bClosing = false;
    CVkDocTemplate* m_pDocTemplate = nullptr;
    QPointer<CVkChildFrm> m_pFrame;
    QList<QPointer<QWidget>> m_views;
    QList<CVkRowFault> m_rowFaults;

public:
    // True while OnCloseDocument runs (the frame's close lets it through).
    bool IsClosing() const { return m_bClosing; }
};
