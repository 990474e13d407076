// Another program commits into the year file 20 times a second, through one connection held
// open and through a new connection for each row, while the program restores a set (the
// identification-code question answered 否 and 是), compacts the year and writes a backup set.
// Every commit the engine acknowledged to it is in the year afterwards; after a restore that
// went through, every one made after the restore is (the earlier ones are what the restore
// replaced, in the engine's order). Its held connection goes on writing without a read-only or
// I/O error: the file never moves under it, and no plain handle of the program drops the
// engine's locks on it.
#include "BackupTestSupport.h"

#include "admin/Compact.h"
#include "admin/VkBackupDlg.h"
#include "admin/VkMDBBak.h"
#include "support/CommittingWriter.h"
#include "support/OtherOperatorLock.h"
#include "support/OtherProcess.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

TEST(LiveFileWriterChild, DISABLED_Run)
{
    const QString path = other_process::ChildPath();
    if (path.isEmpty())
        GTEST_SKIP() << "run by LiveFileWriterTest";
    committing_writer::RunChild(path, other_process::ChildMode());
}

constexpr char kWriterChild[] = "LiveFileWriterChild.DISABLED_Run";

enum class Job { RestoreDeclined, RestoreTaken, Compact, Backup };

struct Case {
    Job job;
    const char* writer;  // "held" or "new"
};

std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    static const char* const jobs[] = {"RestoreAnsweredNo", "RestoreAnsweredYes", "Compaction", "Backup"};
    return std::string(jobs[int(info.param.job)]) + "_" + info.param.writer;
}

class LiveFileWriterTest : public BackupTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        media = backUpIntoMedia();
        // A year of another account set than the set's, so the restore asks.
        yearDb().Execute(u"UPDATE SYSTAB SET AN='B0002'"_s, dbFailOnError);
        app.GetYearFile().GetAccountSetNo(true);
        // Room the compaction gives back, so it does put a new content in.
        for (int i = 0; i < 200; ++i)
            yearDb().Execute(u"INSERT INTO BAKT(N,TX) VALUES(?,?)"_s, {std::int64_t(1000 + i), QString(150, u'空')},
                             dbFailOnError);
        yearDb().Execute(u"DELETE FROM BAKT WHERE N>=1000"_s, dbFailOnError);
        window.resize(400, 300);
        window.show();
    }

    // The writer's rows in the year now, read between his commits.
    QSet<int> writerRows()
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            try {
                QSet<int> rows;
                for (JetRecordset rs = yearDb().OpenRecordset(
                         u"SELECT CSN FROM SYSCSTAB WHERE CS=%1"_s.arg(committing_writer::kMark));
                     !rs.isEOF(); rs.moveNext())
                    rows.insert(int(rs.getLong(0)));
                return rows;
            } catch (const JetError& error) {
                if (error.kind() != JetErrorClass::Locked || clock.elapsed() > 60000)
                    throw;
            }
        }
    }
    // Waits until the year holds `count` rows of the writer more than `before`.
    bool waitForRows(const QSet<int>& before, int count)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            QSet<int> now = writerRows();
            if ((now - before).size() >= count)
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    QString media;
    QWidget window;
};

TEST_P(LiveFileWriterTest, EveryCommitAcknowledgedToAnotherProgramIsInTheYear)
{
    const Case c = GetParam();
    // Each of the writer's commits holds the year for a moment: the job waits for it as long
    // as a loaded machine may make that moment, rather than the fixture's short wait, which
    // could end in the busy message between two of his commits.
    const BusyWaitTimings timings(60000, 600000, &yearDb());
    other_process::Child writer(path, c.writer, kWriterChild);
    ASSERT_TRUE(writer.ready());
    ASSERT_TRUE(waitForRows({}, 5));

    PromptScript prompts;
    QString expectedLast;
    switch (c.job) {
    case Job::RestoreDeclined:
        prompts.answer(IDNO);
        RestoreFrom(media);
        expectedLast = u"当前年度数据文件没有改变，仍是恢复前的数据。"_s;
        break;
    case Job::RestoreTaken:
        prompts.answer(IDYES);
        RestoreFrom(media);
        expectedLast = u"数据恢复成功！\n  请退出重新注册。"_s;
        break;
    case Job::Compact: {
        const qint64 before = QFileInfo(path).size();
        CompactDataFile([](int) { ADD_FAILURE() << "the program was to end"; });
        EXPECT_LT(QFileInfo(path).size(), before) << "nothing was compacted";
        break;
    }
    case Job::Backup:
        EXPECT_TRUE(Unload());
        break;
    }
    if (!expectedLast.isEmpty()) {
        ASSERT_FALSE(prompts.messages().isEmpty());
        EXPECT_EQ(prompts.messages().last(), expectedLast) << prompts.messages().join(u'\n').toStdString();
    }
    if (c.job == Job::Compact) {
        ASSERT_FALSE(prompts.messages().isEmpty());
        EXPECT_TRUE(prompts.messages().last().startsWith(u"当前年度文件：“"_s)) << prompts.messages().join(u'\n').toStdString();
    }
    ASSERT_TRUE(yearDb().IsOpen());
    // The writer goes on: its rows after the work land in the year too.
    EXPECT_TRUE(waitForRows(writerRows(), 5)) << "the writer's rows stopped coming";

    const committing_writer::Answers answers = committing_writer::Read(writer.quit());
    EXPECT_TRUE(answers.refused.isEmpty()) << answers.refused.join(u", "_s).toStdString();
    ASSERT_GE(answers.committed.size(), 10);
    const QSet<int> present = writerRows();
    const QList<int> missing = committing_writer::Missing(answers, present);
    if (c.job != Job::RestoreTaken) {
        EXPECT_TRUE(missing.isEmpty()) << "lost " << missing.size() << " of " << answers.committed.size()
                                       << " commits, the first " << (missing.isEmpty() ? 0 : missing.first());
    } else {
        // The set has none of his rows: what the restore replaced are his rows before it, and
        // every one he made after it is there.
        ASSERT_FALSE(present.isEmpty());
        const int firstKept = *std::min_element(present.begin(), present.end());
        for (int row : missing)
            EXPECT_LT(row, firstKept) << "a commit made after the restore is missing";
        for (int row : answers.committed)
            if (row >= firstKept)
                EXPECT_TRUE(present.contains(row)) << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, LiveFileWriterTest,
                         testing::Values(Case{Job::RestoreDeclined, "held"}, Case{Job::RestoreDeclined, "new"},
                                         Case{Job::RestoreTaken, "held"}, Case{Job::RestoreTaken, "new"},
                                         Case{Job::Compact, "held"}, Case{Job::Compact, "new"},
                                         Case{Job::Backup, "held"}, Case{Job::Backup, "new"}),
                         CaseName);

} // namespace
