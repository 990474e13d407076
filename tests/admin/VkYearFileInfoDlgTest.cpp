/*
 * Checks the dialog that edits a year file's unit name, legal representative, supervisor and
 * identification code and switches the operation log on or off. The fixture opens a year file for
 * 2007 and begins a log task, and the tests then work the controls by their numeric ids. Apart
 * from the test of the confirm button, they do so in a VkModalScript step that runs while DoModal
 * is open, so the step has to end by closing the dialog. Outcomes are read back with SQL from
 * SYSTAB, VkLog and SysCsTab, and where a field was stored the year file object must agree.
 */
#include "AdminTestSupport.h"

#include "admin/VkYearFileInfoDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

class VkYearFileInfoDlgTest : public AdminTest {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on an open year
    // file and a begun log task.
    void SetUp() override
    {
        AdminTest::SetUp();
        path = makeYearFile(u"A/2007.rwd"_s, 2007, u"甲公司"_s);
        ASSERT_EQ(app.GetYearFile().Open(path, u"101"_s, 0, u"rwd"_s), 1);
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    }
    JetDb& db() { return app.GetYearFile().m_database; }
    // Gives unit name, legal representative, supervisor and identification code in that order,
    // joined by '|'. Tests cut fields out by position with section, so the column order must stay.
    // The first row is read without an isEOF check, so SYSTAB must hold one.
    QString systab()
    {
        JetRecordset rs = db().OpenRecordset(u"SELECT NA, T1, KJ, AN FROM SYSTAB"_s);
        return QStringList{rs.getText(0), rs.getText(1), rs.getText(2), rs.getText(3)}.join(u'|');
    }
    // A closed log gives an empty list, the same as an open log without entries; check IsOpen as
    // well where the difference matters.
    QStringList infoEntries()
    {
        QStringList notes;
        JetDb* log = app.GetLogDatabasePtr();
        if (!log->IsOpen())
            return notes;
        for (JetRecordset rs = log->OpenRecordset(u"SELECT sNote FROM VkLog WHERE nTaskID=2"_s); !rs.isEOF();
             rs.moveNext())
            notes << rs.getText(0);
        return notes;
    }
    // No row stands for the log switched on; switching it off leaves the row "日志开关|0".
    QStringList switchRows()
    {
        QStringList out;
        for (JetRecordset rs = app.GetSettingsDatabasePtr()->OpenRecordset(
                 u"SELECT CsNa, CsVal FROM SysCsTab WHERE CS=0 AND CSN=0"_s);
             !rs.isEOF(); rs.moveNext())
            out << rs.getText(0) + u'|' + rs.getText(1);
        return out;
    }

    QString path;
};

TEST_F(VkYearFileInfoDlgTest, ConfirmIsEnabledOnlyForAChangeWithUnitAndSupervisor)
{
    CVkYearFileInfoDlg dialog(app.GetYearFile());
    dialog.Create();
    EXPECT_EQ(dialog.windowTitle(), u"年度文件信息"_s);
    EXPECT_EQ(dialog.GetDlgItemAs<QLabel>(1147)->text(), app.GetYearFile().GetPathName());
    EXPECT_EQ(dialog.GetDlgItemAs<QLabel>(1148)->text(), u"2007"_s);
    EXPECT_EQ(dialog.GetDlgItemAs<QLineEdit>(1105)->text(), u"甲公司"_s);
    EXPECT_TRUE(dialog.GetDlgItemAs<QRadioButton>(1067)->isChecked());
    auto* ok = dialog.GetDlgItemAs<QPushButton>(1);
    EXPECT_FALSE(ok->isEnabled());

    // The edits add up from row to row. Putting "×××" back restores the loaded value, so nothing
    // is changed and confirm goes off. From the third row on, A01 stays in the code field as the
    // pending change, which is why refilling the unit name or the supervisor is enough to enable
    // confirm again.
    const struct {
        int id;
        QString text;
        bool enabled;
    } cases[] = {
        {1152, u"李法人"_s, true}, {1152, u"×××"_s, false},  {1151, u"A01"_s, true},
        {1105, QString(), false},  {1105, u"甲公司"_s, true}, {1150, QString(), false},
        {1150, u"王主管"_s, true},
    };
    for (const auto& c : cases) {
        dialog.GetDlgItemAs<QLineEdit>(c.id)->setText(c.text);
        EXPECT_EQ(ok->isEnabled(), c.enabled) << c.id << " " << c.text.toStdString();
    }
    // Taking A01 out again leaves every field as loaded, so the radio button below is tested as a
    // change on its own.
    dialog.GetDlgItemAs<QLineEdit>(1151)->setText(QString());
    dialog.GetDlgItemAs<QLineEdit>(1105)->setText(u"甲公司"_s);
    EXPECT_FALSE(ok->isEnabled());
    dialog.GetDlgItemAs<QRadioButton>(1068)->setChecked(true);
    EXPECT_TRUE(ok->isEnabled());
}

TEST_F(VkYearFileInfoDlgTest, AChangedLegalRepresentativeIsStoredAndLogged)
{
    VkModalScript script;
    script.then([](CVkDlg& d) {
        d.GetDlgItemAs<QLineEdit>(1152)->setText(u"李法人"_s);
        d.GetDlgItemAs<QLineEdit>(1151)->setText(u"A01"_s);
        d.SendCommand(IDOK);
    });
    CVkYearFileInfoDlg dialog(app.GetYearFile());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(systab(), u"甲公司|李法人|王主管|A01"_s);
    EXPECT_EQ(app.GetYearFile().GetT1(), u"李法人"_s);
    EXPECT_EQ(app.GetYearFile().GetAccountSetNo(), u"A01"_s);
    // The entry names the unit and the supervisor even though neither was changed here.
    EXPECT_EQ(infoEntries(), QStringList{u"修改主体及主管名为：甲公司 和 王主管"_s});
    EXPECT_TRUE(switchRows().isEmpty());
}

// A log that cannot take the entry does not make a stored change look refused: the dialog
// closes as stored, the year file and its object hold the new name, and the log is told.
TEST_F(VkYearFileInfoDlgTest, AChangeStoredBesideAFailingLogIsToldAsStored)
{
    // The trigger aborts inserts into VkLog only, so the year file itself can still be written.
    app.GetLogDatabasePtr()->ExecuteNative(
        u"CREATE TRIGGER refuse BEFORE INSERT ON VkLog BEGIN SELECT RAISE(ABORT,'refused'); END"_s);
    PromptScript prompts;
    VkModalScript script;
    script.then([](CVkDlg& d) {
        d.GetDlgItemAs<QLineEdit>(1105)->setText(u"乙公司"_s);
        d.SendCommand(IDOK);
        // Left open as if refused: closed here, so the test fails rather than waits.
        if (d.isVisible())
            d.SendCommand(IDCANCEL);
    });
    CVkYearFileInfoDlg dialog(app.GetYearFile());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(systab().section(u'|', 0, 0), u"乙公司"_s);
    EXPECT_EQ(app.GetYearFile().GetUnitName(), u"乙公司"_s);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith(u"年度文件信息已保存，但操作日志未能记下这次修改："_s))
        << prompts.messages()[0].toStdString();
    EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONWARNING));
}

// The identification code is what another unit knows this set's reported data by: a typed one
// that is not the unit code length's digits is refused where it is typed, saying how many
// digits it takes, and nothing is stored. The first module with a rule gives the length.
TEST_F(VkYearFileInfoDlgTest, ATypedIdentificationCodeMustBeTheUnitCodeLengthsDigits)
{
    // The order matters: module 1 has no rule and is passed over, and the 3 of module 2 must win
    // over the 5 of module 3.
    app.add(1, u"无规则"_s);
    app.add(2, u"有规则"_s)->unitCodeLength = 3;
    app.add(3, u"另一规则"_s)->unitCodeLength = 5;
    db().Execute(u"Update SYSTAB Set AN='A01'"_s, dbFailOnError);
    ASSERT_EQ(app.GetYearFile().GetAccountSetNo(true), u"A01"_s);
    // The refused texts fail in different ways: too short, too long, a letter among the digits,
    // and full-width digits, which have the right length and would pass QChar::isDigit. The
    // refusals leave A01 stored, so the fifth case meets it unchanged; each accepted case then
    // becomes the starting point of the next.
    const struct {
        QString typed;
        QString refusal;  // "" stored
    } cases[] = {
        {u"01"_s, u"标识码应为3位数字，现为“01”，请重输！"_s},
        {u"0123"_s, u"标识码应为3位数字，现为“0123”，请重输！"_s},
        {u"0a1"_s, u"标识码应为3位数字，现为“0a1”，请重输！"_s},
        {u"１２３"_s, u"标识码应为3位数字，现为“１２３”，请重输！"_s},
        {u"A01"_s, QString()},  // stored before the rule, not typed now: the names are still stored
        {u"007"_s, QString()},
        {QString(), QString()},  // none given yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const QString before = systab();
        PromptScript prompts;
        VkModalScript script;
        QString placeholder;
        bool openAfter = false;
        QString focus;
        script.then([&](CVkDlg& d) {
            // Keyboard focus is given only within the active window, and the focus is checked
            // after the refusal.
            QApplication::setActiveWindow(&d);
            auto* code = d.GetDlgItemAs<QLineEdit>(1151);
            placeholder = code->placeholderText();
            code->clear();
            code->setFocus();
            // Sent as key strokes because QLineEdit::setText emits no textEdited and clears the
            // modified flag, so it would not count as typing.
            TypeKeys(code, c.typed);
            // Changes the name in each case, so confirm is enabled even when the code equals the
            // stored one. In a refused case it also shows that the other fields are not stored
            // either.
            d.GetDlgItemAs<QLineEdit>(1152)->setText(u"李"_s + c.typed);
            d.SendCommand(IDOK);
            // Visibility and focus must be noted before IDCANCEL closes the dialog.
            openAfter = d.isVisible();
            focus = FocusName();
            if (openAfter)
                d.SendCommand(IDCANCEL);
        });
        CVkYearFileInfoDlg dialog(app.GetYearFile());
        const int result = dialog.DoModal();
        EXPECT_EQ(placeholder, u"3位数字"_s);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u' ').toStdString();
            // Both %1 markers are filled by the one arg call: 007 gives "甲公司|李007|王主管|007".
            EXPECT_EQ(systab(), u"甲公司|李%1|王主管|%1"_s.arg(c.typed));
            EXPECT_EQ(app.GetYearFile().GetAccountSetNo(), c.typed);
        } else {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_TRUE(openAfter) << "closed over the refusal";
            EXPECT_EQ(focus, u"1151"_s);
            ASSERT_EQ(prompts.shown().size(), 1);
            EXPECT_EQ(prompts.shown()[0].text, c.refusal);
            EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
            EXPECT_EQ(systab(), before);
            EXPECT_EQ(app.GetYearFile().GetAccountSetNo(), before.section(u'|', 3));
        }
    }
}

TEST_F(VkYearFileInfoDlgTest, TheLogSwitchIsStoredForThisComputer)
{
    // Opens a new dialog for each switch, so the second call starts from the state the first one
    // stored.
    const auto toggle = [&](int radio) {
        VkModalScript script;
        script.then([radio](CVkDlg& d) {
            d.GetDlgItemAs<QRadioButton>(radio)->setChecked(true);
            d.SendCommand(IDOK);
        });
        CVkYearFileInfoDlg dialog(app.GetYearFile());
        return dialog.DoModal();
    };
    EXPECT_EQ(toggle(1068), IDOK);
    EXPECT_FALSE(app.IsLogOn());
    EXPECT_EQ(switchRows(), QStringList{u"日志开关|0"_s});
    EXPECT_FALSE(app.GetLogDatabasePtr()->IsOpen());

    EXPECT_EQ(toggle(1067), IDOK);
    EXPECT_TRUE(app.IsLogOn());
    EXPECT_TRUE(switchRows().isEmpty());
    // The log must be open again here, or infoEntries below would return an empty list.
    EXPECT_TRUE(app.GetLogDatabasePtr()->IsOpen());
    // The change that switched it off was logged; the one that switched it on again came while
    // it was off.
    EXPECT_EQ(infoEntries().size(), 1);
}

} // namespace
