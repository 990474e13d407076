/*
 * Checks small helpers for codes and cell names: column letters, wildcard patterns, level codes,
 * stepping a trailing number, contrast colours and character sets. Most tests run a table of
 * inputs through one function. The helpers report yes or no as 1 or 0, and the stepping helper
 * also rewrites its text in place.
 */
#include "data/CodeText.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(CodeText, ColumnLettersBothWays)
{
    // Letters count from 1 to 26 with no zero digit, and the column is the total less one: "BA" is
    // 2*26 + 1 - 1 = 52 and "ZZ" is 26*26 + 26 - 1 = 701. That is why "AA" follows "Z" directly.
    const struct { const char16_t* letters; int column; } cases[] = {
        {u"A", 0}, {u"Z", 25}, {u"AA", 26}, {u"AZ", 51}, {u"BA", 52}, {u"ZZ", 701}, {u"AAA", 702},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColumnLettersToNumber(QString::fromUtf16(c.letters)), c.column);
        EXPECT_EQ(ColumnNumberToLetters(c.column), QString::fromUtf16(c.letters));
    }
    EXPECT_EQ(ColumnLettersToNumber(u""), -1);
    EXPECT_EQ(ColumnNumberToLetters(-1), QString());
    EXPECT_EQ(ColumnLettersToNumber(u"1"), 0);  // below "A" counts as "A"
    EXPECT_EQ(ColumnLettersToNumber(u"AAAAAAAAAAAAA"), -1); // beyond any column
}

TEST(CodeText, MatchPattern)
{
    const struct { const char16_t* text; const char16_t* pattern; int match; } cases[] = {
        {u"", u"", 1},         {u"abc", u"", 0},       {u"abc", u"*", 1},     {u"1001", u"10??", 1},
        {u"101", u"10??", 0},  {u"10011", u"10??", 0}, {u"1001", u"10*", 1},  {u"1001", u"*01", 1},
        {u"1010", u"*01", 1},  {u"1001", u"1?0?", 1},  {u"2001", u"10*", 0},  {u"", u"?", 0},
        {u"利润表", u"利润*", 1}, {u"利润表", u"??表", 1}, {u"资产负债表", u"*负债*", 1},
        {u"1001", u"1001", 1}, {u"10012", u"1001", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchPattern(QString::fromUtf16(c.text), QString::fromUtf16(c.pattern), u'?', u'*'), c.match)
            << QString::fromUtf16(c.text).toStdString() << " ~ " << QString::fromUtf16(c.pattern).toStdString();
}

TEST(CodeText, LevelTexts)
{
    // The limit counts separators, not parts: 1-2-3 has two and passes a limit of 2, while 1-2-3-4
    // has three and fails. Zero allows none and -1 sets no limit. A leading zero is accepted in
    // the first part but not in a later one, and an empty part is refused.
    const struct { const char16_t* text; int limit; int valid; } cases[] = {
        {u"1-2-3", 2, 1},  {u"1-2-3-4", 2, 0}, {u"01-1", 2, 1}, {u"1-01", 2, 0}, {u"1--2", 2, 0},
        {u"1-", 2, 0},     {u"-1", 2, 0},      {u"1a", 2, 0},   {u"", 2, 1},     {u"1-2-3-4", -1, 1},
        {u"12", 0, 1},     {u"1-2", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidLevelText(QString::fromUtf16(c.text), c.limit, u'-'), c.valid)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(CodeText, IncrementTrailingNumberKeepsItsWidth)
{
    // The number keeps its count of digits. A99 going up would need a third digit and A00 going
    // down would fall below zero, so both stay unchanged and report 0.
    const struct { const char16_t* in; int up; const char16_t* out; int stepped; } cases[] = {
        {u"A07", 1, u"A08", 1}, {u"A09", 1, u"A10", 1}, {u"A99", 1, u"A99", 0}, {u"A10", 0, u"A09", 1},
        {u"A00", 0, u"A00", 0}, {u"ABC", 1, u"ABC", 0}, {u"2007", 1, u"2008", 1}, {u"报表2010", 0, u"报表2009", 1},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf16(c.in);
        EXPECT_EQ(IncrementTrailingNumber(text, c.up), c.stepped) << QString::fromUtf16(c.in).toStdString();
        EXPECT_EQ(text, QString::fromUtf16(c.out));
    }
}

TEST(CodeText, ContrastColours)
{
    EXPECT_EQ(GetContrastColor(RGB(255, 0, 0), 0), RGB(0, 128, 128));
    EXPECT_EQ(GetContrastColor(RGB(0, 128, 128), 0), RGB(255, 0, 0));
    EXPECT_EQ(GetContrastColor(RGB(0, 0, 0), 0), RGB(255, 255, 255));
    EXPECT_EQ(GetContrastColor(RGB(192, 192, 192), 0), RGB(128, 128, 128));
    EXPECT_EQ(GetContrastColor(RGB(255, 0, 0), 1), RGB(255, 0, 0));
    // A colour without a listed counterpart falls back to the palette's window text colour.
    EXPECT_EQ(GetContrastColor(RGB(18, 52, 86), 0),
              ColorrefFromColor(QGuiApplication::palette().color(QPalette::WindowText)));
    // Red sits in the lowest byte, so the hexadecimal value reads blue, green, red.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
}

TEST(CodeText, SmallHelpers)
{
    EXPECT_EQ(IsAllCharsInSet(u"0101", u"01"), 1);
    // An empty text holds no character outside the set, so it passes.
    EXPECT_EQ(IsAllCharsInSet(u"", u"01"), 1);
    EXPECT_EQ(IsAllCharsInSet(u"012", u"01"), 0);
    EXPECT_EQ(MinInt(-3, 2), -3);
    EXPECT_EQ(MaxInt(-3, 2), 2);
}

} // namespace
