#include "BackupTestSupport.h"

#include "admin/VkMDBBak.h"
#include "data/AppServices.h"
#include "platform/FileWrite.h"
#include "support/SmallDisk.h"
#include "support/YearInUse.h"

#include <QRegularExpression>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

class VkMDBBakTest : public BackupTest {
protected:
    // Rows that test what the format must carry: GB18030 texts (two- and four-byte
    // characters), a text of 300 bytes, a quote, doubles with many decimals, Null numbers and
    // a Null text.
    void fillFixture()
    {
        JetDb& db = yearDb();
        const QString longText = QString(150, u'账');  // 300 bytes
        const JetValues rows[] = {
            {std::int64_t(1), std::int64_t(7), 1.2345678901234567, u"现金日记账"_s},
            {std::monostate{}, std::int64_t(-3), -98765.43210987654, longText},
            {std::int64_t(2147483647), std::monostate{}, 0.1 + 0.2, u"王'五的€与𠀀"_s},
            {std::int64_t(-2147483647), std::int64_t(0), std::monostate{}, u"末行"_s},
            {std::int64_t(3), std::int64_t(1), 2.5, std::monostate{}},
        };
        for (const JetValues& row : rows)
            db.Execute(u"INSERT INTO BAKT(N,S,D,TX) VALUES(?,?,?,?)"_s, row, dbFailOnError);
        db.Execute(u"UPDATE SYSTAB SET AN='A0001'"_s, dbFailOnError);
        db.Execute(u"INSERT INTO SysCsTab(CS,CSN,CSNA,CSVAL) VALUES(77,1,'名称','值''带引号')"_s, dbFailOnError);
    }
    // A fresh year file of the same year, opened by the test, to restore into.
    QString freshYearFile(const QString& relative)
    {
        return makeYearFile(relative, 2007, u"别的单位"_s);
    }
};

TEST_F(VkMDBBakTest, ABackupRestoredIntoAFreshFileGivesIdenticalTables)
{
    fillFixture();
    const QString set = folders.path(u"full.bak"_s);
    {
        CVkMDBBak bak(&yearDb());
        ASSERT_TRUE(bak.Backup(set));
    }
    const QStringList before = dump(yearDb());

    const QString target = freshYearFile(u"B/2007.rwd"_s);
    JetDb db;
    db.Open(target);
    ASSERT_NE(dump(db), before);
    PromptScript prompts;
    CVkMDBBak restore(&db);
    ASSERT_TRUE(restore.Restore(set, 2));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'\n').toStdString();
    EXPECT_TRUE(restore.WasReplaced());
    ASSERT_TRUE(db.IsOpen());
    EXPECT_EQ(db.GetName(), QFileInfo(target).absoluteFilePath());
    EXPECT_EQ(dump(db), before);
    EXPECT_FALSE(QFileInfo::exists(SideFileName(target, u"_vkRestore"_s)));
    EXPECT_FALSE(QFileInfo::exists(target + u"_vkPrevious"_s));
}

TEST_F(VkMDBBakTest, TheSetIsWrittenInTheOriginalByteLayout)
{
    fillFixture();
    const QString set = folders.path(u"layout.bak"_s);
    CVkMDBBak bak(&yearDb());
    ASSERT_TRUE(bak.Backup(set));
    const QByteArray bytes = readAll(set);

    const QString source = yearDb().GetName();
    SetBytes head;
    head.signature().text(source).int32(6).int32(2007).text(u"示例单位"_s).text(u"管理员(101)"_s).text(bak.m_strTime);
    ASSERT_TRUE(bytes.startsWith(head.bytes()));
    EXPECT_TRUE(bak.m_strTime.contains(QRegularExpression(u"^\\d{4}年\\d{1,2}月\\d{1,2}日\\d{1,2}时\\d{1,2}分$"_s)))
        << bak.m_strTime.toStdString();

    // The tables' definitions come first, as one more block: three whole numbers (kind, type,
    // text width) and three texts (table, field or index, an index's fields).
    qsizetype at = head.bytes().size() + 4;
    const QByteArray definitions = SetBytes().text(u"[TableDefinitions](KIND,TYPE,SIZE,TBL,NAME,FIELDS)"_s)
                                       .int32(6).int32(3).int32(0).int32(3).bytes();
    EXPECT_EQ(bytes.mid(at, definitions.size()), definitions);
    const QByteArray txField = SetBytes().int32(0).int32(dbText).int32(200).text(u"BAKT"_s).text(u"TX"_s).text(QString()).bytes();
    EXPECT_GT(bytes.indexOf(txField, at), at);

    // Then SysTab and SysCsTab, named so, their columns by group: whole numbers, doubles, texts.
    SetBytes first;
    first.block(u"SysTab(PY,MM,NA,KJ,AN,JT,T1,T13)"_s, 2, 0, 6, 1).int32(2007).int32(0).text(u"示例单位"_s);
    at = bytes.indexOf(first.bytes());
    EXPECT_GT(at, qsizetype(head.bytes().size() + definitions.size()));
    const QByteArray sysCs = SetBytes().text(u"SysCsTab(CS,CSN,CSNA,CSVAL)"_s).bytes();
    EXPECT_GT(bytes.indexOf(sysCs), at);

    // The BAKT block: its rows in the groups' order, Null as the markers, the text of
    // 300 bytes behind FF 2C 01, and the row count that follows.
    const QByteArray bakt = SetBytes().block(u"BAKT(N,S,D,TX)"_s, 2, 1, 1, 5).bytes();
    at = bytes.indexOf(bakt);
    ASSERT_GT(at, 0);
    SetBytes rows;
    rows.int32(1).int32(7).dbl(1.2345678901234567).text(u"现金日记账"_s);
    rows.int32(CVkMDBBak::kNullLong).int32(-3).dbl(-98765.43210987654).byte(0xFF).byte(0x2C).byte(0x01);
    const QByteArray expected = rows.bytes() + SetBytes::gb(QString(150, u'账'));
    EXPECT_EQ(bytes.mid(at + bakt.size(), expected.size()).toHex(), expected.toHex());
    const QByteArray nullDouble = SetBytes().dbl(CVkMDBBak::kNullDouble).bytes();
    EXPECT_GT(bytes.indexOf(nullDouble, at), at);
    // A Null text: an empty text in the long form of the prefix, which any reader takes for "".
    const QByteArray nullText = SetBytes().int32(3).int32(1).dbl(2.5).byte(0xFF).byte(0).byte(0).bytes();
    EXPECT_GT(bytes.indexOf(nullText, at), at);

    // A text of 254 bytes has the one-byte prefix FE.
    EXPECT_EQ(SetBytes().text(QString(127, u'账')).bytes().left(1), QByteArray("\xFE", 1));
}

TEST_F(VkMDBBakTest, AHandMadeSetInTheOriginalLayoutRestores)
{
    const QString longText = QString(150, u'账');
    SetBytes set;
    set.header(2007, 3);
    set.block(u"SysTab(PY,MM,NA,KJ,AN,JT,T1,T13)"_s, 2, 0, 6, 1)
        .int32(2007).int32(3)
        .text(u"手工单位"_s).text(u"王会计"_s).text(u"B0002"_s).text(u"031"_s).text(u"张三"_s).text(QString());
    set.block(u"OPR(OPNO,NA,PSD)"_s, 0, 0, 3, 2)
        .text(u"101"_s).text(u"管理员"_s).text(QString())
        .text(u"102"_s).text(u"王'五"_s).text(u"abc"_s);
    // Written as the earlier program wrote it: the 300-byte text behind FF 2C 01, Null as
    // the markers, a double beyond 10^18 (written as 0 by its readers).
    set.block(u"bakt(n,s,d,tx)"_s, 2, 1, 1, 3)
        .int32(5).int32(CVkMDBBak::kNullLong).dbl(0.000123456789).byte(0xFF).byte(0x2C).byte(0x01);
    QByteArray raw = set.bytes() + SetBytes::gb(longText);
    SetBytes rest;
    rest.int32(CVkMDBBak::kNullLong).int32(2).dbl(CVkMDBBak::kNullDouble).text(u"空"_s);
    rest.int32(6).int32(1).dbl(5e19).text(u"大"_s);
    raw += rest.bytes();
    const QString file = folders.path(u"hand.bak"_s);
    writeAll(file, raw);

    CVkMDBBak header(&yearDb());
    ASSERT_TRUE(header.Restore(file, 0));
    ASSERT_TRUE(header.Restore(file, 1));
    EXPECT_EQ(header.m_strSourcePath, u"C:\\ZW\\2007.RWD"_s);
    EXPECT_EQ(header.m_strUnit, u"手工单位"_s);
    EXPECT_EQ(header.m_strOperator, u"管理员(101)"_s);
    // The tab an earlier program put before 日 is not shown.
    EXPECT_EQ(header.m_strTime, u"2007年5月3日10时5分"_s);

    PromptScript prompts;
    prompts.answer(IDYES);  // three tables in the set, more in the year file
    CVkMDBBak restore(&yearDb());
    ASSERT_TRUE(restore.Restore(file, 2));
    EXPECT_EQ(prompts.messages(),
              QStringList{u"备份集中的表数目与当前数据文件中的表数目不一致，还要恢复吗？"_s});
    EXPECT_EQ(rows(u"SELECT PY,MM,NA,AN,T13 FROM SYSTAB"_s), QStringList{u"i2007|i3|t手工单位|tB0002|t"_s});
    EXPECT_EQ(rows(u"SELECT OPNO,NA,PSD FROM OPR"_s), (QStringList{u"t101|t管理员|t"_s, u"t102|t王'五|tabc"_s}));
    EXPECT_EQ(rows(u"SELECT N,S,D,TX FROM BAKT"_s),
              (QStringList{u"<null>|i2|<null>|t空"_s,
                           u"i5|<null>|"_s + valueText(0.000123456789) + u"|t"_s + longText, u"i6|i1|d0|t大"_s}));
    // Tables the set does not carry start empty, as in a new file.
    EXPECT_EQ(rows(u"SELECT Count(*) FROM SysCsTab"_s), QStringList{u"i0"_s});
}

TEST_F(VkMDBBakTest, ATruncatedOrDamagedSetIsRefusedAndTheLiveFileIsUntouched)
{
    fillFixture();
    const QString good = folders.path(u"good.bak"_s);
    {
        CVkMDBBak bak(&yearDb());
        ASSERT_TRUE(bak.Backup(good));
    }
    const QByteArray bytes = readAll(good);
    EXPECT_EQ(CVkMDBBak::CheckWholeSet(good), QString());
    const QByteArray hugeLength = SetBytes().header(2007, 1).byte(0xFF).byte(0xFF).byte(0xFF).int32(0x7FFFFFF0).bytes();
    const QByteArray negativeCount = SetBytes().header(2007, 1).block(u"OPR(OPNO)"_s, 0, 0, 1, -5).bytes();
    const QByteArray countsAndNames = SetBytes().header(2007, 1).block(u"OPR(OPNO,NA)"_s, 0, 0, 1, 1).text(u"1"_s).bytes();
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty", QByteArray()},
        {"inside the header", bytes.left(20)},
        {"after the header", bytes.left(bytes.indexOf(SetBytes().text(u"SysTab(PY,MM,NA,KJ,AN,JT,T1,T13)"_s).bytes()))},
        {"inside a table", bytes.left(bytes.size() / 2)},
        {"last byte missing", bytes.chopped(1)},
        {"a length beyond the end", hugeLength},
        {"a negative row count", negativeCount},
        {"names and counts disagree", countsAndNames},
    };
    const QByteArray liveBefore = hashOf(path);
    const QStringList rowsBefore = dump(yearDb());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folders.path(u"broken.bak"_s);
        writeAll(file, c.content);
        PromptScript prompts;
        prompts.answer(IDYES);  // the table-count question, where it comes
        CVkMDBBak restore(&yearDb());
        EXPECT_FALSE(restore.Restore(file, 2));
        EXPECT_FALSE(restore.WasReplaced());
        if (!c.content.isEmpty()) {
            EXPECT_EQ(prompts.messages().value(prompts.messages().size() - 1),
                      u"打开文档失败。\n文件："_s + file + u"\n原因：备份件不完整或已损坏"_s);
        }
        // Read back whole, as a backup checks what it wrote and the restore list what it offers.
        EXPECT_FALSE(CVkMDBBak::CheckWholeSet(file).isEmpty());
        ASSERT_TRUE(yearDb().IsOpen());
        EXPECT_EQ(dump(yearDb()), rowsBefore);
        EXPECT_EQ(hashOf(path), liveBefore);
        EXPECT_FALSE(QFileInfo::exists(SideFileName(path, u"_vkRestore"_s)));
    }
    // An empty file is no backup set in any mode.
    writeAll(folders.path(u"empty.bak"_s), QByteArray());
    CVkMDBBak probe(&yearDb());
    PromptScript quiet;
    EXPECT_FALSE(probe.Restore(folders.path(u"empty.bak"_s), 0));
    EXPECT_FALSE(probe.Restore(folders.path(u"empty.bak"_s), 1));
}

// A row the file should hold and refuses ends the restore: a database without it is no
// restore of the set, so the live file stays byte for byte as it was, and the message names
// the table, the row and why. Nothing asks whether to go on without it.
TEST_F(VkMDBBakTest, AFailingRowEndsTheRestoreAndKeepsTheLiveFile)
{
    // The third row's text is longer than its column.
    SetBytes set;
    set.header(2007, 2);
    set.block(u"BAKT(N,TX)"_s, 1, 0, 1, 3).int32(1).text(u"一"_s).int32(2).text(u"二"_s).int32(3).text(QString(250, u'长'));
    set.block(u"OPR(OPNO,NA,PSD)"_s, 0, 0, 3, 1).text(u"101"_s).text(u"管理员"_s).text(QString());
    const QString file = folders.path(u"row.bak"_s);
    writeAll(file, set.bytes());
    yearDb().Execute(u"INSERT INTO BAKT(N,TX) VALUES(99,'原有')"_s, dbFailOnError);
    const QByteArray liveBefore = hashOf(path);

    PromptScript prompts;
    prompts.answer(IDYES);  // the table-count question
    CVkMDBBak restore(&yearDb());
    EXPECT_FALSE(restore.Restore(file, 2));
    EXPECT_FALSE(restore.WasReplaced());
    EXPECT_FALSE(restore.WasDeclined());
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_EQ(prompts.messages()[1], u"恢复数据时表“BAKT”的第3行不能写入：数据超出了字段的长度！\n恢复已中止，数据文件没有改变。"_s);
    EXPECT_EQ(prompts.shown()[1].style & MB_ICONMASK, unsigned(MB_ICONERROR));
    EXPECT_EQ(rows(u"SELECT N,TX FROM BAKT"_s), QStringList{u"i99|t原有"_s});
    yearDb().Close();
    EXPECT_EQ(hashOf(path), liveBefore);
    yearDb().Open(path);
    EXPECT_FALSE(QFileInfo::exists(SideFileName(path, u"_vkRestore"_s)));
}

// A restore that meets a full disk ends the same way whenever the disk fills: while the new
// file's tables are made, while the set's rows are loaded (a set larger than the engine's page
// cache is written out as it loads) or at the load's commit. The live file stays as it was,
// and the message names the new file and the full disk.
TEST_F(VkMDBBakTest, ARestoreOnAFullDiskKeepsTheLiveFileAndSaysWhy)
{
    enum Stage { Create, Load, Commit };
    const struct {
        const char* name;
        Stage stage;
        const char16_t* first;  // how the message begins
    } stages[] = {
        {"the tables made", Create, u"创建当前年度数据文件失败！\n文件："},
        {"the rows loaded", Load, u"恢复数据时表“"},
        {"the load committed", Commit, u"创建当前年度数据文件失败！\n文件："},
    };
    for (const bool mount : {true, false}) {
        for (const auto& stage : stages) {
            SCOPED_TRACE(std::string(mount ? "disk mounted where possible, " : "injected, ") + stage.name);
            // Where the year files of the fixture are made.
            const QString name = (mount ? u"small"_s : u"injected"_s) + QString::number(int(stage.stage));
            SmallDisk disk(folders.path(u"sets/"_s + name), 1024 * 1024, mount);
            const QString small = makeYearFile(name + u"/2007.rwd"_s, 2007, u"示例单位"_s, {{u"101"_s, u"管理员"_s, {}}});
            ASSERT_EQ(QFileInfo(small).absolutePath(), disk.Folder());
            login(small);
            JetDb& db = yearDb();
            {
                JetTransaction load(db);
                for (int i = 0; i < 400; ++i)
                    db.Execute(u"INSERT INTO BAKT(N,TX) VALUES(?,?)"_s, {std::int64_t(i), QString(60, u'账')}, dbFailOnError);
                load.commit();
            }
            const QString set = folders.path(u"full.bak"_s);
            {
                CVkMDBBak bak(&db);
                ASSERT_TRUE(bak.Backup(set));
            }
            db.Execute(u"UPDATE BAKT SET TX='恢复前'"_s, dbFailOnError);
            db.Close();
            const QByteArray liveBefore = hashOf(small);
            db.Open(small);
            // Room for the new file's tables, not for its rows.
            if (stage.stage == Create)
                disk.Fill(48 * 1024);

            PromptScript prompts;
            CVkMDBBak restore(&db);
            bool tablesMade = false;
            restore.m_createTables = [&](JetDb& fresh) {
                GetAppServices()->CreateSystemTables(fresh);
                tablesMade = true;
                if (stage.stage == Create)
                    return;
                // A cache of a few pages: the rows go to the disk as they are loaded.
                if (stage.stage == Load) {
                    fresh.ExecuteNative(u"PRAGMA cache_size=4"_s);
                    disk.Fill(8192);
                    return;
                }
                // Room for the journal of every page made so far, not for the rows: they stay
                // in the engine's cache until the commit writes them.
                const qint64 made = QFileInfo(fresh.GetName()).size();
                disk.Fill(made + made / 8 + 8192);
            };
            const bool restored = restore.Restore(set, 2);
            disk.Unfill();
            EXPECT_EQ(tablesMade, stage.stage != Create);
            EXPECT_FALSE(restored);
            EXPECT_FALSE(restore.WasReplaced());
            ASSERT_FALSE(prompts.messages().isEmpty());
            const QString told = prompts.messages().constLast();
            EXPECT_TRUE(told.startsWith(QString::fromUtf16(stage.first))) << told.toStdString();
            EXPECT_TRUE(told.contains(u"磁盘已满"_s)) << told.toStdString();
            // The full disk is told as the year's, the file the operator knows.
            EXPECT_TRUE(told.contains(u"磁盘已满，无法写入数据文件“"_s + small + u"”"_s)) << told.toStdString();
            EXPECT_TRUE(told.endsWith(u"数据文件没有改变。"_s)) << told.toStdString();
            for (const QString& message : prompts.messages())
                EXPECT_FALSE(message.contains(u"成功"_s) || message.contains(u"继续吗"_s)) << message.toStdString();
            ASSERT_TRUE(db.IsOpen());
            db.Close();
            EXPECT_EQ(hashOf(small), liveBefore);
            EXPECT_FALSE(QFileInfo::exists(SideFileName(small, u"_vkRestore"_s)));
            login(path);
        }
    }
}

// A table the year file does not have comes in whole, made from what the set says of it (a
// set of an earlier program: whole numbers, doubles and memos), and a field a table lacks is
// added. A descriptor whose "names" are SQL is no set's: refused as damaged, nothing runs.
TEST_F(VkMDBBakTest, TheSetsOwnTablesAreMadeAndNothingOfItsNamesRuns)
{
    SetBytes set;
    set.header(2007, 2);
    set.block(u"NOSUCH(A,B,D,T)"_s, 2, 1, 1, 2)
        .int32(1).int32(2).dbl(0.5).text(QString(300, u'长'))
        .int32(3).int32(CVkMDBBak::kNullLong).dbl(CVkMDBBak::kNullDouble).byte(0xFF).byte(0).byte(0);
    set.block(u"Opr(opno,na,psd,EXTRA)"_s, 0, 0, 4, 1).text(u"101"_s).text(u"管理员"_s).text(QString()).text(u"附加"_s);
    const QString file = folders.path(u"names.bak"_s);
    writeAll(file, set.bytes());
    {
        PromptScript prompts;
        prompts.answer(IDYES);  // the table count
        CVkMDBBak restore(&yearDb());
        ASSERT_TRUE(restore.Restore(file, 2)) << prompts.messages().join(u'\n').toStdString();
        EXPECT_EQ(prompts.messages(), QStringList{u"备份集中的表数目与当前数据文件中的表数目不一致，还要恢复吗？"_s});
    }
    EXPECT_EQ(rows(u"SELECT A,B,D,T FROM NOSUCH"_s),
              (QStringList{u"i1|i2|d0.5|t"_s + QString(300, u'长'), u"i3|<null>|<null>|<null>"_s}));
    QStringList types;
    for (const JetFieldInfo& field : yearDb().Fields(u"NOSUCH"_s))
        types << field.name + u':' + QString::number(field.type);
    EXPECT_EQ(types, (QStringList{u"A:4"_s, u"B:4"_s, u"D:7"_s, u"T:12"_s}));
    EXPECT_EQ(rows(u"SELECT OPNO,EXTRA FROM OPR"_s), QStringList{u"t101|t附加"_s});

    const QStringList before = dump(yearDb());
    SetBytes sql;
    sql.header(2007, 1);
    sql.block(u"OPR(OPNO,NA) Values('9','x');DELETE FROM SYSTAB;--(Z)"_s, 0, 0, 3, 1)
        .text(u"1"_s).text(u"2"_s).text(u"3"_s);
    writeAll(file, sql.bytes());
    PromptScript prompts;
    prompts.answer(IDYES);
    CVkMDBBak restore(&yearDb());
    EXPECT_FALSE(restore.Restore(file, 2));
    EXPECT_EQ(prompts.messages().value(prompts.messages().size() - 1),
              u"打开文档失败。\n文件："_s + file + u"\n原因：备份件不完整或已损坏"_s);
    EXPECT_EQ(dump(yearDb()), before);
}

// The operator's own tables, with dates, memos, yes/no, currency and single numbers and an
// index, and Null texts in the program's tables: a set carries them as they are, and a fresh
// year file that has no such table gets it, defined as it was, with every row and Null.
TEST_F(VkMDBBakTest, TheOperatorsOwnTablesDatesAndNullsComeBackWhole)
{
    fillFixture();
    JetDb& db = yearDb();
    db.Execute(u"Create Table MYNOTE(KNO Char(25), NOTE Char(100), D DateTime, M Memo, Y Bit, C Currency, F Single)"_s,
               dbFailOnError);
    db.Execute(u"Create Unique Index MYNOTE On MYNOTE(KNO,D)"_s, dbFailOnError);
    const JetValues notes[] = {
        {u"1601-1"_s, u"车床大修"_s, u"2007-06-20"_s, QString(400, u'记'), std::int64_t(1), 12.34, 0.5},
        {u"1601-2"_s, std::monostate{}, 39253.5, std::monostate{}, std::int64_t(0), std::monostate{}, std::monostate{}},
        {u"1601-3"_s, QString(), std::monostate{}, QString(), std::monostate{}, 0.0, -1.25},
    };
    for (const JetValues& note : notes)
        db.Execute(u"Insert Into MYNOTE(KNO,NOTE,D,M,Y,C,F) Values(?,?,?,?,?,?,?)"_s, note, dbFailOnError);
    db.Execute(u"Update SYSTAB Set AN=Null"_s, dbFailOnError);
    db.Execute(u"Update OPR Set PSD=Null Where OPNO='102'"_s, dbFailOnError);
    const QString set = folders.path(u"own.bak"_s);
    {
        PromptScript quiet;
        CVkMDBBak bak(&db);
        ASSERT_TRUE(bak.Backup(set)) << quiet.messages().join(u'\n').toStdString();
    }
    const QStringList before = dump(db);
    const std::vector<JetIndexInfo> indexes = db.Indexes(u"MYNOTE"_s);

    const QString target = freshYearFile(u"C/2007.rwd"_s);
    JetDb fresh;
    fresh.Open(target);
    ASSERT_FALSE(fresh.TableExists(u"MYNOTE"_s));
    PromptScript prompts;
    prompts.answer(IDYES);
    CVkMDBBak restore(&fresh);
    ASSERT_TRUE(restore.Restore(set, 2)) << prompts.messages().join(u'\n').toStdString();
    EXPECT_EQ(dump(fresh), before);
    const std::vector<JetIndexInfo> restored = fresh.Indexes(u"MYNOTE"_s);
    ASSERT_EQ(restored.size(), indexes.size());
    EXPECT_EQ(restored[0].fields, indexes[0].fields);
    EXPECT_TRUE(restored[0].unique);
    EXPECT_EQ(fresh.Fields(u"MYNOTE"_s)[1].size, 100);
}

TEST_F(VkMDBBakTest, ProductAndYearAreCheckedExceptInModeThree)
{
    const struct {
        const char* name;
        std::int32_t year;
        std::int32_t product;
        bool header;
        bool restoreWithoutChecks;
    } cases[] = {
        {"this year", 2007, 6, true, true},
        {"another year", 2008, 6, false, true},
        {"another product", 2007, 7, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetBytes set;
        set.header(c.year, 1, c.product);
        set.block(u"OPR(OPNO,NA,PSD)"_s, 0, 0, 3, 1).text(u"101"_s).text(u"管理员"_s).text(QString());
        const QString file = folders.path(u"year.bak"_s);
        writeAll(file, set.bytes());
        PromptScript prompts;
        CVkMDBBak bak(&yearDb());
        EXPECT_TRUE(bak.Restore(file, 0));
        EXPECT_EQ(bak.Restore(file, 1), c.header);
        if (!c.header) {
            EXPECT_FALSE(bak.Restore(file, 2));
            EXPECT_TRUE(prompts.messages().isEmpty());  // refused before anything is asked
        }
        EXPECT_EQ(bak.Restore(file, 3), c.restoreWithoutChecks);
    }
}

TEST_F(VkMDBBakTest, TheProbeLooksForTheSignatureAtTheStart)
{
    const struct {
        const char* name;
        QByteArray content;
        bool isSet;
    } cases[] = {
        {"a set", SetBytes().header(2007, 0).bytes(), true},
        {"the signature alone", SetBytes().signature().bytes(), true},
        {"too short", SetBytes().signature().bytes().left(8), false},
        {"another file", QByteArray("SQLite format 3\0\0\0\0", 19), false},
        {"signature after a zero byte", QByteArray(1, '\0') + SetBytes().signature().bytes(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folders.path(u"probe.bak"_s);
        writeAll(file, c.content);
        CVkMDBBak bak(&yearDb());
        EXPECT_EQ(bak.Restore(file, 0), c.isSet);
    }
}

TEST_F(VkMDBBakTest, AFailedBackupLeavesNoFileThatLooksValid)
{
    const QString set = folders.path(u"work.bak"_s);
    writeAll(set, "an earlier file");
    // A text stored in a number column cannot be carried.
    yearDb().ExecuteNative(u"INSERT INTO BAKT(N) VALUES('abc')"_s);
    {
        PromptScript prompts;
        CVkMDBBak bak(&yearDb());
        EXPECT_FALSE(bak.Backup(set));
        EXPECT_EQ(prompts.messages(), QStringList{u"BAKT表中的记录行无法打开，备份失败！"_s});
        EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
    }
    EXPECT_EQ(readAll(set), QByteArray("an earlier file"));
    EXPECT_EQ(QDir(folders.path(QString())).entryList({u"work.bak*"_s}, QDir::Files | QDir::Hidden),
              QStringList{u"work.bak"_s});

    PromptScript prompts;
    CVkMDBBak bak(&yearDb());
    EXPECT_FALSE(bak.Backup(folders.path(u"no/such/folder/x.bak"_s)));
    EXPECT_EQ(prompts.messages(),
              QStringList{u"无效的文件名。\n文件："_s + folders.path(u"no/such/folder/x.bak"_s) + u"\n原因：文件或文件夹不存在"_s});
}

// A backup set (a whole-file export) named like a year in use is refused before a byte is
// written, naming the file, the year as it was and still open; a year nobody uses only after
// the question, 否 keeping it with nothing more said.
TEST_F(VkMDBBakTest, ASetIsNeverWrittenOverAYearInUse)
{
    const QString other = makeYearFile(u"B/2007.rwd"_s, 2007, u"别的单位"_s);
    const QByteArray before = FileBytesOf(path), otherBefore = FileBytesOf(other);
    const QString refused = u"无效的文件名。\n文件：%1\n原因：这是%2正在使用的年度数据文件，不能替换"_s;
    {
        PromptScript prompts;
        CVkMDBBak bak(&yearDb());
        EXPECT_FALSE(bak.Backup(path));
        EXPECT_EQ(prompts.messages(), QStringList{refused.arg(path, u"本程序"_s)});
        EXPECT_EQ(FileBytesOf(path), before);
        EXPECT_TRUE(yearDb().TableExists(u"SYSTAB"_s));
    }
    {
        OtherOperatorIn in(other);
        PromptScript prompts;
        CVkMDBBak bak(&yearDb());
        EXPECT_FALSE(bak.Backup(other));
        EXPECT_EQ(prompts.messages(), QStringList{refused.arg(other, u"其他操作员"_s)});
        EXPECT_EQ(FileBytesOf(other), otherBefore);
    }
    PromptScript prompts;
    prompts.answer(IDNO);
    CVkMDBBak bak(&yearDb());
    EXPECT_FALSE(bak.Backup(other));
    EXPECT_EQ(prompts.messages(), QStringList{u"“"_s + other + u"”是年度数据文件，替换后其中的数据将全部丢失！\n要替换它吗？"_s});
    EXPECT_EQ(FileBytesOf(other), otherBefore);
    EXPECT_EQ(QDir(QFileInfo(other).path()).entryList({u"2007.rwd*"_s}, QDir::Files | QDir::Hidden), QStringList{u"2007.rwd"_s});
}

// A set the disk cannot take whole is no backup: the save says so, naming the file and the
// full disk, and an earlier set of that name stays as it was, nothing else beside it.
TEST_F(VkMDBBakTest, ABackupOnAFullDiskFailsNamingTheFileAndTheReason)
{
    fillFixture();
    for (int i = 0; i < 200; ++i)
        yearDb().Execute(u"INSERT INTO BAKT(N,TX) VALUES(?,?)"_s, {std::int64_t(100 + i), QString(80, u'账')}, dbFailOnError);
    for (const bool mount : {true, false}) {
        for (const qint64 room : {qint64(0), qint64(8192)}) {
            SCOPED_TRACE((mount ? "mounted where possible, room " : "injected, room ") + std::to_string(room));
            SmallDisk disk(folders.path(mount ? u"small"_s : u"injected"_s), 256 * 1024, mount);
            const QString set = disk.Folder() + u"/2007.rwd.bak"_s;
            writeAll(set, "an earlier set");
            disk.Fill(room);
            PromptScript prompts;
            CVkMDBBak bak(&yearDb());
            const bool written = bak.Backup(set);
            disk.Unfill();
            EXPECT_FALSE(written);
            EXPECT_EQ(prompts.messages(),
                      QStringList{u"保存文档失败。\n文件："_s + set + u"\n原因：磁盘已满\n原有的文件没有改变。"_s});
            EXPECT_EQ(readAll(set), QByteArray("an earlier set"));
            QStringList left = QDir(disk.Folder()).entryList(QDir::Files | QDir::Hidden);
            left.removeAll(u".filler"_s);
            EXPECT_EQ(left, QStringList{u"2007.rwd.bak"_s});
        }
    }
}

// A disk that takes every write without a word but keeps only part: the read-back finds the
// set cut before it takes the name, so the set written there before stays whole, and nothing
// else is left beside it.
TEST_F(VkMDBBakTest, ASetTheDiskDidNotKeepWholeLeavesTheEarlierSetInPlace)
{
    fillFixture();
    const QString set = folders.path(u"backups/2007.rwd.bak"_s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(set).absolutePath()));
    {
        CVkMDBBak bak(&yearDb());
        ASSERT_TRUE(bak.Backup(set));
    }
    const QByteArray earlier = readAll(set);
    yearDb().Execute(u"INSERT INTO BAKT(N,TX) VALUES(99,'后来的')"_s, dbFailOnError);
    const qint64 kept[] = {20, earlier.size() / 2, earlier.size() - 1};
    for (const qint64 bytes : kept) {
        SCOPED_TRACE(bytes);
        PromptScript prompts;
        SetWriteFault(WriteFault{qint64(1) << 30, ENOSPC, 0, bytes});
        bool written = true;
        {
            CVkMDBBak bak(&yearDb());
            written = bak.Backup(set);
        }
        SetWriteFault(std::nullopt);
        EXPECT_FALSE(written);
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_TRUE(prompts.messages()[0].startsWith(u"保存文档失败。\n文件："_s + set + u"\n原因：备份件不完整"_s))
            << prompts.messages()[0].toStdString();
        EXPECT_TRUE(prompts.messages()[0].endsWith(u"\n原有的文件没有改变。"_s)) << prompts.messages()[0].toStdString();
        EXPECT_EQ(readAll(set), earlier);
        EXPECT_EQ(CVkMDBBak::CheckWholeSet(set), QString());
        EXPECT_EQ(QDir(QFileInfo(set).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{u"2007.rwd.bak"_s});
    }
}

// A FIFO would keep the open waiting for a writer for ever, a folder is no set: each is
// refused at once in every mode, naming the file.
TEST_F(VkMDBBakTest, ASetThatIsNoPlainFileIsRefusedAtOnce)
{
    const QString fifo = folders.path(u"fifo_rwd.bak"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = folders.path(u"folder_rwd.bak"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray liveBefore = hashOf(path);
    const struct {
        QString file;
        const char16_t* reason;
    } cases[] = {{fifo, u"不是普通文件"}, {folder, u"这是一个文件夹"}};
    for (const auto& c : cases) {
        for (const int mode : {0, 1, 2, 3}) {
            SCOPED_TRACE(c.file.toStdString() + " mode " + std::to_string(mode));
            PromptScript prompts;
            CVkMDBBak restore(&yearDb());
            EXPECT_FALSE(restore.Restore(c.file, mode));
            EXPECT_EQ(prompts.messages(),
                      QStringList{u"打开文档失败。\n文件："_s + c.file + u"\n原因："_s + QString::fromUtf16(c.reason)});
            EXPECT_FALSE(CVkMDBBak::CheckWholeSet(c.file).isEmpty());
        }
        // Saving onto a folder's name is refused before anything is written.
        PromptScript prompts;
        CVkMDBBak bak(&yearDb());
        if (c.file == folder) {
            EXPECT_FALSE(bak.Backup(folder));
            EXPECT_EQ(prompts.messages(), QStringList{u"无效的文件名。\n文件："_s + folder + u"\n原因：这是一个文件夹"_s});
        }
    }
    ASSERT_TRUE(yearDb().IsOpen());
    EXPECT_EQ(hashOf(path), liveBefore);
}

TEST_F(VkMDBBakTest, TheUnitAndSettingsTablesComeFirstUnderTheirOwnNames)
{
    yearDb().Execute(u"CREATE TABLE vkreportsql(K LONG)"_s, dbFailOnError);
    CVkMDBBak bak(&yearDb());
    const QStringList tables = bak.GetTableList();
    ASSERT_GE(tables.size(), 4);
    EXPECT_EQ(tables.mid(0, 3), (QStringList{u"SysTab"_s, u"SysCsTab"_s, u"VkReportSQL"_s}));
    EXPECT_EQ(tables.filter(u"SYSTAB"_s, Qt::CaseInsensitive).size(), 1);
    EXPECT_TRUE(tables.contains(u"BAKT"_s));
}

} // namespace
