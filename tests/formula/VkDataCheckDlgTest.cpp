/*
 * Scripts modal sessions of the data check dialog over a freshly built year file and compares what
 * the list shows with what the tables hold afterwards. A check topic is a SysCsTab row with
 * Cs=9005, made of a number, a text and a formula whose value decides the topic's state. The tests
 * seed rows or the clipboard, drive the dialog through run(), and mostly read the database again
 * once it has closed. Message boxes are answered by a PromptScript, which has to exist before the
 * command that raises them. Rights and formula functions come from the application object that the
 * fixture installs.
 */
#include "formula/FormulaTestSupport.h"
#include "formula/VkDataCheckDlg.h"
#include "formula/VkVarTabDlg.h"
#include "platform/Clipboard.h"
#include "platform/db/JetQuote.h"
#include "support/OtherOperatorLock.h"
#include "ui/VkEdit.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QMenu>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// The application with only the rights a test gives the operator.
class RightsApp : public TestAppServices {
public:
    using TestAppServices::TestAppServices;
    // Looks the code up in the list at each call, so a test can change the operator's rights
    // between two runs without installing a new application.
    bool HasRight(const QString& code) const override { return rights.contains(code); }
    QStringList rights{u"0003"_s, u"0004"_s};
};

// Replaces the application of the base fixture by one with adjustable rights, and adds the helpers
// that seed topics and run the dialog.
class VkDataCheckDlgTest : public FormulaFileTest {
protected:
    void SetUp() override
    {
        FormulaFileTest::SetUp();
        // The old application must go before the new one is built. Its destructor sets the formula
        // host to null, so destroying it later, during the assignment to app, would remove the
        // host that the new object had just installed.
        app.reset();
        auto rightsApp = std::make_unique<RightsApp>(&db);
        // Taken before the move, because app is typed as the base class and gives no access to the
        // rights list.
        rights = rightsApp.get();
        app = std::move(rightsApp);
    }

    void addTopic(int number, const QString& topic, const QString& formula)
    {
        // The two texts are filled in by one arg() call with two arguments. With chained calls, a
        // topic containing "%3" would have the formula inserted into it.
        db.Execute(u"INSERT INTO SysCsTab(Cs,CsN,CsNa,CsVal) VALUES(9005,%1,%2,%3)"_s.arg(number).arg(JetQuote(topic),
                                                                                              JetQuote(formula)),
                   dbFailOnError);
    }
    // The stored topics as "number topic formula".
    QStringList topics()
    {
        // Str() puts a space in front of a non-negative number, which is why the expected strings
        // begin with one, as in " 7 七 7". Rtrim() drops trailing blanks from the stored texts.
        return column(u"Select Str(CsN)+' '+Rtrim(CsNa)+' '+Rtrim(CsVal) From SysCsTab Where Cs=9005 Order By CsN"_s);
    }

    // Runs the check dialog; the action works in it, then Cancel closes it. Nested dialogs
    // take the handlers queued by `nested`.
    void run(const std::function<void(CVkDataCheckDlg&)>& action, std::vector<VkModalScript::Handler> nested = {})
    {
        // Handlers are taken in the order queued, so the check dialog's own must come first, ahead
        // of the nested ones; the cast inside it relies on that. An ASSERT that fails in the
        // action returns only from the action, so Cancel is still sent and DoModal() can return.
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            action(static_cast<CVkDataCheckDlg&>(d));
            d.SendCommand(IDCANCEL);
        });
        for (auto& handler : nested)
            script.then(std::move(handler));
        CVkDataCheckDlg dlg;
        dlg.DoModal();
    }

    // The state images in row order, which lets a test compare the whole list at once.
    static QList<int> Images(CVkDataCheckDlg& dlg)
    {
        QList<int> images;
        for (int row = 0; row < dlg.GetList()->GetItemCount(); ++row)
            images << dlg.GetList()->GetItemImage(row);
        return images;
    }
    // The texts of column 0, the topic numbers, in row order. They are compared as strings,
    // without the leading space that topics() yields.
    static QStringList Numbers(CVkDataCheckDlg& dlg)
    {
        QStringList numbers;
        for (int row = 0; row < dlg.GetList()->GetItemCount(); ++row)
            numbers << dlg.GetList()->GetItemText(row, 0);
        return numbers;
    }

    // Not owned: it points into app and is valid until TearDown() resets that.
    RightsApp* rights = nullptr;
};

TEST_F(VkDataCheckDlgTest, TheCheckMarksTheSelectedTopicsPassedFailedOrInError)
{
    // A shared variable is stored under nSoft=0 and nNo=0. With #k equal to 1, the formula "#k-1
    // // 注释" gives 0 once the trailing comment is ignored.
    exec("INSERT INTO VKVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) VALUES(0,0,'#k','1','',4)");
    const struct {
        const char* topic;
        const char* formula;
        int state;
    } cases[] = {
        {"五分", "0.05", CHECK_PASSED},
        {"负一角", "-0.1", CHECK_FAILED},
        {"一角", "0.1", CHECK_FAILED},
        {"未知函数", "nosuch(1)", CHECK_ERROR},
        {"共享变量", "#k-1 // 注释", CHECK_PASSED},
        {"不存在的表", "sql(\"Select Count(*) From NOSUCH\")", CHECK_ERROR},
        {"文字", "\"abc\"", CHECK_ERROR},
        {"未选", "0", CHECK_PASSED},  // left out of the first check
    };
    int number = 0;
    for (const auto& c : cases)
        addTopic(++number, QString::fromUtf8(c.topic), QString::fromUtf8(c.formula));
    // Topics are numbered from 1 in the order of the cases, so row i shows cases[i]. With eight
    // cases the last one is row 7.
    const int unselected = number - 1;

    run([&](CVkDataCheckDlg& dlg) {
        CVkCheckTopicList& list = *dlg.GetList();
        ASSERT_EQ(list.GetItemCount(), number);
        EXPECT_EQ(Images(dlg), QList<int>(number, CHECK_NOTRUN));
        for (int row = 0; row < number; ++row)
            list.SetItemSelected(row, row != unselected);

        // No answers are queued, and none may be needed: formulas in error show up as a row state
        // and not as a message.
        PromptScript prompts;
        dlg.SendCommand(IDOK);
        EXPECT_TRUE(dlg.isVisible());  // the check never closes the dialog
        EXPECT_TRUE(prompts.shown().empty());
        for (int row = 0; row < number; ++row) {
            const int expected = row == unselected ? CHECK_NOTRUN : cases[row].state;
            EXPECT_EQ(list.GetItemImage(row), expected) << cases[row].topic;
            EXPECT_EQ(dlg.m_states.value(row), expected) << cases[row].topic;
            EXPECT_EQ(list.IsItemSelected(row), row != unselected) << cases[row].topic;
            EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
        }

        // No selection: every topic takes part.
        list.ClearSelection();
        // The row left out before now takes part as well, and its formula "0" moves it from not
        // run to passed.
        dlg.SendCommand(IDOK);
        for (int row = 0; row < number; ++row)
            EXPECT_EQ(list.GetItemImage(row), cases[row].state) << cases[row].topic;
    });
}

TEST_F(VkDataCheckDlgTest, OpeningStoresTheSharedDefaultsOnceAndOffersTheTwelveMonths)
{
    QStringList months;
    int current = -1;
    run([&](CVkDataCheckDlg& dlg) {
        QComboBox* combo = dlg.GetMonthCombo();
        for (int i = 0; i < combo->count(); ++i)
            months << combo->itemText(i);
        current = combo->currentIndex();
        EXPECT_EQ(dlg.windowTitle(), u"数据关系检测..."_s);
        EXPECT_EQ(dlg.GetList()->GetItemCount(), 0);
        // A list without topics: the check only refreshes.
        PromptScript prompts;
        // With no rows and no selection the command must neither prompt nor close the dialog.
        dlg.SendCommand(IDOK);
        EXPECT_TRUE(prompts.shown().empty());
        EXPECT_TRUE(dlg.isVisible());
    });
    EXPECT_EQ(months.size(), 12);
    // One-digit months are padded to the width of two-digit ones, hence two blanks here and one in
    // "12 月".
    EXPECT_EQ(months.value(0), u"1  月"_s);
    EXPECT_EQ(months.value(11), u"12 月"_s);
    // The combo index counts from 0 and the month from 1, so March is preselected as index 2.
    EXPECT_EQ(current, QDate::currentDate().month() - 1);
    // VKVAR was empty when the dialog opened, so these three rows were stored by the opening
    // itself.
    EXPECT_EQ(column(u"Select SVAR From VKVAR Where nSoft=0 And nNo=0 Order By SVAR"_s),
              (QStringList{u"#y"_s, u"#y1"_s, u"#z"_s}));

    // A shared table the operator changed is left alone.
    exec("DELETE FROM VKVAR Where SVAR<>'#z'");
    // One remaining row is enough to keep the defaults from being stored again; #y and #y1 must
    // not come back.
    run([](CVkDataCheckDlg&) {});
    EXPECT_EQ(column(u"Select SVAR From VKVAR"_s), QStringList{u"#z"_s});
}

// Five nested dialogs are queued for three commands: New uses up three of them (8, 9 and a cancel)
// and the two Modify commands one each. Adding or dropping a handler shifts those that follow to
// the wrong dialog.
TEST_F(VkDataCheckDlgTest, TopicsAreAddedModifiedAndDeletedUnderTheirNumbers)
{
    addTopic(3, u"三"_s, u"3"_s);
    addTopic(7, u"七"_s, u"7"_s);
    QStringList captions;
    auto topicDialog = [&](const QString& number, const QString& topic, std::vector<QString> refusedNumbers = {}) {
        // The arguments are captured by copy because the handler runs after topicDialog() has
        // returned, when references to its parameters would dangle. Only captions is shared, to
        // collect the titles across dialogs.
        return [=, &captions](CVkDlg& d) {
            captions << d.windowTitle();
            auto* numberEdit = d.GetDlgItemAs<CVkEdit>(1071);
            // Each number already in use must bring the message and leave the dialog open, so that
            // another one can be typed.
            for (const QString& used : refusedNumbers) {
                PromptScript prompts;
                numberEdit->setText(used);
                d.SendCommand(IDOK);
                EXPECT_EQ(prompts.messages(), QStringList{u"此序号的主题已存在！"_s}) << used.toStdString();
                EXPECT_TRUE(d.isVisible());
            }
            // An empty number means that the one the dialog proposed is kept.
            if (!number.isEmpty())
                numberEdit->setText(number);
            d.GetDlgItemAs<CVkEdit>(1072)->setText(topic);
            d.SendCommand(IDOK);
        };
    };
    QString proposed;
    run(
        [&](CVkDataCheckDlg& dlg) {
            // New: the number proposed is the highest plus one; the dialog comes again until
            // it is cancelled.
            dlg.GetList()->SendCommand(VkCmd::New);
            // The list began with 3 and 7. The first New stored 8, the second took the proposed 9,
            // and the cancelled third stored nothing.
            EXPECT_EQ(Numbers(dlg), (QStringList{u"3"_s, u"7"_s, u"8"_s, u"9"_s}));
            EXPECT_EQ(dlg.GetList()->GetSelectedItems(), QList<int>{3});
            // Modify keeping the number.
            dlg.GetList()->SelectOnly(0);
            dlg.GetList()->SendCommand(VkCmd::Modify);
            // Modify moving to a free number, after trying a used one.
            dlg.GetList()->SelectOnly(0);
            dlg.GetList()->SendCommand(VkCmd::Modify);
            // Number 3 became 12, so its row moved from the top to the end of the number order,
            // and the selection below follows it to row 3.
            EXPECT_EQ(Numbers(dlg), (QStringList{u"7"_s, u"8"_s, u"9"_s, u"12"_s}));
            EXPECT_EQ(dlg.GetList()->GetSelectedItems(), QList<int>{3});
        },
        {[&](CVkDlg& d) {
             // Read before the handler types into the field; afterwards the proposal could not be
             // told from the typed text.
             proposed = d.GetDlgItemAs<CVkEdit>(1071)->text();
             topicDialog(u"8"_s, u"八"_s, {u"3"_s})(d);
         },
         topicDialog(QString(), u"九"_s), [](CVkDlg& d) { d.SendCommand(IDCANCEL); },
         topicDialog(QString(), u"三改"_s), topicDialog(u"12"_s, u"十二"_s, {u"7"_s})});
    EXPECT_EQ(proposed, u"8"_s);
    // Four titles for five dialogs, because the handler that cancels records none.
    EXPECT_EQ(captions, (QStringList{u"新增数据关系检测主题"_s, u"新增数据关系检测主题"_s, u"修改数据关系检测主题"_s,
                                     u"修改数据关系检测主题"_s}));
    // The formula "3" survives both the change of text and the change of number. The two new
    // topics have no formula.
    EXPECT_EQ(topics(), (QStringList{u" 7 七 7"_s, u" 8 八"_s, u" 9 九"_s, u" 12 十二 3"_s}));
}

TEST_F(VkDataCheckDlgTest, DeleteAsksAndSelectsTheRowInTheSamePlace)
{
    addTopic(1, u"一"_s, u"1"_s);
    addTopic(2, u"二"_s, u"2"_s);
    addTopic(3, u"三"_s, u"3"_s);
    run([&](CVkDataCheckDlg& dlg) {
        CVkCheckTopicList& list = *dlg.GetList();
        PromptScript prompts;
        // Answers are used up in order: the first Delete is refused and must leave three rows, the
        // next two are confirmed.
        prompts.answer(IDNO).answer(IDYES).answer(IDYES);
        list.SelectOnly(2);
        list.SendCommand(VkCmd::Delete);
        EXPECT_EQ(list.GetItemCount(), 3);
        list.SendCommand(VkCmd::Delete);
        EXPECT_EQ(Numbers(dlg), (QStringList{u"1"_s, u"2"_s}));
        EXPECT_EQ(list.GetSelectedItems(), QList<int>{1});  // the new last row
        list.SelectOnly(0);
        list.SendCommand(VkCmd::Delete);
        // After row 0 is deleted the following topic moves up into its place, so index 0 stays
        // selected, now with topic 2.
        EXPECT_EQ(Numbers(dlg), QStringList{u"2"_s});
        EXPECT_EQ(list.GetSelectedItems(), QList<int>{0});
        ASSERT_EQ(prompts.shown().size(), 3u);
        EXPECT_EQ(prompts.shown()[0].text, u"真的以删除此主题吗？"_s);
        EXPECT_EQ(prompts.shown()[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
    });
    EXPECT_EQ(topics(), QStringList{u" 2 二 2"_s});
}

TEST_F(VkDataCheckDlgTest, AModifiedTopicThatIsGoneIsReported)
{
    addTopic(1, u"一"_s, u"1"_s);
    bool shown = false;
    run(
        [&](CVkDataCheckDlg& dlg) {
            // Removes the topic behind the open list, which still shows its row. Modify therefore
            // has to notice that the stored topic is gone.
            exec("DELETE FROM SysCsTab Where Cs=9005");
            PromptScript prompts;
            dlg.GetList()->SelectOnly(0);
            dlg.GetList()->SendCommand(VkCmd::Modify);
            EXPECT_EQ(prompts.messages(), QStringList{u"无此主题！"_s});
            // The mask isolates the icon bits, so the check does not depend on which buttons the
            // box has.
            EXPECT_EQ(prompts.shown().at(0).style & MB_ICONMASK, unsigned(MB_ICONERROR));
        },
        {[&](CVkDlg&) { shown = true; }});
    EXPECT_FALSE(shown);  // the topic dialog was cancelled before it showed
    EXPECT_TRUE(topics().isEmpty());
}

TEST_F(VkDataCheckDlgTest, CopiedTopicsPasteUnderTheNextNumbersWithTheirTextsIntact)
{
    addTopic(2, u"二"_s, u"2"_s);
    addTopic(7, u"七"_s, u"7"_s);
    run([&](CVkDataCheckDlg& dlg) {
        dlg.GetList()->SelectOnly(1);
        dlg.GetList()->SendCommand(VkCmd::Copy);
    });
    QString copied;
    ASSERT_TRUE(GetClipboardText(copied, CF_VKCHECKTOPIC));
    // The clipboard holds two lines per topic, text and formula. The number is left out, since a
    // pasted topic gets a new one.
    EXPECT_EQ(copied, u"七\n7\n"_s);

    // Both kinds of quote in the texts test that they are stored literally. The last line has no
    // newline at its end, and its topic must still be accepted.
    PutClipboardText(u"O'Brien的余额\nsql(\"Select Count(*) From SUBT Where NA='现金'\")\n乙\n2"_s, CF_VKCHECKTOPIC);
    run([&](CVkDataCheckDlg& dlg) {
        dlg.GetList()->SendCommand(VkCmd::Paste);
        // The highest number was 7, so the pasted topics become 8 and 9, and both new rows end up
        // selected.
        EXPECT_EQ(Numbers(dlg), (QStringList{u"2"_s, u"7"_s, u"8"_s, u"9"_s}));
        EXPECT_EQ(dlg.GetList()->GetSelectedItems(), (QList<int>{2, 3}));
    });
    EXPECT_EQ(topics(), (QStringList{u" 2 二 2"_s, u" 7 七 7"_s,
                                     u" 8 O'Brien的余额 sql(\"Select Count(*) From SUBT Where NA='现金'\")"_s,
                                     u" 9 乙 2"_s}));

    // A text longer than its column stores none of the pasted topics and says why.
    PutClipboardText(u"甲\n1\n"_s + QString(201, u'长') + u"\n2\n"_s, CF_VKCHECKTOPIC);
    run([&](CVkDataCheckDlg& dlg) {
        PromptScript prompts;
        dlg.GetList()->SendCommand(VkCmd::Paste);
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
        // The first pasted pair was valid by itself, yet the count stays at four: the paste is all
        // or nothing.
        EXPECT_EQ(dlg.GetList()->GetItemCount(), 4);
    });
    EXPECT_EQ(topics().size(), 4);
}

// Right 0003 alone gives Open, and 0004 alone gives New, Modify, Delete and Paste; Copy works with
// either. Modify and Delete also need a single selected row, so they drop out when two are
// selected.
TEST_F(VkDataCheckDlgTest, TopicCommandsFollowTheOperatorsRights)
{
    addTopic(1, u"一"_s, u"1"_s);
    addTopic(2, u"二"_s, u"2"_s);
    PutClipboardText(u"甲\n1\n"_s, CF_VKCHECKTOPIC);
    // The enabled commands are collected in this order, so the expected lists below must keep it.
    // Cut is probed too, but appears in none of them.
    const int commands[] = {VkCmd::New, VkCmd::Open, VkCmd::Modify, VkCmd::Delete, VkCmd::Cut, VkCmd::Copy,
                            VkCmd::Paste};
    const struct {
        QStringList rights;
        int selected;
        QList<int> enabled;
    } cases[] = {
        {{u"0003"_s, u"0004"_s}, 1,
         {VkCmd::New, VkCmd::Open, VkCmd::Modify, VkCmd::Delete, VkCmd::Copy, VkCmd::Paste}},
        {{u"0003"_s, u"0004"_s}, 2, {VkCmd::New, VkCmd::Open, VkCmd::Copy, VkCmd::Paste}},
        {{u"0003"_s}, 1, {VkCmd::Open, VkCmd::Copy}},
        {{u"0004"_s}, 1, {VkCmd::New, VkCmd::Modify, VkCmd::Delete, VkCmd::Copy, VkCmd::Paste}},
    };
    for (const auto& c : cases) {
        // Set before run(), so the dialog is opened with these rights already in force.
        rights->rights = c.rights;
        QList<int> enabled;
        QStringList items;
        run([&](CVkDataCheckDlg& dlg) {
            for (int row = 0; row < c.selected; ++row)
                dlg.GetList()->SetItemSelected(row, true);
            for (int command : commands)
                if (dlg.GetList()->IsCommandEnabled(command))
                    enabled << command;
            for (QAction* action : dlg.GetList()->GetContextMenu()->actions())
                if (!action->isSeparator())
                    items << action->text();
        });
        EXPECT_EQ(enabled, c.enabled) << c.rights.join(u',').toStdString() << " " << c.selected;
        EXPECT_TRUE(items.contains(u"检测"_s));
        EXPECT_FALSE(items.contains(u"剪切(&T)\tCtrl+X"_s));
    }
}

TEST_F(VkDataCheckDlgTest, TheVariableButtonSavesTheSharedTableOnlyWhenItChanged)
{
    exec({"INSERT INTO VKVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) VALUES(0,0,'#a','1','',4)",
          "INSERT INTO VKVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) VALUES(0,0,'#b','2','',4)",
          "INSERT INTO VKVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) VALUES(1,0,'#m','3','',4)"});
    // Joins nSoft and the name, giving for example " 0#b" for a shared variable and " 1#m" for one
    // of module 1.
    auto variables = [&] { return column(u"Select Str(nSoft)+SVAR From VKVAR Order By nSoft,SVAR"_s); };

    // Deleting #a and confirming saves the shared table; the module's table stays.
    run([](CVkDataCheckDlg& dlg) { dlg.SendCommand(1069); },
        {[](CVkDlg& d) {
            auto& table = static_cast<CVkVarTabDlg&>(d);
            EXPECT_EQ(table.GetList()->GetItemText(0, 0), u"#a"_s);
            table.GetList()->SelectOnly(0);
            d.SendCommand(1004);
            d.SendCommand(IDOK);
        }});
    EXPECT_EQ(variables(), (QStringList{u" 0#b"_s, u" 1#m"_s}));

    // A name too long for the stored column: the message, and the stored table as it was.
    PutClipboardText(u"#abcdefghijkl\n1\n4\n\n"_s, CF_VKVAR);
    // The pasted name has 13 characters, while SVAR is CHAR(10), so the save must fail.
    run(
        [](CVkDataCheckDlg& dlg) {
            // The script has to be in place before the command, because the message appears while
            // SendCommand() is still running.
            PromptScript prompts;
            dlg.SendCommand(1069);
            ASSERT_EQ(prompts.shown().size(), 1u);
            EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
        },
        {[](CVkDlg& d) {
            static_cast<CVkVarTabDlg&>(d).GetList()->SendCommand(VkCmd::Paste);
            d.SendCommand(IDOK);
        }});
    // #b is still there, so the failed save did not cost the shared table its earlier rows.
    EXPECT_EQ(variables(), (QStringList{u" 0#b"_s, u" 1#m"_s}));
}

} // namespace

namespace {

// The chosen month reaches the module functions as the default report's date.
TEST_F(VkDataCheckDlgTest, TheChosenMonthIsTheDefaultReportsDate)
{
    // Answers 0 for other names, so that they count as not its own. For period it packs the
    // default report's date into one number: 1 March 2007 gives 2007*10000 + 3*100 + 1 = 20070301.
    app->modules.push_back([](CCaculateChild* e, const QString& name, const QString&, QString& result, int& type) {
        if (name != u"period")
            return 0;
        const CBbRefReport& r = e->DefaultReport();
        result = QString::number(r.m_nYear * 10000 + r.m_nMonth * 100 + r.m_nDay);
        type = CCaculate::TypeNumber;
        return 1;
    });
    addTopic(1, u"三月"_s, u"period()-20070301"_s);
    // With March chosen this is 20070301-20070401 = -100, which is not zero and so fails, while
    // the topic above gives 0.
    addTopic(2, u"四月"_s, u"period()-20070401"_s);
    run([&](CVkDataCheckDlg& dlg) {
        // Index 2 is the third month, since the combo counts from 0.
        dlg.GetDlgItemAs<QComboBox>(1072)->setCurrentIndex(2);
        dlg.SendCommand(IDOK);
        EXPECT_EQ(Images(dlg), (QList<int>{CHECK_PASSED, CHECK_FAILED}));
    });
}

// Another operator holds a file alone while the check reads it, or while topics are pasted:
// "数据文件正忙，请稍后再试！" with 重试 and 取消, never a topic marked as in error nor the
// engine's text, and 重试 once he has let go does the work.
TEST_F(VkDataCheckDlgTest, NoWindowCommandShowsTheEnginesTextForABusyFile)
{
    const BusyWaitTimings timings(150, 600000, &db);
    const QString otherPath = dir.file(u"分公司.rwd"_s);
    {
        // The inner block ends this handle's life before another operator asks for the file
        // exclusively.
        JetDb other;
        other.Create(otherPath);
        other.Execute(u"CREATE TABLE T(A LONG)"_s, dbFailOnError);
    }
    // The third argument of sql() names the file to read. T has no rows, so the count is 0 and the
    // topic passes once the file can be read.
    addTopic(1, u"分公司的行数"_s, u"sql(\"Select Count(*) From T\", 0, \""_s + otherPath + u"\")"_s);
    std::unique_ptr<OtherOperatorLock> held;
    // A failed ASSERT leaves only this lambda, so the loop below checks HasFatalFailure() before
    // it goes on.
    const auto hold = [&](const QString& path) {
        held = std::make_unique<OtherOperatorLock>(path, "EXCLUSIVE");
        ASSERT_TRUE(held->held());
    };
    // Copied out of the dialog, because done() runs after run() has returned and the dialog no
    // longer exists.
    QList<int> states;
    bool usable = false;
    const struct {
        const char* name;
        std::function<void(CVkDataCheckDlg&)> run;
        std::function<bool()> done;
    } cases[] = {
        {"检测: 确定, the file a topic reads held",
         [&](CVkDataCheckDlg& dlg) {
             // The lock is taken inside the open dialog, so that only the command meets the busy
             // file and not the opening.
             hold(otherPath);
             dlg.SendCommand(IDOK);
             states = dlg.m_states;
             usable = dlg.GetDlgItem(IDOK)->isEnabled();
         },
         [&] { return states.value(0) == CHECK_PASSED && usable; }},
        {"粘贴, the year file held",
         [&](CVkDataCheckDlg& dlg) {
             PutClipboardText(u"乙\n2\n"_s, CF_VKCHECKTOPIC);
             hold(db.GetName());
             dlg.GetList()->SendCommand(VkCmd::Paste);
         },
         [&] { return topics().contains(u" 2 乙 2"_s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromptScript prompts;
        // The callback frees the file as the retry is answered, so the repeated attempt can
        // succeed.
        prompts.answer(IDRETRY, [&] { held.reset(); });
        run([&](CVkDataCheckDlg& dlg) { c.run(dlg); });
        if (HasFatalFailure())
            return;
        // Only the retry callback clears held before this point, so a null pointer proves that the
        // question was asked.
        EXPECT_TRUE(held == nullptr) << "重试 was never asked";
        // Frees the file even if no retry came, since done() may read the year file itself.
        held.reset();
        ExpectTheBusyMessageWithRetry(prompts);
        EXPECT_TRUE(c.done()) << "重试 did not do the work: " << prompts.messages().join(u'|').toStdString();
    }
}

} // namespace
