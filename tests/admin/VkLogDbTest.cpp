/*
 * These tests drive the task log through one fixture: login() opens a year file and begins work on
 * the application's single log task, and the checks then read the log file beside that year file.
 * The log task and the open year file are shared state, so the sequence of logins within a test
 * decides which entries appear. Operations are logged by constructing a CVkLogDb with a code and a
 * note, without a further call.
 */
#include "AdminTestSupport.h"

#include "admin/VkLogDb.h"
#include "platform/SystemNames.h"

using namespace Qt::StringLiterals;

namespace {

// A module that names two operations of its own.
class LoggingModule : public TestModule {
public:
    // Module number 1 gives the codes below their place in the log: number times 100 plus code, so
    // 0 and 1 are looked up as 100 and 101.
    LoggingModule() : TestModule(1, u"复式账"_s) {}
    void GetLogOperations(QList<int>& codes, QStringList& names) override
    {
        codes << 0 << 1;
        names << u"科目"_s << u"期初余额"_s;
    }
};

class VkLogDbTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        auto module = std::make_unique<LoggingModule>();
        module->Initialize();
        // The module is initialized before this move, because the local pointer is empty
        // afterwards.
        app.keep(std::move(module));
        first = makeYearFile(u"A/2007.rwd"_s, 2007, u"单位"_s,
                             {{u"101"_s, u"管理员"_s, {}}, {u"102"_s, u"张三"_s, {}}});
        second = makeYearFile(u"A/2008.rwd"_s, 2008);
    }
    // Logs in as the application does it: the file open, then the task begun.
    bool login(const QString& path, const QString& opno)
    {
        CVkYearFile& file = app.GetYearFile();
        // Taken before Close and Open, since opening sets the new operator and BeginWork needs the
        // one who is leaving, in the form "name(number)".
        const QString previous = file.GetOperatorName() + u'(' + file.GetOperatorNo() + u')';
        file.Close();
        // A failed open is recorded but does not stop the helper, so BeginWork still runs and its
        // result is what the caller sees.
        EXPECT_EQ(file.Open(path, opno, 0, u"rwd"_s), 1);
        return app.GetLogTaskPtr()->BeginWork(previous);
    }
    // The log lies in the year file's folder, with the last suffix folded into the name:
    // A/2007.rwd gives A/2007_rwd.vlg.
    QString logOf(const QString& yearFile) const
    {
        const QFileInfo info(yearFile);
        return info.absolutePath() + u'/' + info.completeBaseName() + u"_rwd.vlg"_s;
    }
    // "task|operator|code|note" of every entry, in the order written.
    QStringList entries(const QString& log)
    {
        QStringList out;
        JetDb db;
        db.Open(log);
        for (JetRecordset rs = db.OpenRecordset(u"SELECT nTask,sOp,nTaskID,sNote FROM VkLog"_s);
             !rs.isEOF(); rs.moveNext())
            out << QStringLiteral("%1|%2|%3|%4").arg(rs.getText(0), rs.getText(1), rs.getText(2), rs.getText(3));
        return out;
    }

    QString first;
    QString second;
};

TEST_F(VkLogDbTest, TheFirstLoginMakesTheLogWithTaskOne)
{
    ASSERT_TRUE(login(first, u"101"_s));
    const QString log = logOf(first);
    EXPECT_EQ(CVkLogDb::GetLogFileName(), log);
    ASSERT_TRUE(QFileInfo::exists(log));
    EXPECT_EQ(entries(log), QStringList{u"1|管理员(101)|0|操作员：管理员(101) 开始工作"_s});
    JetDb db;
    db.Open(log);
    JetRecordset task = db.OpenRecordset(u"SELECT nTask,sT1,sT2,sComputer,sUser,nThreadID FROM VkTask"_s);
    ASSERT_EQ(task.rowCount(), 1);
    EXPECT_EQ(task.getLong(0), 1);
    EXPECT_EQ(task.getText(1).size(), 14);
    // While a task has only begun, its end time equals its start time, 14 digits down to the
    // second.
    EXPECT_EQ(task.getText(2), task.getText(1));
    EXPECT_EQ(task.getText(3), GetComputerNameText());
    EXPECT_EQ(task.getText(4), GetUserNameText());
    EXPECT_NE(task.getLong(5), 0);
    EXPECT_EQ(column(log, u"SELECT sOp FROM VkLogOp"_s), QStringList{u"管理员(101)"_s});
}

TEST_F(VkLogDbTest, AnotherOperatorEndsTheFirstWithinTheSameTask)
{
    ASSERT_TRUE(login(first, u"101"_s));
    ASSERT_TRUE(login(first, u"101"_s));  // the same operator again: nothing
    ASSERT_TRUE(login(first, u"102"_s));
    ASSERT_TRUE(login(first, u"101"_s));
    // A change of operator writes code 1 for the one leaving, then code 0 for the one arriving,
    // all under task 1. Four logins give five entries because the repeated one adds none.
    EXPECT_EQ(entries(logOf(first)), (QStringList{
                                         u"1|管理员(101)|0|操作员：管理员(101) 开始工作"_s,
                                         u"1|管理员(101)|1|操作员：管理员(101) 结束工作"_s,
                                         u"1|张三(102)|0|操作员：张三(102) 开始工作"_s,
                                         u"1|张三(102)|1|操作员：张三(102) 结束工作"_s,
                                         u"1|管理员(101)|0|操作员：管理员(101) 开始工作"_s,
                                     }));
    // Operator 101 started twice but is listed once.
    EXPECT_EQ(column(logOf(first), u"SELECT sOp FROM VkLogOp ORDER BY sOp"_s),
              (QStringList{u"张三(102)"_s, u"管理员(101)"_s}));
}

TEST_F(VkLogDbTest, AnotherYearFileTakesTheTaskAlong)
{
    // Another computer's task is already in the second file.
    ASSERT_TRUE(login(second, u"101"_s));
    app.GetLogTaskPtr()->EndWork();
    // Assigning a fresh object makes the application forget its task number and start time, so the
    // next login begins a task of its own.
    CVkLogDb own;
    *app.GetLogTaskPtr() = own;
    app.GetYearFile().Close();
    // Start times are exact only to the second, so both tasks may share one. The shifted thread
    // number keeps the old row from matching this process in the query below.
    exec(logOf(second), u"UPDATE VkTask SET nThreadID=nThreadID+1"_s);

    ASSERT_TRUE(login(first, u"102"_s));
    // The start time goes along into the second file, where it helps to find the task's row.
    const QString start = app.GetLogTaskPtr()->m_strT1;
    ASSERT_TRUE(login(second, u"101"_s));
    EXPECT_EQ(entries(logOf(first)).last(), u"1|张三(102)|1|操作员：张三(102) 结束工作"_s);
    EXPECT_EQ(column(logOf(first), u"SELECT nTask FROM VkTask"_s), QStringList{u"1"_s});
    // A new number in the other file, never the other computer's task 1.
    EXPECT_EQ(column(logOf(second), u"SELECT nTask FROM VkTask WHERE sT1=? AND nThreadID=?"_s,
                     {start, std::int64_t(app.GetLogTaskPtr()->m_nThreadID)}),
              QStringList{u"2"_s});
    EXPECT_EQ(entries(logOf(second)).last(), u"2|管理员(101)|0|操作员：管理员(101) 开始工作"_s);
    EXPECT_EQ(app.GetLogTaskPtr()->m_nTask, 2);
}

TEST_F(VkLogDbTest, EntriesNotesAndOperationNames)
{
    ASSERT_TRUE(login(first, u"102"_s));
    const QString wide = QString(150, u'账');        // 300 bytes
    const QString odd = u"a"_s + QString(149, u'账');  // 299 bytes: the cut may not halve a character
    // A null note is replaced by the operation's name.
    CVkLogDb(13, QString());
    CVkLogDb(2, wide);
    CVkLogDb(2, odd);
    CVkLogDb(1, 1, u"它's"_s);
    // No module 7 is registered, yet the entry is written; only its name stays empty.
    CVkLogDb(7, 12, u"进销存"_s);
    const QStringList all = entries(logOf(first));
    ASSERT_EQ(all.size(), 6);
    QStringList notes;
    for (const QString& e : all.mid(1))
        notes << e.section(u'|', 2);
    // The cut keeps at most 230 bytes before the dots. 115 characters of two bytes fill that
    // exactly; after the single-byte "a", 114 make 229 and one more would make 231.
    EXPECT_EQ(notes, (QStringList{u"13|打开文档"_s, u"2|"_s + QString(115, u'账') + u"..."_s,
                                  u"2|a"_s + QString(114, u'账') + u"..."_s, u"101|它's"_s, u"712|进销存"_s}));

    const struct {
        int code;
        const char16_t* name;
    } names[] = {{0, u"操作员注册"}, {23, u"数据恢复"}, {4, u""}, {712, u""}, {101, u"期初余额"}, {100, u"科目"}, {199, u""}};
    for (const auto& n : names)
        EXPECT_EQ(CVkLogDb::GetOperationName(n.code), QString::fromUtf16(n.name)) << n.code;

    CVkLogEntryArray read;
    ASSERT_EQ(CVkLogDb::ReadEntries(1, read, *app.GetLogDatabasePtr()), 6);
    // Searched by code, as the reader's order is not the order of writing.
    const auto ledger = std::find_if(read.begin(), read.end(), [](const CVkLogEntry& e) { return e.m_nCode == 101; });
    ASSERT_NE(ledger, read.end());
    EXPECT_EQ(ledger->m_strName, u"期初余额"_s);
    EXPECT_EQ(ledger->m_strOp, u"张三(102)"_s);
}

TEST_F(VkLogDbTest, ReadersOfTheLogViewer)
{
    ASSERT_TRUE(login(first, u"101"_s));
    JetDb& db = *app.GetLogDatabasePtr();
    const QString same = u"20070101120000"_s;
    // Task 3 gets an entry but no VkTask row, so the task readers below do not count it.
    for (const auto& [task, code] : {std::pair{2, 0}, {2, 1}, {2, 13}, {3, 13}})
        CVkLogDb::InsertEntry(task, u"张三(102)"_s, same, code, QString(), db);
    db.Execute(u"INSERT INTO VkTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) VALUES(2,7,'20070101','20070102','PC2','u2')"_s,
               dbFailOnError);

    QString found;
    EXPECT_EQ(CVkLogDb::FindTasks(QString(), found, db), -1);
    EXPECT_EQ(found, u"all"_s);
    EXPECT_EQ(CVkLogDb::FindTasks(u"nTask=2"_s, found, db), 3);
    // One number for each matching entry, not each task, with a space on both sides, so a search
    // for " 2 " cannot hit 12.
    EXPECT_EQ(found, u" 2  2  2 "_s);

    CVkLogEntryArray read;
    ASSERT_EQ(CVkLogDb::ReadEntries(2, read, db), 3);
    EXPECT_EQ(read[0].m_nCode, 13);  // within one second by descending code: an end before a start
    EXPECT_EQ(read[1].m_nCode, 1);
    EXPECT_EQ(read[2].m_nCode, 0);

    CVkLogDb task;
    EXPECT_EQ(CVkLogDb::ReadTask(2, task, db), 1);
    EXPECT_EQ(task.m_strComputer, u"PC2"_s);
    EXPECT_EQ(CVkLogDb::ReadTask(9, task, db), 0);
    CVkLogDbArray tasks;
    EXPECT_EQ(CVkLogDb::ReadTasks(QString(), tasks, db), 2);
    EXPECT_EQ(CVkLogDb::ReadTasks(u"sComputer='PC2'"_s, tasks, db), 1);
    QStringList computers;
    EXPECT_EQ(CVkLogDb::ReadComputers(computers, db), 2);
    QStringList operators;
    // Entries inserted directly do not register their operator, so only the one who logged in is
    // found.
    EXPECT_EQ(CVkLogDb::ReadOperators(operators, db), 1);
    CVkLogDb::DeleteTask(2, db);
    // Deleting a task removes its entries as well as its row, leaving task 1 alone.
    EXPECT_EQ(CVkLogDb::ReadEntries(2, read, db), 0);
    EXPECT_EQ(CVkLogDb::ReadTasks(QString(), tasks, db), 1);
}

TEST_F(VkLogDbTest, ALogThatCannotBeOpenedIsReportedAndKept)
{
    const QString log = logOf(first);
    {
        // The inner block closes the file, so its bytes are on disk before the login tries to open
        // it as a log.
        QFile damaged(log);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("this is no database");
    }
    // Must exist before the login to catch the message it raises.
    PromptScript prompts;
    EXPECT_FALSE(login(first, u"101"_s));
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith(u"无法打开日志文件“"_s + log + u"”！"_s));
    EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
    QFile kept(log);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("this is no database"));
}

TEST_F(VkLogDbTest, NothingIsWrittenWhileTheSwitchIsOff)
{
    app.setLogOn(false);
    // With logging off, beginning work still counts as success, so a login is not held up by it.
    EXPECT_TRUE(login(first, u"101"_s));
    CVkLogDb(13, u"文档"_s);
    EXPECT_FALSE(QFileInfo::exists(logOf(first)));
}

} // namespace
