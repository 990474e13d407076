/*
 * Checks the text and device helpers behind printing: splitting text with embedded ESC codes to a
 * given width, picking a cell from tab-separated lines, the default font, and the pixel size of a
 * quarter millimetre. The splitter works through in-out arguments: it replaces the coded text by
 * the plain text and the available width by the width used, and returns how much of the coded text
 * it passed over.
 */
#include "data/VkFontHelper.h"

#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kEsc = QString(QChar(0x1B));
const QString kFs = QString(QChar(0x1C));

TEST(FontHelper, SplitEscCodedTextKeepsPlainTextUpToAByteWidth)
{
    // Eight characters in all: ESC A, x, ESC O with the value f closed by FS, then y. Some codes
    // stand alone, while others carry a value up to the FS.
    const QString coded = kEsc + u"Ax"_s + kEsc + u"Of"_s + kFs + u"y"_s;
    // Widths count bytes, with a Chinese character as two, but the consumed figure counts
    // characters of the coded text, codes included. With width 1 the coded text gives "x" after
    // three characters; with width 0 the leading code is still passed over, giving 2.
    const struct { QString text; int width; const char16_t* plain; int kept; int consumed; } cases[] = {
        {coded, 10, u"xy", 2, 8},
        {coded, 1, u"x", 1, 3},
        {coded, 0, u"", 0, 2},
        {kEsc + u"A会计"_s, 3, u"会", 2, 3},      // never half a character
        {kEsc + u"A会计"_s, 4, u"会计", 4, 4},
        {u"ab"_s + kEsc, 10, u"ab", 2, 3},         // a lone ESC at the end
        {kEsc + u"P12"_s + kFs + u"大"_s + kEsc + u"Q255"_s + kFs, 10, u"大", 2, 12},
        {kEsc + u"Zq"_s, 10, u"Zq", 2, 3},          // an unknown code is the ESC alone
        {kEsc + u"Of"_s, 10, u"Of", 2, 3},          // a value without its FS
        {u"会计科目"_s, 5, u"会计", 4, 2},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        std::int32_t width = c.width;
        EXPECT_EQ(CVkFontHelper::SplitEscCodedText(text, &width), c.consumed) << c.width;
        EXPECT_EQ(text, QString::fromUtf16(c.plain)) << c.width;
        EXPECT_EQ(width, c.kept) << c.width;
    }
}

TEST(FontHelper, TextCells)
{
    // Tabs part the columns and line feeds the rows. A carriage return is not removed, so it stays
    // on the last cell, and a row or column outside the block gives an empty text.
    const QString block = u"a\tb\nc\td\r"_s;
    EXPECT_EQ(CVkFontHelper::GetTextCell(block, 0, 1), u"b"_s);
    EXPECT_EQ(CVkFontHelper::GetTextCell(block, 1, 0), u"c"_s);
    EXPECT_EQ(CVkFontHelper::GetTextCell(block, 1, 1), u"d\r"_s);
    EXPECT_EQ(CVkFontHelper::GetTextCell(block, 1, 2), QString());
    EXPECT_EQ(CVkFontHelper::GetTextCell(block, 2, 0), QString());
    EXPECT_EQ(CVkFontHelper::GetTextCell(block, -1, 0), QString());
}

TEST(FontHelper, DefaultFontAndPrinterPort)
{
    LOGFONT font;
    // Italic and width are set beforehand to show that the default font overwrites them.
    font.lfItalic = 1;
    font.lfWidth = 9;
    CVkFontHelper helper;
    helper.GetDefaultLogFont(&font);
    EXPECT_EQ(font.lfHeight, 16);
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfCharSet, 134);
    EXPECT_EQ(font.lfPitchAndFamily, 32);
    EXPECT_EQ(font.lfFaceName, u"宋体"_s);

    // A port given beforehand must come back empty, although the call reports success.
    QString port = u"LPT1:"_s;
    EXPECT_TRUE(helper.GetPrinterPort(u"Any printer"_s, port));
    EXPECT_TRUE(port.isEmpty());
}

TEST(FontHelper, PixelsPerQuarterMm)
{
    QImage screen(100, 100, QImage::Format_RGB32);
    EXPECT_EQ(PixelsPerQuarterMm(&screen), 1);
    EXPECT_EQ(PixelsPerQuarterMm(nullptr), 1);

    QTemporaryFile pdf;
    ASSERT_TRUE(pdf.open());
    QPdfWriter fine(pdf.fileName());
    fine.setPageSize(QPageSize(QPageSize::A4));
    fine.setResolution(1200); // 47.2 pixels a millimetre
    // A quarter of 47.2 is 11.8, and the fraction is dropped. At 72 dots per inch the same sum
    // gives about 0.7, which is raised to 1 so that the unit never becomes zero.
    EXPECT_EQ(PixelsPerQuarterMm(&fine), 11);
    QPdfWriter coarse(pdf.fileName());
    coarse.setPageSize(QPageSize(QPageSize::A4));
    coarse.setResolution(72); // under one pixel a quarter millimetre
    EXPECT_EQ(PixelsPerQuarterMm(&coarse), 1);
}

} // namespace
