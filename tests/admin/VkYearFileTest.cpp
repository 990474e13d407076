#include "AdminTestSupport.h"

#include "admin/YearFileCheck.h"
#include "platform/FileWrite.h"
#include "platform/OtherOperatorWait.h"
#include "platform/db/JetBusyTimeout.h"
#include "support/OtherOperatorLock.h"
#include "support/OtherProcess.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

class VkYearFileTest : public AdminTest {};

// What runs killed in the middle of a restore, a compaction, an import, a backup, an export
// and 报出数据 left beside the years (named with their ended process) is gone at the first open
// of the folder; what a running process makes there, and what a job keeps on purpose, stays.
TEST_F(VkYearFileTest, KilledRunsLeftoversGoAtTheFirstOpenOfTheFolder)
{
    const QString year = makeYearFile(u"L/2007.rwd"_s, 2007);
    const QString folder = QFileInfo(year).absolutePath() + u'/';
    const QString dead = QString::number(other_process::EndedProcessId());
    const QString alive = QString::number(::getppid());
    const QStringList left = {
        u"2007.rwd_vkRestore"_s + dead + u'-',                  // a restore's new file
        u"2007.rwd_vkRestore"_s + dead + u"--journal"_s,        // and its journal
        u"2007.rwd_vkSafety"_s + dead + u'-',                   // its copy of the year
        u"2007.rwd_vkCopy"_s + dead + u'-',                     // a compaction's copy
        u"2007.rwd_vkImport"_s + dead + u'-',                   // an import's new file
        u"2007.rwd.bak.vkPart"_s + dead + u"-a1B2c3"_s,         // a backup set being written
        u"A_B_03.ckbb.vkPart"_s + dead + u"-0a1b2c3d"_s,        // 报出数据
        u"A_B_03.ckbb.vkPart"_s + dead + u"-0a1b2c3d-journal"_s,
    };
    const QStringList kept = {
        u"2007.rwd"_s,
        u"2007.rwd_vkRestore"_s + alive + u'-',                 // a running restore's
        u"A_B_03.ckbb.vkPart"_s + alive + u"-9f8e7d6c"_s,       // a running export's
        u"2007.rwd_vkSafety"_s,                                 // kept on purpose and named
        u"2007.rwd_vkBackup"_s,                                 // the import's kept year
        u"2007.rwd_vkPrevious"_s,
        u"2007.rwd_vkSafety"_s + dead + u"x"_s,                 // not the naming
    };
    for (const QString& name : left + kept.mid(1)) {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write("left");
    }
    const QString stage = folder + u"_vkExport-"_s + dead + u"-q1w2e3"_s;  // an export's stage
    ASSERT_TRUE(QDir().mkpath(stage + u"/2007"_s));
    {
        QFile inside(stage + u"/2007/Format.int"_s);
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    }

    CVkYearFile file;
    ASSERT_EQ(file.Open(year, u"101"_s, 0, u"rwd"_s), 1);
    QStringList expected = kept;
    expected.sort();
    QStringList there = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    there.removeAll(u"2007_rwd.vlg"_s);
    EXPECT_EQ(there, expected);
}

TEST_F(VkYearFileTest, TheNameRuleAndItsCodes)
{
    const QString good = makeYearFile(u"A/2007.rwd"_s, 2007);
    const QString root = setsRoot();
    // Files that break one rule each.
    const QString early = makeYearFile(u"A/1989.rwd"_s, 1989);
    makeYearFile(u"A/1990.rwd"_s, 1990);
    const QString wrongYear = makeYearFile(u"A/2006.rwd"_s, 2005);
    QDir().mkpath(root + u"/A/2008.rwd"_s);
    QFile::copy(good, root + u"/A/2009.rwd"_s);
    QFile::setPermissions(root + u"/A/2009.rwd"_s, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    QFile::copy(good, root + u"/A/.2010.rwd"_s);
    QFile::copy(good, root + u"/A/07.rwd"_s);
    QFile::copy(good, root + u"/A/2007a.rwd"_s);
    {
        QFile text(root + u"/A/2011.rwd"_s);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a database at all");
    }
    {
        QFile empty(root + u"/A/2014.rwd"_s);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        QFile noise(root + u"/A/2015.rwd"_s);
        ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
        QByteArray bytes(4096, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919 + 13) % 251);
        noise.write(bytes);
    }
    const QString noUnit = root + u"/A/2012.rwd"_s;
    QFile::copy(good, noUnit);
    exec(noUnit, u"DELETE FROM SYSTAB"_s);
    const QString noOperators = root + u"/A/2013.rwd"_s;
    QFile::copy(good, noOperators);
    exec(noOperators, u"UPDATE SYSTAB SET PY=2013"_s);
    exec(noOperators, u"DELETE FROM OPR"_s);

    const struct {
        QString path;
        QString operatorNo;
        int result;
        int code;
        QString message;
        QString opened = {};
    } cases[] = {
        {root + u"/A/2007"_s, {}, 1, 0, {}, good},   // no extension: the given one
        {root + u"/A/2007."_s, {}, 1, 0, {}, good},  // a final point: the same
        {good, {}, 1, 0, {}, good},
        {root + u"/A/1990.rwd"_s, {}, 1, 0, {}, root + u"/A/1990.rwd"_s},
        {root + u"/A/2005.rwd"_s, {}, 0, -1, u"该文件不存在！"_s},
        {QString(), {}, 0, -2, u"文件名为空！"_s},
        {root + u"/A/2008.rwd"_s, {}, 0, -4, u"Zelquin账务数据文件不能是文件夹！"_s},
        {root + u"/A/2009.rwd"_s, {}, 0, -5, u"Zelquin账务数据文件不能是只读文件！"_s},
        {root + u"/A/.2010.rwd"_s, {}, 0, -7, u"Zelquin账务数据文件不能是隐藏文件！"_s},
        {early, {}, 0, -8, u"文件名不是由有效年度构成！"_s},
        {root + u"/A/07.rwd"_s, {}, 0, -8, u"文件名不是由有效年度构成！"_s},
        {root + u"/A/2007a.rwd"_s, {}, 0, -8, u"文件名不是由有效年度构成！"_s},
        {noUnit, {}, 0, -9, u"无环境信息！"_s},
        {wrongYear, {}, 0, -10, u"文件名中的年度与实际账务年度不相符！\n文件名应当改为：“2005.rwd”"_s},
        {noOperators, {}, 0, -11, u"本账套无操作员！"_s},
        // Why a file is refused: no database, random bytes, nothing at all.
        {root + u"/A/2011.rwd"_s, {}, 0, -13, u"无法打开此文件！\n文件不是数据库文件，不是年度数据文件。"_s},
        {root + u"/A/2015.rwd"_s, {}, 0, -13, u"无法打开此文件！\n文件不是数据库文件，不是年度数据文件。"_s},
        {root + u"/A/2014.rwd"_s, {}, 0, -13, u"无法打开此文件！\n文件是空的，不是年度数据文件。"_s},
    };
    for (const auto& c : cases) {
        PromptScript prompts;
        CVkYearFile file;
        EXPECT_EQ(file.Open(c.path, c.operatorNo, 1, u"rwd"_s), c.result) << c.path.toStdString();
        EXPECT_EQ(file.IsOpen(), c.result);
        EXPECT_EQ(file.GetLastCode(), c.code) << c.path.toStdString();
        // The refusal names the file it is about (an empty name has none) and has the icon of
        // its kind: a file that cannot be used, as at every other place a year file is refused.
        const QString shown = c.message.isEmpty() || c.path.isEmpty() ? c.message
                                                                       : u"“"_s + c.path + u"”\n"_s + c.message;
        EXPECT_EQ(prompts.messages(), shown.isEmpty() ? QStringList() : QStringList{shown}) << c.path.toStdString();
        if (!prompts.shown().empty()) {
            EXPECT_EQ(prompts.shown().front().style & MB_KINDMASK, unsigned(MB_KIND_UNUSABLE_FILE)) << c.path.toStdString();
            EXPECT_EQ(MessageBoxIconKind(prompts.shown().front().style), unsigned(MB_ICONERROR)) << c.path.toStdString();
        }
        if (c.result) {
            EXPECT_EQ(file.GetPathName(), c.opened);
            EXPECT_EQ(file.GetFolder(), root + u"/A"_s);
        }
        // Silent: the same result without a message.
        PromptScript silent;
        CVkYearFile quiet;
        EXPECT_EQ(quiet.Open(c.path, c.operatorNo, 0, u"rwd"_s), c.result);
        EXPECT_TRUE(silent.shown().empty());
    }
}

TEST_F(VkYearFileTest, AFileKeepsItsOwnExtensionAndTheYearOfItsUnitRow)
{
    const QString mdb = makeYearFile(u"B/2007.mdb"_s, 2007);
    makeYearFile(u"B/2008.mdb"_s, 2008);
    CVkYearFile file;
    ASSERT_EQ(file.Open(mdb, QString(), 0, u"rwd"_s), 1);
    EXPECT_EQ(file.GetExtension(), u"mdb"_s);
    EXPECT_EQ(file.GetAdjacentYearPath(false), setsRoot() + u"/B/2008.mdb"_s);
    EXPECT_EQ(file.GetAdjacentYearPath(true), QString());

    const QString wrong = makeYearFile(u"B/2006.mdb"_s, 2005);
    CVkYearFile other;
    EXPECT_EQ(other.Open(wrong, QString(), 0, u"rwd"_s), 0);
    EXPECT_EQ(other.GetYear(), 2005);
    EXPECT_EQ(other.GetOpenErrorText(-10), u"文件名中的年度与实际账务年度不相符！\n文件名应当改为：“2005.mdb”"_s);
}

TEST_F(VkYearFileTest, TheDefaultOperatorSkipsTheSupervisorUnlessAlone)
{
    const struct {
        QList<Operator> operators;
        QString given;
        QString resolved;
        QStringList messages;
    } cases[] = {
        {{{u"101"_s, u"管理员"_s, {}}}, {}, u"101"_s, {}},
        {{{u"101"_s, u"管理员"_s, {}}, {u"102"_s, u"张三"_s, {}}}, {}, u"102"_s, {}},
        {{{u"101"_s, u"管理员"_s, {}}, {u"103"_s, u"李四"_s, {}}, {u"102"_s, u"张三"_s, {}}}, {}, u"102"_s, {}},
        {{{u"101"_s, u"管理员"_s, {}}, {u"103"_s, u"李四"_s, {}}, {u"102"_s, u"张三"_s, {}}}, u"103"_s, u"103"_s, {}},
        {{{u"101"_s, u"管理员"_s, {}}, {u"102"_s, u"张三"_s, {}}}, u"999"_s, u"102"_s, {u"无此操作员！"_s}},
        // A number that tries to leave its literal is just a number that does not exist.
        {{{u"101"_s, u"管理员"_s, {}}, {u"102"_s, u"张三"_s, {}}}, u"1' OR '1'='1"_s, u"102"_s, {u"无此操作员！"_s}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = makeYearFile(QStringLiteral("O%1/2007.rwd").arg(n++), 2007, u"单位"_s, c.operators);
        PromptScript prompts;
        CVkYearFile file;
        ASSERT_EQ(file.Open(path, c.given, 1, u"rwd"_s), 1);
        EXPECT_EQ(file.GetOperatorNo(), c.resolved) << c.given.toStdString();
        QStringList named;  // the file the message is about, above it
        for (const QString& message : c.messages)
            named << u"“"_s + path + u"”\n"_s + message;
        EXPECT_EQ(prompts.messages(), named);
        EXPECT_TRUE(IsPasswordHash(file.GetPassword()));
    }
}

TEST_F(VkYearFileTest, UnitDataRightsAndClosedMonths)
{
    const QString path = makeYearFile(u"C/2007.rwd"_s, 2007, u"某某公司"_s);
    exec(path, u"UPDATE SYSTAB SET AN='A01', T1='法人', T13='其他'"_s);
    CVkYearFile file;
    ASSERT_EQ(file.Open(path, u"102"_s, 0, u"rwd"_s), 1);
    EXPECT_EQ(file.GetUnitName(), u"某某公司"_s);
    EXPECT_EQ(file.GetKJ(), u"王主管"_s);
    EXPECT_EQ(file.GetAccountSetNo(), u"A01"_s);
    EXPECT_EQ(file.GetT1(), u"法人"_s);
    EXPECT_EQ(file.GetT13(), u"其他"_s);
    EXPECT_EQ(file.GetMonthCode(), u"00"_s);

    // Another computer closes three months and renames the unit: seen only on refresh.
    file.m_database.Execute(u"UPDATE SYSTAB SET MM=3, NA='新名称'"_s, dbFailOnError);
    EXPECT_EQ(file.GetMonthCode(), u"00"_s);
    EXPECT_EQ(file.GetMonthCode(true), u"03"_s);
    EXPECT_EQ(file.GetUnitName(), u"新名称"_s);

    EXPECT_EQ(file.LoadRights(), 1);
    EXPECT_EQ(file.GetRights().split(u' '), (QStringList{u"0006"_s, u"0003"_s, u"0004"_s, u"0005"_s, u"0007"_s}));
    file.m_database.Execute(u"DELETE FROM PWR WHERE OPNO='102'"_s, dbFailOnError);
    EXPECT_EQ(file.LoadRights(), 0);
    EXPECT_EQ(file.GetRights(), QString());

    // Closing keeps what was read; a copy has a closed database of its own.
    file.Close();
    EXPECT_FALSE(file.m_database.IsOpen());
    EXPECT_EQ(file.IsOpen(), 1);
    file.m_strRootDir = u"/elsewhere/"_s;
    const CVkYearFile copy(file);
    EXPECT_EQ(copy.GetPathName(), path);
    EXPECT_EQ(copy.IsOpen(), 1);
    EXPECT_FALSE(copy.m_database.IsOpen());
    EXPECT_NE(copy.m_strRootDir, u"/elsewhere/"_s);
}

TEST_F(VkYearFileTest, LastUseValuesNeedAllFive)
{
    CVkYearFile::SaveLastUse(u"/a/2007.rwd"_s, u"102"_s, u"Vk"_s, u"标准"_s, u"/a/"_s, 1, 3);
    QString path, opno, root;
    int mode = -1, style = -1;
    EXPECT_EQ(CVkYearFile::LoadLastUse(path, opno, u"Vk"_s, u"标准"_s, root, mode, style), 1);
    EXPECT_EQ(path, u"/a/2007.rwd"_s);
    EXPECT_EQ(opno, u"102"_s);
    EXPECT_EQ(root, u"/a/"_s);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(style, 3);

    OpenRegistrySettings(u"Software\\ZiRurad\\Vk\\标准"_s)->remove(u"ListStyle"_s);
    path.clear();
    mode = style = -1;
    EXPECT_EQ(CVkYearFile::LoadLastUse(path, opno, u"Vk"_s, u"标准"_s, root, mode, style), 0);
    EXPECT_EQ(path, u"/a/2007.rwd"_s);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(style, -1);
    EXPECT_EQ(CVkYearFile::LoadLastUse(path, opno, u"Vk"_s, u"其他"_s, root, mode, style), 0);
}

// Logging in on a file another operator holds (his exclusive hold, or his long write once it
// has reached the file): the windows keep being painted, the waiting box with 取消 shows, and the
// login ends with the busy message and 重试 after the wait, never a message of a missing table
// or operator; 重试 once he has let go logs in.
TEST_F(VkYearFileTest, ABusyLoginShowsTheWaitThenTheBusyMessageAndRetryLogsIn)
{
    InstallOtherOperatorWait();
    const QString path = makeYearFile(u"A/2007.rwd"_s, 2007);
    const BusyWaitTimings timings(1000, 200);
    QWidget window;
    window.resize(300, 200);
    window.show();
    QCoreApplication::processEvents();
    // The waiting box and the message name one work: the command's that opens the file
    // (操作环境注册 logging in again), else the opening itself.
    for (const QString& command : {QString(), u"操作环境注册"_s})
    for (const int answer : {IDCANCEL, IDRETRY}) {
        SCOPED_TRACE((answer == IDRETRY ? "重试 " : "取消 ") + command.toStdString());
        const QString work = command.isEmpty() ? u"打开年度文件"_s : command;
        std::optional<BusyWorkScope> scope;
        if (!command.isEmpty())
            scope.emplace(command);
        auto other = std::make_unique<OtherOperatorLock>(path, "EXCLUSIVE");
        ASSERT_TRUE(other->held());
        BusyWaitWatch watch;
        QString boxText;
        const PressOnBox read([&](QWidget* box) {
            for (const QLabel* label : box->findChildren<QLabel*>())
                boxText += label->text();
        });
        PromptScript prompts;
        prompts.answer(answer, [&] {
            watch.asked();
            if (answer == IDRETRY)
                other.reset();
        });
        CVkYearFile year;
        watch.start(&window);
        const int opened = year.Open(path, u"101"_s, 1, u"rwd"_s);
        EXPECT_EQ(prompts.messages(), QStringList{work + u"：数据文件“"_s + QFileInfo(path).fileName() + u"”正忙，请稍后再试！"_s});
        EXPECT_EQ(boxText, work + u"：\n其他操作员正在使用数据文件“"_s + QFileInfo(path).fileName() + u"”，正在等待……"_s);
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].style & 0x0F, unsigned(MB_RETRYCANCEL));
        // Told by order, not by seconds: one wait, then the message.
        ExpectOneWaitThenTheBusyMessage(watch, 1000, 200);
        EXPECT_EQ(opened, answer == IDRETRY ? 1 : 0);
        EXPECT_EQ(year.m_database.IsOpen(), answer == IDRETRY);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        year.Close();
    }
}

// The unit data read again for a command (GetUnitName(true) and the others, as 报出数据 reads
// the unit's code and name) while another operator holds the file alone: the busy error goes
// on to the command, whose message offers 重试, never the values read before as if fresh. 重试
// once he has let go reads what he stored.
TEST_F(VkYearFileTest, ARefreshBehindAnotherOperatorsHoldOffersRetryNotTheOldValues)
{
    const QString path = makeYearFile(u"A/2007.rwd"_s, 2007, u"甲公司"_s);
    const BusyWaitTimings timings(150, 600000);
    const struct {
        const char* name;
        std::function<QString(CVkYearFile&)> read;
        QString stored;  // what he stored
    } reads[] = {
        {"unit name", [](CVkYearFile& y) { return y.GetUnitName(true); }, u"乙公司"_s},
        {"set code", [](CVkYearFile& y) { return y.GetAccountSetNo(true); }, u"0002"_s},
        {"month", [](CVkYearFile& y) { return y.GetMonthCode(true); }, u"03"_s},
    };
    for (const auto& r : reads)
        for (const int answer : {IDRETRY, IDCANCEL}) {
            SCOPED_TRACE(std::string(r.name) + (answer == IDRETRY ? " 重试" : " 取消"));
            exec(path, u"UPDATE SYSTAB SET NA='甲公司',AN='0001',MM=0"_s);
            CVkYearFile year;
            ASSERT_EQ(year.Open(path, u"101"_s, 0, u"rwd"_s), 1);
            const QString before = r.read(year);
            // He changes the unit row, then holds the file alone.
            exec(path, u"UPDATE SYSTAB SET NA='乙公司',AN='0002',MM=3"_s);
            auto other = std::make_unique<OtherOperatorLock>(path, "EXCLUSIVE");
            ASSERT_TRUE(other->held());
            PromptScript prompts;
            prompts.answer(answer, [&] { other.reset(); });
            QString read = u"(none)"_s;
            const bool ran = RunRetryingBusyFile([&] { read = r.read(year); });
            EXPECT_EQ(prompts.messages(), QStringList{u"数据文件“2007.rwd”正忙，请稍后再试！"_s});
            EXPECT_EQ(prompts.pending(), 0);
            EXPECT_EQ(ran, answer == IDRETRY);
            EXPECT_NE(read, before) << "the value read before was answered";
            EXPECT_EQ(read, answer == IDRETRY ? r.stored : u"(none)"_s);
            year.Close();
        }
}

} // namespace

namespace {

// The damage check at open reads the whole file; a file that passed it is read again only
// once it is another file or has changed, whatever its size or modification time say. A
// check that is skipped does not touch the database, so a closed one tells it apart: it
// would raise.
TEST_F(VkYearFileTest, TheDamageCheckIsSkippedOnlyForTheUnchangedFileThatPassedIt)
{
    const QString path = makeYearFile(u"A/2007.rwd"_s, 2007);
    JetDb closed;
    const auto check = [&] {
        JetDb db;
        db.Open(path, true);
        return CheckYearFile(db, path);
    };
    // Just written: a write in the same tick would not show in its times.
    EXPECT_EQ(check(), QString());
    EXPECT_THROW(CheckYearFile(closed, path), JetError);

    QThread::msleep(1100);
    EXPECT_EQ(check(), QString());
    EXPECT_EQ(CheckYearFile(closed, path), QString());

    // A page of garbage, the size and the times a tool can set kept to the nanosecond.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 8 * 4096);
        file.seek(5 * 4096);
        file.write(QByteArray(4096, char(0xA5)));
    }
    const timespec times[] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    QThread::msleep(1100);
    EXPECT_THROW(CheckYearFile(closed, path), JetError);
    EXPECT_NE(check(), QString());
    EXPECT_THROW(CheckYearFile(closed, path), JetError) << "a damaged file was remembered";
}

} // namespace
