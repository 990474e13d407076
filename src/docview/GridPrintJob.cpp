#include "docview/GridPrintJob.h"

#include "docview/VkFormView.h"

#include <QPainter>

bool CVkGridPrintJob::OnPreparePrinting(CPrintInfo& info)
{
    return m_view.OnPreparePrinting(info) && DoPreparePrinting(info);
}

void CVkGridPrintJob::OnPrepareDC(QPainter& painter, CPrintInfo& info)
{
    // The page count came from the view's preparation; nothing beyond it is printed. The
    // view places the page and may end the run (odd or even pages only).
    info.m_bContinuePrinting = info.m_nCurPage <= info.GetMaxPage();
    if (!info.m_bContinuePrinting)
        return;
    CVkGridDC dc;
    dc.painter = &painter;
    dc.printing = true;
    m_view.OnPrepareDC(dc, info);
    m_nFirstRow = dc.firstRow;
}

void CVkGridPrintJob::OnPrint(QPainter& painter, CPrintInfo& info)
{
    CVkGridDC dc;
    dc.painter = &painter;
    dc.printing = true;
    dc.firstRow = m_nFirstRow;
    painter.translate(0, -dc.firstRow);
    m_view.OnDraw(dc);
}
