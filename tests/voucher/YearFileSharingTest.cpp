// One year file, several operators: other processes (this test program again, running a
// disabled test, and zwtool) save vouchers, compact, restore and import while this one does.
// Every voucher a process was told is saved must be in the file whole afterwards, and a
// replacement of the whole file either runs alone or is refused with its message.
#include "VoucherTestSupport.h"
#include "support/FailingDisk.h"
#include "support/ToolPaths.h"

#include "admin/Compact.h"
#include "admin/VkMDBBak.h"
#include "platform/db/JetFileHold.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// A replacement refused while others have the file open, told as every busy file is.
const QString kBusyReplacing = u"数据文件“2007.rwd”正忙，请稍后再试！"_s;

const char kModeVariable[] = "ZQ_SHARING_MODE";
const char kCountVariable[] = "ZQ_SHARING_COUNT";

// Run in other processes: saves vouchers of month 01 numbered <id>01 onwards as the voucher
// window does (header and lines in one transaction), printing "saved CER" for each one the
// store acknowledged and "failed CER: why" for each it did not. Mode "keep" opens the file
// once and keeps it open until told to quit; "each" opens it for every voucher.
TEST(YearFileSharingChild, DISABLED_SavesVouchers)
{
    const QString path = ChildDatabasePath();
    if (path.isEmpty())
        GTEST_SKIP() << "run by YearFileSharingTest";
    JetDb::SetDefaultBusyTimeout(30000);
    const bool keep = qEnvironmentVariable(kModeVariable) == u"keep";
    const int id = qEnvironmentVariableIntValue(kChildIdVariable);
    const int count = qEnvironmentVariableIntValue(kCountVariable);
    JetDb db;
    if (keep)
        db.Open(path);
    ASSERT_TRUE(ChildReadyAndGo(path));
    for (int n = 1; n <= count; ++n) {
        CZwCerDir h = VoucherTest::header(QStringLiteral("01"), QStringLiteral("%1").arg(id * 100 + n, 4, 10, QLatin1Char('0')));
        QString failure;
        try {
            if (!keep)
                db.Open(path);
            JetTransaction transaction(db);
            if (CZwCerDir::Insert(h, db) && InsertVoucherEntries(h, VoucherTest::simpleLines(n), db))
                transaction.commit();
            else
                failure = u"refused"_s;
        } catch (const JetError& e) {
            failure = e.message();
        }
        if (!keep)
            db.Close();
        const QByteArray line = (failure.isEmpty() ? "saved " + h.CER : "failed " + h.CER + ": " + failure).toUtf8();
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
        QThread::msleep(10);
    }
    std::printf("done\n");
    std::fflush(stdout);
    if (keep) {
        ASSERT_TRUE(WaitForFile(path + u".quit"_s));
    }
}

// Processes saving vouchers into one file; started together, ended by `finish`.
class Savers {
public:
    // Process i saves the numbers of id firstId + i.
    Savers(const QString& path, int processes, const char* mode, int count, int firstId = 0)
        : m_path(path), m_children(size_t(processes))
    {
        for (const char* signal : {".go", ".quit"})
            QFile::remove(path + QString::fromLatin1(signal));
        for (int i = 0; i < processes; ++i) {
            QFile::remove(path + u".ready%1"_s.arg(firstId + i));
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kChildDbVariable), path);
            env.insert(QString::fromLatin1(kChildIdVariable), QString::number(firstId + i));
            env.insert(QString::fromLatin1(kModeVariable), QString::fromLatin1(mode));
            env.insert(QString::fromLatin1(kCountVariable), QString::number(count));
            m_children[size_t(i)].setProcessEnvironment(env);
            m_children[size_t(i)].start(QCoreApplication::applicationFilePath(),
                                        {u"--gtest_filter=YearFileSharingChild.DISABLED_SavesVouchers"_s,
                                         u"--gtest_also_run_disabled_tests"_s});
            EXPECT_TRUE(m_children[size_t(i)].waitForStarted());
        }
        for (int i = 0; i < processes; ++i)
            EXPECT_TRUE(WaitForFile(path + u".ready%1"_s.arg(firstId + i)));
        QFile(path + u".go"_s).open(QIODevice::WriteOnly);
    }
    ~Savers() { finish(); }

    // Whether every process has saved all it was to save (it may still keep the file open).
    bool allDone()
    {
        // QProcess reads the pipes only while events are processed: without this the output
        // never arrives, and a process kept waiting for `finish` gives up and fails.
        QCoreApplication::processEvents();
        for (size_t i = 0; i < m_children.size(); ++i) {
            m_output[i] += QString::fromUtf8(m_children[i].readAllStandardOutput());
            if (!m_output[i].contains(u"done\n"_s))
                return false;
        }
        return true;
    }
    bool anyRunning() const
    {
        for (const QProcess& child : m_children)
            if (child.state() != QProcess::NotRunning)
                return true;
        return false;
    }
    // Tells the processes to quit and collects what they acknowledged and what failed.
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        QFile(m_path + u".quit"_s).open(QIODevice::WriteOnly);
        for (size_t i = 0; i < m_children.size(); ++i) {
            QProcess& child = m_children[i];
            if (!child.waitForFinished(120000))
                child.kill();
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
            m_output[i] += QString::fromUtf8(child.readAllStandardOutput());
            for (const QString& line : m_output[i].split(u'\n', Qt::SkipEmptyParts)) {
                if (line.startsWith(u"saved "_s))
                    saved << line.mid(6);
                else if (line.startsWith(u"failed "_s))
                    failed << line.mid(7);
            }
        }
    }

    QStringList saved;
    QStringList failed;

private:
    QString m_path;
    std::vector<QProcess> m_children;
    QString m_output[8];
    bool m_finished = false;
};

class YearFileSharingTest : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        JetDb::SetDefaultBusyTimeout(30000);
        path = db().GetName();
    }
    void TearDown() override
    {
        if (!db().IsOpen())
            db().Open(path);
        VoucherTest::TearDown();
        JetDb::SetDefaultBusyTimeout(2000);
    }

    // Rows written and deleted again: the file has free pages, so a compaction replaces it.
    void leaveFreeSpace()
    {
        JetTransaction transaction(db());
        for (int i = 0; i < 1500; ++i)
            exec(u"Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(999,?,?,?)"_s,
                 {std::int64_t(i), QString(60, u'空'), QString(60, u'间')});
        exec(u"Delete From SysCsTab Where CS=999"_s);
        transaction.commit();
    }
    CompactOutcome compact()
    {
        return CompactDatabaseFile(db(), [this](JetDb& fresh) { app.CreateSystemTables(fresh); });
    }
    // Every acknowledged voucher has its header once and both its lines.
    void expectWhole(const QStringList& saved)
    {
        if (!db().IsOpen())
            db().Open(path);
        for (const QString& cer : saved) {
            EXPECT_EQ(count(u"Select Count(*) From CerDir Where TT='01' And CER=?"_s, {cer}), 1) << cer.toStdString();
            EXPECT_EQ(count(u"Select Count(*) From P0 Where TT='01' And CER=?"_s, {cer}), 2) << cer.toStdString();
        }
        EXPECT_EQ(count(u"Select Count(*) From CerDir Where TT='01'"_s), saved.size());
        EXPECT_EQ(count(u"Select Count(*) From P0 Where TT='01'"_s), 2 * saved.size());
    }
    QStringList leftovers()
    {
        QStringList names = QDir(QFileInfo(path).absolutePath()).entryList({u"*_vk*"_s}, QDir::Files);
        names += QDir(QFileInfo(path).absolutePath()).entryList({u"*-journal"_s}, QDir::Files);
        return names;
    }

    QString path;
};

TEST_F(YearFileSharingTest, FourProcessesSavingAtOnceNeitherFailNorLoseAVoucher)
{
    db().Close();
    Savers savers(path, 4, "each", 20);
    savers.finish();
    EXPECT_TRUE(savers.failed.isEmpty()) << savers.failed.join(u'\n').toStdString();
    EXPECT_EQ(savers.saved.size(), 80);
    expectWhole(savers.saved);
    VoucherInvariants invariants(db());
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

TEST_F(YearFileSharingTest, CompactionRunsOnlyWhenNoOtherOperatorHasTheFileOpen)
{
    leaveFreeSpace();
    // Another operator keeps the file open while saving: every compaction is refused with
    // its message and changes nothing; once the operator has left, it runs.
    {
        Savers savers(path, 1, "keep", 15);
        QElapsedTimer timer;
        timer.start();
        while (!savers.allDone() && timer.elapsed() < 60000) {
            const CompactOutcome outcome = compact();
            EXPECT_FALSE(outcome.ok);
            EXPECT_FALSE(outcome.replaced);
            EXPECT_EQ(outcome.message, kBusyReplacing);
            EXPECT_TRUE(outcome.reopened);
        }
        const CompactOutcome stillOpen = compact();
        EXPECT_EQ(stillOpen.message, kBusyReplacing);
        savers.finish();
        EXPECT_TRUE(savers.failed.isEmpty()) << savers.failed.join(u'\n').toStdString();
        EXPECT_EQ(savers.saved.size(), 15);
        const CompactOutcome alone = compact();
        EXPECT_TRUE(alone.ok) << alone.message.toStdString();
        EXPECT_TRUE(alone.replaced);
        expectWhole(savers.saved);
    }
    EXPECT_EQ(leftovers(), QStringList());

    // An operator who opens the file for each voucher: the compaction runs between two of
    // them, and the next one waits for it and goes into the compacted file.
    leaveFreeSpace();
    const QStringList before = column(u"Select CER From CerDir Where TT='01' Order By CER"_s);
    Savers savers(path, 1, "each", 40, 1);
    bool replacedWhileSaving = false;
    QElapsedTimer timer;
    timer.start();
    while (!replacedWhileSaving && !savers.allDone() && timer.elapsed() < 60000) {
        const CompactOutcome outcome = compact();
        EXPECT_TRUE(outcome.ok || outcome.message == kBusyReplacing) << outcome.message.toStdString();
        replacedWhileSaving = outcome.replaced && !savers.allDone();
    }
    savers.finish();
    EXPECT_TRUE(replacedWhileSaving);
    EXPECT_TRUE(savers.failed.isEmpty()) << savers.failed.join(u'\n').toStdString();
    expectWhole(before + savers.saved);
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(YearFileSharingTest, RestoreAndImportAreRefusedWhileAnotherOperatorSaves)
{
    const QString set = folders.path(u"2007.bak"_s);
    {
        CVkMDBBak bak(&db());
        ASSERT_TRUE(bak.Backup(set));
    }
    const QString exported = folders.path(u"exported"_s);
    ASSERT_TRUE(QDir().mkpath(exported));
    db().Close();
    QProcess tool;
    tool.start(ZwtoolPath(), {u"export-standard"_s, path, exported});
    ASSERT_TRUE(tool.waitForFinished(120000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    db().Open(path);

    Savers savers(path, 1, "keep", 10);
    QElapsedTimer timer;
    timer.start();
    while (!savers.allDone() && timer.elapsed() < 60000)
        QThread::msleep(20);
    {
        PromptScript prompts;
        CVkMDBBak restore(&db());
        EXPECT_FALSE(restore.Restore(set, 2));
        EXPECT_FALSE(restore.WasReplaced());
        EXPECT_EQ(prompts.messages(), QStringList{kBusyReplacing});
        EXPECT_TRUE(db().IsOpen());
    }
    QProcess import;
    import.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    import.start(ZwtoolPath(), {u"import-standard"_s, u"--replace"_s, exported, path});
    ASSERT_TRUE(import.waitForFinished(120000));
    EXPECT_EQ(import.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(import.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(import.readAllStandardError()).contains(kBusyReplacing));
    savers.finish();
    EXPECT_TRUE(savers.failed.isEmpty()) << savers.failed.join(u'\n').toStdString();
    EXPECT_EQ(savers.saved.size(), 10);
    expectWhole(savers.saved);
    EXPECT_EQ(leftovers(), QStringList());

    // Alone, the restore runs and gives back the file as it was backed up.
    PromptScript prompts;
    CVkMDBBak restore(&db());
    EXPECT_TRUE(restore.Restore(set, 2)) << prompts.messages().join(u'\n').toStdString();
    EXPECT_TRUE(restore.WasReplaced());
    expectWhole({});
}

TEST_F(YearFileSharingTest, TwoImportsAtOnceOneRunsTheOtherIsRefusedAndNothingIsLeft)
{
    save(header(u"01"_s, u"0001"_s), simpleLines(5));
    const QString exported = folders.path(u"exported"_s);
    ASSERT_TRUE(QDir().mkpath(exported));
    db().Close();
    {
        QProcess tool;
        tool.start(ZwtoolPath(), {u"export-standard"_s, path, exported});
        ASSERT_TRUE(tool.waitForFinished(120000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
    // A killed run's leftovers do not stand in the way.
    for (const char* leftover : {"_vkImport", "_vkImport-journal"}) {
        QFile file(path + QString::fromLatin1(leftover));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("left by a killed run");
    }
    for (int round = 0; round < 3; ++round) {
        QProcess imports[2];
        for (QProcess& import : imports)
            import.start(ZwtoolPath(), {u"import-standard"_s, u"--replace"_s, exported, path});
        int completed = 0;
        for (QProcess& import : imports) {
            ASSERT_TRUE(import.waitForFinished(120000));
            EXPECT_EQ(import.exitStatus(), QProcess::NormalExit);
            const QString err = QString::fromUtf8(import.readAllStandardError());
            if (import.exitCode() == 0)
                ++completed;
            else
                EXPECT_TRUE(err.contains(kBusyReplacing)) << err.toStdString();
        }
        EXPECT_GE(completed, 1) << "round " << round;
        EXPECT_EQ(leftovers().filter(u"_vkImport"_s), QStringList()) << "round " << round;
        db().Open(path);
        expectWhole({u"0001"_s});
        db().Close();
    }
}

// A sound year file on a disk that fails (EIO): login says the disk failed, naming the file,
// never that the file is damaged, which would send the operator to restore an old backup.
TEST_F(YearFileSharingTest, ASoundFileOnAFailingDiskIsToldAsADiskErrorNotAsDamaged)
{
    save(header(u"01"_s, u"0001"_s), simpleLines(5));
    db().Close();
    const QString copy = folders.path(u"failing/2007.rwd"_s);
    QDir().mkpath(QFileInfo(copy).absolutePath());
    ASSERT_TRUE(QFile::copy(path, copy));
    const QString told = u"无法打开此文件！\n磁盘读写出错，无法读写数据文件“"_s + QFileInfo(copy).canonicalFilePath() + u"”！"_s;
    {
        FailingDisk failing(QFileInfo(copy).absolutePath(), false);
        PromptScript prompts;
        CVkYearFile year;
        EXPECT_EQ(year.Open(copy, u"101"_s, 1, u"rwd"_s), 0);
        // The refusal names the file above the reason, as every refused year file does.
        EXPECT_EQ(prompts.messages(), QStringList{u"“"_s + QFileInfo(copy).absoluteFilePath() + u"”\n"_s + told});
        EXPECT_FALSE(year.m_database.IsOpen());
    }
    // The disk sound again, the same file opens.
    PromptScript prompts;
    CVkYearFile year;
    EXPECT_EQ(year.Open(copy, u"101"_s, 1, u"rwd"_s), 1) << prompts.messages().join(u'|').toStdString();
}

// Damaged copies of a year file: what the engine cannot open, and what it opens but finds
// broken. Login refuses each without writing a byte; zwtool says why and fails.
TEST_F(YearFileSharingTest, DamagedAndBusyFilesAreRefusedWithAMessage)
{
    save(header(u"01"_s, u"0001"_s), simpleLines(5));
    db().Close();
    QFile source(path);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray sound = source.readAll();
    source.close();
    ASSERT_GT(sound.size(), 8 * 4096);
    const struct {
        const char* name;
        std::function<QByteArray(QByteArray)> damage;
        QString message;
    } cases[] = {
        {"a foreign header", [](QByteArray b) { return b.replace(0, 16, QByteArray(16, 'x')); },
         u"无法打开此文件！\n文件不是数据库文件，不是年度数据文件。"_s},
        {"a page of garbage",
         [](QByteArray b) {
             for (int i = 5 * 4096; i < 6 * 4096; ++i)
                 b[i] = char(0xA5 ^ (i * 7));
             return b;
         },
         u"数据文件已损坏，不能使用！"_s},
        {"cut short", [](QByteArray b) { return b.left(b.size() / 2); }, u"数据文件已损坏，不能使用！"_s},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString damaged = folders.path(u"damaged%1/2007.rwd"_s.arg(++n));
        QDir().mkpath(QFileInfo(damaged).absolutePath());
        const QByteArray bytes = c.damage(sound);
        {
            QFile out(damaged);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        {
            PromptScript prompts;
            CVkYearFile year;
            EXPECT_EQ(year.Open(damaged, u"101"_s, 1, u"rwd"_s), 0);
            EXPECT_EQ(prompts.messages(), QStringList{u"“"_s + damaged + u"”\n"_s + c.message});
            EXPECT_FALSE(year.m_database.IsOpen());
        }
        QFile check(damaged);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), bytes) << "the refused file was written";
        for (const QStringList& args : {QStringList{u"eval"_s, damaged, u"1+1"_s},
                                        QStringList{u"balance"_s, damaged, u"20070101"_s, u"20071231"_s},
                                        QStringList{u"export-standard"_s, damaged, folders.path(u"out"_s)}}) {
            QDir().mkpath(folders.path(u"out"_s));
            QProcess tool;
            tool.start(ZwtoolPath(), args);
            ASSERT_TRUE(tool.waitForFinished(120000));
            EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << args.join(u' ').toStdString();
            EXPECT_EQ(tool.exitCode(), 1) << args.join(u' ').toStdString();
            EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardError()).contains(c.message)) << args.join(u' ').toStdString();
        }
    }

    // A file another operator holds (here: this process replaces it) is busy, not missing
    // or damaged, for the tool and for login alike.
    JetFileHold hold;
    ASSERT_EQ(hold.Acquire(path, 0), JetFileHold::Held);
    for (const QStringList& args : {QStringList{u"eval"_s, path, u"1+1"_s}, QStringList{u"import-standard"_s, folders.path(u"out"_s), path}}) {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"ZWTOOL_BUSY_WAIT_MS"_s, u"300"_s);
        tool.setProcessEnvironment(env);
        tool.start(ZwtoolPath(), args);
        ASSERT_TRUE(tool.waitForFinished(120000));
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << args.join(u' ').toStdString();
        EXPECT_EQ(tool.exitCode(), 1) << args.join(u' ').toStdString();
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        EXPECT_TRUE(err.contains(u"数据文件“2007.rwd”正忙"_s)) << err.toStdString();
    }
    // At login the file is busy while another connection writes it (the hold above is this
    // process's own, which its own connections pass): Retry or Cancel, never a lost file.
    hold.Release();
    JetDb::SetDefaultBusyTimeout(300);
    JetDb writer;
    writer.Open(path);
    ASSERT_EQ(sqlite3_exec(writer.handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    PromptScript prompts;
    prompts.answer(IDCANCEL);
    CVkYearFile year;
    EXPECT_EQ(year.Open(path, u"101"_s, 1, u"rwd"_s), 0);
    EXPECT_EQ(prompts.messages(), QStringList{u"打开年度文件：数据文件“2007.rwd”正忙，请稍后再试！"_s});
    EXPECT_EQ(prompts.pending(), 0);
    EXPECT_FALSE(year.m_database.IsOpen());
    sqlite3_exec(writer.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace
