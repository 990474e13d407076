// The commands that read the year whole or put a new file in its place (restore, compaction, the
// backup set), behind another operator's program that has the year open, idle or holding a
// lock: each waits for him once, as every command does (the waiting box with 取消 after its
// delay), then names its work and the file with 重试 and 取消; 取消 in the box ends the wait
// at once. Nothing is changed when the operator gives up.
#include "BackupTestSupport.h"

#include "admin/Compact.h"
#include "admin/VkBackupDlg.h"
#include "admin/VkMDBBak.h"
#include "support/OtherOperatorLock.h"
#include "support/OtherProcess.h"

#include <QLineEdit>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Another operator's program on the year file: it has the file open and holds the lock its
// mode names ("open": none, "SHARED": a long read, "IMMEDIATE": a long write, "EXCLUSIVE")
// until told to quit. "IMMEDIATE-EXCLUSIVE" is a long write that keeps readers out as well
// once "<file>.exclusive" is there (as a write does when its changes outgrow its memory), and
// says so by "<file>.exclusive.done".
TEST(ReplacementWaitChild, DISABLED_Run)
{
    const QString path = other_process::ChildPath();
    if (path.isEmpty())
        GTEST_SKIP() << "run by ReplacementWaitTest";
    const QByteArray mode = other_process::ChildMode().toLatin1();
    const bool growing = mode == "IMMEDIATE-EXCLUSIVE";
    JetDb db;
    db.Open(path);
    std::unique_ptr<OtherOperatorLock> lock;
    if (mode != "open") {
        lock = std::make_unique<OtherOperatorLock>(path, growing ? "IMMEDIATE" : mode.constData());
        ASSERT_TRUE(lock->held());
    }
    other_process::SayReady(path);
    if (growing) {
        ASSERT_TRUE(other_process::WaitForFile(path + u".exclusive"_s));
        lock.reset();
        lock = std::make_unique<OtherOperatorLock>(path, "EXCLUSIVE");
        ASSERT_TRUE(lock->held());
        other_process::Touch(path + u".exclusive.done"_s);
    }
    ASSERT_TRUE(other_process::WaitToQuit(path));
}

// Another program that writes the year through the engine alone, as a plain client does, never
// sharing the file as this program's operators do: a row written in a transaction kept open
// until it is told to quit, then committed (printing the engine's answer).
TEST(ForeignWriterChild, DISABLED_Run)
{
    const QString path = other_process::ChildPath();
    if (path.isEmpty())
        GTEST_SKIP() << "run by ReplacementWaitTest";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO BAKT(N,TX) VALUES(77,'另一程序')", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    other_process::SayReady(path);
    ASSERT_TRUE(other_process::WaitToQuit(path));
    std::printf("commit=%d\n", sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    std::fflush(stdout);
    sqlite3_close_v2(db);
}

constexpr char kForeignWriterChild[] = "ForeignWriterChild.DISABLED_Run";

class ReplacementWaitTest : public BackupTest {
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        media = backUpIntoMedia();
        yearDb().Execute(u"INSERT INTO BAKT(N,TX) VALUES(1,'恢复前')"_s, dbFailOnError);
        window.resize(400, 300);
        window.show();
    }

    void restore() { RestoreFrom(media); }
    // 整理当前年度数据文件 as the menu runs it: named by its menu text, an engine's busy error
    // told where the command began.
    void compact()
    {
        const BusyWorkScope work(u"整理当前年度数据文件"_s);
        RunRetryingBusyFile([] { CompactDataFile([](int) { ADD_FAILURE() << "the program was to end"; }); });
    }
    bool unload() { return Unload(); }

    // Runs `command` while another operator's program holds the year as `hold` says, the busy
    // message answered 取消 as `watch` notes it; he lets go once the command is over.
    void runBehind(const char* hold, const std::function<void()>& command, BusyWaitWatch& watch, PromptScript& prompts)
    {
        const other_process::Child other(path, hold, kYearHolderChild);
        ASSERT_TRUE(other.ready());
        prompts.answer(IDCANCEL, [&] { watch.asked(); });
        watch.start(&window);
        command();
    }

    struct Command {
        const char* work;  // as the busy message names it
        std::function<void()> run;
        bool replaces;  // needs the file alone, else only that nobody writes meanwhile
        std::function<QString()> undone;  // what it says it did not do once the operator gave up
    };
    const std::vector<Command> commands{
        {"数据恢复", [this] { restore(); }, true, [] { return u"数据没有恢复。\n当前年度数据文件没有改变，仍是恢复前的数据。"_s; }},
        {"整理当前年度数据文件", [this] { compact(); }, true,
         [this] { return u"数据文件“"_s + path + u"”没有整理，仍是原样。"_s; }},
        {"数据备份", [this] { EXPECT_FALSE(unload()); }, false, [] { return u"没有卸出数据：数据文件“2007.rwd”正忙。"_s; }},
    };

    QString media;
    QWidget window;
};

TEST_F(ReplacementWaitTest, EachCommandWaitsOnceThenNamesItsWorkAndTheFileWithRetry)
{
    constexpr int kTimeout = 800;
    constexpr int kBoxAfter = 150;
    const BusyWaitTimings timings(kTimeout, kBoxAfter, &yearDb());
    const QStringList before = dump(yearDb());
    const struct {
        const char* mode;
        bool writes;
    } holds[] = {{"open", false}, {"SHARED", false}, {"IMMEDIATE", true}, {"EXCLUSIVE", true}, {"IMMEDIATE-EXCLUSIVE", true}};
    for (const auto& [hold, writes] : holds) {
        for (const Command& command : commands) {
            if (!command.replaces && !writes)
                continue;
            SCOPED_TRACE(std::string(command.work) + " behind " + hold);
            BusyWaitWatch watch;
            PromptScript prompts;
            // A write that keeps readers out too from the moment the command waits for it.
            QFile::remove(path + u".exclusive"_s);
            QFile::remove(path + u".exclusive.done"_s);
            const PressOnBox growing([&](QWidget*) {
                if (std::string(hold) != "IMMEDIATE-EXCLUSIVE")
                    return;
                other_process::Touch(path + u".exclusive"_s);
                EXPECT_TRUE(other_process::WaitForFile(path + u".exclusive.done"_s));
            });
            runBehind(hold, command.run, watch, prompts);
            ASSERT_EQ(prompts.shown().size(), 2u) << prompts.messages().join(u'\n').toStdString();
            EXPECT_EQ(prompts.messages()[0], QString::fromUtf8(command.work) + u"：数据文件“2007.rwd”正忙，请稍后再试！"_s);
            EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
            // 取消 is followed by what the command did not do.
            EXPECT_EQ(prompts.messages()[1], command.undone());
            ExpectOneWaitThenTheBusyMessage(watch, kTimeout, kBoxAfter);
            EXPECT_EQ(watch.boxes, 1) << "waited again after the message";
            ASSERT_TRUE(yearDb().IsOpen());
            EXPECT_EQ(dump(yearDb()), before);
        }
    }
    // With nobody writing, the set is written while he reads, without a word.
    other_process::Child reader(path, "SHARED", kYearHolderChild);
    ASSERT_TRUE(reader.ready());
    PromptScript prompts;
    EXPECT_TRUE(unload());
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'\n').toStdString();
}

TEST_F(ReplacementWaitTest, CancelInTheWaitingBoxEndsTheWaitAtOnce)
{
    // A wait far longer than any delay a loaded machine brings: what ends it sooner is 取消.
    constexpr int kTimeout = 60000;
    const BusyWaitTimings timings(kTimeout, 150, &yearDb());
    const QStringList before = dump(yearDb());
    for (const Command& command : commands) {
        SCOPED_TRACE(command.work);
        const PressOnBox press(CancelTheWait());
        BusyWaitWatch watch;
        PromptScript prompts;
        runBehind("EXCLUSIVE", command.run, watch, prompts);
        ASSERT_EQ(prompts.shown().size(), 2u) << prompts.messages().join(u'\n').toStdString();
        EXPECT_TRUE(IsBusyMessage(prompts.messages()[0], path)) << prompts.messages()[0].toStdString();
        EXPECT_EQ(prompts.messages()[1], command.undone());
        EXPECT_EQ(watch.boxesAsked, 1);
        EXPECT_LT(watch.askedAt, kTimeout) << "取消 did not end the wait";
        EXPECT_EQ(dump(yearDb()), before);
    }
}

// Another program has begun a write through the engine alone when the compaction or the
// restore starts: they wait for it, and the row it commits meanwhile stays in the year, through
// the compaction and through the restore answered 否 at the identification-code question.
TEST_F(ReplacementWaitTest, AnotherProgramsWriteOpenAtTheStartIsKept)
{
    const BusyWaitTimings timings(60000, 150, &yearDb());
    // Room the compaction gives back, so it does put a new file in place.
    for (int i = 0; i < 200; ++i)
        yearDb().Execute(u"INSERT INTO BAKT(N,TX) VALUES(?,?)"_s, {std::int64_t(1000 + i), QString(150, u'空')},
                         dbFailOnError);
    yearDb().Execute(u"DELETE FROM BAKT WHERE N>=1000"_s, dbFailOnError);
    // A set of another account set: the restore asks, and 否 leaves the year as it was.
    yearDb().Execute(u"UPDATE SYSTAB SET AN='B0002'"_s, dbFailOnError);
    app.GetYearFile().GetAccountSetNo(true);
    const struct {
        const char* work;
        std::function<void()> run;
        bool asked;        // the identification-code question comes, answered 否
        const char* said;  // the last word
    } cases[] = {
        {"整理当前年度数据文件", [this] { compact(); }, false, "当前年度文件：“"},
        {"数据恢复", [this] { restore(); }, true, "当前年度数据文件没有改变，仍是恢复前的数据。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.work);
        yearDb().Execute(u"DELETE FROM BAKT WHERE N=77"_s, dbFailOnError);
        const QStringList before = rows(u"SELECT N,TX FROM BAKT"_s);
        const qint64 sizeBefore = QFileInfo(path).size();
        other_process::Child writer(path, "", kForeignWriterChild);
        ASSERT_TRUE(writer.ready());
        // He commits once the command waits for him; should it not wait, once it is over.
        const PressOnBox commitWhenWaitedFor([&](QWidget*) { other_process::Touch(path + u".quit"_s); });
        PromptScript prompts;
        if (c.asked)
            prompts.answer(IDNO);
        c.run();
        EXPECT_TRUE(writer.quit().contains(u"commit=0\n"_s));
        ASSERT_FALSE(prompts.messages().isEmpty());
        EXPECT_TRUE(prompts.messages().last().startsWith(QString::fromUtf8(c.said)))
            << prompts.messages().join(u'\n').toStdString();
        ASSERT_TRUE(yearDb().IsOpen());
        QStringList expected = before;
        expected << u"i77|t另一程序"_s;
        expected.sort();
        EXPECT_EQ(rows(u"SELECT N,TX FROM BAKT"_s), expected);
        if (c.work == std::string("整理当前年度数据文件")) {
            EXPECT_LT(QFileInfo(path).size(), sizeBefore) << "nothing was compacted";
        }
    }
}

} // namespace

