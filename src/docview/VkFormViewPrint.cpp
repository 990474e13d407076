// Printing and page setup of the grid view.
#include "docview/VkFormView.h"

#include "admin/VkLogDb.h"
#include "docview/GridPrintJob.h"
#include "docview/VkPageSetupDlg.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"
#include "ui/VkPrintHost.h"
#include "ui/VkWaitBox.h"

// Returns false, which stops the printing, when no printer takes the paper size or when not even
// one row fits a page. Margins below the printer's minimum bring up a message, but the run goes
// on. The wait box is hidden before each message.
bool CVkFormView::OnPreparePrinting(CPrintInfo& info)
{
    CVkWaitBox wait;
    const CVkPrintFormat& f = m_printFormat;
    CVkPrintHost* host = GetPrintHost();
    int resolution[2] = {0, 0};
    // The printer takes the portrait pair; a landscape format stores the turned page.
    const bool portrait = f.PageCopies != 0;
    // A landscape page stored as width 2970 and length 2100 is asked for as 2100 by 2970; the
    // turning itself is left to SetPrintOrientation further down.
    if (!host || !host->SetPaperSize(portrait ? f.PageWidth : f.PageLength, portrait ? f.PageLength : f.PageWidth,
                                     resolution)) {
        wait.Hide();
        VkMessageBox(QStringLiteral("未安装打印机！"), MB_ICONERROR);
        return false;
    }
    m_nUnprintableX = host->GetMinPrintMarginX();
    m_nUnprintableY = host->GetMinPrintMarginY();
    QString sides;
    if (f.PageLeft < m_nUnprintableX)
        sides += QStringLiteral("左");
    if (f.PageTop < m_nUnprintableY)
        sides += QStringLiteral("上");
    if (f.PageRight < m_nUnprintableX)
        sides += QStringLiteral("右");
    if (f.PageBottom < m_nUnprintableY)
        sides += QStringLiteral("下");
    if (!sides.isEmpty()) {
        wait.Hide();
        VkMessageBox(sides + QStringLiteral("边纸边距太小！"), MB_ICONERROR);
    }
    // SetPaperSize has filled the resolution pair, so this must come after its success. With 600
    // in both places the two scales are about 2.36 and the font scale is 6.
    m_fPrinterScaleX = resolution[0] * 0.003937824;
    m_fPrinterScaleY = resolution[1] * 0.003937824;
    m_fPrinterFontScale = resolution[1] * 0.01;
    PreparePrintLayout();
    // A little room to spare: the note is measured with the screen's metrics of the printer's font.
    m_printNoteLines = WrapTableNote(GetTextWidth(true) * 19 / 20);
    const int pages = GetPageCount(true);
    if (pages < 1) {
        wait.Hide();
        VkMessageBox(QStringLiteral("行距太大，或纸张太小！"), MB_ICONERROR);
        return false;
    }
    info.SetMaxPage(pages);
    host->SetPrintOrientation(!portrait);
    return true;
}

// Rounds up: 45 rows at 20 a page give 44 / 20 + 1 = 3 pages, and 40 rows give 39 / 20 + 1 = 2. A
// result of 0 tells OnPreparePrinting that no row fits.
int CVkFormView::GetPageCount(bool printing)
{
    const int n = GetRowsPerPage(printing);
    if (n <= 0)
        return 0;
    return (m_nTextRows - 1) / n + 1;
}

void CVkFormView::OnPrepareDC(CVkGridDC& dc, CPrintInfo& info)
{
    // Pages count from 1 and rows from 0, so page 3 with 20 rows a page starts at row 40. Outside
    // printing the first row is left alone.
    if (dc.printing)
        dc.firstRow = (info.m_nCurPage - 1) * GetRowsPerPage(true);
}

void CVkFormView::OnFilePageSetup()
{
    // The grid's present widths go in first, so that the comparison and the save below include
    // them. They stay in the format even when the dialog is cancelled.
    m_printFormat.FieldWidths = QList<std::int32_t>(m_columnWidths.begin(), m_columnWidths.end());
    CVkPrintFormat edited = m_printFormat;
    CVkPageSetupDlg dialog(&edited, m_nFlag, m_nProductNo, this);
    if (dialog.DoModal() != IDOK)
        return;
    // Compared before the assignment, since afterwards the two formats are equal.
    const bool changed = edited != m_printFormat;
    m_printFormat = edited;
    if (changed)
        UpdateScrollSizes(true);
    SyncColumnWidths();
    // With no open year database the new format still applies to this view, but it is not stored
    // or logged.
    if (!m_pYearDb || !m_pYearDb->IsOpen())
        return;
    try {
        m_printFormat.Save(*m_pYearDb, m_nFlag, m_printFormat.FieldMode);
    } catch (const JetError& error) {
        // A file another operator holds goes to the command's 重试, which opens the dialog
        // again on the format just chosen.
        PassOnBusyFile(error);
        VkMessageBox(DatabaseErrorText(error), MB_ICONERROR);
        return;
    }
    QString title;
    if (GetDocumentTitle(title))
        CVkLogDb(16, QStringLiteral("设置了“") + title + QStringLiteral("”的页面属性"));
}

bool CVkFormView::OnPrintCommand(int id, CCmdUI* ui)
{
    switch (id) {
    case ID_GRID_PAGE_SETUP:
    case ID_GRID_PRINT:
    case ID_GRID_PRINT_DIRECT:
    case ID_GRID_PRINT_PREVIEW:
        break;
    default:
        return false;
    }
    // With ui given, the call asks for the command's state and must not run it.
    if (ui) {
        ui->Enable(true);
        return true;
    }
    if (id == ID_GRID_PAGE_SETUP) {
        OnFilePageSetup();
        return true;
    }
    CVkGridPrintJob job(*this);
    if (id == ID_GRID_PRINT_PREVIEW)
        job.PrintPreview();
    else
        job.Print(id == ID_GRID_PRINT ? ID_FILE_PRINT : ID_FILE_PRINT_DIRECT);
    return true;
}
