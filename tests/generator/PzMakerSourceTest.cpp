// The generator's definition: code matching, the kind in use and finding the open year's
// inventory file beside the year file.
#include "data/SysCsTab.h"
#include "generator/PzMaker.h"
#include "platform/Prompt.h"
#include "support/InventoryFixture.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// A link covers a code when the two are equal or when the code goes on with a hyphen straight
// after the link. So 01 takes 01-003-7 and even a bare 01-, but not 013, 0102 or 011-2, where the
// next character is a digit. The relation runs one way (01 is not covered by 01-1), letters must
// agree in case, and an empty link matches whatever it is given, the empty code included.
TEST(PzMakerMatchCode, CodesCoverTheirChildrenOnly)
{
    const struct {
        const char* code;
        const char* link;
        bool match;
    } cases[] = {
        {"01-003", "01", true},   {"01-003-7", "01", true}, {"013", "01", false}, {"0102", "01", false},
        {"01-02", "01", true},    {"01", "01", true},       {"anything", "", true}, {"", "", true},
        {"01", "01-1", false},    {"A-1", "a", false},      {"01", "", true},     {"01-", "01", true},
        {"011-2", "01", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPzMaker::MatchCode(QString::fromLatin1(c.code), QString::fromLatin1(c.link)), c.match)
            << c.code << " against " << c.link;
}

TEST(PzMakerDefinition, CategoriesAndKindsAsFixed)
{
    // The settings table exists but is empty, so what Load yields here comes from its built-in
    // defaults, pattern included.
    JetDb db;  // a ledger file without settings rows
    TempDir dir;
    db.Create(dir.file(u"2007.rwd"_s));
    db.Execute(u"CREATE TABLE SysCsTab(Cs LONG,CsN LONG,CsNa CHAR(200),CsVal CHAR(200))"_s, dbFailOnError);
    CPzMaker maker;
    maker.Load(db);
    ASSERT_EQ(maker.m_sources.size(), 1);
    const CPzMakerSource& source = maker.m_sources[0];
    EXPECT_EQ(source.pattern, u".\\*.CHD"_s);
    ASSERT_EQ(source.categories.size(), 11);
    EXPECT_EQ(source.categories[0].captions, (QStringList{u"仓    库"_s, u"存    货"_s}));
    // Of the eleven categories the first alone starts with mark '1'.
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(source.categories[c].mark, c == 0 ? '1' : '0') << c;
    EXPECT_EQ(source.categories[8].captions, QStringList{u"货币资金"_s});
    ASSERT_EQ(maker.m_kinds.size(), 9);
    // Nine kinds need seven descriptors because two are shared. A kind holds an index into
    // m_refDescs, so reordering that list means changing the kinds' indexes with it.
    ASSERT_EQ(maker.m_refDescs.size(), 7);
    // Losses share the purchase descriptor; both settlement kinds share one.
    EXPECT_EQ(maker.m_refDescs[maker.m_kinds[5].descriptor].kind, '1');
    EXPECT_EQ(maker.m_refDescs[maker.m_kinds[6].descriptor].kind, '6');
    EXPECT_EQ(maker.m_refDescs[maker.m_kinds[8].descriptor].kind, '7');
    EXPECT_EQ(maker.m_refDescs[5].periodFields, QStringList{u"STT"_s});
}

class PzMakerSourceTest : public InventoryFixture {
protected:
    // Adds a row without replacing one, so a test that sets several patterns has to delete the
    // 9130 row first. The value is bound as a parameter, which spares quoting in paths.
    void setPattern(const QString& value)
    {
        ledger().Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9130,0,'存货账套',?)"_s, {value},
                         dbFailOnError);
    }
    // With withCh false the result is a sound database that has GdLib but no CH table: it opens,
    // yet it cannot serve as an inventory file.
    void makeFile(const QString& path, bool withCh = true)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (withCh) {
            MakeInventoryFile(path);
        } else {
            JetDb db;
            db.Create(path);
            db.Execute(u"CREATE TABLE GdLib(KNo CHAR(4))"_s, dbFailOnError);
        }
    }
};

TEST_F(PzMakerSourceTest, OpensTheFileTitledWithTheYearAmongOthers)
{
    // The lower-case extension makes the search prove that it ignores case. The two files added
    // next are decoys: 2006 is another year, and 2007备份 merely begins with the right one, so the
    // whole title has to equal the year.
    QFile::rename(inventoryPath, folder + u"/2007.chd"_s);
    makeFile(folder + u"/2006.CHD"_s);
    makeFile(folder + u"/2007备份.CHD"_s);
    // A relative pattern must be resolved without leaving the process in another working
    // directory, which would shift every later relative path.
    const QString before = QDir::currentPath();
    CPzMaker maker;
    maker.Load(ledger());
    JetDb source;
    ASSERT_TRUE(maker.OpenSourceFile(0, &source));
    EXPECT_TRUE(source.IsOpen());
    EXPECT_EQ(QFileInfo(source.GetName()).fileName(), u"2007.chd"_s);
    // A successful open overwrites the pattern with the full path that was found, so this
    // definition no longer holds the wildcard.
    EXPECT_EQ(maker.m_sources[0].pattern, QDir::cleanPath(folder + u"/2007.chd"_s));
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(PzMakerSourceTest, AFileWithoutTheGoodsTableFailsAndStaysFailed)
{
    QFile::remove(inventoryPath);
    makeFile(inventoryPath, false);
    CPzMaker maker;
    maker.Load(ledger());
    JetDb source;
    EXPECT_FALSE(maker.OpenSourceFile(0, &source));
    EXPECT_FALSE(source.IsOpen());
    // The failure empties the pattern in memory, while the stored setting stays as it was. That is
    // why a retry needs a new CPzMaker and a new Load, as the end of this test shows.
    EXPECT_EQ(maker.m_sources[0].pattern, QString());
    // Even once the file is right, the definition has lost its pattern.
    QFile::remove(inventoryPath);
    makeFile(inventoryPath);
    EXPECT_FALSE(maker.OpenSourceFile(0, &source));
    CPzMaker fresh;
    fresh.Load(ledger());
    // The target may be null when the caller just wants to know whether the source opens.
    EXPECT_TRUE(fresh.OpenSourceFile(0, nullptr));
}

// Relative patterns start from the year file's folder and may use either slash, climb with .. or
// name a subfolder. The year rule holds for a full path too: 2006.CHD exists and is named exactly,
// yet nothing opens for 2007.
TEST_F(PzMakerSourceTest, StoredPatterns)
{
    makeFile(folder + u"/库存/2006.CHD"_s);
    makeFile(folder + u"/库存/2007.chd"_s);
    const struct {
        QString pattern;
        QString opened;  // "" when nothing may open
    } cases[] = {
        {folder + u"/库存/2006.CHD"_s, QString()},           // last year's file by its full path
        {u"..\\"_s + QFileInfo(folder).fileName() + u"\\库存\\*.CHD"_s, folder + u"/库存/2007.chd"_s},
        {u"库存\\*.chd"_s, folder + u"/库存/2007.chd"_s},
        {u"./*.CHD"_s, inventoryPath},
        {u"库存/*.txt"_s, QString()},
    };
    for (const auto& c : cases) {
        ledger().Execute(u"Delete From SysCsTab Where Cs=9130"_s, dbFailOnError);
        setPattern(c.pattern);
        CPzMaker maker;
        maker.Load(ledger());
        JetDb source;
        EXPECT_EQ(maker.OpenSourceFile(0, &source), !c.opened.isEmpty()) << c.pattern.toStdString();
        if (!c.opened.isEmpty()) {
            EXPECT_EQ(source.GetName(), QFileInfo(c.opened).absoluteFilePath()) << c.pattern.toStdString();
        }
    }
}

TEST_F(PzMakerSourceTest, KindInUseAndItsMessages)
{
    CPzMaker maker;
    maker.Load(ledger());
    EXPECT_EQ(maker.GetCurrentIndex(), 0);
    {
        PromptScript script;
        JetDb source;
        EXPECT_TRUE(maker.OpenCurrentSource(source));
        EXPECT_TRUE(source.TableExists(u"CH"_s));
        EXPECT_TRUE(script.shown().empty());
    }

    ledger().Execute(u"Update SysCsTab Set CsVal='7' Where Cs=9131 And CsN=1"_s, dbFailOnError);
    // No file titled 2007 is left, so the search finds nothing although the folder still holds a
    // .CHD file.
    QFile::rename(inventoryPath, folder + u"/2008.CHD"_s);
    {
        PromptScript script;
        JetDb source;
        CPzMaker other;
        other.Load(ledger());
        EXPECT_FALSE(other.OpenCurrentSource(source));
        // The kind is known even though its file is not, which separates this message from the one
        // for no kind at all.
        EXPECT_EQ(other.m_nCurrent, 7);
        EXPECT_EQ(script.messages(), QStringList{u"未选择在使用凭证生成器的相关数据文件路径"_s});
        EXPECT_EQ(script.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
    }

    ledger().Execute(u"Delete From SysCsTab Where Cs=9131"_s, dbFailOnError);
    {
        PromptScript script;
        JetDb source;
        // This maker was loaded while a kind was stored and still reports -1, so the index is read
        // from the table at each call and not kept from Load.
        EXPECT_EQ(maker.GetCurrentIndex(), -1);
        EXPECT_FALSE(maker.OpenCurrentSource(source));
        EXPECT_FALSE(source.IsOpen());
        // The inventory file is still missing here, yet one message appears: the kind is checked
        // before the path.
        EXPECT_EQ(script.messages(), QStringList{u"未选择在使用凭证生成器"_s});
    }
}

// An inventory file that is found but does not open is named with its cause, whether it is
// opened on its own (the generation) or attached to the year file (a save), never reported
// as a missing path; the file is left as it was.
TEST_F(PzMakerSourceTest, AFoundFileThatDoesNotOpenIsNamedWithItsCause)
{
    const QString path = QDir::cleanPath(inventoryPath);
    sqlite3* other = nullptr;
    // The connection stays open in other after the call, so a lock taken by the statement lasts
    // through both checks. Opening without the create flag makes a missing file fail the test
    // instead of leaving a new empty one.
    const auto otherProgram = [&](const char* sql) {
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(inventoryPath).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    };
    const struct {
        const char* name;
        std::function<void()> make;
        QString alone;     // what the generation shows ("" when the file opens)
        QString attached;  // what a save shows ("" when the busy file goes on to the command's 重试)
    } cases[] = {
        {"another program writes it", [&] { otherProgram("BEGIN EXCLUSIVE"); }, QString(), QString()},
        {"its first page is broken",
         [&] {
             QFile file(inventoryPath);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // The first 100 bytes are the SQLite file header. Leaving them whole keeps the file
             // recognisable as a database, and the damage shows when the page's content is read.
             file.seek(100);
             file.write(QByteArray(200, char(0xA5)));
         },
         u"打开关联数据文件失败！\n数据文件“%1”已损坏，不能使用！"_s.arg(path),
         u"打开关联数据文件失败！\n数据文件“%1”已损坏，不能使用！"_s.arg(path)},
        {"it keeps a write-ahead log",
         [&] {
             otherProgram("PRAGMA journal_mode=WAL");
             // WAL mode is recorded in the file itself and outlasts the connection, so closing
             // leaves no lock behind. Such a file opens alone but is refused for a save, since
             // SQLite does not commit atomically across attached files in WAL mode.
             sqlite3_close(other);
             other = nullptr;
         },
         QString(),
         u"打开关联数据文件失败！\n数据文件“%1”使用预写日志（WAL）方式，不能与账务数据文件一起保存！"_s.arg(path)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(inventoryPath);
        MakeInventoryFile(inventoryPath);
        c.make();
        QFile file(inventoryPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Taken after the case has prepared the file, so the comparison at the end covers what the
        // two openings did and not the preparation.
        const QByteArray bytes = file.readAll();
        file.close();

        // A definition that failed to open has lost its path: each occasion builds its own.
        {
            CPzMaker maker;
            maker.Load(ledger());
            PromptScript script;
            JetDb source;
            // An empty attached text marks the busy case. The alone text cannot serve for this, as
            // it is empty for the write-ahead log too, where the file simply opens.
            if (c.attached.isEmpty()) {
                // Busy, not unopenable: the error goes on to where the command began, which
                // offers 重试; nothing is said here.
                try {
                    maker.OpenCurrentSource(source);
                    ADD_FAILURE() << "the busy file was not passed on";
                } catch (const JetError& error) {
                    EXPECT_EQ(error.kind(), JetErrorClass::Locked);
                }
                EXPECT_FALSE(source.IsOpen());
            } else {
                // The alone text doubles as the expected result: no message means that the open
                // succeeds.
                EXPECT_EQ(maker.OpenCurrentSource(source), c.alone.isEmpty());
            }
            EXPECT_EQ(script.messages().join(u'|').toStdString(), c.alone.toStdString());
        }
        {
            CPzMaker maker;
            maker.Load(ledger());
            PromptScript script;
            JetDb source;
            QString ly;
            if (c.attached.isEmpty()) {
                try {
                    // The save's route to the same file, which attaches it to the year file. A
                    // busy file must leave as a Locked error with no prompt shown; the other two
                    // cases return false after an error box.
                    maker.CheckBeforeSave(0, u"000001"_s, ly, source);
                    ADD_FAILURE() << "the busy file was not passed on";
                } catch (const JetError& error) {
                    EXPECT_EQ(error.kind(), JetErrorClass::Locked);
                }
                EXPECT_FALSE(source.IsOpen());
                EXPECT_TRUE(script.shown().empty());
            } else {
                EXPECT_FALSE(maker.CheckBeforeSave(0, u"000001"_s, ly, source));
                EXPECT_FALSE(source.IsOpen());
                EXPECT_EQ(script.messages().join(u'|').toStdString(), c.attached.toStdString());
                ASSERT_FALSE(script.shown().empty());
                EXPECT_EQ(script.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
            }
        }
        // Ends the lock before the file is read again and replaced for the next case. Clearing the
        // pointer keeps a later case that opens no connection from closing this one twice.
        if (other) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            other = nullptr;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes) << "the refused file was written";
    }
}

}  // namespace
