/*
 * Base of the scrolling grid views: it keeps the layout of the areas, the current cell and the
 * selection anchor, and turns Qt's events into calls of its own handlers. ResetView puts the state
 * back to defaults, lets OnInitGrid describe the grid, loads the current cell and the stored print
 * format, and then reconciles the column widths. Areas are passed around by name, such as HEAD,
 * TEXT and FOOT, and cell contents come through GetCellValue. The virtual defaults mostly do
 * nothing or give a fixed answer, which lets a derived view override just the ones it needs.
 */
#include "docview/VkFormView.h"

#include "app/VkApp.h"
#include "app/VkMainFrm.h"
#include "docview/FormChildFrm.h"
#include "platform/Clipboard.h"
#include "data/AppServices.h"
#include "data/VkDbset.h"
#include "platform/db/JetDb.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

QPaintDevice* CVkGridDC::device() const
{
    return painter ? painter->device() : nullptr;
}

// ---------------------------------------------------------------- CVkUndoRecord

void CVkUndoRecord::Set(int caret, int row, int column, const QString& area, const QString& text)
{
    // Leaves m_nStep and m_nRows alone. The comparison below counts them, so two records set with
    // the same arguments can still differ.
    m_nCaret = caret;
    m_nRow = row;
    m_nColumn = column;
    m_strArea = area;
    m_strText = text;
}

bool CVkUndoRecord::operator==(const CVkUndoRecord& o) const
{
    return m_nCaret == o.m_nCaret && m_nRow == o.m_nRow && m_nColumn == o.m_nColumn && m_strArea == o.m_strArea
        && m_strText == o.m_strText && m_nStep == o.m_nStep && m_nRows == o.m_nRows;
}

// ---------------------------------------------------------------- construction and set-up

CVkFormView::CVkFormView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The vertical bar stays visible even when there is nothing to scroll, which keeps the usable
    // width from changing with the number of rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // With tracking on, move events also arrive while no button is held.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    m_pCaretTimer = new QTimer(this);
    m_pCaretTimer->setInterval(530);
    // Each tick flips the caret's phase and repaints only its rectangle, not the grid. The timer
    // is only prepared here, not started.
    QObject::connect(m_pCaretTimer, &QTimer::timeout, this, [this] {
        m_bCaretPhase = !m_bCaretPhase;
        InvalidateLogical(CaretRect());
    });
}

CVkFormView::~CVkFormView()
{
    // The menu is created without a parent, so Qt does not delete it along with the view.
    delete m_pContextMenu;
}

// TAIL is not accepted here although it shares its lines with FOOT; NormalArea turns it into FOOT.
bool CVkFormView::IsCellArea(const QString& area)
{
    return area == QLatin1String("TEXT") || area == QLatin1String("HEAD") || area == QLatin1String("FOOT");
}

// Folds the names that share cells into one: the form head and form foot count as TEXT, TAIL as
// FOOT. Other names, TOPIC among them, come back unchanged.
QString CVkFormView::NormalArea(const QString& area)
{
    if (area == QLatin1String("FORMHEAD") || area == QLatin1String("FORMFOOT"))
        return QStringLiteral("TEXT");
    if (area == QLatin1String("TAIL"))
        return QStringLiteral("FOOT");
    return area;
}

void CVkFormView::ClearAreaLines()
{
    m_headItems.clear();
    m_footItems.clear();
}

// Discards the items of the head and foot lines and makes empty lines in the new number, so
// SetLineItems has to follow it. The body keeps at least one row; negative counts for the other
// areas become 0.
void CVkFormView::SetAreaSizes(int textRows, int formHeadRows, int formFootRows, int headLines, int footLines)
{
    ClearAreaLines();
    m_nTextRows = std::max(1, textRows);
    m_nFormHeadRows = std::max(0, formHeadRows);
    m_nFormFootRows = std::max(0, formFootRows);
    m_nHeadLines = std::max(0, headLines);
    m_nFootLines = std::max(0, footLines);
    m_headItems = QList<QList<QPoint>>(m_nHeadLines);
    m_footItems = QList<QList<QPoint>>(m_nFootLines);
}

// Replaces the items of one head or foot line. The values come as a flat list of pairs: {200, 4,
// 300, 20} with count 2 gives (200, 4) and (300, 20). Values missing at the end read as 0; an
// unknown area or a line that SetAreaSizes has not made is ignored.
void CVkFormView::SetLineItems(const QString& area, int line, int count, const QList<int>& items)
{
    if (line < 0 || count <= 0)
        return;
    QList<QList<QPoint>>* lines = nullptr;
    if (area == QLatin1String("HEAD"))
        lines = &m_headItems;
    else if (area == QLatin1String("FOOT") || area == QLatin1String("TAIL"))
        lines = &m_footItems;
    if (!lines || line >= lines->size())
        return;
    QList<QPoint> pairs(count);
    for (int i = 0; i < count; ++i)
        pairs[i] = QPoint(items.value(2 * i), items.value(2 * i + 1));
    (*lines)[line] = pairs;
}

// A count below 1 keeps the present columns. When fewer widths than columns are given, the
// remaining columns get 0.
void CVkFormView::SetTextColumns(int count, const QList<int>& widths)
{
    if (count < 1)
        return;
    m_columnWidths.resize(count);
    for (int i = 0; i < count; ++i)
        m_columnWidths[i] = widths.value(i);
}

// Stored widths are used only when their number matches the grid's columns, and a width of 0 or
// less becomes 14: {20, 0, 6, 12, 18} gives 20, 14, 6, 12, 18. With any other number, four for a
// grid of five say, the format's list is overwritten with the grid's widths. The fitting hook runs
// last, so it sees the widths chosen.
void CVkFormView::SyncColumnWidths()
{
    QList<std::int32_t>& saved = m_printFormat.FieldWidths;
    if (saved.size() == m_columnWidths.size()) {
        for (int i = 0; i < m_columnWidths.size(); ++i)
            m_columnWidths[i] = saved[i] <= 0 ? 14 : saved[i];
    } else {
        saved = QList<std::int32_t>(m_columnWidths.begin(), m_columnWidths.end());
    }
    FitColumnsToTexts();
}

// Remembers the cell under the cursor as it was loaded, with its text and the length of the undo
// list at that moment. Moving the anchor onto the cursor also ends any selection.
void CVkFormView::ReloadCurrentCell()
{
    m_nLoadedRow = m_nRow;
    m_nLoadedColumn = m_nColumn;
    m_strLoadedArea = m_strArea;
    GetCellValue(m_nRow, m_nColumn, m_strArea, m_strLoadedText, m_strType, m_nEditWidth, m_nDecimals);
    m_nLoadedUndoSize = m_undoList.size();
    m_nAnchorRow = m_nRow;
    m_nAnchorColumn = m_nColumn;
    m_strAnchorArea = m_strArea;
    m_nAnchorCaret = m_nCaret;
}

// Names not tested here, such as FOOT, TAIL and NOTE, take the tail's colour. GetAreaLogFont picks
// the font the same way.
COLORREF CVkFormView::GetAreaColor(const QString& area) const
{
    if (area == QLatin1String("TOPIC"))
        return m_printFormat.TopicColor;
    if (area == QLatin1String("HEAD"))
        return m_printFormat.HeadColor;
    if (area == QLatin1String("FORMHEAD") || area == QLatin1String("TEXT") || area == QLatin1String("FORMFOOT"))
        return m_printFormat.TextColor;
    return m_printFormat.TailColor;
}

LOGFONT CVkFormView::GetAreaLogFont(const QString& area, bool printing) const
{
    LOGFONT font;
    if (area == QLatin1String("TOPIC"))
        font = m_printFormat.TopicFont;
    else if (area == QLatin1String("HEAD"))
        font = m_printFormat.HeadFont;
    else if (area == QLatin1String("FORMHEAD") || area == QLatin1String("TEXT") || area == QLatin1String("FORMFOOT"))
        font = m_printFormat.TextFont;
    else
        font = m_printFormat.TailFont;
    // A LOGFONT height may be negative, which means character height instead of cell height; only
    // the amount is used. When printing it is scaled and cut to a whole number: -12 becomes 12,
    // and with the factor 1.8 set by ResetView, 21.6 becomes 21.
    font.lfHeight = std::abs(font.lfHeight);
    if (printing)
        font.lfHeight = int(font.lfHeight * m_fPrinterFontScale);
    // Width 0 lets the font choose the width that suits its height.
    font.lfWidth = 0;
    return font;
}

// In TEXT the row does not matter, as all rows share the same columns. Head and foot lines have
// their own counts, and a line out of range has 0 items.
int CVkFormView::GetItemCount(int row, const QString& area) const
{
    if (area == QLatin1String("TEXT"))
        return int(m_columnWidths.size());
    if (area == QLatin1String("HEAD"))
        return row >= 0 && row < m_headItems.size() ? int(m_headItems[row].size()) : 0;
    if (area == QLatin1String("FOOT") || area == QLatin1String("TAIL"))
        return row >= 0 && row < m_footItems.size() ? int(m_footItems[row].size()) : 0;
    return 0;
}

// Any name but HEAD is taken as the foot, here and in GetLineItem.
int CVkFormView::GetMaxLineItems(const QString& area) const
{
    const QList<QList<QPoint>>& lines = area == QLatin1String("HEAD") ? m_headItems : m_footItems;
    int most = 0;
    for (const QList<QPoint>& line : lines)
        most = std::max(most, int(line.size()));
    return most;
}

QPoint CVkFormView::GetLineItem(const QString& area, int line, int item) const
{
    const QList<QList<QPoint>>& lines = area == QLatin1String("HEAD") ? m_headItems : m_footItems;
    if (line < 0 || line >= lines.size() || item < 0 || item >= lines[line].size())
        return QPoint();
    // An item out of range is answered above with (0, 0), which a caller cannot tell from a stored
    // pair of zeros.
    return lines[line][item];
}

// Compares row, column and caret but not the area; OnContextMenu compares the areas itself.
bool CVkFormView::IsSelectionEmpty() const
{
    return m_nAnchorRow == m_nRow && m_nAnchorColumn == m_nColumn && m_nAnchorCaret == m_nCaret;
}

// ---------------------------------------------------------------- virtual defaults

void CVkFormView::OnInitGrid()
{
    m_nMarginLeft = 10;
    m_nMarginTop = 10;
    m_nMarginRight = 10;
    m_nMarginBottom = 20;
    m_bLinesThrough = 1;
    // Must come before the SetLineItems calls, which ignore lines that do not exist yet.
    SetAreaSizes(10, 1, 1, 1, 1);
    SetTextColumns(5, {20, 10, 6, 12, 18});
    SetLineItems(QStringLiteral("HEAD"), 0, 5, {335, 4, 440, 2, 520, 2, 730, 4, 900, 4});
    SetLineItems(QStringLiteral("FOOT"), 0, 2, {200, 4, 300, 20});
}

void CVkFormView::ResizeRows(int) {}
void CVkFormView::DrawExtras(CVkGridDC&) {}
void CVkFormView::DrawFieldValue(CVkGridDC&, int, int, const QString&) {}

// Supplies a visible placeholder text for a view without data. The decimals are left as the caller
// passed them.
void CVkFormView::GetCellValue(int, int, const QString&, QString& text, QString& type, int& width, int&, int)
{
    text = QStringLiteral("派生类无值提供");
    type = QStringLiteral("STRING");
    width = 20;
}

void CVkFormView::SetCellValue(int, int, const QString&, const QString&) {}

QString CVkFormView::CellText(int row, int column, const QString& area)
{
    QString text, type;
    // Set beforehand because an implementation may leave a value untouched, as the default above
    // does with the decimals.
    int width = 0, decimals = 0;
    GetCellValue(row, column, area, text, type, width, decimals);
    return text;
}
bool CVkFormView::CanEditCell(int, int, const QString&) { return true; }
void CVkFormView::OnTypingRefused(int, int, const QString&) {}
QString CVkFormView::CellEditRefusal(const QString&, const QString&, int, int, const QString&) { return QString(); }
QString CVkFormView::CellCaption(int, int, const QString&) { return QString(); }

// True only when the clipboard's text measures exactly one row by one column; a clipboard without
// text gives false.
bool CVkFormView::CanPasteOneValue() const
{
    QString text;
    int rows = 0, columns = 0;
    if (!GetClipboardText(text, ClipboardFormatText))
        return false;
    MeasureClipboardText(text, rows, columns);
    return rows == 1 && columns == 1;
}

// Climbs the parents to the enclosing form window and uses its status bar. If there is no such
// window, or its bar is missing or hidden, the main frame's bar shows the message, and without a
// main frame it is dropped. Either bar shows it for ten seconds.
void CVkFormView::ShowPasteRefused(const QString& why)
{
    CFormChildFrm* frame = nullptr;
    for (QWidget* w = parentWidget(); w && !frame; w = w->parentWidget())
        frame = qobject_cast<CFormChildFrm*>(w);
    QStatusBar* bar = frame ? frame->GetFrameStatusBar() : nullptr;
    if (bar && bar->isVisible()) {
        bar->showMessage(why, 10000);
        return;
    }
    CVkApp* app = GetVkApp();
    if (app && app->GetMainFrame())
        app->GetMainFrame()->statusBar()->showMessage(why, 10000);
}
void CVkFormView::OnCellEdited(const QString&, int, int, const QString&) {}

QString CVkFormView::UndoStateText(int) { return QString(); }

void CVkFormView::RestoreUndoState(int, const QString&) {}
void CVkFormView::OnCellRestored(int, int, const QString&) {}
void CVkFormView::MoveRows(int, int, int) {}
void CVkFormView::OnCellChanged(int, int, const QString&) {}
void CVkFormView::OnLeaveCell(int, int, const QString&) {}
void CVkFormView::DrawNoteText(int, int, int, const QString&) {}
bool CVkFormView::CanAppendRows() { return true; }
void CVkFormView::PreparePrintLayout() {}

void CVkFormView::FitColumnsToTexts() {}

QString CVkFormView::GetTableNote()
{
    return {};
}

void CVkFormView::DrawTableNote(CVkGridDC& dc)
{
    // Under the table of the last page only; the room is kept on every page.
    if (!dc.printing || m_printNoteLines.isEmpty() || dc.firstRow + GetRowsPerPage(true) < m_nTextRows)
        return;
    int L, T, R, B;
    GetMargins(true, L, T, R, B);
    for (int i = 0; i < m_printNoteLines.size(); ++i)
        DrawTextAt(dc, L, GetRowY(i, &dc, QStringLiteral("NOTE")), m_printNoteLines[i], QStringLiteral("NOTE"));
}

// Starts a new line for each sentence ending in "；" and breaks longer ones where the printed width
// runs out. The mark lost in splitting is put back on all but the last sentence, so "A；B；" gives
// "A；" and "B".
QStringList CVkFormView::WrapTableNote(int width)
{
    QStringList lines;
    const QString note = GetTableNote();
    if (note.isEmpty() || width <= 0)
        return lines;
    const QStringList sentences = note.split(u'；', Qt::SkipEmptyParts);
    for (int k = 0; k < sentences.size(); ++k) {
        const QString sentence = sentences[k] + (k + 1 < sentences.size() ? QStringLiteral("；") : QString());
        QString line;
        for (int i = 0; i < sentence.size(); ++i) {
            // A character and its low surrogate stay together.
            const int n = sentence[i].isHighSurrogate() && i + 1 < sentence.size() ? 2 : 1;
            const QString next = sentence.mid(i, n);
            // The break needs a line with something in it. A single character wider than the room
            // therefore still gets its own line, instead of an empty line being put out before it.
            if (!line.isEmpty() && MeasureText(line + next, QStringLiteral("NOTE"), true) > width) {
                lines << line;
                line.clear();
            }
            line += next;
            i += n - 1;
        }
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}
bool CVkFormView::GetDocumentTitle(QString&) { return false; }

// Brings the view back to its starting state and builds the grid anew. The order matters: the
// defaults come first, so that OnInitGrid can override them, and the widths are reconciled last.
void CVkFormView::ResetView()
{
    m_pYearDb = GetYearDatabase();
    CVkAppServices* services = GetAppServices();
    m_pYearFile = services ? services->GetYearFilePtr() : nullptr;
    if (CVkApp* app = GetVkApp()) {
        m_nProductNo = app->m_nProductNo;
        m_strEdition = app->m_strEdition;
        m_strDataFileExt = app->m_strDataFileExt;
        m_strDataFileDesc = app->m_strDataFileDesc;
        m_strInternalName = app->m_strInternalName;
        m_strProductName = app->m_strProductName;
        m_strModuleCode = app->m_strModuleCode;
    }
    m_bCaretShown = m_bFocus = 0;
    m_nDragRow = m_nDragColumn = 0;
    m_nMouseState = 0;
    m_bEditable = m_bModified = m_bExtend = 0;
    m_nRow = m_nColumn = m_nCaret = 0;
    m_strArea = QStringLiteral("TEXT");
    m_strDragName.clear();
    m_fPrinterScaleX = m_fPrinterScaleY = 0.7085;
    m_fScreenSpacingScale = 0.2;
    m_fPrinterFontScale = 1.8;
    m_nTextRows = 1;
    m_nFormHeadRows = m_nFormFootRows = m_nHeadLines = m_nFootLines = 0;
    m_columnWidths.clear();
    ClearAreaLines();

    // An earlier menu is dropped first, so a second reset does not leave its entries or its memory
    // behind.
    delete m_pContextMenu;
    m_pContextMenu = new QMenu;
    // The id is kept as the action's data and also captured for the command. The part of the text
    // after the tab is only shown as the key; it does not register a shortcut.
    const auto add = [this](const QString& text, int id) {
        QAction* action = m_pContextMenu->addAction(text);
        action->setData(id);
        QObject::connect(action, &QAction::triggered, this, [this, id] { RunViewCommand(id); });
    };
    add(QStringLiteral("剪切(&T)\tCtrl+X"), ID_GRID_CUT);
    add(QStringLiteral("复制(&C)\tCtrl+C"), ID_GRID_COPY);
    add(QStringLiteral("粘贴(&P)\tCtrl+V"), ID_GRID_PASTE);

    m_printFormat.FieldMode = QStringLiteral("0");
    OnInitGrid();
    // Reads row 0, column 0 of TEXT unless OnInitGrid moved the cursor, so the grid has to be
    // described by now.
    ReloadCurrentCell();
    // The field mode set above is part of what the stored format is looked up by. Without an open
    // database or the table, the format in memory stays in use.
    if (m_pYearDb && m_pYearDb->IsOpen() && TableExists(*m_pYearDb, QStringLiteral("VKPAGESET")))
        m_printFormat.Load(*m_pYearDb, m_nFlag, m_printFormat.FieldMode);
    // Compares the format's widths with the columns made by OnInitGrid, so it has to follow both.
    SyncColumnWidths();
}

void CVkFormView::ReleaseGrid()
{
    m_columnWidths.clear();
    ClearAreaLines();
    delete m_pContextMenu;
    // The null pointer keeps the destructor from deleting the menu again, makes OnContextMenu
    // return at once, and lets ResetView build a new one.
    m_pContextMenu = nullptr;
}

void CVkFormView::OnInitialUpdate()
{
    // Input methods are wanted only where text can be entered. The flag is read once here, so the
    // view must know by now whether it is editable.
    setAttribute(Qt::WA_InputMethodEnabled, m_bEditable != 0);
    UpdateScrollSizes(true);
}

// ---------------------------------------------------------------- commands and menus

void CVkFormView::OnContextMenu()
{
    if (!m_pContextMenu)
        return;
    const QList<QAction*> items = m_pContextMenu->actions();
    // A selection that starts in one area and ends in another does not enable entries 4 and 5.
    const bool sameArea = m_strAnchorArea == m_strArea;
    // Entries are addressed by position, and positions past the end are skipped, which allows
    // menus of different lengths.
    const auto set = [&items](int position, bool enabled) {
        if (position < items.size())
            items[position]->setEnabled(enabled);
    };
    if (!m_bEditable)
        set(0, false);
    set(2, m_bEditable && m_bModified);
    set(4, m_bEditable && !IsSelectionEmpty() && sameArea);
    set(5, !IsSelectionEmpty() && sameArea);
    set(6, m_bEditable && CanPasteText());
}

bool CVkFormView::OnCmdMsg(int id, CCmdUI* ui)
{
    switch (id) {
    case ID_GRID_FILE_NEW:
        if (ui)
            ui->Enable(m_bEditable != 0);
        // With a ui object the call only asks for the command's state and is answered here.
        // Without one the command is to be run, and false reports that this view did not handle
        // it.
        return ui != nullptr;
    default:
        return OnEditCommand(id, ui);
    }
}

// ---------------------------------------------------------------- events

void CVkFormView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollSizes(true);
    GetRowsPerPage(false);
    ShowCaretIfVisible(true);
}

// A sideways scroll moves all areas and repaints everything; a purely vertical one repaints only
// the text rows. The caret is placed again either way, since its cell has moved.
void CVkFormView::scrollContentsBy(int dx, int dy)
{
    if (dx)
        viewport()->update();
    else if (dy)
        InvalidateTextRows();
    ShowCaretIfVisible(true);
}

// Answering false makes Qt hand the Tab key on to keyPressEvent instead of moving the focus.
bool CVkFormView::focusNextPrevChild(bool)
{
    // Tab and Shift+Tab move between cells.
    return false;
}

void CVkFormView::keyPressEvent(QKeyEvent* event)
{
    // Qt reports Shift+Tab as a key of its own, Backtab. It is turned into Tab with the Shift
    // modifier, so the handlers need to know only one key.
    const int key = event->key() == Qt::Key_Backtab ? int(Qt::Key_Tab) : event->key();
    Qt::KeyboardModifiers modifiers = event->modifiers();
    if (event->key() == Qt::Key_Backtab)
        modifiers |= Qt::ShiftModifier;
    // A key taken as a shortcut goes no further, so it neither moves the cursor nor types.
    if (HandleShortcut(key, modifiers)) {
        event->accept();
        return;
    }
    OnKeyDown(key, modifiers);
    // With Ctrl held, the event's text can be a control character, which must not end up in a
    // cell. Other keys go through both handlers; an arrow key brings an empty text to the second.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        OnTypedText(event->text());
    event->accept();
}

void CVkFormView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint(), event->modifiers());
    else
        QAbstractScrollArea::mousePressEvent(event);
}

void CVkFormView::mouseMoveEvent(QMouseEvent* event)
{
    // Passed on whether or not a button is held, because tracking is on for the viewport.
    OnMouseMove(event->position().toPoint(), event->modifiers());
}

void CVkFormView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint(), event->modifiers());
}

// Qt still sends the release after a double click, so OnLButtonUp runs once more without a
// matching OnLButtonDown.
void CVkFormView::mouseDoubleClickEvent(QMouseEvent*)
{
    // A double click is not a second button press; derived views give it a meaning.
}

void CVkFormView::wheelEvent(QWheelEvent* event)
{
    // Only vertical turning counts; a purely sideways one is accepted without effect. The base
    // class is not called, so scrolling is left entirely to OnMouseWheel.
    const int delta = event->angleDelta().y();
    if (delta != 0)
        OnMouseWheel(delta);
    event->accept();
}

void CVkFormView::contextMenuEvent(QContextMenuEvent* event)
{
    OnContextMenu();
    // Accepting keeps the request from passing to the parent window.
    event->accept();
}
