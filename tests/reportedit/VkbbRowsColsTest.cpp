/*
 * These tests change the rows, columns, sizes and number formats of a report and check that texts,
 * looks, spans, borders, selection and sub-tables follow. A first table of cases works on a bare
 * CVkbbDoc: build a grid, change it, check it. The RowsColsCommands tests go through the view's
 * commands, where a scripted handler fills the modal dialog, and then read the document, its undo
 * lists and the shown messages. The dialog tests set up a dialog's members, drive its controls and
 * read the members back after DoModal. Document calls and members count rows and columns from 0,
 * while dialogs and messages use 1 and A.
 */
#include "formula/VkVarTab.h"
#include "reportedit/ReportEditFixture.h"
#include "reportedit/VkbbFormatCmds.h"
#include "reportedit/VkbbNumFormatDlg.h"
#include "reportedit/VkbbRowColDlg.h"
#include "reportedit/VkbbRowHeightDlg.h"
#include "reportedit/VkbbView.h"

#include "support/KeyPress.h"
#include "ui/VkDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A report of columns x rows: cells "r.c", row r 80 + 10 r high, column c 200 + c wide.
CVkbbData Grid(int columns, int rows)
{
    // The grid size comes first because the loops below write into the lists by index. A count of
    // 0 is allowed: Grid(3, 0) runs no row loop but still sets the widths 200, 201 and 202.
    CVkbbData d;
    d.SetGridSize(columns, rows);
    for (int r = 0; r < rows; ++r) {
        d.arRowHeight[r] = 80 + 10 * r;
        for (int c = 0; c < columns; ++c)
            d.arCell[d.CellIndex(c, r)] = QStringLiteral("%1.%2").arg(r).arg(c);
    }
    // Neighbouring columns differ by 1 and neighbouring rows by 10, so a moved or copied size
    // shows where it came from. Row 4, for example, is 120 high and row 5 is 130.
    for (int c = 0; c < columns; ++c)
        d.arColWidth[c] = 200 + c;
    return d;
}

// Every per-cell and per-point list agrees with the grid's size.
void ExpectConsistent(const CVkbbData& d, const char* name)
{
    // Lines belong to the corner points of the grid, one more than the cells in each direction: a
    // 3 x 4 grid has 12 cells but 4 * 5 = 20 points. A change that resizes the cell lists but
    // forgets the point lists is caught here.
    const qsizetype cells = qsizetype(d.nColNum) * d.nRowNum, points = qsizetype(d.nColNum + 1) * (d.nRowNum + 1);
    EXPECT_EQ(d.arCell.size(), cells) << name;
    EXPECT_EQ(d.arAlign.size(), cells) << name;
    EXPECT_EQ(d.arSpanFrom.size(), cells) << name;
    EXPECT_EQ(d.arSpanTo.size(), cells) << name;
    EXPECT_EQ(d.arBackColor.size(), cells) << name;
    EXPECT_EQ(d.arNumFmt.size(), cells) << name;
    EXPECT_EQ(d.arLineStyle.size(), points) << name;
    EXPECT_EQ(d.arLineColor.size(), points) << name;
    EXPECT_EQ(d.arRowHeight.size(), d.nRowNum) << name;
    EXPECT_EQ(d.arColWidth.size(), d.nColNum) << name;
}

// A vertical span of column 0 over the rows.
void SpanRows(CVkbbData& d, int first, int last)
{
    // The cells of a span carry the same alignment pair and the same first and last corner,
    // written as (column, row). A change to the rows therefore has to rewrite the corners in the
    // surviving cells, not just in the first one.
    for (int r = first; r <= last; ++r) {
        const int i = d.CellIndex(0, r);
        d.arAlign[i] = {0, 4};
        d.arSpanFrom[i] = {0, first};
        d.arSpanTo[i] = {0, last};
    }
}

TEST(VkbbRowsCols, InsertionsAndDeletionsAsOneTable)
{
    // The change runs on a document without frame or view, so these cases test the data operations
    // alone. Expectations on return values sit in the change function, those on the resulting grid
    // in the check function.
    const struct {
        const char* name;
        std::function<CVkbbData()> make;
        std::function<void(CVkbbDoc&)> change;
        std::function<void(const CVkbbData&)> check;
    } cases[] = {
        {"three rows before row 5",
         [] {
             // Row index 4, the one the insertion goes in front of, gets a colour, an alignment, a
             // number format and lines of its own. This lets the check tell what new rows copy
             // from it and what they leave at the default.
             CVkbbData d = Grid(3, 6);
             for (int c = 0; c < 3; ++c) {
                 d.arBackColor[d.CellIndex(c, 4)] = 0xAA;
                 d.arAlign[d.CellIndex(c, 4)] = {1, 2};
                 d.arNumFmt[d.CellIndex(c, 4)] = {0, 4};
             }
             for (int c = 0; c <= 3; ++c)
                 d.arLineStyle[d.PointIndex(c, 4)] = {2, 3};
             return d;
         },
         [](CVkbbDoc& doc) { doc.InsertRows(4, 3); },
         [](const CVkbbData& d) {
             EXPECT_EQ(d.nRowNum, 9);
             // The new rows 4 to 6 take height, colour, alignment and line style from the row they
             // push down. Text and number format are not copied: the cells are empty and have the
             // default format (2, 2), although the old row had (0, 4).
             for (int r = 4; r <= 6; ++r) {
                 EXPECT_EQ(d.GetCell(1, r), QString()) << r;
                 EXPECT_EQ(d.arNumFmt[d.CellIndex(1, r)], CVkbbPair(2, 2)) << r;
                 EXPECT_EQ(d.arRowHeight[r], 120) << r;
                 EXPECT_EQ(d.arBackColor[d.CellIndex(2, r)], 0xAAu) << r;
                 EXPECT_EQ(d.arAlign[d.CellIndex(0, r)], CVkbbPair(1, 2)) << r;
                 EXPECT_EQ(d.arLineStyle[d.PointIndex(3, r)], CVkbbPair(2, 3)) << r;
             }
             // Old row 5 is row 8 with its text, number format and look.
             EXPECT_EQ(d.GetCell(2, 7), u"4.2"_s);
             EXPECT_EQ(d.arNumFmt[d.CellIndex(2, 7)], CVkbbPair(0, 4));
             EXPECT_EQ(d.arBackColor[d.CellIndex(2, 7)], 0xAAu);
             EXPECT_EQ(d.arRowHeight[7], 120);
             // Old row index 5 with height 130 ends at 5 + 3 = 8. Its line style is the default
             // (1, 1), so the copied lines do not run past the row they came from. Row 3, in front
             // of the insertion, stays as it was.
             EXPECT_EQ(d.GetCell(0, 8), u"5.0"_s);
             EXPECT_EQ(d.arRowHeight[8], 130);
             EXPECT_EQ(d.arLineStyle[d.PointIndex(0, 8)], CVkbbPair(1, 1));
             EXPECT_EQ(d.GetCell(2, 3), u"3.2"_s);
         }},
        {"rows appended to none",
         [] { return Grid(3, 0); },
         [](CVkbbDoc& doc) { doc.InsertRows(-1, 2); },
         [](const CVkbbData& d) {
             // With no row to copy from, new rows get the defaults: height 70, line style (1, 1),
             // grey lines and a white background. The start index -1 is accepted here and the rows
             // are appended.
             EXPECT_EQ(d.nRowNum, 2);
             EXPECT_EQ(d.arRowHeight, QList<std::int32_t>({70, 70}));
             EXPECT_EQ(d.arLineStyle[d.PointIndex(1, 1)], CVkbbPair(1, 1));
             EXPECT_EQ(d.arLineColor[d.PointIndex(3, 2)], CVkbbPair(0xC0C0C0, 0xC0C0C0));
             EXPECT_EQ(d.arBackColor[d.CellIndex(2, 1)], 0xFFFFFFu);
         }},
        {"columns appended to none",
         [] { return Grid(0, 2); },
         [](CVkbbDoc& doc) { doc.InsertColumns(5, 2); },
         [](const CVkbbData& d) {
             // A start index beyond the end, 5 in a grid without columns, also appends. Without a
             // neighbour to copy, the width is 300 and the number format (2, 2).
             EXPECT_EQ(d.nColNum, 2);
             EXPECT_EQ(d.arColWidth, QList<std::int32_t>({300, 300}));
             EXPECT_EQ(d.arNumFmt[d.CellIndex(1, 1)], CVkbbPair(2, 2));
         }},
        {"rows appended: the bottom border moves down",
         [] {
             CVkbbData d = Grid(2, 2);
             for (int c = 0; c <= 2; ++c)
                 d.arLineStyle[d.PointIndex(c, 2)] = {1, 2};
             return d;
         },
         [](CVkbbDoc& doc) { doc.InsertRows(2, 1); },
         [](const CVkbbData& d) {
             // Point row 2 is the bottom edge of a two-row grid and point row 3 that of the grown
             // one. The border style (1, 2) has to move there, and the former edge, now an inner
             // line, falls back to (1, 1). The appended row takes its height from the last row, 80
             // + 10 = 90.
             EXPECT_EQ(d.arLineStyle[d.PointIndex(1, 3)], CVkbbPair(1, 2));
             EXPECT_EQ(d.arLineStyle[d.PointIndex(1, 2)], CVkbbPair(1, 1));
             EXPECT_EQ(d.arRowHeight[2], 90);
         }},
        {"a column before B takes B's look, B keeps its text",
         [] {
             CVkbbData d = Grid(3, 2);
             d.arBackColor[d.CellIndex(1, 1)] = 0xBB;
             return d;
         },
         [](CVkbbDoc& doc) { doc.InsertColumns(1, 2); },
         [](const CVkbbData& d) {
             EXPECT_EQ(d.nColNum, 5);
             // Old column B, 201 wide, moves from index 1 to 1 + 2 = 3. The new columns 1 and 2
             // copy its width and its background but not its text, and old column C ends at index
             // 4 with its own white background.
             EXPECT_EQ(d.arColWidth, QList<std::int32_t>({200, 201, 201, 201, 202}));
             EXPECT_EQ(d.GetCell(1, 1), QString());
             EXPECT_EQ(d.GetCell(3, 1), u"1.1"_s);
             EXPECT_EQ(d.GetCell(4, 0), u"0.2"_s);
             EXPECT_EQ(d.arBackColor[d.CellIndex(2, 1)], 0xBBu);
             EXPECT_EQ(d.arBackColor[d.CellIndex(3, 1)], 0xBBu);
             EXPECT_EQ(d.arBackColor[d.CellIndex(4, 1)], 0xFFFFFFu);
         }},
        {"a span 2..6 grows to 2..9",
         [] {
             CVkbbData d = Grid(2, 10);
             SpanRows(d, 2, 6);
             return d;
         },
         [](CVkbbDoc& doc) { doc.InsertRows(4, 3); },
         [](const CVkbbData& d) {
             // The insertion at row 4 falls inside the span, so the new rows join it: the last row
             // becomes 6 + 3 = 9, and the new cells carry the span's alignment and corners too.
             // Row 10, formerly row 7, stays plain.
             for (int r = 2; r <= 9; ++r) {
                 EXPECT_EQ(d.arAlign[d.CellIndex(0, r)], CVkbbPair(0, 4)) << r;
                 EXPECT_EQ(d.arSpanFrom[d.CellIndex(0, r)].second, 2) << r;
                 EXPECT_EQ(d.arSpanTo[d.CellIndex(0, r)].second, 9) << r;
             }
             EXPECT_EQ(d.arAlign[d.CellIndex(0, 10)], CVkbbPair(0, 0));
         }},
        {"the span shrinks to 2..3",
         [] {
             CVkbbData d = Grid(2, 10);
             SpanRows(d, 2, 6);
             return d;
         },
         [](CVkbbDoc& doc) { EXPECT_TRUE(doc.DeleteRowsColumns(0, 4, 0, 5)); },
         [](const CVkbbData& d) {
             // The arguments are start column, start row, column count and row count, so (0, 4, 0,
             // 5) removes rows 4 to 8 and no column. Of the span 2 to 6 rows 2 and 3 are left, and
             // old row 9 becomes row 4.
             EXPECT_EQ(d.nRowNum, 5);
             for (int r = 2; r <= 3; ++r)
                 EXPECT_EQ(d.arSpanTo[d.CellIndex(0, r)], CVkbbPair(0, 3)) << r;
             EXPECT_EQ(d.GetCell(1, 4), u"9.1"_s);
         }},
        {"a span that starts in the deleted rows starts where they were",
         [] {
             CVkbbData d = Grid(2, 10);
             SpanRows(d, 2, 6);
             return d;
         },
         [](CVkbbDoc& doc) { EXPECT_TRUE(doc.DeleteRowsColumns(0, 1, 0, 3)); },
         [](const CVkbbData& d) {
             // Rows 1 to 3 go and take the first two rows of the span with them. Its remaining
             // rows 4 to 6 move up by three, so it now runs from 1 to 3, and its first corner must
             // name row 1 instead of a row that no longer belongs to it.
             for (int r = 1; r <= 3; ++r) {
                 EXPECT_EQ(d.arSpanFrom[d.CellIndex(0, r)], CVkbbPair(0, 1)) << r;
                 EXPECT_EQ(d.arSpanTo[d.CellIndex(0, r)], CVkbbPair(0, 3)) << r;
             }
         }},
        {"a span left with one row is plain again",
         [] {
             CVkbbData d = Grid(2, 10);
             SpanRows(d, 2, 3);
             return d;
         },
         [](CVkbbDoc& doc) { EXPECT_TRUE(doc.DeleteRowsColumns(0, 3, 0, 1)); },
         [](const CVkbbData& d) {
             // A span needs at least two cells. When row 3 goes, the cell at row 2 loses the span
             // alignment and both corners, which return to (0, 0).
             EXPECT_EQ(d.arAlign[d.CellIndex(0, 2)], CVkbbPair(0, 0));
             EXPECT_EQ(d.arSpanFrom[d.CellIndex(0, 2)], CVkbbPair(0, 0));
             EXPECT_EQ(d.arSpanTo[d.CellIndex(0, 2)], CVkbbPair(0, 0));
         }},
        {"heights 80, 120, 90 less the second",
         [] {
             CVkbbData d = Grid(2, 3);
             d.arRowHeight = {80, 120, 90};
             return d;
         },
         [](CVkbbDoc& doc) { EXPECT_TRUE(doc.DeleteRowsColumns(0, 1, 0, 1)); },
         [](const CVkbbData& d) {
             EXPECT_EQ(d.arRowHeight, QList<std::int32_t>({80, 90}));
             EXPECT_EQ(d.GetCell(1, 1), u"2.1"_s);
         }},
        {"deleting columns keeps the bottom and right borders",
         [] {
             CVkbbData d = Grid(4, 3);
             // The bottom line is kept in the second member of the pair and the right-hand line in
             // the first. The second loop sets just the first member, so the corner point (4, 3)
             // keeps its bottom style and ends as {3, 2}.
             for (int c = 0; c <= 4; ++c)
                 d.arLineStyle[d.PointIndex(c, 3)] = {0, 2};
             for (int r = 0; r <= 3; ++r)
                 d.arLineStyle[d.PointIndex(4, r)].first = 3;
             return d;
         },
         [](CVkbbDoc& doc) { EXPECT_TRUE(doc.DeleteRowsColumns(2, 0, 2, 0)); },
         [](const CVkbbData& d) {
             EXPECT_EQ(d.nColNum, 2);
             EXPECT_EQ(d.arColWidth, QList<std::int32_t>({200, 201}));
             for (int c = 0; c < 2; ++c)
                 EXPECT_EQ(d.arLineStyle[d.PointIndex(c, 3)].second, 2) << c;
             // Point column 4 was the right edge. After columns 2 and 3 are gone the edge is point
             // column 2, and it must show the style 3 of the old edge, not the plain one that
             // inner point had.
             EXPECT_EQ(d.arLineStyle[d.PointIndex(2, 1)].first, 3);
             EXPECT_EQ(d.GetCell(1, 2), u"2.1"_s);
         }},
        {"the current cell leaves deleted rows",
         [] {
             CVkbbData d = Grid(3, 6);
             d.ptCur = {2, 5};
             d.nSelMode = 2;
             d.rectSel = {0, 1, 2, 5};
             d.arArea = {{0, 0, 0, 0}};
             return d;
         },
         [](CVkbbDoc& doc) { EXPECT_TRUE(doc.DeleteRowsColumns(0, 4, 0, 2)); },
         [](const CVkbbData& d) {
             // Rows 4 and 5 are deleted, so the current cell at row 5 goes back to row 3, the last
             // one left, and the selection is cut from rows 1 to 5 down to 1 to 3. The selection
             // mode returns to 0 and the list of areas is emptied, since their old coordinates may
             // no longer fit.
             EXPECT_EQ(d.ptCur, CVkbbPair(2, 3));
             EXPECT_EQ(d.rectSel, (CVkbbRect{0, 1, 2, 3}));
             EXPECT_EQ(d.nSelMode, 0);
             EXPECT_TRUE(d.arArea.isEmpty());
         }},
        {"the current cell moves to the start row",
         [] {
             // One call deletes column 1 and rows 1 and 2. The current column 2 survives and moves
             // to 1, while the current row 2 is deleted and falls back to the start row 1.
             CVkbbData d = Grid(3, 6);
             d.ptCur = {2, 2};
             return d;
         },
         [](CVkbbDoc& doc) { EXPECT_TRUE(doc.DeleteRowsColumns(1, 1, 1, 2)); },
         [](const CVkbbData& d) { EXPECT_EQ(d.ptCur, CVkbbPair(1, 1)); }},
        {"deletions that do not fit change nothing",
         [] { return Grid(3, 4); },
         [](CVkbbDoc& doc) {
             // In turn: two rows from row 3 of four, two columns from column 2 of three, no rows
             // or columns at all, a negative start, and a start just past the last cell with zero
             // counts. Each returns false and must leave the grid as Grid built it.
             EXPECT_FALSE(doc.DeleteRowsColumns(0, 3, 0, 2));
             EXPECT_FALSE(doc.DeleteRowsColumns(2, 0, 2, 0));
             EXPECT_FALSE(doc.DeleteRowsColumns(0, 0, 0, 0));
             EXPECT_FALSE(doc.DeleteRowsColumns(-1, 0, 1, 0));
             EXPECT_FALSE(doc.DeleteRowsColumns(3, 4, 0, 0));
         },
         [](const CVkbbData& d) {
             const CVkbbData original = Grid(3, 4);
             EXPECT_EQ(d.arCell, original.arCell);
             EXPECT_EQ(d.arRowHeight, original.arRowHeight);
         }},
    };
    // Each case gets a fresh document. The loop ends at the first case with a failure, because
    // HasFailure stays true for the rest of the test and would blame the cases after it as well.
    for (const auto& c : cases) {
        CVkbbDoc doc;
        doc.bbData = c.make();
        c.change(doc);
        c.check(doc.bbData);
        ExpectConsistent(doc.bbData, c.name);
        if (HasFailure()) {
            ADD_FAILURE() << c.name;
            return;
        }
    }
}

// A 3 x 4 report in a pane of a window.
class RowsColsCommands : public ReportEditTest {
protected:
    // Opens an empty report through the template, so that it gets a real frame and view, and then
    // puts the given grid into its document. The member doc points to the latest report opened,
    // which is what the tests read afterwards.
    CVkbbView* openGrid(CVkbbData data)
    {
        doc = reportTemplate()->OpenReport(QString(), 0, -1, QString(), false, false);
        EXPECT_NE(doc, nullptr);
        doc->bbData = data;
        return doc->GetFrame()->GetActiveView();
    }
    // Runs a command whose dialog the handler fills; the messages shown.
    QStringList run(CVkbbView* view, int id, const std::function<void(CVkDlg&)>& handler)
    {
        // Both scripts must exist before the command starts, because the command opens its dialog
        // modally and returns after the dialog has closed. The null second argument makes the view
        // carry the command out; passing a CCmdUI instead asks for its enabled state, as the limit
        // test does.
        PromptScript prompts;
        VkModalScript script;
        script.then(handler);
        view->OnFormatCmdMsg(id, nullptr);
        return prompts.messages();
    }
    // Returns a handler that fills start row, start column, row count and column count and then
    // presses OK. It captures its arguments by value, since it runs later, when the dialog is open
    // and the caller's temporaries may be gone.
    static std::function<void(CVkDlg&)> rowsCols(const QString& row, const QString& column, int rows, int columns)
    {
        return [=](CVkDlg& dialog) {
            dialog.GetDlgItemAs<QLineEdit>(1025)->setText(row);
            dialog.GetDlgItemAs<QLineEdit>(1027)->setText(column);
            dialog.GetDlgItemAs<QLineEdit>(1029)->setText(QString::number(rows));
            dialog.GetDlgItemAs<QLineEdit>(1031)->setText(QString::number(columns));
            dialog.SendCommand(IDOK);
        };
    }
    CVkbbDoc* doc = nullptr;
};

TEST_F(RowsColsCommands, InsertAndDeleteLogOnlyRealChangesAndUndo)
{
    CVkbbView* view = openGrid(Grid(3, 4));
    const CVkbbData before = doc->bbData;
    // Zero counts: nothing recorded.
    run(view, ID_INSERT_ROWS_COLUMNS, rowsCols(u"2"_s, u"B"_s, 0, 0));
    run(view, ID_DELETE_ROWS_COLUMNS, rowsCols(u"2"_s, u"B"_s, 0, 0));
    EXPECT_TRUE(doc->undoLog.isEmpty());
    EXPECT_TRUE(doc->rowColLog.isEmpty());
    EXPECT_TRUE(doc->undoSnaps.isEmpty());

    // Row 2 and column B are index 1, so old cell (1, 1) moves to (1 + 1, 1 + 2) = (2, 3). Rows
    // and columns inserted by one command make one entry in the row and column log and one undo
    // step.
    run(view, ID_INSERT_ROWS_COLUMNS, rowsCols(u"2"_s, u"B"_s, 2, 1));
    EXPECT_EQ(doc->bbData.nRowNum, 6);
    EXPECT_EQ(doc->bbData.nColNum, 4);
    EXPECT_EQ(doc->bbData.GetCell(2, 3), u"1.1"_s);
    ASSERT_EQ(doc->rowColLog.size(), 1);
    EXPECT_EQ(doc->rowColLog[0].nRows, 2);
    EXPECT_EQ(doc->undoLog.last().nKind, 10);
    // One row and two columns go from the grown 6 x 4 grid, which leaves 5 rows and 2 columns. The
    // two undo calls then take back the deletion and the insertion in that order, and both log
    // entries must vanish along with the cell changes.
    run(view, ID_DELETE_ROWS_COLUMNS, rowsCols(u"1"_s, u"A"_s, 1, 2));
    EXPECT_EQ(doc->bbData.nRowNum, 5);
    EXPECT_EQ(doc->bbData.nColNum, 2);
    ASSERT_EQ(doc->rowColLog.size(), 2);
    EXPECT_TRUE(doc->rowColLog[1].IsDeletion());
    EXPECT_EQ(doc->undoSnaps.size(), 2);
    view->OnEditUndo();
    view->OnEditUndo();
    EXPECT_EQ(doc->bbData.arCell, before.arCell);
    EXPECT_EQ(doc->bbData.arLineStyle, before.arLineStyle);
    EXPECT_TRUE(doc->rowColLog.isEmpty());
}

// An insertion or deletion that moves cells formulas refer to says so at once, naming how
// many and the first ones; the formulas keep their texts. Answered Yes it is undone in one
// step; one that moves no referenced cell says nothing.
TEST_F(RowsColsCommands, MovingCellsFormulasReferToIsToldAndUndoneInOneStep)
{
    // The formulas stand in C6, D6, B5 and A1. Layer 1 is announced as 取数公式 and layer 2 as 审核公式.
    // The name #z1 in A1 looks like a cell reference but is not one, so that formula must not
    // appear in a message.
    const auto grid = [] {
        CVkbbData d = Grid(4, 6);
        CVkbbData::SetCellLayer(d.arCell[d.CellIndex(2, 5)], u"sum(\"C2:C3\")"_s, 1);
        CVkbbData::SetCellLayer(d.arCell[d.CellIndex(3, 5)], u"get(\"C3\")/get(\"C5\")"_s, 1);
        CVkbbData::SetCellLayer(d.arCell[d.CellIndex(1, 4)], u"get(B2)=fj1(1001,#y)"_s, 2);
        CVkbbData::SetCellLayer(d.arCell[d.CellIndex(0, 0)], u"fj1(1001,#z1)"_s, 1);  // no cell
        return d;
    };
    const QString insert = u"插入行、栏后，有 %1 个公式引用的单元格移动了位置，公式未改动，它们现在指向别的单元格：\n\n"_s;
    const struct {
        const char* name;
        int command;
        QString row, column;
        int rows, columns;
        QString told;  // "" nothing
    } cases[] = {
        // Each formula is named where it stands after the change.
        {"two rows at row 3", ID_INSERT_ROWS_COLUMNS, u"3"_s, u"A"_s, 2, 0,
         insert.arg(3) + u"C8 取数公式：sum(\"C2:C3\")\nD8 取数公式：get(\"C3\")/get(\"C5\")\n变量 #h：get(D6)+1"_s},
        {"a column at C", ID_INSERT_ROWS_COLUMNS, u"1"_s, u"C"_s, 0, 1,
         insert.arg(3) + u"D6 取数公式：sum(\"C2:C3\")\nE6 取数公式：get(\"C3\")/get(\"C5\")\n变量 #h：get(D6)+1"_s},
        {"a row below all", ID_INSERT_ROWS_COLUMNS, u"7"_s, u"A"_s, 1, 0, {}},
        {"a row deleted at 2", ID_DELETE_ROWS_COLUMNS, u"2"_s, u"A"_s, 1, 0,
         u"删除行、栏后，有 4 个公式引用的单元格移动了位置，公式未改动，它们现在指向别的单元格：\n\n"_s +
             u"B4 审核公式：get(B2)=fj1(1001,#y)\nC5 取数公式：sum(\"C2:C3\")\nD5 取数公式：get(\"C3\")/get(\"C5\")\n"_s +
             u"变量 #h：get(D6)+1"_s},
    };
    for (const auto& c : cases) {
        // A case that expects a message runs twice, answered No and then Yes. A case without one
        // breaks out after the first round, as there is no question to answer.
        for (const int answer : {IDNO, IDYES}) {
            SCOPED_TRACE(std::string(c.name) + (answer == IDYES ? " undone" : " kept"));
            CVkbbView* view = openGrid(grid());
            // Copies of a report leave its variables out: they are the report's own.
            doc->bbData.varTab.vars.append(CVkVar(u"#h"_s, u"get(D6)+1"_s, 4, QString()));
            // The formula get(D6)+1 belongs to a variable and not to a cell, which is why the
            // message lists it by the name #h at the end. The current cell set next is C3, and the
            // status bar has to show it again after the undo.
            doc->bbData.ptCur = {2, 2};
            const CVkbbData before = doc->bbData;
            PromptScript prompts;
            // An answer is queued just for cases that must ask, so the silent case runs without a
            // prepared reply.
            if (!c.told.isEmpty())
                prompts.answer(answer);
            VkModalScript script;
            script.then(rowsCols(c.row, c.column, c.rows, c.columns));
            view->OnFormatCmdMsg(c.command, nullptr);
            if (c.told.isEmpty()) {
                EXPECT_TRUE(prompts.messages().isEmpty());
            } else {
                ASSERT_EQ(prompts.messages().size(), 1);
                const QString verb = c.command == ID_INSERT_ROWS_COLUMNS ? u"插入"_s : u"删除"_s;
                EXPECT_EQ(prompts.messages()[0], c.told + u"\n\n撤销这次"_s + verb + u"吗？"_s);
                // The mask strips the icon and default-button bits from the message box style,
                // leaving the kind of buttons to compare.
                EXPECT_EQ(prompts.shown().at(0).style & MB_TYPEMASK, unsigned(MB_YESNO));
            }
            if (answer == IDYES && !c.told.isEmpty()) {
                // No undo command is sent here: the Yes alone must restore the cells, the row
                // count and the row and column log.
                EXPECT_EQ(doc->bbData.arCell, before.arCell);
                EXPECT_EQ(doc->bbData.nRowNum, before.nRowNum);
                EXPECT_TRUE(doc->rowColLog.isEmpty());
                // The status bar names the cell the frame is back on.
                EXPECT_EQ(doc->GetFrame()->GetStatusPane(2)->text(), u"C栏,3行"_s);
            } else {
                // Puts both sizes into one number, so that a change of either shows: 6 rows and 4
                // columns give 604, two more rows 804, one more column 605. It works while there
                // are fewer than 100 columns.
                EXPECT_NE(doc->bbData.nRowNum * 100 + doc->bbData.nColNum, before.nRowNum * 100 + before.nColNum);
                // Formulas keep their texts.
                QStringList fetch;
                doc->bbData.GetLayerArray(fetch, 1);
                EXPECT_TRUE(fetch.contains(u"sum(\"C2:C3\")"_s));
            }
            // deleteLater merely queues the frame's deletion until events are processed, so the
            // round ends with Settle before the next openGrid.
            doc->GetFrame()->deleteLater();
            Settle();
            if (c.told.isEmpty())
                break;
        }
    }
}

// The keys of dialog 行、栏操作 as a person sees them: Enter goes from field to field in the
// order they are shown and from the column count on to 确认, which a further Enter presses
// (Enter in a field never confirms at once, as in every dialog); while a field has the focus no
// button is drawn as the default one, and a focused button is the one Enter presses.
TEST_F(RowsColsCommands, EnterStepsThroughTheFieldsToConfirm)
{
    // Controls carry their dialog id as object name, so the focus is read back as a text such as
    // "1025". An empty text means that no widget has the focus.
    const auto focus = [] {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    };
    // Keys go to whichever widget has the focus at that moment, as with a real keyboard. The test
    // thus follows the dialog's own focus moves instead of addressing a field directly.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                          const QString& text = QString()) {
        PressUserKey(QApplication::focusWidget(), key, modifiers, text);
    };
    const auto drawnDefault = [](CVkDlg& dialog) {
        QStringList ids;
        for (int id : {IDOK, IDCANCEL})
            if (dialog.GetDlgItemAs<QPushButton>(id)->isDefault())
                ids << QString::number(id);
        return ids;
    };
    CVkbbView* view = openGrid(Grid(3, 4));
    QStringList focused, defaultInAField;
    bool openOnConfirm = false;
    const QStringList messages = run(view, ID_INSERT_ROWS_COLUMNS, [&](CVkDlg& dialog) {
        // Qt gives keyboard focus to widgets of the active window, so the dialog is activated and
        // pending events are handled before the first key is sent.
        QApplication::setActiveWindow(&dialog);
        dialog.GetDlgItem(1025)->setFocus();
        QCoreApplication::processEvents();
        focused << focus();
        // One entry for each field in the order of the Enter key: start row left alone, 2 rows,
        // start column left alone, 1 column. Ctrl+A selects the old content first, so that the
        // digit replaces it instead of being added to it.
        for (const auto& typed : {QString(), u"2"_s, QString(), u"1"_s}) {
            if (!typed.isEmpty()) {
                press(Qt::Key_A, Qt::ControlModifier);
                press(Qt::Key(Qt::Key_0 + typed.toInt()), Qt::NoModifier, typed);
            }
            // Appending an empty list adds nothing. The collected list therefore stays empty
            // exactly when neither button was the default one in any of the four fields.
            defaultInAField << drawnDefault(dialog);
            press(Qt::Key_Return);
            focused << focus();
        }
        // Records that the Enter in the last field just moved the focus to OK: the dialog is still
        // shown and has no result yet. The Enter after it closes the dialog.
        openOnConfirm = dialog.isVisible() && dialog.GetResult() == 0;
        press(Qt::Key_Return);
    });
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(focused, (QStringList{u"1025"_s, u"1029"_s, u"1027"_s, u"1031"_s, u"1"_s}));
    EXPECT_EQ(defaultInAField, QStringList());
    EXPECT_TRUE(openOnConfirm);
    // The start fields kept row 1 and column A, so two rows and one column went in front of the
    // whole grid: 4 + 2 = 6 rows, 3 + 1 = 4 columns, and old cell (0, 0) now at column 1, row 2.
    EXPECT_EQ(doc->bbData.nRowNum, 6);
    EXPECT_EQ(doc->bbData.nColNum, 4);
    EXPECT_EQ(doc->bbData.GetCell(1, 2), u"0.0"_s);

    // Tabbed onto 取消, Enter cancels: nothing is inserted.
    run(view, ID_INSERT_ROWS_COLUMNS, [&](CVkDlg& dialog) {
        QApplication::setActiveWindow(&dialog);
        // A column count is typed before leaving the field, so an Enter that confirmed instead of
        // cancelling would show as more than 4 columns. The first Tab reaches OK, the second
        // Cancel, whose id is 2.
        dialog.GetDlgItem(1031)->setFocus();
        QCoreApplication::processEvents();
        press(Qt::Key_1, Qt::NoModifier, u"1"_s);
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        EXPECT_EQ(focus(), u"2"_s);
        press(Qt::Key_Return);
        EXPECT_EQ(dialog.GetResult(), IDCANCEL);
    });
    EXPECT_EQ(doc->bbData.nColNum, 4);
}

TEST_F(RowsColsCommands, TheInsertLimit)
{
    const struct {
        int rows;
        bool enabled;
    } cases[] = {{899, true}, {900, false}};
    // With a CCmdUI the command is not run but asked whether it may be. The limit is 900 rows: 899
    // still leaves room for one more, 900 for none.
    for (const auto& c : cases) {
        CVkbbView* view = openGrid(Grid(1, c.rows));
        CCmdUI ui(ID_INSERT_ROWS_COLUMNS);
        ASSERT_TRUE(view->OnFormatCmdMsg(ID_INSERT_ROWS_COLUMNS, &ui));
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.rows;
    }
    // At 899 rows the dialog allows one more row, not two.
    CVkbbView* view = openGrid(Grid(1, 899));
    const QStringList refused = run(view, ID_INSERT_ROWS_COLUMNS, [](CVkDlg& dialog) {
        auto& rc = dynamic_cast<CVkbbRowColDlg&>(dialog);
        // A spin step of -1 raises the value. The row count goes from 0 to 1, and the next step is
        // refused because 899 + 2 would pass 900. Typing 2 gets round the spin control, so OK has
        // to check the sum again; it shows the message and leaves the dialog open for the
        // corrected count.
        EXPECT_TRUE(rc.OnSpin(1030, -1));
        EXPECT_FALSE(rc.OnSpin(1030, -1));
        EXPECT_EQ(rc.GetDlgItemAs<QLineEdit>(1029)->text(), u"1"_s);
        rc.GetDlgItemAs<QLineEdit>(1029)->setText(u"2"_s);
        rc.SendCommand(IDOK);
        EXPECT_TRUE(rc.isVisible());
        rc.GetDlgItemAs<QLineEdit>(1029)->setText(u"1"_s);
        rc.SendCommand(IDOK);
    });
    EXPECT_EQ(refused, QStringList({u"企图增加的行数太多！"_s}));
    EXPECT_EQ(doc->bbData.nRowNum, 900);
}

TEST(VkbbRowsColsDialogs, RowColumnDialogChecks)
{
    // Mode 1 inserts and mode 0 deletes. Deleting two rows from row 10 of 10 fails, from row 9 it
    // just fits. Inserting may start one past the end, so row 6 of 5 and column AB, index 27 of
    // 27, are accepted with a count, while row 7 is refused even with counts of 0. The letters AA
    // give index 26.
    const struct {
        int mode, rows, columns;
        QString startRow, startColumn;
        int rowCount, columnCount;
        QString message;  // "" accepted
        int focus;
        CVkbbRect result;  // start column, start row, column count, row count
    } cases[] = {
        {0, 10, 3, u"10"_s, u"A"_s, 2, 0, u"企图删除的行数太多！"_s, 1029, {}},
        {0, 10, 3, u"9"_s, u"A"_s, 2, 0, {}, 0, {0, 8, 0, 2}},
        {1, 5, 27, u"1"_s, u"AA"_s, 0, 1, {}, 0, {26, 0, 1, 0}},
        {1, 5, 27, u"6"_s, u"AB"_s, 1, 0, {}, 0, {27, 5, 0, 1}},
        {1, 5, 27, u"7"_s, u"A"_s, 0, 0, u"开始行不合理！"_s, 1025, {}},
        {1, 5, 27, u"x"_s, u"A"_s, 0, 0, u"开始行不合理！"_s, 1025, {}},
        {0, 5, 27, u"1"_s, u"AC"_s, 0, 0, u"开始栏不合理！"_s, 1027, {}},
        {1, 5, 58, u"1"_s, u"A"_s, 0, 3, u"企图增加的栏数太多！"_s, 1031, {}},
        {0, 5, 3, u"1"_s, u"C"_s, 0, 2, u"企图删除的栏数太多！"_s, 1031, {}},
    };
    for (const auto& c : cases) {
        CVkbbRowColDlg dialog(c.mode);
        dialog.m_nRows = c.rows;
        dialog.m_nColumns = c.columns;
        // Row and column 1 count from 0, so the fields must open with "2" and "B".
        dialog.m_nCurrentRow = 1;
        dialog.m_nCurrentColumn = 1;
        PromptScript prompts;
        VkModalScript script;
        QString focus;
        script.then([&](CVkDlg& d) {
            EXPECT_EQ(d.GetDlgItemAs<QLabel>(1047)->text(), c.mode ? u"行处开始增加"_s : u"行处开始删除"_s);
            EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1025)->text(), u"2"_s);
            EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1027)->text(), u"B"_s);
            d.GetDlgItemAs<QLineEdit>(1025)->setText(c.startRow);
            d.GetDlgItemAs<QLineEdit>(1027)->setText(c.startColumn);
            d.GetDlgItemAs<QLineEdit>(1029)->setText(QString::number(c.rowCount));
            d.GetDlgItemAs<QLineEdit>(1031)->setText(QString::number(c.columnCount));
            d.SendCommand(IDOK);
            // After a refusal the dialog is still open and has put the focus on the field to
            // correct. It is read inside the handler, before DoModal returns.
            if (QWidget* w = d.focusWidget())
                focus = w->objectName();
        });
        const int result = dialog.DoModal();
        const QString name = c.startRow + u' ' + c.startColumn;
        // The returned start and counts are compared for accepted input; for refused input it is
        // the single message and the focused field that count.
        if (c.message.isEmpty()) {
            EXPECT_EQ(result, IDOK) << qPrintable(name);
            EXPECT_EQ(CVkbbRect({dialog.m_nStartColumn, dialog.m_nStartRow, dialog.m_nColumnCount, dialog.m_nRowCount}),
                      c.result)
                << qPrintable(name);
        } else {
            EXPECT_EQ(prompts.messages(), QStringList({c.message})) << qPrintable(name);
            EXPECT_EQ(focus, QString::number(c.focus)) << qPrintable(name);
        }
    }
}

TEST(VkbbRowsColsDialogs, SizeDialog)
{
    // The first two flags say which sizes the dialog opens ready to set, the last two which ones
    // it must report after OK. A size whose result flag is false is not compared, so its 0 in the
    // table is a filler.
    const struct {
        const char* name;
        bool setWidth, setHeight;
        std::function<void(CVkbbRowHeightDlg&)> act;
        QString message;
        int focus;
        bool resultWidth, resultHeight;
        int width, height;
    } cases[] = {
        {"mixed widths: heights only", false, true,
         [](CVkbbRowHeightDlg& d) {
             // With the width not to be set, 1016 is checked, the column fields are disabled and
             // the width field shows 20.0 instead of the 201 passed in. Sizes are held in tenths
             // of the shown value: height 90 appears as 9.0 and the typed 12.3 comes back as 123.
             EXPECT_TRUE(d.GetDlgItemAs<QRadioButton>(1016)->isChecked());
             EXPECT_FALSE(d.GetDlgItem(1024)->isEnabled());
             EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1032)->text(), u"20.0"_s);
             EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1009)->text(), u"9.0"_s);
             d.GetDlgItemAs<QLineEdit>(1009)->setText(u"12.3"_s);
         },
         {}, 0, false, true, 0, 123},
        {"200.0 is accepted, the spin stops there", true, true,
         [](CVkbbRowHeightDlg& d) {
             EXPECT_EQ(d.GetDlgItemAs<QLabel>(1037)->text(), u"3.6厘米"_s);
             EXPECT_EQ(d.GetDlgItemAs<QLabel>(1012)->text(), u"4 行"_s);
             // The spin takes 199.9 up to the maximum 200.0 and then refuses another step. The
             // maximum itself is valid and comes back as 2000, next to the untouched height 90.
             d.GetDlgItemAs<QLineEdit>(1032)->setText(u"199.9"_s);
             EXPECT_TRUE(d.OnSpin(1031, -1));
             EXPECT_FALSE(d.OnSpin(1031, -1));
             EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1032)->text(), u"200.0"_s);
         },
         {}, 0, true, true, 2000, 90},
        {"width only, out of range: the width takes the focus", true, false,
         [](CVkbbRowHeightDlg& d) {
             // The mirror image of the first case: 1015 is checked and the height field shows 8.0
             // instead of the passed 90. A width of 200.1 lies just above the maximum, so OK
             // refuses it and reports no result.
             EXPECT_TRUE(d.GetDlgItemAs<QRadioButton>(1015)->isChecked());
             EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1009)->text(), u"8.0"_s);
             d.GetDlgItemAs<QLineEdit>(1032)->setText(u"200.1"_s);
             EXPECT_FALSE(d.IsFieldInRange(1032));
         },
         u"栏宽不合理！"_s, 1032, false, false, 0, 0},
        {"rows the wrong way round", true, true,
         [](CVkbbRowHeightDlg& d) { d.GetDlgItemAs<QLineEdit>(1004)->setText(u"4"_s); },
         u"开始行或终止行不合理！"_s, 1004, false, false, 0, 0},
        {"keep turned off fills the fields", false, false,
         [](CVkbbRowHeightDlg& d) {
             // Neither size is set at first, so the row fields are disabled as well. Clicking 1016
             // turns the keeping of the widths off: the column fields open up, the end column
             // reads C from range index 2, and OK now reports the width 201.
             EXPECT_FALSE(d.GetDlgItem(1004)->isEnabled());
             d.GetDlgItemAs<QRadioButton>(1016)->click();
             EXPECT_TRUE(d.GetDlgItem(1024)->isEnabled());
             EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1027)->text(), u"C"_s);
         },
         {}, 0, true, false, 201, 0},
    };
    for (const auto& c : cases) {
        CVkbbRowHeightDlg dialog;
        dialog.m_rowHeights = {80, 90, 90, 100};
        dialog.m_colWidths = {201, 201, 201};
        dialog.m_nRows = 4;
        dialog.m_nColumns = 3;
        // Columns B to C and rows 2 to 3. Setting the start row to 4 therefore puts it behind the
        // end row 3, which is the wrong order that one of the cases expects to be refused.
        dialog.m_range = {1, 1, 2, 2};
        dialog.m_nWidth = 201;
        dialog.m_nHeight = 90;
        dialog.m_bSetWidth = c.setWidth;
        dialog.m_bSetHeight = c.setHeight;
        PromptScript prompts;
        VkModalScript script;
        QString focus;
        script.then([&](CVkDlg& d) {
            auto& sizes = dynamic_cast<CVkbbRowHeightDlg&>(d);
            c.act(sizes);
            sizes.SendCommand(IDOK);
            if (QWidget* w = sizes.focusWidget())
                focus = w->objectName();
        });
        const int result = dialog.DoModal();
        if (c.message.isEmpty()) {
            EXPECT_EQ(result, IDOK) << c.name;
            EXPECT_EQ(dialog.m_bSetWidth, c.resultWidth) << c.name;
            EXPECT_EQ(dialog.m_bSetHeight, c.resultHeight) << c.name;
            if (c.resultWidth) {
                EXPECT_EQ(dialog.m_nWidth, c.width) << c.name;
            }
            if (c.resultHeight) {
                EXPECT_EQ(dialog.m_nHeight, c.height) << c.name;
            }
        } else {
            EXPECT_EQ(prompts.messages(), QStringList({c.message})) << c.name;
            EXPECT_EQ(focus, QString::number(c.focus)) << c.name;
        }
    }
}

TEST(VkbbRowsColsDialogs, NumberFormatDialog)
{
    {
        // The first two arguments are the minimum and maximum number of decimals. With both at 2
        // the number 123 is filled up to 123.00 and 123.123 is cut to 123.12.
        CVkbbNumFormatDlg dialog(2, 2, true);
        VkModalScript script;
        script.then([](CVkDlg& d) {
            auto& format = dynamic_cast<CVkbbNumFormatDlg&>(d);
            EXPECT_EQ(format.PreviewLines(),
                      QStringList({u"123 --> 123.00"_s, u"123.12 --> 123.12"_s, u"123.123 --> 123.12"_s}));
            EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1045)->text(), u"2 位小数"_s);
            // The minimum cannot pass the maximum; the maximum goes up to 6.
            EXPECT_FALSE(format.OnSpin(1049, -1));
            // Four steps raise the maximum from 2 to 6 and a fifth is refused. Only now can the
            // minimum rise to 3, so that 123 shows as 123.000 while 123.1234567 is rounded to six
            // decimals, 123.123457.
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(format.OnSpin(1051, -1));
            EXPECT_FALSE(format.OnSpin(1051, -1));
            EXPECT_TRUE(format.OnSpin(1049, -1));
            EXPECT_EQ(format.PreviewLines(),
                      QStringList({u"123 --> 123.000"_s, u"123.123 --> 123.123"_s, u"123.1234 --> 123.1234"_s,
                                   u"123.123456 --> 123.123456"_s, u"123.1234567 --> 123.123457"_s}));
            // The decimals fields pass the focus on.
            d.GetDlgItem(1045)->setFocus();
            EXPECT_NE(d.focusWidget(), d.GetDlgItem(1045));
            d.SendCommand(IDOK);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetResult(), CVkbbPair(3, 6));
        EXPECT_FALSE(dialog.IsKept());
    }
    {
        // A minimum of -1 stands for a format without decimals to choose: the spin control is
        // disabled, the preview shows a plain text, and OK hands the pair (-1, 0) back unchanged.
        CVkbbNumFormatDlg dialog(-1, 0, true);
        VkModalScript script;
        script.then([](CVkDlg& d) {
            EXPECT_FALSE(d.GetDlgItem(1049)->isEnabled());
            EXPECT_TRUE(d.GetDlgItemAs<QRadioButton>(1093)->isChecked());
            EXPECT_EQ(dynamic_cast<CVkbbNumFormatDlg&>(d).PreviewLines(), QStringList({u"Zelquin软件公司"_s}));
            d.SendCommand(IDOK);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetResult(), CVkbbPair(-1, 0));
    }
}

TEST_F(RowsColsCommands, NumberFormatAndSizeCommands)
{
    CVkbbView* view = openGrid(Grid(3, 4));
    // A reference into the open document, so the checks below see what the commands and undo steps
    // did to it. The formats and heights to compare with are copies for that reason.
    CVkbbData& d = doc->bbData;
    // Gives rows 0 and 1 the same height while columns 0 and 1 stay 200 and 201 wide. The size
    // dialog therefore opens with the widths kept and the heights ready to set. The format (-1, 0)
    // in the first cell makes the selection mixed for the format dialog.
    d.arRowHeight[1] = 80;
    d.arNumFmt[d.CellIndex(0, 0)] = {-1, 0};
    d.nSelMode = 2;
    d.rectSel = {0, 0, 1, 1};
    const QList<CVkbbPair> formats = d.arNumFmt;
    // A mixed selection opens with "保持原状" ticked: OK then changes nothing.
    run(view, ID_NUMBER_FORMAT, [](CVkDlg& dialog) {
        EXPECT_TRUE(dialog.GetDlgItemAs<QCheckBox>(1025)->isChecked());
        dialog.SendCommand(IDOK);
    });
    EXPECT_EQ(d.arNumFmt, formats);
    EXPECT_TRUE(doc->undoLog.isEmpty());
    // Unticking the box lets the chosen format through. It reaches the selected cells, of which
    // two opposite corners are checked, and leaves cell (2, 2) outside the selection alone. The
    // change is one undo step of kind 6.
    run(view, ID_NUMBER_FORMAT, [](CVkDlg& dialog) {
        dialog.GetDlgItemAs<QCheckBox>(1025)->click();
        dialog.GetDlgItemAs<QRadioButton>(1092)->click();
        dialog.SendCommand(IDOK);
    });
    for (int i : {d.CellIndex(0, 0), d.CellIndex(1, 1)})
        EXPECT_EQ(d.arNumFmt[i], CVkbbPair(0, 0)) << i;
    EXPECT_EQ(d.arNumFmt[d.CellIndex(2, 2)], CVkbbPair(2, 2));
    ASSERT_EQ(doc->undoLog.size(), 1);
    EXPECT_EQ(doc->undoLog.last().nKind, 6);
    view->OnEditUndo();
    EXPECT_EQ(d.arNumFmt, formats);

    // Sizes, also in a read-only report: kind 3, undone.
    doc->bReadOnly = 1;
    // The selection is set again, so that this part does not depend on what the format command and
    // its undo left of it.
    d.nSelMode = 2;
    d.rectSel = {0, 0, 1, 1};
    const QList<std::int32_t> heights = d.arRowHeight;
    run(view, ID_ROW_COLUMN_SIZE, [](CVkDlg& dialog) {
        EXPECT_TRUE(dialog.GetDlgItemAs<QRadioButton>(1016)->isChecked());  // widths 200, 201 differ
        dialog.GetDlgItemAs<QLineEdit>(1009)->setText(u"15.5"_s);
        dialog.SendCommand(IDOK);
    });
    // The typed 15.5 is stored as 155 in the two selected rows. Rows 2 and 3 keep 100 and 110, and
    // the kept widths stay as they were although they differ.
    EXPECT_EQ(d.arRowHeight, QList<std::int32_t>({155, 155, 100, 110}));
    EXPECT_EQ(d.arColWidth, QList<std::int32_t>({200, 201, 202}));
    ASSERT_EQ(doc->undoLog.last().nKind, 3);
    doc->bReadOnly = 0;
    view->OnEditUndo();
    EXPECT_EQ(d.arRowHeight, heights);
}

// Insert, save, insert, save, undo, undo, save: every sub-table, in files and in the year
// file, keeps the report's shape and its texts in their cells.
TEST_F(RowsColsCommands, SubTablesFollowInsertionsAndTheirUndoAcrossSaves)
{
    const CVkbbData parent = Grid(3, 4);
    // The first sub-table lies beside the report under its name, the second one level deeper in a
    // folder of that name. In the year file the same nesting is written as "1" and "1\1".
    const QStringList fileSubs = {folders.path(u"表.QRS"_s), folders.path(u"表/1.QRS"_s)};
    const QStringList dbSubs = {u"1"_s, u"1\\1"_s};
    // The prefix tells the tables apart and the rest names the original place: "s1:2.0" is
    // sub-table 1, row 2, column 0. A text that ends up in the wrong table or cell is recognised
    // at once.
    const auto subTable = [](int i) {
        CVkbbData sub = Grid(3, 4);
        for (QString& cell : sub.arCell)
            cell.prepend(QStringLiteral("s%1:").arg(i));
        return sub;
    };
    for (const bool database : {false, true}) {
        if (database) {
            CVkbbData stored = parent;
            ASSERT_TRUE(stored.SaveToDb(8, QString(), false, db()));
            for (int i = 0; i < dbSubs.size(); ++i)
                ASSERT_TRUE(subTable(i).SaveSubTableToDb(8, dbSubs[i], true, db()));
            doc = reportTemplate()->OpenReport(QString(), 1, 8, QString(), false, false);
        } else {
            const QString report = folders.path(u"表.QRX"_s);
            ASSERT_TRUE(parent.SaveFile(report));
            for (int i = 0; i < fileSubs.size(); ++i) {
                // The nested sub-table needs its folder before it can be saved; for the other one
                // the folder exists already and mkpath leaves it as it is.
                QDir().mkpath(QFileInfo(fileSubs[i]).absolutePath());
                ASSERT_TRUE(subTable(i).SaveFile(fileSubs[i]));
            }
            doc = reportTemplate()->OpenReport(report, 0, -1, QString(), false, false);
        }
        ASSERT_NE(doc, nullptr);
        CVkbbView* view = doc->GetFrame()->GetActiveView();
        // Saving must succeed without asking or reporting anything, so messages are collected for
        // each save and printed if there are any.
        const auto save = [this] {
            PromptScript prompts;
            EXPECT_TRUE(doc->DoFileSave());
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
        };
        // The text of sub-table i at (c, r).
        const auto subCell = [&](int i, int c, int r) {
            if (database)
                return column(u"Select sValue From bbInfo6 Where nNo=8 And sSubNo=? And nx=? And ny=?"_s,
                              {dbSubs[i], std::int64_t(c + 1), std::int64_t(r + 1)})
                    .value(0);
            CVkbbData sub;
            EXPECT_TRUE(sub.LoadFile(fileSubs[i]));
            return sub.GetCell(c, r);
        };
        const auto subShape = [&](int i) {
            if (database)
                return CVkbbPair(count(u"Select Max(nx) From bbInfo6 Where nNo=8 And sSubNo=?"_s, {dbSubs[i]}),
                                 count(u"Select Max(ny) From bbInfo6 Where nNo=8 And sSubNo=?"_s, {dbSubs[i]}));
            CVkbbData sub;
            EXPECT_TRUE(sub.LoadFile(fileSubs[i]));
            return CVkbbPair(sub.nColNum, sub.nRowNum);
        };
        // Every sub-table's cell (c, r) holds its text of the original cell given, or nothing.
        const auto expectSubTables = [&](int columns, int rows, const std::function<CVkbbPair(int, int)>& original) {
            for (int i = 0; i < 2; ++i) {
                // A table in the year file stores its filled cells: the last row and column.
                const CVkbbPair last = original(columns - 1, rows - 1);
                // In the year file the size can be seen just from the highest stored column and
                // row. It is compared only if the last cell is filled, since otherwise the stored
                // maximum need not reach the edge.
                if (!database || last.first >= 0) {
                    EXPECT_EQ(subShape(i), CVkbbPair(columns, rows)) << database << i;
                }
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < columns; ++c) {
                        const CVkbbPair from = original(c, r);
                        // Grid writes a text as row.column, while the pair holds the column first,
                        // so the two members are put in the other way round.
                        const QString expected = from.first < 0 ? QString()
                                                                : QStringLiteral("s%1:%2.%3").arg(i).arg(from.second).arg(
                                                                      from.first);
                        EXPECT_EQ(subCell(i, c, r), expected) << database << " " << i << " " << c << "," << r;
                    }
            }
        };
        run(view, ID_INSERT_ROWS_COLUMNS, rowsCols(u"2"_s, u"B"_s, 1, 1));
        save();
        // Column 1 and row 1 are new, and whatever lies behind them is one place further on. Cell
        // (3, 4), for example, must hold the original (2, 3), the text "s0:3.2" in the first
        // sub-table.
        expectSubTables(4, 5, [](int c, int r) {
            return c == 1 || r == 1 ? CVkbbPair(-1, -1) : CVkbbPair(c > 1 ? c - 1 : c, r > 1 ? r - 1 : r);
        });
        run(view, ID_INSERT_ROWS_COLUMNS, rowsCols(u"1"_s, u"A"_s, 2, 0));
        save();
        // Two more rows on top push the row inserted before from 1 to 3. Row 2 is original row 0,
        // and rows from 4 on are three further down than at first: cell (2, 4) holds the original
        // (1, 1).
        expectSubTables(4, 7, [](int c, int r) {
            if (r < 2 || c == 1 || r == 3)
                return CVkbbPair(-1, -1);
            return CVkbbPair(c > 1 ? c - 1 : c, r > 3 ? r - 3 : r - 2);
        });
        // Both insertions have already been saved into the sub-tables. Undoing them restores the
        // report in memory, and the next save has to take the rows and columns out of the stored
        // sub-tables again.
        view->OnEditUndo();
        view->OnEditUndo();
        QStringList texts;
        doc->GetLayerArray(texts, 0);
        EXPECT_EQ(texts, parent.arCell) << database;
        save();
        expectSubTables(3, 4, [](int c, int r) { return CVkbbPair(c, r); });
        EXPECT_FALSE(doc->IsModified());
        doc->GetFrame()->deleteLater();
        Settle();
        // A failure ends the test here, so the year file round does not add errors of its own to
        // those of the files.
        if (HasFailure())
            return;
    }
}

TEST_F(RowsColsCommands, TheFormatMenu)
{
    CVkbbView* view = openGrid(Grid(3, 4));
    QMenu* format = nullptr;
    // The menu is found by its title, as it is shown to the user. The order of its commands is
    // part of the check.
    for (QMenu* menu : doc->GetFrame()->GetMenus())
        if (menu->title() == u"格式(&O)"_s)
            format = menu;
    ASSERT_NE(format, nullptr);
    QList<int> ids;
    // The object name of an action is its command number; separators have none to compare and are
    // skipped.
    for (QAction* action : format->actions())
        if (!action->isSeparator())
            ids << action->objectName().toInt();
    EXPECT_EQ(ids, QList<int>({43301, 43304, 43303, 43302, 43317, 43305, 43318}));
    // Read-only: only the size command stays.
    doc->bReadOnly = 1;
    // The frame must still handle each command of a read-only report and report its state, so a
    // disabled entry is told apart from one that nobody answers for.
    for (int id : ids) {
        CCmdUI ui(id);
        ASSERT_TRUE(doc->GetFrame()->OnCmdMsg(id, &ui)) << id;
        EXPECT_EQ(ui.m_bEnabled, id == 43305) << id;
    }
    (void)view;
}

} // namespace
