/*
 * Checks the operator dialog, its rights list and the small edit dialog against a real year file,
 * looking each time at the controls, the database rows and the log entries. SetUp registers a test
 * module with one table and two functions, creates the file, logs in as the supervisor 101 and
 * starts a log task, and the tests depend on that order. The main dialog is created without a
 * modal loop and worked directly, while the edit dialog is modal, so its handlers must be queued
 * in a script before the command that opens it. Refused or failed changes must leave both tables
 * and log as they were.
 */
#include "AdminTestSupport.h"

#include "admin/VkOperatorDlg.h"
#include "ui/VkListWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

class VkOperatorDlgTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // The module is filled in before the year file is made, because the tests expect its table
        // and rights in that file. A right's code is the module's two digits plus the function's:
        // module 1 and function 01 give 0101, 凭证录入.
        module = app.add(1, u"复式账"_s);
        module->tables = {u"CREATE TABLE CERDIR(CNO CHAR(4),sOpNo CHAR(3))"_s};
        module->functionCodes = {u"01"_s, u"02"_s};
        module->functionNames = {u"凭证录入"_s, u"凭证审核"_s};
        // Says which column outside the rights table holds operator numbers. Renumbering has to
        // update CERDIR.sOpNo through this entry, and deleting looks there for records of the
        // operator.
        module->dependents[u"OPR"_s] = {{u"CERDIR"_s, u"sOpNo"_s}};
        path = makeYearFile(u"A/2007.rwd"_s, 2007);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works
        // on a file that did not open. Operator 101 is the one logged in from here on.
        ASSERT_EQ(app.GetYearFile().Open(path, u"101"_s, 0, u"rwd"_s), 1);
        ASSERT_TRUE(app.GetLogTaskPtr()->BeginWork(QString()));
    }
    // The dialogs get this same database object, so the queries below see their changes without
    // reopening the file.
    JetDb& db() { return app.GetYearFile().m_database; }
    // Turns each record into one string with | between the cells, such as "103|张三", so that a
    // whole result can be compared with a string list. No records give an empty list.
    QStringList rows(const QString& sql)
    {
        QStringList out;
        for (JetRecordset rs = db().OpenRecordset(sql); !rs.isEOF(); rs.moveNext()) {
            QStringList cells;
            for (int c = 0; c < rs.columnCount(); ++c)
                cells << rs.getText(c);
            out << cells.join(u'|');
        }
        return out;
    }
    QStringList operators() { return rows(u"SELECT OPNO, NA FROM OPR ORDER BY OPNO"_s); }
    // The fixed order lets two results be compared directly, as when the rights of 102 before a
    // renumbering are held against those of 105 after it.
    QStringList rights(const QString& opno)
    {
        return rows(u"SELECT PWR FROM PWR WHERE OPNO='"_s + opno + u"' ORDER BY PWR"_s);
    }
    // Reads only entries of task 10, so other entries in the log do not disturb the comparisons.
    QStringList operatorEntries()
    {
        QStringList notes;
        for (JetRecordset rs = app.GetLogDatabasePtr()->OpenRecordset(u"SELECT sNote FROM VkLog WHERE nTaskID=10"_s);
             !rs.isEOF(); rs.moveNext())
            notes << rs.getText(0);
        return notes;
    }
    static QStringList Column(const VkListWindow& list, int column)
    {
        QStringList texts;
        for (int row = 0; row < list.GetItemCount(); ++row)
            texts << list.GetItemText(row, column);
        return texts;
    }
    static QList<bool> Ticks(const VkListWindow& list)
    {
        QList<bool> ticks;
        for (int row = 0; row < list.GetItemCount(); ++row)
            ticks << list.IsItemChecked(row);
        return ticks;
    }
    // Fills the edit dialog and presses 保存.
    static VkModalScript::Handler Edit(const QString& code, const QString& name, QString* caption = nullptr,
                                       QString* proposed = nullptr)
    {
        // Captures by value, because the handler runs long after Edit has returned and its
        // arguments may be gone. The two pointers are copied as pointers, so the strings they lead
        // to must outlive the run of the script.
        return [=](CVkDlg& d) {
            if (caption)
                *caption = d.windowTitle();
            // Has to come before setText below, which overwrites the number the dialog proposed.
            if (proposed)
                *proposed = d.GetDlgItemAs<QLineEdit>(1042)->text();
            d.GetDlgItemAs<QLineEdit>(1042)->setText(code);
            d.GetDlgItemAs<QLineEdit>(1043)->setText(name);
            d.SendCommand(IDOK);
        };
    }

    // Kept so that a test can change the module after the file exists, as the one with the missing
    // table does.
    TestModule* module = nullptr;
    QString path;
};

TEST_F(VkOperatorDlgTest, TheSupervisorShowsOneFixedRightAndOthersTheirsPerTab)
{
    CVkOperatorDlg dialog(db());
    dialog.Create();
    EXPECT_EQ(dialog.windowTitle(), u"操作员及其操作权限表"_s);
    QTabBar* tabs = dialog.GetDlgItemAs<QTabBar>(1045);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), u"共享权限"_s);
    EXPECT_EQ(tabs->tabText(1), u"复式账"_s);
    // These prefixes sort the rights onto the tabs: 00 stands for the shared rights and 01 for
    // module 1.
    EXPECT_EQ(dialog.GetTabPrefixes(), (QStringList{u"00"_s, u"01"_s}));

    CVkOperatorList* list = dialog.GetOperatorList();
    CVkRightList* rightsList = dialog.GetRightList();
    EXPECT_EQ(Column(*list, 0), (QStringList{u"101"_s, u"102"_s}));
    EXPECT_EQ(dialog.GetDlgItemAs<QLabel>(1047)->text(), u"101 管理员的操作权限："_s);
    EXPECT_EQ(Column(*rightsList, 0), QStringList{u"系统管理"_s});
    EXPECT_EQ(Ticks(*rightsList), QList<bool>{true});

    // Unticking the supervisor's right has no effect, on any tab.
    rightsList->SetItemChecked(0, false);
    EXPECT_TRUE(rightsList->IsItemChecked(0));
    // The supervisor's single row stays the same on the module's tab, although its code 0001 does
    // not start with that tab's prefix 01.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(Column(*rightsList, 0), QStringList{u"系统管理"_s});
    // The tick coming back is not enough: the stored right must be untouched too.
    EXPECT_EQ(rights(u"101"_s), QStringList{u"0001"_s});
    tabs->setCurrentIndex(0);

    // Another operator: every right but 0001 whose code starts with the tab's prefix.
    list->SelectOnly(1);
    EXPECT_EQ(dialog.GetDlgItemAs<QLabel>(1047)->text(), u"“102×××”的操作权限："_s);
    EXPECT_EQ(Column(*rightsList, 0), (QStringList{u"数据备份"_s, u"数据关系检测"_s, u"数据关系主题操纵"_s,
                                                  u"特殊打印设置"_s, u"SQL语言数据维护"_s}));
    // The parentheses make a list of five ticks; braces would be read as the elements themselves.
    EXPECT_EQ(Ticks(*rightsList), QList<bool>(5, true));
    tabs->setCurrentIndex(1);
    EXPECT_EQ(Column(*rightsList, 0), (QStringList{u"凭证录入"_s, u"凭证审核"_s}));

    // Unticking revokes at once; the flip command grants again.
    rightsList->SetItemChecked(0, false);
    EXPECT_EQ(rights(u"102"_s).contains(u"0101"_s), false);
    // The row is selected first because the flip command, unlike the tick above, is not told which
    // row to change.
    rightsList->SelectOnly(0);
    ASSERT_TRUE(rightsList->IsCommandEnabled(43116));
    rightsList->SendCommand(43116);
    EXPECT_TRUE(rightsList->IsItemChecked(0));
    // Counts rather than just looks for the code, so that a grant which left the right stored
    // twice would fail.
    EXPECT_EQ(rights(u"102"_s).count(u"0101"_s), 1);
    // Exactly two entries: the attempt to untick the supervisor's right changed nothing and
    // therefore must not be logged.
    EXPECT_EQ(operatorEntries(),
              (QStringList{u"取消操作员(102)的操作权：凭证录入"_s, u"为操作员(102)授权：凭证录入"_s}));

    // The right list's menu: the flip command first, no row commands.
    QStringList menu;
    // An action's text includes its shortcut after a tab character, so the entries searched for
    // below are written out in full; a shortened text would never be found and the check would
    // pass for nothing.
    for (QAction* action : rightsList->GetContextMenu()->actions())
        menu << (action->isSeparator() ? u"-"_s : action->text());
    EXPECT_EQ(menu.value(0), u"收授操作权"_s);
    for (const QString& gone : {u"新增(&N)...\tCtrl+N"_s, u"剪切(&T)\tCtrl+X"_s, u"修改(&S)...\tCtrl+M"_s})
        EXPECT_FALSE(menu.contains(gone));
}

TEST_F(VkOperatorDlgTest, TheModuleTabsAreShownAboveTheRightsWithTheirWholeLabels)
{
    // As the operator meets it: made, then shown; a remembered size changes nothing.
    for (bool sized : {false, true}) {
        SCOPED_TRACE(sized ? "a size given before" : "its own size");
        CVkOperatorDlg dialog(db());
        // The size is given before Create, as a remembered one would be, to show that it cannot
        // squeeze the tabs out of view.
        if (sized)
            dialog.resize(400, 300);
        dialog.Create();
        dialog.show();
        // Lets the pending show and layout events run; the positions measured below are not
        // settled before that.
        QCoreApplication::processEvents();
        QTabBar* tabs = dialog.GetDlgItemAs<QTabBar>(1045);
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_TRUE(tabs->isVisible());
        EXPECT_GE(tabs->height(), tabs->fontMetrics().height());
        // Tab bar and rights list are both mapped into the dialog's coordinates, since positions
        // relative to different parents could not be compared.
        const QRect bar(tabs->mapTo(&dialog, QPoint(0, 0)), tabs->size());
        EXPECT_TRUE(dialog.rect().contains(bar));
        const QWidget* rights = dialog.GetDlgItem(1046);
        EXPECT_LE(bar.bottom(), rights->mapTo(&dialog, QPoint(0, 0)).y());
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect tab = tabs->tabRect(i);
            EXPECT_GT(tab.height(), 0) << i;
            // The right edge must lie within the bar and the width must cover the drawn text;
            // together they rule out a tab that is cut off at the edge or has its label shortened.
            EXPECT_LE(tab.right(), tabs->width()) << i;
            EXPECT_GE(tab.width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i))) << i;
        }
    }
}

// The rights list shows a dozen rows or more at once, all of a short module, each row whole.
TEST_F(VkOperatorDlgTest, TheRightsAreReadADozenRowsAtATime)
{
    CVkOperatorDlg dialog(db());
    dialog.Create();
    dialog.show();
    QCoreApplication::processEvents();
    auto* rights = dialog.GetDlgItemAs<VkListWindow>(1046);
    ASSERT_NE(rights, nullptr);
    QTreeView* view = rights->GetDetailsView();
    ASSERT_NE(view, nullptr);
    // Without a row there would be no height to measure, and the division below needs a height
    // above zero.
    ASSERT_GT(rights->GetItemCount(), 0);
    const int row = view->visualRect(view->model()->index(0, 0, view->rootIndex())).height();
    ASSERT_GT(row, 0);
    // The viewport leaves out the header, and the integer division counts whole rows only: with
    // rows of 20 px, 250 px give 12 and pass, while 239 px give 11 and fail.
    EXPECT_GE(view->viewport()->height() / row, 12) << "the list is " << view->viewport()->height() << " px high";
    EXPECT_TRUE(dialog.rect().contains(QRect(rights->mapTo(&dialog, QPoint(0, 0)), rights->size())));
}

TEST_F(VkOperatorDlgTest, NewOperatorsInASeriesUntilCancel)
{
    CVkOperatorDlg dialog(db());
    dialog.Create();
    CVkOperatorList* list = dialog.GetOperatorList();
    list->SelectOnly(1);
    QString caption, firstProposal, secondProposal;
    VkModalScript script;
    // One New command opens the edit dialog again after each save, so three handlers are queued
    // and the last one ends the series. The proposal follows what was saved: 103 after 102, then
    // 104 once 103 exists.
    script.then(Edit(u"103"_s, u"张三"_s, &caption, &firstProposal))
        .then(Edit(u"108"_s, u"李四"_s, nullptr, &secondProposal))
        .cancel();
    // Returns only when the series has been cancelled, so everything below sees the final state.
    list->SendCommand(VkCmd::New);
    EXPECT_EQ(caption, u"增加操作员..."_s);
    EXPECT_EQ(firstProposal, u"103"_s);
    EXPECT_EQ(secondProposal, u"104"_s);
    EXPECT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(operators(), (QStringList{u"101|管理员"_s, u"102|×××"_s, u"103|张三"_s, u"108|李四"_s}));
    // A new operator starts without any right; they have to be granted one by one.
    EXPECT_TRUE(rights(u"103"_s).isEmpty());
    EXPECT_EQ(Column(*list, 0), (QStringList{u"101"_s, u"102"_s, u"103"_s, u"108"_s}));
    EXPECT_EQ(list->SelectedCode(), u"108"_s);
    EXPECT_EQ(operatorEntries(), (QStringList{u"增加操作员：张三(103)"_s, u"增加操作员：李四(108)"_s}));
}

TEST_F(VkOperatorDlgTest, RefusedCodesAndNamesWriteNothing)
{
    // "50" shows that codes are compared as numbers: as text it would sort after "101" and get
    // through.
    const struct {
        QString code;
        QString name;
        QString message;
    } cases[] = {
        {u"100"_s, u"张三"_s, u"代码应不小于101，请重输！"_s},
        {u"099"_s, u"张三"_s, u"代码应不小于101，请重输！"_s},
        {u"50"_s, u"张三"_s, u"代码应不小于101，请重输！"_s},
        {u"103"_s, QString(), u"姓名不能为空，请重输！"_s},
        {u"102"_s, u"张三"_s, u"该代码已存在，请重输！"_s},
        // Eight bytes fit (four characters), nine do not.
        {u"103"_s, u"欧阳小明a"_s, u"姓名不能超过8个字节（4个汉字），请重输！"_s},
    };
    const QStringList before = operators();
    for (const auto& c : cases) {
        PromptScript prompts;
        VkModalScript script;
        script.then(Edit(c.code, c.name));
        // The edit dialog is used on its own here, so the test supplies the proposed number. The
        // last argument is 1 for a new operator and 0 for changing an existing one.
        CVkOperatorEditDlg dialog(db(), u"103"_s, QString(), 1);
        // A refused save keeps the dialog open, so the run can end only by cancelling; leftOpen
        // below confirms that the handler did not close it.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.code.toStdString();
        EXPECT_TRUE(script.shown().at(0).leftOpen);
        EXPECT_EQ(prompts.messages(), QStringList{c.message}) << c.code.toStdString();
        // The style also carries the button flags, so the mask cuts out the icon part before
        // comparing.
        EXPECT_EQ(prompts.shown().at(0).style & MB_ICONMASK, unsigned(MB_ICONERROR));
    }
    EXPECT_EQ(operators(), before);
    EXPECT_TRUE(operatorEntries().isEmpty());

    // Four characters are eight bytes: stored.
    VkModalScript script;
    // The limit counts two bytes for each Chinese character, 4 × 2 = 8; in UTF-8 the same name
    // would take twelve.
    script.then(Edit(u"103"_s, u"欧阳小明"_s));
    CVkOperatorEditDlg dialog(db(), u"103"_s, QString(), 1);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(operators().contains(u"103|欧阳小明"_s));
}

TEST_F(VkOperatorDlgTest, RenumberingMovesRightsAndReferencesTogether)
{
    // One row belongs to 102 and one to 101. The second must stay as it is, which shows that the
    // renumbering touches only the operator being changed.
    db().Execute(u"INSERT INTO CERDIR(CNO,sOpNo) VALUES('0001','102')"_s, dbFailOnError);
    db().Execute(u"INSERT INTO CERDIR(CNO,sOpNo) VALUES('0002','101')"_s, dbFailOnError);
    const QStringList rights102 = rights(u"102"_s);
    // Guards the comparison further down: two empty lists would be equal even if no right had been
    // moved.
    ASSERT_FALSE(rights102.isEmpty());

    CVkOperatorDlg dialog(db());
    dialog.Create();
    CVkOperatorList* list = dialog.GetOperatorList();
    list->SelectOnly(1);
    QString caption;
    VkModalScript script;
    script.then(Edit(u"105"_s, u"王五"_s, &caption));
    list->SendCommand(VkCmd::Modify);
    EXPECT_EQ(caption, u"修改操作员..."_s);
    EXPECT_EQ(operators(), (QStringList{u"101|管理员"_s, u"105|王五"_s}));
    EXPECT_EQ(rights(u"105"_s), rights102);
    EXPECT_TRUE(rights(u"102"_s).isEmpty());
    EXPECT_EQ(rows(u"SELECT CNO, sOpNo FROM CERDIR ORDER BY CNO"_s), (QStringList{u"0001|105"_s, u"0002|101"_s}));
    EXPECT_EQ(list->SelectedCode(), u"105"_s);
    EXPECT_EQ(operatorEntries(), QStringList{u"修改操作员(102)为：王五(105)"_s});
}

// The heading above the rights names the operator as he is now: renamed, or renumbered, it
// follows at once, where it kept the old "“102×××”".
TEST_F(VkOperatorDlgTest, TheRightsHeadingFollowsARenamedOperator)
{
    CVkOperatorDlg dialog(db());
    dialog.Create();
    CVkOperatorList* list = dialog.GetOperatorList();
    list->SelectOnly(1);
    auto* heading = dialog.GetDlgItemAs<QLabel>(1047);
    EXPECT_EQ(heading->text(), u"“102×××”的操作权限："_s);
    // Both cases run on the same open dialog. The first keeps the number and changes the name, the
    // second starts from that result and changes both; no row is selected again in between, so the
    // selection has to follow the operator.
    const struct {
        QString code, name, heading;
    } cases[] = {
        {u"102"_s, u"张三"_s, u"“102张三”的操作权限："_s},
        {u"105"_s, u"王五"_s, u"“105王五”的操作权限："_s},
    };
    for (const auto& c : cases) {
        VkModalScript script;
        script.then(Edit(c.code, c.name));
        list->SendCommand(VkCmd::Modify);
        EXPECT_EQ(list->SelectedCode(), c.code);
        EXPECT_EQ(heading->text(), c.heading);
    }
}

TEST_F(VkOperatorDlgTest, ARenumberingThatFailsHalfwayChangesNothing)
{
    // A module names a table the file does not have: its update fails after PWR was changed.
    module->dependents[u"OPR"_s] << std::pair{u"MISSING"_s, u"sOpNo"_s};
    // This reference has to read 102 again at the end. The missing table stands behind CERDIR in
    // the module's list, so an update that got as far as CERDIR must be taken back with the rest.
    db().Execute(u"INSERT INTO CERDIR(CNO,sOpNo) VALUES('0001','102')"_s, dbFailOnError);
    const QStringList rights102 = rights(u"102"_s);
    PromptScript prompts;
    VkModalScript script;
    script.then(Edit(u"105"_s, u"王五"_s));
    CVkOperatorEditDlg dialog(db(), u"102"_s, u"×××"_s, 0);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The failure is reported once, not once for each table involved.
    EXPECT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(operators(), (QStringList{u"101|管理员"_s, u"102|×××"_s}));
    EXPECT_EQ(rights(u"102"_s), rights102);
    EXPECT_TRUE(rights(u"105"_s).isEmpty());
    EXPECT_EQ(rows(u"SELECT sOpNo FROM CERDIR"_s), QStringList{u"102"_s});
    // A change that was undone must not leave an entry claiming that it happened.
    EXPECT_TRUE(operatorEntries().isEmpty());
}

TEST_F(VkOperatorDlgTest, TheSupervisorKeepsHisCodeAndHisNewNameIsTheLoggedInOne)
{
    // A string and not a bool, because it has three states: it stays empty if the handler never
    // ran, which a bool could not tell from a disabled field.
    QString codeEnabled;
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        codeEnabled = d.GetDlgItem(1042)->isEnabled() ? u"yes"_s : u"no"_s;
        d.GetDlgItemAs<QLineEdit>(1043)->setText(u"赵总"_s);
        d.SendCommand(IDOK);
    });
    CVkOperatorEditDlg dialog(db(), u"101"_s, u"管理员"_s, 0);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(codeEnabled, u"no"_s);
    EXPECT_TRUE(operators().contains(u"101|赵总"_s));
    // 101 is the operator logged in by SetUp, so the name kept in memory by the year file must
    // change along with the row in OPR.
    EXPECT_EQ(app.GetYearFile().GetOperatorName(), u"赵总"_s);
}

TEST_F(VkOperatorDlgTest, DeletingAnOperatorWithRecordsIsRefusedWithoutRecordsHeGoesWithHisRights)
{
    // Operator 103 gets a right but no reference in CERDIR, while 102 gets a reference, so one can
    // be deleted and the other cannot. The rows go in before Create so that the list shows them.
    db().Execute(u"INSERT INTO OPR(OPNO,NA,PSD) VALUES('103','张三','')"_s, dbFailOnError);
    db().Execute(u"INSERT INTO PWR(OPNO,PWR) VALUES('103','0006')"_s, dbFailOnError);
    db().Execute(u"INSERT INTO CERDIR(CNO,sOpNo) VALUES('0001','102')"_s, dbFailOnError);
    CVkOperatorDlg dialog(db());
    dialog.Create();
    CVkOperatorList* list = dialog.GetOperatorList();

    list->SelectOnly(0);
    // The supervisor is protected earlier than the others: the command is disabled for him, so no
    // message is needed.
    EXPECT_FALSE(list->IsCommandEnabled(VkCmd::Delete));

    {
        PromptScript prompts;
        list->SelectOnly(1);
        list->SendCommand(VkCmd::Delete);
        EXPECT_EQ(prompts.messages(), QStringList{u"该操作员已有操作记录，不能删除！"_s});
        EXPECT_TRUE(operators().contains(u"102|×××"_s));
    }
    {
        // A new script for each block keeps the refusal above out of this count. Empty messages
        // also mean that the deletion asks for no confirmation.
        PromptScript prompts;
        list->SelectOnly(2);
        list->SendCommand(VkCmd::Delete);
        EXPECT_TRUE(prompts.messages().isEmpty());
    }
    EXPECT_EQ(operators(), (QStringList{u"101|管理员"_s, u"102|×××"_s}));
    EXPECT_TRUE(rights(u"103"_s).isEmpty());
    EXPECT_EQ(Column(*list, 0), (QStringList{u"101"_s, u"102"_s}));
    // 103 was the last row, so the selection moves up to the row that is now last.
    EXPECT_EQ(list->SelectedCode(), u"102"_s);
    EXPECT_EQ(operatorEntries(), QStringList{u"删除操作员：张三(103)"_s});
}

} // namespace
