// "按户数据录入" offscreen: the condition dialog, other operators' rows, the amount
// arithmetic, rates, day checks, saving and reopening, and "查账".
#include "SingleBookTestSupport.h"

#include "app/VkMainFrm.h"
#include "books/ZwSanLDoc.h"
#include "app/VkTemplateBox.h"
#include "docview/FormChildFrm.h"
#include "docview/SecondView.h"
#include "docview/VkDocTemplate.h"
#include "singlebook/XmAccountMonth.h"
#include "singlebook/XmInterest.h"
#include "support/OtherOperatorLock.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {


// Drives the entry window for one account's month offscreen, from the condition dialog to the rows
// stored in table PX. The fixture builds the main frame, rights and log that the commands need; a
// test then scripts the modal dialog, types into grid cells and calls SaveData directly. Results
// are read back from three places: the document's rows and output lines, the prompts a
// PromptScript collected, and queries on the year file. Scripts must be set up before the call
// that raises the dialog or message, since that call returns only once it has been answered.
class AccountMonthWindowTest : public SingleBookTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the lines below already use its database and
        // application object. The year file's name, folder and operator are filled in by hand.
        SingleBookTest::SetUp();
        ASSERT_TRUE(app.CreateMainFrame());
        CVkYearFile& year = app.GetYearFile();
        // The string holds two four-character codes, and both are needed here. A later test that
        // leaves only 0201 gets a read-only window, and one that leaves only 0213 finds the book
        // lookup command disabled.
        year.m_strRights = u"02010213"_s;
        year.SetOperatorName(u"张三"_s);
        year.m_strPath = db().GetName();
        year.m_strFolder = QFileInfo(db().GetName()).absolutePath();
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    }
    void TearDown() override
    {
        // Documents still open, for instance after a failed assertion ended a test early, are
        // closed while the frame and the database exist. Events are then processed so that
        // deferred deletions run before the log and the base fixture are taken down.
        if (CVkMainFrm* frame = app.GetMainFrame())
            for (QMdiSubWindow* w : frame->GetMdiArea()->subWindowList())
                if (auto* f = qobject_cast<CFormChildFrm*>(w); f && f->GetDocument())
                    f->GetDocument()->OnCloseDocument();
        QCoreApplication::processEvents();
        if (JetDb* log = app.GetLogDatabasePtr(); log && log->IsOpen())
            log->Close();
        SingleBookTest::TearDown();
    }

    // Finds the entry window's template by flag and module together. The dynamic_cast passes over
    // templates of other classes, and null comes back when none matches, which open() hands on as
    // a null view.
    CVkDocTemplate* entryTemplate(int flag = 120)
    {
        for (const auto& owned : app.GetDocTemplates())
            if (auto* t = dynamic_cast<CVkDocTemplate*>(owned.get()); t && t->m_nFlag == flag && t->m_nModule == 2)
                return t;
        return nullptr;
    }
    // Opens the window through its dialog, as the operator does.
    CVkxmView1* open(const QString& code, const QString& month, bool readOnly = false,
                     const QString& yearText = u"2007"_s)
    {
        // The script is queued before OpenEntry because the dialog runs inside that call. Its
        // lambda holds references to this function's parameters, so it has to be used up before
        // open() returns.
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1194)->setText(yearText);
            d.GetDlgItemAs<QLineEdit>(1195)->setText(month);
            d.GetDlgItemAs<QLineEdit>(1105)->setText(code);
            if (readOnly)
                d.GetDlgItemAs<QCheckBox>(1000)->setChecked(true);
            d.SendCommand(1196);
        });
        CVkDocTemplate* t = entryTemplate();
        if (!t)
            return nullptr;
        // A refused dialog or a view of another class both end in a null result, so callers assert
        // on the view before they touch its document.
        CVkDoc* doc = t->OpenEntry(t->m_entries[0], true, true, false);
        auto* view = doc ? dynamic_cast<CVkxmView1*>(doc->GetFirstView()) : nullptr;
        if (view)
            view->resize(1200, 700);
        return view;
    }
    static CVkxmDoc1& docOf(CVkxmView1* view) { return *view->GetBookDoc(); }
    // Types into a row's cell and finishes the edit, as leaving the cell does.
    static void type(CVkxmView1* view, int row, int code, const QString& text)
    {
        // Columns are looked up by code because their set depends on the account: 1001 has no
        // quantity or rate column. A failed ASSERT here leaves only this helper, and the calling
        // test runs on.
        const int column = view->ColumnOf(code);
        ASSERT_GE(column, 0) << code;
        CVkxmDoc1& doc = docOf(view);
        // Rows are appended until the wanted index exists, so typing into row 4 of a one-row
        // document also creates blank rows 1 to 3. The view gets the new count before the edit is
        // reported to it.
        while (doc.GetRowCount() <= row)
            doc.AppendEmptyRow();
        view->SetTextRowCount(doc.GetRowCount());
        // The text goes into the document first and OnCellEdited follows, so the handler finds the
        // new value already stored when it works out amounts, rates and marks from the row's other
        // cells.
        doc.m_rows[row][column] = text;
        view->OnCellEdited(text, row, column, kText);
    }
    static QString cell(CVkxmView1* view, int row, int code)
    {
        // The marker text keeps a column the account does not have apart from a cell that is
        // merely empty, so a comparison with an empty string fails when the column is absent.
        const int column = view->ColumnOf(code);
        return column < 0 ? u"<none>"_s : docOf(view).GetCell(row, column);
    }
    QListWidget* outBox() { return app.GetMainFrame()->GetInfoBox()->GetList(); }
    QStringList outBoxLines()
    {
        QStringList lines;
        for (int i = 0; i < outBox()->count(); ++i)
            lines << outBox()->item(i)->text();
        return lines;
    }
};

TEST_F(AccountMonthWindowTest, TheDialogRefusesWhatItCannotOpen)
{
    // Each refused row breaks one condition and names the field that must get the focus. 2008-03
    // is a valid month but lies outside the accounting year, and 1002 is refused because it has
    // the sub-account 1002-01. The accepted row gives the month as a single digit, which must come
    // out padded as 200703.
    const struct {
        const char* year;
        const char* month;
        const char* code;
        const char16_t* message;  // empty: accepted
        int focus;
    } cases[] = {
        {"1989", "3", "1001", u"输入年度不合理，请重输！", 1194},
        {"2007", "13", "1001", u"输入月份不合理，请重输！", 1195},
        {"2008", "03", "1001", u"指定月份不在本年度内，请重输！", 1194},
        {"2007", "03", "1002", u"账户“1002”不存在或还有子账户，请重输！", 1105},
        {"2007", "03", "9999", u"账户“9999”不存在或还有子账户，请重输！", 1105},
        {"2007", "03", "1002-", u"账户“1002-”不存在或还有子账户，请重输！", 1105},
        {"2007", "3", "1002-01", u"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CXmAccountMonthDlg dialog(db(), {u"2007"_s, u"01"_s, QString(), u"0"_s});
        PromptScript prompts;
        VkModalScript script;
        QString focused;
        // Starts as true, the opposite of what is expected, so the check below also fails if the
        // script never ran. The open button has to be disabled while the account code is empty.
        bool openEnabledEmpty = true;
        script.then([&](CVkDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1105)->setText(QString());
            openEnabledEmpty = d.GetDlgItem(1196)->isEnabled();
            d.GetDlgItemAs<QLineEdit>(1194)->setText(QString::fromLatin1(c.year));
            d.GetDlgItemAs<QLineEdit>(1195)->setText(QString::fromLatin1(c.month));
            d.GetDlgItemAs<QLineEdit>(1105)->setText(QString::fromLatin1(c.code));
            d.SendCommand(1196);
            // After a refusal the dialog is still there, so the focus can be read at this point. A
            // control's object name is its numeric ID in decimal, which is why it is compared with
            // the number from the table.
            if (d.focusWidget())
                focused = d.focusWidget()->objectName();
        });
        const int result = dialog.DoModal();
        EXPECT_FALSE(openEnabledEmpty);
        if (c.message[0] == 0) {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(prompts.messages().isEmpty());
            EXPECT_EQ(dialog.m_strMonthText, u"200703"_s);
        } else {
            EXPECT_NE(result, IDOK);
            EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf16(c.message)});
            EXPECT_EQ(focused, QString::number(c.focus));
        }
    }
}

TEST_F(AccountMonthWindowTest, AnAccountingYearFromAprilTakesTheNextCalendarYearsMonths)
{
    // Month n starts on the first of calendar month n + 3; the year ends on 2008-03-31.
    for (int n = 1; n <= 12; ++n)
        db().Execute(u"Update SysCsTab Set CsVal=? Where Cs=4 And CsN=?"_s,
                     {QString::number((n <= 9 ? 200700 : 200800 - 12) + n + 3) + u"01"_s, std::int64_t(n)},
                     dbFailOnError);
    db().Execute(u"Update SysCsTab Set CsVal='20080331' Where Cs=4 And CsN=13"_s, dbFailOnError);
    // The year typed is the calendar year, not the accounting year. 2008-02 and 2008-03 therefore
    // belong to this accounting year, while 2007-03 lies just before its start and 2008-04 just
    // after its end.
    const struct {
        const char* year;
        const char* month;
        bool accepted;
    } cases[] = {{"2008", "02", true}, {"2008", "3", true}, {"2008", "04", false}, {"2007", "03", false},
                 {"2007", "4", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.year) + c.month);
        CXmAccountMonthDlg dialog(db(), {QString::fromLatin1(c.year), QString::fromLatin1(c.month), u"1001"_s, u"0"_s});
        PromptScript prompts;
        VkModalScript script;
        // Nothing is typed here: the dialog must show and check the values given to its
        // constructor.
        script.then([](CVkDlg& d) { d.SendCommand(1196); });
        EXPECT_EQ(dialog.DoModal() == IDOK, c.accepted);
        EXPECT_EQ(prompts.messages().isEmpty(), c.accepted);
    }
    // A record of March 2008 is saved in the accounting year's twelfth month.
    CVkxmView1* view = open(u"1001"_s, u"03"_s, false, u"2008"_s);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->NoteText(u"时间"_s), u"2008年03月"_s);
    type(view, 0, XC_DAY, u"31"_s);
    type(view, 0, XC_DEBIT, u"12"_s);
    PromptScript prompts;
    ASSERT_TRUE(docOf(view).SaveData(false)) << docOf(view).OutputLines().join(u'|').toStdString();
    EXPECT_EQ(rows(u"Select T & ' ' & TT From PX"_s), QStringList{u"20080331 12"_s});
}

TEST_F(AccountMonthWindowTest, OtherOperatorsRowsAreShownLockedAndSurviveTheSave)
{
    // The opening balance comes from the two records before March: 1000 debit less 200 credit
    // gives 800.00. The March record belongs to operator 202, so operator 201 sees it as row 0 but
    // may not change it.
    addRecord(u"20070101"_s, u"1001"_s, 1, 1000, QString(), 0);
    addRecord(u"20070215"_s, u"1001"_s, -1, 200);
    addRecord(u"20070305"_s, u"1001"_s, 1, 40, u"0"_s, 1, u"202"_s);
    CVkxmView1* view = open(u"1001"_s, u"3"_s);
    ASSERT_TRUE(view);
    CVkxmDoc1& doc = docOf(view);
    EXPECT_FALSE(doc.m_bReadOnly);
    EXPECT_EQ(view->ColumnOf(XC_QUANTITY), -1);
    EXPECT_EQ(view->ColumnOf(XC_RATE), -1);
    ASSERT_EQ(doc.GetRowCount(), 1);
    EXPECT_EQ(doc.RowOperator(0), u"202"_s);
    // The lock shows in two ways, a refused edit and a grey cell. Row 1, typed below by the
    // current operator, must stay editable.
    EXPECT_FALSE(view->CanEditCell(0, view->ColumnOf(XC_SUMMARY), kText));
    EXPECT_EQ(view->GetFieldColor(view->ColumnOf(XC_DEBIT), 0, kText), RGB(192, 192, 192));
    EXPECT_EQ(view->NoteText(u"账户名称"_s), u"现金"_s);
    EXPECT_EQ(view->NoteText(u"时间"_s), u"2007年03月"_s);
    EXPECT_EQ(view->NoteText(u"月初余额"_s), u"月初：800.00(借)"_s);

    type(view, 1, XC_DAY, u"10"_s);
    type(view, 1, XC_SUMMARY, u"O'Neil 收款"_s);
    type(view, 1, XC_DEBIT, u"1100.5"_s);
    type(view, 1, XC_SIDE, u"2"_s);
    type(view, 2, XC_DAY, u"12"_s);
    type(view, 2, XC_SUMMARY, u"对方已付"_s);
    type(view, 2, XC_CREDIT, u"30"_s);
    type(view, 2, XC_SIDE, u"1"_s);
    type(view, 3, XC_DAY, u"31"_s);
    type(view, 3, XC_SUMMARY, u"只有摘要"_s);  // no amount: refused, then taken away
    type(view, 4, XC_DAY, u"31"_s);
    type(view, 4, XC_CREDIT, u"0.5"_s);
    type(view, 4, XC_SIDE, u"12"_s);           // no side code: booked here only
    EXPECT_TRUE(view->CanEditCell(1, view->ColumnOf(XC_SUMMARY), kText));
    // The month-end balance leaves out what the counterpart alone booked, and so do the page
    // sums under the rows: 月初 800.00 + 合计借 − 合计贷 is 月末 1,940.00.
    view->UpdateMonthEndBalance();
    // 800 + 40 + 1100.5 - 0.5 = 1940. The other operator's 40 counts, while the credit of 30 with
    // side code 1 does not.
    EXPECT_EQ(view->NoteText(u"月末余额"_s), u"月末：1,940.00(借)"_s);
    QList<double> sums(doc.GetDataColumnCount(), 0.0);
    for (int r = 0; r < doc.GetRowCount(); ++r)
        view->AddRowToSums(r, sums);
    EXPECT_NEAR(800.0 + sums[view->ColumnOf(XC_DEBIT)] - sums[view->ColumnOf(XC_CREDIT)], 1940.0, 0.001);
    EXPECT_NEAR(sums[view->ColumnOf(XC_CREDIT)], 0.5, 0.001);

    PromptScript prompts;
    ASSERT_FALSE(doc.SaveData(false));
    EXPECT_TRUE(doc.OutputLines().contains(u"第4行：无金额！"_s)) << doc.OutputLines().join(u'|').toStdString();
    // With day and summary both cleared, row 3 is blank and the save passes over it instead of
    // refusing it. That leaves three valid rows; the locked row of operator 202 is not in that
    // count.
    type(view, 3, XC_SUMMARY, QString());
    type(view, 3, XC_DAY, QString());
    ASSERT_TRUE(doc.SaveData(false)) << prompts.messages().join(u'|').toStdString();
    EXPECT_EQ(doc.OutputLines(), (QStringList{u"文档存盘信息："_s, u"全部记录行正确！"_s, u"有效记录：3行"_s,
                                              u"存盘成功！"_s}));
    EXPECT_EQ(outBoxLines(), doc.OutputLines());
    // F*MY gives the signed amount, so credits come out negative. RN restarts for each day and
    // operator, hence 1 on every line. MK is 0 only for the row with side code 1, and the unknown
    // side code 12 is stored as 0.
    EXPECT_EQ(rows(u"Select OPNO & ' ' & T & ' ' & RN & ' ' & CER & ' ' & F*MY & ' ' & MK From PX "
                   "Where Left(T,6)='200703' Order By OPNO,T,RN"_s),
              (QStringList{u"201 20070310 1 2 1100.5 4"_s, u"201 20070312 1 1 -30 0"_s,
                           u"201 20070331 1 0 -0.5 4"_s, u"202 20070305 1 0 40 4"_s}));
    // The month-end balance shown is the next month's opening balance.
    EXPECT_EQ(BookBalanceText(GetMonthOpeningBalance(u"1001"_s, u"200704"_s, db())), u"1,940.00(借)"_s);
    // Two save attempts, one refused and one stored, leave a single entry in the log.
    EXPECT_EQ(Column(*app.GetLogDatabasePtr(), u"Select sNote From VkLog Where nTaskID=202"_s),
              QStringList{u"修改账户：现金(1001)2007年03月的账簿记录"_s});
    // Copies are taken before the document closes. The blank row 3 is not stored, so the row typed
    // at index 4 returns at index 3 with side code 0. Comparing whole rows also proves that the
    // apostrophe in the first summary survives the round trip.
    const QList<QStringList> saved = doc.m_rows.mid(0, 3);
    QStringList last = doc.m_rows[4];
    last[view->ColumnOf(XC_SIDE)] = u"0"_s;
    doc.OnCloseDocument();

    CVkxmView1* again = open(u"1001"_s, u"03"_s);
    ASSERT_TRUE(again);
    const QList<QStringList> reopened = docOf(again).m_rows;
    ASSERT_EQ(reopened.size(), 4);
    EXPECT_EQ(reopened.mid(0, 3), saved);
    EXPECT_EQ(reopened[3], last);
}

TEST_F(AccountMonthWindowTest, AmountsFollowQuantityRateAndTheOtherSide)
{
    // The order of the edits decides which value is derived. Quantity 2 at rate 3.5 gives 7, on
    // the credit side if that side was filled. An amount of 10 followed by quantity 4 gives rate
    // 2.5 instead. Filling one side empties the other, a negative rate loses its sign (3 * 1.25 =
    // 3.75), and 100 / 3 is cut to six decimals while the amount stays 100.
    const struct {
        QList<std::pair<int, const char*>> edits;
        const char *quantity, *rate, *debit, *credit;
    } cases[] = {
        {{{XC_QUANTITY, "2"}, {XC_RATE, "3.5"}}, "2", "3.5", "7", ""},
        {{{XC_CREDIT, "5"}, {XC_QUANTITY, "2"}, {XC_RATE, "3.5"}}, "2", "3.5", "", "7"},
        {{{XC_DEBIT, "10"}, {XC_QUANTITY, "4"}}, "4", "2.5", "10", ""},
        {{{XC_CREDIT, "8"}, {XC_DEBIT, "10"}}, "", "", "10", ""},
        {{{XC_DEBIT, "10"}, {XC_CREDIT, "8"}}, "", "", "", "8"},
        // a rate without an amount stays, and the quantity gives the amount
        {{{XC_RATE, "3.5"}, {XC_QUANTITY, "2"}}, "2", "3.5", "7", ""},
        {{{XC_QUANTITY, "3"}, {XC_RATE, "-1.25"}}, "3", "1.25", "3.75", ""},
        {{{XC_DEBIT, "100"}, {XC_QUANTITY, "3"}}, "3", "33.333333", "100", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        CVkxmView1* view = open(u"1243"_s, u"03"_s);
        ASSERT_TRUE(view);
        ASSERT_GE(view->ColumnOf(XC_QUANTITY), 0);
        for (const auto& [code, text] : c.edits)
            type(view, 0, code, QString::fromLatin1(text));
        EXPECT_EQ(cell(view, 0, XC_QUANTITY), QString::fromLatin1(c.quantity));
        EXPECT_EQ(cell(view, 0, XC_RATE), QString::fromLatin1(c.rate));
        EXPECT_EQ(cell(view, 0, XC_DEBIT), QString::fromLatin1(c.debit));
        EXPECT_EQ(cell(view, 0, XC_CREDIT), QString::fromLatin1(c.credit));
        // Closed without saving, so the next case opens the same account and month with an empty
        // row 0 again.
        docOf(view).OnCloseDocument();
    }
}

TEST_F(AccountMonthWindowTest, AnEmptyRateOfAForeignAccountIsFilledFromTheRates)
{
    CVkxmView1* view = open(u"1009"_s, u"01"_s);
    ASSERT_TRUE(view);
    CVkxmDoc1& doc = docOf(view);
    EXPECT_EQ(view->NoteText(u"辅助核算"_s), u"美元"_s);
    const int rate = view->ColumnOf(XC_RATE);
    ASSERT_GE(rate, 0);
    type(view, 0, XC_DAY, u"15"_s);
    // Only while the output box is shown.
    view->OnCellChanged(0, rate, kText);
    EXPECT_EQ(cell(view, 0, XC_RATE), QString());
    app.GetMainFrame()->GetInfoBox()->show();
    view->OnCellChanged(0, rate, kText);
    // The rate follows the day in the row: 15 January gives 6.5 and 31 January, in the next row,
    // gives 6.6. Quantity 100 then yields 650 on the debit side.
    EXPECT_EQ(cell(view, 0, XC_RATE), u"6.5"_s);
    type(view, 0, XC_QUANTITY, u"100"_s);
    EXPECT_EQ(cell(view, 0, XC_DEBIT), u"650"_s);
    type(view, 1, XC_DAY, u"31"_s);
    view->OnCellChanged(1, rate, kText);
    EXPECT_EQ(cell(view, 1, XC_RATE), u"6.6"_s);
    // A sign mismatch between foreign and base amount refuses the save.
    type(view, 1, XC_QUANTITY, u"-10"_s);
    // The credit of 66 is positive while the foreign amount is -10, which is the mismatch. Row 0
    // is in order, yet the count of 0 below shows that one bad row keeps the whole save from
    // storing anything.
    type(view, 1, XC_CREDIT, u"66"_s);
    PromptScript prompts;
    EXPECT_FALSE(doc.SaveData(false));
    EXPECT_TRUE(doc.OutputLines().contains(u"第2行：外币与本位币金额的符号不匹配！"_s)) << doc.OutputLines().join(u'|').toStdString();
    EXPECT_EQ(rows(u"Select Count(*) From PX"_s), QStringList{u"0"_s});
}

TEST_F(AccountMonthWindowTest, AWrongDayIsMarkedAndRefusesTheSave)
{
    addRecord(u"20070403"_s, u"1001"_s, 1, 5);
    const QStringList before = allRecords();
    CVkxmView1* view = open(u"1001"_s, u"4"_s);
    ASSERT_TRUE(view);
    CVkxmDoc1& doc = docOf(view);
    const int day = view->ColumnOf(XC_DAY);
    type(view, 1, XC_DAY, u"31"_s);
    type(view, 1, XC_DEBIT, u"10"_s);
    EXPECT_EQ(doc.m_rowStates[1][day], u'1');
    EXPECT_EQ(view->GetFieldColor(day, 1, kText), RGB(0, 0, 255));
    type(view, 1, XC_DAY, u"30"_s);
    EXPECT_EQ(doc.m_rowStates[1][day], u'0');
    type(view, 1, XC_DAY, u"31"_s);
    // Entering the summary of that row says so while the output box is shown.
    app.GetMainFrame()->GetInfoBox()->show();
    view->OnCellChanged(1, view->ColumnOf(XC_SUMMARY), kText);
    EXPECT_EQ(outBoxLines(), QStringList{u"非法日期！"_s});
    // Leaving the cell empties the output box again, so the hint lasts only as long as the cell is
    // current.
    view->OnLeaveCell(1, view->ColumnOf(XC_SUMMARY), kText);
    EXPECT_TRUE(outBoxLines().isEmpty());

    PromptScript prompts;
    EXPECT_FALSE(doc.SaveData(false));
    EXPECT_EQ(prompts.messages(), QStringList{u"一共有 1 行记录有问题\n第2行：非法日期！\n\n不能存盘！"_s});
    EXPECT_EQ(doc.OutputLines(), (QStringList{u"文档存盘信息："_s, u"第2行：非法日期！"_s,
                                              u"一共有 1 行记录有问题\n第2行：非法日期！\n\n不能存盘！"_s, u"存盘失败！"_s}));
    EXPECT_EQ(allRecords(), before);
}

// A line the window shows (a day or a summary) without an amount is named and refuses the
// save: nothing is stored and the line stays as typed.
TEST_F(AccountMonthWindowTest, ALineWithoutAnAmountRefusesTheSave)
{
    addRecord(u"20070403"_s, u"1001"_s, 1, 5);
    const QStringList before = allRecords();
    const struct {
        const char* day;
        const char16_t* summary;
    } cases[] = {{"", u"只有摘要"}, {"12", u""}, {"12", u"日期和摘要"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        CVkxmView1* view = open(u"1001"_s, u"4"_s);
        ASSERT_TRUE(view);
        CVkxmDoc1& doc = docOf(view);
        if (c.day[0])
            type(view, 1, XC_DAY, QString::fromLatin1(c.day));
        const QString summary = QString::fromUtf16(c.summary);
        if (!summary.isEmpty())
            type(view, 1, XC_SUMMARY, summary);
        // Copied before the save so that the comparison afterwards would reveal a row that the
        // refused save dropped, cleared or reordered.
        const QList<QStringList> shown = doc.m_rows;
        PromptScript prompts;
        EXPECT_FALSE(doc.SaveData(false));
        EXPECT_EQ(prompts.messages(), QStringList{u"一共有 1 行记录有问题\n第2行：无金额！\n\n不能存盘！"_s});
        EXPECT_EQ(doc.OutputLines(), (QStringList{u"文档存盘信息："_s, u"第2行：无金额！"_s,
                                                  u"一共有 1 行记录有问题\n第2行：无金额！\n\n不能存盘！"_s, u"存盘失败！"_s}));
        EXPECT_EQ(allRecords(), before);
        EXPECT_EQ(doc.m_rows, shown);
        doc.OnCloseDocument();
    }
}

TEST_F(AccountMonthWindowTest, WithoutTheEntryRightTheWindowOnlyReads)
{
    addRecord(u"20070403"_s, u"1001"_s, 1, 5);
    login(u"202"_s);
    app.GetYearFile().m_strRights = u"0201"_s;
    // Both start opposite to the expected values, so a script that never ran fails the checks. The
    // read-only box must be ticked and also disabled, or the operator could untick it.
    bool boxChecked = false, boxEnabled = true;
    {
        CXmAccountMonthDlg dialog(db(), {u"2007"_s, u"04"_s, u"1001"_s, u"0"_s});
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            boxChecked = d.GetDlgItemAs<QCheckBox>(1000)->isChecked();
            boxEnabled = d.GetDlgItemAs<QCheckBox>(1000)->isEnabled();
            d.SendCommand(1196);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(dialog.m_bReadOnly);
    }
    EXPECT_TRUE(boxChecked);
    EXPECT_FALSE(boxEnabled);
    CVkxmView1* view = open(u"1001"_s, u"4"_s);
    ASSERT_TRUE(view);
    CVkxmDoc1& doc = docOf(view);
    EXPECT_TRUE(doc.m_bReadOnly);
    PromptScript prompts;
    // SaveData returns true for a read-only document although it writes nothing and only shows the
    // message. A true result is therefore no proof that rows were stored.
    EXPECT_TRUE(doc.SaveData(false));
    EXPECT_EQ(prompts.messages(), QStringList{u"该文档是只读的，不能存盘！"_s});
    EXPECT_EQ(rows(u"Select OPNO From PX"_s), QStringList{u"201"_s});
}

TEST_F(AccountMonthWindowTest, LookingUpTheBookOpensTheAccountsBookForTheYear)
{
    CVkxmView1* view = open(u"1002-01"_s, u"5"_s);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->IsContextCommandEnabled(ID_XM_OPEN_BOOK));
    app.GetYearFile().m_strRights = u"0213"_s;
    EXPECT_FALSE(view->IsContextCommandEnabled(ID_XM_OPEN_BOOK));
    app.GetYearFile().m_strRights = u"02010213"_s;
    view->OnCmdMsg(ID_XM_OPEN_BOOK, nullptr);
    QStringList opened;
    for (QMdiSubWindow* w : app.GetMainFrame()->GetMdiArea()->subWindowList())
        if (auto* f = qobject_cast<CFormChildFrm*>(w))
            if (auto* book = dynamic_cast<CZwSanLDoc*>(f->GetDocument()))
                opened << QString::number(book->m_nFlag) + u' ' + book->m_strStart + u' ' + book->m_strEnd + u' ' +
                              book->m_strCode;
    // The window was opened for month 5, but the book covers months 01 to 12 of the same account.
    // Exactly one such document may be open.
    EXPECT_EQ(opened, QStringList{u"122 01 12 1002-01"_s});
}

// Find looks for the side codes as the grid draws them, and says when no cell shows the text.
TEST_F(AccountMonthWindowTest, FindSearchesTheSideCodesAsTheyAreShown)
{
    addRecord(u"20070305"_s, u"1001"_s, 1, 40, u"2"_s, 1);
    CVkxmView1* view = open(u"1001"_s, u"3"_s);
    ASSERT_TRUE(view);
    // Static because the runner lambda captures nothing and still has to see the text of the
    // current case.
    static QString sought;
    CSecondView::SetFindDialogRunner([](CSecondView& v, int) {
        v.m_strFind = sought;
        v.m_bWholeCell = 0;
        return true;
    });
    const struct {
        const char16_t* text;
        bool found;
    } cases[] = {{u"双方达", true}, {u"对方达", false}};
    for (const auto& c : cases) {
        sought = QString::fromUtf16(c.text);
        SCOPED_TRACE(sought.toStdString());
        // The search starts from the first cell in both cases, so the hit of the first case cannot
        // influence the second.
        view->SetCurrentCell(0, 0, 0, kText);
        PromptScript prompts;
        view->OnCmdMsg(ID_GRID_FIND, nullptr);
        if (!c.found) {
            EXPECT_EQ(prompts.messages(), QStringList{u"找不到“%1”。"_s.arg(sought)});
            continue;
        }
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
        EXPECT_EQ(view->GetCurrentRow(), 0);
        EXPECT_EQ(view->GetCurrentColumn(), view->ColumnOf(XC_SIDE));
    }
    // The runner is set on the class, not on this view, and would otherwise stay in place for
    // later tests. The loop uses only EXPECT checks, so this line is reached even when one fails.
    CSecondView::SetFindDialogRunner(nullptr);
}

// Another operator reading the year file at length lets the save and the interest posting write
// but not commit: "数据文件正忙，请稍后再试！" with 重试 and 取消, never a plain 确定 nor the
// engine's text, and 重试 once he is done stores the rows whole. (A hold that keeps readers out
// stops these earlier, at the reads, where the command's own 重试 answers.)
TEST_F(AccountMonthWindowTest, NoWindowCommandShowsTheEnginesTextForABusyFile)
{
    addRecord(u"20070101"_s, u"1001"_s, 1, 1000, QString(), 0);
    const BusyWaitTimings timings(150, 600000, &db());
    std::unique_ptr<OtherOperatorLock> held;
    // A shared SQLite lock still lets another connection begin writing, but the commit needs the
    // file to itself. That is how the failure is placed at the commit rather than at the first
    // write.
    const auto hold = [&] {
        held = std::make_unique<OtherOperatorLock>(db().GetName(), "SHARED");
        ASSERT_TRUE(held->held());
    };
    const auto march = [&] { return rows(u"Select T & ' ' & MY From PX Where Left(T,6)='200703' And RN>0 Order By T"_s); };
    // The order of the cases matters: the second expects the row of 25 saved by the first beside
    // its own 3.5. The opening record has RN 0 and is filtered out by march().
    const struct {
        const char* name;
        std::function<void()> run;
        std::function<bool()> done;
    } cases[] = {
        {"科目月份账: 存盘",
         [&] {
             CVkxmView1* view = open(u"1001"_s, u"3"_s);
             ASSERT_TRUE(view);
             type(view, 0, XC_DAY, u"10"_s);
             type(view, 0, XC_SUMMARY, u"收款"_s);
             type(view, 0, XC_DEBIT, u"25"_s);
             hold();
             EXPECT_TRUE(docOf(view).SaveData(false));
             docOf(view).OnCloseDocument();
         },
         [&] { return march() == QStringList{u"20070310 25"_s}; }},
        {"利息: 记账",
         [&] {
             hold();
             EXPECT_TRUE(PostInterestRows(db(), u"20070331"_s, u"利息"_s, u"20070101"_s, u"20070331"_s, {u"1001"_s}, {u"3.5"_s},
                                          u"PX"_s, 1, nullptr));
         },
         [&] { return march() == (QStringList{u"20070310 25"_s, u"20070331 3.5"_s}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromptScript prompts;
        // The lock is released while the message is being answered, so the first attempt must meet
        // it and the repeated one finds the file free.
        prompts.answer(IDRETRY, [&] { held.reset(); });
        c.run();
        // An ASSERT inside one of the lambdas returns only from that lambda, so a fatal failure
        // has to be checked for here to stop the test.
        if (HasFatalFailure())
            return;
        // Only the retry answer clears the lock, so a null pointer proves that the message
        // appeared. The reset after it frees the file in the failing case too, before the rows are
        // read.
        EXPECT_TRUE(held == nullptr) << "重试 was never asked";
        held.reset();
        ExpectTheBusyMessageWithRetry(prompts);
        EXPECT_TRUE(c.done()) << "重试 did not store the rows: " << prompts.messages().join(u'|').toStdString()
                              << march().join(u'|').toStdString();
        // A depth of 0 shows that the failed commit and its repetition left no transaction open,
        // which would otherwise swallow the next case's writes.
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    }
}

// The side-code cell of a line with an amount shows what the save stores when the code is
// deleted or a code the save does not know is typed: the "0" of 本账达.
TEST_F(AccountMonthWindowTest, AnEmptiedSideCodeShowsTheCodeTheSaveStores)
{
    const struct {
        const char* road;
        QString side;
    } cases[] = {{"deleted", QString()}, {"a code the save does not know", u"12"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        CVkxmView1* view = open(u"1001"_s, u"3"_s);
        ASSERT_TRUE(view);
        CVkxmDoc1& doc = docOf(view);
        type(view, 0, XC_DAY, u"10"_s);
        type(view, 0, XC_SUMMARY, u"清空对账"_s);
        type(view, 0, XC_DEBIT, u"5"_s);
        // A known code is set first, so the following edit really replaces a value. Since the line
        // already has an amount, the cell must turn to 0 at once, before the save stores the same
        // 0.
        type(view, 0, XC_SIDE, u"2"_s);
        type(view, 0, XC_SIDE, c.side);
        EXPECT_EQ(cell(view, 0, XC_SIDE), u"0"_s);
        PromptScript prompts;
        ASSERT_TRUE(doc.SaveData(false)) << prompts.messages().join(u'|').toStdString();
        EXPECT_EQ(rows(u"Select CER From PX Where KNO='1001' And RN>0"_s), QStringList{u"0"_s});
        doc.OnCloseDocument();
        QCoreApplication::processEvents();
        // Both cases type into row 0 and expect a single stored record, so the document is closed
        // and the table emptied before the next one opens the same month.
        db().Execute(u"Delete From PX"_s, dbFailOnError);
    }
}

} // namespace
