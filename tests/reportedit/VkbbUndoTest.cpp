/*
 * Checks the undo and redo logs of a report document: how entries are recorded, replayed and
 * dropped, and how the change counters follow them. An entry goes in through RecordUndo, which
 * stamps it and moves the counters, and comes out through TakeEntry; the caller then records the
 * replaced state in the other log. Size, alignment and line changes travel as text lines holding
 * old values, so a replay has to copy the arrays, apply the text and then diff against the copies
 * to get its inverse.
 */
#include "reportedit/ReportEditFixture.h"

#include <array>
#include <gtest/gtest.h>

namespace {

using Counters = std::array<int, 10>;

Counters CountersOf(const CVkbbDoc& doc)
{
    // Exactly ten values are read, so nChange must hold at least that many. The copy lets a test
    // compare all counters at once.
    Counters c{};
    std::copy(doc.nChange, doc.nChange + 10, c.begin());
    return c;
}

// A saved (not new) report file document of 3 x 3 cells.
void MakeSaved(CVkbbDoc& doc)
{
    // The literal indices in the texts below depend on this size. Cells count as row * 3 + column,
    // so cell (1, 2) is 7; grid points have one more per row, so point (0, 1) is 4.
    doc.bbData.SetGridSize(3, 3);
    doc.sFilePath = u"/tmp/r.QRX"_s;
}

// Layer and position stay unset here; RecordUndo fills them in from the document.
CBbUndoRec Entry(int kind, const QString& text = QString())
{
    CBbUndoRec entry;
    entry.nKind = kind;
    entry.sText = text;
    return entry;
}

// Undo as the view's undo command does: take from the undo log, switch to the entry's
// layer, record the replaced state in the redo log.
bool UndoOnce(CVkbbDoc& doc)
{
    CBbUndoRec entry;
    if (!doc.TakeEntry(entry, true))
        return false;
    // Must come before RecordUndo, which stamps the document's layer on the entry and picks the
    // counters by it.
    doc.nLayer = entry.nLayer;
    // The flags in order: take the position from the document, write to the undo log (here false,
    // so the redo log, and the counters go down), empty the redo log. The last must be false, or
    // each undo would discard the ones undone before it.
    doc.RecordUndo(entry, true, false, false);
    return true;
}

TEST(VkbbUndo, EachKindMovesItsCountersAndUndoingAllReturnsToUnmodified)
{
    struct Step {
        int kind;
        int layer;
        Counters after;  // the counters once this entry is recorded (cumulative)
    };
    // Keep each table within 20 steps: a longer one would push its oldest entries out of the log,
    // and fewer could be undone than were recorded.
    const struct {
        bool subTable;
        std::vector<Step> steps;
    } documents[] = {
        {false,
         {
             {0, 0, {1, 1, 0, 1, 0, 0, 0, 0, 0, 0}},    // layer 0, layer 0's counter 3, kind + 1
             {1, 0, {2, 1, 1, 2, 0, 0, 0, 0, 0, 0}},
             {2, 0, {3, 1, 1, 4, 0, 0, 0, 0, 0, 0}},    // kind 2 in layer 0 moves counter 3 twice
             {3, 0, {3, 1, 1, 4, 1, 0, 0, 0, 0, 0}},
             {4, 0, {3, 1, 1, 4, 1, 1, 0, 0, 0, 0}},
             {5, 0, {3, 1, 1, 4, 1, 1, 1, 0, 0, 0}},
             {6, 0, {3, 1, 1, 4, 1, 1, 1, 1, 0, 0}},
             {102, 0, {4, 2, 1, 4, 1, 1, 1, 1, 0, 0}},  // a parent table: counters 1 and 0
             {103, 0, {4, 2, 2, 4, 1, 1, 1, 1, 0, 0}},
             {10, 0, {4, 2, 2, 4, 1, 1, 1, 1, 0, 0}},   // structural entries move none
         }},
        {true,
         {
             {0, 0, {1, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
             {0, 3, {1, 2, 0, 2, 0, 0, 0, 0, 0, 0}},    // layer 3: counter 3 and kind + 1
             {1, 3, {1, 2, 1, 3, 0, 0, 0, 0, 0, 0}},
             {2, 3, {1, 2, 1, 5, 0, 0, 0, 0, 0, 0}},
             {4, 3, {1, 2, 1, 5, 0, 1, 0, 0, 0, 0}},
             {102, 3, {1, 3, 1, 6, 0, 1, 0, 0, 0, 0}},  // a sub-table: counters 1 and 3
             {103, 3, {1, 3, 2, 6, 0, 1, 0, 0, 0, 0}},
         }},
    };
    for (const auto& document : documents) {
        CVkbbDoc doc;
        MakeSaved(doc);
        doc.bSubTable = document.subTable;
        for (const Step& step : document.steps) {
            doc.nLayer = step.layer;
            doc.RecordUndo(Entry(step.kind), true, true, true);
            EXPECT_EQ(CountersOf(doc), step.after) << "kind " << step.kind << " layer " << step.layer;
            EXPECT_EQ(doc.undoLog.last().nLayer, step.layer);
            EXPECT_TRUE(doc.IsModified());
        }
        int undone = 0;
        while (UndoOnce(doc))
            ++undone;
        EXPECT_EQ(undone, int(document.steps.size()));
        // Undoing takes off what recording added. Kind 102 in layer 3 of a sub-table, for
        // instance, raised counters 1 and 3 by one each and now lowers both again.
        EXPECT_EQ(CountersOf(doc), Counters{});
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.redoLog.size(), qsizetype(document.steps.size()));

        // A redo records into the undo log without emptying the redo log; a new change does.
        CBbUndoRec entry;
        ASSERT_TRUE(doc.TakeEntry(entry, false));
        doc.RecordUndo(entry, true, true, false);
        EXPECT_EQ(doc.redoLog.size(), qsizetype(document.steps.size()) - 1);
        // Gives the redo side a snapshot, so that the check below shows it being emptied along
        // with the log.
        doc.redoSnaps.append(CVkbbData());
        doc.RecordUndo(Entry(0), true, true, true);
        EXPECT_TRUE(doc.redoLog.isEmpty());
        EXPECT_TRUE(doc.redoSnaps.isEmpty());
    }
}

TEST(VkbbUndo, TheTwentyFirstEntryDropsTheOldestWithItsSnapshot)
{
    CVkbbDoc doc;
    MakeSaved(doc);
    CVkbbData first;
    first.sNa = u"first"_s;
    CVkbbData second;
    second.sNa = u"second"_s;
    // RecordUndo adds no snapshots itself, so they are put in by hand, in the order of the two
    // structural entries (kind 10) they belong to.
    doc.undoSnaps = {first, second};
    doc.RecordUndo(Entry(10, u"0 1 0 1"_s), true, true, true);
    doc.RecordUndo(Entry(10, u"0 2 0 1"_s), true, true, true);
    // Two structural and 18 plain entries fill the log to its limit of 20 with nothing dropped
    // yet.
    for (int i = 0; i < 18; ++i)
        doc.RecordUndo(Entry(0, QString::number(i)), true, true, true);
    EXPECT_EQ(doc.undoLog.size(), 20);
    EXPECT_EQ(doc.undoSnaps.size(), 2);

    doc.RecordUndo(Entry(0, u"21st"_s), true, true, true);
    EXPECT_EQ(doc.undoLog.size(), 20);
    EXPECT_EQ(doc.undoLog.first().sText, u"0 2 0 1"_s);
    ASSERT_EQ(doc.undoSnaps.size(), 1);
    EXPECT_EQ(doc.undoSnaps.first().sNa, u"second"_s);

    // The next change drops that structural entry with its snapshot; a plain one goes alone.
    doc.RecordUndo(Entry(0), true, true, true);
    EXPECT_TRUE(doc.undoSnaps.isEmpty());
    EXPECT_EQ(doc.undoLog.first().sText, u"0"_s);
    // No structural entry is left to own this snapshot; it only shows that dropping the plain
    // entry "0" leaves the snapshots alone.
    doc.undoSnaps.append(second);
    doc.RecordUndo(Entry(0), true, true, true);
    EXPECT_EQ(doc.undoSnaps.size(), 1);
    EXPECT_EQ(doc.undoLog.first().sText, u"1"_s);
}

TEST(VkbbUndo, AReadOnlyDocumentRecordsButStaysUnmodified)
{
    CVkbbDoc doc;
    MakeSaved(doc);
    doc.bReadOnly = 1;
    // In a writable document these kinds would move counters 0 to 4 between them.
    for (int kind : {0, 1, 2, 3, 102})
        doc.RecordUndo(Entry(kind), true, true, true);
    EXPECT_EQ(doc.undoLog.size(), 5);
    EXPECT_EQ(CountersOf(doc), Counters{});
    EXPECT_FALSE(doc.IsModified());
}

TEST(VkbbUndo, EntriesTakeThePositionAndTypingGroupsClose)
{
    CVkbbDoc doc;
    MakeSaved(doc);
    doc.bbData.ptCur = {2, 1};
    doc.bbData.nEditCaret = 4;
    doc.RecordUndo(Entry(1), true, true, true);
    EXPECT_EQ(doc.undoLog.last().nCol, 2);
    EXPECT_EQ(doc.undoLog.last().nRow, 1);
    EXPECT_EQ(doc.undoLog.last().nTextPos, 4);
    // Closing turns the last entry from kind 1 into kind 0 in place; no entry is added.
    doc.CloseTypingGroup();
    EXPECT_EQ(doc.undoLog.last().nKind, 0);

    CBbUndoRec entry;
    ASSERT_TRUE(doc.TakeEntry(entry, true));
    EXPECT_FALSE(doc.TakeEntry(entry, true));
    // TakeEntry only removes; without a RecordUndo call after it, the redo log stays empty.
    EXPECT_FALSE(doc.TakeEntry(entry, false));
}

TEST(VkbbUndo, SizeChangesAreWrittenAndReplayedAsText)
{
    CVkbbDoc doc;
    MakeSaved(doc);
    doc.bbData.arColWidth[2] = 200;
    const QList<std::int32_t> widths = doc.bbData.arColWidth;
    const QList<std::int32_t> heights = doc.bbData.arRowHeight;
    doc.bbData.arColWidth[2] = 300;

    CBbUndoRec entry;
    // The old arrays are compared with the document's current ones, and the text keeps the old
    // value: 0 for a column, index 2, width 200.
    ASSERT_TRUE(doc.DiffSizes(widths, heights, entry));
    EXPECT_EQ(entry.nKind, 3);
    EXPECT_EQ(entry.sText, u"0 2 200\n"_s);
    entry.nCol = 2;
    // The first flag is false so that the entry keeps its own column 2, which ApplySizes later
    // makes the current cell.
    doc.RecordUndo(entry, false, true, true);

    // The replay: copy, apply, record the inverse.
    ASSERT_TRUE(doc.TakeEntry(entry, true));
    const QList<std::int32_t> beforeWidths = doc.bbData.arColWidth;
    const QList<std::int32_t> beforeHeights = doc.bbData.arRowHeight;
    doc.ApplySizes(entry);
    EXPECT_EQ(doc.bbData.arColWidth[2], 200);
    EXPECT_EQ(doc.bbData.ptCur, CVkbbPair(2, 0));
    CBbUndoRec inverse;
    ASSERT_TRUE(doc.DiffSizes(beforeWidths, beforeHeights, inverse));
    EXPECT_EQ(inverse.sText, u"0 2 300\n"_s);

    // Equal arrays give nothing.
    EXPECT_FALSE(doc.DiffSizes(doc.bbData.arColWidth, doc.bbData.arRowHeight, inverse));
}

TEST(VkbbUndo, ReplayReadsOnlyWhatItKnows)
{
    CVkbbDoc doc;
    MakeSaved(doc);
    // Kind 3: rows by any first number but 0, arrays grow, reading stops at a short line.
    CBbUndoRec sizes = Entry(3, u"1 1 55\n7 5 66\n0 0 11\n\n0 1 99\n"_s);
    // The second line names row 5, so the row heights grow to 5 + 1 = 6. The empty line ends the
    // reading, and column 1 keeps its default width.
    doc.ApplySizes(sizes);
    EXPECT_EQ(doc.bbData.arRowHeight[1], 55);
    ASSERT_EQ(doc.bbData.arRowHeight.size(), 6);
    EXPECT_EQ(doc.bbData.arRowHeight[5], 66);
    EXPECT_EQ(doc.bbData.arColWidth[0], 11);
    EXPECT_EQ(doc.bbData.arColWidth[1], CVkbbData::kDefaultColWidth);

    // Kind 4: unknown first numbers are skipped; a line shorter than three characters ends it.
    CBbUndoRec align = Entry(4, u"9 0 1 1\n0 4 2 1\n1 4 0 1\n2 4 1 1\n0\n0 0 7 7\n"_s);
    // First number 0 sets the alignment, 1 the span start and 2 the span end. Cell 0 stays
    // untouched because "0 0 7 7" follows the short line.
    doc.ApplyAlignment(align);
    EXPECT_EQ(doc.bbData.arAlign[4], CVkbbPair(2, 1));
    EXPECT_EQ(doc.bbData.arSpanFrom[4], CVkbbPair(0, 1));
    EXPECT_EQ(doc.bbData.arSpanTo[4], CVkbbPair(1, 1));
    EXPECT_EQ(doc.bbData.arAlign[0], CVkbbPair(0, 0));
}

TEST(VkbbUndo, AlignmentAndLineDiffsRoundTrip)
{
    CVkbbDoc doc;
    MakeSaved(doc);
    CVkbbData& d = doc.bbData;
    const CVkbbData before = d;
    d.arAlign[d.CellIndex(1, 2)] = {3, 1};
    d.arSpanFrom[d.CellIndex(2, 2)] = {1, 2};
    d.arLineStyle[d.PointIndex(3, 3)] = {2, 0};
    d.arLineColor[d.PointIndex(0, 1)] = {0xFF, 0xFF00};
    d.arBackColor[d.CellIndex(2, 0)] = 0xFFFFFF00;  // beyond a signed long: read back whole

    CBbUndoRec align, lines;
    ASSERT_TRUE(doc.DiffAlignment(before.arAlign, before.arSpanFrom, before.arSpanTo, align));
    ASSERT_TRUE(doc.DiffLines(before.arLineStyle, before.arLineColor, before.arBackColor, lines));
    EXPECT_EQ(align.sText, u"0 7 0 0\n1 8 0 0\n"_s);
    // Here 0 marks a line style, 1 a line colour and 2 a background. 12632256 is the default grey
    // 0xC0C0C0, written for both directions of point 4; a background has one value, so its last
    // number is 0.
    EXPECT_EQ(lines.sText, u"1 4 12632256 12632256\n0 15 1 1\n2 2 16777215 0\n"_s);

    // Taken before the replay overwrites d, as the inverse below needs the changed state.
    const CVkbbData after = d;
    doc.ApplyAlignment(align);
    doc.ApplyLines(lines);
    EXPECT_EQ(d.arAlign, before.arAlign);
    EXPECT_EQ(d.arSpanFrom, before.arSpanFrom);
    EXPECT_EQ(d.arLineStyle, before.arLineStyle);
    EXPECT_EQ(d.arLineColor, before.arLineColor);
    EXPECT_EQ(d.arBackColor, before.arBackColor);

    // And forwards again from the inverse.
    CBbUndoRec redo;
    // The document is back at its old state, so diffing against the changed arrays yields a text
    // that leads forwards.
    ASSERT_TRUE(doc.DiffLines(after.arLineStyle, after.arLineColor, after.arBackColor, redo));
    doc.ApplyLines(redo);
    EXPECT_EQ(d.arBackColor, after.arBackColor);
    EXPECT_EQ(d.arLineColor, after.arLineColor);
}

} // namespace
