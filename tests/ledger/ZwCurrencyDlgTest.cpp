// The currency dialog and its two edit dialogs: code and date checks, the gain and loss
// subject, duplicate codes and dates, selections after deletes, currencies in use, the
// buttons of the active list and pasting from another year file.
#include "ledger/ZwDataType.h"
#include "ledger/ZwCurrencyDlg.h"
#include "LedgerDlgTestSupport.h"
#include "ui/ListClipboard.h"
#include "ui/VkListCommands.h"
#include "platform/Clipboard.h"

#include <QMenu>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Each test starts from the same small ledger and drives the real dialogs by control and command
// numbers. PromptScript collects the messages, a VkModalScript acts inside a modal run, and the
// outcome is read back from the tables and the operation log, so a refusal has to show in both
// places.
class ZwCurrencyDlgTest : public LedgerDlgTest {
protected:
    void SetUp() override
    {
        LedgerDlgTest::SetUp();
        // The rows are chosen for the checks: codes 0001 and 0003 leave 0002 free, the two rates
        // belong to 0001, and 5503 has the child 5503-1, so just the child counts as a
        // lowest-level subject.
        open({"Insert Into Wbt(WNO,NA,HO) Values('0001','美元','')",
              "Insert Into Wbt(WNO,NA,HO) Values('0003','港币','')",
              "Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','20070101',100,800)",
              "Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','20070301',100,790)",
              "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(1,'5503','财务费用','0','0','','0')",
              "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(2,'5503-1','汇兑损益','0','0','','0')"});
    }
    // Joined with colons and sorted by code, so one list comparison covers code, name and subject;
    // a currency without a subject ends in a bare colon.
    QStringList currencies() { return column(u"Select WNO+':'+NA+':'+HO From Wbt Order By WNO"_s); }
    // Str puts a blank before a positive number, hence the Trim; 800 comes out as "800" and 805.5
    // as "805.5".
    QStringList rates() { return column(u"Select WNO+':'+T+':'+Trim(Str(MY2)) From Wbr Order By WNO,T"_s); }
    // One edit dialog run: fields set, confirmed; the messages shown.
    QStringList editCurrency(int add, CZwWbt& record, QList<std::pair<int, QString>> fields, int* result = nullptr)
    {
        // Must exist before the dialog runs, because the messages are raised inside DoModal.
        PromptScript prompts;
        CZwCurrencyEditDlg dialog(db(), record, add);
        VkModalScript script;
        // Queued before DoModal, which does not return until the dialog ends; the captured
        // references stay valid because the run finishes inside this function.
        script.then([&](CVkDlg& d) {
            for (const auto& [id, value] : fields)
                setText(d, id, value);
            d.SendCommand(1034);
        });
        const int r = dialog.DoModal();
        if (result)
            *result = r;
        return prompts.messages();
    }
};

TEST_F(ZwCurrencyDlgTest, CurrencyChecks)
{
    CZwWbt record;
    {
        CZwCurrencyEditDlg dialog(db(), record, 1);
        dialog.Create();
        // A new currency is offered the number after the highest code: 0001 and 0003 give 4, not
        // the free 2.
        EXPECT_EQ(text(dialog, 1031), u"4"_s);
        EXPECT_EQ(dialog.windowTitle(), u"增加外币币种..."_s);
    }
    // All cases work on one database, so their order counts. Code 7 is refused three times for
    // other reasons before it is accepted; had it been stored earlier, those rows would meet an
    // existing code. "3" matches 0003 because codes are compared in their four-digit form.
    const struct {
        const char* code;
        const char* name;
        const char* subject;
        const char* message;
    } cases[] = {
        {"0", "欧元", "", "币种代码不能小于1或大于9999，请重输！"},
        {"", "欧元", "", "币种代码不能小于1或大于9999，请重输！"},
        {"7", "", "", "币名不能为空，请重输!"},
        {"7", "欧元", "5503", "汇兑损益科目不存在或非最低明细科目，请重输！"},
        {"7", "欧元", "5504", "汇兑损益科目不存在或非最低明细科目，请重输！"},
        {"3", "欧元", "", "代码为0003的外币已存在，重新指定代码！"},
        {"7", "欧元", "5503-1", ""},
        {"8", "日元", "", ""},
    };
    for (const auto& c : cases) {
        int result = 0;
        // Joining makes no message an empty string, and an unexpected second message would spoil
        // the match.
        EXPECT_EQ(editCurrency(1, record,
                               {{1031, QString::fromLatin1(c.code)}, {1032, QString::fromUtf8(c.name)},
                                {1033, QString::fromLatin1(c.subject)}},
                               &result)
                      .join(QString()),
                  QString::fromUtf8(c.message))
            << c.code << ' ' << c.subject;
        // IDOK is expected exactly when the case has no message, so a refused entry must not
        // report success to the caller.
        EXPECT_EQ(result == IDOK, !*c.message);
    }
    EXPECT_EQ(currencies(), (QStringList{u"0001:美元:"_s, u"0003:港币:"_s, u"0007:欧元:5503-1"_s, u"0008:日元:"_s}));
    // The dialog writes the accepted values back into the caller's record, with 8 already widened
    // to 0008.
    EXPECT_EQ(record, CZwWbt(u"0008"_s, u"日元"_s, QString()));

    // A new code goes into the rates; another currency's code is refused.
    CZwWbt dollar(u"0001"_s, u"美元"_s, QString());
    EXPECT_EQ(editCurrency(0, dollar, {{1031, u"3"_s}}).join(QString()), u"代码为0003的外币已存在，重新指定代码！"_s);
    // Uses the same record after the refusal, and the log below still gives 0001 as the old code:
    // the refused run left it untouched.
    EXPECT_TRUE(editCurrency(0, dollar, {{1031, u"5"_s}}).isEmpty());
    EXPECT_EQ(rates(), (QStringList{u"0005:20070101:800"_s, u"0005:20070301:790"_s}));
    // Three successful runs give three notes; the refused ones write nothing to the log.
    EXPECT_EQ(logNotes(), (QStringList{u"20:设置外币(0007)：欧元"_s, u"20:设置外币(0008)：日元"_s,
                                       u"20:修改外币(0001)为：0005"_s}));
}

TEST_F(ZwCurrencyDlgTest, RateChecks)
{
    // The date cases differ by one part: 29 February fails in 2007 and passes in the leap year
    // 2008. The duplicate case has other amounts than the stored rate, so the date alone decides.
    // The accepted row stands last and is the one that appears in the table afterwards.
    const struct {
        const char* year;
        const char* month;
        const char* day;
        const char* foreign;
        const char* base;
        const char* message;
    } cases[] = {
        {"2007", "2", "29", "100", "800", "设置的日期不合理，输入一数!"},
        {"1989", "2", "1", "100", "800", "设置的年份不合理，输入一数!"},
        {"2008", "13", "1", "100", "800", "设置的月份不合理，输入一数!"},
        {"2008", "2", "29", "0", "800", "外币数不合理，输入一数!"},
        {"2008", "2", "29", "-100", "800", "外币数不合理，输入一数!"},
        {"2008", "2", "29", "100", "0", "本位币数不合理，输入一数!"},
        {"2007", "1", "1", "1", "8", "当前设置日期的汇率已存在，重新指定一个日期！"},
        {"2008", "2", "29", "100", "805.5", ""},
    };
    for (const auto& c : cases) {
        PromptScript prompts;
        CZwWbr rate;
        CZwRateEditDlg dialog(db(), u"0001"_s, rate, 1);
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            EXPECT_EQ(d.windowTitle(), u"增加汇率..."_s);
            EXPECT_EQ(text(d, 1009) + u'|' + text(d, 1010), u"2007|100"_s);
            // The first element spells out std::pair because the list's type is deduced from it;
            // the plain braces after it are converted to that type.
            for (const auto& [id, value] : {std::pair{1009, c.year}, {1062, c.month}, {1063, c.day},
                                            {1010, c.foreign}, {1011, c.base}})
                setText(d, id, QString::fromLatin1(value));
            d.SendCommand(1012);
        });
        dialog.DoModal();
        EXPECT_EQ(prompts.messages().join(QString()), QString::fromUtf8(c.message)) << c.year << c.month << c.day;
    }
    EXPECT_EQ(rates(), (QStringList{u"0001:20070101:800"_s, u"0001:20070301:790"_s, u"0001:20080229:805.5"_s}));

    // Moving a rate onto another's date is refused and both stay.
    PromptScript prompts;
    // Holds the same values as the stored March row, since flag 0 edits an existing rate instead
    // of adding one.
    CZwWbr march(u"20070301"_s, 100, 790);
    CZwRateEditDlg dialog(db(), u"0001"_s, march, 0);
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        EXPECT_EQ(text(d, 1010) + u'|' + text(d, 1011), u"100.00|790.00"_s);
        // March 1 becomes January 1, the date of the 800 rate. The year is left at 2007.
        setText(d, 1062, u"1"_s);
        setText(d, 1063, u"1"_s);
        d.SendCommand(1012);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(prompts.messages(), QStringList{u"当前设置日期的汇率已存在，重新指定一个日期！"_s});
    EXPECT_EQ(rates().size(), 3);
    EXPECT_EQ(rates().mid(0, 2), (QStringList{u"0001:20070101:800"_s, u"0001:20070301:790"_s}));
}

TEST_F(ZwCurrencyDlgTest, SelectionsAfterDeletesAndCurrenciesInUse)
{
    // Makes five currencies in rows 0 to 4. Subject 1002 names 0004 in FZN, which is what puts
    // that currency in use.
    ExecAll(db(), {"Insert Into Wbt(WNO,NA,HO) Values('0004','欧元','')", "Insert Into Wbt(WNO,NA,HO) Values('0005','日元','')",
                   "Insert Into Wbt(WNO,NA,HO) Values('0006','英镑','')",
                   "Insert Into Subt(CLAS,KNO,NA,OP,FZ,FZN,DL) Values(1,'1002','银行','0','2','0004','0')"});
    PromptScript prompts;
    CZwCurrencyDlg dialog(db());
    dialog.Create();
    CZwCurrencyList& list = dialog.GetCurrencyList();
    EXPECT_EQ(dialog.GetRateList().GetItemCount(), 2);  // the rates of the first currency
    EXPECT_EQ(dialog.GetRateList().GetItemText(0, 1), u"100"_s);

    // Two of five deleted: the third row of the refilled list.
    list.SelectOnly(0);
    // Rows 0 and 3 are 0001 and 0005. Three rows remain, so the expected selection, index 2, is
    // 0006.
    list.SetItemSelected(3, true);
    dialog.SendCommand(1037);
    EXPECT_EQ(currencies(), (QStringList{u"0003:港币:"_s, u"0004:欧元:"_s, u"0006:英镑:"_s}));
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{2});
    // The two rates of 0001 must go with their currency.
    EXPECT_TRUE(rates().isEmpty());

    // A currency in use stays, is named in a message and not logged as deleted.
    list.SelectOnly(1);  // 0004
    list.SetItemSelected(2, true);
    // One command covers 0004, which is in use, and 0006, which is not: the refusal of the first
    // does not hold back the second.
    dialog.SendCommand(1037);
    EXPECT_EQ(prompts.messages(), QStringList{u"下列外币已被科目或账户使用，没有删除：\n0004 欧元"_s});
    EXPECT_EQ(currencies(), (QStringList{u"0003:港币:"_s, u"0004:欧元:"_s}));
    EXPECT_EQ(logNotes(), (QStringList{u"20:删除外币科目：0001 0005"_s, u"20:删除外币科目：0006"_s}));
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{1});

    // One of two deleted: the remaining row.
    list.SelectOnly(0);
    dialog.SendCommand(1037);
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{0});
}

TEST_F(ZwCurrencyDlgTest, RateDeletesAndButtonsOfTheActiveList)
{
    CZwCurrencyDlg dialog(db());
    dialog.Create();
    auto* add = dialog.GetDlgItemAs<QPushButton>(1030);
    auto* modify = dialog.GetDlgItemAs<QPushButton>(1036);
    CZwRateList& rateList = dialog.GetRateList();
    // Called directly in place of a real focus change; from here on the shared buttons and
    // commands work on the rates.
    dialog.OnRateListFocus();
    EXPECT_FALSE(dialog.IsCurrencyListActive());
    rateList.SelectOnly(0);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(modify->isEnabled());
    dialog.GetCurrencyList().SetItemSelected(0, false);
    // The test asks for the refresh itself after taking the currency's selection away.
    dialog.UpdateButtons();
    EXPECT_FALSE(add->isEnabled());  // a rate needs its currency

    dialog.GetCurrencyList().SelectOnly(0);
    // Written past the dialog, so the list has to be filled again to show it. With three rates,
    // deleting row 0 leaves two, and the last has index 1.
    ExecAll(db(), {"Insert Into Wbr(WNO,T,MY1,MY2) Values('0001','20070601',100,780)"});
    rateList.Fill();
    rateList.SelectOnly(0);
    // The same command number deletes currencies in the test above; here it reaches the rates
    // because their list is the active one.
    dialog.SendCommand(1037);
    EXPECT_EQ(rateList.GetSelectedItems(), QList<int>{1});  // the last remaining rate
    EXPECT_EQ(logNotes(), QStringList{u"20:删除科目“0001”下列时间的汇率：20070101"_s});
}

TEST_F(ZwCurrencyDlgTest, PasteComesFromAnotherFileOnly)
{
    const QString other = dir.file(u"2006.rwd"_s);
    {
        JetDb source;
        source.Create(other);
        CZwDataType().CreateTables(source);
        // 0009 is new to the open ledger, while 0003 exists there under another name, which shows
        // whose name survives.
        ExecAll(source, {"Insert Into Wbt(WNO,NA,HO) Values('0009','卢布','')",
                         "Insert Into Wbt(WNO,NA,HO) Values('0003','别名','')"});
    }
    CZwCurrencyDlg dialog(db());
    dialog.Create();
    CZwCurrencyList& list = dialog.GetCurrencyList();
    PromptScript prompts;
    // The clipboard text is built from a file name and codes, without names or subjects, so a
    // paste has to fetch the rows from the named file. Naming the open ledger itself is refused.
    PutClipboardText(BuildListClipboardText(false, db().GetName(), {u"0001"_s}), 521);
    list.OnPaste();
    EXPECT_EQ(prompts.messages(), QStringList{u"不能就地粘贴！"_s});

    PutClipboardText(BuildListClipboardText(false, other, {u"0003"_s, u"0009"_s}), 521);
    list.OnPaste();
    EXPECT_EQ(currencies(), (QStringList{u"0001:美元:"_s, u"0003:港币:"_s, u"0009:卢布:"_s}));
    // With nothing selected, value(0) gives row 0, which is 0001, so the check fails plainly
    // instead of reading outside the list.
    EXPECT_EQ(list.GetItemText(list.GetSelectedItems().value(0), 0), u"0009"_s);
    // The rate list must follow the selection to the pasted currency.
    EXPECT_EQ(dialog.GetRateList().m_strCurrency, u"0009"_s);
    EXPECT_EQ(logNotes(), QStringList{u"20:复制外币科目：0003 0009"_s});
}

} // namespace

namespace {

TEST_F(ZwCurrencyDlgTest, ListMenusLeaveOutWhatTheListsRefuse)
{
    CZwCurrencyDlg dialog(db());
    dialog.Create();
    auto commands = [](const QMenu* menu) {
        QList<int> ids;
        // Separators carry no command; the other actions keep their command number in data().
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                ids << action->data().toInt();
        return ids;
    };
    const QList<int> currency = commands(dialog.GetCurrencyList().GetContextMenu());
    const QList<int> rate = commands(dialog.GetRateList().GetContextMenu());
    EXPECT_FALSE(currency.contains(VkCmd::Cut));
    EXPECT_TRUE(currency.contains(VkCmd::Copy));
    EXPECT_TRUE(currency.contains(VkCmd::Paste));
    for (int id : {VkCmd::Cut, VkCmd::Copy, VkCmd::Paste, VkCmd::SelectAll, VkCmd::InvertSelection})
        EXPECT_FALSE(rate.contains(id)) << id;
    // Shows that the rate menu was really filled; an empty one would pass the checks above as
    // well.
    EXPECT_TRUE(rate.contains(VkCmd::New));
}

} // namespace
