/*
 * Checks the font codes inside a cell's text: editing around them, building them from a font
 * state, reading that state back and applying a font choice to a selection. A code is ESC with a
 * letter, and the letters O, P and Q carry a value that FS ends. The static helpers of CVkbbDoc
 * are tried on single strings first; the last two tests go through a whole document and also check
 * the undo record that is written. Texts are typed with "~" and "|", turned into real codes by
 * Coded and back by Readable for the comparison.
 */
#include "reportedit/ReportEditFixture.h"

#include "data/VkFontHelper.h"

#include <gtest/gtest.h>

namespace {

// Texts written readably: "~" is ESC and "|" is FS.
QString Readable(const QString& coded)
{
    QString text = coded;
    text.replace(QChar(0x1B), u'~').replace(QChar(0x1C), u'|');
    return text;
}

const QString kFourByte = QString::fromUcs4(U"\U00020000");  // four GB18030 bytes, a surrogate pair

TEST(VkbbMarkup, EditingOperationsAsOneTable)
{
    LOGFONT red;
    CVkFontHelper::GetDefaultLogFont(&red);
    const COLORREF redColor = RGB(255, 0, 0);
    // Carets and ranges count GB18030 bytes of the plain text, so codes take no room. Backspace in
    // 甲乙丙 at 4 removes bytes 2 to 4 and leaves the caret at 2. Bold on byte 1 to 2 of abc gives
    // a~Gb~Hc, where ~H gives c its old look back.
    const struct {
        const char* operation;  // insert, backspace, delete, cut, bold, colourBold, normalize
        QString text;
        int start, end;       // caret in start; range start..end
        QString argument;     // the insertion
        QString expected;     // raw text after
        QString output;       // caret after, or the cut's plain text
    } cases[] = {
        {"insert", u"~Gab"_s, 0, 0, u"x"_s, u"~Gxab"_s, u"1"_s},           // after the leading codes
        {"insert", u"a~Gb"_s, 1, 0, u"x"_s, u"ax~Gb"_s, u"2"_s},           // takes a's look
        {"insert", u"ab"_s, 2, 0, kFourByte, u"ab"_s + kFourByte, u"6"_s},
        {"insert", u"ab"_s, 9, 0, u"资"_s, u"ab资"_s, u"4"_s},              // caret clamped first
        {"backspace", u"甲乙丙"_s, 4, 0, {}, u"甲丙"_s, u"2"_s},
        {"backspace", u"a"_s + kFourByte + u"b"_s, 5, 0, {}, u"ab"_s, u"1"_s},
        {"backspace", u"~Gab"_s, 0, 0, {}, u"~Gab"_s, u"0"_s},
        {"backspace", u"a~Gb"_s, 2, 0, {}, u"a"_s, u"1"_s},                // trailing bold goes
        {"delete", u"ab~G"_s, 2, 0, {}, u"ab"_s, u"2"_s},                  // nothing after: codes drop
        {"delete", u"a~G"_s + kFourByte + u"b"_s, 1, 0, {}, u"a~Gb"_s, u"1"_s},
        {"delete", u"~G~Ga~Hb"_s, 0, 0, {}, u"b"_s, u"0"_s},              // b keeps its own look
        {"cut", u"a~Gbc~Hd"_s, 1, 3, {}, u"ad"_s, u"bc"_s},
        {"cut", u"a~Gbc"_s, 2, 1, {}, u"a~Gc"_s, u"b"_s},                  // ends in either order
        {"cut", u"甲"_s + kFourByte + u"乙"_s, 2, 6, {}, u"甲乙"_s, kFourByte},
        {"bold", u"~Hab"_s, 0, 2, {}, u"~Gab"_s, {}},
        {"bold", u"abc"_s, 1, 2, {}, u"a~Gb~Hc"_s, {}},
        {"bold", u"ab"_s, 1, 1, {}, u"a~G~Hb"_s, {}},                      // empty range: the font codes alone, b unchanged
        {"colourBold", u"ab"_s, 0, 2, {}, u"~Q255|~Gab"_s, {}},            // colour first, ESC G last
        {"normalize", u"~G~Ha"_s, 0, 0, {}, u"a"_s, {}},
        {"normalize", u"a~G"_s, 0, 0, {}, u"a"_s, {}},
        {"normalize", u"~G~P16|"_s, 0, 0, {}, u"~G"_s, {}},                // codes alone keep their form
        {"normalize", u"~P12|~P20|a~Gb~Gc"_s, 0, 0, {}, u"~P20|a~Gbc"_s, {}},
    };
    for (const auto& c : cases) {
        const std::string op = c.operation;
        SCOPED_TRACE(op + " " + Readable(c.text).toStdString());
        QString text = Coded(c.text);
        QString output;
        if (op == "insert" || op == "backspace" || op == "delete") {
            // Both calls move the caret through this reference. It is kept as text so that one
            // column of the table serves for the caret and for the cut text.
            std::int32_t caret = c.start;
            if (op == "insert")
                CVkbbDoc::InsertAtCaret(text, c.argument, caret);
            else
                CVkbbDoc::DeleteAtCaret(text, caret, op == "delete" ? 1 : -1);
            output = QString::number(caret);
        } else if (op == "cut") {
            // The range is taken out of text itself, and what comes back is its plain text without
            // codes.
            output = CVkbbDoc::CutTextRange(text, c.start, c.end);
        } else if (op == "bold") {
            LOGFONT font;
            CVkFontHelper::GetDefaultLogFont(&font);
            // The spec names the attributes to change and the font supplies values for those that
            // need one. With ~G alone no face or height reaches the text.
            text = CVkbbDoc::ApplyFontSpecToRange(text, c.start, c.end, font, 0, Coded(u"~G"_s));
        } else if (op == "colourBold") {
            // The ~Q in the spec has no value and gets it from redColor, which is 255 as a
            // COLORREF. The codes come out in their fixed order, not in that of the spec.
            text = CVkbbDoc::ApplyFontSpecToRange(text, c.start, c.end, red, redColor, Coded(u"~G~Q"_s));
        } else {
            text = CVkbbDoc::NormalizeMarkup(text);
        }
        EXPECT_EQ(Readable(text), Readable(Coded(c.expected)));
        EXPECT_EQ(output, c.output);
    }
}

TEST(VkbbMarkup, StateCodesComeInTheirOrderAndOnlyForWhatDiffers)
{
    const CVkbbFontState plain = CVkbbFontState::Default();
    CVkbbFontState all = plain;
    // A COLORREF holds blue in its third byte, so this is 255 * 65536 = 16711680, the number
    // expected after ~Q.
    all.color = RGB(0, 0, 255);
    all.font.lfHeight = 24;
    all.font.lfFaceName = u"黑体"_s;
    all.font.lfItalic = all.font.lfUnderline = all.font.lfStrikeOut = 1;
    all.font.lfWeight = 700;
    EXPECT_EQ(Readable(CVkbbDoc::BuildStateCodes(plain, all)), u"~Q16711680|~P24|~O黑体|~A~C~E~G"_s);
    // The way back names each attribute again with its default value, and the switches with the
    // letter that follows the one turning them on, as ~H follows ~G.
    EXPECT_EQ(Readable(CVkbbDoc::BuildStateCodes(all, plain)), u"~Q0|~P16|~O宋体|~B~D~F~H"_s);
    EXPECT_EQ(CVkbbDoc::BuildStateCodes(all, all), QString());

    // The codes read back give the state they were built for, and a weight that is neither
    // 400 nor 700 is no bold.
    CVkbbFontState read;
    // Codes that lead the text already count at position 0, so the state read there is the look of
    // the x.
    CVkbbDoc::GetFontStateAt(CVkbbDoc::BuildStateCodes(plain, all) + u"x"_s, 0, read);
    EXPECT_EQ(read, all);
    CVkbbFontState semibold = plain;
    semibold.font.lfWeight = 600;
    EXPECT_EQ(CVkbbDoc::BuildStateCodes(plain, semibold), QString());

    // Position k is the look of the character ending at k bytes; codes after it wait.
    const QString text = Coded(u"甲~G乙~P30|"_s);
    // Position 2 ends 甲, before ~G, and is still 400. Position 3 falls inside 乙 and already has
    // its 700. At 4 the height code behind 乙 waits, so the height stays 16, and only a position
    // past the end takes in the 30.
    const struct { int position; int weight; int height; } at[] = {{0, 400, 16}, {2, 400, 16}, {3, 700, 16},
                                                                    {4, 700, 16}, {99, 700, 30}};
    for (const auto& a : at) {
        CVkbbDoc::GetFontStateAt(text, a.position, read);
        EXPECT_EQ(read.font.lfWeight, a.weight) << a.position;
        EXPECT_EQ(read.font.lfHeight, a.height) << a.position;
    }
}

TEST(VkbbMarkup, SpecsFillTheirValuesAndOverrideTheirAttributes)
{
    LOGFONT font;
    CVkFontHelper::GetDefaultLogFont(&font);
    font.lfHeight = 12;
    // Letters that need a value get it from the font and the colour, here height 12 and colour 1,
    // and ~A stays bare. The order of the spec is kept.
    EXPECT_EQ(Readable(CVkbbDoc::UpdateFontSpec(font, RGB(1, 0, 0), Coded(u"~O~P~Q~A"_s))), u"~O宋体|~P12|~Q1|~A"_s);
    EXPECT_TRUE(CVkbbDoc::SpecOverrides(Coded(u"~H"_s), Coded(u"~G"_s)));   // the partner letter
    EXPECT_TRUE(CVkbbDoc::SpecOverrides(Coded(u"~P9|"_s), Coded(u"~P12|"_s)));
    EXPECT_FALSE(CVkbbDoc::SpecOverrides(Coded(u"~C"_s), Coded(u"~G~P"_s)));
    EXPECT_FALSE(CVkbbDoc::SpecOverrides(Coded(u"~"_s), Coded(u"~G"_s)));
    // ~H goes because the spec holds its partner ~G, and ~P9| goes together with its value and FS.
    // ~C has no partner in the spec and stays.
    EXPECT_EQ(Readable(CVkbbDoc::DropOverriddenCodes(Coded(u"a~Hb~Cc~P9|d"_s), Coded(u"~G~P"_s))), u"ab~Ccd"_s);

    QString varying;
    CVkbbDoc::CollectVaryingCodes(Coded(u"ab~Gc~Q5|d"_s), 0, 4, CVkbbFontState::Default(), varying);
    // Only the letters are collected, so ~Q5| is reported as ~Q.
    EXPECT_EQ(Readable(varying), u"~G~Q"_s);
}

// A document of 3 x 3 cells "c,r" with a bold code in the middle cell.
void FillThreeByThree(CVkbbDoc& doc)
{
    doc.bbData.SetGridSize(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            doc.bbData.arCell[r * 3 + c] = u"%1,%2"_s.arg(c).arg(r);
    // ~H says "not bold" outright, so this cell looks like its neighbours but has a code that a
    // later ~G must replace. Index 4 is row 1 * 3 + column 1.
    doc.bbData.arCell[4] = Coded(u"~H1,1"_s);
}

TEST(VkbbMarkup, FontOverRangesRecordsTheirBlockAndChangesEveryCell)
{
    CVkbbDoc doc;
    FillThreeByThree(doc);
    doc.bbData.nSelMode = 2;
    // Together with the extra range this selects the cells 0, 1, 3, 4 and 8. The smallest block
    // around them is the whole grid, and that block is what the undo record has to hold.
    doc.bbData.rectSel = {1, 1, 0, 0};               // anchor at the bottom right
    doc.bbData.arArea = {CVkbbRect{2, 2, 2, 2}};     // an extra range
    LOGFONT font;
    CVkFontHelper::GetDefaultLogFont(&font);
    const QList<QString> before = doc.bbData.arCell;
    EXPECT_TRUE(doc.ApplyFontSpec(font, 0, Coded(u"~G"_s)));

    ASSERT_EQ(doc.undoLog.size(), 1);
    const CBbUndoRec& entry = doc.undoLog.last();
    EXPECT_EQ(entry.nKind, 2);
    EXPECT_EQ(CVkbbPair(entry.nCol, entry.nRow), CVkbbPair(0, 0));
    EXPECT_EQ(entry.nTextPos, 0);
    // The block's text is the raw cells as they were before the change, codes included, with a tab
    // between columns and a line break after each row.
    QString block;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            block += before[r * 3 + c] + (c == 2 ? u"\n"_s : u"\t"_s);
    EXPECT_EQ(entry.sText, block);

    for (int i = 0; i < 9; ++i) {
        // Cells 2, 5, 6 and 7 lie in the recorded block but in no range, so they must come through
        // without the code.
        const bool selected = i == 0 || i == 1 || i == 3 || i == 4 || i == 8;
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.bbData.arCell[i].startsWith(Coded(u"~G"_s)), selected);
        EXPECT_EQ(CVkbbDoc::StripCodes(doc.bbData.arCell[i]), CVkbbDoc::StripCodes(before[i]));
    }
    EXPECT_EQ(doc.bbData.arArea.size(), 1);  // the range was not left among the extra ranges
    EXPECT_EQ(doc.bbData.arCell[4], Coded(u"~G1,1"_s));

    CVkbbFontState state;
    QString varying;
    // One selected cell loses its bold, so the selection now differs. The state comes from the
    // anchor cell, and the code of the differing look, ~H, is reported as varying.
    doc.bbData.arCell[8] = u"2,2"_s;
    doc.GetSelectionFontState(state, varying);
    EXPECT_EQ(state.font.lfWeight, 700);  // the anchor cell
    EXPECT_EQ(Readable(varying), u"~H"_s);
}

TEST(VkbbMarkup, FontOverATextSelectionRecordsTheCell)
{
    CVkbbDoc doc;
    FillThreeByThree(doc);
    doc.bbData.nSelMode = 1;
    doc.bbData.ptCur = {0, 2};
    doc.bbData.nEditCaret = 2;
    // The selection runs backwards from 2 to 1 and covers the comma of "0,2". The caret at 2 is
    // what the undo record keeps as its text position.
    doc.bbData.nEditSelFrom = 2;
    doc.bbData.nEditSelTo = 1;
    LOGFONT font;
    CVkFontHelper::GetDefaultLogFont(&font);
    EXPECT_FALSE(doc.ApplyFontSpec(font, 0, Coded(u"~A"_s)));
    ASSERT_EQ(doc.undoLog.size(), 1);
    EXPECT_EQ(doc.undoLog.last().nKind, 0);
    EXPECT_EQ(CVkbbPair(doc.undoLog.last().nCol, doc.undoLog.last().nRow), CVkbbPair(0, 2));
    EXPECT_EQ(doc.undoLog.last().nTextPos, 2);
    EXPECT_EQ(doc.undoLog.last().sText, u"0,2"_s);
    EXPECT_EQ(Readable(doc.bbData.arCell[6]), u"0~A,~B2"_s);

    CVkbbFontState state;
    QString varying;
    // The state is read over the same text selection: the comma alone is italic, so nothing
    // varies, although the rest of the cell looks different.
    doc.GetSelectionFontState(state, varying);
    EXPECT_EQ(state.font.lfItalic, 1);
    EXPECT_EQ(Readable(varying), QString());
}

} // namespace
