// Stored font descriptions turned into fonts: a positive height is the character cell.
#include "platform/Fonts.h"
#include "ui/VkFontDlg.h"
#include "ui/VkPrintDraw.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

int CellOf(const QString& face, int height)
{
    LOGFONT font;
    font.lfFaceName = face;
    font.lfHeight = height;
    return FontCellHeight(FontFromLogFont(font, nullptr), nullptr);
}

// The Ming face has bitmap sizes that do not scale with the rest: a cell of 12, 14 or 16
// pixels came out a pixel short, 30 a pixel tall. Every size the lists offer, in the faces the
// program maps, measures as asked or within a pixel where no size of the face gives it.
TEST(VkPrintDraw, AStoredCellHeightMeasuresAsAsked)
{
    InstallFontSubstitutions();
    for (int height : {12, 14, 16, 30})
        EXPECT_EQ(CellOf(u"宋体"_s, height), height) << height;
    for (const QString& face : {u"宋体"_s, u"楷体"_s, u"黑体"_s})
        for (const QString& size : CVkFontDlg::SizeTexts()) {
            const int height = size.toInt();
            EXPECT_NEAR(CellOf(face, height), height, 1) << qPrintable(face) << ' ' << height;
        }
}

} // namespace
