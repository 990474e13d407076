#pragma once

#include "split/CkRptDoc.h"

#include <functional>
#include <memory>

// The project and unit detail table as its window opens it, for month 03, rows by the first
// project's category 1 and then unit; `setup` changes the conditions in place of the dialog.
inline std::unique_ptr<CCkRptDoc> OpenCkRptDoc(const std::function<void(CCkRptDoc&)>& setup = {})
{
    auto doc = std::make_unique<CCkRptDoc>();
    doc->m_nFlag = 261;
    doc->m_nModule = 1;
    doc->InitDocument();
    doc->sMonth = QStringLiteral("03");
    doc->nProjectNo[0] = 1;
    doc->nProjectNo[1] = -1;  // a category set would keep only the lines that carry one
    doc->nRowElement[1] = 2;  // first project, then unit
    if (setup)
        setup(*doc);
    doc->BuildGrid();
    doc->m_bOpen = 1;
    doc->OnOpenFrame();
    doc->EvalAllRows();
    doc->FormatNumberColumns();
    return doc;
}
