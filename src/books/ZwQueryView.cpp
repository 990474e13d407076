/*
 * Carries what the book query windows have in common: rebuilding the grid, opening a voucher and
 * extending the context menu. Preparing the menu stores the view's own actions by command id in
 * m_actions. The later enabling query looks the id up there and copies the state from
 * IsCommandAllowed to the action, while ids outside the table go to the base view. A triggered
 * action runs through OnCmdMsg.
 */
#include "books/ZwQueryView.h"
#include "docview/FormDataType.h"

#include "app/VkApp.h"
#include "books/BookText.h"
#include "data/AccountCalendar.h"
#include "data/VkDbset.h"
#include "platform/db/JetDb.h"

#include <QAction>
#include <QMenu>

CZwQueryView::CZwQueryView(CVkDoc* document, QWidget* parent) : CForthView(document, parent) {}

bool CZwQueryView::IsCommandAllowed(int, CCmdUI* ui)
{
    if (ui)
        ui->Enable(true);
    return true;
}

void CZwQueryView::ReloadGrid()
{
    OnInitGrid();
    // Skipped when the year database is closed or has no VKPAGESET table.
    if (m_pYearDb && m_pYearDb->IsOpen() && TableExists(*m_pYearDb, QStringLiteral("VKPAGESET")))
        m_printFormat.Load(*m_pYearDb, m_nFlag, m_printFormat.FieldMode);
    SyncColumnWidths();
    // With five text rows a current row of 7 becomes 4; with none it becomes -1.
    if (m_nRow > GetTextRowCount() - 1 && m_strArea == u"TEXT")
        m_nRow = m_nAnchorRow = GetTextRowCount() - 1;
    RedrawPageSums();
    ReloadCurrentCell();
    UpdateScrollSizes(true);
}

bool CZwQueryView::OpenVoucherOf(const QString& date, const QString& cer)
{
    CVkDoc* doc = GetDocument();
    if (!doc || !doc->m_pDatabase || cer.isEmpty())
        return false;
    const int month = PeriodOfDate(date, *doc->m_pDatabase);
    // Month 3 and voucher "12" give "03_12". The number is joined after arg(), so a percent sign
    // in it is not taken for a placeholder.
    const QString key = (month < 10 ? QStringLiteral("0%1_") : QStringLiteral("%1_")).arg(month) + cer;
    CVkDoc* voucher = OpenModuleDocumentByKey(doc->m_nModule, 100, 0, {key});
    ShowTemplateBox(false);
    return voucher != nullptr;
}

void CZwQueryView::OnPrepareContextMenu(QMenu* popup)
{
    CForthView::OnPrepareContextMenu(popup);
    m_actions.clear();
    QAction* cut = nullptr;
    QAction* selectAll = nullptr;
    for (QAction* a : popup->actions()) {
        if (a->data().toInt() == ID_GRID_CUT && !cut)
            cut = a;
        if (a->data().toInt() == ID_GRID_SELECT_ALL)
            selectAll = a;
    }
    const auto make = [this, popup](const MenuItem& item) {
        auto* action = new QAction(item.text, popup);
        if (item.id == 0) {
            action->setSeparator(true);
            return action;
        }
        action->setData(item.id);
        action->setCheckable(item.checkable);
        const int id = item.id;
        QObject::connect(action, &QAction::triggered, this, [this, id] { OnCmdMsg(id, nullptr); });
        m_actions.insert(id, action);
        return action;
    };
    QList<QAction*> items;
    for (const MenuItem& item : GetContextMenuItems())
        items << make(item);
    // If the popup has no cut item, the null pointer makes Qt append the items at the end.
    popup->insertActions(cut, items);
    popup->insertAction(selectAll, make({ID_GRID_REFRESH, QStringLiteral("刷新"), false}));
}

bool CZwQueryView::IsContextCommandEnabled(int id)
{
    if (!m_actions.contains(id))
        return CForthView::IsContextCommandEnabled(id);
    CCmdUI ui(id);
    IsCommandAllowed(id, &ui);
    if (QAction* action = m_actions.value(id); action && action->isCheckable())
        action->setChecked(ui.m_nCheck != 0);
    return ui.m_bEnabled;
}
