/*
 * Checks that text and numbers placed into Jet SQL as literals keep their exact value.
 */
#include "platform/db/JetQuote.h"

#include <gtest/gtest.h>

TEST(JetQuote, DoublesQuotesAndKeepsEverythingElse)
{
    EXPECT_EQ(JetEscape(QStringLiteral("it's")), QStringLiteral("it''s"));
    EXPECT_EQ(JetQuote(QStringLiteral("a'b'c")), QStringLiteral("'a''b''c'"));
    EXPECT_EQ(JetQuote(QString()), QStringLiteral("''"));
    EXPECT_EQ(JetQuote(QStringLiteral("会计--*")), QStringLiteral("'会计--*'"));
}

TEST(JetQuote, DoublesReadBackExactly)
{
    // Values without an exact binary form are included because a literal with too few digits would
    // read back as a different double.
    for (double v : {0.1, -5.0, 1234567.891, 1e-7, 2.0 / 3.0}) {
        const QString text = JetDoubleLiteral(v);
        EXPECT_EQ(text.toDouble(), v) << text.toStdString();
    }
    EXPECT_EQ(JetDoubleLiteral(-5.0), QStringLiteral("-5"));
}

TEST(JetQuote, LikeLiteralBracketsWildcards)
{
    EXPECT_EQ(JetLikeLiteral(QStringLiteral("a*b?c#d[e")), QStringLiteral("a[*]b[?]c[#]d[[]e"));
}
