/*
 * Checks the two functions that turn Chinese text into pinyin initials: one gives a single letter
 * for the first character, the other a string for the whole text. Each test runs a table of texts
 * against expected results.
 */
#include "data/Pinyin.h"

#include <gtest/gtest.h>

namespace {

TEST(Pinyin, InitialOfTheFirstCharacter)
{
    // 会计 gives H from 会 alone. '0' means no initial, for the empty text as well as for a leading
    // Latin letter or symbol.
    const struct { const char16_t* text; char letter; } cases[] = {
        {u"啊", 'A'}, {u"笆", 'B'}, {u"擦", 'C'}, {u"会计", 'H'}, {u"计", 'J'}, {u"中国", 'Z'},
        {u"国", 'G'}, {u"哦", 'O'}, {u"匝", 'Z'}, {u"齄", 'Z'}, {u"A中", '0'}, {u"、", '0'},
        {u"", '0'},   {u"北", 'B'}, {u"庆", 'Q'}, {u"昔", 'X'}, {u"压", 'Y'}, {u"挖", 'W'},
        // The B range begins at 芭 (B0C5); 澳 (B0C4) is the last of A.
        {u"澳", 'A'}, {u"芭", 'B'}, {u"捌", 'B'}, {u"扒", 'B'}, {u"叭", 'B'}, {u"吧", 'B'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPinyinInitial(QString::fromUtf16(c.text)), int(c.letter)) << QString::fromUtf16(c.text).toStdString();
}

TEST(Pinyin, InitialsSkipAsciiAndSymbols)
{
    const struct { const char16_t* text; const char16_t* initials; } cases[] = {
        {u"中国", u"ZG"},     {u"会计A1", u"HJ"},   {u"北京市", u"BJS"}, {u"中、国", u"ZG"},
        {u"ABC", u""},        {u"", u""},           {u"上海Co.", u"SH"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPinyinInitials(QString::fromUtf16(c.text)), QString::fromUtf16(c.initials));
    // The emoji takes two UTF-16 units, and neither may leave a letter between Z and G.
    EXPECT_EQ(GetPinyinInitials(QString::fromUcs4(U"中\U0001F600国")), QStringLiteral("ZG"));
}

} // namespace
