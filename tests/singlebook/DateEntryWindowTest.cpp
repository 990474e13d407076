// "按日期录入" offscreen: the condition dialog, saving and reopening a day, the auxiliary
// columns, the picker, moving from day to day and the change test.
#include "SingleBookTestSupport.h"

#include "app/VkMainFrm.h"
#include "docview/FormChildFrm.h"
#include "docview/SecondView.h"
#include "docview/VkDocTemplate.h"
#include "ledger/ZwSubtDlg.h"
#include "singlebook/XmDateEntry.h"
#include "platform/Clipboard.h"
#include "support/KeyPress.h"

#include <QCheckBox>
#include <functional>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QStatusBar>

using namespace Qt::StringLiterals;

namespace {


// Runs the day-entry window inside a real application frame and checks what it stores, shows and
// refuses. A test opens a day through its condition dialog, which a script answers, edits the grid
// either by calling the view directly or by sending keys, then saves through the document. Results
// are read back from the PX table, the recorded prompts, the document's output lines and the grid
// itself. The database and the application object come from the base fixture and are shared by the
// windows a test opens, so a test that changes settings or records affects every later step of its
// own. A modal script has to exist before the call that brings up its dialog.
class DateEntryWindowTest : public SingleBookTest {
protected:
    // The base comes first because the database and application used below are its own. The year
    // file is then pointed at that same database, and the log work is begun before a window opens,
    // since saving a day leaves a note in the log. A failed assertion here keeps the test body
    // from running.
    void SetUp() override
    {
        SingleBookTest::SetUp();
        ASSERT_TRUE(app.CreateMainFrame());
        CVkYearFile& year = app.GetYearFile();
        year.m_strRights = u"02010213"_s;
        year.m_strPath = db().GetName();
        year.m_strFolder = QFileInfo(db().GetName()).absolutePath();
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    }
    // Taken down in the reverse order of building: documents first, then the log database, then
    // the base fixture. The list of subwindows is a copy, so closing a document may remove its
    // window without disturbing the loop.
    void TearDown() override
    {
        if (CVkMainFrm* frame = app.GetMainFrame())
            for (QMdiSubWindow* w : frame->GetMdiArea()->subWindowList())
                if (auto* f = qobject_cast<CFormChildFrm*>(w); f && f->GetDocument())
                    f->GetDocument()->OnCloseDocument();
        // Events queued by the closing are delivered while the frame and the databases are still
        // there.
        QCoreApplication::processEvents();
        if (JetDb* log = app.GetLogDatabasePtr(); log && log->IsOpen())
            log->Close();
        SingleBookTest::TearDown();
    }

    // Finds the template by its flag and module rather than by its place in the list, so
    // registering other templates does not matter. The application keeps ownership; the pointer is
    // null when nothing matches, and open() then gives up.
    CVkDocTemplate* entryTemplate()
    {
        for (const auto& owned : app.GetDocTemplates())
            if (auto* t = dynamic_cast<CVkDocTemplate*>(owned.get()); t && t->m_nFlag == 121 && t->m_nModule == 2)
                return t;
        return nullptr;
    }
    // Opens the window on a day ("yyyymmdd") through its dialog.
    CVkxmView2* open(const QString& date)
    {
        // The script must stand before OpenEntry below, which runs the dialog modally and does not
        // come back until it ends. A date such as 20070315 is cut into 2007, 03 and 15 for the
        // three fields, then the open button is sent.
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1105)->setText(date.left(4));
            d.GetDlgItemAs<QLineEdit>(1197)->setText(date.mid(4, 2));
            d.GetDlgItemAs<QLineEdit>(1198)->setText(date.mid(6, 2));
            d.SendCommand(1199);
        });
        CVkDocTemplate* t = entryTemplate();
        if (!t)
            return nullptr;
        CVkDoc* doc = t->OpenEntry(t->m_entries[0], true, true, false);
        // If the entry yields no document, the result is null instead of a crash; callers assert
        // on it before touching the view.
        auto* view = doc ? dynamic_cast<CVkxmView2*>(doc->GetFirstView()) : nullptr;
        if (view)
            view->resize(1200, 700);
        return view;
    }
    // The main window shown and active, as keys and shortcuts need it.
    void showMain()
    {
        CVkMainFrm* main = app.GetMainFrame();
        main->resize(1200, 900);
        main->show();
        QApplication::setActiveWindow(main);
    }
    static CVkxmDoc2& docOf(CVkxmView2* view) { return *view->GetDateDoc(); }
    // Puts a text into a cell without keys: the row is created if missing, the text written into
    // the document, and the view told of the edit so that dependent cells follow. With one row
    // present, typing in row 2 appends two rows. The assertion leaves only this helper, not the
    // calling test, so a missing column is reported while the test runs on.
    static void type(CVkxmView2* view, int row, int code, const QString& text)
    {
        const int column = view->ColumnOf(code);
        ASSERT_GE(column, 0) << code;
        CVkxmDoc2& doc = docOf(view);
        while (doc.GetRowCount() <= row)
            doc.AppendEmptyRow();
        view->SetTextRowCount(doc.GetRowCount());
        // The document has to hold the text before the view is told of the edit, as it does when a
        // person ends an edit.
        doc.m_rows[row][column] = text;
        view->OnCellEdited(text, row, column, kText);
        view->SetChangedMark(true);
    }
    // Types an account code and leaves the cell.
    static void typeCode(CVkxmView2* view, int row, const QString& code)
    {
        type(view, row, XD_CODE, code);
        // Leaving the cell is what looks the account up; writing the code alone does not bring the
        // name or the auxiliary columns. The events are processed afterwards because the columns
        // may change, so callers must ask ColumnOf again rather than keep an old index.
        view->OnLeaveCell(row, view->ColumnOf(XD_CODE), kText);
        QCoreApplication::processEvents();
    }
    static QString cell(CVkxmView2* view, int row, int code)
    {
        const int column = view->ColumnOf(code);
        return column < 0 ? u"<none>"_s : docOf(view).GetCell(row, column);
    }
    QStringList outBoxLines()
    {
        QListWidget* list = app.GetMainFrame()->GetInfoBox()->GetList();
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
    // The records of PX as "OPNO T RN KNO F*MY NU CER MRY".
    QStringList records()
    {
        // F holds the sign and MY the amount, so their product shows a debit of 40 as 40 and a
        // credit of 30.25 as -30.25. The fixed sort order lets tests compare the whole list, which
        // also catches records that should not have been touched.
        return rows(u"Select OPNO & ' ' & T & ' ' & RN & ' ' & KNO & ' ' & F*MY & ' ' & NU & ' ' & CER & ' ' & MRY "
                    "From PX Order By OPNO,T,RN"_s);
    }
    // Moves the accounting year to April 2007 through March 2008 by rewriting the first day of
    // each period. Period 1 gives 200700+1+3, so 20070401; period 9 gives 20071201; period 10
    // gives 200788+10+3, so 20080101, and period 12 ends at 20080301. The change stays in the
    // database for the rest of the test.
    void aprilYear()
    {
        for (int n = 1; n <= 12; ++n)
            db().Execute(u"Update SysCsTab Set CsVal=? Where Cs=4 And CsN=?"_s,
                         {QString::number((n <= 9 ? 200700 : 200800 - 12) + n + 3) + u"01"_s, std::int64_t(n)},
                         dbFailOnError);
        // Entry 13 holds the last day of the year, not the first day of a period, so it is set
        // apart from the loop.
        db().Execute(u"Update SysCsTab Set CsVal='20080331' Where Cs=4 And CsN=13"_s, dbFailOnError);
    }
};

// The checks run from coarse to fine: month, then day of the month, then whether the date lies in
// the accounting year. Each refusal gives one message and puts the focus on the field to correct,
// and the dialog does not return IDOK.
TEST_F(DateEntryWindowTest, TheDialogChecksTheDateInOrder)
{
    // The calendar-year cases must stay ahead of the April ones, because nothing sets the year
    // back. 20070331 is a real date one day before the April year begins, so the day field is
    // blamed; with 2009 the year itself is outside, so the year field is.
    const struct {
        bool aprilYear;
        const char* date[3];
        const char16_t* message;  // empty: accepted
        int focus;
        bool yearEnabled;
    } cases[] = {
        {false, {"2007", "13", "01"}, u"非法的月份，请重输", 1197, false},
        {false, {"2007", "0", "01"}, u"非法的月份，请重输", 1197, false},
        {false, {"2007", "02", "29"}, u"非法的日期，请重输", 1198, false},
        {false, {"2007", "2", "28"}, u"", 0, false},
        {true, {"2007", "03", "31"}, u"日期已不在本年度内，请重输", 1198, true},
        {true, {"2009", "01", "31"}, u"你输入的年已不在本年度之内，请重输", 1105, true},
        {true, {"2008", "3", "31"}, u"", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.date[0]) + c.date[1] + c.date[2]);
        if (c.aprilYear)
            aprilYear();
        CXmDateDlg dialog(db(), {u"2007"_s, u"01"_s, u"01"_s, u"0"_s});
        PromptScript prompts;
        VkModalScript script;
        QString focused;
        bool yearEnabled = false;
        script.then([&](CVkDlg& d) {
            // The year can be edited only when the accounting year spans two calendar years; in a
            // calendar year there is one possible value and the field is disabled. It is read
            // before the fields are filled.
            yearEnabled = d.GetDlgItem(1105)->isEnabled();
            d.GetDlgItemAs<QLineEdit>(1105)->setText(QString::fromLatin1(c.date[0]));
            d.GetDlgItemAs<QLineEdit>(1197)->setText(QString::fromLatin1(c.date[1]));
            d.GetDlgItemAs<QLineEdit>(1198)->setText(QString::fromLatin1(c.date[2]));
            // The dialog is built with "0" as its last parameter, so ticking the box here shows
            // that the read-only result follows the box on acceptance.
            d.GetDlgItemAs<QCheckBox>(1001)->setChecked(true);
            d.SendCommand(1199);
            // The focus is read inside the script, while the dialog is still up; after DoModal
            // returns it would say nothing about the refusal.
            if (d.focusWidget())
                focused = d.focusWidget()->objectName();
        });
        const int result = dialog.DoModal();
        EXPECT_EQ(yearEnabled, c.yearEnabled);
        if (c.message[0] == 0) {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(prompts.messages().isEmpty());
            // Accepted cases give the month as a single digit, hence the zero put in here: 2007, 2
            // and 28 have to come out as 20070228.
            EXPECT_EQ(dialog.m_strDate, QString::fromLatin1(c.date[0]) + u"0"_s + QString::fromLatin1(c.date[1]) +
                                            QString::fromLatin1(c.date[2]));
            EXPECT_TRUE(dialog.m_bReadOnly);
        } else {
            EXPECT_NE(result, IDOK);
            EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf16(c.message)});
            EXPECT_EQ(focused, QString::number(c.focus));
        }
    }
    // Without any account there is nothing to enter.
    db().Execute(u"Delete From XM"_s, dbFailOnError);
    CXmDateDlg dialog(db(), {u"2007"_s, u"01"_s, u"01"_s, u"0"_s});
    PromptScript prompts;
    VkModalScript script;
    script.then([](CVkDlg& d) { d.SendCommand(1199); });
    EXPECT_NE(dialog.DoModal(), IDOK);
    EXPECT_EQ(prompts.messages(), QStringList{u"本年度尚未设置任何账户"_s});
}

// Enter in the date dialog moves from the month to the day, and from the day, the check box
// or the 打开 button opens the day typed.
TEST_F(DateEntryWindowTest, EnterInTheDateDialogOpensTheDay)
{
    // Only the first case needs two presses. In the others the first Enter already closes the
    // dialog, so there is no focus to compare and the expected name is left empty.
    const struct {
        const char* what;
        std::vector<int> presses;  // the fields Enter is pressed in, in turn
        const char* focusAfterFirst;
    } cases[] = {
        {"month then day", {1197, 1198}, "1198"},
        {"in the day", {1198}, ""},
        {"on the check box", {1001}, ""},
        {"on the button", {1199}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CXmDateDlg dialog(db(), {u"2007"_s, u"01"_s, u"01"_s, u"0"_s});
        PromptScript prompts;
        VkModalScript script;
        QString focusAfterFirst;
        script.then([&](CVkDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1197)->setText(u"03"_s);
            d.GetDlgItemAs<QLineEdit>(1198)->setText(u"15"_s);
            // The loop stops as soon as the dialog is hidden, so no key is sent to a dialog that
            // an earlier Enter has already accepted.
            for (size_t i = 0; i < c.presses.size() && d.isVisible(); ++i) {
                QWidget* field = d.GetDlgItem(c.presses[i]);
                field->setFocus();
                PressUserKey(field, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
                if (i == 0 && d.isVisible() && d.focusWidget())
                    focusAfterFirst = d.focusWidget()->objectName();
            }
            // Not opened by the keys: the test ends the dialog rather than wait.
            if (d.isVisible())
                d.SendCommand(IDCANCEL);
        });
        // A dialog that had to be cancelled by the script returns something other than IDOK, so
        // keys that do not open the day show up as a failure here instead of a hang.
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_strDate, u"20070315"_s);
        EXPECT_TRUE(prompts.messages().isEmpty());
        if (*c.focusAfterFirst) {
            EXPECT_EQ(focusAfterFirst, QString::fromLatin1(c.focusAfterFirst));
        }
    }
}

// Three seeded records mark the limits of a save: one of operator 201 on the day, one of operator
// 202 on the same day and one of 201 on the next day. Only the first is shown in the window, and
// the other two must come through the save unchanged.
TEST_F(DateEntryWindowTest, ADayIsSavedAndReopenedAndOtherOperatorsRowsStay)
{
    addRecord(u"20070315"_s, u"1002-01"_s, 1, 10);
    addRecord(u"20070315"_s, u"1001"_s, 1, 40, u"0"_s, 1, u"202"_s);
    addRecord(u"20070316"_s, u"1001"_s, -1, 7);
    CVkxmView2* view = open(u"20070315"_s);
    ASSERT_TRUE(view);
    CVkxmDoc2& doc = docOf(view);
    EXPECT_EQ(doc.m_strDisplayDate, u"2007 年 03 月 15 日"_s);
    EXPECT_EQ(view->ColumnOf(XC_QUANTITY), -1);
    ASSERT_EQ(doc.GetRowCount(), 1);
    EXPECT_EQ(cell(view, 0, XD_CODE), u"1002-01"_s);
    EXPECT_EQ(doc.Extra(0, XD_EXTRA_NAME), u"银行存款/工行"_s);
    EXPECT_EQ(cell(view, 0, XC_DEBIT), u"10"_s);

    // The apostrophe checks that the summary reaches the table intact and does not end a quoted
    // SQL text early.
    type(view, 1, XD_SUMMARY, u"O'Neil 付款"_s);
    typeCode(view, 1, u"1001"_s);
    EXPECT_EQ(doc.Extra(1, XD_EXTRA_NAME), u"现金"_s);
    type(view, 1, XC_CREDIT, u"30.25"_s);
    type(view, 1, XD_SIDE, u"1"_s);
    type(view, 2, XD_SUMMARY, u"只有摘要"_s);  // no amount: refused, then taken away
    PromptScript prompts;
    ASSERT_FALSE(doc.SaveData(false));
    EXPECT_TRUE(doc.OutputLines().contains(u"第3行：无金额！"_s)) << doc.OutputLines().join(u'|').toStdString();
    // Emptying the summary makes row 3 a blank row again, which the save passes over: it then
    // counts two valid records although the grid has three rows.
    type(view, 2, XD_SUMMARY, QString());
    ASSERT_TRUE(doc.SaveData(false)) << doc.OutputLines().join(u'|').toStdString();
    EXPECT_EQ(doc.OutputLines(), (QStringList{u"文档存盘信息："_s, u"全部记录行正确！"_s, u"有效记录：2行"_s,
                                              u"存盘成功！"_s}));
    // The new line was typed as a credit, so it is stored with a negative sign, as record 2 of the
    // day and with side code 1. The 202 record and the one of the 16th stand as they were seeded.
    EXPECT_EQ(records(), (QStringList{u"201 20070315 1 1002-01 10 0 0 摘要"_s,
                                      u"201 20070315 2 1001 -30.25 0 1 O'Neil 付款"_s,
                                      u"201 20070316 1 1001 -7 0 0 摘要"_s, u"202 20070315 1 1001 40 0 0 摘要"_s}));
    EXPECT_EQ(Column(*app.GetLogDatabasePtr(), u"Select sNote From VkLog Where nTaskID=202"_s),
              QStringList{u"修改：2007 年 03 月 15 日的账簿记录"_s});
    // A copy taken before the document closes. Only the first two rows are kept because the third,
    // emptied one is not stored and so does not come back on reopening.
    const QList<QStringList> saved = doc.m_rows.mid(0, 2);
    doc.OnCloseDocument();

    CVkxmView2* again = open(u"20070315"_s);
    ASSERT_TRUE(again);
    EXPECT_EQ(docOf(again).m_rows, saved);
}

// Two windows on one day: what the second stores is never deleted by a save of the first, which
// still shows the day as it was. That save writes nothing and says why; the window keeps its rows,
// and once reopened on the day as stored it saves again. A window's own second save goes through.
TEST_F(DateEntryWindowTest, AWindowShowingTheDayAsItWasDeletesNothingAnotherStored)
{
    addRecord(u"20070315"_s, u"1002-01"_s, 1, 10);
    CVkxmView2* first = open(u"20070315"_s);
    CVkxmView2* second = open(u"20070315"_s);
    ASSERT_TRUE(first && second);
    // Opening the same day twice has to give two documents; with a shared one there would be no
    // outdated window to test.
    ASSERT_NE(&docOf(first), &docOf(second));
    type(second, 1, XD_SUMMARY, u"fee2"_s);
    typeCode(second, 1, u"1001"_s);
    type(second, 1, XC_DEBIT, u"5"_s);
    ASSERT_TRUE(docOf(second).SaveData(false)) << docOf(second).OutputLines().join(u'|').toStdString();
    // A second save from the same window must compare with what that window last stored, not with
    // the day as first opened; otherwise its own first save would look like a foreign change.
    type(second, 1, XC_DEBIT, u"6"_s);
    ASSERT_TRUE(docOf(second).SaveData(false)) << docOf(second).OutputLines().join(u'|').toStdString();
    const QStringList stored = records();

    type(first, 1, XD_SUMMARY, u"fee3"_s);
    typeCode(first, 1, u"1001"_s);
    type(first, 1, XC_DEBIT, u"7"_s);
    PromptScript prompts;
    EXPECT_FALSE(docOf(first).SaveData(false));
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].startsWith(u"记录没有存盘：本窗口打开以后，这些记录已在另一窗口中改过并存盘"_s))
        << prompts.messages()[0].toStdString();
    // The refusal must be complete: the records are as the second window left them, and the
    // outdated window still holds the 7 that was typed, so nothing is lost on either side.
    EXPECT_EQ(records(), stored);
    EXPECT_EQ(cell(first, 1, XC_DEBIT), u"7"_s);
    docOf(first).OnCloseDocument();

    CVkxmView2* again = open(u"20070315"_s);
    ASSERT_TRUE(again);
    // The reopened day now shows both stored lines, the 10 and the 6, so the new line goes to row
    // index 2 instead of 1.
    type(again, 2, XD_SUMMARY, u"fee3"_s);
    typeCode(again, 2, u"1001"_s);
    type(again, 2, XC_DEBIT, u"7"_s);
    ASSERT_TRUE(docOf(again).SaveData(false)) << prompts.messages().join(u'|').toStdString();
    EXPECT_EQ(records().size(), stored.size() + 1);
}

// The quantity and rate columns exist only while a row needs them. Account 1009 brings them in and
// 1001 takes them away, and the values must survive the round trip: they move between visible
// cells and the extra cells kept with the row.
TEST_F(DateEntryWindowTest, TheAuxiliaryColumnsFollowTheRowsAccounts)
{
    CVkxmView2* view = open(u"20070110"_s);
    ASSERT_TRUE(view);
    CVkxmDoc2& doc = docOf(view);
    ASSERT_EQ(doc.GetRowCount(), 1);
    EXPECT_EQ(view->ColumnOf(XC_QUANTITY), -1);
    type(view, 0, XD_SUMMARY, u"购汇"_s);
    typeCode(view, 0, u"1009"_s);
    ASSERT_GE(view->ColumnOf(XC_QUANTITY), 0);
    ASSERT_GE(view->ColumnOf(XC_RATE), 0);
    EXPECT_EQ(doc.m_nAuxFlag, 1);
    // Entering the empty rate cell fills the day's rate while the output box is shown.
    app.GetMainFrame()->GetInfoBox()->show();
    view->OnCellChanged(0, view->ColumnOf(XC_RATE), kText);
    EXPECT_EQ(cell(view, 0, XC_RATE), u"6.5"_s);
    type(view, 0, XC_QUANTITY, u"100"_s);
    // The amount is worked out from the other two cells: 100 at a rate of 6.5 gives 650.
    EXPECT_EQ(cell(view, 0, XC_DEBIT), u"650"_s);

    // Another account: the columns go, the quantity waits in its hidden cell.
    typeCode(view, 0, u"1001"_s);
    EXPECT_EQ(view->ColumnOf(XC_QUANTITY), -1);
    EXPECT_EQ(doc.m_nAuxFlag, 0);
    EXPECT_EQ(cell(view, 0, XD_SUMMARY), u"购汇"_s);
    EXPECT_EQ(doc.Extra(0, XD_EXTRA_NAME), u"现金"_s);
    EXPECT_EQ(cell(view, 0, XC_DEBIT), u"650"_s);
    EXPECT_EQ(doc.Extra(0, XD_EXTRA_QUANTITY), u"100"_s);
    // Going back to the foreign-currency account must bring the hidden quantity and rate into the
    // new columns, not start them empty.
    typeCode(view, 0, u"1009"_s);
    EXPECT_EQ(cell(view, 0, XC_QUANTITY), u"100"_s);
    EXPECT_EQ(cell(view, 0, XC_RATE), u"6.5"_s);
    EXPECT_EQ(doc.Extra(0, XD_EXTRA_NAME), u"美元存款"_s);

    // Leaving the code cell for the last column while the columns go keeps the cell inside
    // the grid.
    const int code = view->ColumnOf(XD_CODE);
    view->SetCurrentCell(0, code, 0, kText);
    // Written straight into the row, without the helper, so that the move on the next line is
    // itself what leaves the code cell and triggers the change of columns.
    doc.m_rows[0][code] = u"1001"_s;
    view->SetCurrentCell(0, view->GetTextColumnCount() - 1, 0, kText);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->ColumnOf(XC_QUANTITY), -1);
    // The move was aimed at the last column of the wider grid. Once the auxiliary columns are gone
    // that index would lie outside, so the current column has to be the last one of the narrower
    // grid.
    EXPECT_EQ(view->GetCurrentColumn(), view->GetTextColumnCount() - 1);
    EXPECT_EQ(doc.Extra(0, XD_EXTRA_NAME), u"现金"_s);
    typeCode(view, 0, u"1009"_s);

    PromptScript prompts;
    ASSERT_TRUE(doc.SaveData(false)) << doc.OutputLines().join(u'|').toStdString();
    EXPECT_EQ(records(), QStringList{u"201 20070110 1 1009 650 100 0 购汇"_s});
    doc.OnCloseDocument();
    // A day holding a foreign-currency record opens with the columns.
    CVkxmView2* again = open(u"20070110"_s);
    ASSERT_TRUE(again);
    EXPECT_EQ(cell(again, 0, XC_QUANTITY), u"100"_s);
    EXPECT_EQ(cell(again, 0, XC_RATE), u"6.5"_s);
}

// Enter on an empty 账户代码 opens the picker by itself, and a person typing on (补充 Enter
// Enter 7.00 Enter) types into it: those keys go back to the row's code cell and no account
// is put on the row. The picker's own keys still choose: Down and Enter take the row moved to.
TEST_F(DateEntryWindowTest, KeysTypedOnIntoThePickerEnterOpenedChooseNoAccount)
{
    CVkxmView2* view = open(u"20070110"_s);
    ASSERT_TRUE(view);
    CVkxmDoc2& doc = docOf(view);
    const int code = view->ColumnOf(XD_CODE);
    // A result of 1 from the lookup is taken as a usable account; the test needs it to show that
    // the keys left in the cell do not happen to form one.
    const auto isAccount = [&doc](const QString& text) {
        QString fullName, kind;
        QStringList levels;
        return doc.LookUpAccount(text, fullName, levels, kind) == 1;
    };

    const struct {
        const char* what;
        std::vector<std::pair<Qt::Key, QString>> keys;  // what reaches the picker
        QString chosen;                                   // the row's code after it
    } cases[] = {
        {"typing on", {{Qt::Key_7, u"7"_s}, {Qt::Key_Period, u"."_s}, {Qt::Key_0, u"0"_s}, {Qt::Key_Return, u"\r"_s}},
         QString()},
        {"Down, Up and Enter", {{Qt::Key_Down, QString()}, {Qt::Key_Up, QString()}, {Qt::Key_Return, u"\r"_s}},
         u"1001"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves typed characters in the code cell, and the picker opens by itself
        // only on an empty one, so the cell is cleared for each case.
        type(view, 0, XD_CODE, QString());
        view->SetCurrentCell(0, code, 0, kText);
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            for (const auto& [key, text] : c.keys) {
                // The focus is asked for again before each key, since an earlier key may have
                // moved it. The assertion ends only the script, not the test.
                QWidget* focus = d.focusWidget();
                ASSERT_TRUE(focus);
                PressUserKey(focus, key, Qt::NoModifier, text);
            }
        });
        EXPECT_EQ(view->OnEnterKey(), 1);
        ASSERT_EQ(script.shown().size(), 1u);
        // The picker must have been closed by the keys themselves, not by the script cleaning up
        // after them.
        EXPECT_FALSE(script.shown()[0].leftOpen);
        if (c.chosen.isEmpty()) {
            EXPECT_EQ(script.shown()[0].result, IDCANCEL);
            // What the code cell takes of the keys stands there as typed, looked up as typed.
            EXPECT_TRUE(cell(view, 0, XD_CODE).startsWith(u"7"_s)) << cell(view, 0, XD_CODE).toStdString();
            EXPECT_FALSE(isAccount(cell(view, 0, XD_CODE)));
            EXPECT_EQ(doc.Extra(0, XD_EXTRA_NAME), QString());
        } else {
            EXPECT_EQ(script.shown()[0].result, IDOK);
            EXPECT_EQ(cell(view, 0, XD_CODE), c.chosen);
            EXPECT_FALSE(doc.Extra(0, XD_EXTRA_NAME).isEmpty());
        }
    }
}

// Follows one account from the picker into the row and the output box, then gives codes of three
// kinds: not at the lowest level, unknown, and usable. The output box is shown first, because the
// account's details are checked there.
TEST_F(DateEntryWindowTest, ThePickerAndTheOutputBoxShowTheAccount)
{
    CVkxmView2* view = open(u"20070110"_s);
    ASSERT_TRUE(view);
    app.GetMainFrame()->GetInfoBox()->show();
    const int code = view->ColumnOf(XD_CODE);
    view->SetCurrentCell(0, code, 0, kText);
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        // The cast relies on Enter on the empty code cell opening the account picker and no other
        // dialog.
        CVkCodeList& list = static_cast<CZwSubtDlg&>(d).GetCodeList();
        // A sub-account may not be listed until its parent is unfolded. In that case 1002 is
        // selected and the same command sent, which opens the level; sent again on 1002-02 below,
        // it takes the account.
        if (list.SelectItemByText(u"1002-02"_s) < 0) {
            list.SelectOnly(list.SelectItemByText(u"1002"_s));
            d.SendCommand(1021);
        }
        list.SelectOnly(list.SelectItemByText(u"1002-02"_s));
        d.SendCommand(1021);
    });
    EXPECT_EQ(view->OnEnterKey(), 1);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(cell(view, 0, XD_CODE), u"1002-02"_s);
    EXPECT_EQ(docOf(view).Extra(0, XD_EXTRA_NAME), u"银行存款/建行"_s);
    EXPECT_EQ(outBoxLines(), (QStringList{u"代码：1002-02"_s, u"名称：银行存款/建行"_s, u"1  级：银行存款"_s,
                                          u"2  级：建行"_s}));
    EXPECT_TRUE(view->IsChangedMarkSet());
    // On a lowest-level code Enter is the grid's.
    EXPECT_EQ(view->OnEnterKey(), 0);

    // An account above the lowest level is reported but still described, while an unknown code
    // gives the one complaint only. Both leave the cell in state 1; the usable code puts it back
    // to 0.
    const struct {
        const char* code;
        QStringList lines;
        QChar state;
    } cases[] = {
        {"1002", {u"账户：1002 非最低级！"_s, u"代码：1002"_s, u"名称：银行存款"_s, u"1  级：银行存款"_s}, u'1'},
        {"9999", {u"账户：9999 不存在！"_s}, u'1'},
        {"1001", {u"代码：1001"_s, u"名称：现金"_s, u"1  级：现金"_s}, u'0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        type(view, 0, XD_CODE, QString::fromLatin1(c.code));
        view->OnCellChanged(0, code, kText);
        EXPECT_EQ(outBoxLines(), c.lines);
        EXPECT_EQ(docOf(view).m_rowStates[0][code], c.state);
        // Compares two truths, so it fails both when a problem cell is not blue and when a good
        // cell is.
        EXPECT_EQ(view->GetFieldColor(code, 0, kText) == RGB(0, 0, 255), c.state == u'1');
    }
}

// The commands step over month ends by the calendar (2007 has no 29 February) and stop at the
// first and last day of the accounting year, where they are disabled.
TEST_F(DateEntryWindowTest, MovingFromDayToDayStaysInTheYear)
{
    const struct {
        const char* date;
        const char* next;  // empty: disabled
        const char* previous;
    } cases[] = {
        {"20070131", "20070201", "20070130"},
        {"20070228", "20070301", "20070227"},
        {"20070101", "20070102", ""},
        {"20071231", "", "20071230"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        // The window is opened anew for each direction, because a move changes the day it stands
        // on.
        for (const bool next : {true, false}) {
            CVkxmView2* view = open(QString::fromLatin1(c.date));
            ASSERT_TRUE(view);
            const QString expected = QString::fromLatin1(next ? c.next : c.previous);
            const int id = next ? ID_XM_NEXT_DAY : ID_XM_PREVIOUS_DAY;
            EXPECT_EQ(view->IsContextCommandEnabled(id), !expected.isEmpty());
            // Sent even when the command is reported as disabled: at the edge of the year it must
            // also do nothing if it arrives anyway, so the day stays as opened.
            view->OnCmdMsg(id, nullptr);
            CVkxmDoc2& doc = docOf(view);
            EXPECT_EQ(doc.m_strDate, expected.isEmpty() ? QString::fromLatin1(c.date) : expected);
            // The document keeps its date twice, as one text and as the first three parameters,
            // and a move has to change both together.
            EXPECT_EQ(doc.Params().mid(0, 3).join(QString()), doc.m_strDate);
            doc.OnCloseDocument();
        }
    }
    // A changed day asks first; cancel stays, no saves nothing and moves on.
    addRecord(u"20070301"_s, u"1001"_s, 1, 5);
    CVkxmView2* view = open(u"20070228"_s);
    ASSERT_TRUE(view);
    type(view, 0, XC_DEBIT, u"12"_s);
    typeCode(view, 0, u"1001"_s);
    {
        // The scope ends this prompt script before the next one starts, so the cancel answer and
        // its message do not mix with the second move.
        PromptScript prompts;
        prompts.answer(IDCANCEL);
        view->MoveDay(true);
        EXPECT_EQ(prompts.messages(), QStringList{u"当前文档已发生了变化，存盘吗？"_s});
        EXPECT_EQ(docOf(view).m_strDate, u"20070228"_s);
    }
    PromptScript prompts;
    prompts.answer(IDNO);
    view->MoveDay(true);
    EXPECT_EQ(docOf(view).m_strDate, u"20070301"_s);
    EXPECT_FALSE(view->IsChangedMarkSet());
    EXPECT_EQ(cell(view, 0, XC_DEBIT), u"5"_s);
    // Only the seeded record of 1 March is left in the table: answering no must drop the typed 12
    // without storing it, and the debit of 5 shown above comes from that record.
    EXPECT_EQ(rows(u"Select Count(*) From PX"_s), QStringList{u"1"_s});
}

TEST_F(DateEntryWindowTest, TheFullNameGoesToTheNameColumnWhenItIsShown)
{
    addRecord(u"20070315"_s, u"1002-01"_s, 1, 10);
    // The default form keeps the name column hidden: the code cells show the full name.
    CVkxmView2* first = open(u"20070315"_s);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ColumnOf(XD_NAME), -1);
    EXPECT_EQ(docOf(first).Extra(0, XD_EXTRA_NAME), u"银行存款/工行"_s);
    docOf(first).OnCloseDocument();
    // Changing this one form entry makes the name column visible, and the count of 1 confirms that
    // the row was found. It is done with the window closed, so the next one opens with the changed
    // form.
    EXPECT_EQ(db().Execute(u"Update VkFormFormula Set nType=103 Where nFlag=121 And nType=3"_s, dbFailOnError), 1);
    CVkxmView2* view = open(u"20070315"_s);
    ASSERT_TRUE(view);
    CVkxmDoc2& doc = docOf(view);
    ASSERT_GE(view->ColumnOf(XD_NAME), 0);
    EXPECT_EQ(cell(view, 0, XD_NAME), u"银行存款/工行"_s);
    // The name follows from the code, so it may be read here but not edited.
    EXPECT_FALSE(view->CanEditCell(0, view->ColumnOf(XD_NAME), kText));
    typeCode(view, 0, u"1001"_s);
    EXPECT_EQ(cell(view, 0, XD_NAME), u"现金"_s);
    // The name is kept in one place only: with the column shown it stands in the cell and the
    // extra one stays empty, the reverse of the hidden case.
    EXPECT_EQ(doc.Extra(0, XD_EXTRA_NAME), QString());
}

// The test for changes compares the rows with the database instead of trusting the changed mark. A
// save therefore makes it false and the next edit makes it true again.
TEST_F(DateEntryWindowTest, TheChangeTestComparesWithTheStoredDay)
{
    CVkxmView2* view = open(u"20070405"_s);
    ASSERT_TRUE(view);
    CVkxmDoc2& doc = docOf(view);
    QString prompt;
    EXPECT_FALSE(doc.IsDataModified(prompt));
    // A summary alone is a line the save refuses: the window asks before it goes.
    type(view, 0, XD_SUMMARY, u"备注"_s);
    EXPECT_TRUE(doc.IsDataModified(prompt));
    type(view, 0, XC_DEBIT, u"8"_s);
    typeCode(view, 0, u"1001"_s);
    EXPECT_TRUE(doc.IsDataModified(prompt));
    PromptScript prompts;
    ASSERT_TRUE(doc.SaveData(false));
    EXPECT_FALSE(doc.IsDataModified(prompt));
    type(view, 0, XC_DEBIT, u"9"_s);
    EXPECT_TRUE(doc.IsDataModified(prompt));
    // Emptied again after a save: the stored row differs from nothing collected.
    type(view, 0, XC_DEBIT, QString());
    EXPECT_TRUE(doc.IsDataModified(prompt));
}

// Row 1 is a good stored line, so each faulty row is the second and the message must name it so.
// One bad line stops the whole save: the table is unchanged and the document still counts as
// modified.
TEST_F(DateEntryWindowTest, ProblemRowsRefuseTheSave)
{
    addRecord(u"20070405"_s, u"1001"_s, 1, 5);
    const QStringList before = records();
    const struct {
        const char* code;
        const char* quantity;
        const char* line;
    } cases[] = {
        {"", "", "第2行：账户不存在"},
        {"9999", "", "第2行：账户不存在"},
        {"1002", "", "第2行：账户非最低级"},
        {"1243", "-2", "第2行：数量、金额的符号不匹配！"},
        {"1009", "-2", "第2行：外币与本位币金额的符号不匹配！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CVkxmView2* view = open(u"20070405"_s);
        ASSERT_TRUE(view);
        CVkxmDoc2& doc = docOf(view);
        // The code goes in before the quantity, because the quantity column appears only for
        // accounts that use it.
        typeCode(view, 1, QString::fromLatin1(c.code));
        if (c.quantity[0])
            type(view, 1, XC_QUANTITY, QString::fromLatin1(c.quantity));
        // The debit is typed last so that it is 10 whatever the quantity before it filled in.
        // Against a quantity of -2 the signs then disagree, which is the fault the last two cases
        // want.
        type(view, 1, XC_DEBIT, u"10"_s);
        PromptScript prompts;
        EXPECT_FALSE(doc.SaveData(false));
        EXPECT_EQ(prompts.messages(),
                  QStringList{u"一共有 1 行记录有问题\n"_s + QString::fromUtf8(c.line) + u"\n\n不能存盘！"_s});
        // The refusal's icon, as the voucher's.
        EXPECT_EQ(prompts.shown().back().style & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
        EXPECT_TRUE(doc.OutputLines().contains(QString::fromUtf8(c.line))) << doc.OutputLines().join(u'|').toStdString();
        EXPECT_EQ(records(), before);
        QString prompt;
        EXPECT_TRUE(doc.IsDataModified(prompt));
        doc.OnCloseDocument();
    }
}

// An amount typed on the other side clears the first; undone, the line is what it was (both
// amounts as they stood), redone the edit and the cleared side come back together.
TEST_F(DateEntryWindowTest, AnAmountAndTheSideItClearsUndoAndRedoAsOneStep)
{
    // The stored line is a debit of 5 and is never saved over, so each case starts from the same
    // record.
    addRecord(u"20070405"_s, u"1001"_s, 1, 5);
    const struct {
        int typedCode, clearedCode;
        const char* before;
    } cases[] = {{XC_CREDIT, XC_DEBIT, "5"}, {XC_DEBIT, XC_CREDIT, "5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typedCode);
        CVkxmView2* view = open(u"20070405"_s);
        ASSERT_TRUE(view);
        CVkxmDoc2& doc = docOf(view);
        if (c.typedCode == XC_DEBIT) {
            // The stored line made a credit of 5 first.
            type(view, 0, XC_CREDIT, u"5"_s);
            ASSERT_EQ(cell(view, 0, XC_DEBIT), QString());
        }
        // Whole rows are compared, not just the two amounts, so an undo that left some other cell
        // of the line changed would be noticed.
        const QList<QStringList> start = doc.m_rows;
        view->setFocus();
        view->SetCurrentCell(0, view->ColumnOf(c.typedCode), 0, kText);
        PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, u"3"_s);
        PressUserKey(view, Qt::Key_Return);
        ASSERT_EQ(cell(view, 0, c.typedCode), u"3"_s);
        ASSERT_EQ(cell(view, 0, c.clearedCode), QString());
        const QList<QStringList> edited = doc.m_rows;
        // One Ctrl+Z has to bring back both cells; if the clearing were a step of its own, the
        // typed 3 would go while the other side stayed empty.
        PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(cell(view, 0, c.clearedCode).toStdString(), c.before);
        EXPECT_EQ(doc.m_rows, start);
        PressUserKey(view, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(doc.m_rows, edited);
        doc.OnCloseDocument();
    }
}

// A line the window shows without an amount is named and refuses the save: nothing is
// stored and the line stays as typed. A row of nothing but its side code is no line.
TEST_F(DateEntryWindowTest, ALineWithoutAnAmountRefusesTheSave)
{
    addRecord(u"20070405"_s, u"1001"_s, 1, 5);
    const QStringList before = records();
    const struct {
        const char16_t* summary;
        const char* code;
    } cases[] = {{u"只有摘要", ""}, {u"", "1001"}, {u"摘要和账户", "1002-01"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CVkxmView2* view = open(u"20070405"_s);
        ASSERT_TRUE(view);
        CVkxmDoc2& doc = docOf(view);
        const QString summary = QString::fromUtf16(c.summary);
        if (!summary.isEmpty())
            type(view, 1, XD_SUMMARY, summary);
        if (c.code[0])
            typeCode(view, 1, QString::fromLatin1(c.code));
        // Each case also carries a side code, so the three refusals come from the summary or the
        // account, while the last part of the test shows that the side code by itself asks for
        // nothing.
        type(view, 1, XD_SIDE, u"1"_s);
        const QList<QStringList> shown = doc.m_rows;
        PromptScript prompts;
        EXPECT_FALSE(doc.SaveData(false));
        EXPECT_EQ(prompts.messages(), QStringList{u"一共有 1 行记录有问题\n第2行：无金额！\n\n不能存盘！"_s});
        EXPECT_TRUE(doc.OutputLines().contains(u"第2行：无金额！"_s)) << doc.OutputLines().join(u'|').toStdString();
        EXPECT_EQ(records(), before);
        // The refused line must not be tidied away: the rows are the same as before the save, so
        // it can be completed.
        EXPECT_EQ(doc.m_rows, shown);
        QString prompt;
        EXPECT_TRUE(doc.IsDataModified(prompt));
        doc.OnCloseDocument();
    }
    // The side code alone: nothing to say, the day saved as it was.
    CVkxmView2* view = open(u"20070405"_s);
    ASSERT_TRUE(view);
    type(view, 1, XD_SIDE, u"2"_s);
    PromptScript prompts;
    EXPECT_TRUE(docOf(view).SaveData(false)) << docOf(view).OutputLines().join(u'|').toStdString();
    EXPECT_EQ(records(), before);
}

// Find looks for what the grid shows: the side codes as their words, the code cells as the
// account's full name while the name column is hidden; what no cell shows is said.
TEST_F(DateEntryWindowTest, FindSearchesWhatTheGridShows)
{
    addRecord(u"20070315"_s, u"1002-01"_s, 1, 10, u"0"_s, 1);
    addRecord(u"20070315"_s, u"1001"_s, -1, 4, u"1"_s, 2);
    CVkxmView2* view = open(u"20070315"_s);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->ColumnOf(XD_NAME), -1);
    // Static so that the runner below can use it without a capture; each case sets it before
    // starting a search.
    static QString sought;
    CSecondView::SetFindDialogRunner([](CSecondView& v, int) {
        v.m_strFind = sought;
        // Part of a cell is enough, as 工行 has to be found inside 银行存款/工行.
        v.m_bWholeCell = 0;
        return true;
    });
    // The seeded lines have side codes 0 and 1, which the grid shows as 本账达 and 对方达. The text 1002
    // is in the stored code of the first row but must not be found, because that cell shows the
    // account's name.
    const struct {
        const char16_t* text;
        int row;
        int code; // 0: not found
    } cases[] = {
        {u"工行", 0, XD_CODE},
        {u"对方达", 1, XD_SIDE},
        {u"本账达", 0, XD_SIDE},
        {u"现金", 1, XD_CODE},
        {u"1002", 0, 0},
    };
    for (const auto& c : cases) {
        sought = QString::fromUtf16(c.text);
        SCOPED_TRACE(sought.toStdString());
        // Each search starts from the first cell, so a hit does not depend on where the case
        // before it stopped.
        view->SetCurrentCell(0, 0, 0, kText);
        PromptScript prompts;
        view->OnCmdMsg(ID_GRID_FIND, nullptr);
        if (c.code == 0) {
            EXPECT_EQ(prompts.messages(), QStringList{u"找不到“%1”。"_s.arg(sought)});
            continue;
        }
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
        EXPECT_EQ(view->GetCurrentRow(), c.row);
        EXPECT_EQ(view->GetCurrentColumn(), view->ColumnOf(c.code));
    }
    // The runner belongs to the class, not to this view, so it is taken out again before other
    // tests use the find command.
    CSecondView::SetFindDialogRunner(nullptr);
}

// 另存为 stores the day as 保存 does and says so in the status bar; 删除 is greyed on the
// empty row, where it has nothing to take away.
TEST_F(DateEntryWindowTest, SaveAsIsSeenAndDeleteIsGreyedOnTheEmptyRow)
{
    CVkxmView2* view = open(u"20070315"_s);
    ASSERT_TRUE(view);
    CVkxmDoc2& doc = docOf(view);
    ASSERT_EQ(doc.GetRowCount(), 1);
    view->SetCurrentCell(0, view->ColumnOf(XD_SUMMARY), 0, kText);
    // Passing a command object only asks for the state of the command; with a null pointer, as for
    // the save further down, the command is carried out.
    CCmdUI deleting(ID_GRID_DELETE);
    ASSERT_TRUE(view->OnCmdMsg(ID_GRID_DELETE, &deleting));
    EXPECT_FALSE(deleting.m_bEnabled) << "on the empty row";
    type(view, 0, XD_SUMMARY, u"付房租"_s);
    view->SetCurrentCell(0, view->ColumnOf(XD_SUMMARY), 0, kText);
    // A fresh object, so the disabled state from the first question cannot carry over into the
    // second.
    deleting = CCmdUI(ID_GRID_DELETE);
    view->OnCmdMsg(ID_GRID_DELETE, &deleting);
    EXPECT_TRUE(deleting.m_bEnabled) << "on a summary";

    typeCode(view, 0, u"1001"_s);
    type(view, 0, XC_DEBIT, u"12"_s);
    QStatusBar* bar = app.GetMainFrame()->statusBar();
    bar->clearMessage();
    PromptScript prompts;
    ASSERT_TRUE(doc.OnCmdMsg(ID_FILE_SAVE_AS, nullptr));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
    // The message may appear in the main frame's status bar or in a visible bar of the window that
    // holds the view; the latter is preferred when there is one.
    QString said = bar->currentMessage();
    for (QStatusBar* own : view->window()->findChildren<QStatusBar*>())
        if (own->isVisible())
            said = own->currentMessage();
    EXPECT_TRUE(said.startsWith(u"存盘成功！"_s)) << said.toStdString();
    EXPECT_EQ(records(), QStringList{u"201 20070315 1 1001 12 0 0 付房租"_s});
    QString prompt;
    EXPECT_FALSE(doc.IsDataModified(prompt)) << "the grid holds the day as stored";
}

} // namespace

namespace {

// The keys the context menu shows beside 上一天 and 下一天 change the day, in the window as a
// person presses them.
TEST_F(DateEntryWindowTest, CtrlPageUpAndDownChangeTheDay)
{
    showMain();
    CVkxmView2* view = open(u"20070405"_s);
    ASSERT_TRUE(view);
    // The shortcut needs the view to have the focus inside an active window, which is why the main
    // window is shown first.
    view->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    const struct {
        Qt::Key key;
        const char* date;
    } steps[] = {{Qt::Key_PageDown, "20070406"}, {Qt::Key_PageDown, "20070407"}, {Qt::Key_PageUp, "20070406"}};
    // The steps build on each other in one window: from the 5th to the 6th, the 7th and back to
    // the 6th. No prompt may appear, since nothing has been edited.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.date);
        PromptScript prompts;
        PressUserKey(view, step.key, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(docOf(view).m_strDate, QString::fromLatin1(step.date));
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
    }
}

// What the code cell draws (the account's name, kept beside the cells) goes with the undo of
// the code that brought it, however the code came in, and comes back with its redo.
TEST_F(DateEntryWindowTest, UndoTakesTheDrawnAccountNameBackWithItsCode)
{
    showMain();
    // Typing makes two edits, the summary and the code, and so takes two undos; the paste fills
    // both cells at once and is one step.
    const struct {
        const char* how;
        int undos;
    } cases[] = {{"typed", 2}, {"pasted", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        CVkxmView2* view = open(u"20070405"_s);
        ASSERT_TRUE(view);
        CVkxmDoc2& doc = docOf(view);
        const int summary = view->ColumnOf(XD_SUMMARY), code = view->ColumnOf(XD_CODE);
        ASSERT_EQ(view->ColumnOf(XD_NAME), -1);
        // The kind kept for an empty row is not assumed to be empty; what stood there before is
        // what the undo has to restore.
        const QString kindBefore = doc.Extra(0, XD_EXTRA_KIND);
        view->setFocus(Qt::OtherFocusReason);
        if (c.how == std::string("typed")) {
            view->SetCurrentCell(0, summary, 0, kText);
            PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, u"测"_s);
            view->SetCurrentCell(0, code, 0, kText);
            for (const QChar ch : u"1001"_s)
                PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            // Moving off the code cell ends the edit and looks up the account, which is where the
            // name comes from.
            view->SetCurrentCell(0, summary, 0, kText);
        } else {
            ASSERT_TRUE(PutClipboardText(u"测\t1001\n"_s, ClipboardFormatText));
            view->SetCurrentCell(0, summary, 0, kText);
            PressUserKey(view, Qt::Key_V, Qt::ControlModifier);
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(cell(view, 0, XD_CODE), u"1001"_s);
        // The cell stores 1001 but draws 现金. Both are checked, since an undo could take back the
        // code and leave the old name on the screen.
        ASSERT_EQ(view->ShownCellText(0, code), u"现金"_s);
        for (int i = 0; i < c.undos; ++i)
            PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(cell(view, 0, XD_CODE), QString());
        EXPECT_EQ(view->ShownCellText(0, code), QString());
        EXPECT_EQ(doc.Extra(0, XD_EXTRA_NAME), QString());
        EXPECT_EQ(doc.Extra(0, XD_EXTRA_KIND), kindBefore);
        for (int i = 0; i < c.undos; ++i)
            PressUserKey(view, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(cell(view, 0, XD_CODE), u"1001"_s);
        EXPECT_EQ(view->ShownCellText(0, code), u"现金"_s);
        doc.OnCloseDocument();
        QCoreApplication::processEvents();
    }
}

// Once an amount is typed the side cell holds "0", which fills it: a side code typed there,
// caret in front or behind, takes its place; a key the cell refuses leaves it as it was.
TEST_F(DateEntryWindowTest, ASideCodeTypedIntoTheFullSideCellReplacesIt)
{
    showMain();
    // The cell has room for one character. With the caret at 0 or 1 a valid code replaces the 0
    // instead of being turned away for lack of space, while 7 is refused and must not erase the 0
    // first.
    const struct {
        int caret;
        const char* typed;
        const char* side;
    } cases[] = {{0, "1", "1"}, {1, "2", "2"}, {0, "7", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CVkxmView2* view = open(u"20070405"_s);
        ASSERT_TRUE(view);
        typeCode(view, 0, u"1001"_s);
        // Typing the amount is what fills the side cell with 0; without it the cell would be empty
        // and nothing would need replacing.
        type(view, 0, XC_DEBIT, u"10"_s);
        ASSERT_EQ(cell(view, 0, XD_SIDE), u"0"_s);
        view->setFocus(Qt::OtherFocusReason);
        view->SetCurrentCell(0, view->ColumnOf(XD_SIDE), c.caret, kText);
        PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, QString::fromLatin1(c.typed));
        EXPECT_EQ(cell(view, 0, XD_SIDE).toStdString(), c.side);
        docOf(view).OnCloseDocument();
        QCoreApplication::processEvents();
    }
}

// The side-code cell of a line with an amount shows what the save stores, however it was
// emptied: the key Delete, a paste whose side field is empty, an undo; the day saved and
// opened again reads as the window showed it.
TEST_F(DateEntryWindowTest, AnEmptiedSideCodeShowsTheCodeTheSaveStores)
{
    showMain();
    // Each function empties the side cell in its own way and leaves the amount in place. They
    // share one expectation: a line with an amount shows 0, the code that the save stores.
    const struct {
        const char* road;
        std::function<void(CVkxmView2*)> empty;
    } cases[] = {
        {"Delete on the cell",
         [](CVkxmView2* view) {
             view->SetCurrentCell(0, view->ColumnOf(XD_SIDE), 0, kText);
             PressUserKey(view, Qt::Key_Delete);
             PressUserKey(view, Qt::Key_Return);
         }},
        {"Backspace behind the code",
         [](CVkxmView2* view) {
             view->SetCurrentCell(0, view->ColumnOf(XD_SIDE), 1, kText);
             PressUserKey(view, Qt::Key_Backspace);
             PressUserKey(view, Qt::Key_Return);
         }},
        {"a paste with an empty side field",
         [](CVkxmView2* view) {
             // The five fields fill summary, code, debit, credit and side, with the last two
             // empty. Summary, code and debit repeat what the line already holds, so only the side
             // cell is put to the test.
             ASSERT_TRUE(PutClipboardText(u"清空对账\t1001\t5\t\t\n"_s, ClipboardFormatText));
             view->SetCurrentCell(0, view->ColumnOf(XD_SUMMARY), 0, kText);
             PressUserKey(view, Qt::Key_V, Qt::ControlModifier);
         }},
        {"Delete, a code typed, the code undone",
         [](CVkxmView2* view) {
             view->SetCurrentCell(0, view->ColumnOf(XD_SIDE), 0, kText);
             PressUserKey(view, Qt::Key_Delete);
             PressUserKey(view, Qt::Key_Return);
             view->SetCurrentCell(0, view->ColumnOf(XD_SIDE), 0, kText);
             PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, u"2"_s);
             PressUserKey(view, Qt::Key_Return);
             ASSERT_EQ(view->GetDateDoc()->GetCell(0, view->ColumnOf(XD_SIDE)), u"2"_s);
             // The undo goes back to the state after Delete, which must show 0 and not an empty
             // cell.
             PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        CVkxmView2* view = open(u"20070405"_s);
        ASSERT_TRUE(view);
        CVkxmDoc2& doc = docOf(view);
        view->setFocus(Qt::OtherFocusReason);
        view->SetCurrentCell(0, view->ColumnOf(XD_SUMMARY), 0, kText);
        // The line is entered with keys, not with the helper, so that the undo history and the
        // filled side cell arise as they do for a person.
        for (const QChar ch : u"清空对账"_s)
            PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        view->SetCurrentCell(0, view->ColumnOf(XD_CODE), 0, kText);
        for (const QChar ch : u"1001"_s)
            PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        view->SetCurrentCell(0, view->ColumnOf(XC_DEBIT), 0, kText);
        PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, u"5"_s);
        PressUserKey(view, Qt::Key_Return);
        ASSERT_EQ(cell(view, 0, XC_DEBIT), u"5"_s);
        ASSERT_EQ(cell(view, 0, XD_SIDE), u"0"_s);
        c.empty(view);
        QCoreApplication::processEvents();
        // Emptying the side code must not touch the amount: a line without one would no longer
        // need a side code and the checks below would mean nothing.
        ASSERT_EQ(cell(view, 0, XC_DEBIT), u"5"_s);
        EXPECT_EQ(cell(view, 0, XD_SIDE), u"0"_s);
        EXPECT_EQ(view->ShownCellText(0, view->ColumnOf(XD_SIDE)), u"本账达"_s);
        {
            PromptScript prompts;
            ASSERT_TRUE(doc.SaveData(false)) << prompts.messages().join(u'|').toStdString();
        }
        EXPECT_EQ(rows(u"Select CER From PX Where T='20070405' And RN=1"_s), QStringList{u"0"_s});
        // Copied before the document closes, and limited to the one line that is stored, so a
        // spare row in either window does not upset the comparison.
        const QList<QStringList> shown = doc.m_rows.mid(0, 1);
        doc.OnCloseDocument();
        QCoreApplication::processEvents();
        CVkxmView2* again = open(u"20070405"_s);
        ASSERT_TRUE(again);
        EXPECT_EQ(docOf(again).m_rows.mid(0, 1), shown);
        docOf(again).OnCloseDocument();
        QCoreApplication::processEvents();
        // Clears the saved day so that the next case opens on an empty row; otherwise its keys
        // would go into cells that are already filled.
        db().Execute(u"Delete From PX"_s, dbFailOnError);
    }
}

} // namespace
