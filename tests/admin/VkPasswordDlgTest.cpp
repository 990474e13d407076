/*
 * Runs the password dialog modally with scripted input and checks its messages, the password left
 * in OPR, the log entries and the password the open year file reports. A test first calls login,
 * which opens the year file as one operator and begins the log work, then hands that file's
 * database to the dialog. The dialog goes from stage 0, the old password, to stage 1, the new one
 * typed twice, and RunDialog returns what it saw as an Outcome. The last test runs the dialog
 * itself to try the typing filter.
 */
#include "AdminTestSupport.h"

#include "admin/VkLogDb.h"
#include "admin/VkPasswordDlg.h"
#include "ui/VkEdit.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

class VkPasswordDlgTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        path = makeYearFile(u"A/2007.rwd"_s, 2007, u"甲公司"_s,
                            {{u"101"_s, u"管理员"_s, {}}, {u"102"_s, u"张三"_s, u"zs1"_s}, {u"103"_s, u"李四"_s, {}}});
    }
    void login(const QString& opno)
    {
        // A failed ASSERT in this helper ends only the helper; the test that called it goes on.
        ASSERT_EQ(app.GetYearFile().Open(path, opno, 0, u"rwd"_s), 1);
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    }
    // The notes of the entries with code 3.
    QStringList passwordEntries()
    {
        QStringList notes;
        for (JetRecordset rs = app.GetLogDatabasePtr()->OpenRecordset(u"SELECT sNote FROM VkLog WHERE nTaskID=3"_s);
             !rs.isEOF(); rs.moveNext())
            notes << rs.getText(0);
        return notes;
    }
    QString stored(const QString& opno) { return column(path, u"SELECT PSD FROM OPR WHERE OPNO=?"_s, {opno}).value(0); }
    bool storedIsNull(const QString& opno)
    {
        // Counting inside the SQL keeps NULL apart from an empty text, and a number with no row
        // gives 0, which is not taken for NULL.
        return column(path, u"SELECT Count(*) FROM OPR WHERE OPNO=? AND PSD Is Null"_s, {opno}).value(0) == u"1"_s;
    }

    QString path;
};

// Types the old password and, when given, the new one twice; presses OK after each stage.
struct Outcome {
    int result = 0;
    int stage = 0;
    bool open = false;
    QStringList messages;
    std::vector<PromptRecord> shown;
};
// A fresh of nullopt stops after the old password, while a pair of empty strings is a real entry
// that asks for the password to be removed.
Outcome RunDialog(JetDb& db, const QString& opno, const QString& old, std::optional<std::pair<QString, QString>> fresh)
{
    Outcome run;
    PromptScript prompts;
    CVkPasswordDlg dialog(db, opno);
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        EXPECT_EQ(d.GetDlgItemAs<QLabel>(1065)->text(), u"输入老口令："_s);
        EXPECT_FALSE(d.GetDlgItem(1006)->isVisible());
        d.GetDlgItemAs<QLineEdit>(1005)->setText(old);
        d.SendCommand(IDOK);
        // The new password is typed only if the first OK left the dialog open at stage 1; after a
        // wrong old password it is still at stage 0 and nothing more is typed.
        if (fresh && d.isVisible() && dialog.GetStage() == 1) {
            EXPECT_EQ(d.GetDlgItemAs<QLabel>(1065)->text(), u"输入口令："_s);
            EXPECT_TRUE(d.GetDlgItem(1006)->isVisible());
            EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1005)->text(), QString());
            d.GetDlgItemAs<QLineEdit>(1005)->setText(fresh->first);
            d.GetDlgItemAs<QLineEdit>(1006)->setText(fresh->second);
            d.SendCommand(IDOK);
        }
        // Visibility has to be read inside the step, while DoModal is still running. A refusal
        // shows open as true, and its IDCANCEL comes from the closing that follows.
        run.open = d.isVisible();
        run.stage = dialog.GetStage();
    });
    run.result = dialog.DoModal();
    run.messages = prompts.messages();
    run.shown = prompts.shown();
    return run;
}

TEST_F(VkPasswordDlgTest, AnOperatorWithoutPasswordSetsOne)
{
    login(u"103"_s);
    const Outcome run = RunDialog(app.GetYearFile().m_database, u"103"_s, QString(), std::pair{u"abc1"_s, u"abc1"_s});
    EXPECT_EQ(run.result, IDOK);
    ASSERT_EQ(run.messages, QStringList{u"您的口令设置成功，请牢记之！"_s});
    EXPECT_EQ(run.shown[0].caption, u"Zelquin软件"_s);
    EXPECT_EQ(run.shown[0].style & MB_ICONMASK, unsigned(MB_ICONINFORMATION));
    EXPECT_NE(stored(u"103"_s), u"abc1"_s);
    EXPECT_TRUE(VerifyPassword(stored(u"103"_s), u"abc1"_s));
    EXPECT_EQ(app.GetYearFile().GetPassword(), stored(u"103"_s));
    EXPECT_EQ(passwordEntries(), QStringList{u"操作员(103)设置口令"_s});
}

TEST_F(VkPasswordDlgTest, RefusalsAndTheUnchangedPassword)
{
    login(u"102"_s);
    const QString before = stored(u"102"_s);
    const struct {
        const char* name;
        QString old;
        std::optional<std::pair<QString, QString>> fresh;
        int result;
        int stage;
        QStringList messages;
    } cases[] = {
        {"wrong old password", u"zs2"_s, std::nullopt, IDCANCEL, 0, {u"老口令校验不能通过！"_s}},
        {"the two differ", u"zs1"_s, std::pair{u"new1"_s, u"new2"_s}, IDCANCEL, 1, {u"两次输入不一致！请重新确认。"_s}},
        {"the same as before", u"zs1"_s, std::pair{u"zs1"_s, u"zs1"_s}, IDOK, 1, {}},
    };
    // The cases share one file and run in order: both refusals must leave zs1 in place, or the
    // third case would fail at the old password.
    for (const auto& c : cases) {
        const Outcome run = RunDialog(app.GetYearFile().m_database, u"102"_s, c.old, c.fresh);
        EXPECT_EQ(run.result, c.result) << c.name;
        EXPECT_EQ(run.stage, c.stage) << c.name;
        EXPECT_EQ(run.open, c.result != IDOK) << c.name;
        EXPECT_EQ(run.messages, c.messages) << c.name;
        for (const PromptRecord& r : run.shown)
            EXPECT_EQ(r.style & MB_ICONMASK, unsigned(MB_ICONERROR));
    }
    EXPECT_EQ(stored(u"102"_s), before);
    EXPECT_TRUE(passwordEntries().isEmpty());
}

TEST_F(VkPasswordDlgTest, TwoEmptyPasswordsRemoveIt)
{
    login(u"102"_s);
    const Outcome run = RunDialog(app.GetYearFile().m_database, u"102"_s, u"zs1"_s, std::pair{QString(), QString()});
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(run.messages, QStringList{u"您的口令已被取消!"_s});
    EXPECT_TRUE(storedIsNull(u"102"_s));
    EXPECT_EQ(passwordEntries(), QStringList{u"操作员(102)取消口令"_s});
    EXPECT_EQ(app.GetYearFile().GetPassword(), QString());
    // The next change starts from no password.
    const Outcome next = RunDialog(app.GetYearFile().m_database, u"102"_s, QString(), std::pair{u"b2"_s, u"b2"_s});
    EXPECT_EQ(next.result, IDOK);
}

TEST_F(VkPasswordDlgTest, OnlyDigitsAndSmallLettersUpToTen)
{
    login(u"103"_s);
    CVkPasswordDlg dialog(app.GetYearFile().m_database, u"103"_s);
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto* edit = d.GetDlgItemAs<CVkEdit>(1005);
        edit->setFocus();
        // B and the hyphen are dropped, leaving a1c2345678901, 13 characters, of which the first
        // ten stay. Dropped characters do not count towards the limit.
        TypeKeys(edit, u"aB1-c2345678901"_s);
        EXPECT_EQ(edit->text(), u"a1c2345678"_s);
    });
    dialog.DoModal();
}

} // namespace
