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
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Another operator's program on the year file: it has the file open and holds the lock its
// mode names ("open": none, "SHARED": a long read, "IMMEDIATE": a long write, "EXCLUSIVE")
// until told to quit.
TEST(ReplacementWaitChild, DISABLED_Run)
{
    const QString path = other_process::ChildPath();
    if (path.isEmpty())
        GTEST_SKIP() << "run by ReplacementWaitTest";
    const QByteArray mode = other_process::ChildMode().toLatin1();
    JetDb db;
    db.Open(path);
    std::unique_ptr<OtherOperatorLock> lock;
    if (mode != "open") {
        lock = std::make_unique<OtherOperatorLock>(path, mode.constData());
        ASSERT_TRUE(lock->held());
    }
    other_process::SayReady(path);
    ASSERT_TRUE(other_process::WaitToQuit(path));
}

constexpr char kHolderChild[] = "ReplacementWaitChild.DISABLED_Run";

class ReplacementWaitTest : public BackupTest {
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        media = folders.path(u"media"_s);
        QDir().mkpath(media);
        CVkMDBBak bak(&yearDb());
        ASSERT_TRUE(bak.Backup(media + u"/set_rwd.bak"_s));
        yearDb().Execute(u"INSERT INTO BAKT(N,TX) VALUES(1,'恢复前')"_s, dbFailOnError);
        window.resize(400, 300);
        window.show();
    }

    // 数据恢复 of the set in the media folder.
    void restore()
    {
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            VkModalScript folder;
            folder.then([&](CVkDlg& f) {
                f.GetDlgItemAs<QLineEdit>(1013)->setText(media);
                f.SendCommand(IDOK);
            });
            d.SendCommand(3);
            d.SendCommand(IDOK);
        });
        CVkBackupDlg dialog(1);
        dialog.DoModal();
    }
    // 整理当前年度数据文件 as the menu runs it: named by its menu text, an engine's busy error
    // told where the command began.
    void compact()
    {
        const BusyWorkScope work(u"整理当前年度数据文件"_s);
        RunRetryingBusyFile([] { CompactDataFile([](int) { ADD_FAILURE() << "the program was to end"; }); });
    }
    // 数据备份 up to the set written (卸出数据); true when it was.
    bool unload()
    {
        bool written = false;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            d.SendCommand(IDOK);
            written = static_cast<CVkBackupDlg&>(d).m_nStep == 1;
        });
        CVkBackupDlg dialog(0);
        dialog.DoModal();
        return written;
    }

    // Runs `command` while another operator's program holds the year as `hold` says, the busy
    // message answered 取消 as `watch` notes it; he lets go once the command is over.
    void runBehind(const char* hold, const std::function<void()>& command, BusyWaitWatch& watch, PromptScript& prompts)
    {
        const other_process::Child other(path, hold, kHolderChild);
        ASSERT_TRUE(other.ready());
        prompts.answer(IDCANCEL, [&] { watch.asked(); });
        watch.start(&window);
        command();
    }

    struct Command {
        const char* work;  // as the busy message names it
        std::function<void()> run;
        bool replaces;  // needs the file alone, else only that nobody writes meanwhile
    };
    const std::vector<Command> commands{
        {"数据恢复", [this] { restore(); }, true},
        {"整理当前年度数据文件", [this] { compact(); }, true},
        {"数据备份", [this] { EXPECT_FALSE(unload()); }, false},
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
    } holds[] = {{"open", false}, {"SHARED", false}, {"IMMEDIATE", true}, {"EXCLUSIVE", true}};
    for (const auto& [hold, writes] : holds) {
        for (const Command& command : commands) {
            if (!command.replaces && !writes)
                continue;
            SCOPED_TRACE(std::string(command.work) + " behind " + hold);
            BusyWaitWatch watch;
            PromptScript prompts;
            runBehind(hold, command.run, watch, prompts);
            ASSERT_EQ(prompts.shown().size(), 1u) << prompts.messages().join(u'\n').toStdString();
            EXPECT_EQ(prompts.messages()[0], QString::fromUtf8(command.work) + u"：数据文件“2007.rwd”正忙，请稍后再试！"_s);
            EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
            ExpectOneWaitThenTheBusyMessage(watch, kTimeout, kBoxAfter);
            EXPECT_EQ(watch.boxes, 1) << "waited again after the message";
            ASSERT_TRUE(yearDb().IsOpen());
            EXPECT_EQ(dump(yearDb()), before);
        }
    }
    // With nobody writing, the set is written while he reads, without a word.
    other_process::Child reader(path, "SHARED", kHolderChild);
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
        ASSERT_EQ(prompts.shown().size(), 1u) << prompts.messages().join(u'\n').toStdString();
        EXPECT_TRUE(IsBusyMessage(prompts.messages()[0], path)) << prompts.messages()[0].toStdString();
        EXPECT_EQ(watch.boxesAsked, 1);
        EXPECT_LT(watch.askedAt, kTimeout) << "取消 did not end the wait";
        EXPECT_EQ(dump(yearDb()), before);
    }
}

} // namespace

