/*
 * Exercises transactions that belong to the process-wide workspace rather than to one file: a
 * begin, commit or rollback called on one JetDb acts on the other open ones too. The tests write
 * through the fixture's db and often a second JetDb, end the transaction, then count rows to see
 * what stayed. A raw SQLite connection plays another program, whose locks make commits, writes or
 * begins fail. Since the workspace outlives each test, many tests also check that its depth is
 * back at 0, as a transaction left open would leak into the next one.
 */
#include "support/JetFixture.h"

#include "platform/db/JetFunctions.h"

#include <QFileInfo>
#include <sqlite3.h>

#include <optional>

namespace {

// Another program's connection to the same file, outside this process's workspace.
class OtherConnection {
public:
    // Opens without the create flag, so a wrong path cannot leave a new empty file behind. Its own
    // statements wait up to 200 ms for a lock.
    explicit OtherConnection(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 200);
        RegisterJetFunctions(m_db);  // the tables' collation
    }
    // Closing rolls back a transaction still open here and so drops its locks; the tests rely on
    // this when they reset a reader without a COMMIT.
    ~OtherConnection() { sqlite3_close_v2(m_db); }
    // Runs all statements in the string and drops their rows. Outside a BEGIN each statement
    // commits by itself.
    int exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* m_db = nullptr;
};

class JetWorkspaceTest : public JetFileTest {
protected:
    QString count(const char* table) { return text(QStringLiteral("Select Count(*) From %1").arg(QLatin1String(table))); }
};

TEST_F(JetWorkspaceTest, DuplicateCheckInsideTheTransactionSeesCommittedRows)
{
    OtherConnection other(db.GetName());
    ASSERT_EQ(other.exec("INSERT INTO CERDIR(T,CER,TT,MK) VALUES('20070301','A001','03','0')"), SQLITE_OK);
    db.BeginTrans();
    db.Execute(QStringLiteral("Insert Into CerDir(T,CER,OPP,OPN,PN,LY,MK,TT,bz) Values('20070302','A001','101','',0,'0','0','03','0')"),
               dbDenyWrite);
    // One row committed by the other connection plus the one this transaction has just inserted;
    // the rollback takes back only the second.
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From CerDir Where TT='03' And Cer='A001'")), QStringLiteral("2"));
    db.Rollback();
    EXPECT_EQ(count("CerDir"), QStringLiteral("1"));
}

TEST_F(JetWorkspaceTest, QueriesSeeTheirOwnTransactionsRowsUntilRollback)
{
    exec(QStringLiteral("Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070301','A001',1,'x','1001',1,5,0,'4','03')"));
    db.BeginTrans();
    exec(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(2000,1,'A001','03')"));
    // The P0 row was committed before the transaction and the SysCsTab row is still uncommitted.
    // They match on TT '03' and CER 'A001', so the sum is the single MY of 5.
    EXPECT_EQ(text(QStringLiteral("Select Sum(MY) From P0,SysCsTab Where TT=CsVal And CER=CsNa And Cs=2000")), QStringLiteral("5"));
    db.Rollback();
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From SysCsTab Where Cs=2000")), QStringLiteral("0"));
}

TEST_F(JetWorkspaceTest, ATransactionSpansEveryOpenFile)
{
    JetDb second;
    second.Create(dir.file(QStringLiteral("2007_rwd.vlg")));
    second.Execute(QStringLiteral("Create Table VkTask(nTask Long,sOp Char(20))"), dbFailOnError);

    // Called on db only, yet it covers second as well, which was opened earlier; the rollback
    // below empties both tables again.
    db.BeginTrans();
    exec(QStringLiteral("Insert Into CerCls(CNO,NA) Values('A','x')"));
    second.Execute(QStringLiteral("Insert Into VkTask(nTask,sOp) Values(1,'101')"), dbFailOnError);
    db.Rollback();
    EXPECT_EQ(count("CerCls"), QStringLiteral("0"));
    EXPECT_EQ(second.OpenRecordset(QStringLiteral("Select Count(*) From VkTask")).getText(0), QStringLiteral("0"));

    // The log commits apart, after the file whose work it records.
    second.SetCommitsApart(true);
    db.BeginTrans();
    exec(QStringLiteral("Insert Into CerCls(CNO,NA) Values('A','x')"));
    second.Execute(QStringLiteral("Insert Into VkTask(nTask,sOp) Values(1,'101')"), dbFailOnError);
    db.CommitTrans();
    EXPECT_EQ(count("CerCls"), QStringLiteral("1"));
    EXPECT_EQ(second.OpenRecordset(QStringLiteral("Select Count(*) From VkTask")).getText(0), QStringLiteral("1"));
}

// Separate connections cannot commit as one: a transaction that wrote to two of them is
// refused before either commits, whichever file named it and whoever reads the second file
// meanwhile (a reader that would make the second commit fail after the first one).
TEST_F(JetWorkspaceTest, ATransactionThatWroteTwoSeparateFilesIsRefusedWithBothUnchanged)
{
    const QString secondPath = dir.file(QStringLiteral("other.rwd"));
    JetDb second;
    second.Create(secondPath);
    second.Execute(QStringLiteral("Create Table T1(A Long)"), dbFailOnError);
    // Counts through a new read-only connection, so the result is what the file itself holds and
    // not what db or second still has pending.
    auto rowsOf = [](const QString& path, const char* table) {
        JetDb fresh;
        fresh.Open(path, true);
        return fresh.OpenRecordset(QStringLiteral("Select Count(*) From %1").arg(QLatin1String(table))).getText(0);
    };
    const struct {
        const char* name;
        bool secondNamesIt;
        bool readerOnSecond;
    } cases[] = {
        {"the first file names it", false, false},
        {"the second file names it", true, false},
        {"another program reads the second file at the commit", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<OtherConnection> reader;
        if (c.readerOnSecond) {
            reader.emplace(secondPath);
            // BEGIN alone takes no lock; the SELECT takes the read lock, and the open transaction
            // keeps it until the reader is closed.
            ASSERT_EQ(reader->exec("BEGIN; SELECT count(*) FROM T1"), SQLITE_OK);
        }
        (c.secondNamesIt ? second : db).BeginTrans();
        exec(QStringLiteral("Insert Into CerCls(CNO,NA) Values('A','x')"));
        second.Execute(QStringLiteral("Insert Into T1(A) Values(1)"), dbFailOnError);
        try {
            // The commit goes through db even when second began the transaction, as both share the
            // one workspace transaction.
            db.CommitTrans();
            // Records the failure without leaving the test, so the state checks and the cleanup
            // below still run.
            ADD_FAILURE() << "committed two separate files";
        } catch (const JetError& e) {
            EXPECT_EQ(e.kind(), JetErrorClass::Runtime);
            EXPECT_TRUE(e.message().contains(QFileInfo(secondPath).absoluteFilePath())) << e.message().toStdString();
        }
        // The refused commit has also ended the transaction: no Rollback follows it here.
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
        reader.reset();
        EXPECT_EQ(rowsOf(db.GetName(), "CerCls"), QStringLiteral("0"));
        EXPECT_EQ(rowsOf(secondPath, "T1"), QStringLiteral("0"));
        // Nothing stays open: each file takes a transaction of its own again.
        db.BeginTrans();
        exec(QStringLiteral("Insert Into CerCls(CNO,NA) Values('B','y')"));
        db.CommitTrans();
        EXPECT_EQ(rowsOf(db.GetName(), "CerCls"), QStringLiteral("1"));
        // Leaves CerCls empty for the next case, whose count of 0 would otherwise find this row.
        exec(QStringLiteral("Delete From CerCls"));
    }
}

// A file that commits apart (the log) never outlives the work it records, and a failure of
// its own commit takes nothing from that work.
TEST_F(JetWorkspaceTest, AFileThatCommitsApartCommitsAfterTheOtherAndOnlyWhenItDid)
{
    const QString logPath = dir.file(QStringLiteral("2007_rwd.vlg"));
    JetDb log;
    log.Create(logPath);
    log.Execute(QStringLiteral("Create Table VkLog(nTask Long)"), dbFailOnError);
    log.SetCommitsApart(true);
    auto logRows = [&] { return log.OpenRecordset(QStringLiteral("Select Count(*) From VkLog")).getText(0); };
    // The order of the commits shows in the rows: a year file that fails first takes the log entry
    // with it (0 and 0), while a log that fails second leaves the year file's row in place (1 and
    // 0) and raises nothing.
    const struct {
        const char* name;
        bool readerOnYear;  // the year file's commit cannot take its lock
        bool readerOnLog;   // the log's cannot
        bool raises;
        const char* yearRows;
        const char* logRows;
    } cases[] = {
        {"both commit", false, false, false, "1", "1"},
        {"the year file cannot commit: the entry goes with it", true, false, true, "0", "0"},
        {"the log cannot commit: the year file's rows stay", false, true, false, "1", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<OtherConnection> yearReader, logReader;
        if (c.readerOnYear) {
            yearReader.emplace(db.GetName());
            ASSERT_EQ(yearReader->exec("BEGIN; SELECT count(*) FROM CERCLS"), SQLITE_OK);
        }
        if (c.readerOnLog) {
            logReader.emplace(logPath);
            ASSERT_EQ(logReader->exec("BEGIN; SELECT count(*) FROM VkLog"), SQLITE_OK);
        }
        db.BeginTrans();
        exec(QStringLiteral("Insert Into CerCls(CNO,NA) Values('A','x')"));
        log.Execute(QStringLiteral("Insert Into VkLog(nTask) Values(1)"), dbFailOnError);
        bool raised = false;
        try {
            db.CommitTrans();
        } catch (const JetError& e) {
            raised = true;
            EXPECT_EQ(e.kind(), JetErrorClass::Locked) << e.message().toStdString();
        }
        // In the third case the lost log entry is silent: CommitTrans returns normally although
        // the log's row is gone.
        EXPECT_EQ(raised, c.raises);
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
        yearReader.reset();
        logReader.reset();
        EXPECT_EQ(count("CerCls"), QString::fromLatin1(c.yearRows));
        EXPECT_EQ(logRows(), QString::fromLatin1(c.logRows));
        exec(QStringLiteral("Delete From CerCls"));
        log.Execute(QStringLiteral("Delete From VkLog"), dbFailOnError);
    }
    // Alone in a transaction (a task's number taken in the log), it commits as any file and
    // says when it cannot.
    OtherConnection logReader(logPath);
    ASSERT_EQ(logReader.exec("BEGIN; SELECT count(*) FROM VkLog"), SQLITE_OK);
    log.BeginTrans();
    log.Execute(QStringLiteral("Insert Into VkLog(nTask) Values(2)"), dbFailOnError);
    EXPECT_THROW(log.CommitTrans(), JetError);
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    logReader.exec("COMMIT");
    EXPECT_EQ(logRows(), QStringLiteral("0"));
}

TEST_F(JetWorkspaceTest, AFileOpenedDuringATransactionJoinsIt)
{
    const QString path = dir.file(QStringLiteral("other.rwd"));
    {
        JetDb made;
        made.Create(path);
        made.Execute(QStringLiteral("Create Table T1(A Long)"), dbFailOnError);
    }
    db.BeginTrans();
    JetDb late;
    // Opening is enough to join: the rollback called on db also undoes the row written through
    // this connection.
    late.Open(path);
    late.Execute(QStringLiteral("Insert Into T1(A) Values(1)"), dbFailOnError);
    db.Rollback();
    EXPECT_EQ(late.OpenRecordset(QStringLiteral("Select Count(*) From T1")).getText(0), QStringLiteral("0"));
}

// Another program's read lock makes a commit fail with Locked; a reader of this same process must
// not, so its read has to end in time for the commit.
TEST_F(JetWorkspaceTest, ASecondConnectionToTheSameFileDoesNotBlockTheCommit)
{
    JetDb reader;
    reader.Open(db.GetName(), true);
    db.BeginTrans();
    exec(QStringLiteral("Insert Into CerCls(CNO,NA) Values('A','x')"));
    // The reader joined the transaction and holds its read of the file until the commit.
    EXPECT_EQ(reader.OpenRecordset(QStringLiteral("Select Count(*) From CerCls")).getText(0), QStringLiteral("0"));
    db.CommitTrans();
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    EXPECT_EQ(reader.OpenRecordset(QStringLiteral("Select Count(*) From CerCls")).getText(0), QStringLiteral("1"));
}

TEST_F(JetWorkspaceTest, InnerRollbackKeepsTheOuterWork)
{
    db.BeginTrans();
    exec(QStringLiteral("Insert Into CerCls(CNO,NA) Values('A','outer')"));
    db.BeginTrans();
    exec(QStringLiteral("Insert Into CerCls(CNO,NA) Values('B','inner')"));
    db.Rollback();
    // The inner rollback goes from depth 2 to 1 and undoes only row 'B'; row 'A' still waits for
    // the outer commit.
    EXPECT_EQ(JetWorkspace::Instance().depth(), 1);
    db.CommitTrans();
    EXPECT_EQ(column(QStringLiteral("Select NA From CerCls")), QStringList({"outer"}));
}

TEST_F(JetWorkspaceTest, TablesMadeInARolledBackTransactionAreForgotten)
{
    // The same table name is made twice with different column types, so anything remembered about
    // the first Tmp after the rollback would be applied to the second.
    db.BeginTrans();
    exec(QStringLiteral("Create Table Tmp(A Char(4))"));
    exec(QStringLiteral("Insert Into Tmp(A) Values('x')"));
    db.Rollback();
    EXPECT_FALSE(db.TableExists(QStringLiteral("Tmp")));
    exec(QStringLiteral("Create Table Tmp(A Long)"));
    exec(QStringLiteral("Insert Into Tmp(A) Values(' 7')"));  // a number column now: no text rules apply
    EXPECT_EQ(text(QStringLiteral("Select A+1 From Tmp")), QStringLiteral("8"));
}

TEST_F(JetWorkspaceTest, AnotherWritersLockGivesTheLockedClass)
{
    OtherConnection other(db.GetName());
    // IMMEDIATE takes the write lock at once instead of at the first write.
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    ASSERT_EQ(other.exec("INSERT INTO CERCLS(CNO,NA) VALUES('Z','z')"), SQLITE_OK);
    try {
        db.Execute(QStringLiteral("Delete From CerCls Where CNO='Z'"), dbDenyWrite);
        FAIL() << "wrote through another writer's lock";
    } catch (const JetError& e) {
        EXPECT_EQ(e.kind(), JetErrorClass::Locked);
        // The error carries the statement as the caller wrote it.
        EXPECT_EQ(e.jetSql(), QStringLiteral("Delete From CerCls Where CNO='Z'"));
    }
    try {
        // The lock is met at the begin itself, not at the first write inside the transaction, and
        // a begin that fails must not count in the depth.
        db.BeginTrans();
        FAIL() << "began a transaction through another writer's lock";
    } catch (const JetError& e) {
        EXPECT_EQ(e.kind(), JetErrorClass::Locked);
    }
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    other.exec("COMMIT");
    // The same statement now deletes the one row the other writer committed, so the lock alone had
    // stopped it.
    EXPECT_EQ(db.Execute(QStringLiteral("Delete From CerCls Where CNO='Z'"), dbDenyWrite), 1);
}

TEST_F(JetWorkspaceTest, RowsAreReadOnceSoWritesDuringTheLoopDoNotShowUp)
{
    for (int i = 1; i <= 3; ++i)
        exec(QStringLiteral("Insert Into CerDir(T,CER,TT,MK) Values('20070101','A00%1','01','0')").arg(i));
    int visited = 0;
    // The rows are fixed when the recordset opens. The first pass reads A001, renames it to B001
    // and adds C001; a live cursor ordered by CER would meet both later and go past three visits.
    // In the end three renamed and three added rows make 6.
    for (JetRecordset rs = db.OpenRecordset(QStringLiteral("Select CER From Cerdir Where TT='01' Order By CER")); !rs.isEOF();
         rs.moveNext()) {
        ++visited;
        exec(QStringLiteral("Update Cerdir Set CER='B%1' Where TT='01' And CER='%2'").arg(rs.getText(0).mid(1), rs.getText(0)));
        exec(QStringLiteral("Insert Into CerDir(T,CER,TT,MK) Values('20070101','C00%1','01','0')").arg(visited));
    }
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(count("CerDir"), QStringLiteral("6"));
}

TEST_F(JetWorkspaceTest, TransactionGuardRollsBackWhatAnErrorLeftHalfDone)
{
    try {
        // The guard begins the transaction here. The second insert throws, so commit is not
        // reached, and unwinding destroys the guard, which rolls back before the handler runs.
        // Were 'ABC' accepted, both rows would be committed and the count of 0 below would fail.
        JetTransaction tx(db);
        exec(QStringLiteral("Insert Into CerCls(CNO,NA) Values('A','x')"));
        exec(QStringLiteral("Insert Into CerCls(CNO,NA) Values('ABC','too long')"));
        tx.commit();
    } catch (const JetError& e) {
        EXPECT_EQ(e.kind(), JetErrorClass::Constraint);
    }
    EXPECT_EQ(count("CerCls"), QStringLiteral("0"));
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
}

} // namespace
