/*
 * Checks how operators are read from the OPR table of a year file, how rights are looked up in PWR
 * and how passwords are written. Each test works on a new year file with three operators, opened
 * in db, and passes that database straight to the functions, with no login. Some tests first
 * change the tables by SQL and then read the result back.
 */
#include "AdminTestSupport.h"

#include "admin/VkOpr.h"

using namespace Qt::StringLiterals;

namespace {

class VkOprTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // The operators are given out of number order, 101, 105, 102, so the sorted lists expected
        // below do not simply repeat the order given here. Only 105 has a password.
        path = makeYearFile(u"A/2007.rwd"_s, 2007, u"单位"_s,
                            {{u"101"_s, u"管理员"_s, {}}, {u"105"_s, u"王五"_s, u"abc"_s}, {u"102"_s, u"张三"_s, {}}});
        db.Open(path);
    }
    void TearDown() override
    {
        db.Close();
        AdminTest::TearDown();
    }
    static QStringList numbers(const CVkOprArray& oprs)
    {
        QStringList out;
        for (const CVkOpr& o : oprs)
            out << o.m_strNo;
        return out;
    }

    QString path;
    JetDb db;
};

TEST_F(VkOprTest, OperatorListsWithAndWithoutTheSupervisor)
{
    CVkOprArray oprs;
    EXPECT_EQ(LoadOperators(oprs, db, 0), 2);
    EXPECT_EQ(numbers(oprs), (QStringList{u"102"_s, u"105"_s}));
    // The result is the length of the whole array, 2 from the first call plus 3 now, not the
    // number just read.
    EXPECT_EQ(LoadOperators(oprs, db, 1), 5);  // appended, not replaced
    EXPECT_EQ(numbers(oprs), (QStringList{u"102"_s, u"105"_s, u"101"_s, u"102"_s, u"105"_s}));
    EXPECT_EQ(oprs[3].m_strName, u"张三"_s);
    EXPECT_EQ(FindOperator(u"105"_s, oprs), 1);
    EXPECT_EQ(FindOperator(u"999"_s, oprs), 0);  // the same as the first
}

TEST_F(VkOprTest, OneOperatorAndAPasswordStoredAsNull)
{
    db.Execute(u"UPDATE OPR SET PSD=NULL WHERE OPNO='102'"_s, dbFailOnError);
    CVkOpr opr(u"x"_s, u"旧名"_s, u"旧口令"_s);
    // A miss still puts the number sought into opr and leaves the old name and password beside it,
    // so the fields belong together only when the result is true.
    EXPECT_FALSE(LoadOperator(u"999"_s, opr, db));
    EXPECT_EQ(opr.m_strNo, u"999"_s);
    EXPECT_EQ(opr.m_strName, u"旧名"_s);
    EXPECT_EQ(opr.m_strPassword, u"旧口令"_s);
    EXPECT_TRUE(LoadOperator(u"102"_s, opr, db));
    EXPECT_EQ(opr.m_strName, u"张三"_s);
    EXPECT_EQ(opr.m_strPassword, QString());
    // The number has to be compared as one value. Joined into the SQL text it would read
    // OPNO='102' OR OPNO<>'' and find a row.
    EXPECT_FALSE(LoadOperator(u"102' OR OPNO<>'"_s, opr, db));
}

TEST_F(VkOprTest, RightsAsTheTableHoldsThem)
{
    db.Execute(u"INSERT INTO PWR(OPNO,PWR) VALUES('105','0112')"_s, dbFailOnError);
    const struct {
        const char16_t* number;
        const char16_t* code;
        int held;
    } cases[] = {
        {u"105", u"0112", 1}, {u"105", u"0003", 0}, {u"101", u"0001", 1},
        {u"101", u"0006", 0},  // the table gives the supervisor nothing more
        {u"105' OR '1'='1", u"0112", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasOperatorRight(QString::fromUtf16(c.number), QString::fromUtf16(c.code), db), c.held)
            << QString::fromUtf16(c.number).toStdString() << " " << QString::fromUtf16(c.code).toStdString();
}

TEST_F(VkOprTest, PasswordsAreStoredAsHashes)
{
    const QString stored = StoreOperatorPassword(db, u"102"_s, u"secret1"_s);
    CVkOpr opr;
    ASSERT_TRUE(LoadOperator(u"102"_s, opr, db));
    EXPECT_EQ(opr.m_strPassword, stored);
    EXPECT_NE(opr.m_strPassword, u"secret1"_s);
    EXPECT_FALSE(opr.m_strPassword.contains(u"secret1"_s));
    EXPECT_TRUE(IsOperatorPassword(opr.m_strPassword, u"secret1"_s));
    EXPECT_FALSE(IsOperatorPassword(opr.m_strPassword, u"secret2"_s));

    EXPECT_EQ(StoreOperatorPassword(db, u"102"_s, QString()), QString());
    // LoadOperator gives an empty string for NULL, so the SQL itself has to show that an empty
    // password is stored as NULL.
    EXPECT_EQ(column(path, u"SELECT iif(PSD Is Null,'null','set') FROM OPR WHERE OPNO='102'"_s),
              QStringList{u"null"_s});
}

TEST_F(VkOprTest, AnOlderFilesPlainPasswordIsHashedAtTheFirstGoodLogin)
{
    // An older file: ten characters for the password, held as typed.
    db.Execute(u"DROP TABLE OPR"_s, dbFailOnError);
    // PSD starts with room for ten characters, so comparing the reloaded text with newStored below
    // shows that the hash was not cut to that width.
    db.Execute(u"CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(10))"_s, dbFailOnError);
    db.Execute(u"INSERT INTO OPR(OPNO,NA,PSD) VALUES('102','张三','abc123')"_s, dbFailOnError);
    db.Execute(u"INSERT INTO OPR(OPNO,NA,PSD) VALUES('103','李四',NULL)"_s, dbFailOnError);

    EXPECT_TRUE(IsOperatorPassword(u"abc123"_s, u"abc123"_s));
    EXPECT_FALSE(ConvertPlainPassword(db, u"102"_s, u"abc123"_s, u"wrong"_s));
    EXPECT_FALSE(ConvertPlainPassword(db, u"103"_s, QString(), QString()));  // nothing to hide
    QString newStored;
    EXPECT_TRUE(ConvertPlainPassword(db, u"102"_s, u"abc123"_s, u"abc123"_s, &newStored));
    CVkOpr opr;
    ASSERT_TRUE(LoadOperator(u"102"_s, opr, db));
    EXPECT_EQ(opr.m_strPassword, newStored);
    EXPECT_TRUE(IsPasswordHash(opr.m_strPassword));
    EXPECT_TRUE(IsOperatorPassword(opr.m_strPassword, u"abc123"_s));
    EXPECT_EQ(opr.m_strName, u"张三"_s);
    ASSERT_TRUE(LoadOperator(u"103"_s, opr, db));
    EXPECT_EQ(opr.m_strName, u"李四"_s);
    // The typed password is right here; the refusal comes from the stored text being a hash
    // already.
    EXPECT_FALSE(ConvertPlainPassword(db, u"102"_s, newStored, u"abc123"_s));  // once only
}

} // namespace
