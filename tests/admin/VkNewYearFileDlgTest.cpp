#include "AdminTestSupport.h"
#include "support/OtherProcess.h"

#include "admin/VkLogDb.h"
#include "admin/VkNewYearFileDlg.h"
#include "data/AccountCalendar.h"
#include "support/OtherOperatorLock.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

class VkNewYearFileDlgTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        folder = setsRoot() + u"/A"_s;
        y2005 = makeYearFile(u"A/2005.rwd"_s, 2005, u"甲公司"_s,
                             {{u"101"_s, u"管理员"_s, {}}, {u"102"_s, u"张三"_s, u"zs1"_s}});
        y2007 = makeYearFile(u"A/2007.rwd"_s, 2007, u"甲公司"_s);
        // Settings a new year does not keep, and a leap day.
        for (const QString& path : {y2005, y2007}) {
            exec(path, u"INSERT INTO SysCsTab(Cs,CsN,CsNa,CsVal) VALUES(6,1,'','x')"_s);
            exec(path, u"INSERT INTO SysCsTab(Cs,CsN,CsNa,CsVal) VALUES(9000,1,'','y')"_s);
        }
        exec(y2007, u"UPDATE SysCsTab SET CsVal='20070301' WHERE Cs=4 AND CsN=3"_s);
    }
    // Logs in to the 2007 file so that entries are written.
    void login()
    {
        ASSERT_EQ(app.GetYearFile().Open(y2007, u"101"_s, 0, u"rwd"_s), 1);
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    }
    static QStringList years(CVkDlg& d)
    {
        QStringList out;
        auto* list = d.GetDlgItemAs<QListWidget>(1157);
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Types the folder and the year and presses "&N.新建"; the prompts answered as given.
    struct Created {
        QStringList messages;
        QStringList years;
        bool open = false;
        QString newFolder, newYear;
    };
    // `beforeCreate` runs once the folder's years are listed, just before 新建.
    Created create(const QString& typedFolder, const QString& year, std::vector<int> answers = {IDYES, IDOK},
                   const std::function<void()>& beforeCreate = nullptr)
    {
        Created out;
        PromptScript prompts;
        for (int a : answers)
            prompts.answer(a);
        CVkNewYearFileDlg dialog;
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1155)->setText(typedFolder);
            d.GetDlgItemAs<QLineEdit>(1105)->setText(year);
            if (beforeCreate)
                beforeCreate();
            d.SendCommand(IDOK);
            out.open = d.isVisible();
            out.years = years(d);
        });
        dialog.DoModal();
        out.messages = prompts.messages();
        out.newFolder = dialog.m_strNewFolder;
        out.newYear = dialog.m_strNewYear;
        return out;
    }
    static QStringList calendar(const QString& path)
    {
        return column(path, u"SELECT CsVal FROM SysCsTab WHERE Cs=4 ORDER BY CsN"_s);
    }

    QString folder, y2005, y2007;
};

TEST_F(VkNewYearFileDlgTest, TheListAndTheCreateButton)
{
    // Files that are no year files of the folder.
    QFile::copy(y2005, folder + u"/2003.rwd"_s);
    QFile::setPermissions(folder + u"/2003.rwd"_s, QFileDevice::ReadOwner);
    QFile::copy(y2005, folder + u"/.2004.rwd"_s);
    {
        QFile text(folder + u"/abcd.rwd"_s);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("text");
    }
    QFile::copy(y2005, folder + u"/20050.rwd"_s);

    CVkNewYearFileDlg dialog;
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto* path = d.GetDlgItemAs<QLineEdit>(1155);
        auto* year = d.GetDlgItemAs<QLineEdit>(1105);
        path->setText(folder);
        EXPECT_EQ(years(d), (QStringList{u"2005"_s, u"2007"_s}));
        const struct {
            const char16_t* year;
            bool enabled;
        } cases[] = {{u"", false},      {u"199", false},  {u"1989", false}, {u"1990", true},
                     {u"2005", false},  {u"2006", true},  {u"2008", true}};
        for (const auto& c : cases) {
            year->setText(QString::fromUtf16(c.year));
            EXPECT_EQ(d.GetDlgItem(IDOK)->isEnabled(), c.enabled) << QString::fromUtf16(c.year).toStdString();
        }
        // Another folder: the year typed so far is gone.
        year->setText(u"2006"_s);
        path->setText(setsRoot());
        EXPECT_EQ(year->text(), QString());
        EXPECT_TRUE(years(d).isEmpty());
        // Only digits, four at most.
        year->setFocus();
        TypeKeys(year, u"20a0912"_s);
        EXPECT_EQ(year->text(), u"2009"_s);
        // Every label the operator reads is Chinese: no English word beside it.
        static const QRegularExpression word(u"[A-Za-z]{2,}"_s);
        for (const QLabel* label : d.findChildren<QLabel*>())
            if (label->isVisible()) {
                EXPECT_FALSE(label->text().contains(word)) << label->text().toStdString();
            }
    });
    dialog.DoModal();
}

// A year file another operator holds alone cannot be recognised while he holds it: the list
// says so with 重试 and 取消, never leaves it out unsaid. 重试 once he has let go reads it, and
// after 取消 it is listed all the same, so that its year cannot be made a second time.
TEST_F(VkNewYearFileDlgTest, AYearFileAnotherOperatorHoldsIsSaidAndListed)
{
    const BusyWaitTimings timings(150, 600000);
    for (const int answer : {IDRETRY, IDCANCEL}) {
        SCOPED_TRACE(answer == IDRETRY ? "重试" : "取消");
        auto held = std::make_unique<OtherOperatorLock>(y2007, "EXCLUSIVE");
        ASSERT_TRUE(held->held());
        PromptScript prompts;
        prompts.answer(answer, [&] {
            if (answer == IDRETRY)
                held.reset();
        });
        CVkNewYearFileDlg dialog;
        VkModalScript script;
        QStringList listed;
        bool create2007 = true;
        script.then([&](CVkDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1155)->setText(folder);
            listed = years(d);
            d.GetDlgItemAs<QLineEdit>(1105)->setText(u"2007"_s);
            create2007 = d.GetDlgItem(IDOK)->isEnabled();
            d.SendCommand(IDCANCEL);
        });
        dialog.DoModal();
        held.reset();
        ASSERT_EQ(prompts.messages(), QStringList{u"读取年度文件：数据文件“2007.rwd”正忙，请稍后再试！"_s});
        EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        EXPECT_EQ(prompts.pending(), 0);
        EXPECT_EQ(listed, (QStringList{u"2005"_s, u"2007"_s}));
        EXPECT_FALSE(create2007) << "a year that is there could be made again";
        ExpectNoEngineText(prompts.messages());
    }
}

// Tab and Enter go as the dialog reads: the folder, its "&B", the year, the years there are,
// then 新建; so the third Enter from the year creates the file instead of opening the folder
// browser.
TEST_F(VkNewYearFileDlgTest, TabAndEnterGoFromTheYearTo新建)
{
    CVkNewYearFileDlg dialog;
    VkModalScript script;
    QStringList order;
    script.then([&](CVkDlg& d) {
        QApplication::setActiveWindow(&d);
        d.GetDlgItemAs<QLineEdit>(1155)->setText(folder);
        d.GetDlgItemAs<QLineEdit>(1105)->setText(u"2008"_s);
        d.GetDlgItem(1155)->setFocus();
        for (int i = 0; i < 5; ++i) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, u"\t"_s);
            QApplication::sendEvent(QApplication::focusWidget(), &tab);
            order << QApplication::focusWidget()->objectName();
        }
        d.GetDlgItem(1105)->setFocus();
        for (int i = 0; i < 2; ++i) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
            QApplication::sendEvent(QApplication::focusWidget(), &enter);
        }
        order << QApplication::focusWidget()->objectName();
        d.SendCommand(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(order, (QStringList{u"1074"_s, u"1105"_s, u"1157"_s, u"1"_s, u"2"_s, u"1"_s}));
}

// In a folder without year files the list is empty: Tab from the year passes it by to 新建,
// where it used to stop in the list with nothing drawn. With years in it, one row is current,
// so the focus shows on it.
TEST_F(VkNewYearFileDlgTest, TabPassesAnEmptyYearListBy)
{
    const QString empty = folder + u"/空"_s;
    ASSERT_TRUE(QDir().mkpath(empty));
    CVkNewYearFileDlg dialog;
    VkModalScript script;
    QStringList order;
    int currentWithYears = -1;
    script.then([&](CVkDlg& d) {
        QApplication::setActiveWindow(&d);
        d.GetDlgItemAs<QLineEdit>(1155)->setText(empty);
        d.GetDlgItemAs<QLineEdit>(1105)->setText(u"2008"_s);
        d.GetDlgItem(1105)->setFocus();
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, u"\t"_s);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        order << QApplication::focusWidget()->objectName();
        d.GetDlgItemAs<QLineEdit>(1155)->setText(folder);
        currentWithYears = d.GetDlgItemAs<QListWidget>(1157)->currentRow();
        d.SendCommand(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(order, QStringList{u"1"_s});
    EXPECT_EQ(currentWithYears, 0);
}

TEST_F(VkNewYearFileDlgTest, ANewYearFromTheNearestYear)
{
    login();
    const struct {
        QString year;
        QString source;
        QStringList calendarStart;  // months 1 to 3
    } cases[] = {
        {u"2006"_s, u"2005"_s, {u"20060101"_s, u"20060201"_s, u"20060301"_s}},
        {u"2008"_s, u"2007"_s, {u"20080101"_s, u"20080201"_s, u"20080301"_s}},
        {u"2003"_s, u"2005"_s, {u"20030101"_s, u"20030201"_s, u"20030301"_s}},
    };
    for (const auto& c : cases) {
        const Created out = create(folder, c.year);
        const QString path = folder + u'/' + c.year + u".rwd"_s;
        EXPECT_TRUE(out.open) << "the dialog stays open";
        EXPECT_EQ(out.messages, (QStringList{u"真的要在：\n"_s + folder + u"\n位置下建立"_s + c.year + u"年的数据文件吗？"_s,
                                             u"年度文件“"_s + folder + u'/' + c.year + u".rwd”\n创建成功！"_s}));
        EXPECT_TRUE(out.years.contains(c.year));
        EXPECT_EQ(out.newFolder, folder + u'/');
        EXPECT_EQ(out.newYear, c.year);
        ASSERT_TRUE(QFileInfo::exists(path)) << c.year.toStdString();
        EXPECT_EQ(calendar(path).mid(0, 3), c.calendarStart) << c.year.toStdString();
        EXPECT_EQ(calendar(path).value(12), c.year + u"1231"_s);
        EXPECT_EQ(column(path, u"SELECT PY & '/' & MM & '/' & NA FROM SYSTAB"_s), QStringList{c.year + u"/0/甲公司"_s});
        EXPECT_EQ(column(path, u"SELECT Count(*) FROM SysCsTab WHERE Cs=6 OR Cs=9000"_s), QStringList{u"0"_s});
        EXPECT_EQ(column(path, u"SELECT OPNO FROM OPR ORDER BY OPNO"_s),
                  column(folder + u'/' + c.source + u".rwd"_s, u"SELECT OPNO FROM OPR ORDER BY OPNO"_s));
        EXPECT_EQ(column(path, u"SELECT Count(*) FROM PWR"_s),
                  column(folder + u'/' + c.source + u".rwd"_s, u"SELECT Count(*) FROM PWR"_s));
        // The file opens as a year file of its year.
        CVkYearFile probe;
        EXPECT_EQ(probe.Open(path, u"101"_s, 0, u"rwd"_s), 1);
    }
    // The hashed passwords came along.
    const QString stored = column(folder + u"/2006.rwd"_s, u"SELECT PSD FROM OPR WHERE OPNO='102'"_s).value(0);
    EXPECT_TRUE(VerifyPassword(stored, u"zs1"_s));
    QStringList notes;
    for (JetRecordset rs = app.GetLogDatabasePtr()->OpenRecordset(u"SELECT sNote FROM VkLog WHERE nTaskID=5"_s);
         !rs.isEOF(); rs.moveNext())
        notes << rs.getText(0);
    EXPECT_EQ(notes, (QStringList{u"建立年数据文件：2006"_s, u"建立年数据文件：2008"_s, u"建立年数据文件：2003"_s}));
}

TEST_F(VkNewYearFileDlgTest, DatesMoveByWholeYears)
{
    const struct {
        const char16_t* date;
        int years;
        const char16_t* moved;
    } cases[] = {
        {u"20080229", 1, u"20090228"}, {u"20080229", 4, u"20120229"}, {u"20071231", -2, u"20051231"},
        {u"2007123", 1, u"2007123"},   {u" 20080101", 1, u" 20080101"}, {u"2007ab01", 1, u"2007ab01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShiftDateByYears(QString::fromUtf16(c.date), c.years), QString::fromUtf16(c.moved));
}

TEST_F(VkNewYearFileDlgTest, AnEmptyFolderGetsTheDefaults)
{
    login();
    const QString fresh = setsRoot() + u"/新账套/子"_s;  // both levels missing
    const Created out = create(fresh, u"2009"_s);
    const QString path = fresh + u"/2009.rwd"_s;
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(out.messages.value(1), u"年度文件“"_s + path + u"”\n创建成功！"_s);
    EXPECT_EQ(column(path, u"SELECT OPNO FROM OPR ORDER BY OPNO"_s), (QStringList{u"101"_s, u"102"_s}));
    EXPECT_EQ(calendar(path).value(0), u"20090101"_s);
    // Made by this program, so of its data version: the first login asks nothing.
    EXPECT_EQ(column(path, u"SELECT CsVal FROM SysCsTab WHERE Cs=9133 AND CsN=1"_s), QStringList{u"5"_s});
    EXPECT_EQ(column(app.GetLogDatabasePtr()->GetName(), u"SELECT Count(*) FROM VkLog WHERE nTaskID=5"_s),
              QStringList{u"0"_s});
}

// A creation killed half-way leaves its side file and journal in the folder; the next creation
// there removes them. What a running process is building stays, and so do names the creation
// never makes.
TEST_F(VkNewYearFileDlgTest, WhatAKilledCreationLeftGoesWithTheNext)
{
    login();
    const qint64 ended = other_process::EndedProcessId();
    const QString killed = folder + u"/2008.rwd_vkBuild%1-0a1b2c3d"_s.arg(ended);
    const QString running = folder + u"/2008.rwd_vkBuild1-4e5f6071"_s;  // the first process runs as long as the system
    const QString others[] = {folder + u"/2008.rwd_vkBuild.bak"_s, folder + u"/2008.rwd_vkBuildx-1"_s};
    for (const QString& file : {killed, running})
        ASSERT_TRUE(QFile::copy(y2005, file));
    for (const QString& file : {killed + u"-journal"_s, running + u"-journal"_s, others[0], others[1]}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept apart");
    }
    const Created out = create(folder, u"2008"_s);
    ASSERT_EQ(out.messages.value(1), u"年度文件“"_s + folder + u"/2008.rwd”\n创建成功！"_s) << out.messages.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(killed + u"-journal"_s));
    for (const QString& file : {running, running + u"-journal"_s, others[0], others[1]})
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}

TEST_F(VkNewYearFileDlgTest, AFailureLeavesNoFileAndSaysWhy)
{
    {
        // The nearest earlier year holds a row the new year's table cannot take: its variable
        // name is longer than the new table's field.
        JetDb db;
        db.Open(y2005);
        db.Execute(u"DROP TABLE VKVAR"_s, dbFailOnError);
        db.Execute(u"CREATE TABLE VKVAR(nSoft Long,nNo Long,SVAR CHAR(40),SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)"_s,
                   dbFailOnError);
        db.Execute(u"INSERT INTO VKVAR(nSoft,nNo,SVAR) VALUES(0,1,'#一个很长很长的变量名称')"_s, dbFailOnError);
    }
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    const struct {
        QString typed;
        QString year;
        QString failure;
    } cases[] = {
        {folder, u"2006"_s,
         u"从年度文件“"_s + folder + u"/2005.rwd”拷贝信息失败！\n数据超出了字段的长度！"_s},
        {u"相对/路径"_s, u"2006"_s, u"账套文件夹名无效！"_s},
        {setsRoot() + u"//A"_s, u"2006"_s, u"账套文件夹名无效！"_s},
        {setsRoot() + u"/A*"_s, u"2006"_s, u"账套文件夹名无效！"_s},
    };
    for (const auto& c : cases) {
        const Created out = create(c.typed, c.year, {IDYES});
        ASSERT_EQ(out.messages.size(), 2) << c.typed.toStdString();
        EXPECT_EQ(out.messages[1], c.failure) << c.typed.toStdString();
        EXPECT_TRUE(out.newYear.isEmpty());
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
    // "No" to the question creates nothing either.
    const Created declined = create(folder, u"2006"_s, {IDNO});
    EXPECT_EQ(declined.messages.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder + u"/2006.rwd"_s));
}

// The year a new one is made from, listed whole but then failing to open, is named with why:
// a year another operator holds alone gives the busy message (重试 or 取消), a file that is no
// database says so; nothing is made either way.
TEST_F(VkNewYearFileDlgTest, ASourceYearThatDoesNotOpenSaysWhy)
{
    const BusyWaitTimings timings(150, 600000);
    const QString source = folder + u"/2005.rwd"_s;
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    {
        SCOPED_TRACE("held by another operator");
        std::unique_ptr<OtherOperatorLock> held;
        const Created out = create(folder, u"2006"_s, {IDYES, IDCANCEL}, [&] {
            held = std::make_unique<OtherOperatorLock>(y2005, "EXCLUSIVE");
            ASSERT_TRUE(held->held());
        });
        held.reset();
        ASSERT_EQ(out.messages.size(), 2) << out.messages.join(u'\n').toStdString();
        EXPECT_TRUE(out.messages[1].contains(u"数据文件“2005.rwd”正忙"_s)) << out.messages[1].toStdString();
        EXPECT_TRUE(out.newYear.isEmpty());
        ExpectNoEngineText(out.messages);
    }
    {
        SCOPED_TRACE("no database");
        QByteArray saved;
        const Created out = create(folder, u"2006"_s, {IDYES, IDOK}, [&] {
            QFile file(y2005);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            saved = file.readAll();
            file.seek(0);
            file.write(QByteArray(4096, 'x'));
        });
        {
            QFile file(y2005);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(saved);
        }
        ASSERT_EQ(out.messages.size(), 2) << out.messages.join(u'\n').toStdString();
        const QString opened = u"打开年度文件“"_s + source + u"” 失败！\n"_s;
        EXPECT_TRUE(out.messages[1].startsWith(opened)) << out.messages[1].toStdString();
        EXPECT_GT(out.messages[1].size(), opened.size()) << "no reason given";
        EXPECT_TRUE(out.newYear.isEmpty());
        ExpectNoEngineText(out.messages);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
}

TEST_F(VkNewYearFileDlgTest, DeletingAYearFile)
{
    login();  // the 2007 file is open
    PromptScript prompts;
    prompts.answer(IDOK).answer(IDNO).answer(IDYES);
    CVkNewYearFileDlg dialog;
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto* list = d.GetDlgItemAs<QListWidget>(1157);
        EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1155)->text(), folder);  // the open file's folder
        const auto pressDelete = [list](const QString& year) {
            list->setCurrentItem(list->findItems(year, Qt::MatchExactly).value(0));
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(list, &key);
        };
        pressDelete(u"2007"_s);  // the open one: refused
        pressDelete(u"2005"_s);  // No
        pressDelete(u"2005"_s);  // Yes
        EXPECT_EQ(years(d), QStringList{u"2007"_s});
    });
    dialog.DoModal();
    EXPECT_EQ(prompts.messages(), (QStringList{y2007 + u"\n此年度数据文件正在使用，不能删除！"_s,
                                               y2005 + u"\n真的要删除此年度数据文件吗？"_s,
                                               y2005 + u"\n真的要删除此年度数据文件吗？"_s}));
    EXPECT_TRUE(QFileInfo::exists(y2007));
    EXPECT_FALSE(QFileInfo::exists(y2005));
    EXPECT_EQ(column(app.GetLogDatabasePtr()->GetName(), u"SELECT sNote FROM VkLog WHERE nTaskID=5"_s),
              QStringList{u"删除年度数据文件："_s + y2005});
}

} // namespace
