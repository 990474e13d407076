// The condition dialogs of the single-entry books typed as an accountant types them: Enter from
// field to field and a focused button takes Enter, so the account browser (浏览...) stands last in
// the order, after 取消; Enter from the account code goes on to the next field, never into it.
#include "SingleBookTestSupport.h"

#include "singlebook/XmAccountMonth.h"
#include "singlebook/XmInterest.h"
#include "singlebook/XmReconcile.h"
#include "support/KeyPress.h"

#include <QLineEdit>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class ConditionDialogKeysTest : public SingleBookTest {};

TEST_F(ConditionDialogKeysTest, EnterFromTheAccountCodeGoesOnAndNeverIntoTheBrowser)
{
    // A year with a record: the interest dialog asks nothing of a year without one.
    db().Execute(u"Insert Into PX(T,KNO,MRY,CER,F,NU,MY,MK,RN,TT,OPNO,LY,bz) "
                 "Values('20070301','1001','x','0',1,0,10,'4',1,'03','201','0','0')"_s,
                 dbFailOnError);
    const struct {
        const char* name;
        std::function<std::unique_ptr<CVkDlg>(JetDb&)> make;
        int code;          // the account code's edit
        QStringList typed; // from the account code on, a step at a time
        QStringList focus; // after each Enter of `typed`
        int browse;        // 浏览...
    } cases[] = {
        {"按账户录入数据",
         [](JetDb& db) { return std::make_unique<CXmAccountMonthDlg>(db, QStringList{u"2007"_s, u"03"_s, QString(), u"0"_s}); },
         1105, {u"1001{Enter}"_s}, {u"1196"_s}, 1193},
        {"利息计算",
         [](JetDb& db) {
             return std::make_unique<CXmInterestDlg>(0, db, QString(), u"20070101"_s, u"20071231"_s, 0, 0.3, 1, 1, 0, 0,
                                                     1, 0);
         },
         1211, {u"1001{Enter}"_s}, {u"1206"_s}, 1212},
        {"余额调节",
         [](JetDb& db) {
             return std::make_unique<CXmReconcileDlg>(db, QStringList{u"2007"_s, u"03"_s, u"01"_s, u"2007"_s, u"03"_s,
                                                                      u"31"_s, QString(), u"0"_s});
         },
         1225, {u"1001{Enter}"_s, u"-12.5{Enter}"_s}, {u"1227"_s, u"1228"_s}, 1226},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CVkDlg> dialog = c.make(db());
        PromptScript prompts;
        VkModalScript script;
        QStringList focused, tabbed;
        script.then([&](CVkDlg& d) {
            d.GetDlgItem(c.code)->setFocus();
            for (const QString& step : c.typed) {
                PressKeys(&d, step);
                focused << (d.focusWidget() ? d.focusWidget()->objectName() : QString());
            }
            // 浏览... is still reached by Tab, after 取消.
            d.GetDlgItem(2)->setFocus();
            PressKeys(&d, u"{Tab}"_s);
            tabbed << (d.focusWidget() ? d.focusWidget()->objectName() : QString());
            d.EndDialog(IDCANCEL);
        });
        dialog->DoModal();
        EXPECT_EQ(focused, c.focus);
        EXPECT_EQ(tabbed, QStringList{QString::number(c.browse)});
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
    }
}

} // namespace
