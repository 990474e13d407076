/*
 * Runs the login from start to finish: opening a year file with or without a path, logging in
 * again, and the login that ends a standard import. A VkModalScript hands the dialogs to its
 * handlers in the order they were queued, and a PromptScript answers the message boxes, so both
 * must exist before the call that brings those up. The outcome is read back from the application's
 * year file, the stored last use, the log beside the year file and the recorded terminations.
 * Tests with several rounds of opening end the log's work and close the file, so that the next
 * round starts logged out.
 */
#include "admin/AdminTestSupport.h"

#include "admin/VkOpenDataDlg.h"
#include "admin/VkzwFileDlg.h"
#include "app/VkMainFrm.h"
#include "data/AccountCalendar.h"
#include "platform/TextCodec.h"
#include "support/OtherOperatorLock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The login of the application: which dialog, what it is given, and what a login leaves.
class LoginTest : public AdminTest {
protected:
    // Set A has three operators, of whom only 102 has a password; set B names no operators here
    // and takes what makeYearFile gives it. The main frame is made last but before any test body,
    // because the tests read its title.
    void SetUp() override
    {
        AdminTest::SetUp();
        app.realLogin = true;
        a2007 = makeYearFile(u"A/2007.rwd"_s, 2007, u"甲公司"_s,
                             {{u"101"_s, u"管理员"_s, {}}, {u"102"_s, u"张三"_s, u"zs1"_s}, {u"103"_s, u"李四"_s, {}}});
        b2008 = makeYearFile(u"B/2008.rwd"_s, 2008, u"乙公司"_s);
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests may
        // use the main frame without checking it.
        ASSERT_TRUE(app.CreateMainFrame());
    }
    // A handler that picks the operator and types the password in either login dialog.
    static VkModalScript::Handler logIn(const QString& opno, const QString& password, const QString& file = {})
    {
        // Captures by value: the handler runs long after logIn has returned, when the strings
        // passed in as temporaries are gone.
        return [=](CVkDlg& d) {
            // The dialog's type decides which control ids apply: 1001 and 1105 in the file dialog,
            // 1051 and 1049 in the account sets. A test can thus queue one handler without knowing
            // which dialog will come.
            if (auto* fileDialog = dynamic_cast<CVkzwFileDlg*>(&d)) {
                // The file goes in first, so that the operators searched below are those listed
                // for that file. Without a file the dialog keeps the one it started with.
                if (!file.isEmpty())
                    fileDialog->OnFileNameChange(file);
                // Compares only the beginning of the trimmed text, so opno must be the full
                // number: "10" would match 101, 102 and 103, and the last match would win. When
                // nothing matches, the operator the dialog preselected stays.
                auto* operators = d.GetDlgItemAs<QComboBox>(1001);
                for (int i = 0; i < operators->count(); ++i)
                    if (operators->itemText(i).trimmed().startsWith(opno))
                        operators->setCurrentIndex(i);
                d.GetDlgItemAs<QLineEdit>(1105)->setText(password);
            } else {
                auto* list = d.findChild<CVkOpenDataList*>();
                if (!file.isEmpty()) {
                    // Years are listed by the file's base name: A/2007.rwd is looked up as "2007".
                    // A year that is not listed gives index -1, which leaves the box without a
                    // choice.
                    auto* years = d.GetDlgItemAs<QComboBox>(1054);
                    years->setCurrentIndex(years->findText(QFileInfo(file).completeBaseName()));
                    // Setting the index from code does not emit activated, which Qt keeps for a
                    // choice by the user; it is emitted by hand so that the dialog reacts as to a
                    // real choice before the list is searched.
                    emit years->activated(years->currentIndex());
                    // Several sets can share a year, so the row is found by the full path in
                    // column 2.
                    for (int row = 0; row < list->GetItemCount(); ++row)
                        if (list->GetItemText(row, 2) == file)
                            list->SelectOnly(row);
                }
                // Here the number must be followed by a space, so 101 cannot match a longer number
                // such as 1011.
                auto* operators = d.GetDlgItemAs<QComboBox>(1051);
                for (int i = 0; i < operators->count(); ++i)
                    if (operators->itemText(i).startsWith(opno + u' '))
                        operators->setCurrentIndex(i);
                d.GetDlgItemAs<QLineEdit>(1049)->setText(password);
            }
            // Sent last, since it accepts the dialog with whatever its fields hold at that moment.
            d.SendCommand(IDOK);
        };
    }
    // The log lies beside its year file: A/2007.rwd has its notes in A/2007_rwd.vlg. It is read
    // from the file and not through the application, so it also works for a year that is no longer
    // the open one.
    QStringList logNotes(const QString& yearFile)
    {
        const QFileInfo info(yearFile);
        return column(info.absolutePath() + u'/' + info.completeBaseName() + u"_rwd.vlg"_s, u"SELECT sNote FROM VkLog"_s);
    }
    // Read as text, so that paths, operator numbers and the numeric settings can all be compared
    // with plain strings.
    QString lastUse(const QString& name)
    {
        return OpenRegistrySettings(app.GetRegistryKey())->value(name).toString();
    }

    // Full paths as makeYearFile returned them; the tests compare them directly with GetPathName
    // and the window title.
    QString a2007, b2008;
};

// With nothing remembered, the account sets come up on a default folder in the user's home. The
// handler points the dialog at the test's own folder, logs in as 102, and the checks then follow
// what that login left in the year file, the title, the stored last use and the log.
TEST_F(LoginTest, AFirstStartOffersTheAccountSetsAndRemembersTheLogin)
{
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        EXPECT_EQ(d.GetTemplateId(), 815u);
        EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1052)->text(), QDir::homePath() + u"/Zelquin数据/"_s);
        d.GetDlgItemAs<QLineEdit>(1052)->setText(setsRoot());  // as "&B.浏览" would
        // The edit's text, the member and the list of years are brought into line one by one.
        // FillYears has to run before logIn, which looks for 2007 among the years.
        static_cast<CVkOpenDataDlg&>(d).m_strRoot = setsRoot();
        static_cast<CVkOpenDataDlg&>(d).FillYears();
        // Builds the handler and calls it at once on this dialog, so its IDOK comes after the
        // folder has been changed.
        logIn(u"102"_s, u"zs1"_s, a2007)(d);
    });
    ASSERT_TRUE(app.OpenYearFile(QString()));
    CVkYearFile& file = app.GetYearFile();
    EXPECT_TRUE(file.m_database.IsOpen());
    EXPECT_EQ(file.GetPathName(), a2007);
    EXPECT_EQ(file.GetOperatorNo(), u"102"_s);
    // One right that is granted and one that is not: an answer that is the same for every right
    // fails one of the two checks.
    EXPECT_TRUE(app.HasRight(u"0006"_s));
    EXPECT_FALSE(app.HasRight(u"0001"_s));
    EXPECT_EQ(app.GetMainFrame()->windowTitle(), u"Zelquin财务软件(测试)：甲公司("_s + a2007 + u')');
    EXPECT_EQ(lastUse(u"DataDir"_s), a2007);
    EXPECT_EQ(lastUse(u"Opno"_s), u"102"_s);
    EXPECT_EQ(lastUse(u"RootDir"_s), setsRoot());
    // Mode 0 stands for the account sets; the table of the next test shows 0 leading to dialog 815
    // and 1 to dialog 806.
    EXPECT_EQ(lastUse(u"IsFileDialogOpenMode"_s), u"0"_s);
    EXPECT_EQ(lastUse(u"ListStyle"_s), u"0"_s);  // large icons, as the list started
    EXPECT_EQ(logNotes(a2007), QStringList{u"操作员：张三(102) 开始工作"_s});
}

// Each row prepares the remembered login, opens with a command line and states which dialog must
// appear, which file it must show and who ends up logged in. An empty loggedIn also means that
// OpenYearFile must return false.
TEST_F(LoginTest, TheLastLoginOrTheCommandLineChoosesTheDialog)
{
    const struct {
        const char* name;
        QString commandLine;
        QStringList lastUse;  // DataDir, Opno, RootDir, mode, style; empty: none
        unsigned dialog;      // 0: none shown
        QString shownPath;
        QString loggedIn;  // the operator logged in; "" none
        QStringList messages;
    } cases[] = {
        {"last use, file dialog", {}, {a2007, u"103"_s, setsRoot(), u"1"_s, u"0"_s}, 806, a2007, u"103"_s, {}},
        {"last use, account sets", {}, {a2007, u"103"_s, setsRoot(), u"0"_s, u"3"_s}, 815, a2007, u"103"_s, {}},
        // The account sets, without file and operator: the latest year's set and its default.
        {"last use of a missing file", {}, {setsRoot() + u"/X/2007.rwd"_s, u"103"_s, setsRoot(), u"1"_s, u"0"_s},
         815, QString(), u"102"_s, {}},
        {"the command line", a2007, {}, 806, a2007, u"103"_s, {}},
        {"a missing command-line file", setsRoot() + u"/X/2007.rwd"_s, {}, 0, QString(), QString(),
         {u"“"_s + setsRoot() + u"/X/2007.rwd”\n该文件不存在！"_s}},
    };
    for (const auto& c : cases) {
        // The five texts go in the order DataDir, Opno, RootDir, mode, style; the last two are
        // passed as numbers. Rows without them clear the settings, or the login of the round
        // before would still be remembered.
        if (!c.lastUse.isEmpty())
            CVkYearFile::SaveLastUse(c.lastUse[0], c.lastUse[1], app.m_strInternalName, app.m_strEdition, c.lastUse[2],
                                     c.lastUse[3].toInt(), c.lastUse[4].toInt());
        else
            OpenRegistrySettings(app.GetRegistryKey())->remove(QString());
        PromptScript prompts;
        VkModalScript script;
        QString shown;
        // Queued for the row without a dialog as well. There it does not run, shown stays empty,
        // and the count of shown dialogs is expected to be 0.
        script.then([&](CVkDlg& d) {
            EXPECT_EQ(d.GetTemplateId(), c.dialog) << c.name;
            // The path is taken before logIn, whose IDOK ends the dialog. The two dialogs keep it
            // in different places: one in its year file, the other in m_strPath.
            if (auto* fileDialog = dynamic_cast<CVkzwFileDlg*>(&d))
                shown = fileDialog->GetYearFile().GetPathName();
            else
                shown = static_cast<CVkOpenDataDlg&>(d).m_strPath;
            // The same operator is asked for in all rows. In the row of the missing file the
            // result is nevertheless 102: the set shown there offers no 103, so the search leaves
            // the preselected operator in place.
            logIn(u"103"_s, QString())(d);
        });
        // Only one capture of stderr can run at a time, so each round has to fetch its text before
        // the next one starts.
        testing::internal::CaptureStderr();
        EXPECT_EQ(app.OpenYearFile(c.commandLine), !c.loggedIn.isEmpty()) << c.name;
        const QString terminal = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(script.shown().size(), c.dialog ? 1u : 0u) << c.name;
        EXPECT_EQ(shown, c.shownPath) << c.name;
        EXPECT_EQ(prompts.messages(), c.messages) << c.name;
        // A command-line file that cannot be opened is told on the terminal too (the program
        // then ends), whoever started it from there.
        for (const QString& message : c.messages)
            EXPECT_TRUE(terminal.contains(message)) << c.name << ": " << terminal.toStdString();
        if (!c.loggedIn.isEmpty()) {
            EXPECT_EQ(app.GetYearFile().GetOperatorNo(), c.loggedIn) << c.name;
        }
        // Leaves no login behind for the next round. The operator number is cleared explicitly,
        // because an old 103 would otherwise satisfy the check of a later row that also expects
        // 103.
        app.GetLogTaskPtr()->EndWork();
        app.GetYearFile().Close();
        app.GetYearFile().m_strOperatorNo.clear();
    }
}

// A command-line file that is refused is on the terminal before its box shows: a start at a
// terminal, or without anyone at the screen, hears why at once, not after 确定. The box has
// the icon of the other command-line refusals.
TEST_F(LoginTest, ACommandLineFilesRefusalReachesTheTerminalBeforeItsBox)
{
    const QString missing = setsRoot() + u"/没有的文件夹/2007.rwd"_s;
    const QString refusal = u"“"_s + missing + u"”\n该文件不存在！"_s;
    PromptScript prompts;
    QString onTerminalWhileShown;
    // This callback runs while the box is up, which is the moment in question. GetCapturedStderr
    // cannot be used here, since it would end the capture; the file behind descriptor 2 is read
    // instead.
    prompts.answer(IDOK, [&] {
        // Pushes out what the C library still buffers, so that the file holds all that has been
        // written so far.
        std::fflush(stderr);
        QFile terminal(u"/proc/self/fd/2"_s);  // the capture's file, read from its start
        if (terminal.open(QIODevice::ReadOnly))
            onTerminalWhileShown = QString::fromUtf8(terminal.readAll());
    });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.OpenYearFile(missing));
    const QString terminal = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(prompts.messages(), QStringList{refusal});
    ASSERT_FALSE(prompts.shown().empty());
    // A file that cannot be used: the icon of its kind, as at the login.
    EXPECT_EQ(prompts.shown().front().style & MB_KINDMASK, unsigned(MB_KIND_UNUSABLE_FILE));
    EXPECT_EQ(MessageBoxIconKind(prompts.shown().front().style), unsigned(MB_ICONERROR));
    EXPECT_TRUE(onTerminalWhileShown.contains(refusal)) << onTerminalWhileShown.toStdString();
    // Exactly once: the text written before the box must not be written again after it is closed.
    EXPECT_EQ(terminal.count(refusal), 1) << terminal.toStdString();
}

// Each row makes a fresh year file, alters it through a connection of its own, logs in and then
// reads the settings table. It tells apart what a login repairs (a broken calendar, an old
// version, a foreign stamp) from what it leaves alone (a valid calendar with other dates, a stamp
// in other letter case).
TEST_F(LoginTest, TheFilesCalendarAndVersionStampAreBroughtUpToDate)
{
    const QString stamp = u"Zelquin财务软件（测试版）"_s;
    const struct {
        const char* name;
        // Left empty for the row that tests an untouched file; the loop checks for that before
        // calling it.
        std::function<void(JetDb&)> prepare;
        QString calendarFirst;
        QStringList version;  // CsNa, CsVal of 9133/1
        QString product;      // CsVal of 9133/2
    } cases[] = {
        {"up to date", {}, u"20070101"_s, {u"0"_s, u"5"_s}, stamp},
        {"a broken calendar row",
         [](JetDb& db) {
             // Two rows are changed, but only the second is malformed, with seven digits instead
             // of eight. Row 1 is expected back at 20070101, which shows that one bad row makes
             // the login replace the whole calendar; the next case keeps the same 20070115 because
             // there all rows are well formed.
             db.Execute(u"UPDATE SysCsTab SET CsVal='20070115' WHERE Cs=4 AND CsN=1"_s, dbFailOnError);
             db.Execute(u"UPDATE SysCsTab SET CsVal='2007061' WHERE Cs=4 AND CsN=6"_s, dbFailOnError);
         },
         u"20070101"_s, {u"0"_s, u"5"_s}, stamp},
        {"a moved but whole calendar",
         [](JetDb& db) { db.Execute(u"UPDATE SysCsTab SET CsVal='20070115' WHERE Cs=4 AND CsN=1"_s, dbFailOnError); },
         u"20070115"_s, {u"0"_s, u"5"_s}, stamp},
        {"an older version", [&](JetDb& db) { stampVersion(db, u"0"_s, u"4"_s, u"旧软件"_s); }, u"20070101"_s,
         {u"0"_s, u"5"_s}, stamp},
        {"the stamp in other letters",
         [&](JetDb& db) { stampVersion(db, u"0"_s, u"5"_s, u"ZELQUIN财务软件（测试版）"_s); }, u"20070101"_s,
         {u"0"_s, u"5"_s}, u"ZELQUIN财务软件（测试版）"_s},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A folder per round, S1, S2 and so on, keeps the year files and the logs beside them
        // apart.
        const QString path = makeYearFile(QStringLiteral("S%1/2007.rwd").arg(++n), 2007);
        if (c.prepare) {
            // The connection lives only in this block, so it is gone before the application opens
            // the same file.
            JetDb db;
            db.Open(path);
            c.prepare(db);
        }
        PromptScript prompts;
        prompts.answer(IDYES);  // an older version is upgraded
        VkModalScript script;
        script.then(logIn(u"101"_s, QString()));
        ASSERT_TRUE(app.OpenYearFile(path)) << c.name;
        EXPECT_EQ(column(path, u"SELECT CsVal FROM SysCsTab WHERE Cs=4 ORDER BY CsN"_s).value(0), c.calendarFirst)
            << c.name;
        // The rebuilt calendar has as many rows as the untouched one: old rows are replaced, not
        // added to.
        EXPECT_EQ(column(path, u"SELECT Count(*) FROM SysCsTab WHERE Cs=4"_s), QStringList{u"13"_s});
        // Joins the two columns into one text, so the expected pair "0" and "5" is compared as
        // "0/5".
        EXPECT_EQ(column(path, u"SELECT CsNa & '/' & CsVal FROM SysCsTab WHERE Cs=9133 AND CsN=1"_s),
                  QStringList{c.version.join(u'/')})
            << c.name;
        EXPECT_EQ(column(path, u"SELECT CsVal FROM SysCsTab WHERE Cs=9133 AND CsN=2"_s), QStringList{c.product})
            << c.name;
        app.GetLogTaskPtr()->EndWork();
        app.GetYearFile().Close();
    }
}

// Another operator's long write that reaches the file once the login dialog has let the
// operator in keeps the version stamp from being stored: the busy message with 重试, never a
// plain message that ends the program; 重试 once he is done finishes the login, 取消 ends it as
// the dialog's 取消 would, with the file closed.
TEST_F(LoginTest, ALongWriteAfterTheDialogIsBusyAndRetryFinishesTheLogin)
{
    const BusyWaitTimings timings(300, 5000);
    const QString stamp = u"Zelquin财务软件（测试版）"_s;
    int n = 0;
    for (const int answer : {IDRETRY, IDCANCEL}) {
        SCOPED_TRACE(answer == IDRETRY ? "重试" : "取消");
        const QString path = makeYearFile(QStringLiteral("W%1/2007.rwd").arg(++n), 2007);
        {
            JetDb db;
            db.Open(path);
            // The version is already 0/5 and only the product text is old. The login therefore
            // asks no upgrade question, and storing the stamp is the write that meets the lock.
            stampVersion(db, u"0"_s, u"5"_s, u"旧软件"_s);
        }
        std::unique_ptr<OtherOperatorLock> other;
        PromptScript prompts;
        // The lock is released for either answer. 重试 then finds the file free, and after 取消 the
        // check below can read it.
        prompts.answer(answer, [&] { other.reset(); });
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            // The order matters: the dialog is accepted first and the lock taken after, so the
            // dialog's own work is not disturbed and only what follows it finds the file held.
            logIn(u"101"_s, QString())(d);
            other = std::make_unique<OtherOperatorLock>(path, "IMMEDIATE");
            EXPECT_TRUE(other->held());
        });
        EXPECT_EQ(app.OpenYearFile(path), answer == IDRETRY);
        EXPECT_EQ(prompts.messages(), QStringList{u"数据文件“2007.rwd”正忙，请稍后再试！"_s});
        ASSERT_FALSE(prompts.shown().empty());
        EXPECT_EQ(prompts.shown().at(0).style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        // The single answer was used up; together with the one expected message this shows that
        // the retry succeeded at once.
        EXPECT_EQ(prompts.pending(), 0);
        EXPECT_EQ(app.GetYearFile().m_database.IsOpen(), answer == IDRETRY);
        EXPECT_EQ(column(path, u"SELECT CsVal FROM SysCsTab WHERE Cs=9133 AND CsN=2"_s),
                  QStringList{answer == IDRETRY ? stamp : u"旧软件"_s});
        app.GetLogTaskPtr()->EndWork();
        app.GetYearFile().Close();
    }
}

TEST_F(LoginTest, LoggingInAgainAsAnotherOperatorAndToAnotherYear)
{
    VkModalScript script;
    // Three logins in a row: the first belongs to OpenYearFile, the other two to the OnLoginAgain
    // calls, the last of which also changes the file.
    script.then(logIn(u"101"_s, QString()))
        .then(logIn(u"102"_s, u"zs1"_s))
        .then(logIn(u"101"_s, QString(), b2008));
    ASSERT_TRUE(app.OpenYearFile(a2007));
    app.OnLoginAgain();
    EXPECT_EQ(app.GetYearFile().GetOperatorNo(), u"102"_s);
    app.OnLoginAgain();
    EXPECT_EQ(app.GetYearFile().GetPathName(), b2008);
    EXPECT_EQ(app.GetYearFile().GetOperatorNo(), u"101"_s);
    // Every start in this log has its end before the next start. The end of 102 is still written
    // here, although the login that caused it went to the other year, whose log holds just its own
    // start.
    EXPECT_EQ(logNotes(a2007), (QStringList{u"操作员：管理员(101) 开始工作"_s, u"操作员：管理员(101) 结束工作"_s,
                                            u"操作员：张三(102) 开始工作"_s, u"操作员：张三(102) 结束工作"_s}));
    EXPECT_EQ(logNotes(b2008), QStringList{u"操作员：管理员(101) 开始工作"_s});
    EXPECT_TRUE(app.terminations.isEmpty());
}

// The standard interface import ends with a login on the rebuilt file: its unit name is in
// the title at once, and the file, made as a new one of this version, asks nothing.
TEST_F(LoginTest, AnImportedYearFileIsLoggedInAgainWithoutAnUpgradeQuestion)
{
    VkModalScript script;
    script.then(logIn(u"101"_s, QString()));
    ASSERT_TRUE(app.OpenYearFile(a2007));
    const QString exchange = folders.path(u"exchange"_s);
    ASSERT_TRUE(QDir().mkpath(exchange));
    ASSERT_TRUE(app.ExportStandard(exchange));
    {
        QFile description(QDir(exchange).filePath(u"Format.int"_s));
        ASSERT_TRUE(description.open(QIODevice::ReadWrite));
        QByteArray text = description.readAll();
        // The exported file is in GB18030, so both the name to find and its replacement are
        // encoded the same way before the bytes are compared.
        text.replace(ToGb18030(u"甲公司"_s), ToGb18030(u"丙公司"_s));
        // Reading left the position at the end. Cutting the file to nothing moves it back to the
        // start, so the new text replaces the old instead of following it.
        description.resize(0);
        description.write(text);
    }
    PromptScript prompts;
    prompts.answer(IDYES);
    // Takes the import's folder dialog. The login handler queued after it must stay second, as the
    // dialogs come in that order.
    script.then([&](CVkDlg& d) {
        d.GetDlgItemAs<QLineEdit>(1013)->setText(exchange);
        d.SendCommand(IDOK);
    });
    script.then(logIn(u"101"_s, QString()));
    app.OnImportStandard();
    // The question and where the old file was kept; no upgrade question.
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_TRUE(prompts.messages()[0].startsWith(u"单位名称：丙公司\n"_s)) << prompts.messages()[0].toStdString();
    EXPECT_TRUE(prompts.messages()[1].startsWith(u"标准接口数据已导入。\n原数据文件已保存为："_s)) << prompts.messages()[1].toStdString();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(app.GetYearFile().GetPathName(), a2007);
    EXPECT_EQ(app.GetYearFile().GetOperatorNo(), u"101"_s);
    EXPECT_EQ(app.GetMainFrame()->windowTitle(), u"Zelquin财务软件(测试)：丙公司("_s + a2007 + u')');
    EXPECT_EQ(column(a2007, u"SELECT CsNa & '/' & CsVal FROM SysCsTab WHERE Cs=9133 AND CsN=1"_s), QStringList{u"0/5"_s});
    EXPECT_TRUE(app.terminations.isEmpty());
}

// The login that follows an import starts with an empty password field (操作员口令 of the
// file dialog); the operator's Alt+1 there (the command to log in again) types nothing, and
// one Enter logs in an operator without a password.
TEST_F(LoginTest, TheLoginAfterAnImportStartsEmptyAndOneEnterLogsIn)
{
    for (const bool fileDialog : {true}) {
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            // Each dialog has a check box that selects the kind shown next time: 1056 in the file
            // dialog leads away from it, 1053 in the account sets leads to it. It is set before
            // logIn, which closes the dialog.
            if (auto* files = dynamic_cast<CVkzwFileDlg*>(&d))
                files->GetDlgItemAs<QCheckBox>(1056)->setChecked(!fileDialog);
            else
                d.GetDlgItemAs<QCheckBox>(1053)->setChecked(fileDialog);
            logIn(u"101"_s, QString())(d);
        });
        ASSERT_TRUE(app.OpenYearFile(a2007));
        const QString exchange = folders.path(u"exchange"_s);
        ASSERT_TRUE(QDir().mkpath(exchange));
        ASSERT_TRUE(app.ExportStandard(exchange));
        PromptScript prompts;
        prompts.answer(IDYES);
        script.then([&](CVkDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1013)->setText(exchange);
            d.SendCommand(IDOK);
        });
        // Starts with a text that cannot pass, so the later check for an empty field fails if the
        // login dialog never came.
        QString shown = u"no login"_s;
        bool wasFileDialog = false;
        script.then([&](CVkDlg& d) {
            // Focus arrives with activation and through the event loop; without both steps the
            // focus check below would look too early.
            QApplication::setActiveWindow(&d);
            QCoreApplication::processEvents();
            wasFileDialog = dynamic_cast<CVkzwFileDlg*>(&d) != nullptr;
            auto* password = d.GetDlgItemAs<QLineEdit>(wasFileDialog ? 1105 : 1049);
            EXPECT_TRUE(password->isVisible() && password->isEnabled());
            QWidget* focus = QApplication::focusWidget();
            EXPECT_EQ(focus ? focus->objectName() : u"none"_s, password->objectName());
            // The event carries the text "1" along with Alt, as a real key press can, so the field
            // has to refuse it because of the modifier.
            QKeyEvent alt(QEvent::KeyPress, Qt::Key_1, Qt::AltModifier, u"1"_s);
            QApplication::sendEvent(password, &alt);
            shown = password->text();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
            QApplication::sendEvent(password, &enter);
            QCoreApplication::processEvents();
            // If Enter did not log in, the dialog is cancelled here; the test then fails at its
            // checks instead of waiting for ever.
            if (d.isVisible())
                d.SendCommand(IDCANCEL);
        });
        app.OnImportStandard();
        EXPECT_EQ(wasFileDialog, fileDialog);
        EXPECT_EQ(shown, QString());
        EXPECT_EQ(script.pending(), 0);
        ASSERT_EQ(prompts.messages().size(), 2) << prompts.messages().join(u'|').toStdString();
        EXPECT_TRUE(prompts.messages()[1].startsWith(u"标准接口数据已导入。"_s)) << prompts.messages()[1].toStdString();
        EXPECT_EQ(app.GetYearFile().GetOperatorNo(), u"101"_s);
        EXPECT_TRUE(app.GetYearFile().m_database.IsOpen());
    }
}

// Logging in again while another operator holds the file alone: the busy message with 重试
// comes before the login dialog. 取消 keeps the login as it was without a dialog; 重试 once he
// is done shows the dialog with the unit and its operators, and only its 确定 logs in.
TEST_F(LoginTest, LoggingInAgainBesideAnExclusiveHoldAsksBeforeTheDialog)
{
    const BusyWaitTimings timings(300, 600000);
    for (const int answer : {IDCANCEL, IDRETRY}) {
        SCOPED_TRACE(answer == IDRETRY ? "重试" : "取消");
        VkModalScript script;
        script.then(logIn(u"102"_s, u"zs1"_s));
        ASSERT_TRUE(app.OpenYearFile(a2007));
        // Taken only after the first login, so the hold stands between the operator's existing
        // login and the command to log in again.
        auto other = std::make_unique<OtherOperatorLock>(a2007, "EXCLUSIVE");
        ASSERT_TRUE(other->held());
        PromptScript prompts;
        prompts.answer(answer, [&] { other.reset(); });
        QStringList operators;
        QString unit;
        script.then([&](CVkDlg& d) {
            // Control 1001 belongs to the file dialog, so the handler relies on that dialog being
            // the one shown.
            auto* list = d.GetDlgItemAs<QComboBox>(1001);
            for (int i = 0; i < list->count(); ++i)
                operators << list->itemText(i).trimmed().left(3);
            unit = d.GetDlgItemAs<QLabel>(1134)->text();
            logIn(u"103"_s, QString())(d);
        });
        app.OnLoginAgain();
        ExpectTheBusyMessageWithRetry(prompts);
        EXPECT_EQ(prompts.messages().size(), 1);
        // Named by the command the operator gave, not by a step inside it.
        EXPECT_TRUE(prompts.messages().value(0).startsWith(u"操作环境注册："_s)) << prompts.messages().value(0).toStdString();
        // Empty only if the callback of the busy message ran, since nothing else releases the
        // lock.
        EXPECT_FALSE(other);
        if (answer == IDCANCEL) {
            // The handler for the dialog is still waiting: after 取消 no dialog was shown.
            EXPECT_EQ(script.pending(), 1);
            EXPECT_EQ(app.GetYearFile().GetOperatorNo(), u"102"_s);
            EXPECT_TRUE(app.GetYearFile().m_database.IsOpen());
        } else {
            EXPECT_EQ(script.pending(), 0);
            EXPECT_EQ(operators, (QStringList{u"101"_s, u"102"_s, u"103"_s}));
            EXPECT_EQ(unit, u"甲公司"_s);
            EXPECT_EQ(app.GetYearFile().GetOperatorNo(), u"103"_s);
        }
        app.GetLogTaskPtr()->EndWork();
        app.GetYearFile().Close();
    }
}

TEST_F(LoginTest, ACancelledOrFailedReloginKeepsTheOperatorWhereHeWas)
{
    VkModalScript script;
    script.then(logIn(u"102"_s, u"zs1"_s));
    ASSERT_TRUE(app.OpenYearFile(a2007));
    const QString title = app.GetMainFrame()->windowTitle();

    // Cancelled: the same file for the same operator.
    script.cancel();
    app.OnLoginAgain();
    EXPECT_EQ(app.GetYearFile().GetPathName(), a2007);
    EXPECT_EQ(app.GetYearFile().GetOperatorNo(), u"102"_s);
    EXPECT_TRUE(app.GetYearFile().m_database.IsOpen());

    // The chosen file is gone by the time it is opened: the old login stays.
    script.then([&](CVkDlg& d) {
        // The rename comes after IDOK, so the file exists while the dialog checks it and is
        // missing when the application goes on to open it.
        const QString moved = b2008 + u".away"_s;
        logIn(u"101"_s, QString(), b2008)(d);
        QFile::rename(b2008, moved);
    });
    PromptScript prompts;
    app.OnLoginAgain();
    EXPECT_EQ(prompts.messages(), QStringList{u"“"_s + b2008 + u"”\n该文件不存在！"_s});
    EXPECT_EQ(app.GetYearFile().GetPathName(), a2007);
    EXPECT_EQ(app.GetYearFile().GetOperatorNo(), u"102"_s);
    EXPECT_TRUE(app.GetYearFile().m_database.IsOpen());
    EXPECT_EQ(app.GetMainFrame()->windowTitle(), title);
    EXPECT_TRUE(app.terminations.isEmpty());
    // No 结束工作 and no second start: the failed attempts neither ended the old work nor logged it in
    // anew.
    EXPECT_EQ(logNotes(a2007), QStringList{u"操作员：张三(102) 开始工作"_s});
}

TEST_F(LoginTest, ALogThatCannotBeOpenedEndsTheProgram)
{
    {
        // The name logNotes would read for a2007. The bytes are there before the login, so opening
        // the log is what fails.
        QFile damaged(setsRoot() + u"/A/2007_rwd.vlg"_s);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("damaged");
    }
    PromptScript prompts;
    VkModalScript script;
    script.then(logIn(u"101"_s, QString()));
    EXPECT_FALSE(app.OpenYearFile(a2007));
    // The test application records the exit code instead of ending, so the single termination with
    // code 1 can be checked.
    EXPECT_EQ(app.terminations, QList<int>{1});
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith(u"无法打开日志文件"_s));
}

TEST_F(LoginTest, TheReloginCommandWaitsForTheDocumentsToClose)
{
    // Asks for the command's state only: with a CCmdUI passed along, OnCmdMsg updates it and the
    // command itself is not run.
    const auto enabled = [this] {
        CCmdUI ui(ID_LOGIN_AGAIN);
        EXPECT_TRUE(app.OnCmdMsg(ID_LOGIN_AGAIN, &ui));
        return ui.m_bEnabled;
    };
    EXPECT_TRUE(enabled());
    QMdiSubWindow* document = app.GetMainFrame()->GetMdiArea()->addSubWindow(new QWidget);
    document->show();
    // Shown and made active, so that the frame has an open document in the state a user would see.
    app.GetMainFrame()->GetMdiArea()->setActiveSubWindow(document);
    EXPECT_FALSE(enabled());
}

} // namespace
