// What is saved is what the window shows. Every document window the layout sweep opens that
// has something to type into (the grids' editable cells, a card's fields, the report's cells)
// is edited as a person edits it: a value of each editable cell's type typed, a line inserted,
// cells copied and pasted, a line cleared, the last steps undone, in the split voucher an
// entry template put in, its attached line typed over and the template undone and redone, and
// an attached amount typed over with the voucher's cursor away from the line's amount, on
// the asset card what a new card needs (its subjects, month and unit); then Ctrl+S, the window
// closed and opened again, and every cell and field must read as the window showed it before
// the save (with 另存为 where a window offers it beside 保存). A save that refuses must say why. Read with the layout check: it opens the windows
// and answers their dialogs.
// In every entry grid, before that: a click on the empty ruled lines below the last line must
// reach the first empty line in the column clicked; a summary typed there without an amount
// must be refused by Ctrl+S naming that line; and a code typed into it and undone must leave
// nothing drawn in the row (lineBelowTheLast). After the typing: the second line selected
// whole and deleted leaves no blank line; a side code deleted shows the code the save stores;
// in the split voucher the attached edit is undone and redone in the voucher with its sums;
// in a voucher, on a quantity subject, a line with a quantity and no amount and a line whose
// debit is retyped after Shift+Tab and whose quantity typed negative is refused are typed by
// keys, and after the save both are read back from P0 as they showed.
// A voucher, compared opened again, is then emptied and saved: the save asks, 否 keeps it,
// 是 deletes it and the window shows a new one. A step that cannot run where it should is a
// finding, never a silent 0: each window's steps are counted, and a window that offers what a
// step needs (an editable entry grid, a side code column, a split voucher) must have run it.
#pragma once

#include "data/NumberText.h"
#include "data/TypedText.h"
#include "data/VkDbset.h"
#include "split/CkDoc.h"
#include "split/CkKjView.h"
#include "split/CkView.h"
#include "platform/db/JetQuote.h"
#include "support/KeyPress.h"
#include "support/VoucherDocSupport.h"
#include "voucher/ZwCerDoc.h"
#include "voucher/ZwCerView.h"

#include <QMap>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolBar>
#include <tuple>

namespace {

// The same text, or the same amount with its thousands separators: the separators are the
// window's way of drawing an amount, not part of it. "7" and "07", "" and "0" are different.
bool SameShown(const QString& shown, const QString& stored)
{
    return shown == stored || QString(shown).remove(u',') == QString(stored).remove(u',');
}

class SavedAsShownTest : public KeyCheckTest {
protected:
    void SetUp() override
    {
        KeyCheckTest::SetUp();
        // A fixed-asset subject without a card, for the new card the card window shows. The
        // voucher window splits 5501 (by project of category 1 and by unit), and a second
        // entry template puts in a split line with its attached line beside the plain one.
        for (const QString& sql : {u"Update SUBT Set OP='a' Where KNO='5501'"_s,
                                   u"Insert Into SUBT(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW,K0,K1,DW) "
                                   "Values('1601-2','铣床',2,'0','0','','',0,0,'','','')"_s,
                                   u"Insert Into AutDir(N,NA,bz) Values(2,'分摊费用','3')"_s,
                                   u"Insert Into AutCer(N,RN,MRY,KNO,F,FML,FMLNU) "
                                   "Values(2,1,'\"分摊\"','5501\\10101\\\\0001',1,'30','')"_s,
                                   u"Insert Into AutCer(N,RN,MRY,KNO,F,FML,FMLNU) "
                                   "Values(2,2,'\"分摊\"','1001',-1,'p()','')"_s})
            ledger().Execute(sql, {}, dbFailOnError);
    }

    int windowsSwept = 0;
    int saves = 0;
    int refusals = 0;

    // What the window shows that a save keeps, by a name that says where: each grid's filled
    // lines (numbered among the filled ones, blank lines being no data) and columns, the
    // fields by their ids, the report's cells.
    using Shown = QMap<QString, QString>;

    static QString cellText(CVkFormView* view, int row, int column)
    {
        QString text, type;
        int width = 0, decimals = 0;
        view->GetCellValue(row, column, kText, text, type, width, decimals);
        return text;
    }

    static QStringList rowCells(CVkFormView* view, int row)
    {
        QStringList cells;
        for (int c = 0; c < view->GetTextColumnCount(); ++c)
            cells << cellText(view, row, c);
        return cells;
    }

    static QList<CVkFormView*> gridsOf(CVkChildFrm* child)
    {
        QList<CVkFormView*> grids;
        // The grid view declares no meta-object of its own: looked for among the scroll areas.
        for (QAbstractScrollArea* area : child->findChildren<QAbstractScrollArea*>())
            if (auto* view = dynamic_cast<CVkFormView*>(area); view && view->isVisible())
                grids << view;
        return grids;
    }

    static QList<QLineEdit*> fieldsOf(CVkChildFrm* child)
    {
        QList<QLineEdit*> fields;
        for (QLineEdit* edit : child->findChildren<QLineEdit*>())
            // The fields of the form itself, not the lists of a tool bar.
            if (edit->isVisible() && !qobject_cast<QComboBox*>(edit->parentWidget()) && !edit->objectName().isEmpty())
                fields << edit;
        return fields;
    }

    static Shown shownBy(CVkChildFrm* child)
    {
        Shown shown;
        if (auto* report = qobject_cast<CVkbbChildFrm*>(child)) {
            const CVkbbData& d = report->GetDocument()->bbData;
            shown[u"size"_s] = u"%1 columns, %2 rows"_s.arg(d.nColNum).arg(d.nRowNum);
            for (int r = 0; r < d.nRowNum; ++r)
                for (int c = 0; c < d.nColNum; ++c)
                    if (const QString text = d.GetCell(c, r); !text.isEmpty())
                        shown[u"row %1 column %2"_s.arg(r + 1).arg(c + 1)] = text;
            return shown;
        }
        // The split voucher's pane shows the attached lines of the line under the cursor:
        // those of every line are read one line after the other, from the first line on.
        CCkView* split = splitVoucherOf(child);
        if (split)
            split->SetCurrentCell(0, 0, 0, kText);
        const QList<CVkFormView*> grids = gridsOf(child);
        for (int g = 0; g < grids.size(); ++g) {
            CVkFormView* view = grids[g];
            int line = 0;
            for (int r = 0; r < view->GetTextRowCount(); ++r) {
                const QStringList cells = rowCells(view, r);
                // A line the window shows is kept as shown, also without an amount (the save
                // then refuses naming it); a blank line is no data.
                if (cells.join(QString()).trimmed().isEmpty())
                    continue;
                ++line;
                for (int c = 0; c < cells.size(); ++c)
                    shown[u"grid %1 line %2 (row %3) column %4"_s.arg(g + 1).arg(line).arg(r + 1).arg(c + 1)] =
                        cells[c].trimmed();
            }
        }
        if (split && split->GetPane()) {
            CCkKjView* pane = split->GetPane();
            shown[u"fetch flag"_s] = split->GetCkDoc()->m_current.bz;
            int line = 0;
            for (int r = 0; r < split->GetTextRowCount(); ++r) {
                if (rowCells(split, r).join(QString()).trimmed().isEmpty())
                    continue;
                ++line;
                split->SetCurrentCell(r, 0, 0, kText);
                for (int a = 0; pane->isEnabled() && a < pane->GetTextRowCount(); ++a)
                    for (int c = 0; c < pane->GetTextColumnCount(); ++c)
                        if (const QString text = cellText(pane, a, c).trimmed(); !text.isEmpty())
                            shown[u"line %1 attached row %2 column %3"_s.arg(line).arg(a + 1).arg(c + 1)] = text;
            }
            split->SetCurrentCell(0, 0, 0, kText);
        }
        for (QLineEdit* edit : fieldsOf(child))
            shown[u"field %1"_s.arg(edit->objectName())] = edit->text().trimmed();
        // The card's lists that take typing or a choice (not a tool bar's).
        for (QComboBox* box : child->findChildren<QComboBox*>())
            if (box->isVisible() && !box->objectName().isEmpty() && !qobject_cast<QToolBar*>(box->parentWidget()))
                shown[u"field %1"_s.arg(box->objectName())] = box->currentText().trimmed();
        for (QPlainTextEdit* edit : child->findChildren<QPlainTextEdit*>())
            if (edit->isVisible())
                shown[u"field %1"_s.arg(edit->objectName())] = edit->toPlainText().trimmed();
        return shown;
    }

    // A value of the cell's type typed at the front of what it holds, as keys: a digit for a
    // number, a letter or a digit for a text, a code the column already holds (1001 when it
    // holds none) into an empty code cell; a date is not retyped. True when a key went in.
    static bool typeInto(CVkFormView* view, int row, int column)
    {
        if (!view->CanEditCell(row, column, kText))
            return false;
        QString text, type;
        int width = 0, decimals = 0;
        view->GetCellValue(row, column, kText, text, type, width, decimals);
        QStringList candidates;
        if (type.contains(u"NUMBER"_s))
            candidates << u"7"_s;
        else if (type.contains(u"TIMESTRING"_s))
            return false;
        else if (type.contains(u"CLASSNOSTRING"_s)) {
            if (!text.isEmpty())
                return false;
            for (int r = 0; r < view->GetTextRowCount(); ++r)
                if (QString code = cellText(view, r, column).trimmed(); !code.isEmpty()) {
                    candidates << code;
                    break;
                }
            candidates << u"1001"_s;
        } else
            candidates << u"x"_s << u"7"_s;
        for (const QString& typed : std::as_const(candidates)) {
            if (!ValidateTypedText(typed, text, 0, type, width, decimals))
                continue;
            view->SetCurrentCell(row, column, 0, kText);
            for (const QChar c : typed)
                PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, QString(c));
            Settle();
            return cellText(view, row, column) != text;
        }
        return false;
    }

    // Selects the whole line, as a drag from its first cell to its last does.
    static void selectLine(CVkFormView* view, int row)
    {
        view->SetCurrentCell(row, 0, 0, kText);
        view->SetCurrentCell(row, view->GetTextColumnCount() - 1, 0, kText, 0, 0, false);
    }

    // Types into every editable cell of a grid's first line, puts in a line and types into it,
    // copies the first line's cells onto the new one, clears a line, undoes the last two steps.
    // The number of cells typed into.
    int editGrid(CVkFormView* view)
    {
        if (!view->m_bEditable || view->GetTextRowCount() < 1)
            return 0;
        view->setFocus(Qt::OtherFocusReason);
        int typed = 0;
        const int columns = view->GetTextColumnCount();
        for (int c = 0; c < columns; ++c)
            typed += typeInto(view, 0, c);
        if (!typed)
            return 0;
        // A line put in after the first (Ctrl+Enter), typed into.
        view->SetCurrentCell(0, 0, 0, kText);
        PressUserKey(view, Qt::Key_Return, Qt::ControlModifier);
        Settle();
        const int added = view->GetTextRowCount() > 1 ? 1 : 0;
        for (int c = 0; added && c < columns; ++c)
            typeInto(view, added, c);
        // The first line's cells copied and pasted over the second.
        selectLine(view, 0);
        PressUserKey(view, Qt::Key_C, Qt::ControlModifier);
        if (added) {
            view->SetCurrentCell(added, 1 < columns ? 1 : 0, 0, kText);
            PressUserKey(view, Qt::Key_V, Qt::ControlModifier);
        }
        // The last line cleared, then that and the paste undone: the typing stays.
        selectLine(view, view->GetTextRowCount() - 1);
        PressUserKey(view, Qt::Key_Delete);
        PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
        PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
        view->SetCurrentCell(0, 0, 0, kText);
        Settle();
        return typed;
    }

    // ---- a line below the last: the click, the line without an amount, the code undone ----

    // The first column of a type, editable in a row; -1 none. A text column is a summary's
    // (not a code, a date or a number).
    static int columnOfType(CVkFormView* view, int row, bool code)
    {
        for (int c = 0; c < view->GetTextColumnCount(); ++c) {
            QString text, type;
            int width = 0, decimals = 0;
            view->GetCellValue(row, c, kText, text, type, width, decimals);
            const bool isCode = type.contains(u"CLASSNOSTRING"_s);
            const bool isText = !isCode && type.contains(u"STRING"_s) && !type.contains(u"TIMESTRING"_s) &&
                                !type.contains(u"DIGIT"_s) && width > 4;
            if ((code ? isCode : isText) && view->CanEditCell(row, c, kText))
                return c;
        }
        return -1;
    }

    static void clickAt(CVkFormView* view, QPoint point)
    {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(point), view->viewport()->mapToGlobal(QPointF(point)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        }
        Settle();
    }

    // A click two ruled lines below the last line, in the summary column: the current cell
    // must be the first empty line there. A summary typed, Ctrl+S must refuse naming the line
    // ("第N行：无金额！"); the line cleared again, a code taken from the grid typed into it and
    // undone must leave no cell of the row drawing text it does not hold. The number of keys
    // that went in; the window is left with the line blank.
    int lineBelowTheLast(CVkChildFrm* child, CVkFormView* view, const QString& where)
    {
        // The window's own grid: a pane of attached lines beside it is saved with its line.
        if (!isOwnEntryGrid(child, view))
            return -1;
        const int last = view->GetTextRowCount() - 1;
        const int summary = columnOfType(view, last, false);
        if (summary < 0)
            return -1;
        const QRect cell = view->GetCellRect(last + 2, summary, kText);
        const QPoint point = QPoint(cell.left() + 2, cell.center().y()) -
                             QPoint(view->horizontalScrollBar()->value(), view->GetFirstVisibleRow());
        if (!view->viewport()->rect().contains(point)) {
            fail(where, u"no empty ruled line below the last line to click on"_s);
            return 0;
        }
        int empty = last;
        while (empty > 0 && rowCells(view, empty - 1).join(QString()).trimmed().isEmpty())
            --empty;
        if (!rowCells(view, last).join(QString()).trimmed().isEmpty())
            empty = last + 1;
        view->setFocus(Qt::OtherFocusReason);
        view->SetCurrentCell(0, 0, 0, kText);
        clickAt(view, point);
        if (view->GetCurrentArea() != kText || view->GetCurrentRow() != empty || view->GetCurrentColumn() != summary) {
            fail(where, u"a click below the last line made %1 line %2 column %3 current, not line %4 column %5"_s
                            .arg(view->GetCurrentArea())
                            .arg(view->GetCurrentRow() + 1)
                            .arg(view->GetCurrentColumn() + 1)
                            .arg(empty + 1)
                            .arg(summary + 1));
            return 0;
        }
        for (const QChar c : u"无金额行"_s)
            PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, QString(c));
        view->SetCurrentCell(0, 0, 0, kText);
        Settle();
        if (cellText(view, empty, summary) != u"无金额行"_s) {
            fail(where, u"the summary typed after the click reads \"%1\" on its line"_s.arg(cellText(view, empty, summary)));
            return 0;
        }
        int typed = 4;
        {
            PromptScript prompts;
            for (QStatusBar* bar : frame->findChildren<QStatusBar*>())
                bar->clearMessage();
            focusIn(child, where);
            frame->SendCommand(ID_FILE_SAVE);
            Settle();
            const QString said = prompts.messages().join(u" / "_s);
            const QString named = u"第%1行：无金额！"_s.arg(empty + 1);
            if (savedSignShown(child))
                fail(where, u"a line with a summary and no amount was saved as \"存盘成功！\""_s);
            else if (!said.contains(named))
                fail(where, u"the save of a line without an amount said \"%1\", not \"%2\""_s.arg(said, named));
            std::cout << "[ saved   ] " << where.toStdString() << ": a line without an amount, refused saying "
                      << said.section(u'\n', 0, 1).replace(u'\n', u' ').toStdString() << std::endl;
        }
        selectLine(view, empty);
        PressUserKey(view, Qt::Key_Delete);
        Settle();
        const int code = columnOfType(view, empty, true);
        QString known;
        for (int r = 0; code >= 0 && r < view->GetTextRowCount() && known.isEmpty(); ++r)
            known = cellText(view, r, code).trimmed();
        if (known.isEmpty())
            known = u"1001"_s;
        auto* drawn = dynamic_cast<CSecondView*>(view);
        if (code < 0)
            return typed;
        if (!drawn) {
            fail(where, u"the grid does not say what its cells draw: the code undone cannot be checked"_s);
            return 0;
        }
        view->SetCurrentCell(empty, code, 0, kText);
        for (const QChar c : known)
            PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, QString(c));
        view->SetCurrentCell(empty, summary, 0, kText);
        Settle();
        typed += int(known.size());
        for (int undo = 0; undo < 8 && !cellText(view, empty, code).isEmpty(); ++undo)
            PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
        Settle();
        for (int c = 0; c < view->GetTextColumnCount(); ++c)
            if (const QString shown = drawn->ShownCellText(empty, c); cellText(view, empty, c).isEmpty() && !shown.isEmpty())
                fail(where, u"after the code %1 was typed and undone, column %2 of its line still draws \"%3\""_s.arg(
                                known)
                                .arg(c + 1)
                                .arg(shown));
        std::cout << "[ saved   ] " << where.toStdString() << ": code " << known.toStdString()
                  << " typed below the last line and undone" << std::endl;
        return typed;
    }

    // ---- end of the line below the last ----

    // The window's own entry grid, editable and holding a line: a pane of attached lines
    // beside it is saved with its line.
    static bool isOwnEntryGrid(CVkChildFrm* child, CVkFormView* view)
    {
        auto* form = qobject_cast<CFormChildFrm*>(child);
        return form && form->GetDocument() && form->GetDocument()->GetFirstView() == view && view->m_bEditable &&
               view->GetTextRowCount() >= 1;
    }

    static bool isBlank(CVkFormView* view, int row) { return rowCells(view, row).join(QString()).trimmed().isEmpty(); }

    // ---- Delete on a whole selected line, a side code cleared -------------------------------
    // A line that holds anything selected whole and deleted: no blank line may stay
    // between lines, else the file numbers its lines otherwise than the window (the comparison
    // after the save names each line by its row too). 1 when it ran.
    int deleteSelectedLine(CVkChildFrm* child, CVkFormView* view, const QString& where)
    {
        if (!isOwnEntryGrid(child, view))
            return 0;
        // A line between two others where there is one (a blank line left there shows), not a
        // split line (its own delete takes its attached lines), else the second.
        QList<int> filled;
        for (int r = 0; r < view->GetTextRowCount(); ++r)
            if (!isBlank(view, r))
                filled << r;
        int second = filled.size() >= 2 ? filled[1] : -1;
        for (int i = 1; i + 1 < filled.size(); ++i)
            if (!rowCells(view, filled[i]).contains(u"5501"_s)) {
                second = filled[i];
                break;
            }
        if (second < 0) {
            fail(where, u"no second line to select and delete"_s);
            return 0;
        }
        view->setFocus(Qt::OtherFocusReason);
        selectLine(view, second);
        PressUserKey(view, Qt::Key_Delete);
        view->SetCurrentCell(0, 0, 0, kText);
        Settle();
        int lastFilled = -1;
        for (int r = 0; r < view->GetTextRowCount(); ++r)
            if (!isBlank(view, r))
                lastFilled = r;
        for (int r = 0; r < lastFilled; ++r)
            if (isBlank(view, r))
                fail(where, u"Delete on a selected line left a blank line %1 between the lines"_s.arg(r + 1));
        std::cout << "[ saved   ] " << where.toStdString() << ": line " << second + 1 << " selected and deleted"
                  << std::endl;
        return 1;
    }

    // A side code (the column "STRING 012") of a line with an amount deleted: the cell must
    // show the code the save stores for the line. 1 when it ran; a window with such a column
    // and no code to clear is a finding.
    int clearSideCode(CVkChildFrm* child, CVkFormView* view, const QString& where)
    {
        if (!isOwnEntryGrid(child, view))
            return 0;
        int column = -1;
        for (int c = 0; c < view->GetTextColumnCount() && column < 0; ++c) {
            QString text, type;
            int width = 0, decimals = 0;
            view->GetCellValue(0, c, kText, text, type, width, decimals);
            if (type.split(u' ', Qt::SkipEmptyParts).contains(u"012"_s) && view->CanEditCell(0, c, kText))
                column = c;
        }
        if (column < 0)
            return 0;
        int row = -1;
        for (int r = 0; r < view->GetTextRowCount() && row < 0; ++r)
            if (!cellText(view, r, column).trimmed().isEmpty())
                row = r;
        if (row < 0) {
            fail(where, u"no line with a side code to clear"_s);
            return 0;
        }
        view->setFocus(Qt::OtherFocusReason);
        view->SetCurrentCell(row, column, 0, kText);
        PressUserKey(view, Qt::Key_Delete);
        view->SetCurrentCell(row, 0, 0, kText);
        Settle();
        const QString shown = cellText(view, row, column);
        std::cout << "[ saved   ] " << where.toStdString() << ": side code of line " << row + 1
                  << " deleted, showing \"" << shown.toStdString() << "\"" << std::endl;
        if (shown != u"0"_s && shown != u"1"_s && shown != u"2"_s)
            fail(where, u"the side code of line %1 deleted shows \"%2\", not a code the save stores"_s.arg(row + 1).arg(
                            shown));
        return 1;
    }
    // ---- end of Delete on a whole selected line, a side code cleared ------------------------

    static CCkView* splitVoucherOf(CVkChildFrm* child)
    {
        auto* form = qobject_cast<CFormChildFrm*>(child);
        CVkDoc* doc = form ? form->GetDocument() : nullptr;
        return doc && dynamic_cast<CCkDoc*>(doc) ? dynamic_cast<CCkView*>(doc->GetFirstView()) : nullptr;
    }

    // The split voucher: template 2 (a split line of 5501 with its attached line, and the
    // credit) put in before the last line with 分录模板, the attached line's amount typed
    // over in the pane below, then the template undone and redone in the voucher grid. The
    // number of cells the template and the typing filled.
    int editSplitVoucher(CVkChildFrm* child)
    {
        CCkView* view = splitVoucherOf(child);
        CCkKjView* pane = view ? view->GetPane() : nullptr;
        if (!view || !pane || !view->m_bEditable)
            return 0;
        view->setFocus(Qt::OtherFocusReason);
        const int rows = view->GetTextRowCount();
        view->SetCurrentCell(std::max(0, rows - 1), 0, 0, kText);
        {
            VkModalScript script;
            // The templates in their numbers' order: the second is 分摊费用.
            ScriptTemplateRun(script, 1);
            PromptScript prompts;
            frame->SendCommand(ID_CER_ENTRY_TEMPLATE);
            Settle();
        }
        const int subject = view->ColumnOf(VC_SUBJECT), debit = view->ColumnOf(VC_DEBIT);
        int splitRow = -1;
        for (int r = 0; r < view->GetTextRowCount() && subject >= 0; ++r)
            if (cellText(view, r, subject).trimmed() == u"5501"_s)
                splitRow = r;
        if (splitRow < 0 || debit < 0)
            return 0;
        int typed = 2;
        // On the split line's amount the pane is linked: the attached amount typed over there.
        view->SetCurrentCell(splitRow, debit, 0, kText);
        Settle();
        const int amount = view->GetCkDoc()->FindAttachedColumn(CCkDoc::AC_AMOUNT);
        if (pane->isEnabled() && amount >= 0 && pane->GetTextRowCount() > 0) {
            pane->setFocus(Qt::OtherFocusReason);
            pane->SetCurrentCell(0, amount, 0, kText);
            PressUserKey(pane, Qt::Key_unknown, Qt::NoModifier, u"7"_s);
            PressUserKey(pane, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
            Settle();
            ++typed;
        }
        // The template undone and redone where it was put in.
        view->setFocus(Qt::OtherFocusReason);
        view->SetCurrentCell(0, 0, 0, kText);
        PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
        PressUserKey(view, Qt::Key_Y, Qt::ControlModifier);
        Settle();
        return typed;
    }

    // ---- The split voucher's attached edit away from the amount cell ----------------------
    // The voucher's cursor on the split line's summary (not its amount), F6 into the pane and
    // the attached amount typed over there, finished with Return: the line's amount, the
    // voucher's totals and the save must follow the attached lines all the same. The number
    // of cells typed.
    // What the split voucher shows that its undo must give back: every line's cells and
    // every attached line (subject, side, codes, amount).
    static QStringList splitScreen(CCkView* view)
    {
        QStringList screen;
        for (int r = 0; r < view->GetTextRowCount(); ++r)
            screen << rowCells(view, r).join(u'|');
        for (const CCkPm& line : view->GetCkDoc()->m_attached)
            screen << u"%1 %2 %3 %4 %5 %6"_s.arg(line.KNO).arg(line.F).arg(line.KNOx[0], line.KNOx[1], line.DW).arg(
                          line.MY);
        return screen;
    }

    // Then Ctrl+Z in the voucher gives back the screen before the attached edit, attached sums
    // included, and Ctrl+Y the screen after it. A split voucher where this cannot run is a
    // finding; elsewhere 0.
    int editSplitAttachedAway(CVkChildFrm* child, const QString& where)
    {
        CCkView* view = splitVoucherOf(child);
        if (!view)
            return 0;
        CCkKjView* pane = view->GetPane();
        const auto cannot = [&](const QString& why) {
            fail(where, u"the attached edit away from the amount cannot run: "_s + why);
            return 0;
        };
        // A voucher that only reads (the query's) takes no typing.
        if (!view->m_bEditable)
            return 0;
        if (!pane)
            return cannot(u"no pane of attached lines"_s);
        const int subject = view->ColumnOf(VC_SUBJECT), summary = view->ColumnOf(VC_SUMMARY);
        int splitRow = -1;
        for (int r = 0; r < view->GetTextRowCount() && subject >= 0; ++r)
            if (cellText(view, r, subject).trimmed() == u"5501"_s)
                splitRow = r;
        if (splitRow < 0 || summary < 0)
            return cannot(u"no split line of 5501"_s);
        view->setFocus(Qt::OtherFocusReason);
        view->SetCurrentCell(splitRow, summary, 0, kText);
        Settle();
        const int amount = view->GetCkDoc()->FindAttachedColumn(CCkDoc::AC_AMOUNT);
        if (!pane->isEnabled() || amount < 0 || pane->GetTextRowCount() < 1)
            return cannot(u"the pane shows no attached amount"_s);
        const QStringList before = splitScreen(view);
        PressUserKey(view, Qt::Key_F6);
        Settle();
        pane->SetCurrentCell(0, amount, 0, kText);
        PressUserKey(pane, Qt::Key_unknown, Qt::NoModifier, u"4"_s);
        PressUserKey(pane, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
        Settle();
        view->setFocus(Qt::OtherFocusReason);
        view->SetCurrentCell(splitRow, summary, 0, kText);
        Settle();
        const QStringList after = splitScreen(view);
        if (after == before)
            return cannot(u"the attached amount typed changed nothing"_s);
        for (const auto& [key, expected, what] : {std::tuple{Qt::Key_Z, before, u"undo"_s},
                                                  std::tuple{Qt::Key_Y, after, u"redo"_s}}) {
            PressUserKey(view, key, Qt::ControlModifier);
            view->SetCurrentCell(splitRow, summary, 0, kText);
            Settle();
            if (const QStringList shown = splitScreen(view); shown != expected)
                fail(where, u"the voucher's %1 of the attached edit shows \"%2\", not \"%3\""_s.arg(
                                what, shown.join(u" / "_s), expected.join(u" / "_s)));
        }
        std::cout << "[ saved   ] " << where.toStdString() << ": the attached edit undone and redone in the voucher"
                  << std::endl;
        return 1;
    }
    // ---- end of the split voucher's attached edit away from the amount cell -----------------

    // What a card needs to be saved, typed as a person types it: its year and month of
    // purchase whole (a digit more is no month) and its unit of measure (an editable list,
    // not a field of its own) when it has none.
    static int fillCardNeeds(CVkChildFrm* child)
    {
        // A new card: the lowest-level subject it is for (1601-2 has none yet) and its two
        // depreciation subjects, where empty.
        int typed = 0;
        for (const auto& [id, code] : {std::pair{u"1012"_s, u"1601-2"_s}, std::pair{u"1020"_s, u"1602-1"_s},
                                       std::pair{u"1021"_s, u"5502-1"_s}})
            for (QLineEdit* edit : child->findChildren<QLineEdit*>(id)) {
                if (!edit->isVisible() || !edit->isEnabled() || edit->isReadOnly() || !edit->text().trimmed().isEmpty())
                    continue;
                edit->setFocus(Qt::OtherFocusReason);
                for (const QChar c : code)
                    PressUserKey(edit, Qt::Key_unknown, Qt::NoModifier, QString(c));
                Settle();
                typed += edit->text() == code;
            }
        for (QLineEdit* month : child->findChildren<QLineEdit*>(kCardMonthField)) {
            if (!month->isVisible() || !month->isEnabled() || month->isReadOnly())
                continue;
            month->setFocus(Qt::OtherFocusReason);
            month->selectAll();
            for (const QChar c : u"200612"_s)
                PressUserKey(month, Qt::Key_unknown, Qt::NoModifier, QString(c));
            Settle();
        }
        for (QComboBox* box : child->findChildren<QComboBox*>(u"1030"_s)) {
            if (!box->isVisible() || !box->isEditable() || !box->lineEdit() || !box->currentText().trimmed().isEmpty())
                continue;
            box->lineEdit()->setFocus(Qt::OtherFocusReason);
            PressUserKey(box->lineEdit(), Qt::Key_unknown, Qt::NoModifier, u"台"_s);
            Settle();
            typed += box->currentText() == u"台"_s;
        }
        return typed;
    }
    static inline const QString kCardMonthField = u"1022"_s;
    static inline const QStringList kCardSubjectFields{u"1012"_s, u"1020"_s, u"1021"_s};

    // Types into the card's fields that take text. The number of fields changed.
    static int editFields(CVkChildFrm* child)
    {
        int typed = 0;
        for (QLineEdit* edit : fieldsOf(child)) {
            // The month is typed whole (fillCardNeeds); a digit more on a subject's code names
            // another subject, which the card refuses as a person would not type it.
            if (!edit->isEnabled() || edit->isReadOnly() || edit->objectName() == kCardMonthField ||
                kCardSubjectFields.contains(edit->objectName()))
                continue;
            const QString before = edit->text();
            edit->setFocus(Qt::OtherFocusReason);
            edit->setCursorPosition(int(before.size()));
            PressUserKey(edit, Qt::Key_unknown, Qt::NoModifier, u"7"_s);
            Settle();
            typed += edit->text() != before;
        }
        return typed;
    }

    // Types into the report's first cell and the one to its right, copies the first onto the
    // cell below, undoes the paste.
    static int editReport(CVkbbChildFrm* child)
    {
        CVkbbView* view = child->GetActiveView();
        CVkbbDoc* doc = child->GetDocument();
        if (!view || !doc || doc->bbData.nColNum < 2 || doc->bbData.nRowNum < 2 || doc->bReadOnly)
            return 0;
        view->setFocus(Qt::OtherFocusReason);
        int typed = 0;
        for (const auto& [column, text] : {std::pair{0, u"x"_s}, std::pair{1, u"7"_s}}) {
            view->SetCurrentCell(column, 0);
            const QString before = doc->bbData.GetCell(column, 0);
            PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, text);
            PressUserKey(view, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
            Settle();
            typed += doc->bbData.GetCell(column, 0) != before;
        }
        view->SetCurrentCell(0, 0);
        PressUserKey(view, Qt::Key_C, Qt::ControlModifier);
        view->SetCurrentCell(0, 1);
        PressUserKey(view, Qt::Key_V, Qt::ControlModifier);
        PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
        Settle();
        return typed;
    }

    // Whether a status bar of the window or of the main window says the document was saved.
    bool savedSignShown(CVkChildFrm* child)
    {
        QStringList said{frame->statusBar()->currentMessage()};
        for (QStatusBar* bar : child->findChildren<QStatusBar*>()) {
            said << bar->currentMessage();
            for (QLabel* pane : bar->findChildren<QLabel*>())
                said << pane->text();
        }
        return std::any_of(said.begin(), said.end(), [](const QString& s) { return s.startsWith(u"存盘成功！"_s); });
    }

    // The same document in a window of its own again.
    CVkChildFrm* reopen(const PaneVisit& visit, const QString& voucherKey)
    {
        if (voucherKey.isEmpty())
            return open(visit);
        for (const auto& owned : app.GetDocTemplates())
            if (auto* t = dynamic_cast<CVkDocTemplate*>(owned.get()); t && t->m_nFlag == 100) {
                const QList<CVkChildFrm*> before = windows();
                PromptScript prompts;
                t->OpenEntryWithParams(t->m_entries[0], {voucherKey}, true);
                Settle();
                return windows().size() > before.size() ? windows().constLast() : nullptr;
            }
        return nullptr;
    }

    void sweepWindow(const PaneVisit& visit)
    {
        const QString what = QString::fromUtf16(visit.what);
        const QString where = u"window \"%1\""_s.arg(what);
        QPointer<CVkChildFrm> child = open(visit);
        if (!child) {
            fail(where, u"no window came up"_s);
            return;
        }
        focusIn(child, where);
        int typed = 0;
        if (auto* report = qobject_cast<CVkbbChildFrm*>(child.data())) {
            typed = editReport(report);
        } else {
            // Each step is counted where it ran; a window that offers what a step needs and did
            // not run it is a finding, never a silent 0.
            QMap<QString, int> ran;
            // The line below the last first: it leaves the grid as it found it but for a blank line.
            for (CVkFormView* view : gridsOf(child)) {
                const int keys = lineBelowTheLast(child, view, where);
                if (keys == 0)
                    fail(where, u"the line below the last could not be tried"_s);
                ran[kStepBelowLast] += keys > 0;
            }
            for (CVkFormView* view : gridsOf(child))
                typed += editGrid(view);
            typed += fillCardNeeds(child);
            typed += editFields(child);
            typed += editSplitVoucher(child);
            const int attachedAway = editSplitAttachedAway(child, where);
            typed += attachedAway;
            ran[kStepAttachedAway] += attachedAway;
            for (CVkFormView* view : gridsOf(child)) {
                const int deleted = deleteSelectedLine(child, view, where);
                const int cleared = clearSideCode(child, view, where);
                typed += deleted + cleared;
                ran[kStepDeleteLine] += deleted;
                ran[kStepSideCode] += cleared;
            }
            const int quantities = quantityRoads(child, where);
            typed += quantities;
            ran[kStepQuantityRoads] += quantities;
            checkStepsRan(child, ran, where);
        }
        std::cout << "[ saved   ] " << what.toStdString() << ": " << typed << " cells typed" << std::endl;
        if (!typed) {
            // Nothing to type into: no document to save.
            PromptScript prompts;
            prompts.answer(IDNO);
            child->close();
            Settle();
            return;
        }
        ++windowsSwept;
        const Shown before = shownBy(child);
        if (const auto attached = std::count_if(before.keyBegin(), before.keyEnd(),
                                                [](const QString& name) { return name.contains(u"attached"_s); }))
            std::cout << "[ saved   ] " << what.toStdString() << ": " << attached << " attached cells compared"
                      << std::endl;
        QString voucherKey;
        if (auto* form = qobject_cast<CFormChildFrm*>(child.data()))
            if (auto* voucher = dynamic_cast<CVkzwpzDoc*>(form->GetDocument()))
                voucherKey = voucher->m_current.TT + u'_' + voucher->m_current.CER;

        QStringList said;
        bool asked = false;
        {
            LayoutChecker ignored;
            DialogWatch watch(ignored);
            PromptScript prompts;
            focusIn(child, where);
            for (QStatusBar* bar : frame->findChildren<QStatusBar*>())
                bar->clearMessage();
            if (auto* report = qobject_cast<CVkbbChildFrm*>(child.data())) {
                if (QLabel* pane = report->GetStatusPane(0))
                    pane->clear();
                PressUserKey(report->GetActiveView(), Qt::Key_S, Qt::ControlModifier);
            } else {
                // A voucher saved as another is a new one under its number; the other windows
                // are saved with 另存为, which must leave them as saved as a plain save does.
                const int save = voucherKey.isEmpty() && frame->QueryCommand(ID_FILE_SAVE_AS).m_bEnabled
                                     ? int(ID_FILE_SAVE_AS)
                                     : int(ID_FILE_SAVE);
                frame->SendCommand(save);
            }
            Settle();
            said = prompts.messages();
            asked = !ignored.dialogsSeen.empty();
        }
        if (!child || !savedSignShown(child)) {
            ++refusals;
            std::cout << "[ saved   ] " << what.toStdString() << ": refused, saying " << said.join(u" / "_s).toStdString()
                      << (asked ? " (a dialog asked)" : "") << std::endl;
            if (said.isEmpty() && !asked)
                fail(where, u"the save stored nothing and said nothing"_s);
            if (child) {
                PromptScript prompts;
                prompts.answer(IDNO);
                child->close();
                Settle();
            }
            return;
        }
        ++saves;
        {
            PromptScript prompts;
            prompts.answer(IDNO);
            child->close();
            Settle();
            if (!prompts.messages().isEmpty())
                fail(where, u"closed just after its save, it asks: %1"_s.arg(prompts.messages().join(u" / "_s)));
        }
        const QPointer<CVkChildFrm> again = reopen(visit, voucherKey);
        if (!again) {
            fail(where, u"does not open again after its save"_s);
            return;
        }
        if (auto* form = qobject_cast<CFormChildFrm*>(again.data()); form && form->GetDocument())
            if (JetDb* db = form->GetDocument()->m_pDatabase)
                readQuantityLinesBack(where, *db, voucherKey);
        focusIn(again, where);
        const Shown after = shownBy(again);
        QStringList names = before.keys() + after.keys();
        names.removeDuplicates();
        for (const QString& name : std::as_const(names))
            if (!SameShown(before.value(name), after.value(name)))
                fail(where, u"%1 showed \"%2\" before the save and reads \"%3\" opened again"_s.arg(
                                name, before.value(name), after.value(name)));
        if (!voucherKey.isEmpty())
            emptyStoredVoucher(again, voucherKey, where);
        PromptScript prompts;
        prompts.answer(IDNO);
        again->close();
        Settle();
    }

    // ---- A quantity line without an amount, a negative quantity, Shift+Tab -----------------
    // In an entry grid whose lines take a quantity (the voucher, on a quantity subject): a line
    // with a quantity and no amount typed by keys, then a line whose debit is typed, retyped
    // after Shift+Tab, and whose quantity typed negative after two more Shift+Tabs is refused in
    // words, the line keeping its figures. What each line shows is kept for the reading back
    // after the save (`quantityLines`). 1 when it ran.
    struct QuantityLine {
        QString summary;
        double quantity, debit;
    };
    QMap<QString, QList<QuantityLine>> quantityLines;

    int quantityRoads(CVkChildFrm* child, const QString& where)
    {
        auto* form = qobject_cast<CFormChildFrm*>(child);
        auto* doc = form ? dynamic_cast<CVkzwpzDoc*>(form->GetDocument()) : nullptr;
        auto* view = doc ? dynamic_cast<CVkzwpzView*>(doc->GetFirstView()) : nullptr;
        if (!view || !view->m_bEditable)
            return 0;
        // A quantity subject of the year: the voucher widens to its quantity columns.
        const QString subject = ExecScalarString(*doc->m_pDatabase, u"Select Min(KNO) From SUBT Where FZ='1'"_s);
        if (subject.isEmpty()) {
            fail(where, u"the year has no quantity subject for the quantity lines"_s);
            return 0;
        }
        const int first = view->FirstEmptyRow();
        view->setFocus(Qt::OtherFocusReason);
        view->SetCurrentCell(first, view->ColumnOf(VC_SUMMARY), 0, kText);
        Settle();
        for (QStatusBar* bar : frame->findChildren<QStatusBar*>())
            bar->clearMessage();
        PromptScript prompts;
        PressKeys(view, u"数量行{Tab}%1{Tab}{Tab}5{Tab}{Tab}{Tab}{Tab}"_s.arg(subject));
        PressKeys(view, u"负数量行{Tab}%1{Tab}{Tab}2{Tab}{Tab}30{Tab}{Shift+Tab}40{Shift+Tab}{Shift+Tab}-2{Tab}"_s.arg(subject));
        QStringList said;
        for (QStatusBar* bar : frame->findChildren<QStatusBar*>())
            said << bar->currentMessage();
        view->SetCurrentCell(0, view->ColumnOf(VC_SUMMARY), 0, kText);
        Settle();
        const auto number = [&](int row, int code) { return StrToDouble(doc->RowCell(row, code)); };
        const QList<QuantityLine> expected{{u"数量行"_s, 5, 0}, {u"负数量行"_s, 2, 40}};
        for (int i = 0; i < expected.size(); ++i) {
            const int row = first + i;
            const QuantityLine& e = expected[i];
            const QString shown = u"%1|%2|%3|%4|%5"_s.arg(doc->RowCell(row, VC_SUMMARY), doc->RowCell(row, VC_SUBJECT))
                                      .arg(number(row, VC_QUANTITY))
                                      .arg(number(row, VC_DEBIT))
                                      .arg(number(row, VC_CREDIT));
            const QString wanted = u"%1|%2|%3|%4|0"_s.arg(e.summary, subject).arg(e.quantity).arg(e.debit);
            if (shown != wanted)
                fail(where, u"the quantity road's line %1 shows \"%2\", not \"%3\""_s.arg(row + 1).arg(shown, wanted));
        }
        if (!said.join(u' ').contains(u"数量、金额的符号不匹配！"_s))
            fail(where, u"a quantity typed negative on a line with a debit was not refused in words (\"%1\")"_s.arg(
                            said.join(u" / "_s)));
        quantityLines[where] = expected;
        std::cout << "[ saved   ] " << where.toStdString() << ": a quantity line without an amount, a negative "
                  << "quantity refused and a Shift+Tab road typed on " << subject.toStdString() << std::endl;
        return 1;
    }

    // After the save: the quantity road's lines are stored as shown, read from P0.
    void readQuantityLinesBack(const QString& where, JetDb& db, const QString& voucherKey)
    {
        if (!quantityLines.contains(where))
            return;
        for (const QuantityLine& e : quantityLines.value(where)) {
            const QString stored = ExecScalarString(
                db, u"Select Trim(Str(F))+'|'+Trim(Str(MY))+'|'+Trim(Str(NU)) From P0 Where TT=%1 And CER=%2 And MRY=%3"_s
                        .arg(JetQuote(voucherKey.left(2)), JetQuote(voucherKey.mid(3)), JetQuote(e.summary)));
            const QString wanted = u"1|%1|%2"_s.arg(e.debit).arg(e.quantity);
            if (stored != wanted)
                fail(where, u"the line \"%1\" reads \"%2\" from P0, not \"%3\""_s.arg(e.summary, stored, wanted));
            std::cout << "[ saved   ] " << where.toStdString() << ": " << e.summary.toStdString() << " read back "
                      << stored.toStdString() << std::endl;
        }
    }
    // ---- end of the quantity roads ----------------------------------------------------------

    // ---- The steps each window ran -------------------------------------------------------
    inline static const QString kStepBelowLast = u"the line below the last"_s;
    inline static const QString kStepDeleteLine = u"Delete on a selected line"_s;
    inline static const QString kStepSideCode = u"a side code cleared"_s;
    inline static const QString kStepAttachedAway = u"an attached amount typed away from the line"_s;
    inline static const QString kStepQuantityRoads = u"a quantity line, a negative quantity and Shift+Tab"_s;
    // Step → the windows that ran it.
    QMap<QString, QStringList> stepsRun;

    // What a window offers, read from its document and view without the steps' own tests: an
    // editable entry grid of the window's document (the line below the last, Delete on a
    // line), a side code column in it, a split voucher that takes typing. Each step it offers
    // must have run there.
    void checkStepsRan(CVkChildFrm* child, const QMap<QString, int>& ran, const QString& where)
    {
        auto* form = qobject_cast<CFormChildFrm*>(child);
        CVkDoc* doc = form ? form->GetDocument() : nullptr;
        auto* grid = doc ? dynamic_cast<CVkFormView*>(doc->GetFirstView()) : nullptr;
        QStringList offered;
        if (grid && grid->isVisible() && grid->m_bEditable) {
            offered << kStepBelowLast << kStepDeleteLine;
            for (int c = 0; c < grid->GetTextColumnCount(); ++c) {
                QString text, type;
                int width = 0, decimals = 0;
                grid->GetCellValue(0, c, kText, text, type, width, decimals);
                if (type.split(u' ', Qt::SkipEmptyParts).contains(u"012"_s)) {
                    offered << kStepSideCode;
                    break;
                }
            }
            if (dynamic_cast<CCkDoc*>(doc))
                offered << kStepAttachedAway;
            // Every voucher window takes quantities, on a quantity subject.
            if (dynamic_cast<CVkzwpzDoc*>(doc))
                offered << kStepQuantityRoads;
        }
        QStringList counts;
        for (const QString& step :
             {kStepBelowLast, kStepDeleteLine, kStepSideCode, kStepAttachedAway, kStepQuantityRoads}) {
            const int times = ran.value(step);
            counts << u"%1 %2"_s.arg(step).arg(times);
            if (times > 0)
                stepsRun[step] << where;
            else if (offered.contains(step))
                fail(where, u"the window offers what \"%1\" needs and the step did not run"_s.arg(step));
        }
        std::cout << "[ steps   ] " << where.toStdString() << ": " << counts.join(u", "_s).toStdString() << std::endl;
    }

    // ---- A stored voucher emptied and saved ---------------------------------------------
    // Every line selected and deleted, Ctrl+S: the save asks before the voucher goes. 否 keeps
    // it in the file and the window; 是 deletes it, says so in place of "存盘成功！", and the
    // window shows a new voucher, not the deleted one's title.
    void emptyStoredVoucher(CVkChildFrm* child, const QString& key, const QString& where)
    {
        auto* form = qobject_cast<CFormChildFrm*>(child);
        auto* doc = form ? dynamic_cast<CVkzwpzDoc*>(form->GetDocument()) : nullptr;
        auto* view = doc ? dynamic_cast<CVkFormView*>(doc->GetFirstView()) : nullptr;
        if (!view || !view->m_bEditable) {
            fail(where, u"the voucher opened again cannot be emptied"_s);
            return;
        }
        const auto storedCount = [&] {
            return ExecScalarString(*doc->m_pDatabase,
                                    u"Select Count(*) From CerDir Where TT='%1' And CER='%2'"_s.arg(key.left(2),
                                                                                                   key.mid(3)));
        };
        const QString title = doc->GetTitle();
        view->setFocus(Qt::OtherFocusReason);
        view->SetCurrentCell(0, 0, 0, kText);
        view->SetCurrentCell(view->GetTextRowCount() - 1, view->GetTextColumnCount() - 1, 0, kText, 0, 0, false);
        PressUserKey(view, Qt::Key_Delete);
        Settle();
        for (int r = 0; r < view->GetTextRowCount(); ++r)
            if (!isBlank(view, r)) {
                fail(where, u"every line selected and deleted, line %1 still shows"_s.arg(r + 1));
                return;
            }
        for (const int answer : {IDNO, IDYES}) {
            PromptScript prompts;
            prompts.answer(answer);
            for (QStatusBar* bar : frame->findChildren<QStatusBar*>())
                bar->clearMessage();
            focusIn(child, where);
            frame->SendCommand(ID_FILE_SAVE);
            Settle();
            const QString said = prompts.messages().join(u" / "_s);
            if (!said.contains(u"的分录已全部删除，删除这张凭证吗？"_s))
                fail(where, u"the emptied voucher was saved without asking, saying \"%1\""_s.arg(said));
            if (savedSignShown(child))
                fail(where, u"the emptied voucher's save shows \"存盘成功！\""_s);
            const bool kept = storedCount() == u"1"_s;
            if (answer == IDNO && (!kept || doc->GetTitle() != title))
                fail(where, u"否 to deleting the emptied voucher did not keep it"_s);
            if (answer == IDYES && (kept || doc->GetTitle() == title || !said.contains(u"已删除"_s)))
                fail(where, u"是 to deleting the emptied voucher: stored %1, title \"%2\", saying \"%3\""_s.arg(
                                storedCount(), doc->GetTitle(), said));
            std::cout << "[ saved   ] " << where.toStdString() << ": emptied and saved, answered "
                      << (answer == IDNO ? "否" : "是") << ", saying " << said.toStdString() << std::endl;
        }
    }
    // ---- end of a stored voucher emptied and saved ----------------------------------------
};

TEST_F(SavedAsShownTest, EveryDocumentWindowStoresWhatItShows)
{
    for (const PaneVisit& visit : PaneVisits()) {
        SCOPED_TRACE(QString::fromUtf16(visit.what).toStdString());
        sweepWindow(visit);
    }
    std::cout << "saved as shown: " << windowsSwept << " windows, " << saves << " saves" << std::endl;
    std::cout << "[ saved   ] saves refused, saying why: " << refusals << std::endl;
    // Measured: the three entry grids (the split voucher and both single-entry windows) run
    // the steps of an entry grid, the split voucher its own; each step ran somewhere.
    const struct {
        const QString& step;
        int windows;
    } measured[] = {{kStepBelowLast, 3}, {kStepDeleteLine, 3}, {kStepSideCode, 1}, {kStepAttachedAway, 1},
                    {kStepQuantityRoads, 1}};
    for (const auto& m : measured) {
        std::cout << "[ steps   ] " << m.step.toStdString() << ": " << stepsRun.value(m.step).size() << " windows"
                  << std::endl;
        EXPECT_GE(stepsRun.value(m.step).size(), m.windows) << m.step.toStdString();
    }
    // Measured: 5 windows (the split voucher with a template and its attached table, the
    // asset card, both single-entry windows, the report) and 5 saves, none refused.
    EXPECT_GE(windowsSwept, 5);
    EXPECT_GE(saves, 5);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " findings:\n" << failures.join(u'\n').toStdString();
}

} // namespace
