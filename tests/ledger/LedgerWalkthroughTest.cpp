// A new operator's first session: subjects with their opening balances entered through the
// subject dialog, then a currency and its rate through the currency dialog. With
// ZQ_SCREENSHOT_DIR set, each step's window is saved there as a picture (for a look at the
// dialogs under a real X server).
#include "ledger/ZwCurrencyDlg.h"
#include "ledger/ZwSubtDlg.h"
#include "LedgerDlgTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

void Snap(QWidget& window, const char* name)
{
    const QString folder = qEnvironmentVariable("ZQ_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QApplication::processEvents();
    QDir().mkpath(folder);
    window.grab().save(folder + u'/' + QString::fromLatin1(name) + u".png"_s);
}

class LedgerWalkthroughTest : public LedgerDlgTest {};

TEST_F(LedgerWalkthroughTest, SubjectsOpeningBalancesAndACurrency)
{
    open({});
    CZwSubtDlg subjects(1, db(), 0, QString(), 0, 1, 0, 1, 0, 0);
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        Snap(d, "01-subjects-empty");
        d.SendCommand(1005);  // 新增, until cancelled
        EXPECT_EQ(static_cast<CZwSubtDlg&>(d).GetCodeList().GetItemCount(), 2);
        Snap(d, "04-subjects-added");
        select(d, u"1002"_s);
        d.SendCommand(1006);  // change the bank's balance
        select(d, u"1001"_s);
        d.SendCommand(1004);  // into 现金
        d.SendCommand(1005);
        Snap(d, "07-subjects-child");
        d.SendCommand(1007);  // back
        Snap(d, "08-subjects-top");
        d.SendCommand(1007);  // close
    });
    script.then([](CVkDlg& d) {
        EXPECT_EQ(text(d, 1023), u"1"_s);
        setText(d, 1023, u"1001"_s);
        setText(d, 1024, u"现金"_s);
        setText(d, 1029, u"500"_s);
        Snap(d, "02-add-cash");
        d.SendCommand(IDOK);
    });
    script.then([](CVkDlg& d) {
        EXPECT_EQ(text(d, 1023), u"1002"_s);
        setText(d, 1024, u"银行存款"_s);
        setText(d, 1029, u"2000"_s);
        Snap(d, "03-add-bank");
        d.SendCommand(IDOK);
    });
    script.cancel();
    script.then([](CVkDlg& d) {
        EXPECT_EQ(d.windowTitle(), u"修改账户代码、名称和期初数..."_s);
        setText(d, 1029, u"1200.5"_s);
        d.GetDlgItemAs<QRadioButton>(1026)->setChecked(true);
        Snap(d, "05-modify-bank");
        d.SendCommand(IDOK);
    });
    script.then([](CVkDlg& d) {
        EXPECT_EQ(text(d, 1037), u"1001-"_s);
        setText(d, 1024, u"人民币"_s);
        // The parent carries a balance: its first child takes it over, none is entered here.
        EXPECT_FALSE(d.GetDlgItem(1029)->isVisible());
        Snap(d, "06-add-child");
        d.SendCommand(IDOK);
    });
    script.cancel();
    EXPECT_EQ(subjects.DoModal(), IDCANCEL);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(column(u"Select KNO+':'+NA From Subt Order By KNO"_s),
              (QStringList{u"1001:现金"_s, u"1001-1:人民币"_s, u"1002:银行存款"_s}));
    // The first child took over its parent's balance; the bank's is a credit now.
    EXPECT_EQ(column(u"Select KNO+':'+Trim(Str(F*MY)) From P0 Order By KNO"_s),
              (QStringList{u"1001-1:500"_s, u"1002:-1200.5"_s}));

    CZwCurrencyDlg currencies(db());
    VkModalScript second;
    second.then([&](CVkDlg& d) {
        Snap(d, "09-currencies-empty");
        d.SendCommand(1030);
        auto& dialog = static_cast<CZwCurrencyDlg&>(d);
        dialog.OnRateListFocus();
        d.SendCommand(1030);
        Snap(d, "12-currencies");
        d.SendCommand(IDCANCEL);
    });
    second.then([](CVkDlg& d) {
        setText(d, 1032, u"美元"_s);
        Snap(d, "10-add-currency");
        d.SendCommand(1034);
    });
    second.cancel();
    second.then([](CVkDlg& d) {
        setText(d, 1009, u"2007"_s);
        setText(d, 1062, u"1"_s);
        setText(d, 1063, u"1"_s);
        setText(d, 1011, u"790"_s);
        Snap(d, "11-add-rate");
        d.SendCommand(1012);
    });
    second.cancel();
    currencies.DoModal();
    EXPECT_EQ(second.pending(), 0);
    EXPECT_EQ(column(u"Select WNO+':'+NA From Wbt"_s), QStringList{u"0001:美元"_s});
    EXPECT_EQ(column(u"Select WNO+':'+T+':'+Trim(Str(MY1))+':'+Trim(Str(MY2)) From Wbr"_s),
              QStringList{u"0001:20070101:100:790"_s});
}

} // namespace
