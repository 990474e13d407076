/*
 * Drives copy, cut, paste, undo and redo through the view's command methods and reads the results
 * from the document. Selection, current cell and caret are set straight in the document's data, so
 * no window is shown and no events are sent. The later tests also build undo records by hand, in
 * the order a command has to keep: old state saved, data changed, record made. Everything rests on
 * undo and redo giving back the arrays exactly.
 */
#include "reportedit/ReportEditFixture.h"
#include "reportedit/VkbbView.h"

#include "app/VkApp.h"
#include "platform/Clipboard.h"
#include "report/BbDataType.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// A 3 x 3 report "c,r" in a pane, the current cell (1, 0).
struct EditPane {
    CVkbbDoc doc;
    std::unique_ptr<CVkbbView> view;
    EditPane()
    {
        doc.bbData.SetGridSize(3, 3);
        // Row by row: entry 5 is "2,1", column 2 of row 1.
        for (int i = 0; i < 9; ++i)
            doc.bbData.arCell[i] = u"%1,%2"_s.arg(i % 3).arg(i / 3);
        doc.bbData.ptCur = {1, 0};
        view = std::make_unique<CVkbbView>(&doc);
    }
    QString Cell(int column, int row) const { return doc.bbData.GetCell(column, row); }
    void SelectRange(int left, int top, int right, int bottom)
    {
        // Mode 2 selects whole cells, mode 1 a stretch of text within the current cell, mode 0
        // nothing. The corners may come in either order, as in the copy test's (1, 1, 0, 0).
        doc.bbData.nSelMode = 2;
        doc.bbData.rectSel = {left, top, right, bottom};
    }
};

using VkbbEditCommands = ReportEditTest;

// A copy is kept twice: plain on the clipboard and with its format codes in the module's
// sFormattedCopy. The second is used while the clipboard still holds the program's own text, and
// is dropped once other text is pasted.
TEST_F(VkbbEditCommands, CopyKeepsCodesInsideTheProgramAndPastesPlainTextFromOutside)
{
    auto* module = dynamic_cast<CBbDataType*>(FindDataType(3));
    ASSERT_NE(module, nullptr);
    EditPane e;
    e.doc.bbData.arCell[1] = Coded(u"~Gb"_s);
    e.SelectRange(1, 1, 0, 0);
    ASSERT_TRUE(e.view->OnEditCopy());
    QString clip;
    ASSERT_TRUE(GetClipboardText(clip, ClipboardFormatText));
    EXPECT_EQ(clip, u"0,0\tb\n0,1\t1,1\n"_s);
    EXPECT_EQ(module->sFormattedCopy, Coded(u"0,0\t~Gb\n0,1\t1,1\n"_s));

    // Pasted within the program the bold survives; a range selected only collapses.
    e.view->OnEditPaste();
    EXPECT_EQ(e.doc.bbData.nSelMode, 0);
    EXPECT_EQ(e.Cell(1, 1), u"1,1"_s);
    e.doc.bbData.ptCur = {1, 1};
    e.view->OnEditPaste();
    EXPECT_EQ(e.Cell(2, 1), Coded(u"~Gb"_s));
    EXPECT_EQ(e.Cell(1, 2), u"0,1"_s);
    // One record after two pastes: the first merely ended the selection and recorded nothing.
    EXPECT_EQ(e.doc.undoLog.size(), 1);

    // Text from another program (CR LF, a last line without LF) at the second-to-last column:
    // two columns filled, the third dropped, one undo for both rows.
    ASSERT_TRUE(PutClipboardText(u"x\ty\tz\r\nu\tv\tw"_s, ClipboardFormatText));
    const QStringList before = e.doc.bbData.arCell;
    // The paste starts at column 1 of three, so "x" and "y" fit while "z" would need a column 3.
    e.doc.bbData.ptCur = {1, 0};
    e.view->OnEditPaste();
    EXPECT_TRUE(module->sFormattedCopy.isEmpty());
    EXPECT_EQ(QStringList({e.Cell(1, 0), e.Cell(2, 0), e.Cell(1, 1), e.Cell(2, 1), e.Cell(0, 0)}),
              QStringList({u"x"_s, u"y"_s, u"u"_s, u"v"_s, u"0,0"_s}));
    e.view->OnEditUndo();
    EXPECT_EQ(e.doc.bbData.arCell, before);
    e.view->OnEditRedo();
    EXPECT_EQ(e.Cell(2, 1), u"v"_s);
}

TEST_F(VkbbEditCommands, OneCellGoesInAtTheCaretAndCutEmptiesTheSelection)
{
    EditPane e;
    e.doc.bbData.nEditCaret = 1;
    ASSERT_TRUE(PutClipboardText(u"资\r\n"_s, ClipboardFormatText));
    e.view->OnEditPaste();
    EXPECT_EQ(e.Cell(1, 0), u"1资,0"_s);
    // Caret positions count a Chinese character as two: 1 + 2 = 3. The cut below, from 4 back to
    // 1, therefore takes the character and the comma after it.
    EXPECT_EQ(e.doc.bbData.nEditCaret, 3);
    ASSERT_EQ(e.doc.undoLog.size(), 1);
    EXPECT_EQ(e.doc.undoLog.last().nKind, 0);

    // A text selection cut: the clipboard has it, the cell loses it.
    e.doc.bbData.nSelMode = 1;
    e.doc.bbData.nEditSelFrom = 4;
    e.doc.bbData.nEditSelTo = 1;
    e.view->OnEditCut();
    QString clip;
    ASSERT_TRUE(GetClipboardText(clip, ClipboardFormatText));
    EXPECT_EQ(clip, u"资,"_s);
    EXPECT_EQ(e.Cell(1, 0), u"10"_s);
    e.view->OnEditUndo();
    e.view->OnEditUndo();
    EXPECT_EQ(e.Cell(1, 0), u"1,0"_s);
}

// The copy of an empty current cell is a line end alone; pasted, it empties the cell it lands
// in (inserted at the caret it changed nothing and said nothing), and undo gives the text back.
TEST_F(VkbbEditCommands, ACopiedEmptyCellEmptiesTheCellItIsPastedInto)
{
    EditPane e;
    e.doc.bbData.arCell[1] = QString();
    e.doc.bbData.ptCur = {1, 0};
    ASSERT_TRUE(e.view->OnEditCopy());
    QString clip;
    ASSERT_TRUE(GetClipboardText(clip, ClipboardFormatText));
    EXPECT_EQ(clip, u"\n"_s);
    e.doc.bbData.ptCur = {1, 1};
    // A caret inside the text, so that emptying the cell can be told from inserting nothing at the
    // caret.
    e.doc.bbData.nEditCaret = 1;
    e.view->OnEditPaste();
    EXPECT_EQ(e.Cell(1, 1), QString());
    EXPECT_EQ(e.doc.bbData.nEditCaret, 0);
    EXPECT_EQ(e.Cell(0, 1), u"0,1"_s);
    e.view->OnEditUndo();
    EXPECT_EQ(e.Cell(1, 1), u"1,1"_s);
}

TEST_F(VkbbEditCommands, UndoAndRedoOfEveryKindLeaveTheArraysAsTheyWere)
{
    EditPane e;
    CVkbbDoc& doc = e.doc;
    CVkbbData& d = doc.bbData;
    const CVkbbData start = d;
    // Each record is made after its change and carries what is needed to take that change back.
    const auto record = [&doc](CBbUndoRec entry) { doc.RecordUndo(entry, false, true, true); };

    CBbUndoRec cell;  // kind 0 and 1: the previous string
    cell.nKind = 1;
    cell.nCol = 2;
    cell.sText = d.arCell[2];
    d.arCell[2] = u"typed"_s;
    record(cell);
    CBbUndoRec block;  // kinds 2 and 102: a block
    block.nKind = 102;
    block.nRow = 1;
    // PasteText changes the cells from column 0 of row 1 on, and the text it returns goes into the
    // record for undo.
    block.sText = d.PasteText(u"p\tq\n"_s, 0, 1);
    record(block);
    CBbUndoRec sizes;
    // Copies taken before the change; DiffSizes builds the record by comparing them with the
    // document's present arrays. Alignment and lines work the same way below.
    const QList<std::int32_t> widths = d.arColWidth, heights = d.arRowHeight;
    d.arColWidth[1] = 0;
    d.arRowHeight[2] = 99;
    ASSERT_TRUE(doc.DiffSizes(widths, heights, sizes));
    record(sizes);
    CBbUndoRec align;
    const QList<CVkbbPair> a = d.arAlign, from = d.arSpanFrom, to = d.arSpanTo;
    d.arAlign[4] = {2, 1};
    ASSERT_TRUE(doc.DiffAlignment(a, from, to, align));
    record(align);
    CBbUndoRec lines;
    const QList<CVkbbPair> styles = d.arLineStyle, colors = d.arLineColor;
    const QList<COLORREF> backs = d.arBackColor;
    d.arLineStyle[5] = {2, 0};
    d.arBackColor[3] = 0x123456;
    ASSERT_TRUE(doc.DiffLines(styles, colors, backs, lines));
    record(lines);
    CBbUndoRec format;
    format.nKind = 6;
    d.nSelMode = 2;
    d.rectSel = {0, 0, 1, 0};
    format.sText = doc.SetNumberFormat(0, 4, true);
    ASSERT_FALSE(format.sText.isEmpty());
    record(format);
    const CVkbbData end = d;

    const auto same = [](const CVkbbData& x, const CVkbbData& y) {
        EXPECT_EQ(x.arCell, y.arCell);
        EXPECT_EQ(x.arColWidth, y.arColWidth);
        EXPECT_EQ(x.arRowHeight, y.arRowHeight);
        EXPECT_EQ(x.arAlign, y.arAlign);
        EXPECT_EQ(x.arLineStyle, y.arLineStyle);
        EXPECT_EQ(x.arBackColor, y.arBackColor);
        EXPECT_EQ(x.arNumFmt, y.arNumFmt);
    };
    // Six records were made above, and undo takes them back from the last to the first. Redo then
    // has to arrive at the same end state.
    for (int i = 0; i < 6; ++i)
        e.view->OnEditUndo();
    EXPECT_TRUE(doc.undoLog.isEmpty());
    EXPECT_EQ(doc.redoLog.size(), 6);
    same(d, start);
    for (int i = 0; i < 6; ++i)
        e.view->OnEditRedo();
    EXPECT_TRUE(doc.redoLog.isEmpty());
    same(d, end);
}

TEST_F(VkbbEditCommands, StructuralUndoKeepsTheRowAndColumnLogInLineAcrossSaves)
{
    EditPane e;
    CVkbbDoc& doc = e.doc;
    const CVkbbData original = doc.bbData;
    // Two row insertions, each followed by a save (which empties the log).
    for (int row : {1, 2}) {
        // The snapshot has to be taken before the grid grows, as it holds the state that undo
        // returns to.
        doc.undoSnaps.append(doc.bbData);
        doc.bbData.SetGridSize(3, doc.bbData.nRowNum + 1);
        CBbUndoRec entry;
        entry.nKind = 10;
        entry.sText = u"0 %1 0 1"_s.arg(row);
        doc.RecordUndo(entry, false, true, true);
        doc.rowColLog.clear();
    }
    // The log is empty after the saves, so these undos have no entry to cancel and must log their
    // own reverse instead: one row fewer at row 2, then one fewer at row 1.
    e.view->OnEditUndo();
    e.view->OnEditUndo();
    EXPECT_EQ(doc.bbData.nRowNum, original.nRowNum);
    ASSERT_EQ(doc.rowColLog.size(), 2);
    EXPECT_EQ(doc.rowColLog[0].nRow, 2);
    EXPECT_EQ(doc.rowColLog[0].nRows, -1);
    EXPECT_EQ(doc.rowColLog[1].nRow, 1);
    EXPECT_EQ(doc.rowColLog[1].nRows, -1);
    // The redo of the first insertion takes exactly its reverse off again.
    e.view->OnEditRedo();
    // Redoing the insertion at row 1 cancels the -1 logged last; the -1 at row 2 stays, as that
    // insertion is still undone and keeps its redo snapshot.
    EXPECT_EQ(doc.rowColLog.size(), 1);
    EXPECT_EQ(doc.bbData.nRowNum, original.nRowNum + 1);
    EXPECT_EQ(doc.undoLog.size(), 1);
    EXPECT_EQ(doc.redoSnaps.size(), 1);
}

} // namespace
