// Currencies and their dated rates: next numbers, inserts and renames that refuse a code in
// use, the cascade of a new code, the use check on delete and the rate of a day.
#include "ledger/ZwDataType.h"
#include "ledger/ZwWbt.h"
#include "LedgerTestSupport.h"
#include "support/RoundingCases.h"
#include "singlebook/XmDataType.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test works on a new file with currencies in Wbt, their dated rates in Wbr under the same
// WNO, and accounts in Subt and XM that name a currency in FZN. Refusals come back as 0 or false
// and successes as 1, a count or true, so the tests check the answer and then read the tables to
// see what was really stored. Rates are stored by code alone: some tests insert them without any
// currency row.
class ZwWbtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Create(dir.file(u"2007.rwd"_s));
        CZwDataType().CreateTables(db);
        CXmDataType().CreateTables(db);
    }
    QStringList column(const QString& sql) { return Column(db, sql); }

    // Declared before db so that it outlives it: the database is destroyed first, then the folder
    // with its file.
    TempDir dir;
    JetDb db;
};

TEST_F(ZwWbtTest, NextNumberFollowsTheGreatestNumericCode)
{
    // An empty table gives 1. Codes count by their numeric value, so "0002" is 2, and after 7
    // comes 8.
    EXPECT_EQ(GetNextCurrencyNumber(db), 1);
    for (const char* code : {"1", "0002", "7"})
        ASSERT_EQ(CZwWbt(QString::fromLatin1(code), u"币"_s, {}).Insert(db), 1);
    EXPECT_EQ(GetNextCurrencyNumber(db), 8);
}

TEST_F(ZwWbtTest, InsertRefusesACodeThatExistsAndStoresQuotes)
{
    // The quote in the name has to come back unchanged, which it would not if it ended the text
    // literal in the SQL.
    ASSERT_EQ(CZwWbt(u"0001"_s, u"美元'US"_s, u"5503"_s).Insert(db), 1);
    EXPECT_EQ(CZwWbt(u"0001"_s, u"另一"_s, {}).Insert(db), 0);
    CZwWbtArray list;
    ASSERT_EQ(LoadCurrencyList(list, db), 1);
    EXPECT_EQ(list[0], CZwWbt(u"0001"_s, u"美元'US"_s, u"5503"_s));
    QString name, subject;
    EXPECT_TRUE(GetCurrencyInfo(u"0001"_s, name, subject, db));
    EXPECT_EQ(name + u'|' + subject, u"美元'US|5503"_s);
    EXPECT_FALSE(GetCurrencyInfo(u"0009"_s, name, subject, db));
    // Both strings still held the values of 0001 before the failed lookup, so it must clear them
    // itself.
    EXPECT_EQ(name + subject, QString());
}

TEST_F(ZwWbtTest, FindersAnswerZeroWhenAbsent)
{
    // 0 is also the index of the first entry, so the answer alone does not say whether a code was
    // found; a caller that needs to know compares the entry at 0. The hits tested here sit at
    // index 1 to differ from a miss.
    const CZwWbtArray currencies{{u"0001"_s, u"a"_s, {}}, {u"0003"_s, u"b"_s, {}}};
    EXPECT_EQ(FindCurrencyIndex(u"0003"_s, currencies), 1);
    EXPECT_EQ(FindCurrencyIndex(u"0002"_s, currencies), 0);
    const CZwWbrArray rates{{u"20070101"_s, 1, 8}, {u"20070301"_s, 1, 7.9}};
    EXPECT_EQ(FindRateIndex(u"20070301"_s, rates), 1);
    // The search wants the exact date: 20070201 lies between the two entries and still counts as
    // absent.
    EXPECT_EQ(FindRateIndex(u"20070201"_s, rates), 0);
}

TEST_F(ZwWbtTest, RenameCarriesTheCodeIntoRatesAndAccounts)
{
    ASSERT_EQ(CZwWbt(u"0001"_s, u"美元"_s, {}).Insert(db), 1);
    ASSERT_EQ(CZwWbt(u"0002"_s, u"港币"_s, {}).Insert(db), 1);
    ASSERT_EQ(InsertRate(u"0001"_s, {u"20070101"_s, 100, 800}, db), 1);
    ExecAll(db, {"Insert Into Subt(KNO,NA,FZ,FZN) Values('1002','银行','2','0001')",
                 "Insert Into XM(KNO,NA,FZ,FZN) Values('11','现金','2','0001')"});

    // A name-only change keeps every reference.
    ASSERT_EQ(UpdateCurrency(u"0001"_s, {u"0001"_s, u"美金"_s, {}}, db), 1);
    // The old and the new code are the same here, so the check for a code in use must not count
    // the currency's own row.
    EXPECT_EQ(column(u"Select FZN From Subt"_s), QStringList{u"0001"_s});

    // The code of another currency is refused with nothing changed.
    EXPECT_EQ(UpdateCurrency(u"0001"_s, {u"0002"_s, u"x"_s, {}}, db), 0);
    EXPECT_EQ(column(u"Select WNO+':'+NA From Wbt Order By WNO"_s), (QStringList{u"0001:美金"_s, u"0002:港币"_s}));

    // 0005 is free, so the rename goes through and must reach four tables: Wbt, Wbr, Subt and XM.
    // A place left out would keep pointing to a code that no longer exists.
    ASSERT_EQ(UpdateCurrency(u"0001"_s, {u"0005"_s, u"美金"_s, {}}, db), 1);
    EXPECT_EQ(column(u"Select WNO From Wbt Order By WNO"_s), (QStringList{u"0002"_s, u"0005"_s}));
    EXPECT_EQ(column(u"Select WNO From Wbr"_s), QStringList{u"0005"_s});
    EXPECT_EQ(column(u"Select FZN From Subt"_s), QStringList{u"0005"_s});
    EXPECT_EQ(column(u"Select FZN From XM"_s), QStringList{u"0005"_s});
}

TEST_F(ZwWbtTest, RenameThatFailsHalfWayRenamesNothing)
{
    ASSERT_EQ(CZwWbt(u"0001"_s, u"美元"_s, {}).Insert(db), 1);
    ASSERT_EQ(InsertRate(u"0001"_s, {u"20070101"_s, 100, 800}, db), 1);
    ExecAll(db, {"Insert Into XM(KNO,NA,FZ,FZN) Values('11','现金','2','0001')"});
    // The single-entry accounts refuse the new code: the currency and its rates keep theirs.
    db.ExecuteNative(u"CREATE TRIGGER XM_no_update BEFORE UPDATE OF FZN ON XM BEGIN SELECT RAISE(ABORT,'refused'); END"_s);
    EXPECT_ANY_THROW(UpdateCurrency(u"0001"_s, {u"0005"_s, u"美元"_s, {}}, db));
    // The trigger's ABORT undoes just the update of XM. The currency and its rates keep 0001 only
    // if all the updates share one transaction that is rolled back.
    EXPECT_EQ(column(u"Select WNO From Wbt"_s), QStringList{u"0001"_s});
    EXPECT_EQ(column(u"Select WNO From Wbr"_s), QStringList{u"0001"_s});
}

TEST_F(ZwWbtTest, CurrencyInUseIsNotDeleted)
{
    for (const char* code : {"0001", "0002", "0003"})
        ASSERT_EQ(CZwWbt(QString::fromLatin1(code), u"币"_s, {}).Insert(db), 1);
    for (const char* code : {"0001", "0002", "0003"})
        ASSERT_EQ(InsertRate(QString::fromLatin1(code), {u"20070101"_s, 1, 8}, db), 1);
    // 0001 is used by a subject, 0002 by a single-entry account and 0003 by neither. All three
    // have a rate, so a rate by itself does not count as use.
    ExecAll(db, {"Insert Into Subt(KNO,NA,FZ,FZN) Values('1002','银行','2','0001')",
                 "Insert Into XM(KNO,NA,FZ,FZN) Values('11','现金','2','0002')"});
    EXPECT_EQ(CZwWbt::Delete(u"0001"_s, db), 0);
    EXPECT_EQ(CZwWbt::Delete(u"0002"_s, db), 0);
    EXPECT_EQ(CZwWbt::Delete(u"0003"_s, db), 1);
    EXPECT_EQ(column(u"Select WNO From Wbt Order By WNO"_s), (QStringList{u"0001"_s, u"0002"_s}));
    // Deleting 0003 takes its rates along, while the refused deletes leave theirs in place.
    EXPECT_EQ(column(u"Select WNO From Wbr Order By WNO"_s), (QStringList{u"0001"_s, u"0002"_s}));
}

TEST_F(ZwWbtTest, RatesKeepTwoDecimalsAndRefuseADateTwice)
{
    ASSERT_EQ(InsertRate(u"0001"_s, {u"20070301"_s, 1, 7.905}, db), 1);
    // Both amounts are rounded to two decimals, 100.004 to 100 and 7.905 up to 7.91. The earlier
    // date goes in second, so the load below also shows that rates come back in date order.
    ASSERT_EQ(InsertRate(u"0001"_s, {u"20070101"_s, 100.004, 800}, db), 1);
    EXPECT_EQ(InsertRate(u"0001"_s, {u"20070101"_s, 1, 9}, db), 0);
    CZwWbrArray rates;
    ASSERT_EQ(LoadRates(u"0001"_s, rates, db), 2);
    EXPECT_EQ(rates, (CZwWbrArray{{u"20070101"_s, 100, 800}, {u"20070301"_s, 1, 7.91}}));
    EXPECT_EQ(LoadRates(QString(), rates, db), 0);
    DeleteRate(u"0001"_s, u"20070101"_s, db);
    ASSERT_EQ(LoadRates(u"0001"_s, rates, db), 1);
    // The array was filled with two rates before; finding the March one first shows that loading
    // replaces old entries instead of adding to them.
    EXPECT_EQ(rates[0].T, u"20070301"_s);
}

TEST_F(ZwWbtTest, RatesStoreTheirAmountsByTheRoundingRule)
{
    CZwWbrArray expected;
    for (const auto& c : kStoredAmountCases) {
        // Each case gets its own date, 20070101, 20070102 and so on, since a date is refused
        // twice. The padding to two digits keeps text order equal to case order, so the index
        // lines up when the rates are read back.
        const QString date = u"200701%1"_s.arg(expected.size() + 1, 2, 10, QLatin1Char('0'));
        ASSERT_EQ(InsertRate(u"0001"_s, {date, c.typed, c.typed}, db), 1) << c.typed;
        expected.append({date, c.stored, c.stored});
    }
    CZwWbrArray rates;
    ASSERT_EQ(LoadRates(u"0001"_s, rates, db), expected.size());
    for (qsizetype i = 0; i < rates.size(); ++i) {
        // Compared exactly, not within a tolerance: the stored amount must be the very double the
        // table of cases gives.
        EXPECT_EQ(rates[i].MY1, expected[i].MY1) << kStoredAmountCases[i].typed;
        EXPECT_EQ(rates[i].MY2, expected[i].MY2) << kStoredAmountCases[i].typed;
    }
}

TEST_F(ZwWbtTest, RateOfADayIsTheLatestOnOrBeforeIt)
{
    // Only some of these accounts can have a rate: 1003 names a currency but its FZ is '1', 1004
    // has FZ '2' but also a child, and 1002 has no currency.
    ExecAll(db, {"Insert Into Subt(KNO,NA,FZ,FZN) Values('1002','银行','0','')",
                 "Insert Into Subt(KNO,NA,FZ,FZN) Values('1002-1','美元户','2','0001')",
                 "Insert Into Subt(KNO,NA,FZ,FZN) Values('1002-2','日元户','2','0002')",
                 "Insert Into Subt(KNO,NA,FZ,FZN) Values('1003','数量','1','0001')",
                 "Insert Into Subt(KNO,NA,FZ,FZN) Values('1004','父','2','0001')",
                 "Insert Into Subt(KNO,NA,FZ,FZN) Values('1004-1','子','2','0001')",
                 "Insert Into XM(KNO,NA,FZ,FZN) Values('11','现金','2','0001')"});
    // The rate is the second amount divided by the first, so 100 and 800 give 8.
    ASSERT_EQ(InsertRate(u"0001"_s, {u"20070101"_s, 100, 800}, db), 1);
    ASSERT_EQ(InsertRate(u"0001"_s, {u"20070301"_s, 1, 7.9}, db), 1);
    // A first amount of 0 cannot be divided by; the rate for 1002-2 is expected to be 0.
    ASSERT_EQ(InsertRate(u"0002"_s, {u"20070101"_s, 0, 5}, db), 1);
    // On 20070215 the January rate still holds, on 20070301 the new one already does, and on
    // 20061231, before any rate, the answer is 0. Account 11 stands in XM, so it has a rate with
    // ledger 0 and none with ledger 1.
    struct Case {
        const char* date;
        const char* subject;
        int ledger;
        double rate;
    } cases[] = {
        {"20070215", "1002-1", 1, 8},   {"20070301", "1002-1", 1, 7.9}, {"20071231", "1002-1", 1, 7.9},
        {"20061231", "1002-1", 1, 0},   {"20070101", "1002-1", 1, 8},   {"20070215", "1002-2", 1, 0},
        {"20070215", "1003", 1, 0},     {"20070215", "1004", 1, 0},     {"20070215", "1002", 1, 0},
        {"20070215", "", 1, 0},         {"20070215", "9999", 1, 0},     {"20070215", "11", 0, 8},
        {"20070215", "11", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(GetExchangeRate(QString::fromLatin1(c.date), QString::fromLatin1(c.subject), db, c.ledger),
                         c.rate)
            << c.date << ' ' << c.subject << ' ' << c.ledger;
}

TEST_F(ZwWbtTest, CopyBetweenFilesKeepsWhatTheTargetHolds)
{
    JetDb source;
    source.Create(dir.file(u"2006.rwd"_s));
    CZwDataType().CreateTables(source);
    ASSERT_EQ(CZwWbt(u"0001"_s, u"美元"_s, u"5503"_s).Insert(source), 1);
    ASSERT_EQ(CZwWbt(u"0002"_s, u"港币"_s, {}).Insert(source), 1);
    ASSERT_EQ(CZwWbt(u"0002"_s, u"本地"_s, {}).Insert(db), 1);
    for (const char* code : {"0001", "0002", "0009"})
        CopyCurrency(QString::fromLatin1(code), db, source);
    // 0001 arrives with its subject, 0002 keeps the target's own name, and 0009, which neither
    // file holds, adds no row.
    EXPECT_EQ(column(u"Select WNO+':'+NA+':'+HO From Wbt Order By WNO"_s),
              (QStringList{u"0001:美元:5503"_s, u"0002:本地:"_s}));
}

} // namespace
