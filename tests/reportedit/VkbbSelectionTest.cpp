#include "reportedit/ReportEditFixture.h"

#include <gtest/gtest.h>

namespace {

CVkbbRect Rect(int left, int top, int right, int bottom)
{
    return {left, top, right, bottom};
}

void SelectRange(CVkbbDoc& doc, CVkbbRect range, QList<CVkbbRect> extra = {})
{
    doc.bbData.nSelMode = 2;
    doc.bbData.rectSel = range;
    doc.bbData.arArea = extra;
}

void SelectCell(CVkbbDoc& doc, int column, int row)
{
    doc.bbData.nSelMode = 0;
    doc.bbData.ptCur = CVkbbPair(column, row);
    doc.bbData.arArea.clear();
}

CVkbbPair AlignOf(const CVkbbDoc& doc, int column, int row)
{
    return doc.bbData.arAlign[doc.bbData.CellIndex(column, row)];
}

TEST(VkbbSelection, WhatIsSelectedCellsHeadersAndTheCorner)
{
    CVkbbDoc doc;
    doc.bbData.SetGridSize(4, 5);
    const struct {
        CVkbbRect range;  // as anchor and end (either corner first)
        QList<CVkbbRect> extra;
        int column, row;
        bool selected;
    } cases[] = {
        {Rect(2, 3, 1, 1), {}, 1, 1, true},    // end before anchor: normalised
        {Rect(2, 3, 1, 1), {}, 2, 4, false},
        {Rect(1, 0, 1, 4), {}, 1, -1, true},   // whole column 1: its header
        {Rect(1, 1, 1, 4), {}, 1, -1, false},  // not from row 0
        {Rect(0, 2, 3, 2), {}, -1, 2, true},   // whole row 2
        {Rect(0, 2, 2, 2), {}, -1, 2, false},
        {Rect(3, 4, 0, 0), {}, -1, -1, true},  // the whole sheet: the corner
        {Rect(0, 0, 3, 3), {}, -1, -1, false},
        {Rect(0, 0, 0, 0), {Rect(2, 2, 3, 4)}, 3, 4, true},  // an extra range
        {Rect(0, 0, 0, 0), {Rect(2, 2, 3, 4)}, 1, 1, false},
    };
    for (const auto& c : cases) {
        SelectRange(doc, c.range, c.extra);
        EXPECT_EQ(doc.IsCellSelected(c.column, c.row), c.selected) << c.column << "," << c.row;
    }
    // Only a range of cells selects anything.
    SelectRange(doc, Rect(0, 0, 3, 4));
    doc.bbData.nSelMode = 1;
    EXPECT_FALSE(doc.IsCellSelected(0, 0));

    doc.bbData.rectSel = Rect(-2, 9, 7, -1);
    doc.ClampSelection();
    EXPECT_EQ(doc.bbData.rectSel, Rect(0, 4, 3, 0));
}

TEST(VkbbSelection, CtrlRangesAndTheCalculatorText)
{
    CVkbbDoc doc;
    doc.bbData.SetGridSize(4, 4);
    CVkbbData& d = doc.bbData;
    SelectRange(doc, Rect(2, 2, 1, 1), {Rect(3, 3, 3, 3)});
    // Shift keeps everything; a plain press drops the extra ranges.
    EXPECT_FALSE(doc.AddExtraRange(0, 0, true, true));
    EXPECT_EQ(d.arArea.size(), 1);
    EXPECT_TRUE(doc.AddExtraRange(0, 0, false, false));
    EXPECT_TRUE(d.arArea.isEmpty());
    EXPECT_FALSE(doc.AddExtraRange(0, 0, false, false));
    // Ctrl keeps the range (normalised) and starts the next at the cell.
    d.nSelMode = 0;
    EXPECT_FALSE(doc.AddExtraRange(0, 3, false, true));
    EXPECT_EQ(d.arArea, QList<CVkbbRect>{Rect(1, 1, 2, 2)});
    EXPECT_EQ(d.nSelMode, 2);
    EXPECT_EQ(d.rectSel.left, 0);
    EXPECT_EQ(d.rectSel.top, 3);

    const QStringList texts = {u"1"_s, u"abc"_s, u"2.5"_s, u"-"_s, u" 3 "_s, u""_s, u"x1"_s, u"7"_s};
    for (int i = 0; i < texts.size(); ++i)
        d.arCell[i] = texts[i];  // row 0: 1, abc, 2.5, -; row 1: 3, "", x1, 7
    SelectRange(doc, Rect(0, 0, 2, 0));
    EXPECT_EQ(doc.GetSelectionSumExpression(), u"1+2.5"_s);
    SelectRange(doc, Rect(3, 0, 0, 1), {Rect(0, 0, 0, 0)});  // the extra range first
    EXPECT_EQ(doc.GetSelectionSumExpression(), u"1+1+2.5+3+7"_s);
    d.nSelMode = 0;
    EXPECT_EQ(doc.GetSelectionSumExpression(), QString());
    // The edit layer's texts.
    SelectRange(doc, Rect(0, 0, 0, 0));
    d.arCell[0] = u"1"_s + kSep + u"bb(1)"_s;
    doc.nLayer = 1;
    EXPECT_EQ(doc.GetSelectionSumExpression(), QString());
}

TEST(VkbbSelection, AlignmentOfTheSelection)
{
    CVkbbDoc doc;
    doc.bbData.SetGridSize(6, 6);

    // A single cell takes the code modulo 4 and no span; the same code again changes nothing.
    SelectCell(doc, 1, 1);
    EXPECT_TRUE(doc.SetSelectionAlignment(6, 0, true, false));
    EXPECT_EQ(AlignOf(doc, 1, 1), CVkbbPair(2, 0));
    EXPECT_EQ(doc.bbData.arSpanFrom[doc.bbData.CellIndex(1, 1)], CVkbbPair(0, 0));
    EXPECT_FALSE(doc.SetSelectionAlignment(2, 0, true, false));

    // A range takes span codes with its bounds.
    SelectRange(doc, Rect(3, 2, 1, 2));
    EXPECT_TRUE(doc.SetSelectionAlignment(6, 0, true, false));
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(AlignOf(doc, c, 2), CVkbbPair(6, 0));
        EXPECT_EQ(doc.bbData.arSpanFrom[doc.bbData.CellIndex(c, 2)].first, 1);
        EXPECT_EQ(doc.bbData.arSpanTo[doc.bbData.CellIndex(c, 2)].first, 3);
    }
    CVkbbPair align;
    bool uniform[2];
    bool several = true;
    doc.GetSelectionAlignment(align, uniform, several);
    EXPECT_EQ(align, CVkbbPair(6, 0));
    EXPECT_TRUE(uniform[0] && uniform[1]);
    EXPECT_FALSE(several);

    // Two Ctrl ranges refuse a span code and take a plain one.
    SelectRange(doc, Rect(0, 4, 1, 4), {Rect(4, 0, 5, 0)});
    const QList<CVkbbPair> before = doc.bbData.arAlign;
    EXPECT_FALSE(doc.SetSelectionAlignment(4, 0, true, false));
    EXPECT_EQ(doc.bbData.arAlign, before);
    EXPECT_TRUE(doc.SetSelectionAlignment(1, 2, true, true));
    for (const CVkbbPair& cell : {CVkbbPair(0, 4), CVkbbPair(1, 4), CVkbbPair(4, 0), CVkbbPair(5, 0)})
        EXPECT_EQ(AlignOf(doc, cell.first, cell.second), CVkbbPair(1, 2));
    doc.GetSelectionAlignment(align, uniform, several);
    EXPECT_TRUE(several);
    EXPECT_TRUE(uniform[0] && uniform[1]);

    // A selection over differing cells is not uniform on that axis.
    SelectRange(doc, Rect(0, 4, 2, 4));
    doc.GetSelectionAlignment(align, uniform, several);
    EXPECT_EQ(align, CVkbbPair(1, 2));
    EXPECT_FALSE(uniform[0]);
    EXPECT_FALSE(uniform[1]);
}

TEST(VkbbSelection, SpansAreDissolvedWhole)
{
    CVkbbDoc doc;
    doc.bbData.SetGridSize(6, 6);
    // A span across rows only: column 1, rows 1 to 3, centred.
    doc.SetAlignRange(2, 4, Rect(1, 1, 1, 3), true, true);
    ASSERT_EQ(AlignOf(doc, 1, 3), CVkbbPair(2, 4));
    SelectCell(doc, 1, 2);
    EXPECT_TRUE(doc.SetSelectionAlignment(0, 1, false, true));
    EXPECT_EQ(AlignOf(doc, 1, 2), CVkbbPair(2, 1));
    for (int r : {1, 3}) {
        EXPECT_EQ(AlignOf(doc, 1, r), CVkbbPair(2, 0)) << r;  // the horizontal code stays
        EXPECT_EQ(doc.bbData.arSpanFrom[doc.bbData.CellIndex(1, r)], CVkbbPair(0, 0));
        EXPECT_EQ(doc.bbData.arSpanTo[doc.bbData.CellIndex(1, r)], CVkbbPair(0, 0));
    }

    // A range over part of a horizontal span dissolves every cell of it, also outside; the
    // next row's span (a span across columns only) stays.
    doc.SetAlignRange(5, 0, Rect(0, 4, 4, 5), true, false);
    SelectRange(doc, Rect(3, 4, 5, 4));
    EXPECT_TRUE(doc.SetSelectionAlignment(0, 0, true, false));
    for (int c = 0; c <= 2; ++c) {
        EXPECT_EQ(AlignOf(doc, c, 4).first, 0) << c;
        EXPECT_EQ(doc.bbData.arSpanTo[doc.bbData.CellIndex(c, 4)].first, 0);
        EXPECT_EQ(AlignOf(doc, c, 5).first, 5) << c;
        EXPECT_EQ(doc.bbData.arSpanTo[doc.bbData.CellIndex(c, 5)].first, 4);
    }
}

TEST(VkbbSelection, LinesOfTheSelection)
{
    CVkbbDoc doc;
    doc.bbData.SetGridSize(5, 5);
    CVkbbData& d = doc.bbData;
    // Distinct lines inside: the line below row 0 of every range is thick red, the line right
    // of column 0 dotted blue.
    for (int c = 0; c <= 5; ++c) {
        d.arLineStyle[d.PointIndex(c, 1)].second = 2;
        d.arLineColor[d.PointIndex(c, 1)].second = 0x0000FF;
    }
    for (int r = 0; r <= 5; ++r) {
        d.arLineStyle[d.PointIndex(1, r)].first = 3;
        d.arLineColor[d.PointIndex(1, r)].first = 0xFF0000;
    }
    const struct {
        CVkbbRect range;
        int style;
        COLORREF color;
        bool styleUniform;
    } cases[] = {
        {Rect(2, 2, 2, 2), 1, 0xC0C0C0, false},  // one cell: no inner lines
        {Rect(0, 0, 0, 1), 2, 0x0000FF, true},   // two rows: the line between them
        {Rect(0, 0, 1, 0), 3, 0xFF0000, true},   // two columns
        {Rect(0, 0, 1, 1), 2, 0x0000FF, false},  // 2 x 2: thick between rows, dotted between columns
        {Rect(0, 0, 2, 2), 2, 0x0000FF, false},  // 3 x 3: the line below the first row
        {Rect(2, 2, 4, 4), 1, 0xC0C0C0, true},   // plain grid inside
    };
    for (const auto& c : cases) {
        SelectRange(doc, c.range);
        CVkbbLines lines;
        ASSERT_TRUE(doc.GetSelectionLines(lines));
        EXPECT_EQ(lines.innerStyle, c.style) << c.range.right << "x" << c.range.bottom;
        EXPECT_EQ(lines.innerColor, c.color) << c.range.right << "x" << c.range.bottom;
        EXPECT_EQ(lines.innerStyleFlag, c.styleUniform) << c.range.right << "x" << c.range.bottom;
    }

    // The frame of a 2 x 2 range from (1, 1): left the dotted line, top the thick one, right
    // and bottom plain.
    SelectRange(doc, Rect(1, 1, 2, 2));
    CVkbbLines lines;
    ASSERT_TRUE(doc.GetSelectionLines(lines));
    EXPECT_EQ(lines.style[0], 3);  // left of column 1 is the dotted line
    EXPECT_EQ(lines.style[1], 2);  // top of row 1 is the thick line
    EXPECT_EQ(lines.style[2], 1);
    EXPECT_EQ(lines.style[3], 1);
    EXPECT_TRUE(lines.styleFlag[0] && lines.styleFlag[1] && lines.styleFlag[2] && lines.styleFlag[3]);
    EXPECT_TRUE(lines.backgroundFlag);

    // Setting only the background leaves every line as it was.
    const QList<CVkbbPair> styles = d.arLineStyle, colors = d.arLineColor;
    CVkbbLines set;
    set.background = 0x00FFFF;
    set.backgroundFlag = true;
    doc.SetSelectionLines(set);
    EXPECT_EQ(d.arLineStyle, styles);
    EXPECT_EQ(d.arLineColor, colors);
    EXPECT_EQ(d.arBackColor[d.CellIndex(2, 2)], 0x00FFFFu);
    EXPECT_EQ(d.arBackColor[d.CellIndex(3, 2)], CVkbbData::kDefaultBackColor);

    // A frame and inner lines land on their grid points, nothing beyond.
    SelectRange(doc, Rect(2, 2, 3, 3));
    CVkbbLines frame;
    for (int side = 0; side < 4; ++side) {
        frame.style[side] = 2;
        frame.styleFlag[side] = true;
    }
    frame.innerStyle = 0;
    frame.innerStyleFlag = true;
    doc.SetSelectionLines(frame);
    EXPECT_EQ(d.arLineStyle[d.PointIndex(2, 2)], CVkbbPair(2, 2));
    EXPECT_EQ(d.arLineStyle[d.PointIndex(3, 2)], CVkbbPair(0, 2));  // inner vertical, top
    EXPECT_EQ(d.arLineStyle[d.PointIndex(2, 3)], CVkbbPair(2, 0));  // left, inner horizontal
    EXPECT_EQ(d.arLineStyle[d.PointIndex(4, 3)].first, 2);          // right
    EXPECT_EQ(d.arLineStyle[d.PointIndex(3, 4)].second, 2);         // bottom
    EXPECT_EQ(d.arLineStyle[d.PointIndex(4, 4)], CVkbbPair(1, 1));  // the corner outside
    ASSERT_TRUE(doc.GetSelectionLines(lines));
    EXPECT_EQ(lines.innerStyle, 0);
    EXPECT_TRUE(lines.innerStyleFlag);

    // Two Ctrl ranges: nothing read, nothing written.
    SelectRange(doc, Rect(0, 0, 0, 0), {Rect(4, 4, 4, 4)});
    EXPECT_FALSE(doc.GetSelectionLines(lines));
    const QList<CVkbbPair> kept = d.arLineStyle;
    doc.SetSelectionLines(frame);
    EXPECT_EQ(d.arLineStyle, kept);
}

TEST(VkbbSelection, NumberFormatsAndTheirUndoText)
{
    CVkbbDoc doc;
    doc.bbData.SetGridSize(3, 3);
    CVkbbData& d = doc.bbData;
    d.ptCur = CVkbbPair(0, 0);
    SelectRange(doc, Rect(1, 1, 0, 0), {Rect(2, 2, 2, 2)});
    const QList<CVkbbPair> before = d.arNumFmt;
    EXPECT_EQ(doc.SetNumberFormat(0, 4, false), QString());
    EXPECT_EQ(d.arNumFmt, before);

    const QString undo = doc.SetNumberFormat(0, 4, true);
    EXPECT_EQ(undo, u"2 2 2 2\n0 0 2 2\n1 0 2 2\n0 1 2 2\n1 1 2 2\n"_s);  // the extra range first
    EXPECT_EQ(d.arNumFmt[d.CellIndex(1, 1)], CVkbbPair(0, 4));
    EXPECT_EQ(d.arNumFmt[d.CellIndex(2, 1)], CVkbbPair(2, 2));
    EXPECT_EQ(doc.SetNumberFormat(0, 4, true), QString());  // nothing left to change
    CVkbbPair format;
    bool uniform = false;
    doc.IsNumberFormatUniform(format, uniform);
    EXPECT_EQ(format, CVkbbPair(0, 4));
    EXPECT_TRUE(uniform);

    // Undo and redo through the texts.
    const QList<CVkbbPair> after = d.arNumFmt;
    const QString redo = doc.ApplyNumberFormatText(undo);
    EXPECT_EQ(d.arNumFmt, before);
    EXPECT_EQ(doc.ApplyNumberFormatText(redo), undo);
    EXPECT_EQ(d.arNumFmt, after);

    // Lines naming no cell, without numbers or without their end are passed over; missing
    // values are 2 and 2.
    d.arNumFmt[d.CellIndex(2, 0)] = CVkbbPair(-1, 0);
    EXPECT_EQ(doc.ApplyNumberFormatText(u"9 9 1 1\nabc\n2 0\n1 2 3 3"_s), u"2 0 -1 0\n"_s);
    EXPECT_EQ(d.arNumFmt[d.CellIndex(2, 0)], CVkbbPair(2, 2));
    EXPECT_EQ(d.arNumFmt[d.CellIndex(1, 2)], CVkbbPair(2, 2));

    // A cell whose pair differs makes the selection not uniform; the current cell only.
    d.nSelMode = 0;
    doc.IsNumberFormatUniform(format, uniform);
    EXPECT_TRUE(uniform);
    SelectRange(doc, Rect(0, 0, 2, 0));
    doc.IsNumberFormatUniform(format, uniform);
    EXPECT_EQ(format, CVkbbPair(0, 4));
    EXPECT_FALSE(uniform);
}

TEST(VkbbSelection, DistributionGaps)
{
    const QString esc = kEsc, gap = kEsc + u"I"_s;
    const struct {
        QString text;
        QString result;
        int gaps;
    } cases[] = {
        {u"资产负债"_s, u"资"_s + gap + u"产"_s + gap + u"负"_s + gap + u"债"_s, 3},
        {u"abc def"_s, u"abc"_s + gap + u"def"_s, 1},
        {u"  ab  "_s, u"ab"_s, 0},
        {u"ab中"_s, u"ab"_s + gap + u"中"_s, 1},
        {u"中ab"_s, u"中"_s + gap + u"ab"_s, 1},
        {esc + u"G中"_s + esc + u"P20"_s + kFs + u"文"_s,
         esc + u"G中"_s + esc + u"P20"_s + kFs + gap + u"文"_s, 1},
        {u""_s, u""_s, 0},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        EXPECT_EQ(CVkbbDoc::InsertDistributionGaps(text), c.gaps) << qPrintable(c.text);
        EXPECT_EQ(text, c.result) << qPrintable(c.text);
    }
}

} // namespace
