#include "docview/GridPrintJob.h"

#include "docview/VkFormView.h"

#include <QPainter>

bool CVkGridPrintJob::OnPreparePrinting(CPrintInfo& info)
{
    return m_view.OnPreparePrinting(info) && DoPreparePrinting(info);
}

void CVkGridPrintJob::OnPrepareDC(QPainter&, CPrintInfo& info)
{
    // The page count came from the view's preparation; nothing beyond it is printed.
    info.m_bContinuePrinting = info.m_nCurPage <= info.GetMaxPage();
}

void CVkGridPrintJob::OnPrint(QPainter& painter, CPrintInfo& info)
{
    CVkGridDC dc;
    dc.painter = &painter;
    dc.printing = true;
    m_view.OnPrepareDC(dc, info);
    painter.translate(0, -dc.firstRow);
    m_view.OnDraw(dc);
}
