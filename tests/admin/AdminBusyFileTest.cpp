// A file another operator holds, met by the administration's dialogs: the busy message with 重试
// and 取消, never a plain message, a wrong word (an empty operator list, a failed save) or the
// engine's text; 取消 leaves things as they were, and 重试 once he is done does the work.
#include "AdminTestSupport.h"

#include "admin/VkBackupDlg.h"
#include "admin/VkOpenDataDlg.h"
#include "admin/VkYearFileInfoDlg.h"
#include "support/OtherOperatorLock.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

class AdminBusyFileTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        path = makeYearFile(u"A/2007.rwd"_s, 2007, u"甲公司"_s,
                            {{u"101"_s, u"管理员"_s, {}}, {u"102"_s, u"张三"_s, u"zs1"_s}});
        other = makeYearFile(u"B/2007.rwd"_s, 2007, u"乙公司"_s);
        ASSERT_EQ(app.GetYearFile().Open(path, u"101"_s, 0, u"rwd"_s), 1);
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    }

    QString path, other;
};

TEST_F(AdminBusyFileTest, NoWindowCommandShowsTheEnginesTextForABusyFile)
{
    JetDb* settings = app.GetSettingsDatabasePtr();
    ASSERT_TRUE(settings && settings->IsOpen());
    const int settingsTimeout = JetDefaultBusyTimeout();
    const BusyWaitTimings timings(150, OtherOperatorWaitDelay(), &app.GetYearFile().m_database);
    settings->SetBusyTimeout(150);
    std::unique_ptr<OtherOperatorLock> held;
    bool wasHeld = false;
    QString heldFile;
    const auto hold = [&](const QString& file) {
        heldFile = file;
        held = std::make_unique<OtherOperatorLock>(file, "EXCLUSIVE");
        wasHeld = held->held();
    };

    const struct {
        const char* name;
        std::function<void()> run;    // calls hold() just before the file is met
        std::function<void()> after;  // what is left: the work done after 重试, nothing after 取消
        bool retry = false;           // 重试 once the other has let go, else 取消
    } cases[] = {
        {"打开年度文件: 另一账套的操作员",
         [&] {
             CVkOpenDataDlg dialog(QString(), other, setsRoot());
             VkModalScript script;
             script.then([&](CVkDlg& d) {
                 hold(path);
                 auto* list = d.findChild<CVkOpenDataList*>();
                 for (int row = 0; row < list->GetItemCount(); ++row)
                     if (list->GetItemText(row, 2) == path)
                         list->SelectOnly(row);
                 d.GetDlgItemAs<QLineEdit>(1049)->setText(u"zs1"_s);
                 d.SendCommand(IDOK);
             });
             EXPECT_EQ(dialog.DoModal(), IDOK);
             EXPECT_EQ(dialog.GetYearFile().GetPathName(), path);
             EXPECT_EQ(dialog.GetYearFile().GetOperatorNo(), u"102"_s);
         },
         [] {}, true},
        {"年度文件信息: 日志开关",
         [&] {
             VkModalScript script;
             script.then([&](CVkDlg& d) {
                 d.GetDlgItemAs<QRadioButton>(1068)->setChecked(true);
                 hold(settings->GetName());
                 d.SendCommand(IDOK);
             });
             CVkYearFileInfoDlg dialog(app.GetYearFile());
             EXPECT_EQ(dialog.DoModal(), IDOK);
         },
         [&] {
             // The switch stays as the file holds it: on, and the log open.
             EXPECT_TRUE(app.IsLogOn());
             EXPECT_TRUE(app.GetLogDatabasePtr()->IsOpen());
             EXPECT_TRUE(settings->OpenRecordset(u"SELECT CsVal FROM SysCsTab WHERE CS=0 AND CSN=0"_s).isEOF());
         }},
        {"数据备份: 卸出数据",
         [&] {
             VkModalScript script;
             script.then([&](CVkDlg& d) {
                 hold(path);
                 d.SendCommand(IDOK);
                 EXPECT_EQ(static_cast<CVkBackupDlg&>(d).m_nStep, 1);
             });
             CVkBackupDlg dialog(0);
             dialog.DoModal();
         },
         [&] { EXPECT_TRUE(QFileInfo::exists(path + u".bak"_s)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wasHeld = false;
        PromptScript prompts;
        if (c.retry)
            prompts.answer(IDRETRY, [&] { held.reset(); });
        else
            prompts.answer(IDCANCEL);
        c.run();
        EXPECT_TRUE(wasHeld) << "the file was never held";
        held.reset();
        ASSERT_FALSE(prompts.shown().empty());
        // The busy message names the file held.
        EXPECT_TRUE(IsBusyMessage(prompts.shown()[0].text, heldFile)) << prompts.shown()[0].text.toStdString();
        EXPECT_EQ(prompts.shown()[0].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        EXPECT_EQ(prompts.messages().size(), 1);
        EXPECT_EQ(prompts.pending(), 0);
        ExpectNoEngineText(prompts.messages());
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
        c.after();
    }
    settings->SetBusyTimeout(settingsTimeout);
}

} // namespace
