/*
 * Puts a card document's one-page sheet on the screen and on paper through two views. One is a
 * scrolled form with controls lying over the painted card, the other reuses the grid view and
 * replaces its drawing. In both, the update borrows the sheet from the document, sets its title
 * height, runs its layout and fits the scroll area; painting and printing then work from that
 * layout, so the update has to come first. The form view raises its overlay flag around a single
 * print job and clears it afterwards.
 */
#include "assets/CardDoc.h"

#include "docview/VkFormView.h"
#include "ui/CaculateDlg.h"
#include "ui/VkPrintJob.h"
#include "ui/VkWaitBox.h"

#include <QContextMenuEvent>
#include <QScrollBar>
#include <QPainter>
#include <QPaintEvent>
#include <QPalette>
#include <algorithm>

// ---------------------------------------------------------------- CVkCardDoc

void CVkCardDoc::OnCardContextMenu(QWidget*, const QPoint&)
{
}

// The default for any card index; LoadPageSet falls back on it when the stored title is empty.
QString CVkCardDoc::GetCardTitle(int)
{
    return m_entry.strName;
}

// In the same units as the cell coordinates, so the title is scaled together with the cells and
// takes its share of the card's height.
int CVkCardDoc::GetCardTitleHeight(int)
{
    return 30;
}

// ---------------------------------------------------------------- CVkCardFrmView

namespace {

// The widget under the controls: it paints the card.
class CardForm : public QWidget {
public:
    // The form fills itself with its window colour before paintEvent, so the card is drawn on a
    // clean ground and the cell texts, filled with the same palette role, blend in.
    CardForm(CVkCardFrmView& view, QWidget* parent) : QWidget(parent), m_view(view)
    {
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_view.OnDraw(painter);
    }

private:
    CVkCardFrmView& m_view;
};

// One print or preview of a card form: the view prepares the printer and draws the page.
class CardPrintJob : public CVkPrintJob {
public:
    explicit CardPrintJob(CVkCardFrmView& view) : m_view(view) {}

    // The view goes first because it works out the sheet's print scales; if it fails,
    // DoPreparePrinting is not reached.
    bool OnPreparePrinting(CPrintInfo& info) override
    {
        return m_view.OnPreparePrinting(info) && DoPreparePrinting(info);
    }
    void OnPrint(QPainter& dc, CPrintInfo&) override { m_view.OnDraw(dc); }

private:
    CVkCardFrmView& m_view;
};

} // namespace

CVkCardFrmView::CVkCardFrmView(CVkCardDoc* document, int templateId, QWidget* parent)
    : QScrollArea(parent), m_pDocument(document), m_nTemplateId(templateId)
{
    setObjectName(QString::number(templateId));
    // The card's fields take Tab; the card around them only a click.
    setFocusPolicy(Qt::ClickFocus);
    m_pForm = new CardForm(*this, this);
    setWidget(m_pForm);
    // OnUpdate fixes the form's size from the sheet's pixel size. A resizable widget would be
    // stretched to the viewport and the scroll area would no longer follow the card.
    setWidgetResizable(false);
}

CVkCardFrmView::~CVkCardFrmView() = default;

// Flag 3 with card 2 gives 32. The card index has to stay within 0 to 9, or its key runs into
// those of the next flag. Without a document the flag counts as 0.
std::int32_t CVkCardFrmView::GetSettingsKey() const
{
    return 10 * (m_pDocument ? m_pDocument->m_nFlag : 0) + m_nCardIndex;
}

CVkCardSheet* CVkCardFrmView::GetCardSheet(CVkCardDoc* document)
{
    return document ? &document->m_sheet : nullptr;
}

// OnUpdate runs before the settings are loaded because it is what sets m_pSheet.
void CVkCardFrmView::OnInitialUpdate()
{
    m_bOverlay = 0;
    OnUpdate();
    if (m_pSheet && m_pDocument)
        m_pSheet->LoadPageSet(GetSettingsKey(), m_pDocument->GetCardTitleHeight(m_nCardIndex),
                              m_pDocument->GetCardTitle(m_nCardIndex));
}

// Layout needs the title height, and the form's size and the controls' places depend on the
// layout, so the steps keep this order. Without a sheet the form is left as it was.
void CVkCardFrmView::OnUpdate()
{
    m_pSheet = GetCardSheet(m_pDocument);
    if (!m_pSheet)
        return;
    m_pSheet->m_title.MakeTitle(m_pDocument->GetCardTitleHeight(m_nCardIndex), m_pSheet->m_title.m_strText);
    m_pSheet->Layout();
    m_pForm->setFixedSize(m_pSheet->m_nScreenWidth, m_pSheet->m_nScreenHeight);
    m_pForm->update();
}

// Serves both the form's paintEvent and the print job. The overlay flag can be passed on
// unconditionally, since a cell heeds it only on a printing device: a repaint of the form during
// an overlay job still shows the full card.
void CVkCardFrmView::OnDraw(QPainter& dc)
{
    if (!m_pSheet)
        return;
    dc.save();
    // On the screen the opaque cell texts stand on the form's colour, on paper on white.
    dc.setBackground(IsPrintingDevice(dc.device()) ? QColor(Qt::white) : palette().color(QPalette::Window));
    m_pSheet->Draw(dc, m_bOverlay != 0);
    dc.restore();
}

// The wait box lives until the function returns, so it spans the whole preparation. Returning
// false without a sheet stops the job before it asks for a printer.
bool CVkCardFrmView::OnPreparePrinting(CPrintInfo& info)
{
    if (!m_pSheet)
        return false;
    CVkWaitBox wait;
    return m_pSheet->PreparePrinting(info);
}

void CVkCardFrmView::OnEndPrinting()
{
    m_pForm->update();
}

// Works in the sheet's screen coordinates, which are the form's own, so the control must be a
// child of GetForm() and OnUpdate must have run. For a cell at left 100, top 40, 200 wide and 30
// high, a control 20 high with inset 2 lands at x 102, y 45, and is 196 wide when stretched. The
// control keeps its own height in either case.
void CVkCardFrmView::PlaceOverCell(QWidget* control, int cell, int inset, bool stretch)
{
    if (!m_pSheet || !control)
        return;
    const CVkCardRect rect = m_pSheet->GetCellRect(cell, false);
    const int height = control->height();
    const int width = stretch ? rect.Width() - 2 * inset : control->width();
    control->setGeometry(rect.left + inset, rect.top + (rect.Height() - height) / 2, width, height);
    control->update();
}

// The inner block destroys the job, which holds a reference to this view, before OnEndPrinting
// runs. The result of Print is not looked at, so the closing step follows a cancelled job too.
void CVkCardFrmView::OnFilePrint(bool direct)
{
    {
        CardPrintJob job(*this);
        job.Print(direct ? ID_FILE_PRINT_DIRECT : ID_FILE_PRINT);
    }
    OnEndPrinting();
}

void CVkCardFrmView::OnFilePrintPreview()
{
    {
        CardPrintJob job(*this);
        job.PrintPreview();
    }
    OnEndPrinting();
}

// The flag must be up for the whole of OnFilePrint, because the cells are drawn inside it, and
// down again afterwards, or the next plain print would lose its lines and title.
void CVkCardFrmView::OnOverlayPrint()
{
    m_bOverlay = 1;
    OnFilePrint(false);
    m_bOverlay = 0;
    m_pForm->update();
}

void CVkCardFrmView::OnOverlayPreview()
{
    m_bOverlay = 1;
    OnFilePrintPreview();
    m_bOverlay = 0;
    m_pForm->update();
}

// EditPageSet returns true only after OK. The screen size may have changed by then, so the layout
// and the form's size are worked out again.
void CVkCardFrmView::OnPageSetup()
{
    if (m_pSheet && m_pSheet->EditPageSet())
        OnUpdate();
}

// With a ui object the call only asks whether the command is available and nothing runs; with null
// the command is carried out. The first switch lets through just the ids handled here and returns
// false for the rest, so the default branch of the second one can only be the calculator.
bool CVkCardFrmView::OnCmdMsg(int id, CCmdUI* ui)
{
    switch (id) {
    case ID_GRID_PAGE_SETUP:
    case ID_GRID_PRINT:
    case ID_GRID_PRINT_DIRECT:
    case ID_GRID_PRINT_PREVIEW:
    case ID_CARD_OVERLAY_PRINT:
    case ID_CARD_OVERLAY_PREVIEW:
    case ID_GRID_CALCULATOR:
        break;
    default:
        return false;
    }
    if (ui) {
        ui->Enable(true);
        return true;
    }
    switch (id) {
    case ID_GRID_PAGE_SETUP: OnPageSetup(); break;
    case ID_GRID_PRINT: OnFilePrint(false); break;
    case ID_GRID_PRINT_DIRECT: OnFilePrint(true); break;
    case ID_GRID_PRINT_PREVIEW: OnFilePrintPreview(); break;
    case ID_CARD_OVERLAY_PRINT: OnOverlayPrint(); break;
    case ID_CARD_OVERLAY_PREVIEW: OnOverlayPreview(); break;
    default: {
        CCaculateDlg calculator(0, QString(), this);
        calculator.DoModal();
        break;
    }
    }
    return true;
}

void CVkCardFrmView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_pDocument)
        m_pDocument->OnCardContextMenu(this, event->globalPos());
}

// ---------------------------------------------------------------- CVkCardView

CVkCardView::CVkCardView(CVkCardDoc* document, QWidget* parent) : CForthView(document, parent)
{
}

// The cast relies on the constructor, which accepts nothing but a CVkCardDoc.
CVkCardDoc* CVkCardView::GetCardDocument() const
{
    return static_cast<CVkCardDoc*>(GetDocument());
}

// The same formula as in the form view, so both kinds of view share one stored record for the same
// flag and card index.
std::int32_t CVkCardView::GetSettingsKey() const
{
    return 10 * (GetDocument() ? GetDocument()->m_nFlag : 0) + m_nCardIndex;
}

CVkCardSheet* CVkCardView::GetCardSheet(CVkCardDoc* document)
{
    return document ? &document->m_sheet : nullptr;
}

// The document is used without a test of its own: GetCardSheet gives null for a null document, so
// a sheet implies one. An override has to keep that rule.
void CVkCardView::OnInitialUpdate()
{
    m_bOverlay = 0;
    OnUpdate();
    if (m_pSheet)
        m_pSheet->LoadPageSet(GetSettingsKey(), GetCardDocument()->GetCardTitleHeight(m_nCardIndex),
                              GetCardDocument()->GetCardTitle(m_nCardIndex));
}

// Each range is the part of the card that does not fit: a card 1200 wide in a viewport of 800
// scrolls from 0 to 400, a page being 800. The lower limits keep the range from going negative
// when the card fits and the page step from becoming 0.
void CVkCardView::OnUpdate()
{
    CVkCardDoc* doc = GetCardDocument();
    m_pSheet = GetCardSheet(doc);
    if (!m_pSheet)
        return;
    m_pSheet->m_title.MakeTitle(doc->GetCardTitleHeight(m_nCardIndex), m_pSheet->m_title.m_strText);
    m_pSheet->Layout();
    horizontalScrollBar()->setRange(0, std::max(0, m_pSheet->m_nScreenWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, m_pSheet->m_nScreenHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
    viewport()->update();
}

void CVkCardView::OnDraw(CVkGridDC& dc)
{
    if (m_pSheet && dc.painter)
        m_pSheet->Draw(*dc.painter, dc.printing && m_bOverlay != 0);
}

bool CVkCardView::OnPreparePrinting(CPrintInfo& info)
{
    if (!m_pSheet)
        return false;
    CVkWaitBox wait;
    return m_pSheet->PreparePrinting(info);
}

// The card is a single page and OnDraw reads no row, so the row position stays at the start.
void CVkCardView::OnPrepareDC(CVkGridDC& dc, CPrintInfo&)
{
    dc.firstRow = 0;
}

// The base class ends its preview first; the update then restores layout, scroll ranges and
// picture for the screen.
void CVkCardView::OnEndPrintPreview()
{
    CForthView::OnEndPrintPreview();
    OnUpdate();
}

// Only page setup and the calculator are handled here; print, preview and overlay commands go to
// the base class, which comes back through the overridden OnDraw and OnPreparePrinting.
bool CVkCardView::OnCmdMsg(int id, CCmdUI* ui)
{
    if (id == ID_GRID_PAGE_SETUP || id == ID_GRID_CALCULATOR) {
        if (ui) {
            ui->Enable(true);
        } else if (id == ID_GRID_PAGE_SETUP) {
            if (m_pSheet && m_pSheet->EditPageSet())
                OnUpdate();
        } else {
            CCaculateDlg calculator(0, QString(), this);
            calculator.DoModal();
        }
        return true;
    }
    return CForthView::OnCmdMsg(id, ui);
}

// The fill comes before the translation because the event's rectangle is in viewport coordinates.
// Afterwards the origin is moved back by the scroll position, so the sheet can draw in its own
// coordinates.
void CVkCardView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    CVkGridDC dc;
    dc.painter = &painter;
    OnDraw(dc);
}

// Calls QAbstractScrollArea directly, passing over the grid view's handler. The scroll ranges
// depend on the viewport's size, hence the update.
void CVkCardView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    OnUpdate();
}

// paintEvent reads the offset from the scroll bars, so a full repaint is all that scrolling needs.
void CVkCardView::scrollContentsBy(int, int)
{
    viewport()->update();
}

// This and the mouse, wheel and focus handlers below skip CForthView on purpose of plain
// scrolling: going through it would bring the grid's own reactions to a view that has no grid.
void CVkCardView::keyPressEvent(QKeyEvent* event)
{
    QAbstractScrollArea::keyPressEvent(event);
}

void CVkCardView::mousePressEvent(QMouseEvent* event)
{
    QAbstractScrollArea::mousePressEvent(event);
}

void CVkCardView::mouseMoveEvent(QMouseEvent*)
{
    viewport()->setCursor(Qt::ArrowCursor);
}

void CVkCardView::mouseReleaseEvent(QMouseEvent* event)
{
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void CVkCardView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void CVkCardView::wheelEvent(QWheelEvent* event)
{
    QAbstractScrollArea::wheelEvent(event);
}

void CVkCardView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
}

void CVkCardView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
}

void CVkCardView::contextMenuEvent(QContextMenuEvent* event)
{
    if (CVkCardDoc* doc = GetCardDocument())
        doc->OnCardContextMenu(this, event->globalPos());
}
