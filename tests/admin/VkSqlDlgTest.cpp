#include "AdminTestSupport.h"

#include "admin/VkSqlDlg.h"
#include "support/OtherOperatorLock.h"
#include "support/SmallDisk.h"
#include "support/YearInUse.h"

#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {

class VkSqlDlgTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        path = makeYearFile(u"A/2007.rwd"_s, 2007, u"甲公司"_s);
        ASSERT_EQ(app.GetYearFile().Open(path, u"101"_s, 0, u"rwd"_s), 1);
    }
    JetDb& db() { return app.GetYearFile().m_database; }
    QString unit()
    {
        JetRecordset rs = db().OpenRecordset(u"SELECT NA, KJ FROM SYSTAB"_s);
        return rs.getText(0) + u'|' + rs.getText(1);
    }
    // Types the text into the dialog and runs it; the dialog stays open.
    static void Run(CVkSqlDlg& dialog, const QString& sql)
    {
        dialog.GetDlgItemAs<QPlainTextEdit>(1000)->setPlainText(sql);
        dialog.SendCommand(IDOK);
    }

    QString path;
};

TEST_F(VkSqlDlgTest, AStatementIsCommittedOnlyWhenTheOperatorSaysYes)
{
    CVkSqlDlg dialog(db());
    dialog.Create();
    EXPECT_EQ(dialog.windowTitle(), u"SQL语言数据维护"_s);
    const struct {
        int answer;
        QString expected;
    } cases[] = {
        {IDNO, u"甲公司|王主管"_s},
        {IDYES, u"乙公司|王主管"_s},
    };
    for (const auto& c : cases) {
        PromptScript prompts;
        prompts.answer(c.answer);
        // Jet's own text: + joins texts, Left cuts.
        Run(dialog, u"UPDATE SYSTAB SET NA='乙'+Left('公司xx',2)"_s);
        EXPECT_EQ(prompts.messages(), QStringList{u"SQL语句处理完毕！表SYSTAB修改了1行。\n提交吗？"_s});
        EXPECT_EQ(prompts.shown().at(0).style, unsigned(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(unit(), c.expected);
    }
    EXPECT_EQ(dialog.GetDlgItemAs<QPlainTextEdit>(1000)->toPlainText(), u"UPDATE SYSTAB SET NA='乙'+Left('公司xx',2)"_s);
}

// The question before the commit says how many rows of which table the statement changed, so
// that a statement that reaches far more rows than meant is not committed unawares.
TEST_F(VkSqlDlgTest, TheCommitQuestionCountsTheRowsOfTheTableChanged)
{
    CVkSqlDlg dialog(db());
    dialog.Create();
    for (int n = 0; n < 3; ++n)
        db().Execute(u"INSERT INTO SysCsTab(CS,CSN,CSNA,CSVAL) VALUES(997,%1,'a','b')"_s.arg(n), dbFailOnError);
    const long rows = db().OpenRecordset(u"SELECT COUNT(*) FROM SysCsTab"_s).getLong(0);
    ASSERT_GT(rows, 3);
    const struct {
        QString sql;
        QString question;
    } cases[] = {
        {u"DELETE FROM SysCsTab"_s, u"SQL语句处理完毕！表SysCsTab删除了%1行。\n提交吗？"_s.arg(rows)},
        {u"delete from syscstab where CS=997 and CSN>0"_s, u"SQL语句处理完毕！表syscstab删除了2行。\n提交吗？"_s},
        {u"UPDATE SysCsTab SET CSVAL='c' WHERE CS=997"_s, u"SQL语句处理完毕！表SysCsTab修改了3行。\n提交吗？"_s},
        {u"UPDATE SysCsTab SET CSVAL='c' WHERE CS=-1"_s, u"SQL语句处理完毕！表SysCsTab修改了0行。\n提交吗？"_s},
        {u"INSERT INTO SysCsTab(CS,CSN,CSNA,CSVAL) VALUES(998,0,'a','b')"_s,
         u"SQL语句处理完毕！表SysCsTab增加了1行。\n提交吗？"_s},
        {u"CREATE TABLE ZZ(A LONG)"_s, u"SQL语句处理完毕！提交吗？"_s},
    };
    for (const auto& c : cases) {
        PromptScript prompts;
        prompts.answer(IDNO);
        Run(dialog, c.sql);
        EXPECT_EQ(prompts.messages(), QStringList{c.question}) << c.sql.toStdString();
    }
    EXPECT_EQ(db().OpenRecordset(u"SELECT COUNT(*) FROM SysCsTab"_s).getLong(0), rows);
}

// The statement box is the dialog's only field: Tab leaves it for the buttons, in their row's
// order, and comes back round, without typing a tab into the statement.
TEST_F(VkSqlDlgTest, TabGoesFromTheStatementThroughTheButtonsAndTypesNoTab)
{
    CVkSqlDlg dialog(db());
    EXPECT_EQ(TabOrderFrom(dialog, 1000, 5), (QStringList{u"1063"_s, u"1064"_s, u"1"_s, u"2"_s, u"1000"_s}));
    EXPECT_EQ(dialog.GetDlgItemAs<QPlainTextEdit>(1000)->toPlainText(), QString());
}

TEST_F(VkSqlDlgTest, ARefusedStatementIsToldAndChangesNothing)
{
    CVkSqlDlg dialog(db());
    dialog.Create();
    const QString statements[] = {
        u"UPDATE NOSUCHTABLE SET A=1"_s,
        u"UPDATE SYSTAB SET NA='x'; UPDATE SYSTAB SET KJ='y'"_s,
        u"INSERT INTO OPR(OPNO,NA,PSD) VALUES('1','2','3','4')"_s,
    };
    for (const QString& sql : statements) {
        PromptScript prompts;
        Run(dialog, sql);
        ASSERT_EQ(prompts.shown().size(), 1u) << sql.toStdString();
        const QString message = prompts.shown()[0].text;
        EXPECT_TRUE(message.startsWith(u"SQL语句执行失败！\n"_s)) << message.toStdString();
        EXPECT_GT(message.size(), QStringLiteral("SQL语句执行失败！\n").size());
        EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
        EXPECT_EQ(unit(), u"甲公司|王主管"_s);
    }
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
}

// The operator typed the statement: the reason points into it in Chinese (the table, the
// field, the words where it goes wrong, a query that cannot run as an action), never in the
// engine's words, which go to the log.
TEST_F(VkSqlDlgTest, AFailedStatementIsToldInChineseWithWhereItWentWrong)
{
    CVkSqlDlg dialog(db());
    dialog.Create();
    const struct {
        QString sql;
        QString reason;
    } cases[] = {
        {u"UPDATE NOSUCH SET NA='x'"_s, u"数据文件中没有表“NOSUCH”！"_s},
        {u"SELECT NA INTO X FROM NOSUCH"_s, u"语句中有本系统不支持的写法！"_s},
        {u"UPDATE SYSTAB SET NOSUCH='x'"_s, u"没有字段“NOSUCH”！"_s},
        {u"INSERT INTO SYSTAB(NA,NOSUCH) VALUES('x',1)"_s, u"没有字段“NOSUCH”！"_s},
        {u"UPDATE SYSTAB SET NA='x' WHER KJ='y'"_s, u"语句在“WHER KJ='y'”附近有语法错误！"_s},
        {u"DELETE FROM SYSTAB WHERE NA="_s, u"语句不完整！"_s},
        {u"SELECT NA FROM SYSTAB"_s, u"查询语句只能读取数据，不能作为操作语句执行！"_s},
        {u"UPDATE SYSTAB SET NA=Foo(1)"_s, u"没有函数“Foo”！"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        PromptScript prompts;
        Run(dialog, c.sql);
        EXPECT_EQ(prompts.messages(), QStringList{u"SQL语句执行失败！\n"_s + c.reason});
        ExpectNoEngineText(QStringList{c.reason});
        EXPECT_EQ(unit(), u"甲公司|王主管"_s);
    }
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
}

// A script that cannot be written or read is told with its file, not passed over.
TEST_F(VkSqlDlgTest, AScriptThatCannotBeSavedOrReadIsTold)
{
    CVkSqlDlg dialog(db());
    dialog.Create();
    dialog.GetDlgItemAs<QPlainTextEdit>(1000)->setPlainText(u"UPDATE SYSTAB SET NA='丙'"_s);
    const QString nowhere = folders.path(u"home/没有的文件夹/脚本.sql"_s);
    {
        PromptScript prompts;
        prompts.answerFile(nowhere);
        dialog.SendCommand(1064);
        EXPECT_EQ(prompts.messages(),
                  QStringList{u"保存文件“%1”失败！\n文件：%1\n原因：文件或文件夹不存在"_s.arg(nowhere)});
        EXPECT_FALSE(QFileInfo::exists(nowhere));
    }
    // On a full disk the older script stays, and the message says so.
    for (const bool mount : {true, false}) {
        SCOPED_TRACE(mount ? "mounted where possible" : "injected");
        SmallDisk disk(folders.path(mount ? u"small"_s : u"injected"_s), 256 * 1024, mount);
        const QString older = disk.Put(u"脚本.sql"_s, "an older script");
        dialog.GetDlgItemAs<QPlainTextEdit>(1000)->setPlainText(QString(8000, u'丙'));
        disk.Fill(1024);
        PromptScript prompts;
        prompts.answerFile(older);
        dialog.SendCommand(1064);
        disk.Unfill();
        EXPECT_EQ(prompts.messages(),
                  QStringList{u"保存文件“%1”失败！\n文件：%1\n原因：磁盘已满\n原有的文件没有改变。"_s.arg(older)});
        EXPECT_EQ(SmallDisk::Read(older), QByteArray("an older script"));
    }
    dialog.GetDlgItemAs<QPlainTextEdit>(1000)->setPlainText(u"UPDATE SYSTAB SET NA='丙'"_s);
    PromptScript prompts;
    prompts.answerFile(nowhere);
    dialog.SendCommand(1063);
    EXPECT_EQ(prompts.messages(), QStringList{u"读取文件“%1”失败！\n文件：%1\n原因：文件或文件夹不存在"_s.arg(nowhere)});
    EXPECT_EQ(dialog.GetDlgItemAs<QPlainTextEdit>(1000)->toPlainText(), u"UPDATE SYSTAB SET NA='丙'"_s);
}

// W.保存SQL named like a year in use (the one open, or one another operator is in) is refused,
// naming the file, and the year stays as it was and open; a year nobody uses is replaced only
// after the question, 否 keeping it with nothing more said. 打开 never reads a year in use.
TEST_F(VkSqlDlgTest, TheScriptIsNeverSavedOverAYearInUseNorReadFromOne)
{
    const QString other = makeYearFile(u"B/2007.rwd"_s, 2007, u"乙公司"_s);
    const QByteArray before = FileBytesOf(path), otherBefore = FileBytesOf(other);
    CVkSqlDlg dialog(db());
    dialog.Create();
    dialog.GetDlgItemAs<QPlainTextEdit>(1000)->setPlainText(u"UPDATE SYSTAB SET NA='丙'"_s);
    const QString refused = u"保存文件“%1”失败！\n文件：%1\n原因：这是%2正在使用的年度数据文件，不能替换\n原有的文件没有改变。"_s;
    {
        PromptScript prompts;
        prompts.answerFile(path);
        dialog.SendCommand(1064);
        EXPECT_EQ(prompts.messages(), QStringList{refused.arg(path, u"本程序"_s)});
        EXPECT_EQ(FileBytesOf(path), before);
        EXPECT_EQ(unit(), u"甲公司|"_s + unit().section(u'|', 1));
    }
    {
        OtherOperatorIn in(other);
        PromptScript prompts;
        prompts.answerFile(other);
        dialog.SendCommand(1064);
        EXPECT_EQ(prompts.messages(), QStringList{refused.arg(other, u"其他操作员"_s)});
        EXPECT_EQ(FileBytesOf(other), otherBefore);
    }
    {
        PromptScript prompts;
        prompts.answerFile(other);
        prompts.answer(IDNO);
        dialog.SendCommand(1064);
        EXPECT_EQ(prompts.messages(), QStringList{u"“"_s + other + u"”是年度数据文件，替换后其中的数据将全部丢失！\n要替换它吗？"_s});
        EXPECT_EQ(FileBytesOf(other), otherBefore);
    }
    PromptScript prompts;
    prompts.answerFile(path);
    dialog.SendCommand(1063);
    EXPECT_EQ(prompts.messages(),
              QStringList{u"读取文件“%1”失败！\n文件：%1\n原因：这是本程序正在使用的年度数据文件"_s.arg(path)});
    EXPECT_EQ(dialog.GetDlgItemAs<QPlainTextEdit>(1000)->toPlainText(), u"UPDATE SYSTAB SET NA='丙'"_s);
    EXPECT_EQ(FileBytesOf(path), before);
}

// The operators, their passwords and their rights are the supervisor's: an operator who holds
// the SQL right reads them here, without the passwords, and every change to them is refused
// with the reason; the supervisor changes them as any table.
TEST_F(VkSqlDlgTest, OnlyTheSupervisorChangesOperatorsAndRights)
{
    db().Execute(u"INSERT INTO OPR(OPNO,NA,PSD) VALUES('108','张三',?)"_s, {HashPassword(u"pw"_s)}, dbFailOnError);
    db().Execute(u"INSERT INTO PWR(OPNO,PWR) VALUES('108','0007')"_s, dbFailOnError);
    const auto operatorsAndRights = [this] {
        QStringList rows;
        for (JetRecordset rs = db().OpenRecordset(u"SELECT OPNO,NA,PSD FROM OPR ORDER BY OPNO"_s); !rs.isEOF(); rs.moveNext())
            rows << rs.getText(0) + u'|' + rs.getText(1) + u'|' + rs.getText(2);
        for (JetRecordset rs = db().OpenRecordset(u"SELECT OPNO,PWR FROM PWR ORDER BY OPNO,PWR"_s); !rs.isEOF(); rs.moveNext())
            rows << rs.getText(0) + u':' + rs.getText(1);
        return rows;
    };
    const QStringList before = operatorsAndRights();
    CVkYearFile& year = app.GetYearFile();
    year.Close();
    ASSERT_EQ(year.Open(path, u"108"_s, 0, u"rwd"_s), 1);

    CVkSqlDlg dialog(db());
    dialog.Create();
    const QString refused[] = {
        u"UPDATE OPR SET PSD='typed1' WHERE OPNO='101'"_s,
        u"INSERT INTO OPR(OPNO,NA,PSD) VALUES('103','李四','')"_s,
        u"DELETE FROM OPR WHERE OPNO='108'"_s,
        u"INSERT INTO PWR(OPNO,PWR) VALUES('108','0001')"_s,
        u"UPDATE PWR SET PWR='0006' WHERE OPNO='108'"_s,
        u"DELETE FROM PWR"_s,
        u"DROP TABLE PWR"_s,
        u"ALTER TABLE OPR ADD COLUMN X LONG"_s,
        u"CREATE INDEX OPRNA ON OPR(NA)"_s,
    };
    for (const QString& sql : refused) {
        PromptScript prompts;
        prompts.answer(IDYES);
        Run(dialog, sql);
        EXPECT_EQ(prompts.messages(),
                  QStringList{u"SQL语句执行失败！\n操作员表（OPR）和权限表（PWR）只有系统管理员才能修改！"_s})
            << sql.toStdString();
        EXPECT_EQ(operatorsAndRights(), before) << sql.toStdString();
    }
    EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    // A password stored as typed would be accepted at the next login: none was stored.
    JetRecordset supervisor = db().OpenRecordset(u"SELECT PSD FROM OPR WHERE OPNO='101'"_s);
    EXPECT_FALSE(VerifyPassword(supervisor.getText(0), u"typed1"_s));

    // Reading them is allowed; the passwords read as empty.
    {
        PromptScript prompts;
        prompts.answer(IDYES);
        Run(dialog, u"INSERT INTO SysCsTab(CS,CSN,CSNA,CSVAL) SELECT 999,0,OPNO,PSD FROM OPR"_s);
        const long operators = db().OpenRecordset(u"SELECT COUNT(*) FROM OPR"_s).getLong(0);
        EXPECT_EQ(prompts.messages(), QStringList{u"SQL语句处理完毕！表SysCsTab增加了%1行。\n提交吗？"_s.arg(operators)});
    }
    QStringList numbers;
    for (JetRecordset rs = db().OpenRecordset(u"SELECT CSNA,CSVAL FROM SysCsTab WHERE CS=999 ORDER BY CSNA"_s);
         !rs.isEOF(); rs.moveNext()) {
        numbers << rs.getText(0);
        EXPECT_EQ(rs.getText(1), QString()) << rs.getText(0).toStdString();
    }
    EXPECT_TRUE(numbers.contains(u"101"_s) && numbers.contains(u"108"_s)) << numbers.join(u',').toStdString();
    // Other tables are his to change.
    {
        PromptScript prompts;
        prompts.answer(IDYES);
        Run(dialog, u"UPDATE SYSTAB SET NA='乙公司'"_s);
    }
    EXPECT_EQ(unit(), u"乙公司|王主管"_s);

    // The supervisor may.
    year.Close();
    ASSERT_EQ(year.Open(path, u"101"_s, 0, u"rwd"_s), 1);
    CVkSqlDlg supervisors(db());
    supervisors.Create();
    PromptScript prompts;
    prompts.answer(IDYES);
    Run(supervisors, u"UPDATE OPR SET NA='张三丰' WHERE OPNO='108'"_s);
    EXPECT_EQ(prompts.messages(), QStringList{u"SQL语句处理完毕！表OPR修改了1行。\n提交吗？"_s});
    EXPECT_EQ(db().OpenRecordset(u"SELECT NA FROM OPR WHERE OPNO='108'"_s).getText(0), u"张三丰"_s);
}

TEST_F(VkSqlDlgTest, ScriptsAreSavedAndLoadedWithTheirLineBreaks)
{
    CVkSqlDlg dialog(db());
    dialog.Create();
    auto* edit = dialog.GetDlgItemAs<QPlainTextEdit>(1000);
    {
        PromptScript prompts;
        dialog.SendCommand(1064);
        EXPECT_TRUE(prompts.shown().empty());
    }
    const QString file = folders.path(u"home/脚本"_s);
    const QString script = u"UPDATE SYSTAB\nSET NA='丙公司'\n"_s;
    edit->setPlainText(script);
    {
        PromptScript prompts;
        prompts.answerFile(file);
        dialog.SendCommand(1064);
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].filter, u"SQL语句(*.sql)|*.sql||"_s);
        EXPECT_TRUE(prompts.shown()[0].text.endsWith(u"/甲公司.sql"_s)) << prompts.shown()[0].text.toStdString();
    }
    QFile saved(file + u".sql"_s);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // GB18030 with CR LF, as the other exchanged text files.
    EXPECT_EQ(saved.readAll(), QByteArray("UPDATE SYSTAB\r\nSET NA='\xB1\xFB\xB9\xAB\xCB\xBE'\r\n"));
    edit->clear();
    PromptScript prompts;
    prompts.answerFile(file + u".sql"_s);
    dialog.SendCommand(1063);
    EXPECT_EQ(edit->toPlainText(), script);
}

} // namespace
