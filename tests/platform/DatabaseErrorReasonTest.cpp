// What the operator is told of a database error: the engine's real failures, each in Chinese
// naming what failed (a table, a field, where a statement goes wrong), never the engine's text
// or the statement, which go to the log; long chains of terms run instead of failing.
#include "platform/DatabaseErrorReason.h"
#include "platform/Prompt.h"
#include "platform/db/JetError.h"
#include "support/JetFixture.h"
#include "support/FailingDisk.h"
#include "support/FailingVfs.h"
#include "support/OtherOperatorLock.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

class DatabaseErrorReasonTest : public JetFileTest {
protected:
    // The error `run` raises, or a failure when it raises none.
    static JetError errorOf(const std::function<void()>& run)
    {
        try {
            run();
        } catch (const JetError& error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        return JetError(JetErrorClass::Runtime, QString());
    }
    // A statement nesting `depth` sub-selects, each compared with the one inside it.
    static QString nestedSelects(int depth)
    {
        QString sql = u"Select KNO From SUBT"_s;
        for (int i = 0; i < depth; ++i)
            sql = u"Select KNO From SUBT Where KNO=("_s + sql + u')';
        return sql;
    }
};

TEST_F(DatabaseErrorReasonTest, EachFailureIsNamedInChineseAndTheEnginesTextGoesToTheLog)
{
    const QString secondPath = dir.file(u"other.rwd"_s);
    JetDb second;
    second.Create(secondPath);
    second.Execute(u"Create Table T1(A Long)"_s, dbFailOnError);
    exec(u"Insert Into SUBT(KNO,NA,CLAS) Values('1001','现金',1)"_s);
    // A formula's connection: it reads only, and not the column kept from it.
    JetDb formula;
    formula.Open(db.GetName(), true);
    formula.RestrictToQueries({u"SUBT.NA"_s});

    const struct {
        const char* name;
        std::function<void()> run;
        const char* told;
    } cases[] = {
        {"a table that does not exist", [this] { db.OpenRecordset(u"Select * From SYSTABX"_s); },
         "数据文件中没有表“SYSTABX”！"},
        {"a field read that does not exist", [this] { db.OpenRecordset(u"Select NOSUCH From SUBT"_s); },
         "没有字段“NOSUCH”！"},
        {"a field set that does not exist", [this] { exec(u"Update SUBT Set NOSUCH=1"_s); }, "没有字段“NOSUCH”！"},
        {"a field inserted that does not exist", [this] { exec(u"Insert Into SUBT(KNO,NOSUCH) Values('1',2)"_s); },
         "没有字段“NOSUCH”！"},
        {"a misspelt word", [this] { db.OpenRecordset(u"Select KNO Form SUBT"_s); }, "语句在“Form SUBT”附近有语法错误！"},
        {"a statement cut short", [this] { exec(u"Update SUBT Set NA="_s); }, "语句不完整！"},
        {"a function that does not exist", [this] { exec(u"Update SUBT Set NA=Foo(1)"_s); }, "没有函数“Foo”！"},
        {"a function given too few arguments", [this] { db.OpenRecordset(u"Select Mid(NA) From SUBT"_s); },
         "函数“Mid”的参数个数不对！"},
        {"a query run as an action", [this] { exec(u"Select KNO From SUBT"_s); },
         "查询语句只能读取数据，不能作为操作语句执行！"},
        {"an action opened as a query", [this] { db.OpenRecordset(u"Delete From SUBT"_s); },
         "语句不是查询语句，只有查询语句才能读出数据！"},
        {"a column the read rule keeps from formulas", [&] { formula.OpenRecordset(u"Select NA From SUBT"_s); },
         "公式中的语句不能读取受保护的数据“SUBT.NA”！"},
        {"a write on a formula's connection", [&] { formula.Execute(u"Delete From SUBT"_s, dbFailOnError); },
         "公式中的语句只能读取数据，不能修改数据文件！"},
        {"a text too long for its field", [this] { exec(u"Update SUBT Set OP='toolong'"_s); }, "数据超出了字段的长度！"},
        {"sub-selects nested deeper than the engine parses", [this] { db.OpenRecordset(nestedSelects(14)); },
         "语句太复杂（嵌套或项数过多），无法执行！"},
        {"two separate files written in one transaction",
         [&] {
             JetTransaction both(db);
             exec(u"Insert Into CerCls(CNO,NA) Values('A','x')"_s);
             second.Execute(u"Insert Into T1(A) Values(1)"_s, dbFailOnError);
             both.commit();
         },
         "一次操作同时写入了两个互不相连的数据文件，已全部撤消，两个文件都未改动！"},
    };
    static QStringList logged;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        logged << m;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        const JetError error = errorOf(c.run);
        const QString told = DatabaseErrorText(error);
        EXPECT_EQ(told, QString::fromUtf8(c.told)) << error.message().toStdString();
        ExpectNoEngineText({told});
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged[0].contains(error.message())) << logged[0].toStdString();
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);

    // A box names it the same way, with 确定 alone; a busy file offers 重试.
    PromptScript prompts;
    EXPECT_FALSE(VkDatabaseErrorBox(errorOf([this] { db.OpenRecordset(u"Select * From SYSTABX"_s); })));
    {
        OtherOperatorLock other(db.GetName(), "EXCLUSIVE");
        ASSERT_TRUE(other.held());
        prompts.answer(IDCANCEL);
        EXPECT_FALSE(VkDatabaseErrorBox(errorOf([this] { db.OpenRecordset(u"Select * From SUBT"_s); })));
    }
    ASSERT_EQ(prompts.shown().size(), 2u);
    const QString busy = u"数据文件“"_s + QFileInfo(db.GetName()).fileName() + u"”正忙，请稍后再试！"_s;
    EXPECT_EQ(prompts.messages(), (QStringList{u"数据文件中没有表“SYSTABX”！"_s, busy}));
    EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_ICONERROR));
    EXPECT_EQ(prompts.shown()[1].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
}

// A disk that fails (EIO) is told as a disk error naming the file, whatever the engine was
// doing; the same file damaged on a sound disk is told as damaged. A full disk names the file.
TEST_F(DatabaseErrorReasonTest, AFailingDiskIsToldAsADiskErrorNamingTheFileNotAsADamagedFile)
{
    const QString folder = dir.file(u"disk"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QFileInfo(folder).canonicalFilePath() + u"/2007.rwd"_s;
    {
        JetDb file;
        file.Create(path);
        file.Execute(u"Create Table T(A Long, B Text(200))"_s, dbFailOnError);
        for (int i = 0; i < 200; ++i)
            file.Execute(u"Insert Into T(A,B) Values(?,?)"_s, {std::int64_t(i), QString(100, u'账')}, dbFailOnError);
    }
    JetDb open;
    open.Open(path);
    const QString newFile = QFileInfo(folder).canonicalFilePath() + u"/2008.rwd"_s;
    const struct {
        const char* name;
        std::function<void()> run;
        QString file;
    } cases[] = {
        {"opening the file", [&] { JetDb other; other.Open(path); }, path},
        {"reading the open file", [&] { open.OpenRecordset(u"Select Count(*) From T"_s); }, path},
        {"writing the open file", [&] { open.Execute(u"Update T Set A=A+1"_s, dbFailOnError); }, path},
        {"making a new file there", [&] { JetDb fresh; fresh.Create(newFile); }, newFile},
    };
    {
        FailingDisk disk(folder);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const JetError error = errorOf(c.run);
            EXPECT_EQ(DatabaseErrorText(error), u"磁盘读写出错，无法读写数据文件“"_s + c.file + u"”！"_s)
                << error.message().toStdString();
            EXPECT_TRUE(IsDiskError(error));
        }
    }
    open.Close();
    // The disk sound again, the file itself damaged: told as a damaged file, not a disk error.
    {
        QFile bytes(path);
        ASSERT_TRUE(bytes.open(QIODevice::ReadWrite));
        bytes.seek(4096);
        bytes.write(QByteArray(8192, '\xA5'));
    }
    const JetError damaged = errorOf([&] {
        JetDb file;
        file.Open(path);
        file.OpenRecordset(u"Select Sum(A) From T"_s);
    });
    EXPECT_FALSE(IsDiskError(damaged));
    EXPECT_EQ(DatabaseErrorText(damaged), u"文件不是可用的数据文件，或已经损坏！"_s) << damaged.message().toStdString();

    // A full disk names the file it could not write.
    SmallDisk full(dir.file(u"full"_s), 256 * 1024, false);
    const QString fullPath = QFileInfo(full.Folder()).canonicalFilePath() + u"/full.rwd"_s;
    JetDb file;
    file.Create(fullPath);
    file.Execute(u"Create Table T(A Long, B Text(200))"_s, dbFailOnError);
    full.Fill(0);
    const JetError noRoom = errorOf([&] {
        for (int i = 0; i < 50; ++i)
            file.Execute(u"Insert Into T(A,B) Values(?,?)"_s, {std::int64_t(i), QString(100, u'账')}, dbFailOnError);
    });
    full.Unfill();
    EXPECT_EQ(DatabaseErrorText(noRoom), u"磁盘已满，无法写入数据文件“"_s + fullPath + u"”！"_s)
        << noRoom.message().toStdString();
}

// Every way the engine meets a disk that fails it, on every kind of work the windows do with a
// year file (a new file made, rows written, a file read), is told as a disk error naming the
// file: never as a full or read-only disk, never as a damaged file.
TEST_F(DatabaseErrorReasonTest, EachDiskFailureOfTheEngineIsToldAsADiskError)
{
    using failing_calls::Call;
    const QString folder = QFileInfo(dir.file(u"bad"_s)).absoluteFilePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString year = QFileInfo(folder).canonicalFilePath() + u"/2008.rwd"_s;
    failing_calls::FailingCalls disk(folder);
    {
        JetDb file;
        file.Create(year);
        file.Execute(u"Create Table T(A Long, B Text(200))"_s, dbFailOnError);
        for (int i = 0; i < 200; ++i)
            file.Execute(u"Insert Into T(A,B) Values(?,?)"_s, {std::int64_t(i), QString(100, u'账')}, dbFailOnError);
    }
    const QString fresh = QFileInfo(folder).canonicalFilePath() + u"/new.rwd"_s;
    const auto makeNew = [&] {
        QFile::remove(fresh);
        QFile::remove(fresh + u"-journal"_s);
        JetDb file;
        file.Create(fresh);
        file.Execute(u"Create Table T(A Long, B Text(200))"_s, dbFailOnError);
        JetTransaction transaction(file);
        for (int i = 0; i < 100; ++i)
            file.Execute(u"Insert Into T(A,B) Values(?,?)"_s, {std::int64_t(i), QString(100, u'账')}, dbFailOnError);
        transaction.commit();
    };
    const auto write = [&] {
        JetDb file;
        file.Open(year);
        file.Execute(u"Update T Set A=A+1"_s, dbFailOnError);
    };
    const auto read = [&] {
        JetDb file;
        file.Open(year);
        file.OpenRecordset(u"Select Sum(A) From T"_s);
    };
    const struct {
        const char* name;
        Call call;
        bool journalOnly;
        std::function<void()> run;
        QString file;
    } cases[] = {
        {"a new file whose writes fail", Call::Write, false, makeNew, fresh},
        {"a new file whose syncs fail", Call::Sync, false, makeNew, fresh},
        {"a new file whose journal's writes fail", Call::Write, true, makeNew, fresh},
        {"rows written, the file's writes failing", Call::Write, false, write, year},
        {"rows written, the journal's writes failing", Call::Write, true, write, year},
        {"rows written, the syncs failing", Call::Sync, false, write, year},
        {"rows written, the journal's syncs failing", Call::Sync, true, write, year},
        {"the file read", Call::Read, false, read, year},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        disk.Fail(c.call, c.journalOnly);
        const JetError error = errorOf(c.run);
        disk.Fail(Call::None, false);
        EXPECT_TRUE(IsDiskError(error)) << error.message().toStdString() << " " << error.engineCode();
        EXPECT_EQ(DatabaseErrorText(error).toStdString(),
                  (u"磁盘读写出错，无法读写数据文件“"_s + c.file + u"”！"_s).toStdString())
            << error.message().toStdString();
    }
    // The disk sound again, the year is whole.
    JetDb file;
    file.Open(year);
    EXPECT_EQ(file.QuickCheck(), QString());
}

// The busy message names the file another operator holds, not the one the operator works in:
// an earlier year's file opened beside the open one (the year-end's source), read or opened.
TEST_F(DatabaseErrorReasonTest, TheBusyMessageNamesTheFileAnotherOperatorHolds)
{
    const QString sourcePath = dir.file(u"2008.rwd"_s);
    {
        JetDb source;
        source.Create(sourcePath);
        source.Execute(u"Create Table T1(A Long)"_s, dbFailOnError);
    }
    const BusyWaitTimings timings(30, 600000);
    JetDb reader;
    reader.Open(sourcePath, true);
    reader.SetBusyTimeout(30);
    const struct {
        const char* name;
        std::function<void(JetDb&)> run;
    } cases[] = {
        {"opened", [&](JetDb& opened) { opened.Open(sourcePath, true); }},
        {"read", [&](JetDb&) { reader.OpenRecordset(u"Select * From T1"_s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OtherOperatorLock other(sourcePath, "EXCLUSIVE");
        ASSERT_TRUE(other.held());
        // The operator's own file was read just before, and is free.
        db.OpenRecordset(u"Select * From SUBT"_s);
        JetDb opened;
        PromptScript prompts;
        prompts.answer(IDCANCEL);
        EXPECT_FALSE(VkDatabaseErrorBox(errorOf([&] { c.run(opened); })));
        EXPECT_EQ(prompts.messages(), QStringList{u"数据文件“2008.rwd”正忙，请稍后再试！"_s});
    }
}

// The engine's messages quote the operator's own names, Chinese ones included: they are told
// in Chinese all the same. Only a refusal the program raises itself is told as it stands,
// whatever its characters.
TEST_F(DatabaseErrorReasonTest, EngineMessagesQuotingChineseNamesAreToldInChinese)
{
    exec(u"Create Table 科目(代码 Text(10),名称 Text(20))"_s);
    exec(u"Insert Into 科目(代码,名称) Values('1001','现金')"_s);
    const struct {
        const char* name;
        std::function<void()> run;
        const char* told;
    } cases[] = {
        {"a Chinese field read that does not exist", [this] { db.OpenRecordset(u"Select 摘要 From 科目"_s); },
         "没有字段“摘要”！"},
        {"a Chinese table that does not exist", [this] { db.OpenRecordset(u"Select * From 凭证"_s); },
         "数据文件中没有表“凭证”！"},
        {"a Chinese field inserted that does not exist", [this] { exec(u"Insert Into 科目(代码,余额) Values('1',2)"_s); },
         "没有字段“余额”！"},
        {"a Chinese field set that does not exist", [this] { exec(u"Update 科目 Set 余额=1"_s); }, "没有字段“余额”！"},
        {"a misspelt word before a Chinese table", [this] { db.OpenRecordset(u"Select 代码 Form 科目"_s); },
         "语句在“Form 科目”附近有语法错误！"},
        {"the program's own refusal in English", [] { throw JetError::Refusal(JetErrorClass::Runtime, u"Refused."_s); },
         "Refused."},
        {"the program's own refusal", [] { throw JetError::Refusal(JetErrorClass::Constraint, u"产生重码，不能插入！1001"_s); },
         "产生重码，不能插入！1001"},
        {"the engine's message holding only Chinese", [] { throw JetError(JetErrorClass::Runtime, u"甲乙"_s); },
         "数据库操作出错！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JetError error = errorOf(c.run);
        const QString told = DatabaseErrorText(error);
        EXPECT_EQ(told, QString::fromUtf8(c.told)) << error.message().toStdString();
        if (!error.isRefusal())
            ExpectNoEngineText({told});
    }
}

// Every operation is emitted in brackets; a chain of one operator level runs however long it
// is, where a bracket per term used to overflow the engine's parser at about ninety terms.
TEST_F(DatabaseErrorReasonTest, LongChainsOfTermsRunAndKeepTheirMeaning)
{
    exec(u"Insert Into SUBT(KNO,NA,CLAS,DLF,DLW) Values('1001','现金',1,3,4)"_s);
    const auto chain = [](int terms, const QString& term, const QString& op) {
        QStringList parts;
        for (int i = 0; i < terms; ++i)
            parts << term;
        return parts.join(op);
    };
    const struct {
        const char* name;
        QString sql;
        QString value;
    } cases[] = {
        {"a sum of 300 fields", u"Select "_s + chain(300, u"DLF"_s, u"+"_s) + u" From SUBT"_s, u"900"_s},
        {"sums and differences", u"Select "_s + chain(150, u"DLF+DLW-DLF"_s, u"-"_s) + u" From SUBT"_s, u"-294"_s},
        {"products and quotients", u"Select 2"_s + chain(120, u"*DLF/DLF"_s, QString()) + u" From SUBT"_s, u"2"_s},
        {"texts joined", u"Select "_s + chain(200, u"'a'"_s, u"+"_s) + u"+NA From SUBT"_s, QString(200, u'a') + u"现金"_s},
        {"conditions and-ed", u"Select Count(*) From SUBT Where "_s + chain(200, u"KNO<>'2'"_s, u" And "_s), u"1"_s},
        {"conditions or-ed", u"Select Count(*) From SUBT Where "_s + chain(200, u"NA='x'"_s, u" Or "_s) + u" Or DLF=3"_s,
         u"1"_s},
        // Jet's order is kept: a bracketed group on the right stays one.
        {"a group on the right", u"Select DLF-(DLW-DLF)-1 From SUBT"_s, u"1"_s},
        {"a quotient of a product", u"Select DLW/(DLF*2)*3 From SUBT"_s, u"2"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            EXPECT_EQ(text(c.sql), c.value);
        } catch (const JetError& error) {
            ADD_FAILURE() << error.message().toStdString();
        }
    }
}

} // namespace
