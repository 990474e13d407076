/*
 * Drives the set-password dialog and its confirmation dialog through queued script steps and
 * checks their results, messages, enabled entries and focus. Steps and prompt answers are queued
 * before DoModal, because the call blocks until the dialog ends; the steps store what they see in
 * locals, and the outcome is checked once it returns. Confirming in the first dialog can open the
 * second, so one case may use two steps in order. A further case shows the dialog without DoModal
 * and deletes it while an edit has the focus.
 */
#include "reportedit/ReportEditFixture.h"

#include "reportedit/VkbbSetPasswordDlg.h"
#include "ui/VkEdit.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Initialisers fill write before read, the reverse of the read, write order of the passwords in
// the case rows: {W2, R} types W2 into 1045 and R into 1054.
struct Typed {
    QString write;  // edit 1045
    QString read;   // edit 1054
};

// Dialog 837 as the operator answers it: the texts typed again, the entries it enabled and
// where the focus went after a refusal.
struct Confirm {
    QString read;
    QString write;
    bool readEnabled = false;
    bool writeEnabled = false;
    QString focusAfter;
};

TEST(VkbbSetPasswordDlg, ConfirmStepsInOrder)
{
    const QString warning = u"    设置了只读权限密码必须同时设置修改权密码。\r\r若您坚持不设置修改权限密码，则本系统自动为您设\r\r"
                            u"置修改权限密码与只读权限密码一样样。\r\r\r您愿意这样做吗？"_s;
    const QString remember = u"请牢记密码。存盘时，系统将提示“其他设置”已改变，\r\r您应确保其他设置被选中并存盘，否则设置无效。"_s;
    const struct {
        const char* name;
        QString read, write;  // current passwords
        Typed typed;
        int warningAnswer;    // 0: no warning expected
        bool confirmShown;
        int result;
        QStringList messages;
        QString newRead, newWrite;
    } cases[] = {
        {"unchanged", u"R"_s, u"W"_s, {u"W"_s, u"R"_s}, 0, false, IDCANCEL, {}, u"R"_s, u"W"_s},
        {"both cleared", u"R"_s, u"W"_s, {u""_s, u""_s}, 0, false, IDOK, {}, u""_s, u""_s},
        // Nothing typed where there was nothing is unchanged: cancelled before any message.
        {"nothing typed", {}, {}, {u""_s, u""_s}, 0, false, IDCANCEL, {}, {}, {}},
        {"read-only alone, yes", {}, {}, {u""_s, u"r1"_s}, IDYES, true, IDOK, {warning, remember}, u"r1"_s, u"r1"_s},
        {"read-only alone, no", {}, {}, {u""_s, u"r1"_s}, IDNO, false, IDCANCEL, {warning}, {}, {}},
        {"modify changed", u"R"_s, u"W"_s, {u"W2"_s, u"R"_s}, 0, true, IDOK, {remember}, u"R"_s, u"W2"_s},
    };
    for (const auto& c : cases) {
        CVkbbSetPasswordDlg dialog(u"/r/表.QRX"_s, c.read, c.write);
        VkModalScript script;
        QString focusAfterStay;
        bool confirmSeen = false;
        // These starting values equal what the "modify changed" row expects, so that row's check
        // also requires confirmSeen.
        bool readEnabled = false, writeEnabled = true;
        script.then([&](CVkDlg& d) {
            EXPECT_EQ(d.GetDlgItemAs<QLabel>(1013)->text(), u"/r/表.QRX"_s);
            EXPECT_EQ(d.GetDlgItemAs<CVkEdit>(1045)->text(), c.write);
            EXPECT_EQ(d.GetDlgItemAs<CVkEdit>(1054)->echoMode(), QLineEdit::Password);
            d.GetDlgItemAs<CVkEdit>(1045)->setText(c.typed.write);
            d.GetDlgItemAs<CVkEdit>(1054)->setText(c.typed.read);
            // Puts the focus on the other edit first, so that finding it on 1045 after a refusal
            // shows the dialog moved it.
            d.GetDlgItemAs<CVkEdit>(1054)->setFocus();
            d.SendCommand(1055);
            focusAfterStay = d.focusWidget() ? d.focusWidget()->objectName() : QString();
        });
        // Runs only if the confirmation opens; otherwise confirmSeen stays false.
        script.then([&](CVkDlg& d) {
            confirmSeen = true;
            readEnabled = d.GetDlgItem(1057)->isEnabled();
            writeEnabled = d.GetDlgItem(1045)->isEnabled();
            d.GetDlgItemAs<CVkEdit>(1057)->setText(c.typed.read);
            // In the "read-only alone, yes" row this is an empty text, yet the confirmation passes
            // and the new modify password becomes r1, taken from the read-only one.
            d.GetDlgItemAs<CVkEdit>(1045)->setText(c.typed.write);
            d.SendCommand(IDOK);
        });
        PromptScript prompts;
        if (c.warningAnswer)
            prompts.answer(c.warningAnswer);
        EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
        EXPECT_EQ(prompts.messages(), c.messages) << c.name;
        EXPECT_EQ(confirmSeen, c.confirmShown) << c.name;
        if (c.warningAnswer) {
            // The warning comes before the reminder, so it is entry 0. MB_DEFBUTTON2 makes No the
            // default answer.
            EXPECT_EQ(prompts.shown()[0].caption, u"黄牌警告："_s);
            EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
        }
        // Selects the "read-only alone, no" row: the other cancelled rows expect no message, and
        // their focus is not checked.
        if (c.result == IDCANCEL && !c.messages.isEmpty()) {
            EXPECT_EQ(focusAfterStay, u"1045"_s) << c.name;  // the dialog stayed with 1045 to correct
        }
        // The new passwords are compared only after IDOK; in cancelled rows the table's values go
        // unchecked.
        if (c.result == IDOK) {
            EXPECT_EQ(dialog.m_strNewRead, c.newRead) << c.name;
            EXPECT_EQ(dialog.m_strNewWrite, c.newWrite) << c.name;
        }
        if (confirmSeen && QString(c.name) == u"modify changed"_s) {
            EXPECT_FALSE(readEnabled);  // only what changed is confirmed
            EXPECT_TRUE(writeEnabled);
        }
    }
}

TEST(VkbbSetPasswordDlg, EnterNeverCloses)
{
    // Braces are needed: with parentheses this line would declare a function taking three
    // parameters instead of creating a dialog.
    CVkbbSetPasswordDlg dialog{QString(), QString(), QString()};
    VkModalScript script;
    bool stillOpen = false;
    bool confirmIsDefault = false;
    QString afterFirst, afterSecond;
    script.then([&](CVkDlg& d) {
        d.GetDlgItemAs<CVkEdit>(1045)->setText(u"abc"_s);
        d.GetDlgItemAs<CVkEdit>(1045)->setFocus();
        // Each Enter moves on one stop, from 1045 to 1054 and then to the button 1055, without
        // pressing it.
        d.SendCommand(ID_VK_ENTERKEY);
        afterFirst = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        d.SendCommand(ID_VK_ENTERKEY);
        afterSecond = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        d.SendCommand(IDOK);  // an OK from anywhere is not the confirm button
        // Must be read before the IDCANCEL below, which ends the dialog; a result of 0 means that
        // nothing has ended it yet.
        stillOpen = d.isVisible() && d.GetResult() == 0;
        confirmIsDefault = d.GetDlgItemAs<QPushButton>(1055)->isDefault();
        d.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(afterFirst, u"1054"_s);
    EXPECT_EQ(afterSecond, u"1055"_s);
    EXPECT_TRUE(confirmIsDefault);
}

// Deleted while shown (its owner closing), the dialog loses the focus only after its own
// part is gone; the focus watch must not reach it then.
TEST(VkbbSetPasswordDlg, FollowsTheFocusAndIsDeletedWithItInAnEdit)
{
    // On the heap because the case itself deletes the dialog while it is visible.
    auto* dialog = new CVkbbSetPasswordDlg(QString(), QString(), QString());
    dialog->show();
    dialog->activateWindow();
    // The application has a focus widget only in an active window, so the dialog is activated and
    // its events handled before setFocus.
    QApplication::setActiveWindow(dialog);
    QCoreApplication::processEvents();
    auto* read = dialog->GetDlgItemAs<CVkEdit>(1054);
    read->setFocus();
    // Stops here if the edit did not get the focus, since the deletion below would then cause no
    // focus change to survive.
    ASSERT_EQ(QApplication::focusWidget(), read);
    EXPECT_EQ(dialog->m_nLastFocus, 2);
    delete dialog;
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

// With both entries wrong there is one joint message and the focus goes to 1045; with one wrong,
// the message names that entry and the focus goes to it.
TEST(VkbbConfirmPasswordDlg, MessagesAndFocus)
{
    const struct {
        QString read, write;            // passwords to confirm ("" need not)
        QString typedRead, typedWrite;
        QString message;                // "" accepted
        QString focus;
    } cases[] = {
        {u"R"_s, u"W"_s, u"x"_s, u"y"_s, u"确认的密码与先前输入的不一致。"_s, u"1045"_s},
        {u"R"_s, u"W"_s, u"R"_s, u"y"_s, u"确认的修改密码与先前输入的不一致。"_s, u"1045"_s},
        {u"R"_s, u"W"_s, u"x"_s, u"W"_s, u"确认的只读密码与先前输入的不一致。"_s, u"1057"_s},
        {u"R"_s, u"W"_s, u"R"_s, u"W"_s, u""_s, {}},
        {u""_s, u"W"_s, u"whatever"_s, u"W"_s, u""_s, {}},  // a disabled entry matches
        {u"r"_s, u""_s, u"R"_s, u""_s, u"确认的只读密码与先前输入的不一致。"_s, u"1057"_s},  // case counts
    };
    for (const auto& c : cases) {
        CVkbbConfirmPasswordDlg dialog(c.read, c.write);
        VkModalScript script;
        QString focus;
        script.then([&](CVkDlg& d) {
            EXPECT_EQ(d.GetDlgItem(1057)->isEnabled(), !c.read.isEmpty());
            EXPECT_EQ(d.GetDlgItem(1045)->isEnabled(), !c.write.isEmpty());
            // setText also works on a disabled edit, so "whatever" does reach 1057 in the row
            // without a read-only password, and OK must still be accepted.
            d.GetDlgItemAs<CVkEdit>(1057)->setText(c.typedRead);
            d.GetDlgItemAs<CVkEdit>(1045)->setText(c.typedWrite);
            d.SendCommand(IDOK);
            // Read after OK has been handled, when a refusal has already moved the focus; accepted
            // rows leave the loop before it is compared.
            focus = d.focusWidget() ? d.focusWidget()->objectName() : QString();
        });
        PromptScript prompts;
        const int result = dialog.DoModal();
        if (c.message.isEmpty()) {
            EXPECT_EQ(result, IDOK) << c.typedRead.toStdString();
            EXPECT_TRUE(prompts.messages().isEmpty());
            continue;
        }
        // The step sends only IDOK, so IDCANCEL shows that the refused OK did not become the
        // dialog's result.
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(prompts.messages(), QStringList({c.message}));
        EXPECT_EQ(prompts.shown()[0].caption, u"Zelquin软件"_s);
        EXPECT_EQ(focus, c.focus) << c.message.toStdString();
    }
}

} // namespace
