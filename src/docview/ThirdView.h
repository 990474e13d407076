#pragma once

#include "docview/SecondView.h"

#include <QDate>
#include <QList>
#include <QPoint>

class QMenu;

enum : int {
    ID_GRID_PRINT_ODD = 43412,
    ID_GRID_PRINT_EVEN = 43413,
};

// The third level of the grid views: lays itself out from a template a derived level gives
// (GetTemplateSource), its input fields becoming HEAD and FOOT items, and draws the fixed
// head and tail texts with their system words filled in (页码, 套打页码, 主体名, 主管名,
// 操作员, 当前时间). Adds printing of odd or even pages only, the grid's context menu and the
// editing keys.
class CThirdView : public CSecondView {
public:
    explicit CThirdView(QWidget* parent = nullptr);

    // ---- hooks of derived views
    virtual void DrawTitleText(int row, CVkGridDC& dc, const QString& text, const QString& alignment,
                               const QString& area);
    virtual void DrawFieldText(int row, int position, CVkGridDC& dc, const QString& text, const QString& alignment,
                               const QString& area, int yOffset);
    // Derived views add their own items (e.g. a refresh command before "全选").
    virtual void OnPrepareContextMenu(QMenu* popup);
    // False greys a context-menu command the derived view does not offer.
    virtual bool IsContextCommandEnabled(int id);
    // The template the view lays itself out from; null keeps the base layout.
    virtual const CFormTemplate* GetTemplateSource();
    // Non-zero: Enter was consumed by the derived view.
    virtual int OnEnterKey();
    virtual void ResolveSystemNote(CVkGridDC& dc, CFormHeadNote& note);
    virtual void FormatPageNumberNote(CVkGridDC& dc, CFormHeadNote& note);
    virtual void DrawNotes(CVkGridDC& dc);

    // ---- overrides
    void OnPrepareDC(CVkGridDC& dc, CPrintInfo& info) override;
    void OnInitialUpdate() override;
    void OnInitGrid() override;
    void DrawExtras(CVkGridDC& dc) override;
    void ResetView() override;
    void DrawTop(CVkGridDC& dc) override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;

    // Items of a HEAD or FOOT ("TAIL") line: (position in thousandths, width in characters).
    void SetLineItemsFrom(const QString& area, int line, const QList<QPoint>& items);
    void SetColumnWidths(const QList<int>& widths);

    // The context menu with every item's state set as it is shown.
    QMenu* PrepareContextMenu();

    // 0 all pages, 1 odd pages only, 2 even pages only.
    int m_nOddEven = 0;
    int m_bInitialised = 0;

protected:
    // Today, for the 当前时间 words.
    virtual QDate CurrentDate() const { return QDate::currentDate(); }
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The key table of an editable view; true when the key ran a command.
    bool HandleEditKey(int key, Qt::KeyboardModifiers modifiers);

private:
    void CompleteContextMenu();
};
