#include "platform/DatabaseErrorReason.h"
#include "platform/FileWrite.h"
#include "platform/OtherOperatorWait.h"
#include "platform/Prompt.h"
#include "platform/db/JetBusyTimeout.h"
#include "platform/db/JetDb.h"
#include "platform/db/JetError.h"

#include "support/YearInUse.h"
#include "support/OtherProcess.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

void Put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A database of the program that is no year file.
void MakeOtherDatabase(const QString& path)
{
    JetDb db;
    db.Create(path);
    db.Execute(u"CREATE TABLE SYSCSTAB(CS LONG)"_s, dbFailOnError);
}

// The roads through the writer, each writing "new" over `target`: true when written.
const struct Road {
    const char* name;
    std::function<bool(const QString& target, const QString& dir)> write;
} kRoads[] = {
    {"WholeFileWriter",
     [](const QString& target, const QString&) {
         WholeFileWriter out(target);
         if (!out.Begin())
             return false;
         out.Write("new");
         return out.Commit();
     }},
    {"CopyFileWhole",
     [](const QString& target, const QString& dir) {
         const QString source = dir + u"/source.txt"_s;
         QFile file(source);
         file.open(QIODevice::WriteOnly);
         file.write("new");
         file.close();
         return CopyFileWhole(source, target);
     }},
    {"PutFileInPlace",
     [](const QString& target, const QString&) {
         PartFile part(target);
         QFile file(part.Path());
         file.open(QIODevice::WriteOnly);
         file.write("new");
         file.close();
         return part.PutInPlace(nullptr, YearQuestion::Ask);
     }},
};

class WriteTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        JetDb::SetDefaultBusyTimeout(200);
        year = dir.file(u"2007.rwd"_s);
        MakeYearShapedFile(year);
        before = FileBytesOf(year);
    }
    // The year still reads as it did, through a connection that was open before, when given.
    void expectYearKept(JetDb* open = nullptr)
    {
        EXPECT_EQ(FileBytesOf(year), before);
        if (open) {
            EXPECT_TRUE(open->IsOpen());
            EXPECT_EQ(open->OpenRecordset(u"SELECT AN FROM SYSTAB"_s).getText(0), u"001"_s);
        }
    }

    TempDir dir;
    QString year;
    QByteArray before;
};

// A year this program has open, or one another operator is in, is refused on every road
// before anything is written, naming it; no question is asked about it.
TEST_F(WriteTargetTest, AYearInUseIsRefusedOnEveryRoadAndStaysAsItWas)
{
    for (const Road& road : kRoads) {
        for (const bool here : {true, false}) {
            SCOPED_TRACE(std::string(road.name) + (here ? ", open here" : ", another operator in it"));
            YearInUse use(year, here);
            PromptScript prompts;
            QString reason;
            EXPECT_EQ(CheckWriteTarget(year, &reason), WriteTarget::Refused);
            EXPECT_EQ(reason, u"这是"_s + YearInUse::User(here) + u"正在使用的年度数据文件，不能替换"_s);
            EXPECT_FALSE(road.write(year, dir.path()));
            EXPECT_TRUE(prompts.shown().empty()) << prompts.messages().join(u'|').toStdString();
            expectYearKept(use.open());
            EXPECT_EQ(QDir(dir.path()).entryList({u"2007.rwd*"_s}, QDir::Files | QDir::Hidden), QStringList{u"2007.rwd"_s});
        }
    }
}

// Who is in the year is named where the program can tell (the holder teller reads the log).
TEST_F(WriteTargetTest, TheRefusalNamesTheOperatorInTheYear)
{
    SetFileHolderTeller([](const QString&) { return u"操作员102（张三）"_s; });
    OtherOperatorIn other(year);
    QString reason;
    const WriteTarget answer = CheckWriteTarget(year, &reason);
    SetFileHolderTeller(nullptr);
    EXPECT_EQ(answer, WriteTarget::Refused);
    EXPECT_EQ(reason, u"这是操作员102（张三）正在使用的年度数据文件，不能替换"_s);
    WholeFileWriter out(year);
    EXPECT_FALSE(out.Begin());
    EXPECT_EQ(out.Failure(), u"文件："_s + year + u"\n原因：这是其他操作员正在使用的年度数据文件，不能替换"_s);
    expectYearKept();
}

// A year nobody uses is replaced only after the question that says it is one, 否 its
// default; a database that is no year and any other file are replaced without it.
TEST_F(WriteTargetTest, AYearNobodyUsesIsReplacedOnlyAfterTheQuestion)
{
    const QString question = u"“"_s + QDir::toNativeSeparators(year)
                             + u"”是年度数据文件，替换后其中的数据将全部丢失！\n要替换它吗？"_s;
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.name);
        for (const int answer : {int(IDNO), 0 /* Esc */}) {
            PromptScript prompts;
            if (answer)
                prompts.answer(answer);
            else
                prompts.answerEscape();
            EXPECT_FALSE(road.write(year, dir.path()));
            ASSERT_EQ(prompts.messages(), QStringList{question});
            EXPECT_EQ(prompts.shown()[0].style & 0xF00u, unsigned(MB_DEFBUTTON2));
            expectYearKept();
        }
        {
            PromptScript prompts;
            prompts.answer(IDYES);
            EXPECT_TRUE(road.write(year, dir.path()));
            EXPECT_EQ(prompts.messages(), QStringList{question});
            EXPECT_EQ(FileBytesOf(year), QByteArray("new"));
        }
        Put(year, before);
    }
    const QString other = dir.file(u"other.rwd"_s);
    MakeOtherDatabase(other);
    const QString plain = dir.file(u"plain.txt"_s);
    Put(plain, "old");
    for (const QString& target : {other, plain})
        for (const Road& road : kRoads) {
            SCOPED_TRACE(std::string(road.name) + ' ' + target.toStdString());
            PromptScript prompts;
            EXPECT_TRUE(road.write(target, dir.path()));
            EXPECT_TRUE(prompts.shown().empty());
            EXPECT_EQ(FileBytesOf(target), QByteArray("new"));
        }
}

// The writer says a 否 apart from a failure, so that nothing more is told; the question
// answered for the job is not asked again, and a year that came into use meanwhile is
// refused all the same when the file would take its name.
TEST_F(WriteTargetTest, TheWriterTellsADeclineAndRefusesAYearThatCameIntoUse)
{
    {
        PromptScript prompts;
        WholeFileWriter out(year);
        EXPECT_FALSE(out.Begin());
        EXPECT_TRUE(out.Declined());
        EXPECT_EQ(out.Reason(), u"这是年度数据文件，没有替换"_s);
    }
    PromptScript prompts;
    WholeFileWriter out(year);
    ASSERT_TRUE(out.Begin(YearQuestion::Asked));
    out.Write("new");
    JetDb open;
    open.Open(year);
    EXPECT_FALSE(out.Commit());
    EXPECT_FALSE(out.Declined());
    EXPECT_EQ(out.Reason(), u"这是本程序正在使用的年度数据文件，不能替换"_s);
    EXPECT_TRUE(prompts.shown().empty());
    expectYearKept(&open);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"2007.rwd"_s});
}

// The one reader refuses a year in use, here or another operator's, naming it; other files read.
TEST_F(WriteTargetTest, TheReaderRefusesAYearInUse)
{
    QByteArray bytes;
    QString reason;
    {
        OtherOperatorIn other(year);
        EXPECT_FALSE(ReadWholeFile(year, bytes, &reason));
        EXPECT_EQ(reason, u"这是其他操作员正在使用的年度数据文件"_s);
        EXPECT_TRUE(bytes.isEmpty());
    }
    {
        JetDb open;
        open.Open(year);
        EXPECT_FALSE(ReadWholeFile(year, bytes, &reason));
        EXPECT_EQ(reason, u"这是本程序正在使用的年度数据文件"_s);
        expectYearKept(&open);
    }
    EXPECT_TRUE(ReadWholeFile(year, bytes, &reason));
    EXPECT_EQ(bytes, before);
}

// Messages name the file the operator knows: a side file of a year is told as the year.
TEST(UserFileOf, ASideFileIsToldAsItsYear)
{
    const struct {
        const char* path;
        const char* told;
    } cases[] = {
        {"/d/2007.rwd_vkRestore21938-", "/d/2007.rwd"},
        {"/d/2007.rwd_vkCopy21938-", "/d/2007.rwd"},
        {"/d/2008.rwd_vkBuild77-0a1b2c3d", "/d/2008.rwd"},
        {"/d/A_03.ckbb.vkPart12-abc", "/d/A_03.ckbb"},
        {"/d/2007.rwd", "/d/2007.rwd"},
        {"/d/2007.rwd_vkBackup", "/d/2007.rwd_vkBackup"},  // kept on purpose: a file of its own
        {"/d/_vkExport-12-abc", "/d/_vkExport-12-abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UserFileOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.told)) << c.path;

    EXPECT_EQ(BusyFileMessage(u"/d/2007.rwd_vkRestore21938-"_s), u"数据文件“2007.rwd”正忙，请稍后再试！"_s);
    EXPECT_EQ(DiskErrorMessage(u"/d/2007.rwd_vkCopy1-"_s), u"磁盘读写出错，无法读写数据文件“/d/2007.rwd”！"_s);
    JetNoteWaitingFile(u"/d/2007.rwd_vkRestore21938-"_s);
    const QString waiting = OtherOperatorWaitText();
    JetNoteWaitingFile(QString());
    EXPECT_TRUE(waiting.endsWith(u"其他操作员正在使用数据文件“2007.rwd”，正在等待……"_s)) << waiting.toStdString();
}

// What killed writers left goes at the start, beside the year and in each folder a writer
// wrote to: every side file of an ended run (the new year's build among them), and nothing of
// a running one or of a name the writers never make.
TEST(WriterLeftovers, TheStartClearsEveryFolderAWriterWroteTo)
{
    TempDir dir;
    const QString output = dir.file(u"output"_s);
    ASSERT_TRUE(QDir().mkpath(output));
    const QString dead = QString::number(other_process::EndedProcessId());
    const QStringList left{u"2008.rwd_vkBuild"_s + dead + u"-0a1b2c3d"_s,
                           u"2008.rwd_vkBuild"_s + dead + u"-0a1b2c3d-journal"_s,
                           u"set.bak.vkPart"_s + dead + u"-XYZ123"_s,
                           u"A_03.ckbb.vkPart"_s + dead + u"-1-abc"_s,
                           u"A_03.ckbb.vkPart"_s + dead + u"-1-abc-journal"_s};
    const QStringList kept{u"2008.rwd_vkBuild1-4e5f6071"_s, u"2007.rwd_vkBackup"_s, u"report.qrx"_s,
                           u"2008.rwd_vkBuildx-1"_s};
    for (const QString& name : left + kept)
        Put(QDir(output).filePath(name), "part");
    const QString stage = QDir(output).filePath(u"_vkExport-"_s + dead + u"-abcdef"_s);
    ASSERT_TRUE(QDir().mkpath(stage));
    Put(stage + u"/KM.TXT"_s, "part");

    // A writer wrote there (and its own part went with its commit).
    {
        WholeFileWriter out(QDir(output).filePath(u"report.qrx"_s));
        ASSERT_TRUE(out.Begin());
        out.Write("whole");
        ASSERT_TRUE(out.Commit());
    }
    const QStringList folders = QSettings().value(u"WriterFolders"_s).toStringList();
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders.first(), QFileInfo(output).canonicalFilePath());

    RemoveLeftoversOfWriterFolders();
    QStringList remaining = QDir(output).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    remaining.sort();
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(remaining, expected);
}

} // namespace
