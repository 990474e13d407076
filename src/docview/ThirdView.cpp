/*
 * Runs a grid laid out from a form template: its fixed texts, context menu, editing keys, and the
 * printing of odd or even pages alone. OnInitGrid copies the template a derived view supplies into
 * m_template, which DrawTop and DrawNotes read at each paint. Editing keys are turned into the
 * same command ids that the menu entries carry, and what is not handled here goes on to
 * CSecondView. m_nOddEven ties the parts together: OnCmdMsg switches it, PrepareContextMenu shows
 * it as check marks, and OnPrepareDC turns it into page numbers.
 */
#include "docview/ThirdView.h"

#include "admin/VkYearFile.h"
#include "ui/VkPrintJob.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace {


// Keeps Shift, Ctrl and Alt only. Qt marks keypad keys with KeypadModifier, so without the mask
// the keypad's Enter would not compare equal to NoModifier in HandleEditKey.
Qt::KeyboardModifiers ExactModifiers(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

} // namespace

CThirdView::CThirdView(QWidget* parent) : CSecondView(parent) {}

// ---------------------------------------------------------------- hooks

void CThirdView::DrawTitleText(int row, CVkGridDC& dc, const QString& text, const QString& alignment,
                               const QString& area)
{
    DrawCellText(row, dc, text, alignment, area);
}

void CThirdView::DrawFieldText(int row, int position, CVkGridDC& dc, const QString& text, const QString& alignment,
                               const QString& area, int yOffset)
{
    DrawNoteText(row, position, dc, text, alignment, area, yOffset);
}

// Called last by CompleteContextMenu, so an override sees the menu with all the standard entries
// in it.
void CThirdView::OnPrepareContextMenu(QMenu*) {}

// Can only disable: PrepareContextMenu combines the answer with its own rule by "and", so true
// never enables an entry the rule refuses.
bool CThirdView::IsContextCommandEnabled(int)
{
    return true;
}

// Null means no template: OnInitGrid then changes nothing and the fixed texts are not drawn. A
// template returned here is copied, so later changes to it show only after another OnInitGrid.
const CFormTemplate* CThirdView::GetTemplateSource()
{
    return nullptr;
}

// Nonzero means Enter was used up here; 0 lets the key go on to the base class.
int CThirdView::OnEnterKey()
{
    return 0;
}

// ---------------------------------------------------------------- set-up

void CThirdView::ResetView()
{
    m_bDeleting = 0;
    CSecondView::ResetView();
}

// Starts with neither odd nor even chosen. The menu is completed before the base's own initial
// update runs.
void CThirdView::OnInitialUpdate()
{
    m_nOddEven = 0;
    // From here on resizeEvent recomputes the scroll sizes; resizes that come earlier leave them
    // alone.
    m_bInitialised = 1;
    ResetView();
    UpdateScrollSizes(true);
    CompleteContextMenu();
    CSecondView::OnInitialUpdate();
}

// Adds the odd and even entries above the existing ones and the editing and search entries below.
// Each call adds a full set, so it must run once per menu.
void CThirdView::CompleteContextMenu()
{
    QMenu* menu = GetContextMenu();
    if (!menu)
        return;
    // The id is stored twice: as the action's data, by which PrepareContextMenu finds its rule,
    // and in the lambda that runs the command. The menu owns the action; the connection ends with
    // the view.
    const auto make = [this, menu](const QString& text, int id) {
        auto* action = new QAction(text, menu);
        action->setData(id);
        QObject::connect(action, &QAction::triggered, this, [this, id] { RunViewCommand(id); });
        return action;
    };
    // Null for an empty menu, in which case Qt's insert calls append instead.
    QAction* first = menu->actions().value(0);
    QAction* odd = make(QStringLiteral("打印奇数页"), ID_GRID_PRINT_ODD);
    QAction* even = make(QStringLiteral("打印偶数页"), ID_GRID_PRINT_EVEN);
    odd->setCheckable(true);
    even->setCheckable(true);
    menu->insertAction(first, odd);
    menu->insertAction(first, even);
    menu->insertSeparator(first);
    menu->addAction(make(QStringLiteral("在多个单元格内粘贴(&B)\tCtrl+B"), ID_GRID_PASTE_TO_CELLS));
    menu->addAction(make(QStringLiteral("将此单元格内容在整栏粘贴\tCtrl+L"), ID_GRID_PASTE_TO_COLUMN));
    menu->addAction(make(QStringLiteral("在当前行处加一空行\tShift+Enter"), ID_GRID_INSERT_ROW_AT));
    menu->addAction(make(QStringLiteral("在当前行后加一空行\tCtrl+Enter"), ID_GRID_INSERT_ROW_AFTER));
    menu->addAction(make(QStringLiteral("删除(D)\tDelete"), ID_GRID_DELETE));
    menu->addAction(make(QStringLiteral("全选(&L)\tCtrl+A"), ID_GRID_SELECT_ALL));
    menu->addSeparator();
    menu->addAction(make(QStringLiteral("查找(&F)...\tCtrl+F"), ID_GRID_FIND));
    menu->addAction(make(QStringLiteral("查找下一个(&I)\tF3"), ID_GRID_FIND_NEXT));
    menu->addAction(make(QStringLiteral("替换(&E)\tCtrl+H"), ID_GRID_REPLACE));
    OnPrepareContextMenu(menu);
}

void CThirdView::OnInitGrid()
{
    const CFormTemplate* source = GetTemplateSource();
    if (!source)
        return;
    // Set before the check of nTopNum, so a template without top rows still has its notes drawn,
    // although the area sizes and line items stay as they were.
    m_bTemplateInUse = 1;
    m_bLinesThrough = 0;
    m_template = *source;
    if (m_template.nTopNum < 1)
        return;
    m_nFlag = m_template.nFlag;
    m_printFormat.FieldMode = QString::number(m_template.nForm);
    // The sizes are set before the loop below reads the numbers of head and foot lines.
    SetAreaSizes(GetTextRowCount(), m_template.nTopNum, GetFormFootRowCount(), m_template.GetNoteRowCount(0, 1),
                 m_template.GetNoteRowCount(1, 1));
    // The input fields are the items of the HEAD and FOOT lines.
    for (int side : {1, 0}) {
        // Notes with bIsSystem 1 become line items here, while DrawNotes draws those with 0.
        // nColPecent packs two values: 3025 gives the point (25 * 10, 30) = (250, 30).
        const int lines = side ? GetFootLineCount() : GetHeadLineCount();
        for (int j = 0; j < lines; ++j) {
            QList<QPoint> items;
            for (const CFormHeadNote& note : m_template.m_headNotes)
                if (note.bIsTail == side && note.nRow == j && note.bIsSystem == 1)
                    items.append(QPoint((note.nColPecent % 100) * 10, note.nColPecent / 100));
            if (!items.isEmpty())
                SetLineItemsFrom(side ? QStringLiteral("TAIL") : QStringLiteral("HEAD"), j, items);
        }
    }
}

// Accepts "TAIL" as another name for "FOOT". An empty list, an unknown area or a line outside the
// area is ignored without a report.
void CThirdView::SetLineItemsFrom(const QString& area, int line, const QList<QPoint>& items)
{
    if (items.isEmpty() || line < 0)
        return;
    const bool head = area == QLatin1String("HEAD");
    const bool foot = area == QLatin1String("FOOT") || area == QLatin1String("TAIL");
    if ((head && line < GetHeadLineCount()) || (foot && line < GetFootLineCount())) {
        // Points are laid out as x, y pairs: (250, 30) and (500, 20) become 250, 30, 500, 20 with
        // a count of 2.
        QList<int> flat;
        for (const QPoint& item : items)
            flat << item.x() << item.y();
        SetLineItems(head ? QStringLiteral("HEAD") : QStringLiteral("FOOT"), line, int(items.size()), flat);
    }
}

// An empty list keeps the present columns.
void CThirdView::SetColumnWidths(const QList<int>& widths)
{
    if (!widths.isEmpty())
        SetTextColumns(int(widths.size()), widths);
}

// ---------------------------------------------------------------- fixed texts

void CThirdView::DrawTop(CVkGridDC& dc)
{
    if (!m_bTemplateInUse || GetRowsPerPage(dc.printing) < 1)
        return;
    DrawTitleText(0, dc, m_template.sFna, QStringLiteral("MID"), QStringLiteral("TOPIC"));
    // The fixed texts are drawn once per paint, by DrawExtras (also in an overlay print).
    const CFormTemplate form = m_template;
    DrawHeaderBlocks(dc, form, QStringLiteral("FORMHEAD"), QStringLiteral("MID"));
}

void CThirdView::DrawExtras(CVkGridDC& dc)
{
    if (m_bTemplateInUse)
        DrawNotes(dc);
}

void CThirdView::DrawNotes(CVkGridDC& dc)
{
    for (const CFormHeadNote& stored : m_template.m_headNotes) {
        // Works on a copy, since resolving overwrites the words. Writing into the template would
        // lose placeholders such as #pp, and the next page would repeat this page's number.
        CFormHeadNote note = stored;
        ResolveSystemNote(dc, note);
        // Runs after the system notes are resolved, so a derived view can replace their words too.
        FillNoteWords(note);
        // In an overlay print only notes with bIsUse 1 remain. Notes left without words are
        // skipped, which is also how page numbers stay off the screen.
        if (note.sWords.isEmpty() || note.bIsSystem != 0 || (IsOverlayPrint(dc) && note.bIsUse != 1))
            continue;
        DrawFieldText(note.nRow, (note.nColPecent % 100) * 10, dc, note.sWords, QStringLiteral("PERCENT"),
                      note.bIsTail ? QStringLiteral("FOOT") : QStringLiteral("HEAD"), 0);
    }
}

// Chooses by the start of the prompt, so a prompt may carry further text. Names come out empty
// without a year file; a prompt that matches nothing keeps its words.
void CThirdView::ResolveSystemNote(CVkGridDC& dc, CFormHeadNote& note)
{
    const QString& prompt = note.sNote;
    if (prompt.startsWith(QStringLiteral("页码")) || prompt.startsWith(QStringLiteral("套打页码"))) {
        FormatPageNumberNote(dc, note);
        return;
    }
    CVkYearFile* year = m_pYearFile;
    if (prompt.startsWith(QStringLiteral("主体名"))) {
        note.sWords = year ? year->GetUnitName() : QString();
    } else if (prompt.startsWith(QStringLiteral("主管名"))) {
        note.sWords = year ? year->GetKJ() : QString();
    } else if (prompt.startsWith(QStringLiteral("操作员"))) {
        note.sWords = year ? year->GetOperatorName() + u'(' + year->GetOperatorNo() + u')' : QString();
    } else if (prompt.startsWith(QStringLiteral("当前时间"))) {
        // The date is read once, so year, month and day belong to the same day. Numbers are not
        // padded: March gives "3". Without a year file #fy becomes 0.
        const QDate today = CurrentDate();
        QString& w = note.sWords;
        w.replace(QStringLiteral("#yy"), QString::number(today.year()));
        w.replace(QStringLiteral("#mm"), QString::number(today.month()));
        w.replace(QStringLiteral("#dd"), QString::number(today.day()));
        w.replace(QStringLiteral("#fy"), QString::number(year ? year->GetYear() : 0));
    }
}

// Leaves the words empty on the screen and for the prompt of the other print kind, so a template
// can hold one page note for overlay prints and one for ordinary prints.
void CThirdView::FormatPageNumberNote(CVkGridDC& dc, CFormHeadNote& note)
{
    const QString saved = note.sWords;
    note.sWords.clear();
    if (!dc.printing)
        return;
    const bool overlay = m_bOverlay != 0;
    if (!note.sNote.startsWith(overlay ? QStringLiteral("套打页码") : QStringLiteral("页码")))
        return;
    const int r = GetRowsPerPage(true);
    int page = r, total = 0;
    if (r >= 1) {
        // Rounds up: with 20 rows a page, 40 text rows give 39 / 20 + 1 = 2 pages and 41 give 3. A
        // top row of 40 is on page 40 / 20 + 1 = 3.
        total = (GetTextRowCount() - 1) / r + 1;
        page = GetViewportTop(&dc) / r + 1;
    }
    QString words = saved.isEmpty() ? (overlay ? QStringLiteral("#pp") : QStringLiteral("第 #pp 页")) : saved;
    words.replace(QStringLiteral("#pp"), QString::number(page));
    words.replace(QStringLiteral("#pt"), QString::number(total));
    note.sWords = words;
}

// ---------------------------------------------------------------- printing

void CThirdView::OnPrepareDC(CVkGridDC& dc, CPrintInfo& info)
{
    // The base does the paging unless a print has odd or even pages chosen.
    if (!dc.printing || m_nOddEven == 0) {
        CSecondView::OnPrepareDC(dc, info);
        return;
    }
    if (!info.m_bContinuePrinting)
        return;
    // high is never below low, which std::clamp requires.
    const int low = info.GetMinPage(), high = std::max(info.GetMinPage(), info.GetMaxPage());
    const int to = std::clamp(info.GetToPage(), low, high);
    const int from = std::clamp(info.GetFromPage(), low, high);
    const int dir = to < from ? -1 : 1;
    // end is exclusive and lies one page beyond the range in the direction of printing.
    const int end = to == 65535 ? to : to + dir;
    const bool odd = from % 2 == 1;
    // Starts at from if its parity fits, otherwise one page further on. The job's page counter
    // then moves by one while the page moves by two: for 1 to 5, odd gives 1, 3, 5 and stops at 7;
    // even gives 2, 4 and stops at 6. For 5 down to 1 the counter falls, and odd gives 5, 3, 1.
    const int first = odd == (m_nOddEven == 1) ? from : from + dir;
    const int page = first + 2 * (info.m_nCurPage - from);
    if ((dir > 0 && page >= end) || (dir < 0 && page <= end)) {
        info.m_bContinuePrinting = false;
        return;
    }
    // Pages count from 1 and rows from 0: page 3 with 20 rows a page starts at row 40.
    dc.firstRow = GetRowsPerPage(true) * (page - 1);
}

// ---------------------------------------------------------------- commands, menu and keys

bool CThirdView::OnCmdMsg(int id, CCmdUI* ui)
{
    switch (id) {
    case ID_GRID_PRINT_ODD:
    case ID_GRID_PRINT_EVEN: {
        const int mode = id == ID_GRID_PRINT_ODD ? 1 : 2;
        // With ui set the call only asks for the entry's state and must not switch the mode.
        if (ui) {
            ui->Enable(true);
            ui->SetCheck(m_nOddEven == mode);
            return true;
        }
        // Choosing the active mode again turns it off; choosing the other replaces it, so odd and
        // even are never both on.
        m_nOddEven = m_nOddEven == mode ? 0 : mode;
        return true;
    }
    case ID_GRID_PRINT:
        if (ui)
            return CSecondView::OnCmdMsg(id, ui);
        // The base's result is dropped: a print command counts as handled, and the window is
        // repainted once the call returns.
        CSecondView::OnCmdMsg(id, ui);
        viewport()->repaint();
        return true;
    default:
        return CSecondView::OnCmdMsg(id, ui);
    }
}

// Brings enabled states and check marks up to date just before the menu is shown. Ids without a
// case, such as select all and find, depend on IsContextCommandEnabled alone.
QMenu* CThirdView::PrepareContextMenu()
{
    QMenu* menu = GetContextMenu();
    if (!menu)
        return nullptr;
    const bool sameArea = m_strAnchorArea == m_strArea;
    const bool text = m_strArea == kText;
    // Something is selected when anchor and current position differ in row, column or caret within
    // one area.
    const bool copy = (m_nAnchorRow != m_nRow || m_nAnchorColumn != m_nColumn || m_nAnchorCaret != m_nCaret) && sameArea;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const int id = action->data().toInt();
        bool rule = true;
        switch (id) {
        case ID_GRID_DELETE: rule = m_bEditable && sameArea && CanDeleteSelection(); break;
        case ID_GRID_PASTE_TO_CELLS: rule = m_bEditable && CanPasteOneValue() && sameArea; break;
        case ID_GRID_PASTE_TO_COLUMN: rule = m_bEditable && text && GetTextRowCount() > 1; break;
        case ID_GRID_INSERT_ROW_AT:
        case ID_GRID_INSERT_ROW_AFTER:
        case ID_GRID_REPLACE: rule = m_bEditable && text; break;
        case ID_GRID_COPY: rule = copy; break;
        case ID_GRID_CUT: rule = m_bEditable && copy; break;
        case ID_GRID_PASTE: rule = m_bEditable && CanPasteText(); break;
        case ID_GRID_FIND_NEXT: rule = !m_strFind.isEmpty(); break;
        // Sets the mark from m_nOddEven, overriding the toggle Qt makes on a click. setChecked
        // does not emit triggered, so no command runs.
        case ID_GRID_PRINT_ODD: action->setChecked(m_nOddEven == 1); break;
        case ID_GRID_PRINT_EVEN: action->setChecked(m_nOddEven == 2); break;
        default: break;
        }
        action->setEnabled(rule && IsContextCommandEnabled(id));
    }
    return menu;
}

void CThirdView::contextMenuEvent(QContextMenuEvent* event)
{
    if (QMenu* menu = PrepareContextMenu())
        menu->exec(event->globalPos());
    // Accepted even without a menu, so the event does not travel on to the parent widget.
    event->accept();
}

// True means the key is used up. In a view that is not editable every key, copy and find included,
// goes to the base class, as do combinations not listed here, such as Ctrl+Shift.
bool CThirdView::HandleEditKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!m_bEditable)
        return false;
    const Qt::KeyboardModifiers mods = ExactModifiers(modifiers);
    int id = 0;
    if (mods == Qt::NoModifier) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return OnEnterKey() != 0;
        if (key == Qt::Key_Delete)
            id = ID_GRID_DELETE;
        else if (key == Qt::Key_F3)
            id = ID_GRID_FIND_NEXT;
    } else if (mods == Qt::ShiftModifier) {
        if (key == Qt::Key_Insert)
            id = ID_GRID_PASTE;
        else if (key == Qt::Key_Delete)
            id = ID_GRID_CUT;
    } else if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_C:
        case Qt::Key_Insert: id = ID_GRID_COPY; break;
        case Qt::Key_A: id = ID_GRID_SELECT_ALL; break;
        case Qt::Key_F: id = ID_GRID_FIND; break;
        case Qt::Key_H: id = ID_GRID_REPLACE; break;
        case Qt::Key_V: id = ID_GRID_PASTE; break;
        case Qt::Key_X: id = ID_GRID_CUT; break;
        case Qt::Key_Y: id = ID_GRID_REDO; break;
        case Qt::Key_Z: id = ID_GRID_UNDO; break;
        default: break;
        }
    }
    if (!id)
        return false;
    // Stored unmasked and before the command runs, so code reading m_modifiers during it sees this
    // key's state.
    m_modifiers = modifiers;
    if (id == ID_GRID_FIND_NEXT) {
        // With no search text yet F3 does nothing, but is still used up.
        if (!m_strFind.isEmpty())
            OnFindNext();
        return true;
    }
    OnCmdMsg(id, nullptr);
    return true;
}

void CThirdView::keyPressEvent(QKeyEvent* event)
{
    if (HandleEditKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    CSecondView::keyPressEvent(event);
}

void CThirdView::resizeEvent(QResizeEvent* event)
{
    // The base handles the new size first; the scroll sizes are computed afterwards.
    CSecondView::resizeEvent(event);
    if (m_bInitialised)
        UpdateScrollSizes(true);
}
