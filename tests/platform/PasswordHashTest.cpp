/*
 * Hashes sample passwords and checks them back under a cost setting shared by the whole process.
 * The fixture lowers it before each of its tests and puts Interactive back after, so the cost
 * test, which stands outside the fixture, finds Interactive whichever test ran before it.
 */
#include "platform/PasswordHash.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

class PasswordHashTest : public ::testing::Test {
protected:
    void SetUp() override { SetPasswordHashCost(PasswordHashCost::Minimum); }
    void TearDown() override { SetPasswordHashCost(PasswordHashCost::Interactive); }
};

TEST_F(PasswordHashTest, HashesVerifyOnlyTheirOwnPassword)
{
    for (const QString& password : {QString(), u"secret"_s, u"口令123"_s}) {
        const QString hash = HashPassword(password);
        EXPECT_TRUE(IsPasswordHash(hash)) << hash.toStdString();
        EXPECT_NE(hash, password);
        EXPECT_TRUE(VerifyPassword(hash, password));
        EXPECT_FALSE(VerifyPassword(hash, password + u"x"_s));
    }
    EXPECT_FALSE(VerifyPassword(HashPassword(QString()), u" "_s));
}

TEST_F(PasswordHashTest, EachHashHasItsOwnSalt)
{
    EXPECT_NE(HashPassword(u"a"_s), HashPassword(u"a"_s));
}

TEST_F(PasswordHashTest, PlainStoredPasswordsStillVerifyByComparison)
{
    EXPECT_FALSE(IsPasswordHash(u"secret"_s));
    EXPECT_FALSE(IsPasswordHash(QString()));
    EXPECT_TRUE(VerifyPassword(u"secret"_s, u"secret"_s));
    EXPECT_FALSE(VerifyPassword(u"secret"_s, u"Secret"_s));
    EXPECT_TRUE(VerifyPassword(QString(), QString()));
    // The tail after the last $ matches, yet that is not enough to verify.
    EXPECT_FALSE(VerifyPassword(u"$argon2id$broken"_s, u"broken"_s));
}

TEST(PasswordHashCostTest, InteractiveIsTheDefaultAndBothCostsVerify)
{
    EXPECT_EQ(GetPasswordHashCost(), PasswordHashCost::Interactive);
    const QString strong = HashPassword(u"x"_s);
    SetPasswordHashCost(PasswordHashCost::Minimum);
    const QString cheap = HashPassword(u"x"_s);
    SetPasswordHashCost(PasswordHashCost::Interactive);
    // Sections count from 0, so 3 is the text between the third and fourth $.
    EXPECT_NE(strong.section(u'$', 3, 3), cheap.section(u'$', 3, 3));  // the cost fields differ
    // The cost is Interactive again here, so the hash made at Minimum must verify under a
    // different setting.
    EXPECT_TRUE(VerifyPassword(strong, u"x"_s));
    EXPECT_TRUE(VerifyPassword(cheap, u"x"_s));
}
