// A second file opened on the year file's connection: it names its own tables, shares the
// workspace's transactions, and one commit writes both files or neither, also when the
// process is killed in the middle of it.
#include "support/CrashingVfs.h"
#include "support/JetFixture.h"

#include "platform/db/JetFunctions.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <optional>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Another program's connection, outside this process's workspace.
class Holder {
public:
    explicit Holder(const QString& path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        RegisterJetFunctions(m_db);
    }
    // Closing rolls back whatever transaction the connection still has open and frees its locks,
    // so destroying a Holder ends the interference it set up.
    ~Holder() { sqlite3_close_v2(m_db); }
    // Runs the semicolon-separated statements in turn and returns SQLite's result code without
    // throwing. A BEGIN in the text leaves its transaction open after the call.
    int exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* m_db = nullptr;
};

// The first column of every row, read through a connection of its own.
QStringList Read(const QString& path, const QString& sql)
{
    // What this connection returns has reached the file. Its first read also makes SQLite roll
    // back a journal left by an interrupted commit, so the answer is the recovered state.
    JetDb db;
    db.Open(path);
    QStringList out;
    for (JetRecordset rs = db.OpenRecordset(sql); !rs.isEOF(); rs.moveNext())
        out << rs.getText(0);
    return out;
}

// Counts the files attached to the host's connection by asking SQLite itself, so a guest that
// merely looks closed but is still attached is found out.
int AttachedCount(JetDb& host)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(host.handle(), "PRAGMA database_list", -1, &st, nullptr);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++n;
    sqlite3_finalize(st);
    // The main database has a row of its own in the list: the year file alone gives 1 - 1 = 0,
    // with one guest attached 2 - 1 = 1.
    return n - 1;
}

// Sets up two files whose SysCsTab and Items share names but differ in rows, so a query's answer
// tells which file it ran on. CerDir belongs to the year file, GdDir to the inventory file.
class JetAttachTest : public JetFileTest {
protected:
    void SetUp() override
    {
        // The base must run first: it provides the open db whose name is taken next.
        JetFileTest::SetUp();
        yearPath = db.GetName();
        inventoryPath = dir.file(u"2007.CHD"_s);
        JetDb made;
        made.Create(inventoryPath);
        // The same table names as the year file, with other rows.
        made.Execute(u"CREATE TABLE SysCsTab(Cs LONG,CsN LONG,CsNa CHAR(200),CsVal CHAR(200))"_s, dbFailOnError);
        made.Execute(u"CREATE TABLE Items(KNO CHAR(20),N LONG)"_s, dbFailOnError);
        made.Execute(u"CREATE TABLE GdDir(Yw CHAR(1),GNo CHAR(6),TT CHAR(2),Cer CHAR(4))"_s, dbFailOnError);
        made.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(6,1,'inventory','')"_s, dbFailOnError);
        // Codes 1-1 and 1-2 descend from 1, while 10 shares its first digit without being a
        // descendant and must stay out of the range query.
        for (const char* code : {"1", "1-1", "1-2", "10", "2"})
            made.Execute(u"Insert Into Items(KNO,N) Values(?,1)"_s, {QString::fromLatin1(code)}, dbFailOnError);
        made.Execute(u"Insert Into GdDir(Yw,GNo,TT,Cer) Values('0','000001','','')"_s, dbFailOnError);
        // Closed before the tests start, so this connection holds no lock when they attach the
        // file, switch its journal mode or read its bytes.
        made.Close();
        exec(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(6,1,'year','')"_s);
        exec(u"CREATE TABLE Items(KNO CHAR(20),N LONG)"_s);
        // This code also matches the filter 1-*, so it would turn up in a guest's result if the
        // query ran on the wrong file.
        exec(u"Insert Into Items(KNO,N) Values('1-9',1)"_s);
        exec(u"Insert Into CerDir(T,CER,TT,MK,LY) Values('20070101','0001','01','0','1')"_s);
    }
    // The workspace is shared by the whole process, so a transaction left open here would carry
    // over into the next test.
    void TearDown() override { EXPECT_EQ(JetWorkspace::Instance().depth(), 0); }

    QStringList guestColumn(const QString& sql)
    {
        QStringList out;
        for (JetRecordset rs = guest.OpenRecordset(sql); !rs.isEOF(); rs.moveNext())
            out << rs.getText(0);
        return out;
    }
    // What each file says about the voucher 01_0001 and document 000001, read afresh.
    QStringList state()
    {
        // The first entry is the voucher's number, the second the document's link to it. The
        // fixture gives 0001 and _, because TT and Cer are empty; after renumber() it is 0002 and
        // 01_0002.
        return {Read(yearPath, u"Select CER From CerDir Where TT='01'"_s).join(u','),
                Read(inventoryPath, u"Select TT+'_'+Cer From GdDir Where GNo='000001'"_s).join(u',')};
    }
    // The renumbering of a generated voucher: the voucher and its source document move.
    void renumber()
    {
        // Opened on the host, it also covers the guest's statement. If either Execute throws,
        // commit() is skipped and the transaction object goes out of scope uncommitted, which must
        // undo the year file's update too.
        JetTransaction transaction(db);
        db.Execute(u"Update CerDir Set CER='0002' Where TT='01' And CER='0001'"_s, dbFailOnError);
        guest.Execute(u"Update GdDir Set TT='01',Cer='0002' Where GNo='000001'"_s, dbFailOnError);
        transaction.commit();
    }

    QString yearPath, inventoryPath;
    // As a member of the derived class it is destroyed before the base's db, so the guest goes
    // before its host.
    JetDb guest;
};

TEST_F(JetAttachTest, AnAttachedFileNamesItsOwnTablesAndItsSchema)
{
    guest.OpenAttached(db, inventoryPath);
    ASSERT_TRUE(guest.IsAttached());
    EXPECT_EQ(guest.GetName(), QFileInfo(inventoryPath).absoluteFilePath());
    EXPECT_EQ(guestColumn(u"Select CsNa From SysCsTab Where Cs=6"_s), QStringList{u"inventory"_s});
    EXPECT_EQ(column(u"Select CsNa From SysCsTab Where Cs=6"_s), QStringList{u"year"_s});
    // A code and its descendants run as an index range on the attached file's own index.
    guest.Execute(u"Create Index ItemsByCode On Items(KNO,N)"_s, dbFailOnError);
    EXPECT_EQ(guestColumn(u"Select KNO From Items Where (KNO='1' Or KNO Like '1-*') Order By KNO"_s),
              QStringList({u"1"_s, u"1-1"_s, u"1-2"_s}));
    EXPECT_EQ(column(u"Select KNO From Items Where (KNO='1' Or KNO Like '1-*')"_s), QStringList{u"1-9"_s});
    // Writes, joins and sub-queries stay in the attached file.
    EXPECT_EQ(guest.Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Select 7,N,KNO,'' From Items Where KNO Like '1-*'"_s,
                            dbFailOnError),
              2);
    // The sub-query yields all five codes, but Cs=7 narrows the update to the two rows just
    // inserted, 1-1 and 1-2.
    EXPECT_EQ(guest.Execute(u"Update SysCsTab Set CsVal='x' Where CsNa In (Select KNO From Items Where N=1) And Cs=7"_s,
                            dbFailOnError),
              2);
    EXPECT_EQ(guestColumn(u"Select Count(*) From SysCsTab As s, Items As i Where s.CsNa=i.KNO"_s), QStringList{u"2"_s});
    EXPECT_EQ(guest.Execute(u"Delete From SysCsTab Where Cs=7"_s, dbFailOnError), 2);
    EXPECT_EQ(text(u"Select Count(*) From SysCsTab Where Cs=7"_s), u"0"_s);
    // The schema questions answer for the attached file.
    EXPECT_TRUE(guest.TableExists(u"GdDir"_s));
    // SQLite looks up an unqualified table name in the main file and then in attached ones. The
    // host must not find the guest's table that way, nor the guest the host's CerDir.
    EXPECT_FALSE(db.TableExists(u"GdDir"_s));
    EXPECT_FALSE(guest.TableExists(u"CerDir"_s));
    EXPECT_TRUE(guest.TableHasField(u"Items"_s, u"n"_s));
    EXPECT_EQ(guest.Fields(u"GdDir"_s).size(), 4u);
    ASSERT_EQ(guest.Indexes(u"Items"_s).size(), 1u);
    EXPECT_EQ(guest.Indexes(u"Items"_s).front().name, u"ItemsByCode"_s);
    EXPECT_TRUE(db.Indexes(u"Items"_s).empty());
    guest.AddField(u"GdDir"_s, u"Memo"_s, dbText, 10);
    EXPECT_TRUE(guest.TableHasField(u"GdDir"_s, u"Memo"_s));
    // The row that was there before the column was added reads as Null in it, and the separate
    // connection shows that the change reached the file.
    EXPECT_EQ(Read(inventoryPath, u"Select Count(*) From GdDir Where Memo Is Null"_s), QStringList{u"1"_s});
}

// Each refusal must raise its own error class and leave nothing behind: the guest stays closed and
// the host has no file attached.
TEST_F(JetAttachTest, AttachingIsRefusedWhereTheEngineCouldNotKeepBothFilesTogether)
{
    const QString text = dir.file(u"notes.txt"_s);
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // SQLite takes an empty file for an empty database, so the file needs content that is not
        // a database header.
        file.write(QByteArray(4096, 'x'));
    }
    const struct {
        const char* name;
        QString path;
        bool inTransaction;
        JetErrorClass kind;
    } cases[] = {
        {"missing file", dir.file(u"none.CHD"_s), false, JetErrorClass::IO},
        {"not a database", text, false, JetErrorClass::NotADatabase},
        {"inside a transaction", inventoryPath, true, JetErrorClass::Runtime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<JetTransaction> transaction;
        if (c.inTransaction)
            transaction.emplace(db);
        try {
            guest.OpenAttached(db, c.path);
            ADD_FAILURE() << "attached";
        } catch (const JetError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
        }
        // Ends the uncommitted transaction before the checks, so the next case starts outside one.
        transaction.reset();
        EXPECT_FALSE(guest.IsOpen());
        EXPECT_EQ(AttachedCount(db), 0);
    }
    // A file kept in write-ahead mode cannot share the super-journal.
    {
        Holder wal(inventoryPath);
        // The journal mode is stored in the file itself, so the connection that attaches it later
        // meets WAL as well.
        ASSERT_EQ(wal.exec("PRAGMA journal_mode=WAL"), SQLITE_OK);
        try {
            guest.OpenAttached(db, inventoryPath);
            ADD_FAILURE() << "attached a WAL file";
        } catch (const JetError& e) {
            EXPECT_EQ(e.kind(), JetErrorClass::Journal);
        }
    }
    EXPECT_EQ(AttachedCount(db), 0);
}

TEST_F(JetAttachTest, ClosingDetachesAtTheEndOfTheTransactionAndTheHostClosesItsGuests)
{
    guest.OpenAttached(db, inventoryPath);
    EXPECT_EQ(AttachedCount(db), 1);
    {
        JetTransaction transaction(db);
        guest.Execute(u"Update GdDir Set TT='01' Where GNo='000001'"_s, dbFailOnError);
        // SQLite cannot detach a file with a write pending. The guest therefore reports closed at
        // once, while the file stays attached until the commit, which must still include the
        // update above.
        guest.Close();
        EXPECT_FALSE(guest.IsOpen());
        transaction.commit();
    }
    EXPECT_EQ(AttachedCount(db), 0);
    EXPECT_EQ(Read(inventoryPath, u"Select TT From GdDir"_s), QStringList{u"01"_s});
    guest.OpenAttached(db, inventoryPath);
    db.Close();
    EXPECT_FALSE(guest.IsOpen());
}

// Stops the same renumbering at different points, in a statement or at the commit, and expects
// both files unchanged and no journal left. The last call shows that the same connections can
// still commit afterwards.
TEST_F(JetAttachTest, ACommitThatCannotFinishLeavesBothFilesAsTheyWere)
{
    guest.OpenAttached(db, inventoryPath);
    const QStringList before{u"0001"_s, u"_"_s};
    std::unique_ptr<Holder> holder;
    const struct {
        const char* name;
        std::function<void()> inject;
        JetErrorClass kind;
    } cases[] = {
        {"another program reads the attached file at the commit",
         [&] {
             holder = std::make_unique<Holder>(inventoryPath);
             // BEGIN alone takes no lock; the SELECT takes the shared one. Updates can still run
             // beside a reader, but writing the file at the commit needs it exclusively, so the
             // failure comes there.
             holder->exec("BEGIN; SELECT count(*) FROM GdDir");
         },
         JetErrorClass::Locked},
        {"another program reads the year file at the commit",
         [&] {
             holder = std::make_unique<Holder>(db.GetName());
             holder->exec("BEGIN; SELECT count(*) FROM CERDIR");
         },
         JetErrorClass::Locked},
        {"the attached file refuses its statement",
         [&] {
             holder = std::make_unique<Holder>(inventoryPath);
             // The trigger fires on the second statement, when the year file's update has already
             // run and has to be undone. It is stored in the file and outlives this connection
             // unless dropped.
             holder->exec("CREATE TRIGGER t_fail BEFORE UPDATE ON GdDir BEGIN SELECT RAISE(ABORT,'refused'); END");
         },
         JetErrorClass::Constraint},
        {"another program writes the attached file",
         [&] {
             holder = std::make_unique<Holder>(inventoryPath);
             // Takes the write lock at once, so the guest's update is refused at the statement,
             // before any commit is tried.
             holder->exec("BEGIN IMMEDIATE");
         },
         JetErrorClass::Locked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.inject();
        try {
            renumber();
            ADD_FAILURE() << "committed";
        } catch (const JetError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
        }
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
        // Does nothing in the cases that made no trigger. It must run before the reset, which
        // closes the connection it needs.
        holder->exec("DROP TRIGGER IF EXISTS t_fail");
        holder.reset();
        EXPECT_EQ(state(), before);
        // A leftover journal or super-journal would mean that the failed commit was not fully
        // cleaned up.
        EXPECT_TRUE(QDir(dir.path()).entryList({u"*-journal"_s, u"*-mj*"_s}, QDir::Files).isEmpty());
    }
    renumber();
    EXPECT_EQ(state(), QStringList({u"0002"_s, u"01_0002"_s}));
}

// The control row proves the harness stops a commit between the two files: on two
// connections, the second committing apart, some step leaves one file changed and the other
// not, and always the first one changed, never the one that commits after it.
TEST_F(JetAttachTest, AKillAtAnyStepOfTheCommitLeavesBothFilesBeforeOrBothAfter)
{
    // The bytes are read with no connection open, and each round below opens the files anew from
    // that saved content.
    db.Close();
    QFile year(yearPath), inventory(inventoryPath);
    ASSERT_TRUE(year.open(QIODevice::ReadOnly) && inventory.open(QIODevice::ReadOnly));
    const QByteArray yearBytes = year.readAll(), inventoryBytes = inventory.readAll();
    year.close();
    inventory.close();
    crashing_vfs::Install();
    const QStringList before{u"0001"_s, u"_"_s}, after{u"0002"_s, u"01_0002"_s};
    const struct {
        const char* name;
        bool attached;
    } cases[] = {{"attached", true}, {"two connections, one committing apart (control)", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int killedBefore = 0, killedAfter = 0, mixed = 0;
        bool finished = false;
        // Moves the kill one step later each round until a run gets through unharmed. The bound of
        // 400 ends the loop if none does, and the check after it then fails.
        for (int step = 1; step < 400 && !finished; ++step) {
            // Journals go before the files are restored: one left from the last round could be
            // rolled back into the fresh content and spoil the starting state.
            for (const QString& leftover : QDir(dir.path()).entryList({u"*-journal"_s, u"*-mj*"_s}, QDir::Files))
                QFile::remove(dir.file(leftover));
            for (auto [path, bytes] : {std::pair{yearPath, yearBytes}, std::pair{inventoryPath, inventoryBytes}}) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(bytes);
            }
            const crashing_vfs::Outcome outcome = crashing_vfs::RunKilledAt(step, [&] {
                db.Open(yearPath);
                if (c.attached)
                    guest.OpenAttached(db, inventoryPath);
                else
                    guest.Open(inventoryPath);
                // In the control the guest has its own connection and commits separately, so no
                // super-journal ties the two files together.
                guest.SetCommitsApart(!c.attached);
                renumber();
                return true;
            });
            ASSERT_NE(outcome, crashing_vfs::Outcome::Failed) << "step " << step;
            finished = outcome == crashing_vfs::Outcome::Finished;
            // Reading recovers the files. While the super-journal exists, both journals are rolled
            // back; once it is deleted they count as stale and both changes stand. That deletion
            // is the commit point.
            const QStringList now = state();
            if (now == before)
                ++killedBefore;
            else if (now == after)
                killedAfter += finished ? 0 : 1;
            else
                ++mixed;
            if (!c.attached && now != before && now != after) {
                // The year file commits first, so the one mixed state allowed is 0002 with _, the
                // voucher moved and its document not.
                EXPECT_EQ(now, QStringList({after[0], before[1]})) << "step " << step;
            }
            if (c.attached) {
                EXPECT_TRUE(now == before || now == after) << "step " << step << ": " << now.join(u'|').toStdString();
            }
            if (finished) {
                EXPECT_EQ(now, after);
            }
        }
        EXPECT_TRUE(finished);
        if (c.attached) {
            // Steps on both sides of the commit point were hit.
            EXPECT_GT(killedBefore, 0);
            EXPECT_GT(killedAfter, 0);
        } else {
            // Without a mixed result here, the attached row's success could merely mean that no
            // kill ever fell between the two files.
            EXPECT_GT(mixed, 0);
        }
    }
    crashing_vfs::Uninstall();
}

} // namespace
