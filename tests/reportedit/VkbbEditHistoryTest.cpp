// The report editor's history in seeded random sequences: typing, rows and columns inserted
// and deleted through their dialog, cut, copy (a range or the current cell alone) and
// paste, Ctrl+Z and Ctrl+Y, driven through the window's keys and commands; after every step
// the cells must equal a model of the grid with its own undo stack (of twenty steps, as the
// editor keeps).
#include "reportedit/ReportEditFixture.h"
#include "reportedit/VkbbFormatCmds.h"
#include "reportedit/VkbbView.h"

#include "platform/Clipboard.h"
#include "support/EditHistoryModel.h"
#include "support/KeyPress.h"
#include "ui/VkDlg.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using Rows = EditHistoryModel::Rows;

class VkbbEditHistory : public ReportEditTest {
protected:
    // The keys reach the pane as a user's do: through the shown, active main window.
    void SetUp() override
    {
        ReportEditTest::SetUp();
        ASSERT_TRUE(app.CreateMainFrame());
        CVkMainFrm* frame = app.GetMainFrame();
        frame->resize(1000, 700);
        frame->show();
        QApplication::setActiveWindow(frame);
        Settle();
    }
    void TearDown() override
    {
        PromptScript prompts;
        prompts.answer(IDNO);
        ReportEditTest::TearDown();
    }
};

Rows Cells(const CVkbbData& d)
{
    Rows rows;
    for (int r = 0; r < d.nRowNum; ++r) {
        QStringList row;
        for (int c = 0; c < d.nColNum; ++c)
            row << d.GetCell(c, r);
        rows << row;
    }
    return rows;
}

// The current cell alone (a click's choice), or a range from it.
void Choose(CVkbbData& d, int column, int row, int right = -1, int bottom = -1)
{
    d.ptCur = {column, row};
    const bool range = right >= 0 && (right != column || bottom != row);
    d.rectSel = range ? CVkbbRect{column, row, right, bottom} : CVkbbRect{column, row, column, row};
    d.nSelMode = range ? 2 : 0;
    d.arArea.clear();
    d.nEditCaret = d.nEditSelFrom = d.nEditSelTo = 0;
}

// 行、栏操作 (insert or delete) answered with a start row and column and the counts.
void RowsColumns(CVkbbView& view, int id, int row, int column, int rows, int columns)
{
    VkModalScript script;
    script.then([=](CVkDlg& dialog) {
        dialog.GetDlgItemAs<QLineEdit>(1025)->setText(QString::number(row + 1));
        dialog.GetDlgItemAs<QLineEdit>(1027)->setText(QString(QChar(u'A' + column)));
        dialog.GetDlgItemAs<QLineEdit>(1029)->setText(QString::number(rows));
        dialog.GetDlgItemAs<QLineEdit>(1031)->setText(QString::number(columns));
        dialog.SendCommand(IDOK);
    });
    view.OnFormatCmdMsg(id, nullptr);
    // The dialog gone, the keyboard is back in the pane of the active window.
    QApplication::setActiveWindow(view.window());
    view.setFocus();
    Settle();
}

QString Sequence(CVkbbDocTemplate& tmpl, QRandomGenerator& random, QStringList& trace)
{
    // Shown in the main frame's document area, as a user's report window is: its keys run the
    // commands of the main frame's current window.
    CVkbbDoc* doc = tmpl.OpenReport(QString(), 0, -1, QString(), false, true);
    if (!doc)
        return u"no report window"_s;
    CVkbbData& d = doc->bbData;
    d.SetGridSize(3, 3);
    for (int i = 0; i < 9; ++i)
        d.arCell[i] = i % 2 ? QString() : u"%1%2"_s.arg(QChar(u'a' + i % 3)).arg(i / 3);
    Settle();
    CVkbbView* view = doc->GetFrame()->GetActiveView();
    view->setFocus();
    Settle();
    EditHistoryModel model;
    model.cap = CVkbbDoc::kUndoCap;
    model.rows = Cells(d);
    Rows clip;
    QString mismatch;
    for (int step = 0; step < 14 && mismatch.isEmpty(); ++step) {
        const int H = int(model.rows.size()), W = model.Columns();
        const int r = random.bounded(H), c = random.bounded(W);
        const int kind = random.bounded(9);
        if (kind <= 1) {
            const QString typed = QString(u"xyz"_s.at(random.bounded(3))).repeated(1 + random.bounded(2));
            trace << u"type %1 at (%2,%3)"_s.arg(typed).arg(c).arg(r);
            Choose(d, c, r);
            for (const QChar ch : typed)
                PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            // Typing on in the cell of the last step is that step still.
            const QString tag = u"type %1,%2"_s.arg(c).arg(r);
            if (model.redo.isEmpty() && model.LastTag() == tag)
                model.rows[r][c].prepend(typed);
            else {
                model.Step(tag);
                model.rows[r][c].prepend(typed);
            }
        } else if (kind == 2 || kind == 3) {
            const bool insert = kind == 2;
            const bool rows = random.bounded(2);
            const int count = 1 + random.bounded(2);
            if (insert ? (rows ? H : W) + count > 6 : (rows ? H : W) - count < 1)
                continue;
            const int at = rows ? r : c;
            if (!insert && at + count > (rows ? H : W))
                continue;
            trace << u"%1 %2 %3 at %4"_s.arg(insert ? u"insert"_s : u"delete"_s).arg(count)
                         .arg(rows ? u"rows"_s : u"columns"_s).arg(at);
            RowsColumns(*view, insert ? ID_INSERT_ROWS_COLUMNS : ID_DELETE_ROWS_COLUMNS, rows ? r : 0,
                        rows ? 0 : c, rows ? count : 0, rows ? 0 : count);
            model.Step();
            for (int k = 0; k < count; ++k) {
                if (rows && insert)
                    model.rows.insert(r, QStringList(W));
                else if (rows)
                    model.rows.remove(r);
                else
                    for (QStringList& row : model.rows) {
                        if (insert)
                            row.insert(c, QString());
                        else
                            row.remove(c);
                    }
            }
        } else if (kind == 4 || kind == 5) {
            // Copy (a range, or the current cell alone), or cut of a range.
            const bool cut = kind == 5;
            const int r2 = std::min(H - 1, r + random.bounded(2)), c2 = std::min(W - 1, c + random.bounded(2));
            if (cut && r2 == r && c2 == c)
                continue;
            trace << u"%1 (%2,%3)-(%4,%5)"_s.arg(cut ? u"cut"_s : u"copy"_s).arg(c).arg(r).arg(c2).arg(r2);
            Choose(d, c, r, c2, r2);
            PressUserKey(view, cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
            clip.clear();
            bool filled = false;
            for (int i = r; i <= r2; ++i) {
                clip << model.rows[i].mid(c, c2 - c + 1);
                for (const QString& cell : clip.last())
                    filled = filled || !cell.isEmpty();
            }
            if (cut && filled) {
                model.Step();
                for (int i = r; i <= r2; ++i)
                    for (int j = c; j <= c2; ++j)
                        model.rows[i][j].clear();
            }
        } else if (kind == 6) {
            if (clip.isEmpty())
                continue;
            trace << u"paste at (%1,%2)"_s.arg(c).arg(r);
            Choose(d, c, r);
            PressUserKey(view, Qt::Key_V, Qt::ControlModifier);
            if (clip.size() == 1 && clip.first().size() == 1) {
                // One cell goes in at the caret (at the start of the cell chosen); an empty one
                // empties it.
                model.Step();
                if (clip.first().first().isEmpty())
                    model.rows[r][c].clear();
                else
                    model.rows[r][c].prepend(clip.first().first());
            } else {
                Rows after = model.rows;
                for (int i = 0; i < clip.size() && r + i < H; ++i)
                    for (int j = 0; j < clip[i].size() && c + j < W; ++j)
                        after[r + i][c + j] = clip[i][j];
                if (after != model.rows) {
                    model.Step();
                    model.rows = after;
                }
            }
        } else if (kind == 7) {
            trace << u"Ctrl+Z"_s;
            PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
            model.Undo();
        } else {
            trace << u"Ctrl+Y"_s;
            PressUserKey(view, Qt::Key_Y, Qt::ControlModifier);
            model.Redo();
        }
        const Rows shown = Cells(d);
        if (shown != model.rows)
            mismatch = u"the report holds\n%1\nthe model\n%2"_s.arg(RowsText(shown), RowsText(model.rows));
    }
    // The report was only tried: closing it is not to save it.
    PromptScript prompts;
    prompts.answer(IDNO);
    doc->GetFrame()->close();
    Settle();
    return mismatch;
}

} // namespace

TEST_F(VkbbEditHistory, UndoAndRedoFollowTheCellsThroughRowAndColumnChanges)
{
    // Another program's text lies on the clipboard: a copy that took nothing would paste it.
    ASSERT_TRUE(PutClipboardText(u"别处\t的\n文字\t!\n"_s, ClipboardFormatText));
    CVkbbDocTemplate* tmpl = reportTemplate();
    ASSERT_NE(tmpl, nullptr);
    const std::string failure = RunSeededSequences(
        1, 300, [&](int, QRandomGenerator& random, QStringList& trace) { return Sequence(*tmpl, random, trace); });
    EXPECT_EQ(failure, std::string());
}
