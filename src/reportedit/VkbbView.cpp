#include "reportedit/VkbbView.h"

#include "reportedit/VkbbDoc.h"

CVkbbView::CVkbbView(CVkbbDoc* document, QWidget* parent) : QAbstractScrollArea(parent), m_pDocument(document)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

CVkbbView::~CVkbbView() = default;

bool CVkbbView::OnCmdMsg(int, CCmdUI*)
{
    // The view's own commands (editing, formats, printing) are not here yet; the frame offers
    // every command to the document next.
    return false;
}
