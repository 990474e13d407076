#pragma once

#include "app/CmdTarget.h"
#include "assets/CardSheet.h"
#include "docview/ForthView.h"
#include "docview/VkDoc.h"

#include <QPointer>
#include <QScrollArea>
#include <cstdint>

class CPrintInfo;
class QPainter;

// Commands of the card views beside the grid views' print commands.
enum : int {
    ID_CARD_OVERLAY_PRINT = 43400,
    ID_CARD_OVERLAY_PREVIEW = 43408,
};

// A grid document that owns a printable card instead of a grid: the grid hooks do nothing,
// there is no property sheet, and three card hooks follow the grid document's.
class CVkCardDoc : public CVkDoc {
public:
    CVkCardDoc() = default;

    void BuildGrid() override {}
    void OnNewFrame() override {}
    void EvalAllRows() override {}
    int FormatNumberColumns() override { return 0; }
    void AppendEmptyRow() override {}
    bool HasPropertySheet() override { return false; }

    // A card view's context menu was asked for at a screen point.
    virtual void OnCardContextMenu(QWidget* window, const QPoint& globalPoint);
    // The card's default title: the name of the document's template entry.
    virtual QString GetCardTitle(int card);
    // The title's height in card units.
    virtual int GetCardTitleHeight(int card);

    CVkCardSheet m_sheet;
};

// Shows a card document's sheet in a scrolled form whose controls a derived view lays over
// the cells (PlaceOverCell); prints and previews it, plain or in overlay (only the texts of
// overlay cells, no lines or title) for one job at a time, and opens the card's page settings.
class CVkCardFrmView : public QScrollArea, public CVkDocViewHook, public CVkCmdTarget {
    Q_OBJECT
public:
    CVkCardFrmView(CVkCardDoc* document, int templateId, QWidget* parent = nullptr);
    ~CVkCardFrmView() override;

    CVkCardDoc* GetDocument() const { return m_pDocument; }
    int GetTemplateId() const { return m_nTemplateId; }
    // The widget the card is painted on and the controls lie on.
    QWidget* GetForm() const { return m_pForm; }
    // 10 x the document's module flag + the card's index.
    std::int32_t GetSettingsKey() const;

    // Overlay off, the update, then the stored page settings.
    void OnInitialUpdate() override;
    // The sheet, its title and layout, the form's size, a repaint.
    virtual void OnUpdate();
    virtual CVkCardSheet* GetCardSheet(CVkCardDoc* document);
    // The card on the screen (on the form's background colour) or on a printing device.
    virtual void OnDraw(QPainter& dc);
    // The wait box over the sheet's printer preparation.
    virtual bool OnPreparePrinting(CPrintInfo& info);
    // After every print or preview, however it ended.
    virtual void OnEndPrinting();
    // Moves a control onto cell `cell` at its screen place: `inset` in from the left,
    // centred down; as wide as the cell less two insets when stretching.
    void PlaceOverCell(QWidget* control, int cell, int inset, bool stretch);

    void OnFilePrint(bool direct);
    void OnFilePrintPreview();
    void OnOverlayPrint();
    void OnOverlayPreview();
    void OnPageSetup();

    bool OnCmdMsg(int id, CCmdUI* ui) override;

    int m_bOverlay = 0;
    int m_nCardIndex = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

    CVkCardSheet* m_pSheet = nullptr;

private:
    QPointer<CVkCardDoc> m_pDocument;
    int m_nTemplateId;
    QWidget* m_pForm = nullptr;
};

// Shows a card document's sheet in a grid view without the grid's behaviour: plain scrolling,
// the arrow cursor, and the grid view's print, preview, overlay print and overlay preview
// drawing the card.
class CVkCardView : public CForthView {
public:
    explicit CVkCardView(CVkCardDoc* document, QWidget* parent = nullptr);

    CVkCardDoc* GetCardDocument() const;
    std::int32_t GetSettingsKey() const;

    // Overlay off, the update (the grid's own initial update does not run), then the stored
    // page settings.
    void OnInitialUpdate() override;
    virtual void OnUpdate();
    virtual CVkCardSheet* GetCardSheet(CVkCardDoc* document);

    void OnDraw(CVkGridDC& dc) override;
    bool OnPreparePrinting(CPrintInfo& info) override;
    void OnPrepareDC(CVkGridDC& dc, CPrintInfo& info) override;
    void OnEndPrintPreview() override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;

    int m_nCardIndex = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    CVkCardSheet* m_pSheet = nullptr;
};
