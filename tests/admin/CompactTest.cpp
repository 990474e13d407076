#include "BackupTestSupport.h"

#include "admin/Compact.h"
#include "admin/VkFileSwap.h"
#include "admin/VkLogDb.h"
#include "platform/FileWrite.h"
#include "support/FailingDisk.h"
#include "support/OtherOperatorLock.h"
#include "support/SmallDisk.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

class CompactTest : public BackupTest {
protected:
    // Many rows written and most of them deleted: the file keeps their pages as free space.
    void growAndShrink()
    {
        JetDb& db = yearDb();
        JetTransaction transaction(db);
        for (int i = 0; i < 3000; ++i)
            db.Execute(u"INSERT INTO BAKT(N,S,D,TX) VALUES(?,?,?,?)"_s,
                       {std::int64_t(i), std::int64_t(i % 7), i / 3.0, QString(60, u'删') + QString::number(i)},
                       dbFailOnError);
        db.Execute(u"DELETE FROM BAKT WHERE N>=20"_s, dbFailOnError);
        db.Execute(u"UPDATE BAKT SET S=Null WHERE N=3"_s, dbFailOnError);
        transaction.commit();
    }
    CompactOutcome compactYearFile()
    {
        return CompactDatabaseFile(yearDb(), [this](JetDb& fresh) { app.CreateSystemTables(fresh); });
    }
    QStringList logCodes()
    {
        QStringList codes;
        for (JetRecordset rs = app.GetLogDatabasePtr()->OpenRecordset(u"SELECT nTaskID,sNote FROM VkLog"_s);
             !rs.isEOF(); rs.moveNext())
            codes << rs.getText(0) + u':' + rs.getText(1);
        return codes;
    }
};

TEST_F(CompactTest, EveryRowStaysAndTheFileIsReplacedOnlyWhenSmaller)
{
    growAndShrink();
    // A table of the operator's own, with a date and Nulls, which the new file is not given:
    // it is made there from the year's definition of it.
    yearDb().Execute(u"CREATE TABLE MYNOTE(KNO CHAR(25),NOTE CHAR(100),D DATETIME)"_s, dbFailOnError);
    yearDb().Execute(u"INSERT INTO MYNOTE(KNO,NOTE,D) VALUES('1601-1','大修','2007-06-20')"_s, dbFailOnError);
    yearDb().Execute(u"INSERT INTO MYNOTE(KNO) VALUES('1601-2')"_s, dbFailOnError);
    const QStringList before = dump(yearDb());
    const qint64 sizeBefore = FileSizeOf(path);

    const CompactOutcome first = compactYearFile();
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    EXPECT_TRUE(first.replaced);
    EXPECT_TRUE(first.reopened);
    EXPECT_EQ(first.sizeBefore, sizeBefore);
    EXPECT_LT(first.sizeAfter, sizeBefore);
    EXPECT_EQ(FileSizeOf(path), first.sizeAfter);
    ASSERT_TRUE(yearDb().IsOpen());
    EXPECT_EQ(dump(yearDb()), before);
    EXPECT_FALSE(QFileInfo::exists(SideFileName(path, u"_vkCopy"_s)));
    EXPECT_FALSE(QFileInfo::exists(path + u"_vkPrevious"_s));

    // A file without free space: the copy is no smaller and the file stays as it is.
    yearDb().Close();
    const QByteArray hash = hashOf(path);
    yearDb().Open(path);
    const CompactOutcome second = compactYearFile();
    ASSERT_TRUE(second.ok) << second.message.toStdString();
    EXPECT_FALSE(second.replaced);
    EXPECT_EQ(second.sizeAfter, second.sizeBefore);
    EXPECT_TRUE(yearDb().IsOpen());
    EXPECT_EQ(hashOf(path), hash);
    EXPECT_EQ(dump(yearDb()), before);
}

TEST_F(CompactTest, AFailureLeavesTheFileAsItWasAndReopensIt)
{
    const struct {
        const char* name;
        std::function<void()> prepare;
        QString message;  // "%1" is the year file's path
    } cases[] = {
        {"a copy that cannot be removed", [this] { ASSERT_TRUE(QDir().mkpath(SideFileName(path, u"_vkCopy"_s) + u"/x"_s)); },
         u"创建 “%1” 失败！\n文件：%1_vkCopy\n原因：这个名字被一个文件夹占用\n数据文件“%1”没有改变。"_s},
        {"a row the new file's table refuses",
         [this] {
             // The year's own table is wider than the one the program makes.
             yearDb().Execute(u"DROP TABLE BAKT"_s, dbFailOnError);
             yearDb().Execute(u"CREATE TABLE BAKT(N LONG,S SHORT,D DOUBLE,TX CHAR(250))"_s, dbFailOnError);
             yearDb().Execute(u"INSERT INTO BAKT(N,TX) VALUES(1,?)"_s, {QString(220, u'宽')}, dbFailOnError);
         },
         u"拷贝表 “BAKT” 失败！\n数据超出了字段的长度！\n数据文件“%1”没有改变。"_s},
        {"a table that cannot be made",
         [this] { app.add(2, u"坏模块"_s)->tables << u"CREATE TABLE BAKT(X LONG)"_s; },
         u"创建 “%1” 失败！\n文件：%1_vkCopy\n原因：数据文件中已经有表“BAKT”！\n数据文件“%1”没有改变。"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        growAndShrink();
        c.prepare();
        const QStringList before = dump(yearDb());
        yearDb().Close();
        const QByteArray hash = hashOf(path);
        yearDb().Open(path);

        const CompactOutcome outcome = compactYearFile();
        EXPECT_FALSE(outcome.ok);
        // The copy is named with this process's id, so a killed run's copy is told from a running one's.
        EXPECT_EQ(outcome.message, QString(c.message).replace(u"%1_vkCopy"_s, SideFileName(u"%1"_s, u"_vkCopy"_s)).arg(path));
        EXPECT_FALSE(outcome.replaced);
        ASSERT_TRUE(yearDb().IsOpen());
        EXPECT_EQ(dump(yearDb()), before);
        yearDb().Close();
        EXPECT_EQ(hashOf(path), hash);
        yearDb().Open(path);
        // A copy this run made is gone; one that stood in the way is left to the operator.
        if (QString::fromLatin1(c.name).startsWith(u"a copy"_s)) {
            EXPECT_TRUE(QFileInfo(SideFileName(path, u"_vkCopy"_s)).isDir());
            ASSERT_TRUE(QDir(SideFileName(path, u"_vkCopy"_s)).removeRecursively());
            EXPECT_TRUE(compactYearFile().ok);
        }
        EXPECT_FALSE(QFileInfo::exists(SideFileName(path, u"_vkCopy"_s)));
        yearDb().Execute(u"DELETE FROM BAKT"_s, dbFailOnError);
        if (yearDb().TableExists(u"EXTRA"_s))
            yearDb().Execute(u"DROP TABLE EXTRA"_s, dbFailOnError);
    }
    JetDb closed;
    const CompactOutcome missing = CompactDatabaseFile(closed, {}, folders.path(u"none.rwd"_s));
    EXPECT_EQ(missing.message, u"数据库文件“%1” 不存在！"_s.arg(folders.path(u"none.rwd"_s)));
    EXPECT_FALSE(missing.reopened);
}

// A disk that fills, or fails, under the compaction: the message names the copy and why, and
// says the file was not changed; a failing disk is told as such, never as a damaged file.
TEST_F(CompactTest, ACompactionOnAFullOrFailingDiskSaysWhyAndKeepsTheFile)
{
    enum Fault { FullMounted, FullInjected, Failing };
    const struct {
        const char* name;
        Fault fault;
        const char16_t* reason;
    } cases[] = {
        {"a full disk, mounted where possible", FullMounted, u"磁盘已满"},
        {"a full disk, injected", FullInjected, u"磁盘已满"},
        {"a failing disk (EIO)", Failing, u"磁盘读写出错"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = u"disk"_s + QString::number(int(c.fault));
        SmallDisk disk(folders.path(u"sets/"_s + name), 1024 * 1024, c.fault == FullMounted);
        const QString year = makeYearFile(name + u"/2007.rwd"_s, 2007, u"示例单位"_s, {{u"101"_s, u"管理员"_s, {}}});
        ASSERT_EQ(QFileInfo(year).absolutePath(), disk.Folder());
        login(year);
        growAndShrink();
        yearDb().Close();
        const QByteArray hash = hashOf(year);
        yearDb().Open(year);

        CompactOutcome outcome;
        if (c.fault == Failing) {
            // The year is read, and the copy made, on the failing disk; nothing else is.
            FailingDisk failing(disk.Folder(), false);
            outcome = compactYearFile();
        } else {
            disk.Fill(4096);
            outcome = compactYearFile();
            disk.Unfill();
        }
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(outcome.replaced);
        const std::string told = outcome.message.toStdString();
        EXPECT_TRUE(outcome.message.contains(QString::fromUtf16(c.reason))) << told;
        EXPECT_TRUE(outcome.message.contains(SideFileName(year, u"_vkCopy"_s))) << told;
        EXPECT_TRUE(outcome.message.endsWith(u"数据文件“"_s + year + u"”没有改变。"_s)) << told;
        EXPECT_FALSE(outcome.message.contains(u"损坏"_s)) << told;
        if (yearDb().IsOpen())
            yearDb().Close();
        EXPECT_EQ(hashOf(year), hash);
        EXPECT_FALSE(QFileInfo::exists(SideFileName(year, u"_vkCopy"_s)));
        login(path);
    }
}

const char kKilledChildPath[] = "ZQ_COMPACT_CHILD_PATH";

// Run in another process by the test below: a compaction that stops for good while it
// writes its copy (a transaction open on it, so a journal lies beside it), until killed.
TEST(CompactChild, DISABLED_StopsWhileWritingItsCopy)
{
    const QString path = qEnvironmentVariable(kKilledChildPath);
    if (path.isEmpty())
        GTEST_SKIP() << "run by CompactTest";
    JetDb closed;
    CompactDatabaseFile(closed, [&path](JetDb& fresh) {
        fresh.Execute(u"CREATE TABLE BAKT(N LONG,S SHORT,D DOUBLE,TX CHAR(200))"_s, dbFailOnError);
        fresh.BeginTrans();
        for (int i = 0; i < 200; ++i)
            fresh.Execute(u"INSERT INTO BAKT(N,TX) VALUES(?,?)"_s, {std::int64_t(i), QString(100, u'半')}, dbFailOnError);
        QFile(path + u".ready"_s).open(QIODevice::WriteOnly);
        QThread::sleep(60);
    }, path);
}

TEST_F(CompactTest, ACompactionKilledWhileCopyingLeavesNothingInTheNextOnesWay)
{
    growAndShrink();
    const QStringList before = dump(yearDb());
    yearDb().Close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kKilledChildPath), path);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=CompactChild.DISABLED_StopsWhileWritingItsCopy"_s, u"--gtest_also_run_disabled_tests"_s});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 childPid = child.processId();
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(path + u".ready"_s) && child.state() == QProcess::Running && clock.elapsed() < 30000)
        QThread::msleep(5);
    ASSERT_TRUE(QFile::exists(path + u".ready"_s)) << child.readAllStandardError().toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    // The killed run's copy, named with its process's id.
    const QString left = path + u"_vkCopy"_s + QString::number(childPid) + u'-';
    EXPECT_TRUE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(left + u"-journal"_s));

    yearDb().Open(path);
    const CompactOutcome outcome = compactYearFile();
    EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
    EXPECT_TRUE(outcome.replaced);
    EXPECT_EQ(dump(yearDb()), before);
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_FALSE(QFile::exists(left + u"-journal"_s));
}

TEST_F(CompactTest, TheCommandsReportTheSizesAndLogTheirWork)
{
    growAndShrink();
    int terminated = -1;
    const auto terminate = [&](int code) { terminated = code; };
    {
        PromptScript prompts;
        CompactDataFile(terminate);
        ASSERT_EQ(prompts.messages().size(), 1);
        const QRegularExpression statistics(
            u"^当前年度文件：“(.*)”\n\t整理前：(\\d+)个字节\n\t整理后：(\\d+)个字节\n\t压缩了：(\\d+)个字节$"_s);
        const QRegularExpressionMatch m = statistics.match(prompts.messages()[0]);
        ASSERT_TRUE(m.hasMatch()) << prompts.messages()[0].toStdString();
        EXPECT_EQ(m.captured(1), path);
        EXPECT_EQ(m.captured(2).toLongLong() - m.captured(3).toLongLong(), m.captured(4).toLongLong());
        EXPECT_GT(m.captured(4).toLongLong(), 0);
        EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_ICONINFORMATION));
    }
    EXPECT_TRUE(logCodes().contains(u"8:整理数据文件"_s));

    const QString log = app.GetLogDatabasePtr()->GetName();
    {
        PromptScript prompts;
        CompactLogFile(terminate);
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_TRUE(prompts.messages()[0].startsWith(u"当前日志文件：“"_s + log + u"”\n\t整理前："_s))
            << prompts.messages()[0].toStdString();
        EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_ICONINFORMATION));
    }
    ASSERT_TRUE(app.GetLogDatabasePtr()->IsOpen());
    EXPECT_TRUE(logCodes().contains(u"9:整理日志文件"_s));
    EXPECT_EQ(terminated, -1);

    app.setLogOn(false);
    const QByteArray hash = hashOf(log);
    PromptScript prompts;
    CompactLogFile(terminate);
    EXPECT_EQ(prompts.messages(), QStringList{u"日志开关未打开！"_s});
    EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_ICONSTOP));
    EXPECT_EQ(hashOf(log), hash);
}

// Another operator holds the year file while a compaction starts: it is met while the file is
// still open, as the busy message of the menu command with 重试. 取消 leaves the file open and
// the program going, and says the file was not compacted; 重试 once he is done compacts. (The file used to be closed first; his hold
// then kept it from opening again, and the program ended.)
TEST_F(CompactTest, AnotherOperatorsHoldIsMetWhileTheFileIsStillOpen)
{
    growAndShrink();
    const BusyWaitTimings timings(100, 600000, &yearDb());
    for (const int answer : {IDCANCEL, IDRETRY}) {
        SCOPED_TRACE(answer);
        int terminated = -1;
        auto other = std::make_unique<OtherOperatorLock>(path, "EXCLUSIVE");
        ASSERT_TRUE(other->held());
        PromptScript prompts;
        prompts.answer(answer, [&] { other.reset(); });
        RunRetryingBusyFile([&] { CompactDataFile([&](int code) { terminated = code; }); });
        ASSERT_GE(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].text, u"数据文件“"_s + QFileInfo(path).fileName() + u"”正忙，请稍后再试！"_s);
        EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        EXPECT_EQ(terminated, -1);
        EXPECT_TRUE(yearDb().IsOpen());
        if (answer == IDCANCEL) {
            // 取消 is followed by what the command did not do.
            ASSERT_EQ(prompts.shown().size(), 2u);
            EXPECT_EQ(prompts.shown()[1].text, u"数据文件“"_s + path + u"”没有整理，仍是原样。"_s);
        } else {
            ASSERT_EQ(prompts.shown().size(), 2u);
            EXPECT_TRUE(prompts.shown()[1].text.startsWith(u"当前年度文件：“"_s)) << prompts.shown()[1].text.toStdString();
        }
    }
}

} // namespace
