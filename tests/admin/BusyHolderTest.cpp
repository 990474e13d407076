// A year another operator works in, told as such: a job that needs the year alone names who
// keeps it open (his work task in the year's log) and that it can run once he has left, where
// waiting a moment cannot help; the waiting box names the work and the file it waits for.
#include "BackupTestSupport.h"

#include "admin/Compact.h"
#include "admin/VkLogDb.h"
#include "platform/OtherOperatorWait.h"
#include "platform/SystemNames.h"
#include "support/OtherOperatorLock.h"
#include "support/OtherProcess.h"

#include <QLabel>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class BusyHolderTest : public BackupTest {
protected:
    // A work task of the year's log: its operator's last entry begins (or ends) his work.
    void addTask(int task, qint64 pid, const QString& computer, bool ended, const QString& operatorText, bool left = false)
    {
        AddLogTask(*app.GetLogDatabasePtr(), task, pid, computer, ended, operatorText, left);
    }
    void compact()
    {
        const BusyWorkScope work(u"整理当前年度数据文件"_s);
        RunRetryingBusyFile([] { CompactDataFile([](int) { ADD_FAILURE() << "the program was to end"; }); });
    }
};

TEST_F(BusyHolderTest, AJobThatNeedsTheYearAloneNamesWhoWorksInItAndWhatEndsTheWait)
{
    ASSERT_NE(app.GetLogDatabasePtr(), nullptr);
    ASSERT_TRUE(app.GetLogDatabasePtr()->IsOpen());
    const QString here = GetComputerNameText();
    const qint64 ended = other_process::EndedProcessId();
    addTask(101, 4242, u"财务室二号机"_s, false, u"张三(102)"_s);              // at work on another computer
    addTask(102, 4343, u"财务室三号机"_s, true, u"李四(103)"_s);               // his task ended
    addTask(103, ended, here, false, u"王五(104)"_s);                          // a run here killed
    addTask(104, 4444, u"财务室四号机"_s, false, u"赵六(105)"_s, true);        // gone on to another year
    addTask(105, qint64(::getppid()), here, false, u"钱七(106)"_s);            // at work here

    const BusyWaitTimings timings(800, 150, &yearDb());
    QString boxText;
    const PressOnBox read([&](QWidget* box) {
        for (const QLabel* label : box->findChildren<QLabel*>())
            boxText += label->text();
    });
    const other_process::Child other(path, "open", kYearHolderChild);
    ASSERT_TRUE(other.ready());
    PromptScript prompts;
    prompts.answer(IDCANCEL);
    compact();
    EXPECT_EQ(prompts.messages(),
              (QStringList{u"整理当前年度数据文件：数据文件“2007.rwd”正忙：操作员102（张三）、操作员106（钱七）"
                           u"正在使用此年度文件，须待其退出此年度后才能进行，请稍后再试！"_s,
                           u"数据文件“"_s + path + u"”没有整理，仍是原样。"_s}));
    EXPECT_EQ(boxText, u"整理当前年度数据文件：\n其他操作员正在使用数据文件“2007.rwd”，正在等待……"_s);
}

// A lock held for a moment (another operator's write) is no one working in the year: the
// message stays the one that says to try again later, the wait ending by itself.
TEST_F(BusyHolderTest, AStatementBehindAnotherOperatorsWriteIsToldAsBusyOnly)
{
    addTask(101, 4242, u"财务室二号机"_s, false, u"张三(102)"_s);
    const BusyWaitTimings timings(400, 100, &yearDb());
    const other_process::Child other(path, "IMMEDIATE", kYearHolderChild);
    ASSERT_TRUE(other.ready());
    PromptScript prompts;
    prompts.answer(IDCANCEL);
    {
        const BusyWorkScope work(u"凭证录入"_s);
        RunRetryingBusyFile([this] { yearDb().Execute(u"INSERT INTO BAKT(N,TX) VALUES(5,'x')"_s, dbFailOnError); });
    }
    EXPECT_EQ(prompts.messages(), QStringList{u"凭证录入：数据文件“2007.rwd”正忙，请稍后再试！"_s});
}

} // namespace
