#pragma once

#include "app/AppTestSupport.h"

#include "admin/VkLogDb.h"
#include "admin/VkYearFile.h"
#include "data/RegKey.h"
#include "data/SysCsTab.h"
#include "platform/PasswordHash.h"
#include "platform/Prompt.h"
#include "platform/db/JetDb.h"
#include "ui/VkDlg.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

// Texts in failure messages as they read.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Types the characters into the widget one key at a time, as the operator would.
inline void TypeKeys(QWidget* target, const QString& text)
{
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
    }
}

// The object name of the widget with the keyboard, "none" without one.
inline QString FocusName()
{
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("none");
}

// A login dialog run as its operator does: the password typed where the focus waits, then
// Enter, at most twice, until the dialog closes. Gives the dialog's result and where the focus
// was at the start and after each Enter ("closed" once the dialog had closed).
inline std::pair<int, QStringList> LogInByKeys(CVkDlg& dialog, const QString& password)
{
    VkModalScript script;
    QStringList focus;
    script.then([&](CVkDlg& d) {
        QApplication::setActiveWindow(&d);
        QCoreApplication::processEvents();
        focus << FocusName();
        TypeKeys(QApplication::focusWidget(), password);
        for (int i = 0; i < 2 && d.isVisible(); ++i) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(QApplication::focusWidget(), &enter);
            QCoreApplication::processEvents();
            focus << (d.isVisible() ? FocusName() : QStringLiteral("closed"));
        }
    });
    const int result = dialog.DoModal();
    return {result, focus};
}

// What the password field `id` holds once Alt+1 and Alt+Shift+1 were pressed in it; the
// dialog is then cancelled.
inline QString TypedWithAlt(CVkDlg& dialog, int id)
{
    VkModalScript script;
    QString typed = QStringLiteral("not run");
    script.then([&](CVkDlg& d) {
        QApplication::setActiveWindow(&d);
        QCoreApplication::processEvents();
        auto* password = d.GetDlgItemAs<QLineEdit>(id);
        for (const auto modifiers : {Qt::KeyboardModifiers(Qt::AltModifier), Qt::AltModifier | Qt::ShiftModifier}) {
            QKeyEvent alt(QEvent::KeyPress, Qt::Key_1, modifiers, QStringLiteral("1"));
            QApplication::sendEvent(password, &alt);
        }
        typed = password->text();
        d.SendCommand(IDCANCEL);
    });
    dialog.DoModal();
    return typed;
}

// Where Tab takes the keyboard from the control `from`, `steps` times; the dialog is then
// cancelled.
inline QStringList TabOrderFrom(CVkDlg& dialog, int from, int steps)
{
    VkModalScript script;
    QStringList order;
    script.then([&](CVkDlg& d) {
        QApplication::setActiveWindow(&d);
        d.GetDlgItem(from)->setFocus();
        for (int i = 0; i < steps; ++i) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
            QApplication::sendEvent(QApplication::focusWidget(), &tab);
            order << FocusName();
        }
        d.SendCommand(IDCANCEL);
    });
    dialog.DoModal();
    return order;
}

// An operator without a password logs in with one Enter in the empty password field
// `passwordId`, and nothing is said; Alt with a key (Alt+1, the window's command to log in
// again) types nothing into it. `open` makes a login dialog afresh for the supervisor 101.
template <class Open>
void ExpectAnEmptyPasswordLogsInAtOnce(const Open& open, int passwordId)
{
    const auto empty = open();
    PromptScript prompts;
    const auto [result, focus] = LogInByKeys(*empty, QString());
    EXPECT_EQ(result, IDOK) << focus.join(u' ').toStdString();
    EXPECT_EQ(focus, (QStringList{QString::number(passwordId), QStringLiteral("closed")}));
    EXPECT_EQ(empty->GetYearFile().GetOperatorNo(), QStringLiteral("101"));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
    EXPECT_EQ(TypedWithAlt(*open(), passwordId), QString());
}

// The other program of ReplacementWaitTest: it keeps the year open ("open"), as an operator
// working in it does, or holds a lock of the engine's.
inline constexpr char kYearHolderChild[] = "ReplacementWaitChild.DISABLED_Run";

// A work task of a year's log as another operator's program writes it: the task (its process
// and computer) and its operator's entry beginning his work; `ended` ends the task, `left` adds
// his entry ending the work. Who works in the year is read from these.
inline void AddLogTask(JetDb& log, int task, qint64 pid, const QString& computer, bool ended,
                       const QString& operatorText, bool left = false)
{
    const QString start = QStringLiteral("20071201080000");
    log.Execute(QStringLiteral("Insert Into VkTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) Values(?,?,?,?,?,'u')"),
                {std::int64_t(task), std::int64_t(pid), start, ended ? QStringLiteral("20071201170000") : start, computer},
                dbFailOnError);
    CVkLogDb::InsertEntry(task, operatorText, start, 0, QStringLiteral("操作员：") + operatorText + QStringLiteral(" 开始工作"),
                          log);
    if (left)
        CVkLogDb::InsertEntry(task, operatorText, QStringLiteral("20071201090000"), 1,
                              QStringLiteral("操作员：") + operatorText + QStringLiteral(" 结束工作"), log);
}

// The test application with the log switch in the test's hand and modules that name their
// log operations.
class AdminApp : public TestApp {
public:
    void setLogOn(bool on) { m_bLogOn = on; }
};

// An application with the real year-file tables, in redirected user folders, and year files
// made in a temporary folder the way the program makes them.
class AdminTest : public ::testing::Test {
protected:
    // A login moves the process into the year file's folder, as the program does; the test
    // goes back where it was, so nothing later (nor a program it starts) runs in a folder
    // that has been removed.
    struct CurrentFolderKept {
        const QString path = QDir::currentPath();
        CurrentFolderKept() = default;
        CurrentFolderKept(const CurrentFolderKept&) = delete;
        CurrentFolderKept& operator=(const CurrentFolderKept&) = delete;
        ~CurrentFolderKept() { QDir::setCurrent(path); }
    } currentFolder;

    struct Operator {
        QString number;
        QString name;
        QString password;  // stored as its hash
    };

    void SetUp() override
    {
        JetDb::SetDefaultBusyTimeout(200);
        // The log switch is on without a settings row; the settings database must exist.
        ASSERT_TRUE(app.OpenSettingsDatabase());
    }
    void TearDown() override
    {
        app.GetYearFile().Close();
        if (JetDb* log = app.GetLogDatabasePtr(); log && log->IsOpen())
            log->Close();
    }

    // A year file at that place below the temporary folder, with the default operators
    // unless others are given, the unit name and the data version 5.
    QString makeYearFile(const QString& relative, int year, const QString& unit = QStringLiteral("示例单位"),
                         const QList<Operator>& operators = {})
    {
        const QString path = folders.path(QStringLiteral("sets/") + relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        JetDb db;
        db.Create(path);
        app.CreateSystemTables(db);
        app.InsertSystemDefaults(db, year);
        db.Execute(QStringLiteral("UPDATE SYSTAB SET NA=?, KJ=?"), {unit, QStringLiteral("王主管")}, dbFailOnError);
        if (!operators.isEmpty()) {
            db.Execute(QStringLiteral("DELETE FROM OPR"), dbFailOnError);
            for (const Operator& op : operators)
                db.Execute(QStringLiteral("INSERT INTO OPR(OPNO,NA,PSD) VALUES(?,?,?)"),
                           {op.number, op.name, HashPassword(op.password)}, dbFailOnError);
        }
        stampVersion(db, QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("Zelquin财务软件（测试版）"));
        return path;
    }
    static void stampVersion(JetDb& db, const QString& origin, const QString& version, const QString& creator)
    {
        CSysCsTab settings(&db);
        settings.Delete(9133, 1);
        settings.Delete(9133, 2);
        CSysCsTab row;
        row.Set(9133, 1, origin, version);
        settings.Insert(row, nullptr, dbFailOnError);
        row.Set(9133, 2, QString(), creator);
        settings.Insert(row, nullptr, dbFailOnError);
    }
    // Runs statements on a year file.
    static void exec(const QString& path, const QString& sql, const JetValues& params = {})
    {
        JetDb db;
        db.Open(path);
        db.Execute(sql, params, dbFailOnError);
    }
    static QStringList column(const QString& path, const QString& sql, const JetValues& params = {})
    {
        JetDb db;
        db.Open(path);
        QStringList out;
        for (JetRecordset rs = db.OpenRecordset(sql, params); !rs.isEOF(); rs.moveNext())
            out << rs.getText(0);
        return out;
    }
    QString setsRoot() const { return folders.path(QStringLiteral("sets")); }

    UserFolders folders;
    AdminApp app;
};
