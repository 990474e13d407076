/*
 * Checks how a cell's one string holds several layers of text and how CVkbbDoc reads and writes
 * them. The layers stand one after another with kSep between them: layer 0 is the parent text,
 * layer 1 the formula and layer 3 the sub-table's text, which is refused while the parent text is
 * more than codes and commas. The static helpers are tried on bare strings, the other methods on a
 * CVkbbDoc whose grid is sized before its cells are filled. Calls take the column before the row.
 */
#include "reportedit/ReportEditFixture.h"

#include <gtest/gtest.h>

namespace {

// The cell strings as texts a failure message can show.
std::string Shown(const QString& cell)
{
    QString text = cell;
    text.replace(kSep, u"|"_s).replace(kEsc, u"<ESC>"_s).replace(kFs, u"<FS>"_s);
    return text.toStdString();
}

TEST(VkbbLayers, WritingOneLayerKeepsTheOthers)
{
    const QString bold = kEsc + u"B"_s;
    const QString face = kEsc + u"O宋体"_s + kFs;
    // Each row writes text into one layer of cell, and expected is the whole string afterwards.
    // Layers not there yet are filled with separators: writing layer 2 of "A" gives A||T as Shown
    // prints it. A refused layer 3 still leaves its padding, so 合计 ends in three separators with
    // nothing behind them.
    const struct {
        QString cell;
        QString text;
        int layer;
        QString expected;
    } cases[] = {
        {u"A"_s, u"T"_s, 2, u"A"_s + kSep + kSep + u"T"_s},                      // padding of missing layers
        {u"合计"_s, u"123"_s, 3, u"合计"_s + kSep + kSep + kSep},                  // parent text refuses layer 3
        {u","_s, u"123"_s, 3, u","_s + kSep + kSep + kSep + u"123"_s},             // commas alone are no text
        {bold + u",,"_s, u"9"_s, 3, bold + u",,"_s + kSep + kSep + kSep + u"9"_s}, // nor are codes
        {u"A"_s + kSep + u"F"_s + kSep + u"G"_s, u"H"_s, 1, u"A"_s + kSep + u"H"_s + kSep + u"G"_s},
        {u"A"_s, bold + u"x+1"_s, 1, u"A"_s + kSep + u"x+1"_s},                    // no codes in a formula
        {u""_s, face + u"合计"_s, 0, face + u"合计"_s},                            // the parent keeps them
        {u"A"_s + kSep + u"f"_s + kSep + u"g"_s + kSep + u"T"_s, u"B"_s, 0,        // parent text over a
         u"B"_s + kSep + u"f"_s + kSep + u"g"_s},                                  // sub-table text: it goes
        {kSep + u"f"_s + kSep + u"g"_s + kSep + u"T"_s, u"B"_s, 0,                 // no parent text before:
         u"B"_s + kSep + u"f"_s + kSep + u"g"_s + kSep + u"T"_s},                  // the sub-table text stays
    };
    for (const auto& c : cases) {
        // SetCellLayer changes its argument in place, so it works on a copy and the failure
        // message can still show the input.
        QString cell = c.cell;
        CVkbbDoc::SetCellLayer(cell, c.text, c.layer);
        EXPECT_EQ(Shown(cell), Shown(c.expected)) << Shown(c.cell) << " layer " << c.layer;
    }
}

TEST(VkbbLayers, ReadingALayerFallsBackToTheParentOnlyInTheCell)
{
    const QString bold = kEsc + u"B"_s;
    const QString plain = u"A"_s;
    const QString coded = bold + u"合计"_s + kSep + u"f(1)"_s;
    // The cell named coded has layers 0 and 1 only. With formatted set, a layer above 0 is read
    // with the parent's codes in front, so layer 1 comes out as a bold f(1). Layer 2 falls back to
    // the parent text 合计, where GetPlainLayer gives an empty string.
    const struct {
        QString cell;
        int layer;
        bool formatted;
        QString layerText;  // GetCellLayer
        QString plainText;  // GetPlainLayer: no fallback
    } cases[] = {
        {plain, 1, false, u"A"_s, u""_s},
        {plain, 3, false, u"A"_s, u""_s},
        {coded, 0, false, u"合计"_s, u"合计"_s},
        {coded, 0, true, coded.section(kSep, 0, 0), u"合计"_s},
        {coded, 1, false, u"f(1)"_s, u"f(1)"_s},
        {coded, 1, true, bold + u"f(1)"_s, u"f(1)"_s},
        {coded, 2, true, bold + u"合计"_s, u""_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shown(CVkbbDoc::GetCellLayer(c.cell, c.layer, c.formatted)), Shown(c.layerText))
            << Shown(c.cell) << " layer " << c.layer << " formatted " << c.formatted;
        EXPECT_EQ(Shown(CVkbbDoc::GetPlainLayer(c.cell, c.layer)), Shown(c.plainText)) << Shown(c.cell);
    }

    CVkbbDoc doc;
    doc.bbData.SetGridSize(2, 1);
    doc.bbData.arCell = {coded, u"x"_s};
    QStringList formulas;
    // The array keeps one entry for each cell: "x" has no formula and gives an empty entry, not
    // its parent text.
    doc.GetLayerArray(formulas, 1);
    EXPECT_EQ(formulas, QStringList({u"f(1)"_s, u""_s}));
    EXPECT_EQ(Shown(doc.GetCellText(0, 0, 1)), Shown(bold + u"f(1)"_s));
    EXPECT_EQ(Shown(doc.GetCellText(1, 0, 2)), Shown(u""_s));
}

TEST(VkbbLayers, MergingAWholeLayer)
{
    CVkbbDoc doc;
    doc.bbData.SetGridSize(2, 1);
    const QString bold = kEsc + u"B"_s;
    doc.bbData.arCell = {bold + u"旧"_s, u"合计"_s};

    // An array of another size changes nothing.
    doc.MergeLayerArray({u"1"_s}, 0);
    doc.MergeLayerArray({u"1"_s, u"2"_s, u"3"_s}, 3);
    // The raw strings are compared, so even a separator added by a rejected array would show.
    EXPECT_EQ(doc.bbData.arCell, QStringList({bold + u"旧"_s, u"合计"_s}));

    doc.MergeLayerArray({u"新"_s, u"2"_s}, 0);
    EXPECT_EQ(Shown(doc.bbData.arCell[0]), Shown(bold + u"新"_s));  // the new value keeps the cell's font
    doc.MergeLayerArray({u"5"_s, u"6"_s}, 3);
    EXPECT_EQ(Shown(doc.bbData.arCell[1]), Shown(u"2"_s + kSep + kSep + kSep));  // "2" is parent text
}

TEST(VkbbLayers, DisplayTextFormatsNumbersByTheCellsFormat)
{
    CVkbbDoc doc;
    doc.bbData.SetGridSize(3, 3);
    const QString bold = kEsc + u"B"_s;
    doc.bbData.arCell[doc.bbData.CellIndex(2, 2)] = bold + u"1234.5"_s;
    doc.bbData.arCell[doc.bbData.CellIndex(0, 0)] = u"abc"_s;
    doc.bbData.arCell[doc.bbData.CellIndex(1, 0)] = u"1234.5"_s;
    doc.bbData.arNumFmt[doc.bbData.CellIndex(1, 0)] = {-1, 0};  // a text cell

    // The third argument keeps the codes and the fourth applies the number format. The format a
    // cell has after SetGridSize turns 1234.5 into 1,234.50, while abc is no number and passes
    // unchanged.
    EXPECT_EQ(Shown(doc.GetDisplayText(2, 2, true, true)), Shown(bold + u"1,234.50"_s));
    EXPECT_EQ(doc.GetDisplayText(2, 2, false, true), u"1,234.50"_s);
    EXPECT_EQ(doc.GetDisplayText(2, 2, false, false), u"1234.5"_s);
    EXPECT_EQ(doc.GetDisplayText(0, 0, false, true), u"abc"_s);
    EXPECT_EQ(doc.GetDisplayText(1, 0, false, true), u"1234.5"_s);

    // In the formula layer an empty formula shows the parent text, formatted the same way.
    doc.nLayer = 1;
    EXPECT_EQ(doc.GetDisplayText(2, 2, false, true), u"1,234.50"_s);
}

TEST(VkbbLayers, PlainPositionsCountGb18030BytesAndNeverSplitACharacter)
{
    const QString wide = QString::fromUcs4(U"\U00020000");  // four bytes in GB18030, a surrogate pair here
    // Raw indexes: codes at 0 and 1, 会 at 2, codes from 3 to 7, 计 at 8, the surrogate pair at 9
    // and 10, b at 11. For n = 4 the two characters take 2 + 2 bytes, and the index is 9.
    const QString coded = kEsc + u"A会"_s + kEsc + u"P12"_s + kFs + u"计"_s + wide + u"b"_s;
    const struct {
        int n;
        const char16_t* plain;
        int taken;
        qsizetype index;  // raw index after the n-th byte
    } prefixes[] = {
        {0, u"", 0, 2},  // after the leading codes
        {2, u"会", 2, 3},  // codes after the character are not consumed
        {3, u"会", 2, 3},  // half a character is not taken
        {4, u"会计", 4, 9},
        {7, u"会计", 4, 9},
        {8, u"会计\U00020000", 8, 11},
        {100, u"会计\U00020000b", 9, 12},
    };
    for (const auto& p : prefixes) {
        // PlainPrefix overwrites both arguments: the text with its plain prefix and n with the
        // bytes really taken, which is less than asked when a character would be cut or the text
        // ends.
        QString text = coded;
        std::int32_t n = p.n;
        EXPECT_EQ(CVkbbDoc::PlainPrefix(text, n), p.index) << p.n;
        EXPECT_EQ(text, QString::fromUtf16(p.plain)) << p.n;
        EXPECT_EQ(n, p.taken) << p.n;
    }

    const QString plain = u"a会"_s + wide + u"b"_s;
    // A byte position goes to a string index and back. Position 6 lies inside the wide character's
    // bytes 3 to 7, so it falls to index 2 and comes back as 3; 99 is held at the end.
    const struct {
        int position;
        qsizetype index;
        int back;
    } positions[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {3, 2, 3}, {6, 2, 3}, {7, 4, 7}, {8, 5, 8}, {99, 5, 8}};
    for (const auto& p : positions) {
        EXPECT_EQ(CVkbbDoc::PlainIndex(plain, p.position), p.index) << p.position;
        EXPECT_EQ(CVkbbDoc::PlainPosition(plain, CVkbbDoc::PlainIndex(plain, p.position)), p.back) << p.position;
    }
    EXPECT_EQ(CVkbbDoc::PlainPosition(plain, 3), 3);  // inside the pair: before it
}

TEST(VkbbLayers, CellFormatReadsNeighbourPointsAndDefaultsOutsideTheReport)
{
    CVkbbDoc doc;
    doc.bbData.SetGridSize(2, 2);
    CVkbbData& d = doc.bbData;
    // A point's pair holds the line going down from it first and the line going right second. A
    // cell's right edge is therefore the first value of the next point in its row, and its bottom
    // edge the second value of the point below.
    d.arLineStyle[d.PointIndex(1, 1)] = {2, 3};  // left and top of cell (1, 1)
    d.arLineStyle[d.PointIndex(2, 1)] = {0, 1};  // its right
    d.arLineStyle[d.PointIndex(1, 2)] = {1, 2};  // its bottom
    d.arLineColor[d.PointIndex(2, 1)] = {0xFF, 0};
    d.arBackColor[d.CellIndex(1, 1)] = 0x123456;
    d.arAlign[d.CellIndex(1, 1)] = {2, 4};

    int styles[4] = {};
    COLORREF colors[4] = {};
    COLORREF background = 0;
    CVkbbPair align, from, to;
    doc.GetCellFormat(1, 1, styles, colors, background, align, from, to);
    // The order is left, top, right, bottom: 2 and 3 from the cell's own point, 0 from (2, 1) and
    // 2 from (1, 2).
    EXPECT_EQ(std::vector<int>(styles, styles + 4), std::vector<int>({2, 3, 0, 2}));
    EXPECT_EQ(colors[2], 0xFFu);
    EXPECT_EQ(background, 0x123456u);
    EXPECT_EQ(align, CVkbbPair(2, 4));

    for (const auto& [c, r] : {std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, 5}}) {
        // The variables still hold the values of cell (1, 1), so a call that wrote nothing for a
        // place outside the grid would fail here. Column 2 is the first one past the edge.
        doc.GetCellFormat(c, r, styles, colors, background, align, from, to);
        EXPECT_EQ(std::vector<int>(styles, styles + 4), std::vector<int>({1, 1, 1, 1})) << c << "," << r;
        EXPECT_EQ(colors[0], CVkbbData::kDefaultLineColor);
        EXPECT_EQ(background, CVkbbData::kDefaultBackColor);
    }
}

} // namespace
