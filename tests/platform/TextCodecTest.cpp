/*
 * Checks conversion to and from GB18030, and the functions that measure or cut text by its bytes,
 * 1, 2 or 4 to a character. The encoder is the yardstick for widths: Gb18030Width must equal the
 * size of what ToGb18030 gives.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TextCodec, RoundTripsThroughGb18030)
{
    const QString text = QString::fromUcs4(U"会计A1，€·\U0001F600末");
    const QByteArray bytes = ToGb18030(text);
    // The literal is split because A would be read as a further hex digit after \xC6.
    EXPECT_EQ(bytes.left(5), QByteArray("\xBB\xE1\xBC\xC6" "A"));
    EXPECT_EQ(FromGb18030(bytes), text);
    EXPECT_EQ(FromGb18030(QByteArrayView("\xB0\xA1\xB0", 3)), u"啊"_s); // incomplete end dropped
}

TEST(TextCodec, WidthsInBytes)
{
    // A lone surrogate counts 4, so a, U+DC00 and b make 1 + 4 + 1 = 6.
    const struct { QString text; int width; } cases[] = {
        {QString(), 0}, {u"A"_s, 1}, {u"中"_s, 2}, {u"会计A1"_s, 6}, {u"€"_s, 2},
        {QString(QChar(0x80)), 4}, {QString::fromUcs4(U"\U0001F600"), 4}, {QString(QChar(0xD800)), 4}, {u"a"_s + QChar(0xDC00) + u"b"_s, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Gb18030Width(c.text), c.width) << c.text.toStdString();
        EXPECT_EQ(Gb18030Width(c.text), ToGb18030(c.text).size()) << c.text.toStdString();
    }
}

TEST(TextCodec, WidthAgreesWithTheEncoderOverTheWholeBmp)
{
    QString all;
    // The counter is wider than 16 bits so that it can reach 0x10000 and end the loop. Surrogates
    // stay out: appended in order, U+DBFF and U+DC00 would join into one character.
    for (char32_t c = 0; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all.append(QChar(char16_t(c)));
    all += QString::fromUcs4(U"\U00010000\U0010FFFF");
    EXPECT_EQ(Gb18030Width(all), ToGb18030(all).size());
}

TEST(TextCodec, CutsNeverHalveACharacter)
{
    const QString emoji = QString::fromUcs4(U"a\U0001F600b");
    // The emoji takes 4 bytes but two QChars: after a, a width of 4 has no room for it, while 5
    // has, hence left(3).
    const struct { QString text; int width; QString cut; } cases[] = {
        {u"会计A"_s, 3, u"会"_s}, {u"会计A"_s, 1, QString()}, {u"会计A"_s, 5, u"会计A"_s},
        {u"a会"_s, 2, u"a"_s},    {emoji, 4, u"a"_s},          {emoji, 5, emoji.left(3)},
        {u"abc"_s, 0, QString()}, {u"abc"_s, -3, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutToGb18030Width(c.text, c.width), c.cut) << c.text.toStdString() << " " << c.width;
    EXPECT_EQ(Gb18030CutIndex(emoji, 4), 1);
}

TEST(TextCodec, WholeLengthOfBytes)
{
    // Without its fourth byte the character after a is not whole, so the length falls back from 5
    // to 1.
    const struct { QByteArray bytes; qsizetype whole; } cases[] = {
        {QByteArray("ab"), 2},
        {QByteArray("\xBB\xE1\xBC"), 2},
        {QByteArray("\xBB\xE1\xBC\xC6"), 4},
        {QByteArray("a\x95\x32\x82"), 1},
        {QByteArray("a\x95\x32\x82\x36"), 5},
        {QByteArray("\x95"), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Gb18030WholeLength(c.bytes), c.whole) << c.bytes.toHex().toStdString();
}

} // namespace
