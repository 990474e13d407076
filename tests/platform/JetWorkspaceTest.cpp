#include "support/JetFixture.h"

#include "platform/db/JetFunctions.h"

#include <sqlite3.h>

namespace {

// Another program's connection to the same file, outside this process's workspace.
class OtherConnection {
public:
    explicit OtherConnection(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 200);
        RegisterJetFunctions(m_db);  // the tables' collation
    }
    ~OtherConnection() { sqlite3_close_v2(m_db); }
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
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From CerDir Where TT='03' And Cer='A001'")), QStringLiteral("2"));
    db.Rollback();
    EXPECT_EQ(count("CerDir"), QStringLiteral("1"));
}

TEST_F(JetWorkspaceTest, QueriesSeeTheirOwnTransactionsRowsUntilRollback)
{
    exec(QStringLiteral("Insert Into P0(T,CER,RN,MRY,KNO,F,MY,NU,MK,TT) Values('20070301','A001',1,'x','1001',1,5,0,'4','03')"));
    db.BeginTrans();
    exec(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(2000,1,'A001','03')"));
    EXPECT_EQ(text(QStringLiteral("Select Sum(MY) From P0,SysCsTab Where TT=CsVal And CER=CsNa And Cs=2000")), QStringLiteral("5"));
    db.Rollback();
    EXPECT_EQ(text(QStringLiteral("Select Count(*) From SysCsTab Where Cs=2000")), QStringLiteral("0"));
}

TEST_F(JetWorkspaceTest, ATransactionSpansEveryOpenFile)
{
    JetDb second;
    second.Create(dir.file(QStringLiteral("2007_rwd.vlg")));
    second.Execute(QStringLiteral("Create Table VkTask(nTask Long,sOp Char(20))"), dbFailOnError);

    db.BeginTrans();
    exec(QStringLiteral("Insert Into CerCls(CNO,NA) Values('A','x')"));
    second.Execute(QStringLiteral("Insert Into VkTask(nTask,sOp) Values(1,'101')"), dbFailOnError);
    db.Rollback();
    EXPECT_EQ(count("CerCls"), QStringLiteral("0"));
    EXPECT_EQ(second.OpenRecordset(QStringLiteral("Select Count(*) From VkTask")).getText(0), QStringLiteral("0"));

    db.BeginTrans();
    exec(QStringLiteral("Insert Into CerCls(CNO,NA) Values('A','x')"));
    second.Execute(QStringLiteral("Insert Into VkTask(nTask,sOp) Values(1,'101')"), dbFailOnError);
    db.CommitTrans();
    EXPECT_EQ(count("CerCls"), QStringLiteral("1"));
    EXPECT_EQ(second.OpenRecordset(QStringLiteral("Select Count(*) From VkTask")).getText(0), QStringLiteral("1"));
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
    late.Open(path);
    late.Execute(QStringLiteral("Insert Into T1(A) Values(1)"), dbFailOnError);
    db.Rollback();
    EXPECT_EQ(late.OpenRecordset(QStringLiteral("Select Count(*) From T1")).getText(0), QStringLiteral("0"));
}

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
    EXPECT_EQ(JetWorkspace::Instance().depth(), 1);
    db.CommitTrans();
    EXPECT_EQ(column(QStringLiteral("Select NA From CerCls")), QStringList({"outer"}));
}

TEST_F(JetWorkspaceTest, TablesMadeInARolledBackTransactionAreForgotten)
{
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
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    ASSERT_EQ(other.exec("INSERT INTO CERCLS(CNO,NA) VALUES('Z','z')"), SQLITE_OK);
    try {
        db.Execute(QStringLiteral("Delete From CerCls Where CNO='Z'"), dbDenyWrite);
        FAIL() << "wrote through another writer's lock";
    } catch (const JetError& e) {
        EXPECT_EQ(e.kind(), JetErrorClass::Locked);
        EXPECT_EQ(e.jetSql(), QStringLiteral("Delete From CerCls Where CNO='Z'"));
    }
    try {
        db.BeginTrans();
        FAIL() << "began a transaction through another writer's lock";
    } catch (const JetError& e) {
        EXPECT_EQ(e.kind(), JetErrorClass::Locked);
    }
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    other.exec("COMMIT");
    EXPECT_EQ(db.Execute(QStringLiteral("Delete From CerCls Where CNO='Z'"), dbDenyWrite), 1);
}

TEST_F(JetWorkspaceTest, RowsAreReadOnceSoWritesDuringTheLoopDoNotShowUp)
{
    for (int i = 1; i <= 3; ++i)
        exec(QStringLiteral("Insert Into CerDir(T,CER,TT,MK) Values('20070101','A00%1','01','0')").arg(i));
    int visited = 0;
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
