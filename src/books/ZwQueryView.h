#pragma once

#include "docview/ForthView.h"

#include <QHash>
#include <QList>
#include <QPointer>

class QAction;

// What the query windows of the books share: their context-menu items (ahead of the cut
// item, "刷新" ahead of select-all) with enabling and check marks from IsCommandAllowed, a
// reload that rebuilds the grid and keeps the current row where it can, and opening the
// voucher of a line.
class CZwQueryView : public CForthView {
public:
    struct MenuItem {
        int id = 0;  // 0: a separator
        QString text;
        bool checkable = false;
    };

    explicit CZwQueryView(CVkDoc* document, QWidget* parent = nullptr);

    // Enabling and check mark of one of the view's own commands (ui null: just enabled).
    virtual bool IsCommandAllowed(int id, CCmdUI* ui);
    // The items the view inserts ahead of the cut item.
    virtual QList<MenuItem> GetContextMenuItems() { return {}; }

    // The grid initialised again from the document's rows, print format and widths reloaded,
    // the current row kept unless it lies beyond the new rows (then the last).
    void ReloadGrid();
    // Opens the voucher of a date (eight digits) and voucher number in the voucher window
    // (template 100); false when nothing opened.
    bool OpenVoucherOf(const QString& date, const QString& cer);

    void OnPrepareContextMenu(QMenu* popup) override;
    bool IsContextCommandEnabled(int id) override;

protected:
    QHash<int, QPointer<QAction>> m_actions;
};
