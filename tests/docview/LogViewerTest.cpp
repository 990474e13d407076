/*
 * Runs the log viewer against a log database filled with known tasks and entries, from the query
 * dialog to the opened document. The fixture adds rows to VkTask and VkLog beside the task of the
 * running application, and the tests check which of them the dialog lists, deletes or hands on.
 * Modal dialogs block their caller, so their steps are queued in a VkModalScript before the dialog
 * opens and run while it is up. The tests of the viewer itself open it through a document
 * template, which asks the query first and then loads the chosen task.
 */
#include "DocViewTestSupport.h"

#include "docview/VkLogDoc.h"
#include "docview/VkLogQueryDlg.h"
#include "support/OtherOperatorLock.h"

#include <QComboBox>

namespace {

// The application's log with a few tasks of several days and computers besides this run's.
class LogViewerTest : public DocViewTest {
protected:
    void SetUp() override
    {
        DocViewTest::SetUp();
        JetDb& log = *app.GetLogDatabasePtr();
        // The running application's own task, which the list must refuse to delete.
        current = app.GetLogTaskPtr()->m_nTask;
        // Each row carries a case: 101 has a negative thread number, 102 ends at the second it
        // began and has a quote in its computer name, and 104 lies in another month than the rest.
        const struct {
            int task, thread;
            const char* t1;
            const char* t2;
            const char16_t* computer;
        } tasks[] = {
            {101, -5, "20070305080000", "20070305090000", u"甲机"},
            {102, 7, "20070305100000", "20070305100000", u"乙'机"},
            {103, 8, "20070306080000", "20070306081000", u"甲机"},
            {104, 9, "20070410080000", "20070410081000", u"甲机"},
        };
        // Values are bound as parameters, so the quote in the computer name needs no escaping.
        for (const auto& t : tasks)
            log.Execute(u"INSERT INTO VkTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) VALUES(?,?,?,?,?,'u')"_s,
                        {qint64(t.task), qint64(t.thread), QString::fromLatin1(t.t1), QString::fromLatin1(t.t2),
                         QString::fromUtf16(t.computer)},
                        dbFailOnError);
        // Task 101 has codes 0 and 1 in the same second, to test the order of equal times. Task
        // 102 has only code 105, so a filter on codes 0 to 99 leaves it out.
        const struct {
            int task;
            const char* time;
            int code;
            const char16_t* note;
        } entries[] = {
            {101, "20070305080000", 0, u"开始"},   {101, "20070305080000", 1, u"结束"},
            {101, "20070305080500", 13, u"打开"},  {102, "20070305100000", 105, u"模块的"},
            {103, "20070306080000", 0, u"开始"},   {104, "20070410080000", 0, u"开始"},
        };
        for (const auto& e : entries)
            log.Execute(u"INSERT INTO VkLog(nTask,sOp,sT,nTaskID,sNote) VALUES(?,'管理员(101)',?,?,?)"_s,
                        {qint64(e.task), QString::fromLatin1(e.time), qint64(e.code), QString::fromUtf16(e.note)},
                        dbFailOnError);
    }
    // Column 0 holds the task number; the rows are returned in the order the list shows them.
    static QStringList tasksListed(CVkLogTaskList& list)
    {
        QStringList out;
        for (int r = 0; r < list.GetItemCount(); ++r)
            out << list.GetItemText(r, 0);
        return out;
    }
    // The viewer's template as the module registers it.
    static std::unique_ptr<CVkDocTemplate> makeLogTemplate()
    {
        // The template names its classes by text and its resource by number, so the registrations
        // below must use the same names and 308 before an entry is opened. 990 is the flag its
        // column layout is stored under.
        auto made = std::make_unique<CVkDocTemplate>(308, u"CVkLogDoc"_s, u"CFormChildFrm"_s, u"CVkLogView"_s, 990, 1);
        RegisterDocClass<CVkLogDoc>(u"CVkLogDoc"_s);
        RegisterViewClass(u"CVkLogView"_s, [](CVkDoc* d, QWidget* p) -> QWidget* { return new CVkLogView(d, p); });
        RegisterFormResource(308, CFormResource{{}, {{57602, u"关闭"_s}}, {}});
        made->AddEntry(0, u"操作日志"_s, u"操作日志查询"_s, 1, u"0001"_s, 130, 0);
        return made;
    }
    int current = 0;
};

TEST_F(LogViewerTest, FiltersChooseTheListedTasks)
{
    CVkLogDb none;
    // The date is year, month and day in eight characters; two blanks for the day mean the whole
    // month.
    CVkLogQueryDlg dialog(none, u"200703  "_s, QString(), QString(), QString());
    VkModalScript script;
    script.then([&](CVkDlg&) {
        CVkLogTaskList& list = *dialog.GetTaskList();
        // Software module 0 without an operation: tasks with entries of codes 0 to 99.
        EXPECT_EQ(tasksListed(list), (QStringList{u"101"_s, u"103"_s}));
        // Combo 1066 is the day. Task 102 also falls on the 5th but stays out because of its code,
        // and the empty choice brings the whole month back.
        const struct {
            int combo;
            const char16_t* choice;
            QStringList expected;
        } steps[] = {
            {1066, u"05", {u"101"_s}},
            {1066, u"", {u"101"_s, u"103"_s}},
        };
        for (const auto& s : steps) {
            dialog.ChooseItem(s.combo, QString::fromUtf16(s.choice));
            EXPECT_EQ(tasksListed(list), s.expected) << QString::fromUtf16(s.choice).toStdString();
        }
        // The computer narrows without searching the entries again.
        const int searches = list.m_nEntrySearches;
        // The quote in this name also has to pass through the filter unharmed.
        dialog.ChooseItem(1067, u"乙'机"_s);
        EXPECT_EQ(list.m_nEntrySearches, searches);
        EXPECT_TRUE(tasksListed(list).isEmpty());  // 102 has no entry of codes 0 to 99
        // The computer filter is cleared again, or it would hide task 101 from the next step.
        dialog.ChooseItem(1067, QString());
        // An operation of its own code.
        dialog.ChooseItem(1069, u"13 打开文档"_s);
        EXPECT_EQ(tasksListed(list), QStringList{u"101"_s});
        // Only the choice of operation searched the entries; setting and clearing the computer
        // added nothing to the count.
        EXPECT_EQ(list.m_nEntrySearches, searches + 1);
        // Day 31 of March, then April: the day is dropped.
        dialog.ChooseItem(1069, QString());
        // The day is chosen while the month is still March, since April would not offer a 31st.
        dialog.ChooseItem(1066, u"31"_s);
        dialog.ChooseItem(1001, u"04"_s);
        EXPECT_EQ(dialog.GetDate(), u"200704"_s);
        EXPECT_EQ(dialog.GetDlgItemAs<QComboBox>(1066)->currentText(), QString());
        // The 30 days of April and the empty choice make 31 items; March would have 32.
        EXPECT_EQ(dialog.GetDlgItemAs<QComboBox>(1066)->count(), 31);
        EXPECT_EQ(tasksListed(list), QStringList{u"104"_s});
        // OK needs exactly one task.
        list.ClearSelection();
        // With nothing selected, OK must leave the dialog open. The same command closes it once
        // task 104 is selected.
        dialog.SendCommand(IDOK);
        EXPECT_TRUE(dialog.isVisible());
        list.SelectTask(104);
        dialog.SendCommand(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetTask().m_nTask, 104);
}

TEST_F(LogViewerTest, DeletingRefusesTheCurrentTaskAndLogsTheOthers)
{
    CVkLogDb none;
    // The first six characters of the current time are year and month, so the added tasks fall in
    // the same month as the running one and are listed with it.
    const QString month = CVkLogDb::GetNowText().left(6);
    JetDb& log = *app.GetLogDatabasePtr();
    // Two more tasks in this month beside the current one.
    for (int task : {201, 202}) {
        log.Execute(u"INSERT INTO VkTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) VALUES(?,1,?,?,'c','u')"_s,
                    {qint64(task), month + u"01000000"_s, month + u"01000000"_s}, dbFailOnError);
        // Without an entry of a code from 0 to 99, the default filter would not list the task.
        log.Execute(u"INSERT INTO VkLog(nTask,sOp,sT,nTaskID,sNote) VALUES(?,'x',?,0,'')"_s,
                    {qint64(task), month + u"01000000"_s}, dbFailOnError);
    }
    CVkLogQueryDlg dialog(none, month + u"  "_s, QString(), QString(), QString());
    VkModalScript script;
    script.then([&](CVkDlg&) {
        CVkLogTaskList& list = *dialog.GetTaskList();
        // The three are 201, 202 and the running task.
        ASSERT_EQ(list.GetItemCount(), 3);
        list.SelectAll();
        {
            // This block ends the first prompt script before the second one is set up, so each
            // sees only its own messages.
            PromptScript prompts;
            // Answering no must leave all three tasks in the list.
            prompts.answer(IDNO);
            list.DeleteSelected();
            EXPECT_EQ(prompts.messages(), QStringList{u"真的要删除吗？"_s});
            EXPECT_EQ(list.GetItemCount(), 3);
        }
        PromptScript prompts;
        prompts.answer(IDYES);
        list.DeleteSelected();
        // One yes covers the whole selection. The running task is then refused with a message of
        // its own, and the refusal does not keep the other two from being deleted.
        EXPECT_EQ(prompts.messages(), (QStringList{u"真的要删除吗？"_s, u"不能删除当前任务！"_s}));
        EXPECT_EQ(tasksListed(list), QStringList{QString::number(current)});
        // The refused task stays selected and has moved up to row 0.
        EXPECT_EQ(list.GetSelectedItems(), QList<int>{0});
        dialog.SendCommand(IDCANCEL);
    });
    dialog.DoModal();
    // The entries must go along with their tasks.
    EXPECT_EQ(ExecScalarLong(log, u"SELECT Count(*) FROM VkLog WHERE nTask IN (201,202)"_s), 0);
    CVkLogEntryArray entries;
    // The deletion is itself logged, under the running task with code 11, and names the removed
    // tasks in one note.
    CVkLogDb::ReadEntries(current, entries, log);
    QStringList notes;
    for (const CVkLogEntry& e : entries)
        if (e.m_nCode == 11)
            notes << e.m_strNote;
    EXPECT_EQ(notes, QStringList{u"清除任务：201 202"_s});  // stored right-trimmed
}

// The task is chosen in the query, and as it closes another operator takes the log file alone.
// Reading the task meets his hold: the busy message; 重试, once he is done, shows the task
// chosen without asking again; 取消 opens nothing.
TEST_F(LogViewerTest, RetryAfterABusyLogOpensTheTaskChosenWithoutAskingAgain)
{
    const std::unique_ptr<CVkDocTemplate> logTemplate = makeLogTemplate();
    JetDb& log = *app.GetLogDatabasePtr();
    const BusyWaitTimings timings(300, 600000, &log);
    for (const int answer : {IDRETRY, IDCANCEL}) {
        SCOPED_TRACE(answer == IDRETRY ? "重试" : "取消");
        std::unique_ptr<OtherOperatorLock> held;
        int asked = 0;
        VkModalScript script;
        const auto choose = [&](int task) {
            // The step runs after choose has returned, so task is captured by value; asked, held
            // and log belong to the surrounding scopes and are captured by reference.
            return [&, task](CVkDlg& dlg) {
                ++asked;
                auto& query = static_cast<CVkLogQueryDlg&>(dlg);
                query.ChooseItem(1065, u"2007"_s);
                query.ChooseItem(1001, u"03"_s);
                query.GetTaskList()->SelectTask(task);
                dlg.SendCommand(IDOK);
                // The lock is taken only after OK, because the dialog itself has to read the log
                // to list its tasks. It is taken on the first asking only, so a second one would
                // show in the counter rather than meet another lock.
                if (asked == 1)
                    held = std::make_unique<OtherOperatorLock>(log.GetName(), "EXCLUSIVE");
            };
        };
        // Asked again, the operator would take another task.
        script.then(choose(103)).then(choose(101));
        PromptScript prompts;
        // The other operator lets go as the message is answered, so a retry finds the log free.
        prompts.answer(answer, [&] { held.reset(); });
        auto* doc = static_cast<CVkLogDoc*>(logTemplate->OpenEntry(logTemplate->m_entries[0], true, true, false));
        // Releases the lock also when no message came up and the callback never ran; otherwise
        // held is already empty.
        held.reset();
        Settle();
        ASSERT_EQ(prompts.messages().size(), 1) << prompts.messages().join(u'|').toStdString();
        EXPECT_TRUE(IsBusyMessage(prompts.messages()[0], log.GetName())) << prompts.messages()[0].toStdString();
        EXPECT_EQ(asked, 1) << "the query was asked again";
        if (answer == IDCANCEL) {
            EXPECT_EQ(doc, nullptr);
            continue;
        }
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->m_task.m_nTask, 103);
        // The document is closed before the next round opens the same template entry.
        doc->OnCloseDocument();
        Settle();
    }
}

TEST_F(LogViewerTest, ViewerLoadsTheChosenTasksEntriesInTimeOrder)
{
    const std::unique_ptr<CVkDocTemplate> logTemplate = makeLogTemplate();

    // Opens the viewer on a task of March 2007 by scripting its query, and returns the document,
    // or null if none was opened.
    const auto openTask = [&](int task) {
        VkModalScript script;
        script.then([task](CVkDlg& dlg) {
            auto& query = static_cast<CVkLogQueryDlg&>(dlg);
            query.ChooseItem(1065, u"2007"_s);
            query.ChooseItem(1001, u"03"_s);
            query.GetTaskList()->SelectTask(task);
            dlg.SendCommand(IDOK);
        });
        auto* doc = static_cast<CVkLogDoc*>(logTemplate->OpenEntry(logTemplate->m_entries[0], true, true, false));
        Settle();
        return doc;
    };
    CVkLogDoc* doc = openTask(101);
    ASSERT_TRUE(doc);
    // Shown by default: 时分秒, 操作员, 操作模块, 操作内容. Same second: code 1 before code 0.
    QStringList rows;
    for (int r = 0; r < doc->GetRowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < doc->GetDataColumnCount(); ++c)
            cells << doc->GetCell(r, c);
        rows << cells.join(u'|');
    }
    EXPECT_EQ(rows, (QStringList{u"08:00:00|管理员(101)|%1|结束"_s.arg(CVkLogDb::GetOperationName(1)),
                                 u"08:00:00|管理员(101)|%1|开始"_s.arg(CVkLogDb::GetOperationName(0)),
                                 u"08:05:00|管理员(101)|%1|打开"_s.arg(CVkLogDb::GetOperationName(13))}));
    // The template keeps the query's choices: the date padded to eight characters, three empty
    // filters and the chosen task's number.
    EXPECT_EQ(logTemplate->m_conditions,
              (QStringList{u"200703  "_s, QString(), QString(), QString(), u"101"_s}));

    // The head fields of the task: thread sign reversed, a finished time range.
    const struct {
        // Thread -5 is shown as 5 and 7 as -7. Task 102, whose end equals its start, shows a
        // question mark for the end.
        int task;
        const char16_t* prompt;
        const char16_t* words;
    } fields[] = {
        {101, u"线程号", u"5"},
        {101, u"任务号", u"101"},
        {101, u"操作时间", u"2007年03月05日08:00:00至09:00:00"},
        {102, u"操作时间", u"2007年03月05日10:00:00至 ?"},
        {102, u"线程号", u"-7"},
        {102, u"机器名", u"乙'机"},
        {102, u"页码", u"第 #pp 页"},
    };
    for (const auto& f : fields) {
        CVkLogDb task;
        ASSERT_EQ(CVkLogDb::ReadTask(f.task, task, *app.GetLogDatabasePtr()), 1);
        CFormHeadNote note;
        // Every field starts with the page number words, so each other prompt has to replace them,
        // while 页码 must keep its placeholder for later.
        note.Set(0, 0, 0, 1, 0, QString::fromUtf16(f.prompt), u"第 #pp 页"_s);
        CVkLogView::FillSystemField(task, note);
        EXPECT_EQ(note.sWords, QString::fromUtf16(f.words)) << QString::fromUtf16(f.prompt).toStdString();
    }
    // The viewer only shows the log and stores no layout of its own: the layout is stored as
    // the layout dialog stores it.
    EXPECT_EQ(ExecScalarLong(db(), u"SELECT Count(*) FROM VkFormFormula WHERE nFlag=990"_s), 0);
    {
        // The layout has to be in the table before the UPDATE below, which would otherwise find no
        // row to change.
        JetTransaction transaction(db());
        doc->m_template.InsertListRow();
        doc->m_template.SaveFormulas();
        doc->m_template.SaveTopWords();
        doc->m_template.SaveHeadNotes();
        transaction.commit();
    }
    doc->OnCloseDocument();
    Settle();

    // Showing the 操作模块号 column leaves the other columns filled as before.
    db().Execute(u"UPDATE VkFormFormula SET nType=121 WHERE nFlag=990 AND nType=21"_s, dbFailOnError);
    // The layout was changed while no viewer was open, so this opening is the one that has to read
    // it.
    doc = openTask(101);
    ASSERT_TRUE(doc);
    // Four default columns and the one now shown. In row 2, the 08:05:00 entry, the code 13 takes
    // column 2 and the note moves from column 3 to 4.
    ASSERT_EQ(doc->GetDataColumnCount(), 5);
    EXPECT_EQ(doc->GetCell(2, 0), u"08:05:00"_s);
    EXPECT_EQ(doc->GetCell(2, 2), u"13"_s);
    EXPECT_EQ(doc->GetCell(2, 4), u"打开"_s);
    doc->OnCloseDocument();
    Settle();
}

} // namespace
