/*
 * Enables editing commands only for a non-empty report that is not read-only.
 */
#include "reportedit/VkbbDoc.h"
#include "reportedit/VkbbView.h"

bool CVkbbView::OnUpdateFormatCommand(CCmdUI* ui) const
{
    const bool enable = !IsEmptyReport() && !m_pDocument->bReadOnly;
    if (ui)
        ui->Enable(enable);
    return enable;
}
