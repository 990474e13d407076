// Typing into the current cell (keys and input methods), deletion, undo and redo, the
// calculator and the clipboard of the grid view.
#include "docview/VkFormView.h"

#include "docview/FormChildFrm.h"

#include "data/NumberText.h"
#include "data/TextUtil.h"
#include "data/VkFontHelper.h"
#include "data/TypedText.h"
#include "platform/Clipboard.h"
#include "platform/Prompt.h"
#include "platform/TextCodec.h"
#include "ui/CaculateDlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QToolTip>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>

// ---------------------------------------------------------------- what a row keeps beside its cells

bool CVkFormView::RowHiddenText(int, QString&) { return false; }
// Counterpart of RowHiddenText: the string that one yields is the string this one takes back. As
// RowHiddenText answers false here, m_bHidden stays false and PutRowHidden returns before it gets
// this far, so the two must be given real bodies together.
void CVkFormView::RestoreRowHidden(int, const QString&) {}

// Reads the row as it stands at the moment of the call, so it has to run before anything that may
// change the hidden part, such as the edit rules. Records of inserted or removed rows, of head and
// foot cells and of state values come out with m_bHidden false.
void CVkFormView::KeepRowHidden(CVkUndoRecord& record)
{
    record.m_bHidden = record.m_strArea == kText && !record.m_nRows && record.m_nRow >= 0 &&
                       record.m_nRow < m_nTextRows && RowHiddenText(record.m_nRow, record.m_strHidden);
}

// Called after the cell's text is put back and OnCellRestored has run, so the kept hidden text has
// the last word. The row is checked again because the grid may have fewer rows than when the
// record was made.
void CVkFormView::PutRowHidden(const CVkUndoRecord& record)
{
    if (!record.m_bHidden || record.m_nRow < 0 || record.m_nRow >= m_nTextRows)
        return;
    RestoreRowHidden(record.m_nRow, record.m_strHidden);
    viewport()->update();
}

// ---------------------------------------------------------------- typing

void CVkFormView::CommitCellEdit()
{
    // The m_nLoaded and m_strLoaded fields name the cell whose typing is still open and the text
    // it held when it was loaded. The rules run once for the finished text, not for each key, and
    // do not run when the text is back to what it was.
    if (!m_bEditable || !IsCellArea(m_strLoadedArea))
        return;
    const QString present = CellText(m_nLoadedRow, m_nLoadedColumn, m_strLoadedArea);
    if (present == m_strLoadedText)
        return;
    const QString before = m_strLoadedText;
    // Brought up to date before the rules run: a commit of the same cell reached from inside them
    // then compares equal and returns instead of running them twice.
    m_strLoadedText = present;
    RunEditRules(before, present, m_nLoadedRow, m_nLoadedColumn, m_strLoadedArea);
    // What the rule wrote back is the cell's text from now on.
    m_strLoadedText = CellText(m_nLoadedRow, m_nLoadedColumn, m_strLoadedArea);
    // Undo records from this index on belong to the next edit; FirstTypingRecord does not walk
    // back past it.
    m_nLoadedUndoSize = m_undoList.size();
    viewport()->update();
}

// The commands listed here work on the cell while its typing is still open. Undo shows why: a
// commit first could let RunEditRules fold the typed keys into one step, and undo would then take
// back the whole entry instead of the last key.
bool CVkFormView::CommitsEditBefore(int id)
{
    switch (id) {
    case ID_GRID_COPY:
    case ID_GRID_CUT:
    case ID_GRID_PASTE:
    case ID_GRID_DELETE:
    case ID_GRID_UNDO:
    case ID_GRID_REDO:
    case ID_GRID_CALCULATOR: return false;
    default: return true;
    }
}

void CVkFormView::RunViewCommand(int id)
{
    // The commit stands outside the retried call, so a retry repeats the command alone and does
    // not commit a second time.
    if (CommitsEditBefore(id))
        CommitCellEdit();
    // A file another operator holds stops the command with the busy message; 重试 runs it again.
    RunRetryingBusyFile([&] { OnCmdMsg(id, nullptr); }, this);
}

// The shared last step of typing, deleting and pasting within one cell. The caller fills the
// record before this call, while the cell still holds its old text and caret. AddUndo has to come
// last, because it compares that record with the cell as it is after the write.
void CVkFormView::StoreCellEdit(const QString& text, int caret, const CVkUndoRecord& record)
{
    SetCellValue(m_nRow, m_nColumn, m_strArea, text);
    // The anchor goes with the caret, also while Shift is held for a typed capital.
    m_nAnchorCaret = caret;
    SetCurrentCell(m_nRow, m_nColumn, caret, m_strArea, 0, 0, true);
    m_nAnchorCaret = m_nCaret;
    EnsureCurrentCellVisible();
    m_bModified = 1;
    AddUndo(record);
}

// Selects the whole text of the current cell by putting caret and anchor at its two ends: for
// "12.50" the caret is 0 and the anchor 5. The next typed key then replaces the text, since
// InsertTypedText clears an in-cell selection first.
void CVkFormView::TakeCellWhole()
{
    if (!m_bEditable || !IsCellArea(m_strArea))
        return;
    const QString text = CellText(m_nRow, m_nColumn, m_strArea);
    m_nAnchorRow = m_nRow;
    m_nAnchorColumn = m_nColumn;
    m_strAnchorArea = m_strArea;
    // The caret at the start keeps the arrows as they were: Left leaves the cell, Right walks in.
    m_nCaret = 0;
    m_nAnchorCaret = int(text.size());
    InvalidateLogical(CellBox(m_nRow, m_nColumn, m_strArea));
    if (m_bFocus)
        ShowCaretIfVisible(true);
}

// Puts back the text the cell held when it was loaded and selects it. False means there was
// nothing to take back: the current cell is not the loaded one, or its text has not changed. The
// write goes through StoreCellEdit, so undo can bring the abandoned typing back.
bool CVkFormView::RestoreEnteredText()
{
    if (!m_bEditable || !IsCellArea(m_strArea) || m_nRow != m_nLoadedRow || m_nColumn != m_nLoadedColumn
        || m_strArea != m_strLoadedArea)
        return false;
    QString text;
    GetCellValue(m_nRow, m_nColumn, m_strArea, text, m_strType, m_nEditWidth, m_nDecimals);
    if (text == m_strLoadedText)
        return false;
    CVkUndoRecord record;
    record.Set(m_nCaret, m_nRow, m_nColumn, m_strArea, text);
    StoreCellEdit(m_strLoadedText, 0, record);
    TakeCellWhole();
    return true;
}

// Replays text at the end of a body cell one character at a time, under the same checks as typing.
// True says that the replay took place, not that each character was accepted.
bool CVkFormView::PutTypedBack(int row, int column, const QString& typed)
{
    if (typed.isEmpty())
        return false;
    SetCurrentCell(row, column, int(CellText(row, column, kText).size()), kText, 0, 0, true);
    OnTypedText(typed);
    return true;
}

void CVkFormView::OnTypedText(const QString& text)
{
    for (int i = 0; i < text.size();) {
        // A character outside the basic plane takes two QChars and must reach OnChar as one piece.
        // The lower bound of 1 keeps the loop moving should the length come back as 0.
        const int length = std::max(1, CharLengthAt(text, i));
        OnChar(text.mid(i, length));
        i += length;
    }
}

void CVkFormView::OnChar(const QString& character)
{
    if (character.isEmpty())
        return;
    // Two units are read as a surrogate pair: D840 DC00 becomes U+20000, whose category is then
    // looked up as one character.
    const char32_t code = character.size() == 2 ? QChar::surrogateToUcs4(character[0], character[1])
                                                : char32_t(character[0].unicode());
    // Keys such as Enter (0x0D), Escape (0x1B) and Tab (0x09) also arrive as text; they are
    // dropped here so that no control character ends up in a cell.
    if (QChar::category(code) == QChar::Other_Control || (code < 128 && (code < 0x20 || code == 0x7F)))
        return;
    InsertTypedText(character);
}

// True means the caller may insert at m_nCaret. A selection within the cell is deleted first:
// "12345" with anchor 1 and caret 3 becomes "145" with the caret at 1. A selection over several
// cells is left alone and answered with false. The deletion makes its own undo record, apart from
// the one for the text that follows.
bool CVkFormView::ClearInCellSelection()
{
    if (m_strAnchorArea != m_strArea || m_nAnchorRow != m_nRow || m_nAnchorColumn != m_nColumn) {
        EnsureCurrentCellVisible();
        return false;
    }
    if (m_nAnchorCaret != m_nCaret)
        OnDelete();
    return true;
}

// Tries the text at the caret first, then, in a cell that is full, in place of what is there. The
// text goes in whole or not at all, also when an input method delivers a phrase of several
// characters.
void CVkFormView::InsertTypedText(const QString& typed)
{
    if (typed.isEmpty() || GetRowsPerPage(false) < 1 || !m_bEditable)
        return;
    if (!CanEditCell(m_nRow, m_nColumn, m_strArea)) {
        OnTypingRefused(m_nRow, m_nColumn, m_strArea);
        return;
    }
    if (!ClearInCellSelection()) {
        // Never a key dropped without a word.
        TellTypingRefused(kBlockSelectedNote);
        return;
    }
    QString text;
    // Read after the selection is cleared, so text and record show the cell without it. The call
    // also fills m_strType, m_nEditWidth and m_nDecimals, on which the checks below and
    // TypingRefusal depend.
    GetCellValue(m_nRow, m_nColumn, m_strArea, text, m_strType, m_nEditWidth, m_nDecimals);
    CVkUndoRecord record;
    record.Set(m_nCaret, m_nRow, m_nColumn, m_strArea, text);
    QString inserted = typed;
    // A Chinese input method gives the ideographic full stop for the period key; in a number
    // column it counts as the decimal point, so "3。5" is taken as "3.5".
    if (m_strType.contains(QLatin1String("NUMBER")))
        inserted.replace(QStringLiteral("。"), QStringLiteral("."));
    const int caret = std::clamp(m_nCaret, 0, int(text.size()));
    if (ValidateTypedText(inserted, text, caret, m_strType, m_nEditWidth, m_nDecimals)) {
        StoreCellEdit(text.left(caret) + inserted + text.mid(caret), caret + int(inserted.size()), record);
        return;
    }
    // A cell its text fills (a side code "0", a month "12") takes the key in place of what it
    // holds: the one character, else the character at the caret. A number refused for its
    // digits is full too; a text is when the key's bytes do not fit beside it.
    const bool number = m_strType.contains(QLatin1String("NUMBER"));
    // Width is counted in GB18030 bytes. A column of width 4 that holds "汉字" uses 2 + 2 bytes, so
    // one more letter makes 5 and the cell is full.
    const bool full = number || Gb18030Width(text) + Gb18030Width(inserted) > m_nEditWidth;
    // There was room and the text was still refused, so the character itself or its place is
    // wrong; overwriting something would not help.
    if (!full) {
        TellTypingRefused(TypingRefusal(inserted, text, caret));
        return;
    }
    // One character fills the cell: with "0" in a side code of width 1, typing "1" gives "1"
    // wherever the caret stands. Numbers are left out of this, so a number is overwritten at the
    // caret only.
    if (!number && CharLengthAt(text, 0) == text.size() && !text.isEmpty() &&
        ValidateTypedText(inserted, QString(), 0, m_strType, m_nEditWidth, m_nDecimals)) {
        StoreCellEdit(inserted, int(inserted.size()), record);
        return;
    }
    // Overwrites the one character at the caret. In a text column of width 2 holding "12", the
    // caret at 0 and a typed "3" leave rest as "2" and store "32" with the caret at 1, if the
    // column's type allows it. With the caret at the end there is nothing to replace, and the key
    // is refused.
    if (caret < text.size()) {
        QString rest = text;
        rest.remove(caret, std::max(1, CharLengthAt(text, caret)));
        if (ValidateTypedText(inserted, rest, caret, m_strType, m_nEditWidth, m_nDecimals)) {
            StoreCellEdit(rest.left(caret) + inserted + rest.mid(caret), caret + int(inserted.size()), record);
            return;
        }
    }
    // Never a key dropped without a word.
    TellTypingRefused(TypingRefusal(inserted, text, caret));
}

// Finds the reason by asking again what ValidateTypedText turned down, from the most specific
// cause to the most general. It reads the column's type, width and decimals from the members, so
// GetCellValue must have filled them for the current cell beforehand.
QString CVkFormView::TypingRefusal(const QString& typed, const QString& text, int caret)
{
    QString caption = CellCaption(m_nRow, m_nColumn, m_strArea);
    caption.remove(u' ').remove(QChar(0x3000));
    const QString column = caption.isEmpty() ? QStringLiteral("这一栏") : caption + u'栏';
    // Tested against an empty cell: if the text fails even there, its characters are at fault; if
    // it passes, the cause is the place or the length.
    const bool alone = ValidateTypedText(typed, QString(), 0, m_strType, m_nEditWidth, m_nDecimals) != 0;
    const QChar key = typed.isEmpty() ? QChar() : typed[0];
    if (m_strType.contains(QLatin1String("NUMBER"))) {
        // A phrase of two or more characters from an input method gets this answer as well, even
        // if it consists of digits.
        if (typed.size() != 1 || !(key.isDigit() || key == u'.' || key == u'-' || key == u'+' || key == u','))
            return column + QStringLiteral("只能输入数字");
        if (key == u'-' || key == u'+')
            return column + QStringLiteral("的正负号只能在数字最前面");
        const int point = int(text.indexOf(u'.'));
        if (key == u'.')
            return m_nDecimals <= 0 ? column + QStringLiteral("不能有小数")
                                    : column + QStringLiteral("只能有一个小数点");
        // The decimals are blamed only when the caret stands behind the point: with 2 decimals and
        // "12.34", point is 2 and a caret of 5 leads here. With the caret before the point the
        // digit count is named instead.
        if (point >= 0 && caret > point && m_nDecimals >= 0)
            return column + QStringLiteral("最多%1位小数").arg(m_nDecimals);
        return column + QStringLiteral("的数字已到最多位数");
    }
    if (!alone) {
        if (m_strType.contains(QLatin1String("CLASSNOSTRING")))
            return column + QStringLiteral("只能输入数字和“-”");
        if (m_strType.contains(QLatin1String("DIGIT")))
            return column + QStringLiteral("只能输入数字");
        return column + QStringLiteral("不能输入“%1”").arg(typed);
    }
    if (m_nEditWidth > 0 && Gb18030Width(text) + Gb18030Width(typed) > m_nEditWidth)
        return column + QStringLiteral("最多%1个字符（汉字算两个）").arg(m_nEditWidth);
    return column + QStringLiteral("这里不能输入“%1”").arg(typed);
}

// Reports a refusal by sound, through ShowPasteRefused and in a tip beside the caret, where the
// operator is looking. The typed text itself is not changed here.
void CVkFormView::TellTypingRefused(const QString& why)
{
    QApplication::beep();
    ShowPasteRefused(why);
    // CaretRect does not take scrolling into account, so both scroll offsets are subtracted before
    // the point is mapped from the viewport to the screen. The tip stands 4 pixels below the caret
    // so as not to cover the cell.
    const QRect caret = CaretRect().translated(-QPoint(horizontalScrollBar()->value(), GetFirstVisibleRow()));
    QToolTip::showText(viewport()->mapToGlobal(caret.bottomLeft() + QPoint(0, 4)), why, this);
}

void CVkFormView::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    // The composition is updated before the committed text is stored. On a commit the preedit
    // string normally becomes empty, so the repaint shows the text in the cell and no longer draws
    // it as a composition on top.
    if (m_strPreedit != event->preeditString()) {
        InvalidateLogical(CellBox(m_nRow, m_nColumn, m_strArea));
        m_strPreedit = event->preeditString();
        InvalidateLogical(CellBox(m_nRow, m_nColumn, m_strArea));
    }
    // The commit goes in as one piece, not character by character as in OnTypedText, so a phrase
    // that does not fit leaves no first half behind and makes a single undo record.
    if (!commit.isEmpty())
        InsertTypedText(commit);
    event->accept();
}

QVariant CVkFormView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    CVkFormView* self = const_cast<CVkFormView*>(this);
    switch (query) {
    case Qt::ImEnabled:
        return m_bEditable != 0;
    case Qt::ImCursorRectangle: {
        const QRect caret = self->CaretRect();
        // Qt expects this rectangle in the coordinates of the view, not of its viewport, hence the
        // viewport's position is added to the scroll correction. The input method places its
        // candidate window by it.
        return caret.translated(viewport()->pos() - QPoint(horizontalScrollBar()->value(), GetFirstVisibleRow()));
    }
    case Qt::ImFont:
        return self->FontFor(GetAreaLogFont(m_strArea, false), viewport()).font;
    case Qt::ImSurroundingText:
        return self->CellText(m_nRow, m_nColumn, m_strArea);
    case Qt::ImCursorPosition:
        return m_nCaret;
    case Qt::ImAnchorPosition:
        // The surrounding text covers the current cell alone. An anchor in another cell would be
        // an offset into a different string, so the caret is given instead, which reads as no
        // selection.
        return m_nAnchorRow == m_nRow && m_nAnchorColumn == m_nColumn && m_strAnchorArea == m_strArea
            ? m_nAnchorCaret
            : m_nCaret;
    case Qt::ImHints:
        return int(Qt::ImhNone);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void CVkFormView::PaintPreedit(CVkGridDC& dc, const QRect& caret)
{
    if (m_strPreedit.isEmpty() || caret.isEmpty())
        return;
    // Shown at the caret over the cell, underlined; it is not part of the cell's text yet.
    QPainter& p = *dc.painter;
    const QFont font = GetAreaFont(m_strArea, dc);
    const int width = QFontMetrics(font, viewport()).horizontalAdvance(m_strPreedit);
    // The white box covers the cell text to the right of the caret while the composition lasts;
    // that text is not moved aside. Two extra pixels keep the last character clear of what lies
    // beside it.
    const QRect box(caret.left(), caret.top(), width + 2, caret.height());
    p.fillRect(box, Qt::white);
    DrawTextAt(dc, caret.left(), caret.top(), m_strPreedit, m_strArea);
    p.fillRect(QRect(box.left(), box.bottom(), width, 1), ColorFromColorref(GetAreaColor(m_strArea)));
}

// ---------------------------------------------------------------- deletion

void CVkFormView::DeleteChar(int key)
{
    // Any key other than Backspace deletes forward. At the start of the text for Backspace, or at
    // its end for forward deletion, the method returns before anything is written or recorded.
    if (!m_bEditable || !CanEditCell(m_nRow, m_nColumn, m_strArea))
        return;
    QString text;
    GetCellValue(m_nRow, m_nColumn, m_strArea, text, m_strType, m_nEditWidth, m_nDecimals);
    CVkUndoRecord record;
    record.Set(m_nCaret, m_nRow, m_nColumn, m_strArea, text);
    int caret = std::clamp(m_nCaret, 0, int(text.size()));
    if (key == Qt::Key_Backspace) {
        if (caret == 0)
            return;
        // Takes a whole character, so a surrogate pair is not cut in two. Backspace in "123" with
        // the caret at 2 removes one unit at index 1 and leaves "13" with the caret at 1.
        const int length = std::max(1, CharLengthBefore(text, caret));
        text.remove(caret - length, length);
        caret -= length;
    } else {
        if (caret >= text.size())
            return;
        text.remove(caret, std::max(1, CharLengthAt(text, caret)));
    }
    StoreCellEdit(text, caret, record);
}

// Reached from OnDelete once anchor and caret are known to share row and column. The part between
// the two goes, whichever comes first, and the caret ends at its start.
void CVkFormView::DeleteInCell()
{
    if (!CanEditCell(m_nRow, m_nColumn, m_strArea))
        return;
    // Nothing is selected, so the command acts like the Delete key and takes the character after
    // the caret.
    if (m_nAnchorCaret == m_nCaret) {
        OnKeyDown(Qt::Key_Delete, Qt::NoModifier);
        return;
    }
    QString text = CellText(m_nAnchorRow, m_nAnchorColumn, m_strAnchorArea);
    CVkUndoRecord record;
    record.Set(m_nCaret, m_nRow, m_nColumn, m_strArea, text);
    // Both ends are held within the text, since caret and anchor are plain offsets and the text
    // may be shorter than they assume.
    const int from = std::clamp(std::min(m_nAnchorCaret, m_nCaret), 0, int(text.size()));
    const int to = std::clamp(std::max(m_nAnchorCaret, m_nCaret), 0, int(text.size()));
    text.remove(from, to - from);
    StoreCellEdit(text, from, record);
}

// A block of cells is offered for deletion without looking at its cells, because OnDelete passes
// over those that cannot be edited. For one cell the answer depends on its being editable and
// holding text. Whether both ends lie in the same area is checked by OnEditCommand.
bool CVkFormView::CanDeleteSelection()
{
    if (m_nAnchorRow != m_nRow || m_nAnchorColumn != m_nColumn)
        return true;
    return CanEditCell(m_nRow, m_nColumn, m_strArea) && !CellText(m_nRow, m_nColumn, m_strArea).isEmpty();
}

// Works in three ways: within one cell it deletes text, for a block narrower than the grid it
// empties the cells, and for a block over the full width it also takes out the rows. The last two
// run as one undo step, so one undo brings the block back.
void CVkFormView::OnDelete()
{
    if (m_nAnchorRow == m_nRow && m_nAnchorColumn == m_nColumn) {
        DeleteInCell();
        return;
    }
    const int r1 = std::min(m_nAnchorRow, m_nRow), r2 = std::max(m_nAnchorRow, m_nRow);
    const int c1 = std::min(m_nAnchorColumn, m_nColumn), c2 = std::max(m_nAnchorColumn, m_nColumn);
    const QString area = m_strArea;
    BeginUndoStep();
    // With 6 columns, a selection over columns 0 to 5 counts as whole rows; 1 to 5 or 0 to 4
    // leaves the rows standing and empties their cells.
    if (c1 > 0 || c2 < GetTextColumnCount() - 1) {
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c)
                if (CanEditCell(r, c, area)) {
                    // The record reads the cell itself, so it must come before the write. The rule
                    // call follows the write, still within the open step, and what it records
                    // joins the same undo.
                    RecordCellUndo(r, c, area);
                    SetCellValue(r, c, area, QString());
                    OnCellEdited(QString(), r, c, kText);
                }
        m_nRow = m_nAnchorRow = r1;
        m_nColumn = m_nAnchorColumn = c1;
        m_nCaret = m_nAnchorCaret = 0;
        // The cleared cells were reported already; the current one starts afresh.
        ReloadCurrentCell();
        viewport()->update();
        m_bModified = 1;
        EndUndoStep();
        return;
    }

    const int rows = m_nTextRows;
    // Closes the gap in one pass: i reads each row from r1 down, target is where the next kept row
    // goes. With 5 rows and rows 1 and 2 emptied, row 3 moves to 1 and row 4 to 2, so kept is 2.
    int target = r1, kept = 0;
    for (int i = r1; i < rows; ++i) {
        bool keep = i > r2;
        if (!keep) {
            for (int j = 0; j <= c2; ++j)
                if (CanEditCell(i, j, area)) {
                    RecordCellUndo(i, j, area);
                    SetCellValue(i, j, area, QString());
                    OnCellEdited(QString(), i, j, kText);
                }
            // A line goes once its cells are empty: a cell the operator cannot edit (a name
            // that follows the code) keeps it only while it still shows something, else a
            // blank line would stand where the saved voucher has none.
            for (int j = 0; j <= c2 && !keep; ++j)
                keep = !CellText(i, j, area).isEmpty();
        }
        // The first row below the block becomes the current one, at the place it moves to. If the
        // block reaches the last row this line is not met, and the clamp after the step settles
        // the row.
        if (i == r2 + 1)
            m_nRow = target;
        if (!keep)
            continue;
        if (target != i)
            for (int j = 0; j <= c2; ++j) {
                const QString text = CellText(i, j, area);
                // The target row still holds its earlier content here; recording it before the
                // write lets undo put back each overwritten cell.
                RecordCellUndo(target, j, area);
                SetCellValue(target, j, area, text);
                OnCellEdited(text, target, j, kText);
            }
        ++kept;
        ++target;
    }
    // The cap of rows - 1 leaves the grid with one row. For 5 rows with r1 = 1 and kept = 2 this
    // gives min(2, 4) = 2; for 3 rows all emptied it gives min(3, 2) = 2.
    const int removed = std::min(rows - kept - r1, rows - 1);
    if (removed > 0) {
        // What the cut rows still hold comes back with them.
        for (int i = rows - removed; i < rows; ++i)
            for (int j = 0; j < GetTextColumnCount(); ++j)
                RecordCellUndo(i, j, area);
        ResizeRows(-removed);
        m_nTextRows -= removed;
        // Recorded last so that undo meets it first: the rows have to exist again before the cell
        // records can write into them. After the subtraction m_nTextRows is the index of the first
        // cut row, for 5 rows less 2 it is 3.
        RecordRowsUndo(m_nTextRows, -removed);
    }
    EndUndoStep();
    m_nRow = std::clamp(m_nRow, 0, m_nTextRows - 1);
    m_nColumn = m_nCaret = m_nAnchorColumn = m_nAnchorCaret = 0;
    m_nAnchorRow = m_nRow;
    ReloadCurrentCell();
    UpdateScrollSizes(false);
    EnsureCurrentCellVisible();
    UpdateScrollSizes(true);
    m_bModified = 1;
}

// ---------------------------------------------------------------- undo

void CVkFormView::AddUndo(const CVkUndoRecord& record)
{
    // Runs after the write, so present is the new state. A record equal to it would undo nothing
    // and is dropped, as is a repeat of the last record; in both cases the redo list stays as it
    // was.
    QString text = CellText(m_nRow, m_nColumn, m_strArea);
    CVkUndoRecord present;
    present.Set(m_nCaret, m_nRow, m_nColumn, m_strArea, text);
    if (present == record)
        return;
    if (!m_undoList.isEmpty() && m_undoList.last() == record)
        return;
    m_undoList.append(record);
    KeepRowHidden(m_undoList.last());
    // A new edit starts from the present text, and the redo records were made for a different one.
    m_redoList.clear();
}

// Undo and redo are the same exchange with the lists swapped: the last record's text goes into the
// cell, and the text it replaces becomes a record in the other list. A record that carries a step
// number is handed on, together with the rest of its step.
void CVkFormView::UndoRedo(bool undo)
{
    QList<CVkUndoRecord>& from = undo ? m_undoList : m_redoList;
    QList<CVkUndoRecord>& to = undo ? m_redoList : m_undoList;
    if (from.isEmpty())
        return;
    if (from.last().m_nStep != 0) {
        UndoRedoStep(from, to);
        return;
    }
    const CVkUndoRecord record = from.takeLast();
    // The mark must not stay beyond the end of the shortened list, or keys typed next in this cell
    // would land below it and FirstTypingRecord would miss them.
    m_nLoadedUndoSize = std::min(m_nLoadedUndoSize, m_undoList.size());
    const QString& area = record.m_strArea;
    // The record has already left its list: if its cell is gone it is dropped, and the next call
    // goes on with the one before it.
    if (!CellExists(record.m_nRow, record.m_nColumn, area))
        return;
    QString text = CellText(record.m_nRow, record.m_nColumn, area);
    // The caret's offset belongs to another cell and says nothing about this one, so the reverse
    // record gets 0.
    if (record.m_nRow != m_nRow || record.m_nColumn != m_nColumn || area != m_strArea)
        m_nCaret = 0;
    CVkUndoRecord reverse;
    reverse.Set(m_nCaret, record.m_nRow, record.m_nColumn, area, text);
    if (reverse == record)
        return;
    KeepRowHidden(reverse);
    to.append(reverse);
    SetCellValue(record.m_nRow, record.m_nColumn, area, record.m_strText);
    OnCellRestored(record.m_nRow, record.m_nColumn, area);
    PutRowHidden(record);
    m_nAnchorCaret = record.m_nCaret;
    // SetCurrentCell may commit the cell being left. With the flag set, RunEditRules does not
    // refuse the text and AppendStepRecord takes no records, so going through the history does not
    // write new history.
    m_bReplaying = true;
    SetCurrentCell(record.m_nRow, record.m_nColumn, record.m_nCaret, area, 0, 0, true);
    m_bReplaying = false;
    m_nAnchorCaret = m_nCaret;
    EnsureCurrentCellVisible();
    m_bModified = 1;
}

// Undo records address cells by position and can outlive them, so this is asked before a record is
// replayed. In head and foot the number of columns differs from line to line; an area name that is
// none of the three gives false.
bool CVkFormView::CellExists(int row, int column, const QString& area)
{
    if (row < 0 || column < 0)
        return false;
    if (area == kHead || area == kFoot)
        return row < (area == kHead ? m_nHeadLines : m_nFootLines) && column < GetItemCount(row, area);
    return area == kText && row < m_nTextRows && column < GetTextColumnCount();
}

void CVkFormView::UndoRedoStep(QList<CVkUndoRecord>& from, QList<CVkUndoRecord>& to)
{
    // The step's records go back last first, so that each finds the rows and the text it
    // left; their reverses, in that order, make the step that brings the command back.
    const int step = from.last().m_nStep;
    int row = -1, column = 0;
    QString area = kText;
    while (!from.isEmpty() && from.last().m_nStep == step) {
        const CVkUndoRecord record = from.takeLast();
        CVkUndoRecord reverse = record;
        // The sign tells what the command did: positive rows were inserted, negative ones removed,
        // and the replay does the opposite. A paste of 3 lines at row 2 is recorded as +3; undo
        // removes rows 2 to 4 and files -3, from which redo inserts them again.
        if (record.m_nRows > 0) {
            RemoveTextRows(record.m_nRow, record.m_nRows);
            reverse.m_nRows = -record.m_nRows;
        } else if (record.m_nRows < 0) {
            InsertTextRows(record.m_nRow, -record.m_nRows);
            reverse.m_nRows = -record.m_nRows;
        } else if (record.m_strArea == kUndoState) {
            // A state record keeps its key in m_nColumn and has no cell, so it skips the lines
            // that choose the new current cell.
            reverse.m_strText = UndoStateText(record.m_nColumn);
            RestoreUndoState(record.m_nColumn, record.m_strText);
            to.append(reverse);
            continue;
        } else {
            if (!CellExists(record.m_nRow, record.m_nColumn, record.m_strArea))
                continue;
            reverse.m_strText = CellText(record.m_nRow, record.m_nColumn, record.m_strArea);
            // The reverse started as a copy of the record, hidden text included; this replaces it
            // with what the row keeps now, and therefore has to come before the writes.
            KeepRowHidden(reverse);
            SetCellValue(record.m_nRow, record.m_nColumn, record.m_strArea, record.m_strText);
            OnCellRestored(record.m_nRow, record.m_nColumn, record.m_strArea);
            PutRowHidden(record);
        }
        to.append(reverse);
        // Overwritten on each turn, so the cell that ends up current is that of the record handled
        // last, the first one the command made.
        row = record.m_nRow;
        column = record.m_nRows ? 0 : record.m_nColumn;
        area = record.m_nRows ? kText : record.m_strArea;
    }
    // Nothing but state values or vanished cells was met; the current cell stays where it is.
    if (row < 0)
        return;
    m_strArea = m_strAnchorArea = area;
    // Taking back inserted rows can leave the recorded row past the end, so a body row is held
    // within the grid.
    m_nRow = m_nAnchorRow = std::clamp(row, 0, area == kText ? m_nTextRows - 1 : row);
    m_nColumn = m_nAnchorColumn = column;
    m_nCaret = m_nAnchorCaret = 0;
    ReloadCurrentCell();
    UpdateScrollSizes(false);
    EnsureCurrentCellVisible();
    UpdateScrollSizes(true);
    viewport()->update();
    m_bModified = 1;
}

void CVkFormView::BeginUndoStep()
{
    // A number taken from a rising counter keeps two neighbouring steps apart in the list, and 0
    // stands for no open step. Steps do not nest: a second begin would replace the number, and the
    // first end closes both.
    m_nUndoStep = ++m_nLastUndoStep;
}

// Takes the record by value in order to stamp it with the step number. Outside a step, or during a
// replay, the record is dropped without notice, so callers must open a step first if they want it
// kept.
void CVkFormView::AppendStepRecord(CVkUndoRecord record)
{
    if (!m_nUndoStep || m_bReplaying)
        return;
    // A command that changed nothing leaves the redo list as it was.
    if (m_undoList.isEmpty() || m_undoList.last().m_nStep != m_nUndoStep)
        m_redoList.clear();
    record.m_nStep = m_nUndoStep;
    m_undoList.append(record);
}

// Must be called before the cell is written, since it reads the old text from the cell itself.
void CVkFormView::RecordCellUndo(int row, int column, const QString& area)
{
    CVkUndoRecord record;
    record.Set(0, row, column, area, CellText(row, column, area));
    KeepRowHidden(record);
    AppendStepRecord(record);
}

// A positive count means rows inserted at that index, a negative one rows removed there. Its place
// among the cell records matters: after an insertion it goes before them, after a removal behind
// them, because they are replayed last first.
void CVkFormView::RecordRowsUndo(int at, int count)
{
    if (count == 0)
        return;
    CVkUndoRecord record;
    record.Set(0, at, 0, kText, QString());
    record.m_nRows = count;
    AppendStepRecord(record);
}

void CVkFormView::EndUndoStep()
{
    // Needed on each way out of a command that began a step. While the number stays set, later
    // records join that step and RunEditRules takes its short path.
    m_nUndoStep = 0;
}

// Walks back from end over the single-key records of one cell and returns the index of the
// earliest in the unbroken run. With 10 records, a mark of 7 and the last three typed here, the
// result is 7; if record 8 belongs to another cell, it is 9. Without a match it returns end, and
// the callers then remove nothing.
qsizetype CVkFormView::FirstTypingRecord(int row, int column, const QString& area, qsizetype end) const
{
    qsizetype first = end;
    const qsizetype bound = std::min(m_nLoadedUndoSize, end);
    while (first > bound) {
        const CVkUndoRecord& typed = m_undoList[first - 1];
        if (typed.m_nStep || typed.m_nRows || typed.m_nRow != row || typed.m_nColumn != column || typed.m_strArea != area)
            break;
        --first;
    }
    return first;
}

void CVkFormView::RunEditRules(const QString& before, const QString& text, int row, int column,
                               const QString& area)
{
    // A replay puts back text the cell held before, so it is not put to the refusal check again.
    if (!m_bReplaying) {
        if (const QString why = CellEditRefusal(before, text, row, column, area); !why.isEmpty()) {
            // The cell takes back what it held, and its keys leave the history with the text
            // they made: an undo never brings the refused figure back.
            if (!m_nUndoStep) {
                const qsizetype end = m_undoList.size();
                const qsizetype first = FirstTypingRecord(row, column, area, end);
                m_undoList.remove(first, end - first);
            }
            SetCellValue(row, column, area, before);
            InvalidateLogical(CellBox(row, column, area));
            TellTypingRefused(why);
            return;
        }
    }
    // Within an open step the rule's records join the command that called it, and a replay records
    // nothing; neither needs a step of its own.
    if (m_nUndoStep || m_bReplaying) {
        OnCellEdited(text, row, column, area);
        return;
    }
    // The row as it was drawn before the rules ran: a rule that only changes what the row
    // keeps beside its cells (an account's hidden name) is undone with the typing too.
    CVkUndoRecord edit;
    edit.Set(0, row, column, area, before);
    KeepRowHidden(edit);
    BeginUndoStep();
    const int step = m_nUndoStep;
    // Taken before the rules run: the typing lies below this index, and whatever the rules record
    // is appended from it on.
    const qsizetype end = m_undoList.size();
    OnCellEdited(text, row, column, area);
    EndUndoStep();
    QString hiddenAfter;
    const bool hiddenChanged = edit.m_bHidden && RowHiddenText(row, hiddenAfter) && hiddenAfter != edit.m_strHidden;
    // The rules changed nothing besides the cell, so the records of the single keys stay and undo
    // goes back key by key.
    if (m_undoList.size() == end && !hiddenChanged)
        return;
    // A debit that clears the credit of its line: were the typing and the rule's writes apart,
    // one undo would leave the line with both amounts. The typing records of the cell give
    // way to one record of the cell as it was, first in the step, so it is restored last.
    const qsizetype first = FirstTypingRecord(row, column, area, end);
    // With keys at 4, 5 and 6 and one rule write at 7, end is 7 and first is 4. The three keys go,
    // the rule's record slides down to 4, and the insertion puts the cell's record in front of it
    // with the same step number.
    m_undoList.remove(first, end - first);
    edit.m_nStep = step;
    m_undoList.insert(first, edit);
}

// Reads the state itself, so it has to be called before the state changes. The other form takes a
// value the caller read earlier.
void CVkFormView::RecordStateUndo(int key)
{
    RecordStateUndo(key, UndoStateText(key));
}

void CVkFormView::RecordStateUndo(int key, const QString& before)
{
    CVkUndoRecord record;
    // The key travels in the column field and the area kUndoState marks the record as no cell;
    // UndoRedoStep picks both out again.
    record.Set(0, 0, key, kUndoState, before);
    AppendStepRecord(record);
}

// Drops both lists at once. The reason is shown only if there was history to lose, so the operator
// is not told about a loss that did not happen.
void CVkFormView::ClearUndoHistory(const QString& reason)
{
    if (m_undoList.isEmpty() && m_redoList.isEmpty())
        return;
    m_undoList.clear();
    m_redoList.clear();
    if (reason.isEmpty())
        return;
    // Climbs from the view to the nearest form frame and stops there, whether or not it has a
    // status bar. The message stays for 10 seconds.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<CFormChildFrm*>(w)) {
            if (QStatusBar* bar = frame->GetFrameStatusBar())
                bar->showMessage(reason, 10000);
            return;
        }
}

// Rows are added at the end first, so that the ones below the insertion point have somewhere to
// move. With 5 rows, at = 2 and count = 2, the grid grows to 7 and rows 2 to 4 move to 4 to 6.
// Undo is not recorded here; OnEditPaste does that itself.
void CVkFormView::InsertTextRows(int at, int count)
{
    if (count <= 0)
        return;
    const int old = m_nTextRows;
    at = std::clamp(at, 0, old);
    ResizeRows(count);
    m_nTextRows += count;
    if (at < old)
        MoveRows(at, old - 1, count);
}

// Works in the opposite order to InsertTextRows: the rows below move up before the grid shrinks,
// otherwise the shrinking would cut them off. With 5 rows, at = 1 and count = 2, rows 3 and 4 move
// to 1 and 2 and three rows remain.
void CVkFormView::RemoveTextRows(int at, int count)
{
    const int old = m_nTextRows;
    // One row always remains.
    count = std::min({count, old - at, old - 1});
    if (at < 0 || count <= 0)
        return;
    if (at + count < old)
        MoveRows(at + count, old - 1, -count);
    ResizeRows(-count);
    m_nTextRows -= count;
}

// ---------------------------------------------------------------- calculator

void CVkFormView::OnCalculator()
{
    QString text;
    GetCellValue(m_nRow, m_nColumn, m_strArea, text, m_strType, m_nEditWidth, m_nDecimals);
    const bool number = m_strType.contains(QLatin1String("NUMBER"));
    // The calculator opens in any cell, but its result is taken over only into a number cell that
    // can be edited now.
    const bool sendBack =
        m_bEditable && CanEditCell(m_nRow, m_nColumn, m_strArea) && GetRowsPerPage(false) >= 1 && number;
    CVkUndoRecord record;
    record.Set(m_nCaret, m_nRow, m_nColumn, m_strArea, text);

    QString expression;
    if (!IsSelectionEmpty()) {
        if (m_nAnchorRow == m_nRow && m_nAnchorColumn == m_nColumn) {
            // A selection inside one number cell passes on the whole number, even if just some of
            // its digits are selected.
            if (number)
                expression = text;
        } else {
            const int r1 = std::min(m_nAnchorRow, m_nRow), r2 = std::max(m_nAnchorRow, m_nRow);
            const int c1 = std::min(m_nAnchorColumn, m_nColumn), c2 = std::max(m_nAnchorColumn, m_nColumn);
            for (int r = r1; r <= r2; ++r)
                for (int c = c1; c <= c2; ++c) {
                    QString cell = CellText(r, c, m_strArea);
                    cell = ReplaceAll(cell, QStringLiteral(","), QString());
                    // Numbers of a block are joined into a sum without their thousands commas:
                    // "1,200" and "300" give "1200+300", and the plus sign after the last one is
                    // cut off below. Cells that fail the test are passed over.
                    if (!TrimText(cell, 3) && IsValidNumber(cell, 0, 0))
                        expression += cell + QLatin1Char('+');
                }
            if (expression.endsWith(QLatin1Char('+')))
                expression.chop(1);
        }
    }
    CCaculateDlg dialog(sendBack ? 1 : 0, expression, this);
    if (dialog.DoModal() != IDOK || !sendBack)
        return;
    m_nAnchorCaret = 0;
    // The result replaces the whole text of the cell. The record was filled before the dialog
    // opened, so it holds the earlier text, and AddUndo follows the write because it compares the
    // two.
    SetCellValue(m_nRow, m_nColumn, m_strArea, dialog.m_strResult);
    SetCurrentCell(m_nRow, m_nColumn, 0, m_strArea, 0, 0, true);
    EnsureCurrentCellVisible();
    m_bModified = 1;
    AddUndo(record);
}

// ---------------------------------------------------------------- clipboard

void CVkFormView::MeasureClipboardText(const QString& text, int& rows, int& columns)
{
    // Counts line feeds for the rows and the largest number of tabs in a line for the columns:
    // "a\tb\nc\n" gives 2 rows and 2 columns. Empty text counts as one cell.
    rows = 0;
    int most = 0, tabs = 0;
    for (int i = 0; i < text.size(); ++i) {
        most = std::max(most, tabs);
        if (text[i] == QLatin1Char('\n')) {
            ++rows;
            tabs = 0;
        } else if (text[i] == QLatin1Char('\t')) {
            ++tabs;
        }
    }
    // A last line without a line feed is a row too.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        ++rows;
    rows = std::max(rows, 1);
    columns = 1 + most;
}

QString CVkFormView::GetClipboardCell(const QString& text, int row, int column)
{
    // A carriage return before a line feed belongs to the line end.
    QString lines = text;
    // Done on a copy, as the caller's text is constant. Otherwise the last cell of each line from
    // a Windows program would end in a carriage return. Row and column count from 0.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return CVkFontHelper::GetTextCell(lines, row, column);
}

// False when nothing is selected, when the selection runs from one area into another, or when the
// clipboard does not take the text; OnEditCut depends on this answer before it deletes.
bool CVkFormView::OnEditCopy()
{
    if (IsSelectionEmpty() || m_strAnchorArea != m_strArea)
        return false;
    QString copied;
    if (m_nAnchorRow == m_nRow && m_nAnchorColumn == m_nColumn) {
        QString text = CellText(m_nRow, m_nColumn, m_strArea);
        const int from = std::min(m_nAnchorCaret, m_nCaret);
        copied = text.mid(from, std::abs(m_nAnchorCaret - m_nCaret));
    } else {
        const int r1 = std::min(m_nAnchorRow, m_nRow), r2 = std::max(m_nAnchorRow, m_nRow);
        const int c1 = std::min(m_nAnchorColumn, m_nColumn), c2 = std::max(m_nAnchorColumn, m_nColumn);
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c) {
                QString text = CellText(r, c, m_strArea);
                // A tab separates cells and a line feed closes each row, the last one too. A block
                // of 2 by 2 becomes "a\tb\nc\td\n", which MeasureClipboardText reads back as 2
                // rows and 2 columns.
                copied += text + (c == c2 ? QLatin1Char('\n') : QLatin1Char('\t'));
            }
    }
    return PutClipboardText(copied, ClipboardFormatText);
}

void CVkFormView::OnEditCut()
{
    // Deletes only after the copy has succeeded, so a clipboard failure does not lose the text.
    // The deletion goes by way of the command, as if chosen from the menu.
    if (m_bEditable && OnEditCopy())
        OnCmdMsg(ID_GRID_DELETE, nullptr);
}

// A single value goes into the current cell at the caret. Several cells either overwrite body
// cells from the current one on or, when they span the full width, come in as new rows, and this
// is undone in one step.
void CVkFormView::OnEditPaste()
{
    if (!m_bEditable)
        return;
    QString text;
    if (!GetClipboardText(text, ClipboardFormatText))
        return;
    if (!ClearInCellSelection())
        return;
    int R = 0, C = 0;
    MeasureClipboardText(text, R, C);
    if (R == 1 && C == 1) {
        if (!CanEditCell(m_nRow, m_nColumn, m_strArea)) {
            OnTypingRefused(m_nRow, m_nColumn, m_strArea);
            return;
        }
        const QString value = GetClipboardCell(text, 0, 0);
        QString cell;
        GetCellValue(m_nRow, m_nColumn, m_strArea, cell, m_strType, m_nEditWidth, m_nDecimals);
        CVkUndoRecord record;
        record.Set(m_nCaret, m_nRow, m_nColumn, m_strArea, cell);
        // A copied empty cell (a line end alone) empties the cell: inserted, it would change
        // nothing and say nothing.
        if (value.isEmpty() && text.contains(QLatin1Char('\n'))) {
            StoreCellEdit(QString(), 0, record);
            return;
        }
        const int caret = std::clamp(m_nCaret, 0, int(cell.size()));
        // Unlike a typed key, a pasted value does not overwrite what is there: it fits at the
        // caret as a whole or is refused.
        if (!ValidateTypedText(value, cell, caret, m_strType, m_nEditWidth, m_nDecimals)) {
            ShowPasteRefused(QStringLiteral("剪贴板上的内容不合本栏的类型或长度，未粘贴。"));
            return;
        }
        StoreCellEdit(cell.left(caret) + value + cell.mid(caret), caret + int(value.size()), record);
        return;
    }
    if (m_strArea != kText) {
        ShowPasteRefused(QStringLiteral("剪贴板上有多个单元格，只能粘贴在表格的行中。"));
        return;
    }
    const int r0 = m_nRow, c0 = m_nColumn, columns = GetTextColumnCount();
    // Writes one cell of a block. The value is judged against an empty text because it replaces
    // the content instead of joining it. A cell that refuses its value keeps what it had, and the
    // paste goes on with the next.
    const auto write = [&](int row, int column, const QString& value) {
        QString present, type;
        // Locals take the type, width and decimals, so that the members, which describe the
        // current cell, are not overwritten by those of other cells.
        int width = 0, decimals = 0;
        GetCellValue(row, column, kText, present, type, width, decimals);
        if (!ValidateTypedText(value, QString(), 0, type, width, decimals) || !AcceptsCellValue(value, row, column, kText))
            return;
        RecordCellUndo(row, column, kText);
        SetCellValue(row, column, kText, value);
        OnCellEdited(value, row, column, kText);
    };
    BeginUndoStep();
    // While this is set, reasons given to NotePasteChange are collected, not shown one by one for
    // each cell.
    m_bPasting = true;
    m_pasteNotes.clear();
    // In a grid of 6 columns, 6 pasted columns at column 0 become new rows; 5 columns, or a start
    // at column 1, overwrite cells in place. There, what would reach past the last row or column
    // is left out.
    if (c0 > 0 || C < columns) {
        for (int i = r0; i < r0 + R && i < m_nTextRows; ++i)
            for (int j = c0; j < c0 + C && j < columns; ++j)
                if (CanEditCell(i, j, kText))
                    write(i, j, GetClipboardCell(text, i - r0, j - c0));
        m_nCaret = m_nAnchorCaret = 0;
        ReloadCurrentCell();
        InvalidateTextRows();
    } else {
        if (!CanAppendRows()) {
            // This early way out must close the step and clear the paste flag too, or later edits
            // would join the step.
            EndUndoStep();
            m_bPasting = false;
            return;
        }
        InsertTextRows(r0, R);
        // Recorded before the cells, so undo first restores the cells and then removes the rows
        // that hold them.
        RecordRowsUndo(r0, R);
        for (int i = r0; i < r0 + R; ++i)
            for (int j = 0; j < columns; ++j)
                if (CanEditCell(i, j, kText))
                    write(i, j, GetClipboardCell(text, i - r0, j));
        // Moves to the row after the pasted ones: 3 lines pasted at row 2 lead to row 5, or to the
        // last row if there is none below.
        m_nRow = std::max(0, std::min(r0 + R, m_nTextRows - 1));
        m_nColumn = m_nAnchorColumn = m_nCaret = 0;
        ReloadCurrentCell();
        UpdateScrollSizes(false);
        EnsureCurrentCellVisible();
        UpdateScrollSizes(true);
    }
    EndUndoStep();
    m_bPasting = false;
    m_bModified = 1;
    // What the rules changed in the pasted lines is said once, for all of them.
    if (!m_pasteNotes.isEmpty())
        ShowPasteRefused(m_pasteNotes.join(QStringLiteral("；")));
    m_pasteNotes.clear();
}

QString BothSidesPastedNote(int row, bool keptCredit)
{
    return QStringLiteral("第%1行借贷方同时有金额，只保留了%2")
        .arg(row + 1)
        .arg(keptCredit ? QStringLiteral("贷方") : QStringLiteral("借方"));
}

// Outside a paste the note is dropped. Equal texts are kept once, so one reason that turns down
// many cells appears a single time.
void CVkFormView::NotePasteChange(const QString& note)
{
    if (m_bPasting && !m_pasteNotes.contains(note))
        m_pasteNotes << note;
}

// Compares the value with what the cell holds now, so it has to be asked before the write. During
// a paste the reason joins the collected notes; otherwise it is shown at once.
bool CVkFormView::AcceptsCellValue(const QString& value, int row, int column, const QString& area)
{
    const QString why = CellEditRefusal(CellText(row, column, area), value, row, column, area);
    if (why.isEmpty())
        return true;
    if (m_bPasting)
        NotePasteChange(why);
    else
        ShowPasteRefused(why);
    return false;
}

// Tells only whether text can be fetched, for enabling the command. Whether it suits the current
// cell comes out in OnEditPaste.
bool CVkFormView::CanPasteText() const
{
    QString text;
    return GetClipboardText(text, ClipboardFormatText);
}

// ---------------------------------------------------------------- commands

bool CVkFormView::OnEditCommand(int id, CCmdUI* ui)
{
    // Serves two kinds of call: with ui it only reports whether the command is available, without
    // it the command runs. The availability is worked out afresh in both cases, so a shortcut
    // cannot run what the menu shows as disabled.
    const bool sameArea = m_strAnchorArea == m_strArea;
    bool enabled = false;
    switch (id) {
    case ID_GRID_COPY: enabled = !IsSelectionEmpty() && sameArea; break;
    case ID_GRID_CUT: enabled = m_bEditable && !IsSelectionEmpty() && sameArea; break;
    case ID_GRID_PASTE: enabled = m_bEditable && CanPasteText(); break;
    case ID_GRID_DELETE: enabled = m_bEditable && sameArea && CanDeleteSelection(); break;
    case ID_GRID_UNDO: enabled = m_bEditable && !m_undoList.isEmpty(); break;
    case ID_GRID_REDO: enabled = m_bEditable && !m_redoList.isEmpty(); break;
    case ID_GRID_CALCULATOR: enabled = true; break;
    default: return OnPrintCommand(id, ui);
    }
    if (ui) {
        ui->Enable(enabled);
        return true;
    }
    // A disabled command still counts as handled, so the caller does not go on looking for another
    // handler.
    if (!enabled)
        return true;
    switch (id) {
    case ID_GRID_COPY: OnEditCopy(); break;
    case ID_GRID_CUT: OnEditCut(); break;
    case ID_GRID_PASTE: OnEditPaste(); break;
    case ID_GRID_DELETE: OnDelete(); break;
    case ID_GRID_UNDO: UndoRedo(true); break;
    case ID_GRID_REDO: UndoRedo(false); break;
    case ID_GRID_CALCULATOR: OnCalculator(); break;
    default: break;
    }
    return true;
}

// Turns keys into the same commands the menu sends, so both pass the same checks. True means the
// key was taken, even if the command then had nothing to do.
bool CVkFormView::HandleShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    int id = 0;
    // Tests for Ctrl among the modifiers, so Ctrl+Shift+C copies as well. With Ctrl held, F12 and
    // Delete are not looked at.
    if (modifiers & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_C: id = ID_GRID_COPY; break;
        case Qt::Key_X: id = ID_GRID_CUT; break;
        case Qt::Key_V: id = ID_GRID_PASTE; break;
        case Qt::Key_Z: id = ID_GRID_UNDO; break;
        case Qt::Key_Y: id = ID_GRID_REDO; break;
        default: break;
        }
    } else if (key == Qt::Key_F12) {
        id = ID_GRID_CALCULATOR;
    } else if (key == Qt::Key_Delete && !IsSelectionEmpty()) {
        // The menu's delete command (accelerator Delete) takes a selection away.
        id = ID_GRID_DELETE;
    }
    // Not a shortcut of the grid; this includes Delete with nothing selected, which is left to the
    // ordinary key handling.
    if (!id)
        return false;
    m_modifiers = modifiers;
    OnCmdMsg(id, nullptr);
    return true;
}
