/*
 * Runs ValidateTypedText over tables of descriptors, limits and typed texts, then checks
 * CheckCharClasses on its own. The validator judges the text that would result from inserting the
 * typed part at the caret, so a half-finished entry has to pass if more typing can complete it.
 * The descriptor's first word selects the rules, and the meaning of the two limits changes with
 * it.
 */
#include "data/TypedText.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TypedCase {
    const char16_t* descriptor;
    int limit1;
    int limit2;
    const char16_t* typed;
    int accepted;
};

// Inserts each text into an empty one at position 0, so the typed part is the whole candidate. The
// descriptor and limits are printed on failure because the loop hides which row was running.
void CheckWholeTexts(const std::initializer_list<TypedCase>& cases)
{
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        const QString descriptor = QString::fromUtf16(c.descriptor);
        EXPECT_EQ(ValidateTypedText(typed, QString(), 0, descriptor, c.limit1, c.limit2), c.accepted)
            << descriptor.toStdString() << " [" << c.limit1 << "," << c.limit2 << "] " << typed.toStdString();
    }
}

TEST(TypedText, NumberDescriptors)
{
    // A lone "-" passes only where the range admits negative numbers, and "0" passes although the
    // minimum is 1. "-" as minimum and "+" as maximum leave that side open. With limits 3 and 2 a
    // number may have three digits before the point and two after it: 123.45 passes, 1234 and
    // 1.234 do not. Limits of 0 and 0 restrict neither part, as -123.5 shows.
    CheckWholeTexts({
        {u"NUMBER 1 13", 2, 0, u"12", 1},  {u"NUMBER 1 13", 2, 0, u"13", 1},
        {u"NUMBER 1 13", 2, 0, u"14", 0},  {u"NUMBER 1 13", 2, 0, u"123", 0},
        {u"NUMBER 1 13", 2, 0, u"-1", 0},  {u"NUMBER 1 13", 2, 0, u"", 1},
        {u"NUMBER 1 13", 2, 0, u"0", 1},   {u"NUMBER 1 13", 2, 0, u"-", 0},
        {u"NUMBER - 100", 0, 0, u"-5", 1}, {u"NUMBER - 100", 0, 0, u"101", 0},
        {u"NUMBER - +", 0, 0, u"-123.5", 1}, {u"NUMBER - +", 0, 0, u"abc", 0},
        {u"NUMBER", 0, 0, u"-5.25", 1},    {u"NUMBER", 0, 0, u"1.2.3", 0},
        {u"NUMBER", 0, 0, u"1,234", 0},    {u"NUMBER", 0, 0, u"1e3", 0},
        {u"NUMBER", 3, 2, u"1234", 0},     {u"NUMBER", 3, 2, u"123.45", 1},
        {u"NUMBER", 3, 2, u"1.234", 0},    {u"NUMBER -100 100", 0, 0, u"-101", 0},
        {u"NUMBER -100 100", 0, 0, u"-100", 1}, {u"NUMBER -100 100", 0, 0, u"-", 1},
        {u"NUMBER -100 1 0 0", 0, 0, u"101", 0}, // the maximum's blanks are dropped
        {u"NUMBER 0123456789.", 0, 0, u"-1", 0}, {u"NUMBER 0123456789.", 0, 0, u"5", 1},
        {u"NUMBER - -5", 0, 0, u"0.5", 0}, {u"NUMBER - -5", 0, 0, u"-7", 1},
        {u"  NUMBER 1 13", 0, 0, u"14", 0},
    });
}

TEST(TypedText, TimeStringDescriptors)
{
    // The digits of the first limit switch year, month and day on: 111 takes 20070228, 110 takes
    // 200712 and 11 takes 0229. Without a year, 29 February is accepted; with one, the leap year
    // decides. Incomplete dates are refused, and so is 19891231, although the day exists.
    CheckWholeTexts({
        {u"TIMESTRING", 111, 0, u"20070228", 1}, {u"TIMESTRING", 111, 0, u"20070229", 0},
        {u"TIMESTRING", 111, 0, u"20080229", 1}, {u"TIMESTRING", 111, 0, u"19891231", 0},
        {u"TIMESTRING", 111, 0, u"20071301", 0}, {u"TIMESTRING", 111, 0, u"2007", 0},
        {u"TIMESTRING", 111, 0, u"200701011", 0}, {u"TIMESTRING", 111, 0, u"20070100", 0},
        {u"TIMESTRING", 11, 0, u"0229", 1},      {u"TIMESTRING", 11, 0, u"0230", 0},
        {u"TIMESTRING", 110, 0, u"200712", 1},   {u"TIMESTRING", 110, 0, u"200713", 0},
    });
}

TEST(TypedText, ClassNoStringDescriptors)
{
    // The first limit counts separators, with -1 for no limit: 3 admits "01-2-3-4", while 1
    // refuses "01-2-". The second limits the total length, so "01-22" needs 5, and 0 lifts it. A
    // character after the descriptor's name replaces "-" as separator. A trailing separator passes
    // because the next level can still follow.
    CheckWholeTexts({
        {u"CLASSNOSTRING", 3, 0, u"01-", 1},    {u"CLASSNOSTRING", 3, 0, u"01--", 0},
        {u"CLASSNOSTRING", 3, 0, u"-01", 0},    {u"CLASSNOSTRING", 3, 0, u"01-0", 0},
        {u"CLASSNOSTRING", 3, 0, u"01-2-3-4", 1}, {u"CLASSNOSTRING", 1, 0, u"01-2-", 0},
        {u"CLASSNOSTRING", 3, 4, u"01-22", 0},  {u"CLASSNOSTRING", 3, 5, u"01-22", 1},
        {u"CLASSNOSTRING .", 3, 0, u"01.2", 1}, {u"CLASSNOSTRING .", 3, 0, u"01-2", 0},
        {u"CLASSNOSTRING", -1, 0, u"1-2-3-4-5-6", 1}, {u"CLASSNOSTRING", 3, 0, u"0a", 0},
    });
}

TEST(TypedText, ClassNoStringAtTheCaret)
{
    // Within the text the separator must already be followed by a level.
    EXPECT_EQ(ValidateTypedText(u"-"_s, u"0122"_s, 2, u"CLASSNOSTRING"_s, 3, 0), 1);
    EXPECT_EQ(ValidateTypedText(u"-"_s, u"01"_s, 2, u"CLASSNOSTRING"_s, 3, 0), 1);
    EXPECT_EQ(ValidateTypedText(u"-"_s, u"01-2"_s, 3, u"CLASSNOSTRING"_s, 3, 0), 0);
    // The candidate is "01-02": a level after the first may not start with 0, though the first one
    // may.
    EXPECT_EQ(ValidateTypedText(u"0"_s, u"01-2"_s, 3, u"CLASSNOSTRING"_s, 3, 0), 0);
}

TEST(TypedText, StringDescriptors)
{
    // A first limit above 0 is a length in bytes, two for each Chinese character here: "会计" fills
    // 4, and one more letter is too much. STRING without a class accepts nothing typed, STRING NOT
    // any character, and an unknown or empty descriptor checks nothing.
    CheckWholeTexts({
        {u"STRING DIGIT", 0, 0, u"1a", 0},     {u"STRING DIGIT", 0, 0, u"12", 1},
        {u"MDBSTRING", 0, 0, u"a'b", 0},       {u"MDBSTRING", 0, 0, u"会计", 1},
        {u"MDBSTRING", 0, 0, u"a[b", 0},       {u"MDBSTRING", 0, 0, u"a|", 0},
        {u"MDBSTRING", 0, 0, u"a b", 1},
        {u"STRING CHAR_DIGIT |", 0, 0, u"A|", 0}, {u"STRING CHAR_DIGIT |", 0, 0, u"A1", 1},
        {u"STRING CHAR", 0, 0, u"A1", 0},      {u"STRING UPPERCHAR", 0, 0, u"AB", 1},
        {u"STRING LOWERCHAR", 0, 0, u"aB", 0}, {u"STRING SPACE", 0, 0, u" \t", 1},
        {u"STRING ASCII", 0, 0, u"会", 0},     {u"STRING ASCII", 0, 0, u"a~", 1},
        {u"STRING 0123456789-;*?", 0, 0, u"1-2;*", 1}, {u"STRING 0123456789-;*?", 0, 0, u"1+2", 0},
        {u"STRING 会计科目", 0, 0, u"科目", 1}, {u"STRING 会计科目", 0, 0, u"凭证", 0},
        {u"STRING", 0, 0, u"a", 0},            {u"STRING NOT", 0, 0, u"任意", 1},
        {u"STRING NOT", 4, 0, u"会计", 1},     {u"STRING NOT", 4, 0, u"会计a", 0},
        {u"STRING NOT", 3, 0, u"ab会", 0},     {u"STRING NOT", 3, 0, u"a会", 1},
        {u"", 0, 0, u"anything", 1},           {u"DATE", 0, 0, u"anything", 1},
    });
}

TEST(TypedText, StringLengthCountsTheWholeCandidateInBytes)
{
    // Two characters are already there, so the third makes 6 bytes against a limit of 4.
    EXPECT_EQ(ValidateTypedText(u"科"_s, u"会计"_s, 2, u"STRING NOT"_s, 4, 0), 0);
    EXPECT_EQ(ValidateTypedText(u"计"_s, u"会"_s, 1, u"STRING NOT"_s, 4, 0), 1);
    // the classes apply to the typed text only
    EXPECT_EQ(ValidateTypedText(u"1"_s, u"ab"_s, 1, u"STRING DIGIT"_s, 0, 0), 1);
}

TEST(TypedText, ChineseCharactersAreNeverTakenForTheirSecondByte)
{
    // GB 0xB05B: a character whose second byte equals "[".
    const QString bracketTrail = FromGb18030(QByteArrayView("\xB0\x5B", 2));
    ASSERT_EQ(bracketTrail.size(), 1);
    // Proves that the bytes decoded to one character outside ASCII; a literal "[" would make the
    // next check meaningless.
    ASSERT_GE(bracketTrail[0].unicode(), 0x80);
    EXPECT_EQ(ValidateTypedText(bracketTrail, QString(), 0, u"MDBSTRING"_s, 0, 0), 1);
    const QString barTrail = FromGb18030(QByteArrayView("\xB0\x7C", 2));
    ASSERT_EQ(barTrail.size(), 1);
    EXPECT_EQ(ValidateTypedText(barTrail, QString(), 0, u"MDBSTRING"_s, 0, 0), 1);
}

TEST(TypedText, CheckCharClasses)
{
    // The result is 1 when every character fits, -1 when none does and 0 for a mixture; empty text
    // counts as fitting. A class name is also found at the start of a longer word: NOTHING accepts
    // "会" as NOT does, and CHARX accepts the small x but not the 1.
    const struct { const char16_t* cls; const char16_t* text; int result; } cases[] = {
        {u"DIGIT", u"123", 1},  {u"DIGIT", u"abc", -1}, {u"DIGIT", u"a1", 0}, {u"DIGIT", u"", 1},
        {u"UPPERCHAR", u"AZ", 1}, {u"LOWERCHAR", u"aZ", 0}, {u"SPACE", u" \t\r\n\v\f", 1},
        {u"ASCII", u"a会", 0},  {u"", u"a", -1},         {u"会计", u"计", 1},   {u"NOTHING", u"会", 1},
        {u"CHAR_DIGIT", u"会", -1}, {u"CHARX", u"x1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckCharClasses(QString::fromUtf16(c.cls), QString::fromUtf16(c.text)), c.result)
            << QString::fromUtf16(c.cls).toStdString() << " / " << QString::fromUtf16(c.text).toStdString();
}

} // namespace
