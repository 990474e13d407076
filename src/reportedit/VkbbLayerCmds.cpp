// Edit layers, print bands and the report operations of the report view.
#include "reportedit/VkbbView.h"

#include "formula/VkVarTabDlg.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "report/BbAuditDlg.h"
#include "report/BbCalcDlg.h"
#include "report/BbConsolidateDlg.h"
#include "reportedit/VkbbChildFrm.h"
#include "reportedit/VkbbDoc.h"
#include "reportedit/VkbbSetPasswordDlg.h"
#include "ui/CaculateDlg.h"

namespace {

enum : int {
    ID_LAYER_PARENT = 43313,
    ID_LAYER_SUBTABLE = 43314,
    ID_LAYER_AUDIT = 43315,
    ID_LAYER_FETCH = 43316,
    ID_ROW_PRINT = 43325,
    ID_COL_PRINT = 43326,
    ID_VARIABLES = 43119,
    ID_REPORT_CALC = 43319,
    ID_REPORT_AUDIT = 43320,
    ID_REPORT_CONSOLIDATE = 43323,
    ID_REPORT_PASSWORD = 43324,
};

// Writes the dialog's array into the layer, keeping every cell whose layer text stays the
// same as it was: rewriting an equal text still adds the empty layers before it, and the
// cell would count as changed (an audit that changed nothing would be an undo step).
void MergeLayer(CVkbbDoc& doc, const QStringList& array, int layer)
{
    QStringList& cells = doc.bbData.arCell;
    const QStringList before = cells;
    doc.MergeLayerArray(array, layer);
    // Both sizes are tested so that a merge that changes the number of cells cannot lead past the
    // end of either list.
    for (qsizetype i = 0; i < cells.size() && i < before.size(); ++i)
        if (cells[i] != before[i]
            && CVkbbData::GetPlainLayer(cells[i], layer) == CVkbbData::GetPlainLayer(before[i], layer))
            cells[i] = before[i];
}

// The edit layer or print band now in force, said in the window's status bar: the menu's mark
// alone is not seen until the menu is opened again, and choosing the state already in force
// changes nothing on the sheet.
void SayState(const CVkbbDoc& doc, const QString& text)
{
    if (CVkbbChildFrm* frame = doc.GetFrame())
        frame->SetStatusText(text);
}

QString LayerName(int layer)
{
    // Layer 1 holds fetch formulas, 2 audit formulas, 3 the sub-table's text, and 0 the parent
    // table's text, which is also the name given for any other number.
    switch (layer) {
    case 1: return QStringLiteral("取数公式编辑状态");
    case 2: return QStringLiteral("审核公式编辑状态");
    case 3: return QStringLiteral("子表正文编辑状态");
    default: return QStringLiteral("母表正文编辑状态");
    }
}

} // namespace

// ---- the document's part -------------------------------------------------------------------

CBbTableId CVkbbDoc::GetTableId() const
{
    // Form 1 is a report kept in the year database, known by database name, report number and
    // sub-table number; the last is empty for a parent table. A missing database gives an empty
    // name. Other forms are known by their file path.
    if (nSaveForm == 1) {
        const JetDb* db = YearDb();
        return CBbTableId::Stored(db ? db->GetName() : QString(), nNo, bSubTable ? sSubNo : QString());
    }
    return CBbTableId::File(bSubTable ? sSubFilePath : sFilePath);
}

QString CVkbbDoc::GetConsolidationTarget() const
{
    if (nSaveForm != 1)
        return bSubTable ? sSubFilePath : sFilePath;
    // A stored report with no number yet has no target. With one, name R and sub-table 02 give
    // R\02, while the parent table gives R alone.
    if (nNo < 1)
        return QString();
    return bSubTable ? bbData.sNa + u'\\' + sSubNo : bbData.sNa;
}

bool CVkbbDoc::RecordChangedCells(const CVkbbData& before, int kind)
{
    // Must run after the change, with a copy made before it. The log gets the old text and the
    // corner of the changed area; kinds 2, 102 and 103 are all replayed by CVkbbData::PasteText.
    // Without a difference it logs nothing and returns false.
    CVkbbRect rect;
    const QString text = bbData.GetChangedText(before, rect);
    if (text.isEmpty())
        return false;
    CBbUndoRec entry;
    entry.nKind = kind;
    entry.nCol = rect.left;
    entry.nRow = rect.top;
    entry.sText = text;
    RecordUndo(entry, false, true, true);
    return true;
}

// ---- the view's commands -------------------------------------------------------------------

bool CVkbbView::OnReportCmdMsg(int id, CCmdUI* ui)
{
    if (!m_pDocument)
        return false;
    const CVkbbDoc& doc = *m_pDocument;
    const bool sized = !IsEmptyReport();
    bool enable = true;
    // -1 means the command has no check mark, so SetCheck is left out for it.
    int check = -1;
    switch (id) {
    case ID_LAYER_PARENT: check = doc.nLayer == 0; break;
    case ID_LAYER_SUBTABLE:
        enable = sized && doc.bSubTable;
        check = doc.nLayer == 3;
        break;
    case ID_LAYER_FETCH:
        enable = sized;
        check = doc.nLayer == 1;
        break;
    case ID_LAYER_AUDIT:
        enable = sized;
        check = doc.nLayer == 2;
        break;
    case ID_ROW_PRINT: check = doc.bRowPrint != 0; break;
    case ID_COL_PRINT: check = doc.bColPrint != 0; break;
    case ID_VARIABLES:
    case ID_REPORT_PASSWORD: enable = OnUpdateFormatCommand(); break;
    case ID_REPORT_CALC: enable = CanRunReportOperation(0); break;
    case ID_REPORT_AUDIT: enable = CanRunReportOperation(1); break;
    case ID_REPORT_CONSOLIDATE: enable = CanRunReportOperation(2); break;
    case ID_VK_CALCULATOR: break;
    default: return false;
    }
    if (ui) {
        ui->Enable(enable);
        if (check >= 0)
            ui->SetCheck(check);
        return true;
    }
    // A disabled command that still arrives counts as handled but does nothing, so no caller has
    // to test its state first.
    if (!enable)
        return true;
    switch (id) {
    case ID_LAYER_PARENT: OnLayer(0); break;
    case ID_LAYER_SUBTABLE: OnLayer(3); break;
    case ID_LAYER_FETCH: OnLayer(1); break;
    case ID_LAYER_AUDIT: OnLayer(2); break;
    case ID_ROW_PRINT: OnRowPrintToggle(); break;
    case ID_COL_PRINT: OnColPrintToggle(); break;
    case ID_VARIABLES: OnVariables(); break;
    case ID_REPORT_CALC: OnReportCalc(); break;
    case ID_REPORT_AUDIT: OnReportAudit(); break;
    case ID_REPORT_CONSOLIDATE: OnReportConsolidate(); break;
    case ID_REPORT_PASSWORD: OnReportPassword(); break;
    // Only ID_VK_CALCULATOR gets here, as the first switch has already turned unknown ids away.
    default: OnCalculator(); break;
    }
    return true;
}

void CVkbbView::OnLayer(int layer)
{
    if (!m_pDocument)
        return;
    SayState(*m_pDocument, LayerName(layer));
    if (m_pDocument->nLayer == layer)
        return;
    // Kept before the switch, because the check below concerns the layer being left, not the new
    // one.
    const int left = m_pDocument->nLayer;
    m_pDocument->nLayer = layer;
    RedrawAllPanes(false);
    // Leaving a formula layer: every formula of it that does not read is named, so that a
    // calculation meets none unannounced.
    m_typedFormula.reset();
    if (left != 1 && left != 2)
        return;
    const QStringList malformed = m_pDocument->bbData.MalformedFormulas(left);
    // A warning only: the layer has already changed and the formulas stay as typed.
    if (!malformed.isEmpty())
        VkMessageBox(QStringLiteral("%1中有 %2 个公式有误：\n\n")
                             .arg(left == 1 ? QStringLiteral("取数公式") : QStringLiteral("审核公式"))
                             .arg(malformed.size()) +
                         malformed.join(u'\n'),
                     MB_OK | MB_ICONWARNING, QString(), this);
}

void CVkbbView::OnRowPrintToggle()
{
    CVkbbDoc& doc = *m_pDocument;
    doc.bRowPrint = !doc.bRowPrint;
    // Row and column printing exclude each other: switching one on clears the other, while both
    // may be off.
    if (doc.bRowPrint)
        doc.bColPrint = 0;
    SayState(doc, (doc.bRowPrint ? QString() : QStringLiteral("取消")) + QStringLiteral("逐行打印状态"));
}

void CVkbbView::OnColPrintToggle()
{
    CVkbbDoc& doc = *m_pDocument;
    doc.bColPrint = !doc.bColPrint;
    if (doc.bColPrint)
        doc.bRowPrint = 0;
    SayState(doc, (doc.bColPrint ? QString() : QStringLiteral("取消")) + QStringLiteral("逐栏打印状态"));
}

void CVkbbView::OnVariables()
{
    CVkbbDoc& doc = *m_pDocument;
    CVkVarTabDlg dialog(doc.bbData.varTab);
    // Closing the dialog with OK but with an equal table is not counted as a change.
    if (dialog.DoModal() != IDOK || dialog.m_tabResult == doc.bbData.varTab)
        return;
    doc.bbData.varTab = dialog.m_tabResult;
    doc.CountUnloggedChange(8);
}

bool CVkbbView::CanRunReportOperation(int operation) const
{
    if (!m_pDocument || IsEmptyReport())
        return false;
    const CVkbbDoc& doc = *m_pDocument;
    // Calculation is 0, audit 1 and consolidation 2, and all work on a sub-table open for writing.
    // A stored one must also have its report and sub-table numbers, from which GetTableId and
    // GetConsolidationTarget name it.
    if (doc.bReadOnly || !doc.bSubTable)
        return false;
    if (doc.nSaveForm == 1 && (doc.nNo <= 0 || doc.sSubNo.isEmpty()))
        return false;
    // Calculation is barred while audit formulas are shown, and audit while fetch formulas are;
    // consolidation runs from any layer.
    if (operation == 0 && doc.nLayer == 2)
        return false;
    if (operation == 1 && doc.nLayer == 1)
        return false;
    return true;
}

void CVkbbView::OnReportCalc()
{
    CVkbbDoc& doc = *m_pDocument;
    CBbCalcDlg dialog(doc.bbData, doc.GetTableId());
    if (dialog.DoModal() != IDOK)
        return;
    // Copied after the dialog closes and before the first merge, so that values and formulas
    // together become one undo step.
    const CVkbbData before = doc.bbData;
    // The value layer is chosen before merging, as the next line writes the results into whatever
    // nLayer names.
    doc.nLayer = doc.GetValueLayer();
    MergeLayer(doc, dialog.GetValueArray(), doc.nLayer);
    MergeLayer(doc, dialog.GetFormulaArray(), 1);
    // Set before the redraw, so that the panes are drawn with this run's list in place.
    doc.bbData.failedCells = dialog.GetRun().m_failedCells;
    RedrawAllPanes(false);
    doc.RecordChangedCells(before, 102);
}

void CVkbbView::OnReportAudit()
{
    CVkbbDoc& doc = *m_pDocument;
    CBbAuditDlg dialog(doc.bbData, doc.GetTableId());
    if (dialog.DoModal() != IDOK)
        return;
    const CVkbbData before = doc.bbData;
    doc.nLayer = doc.GetValueLayer();
    // The audit's outcome goes into layer 2, although the value layer is now the one shown.
    MergeLayer(doc, dialog.GetRun().m_formulas, 2);
    RedrawAllPanes(false);
    doc.RecordChangedCells(before, 103);
}

void CVkbbView::OnReportConsolidate()
{
    CVkbbDoc& doc = *m_pDocument;
    CBbConsolidateDlg dialog(doc.bbData, doc.GetTableId(), doc.GetConsolidationTarget());
    const int result = dialog.DoModal();
    // A confirmed change of the source program stands whether or not the run was taken.
    if (dialog.IsProgramChanged()) {
        doc.bbData.sHzProg = dialog.GetStoredProgram();
        doc.CountUnloggedChange(9);
    }
    if (result != IDOK)
        return;
    const CVkbbData before = doc.bbData;
    doc.nLayer = doc.GetValueLayer();
    MergeLayer(doc, dialog.GetValueArray(), doc.nLayer);
    RedrawAllPanes(false);
    // Logged as kind 2, the same as a pasted block.
    doc.RecordChangedCells(before, 2);
}

void CVkbbView::OnReportPassword()
{
    CVkbbDoc& doc = *m_pDocument;
    CVkbbSetPasswordDlg dialog(doc.sFilePath, doc.bbData.sReadPsd, doc.bbData.sWritePsd);
    if (dialog.DoModal() != IDOK)
        return;
    if (dialog.m_strNewRead == doc.bbData.sReadPsd && dialog.m_strNewWrite == doc.bbData.sWritePsd)
        return;
    // Passwords change without an undo entry; equal ones have returned above, uncounted.
    doc.bbData.sReadPsd = dialog.m_strNewRead;
    doc.bbData.sWritePsd = dialog.m_strNewWrite;
    doc.CountUnloggedChange(8);
}

void CVkbbView::OnCalculator()
{
    CVkbbDoc& doc = *m_pDocument;
    setFocus();
    doc.ClampSelection();
    // The calculator opens for a read-only or empty report too, but its result is then not
    // written.
    const bool send = !IsEmptyReport() && !doc.bReadOnly;
    CCaculateDlg dialog(send ? 1 : 0, doc.GetSelectionSumExpression());
    if (dialog.DoModal() != IDOK || !send)
        return;
    CVkbbData& d = doc.bbData;
    const int column = d.ptCur.first, row = d.ptCur.second;
    if (column < 0 || row < 0 || column >= d.nColNum || row >= d.nRowNum)
        return;
    CBbUndoRec entry;
    entry.nKind = 1;
    entry.nCol = column;
    entry.nRow = row;
    entry.nTextPos = d.nEditCaret;
    entry.sText = d.GetCell(column, row);
    // Logged before the write, with the whole old cell and its caret; ReplayEntry treats kind 1
    // like kind 0 and restores both.
    doc.RecordUndo(entry, false, true, true);
    doc.SetCellText(column, row, dialog.m_strResult);
    SetCurrentCell(column, row, kRepaintFocus);
}
