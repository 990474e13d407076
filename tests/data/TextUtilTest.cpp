/*
 * Pins down the text helpers and the two array classes with literal inputs and exact results,
 * mostly at the edges: empty input, quoted separators, characters cut in half. Each test stands
 * alone and touches no file. The array tests change one object after copying it and then look at
 * the other, which shows whether the two share storage.
 */
#include "data/TextUtil.h"
#include "data/VkArrays.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TextUtil, ReplaceAllDoesNotRescanOrLoop)
{
    EXPECT_EQ(ReplaceAll(u"1,234,567.5"_s, u","_s, u""_s), u"1234567.5"_s);
    // Matches are taken from the left and do not overlap: the first two letters become "b" and the
    // third stays.
    EXPECT_EQ(ReplaceAll(u"aaa"_s, u"aa"_s, u"b"_s), u"ba"_s);
    // Inserted text is not searched again; otherwise replacing "a" by "aa" would never end.
    EXPECT_EQ(ReplaceAll(u"ab"_s, u"a"_s, u"aa"_s), u"aab"_s);
    EXPECT_EQ(ReplaceAll(u"会计科目"_s, u"科目"_s, u"凭证"_s), u"会计凭证"_s);
    EXPECT_EQ(ReplaceAll(u"abc"_s, QString(), u"x"_s), u"abc"_s);
}

TEST(TextUtil, TrimTextModes)
{
    // Mode 1 trims the left end, mode 2 the right, and mode 0 changes nothing. Mode 3 drops spaces
    // inside the text too, yet leaves a tab. The result is 1 when the text held nothing but
    // blanks, whatever the mode removed; an ideographic space does not count as blank.
    const struct { const char16_t* in; int mode; const char16_t* out; int blank; } cases[] = {
        {u"\t", 3, u"\t", 1},          {u"\t", 1, u"", 1},        {u" a b ", 3, u"ab", 0},
        {u" \r\n a\t", 1, u"a\t", 0},   {u" a \t\n", 2, u" a", 0}, {u"  ", 0, u"  ", 1},
        {u"", 2, u"", 1},               {u"　", 1, u"　", 0},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf16(c.in);
        EXPECT_EQ(TrimText(text, c.mode), c.blank) << c.mode;
        EXPECT_EQ(text, QString::fromUtf16(c.out)) << c.mode;
    }
}

TEST(TextUtil, CountFieldsAndGetFieldHonourQuotes)
{
    const QString text = u"a,\"b,c\",d"_s;
    EXPECT_EQ(CountFields(text, u',', u'"'), 3);
    // A null quote character turns quoting off, so the comma between b and c separates as well.
    EXPECT_EQ(CountFields(text, u',', QChar()), 4);
    EXPECT_EQ(CountFields(u""_s, u',', u'"'), 1);
    EXPECT_EQ(CountFields(u"5\\2\\1"_s, u'\\', u'"'), 3);

    EXPECT_EQ(GetField(text, 0, u',', u'"'), u"a"_s);
    EXPECT_EQ(GetField(text, 1, u',', u'"'), u"\"b,c\""_s);
    EXPECT_EQ(GetField(text, 2, u',', u'"'), u"d"_s);
    // An index past the end gives the same empty text as an empty field; only CountFields tells
    // them apart.
    EXPECT_EQ(GetField(text, 3, u',', u'"'), QString());
    EXPECT_EQ(GetField(text, 1, u',', QChar()), u"\"b"_s);
    EXPECT_EQ(GetField(u"a,,c"_s, 1, u',', QChar()), QString());
    EXPECT_EQ(GetField(u"会计\t科目"_s, 1, u'\t', QChar()), u"科目"_s);
}

TEST(TextUtil, CharacterSets)
{
    const QString set = u" \n\t\r\n"_s;
    EXPECT_EQ(TrimCharSet(u"\r\n 摘 要\t"_s, set), u"摘 要"_s);
    EXPECT_EQ(TrimCharSet(u" \t "_s, set), QString());
    EXPECT_EQ(RemoveChars(u" 摘\t要\r\n "_s, set), u"摘要"_s);
    EXPECT_EQ(TextBeforeLastChar(u"01-02-03"_s, u'-'), u"01-02"_s);
    EXPECT_EQ(TextBeforeLastChar(u"01"_s, u'-'), QString());
    EXPECT_EQ(TextBeforeLastChar(u"2\\11"_s, u'\\'), u"2"_s);
}

TEST(TextUtil, DropBrokenTrailingByteKeepsWholeCharacters)
{
    const QByteArray kuai("\xBB\xE1");                 // 会
    const QByteArray kuaiji("\xBB\xE1\xBC\xC6");       // 会计
    const QByteArray fourByte("\x95\x32\x82\x36");     // a character outside GBK
    EXPECT_EQ(DropBrokenTrailingByte(kuai + '\xBC'), kuai);
    EXPECT_EQ(DropBrokenTrailingByte(kuaiji), kuaiji);
    EXPECT_EQ(DropBrokenTrailingByte(QByteArray("ab")), QByteArray("ab"));
    // Three bytes of a four-byte character go together, not just the last one.
    EXPECT_EQ(DropBrokenTrailingByte(kuai + fourByte.left(3)), kuai);
    EXPECT_EQ(DropBrokenTrailingByte(kuai + fourByte), kuai + fourByte);

    const QString emoji = QString::fromUcs4(U"a\U0001F600");
    // Two UTF-16 units keep "a" and half of a surrogate pair; the lone half is dropped.
    EXPECT_EQ(DropBrokenTrailingByte(emoji.left(2)), u"a"_s);
    EXPECT_EQ(DropBrokenTrailingByte(emoji), emoji);
}

TEST(VkArrays, StringArrayCompareAndClear)
{
    CVkStringArray a{u"会计"_s, u"A"_s};
    CVkStringArray b = a;
    EXPECT_EQ(a.Compare(b), 1);
    b[1] = u"a"_s;
    EXPECT_EQ(a.Compare(b), 0);
    EXPECT_EQ(CVkStringArray().Compare(CVkStringArray()), 1);
    EXPECT_EQ(a.Compare(CVkStringArray{u"会计"_s}), 0);
    b.ClearAll();
    // Clearing empties the strings but keeps the number of elements.
    EXPECT_EQ(b.size(), 2);
    EXPECT_TRUE(b[0].isEmpty() && b[1].isEmpty());
    EXPECT_EQ(a[0], u"会计"_s); // the copy was deep
}

TEST(VkArrays, PairArrayCopiesByValue)
{
    CVkPairArray a;
    a.m_pairs = {{1, 2}, {3, 4}};
    CVkPairArray b(a);
    CVkPairArray c;
    c.Copy(a);
    // Changed after both copies were made, so shared storage would show in b or c.
    a.m_pairs[0].first = 9;
    EXPECT_EQ(b.m_pairs, (QList<CVkPairArray::Pair>{{1, 2}, {3, 4}}));
    EXPECT_EQ(c.m_pairs, b.m_pairs);
}

} // namespace
