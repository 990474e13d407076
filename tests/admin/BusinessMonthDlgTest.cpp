/*
 * Drives the dialog that edits a year's business-month dates and checks what reaches the calendar
 * table, the log and the loaded module. The fixture opens a 2007 year file with one module. The
 * tests then select a row, start the modify command, type a date and press the confirm button.
 * Results are read back from the database as well as from the list, so a date that is only shown
 * or only stored fails. Prompts are captured by a PromptScript, declared before the dialog where a
 * test expects or rules out a message.
 */
#include "AdminTestSupport.h"

#include "admin/BusinessMonthDlg.h"
#include "data/AccountCalendar.h"
#include "support/KeyPress.h"
#include "ui/VkEdit.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Logs into a fresh 2007 year file for each test. A fatal failure in SetUp keeps the test body
// from running, so the tests can use the open database without checking it.
class BusinessMonthDlgTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        module = app.add(1, u"复式账"_s);
        path = makeYearFile(u"A/2007.rwd"_s, 2007);
        ASSERT_EQ(app.GetYearFile().Open(path, u"101"_s, 0, u"rwd"_s), 1);
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    }
    JetDb& db() { return app.GetYearFile().m_database; }
    // Reads the stored dates straight from the table in CSN order. CSN counts from 1, so index 2
    // is CSN 3, the start of March, and index 12 is the year's last day.
    QStringList calendar()
    {
        QStringList values;
        for (JetRecordset rs = db().OpenRecordset(u"SELECT CsVal FROM SysCsTab WHERE CS=4 ORDER BY CSN"_s);
             !rs.isEOF(); rs.moveNext())
            values << rs.getText(0);
        return values;
    }
    // Notes logged under task 7, where a stored change adds one entry and a refused one adds none.
    QStringList monthEntries()
    {
        QStringList notes;
        for (JetRecordset rs = app.GetLogDatabasePtr()->OpenRecordset(u"SELECT sNote FROM VkLog WHERE nTaskID=7"_s);
             !rs.isEOF(); rs.moveNext())
            notes << rs.getText(0);
        return notes;
    }
    // Selects the row, starts the modify command, types the date and presses "&S.确认".
    static void Retype(CBusinessMonthDlg& dialog, int row, const QString& date)
    {
        CBusinessMonthList* list = dialog.GetList();
        list->SelectOnly(row);
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(list->IsCommandEnabled(VkCmd::Modify));
        list->SendCommand(VkCmd::Modify);
        auto* edit = dialog.GetDlgItemAs<CVkEdit>(1012);
        ASSERT_TRUE(edit->isEnabled());
        // Starting the edit selects just the day digits: "20070301" gives "01". Typing now would
        // replace those two alone, hence the selectAll before the whole date is typed.
        EXPECT_EQ(edit->selectedText(), list->GetItemText(row, 1).mid(6, 2));
        edit->selectAll();
        TypeKeys(edit, date);
        dialog.GetDlgItemAs<QPushButton>(1015)->click();
    }

    // Kept so that a test can switch the module's consent while a dialog is open.
    TestModule* module = nullptr;
    QString path;
};

TEST_F(BusinessMonthDlgTest, DatesAreCheckedAgainstTheYearTheMonthAndBothNeighbours)
{
    const QString ok;
    const struct {
        // 0 to 11 are the month starts, 12 the year-end date.
        int row;
        QString date;
        QString message;  // "" stored
    } cases[] = {
        {2, u"20070315"_s, ok},
        {2, u"20070401"_s, u"设置无效\n本月份起始日已大于或等于所设置的下月起始!"_s},
        {0, u"20061226"_s, ok},
        {0, u"20051226"_s, u"所设置的年份无效!"_s},
        {1, u"20061231"_s, u"所设置的年份无效!"_s},
        {12, u"20080115"_s, ok},
        {12, u"20071130"_s, u"设置无效\n12月结束日已小于或等于12月份起始日!"_s},
        {11, u"20071231"_s, u"设置无效\n12月份起始日已大于或等于所设置的年终日!"_s},
        {3, u"20070200"_s, u"设置无效\n2007年2月份的有效时期范围是1日～28日"_s},
        {3, u"20070431"_s, u"设置无效\n2007年4月份的有效时期范围是1日～30日"_s},
        {12, u"20071301"_s, u"设置无效\n2007年没有13月份，月份应为1～12"_s},
        {3, u"20070001"_s, u"设置无效\n2007年没有0月份，月份应为1～12"_s},
        // A month may not start before the month before it.
        {4, u"20070315"_s, u"设置无效\n本月份起始日已小于或等于所设置的上月起始!"_s},
        {4, u"20070401"_s, u"设置无效\n本月份起始日已小于或等于所设置的上月起始!"_s},
        {2, u"2007031"_s, u"设置无效,时期应为8位数字!"_s},
    };
    for (const auto& c : cases) {
        // Every case starts from the default dates, so a date stored by one case cannot shift the
        // neighbours of the next.
        ResetCalendar(db(), 2007);
        QStringList expected = calendar();
        // The log is not reset between cases, so new entries are judged against those already
        // there.
        const QStringList entriesBefore = monthEntries();
        PromptScript prompts;
        CBusinessMonthDlg dialog(db(), 2007);
        dialog.Create();
        const QString name = dialog.GetList()->GetItemText(c.row, 0);
        Retype(dialog, c.row, c.date);
        const std::string label = c.date.toStdString();
        auto* edit = dialog.GetDlgItem(1012);
        if (c.message.isEmpty()) {
            expected[c.row] = c.date;
            EXPECT_TRUE(prompts.messages().isEmpty()) << label;
            EXPECT_FALSE(edit->isEnabled()) << label;
            EXPECT_EQ(monthEntries(), entriesBefore + QStringList{u"修改业务月"_s + name + u"为："_s + c.date}) << label;
        } else {
            EXPECT_EQ(prompts.messages(), QStringList{c.message}) << label;
            EXPECT_TRUE(edit->isEnabled()) << label;
            EXPECT_EQ(monthEntries(), entriesBefore) << label;
        }
        EXPECT_EQ(calendar(), expected) << label;
        EXPECT_EQ(dialog.GetList()->GetItemText(c.row, 1), expected[c.row]) << label;
    }
    // The first case is the first one stored, which spells out the full note once.
    EXPECT_EQ(monthEntries().value(0), u"修改业务月三月起始日为：20070315"_s);
}

// Refused from the button reached by Tab (and pressed by Space), the date takes the keys again:
// the operator retypes it without looking for where the keyboard went.
TEST_F(BusinessMonthDlgTest, ARefusalFromTheButtonGivesTheDateBackTheKeyboard)
{
    PromptScript prompts;
    CBusinessMonthDlg dialog(db(), 2007);
    dialog.Create();
    dialog.show();
    // A widget reports focus only while its window is the active one.
    QApplication::setActiveWindow(&dialog);
    CBusinessMonthList* list = dialog.GetList();
    list->SelectOnly(2);
    list->SendCommand(VkCmd::Modify);
    auto* edit = dialog.GetDlgItemAs<CVkEdit>(1012);
    ASSERT_TRUE(edit->hasFocus());
    edit->selectAll();
    TypeKeys(edit, u"2007031"_s);
    auto* confirm = dialog.GetDlgItemAs<QPushButton>(1015);
    PressUserKey(edit, Qt::Key_Tab);
    ASSERT_TRUE(confirm->hasFocus());
    PressUserKey(confirm, Qt::Key_Space, Qt::NoModifier, u" "_s);
    EXPECT_EQ(prompts.messages(), QStringList{u"设置无效,时期应为8位数字!"_s});
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), u"2007031"_s);
}

TEST_F(BusinessMonthDlgTest, AModuleThatRefusesKeepsTheDateSilently)
{
    module->allowMonths = false;
    const QStringList before = calendar();
    // Drops calls recorded earlier, so the checks below see this dialog's calls.
    CallLog().clear();
    PromptScript prompts;
    CBusinessMonthDlg dialog(db(), 2007);
    dialog.Create();
    EXPECT_EQ(dialog.windowTitle(), u"设置业务月"_s);
    Retype(dialog, 2, u"20070315"_s);
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(calendar(), before);
    EXPECT_EQ(dialog.GetList()->GetItemText(2, 1), u"20070301"_s);
    EXPECT_TRUE(monthEntries().isEmpty());
    // The module is asked with the month number, row 2 being month 3, and the new date; the
    // Changed call follows only when it agrees.
    EXPECT_TRUE(CallLog().contains(u"1:CanChange 3 20070315"_s));
    EXPECT_FALSE(CallLog().contains(u"1:Changed 3"_s));

    module->allowMonths = true;
    Retype(dialog, 2, u"20070315"_s);
    EXPECT_TRUE(CallLog().contains(u"1:Changed 3"_s));
    EXPECT_EQ(calendar().value(2), u"20070315"_s);
}

TEST_F(BusinessMonthDlgTest, ABrokenCalendarIsRepairedWhenTheOperatorAgrees)
{
    // Leaves CSN 1 to 5, a calendar that is partly there.
    db().Execute(u"DELETE FROM SysCsTab WHERE CS=4 AND CSN>5"_s, dbFailOnError);
    {
        PromptScript prompts;
        prompts.answer(IDNO);
        CBusinessMonthDlg dialog(db(), 2007);
        dialog.Create();
        EXPECT_EQ(prompts.messages(), QStringList{u"警告：\n\n\t月份参数已被破坏，是否恢复默认值?"_s});
        EXPECT_EQ(dialog.GetList()->GetItemCount(), 5);
    }
    {
        // The answer No left the five rows as they were, so a new dialog asks again.
        PromptScript prompts;
        prompts.answer(IDYES);
        CBusinessMonthDlg dialog(db(), 2007);
        dialog.Create();
        EXPECT_EQ(dialog.GetList()->GetItemCount(), 13);
    }
    // With no rows at all there is nothing to lose: the defaults are filled in without a question.
    db().Execute(u"DELETE FROM SysCsTab WHERE CS=4"_s, dbFailOnError);
    PromptScript prompts;
    CBusinessMonthDlg dialog(db(), 2007);
    dialog.Create();
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(dialog.GetList()->GetItemCount(), 13);
    EXPECT_EQ(calendar().value(12), u"20071231"_s);
}

TEST_F(BusinessMonthDlgTest, AnotherRowAbandonsTheEditAndTheMenuBeginsWithModify)
{
    CBusinessMonthDlg dialog(db(), 2007);
    dialog.Create();
    CBusinessMonthList* list = dialog.GetList();
    EXPECT_EQ(dialog.GetDlgItemAs<QLabel>(1013)->text(), u"一月起始日"_s);
    EXPECT_FALSE(dialog.GetDlgItem(1012)->isEnabled());
    list->SelectOnly(5);
    list->SendCommand(VkCmd::Modify);
    // Typed but never confirmed, so moving to row 6 must drop it and leave June's stored date
    // alone.
    TypeKeys(dialog.GetDlgItem(1012), u"9"_s);
    EXPECT_TRUE(dialog.GetDlgItem(1015)->isEnabled());
    list->SelectOnly(6);
    EXPECT_FALSE(dialog.GetDlgItem(1012)->isEnabled());
    EXPECT_FALSE(dialog.GetDlgItem(1015)->isEnabled());
    EXPECT_EQ(dialog.GetDlgItemAs<QLabel>(1013)->text(), u"七月起始日"_s);
    EXPECT_EQ(dialog.GetDlgItemAs<QLineEdit>(1012)->text(), u"20070701"_s);
    EXPECT_EQ(calendar().value(5), u"20070601"_s);

    const QList<QAction*> actions = list->GetContextMenu()->actions();
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_EQ(actions[0]->data().toInt(), VkCmd::Modify);
    EXPECT_FALSE(actions[1]->isSeparator());
}

} // namespace
