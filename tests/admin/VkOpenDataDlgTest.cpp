/*
 * Drives the open-data dialog the way an operator would and checks what it shows and what it hands
 * back. SetUp writes real year files under a root folder, and the tests then put a handler into a
 * modal script before calling DoModal, because the handler can only act while the modal loop runs.
 * Inside the handler the helpers work the controls by their numeric ids and take a snapshot of
 * what is shown. After DoModal returns, the tests look at the result code, the collected messages,
 * the year file object and sometimes the file on disk.
 */
#include "AdminTestSupport.h"

#include "admin/VkOpenDataDlg.h"
#include "admin/VkOpr.h"
#include "ui/VkEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

class VkOpenDataDlgTest : public AdminTest {
protected:
    // Folder A has 2006 and 2007 and folder B has 2009, so 2008 is a gap inside the range of
    // years. Only a2007 gets its own operators: 102 has the password zs1, while 101 and 103 have
    // none. Many expected values below rest on this set.
    void SetUp() override
    {
        AdminTest::SetUp();
        a2006 = makeYearFile(u"A/2006.rwd"_s, 2006, u"甲公司"_s);
        a2007 = makeYearFile(u"A/2007.rwd"_s, 2007, u"甲公司"_s,
                             {{u"101"_s, u"管理员"_s, {}}, {u"102"_s, u"张三"_s, u"zs1"_s}, {u"103"_s, u"李四"_s, {}}});
        b2009 = makeYearFile(u"B/2009.rwd"_s, 2009, u"乙公司"_s);
    }

    // What the dialog shows: the years, the chosen year, the rows' files, the operators and
    // the chosen operator.
    struct Shown {
        QStringList years;
        QString year;
        QStringList files;
        int selectedRow = -1;
        QStringList operators;
        QString operatorText;
    };
    // Takes everything in one pass, so a test can compare a state before and after an action.
    // Column 2 of the list is the file path, which tells rows apart even when two account sets
    // bear the same name.
    static Shown shown(CVkDlg& dialog)
    {
        Shown s;
        auto* years = dialog.GetDlgItemAs<QComboBox>(1054);
        for (int i = 0; i < years->count(); ++i)
            s.years << years->itemText(i);
        s.year = years->currentText();
        auto* list = dialog.findChild<CVkOpenDataList*>();
        for (int row = 0; row < list->GetItemCount(); ++row)
            s.files << list->GetItemText(row, 2);
        s.selectedRow = GetFirstSelectedItem(*list);
        auto* operators = dialog.GetDlgItemAs<QComboBox>(1051);
        for (int i = 0; i < operators->count(); ++i)
            s.operators << operators->itemText(i);
        s.operatorText = operators->currentText();
        return s;
    }
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // helper emits it itself; without that the dialog would not learn of the new year.
    static void chooseYear(CVkDlg& dialog, const QString& year)
    {
        auto* years = dialog.GetDlgItemAs<QComboBox>(1054);
        years->setCurrentIndex(years->findText(year));
        emit years->activated(years->currentIndex());
    }
    static void chooseRow(CVkDlg& dialog, const QString& file)
    {
        auto* list = dialog.findChild<CVkOpenDataList*>();
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, 2) == file)
                list->SelectOnly(row);
    }
    // The items read like "102 张三", so the blank added to the number makes the whole number match:
    // "10" would not pick 102. If nothing matches, the current operator stays and is announced
    // again.
    static void chooseOperator(CVkDlg& dialog, const QString& number)
    {
        auto* operators = dialog.GetDlgItemAs<QComboBox>(1051);
        for (int i = 0; i < operators->count(); ++i)
            if (operators->itemText(i).startsWith(number + u' '))
                operators->setCurrentIndex(i);
        emit operators->activated(operators->currentIndex());
    }

    QString a2006, a2007, b2009;
};

TEST_F(VkOpenDataDlgTest, YearsAndAccountSetsOfTheRootFolder)
{
    CVkOpenDataDlg dialog(QString(), QString(), setsRoot());
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        const Shown first = shown(d);
        // 2008 is listed though no file has it: the years run without a gap from the first file's
        // to the last one's.
        EXPECT_EQ(first.years, (QStringList{u"2006"_s, u"2007"_s, u"2008"_s, u"2009"_s}));
        EXPECT_EQ(first.year, u"2009"_s);  // this calendar year lies beyond the files
        EXPECT_EQ(first.files, QStringList{b2009});
        EXPECT_EQ(first.selectedRow, 0);
        EXPECT_EQ(first.operatorText, u"102 ×××"_s);
        auto* list = d.findChild<CVkOpenDataList*>();
        EXPECT_EQ(list->GetItemText(0, 0), u"乙公司"_s);
        EXPECT_EQ(list->GetItemText(0, 1), u"王主管"_s);

        // The gap year must empty the operators as well as the files, or those of 2009 would stay
        // on offer without a file behind them.
        chooseYear(d, u"2008"_s);
        const Shown none = shown(d);
        EXPECT_TRUE(none.files.isEmpty());
        EXPECT_TRUE(none.operators.isEmpty());

        chooseYear(d, u"2007"_s);
        const Shown seven = shown(d);
        EXPECT_EQ(seven.files, QStringList{a2007});
        EXPECT_EQ(seven.operators, (QStringList{u"101 管理员"_s, u"102 张三"_s, u"103 李四"_s}));

        // A year beyond or before the files falls back to the nearest end.
        for (const auto& [given, chosen] : {std::pair{u"2010"_s, u"2009"_s}, {u"2005"_s, u"2006"_s}}) {
            // The year goes in through the member and not through the combo box, because neither
            // 2010 nor 2005 is among its items.
            dialog.m_strYear = given;
            dialog.FillYears();
            EXPECT_EQ(shown(d).year, chosen) << given.toStdString();
        }
    });
    dialog.DoModal();
}

TEST_F(VkOpenDataDlgTest, TheGivenFileAndOperatorAreChosen)
{
    // An empty operatorNo leaves the choice to the dialog, which proposes 102 in a2007 although
    // 101 comes first. In the last case the path leads nowhere, and the result is the same as with
    // no path at all: the latest year, 2009.
    const struct {
        QString path;
        QString operatorNo;
        QString year;
        QString operatorText;
    } cases[] = {
        {a2007, QString(), u"2007"_s, u"102 张三"_s},  // the file's default operator
        {a2007, u"103"_s, u"2007"_s, u"103 李四"_s},
        {a2007, u"101"_s, u"2007"_s, u"101 管理员"_s},
        {a2006, u"102"_s, u"2006"_s, u"102 ×××"_s},
        {setsRoot() + u"/C/2007.rwd"_s, QString(), u"2009"_s, u"102 ×××"_s},  // no such file
    };
    for (const auto& c : cases) {
        CVkOpenDataDlg dialog(c.operatorNo, c.path, setsRoot());
        VkModalScript script;
        script.then([&](CVkDlg& d) {
            const Shown s = shown(d);
            EXPECT_EQ(s.year, c.year) << c.path.toStdString();
            EXPECT_EQ(s.operatorText, c.operatorText) << c.path.toStdString();
        });
        dialog.DoModal();
    }
}

TEST_F(VkOpenDataDlgTest, TheValidationOfOk)
{
    // The stamp written into the file and the expected message share this text, since the message
    // quotes the creator found in the file.
    const QString creator = u"Zelquin财务软件（测试版）"_s;
    const struct {
        const char* name;
        // With "0" as the first stamp value, "6" is refused as newer and "4" brings the upgrade
        // question. "1" with "5" brings only the SQL Server notice, and the file still opens. An
        // empty function leaves the file as it was made.
        std::function<void(JetDb&)> prepare;
        QString year;      // the year chosen ("" the one shown)
        QString opno;      // the operator chosen ("" none)
        QString typed;
        // The password is waived only for the operator already logged in: 102 over 102 opens with
        // nothing typed, 102 over 103 is refused. 103 needs no such waiver, having no password.
        QString current;   // the operator logged in now, as read from the file
        // Holds replies to questions only. The plain notices appear under messages but have no
        // entry here.
        std::vector<int> answers;
        bool accepted;
        QStringList messages;
    } cases[] = {
        {"right password", {}, {}, u"102"_s, u"zs1"_s, {}, {}, true, {}},
        {"wrong password", {}, {}, u"102"_s, u"zs2"_s, {}, {}, false, {u"操作员口令不正确！"_s}},
        {"no password typed", {}, {}, u"102"_s, {}, {}, {}, false, {u"操作员口令不正确！"_s}},
        {"the same operator again", {}, {}, u"102"_s, {}, u"102"_s, {}, true, {}},
        {"another operator again", {}, {}, u"102"_s, {}, u"103"_s, {}, false, {u"操作员口令不正确！"_s}},
        {"an operator without password", {}, {}, u"103"_s, {}, u"102"_s, {}, true, {}},
        {"a newer file",
         [&](JetDb& db) { stampVersion(db, u"0"_s, u"6"_s, u"Zelquin财务软件（新版）"_s); }, {}, u"102"_s, u"zs1"_s, {},
         {}, false, {u"这是高版本软件“Zelquin财务软件（新版）”创建的数据文件,不能打开！"_s}},
        {"an older file kept", [&](JetDb& db) { stampVersion(db, u"0"_s, u"4"_s, creator); }, {}, u"102"_s,
         u"zs1"_s, {}, {IDNO}, false, {u"这是低版本软件“"_s + creator + u"”创建的数据文件，要升级数据吗？"_s}},
        {"an older file upgraded", [&](JetDb& db) { stampVersion(db, u"0"_s, u"4"_s, creator); }, {}, u"102"_s,
         u"zs1"_s, {}, {IDYES}, true, {u"这是低版本软件“"_s + creator + u"”创建的数据文件，要升级数据吗？"_s}},
        {"no stamp at all", [&](JetDb& db) { db.Execute(u"DELETE FROM SysCsTab WHERE Cs=9133"_s, dbFailOnError); },
         {}, u"102"_s, u"zs1"_s, {}, {IDCANCEL}, false, {u"这是低版本软件“”创建的数据文件，要升级数据吗？"_s}},
        {"data from SQL Server", [&](JetDb& db) { stampVersion(db, u"1"_s, u"5"_s, creator); }, {}, u"102"_s,
         u"zs1"_s, {}, {}, true,
         {u"此文件中的数据原来是SQL Server数据库格式的，用此版软件打开后，需要手工修改部份公式，方可正常使用！"_s}},
        {"no year file", {}, u"2008"_s, {}, {}, {}, {}, false, {u"未选择年度文件！"_s}},
        {"no operator", {}, {}, {}, u"zs1"_s, {}, {}, false, {u"未选择操作员！"_s}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case has a root of its own, V1, V2 and so on, so a stamp changed for one case
        // cannot reach the next. The increment happens here, before n is used again in the file
        // names below.
        const QString root = setsRoot() + QStringLiteral("/V%1").arg(++n);
        const QString path = makeYearFile(QStringLiteral("V%1/S/2007.rwd").arg(n), 2007, u"甲公司"_s,
                                          {{u"101"_s, u"管理员"_s, {}}, {u"102"_s, u"张三"_s, u"zs1"_s},
                                           {u"103"_s, u"李四"_s, {}}});
        makeYearFile(QStringLiteral("V%1/T/2009.rwd").arg(n), 2009);  // 2008 is listed, without a file
        CVkOpr current;
        {
            // The inner block ends the life of this database object before the dialog is made, so
            // the test does not hold the file while the dialog opens it.
            JetDb db;
            db.Open(path);
            // Calling an empty std::function throws, hence the test for the cases that prepare
            // nothing.
            if (c.prepare)
                c.prepare(db);
            if (!c.current.isEmpty())
                LoadOperator(c.current, current, db);
        }
        CVkOpenDataDlg dialog(QString(), path, root);  // the year of the file is shown
        dialog.m_currentOpr = current;
        PromptScript prompts;
        for (int a : c.answers)
            prompts.answer(a);
        VkModalScript script;
        bool openAfterOk = false;
        script.then([&](CVkDlg& d) {
            if (!c.year.isEmpty()) {
                // A fatal assertion inside a lambda leaves only the lambda. It stops the handler
                // here rather than let findText's -1 be chosen as if it were a year.
                ASSERT_GE(d.GetDlgItemAs<QComboBox>(1054)->findText(c.year), 0);
                chooseYear(d, c.year);
            }
            // The dialog proposes an operator by itself, so the case without one has to clear the
            // box by setting the index to -1.
            if (c.opno.isEmpty())
                d.GetDlgItemAs<QComboBox>(1051)->setCurrentIndex(-1);
            else
                chooseOperator(d, c.opno);
            d.GetDlgItemAs<QLineEdit>(1049)->setText(c.typed);
            d.SendCommand(IDOK);
            // Must be read inside the handler, right after OK: once DoModal has returned, the
            // dialog is closed whether or not the login was accepted.
            openAfterOk = d.isVisible();
        });
        const int result = dialog.DoModal();
        EXPECT_EQ(result == IDOK, c.accepted) << c.name;
        EXPECT_EQ(openAfterOk, !c.accepted) << c.name;
        EXPECT_EQ(prompts.messages(), c.messages) << c.name;
        // Holds for accepted and refused logins alike: the dialog hands back a path and an
        // operator, not an open database.
        EXPECT_FALSE(dialog.GetYearFile().m_database.IsOpen()) << c.name;
        if (c.accepted) {
            EXPECT_EQ(dialog.GetYearFile().GetPathName(), path) << c.name;
            EXPECT_EQ(dialog.GetYearFile().GetOperatorNo(), c.opno) << c.name;
        }
    }
}

// The login done by keys: the dialog opens with the focus on the password of the operator it
// proposes; Enter after the password goes to 打开 and a second Enter opens the file. Tab goes
// the same way, and on from 打开 to 取消.
TEST_F(VkOpenDataDlgTest, EnterAfterThePasswordReaches打开)
{
    CVkOpenDataDlg dialog(u"102"_s, a2007, setsRoot());
    PromptScript prompts;
    // The focus list gives control ids in the order reached: 1049 is the password field and 1 is
    // IDOK, the id of the open button.
    const auto [result, focus] = LogInByKeys(dialog, u"zs1"_s);
    EXPECT_EQ(result, IDOK) << focus.join(u' ').toStdString();
    EXPECT_EQ(focus, (QStringList{u"1049"_s, u"1"_s, u"closed"_s}));
    EXPECT_EQ(dialog.GetYearFile().GetOperatorNo(), u"102"_s);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();

    // Tab from the password: 打开, 取消, then the check box and the other buttons of that row.
    CVkOpenDataDlg again(u"102"_s, a2007, setsRoot());
    // A second dialog is needed because the first has been closed by the login. Id 2 is IDCANCEL.
    EXPECT_EQ(TabOrderFrom(again, 1049, 5), (QStringList{u"1"_s, u"2"_s, u"1053"_s, u"1141"_s, u"1075"_s}));
}

// An operator without a password logs in with one Enter in the empty field; Alt with a key
// (Alt+1, the window's command to log in again) types nothing into it.
TEST_F(VkOpenDataDlgTest, EnterInAnEmptyPasswordLogsInAtOnceAndAltKeysTypeNothing)
{
    // The helper gets a function that makes the dialog, not a finished one, so it decides when one
    // is created. Operator 101 is used because a2007 stores no password for him.
    ExpectAnEmptyPasswordLogsInAtOnce([&] { return std::make_unique<CVkOpenDataDlg>(u"101"_s, a2007, setsRoot()); },
                                      1049);
}

TEST_F(VkOpenDataDlgTest, WhatOkHandsBackAndThePasswordOfAnOlderFile)
{
    // An older file holds the password as typed.
    exec(a2007, u"UPDATE OPR SET PSD='zs1' WHERE OPNO='102'"_s);
    CVkOpenDataDlg dialog(u"102"_s, a2007, setsRoot());
    // Set before DoModal, since the list takes its view from this member on opening; after OK the
    // member holds the view the list was left in, here LVS_REPORT.
    dialog.m_nListStyle = LVS_LIST;
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        EXPECT_EQ(d.findChild<CVkOpenDataList*>()->GetViewMode(), LVS_LIST);
        d.findChild<CVkOpenDataList*>()->SetViewMode(LVS_REPORT);
        d.GetDlgItemAs<QCheckBox>(1053)->setChecked(true);
        auto* password = d.GetDlgItemAs<CVkEdit>(1049);
        password->setFocus();
        // Without A and ! the keys are zs1bcdefghijk, thirteen characters; the first ten stay and
        // i, j and k are dropped.
        TypeKeys(password, u"zAs1!bcdefghijk"_s);
        EXPECT_EQ(password->text(), u"zs1bcdefgh"_s);  // upper case and marks refused, ten at most
        password->setText(u"zs1"_s);
        d.SendCommand(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nListStyle, LVS_REPORT);
    EXPECT_EQ(dialog.GetYearFile().m_nDialogMode, 1);
    EXPECT_EQ(dialog.GetYearFile().m_strRootDir, setsRoot());
    // Read from the file itself after the login: the plain text was accepted once and replaced by
    // a hash. The checks ask for a hash that verifies against zs1 instead of comparing with a
    // fixed string.
    const QString stored = column(a2007, u"SELECT PSD FROM OPR WHERE OPNO='102'"_s).value(0);
    EXPECT_NE(stored, u"zs1"_s);
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(VerifyPassword(stored, u"zs1"_s));
    // The year file object must carry the new stored form and not the text typed, so that it
    // agrees with the file.
    EXPECT_EQ(dialog.GetYearFile().GetPassword(), stored);
}

} // namespace
