/*
 * Drives the report save, password, format, group and group-opening dialogs through their
 * commands, as a user would, and checks the prompts shown, the rows left in the year file and the
 * log entries written. The tests share one fixture holding a temporary folder, a year database and
 * the report services. A command that opens a modal dialog does not return until that dialog
 * closes, so its answer is registered with WhenModal beforehand, and each registered answer must
 * end by closing the dialog.
 */
#include "ReportTreeSupport.h"

#include "report/BbFileGroup.h"
#include "report/BbFileGroupOpen.h"
#include "report/VkbbPasswordDlg.h"
#include "report/VkbbSaveDlg.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Gives each test its own year file and log in a temporary folder, so rows and log entries never
// carry over between tests.
class ReportDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeReportYearFile(db, dir.file(QStringLiteral("2007.rwd")));
        services.SetOperator(QStringLiteral("002"));
        // The log is a database separate from the year file; its tables can only be created once
        // the file exists.
        services.log.Create(dir.file(QStringLiteral("2007_rwd.vlg")));
        CVkLogDb::CreateTables(services.log);
    }

    // Returns log rows as "task|note" in order of sT, so a test checks the sequence of operations
    // as well as their text.
    QStringList LogRows()
    {
        return Rows(services.log, QStringLiteral("Select nTaskID,rtrim(sNote) From VkLog Order By sT"));
    }
    // Child controls carry their numeric ID as object name. An ID without a line edit gives null,
    // which callers dereference unchecked.
    QLineEdit* Edit(QWidget* dialog, int id) { return dialog->findChild<QLineEdit*>(QString::number(id)); }

    // Declaration order matters: members are destroyed in reverse, so services, which points to
    // db, goes first and the folder holding the files goes last.
    TempDir dir;
    JetDb db;
    ReportServices services{&db};
};

// Each refusal with its message; the dialog stays open and nothing is written.
TEST_F(ReportDialogTest, SaveAndPasswordDialogsRefuseBadInput)
{
    AddReport(db, 3, QStringLiteral("利润表"));
    AddSubTable(db, 3, QStringLiteral("1"), QStringLiteral("一月"));
    // Texts in typed replace what Create put into the fields, and an empty one clears a proposal.
    // With only sub-table 1 stored, "2\1" and "5\1" name parents that don't exist, while "1\0" and
    // "\1" fail on form alone, having a zero or an empty level.
    const struct {
        int mode;
        int number;
        QString sub;
        QList<QPair<int, QString>> typed;
        QString message;
    } cases[] = {
        {0, -1, {}, {{1046, QString()}}, u"母表名不能为空！"_qs},
        {0, -1, {}, {{1045, QString()}, {1046, u"表"_qs}}, u"母表号不能为空！"_qs},
        {3, 3, {}, {{1045, u"0"_qs}}, u"母表号应为大于 0 的数！"_qs},
        {1, -1, {}, {{1046, u"表"_qs}, {1048, u"1\\0"_qs}}, u"子表号不正确！"_qs},
        {1, -1, {}, {{1046, u"表"_qs}, {1048, u"\\1"_qs}}, u"子表号不正确！"_qs},
        {2, 3, {}, {{1048, QString()}}, u"子表号不能为空！"_qs},
        {2, 3, {}, {{1048, u"2\\1"_qs}}, u"该子表无父级！"_qs},
        {4, 3, u"1"_qs, {{1048, u"5\\1"_qs}}, u"该子表无父级！"_qs},
    };
    // Taken once and compared after all the cases, so a write by any refused dialog shows up.
    const QStringList before = Rows(db, QStringLiteral("Select * From bbInfo7 Order By sSubNo"));
    for (const auto& c : cases) {
        CVkbbSaveDlg dialog(c.mode, c.number, c.sub, db);
        dialog.Create();
        for (const auto& [id, text] : c.typed)
            Edit(&dialog, id)->setText(text);
        PromptScript script;
        dialog.SendCommand(IDOK);
        EXPECT_EQ(script.messages(), QStringList{c.message}) << c.mode << " " << c.message.toStdString();
        EXPECT_EQ(dialog.GetResult(), 0);
    }
    EXPECT_EQ(Rows(db, QStringLiteral("Select * From bbInfo7 Order By sSubNo")), before);

    // The proposals: the next free report number, the next sub-table number below the given one.
    CVkbbSaveDlg fresh(1, -1, QString(), db);
    fresh.Create();
    EXPECT_EQ(Edit(&fresh, 1045)->text(), u"4"_qs);
    EXPECT_EQ(Edit(&fresh, 1049)->text(), u"月"_qs);
    CVkbbSaveDlg child(2, 3, u"1"_qs, db);
    child.Create();
    EXPECT_EQ(Edit(&child, 1048)->text(), u"1\\1"_qs);
    // A sub-table added below an existing one stays in its report, so the report number is locked.
    EXPECT_FALSE(Edit(&child, 1045)->isEnabled());
    PromptScript none;
    child.SendCommand(IDOK);
    EXPECT_EQ(child.GetResult(), IDOK);
    EXPECT_EQ(child.m_sub.sSubNo, u"1\\1"_qs);

    // An empty message marks the accepted case and decides both expectations below: no prompt and
    // IDOK, or one prompt and a result still 0. "abc1" against "Abc1" proves that case counts.
    const struct {
        QString typed;
        QString message;
    } passwords[] = {
        {QString(), u"请输入密码以进行验证。密码应区分大小写字母。"_qs},
        {u"abc1"_qs, u"输入的密码不正确。密码应区分大小写字母。"_qs},
        {u"Abc1"_qs, QString()},
    };
    for (const auto& p : passwords) {
        CVkbbPasswordDlg dialog(u"利润表"_qs, u"Abc1"_qs);
        dialog.Create();
        EXPECT_EQ(dialog.findChild<QLabel*>(u"1013"_qs)->text(), u"“利润表”有密码保护"_qs);
        Edit(&dialog, 1045)->setText(p.typed);
        PromptScript script;
        dialog.SendCommand(IDOK);
        EXPECT_EQ(script.messages(), p.message.isEmpty() ? QStringList() : QStringList{p.message});
        EXPECT_EQ(dialog.GetResult(), p.message.isEmpty() ? IDOK : 0);
    }
}

TEST_F(ReportDialogTest, FormatsKeysAndValuesKeepTheirReferencesTogether)
{
    CBbDataType().InitNewYearFile(db, 2007);
    // N2 of SheetTab is the format number, so this group 1 holds a reference to format 2.
    db.Execute(QStringLiteral("Insert Into SheetTab(N1,N2,Na,Pth) Values(1,2,'月报','/r/<1>/<2>.QRX')"), dbFailOnError);
    CBbGroupFormatDlg dialog(db);
    dialog.Create();
    CBbGroupFormatList* formats = dialog.GetList(0);
    CBbGroupFormatList* keys = dialog.GetList(1);
    CBbGroupFormatList* values = dialog.GetList(2);
    ASSERT_EQ(formats->GetItemCount(), 2);

    // Format 2 is used by the group: refused.
    formats->SelectOnly(1);
    {
        PromptScript script;
        formats->SendCommand(VkCmd::Delete);
        EXPECT_EQ(script.messages(), QStringList{u"该报表组格式已被引用！"_qs});
    }
    // 13 values are 1 for key 1 plus 12 for key 2. All must survive the refusal, so the check has
    // to come before any child row is deleted.
    EXPECT_EQ(Rows(db, QStringLiteral("Select Count(*) From Fmt3 Where N1=2")), QStringList{u"13"_qs});

    // Renumbering format 2 to 1 is refused; to 5 it takes keys, values and the group along.
    const auto renumber = [&](const QString& to) {
        // Selection goes by zero-based row, not by number: row 1 is format 2 here.
        formats->SelectOnly(1);
        WhenModal<CBbGroupFormatEntryDlg>([&, to](CBbGroupFormatEntryDlg* entry) {
            EXPECT_EQ(entry->windowTitle(), u"修改"_qs);
            Edit(entry, 1045)->setText(to);
            entry->SendCommand(IDOK);
            // A refused OK leaves the entry open; without the cancel, the Modify command would
            // never return.
            if (entry->GetResult() != IDOK)
                entry->SendCommand(IDCANCEL);
        });
        formats->SendCommand(VkCmd::Modify);
    };
    {
        PromptScript script;
        renumber(u"1"_qs);
        EXPECT_EQ(script.messages(), QStringList{u"序号重复！"_qs});
    }
    EXPECT_EQ(Rows(db, QStringLiteral("Select N1 From Fmt1 Order By N1")), QStringList({u"1"_qs, u"2"_qs}));
    renumber(u"5"_qs);
    EXPECT_EQ(Rows(db, QStringLiteral("Select N1 From Fmt1 Order By N1")), QStringList({u"1"_qs, u"5"_qs}));
    EXPECT_EQ(Rows(db, QStringLiteral("Select N1,Count(*) From Fmt2 Group By N1")), QStringList({u"1|1"_qs, u"5|2"_qs}));
    EXPECT_EQ(Rows(db, QStringLiteral("Select Count(*) From Fmt3 Where N1=5")), QStringList{u"13"_qs});
    EXPECT_EQ(Rows(db, QStringLiteral("Select N2 From SheetTab")), QStringList{u"5"_qs});
    // The selection follows the format to its new number, so the key and value lists still belong
    // to it in the steps below.
    EXPECT_EQ(formats->SelectedNumber(), 5);

    // Deleting key 2 (月份) of format 5 deletes its values.
    ASSERT_TRUE(keys->SelectNumber(2));
    EXPECT_EQ(values->GetItemCount(), 12);
    keys->SendCommand(VkCmd::Delete);
    EXPECT_EQ(Rows(db, QStringLiteral("Select N2,Count(*) From Fmt3 Where N1=5 Group By N2")), QStringList{u"1|1"_qs});
    EXPECT_EQ(keys->GetItemCount(), 1);

    // Only the two successful changes are logged; the refused delete and the refused renumbering
    // leave no entry.
    EXPECT_EQ(LogRows(), QStringList({u"300|修改组格式(2)为：(5)月报表"_qs, u"300|删除组格式：(5)的关键字(2)"_qs}));
}

TEST_F(ReportDialogTest, GroupsAreAddedRepeatedlyAndDeletedWithoutQuestion)
{
    CBbDataType().InitNewYearFile(db, 2007);
    CBbGroupDlg dialog(db);
    dialog.Create();
    CBbGroupList* list = dialog.GetList();
    EXPECT_EQ(list->GetItemCount(), 0);

    // New proposes from the last row and repeats until cancelled; a taken number is refused.
    struct Answer {
        QString number;
        QString name;
        QString path;
        QString proposed;
    };
    // Traced: the empty list proposes nothing and 1 is typed; after row 1 the proposal 2 is kept;
    // after row 2 the proposal 3 is overwritten with the taken 1 and refused.
    const QList<Answer> answers = {{u"1"_qs, u"年报"_qs, u"/r/<1>/年报.QRX"_qs, QString()},
                                   {QString(), u"月报"_qs, u"/r/<1>/<2>.QRX"_qs, u"2"_qs},
                                   {u"1"_qs, u"重号"_qs, u"/x"_qs, u"3"_qs}};
    auto next = std::make_shared<int>(0);
    std::function<void(CBbGroupEntryDlg*)> answer = [&, next](CBbGroupEntryDlg* entry) {
        // Ends the repetition if every answer was accepted. With the present data the refused
        // third answer cancels its own entry first.
        if (*next >= answers.size()) {
            entry->SendCommand(IDCANCEL);
            return;
        }
        const Answer& a = answers[(*next)++];
        EXPECT_EQ(Edit(entry, 1045)->text(), a.proposed.isEmpty() ? QString() : a.proposed);
        if (!a.number.isEmpty())
            Edit(entry, 1045)->setText(a.number);
        Edit(entry, 1046)->setText(a.name);
        Edit(entry, 1047)->setText(a.path);
        // The counter has already moved on, so 2 means the second answer. Combo index 1 is format
        // 2, stored as N2.
        if (*next == 2)
            entry->findChild<QComboBox*>(u"1087"_qs)->setCurrentIndex(1);
        entry->SendCommand(IDOK);
        // Only an accepted entry makes New open another one, so only then is the handler
        // registered again.
        if (entry->GetResult() != IDOK)
            entry->SendCommand(IDCANCEL);
        else
            WhenModal<CBbGroupEntryDlg>(answer);
    };
    WhenModal<CBbGroupEntryDlg>(answer);
    PromptScript script;
    list->SendCommand(VkCmd::New);
    EXPECT_EQ(script.messages(), QStringList{u"报表序号重复！"_qs});
    EXPECT_EQ(Rows(db, QStringLiteral("Select N1,N2,rtrim(Na),rtrim(Pth) From SheetTab Order By N1")),
              QStringList({u"1|1|年报|/r/<1>/年报.QRX"_qs, u"2|2|月报|/r/<1>/<2>.QRX"_qs}));
    // The column shows the name of the format, not its number.
    EXPECT_EQ(list->GetItemText(1, 2), u"月报表"_qs);

    // Delete asks nothing; the row after takes the selection, the last row the one before.
    list->SelectOnly(1);
    list->SendCommand(VkCmd::Delete);
    EXPECT_EQ(list->GetItemCount(), 1);
    // The second delete relies on this selection, as nothing is selected by hand in between.
    EXPECT_TRUE(list->IsItemSelected(0));
    list->SendCommand(VkCmd::Delete);
    EXPECT_EQ(list->GetItemCount(), 0);
    // The single message is still the duplicate number from above, so neither delete prompted.
    EXPECT_TRUE(script.messages().size() == 1);
    EXPECT_EQ(LogRows(), QStringList({u"301|增加报表组定义：(1)年报"_qs, u"301|增加报表组定义：(2)月报"_qs,
                                      u"301|删除报表组定义：(2)"_qs, u"301|删除报表组定义：(1)"_qs}));
}

TEST_F(ReportDialogTest, ExpandPathsGivesOnePathPerCombinationInOrder)
{
    // The first key varies slowest: a, b with 1, 2 gives a_1, a_2, b_1, b_2. A key named in the
    // path but without chosen values yields no path at all, while an unnamed key is ignored even
    // when empty. A repeated tag takes the same value in each place, and a tag without a matching
    // key stays as text.
    const struct {
        QString format;
        QList<CBbKeyChoice> choices;
        QStringList paths;
    } cases[] = {
        {u"/r/<1>/<2>.QRX"_qs, {{1, {u"2007"_qs}}, {2, {u"1"_qs, u"2"_qs, u"3"_qs}}},
         {u"/r/2007/1.QRX"_qs, u"/r/2007/2.QRX"_qs, u"/r/2007/3.QRX"_qs}},
        {u"/r/<1>/<2>.QRX"_qs, {{1, {u"2007"_qs}}, {2, {}}}, {}},
        {u"/r/total.QRX"_qs, {{1, {}}, {2, {u"1"_qs}}}, {u"/r/total.QRX"_qs}},
        {u"/r/<2>/<2>.QRX"_qs, {{1, {u"2007"_qs}}, {2, {u"4"_qs, u"5"_qs}}}, {u"/r/4/4.QRX"_qs, u"/r/5/5.QRX"_qs}},
        {u"/r/<1>.QRX"_qs, {}, {u"/r/<1>.QRX"_qs}},
        {u"/r/<1>_<2>.QRX"_qs, {{1, {u"a"_qs, u"b"_qs}}, {2, {u"1"_qs, u"2"_qs}}},
         {u"/r/a_1.QRX"_qs, u"/r/a_2.QRX"_qs, u"/r/b_1.QRX"_qs, u"/r/b_2.QRX"_qs}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CBbGroupOpenDlg::ExpandPaths(c.format, c.choices), c.paths) << c.format.toStdString();
}

TEST_F(ReportDialogTest, OpeningThroughAGroupOpensEachPathInOrder)
{
    RecordingOpener opener;
    CBbDataType module;
    {
        PromptScript script;
        // Runs before the year file is initialised: with no group defined, the message appears and
        // no dialog opens.
        module.OpenByGroup();
        EXPECT_EQ(script.messages(), QStringList{u"未定义格式化报表组！"_qs});
    }
    module.InitNewYearFile(db, 2007);
    const QString root = dir.path() + QStringLiteral("/报表");
    db.Execute(QStringLiteral("Insert Into SheetTab(N1,N2,Na,Pth) Values(1,2,'月报',?)"), {root + u"/<1>/<2>.QRX"_qs},
               dbFailOnError);
    db.Execute(QStringLiteral("Insert Into SheetTab(N1,N2,Na,Pth) Values(2,1,'年报',?)"), {root + u"\\<1>\\年报.QRX"_qs},
               dbFailOnError);
    db.Execute(QStringLiteral("Insert Into Fmt2(N1,N2,Na) Values(3,1,'无值')"), dbFailOnError);
    db.Execute(QStringLiteral("Insert Into Fmt1(N1,Na) Values(3,'无键')"), dbFailOnError);
    // Leaves format 3 in place without any key, the case used by group 3.
    db.Execute(QStringLiteral("Delete From Fmt2 Where N1=3"), dbFailOnError);
    db.Execute(QStringLiteral("Insert Into SheetTab(N1,N2,Na,Pth) Values(3,3,'汇总',?)"), {root + u"/汇总.QRX"_qs},
               dbFailOnError);

    // Takes the combo index of a group and, for each key list, the rows to select. Pass
    // expectRefusal when OK will be refused, so that the dialog is cancelled and OpenByGroup can
    // return.
    const auto choose = [&](int group, QList<QList<int>> rows, bool expectRefusal = false) {
        WhenModal<CBbGroupOpenDlg>([=](CBbGroupOpenDlg* dialog) {
            dialog->GetGroupCombo()->setCurrentIndex(group);
            // Read after the group is set, because the number of lists depends on the keys of its
            // format.
            const auto& lists = dialog->GetKeyLists();
            EXPECT_EQ(lists.size(), rows.size());
            // Widths go by the longest value of each key: "2007" against "12".
            if (group == 0 && lists.size() == 2) {
                EXPECT_EQ(dialog->GetListRow()->stretch(0), 4 * 7 + 40);
                EXPECT_EQ(dialog->GetListRow()->stretch(1), 2 * 7 + 40);
                EXPECT_EQ(lists[1]->GetColumnCount(), 1);
                EXPECT_EQ(lists[1]->GetItemCount(), 12);
            }
            // Bounded by both sizes, so a wrong list count fails the check above instead of
            // indexing past the end.
            for (int i = 0; i < lists.size() && i < rows.size(); ++i)
                for (int row : rows[i])
                    lists[i]->SetItemSelected(row, true);
            dialog->SendCommand(IDOK);
            if (expectRefusal)
                dialog->SendCommand(IDCANCEL);
        });
        module.OpenByGroup();
    };
    // Row 0 of the first key is 2007 and rows 0 to 2 of the second are months 1 to 3, giving three
    // paths.
    choose(0, {{0}, {0, 1, 2}});
    EXPECT_EQ(opener.calls, QStringList({root + u"/2007/1.QRX|0|-1||0"_qs, root + u"/2007/2.QRX|0|-1||0"_qs,
                                         root + u"/2007/3.QRX|0|-1||0"_qs}));
    opener.calls.clear();
    {
        PromptScript script;
        // With no month selected there is no combination, so nothing reaches the opener.
        choose(0, {{0}, {}}, true);
        EXPECT_EQ(script.messages(), QStringList{u"没有选择报表！"_qs});
        EXPECT_TRUE(opener.calls.isEmpty());
    }
    // A stored "\" still separates folders; a format without keys opens its path as it is.
    choose(1, {{0}});
    choose(2, {});
    EXPECT_EQ(opener.calls, QStringList({root + u"/2007/年报.QRX|0|-1||0"_qs, root + u"/汇总.QRX|0|-1||0"_qs}));
}

}  // namespace
