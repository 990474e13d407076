/*
 * Checks CAstCard against the test database: how two cards compare, how one is saved and loaded
 * back, and how the cards of a group are listed. Each test builds its cards with the fixture's
 * card() helper, stores them with Save and reads them back through Load or ListCodes. Load's first
 * argument decides whether the subject names and the ledger figures are filled in besides the
 * stored columns. The last test makes a save fail halfway and expects the earlier row to survive.
 */
#include "AssetTestSupport.h"

namespace {

using CardTest = AssetTest;

TEST_F(CardTest, ComparesEveryNumberWithinAMillionth)
{
    CAstCard a = card(QStringLiteral("1601-1"), QStringLiteral("1602-1"), QStringLiteral("5502-1"), 0, 10, 1);
    // Member pointers run the same check on one number at a time, so a field that IsEqual skipped
    // would show up here. A double added to the card is covered only once it is listed.
    double CAstCard::* numbers[] = {&CAstCard::uy, &CAstCard::nu,  &CAstCard::mmy,    &CAstCard::Amy,
                                    &CAstCard::zy, &CAstCard::zt,  &CAstCard::my,     &CAstCard::m_dCost,
                                    &CAstCard::m_dDepreciation};
    for (double CAstCard::* number : numbers) {
        CAstCard x = a, y = a;
        x.*number = 100.0;
        // A difference of 0.0000004 lies inside the tolerance and one of 0.000002 outside it.
        y.*number = 100.0000004;
        EXPECT_TRUE(x.IsEqual(y));
        y.*number = 100.000002;
        EXPECT_FALSE(x.IsEqual(y));
    }
    CAstCard named = a;
    named.m_strExpenseName = QStringLiteral("管理费用/折旧费");
    EXPECT_FALSE(a.IsEqual(named));
    CAstCard other = a;
    other.K = 2;
    EXPECT_FALSE(a.IsEqual(other));
}

TEST_F(CardTest, SavesAndLoadsWithLedgerFigures)
{
    CAstCard c = card(QStringLiteral("1601-1"), QStringLiteral("1602-1"), QStringLiteral("5502-1"), 3, 5, 1, 50.5);
    c.bz = QStringLiteral("O'Brien 的车床\r\n第二行");
    c.my = 12.345678;
    c.ggtz = QStringLiteral("C6140");
    c.Save(db());
    // The cost and depreciation are balances of reviewed lines of any month, opening rows included.
    ledgerLine(QStringLiteral("01"), QString(), QStringLiteral("1601-1"), 1, 1000);
    ledgerLine(QStringLiteral("05"), QStringLiteral("0001"), QStringLiteral("1601-1"), 1, 200);
    // The final "0" marks this line as not reviewed, so the cost is 1000 + 200 = 1200 without the
    // 999. The credit of 30 below counts as a positive depreciation.
    ledgerLine(QStringLiteral("05"), QStringLiteral("0002"), QStringLiteral("1601-1"), 1, 999, QStringLiteral("0"));
    ledgerLine(QStringLiteral("06"), QStringLiteral("0003"), QStringLiteral("1602-1"), -1, 30);

    CAstCard loaded;
    ASSERT_TRUE(loaded.Load(true, QStringLiteral("1601-1"), db()));
    CAstCard expected = c;
    expected.m_strSubjectName = QStringLiteral("固定资产/车床");
    expected.m_strDepreciationName = QStringLiteral("累计折旧/设备折旧");
    expected.m_strExpenseName = QStringLiteral("管理费用/折旧费");
    expected.m_dCost = 1200;
    expected.m_dDepreciation = 30;
    EXPECT_TRUE(loaded.IsEqual(expected)) << loaded.bz.toStdString() << " " << loaded.m_dCost;
    EXPECT_EQ(loaded.bz, c.bz);

    CAstCard plain;
    ASSERT_TRUE(plain.Load(false, QStringLiteral("1601-1"), db()));
    EXPECT_TRUE(plain.IsEqual(c));

    // Saving again replaces the card rather than adding a second row.
    c.sybm = QStringLiteral("一车间");
    c.Save(db());
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From AST")), 1);
    ASSERT_TRUE(plain.Load(false, QStringLiteral("1601-1"), db()));
    EXPECT_EQ(plain.sybm, QStringLiteral("一车间"));

    // A code with no card returns false and also clears the object, which still held the card
    // loaded above.
    EXPECT_FALSE(loaded.Load(true, QStringLiteral("1601-9"), db()));
    EXPECT_TRUE(loaded.IsEqual(CAstCard()));
}

TEST_F(CardTest, ForeignMethodAndMissingSubjectsLoadEmpty)
{
    // The method is stored as text; 'x' is no number and loads as 0, while the load itself still
    // succeeds.
    exec(QStringLiteral("Insert Into AST(KNO,K,MO,ZO,uy,nu,zt,zy,mmy,Amy,my) Values('1601-9','x','1602-9','',5,1,1,0,0,0,0)"));
    CAstCard loaded;
    ASSERT_TRUE(loaded.Load(true, QStringLiteral("1601-9"), db()));
    EXPECT_EQ(loaded.K, 0);
    EXPECT_EQ(loaded.MO, QStringLiteral("1602-9"));
    EXPECT_TRUE(loaded.m_strSubjectName.isEmpty());
    EXPECT_TRUE(loaded.m_strDepreciationName.isEmpty());
    EXPECT_EQ(loaded.m_dDepreciation, 0.0);
}

TEST_F(CardTest, ListsTheCardsBelowAGroup)
{
    // "17" is the group itself and "171-1" merely shares its first digits, so a plain prefix match
    // would list too many.
    for (const char* code : {"17", "17-1", "17-2-3", "171-1", "1601-1"})
        card(QString::fromLatin1(code), QString(), QString(), 0, 1, 1).Save(db());
    exec(QStringLiteral("Insert Into SUBT(KNO,NA,CLAS,FZ,FZN,DL,DLF,DLW) Values('17-1','甲',2,'','','',0,0)"));
    QStringList codes, names;
    EXPECT_EQ(CAstCard::ListCodes(QStringLiteral("17"), codes, names, db()), 2);
    EXPECT_EQ(codes, (QStringList{QStringLiteral("17-1"), QStringLiteral("17-2-3")}));
    // A card without a subject keeps an empty name, so both lists stay in step by index.
    EXPECT_EQ(names, (QStringList{QStringLiteral("甲"), QString()}));
    EXPECT_EQ(CAstCard::ListCodes(QString(), codes, names, db()), 5);
    EXPECT_EQ(names.at(codes.indexOf(QStringLiteral("1601-1"))), QStringLiteral("车床"));
}

TEST_F(CardTest, AFailedSaveKeepsTheStoredCard)
{
    CAstCard c = card(QStringLiteral("1601-1"), QStringLiteral("1602-1"), QStringLiteral("5502-1"), 0, 10, 1);
    c.sybm = QStringLiteral("旧部门");
    c.Save(db());
    // A department longer than its column makes the insert fail after the delete ran.
    CAstCard changed = c;
    changed.sybm = QString(40, u'x');
    EXPECT_THROW(changed.Save(db()), JetError);
    // Depth 0 shows that the failed save left no transaction open; the rollback also brings back
    // the deleted row.
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    CAstCard loaded;
    ASSERT_TRUE(loaded.Load(false, QStringLiteral("1601-1"), db()));
    EXPECT_EQ(loaded.sybm, QStringLiteral("旧部门"));
}

} // namespace
