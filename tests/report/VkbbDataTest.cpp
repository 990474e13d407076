/*
 * Tests the report model CVkbbData: its defaults, copying, resizing, the exchange of cell blocks
 * as text, and the layers packed into one cell string. Grids filled with numbered texts show which
 * cell a value came from. Block text separates cells by tabs and ends rows with line feeds, and
 * GetChangedText produces what PasteText accepts, so several tests paste a result back and expect
 * the earlier grid. The layer tests go from single strings to whole grids, where a write to layer
 * 0 or 3 also depends on what the other holds.
 */
#include "report/VkbbData.h"

#include <gtest/gtest.h>

namespace {

// Splits a cell string into layers counted from 0, so three separators make layers 0 to 3.
const QChar kSep(0x01);
// In block text this stands for a cell that keeps its content, which an empty string could not
// express because it clears the cell.
const QString kSame(QChar(0x03));
// The literal is split because B is a hex digit and would otherwise be read as part of the escape.
const QString kBold = QStringLiteral("\x1b" "B");            // a markup of a letter
// The value runs up to 0x1c, so stripping must remove the font name and its terminator too, not
// just the letter.
const QString kFont = QStringLiteral("\x1b" "O宋体\x1c");    // a markup with a value

// A grid whose cell (c, r) reads "c,r".
CVkbbData NumberedGrid(int columns, int rows)
{
    CVkbbData data;
    // Sizing comes first, since it creates the cells that the indexed writes below need.
    data.SetGridSize(columns, rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            data.arCell[data.CellIndex(c, r)] = QStringLiteral("%1,%2").arg(c).arg(r);
    return data;
}

TEST(VkbbDataModel, NewObjectHasTheDefaults)
{
    const CVkbbData data;
    EXPECT_EQ(data.nRowNum, 0);
    EXPECT_EQ(data.nColNum, 0);
    EXPECT_EQ(data.sCopyRight, QStringLiteral("Vkbb-> 1.0"));
    EXPECT_TRUE(data.sWritePsd.isEmpty());
    EXPECT_TRUE(data.sReadPsd.isEmpty());
    // Line styles and colours belong to grid points, one more than the cells in each direction, so
    // a grid of 0 by 0 still has 1 * 1 entry while the cell lists are empty.
    EXPECT_EQ(data.arLineStyle, QList<CVkbbPair>({{1, 1}}));
    EXPECT_EQ(data.arLineColor, QList<CVkbbPair>({{0xC0C0C0, 0xC0C0C0}}));
    EXPECT_TRUE(data.arCell.isEmpty());
    EXPECT_TRUE(data.arBackColor.isEmpty());
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(data.rectBound, (CVkbbRect{200, 250, 200, 200}));
    EXPECT_EQ(data.rectStatic, (CVkbbRect{1, 2, 1, 1}));
    EXPECT_EQ(data.sizePaper, CVkbbPair(2100, 2970));
    EXPECT_EQ(data.nScrFact, 100);
    EXPECT_EQ(data.nLpFact, 100);
    EXPECT_EQ(data.bIsRowFirst, 0);
    EXPECT_EQ(data.rectSel, CVkbbRect{});
    EXPECT_TRUE(data.varTab.vars.isEmpty());
    EXPECT_EQ(data.varTab.nSoft, 0);
    EXPECT_EQ(data.varTab.nNo, 0);
}

TEST(VkbbDataModel, CopiesCarryEverythingButTheVariables)
{
    CVkbbData original = NumberedGrid(2, 2);
    original.sNa = QStringLiteral("资产负债表");
    original.sHzProg = QStringLiteral("汇总");
    original.arNumFmt[1] = {-1, 0};
    original.arRowBreak = {1};
    // A value other than 0 or 1 shows that the field is carried over as a number; a bool would
    // read back as 1.
    original.bIsRowFirst = 3;
    original.rectSel = {0, 0, 1, 1};
    original.varTab.nSoft = 3;
    original.varTab.nNo = 7;
    original.varTab.vars.append(CVkVar(QStringLiteral("#m"), QStringLiteral("3"), 4, QStringLiteral("月份")));

    const CVkbbData copy(original);
    CVkbbData assigned;
    // The target gets a variable of its own, so the test can tell keeping the table from clearing
    // it or taking over #m.
    assigned.varTab.vars.append(CVkVar(QStringLiteral("#x"), QStringLiteral("1"), 4, QString()));
    assigned = original;

    // Pointers let the checks see these two objects; a list of values would copy each of them once
    // more.
    for (const CVkbbData* made : std::initializer_list<const CVkbbData*>{&copy, &assigned}) {
        EXPECT_EQ(made->sNa, original.sNa);
        EXPECT_EQ(made->sHzProg, original.sHzProg);
        EXPECT_EQ(made->arCell, original.arCell);
        EXPECT_EQ(made->arNumFmt, original.arNumFmt);
        EXPECT_EQ(made->arLineStyle, original.arLineStyle);
        EXPECT_EQ(made->arRowBreak, original.arRowBreak);
        EXPECT_EQ(made->bIsRowFirst, 3);
        EXPECT_EQ(made->rectSel, original.rectSel);
        EXPECT_NE(made->varTab, original.varTab);
    }
    EXPECT_TRUE(copy.varTab.vars.isEmpty());
    EXPECT_EQ(copy.varTab.nSoft, 0);
    // ASSERT stops the test here if the list is empty, because the next line indexes its first
    // entry.
    ASSERT_EQ(assigned.varTab.vars.size(), 1) << "an assignment leaves the target's own variables";
    EXPECT_EQ(assigned.varTab.vars[0].strName, QStringLiteral("#x"));
}

TEST(VkbbDataModel, GridSizeKeepsEachCellsFormatsWhereTheyWere)
{
    CVkbbData data = NumberedGrid(2, 2);
    data.arNumFmt[data.CellIndex(1, 1)] = {-1, 0};
    // Point (2, 2) is the bottom right corner of cell (1, 1), the last point of a grid of 2 by 2.
    data.arLineStyle[data.PointIndex(2, 2)] = {2, 3};
    data.arColWidth = {300, 310};

    data.SetGridSize(3, 1);
    ASSERT_EQ(data.arCell.size(), 3);
    // Cells go by column and row, not by list position: 0,1 and 1,1 leave with the second row, and
    // the new third column starts empty.
    EXPECT_EQ(data.arCell, QStringList({QStringLiteral("0,0"), QStringLiteral("1,0"), QString()}));
    EXPECT_EQ(data.arNumFmt, QList<CVkbbPair>({{2, 2}, {2, 2}, {2, 2}}));
    EXPECT_EQ(data.arLineStyle.size(), 4 * 2);
    // Existing widths stay and the added column gets the default 200.
    EXPECT_EQ(data.arColWidth, QList<std::int32_t>({300, 310, 200}));
    EXPECT_EQ(data.arRowHeight, QList<std::int32_t>({80}));

    data.SetGridSize(3, 3);
    // Shrinking to one row discarded the {2, 3} set above, and growing again brings back the
    // default, not the old value.
    EXPECT_EQ(data.arLineStyle[data.PointIndex(2, 2)], CVkbbPair(1, 1));
    EXPECT_EQ(data.arBackColor.size(), 9);
    EXPECT_EQ(data.arLineColor.size(), 16);
    EXPECT_EQ(data.arAlign.size(), 9);
    EXPECT_EQ(data.arSpanTo.size(), 9);
}

struct PasteCase {
    const char* name;
    QString text;
    // May be negative, which puts the first columns of the block outside the grid.
    int column;
    int row;
    // cells expected to differ afterwards, as (column, row, text)
    QList<std::tuple<int, int, QString>> written;
    // Covers just the part of the block inside the grid, with 0x03 for cells that the paste left
    // as they were.
    QString returned;
};

TEST(VkbbDataBlockText, PasteWritesTheBlockAndReturnsWhatUndoesIt)
{
    // The block is as wide as its longest row. With "a" above "b, c" the missing cell (1, 0) is
    // therefore cleared, and its old text 1,0 appears in the returned text.
    const QList<PasteCase> cases = {
        {"a row of two cells at the last column", QStringLiteral("X\tY\n"), 2, 1,
         {{2, 1, QStringLiteral("X")}}, QStringLiteral("2,1\n")},
        {"0x03 leaves its cell", kSame + QStringLiteral("\tZ\n"), 0, 0,
         {{1, 0, QStringLiteral("Z")}}, kSame + QStringLiteral("\t1,0\n")},
        {"a cell pasted with its own text", QStringLiteral("1,1\t甲\n"), 1, 1,
         {{2, 1, QStringLiteral("甲")}}, kSame + QStringLiteral("\t2,1\n")},
        {"a block inside the grid", QStringLiteral("a\tb\nc\td\n"), 0, 1,
         {{0, 1, QStringLiteral("a")}, {1, 1, QStringLiteral("b")}, {0, 2, QStringLiteral("c")}, {1, 2, QStringLiteral("d")}},
         QStringLiteral("0,1\t1,1\n0,2\t1,2\n")},
        {"a block past the bottom right corner", QStringLiteral("a\tb\nc\td\n"), 2, 2,
         {{2, 2, QStringLiteral("a")}}, QStringLiteral("2,2\n")},
        {"a block starting left of the grid", QStringLiteral("a\tb\n"), -1, 0,
         {{0, 0, QStringLiteral("b")}}, QStringLiteral("0,0\n")},
        {"rows of unequal length", QStringLiteral("a\nb\tc\n"), 0, 0,
         {{0, 0, QStringLiteral("a")}, {1, 0, QString()}, {0, 1, QStringLiteral("b")}, {1, 1, QStringLiteral("c")}},
         QStringLiteral("0,0\t1,0\n0,1\t1,1\n")},
        {"a text without tabs or line feeds is one cell", QStringLiteral("合计"), 1, 2,
         {{1, 2, QStringLiteral("合计")}}, QStringLiteral("1,2\n")},
        {"a last row without its line feed is not pasted", QStringLiteral("a\nb"), 0, 0,
         {{0, 0, QStringLiteral("a")}}, QStringLiteral("0,0\n")},
    };
    for (const PasteCase& test : cases) {
        SCOPED_TRACE(test.name);
        const CVkbbData before = NumberedGrid(3, 3);
        CVkbbData data = before;
        EXPECT_EQ(data.PasteText(test.text, test.column, test.row), test.returned);
        // Starting from the untouched grid means a write to a cell that the case does not list
        // also fails the comparison.
        CVkbbData expected = before;
        for (const auto& [c, r, text] : test.written)
            expected.arCell[expected.CellIndex(c, r)] = text;
        EXPECT_EQ(data.arCell, expected.arCell);

        // The returned text starts at the first column inside the grid, so a paste at column -1 is
        // undone at column 0. No case starts above the grid, so the row needs no such step.
        data.PasteText(test.returned, std::max(test.column, 0), test.row);
        EXPECT_EQ(data.arCell, before.arCell) << "pasting the returned text undoes the paste";
    }
}

TEST(VkbbDataBlockText, ChangedTextGivesTheBoundsAndTheEarlierStrings)
{
    const CVkbbData snapshot = NumberedGrid(4, 5);
    // The odd start values prove that the call sets the rectangle even when nothing differs. For 4
    // columns and 5 rows it becomes left 3, top 4, right 0, bottom 0, ready to be narrowed by
    // minimum and maximum.
    CVkbbRect rect{9, 9, 9, 9};
    EXPECT_EQ(NumberedGrid(4, 5).GetChangedText(snapshot, rect), QString());
    EXPECT_EQ(rect, (CVkbbRect{3, 4, 0, 0})) << "without a change the rectangle is the empty start";

    CVkbbData one = snapshot;
    one.arCell[one.CellIndex(2, 3)] = QStringLiteral("新");
    // The text holds the snapshot's string, not the new one, so pasting it restores the snapshot.
    EXPECT_EQ(one.GetChangedText(snapshot, rect), QStringLiteral("2,3\n"));
    EXPECT_EQ(rect, (CVkbbRect{2, 3, 2, 3}));

    CVkbbData two = snapshot;
    two.arCell[two.CellIndex(1, 0)] = QStringLiteral("甲");
    two.arCell[two.CellIndex(3, 2)] = QStringLiteral("乙");
    const QString text = two.GetChangedText(snapshot, rect);
    // The bounds enclose both changes, (1, 0) and (3, 2), giving 3 by 3 cells; the seven unchanged
    // ones are written as 0x03.
    EXPECT_EQ(rect, (CVkbbRect{1, 0, 3, 2}));
    EXPECT_EQ(text, QStringLiteral("1,0\t") + kSame + u'\t' + kSame + u'\n' + kSame + u'\t' + kSame + u'\t' + kSame
                        + u'\n' + kSame + u'\t' + kSame + QStringLiteral("\t3,2\n"));
    // The rectangle's left and top are where the text must be pasted; any other start would shift
    // the strings.
    two.PasteText(text, rect.left, rect.top);
    EXPECT_EQ(two.arCell, snapshot.arCell);

    // Only the common area counts; a report without cells has nothing to compare.
    CVkbbData grown = snapshot;
    grown.SetGridSize(6, 6);
    // Cell (5, 5) lies outside the common 4 by 5 cells and is ignored, while (0, 4) lies in their
    // last row and is reported.
    grown.arCell[grown.CellIndex(5, 5)] = QStringLiteral("外");
    grown.arCell[grown.CellIndex(0, 4)] = QStringLiteral("内");
    EXPECT_EQ(grown.GetChangedText(snapshot, rect), QStringLiteral("0,4\n"));
    EXPECT_EQ(rect, (CVkbbRect{0, 4, 0, 4}));
    EXPECT_EQ(CVkbbData().GetChangedText(snapshot, rect), QString());
}

TEST(VkbbDataLayers, PlainLayerIsTheFieldWithoutMarkup)
{
    const QString cell = kFont + QStringLiteral("合计") + kSep + QStringLiteral("=A1") + kSep + kSep + QStringLiteral("12");
    // The fifth entry asks for layer 4, which the cell lacks; it reads as empty, just like the
    // existing but empty layer 2.
    const QStringList expected = {QStringLiteral("合计"), QStringLiteral("=A1"), QString(), QStringLiteral("12"), QString()};
    for (int layer = 0; layer < expected.size(); ++layer)
        EXPECT_EQ(CVkbbData::GetPlainLayer(cell, layer), expected[layer]) << layer;
    EXPECT_EQ(CVkbbData::GetPlainLayer(QStringLiteral("项目"), 1), QString());
    // Collecting stops at the first plain character, so the markup after it is left out.
    EXPECT_EQ(CVkbbData::LeadingCodes(kBold + kFont + QStringLiteral("甲") + kBold), kBold + kFont);
    EXPECT_EQ(CVkbbData::StripCodes(kBold + QStringLiteral("甲") + kFont + QStringLiteral("乙")), QStringLiteral("甲乙"));
}

TEST(VkbbDataLayers, RawLayersCountsAndTrailingEmptyLayers)
{
    const QString cell = kFont + QStringLiteral("合计") + kSep + QStringLiteral("=A1") + kSep + kSep;
    EXPECT_EQ(CVkbbData::GetLayer(cell, 0), kFont + QStringLiteral("合计"));  // markup stays
    EXPECT_EQ(CVkbbData::GetLayer(cell, 1), QStringLiteral("=A1"));
    EXPECT_EQ(CVkbbData::GetLayer(cell, 3), QString());
    EXPECT_EQ(CVkbbData::GetLayer(cell, 4), QString());
    EXPECT_EQ(CVkbbData::GetLayer(cell, -1), QString());
    // GetLayer returns an empty string for both layer 3 and layer 4 of this cell; HasLayer tells
    // the empty layer from the absent one.
    const struct {
        int layer;
        bool present;
    } layers[] = {{-1, false}, {0, true}, {1, true}, {3, true}, {4, false}};
    for (const auto& c : layers)
        EXPECT_EQ(CVkbbData::HasLayer(cell, c.layer), c.present) << c.layer;
    EXPECT_FALSE(CVkbbData::HasLayer(QStringLiteral("项目"), 1));

    QString trimmed = cell;
    // Removal works from the end and stops at =A1, so layers 3 and 2 go together with their
    // separators.
    CVkbbData::DropEmptyTrailingLayers(trimmed);
    EXPECT_EQ(trimmed, kFont + QStringLiteral("合计") + kSep + QStringLiteral("=A1"));
    QString grown = QStringLiteral("甲");
    // Adds a single separator, so the text appended next becomes layer 1.
    CVkbbData::AppendLayerSeparator(grown);
    grown += QStringLiteral("=B2");
    EXPECT_EQ(CVkbbData::GetLayer(grown, 1), QStringLiteral("=B2"));
    // Report files and tables hold 0x01 between layers; every folder uses that one constant.
    EXPECT_EQ(kCellLayerSeparator, kSep);
}

TEST(VkbbDataLayers, SetCellLayerKeepsTheOtherLayers)
{
    struct Case {
        QString cell;
        QString text;
        int layer;
        QString expected;
    };
    const QString A = QStringLiteral("A");
    // Layer 3 takes text only if layer 0 is empty or just a comma; otherwise the separators are
    // added without the text. Replacing a filled layer 0 drops layer 3, so x, f, g, s becomes y,
    // f, g, but filling an empty layer 0 keeps s. Markup is stripped from text for layer 1 and
    // kept for layer 0.
    const QList<Case> cases = {
        {A + kSep + QStringLiteral("F") + kSep + QStringLiteral("G"), QStringLiteral("H"), 1,
         A + kSep + QStringLiteral("H") + kSep + QStringLiteral("G")},
        {A, QStringLiteral("T"), 3, QStringLiteral("A\x01\x01\x01") + QString()},  // parent text: no sub-table text
        {QString(), QStringLiteral("T"), 3, QStringLiteral("\x01\x01\x01T")},
        {QStringLiteral(","), QStringLiteral("123"), 3, QStringLiteral(",\x01\x01\x01" "123")},
        {QStringLiteral("合计"), QStringLiteral("123"), 3, QStringLiteral("合计\x01\x01\x01")},
        {QStringLiteral("x\x01" "f\x01" "g\x01" "s"), QStringLiteral("y"), 0, QStringLiteral("y\x01" "f\x01" "g")},
        {QStringLiteral("\x01" "f\x01" "g\x01" "s"), QStringLiteral("y"), 0, QStringLiteral("y\x01" "f\x01" "g\x01" "s")},
        {A, kBold + QStringLiteral("=B2"), 1, QStringLiteral("A\x01=B2")},
        {A, kBold + QStringLiteral("乙"), 0, kBold + QStringLiteral("乙")},
    };
    for (const Case& test : cases) {
        QString cell = test.cell;
        CVkbbData::SetCellLayer(cell, test.text, test.layer);
        EXPECT_EQ(cell, test.expected) << test.cell.toStdString() << " layer " << test.layer;
    }
}

TEST(VkbbDataLayers, LayerArraysReadAndMergeEveryCell)
{
    CVkbbData data;
    data.SetGridSize(2, 2);
    data.arCell = {kFont + QStringLiteral("项目"), QStringLiteral("本月\x01=zw(1)"), QString(),
                   QStringLiteral("\x01=A1\x01=A1>0\x01" "5")};
    QStringList layer1;
    data.GetLayerArray(layer1, 1);
    // The result has one entry per cell, empty where the cell has no such layer, so positions
    // match arCell.
    EXPECT_EQ(layer1, QStringList({QString(), QStringLiteral("=zw(1)"), QString(), QStringLiteral("=A1")}));

    const QStringList before = data.arCell;
    data.MergeLayerArray({QStringLiteral("x")}, 0);
    EXPECT_EQ(data.arCell, before) << "an array of another size changes nothing";

    // Plain texts replace layer 0 but the font markup in front of the first cell survives. The
    // last cell had no parent text before, so its layer 3 keeps the 5.
    data.MergeLayerArray({QStringLiteral("资产"), QStringLiteral("本年"), QStringLiteral("1"), QStringLiteral("2")}, 0);
    EXPECT_EQ(data.arCell, QStringList({kFont + QStringLiteral("资产"), QStringLiteral("本年\x01=zw(1)"),
                                        QStringLiteral("1"), QStringLiteral("2\x01=A1\x01=A1>0\x01" "5")}));

    // After the merge above all four cells have a parent text, so no 9 is stored and the last cell
    // loses its 5 as well.
    data.MergeLayerArray({QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9")}, 3);
    QStringList layer3;
    data.GetLayerArray(layer3, 3);
    EXPECT_EQ(layer3, QStringList({QString(), QString(), QString(), QString()}))
        << "cells with a parent text take no sub-table text";
    // Clearing the cell removes its parent text, which lets layer 3 accept the 7 with three
    // separators in front.
    data.arCell[2] = QString();
    data.MergeLayerArray({QString(), QString(), QStringLiteral("7"), QString()}, 3);
    EXPECT_EQ(data.arCell[2], QStringLiteral("\x01\x01\x01" "7"));
}

} // namespace
