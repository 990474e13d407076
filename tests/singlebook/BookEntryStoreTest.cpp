// The record store: loading and saving one operator's records of an account-month or a
// date, the month's opening balance, refused saves, and two processes saving at once.
#include "SingleBookTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <algorithm>
#include <functional>
#include <memory>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Another connection that holds the file's write lock while it lives, as a second program
// saving would.
class ForeignWriteLock {
public:
    explicit ForeignWriteLock(const QString& path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ForeignWriteLock()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    bool held() const { return m_held; }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

class BookEntryStoreTest : public SingleBookTest {};

TEST_F(BookEntryStoreTest, SavesTheOperatorsRowsOfTheMonthAndKeepsEveryOtherRecord)
{
    addRecord(u"20070101"_s, u"1001"_s, 1, 1000, QString(), 0);                     // opening record
    addRecord(u"20070305"_s, u"1001"_s, 1, 40, u"0"_s, 1, u"202"_s);                // another operator
    addRecord(u"20070306"_s, u"1001"_s, -1, 9, u"0"_s, 1);                          // replaced by the save
    addRecord(u"20070406"_s, u"1001"_s, 1, 7, u"0"_s, 1);                           // another month
    addRecord(u"20070307"_s, u"1002-01"_s, 1, 8, u"0"_s, 1);                        // another account
    CXmBookEntryArray entries;
    entries << entry(u"20070310"_s, u"O'Brien 收款"_s, 1, 12.3456, u"0"_s)
            << entry(u"20070311"_s, u"对方已付"_s, -1, 50, u"1"_s)          // counterpart only: MK 0
            << entry(u"20070312"_s, u"数量"_s, 1, 0.0, u"2"_s, 0.000005)     // below the threshold: not written
            << entry(u"2007031"_s, u"短日期"_s, 1, 5)                         // no eight-character date
            << entry(u"20070331"_s, u"外币"_s, -1, 20, u"2"_s, 1.23456);
    ASSERT_TRUE(SaveBookEntries(u"1001"_s, u"200703"_s, entries, db(), XM_BY_ACCOUNT_MONTH));
    EXPECT_EQ(allRecords(), (QStringList{
                                u"20070101|1001|摘要||1|0|1000|4|0|01|201"_s,
                                u"20070310|1001|O'Brien 收款|0|1|0|12.35|4|1|03|201"_s,
                                u"20070311|1001|对方已付|1|-1|0|50|0|1|03|201"_s,
                                u"20070331|1001|外币|2|-1|1.2346|20|4|1|03|201"_s,
                                u"20070406|1001|摘要|0|1|0|7|4|1|04|201"_s,
                                u"20070307|1002-01|摘要|0|1|0|8|4|1|03|201"_s,
                                u"20070305|1001|摘要|0|1|0|40|4|1|03|202"_s,
                            }));
    EXPECT_EQ(rows(u"Select LY & bz From PX Where T='20070311'"_s), QStringList{u"00"_s});

    // Loading gives every operator's ordinary records of the month, by date and line.
    CXmBookEntryArray loaded;
    LoadBookEntries(u"1001"_s, u"200703"_s, loaded, db(), XM_BY_ACCOUNT_MONTH);
    QStringList got;
    for (const CXmBookEntry& e : loaded)
        got << e.T + u'|' + e.MRY + u'|' + e.CER + u'|' + e.OPNO + u'|' + QString::number(e.F * e.MY);
    EXPECT_EQ(got, (QStringList{u"20070305|摘要|0|202|40"_s, u"20070310|O'Brien 收款|0|201|12.35"_s,
                                u"20070311|对方已付|1|201|-50"_s, u"20070331|外币|2|201|-20"_s}));
    // Saving nothing removes the operator's records of the month only.
    ASSERT_TRUE(SaveBookEntries(u"1001"_s, u"200703"_s, {}, db(), XM_BY_ACCOUNT_MONTH));
    EXPECT_EQ(rows(u"Select OPNO & ' ' & T From PX Where KNO='1001' And Left(T,6)='200703'"_s),
              QStringList{u"202 20070305"_s});
}

TEST_F(BookEntryStoreTest, ADateHoldsTheOperatorsRecordsOfEveryAccount)
{
    addRecord(u"20070315"_s, u"1001"_s, 1, 40, u"0"_s, 1, u"202"_s);
    addRecord(u"20070315"_s, u"1002-02"_s, 1, 9, u"0"_s, 1);
    CXmBookEntryArray entries;
    entries << entry(QString(), u"存现"_s, 1, 100, u"0"_s, 0, u"1001"_s)
            << entry(QString(), u"存现"_s, -1, 100, u"2"_s, 0, u"1002-01"_s);
    ASSERT_TRUE(SaveBookEntries(QString(), u"20070315"_s, entries, db(), XM_BY_DATE));
    CXmBookEntryArray loaded;
    LoadBookEntries(QString(), u"20070315"_s, loaded, db(), XM_BY_DATE);
    ASSERT_EQ(loaded.size(), 2);
    CXmBookEntry expected = entries[0];
    expected.T = u"20070315"_s;
    expected.OPNO = u"201"_s;
    EXPECT_TRUE(loaded[0].IsEqual(expected));
    expected.MY += 0.0000005;
    EXPECT_TRUE(loaded[0].IsEqual(expected));
    expected.MY += 0.000001;
    EXPECT_FALSE(loaded[0].IsEqual(expected));
    EXPECT_EQ(loaded[1].KNO, u"1002-01"_s);
    // Operator 202's record of that date is not 201's to replace.
    EXPECT_EQ(rows(u"Select KNO From PX Where OPNO='202'"_s), QStringList{u"1001"_s});
    EXPECT_EQ(rows(u"Select Count(*) From PX Where KNO='1002-02'"_s), QStringList{u"0"_s});
}

// A save of one account's month keeps the order the date window shows of each day: the
// other accounts' records where they were, the account's own in the places they held (in the
// order saved), one more after the day's last; the other operator's records untouched.
TEST_F(BookEntryStoreTest, AnAccountMonthSaveKeepsTheOrderOfEachDay)
{
    // Day 17 as typed in the date window, day 18 too; 1001 is 收现金 and 户 on day 17.
    const auto day = [](const QString& date, const QStringList& summaries, const QStringList& codes) {
        CXmBookEntryArray entries;
        for (int i = 0; i < summaries.size(); ++i)
            entries << entry(QString(), summaries[i], 1, 10 + i, u"0"_s, 0, codes[i]);
        return std::pair{date, entries};
    };
    for (const auto& [date, entries] :
         {day(u"20070317"_s, {u"测"_s, u"收现金"_s, u"付款"_s, u"补充"_s, u"户"_s},
              {u"1002-01"_s, u"1001"_s, u"1002-01"_s, u"1002-01"_s, u"1001"_s}),
          day(u"20070318"_s, {u"甲"_s, u"乙"_s, u"丙"_s}, {u"1001"_s, u"1002-01"_s, u"1001"_s})})
        ASSERT_TRUE(SaveBookEntries(QString(), date, entries, db(), XM_BY_DATE));
    addRecord(u"20070317"_s, u"1001"_s, 1, 40, u"0"_s, 1, u"202"_s);
    const auto dayOrder = [this](const QString& date) {
        return rows(u"Select MRY & ' ' & MY From PX Where T=? And Opno='201' Order By RN,KNO"_s, {date});
    };
    const QStringList day17{u"测 10"_s, u"收现金 11"_s, u"付款 12"_s, u"补充 13"_s, u"户 14"_s};
    const QStringList day18{u"甲 10"_s, u"乙 11"_s, u"丙 12"_s};
    const struct {
        const char* name;
        std::function<void(CXmBookEntryArray&)> change;
        QStringList day17, day18;
    } cases[] = {
        {"saved as loaded", [](CXmBookEntryArray&) {}, day17, day18},
        {"an amount changed", [](CXmBookEntryArray& e) { e[1].MY = 99; },  // 户
         day17.mid(0, 4) << u"户 99"_s, day18},
        {"a record added on day 17",
         [](CXmBookEntryArray& e) { e.insert(2, entry(u"20070317"_s, u"新"_s, 1, 7, u"0"_s)); },
         day17 + QStringList{u"新 7"_s}, day18},
        {"a record taken out", [](CXmBookEntryArray& e) { e.removeAt(0); },  // 收现金
         QStringList{u"测 10"_s, u"付款 12"_s, u"补充 13"_s, u"户 14"_s}, day18},
    };
    const QStringList all = rows(u"Select T & KNO & MRY & MY & OPNO From PX Order By T,KNO,MRY"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JetTransaction undone(db());
        CXmBookEntryArray month;
        LoadBookEntries(u"1001"_s, u"200703"_s, month, db(), XM_BY_ACCOUNT_MONTH);
        // The other operator's record is shown but not saved by this one.
        month.erase(std::remove_if(month.begin(), month.end(), [](const CXmBookEntry& e) { return e.OPNO != u"201"; }),
                    month.end());
        ASSERT_EQ(month.size(), 4);
        c.change(month);
        ASSERT_TRUE(SaveBookEntries(u"1001"_s, u"200703"_s, month, db(), XM_BY_ACCOUNT_MONTH));
        EXPECT_EQ(dayOrder(u"20070317"_s), c.day17);
        EXPECT_EQ(dayOrder(u"20070318"_s), c.day18);
        EXPECT_EQ(rows(u"Select Count(*) From PX Where Opno='202'"_s), QStringList{u"1"_s});
        // Numbered from 1 in each day, without a gap.
        EXPECT_EQ(rows(u"Select Max(RN) From PX Where T='20070317' And Opno='201'"_s),
                  QStringList{QString::number(c.day17.size())});
    }
    EXPECT_EQ(rows(u"Select T & KNO & MRY & MY & OPNO From PX Order By T,KNO,MRY"_s), all);
}

TEST_F(BookEntryStoreTest, MonthOpeningBalanceCountsEarlierRecordsAndTheMonthsOpeningRecords)
{
    addRecord(u"20070101"_s, u"1001"_s, 1, 1000, QString(), 0);
    addRecord(u"20070101"_s, u"1001"_s, -1, 100, u"    "_s, 0);   // an opening record of the balance entry
    addRecord(u"20070102"_s, u"1001"_s, -1, 30.5, u"0"_s);
    addRecord(u"20070120"_s, u"1001"_s, 1, 77, u"1"_s);         // counterpart only
    addRecord(u"20070201"_s, u"1001"_s, 1, 200, u"2"_s);
    addRecord(u"20070201"_s, u"1001-1"_s, 1, 5, u"2"_s);       // another account
    const struct {
        const char* month;
        double balance;
    } cases[] = {{"200701", 900}, {"200702", 869.5}, {"200703", 1069.5}, {"200612", 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(GetMonthOpeningBalance(u"1001"_s, QString::fromLatin1(c.month), db()), c.balance) << c.month;
}

TEST_F(BookEntryStoreTest, ARefusedSaveLeavesTheRecordsAsTheyWere)
{
    addRecord(u"20070306"_s, u"1001"_s, -1, 9, u"0"_s, 1);
    const QStringList before = allRecords();
    CXmBookEntryArray entries;
    entries << entry(u"20070310"_s, u"收款"_s, 1, 10);
    {
        ForeignWriteLock lock(db().GetName());
        ASSERT_TRUE(lock.held());
        PromptScript script;
        script.answer(IDCANCEL);
        EXPECT_FALSE(SaveBookEntries(u"1001"_s, u"200703"_s, entries, db(), XM_BY_ACCOUNT_MONTH));
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.messages(), QStringList{u"有人正在存盘！"_s});
        EXPECT_EQ(script.shown()[0].style, unsigned(MB_RETRYCANCEL | MB_ICONERROR));
    }
    EXPECT_EQ(allRecords(), before);
    // A row the table refuses (a summary longer than its 40 characters) undoes the delete.
    entries << entry(u"20070311"_s, QString(41, u'长'), 1, 10);
    PromptScript script;
    EXPECT_FALSE(SaveBookEntries(u"1001"_s, u"200703"_s, entries, db(), XM_BY_ACCOUNT_MONTH));
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_NE(script.messages()[0], u"有人正在存盘！"_s);
    EXPECT_EQ(allRecords(), before);
}

// 重试 once the other program has saved writes the save.
TEST_F(BookEntryStoreTest, RetryAfterTheOtherProgramSavedWritesTheSave)
{
    CXmBookEntryArray entries;
    entries << entry(u"20070310"_s, u"收款"_s, 1, 10);
    auto lock = std::make_unique<ForeignWriteLock>(db().GetName());
    ASSERT_TRUE(lock->held());
    PromptScript script;
    script.answer(IDRETRY, [&] { lock.reset(); });
    EXPECT_TRUE(SaveBookEntries(u"1001"_s, u"200703"_s, entries, db(), XM_BY_ACCOUNT_MONTH));
    EXPECT_EQ(script.messages(), QStringList{u"有人正在存盘！"_s});
    EXPECT_EQ(rows(u"Select MRY From PX Where KNO='1001' And RN>0"_s), QStringList{u"收款"_s});
}

// A failure at the delete that is not another program's save is told as what it is, with
// 确定 alone.
TEST_F(BookEntryStoreTest, AFailedDeleteSaysWhatFailed)
{
    db().Execute(u"Drop Table PX"_s, dbFailOnError);
    CXmBookEntryArray entries;
    entries << entry(u"20070310"_s, u"收款"_s, 1, 10);
    PromptScript script;
    EXPECT_FALSE(SaveBookEntries(u"1001"_s, u"200703"_s, entries, db(), XM_BY_ACCOUNT_MONTH));
    EXPECT_EQ(script.messages(), QStringList{u"数据文件中没有表“PX”！"_s});
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].style, unsigned(MB_OK | MB_ICONERROR));
}

// The partner processes meet through files next to the year file.
bool WaitForFile(const QString& path)
{
    for (int waited = 0; waited < 60000; waited += 5) {
        if (QFile::exists(path))
            return true;
        QThread::msleep(5);
    }
    return false;
}

const char kChildPath[] = "ZQ_XM_CHILD_DB";
const char kChildOperator[] = "ZQ_XM_CHILD_OPERATOR";

// Run only by the two-process test: logs in as the operator it is given, waits for the start
// signal, then saves its three rows of 1001 in March twenty times, each message answered by
// its default, and prints how many saves were refused and what the messages said.
TEST(XmBookChildProcess, DISABLED_SavesItsRows)
{
    const QString path = qEnvironmentVariable(kChildPath);
    const QString op = qEnvironmentVariable(kChildOperator);
    if (path.isEmpty())
        GTEST_SKIP() << "run by BookEntryStoreTest.TwoProcessesSaveOneAccountMonth";
    JetDb::SetDefaultBusyTimeout(30);
    UserFolders folders;
    CZwApp app;
    app.SetAppIdentity();
    app.RegisterModules();
    ASSERT_EQ(app.GetYearFile().Open(path, op, 0, QStringLiteral("rwd")), 1);
    app.GetYearFile().m_strOperatorNo = op;
    QFile(path + u".ready"_s + op).open(QIODevice::WriteOnly);
    ASSERT_TRUE(WaitForFile(path + u".go"_s));
    CXmBookEntryArray entries;
    for (int i = 1; i <= 3; ++i)
        entries << SingleBookTest::entry(u"2007031"_s + QString::number(i), op + u"-行"_s + QString::number(i), 1,
                                         op.toInt() + i);
    // The first busy message tells the parent this child has met the other program's lock;
    // it and every later one are answered 重试, the message's default.
    PromptScript script;
    script.answer(IDRETRY, [&] { QFile(path + u".told"_s + op).open(QIODevice::WriteOnly); });
    int refused = 0, saved = 0;
    for (int attempt = 0; attempt < 5000 && saved < 20; ++attempt) {
        if (SaveBookEntries(u"1001"_s, u"200703"_s, entries, app.GetYearFile().m_database, XM_BY_ACCOUNT_MONTH))
            ++saved;
        else
            ++refused;
    }
    const QStringList messages = script.messages();
    const bool sameMessage = std::all_of(messages.begin(), messages.end(),
                                         [](const QString& m) { return m == u"有人正在存盘！"_s; });
    std::printf("saved=%d refused=%d messages=%d same=%d\n", saved, refused, int(messages.size()), sameMessage ? 1 : 0);
    std::fflush(stdout);
    app.GetYearFile().Close();
}

int PrintedNumber(const QString& out, const QString& key)
{
    const int at = out.indexOf(key + u'=');
    return at < 0 ? -1 : out.mid(at + key.size() + 1).section(u' ', 0, 0).section(u'\n', 0, 0).toInt();
}

TEST_F(BookEntryStoreTest, TwoProcessesSaveOneAccountMonth)
{
    addRecord(u"20070301"_s, u"1001"_s, 1, 1, u"0"_s, 1, u"101"_s);
    const QString path = db().GetName();
    app.GetYearFile().Close();
    QProcess children[2];
    const QString operators[2] = {u"201"_s, u"202"_s};
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildPath), path);
        env.insert(QString::fromLatin1(kChildOperator), operators[i]);
        children[i].setProcessEnvironment(env);
        children[i].start(QCoreApplication::applicationFilePath(),
                          {u"--gtest_filter=XmBookChildProcess.DISABLED_SavesItsRows"_s,
                           u"--gtest_also_run_disabled_tests"_s});
        ASSERT_TRUE(children[i].waitForStarted());
    }
    for (const QString& op : operators)
        ASSERT_TRUE(WaitForFile(path + u".ready"_s + op));
    {
        // Both start while another program holds the file, which it keeps until each has been
        // told once, however slowly they come.
        ForeignWriteLock lock(path);
        ASSERT_TRUE(lock.held());
        QFile(path + u".go"_s).open(QIODevice::WriteOnly);
        for (const QString& op : operators)
            EXPECT_TRUE(WaitForFile(path + u".told"_s + op)) << op.toStdString() << " was never told the file is busy";
    }
    int told = 0;
    for (QProcess& child : children) {
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << child.readAllStandardError().toStdString();
        EXPECT_EQ(PrintedNumber(out, u"saved"_s), 20) << out.toStdString();
        // Each met the other's save and was told so; its 重试 (the message's default) then
        // wrote the save, so none was given up.
        EXPECT_GE(PrintedNumber(out, u"messages"_s), 1) << out.toStdString();
        EXPECT_EQ(PrintedNumber(out, u"refused"_s), 0) << out.toStdString();
        EXPECT_EQ(PrintedNumber(out, u"same"_s), 1) << out.toStdString();
        told += PrintedNumber(out, u"messages"_s);
    }
    EXPECT_GE(told, 2);
    JetDb check;
    check.Open(path);
    // Each record is the first of its day.
    EXPECT_EQ(Column(check, u"Select OPNO & ' ' & RN & ' ' & MRY & ' ' & MY From PX Order By OPNO,T,RN"_s),
              (QStringList{u"101 1 摘要 1"_s, u"201 1 201-行1 202"_s, u"201 1 201-行2 203"_s, u"201 1 201-行3 204"_s,
                           u"202 1 202-行1 203"_s, u"202 1 202-行2 204"_s, u"202 1 202-行3 205"_s}));
    check.Close();
}

} // namespace
