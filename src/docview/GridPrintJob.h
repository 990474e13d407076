#pragma once

#include "ui/VkPrintJob.h"

class CVkFormView;

// Prints a grid view: the view prepares the printer (paper, scales, margins, page count),
// each page sets its first TEXT row and paints with the view's own paint code.
class CVkGridPrintJob : public CVkPrintJob {
public:
    explicit CVkGridPrintJob(CVkFormView& view) : m_view(view) {}

    bool OnPreparePrinting(CPrintInfo& info) override;
    void OnPrepareDC(QPainter& dc, CPrintInfo& info) override;
    void OnPrint(QPainter& dc, CPrintInfo& info) override;

private:
    CVkFormView& m_view;
    int m_nFirstRow = 0;  // the page's first TEXT row, as the view placed it
};
