/*
 * Runs the application's start, the closing of its main window and its exit, and checks the
 * settings database, main frame, module tabs and operator rights that result. A start opens the
 * settings, registers the modules, creates the frame and restores the saved tab; most tests run it
 * through InitInstance, while others call single steps to prepare or watch something in between.
 * Data passes from one run to the next through the settings file below the user folders, so a test
 * that needs a clean start makes its own UserFolders before its TestApp. Free functions such as
 * GetCurrentDataType are checked against the application under test.
 */
#include "AppTestSupport.h"

#include "app/VkMainFrm.h"
#include "formula/FormulaHost.h"
#include "formula/VkVarTab.h"
#include "ui/CaculateDlg.h"
#include "ui/VkPrintHost.h"
#include "data/SysCsTab.h"
#include "platform/Prompt.h"
#include "support/OtherOperatorLock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QTabBar>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set on the class before a test opens a database, so that the default already applies
        // when a test meets a file held by someone else.
        JetDb::SetDefaultBusyTimeout(200);
        // The hook runs when the modules are registered, and the order of the add calls becomes
        // the order of the tabs. Tab indexes start at 0 and module numbers at 1, so module 3 is
        // tab 2 and the valid indexes are 0 to 2.
        app.onRegisterModules = [](TestApp& a) {
            a.add(1, u"复式账"_s, 309);
            a.add(2, u"单式账"_s, 310);
            a.add(3, u"报表"_s, 304);
        };
        // InitInstance accepts an empty list or a single file, so this is the simplest command
        // line that starts.
        app.SetCommandLine({});
    }
    // A personal settings database made beforehand, holding these rows.
    void presetSettings(const QList<std::tuple<int, int, QString>>& rows)
    {
        const QString path = app.GetSettingsDatabasePath();
        // The application has not run yet, so the folder may not exist. mkpath also succeeds when
        // it does.
        QDir().mkpath(QFileInfo(path).absolutePath());
        JetDb db;
        db.Create(path);
        // The application asks for SysCsTab, so table names must match regardless of case.
        db.Execute(u"CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,CSNA CHAR(200),CSVAL CHAR(200))"_s, dbFailOnError);
        for (const auto& [cs, csn, value] : rows) {
            CSysCsTab row;
            row.Set(cs, csn, QString(), value);
            CSysCsTab(&db).Insert(row, nullptr, dbFailOnError);
        }
    }
    // Reads through a connection of its own, so it sees what reached the file and not what the
    // application still holds in memory.
    QString settingsValue(int cs, int csn)
    {
        JetDb db;
        db.Open(app.GetSettingsDatabasePath());
        return CSysCsTab(&db).GetValue(cs, csn);
    }

    // Declared before app so that the folders exist when the application is constructed and
    // outlive it on destruction.
    UserFolders folders;
    TestApp app;
};

// The file name comes from the running program: an executable named abc gives abc.PST. baseName
// cuts at the first dot, so abc.x.y would give the same name.
TEST_F(StartupTest, TheSettingsDatabaseLivesInTheUsersConfigFolder)
{
    const QString path = app.GetSettingsDatabasePath();
    EXPECT_TRUE(path.startsWith(folders.path(u"config"_s) + u'/')) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).fileName(), QFileInfo(QCoreApplication::applicationFilePath()).baseName() + u".PST"_s);
}

TEST_F(StartupTest, FirstStartCreatesTheSettingsDatabase)
{
    ASSERT_FALSE(QFileInfo::exists(app.GetSettingsDatabasePath()));
    ASSERT_TRUE(app.OpenSettingsDatabase());
    JetDb* settings = app.GetSettingsDatabasePtr();
    EXPECT_TRUE(settings->IsOpen());
    EXPECT_EQ(GetSettingsDatabase(), settings);
    QStringList fields;
    // Names are compared in upper case, so the test fixes the fields and their order but not their
    // spelling.
    for (const JetFieldInfo& f : settings->Fields(u"SysCsTab"_s))
        fields << f.name.toUpper();
    EXPECT_EQ(fields, (QStringList{u"CS"_s, u"CSN"_s, u"CSNA"_s, u"CSVAL"_s}));
    ASSERT_EQ(settings->Indexes(u"SysCsTab"_s).size(), 1u);
    // The index covers CS alone, although a value is looked up by CS and CSN together.
    EXPECT_EQ(settings->Indexes(u"SysCsTab"_s)[0].fields, QStringList{u"CS"_s});
    // The new table has no row for the log switch, and a missing row means on.
    EXPECT_TRUE(app.IsLogOn());
}

// The switch is compared as text, not as a number: "0" alone turns the log off, while "00" and an
// empty value leave it on like a missing row.
TEST_F(StartupTest, LogSwitchFromTheSettingsDatabase)
{
    const struct {
        const char16_t* value;  // null: no row
        bool on;
    } cases[] = {{nullptr, true}, {u"0", false}, {u"00", true}, {u"1", true}, {u"", true}};
    for (const auto& c : cases) {
        // New folders for each case, or a case would find the settings file of the one before.
        UserFolders own;
        TestApp probe;
        // For a null value not even the file is made, so OpenSettingsDatabase has to create it.
        // Otherwise the switch is stored in the row with CS 0 and CSN 0.
        if (c.value)
            [&] {
                const QString path = probe.GetSettingsDatabasePath();
                QDir().mkpath(QFileInfo(path).absolutePath());
                JetDb db;
                db.Create(path);
                db.Execute(u"CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,CSNA CHAR(200),CSVAL CHAR(200))"_s, dbFailOnError);
                db.Execute(u"INSERT INTO SysCsTab(CS,CSN,CSNA,CSVAL) VALUES(0,0,'',?)"_s, {QString::fromUtf16(c.value)},
                           dbFailOnError);
            }();
        ASSERT_TRUE(probe.OpenSettingsDatabase());
        EXPECT_EQ(probe.IsLogOn(), c.on) << (c.value ? QString::fromUtf16(c.value).toStdString() : "no row");
    }
}

TEST_F(StartupTest, ASettingsFileThatIsNoDatabaseEndsStartUpWithAMessage)
{
    const QString path = app.GetSettingsDatabasePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database");
    // Closed before the start so that the bytes are on disk when the application looks at them.
    file.close();

    PromptScript script;
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages()[0].startsWith(u"个人设置数据库无法打开，也无法建立！"_s));
    // The style also carries the button bits, so the mask picks out the icon before comparing.
    EXPECT_EQ(script.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
    // "not a database" is 14 bytes. A file the start did not make itself may be the user's data,
    // so it must be neither replaced nor removed.
    EXPECT_EQ(QFileInfo(path).size(), 14);  // left as it was
    // The start ends at the settings, before the modules are registered and the frame is created.
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    EXPECT_TRUE(app.GetModules().isEmpty());
}

TEST_F(StartupTest, AHalfMadeSettingsFileIsRemoved)
{
    // The hook throws while the tables are being made, which leaves a file that this start began
    // and could not finish.
    app.settingsTables = [](JetDb&) {
        throw JetError(JetErrorClass::IO, u"disk full"_s);
    };
    PromptScript script;
    EXPECT_FALSE(app.OpenSettingsDatabase());
    // Unlike a foreign file, one that failed during its own creation is deleted, and the
    // connection to it is closed.
    EXPECT_FALSE(QFileInfo::exists(app.GetSettingsDatabasePath()));
    EXPECT_FALSE(app.GetSettingsDatabasePtr()->IsOpen());
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages()[0].startsWith(u"个人设置数据库建立失败！\n"_s));
    // The ending is the operator's wording for the IO error class; the thrown text "disk full"
    // does not take its place.
    EXPECT_TRUE(script.messages()[0].endsWith(u"数据文件无法读写（磁盘已满、文件只读或没有权限）！"_s));

    // The next start makes the file afresh.
    app.settingsTables = nullptr;
    // The same object opens the settings now, so a failed attempt must leave nothing behind that
    // blocks another.
    EXPECT_TRUE(app.OpenSettingsDatabase());
}

TEST_F(StartupTest, ASettingsFileLeftWithoutItsTableGetsIt)
{
    const QString path = app.GetSettingsDatabasePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The block ends this connection before the application opens the file. The result is a
        // valid database without tables, which is completed instead of refused.
        JetDb db;
        db.Create(path);
    }
    ASSERT_TRUE(app.OpenSettingsDatabase());
    EXPECT_TRUE(app.GetSettingsDatabasePtr()->TableExists(u"SysCsTab"_s));
}

// Tab 0 is selected first, then the stored index if it names a tab. With three tabs "2" gives 0,
// 2. "3" is one past the last, so it falls back to 0 like "-1" and "abc" and gives 0, 0. Without a
// row there is no second selection.
TEST_F(StartupTest, SavedTabIndexIsReselectedAfterTabZero)
{
    const struct {
        const char16_t* stored;  // null: no row
        QList<int> selections;
    } cases[] = {
        {nullptr, {0}}, {u"2", {0, 2}}, {u"1", {0, 1}}, {u"0", {0, 0}},
        {u"5", {0, 0}}, {u"3", {0, 0}}, {u"-1", {0, 0}}, {u"abc", {0, 0}},
    };
    for (const auto& c : cases) {
        UserFolders own;
        TestApp probe;
        probe.onRegisterModules = app.onRegisterModules;
        if (c.stored)
            [&] {
                const QString path = probe.GetSettingsDatabasePath();
                QDir().mkpath(QFileInfo(path).absolutePath());
                JetDb db;
                db.Create(path);
                db.Execute(u"CREATE TABLE SYSCSTAB(CS LONG,CSN LONG,CSNA CHAR(200),CSVAL CHAR(200))"_s, dbFailOnError);
                db.Execute(u"INSERT INTO SysCsTab(CS,CSN,CSNA,CSVAL) VALUES(1201,-2,'初始模块标签索引',?)"_s,
                           {QString::fromUtf16(c.stored)}, dbFailOnError);
            }();
        // The steps of the start are called one by one because the signal can only be connected
        // once the frame exists, and must be connected before RestoreModuleTab makes its
        // selections.
        ASSERT_TRUE(probe.OpenSettingsDatabase());
        probe.RegisterModules();
        ASSERT_TRUE(probe.CreateMainFrame());
        QList<int> seen;
        // Selecting the tab that is already current must emit too, or the cases expecting 0, 0
        // would see a single entry.
        QObject::connect(probe.GetMainFrame()->GetTemplateBox(), &CVkTemplateBox::moduleSelected,
                         [&seen](int index) { seen << index; });
        probe.RestoreModuleTab();
        const QString label = c.stored ? QString::fromUtf16(c.stored) : u"no row"_s;
        EXPECT_EQ(seen, c.selections) << label.toStdString();
        EXPECT_EQ(probe.GetMainFrame()->GetTemplateBox()->GetSelectedIndex(), c.selections.last());
        // The index alone is not enough: the module other code gets as current must follow the
        // tab.
        EXPECT_EQ(GetCurrentDataType(), probe.GetModules()[c.selections.last()]);
    }
}

TEST_F(StartupTest, StartsRegistersTheModulesInOrderAndShutsDownCleanly)
{
    PromptScript script;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(script.shown().empty());

    ASSERT_EQ(app.GetModules().size(), 3);
    // Number and label are joined, as in "1复式账", so one comparison covers numbers, labels and
    // order.
    QStringList labels;
    for (CVkDataType* module : app.GetModules())
        labels << QString::number(module->GetId()) + module->GetLabel();
    EXPECT_EQ(labels, (QStringList{u"1复式账"_s, u"2单式账"_s, u"3报表"_s}));

    CVkMainFrm* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), u"Zelquin财务软件(测试版)"_s);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(GetPromptCaption(), u"Zelquin财务软件(测试版)"_s);
    // Message boxes carry the frame's icon.
    const QImage icon = frame->windowIcon().pixmap(32).toImage();
    // Two null images compare equal, so without this check the next comparison would pass with no
    // icon at all.
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(QMessageBox().windowIcon().pixmap(32).toImage(), icon);
    QTabBar* tabs = frame->GetTemplateBox()->GetTabBar();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(2), u"报表"_s);
    EXPECT_EQ(tabs->currentIndex(), 0);
    // Lets pending show and layout events run, since the visibility and height of the tabs are
    // read next.
    QApplication::processEvents();
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_GT(tabs->height(), 0);
    EXPECT_TRUE(IsTemplateBoxVisible());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), u"805"_s) << "the start-up picture is gone";
    EXPECT_TRUE(QFileInfo::exists(app.GetSettingsDatabasePath()));
    // The desktop entry is new in these folders, so the desktop is refreshed once. A second start
    // with the entry in place does not refresh it.
    EXPECT_EQ(app.desktopRefreshes, 1);
    EXPECT_TRUE(QFileInfo::exists(folders.path(u"data/applications/zirurad-vkrwtest.desktop"_s)));

    tabs->setCurrentIndex(1);  // the operator picks the single-entry books
    EXPECT_EQ(GetCurrentDataType(), app.GetModules()[1]);
    // The dialog number becomes the CSN below CS 9001, and the four numbers are stored as one text
    // separated by blanks, here "10 20 310 220".
    app.GetDlgPlacement().Remember(814, CVkDlgPlacement::Rect{10, 20, 310, 220});
    // Drops what the start logged, so that the list below holds just the calls made by closing.
    CallLog().clear();
    EXPECT_TRUE(frame->close());
    // Each module is asked once, in the order of registration.
    EXPECT_EQ(CallLog(), (QStringList{u"1:SavePaneSettings"_s, u"2:SavePaneSettings"_s, u"3:SavePaneSettings"_s}));
    EXPECT_EQ(app.ExitInstance(), 0);
    // Read after ExitInstance, when the tab and the dialog places have been stored. The value is
    // the tab index 1, not the module number 2.
    EXPECT_EQ(settingsValue(1201, -2), u"1"_s);
    EXPECT_EQ(settingsValue(9001, 814), u"10 20 310 220"_s);
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(StartupTest, StartUpGivesTheLowerFoldersTheirEvaluatorPrinterAndHost)
{
    ASSERT_TRUE(app.InitInstance());
    double value = 0;
    QString message;
    ASSERT_TRUE(GetCalculatorEvaluator());
    // Multiplication binds first, so the result is 7; plain left to right would give 9.
    EXPECT_TRUE(GetCalculatorEvaluator()(u"1+2*3"_s, &value, &message));
    EXPECT_EQ(value, 7.0);
    // A formula with an open bracket fails by returning false and filling the message.
    EXPECT_FALSE(GetCalculatorEvaluator()(u"(1+2"_s, &value, &message));
    EXPECT_FALSE(message.isEmpty());
    ASSERT_NE(GetPrintHost(), nullptr);
    EXPECT_EQ(GetPrintHost()->GetMinPrintMarginX(), app.GetMinPrintMarginX());
    ASSERT_NE(GetFormulaHost(), nullptr);
    EXPECT_EQ(GetFormulaHost()->GetOperatorName(), app.GetYearFile().GetOperatorName());
    CVkVarTab variables;
    // Module 1 is registered and 99 is not, so an unknown number is answered with false.
    EXPECT_TRUE(GetFormulaHost()->GetTemplateVariables(1, variables));
    EXPECT_FALSE(GetFormulaHost()->GetTemplateVariables(99, variables));
    app.GetMainFrame()->close();
    app.ExitInstance();
}

TEST_F(StartupTest, ASecondStartRestoresTheTabAndRewritesNothingOnTheDesktop)
{
    ASSERT_TRUE(app.InitInstance());
    app.GetMainFrame()->GetTemplateBox()->GetTabBar()->setCurrentIndex(2);
    app.GetMainFrame()->close();
    app.ExitInstance();

    // Has no UserFolders of its own on purpose: it finds the settings and the desktop entry that
    // the first run left.
    TestApp again;
    again.onRegisterModules = app.onRegisterModules;
    again.SetCommandLine({});
    ASSERT_TRUE(again.InitInstance());
    EXPECT_EQ(again.GetMainFrame()->GetTemplateBox()->GetSelectedIndex(), 2);
    EXPECT_EQ(again.desktopRefreshes, 0);
}

// An argument beginning with a dash is refused even when it stands alone, as are two files.
TEST_F(StartupTest, OnlyNothingOrOneFileOnTheCommandLineStarts)
{
    const struct {
        QStringList arguments;
        bool starts;
    } cases[] = {
        {{}, true},
        {{u"/data/账套/2007.rwd"_s}, true},
        {{u"a.rwd"_s, u"b.rwd"_s}, false},
        {{u"-p"_s}, false},
        {{u"--print-to"_s}, false},
    };
    for (const auto& c : cases) {
        UserFolders own;
        TestApp probe;
        PromptScript prompts;
        probe.SetCommandLine(c.arguments);
        testing::internal::CaptureStderr();
        EXPECT_EQ(probe.InitInstance(), c.starts) << c.arguments.join(u' ').toStdString();
        // Fetched before the continue below, because this also ends the capture and the next pass
        // cannot begin one while another is running.
        const QString terminal = QString::fromStdString(testing::internal::GetCapturedStderr());
        // A refused start may have no frame at all, so the pointer is tested before its
        // visibility.
        EXPECT_EQ(probe.GetMainFrame() && probe.GetMainFrame()->isVisible(), c.starts);
        // A refused command line is told in a box with its icon and on the terminal, naming it.
        if (c.starts)
            continue;
        ASSERT_EQ(prompts.shown().size(), 1u) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(prompts.shown().front().style & MB_ICONMASK, unsigned(MB_ICONERROR));
        EXPECT_TRUE(prompts.messages().front().contains(c.arguments.join(u' '))) << prompts.messages().front().toStdString();
        EXPECT_TRUE(terminal.contains(prompts.messages().front())) << terminal.toStdString();
    }
}

TEST_F(StartupTest, WithoutModulesNoTabIsSelected)
{
    app.onRegisterModules = nullptr;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(app.GetMainFrame()->GetTemplateBox()->GetTabCount(), 0);
    EXPECT_EQ(GetCurrentDataType(), nullptr);
}

TEST_F(StartupTest, AModuleWithoutAPaneStopsTheMainFrame)
{
    // A module whose pane cannot be created. It is registered after a good one, so the failure
    // comes when part of the work is done, and the frame must still be gone afterwards.
    struct NoPane : TestModule {
        NoPane() : TestModule(9, u"坏"_s) {}
        bool CreatePane(QWidget*) override { return false; }
    };
    app.onRegisterModules = [](TestApp& a) {
        a.add(1, u"复式账"_s);
        auto module = std::make_unique<NoPane>();
        // This module is built by hand instead of through add, so it is initialized here before
        // keep takes ownership.
        module->Initialize();
        a.keep(std::move(module));
    };
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.GetMainFrame(), nullptr);
}

// Rights of the logged-in operator, over a year file with the default operators.
class RightsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A full right code is the module number in two digits followed by the function code: 1
        // and "12" give "0112", 12 and "05" give "1205". Both turn up among the default rights of
        // operator 102.
        app.add(1, u"复式账"_s)->functionCodes = {u"12"_s};
        app.add(12, u"拆分"_s)->functionCodes = {u"05"_s};
        JetDb& db = app.GetYearFile().m_database;
        db.Create(folders.path(u"2007.rwd"_s));
        app.CreateSystemTables(db);
        app.InsertSystemDefaults(db, 2007);
        // Takes one default right away, so that 102 lacks a code the supervisor still has.
        db.Execute(u"DELETE FROM PWR WHERE OPNO='102' AND PWR='0006'"_s, dbFailOnError);
    }
    void loginAs(const QString& opno)
    {
        // The number is set directly, without opening the file as a login would. It must be set
        // before LoadRights, which loads the rights for it.
        app.GetYearFile().m_strOperatorNo = opno;
        app.GetYearFile().LoadRights();
    }

    UserFolders folders;
    TestApp app;
};

// Operator 101 is the supervisor and holds even "9999", which nobody registered. 102 holds what is
// listed for him and 103 nothing, yet an empty code is held by both.
TEST_F(RightsTest, RightTestsOfOperatorsAndTheSupervisor)
{
    const struct {
        const char16_t* opno;
        const char16_t* code;
        bool held;
    } cases[] = {
        {u"102", u"0003", true},  {u"102", u"0006", false}, {u"102", u"0001", false}, {u"102", u"0112", true},
        {u"102", u"1205", true},  {u"102", u"", true},      {u"103", u"0003", false}, {u"103", u"", true},
        {u"101", u"0001", true},  {u"101", u"0006", true},  {u"101", u"9999", true},
    };
    for (const auto& c : cases) {
        loginAs(QString::fromUtf16(c.opno));
        EXPECT_EQ(HasRight(QString::fromUtf16(c.code)), c.held)
            << QString::fromUtf16(c.opno).toStdString() << " " << QString::fromUtf16(c.code).toStdString();
        EXPECT_EQ(app.HasRight(QString::fromUtf16(c.code)), c.held);
    }
    loginAs(u"102"_s);
    EXPECT_EQ(app.GetYearFile().GetRights().split(u' ').size(), 6);  // 0003 0004 0005 0007 0112 1205
    EXPECT_TRUE(HasFunctionRight(12, u"05"_s));   // "1205"
    EXPECT_TRUE(HasFunctionRight(1, u"12"_s));    // "0112"
    EXPECT_FALSE(HasFunctionRight(1, u"13"_s));
    // Module number 0 forms the codes beginning with 00, so this asks for "0006", the right
    // deleted in SetUp.
    EXPECT_FALSE(HasFunctionRight(0, u"06"_s));
    loginAs(u"101"_s);
    EXPECT_TRUE(HasFunctionRight(0, u"06"_s));
    EXPECT_TRUE(HasFunctionRight(2, u"99"_s));
}

TEST(TabLabelTest, StoredLabelsReplaceTheModulesOwn)
{
    UserFolders folders;
    {
        // The block destroys the first application, so the labels can reach the second one only
        // through what was stored.
        TestApp app;
        TestModule* ledger = app.add(1, u"复式账"_s);
        ledger->SetLabel(u"总账"_s);
        ledger->SaveTabLabel();
        TestModule* books = app.add(2, u"单式账"_s);
        books->SetLabel(QString());
        books->SaveTabLabel();
    }
    TestApp app;
    EXPECT_EQ(app.add(1, u"复式账"_s)->GetLabel(), u"总账"_s);
    EXPECT_EQ(app.add(2, u"单式账"_s)->GetLabel(), QString());  // an empty label is a label
    EXPECT_EQ(app.add(3, u"报表"_s)->GetLabel(), u"报表"_s);      // nothing stored
}

// The personal settings file another copy of the program holds, met at the start, on closing
// the main window and at exit: the busy message with 重试 and 取消, never a plain message or the
// engine's text. 重试 once the other has let go reads the file; 取消 ends the start, closes the
// window and ends the program without what they would have stored.
TEST_F(StartupTest, NoWindowCommandShowsTheEnginesTextForABusyFile)
{
    // The log switch is preset to off because on is the value without a row: reading off after the
    // retry proves that the row was really read.
    presetSettings({{0, 0, u"0"_s}});
    const QString path = app.GetSettingsDatabasePath();
    const QString busy = u"数据文件“"_s + QFileInfo(path).fileName() + u"”正忙，请稍后再试！"_s;
    std::unique_ptr<OtherOperatorLock> held;
    bool wasHeld = false;
    // Records whether the lock was obtained, so that a case in which the file was never busy fails
    // instead of passing unnoticed.
    const auto hold = [&] {
        held = std::make_unique<OtherOperatorLock>(path, "EXCLUSIVE");
        wasHeld = held->held();
    };
    // The cases share one application and depend on their order: the first leaves the settings
    // open, the second closes them, the third opens them again and the last exits.
    const struct {
        const char* name;
        std::function<void()> run;  // calls hold() just before the file is met
        bool retry = false;         // 重试 once the other has let go, else 取消
    } cases[] = {
        {"启动: 读个人设置",
         [&] {
             hold();
             EXPECT_TRUE(app.OpenSettingsDatabase());
             EXPECT_FALSE(app.IsLogOn()) << "the switch was not read";
         },
         true},
        {"启动: 放弃读个人设置",
         [&] {
             // Closed first so that the next open has to meet the file again.
             app.GetSettingsDatabasePtr()->Close();
             hold();
             EXPECT_FALSE(app.OpenSettingsDatabase());
             EXPECT_FALSE(app.GetSettingsDatabasePtr()->IsOpen());
         }},
        {"关闭主窗口: 存布局",
         [&] {
             // A failed ASSERT leaves only this lambda; hold is then not reached, and the check of
             // wasHeld reports it too.
             ASSERT_TRUE(app.OpenSettingsDatabase());
             ASSERT_TRUE(app.CreateMainFrame());
             app.GetMainFrame()->show();
             hold();
             app.GetMainFrame()->close();
             EXPECT_FALSE(app.GetMainFrame()->isVisible()) << "the window stayed open";
         }},
        {"退出: 存对话框位置",
         [&] {
             hold();
             app.ExitInstance();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wasHeld = false;
        PromptScript prompts;
        // For a retry the lock is released from within the answer, so the second attempt finds the
        // file free. For a cancel it stays until the command has returned.
        if (c.retry)
            prompts.answer(IDRETRY, [&] { held.reset(); });
        else
            prompts.answer(IDCANCEL);
        c.run();
        EXPECT_TRUE(wasHeld) << "the file was never held";
        held.reset();
        ASSERT_FALSE(prompts.shown().empty());
        EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        // Exactly one message: after a cancel the operator must not be asked again for the same
        // file.
        EXPECT_EQ(prompts.messages(), QStringList{busy});
        EXPECT_EQ(prompts.pending(), 0);
        ExpectNoEngineText(prompts.messages());
    }
}

} // namespace
