// A file the engine would open beside a database (its journal, the write-ahead log and its
// index, a super-journal) that is not a regular file is refused at the open, by name, before
// the engine meets it: a FIFO there used to block the open for ever. One that becomes a FIFO
// while the file is open is told at the next read or write, which does not wait on it.
#include "support/JetFixture.h"
#include "support/SideFiles.h"

#include "platform/DatabaseErrorReason.h"
#include "platform/db/JetError.h"

#include <QCryptographicHash>

#include <functional>

using namespace Qt::StringLiterals;
using namespace side_files;

namespace {

QByteArray Digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class JetSideFileTest : public JetFileTest {
protected:
    void SetUp() override
    {
        JetFileTest::SetUp();
        exec(u"Insert Into SUBT(KNO,NA) Values('1001','现金')"_s);
        db.Close();
        year = dir.file(u"2007.rwd"_s);
    }
    QString year;
};

TEST_F(JetSideFileTest, ASideFileThatIsNoRegularFileIsRefusedByNameAndLeftAsItIs)
{
    const QString other = dir.file(u"other.rwd"_s);
    {
        JetDb second;
        second.Create(other);
    }
    const QString fresh = dir.file(u"2008.rwd"_s);
    // How the file is opened: each way meets the same refusal, the year file unchanged.
    const struct {
        const char* way;
        QString path;
        std::function<void(const QString&)> open;
    } ways[] = {
        {"shared", year, [](const QString& p) { JetDb d; d.Open(p); }},
        {"read-only", year, [](const QString& p) { JetDb d; d.Open(p, true); }},
        {"attached", year, [&](const QString& p) { JetDb host; host.Open(other); JetDb d; d.OpenAttached(host, p); }},
        {"made", fresh, [](const QString& p) { JetDb d; d.Create(p); }},
    };
    const bool devices = MakeDevice(dir.file(u"probe-device"_s));
    const struct {
        const char* suffix;
        char kind;  // 'p' FIFO, 'c' device, 'l' link to a regular file, 'x' dangling link, 'd' folder
    } sides[] = {
        {"-journal", 'p'}, {"-wal", 'p'}, {"-shm", 'p'}, {"-mj0A1B2C3D", 'p'},
        {"-journal", 'c'}, {"-journal", 'l'}, {"-journal", 'x'}, {"-journal", 'd'},
    };
    for (const auto& way : ways) {
        for (const auto& side : sides) {
            if (side.kind == 'c' && !devices)
                continue;  // no device can be made here (not the superuser)
            SCOPED_TRACE(std::string(way.way) + " " + side.suffix + " " + side.kind);
            const QString path = way.path + QLatin1String(side.suffix);
            const QString target = dir.file(u"target"_s);
            QFile(target).open(QIODevice::WriteOnly);
            ASSERT_TRUE(side.kind == 'p'   ? MakeFifo(path)
                        : side.kind == 'c' ? MakeDevice(path)
                        : side.kind == 'l' ? MakeLink(target, path)
                        : side.kind == 'x' ? MakeLink(dir.file(u"gone"_s), path)
                                           : QDir().mkdir(path));
            const QByteArray before = Digest(year);
            std::optional<JetError> refused;
            {
                FifoWatchdog watchdog({path});
                try {
                    way.open(way.path);
                } catch (const JetError& e) {
                    refused = e;
                }
                ASSERT_FALSE(watchdog.fired()) << "the open waited on the FIFO";
            }
            ASSERT_TRUE(refused.has_value());
            EXPECT_EQ(refused->kind(), JetErrorClass::IO);
            EXPECT_EQ(DatabaseErrorReason(*refused), u"数据文件旁的“%1”不是普通文件，无法打开数据文件！"_s.arg(path));
            EXPECT_EQ(KindOf(path), side.kind == 'x' ? 'l' : side.kind);
            EXPECT_EQ(Digest(year), before);
            EXPECT_FALSE(QFile::exists(fresh)) << "a refused new file is not left behind";
            side.kind == 'd' ? QDir().rmdir(path) : QFile::remove(path);
            ASSERT_EQ(KindOf(path), '-');
        }
    }
    // Once the side file has gone (or is a regular file, as the engine's own journal is), the
    // file opens.
    QFile(year + u"-journal"_s).open(QIODevice::WriteOnly);
    JetDb again;
    again.Open(year);
    EXPECT_EQ(again.OpenRecordset(u"Select NA From SUBT"_s).getText(0), u"现金"_s);
}

// The engine opens the journal again at each write, and looks at it (and for a log) at each
// read: a FIFO put there after the open must not make the read or the write wait for ever.
TEST_F(JetSideFileTest, ASideFileThatBecomesAFifoWhileTheFileIsOpenIsToldByNameAtTheNextReadOrWrite)
{
    JetDb d;
    d.Open(year);
    const struct {
        const char* suffix;
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"-journal", "read", [&] { d.OpenRecordset(u"Select NA From SUBT"_s); }},
        {"-journal", "write", [&] { d.Execute(u"Insert Into SUBT(KNO,NA) Values('1002','银行存款')"_s, dbFailOnError); }},
        {"-journal", "transaction", [&] {
             d.BeginTrans();
             try {
                 d.Execute(u"Insert Into SUBT(KNO,NA) Values('1002','银行存款')"_s, dbFailOnError);
             } catch (...) {
                 d.Rollback();
                 throw;
             }
             d.CommitTrans();
         }},
        {"-wal", "read", [&] { d.OpenRecordset(u"Select NA From SUBT"_s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + " " + c.what);
        const QString path = year + QLatin1String(c.suffix);
        ASSERT_TRUE(MakeFifo(path));
        std::optional<JetError> refused;
        {
            FifoWatchdog watchdog({path}, std::chrono::seconds(20));
            try {
                c.act();
            } catch (const JetError& e) {
                refused = e;
            }
            ASSERT_FALSE(watchdog.fired()) << "the " << c.what << " waited on the FIFO";
        }
        ASSERT_TRUE(refused.has_value()) << "the " << c.what << " went on as if nothing were there";
        EXPECT_EQ(DatabaseErrorReason(*refused), u"数据文件旁的“%1”不是普通文件，无法读写数据文件！"_s.arg(path));
        EXPECT_EQ(KindOf(path), 'p') << "the FIFO is left as it was";
        ASSERT_TRUE(QFile::remove(path));
        // With the FIFO gone the same connection reads and writes again, nothing half done.
        EXPECT_EQ(d.OpenRecordset(u"Select count(*) From SUBT"_s).getText(0), u"1"_s);
    }
    d.Execute(u"Insert Into SUBT(KNO,NA) Values('1002','银行存款')"_s, dbFailOnError);
    EXPECT_EQ(d.OpenRecordset(u"Select count(*) From SUBT"_s).getText(0), u"2"_s);
}

// A folder in the journal's place while the file is open: the write fails naming it, not as
// a full disk or a read-only file.
TEST_F(JetSideFileTest, AJournalThatBecomesAFolderIsToldByName)
{
    JetDb d;
    d.Open(year);
    const QString path = year + u"-journal"_s;
    ASSERT_TRUE(QDir().mkdir(path));
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"write", [&] { d.Execute(u"Insert Into SUBT(KNO,NA) Values('1002','银行存款')"_s, dbFailOnError); }},
        {"read", [&] { d.OpenRecordset(u"Select NA From SUBT"_s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<JetError> refused;
        try {
            c.act();
        } catch (const JetError& e) {
            refused = e;
        }
        if (std::string(c.what) == "read" && !refused)
            continue;  // a read that needs no journal may go on
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(DatabaseErrorReason(*refused), u"数据文件旁的“%1”不是普通文件，无法读写数据文件！"_s.arg(path));
    }
    EXPECT_EQ(KindOf(path), 'd');
    ASSERT_TRUE(QDir().rmdir(path));
    d.Execute(u"Insert Into SUBT(KNO,NA) Values('1002','银行存款')"_s, dbFailOnError);
}

// A link to the year file: the engine keeps the journal beside the file the link names.
TEST_F(JetSideFileTest, TheJournalBesideTheFileALinkNamesIsLookedAtToo)
{
    const QString link = dir.file(u"linked/2007.rwd"_s);
    ASSERT_TRUE(QDir().mkpath(dir.file(u"linked"_s)));
    ASSERT_TRUE(MakeLink(year, link));
    ASSERT_TRUE(MakeFifo(year + u"-journal"_s));
    std::optional<JetError> refused;
    {
        FifoWatchdog watchdog({year + u"-journal"_s});
        try {
            JetDb d;
            d.Open(link);
        } catch (const JetError& e) {
            refused = e;
        }
        ASSERT_FALSE(watchdog.fired()) << "the open waited on the FIFO";
    }
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->message().contains(year + u"-journal"_s)) << refused->message().toStdString();
}

} // namespace
