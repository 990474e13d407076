/*
 * Drives the report tree the way an operator does and checks the selected item, the rows in the
 * year file and the messages shown. Tests write reports into a fresh year file in a temporary
 * folder, let the tree read them with Fill, pick an item through the remembered path and send a
 * command number. Dialogs are answered by handlers registered before the command, prompts by a
 * script that also records their texts, and opened reports land in a recorder instead of an
 * editor. Rows added straight to the database need a Fill, directly or through Select, before the
 * tree is used.
 */
#include "ReportTreeSupport.h"

#include "report/BbInfo7.h"
#include "report/BbTree.h"
#include "report/VkbbPasswordDlg.h"
#include "report/VkbbSaveDlg.h"
#include "ui/ListClipboard.h"
#include "platform/Clipboard.h"

#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

namespace {

// Holds one tree over one year file. The helpers read the tree, the menu and the catalogue back as
// plain lists, so a failed comparison prints the whole state at once.
class BbTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeReportYearFile(db, dir.file(QStringLiteral("2007.rwd")));
        // Operator 002 may use the commands. As 101 the tree enables only refresh, help and the
        // calculator and ignores Delete, as MenuOrderAndCommandRules shows, so the command tests
        // could not run.
        services.SetOperator(QStringLiteral("002"));
        tree = std::make_unique<CVkbbTree>();
        ASSERT_TRUE(tree->Create(nullptr));
    }
    // The clipboard is shared by the tests of a run, so a report list copied by one is replaced
    // before the next starts.
    void TearDown() override { PutClipboardText(QString(), 1); }

    // Every item below the root, indented by level, with its image number.
    QStringList Items()
    {
        QStringList out;
        // A std::function captured by reference, since a lambda kept in auto could not call itself
        // by name. A parent is written before its children and these in tree order, so one list
        // checks sorting and nesting together.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            out << QString(depth * 2, u' ') + item->text(0) + QStringLiteral(" #")
                       + QString::number(item->data(0, BbTreeImageRole).toInt());
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        walk(tree->topLevelItem(0), 0);
        return out;
    }
    QString Selected()
    {
        QTreeWidgetItem* item = tree->GetSelectedItem();
        return item ? item->text(0) : QString();
    }
    // Selects the item of that path (the root for an empty one) by reselecting after a refill.
    void Select(const QStringList& path)
    {
        // A path that is gone does not fail here: Fill then settles on a neighbouring item, so a
        // wrong path in a test shows up only as a wrong selection.
        tree->m_arPath = path;
        tree->Fill();
        // With nothing remembered Fill selects the first report, not the root, so the root has to
        // be selected by hand.
        if (path.isEmpty()) {
            tree->clearSelection();
            tree->topLevelItem(0)->setSelected(true);
        }
    }
    // Gives the sub-tables of one report as "number|name", without the report's own row, whose
    // sSubNo is empty. The database sorts the numbers as text, so 10 comes before 2 in the
    // expected lists, unlike in the tree.
    QStringList Catalogue(int number)
    {
        return Rows(db, QStringLiteral("Select rtrim(sSubNo),rtrim(sNa) From bbInfo7 Where nNo=%1 And sSubNo<>'' "
                                       "Order By sSubNo")
                            .arg(number));
    }
    // Returns the command numbers in menu order. UpdateMenuState has to run first, because it
    // works the states out anew for the current selection, rights and tables.
    QList<int> EnabledCommands()
    {
        tree->UpdateMenuState();
        QList<int> on;
        for (QAction* action : tree->GetContextMenu()->actions())
            if (!action->isSeparator() && action->isEnabled())
                on << action->data().toInt();
        return on;
    }

    // Members are destroyed in reverse order: the tree goes first, while the recorder, the
    // services and the database still exist, and the folder last, after the database whose file
    // lies in it.
    TempDir dir;
    JetDb db;
    ReportServices services{&db};
    RecordingOpener opener;
    std::unique_ptr<CVkbbTree> tree;
};

TEST_F(BbTreeTest, FillOrdersReportsAndSubTablesByValueAtEveryDepth)
{
    AddReport(db, 10, QStringLiteral("现金流量表"));
    AddReport(db, 7, QStringLiteral("利润表"));
    // The sub-tables are added in text order, with 10 before 2 and 2\10 before 2\9. A Fill that
    // kept the stored order or compared the numbers as text would therefore not give the list
    // expected below.
    for (const char* sub : {"10", "2", "2\\10", "2\\9", "2\\9\\1"})
        AddSubTable(db, 7, QString::fromLatin1(sub), QStringLiteral("子") + QString::fromLatin1(sub));
    tree->Fill();
    // The bracket shows just the last part of the number, so 2\9\1 appears as (1). Image 0 is the
    // root, 1 a closed report and 3 a sub-table at any depth.
    EXPECT_EQ(Items(), QStringList({u"我的报表 #0"_qs, u"  (7)利润表 #1"_qs, u"    (2)子2 #3"_qs, u"      (9)子2\\9 #3"_qs,
                                    u"        (1)子2\\9\\1 #3"_qs, u"      (10)子2\\10 #3"_qs, u"    (10)子10 #3"_qs,
                                    u"  (10)现金流量表 #1"_qs}));
    // Nothing remembered: the first report.
    EXPECT_EQ(Selected(), u"(7)利润表"_qs);
    // A report being expanded shows the open image, and the closed one again when collapsed.
    QTreeWidgetItem* report = tree->topLevelItem(0)->child(0);
    report->setExpanded(true);
    EXPECT_EQ(report->data(0, BbTreeImageRole).toInt(), 2);
    report->setExpanded(false);
    EXPECT_EQ(report->data(0, BbTreeImageRole).toInt(), 1);

    // The path of a sub-table and its split.
    Select({u"7"_qs, u"2"_qs, u"9"_qs});
    QStringList path;
    // The result is the depth below the root, here 3 for 7, 2 and 9; with nothing selected it is
    // -1, as checked at the end.
    EXPECT_EQ(tree->GetItemPath(path), 3);
    std::int32_t number = 0;
    QString sub;
    // The first part becomes the report number and the rest is joined with backslashes, the form
    // sSubNo has in the catalogue: 7, 2, 9 gives 7 and 2\9.
    CVkbbTree::SplitPath(path, number, sub);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(sub, u"2\\9"_qs);
    tree->clearSelection();
    EXPECT_EQ(tree->GetItemPath(path), -1);
}

TEST_F(BbTreeTest, SelectPathFallsOnTheNearestFollowingItem)
{
    AddReport(db, 3, QStringLiteral("甲"));
    AddReport(db, 5, QStringLiteral("乙"));
    AddSubTable(db, 5, QStringLiteral("2"), QStringLiteral("二"));
    AddSubTable(db, 5, QStringLiteral("4"), QStringLiteral("四"));
    // Report 5 has the sub-tables 2 and 4, so 3 moves on to 4, and 9, with nothing after it, falls
    // back to 4. The same rule holds one level up, where 4 leads to report 5.
    const struct {
        QStringList path;
        bool unordered;
        QString selected;
    } cases[] = {
        {{u"5"_qs, u"4"_qs}, false, u"(4)四"_qs},
        {{u"5"_qs, u"3"_qs}, false, u"(4)四"_qs},   // gone: the next one
        {{u"5"_qs, u"9"_qs}, false, u"(4)四"_qs},   // past the end: the last one
        {{u"4"_qs}, false, u"(5)乙"_qs},
        {{u"9"_qs}, false, u"(5)乙"_qs},
        {{u"3"_qs, u"1"_qs}, false, u"(3)甲"_qs},   // no sub-tables: the report
        {{u"5"_qs, u"1"_qs}, true, u"(4)四"_qs},    // unordered: the last of its level
    };
    for (const auto& c : cases) {
        tree->m_arPath = c.path;
        tree->Fill();
        // Fill has just selected by number order, where 1 would lead to sub-table 2; the unordered
        // search must move on to 4 instead.
        if (c.unordered)
            tree->SelectPath(true);
        EXPECT_EQ(Selected(), c.selected) << c.path.join(u'/').toStdString();
    }
}

// The commands as the operator runs them, one after the other, with the item selected after each.
TEST_F(BbTreeTest, CommandsReselectTheItemTheyMadeChangedOrRemoved)
{
    AddReport(db, 1, QStringLiteral("资产负债表"));
    AddReport(db, 2, QStringLiteral("利润表"));
    AddReport(db, 3, QStringLiteral("现金流量表"));
    AddSubTable(db, 2, QStringLiteral("1"), QStringLiteral("一月"));
    // Builds a handler that fills in the save dialog and presses OK. A null number or sub leaves
    // that field as the dialog offered it, and a given sub also switches the name from field 1046
    // to 1049. The inner lambda copies its captures because it runs after fill has returned; the
    // pointers stay valid since they point to string literals.
    const auto fill = [](const char16_t* name, const char16_t* number, const char16_t* sub = nullptr) {
        return [=](CVkbbSaveDlg* dialog) {
            if (number)
                dialog->findChild<QLineEdit*>(QStringLiteral("1045"))->setText(QString::fromUtf16(number));
            if (sub)
                dialog->findChild<QLineEdit*>(QStringLiteral("1048"))->setText(QString::fromUtf16(sub));
            dialog->findChild<QLineEdit*>(sub ? QStringLiteral("1049") : QStringLiteral("1046"))
                ->setText(QString::fromUtf16(name));
            dialog->SendCommand(IDOK);
        };
    };
    // The steps build on one another: the second renumbers report 1 to 9, which the fourth
    // deletes, so reordering them breaks the later paths. An answer of 0 means that no prompt is
    // expected.
    const struct {
        QStringList select;
        int command;
        std::function<void(CVkbbSaveDlg*)> dialog;
        int answer;
        QString selected;
    } steps[] = {
        {{u"1"_qs}, VkCmd::Modify, fill(u"资产表", nullptr), 0, u"(1)资产表"_qs},
        {{u"1"_qs}, VkCmd::Modify, fill(u"资产表", u"9"), 0, u"(9)资产表"_qs},
        {{u"2"_qs, u"1"_qs}, VkCmd::Modify, fill(u"元月", nullptr, u"5"), 0, u"(5)元月"_qs},
        {{u"9"_qs}, VkCmd::Delete, nullptr, IDYES, u"(3)现金流量表"_qs},  // the last: the one before
        {{u"2"_qs}, VkCmd::Delete, nullptr, IDNO, u"(2)利润表"_qs},
        {{u"2"_qs}, VkCmd::Delete, nullptr, IDYES, u"(3)现金流量表"_qs},  // a middle one: the next
    };
    for (const auto& step : steps) {
        Select(step.select);
        PromptScript script;
        if (step.answer)
            script.answer(step.answer);
        // Registered before the command is sent, because SendCommand does not return until the
        // modal dialog is closed.
        if (step.dialog)
            WhenModal<CVkbbSaveDlg>(step.dialog);
        tree->SendCommand(step.command);
        EXPECT_EQ(Selected(), step.selected) << step.select.join(u'/').toStdString();
        if (step.command == VkCmd::Delete) {
            EXPECT_EQ(script.messages(), QStringList{u"真的要删除此表吗？"_qs});
        }
    }
    // Deleting report 2 must also take its sub-table, by then renumbered to 5, and the rows in
    // both tables; report 3 alone is left.
    EXPECT_EQ(Rows(db, QStringLiteral("Select nNo,rtrim(sSubNo),rtrim(sNa) From bbInfo7 Order By nNo")),
              QStringList({u"3||现金流量表"_qs}));
    EXPECT_EQ(Rows(db, QStringLiteral("Select nNo From bbInfo Order By nNo")), QStringList({u"3"_qs}));
}

TEST_F(BbTreeTest, NewAndOpenGoThroughTheReportOpener)
{
    AddReport(db, 7, QStringLiteral("利润表"));
    AddSubTable(db, 7, QStringLiteral("1"), QStringLiteral("一月"));
    tree->Fill();
    Select({});
    // On the root, New goes straight to the opener without a dialog; on a report it asks for a
    // sub-table first.
    tree->SendCommand(VkCmd::New);
    Select({u"7"_qs});
    // Sub-table 1 exists, so the dialog offers 2 as the next number and repeats the name 一月. Both
    // are left as offered, and they come back in the opener's records below.
    WhenModal<CVkbbSaveDlg>([](CVkbbSaveDlg* dialog) {
        EXPECT_EQ(dialog->windowTitle(), u"新增子表"_qs);
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("1048"))->text(), u"2"_qs);
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("1049"))->text(), u"一月"_qs);
        dialog->findChild<QLineEdit*>(QStringLiteral("1050"))->setText(u"12"_qs);
        dialog->SendCommand(IDOK);
    });
    tree->SendCommand(VkCmd::New);
    Select({u"7"_qs, u"1"_qs});
    tree->SendCommand(VkCmd::Open);
    // The third field is the report number, -1 for a new report, and the fourth the sub-table.
    // Only the new sub-table also leaves an entry, its name with the text typed into field 1050.
    EXPECT_EQ(opener.calls, QStringList({u"|1|-1||0"_qs, u"|1|7|2|0"_qs, u"|1|7|1|0"_qs}));
    EXPECT_EQ(opener.entries, QStringList{u"一月|12"_qs});

    // Without an editor installed, opening says so.
    CBbDataType::SetReportOpener(nullptr);
    PromptScript script;
    tree->SendCommand(VkCmd::Open);
    EXPECT_EQ(script.messages(), QStringList{u"没有安装报表处理模块！"_qs});
    // The opener is a static setting that outlives this block, so the recorder is put back after
    // the check without one.
    CBbDataType::SetReportOpener(&opener);
}

TEST_F(BbTreeTest, DoubleClickOpensALeafAndExpandsAParent)
{
    AddReport(db, 7, QStringLiteral("利润表"));
    AddReport(db, 8, QStringLiteral("附表"));
    AddSubTable(db, 7, QStringLiteral("1"), QStringLiteral("一月"));
    // The clicks are aimed with visualItemRect, which gives a usable rectangle only for items laid
    // out in the view, so the tree gets a size and is shown first.
    tree->resize(300, 300);
    tree->show();
    tree->Fill();
    // Both reports have to be visible but closed: the root is opened again, while report 7 stays
    // collapsed so that the double click has something to expand.
    tree->collapseAll();
    tree->topLevelItem(0)->setExpanded(true);
    const auto doubleClick = [this](QTreeWidgetItem* item) {
        tree->clearSelection();
        item->setSelected(true);
        const QPoint at = tree->visualItemRect(item).center();
        // Qt's item views act on a double click only when the same item was pressed before,
        // otherwise they treat it as a press. Both events go to the viewport, whose coordinates
        // visualItemRect uses.
        QMouseEvent press(QEvent::MouseButtonPress, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &press);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &twice);
    };
    QTreeWidgetItem* parent = tree->topLevelItem(0)->child(0);
    doubleClick(parent);
    EXPECT_TRUE(parent->isExpanded());
    EXPECT_EQ(parent->data(0, BbTreeImageRole).toInt(), 2);
    EXPECT_TRUE(opener.calls.isEmpty());
    // Report 8 has no sub-tables, so it is opened; the single recorded call also shows that
    // expanding report 7 opened nothing.
    doubleClick(tree->topLevelItem(0)->child(1));
    EXPECT_EQ(opener.calls, QStringList{u"|1|8||0"_qs});
}

TEST_F(BbTreeTest, ModifyAndDeleteAskForTheModifyPassword)
{
    // The password belongs to the report, yet it is asked for when its sub-table is deleted.
    AddReport(db, 4, QStringLiteral("密表"), QStringLiteral("Key9"));
    AddSubTable(db, 4, QStringLiteral("1"), QStringLiteral("一月"));
    // The wrong password goes first, since the right one removes the sub-table that both rounds
    // need.
    for (const bool right : {false, true}) {
        Select({u"4"_qs, u"1"_qs});
        WhenModal<CVkbbPasswordDlg>([right](CVkbbPasswordDlg* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("1045"))->setText(right ? u"Key9"_qs : u"key9"_qs);
            dialog->SendCommand(IDOK);
            // A wrong password leaves the dialog open after OK, so it has to be cancelled or the
            // command would not return.
            if (!right)
                dialog->SendCommand(IDCANCEL);
        });
        PromptScript script;
        // The answer goes to a different prompt in each round: the notice about the wrong
        // password, or the question before deleting.
        script.answer(right ? IDYES : IDOK);
        tree->SendCommand(VkCmd::Delete);
        EXPECT_EQ(Catalogue(4).size(), right ? 0 : 1);
        EXPECT_EQ(script.messages().last(), right ? u"真的要删除此表吗？"_qs : u"输入的密码不正确。密码应区分大小写字母。"_qs);
    }
}

TEST_F(BbTreeTest, SubTablesOfAKind)
{
    AddReport(db, 7, QStringLiteral("利润表"));
    AddReport(db, 8, QStringLiteral("附表"));
    AddSubTable(db, 8, QStringLiteral("2"), QStringLiteral("二"));
    AddSubTable(db, 8, QStringLiteral("2\\3"), QStringLiteral("三"));
    AddSubTable(db, 8, QStringLiteral("2\\3\\123456789"), QStringLiteral("长"));
    // Builds the rows expected in the catalogue, for example "2\3\123456789\1|季" to "...\4|季".
    // They are sorted as text.
    const auto months = [](const QString& prefix, const QString& name, int count) {
        QStringList out;
        for (int i = 1; i <= count; ++i)
            out << prefix + QString::number(i) + u'|' + name;
        out.sort();
        return out;
    };
    // The order matters: report 7 refuses quarters because the case before gave it months.
    // 2\3\123456789 has 13 characters, so \12 would make 16 and is refused, while \4 makes 15 and
    // fits. The refused months must leave nothing behind, or the quarters after them would find
    // sub-tables already there.
    const struct {
        QStringList select;
        int command;
        QString message;
        QStringList made;  // the entries the command adds
    } cases[] = {
        {{u"7"_qs}, BbCmd::MonthSubTables, QString(), months(QString(), u"月"_qs, 12)},
        {{u"7"_qs}, BbCmd::QuarterSubTables, u"该表已有子表！"_qs, {}},
        {{u"8"_qs, u"2"_qs, u"3"_qs, u"123456789"_qs}, BbCmd::MonthSubTables, u"该表子表的长度不够！"_qs, {}},
        {{u"8"_qs, u"2"_qs, u"3"_qs, u"123456789"_qs}, BbCmd::QuarterSubTables, QString(),
         months(u"2\\3\\123456789\\"_qs, u"季"_qs, 4)},
        {{u"8"_qs, u"2"_qs, u"3"_qs}, BbCmd::MonthSubTables, u"该表已有子表！"_qs, {}},
    };
    for (const auto& c : cases) {
        Select(c.select);
        const int number = c.select.first().toInt();
        const QStringList before = Catalogue(number);
        PromptScript script;
        tree->SendCommand(c.command);
        EXPECT_EQ(script.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        QStringList added = Catalogue(number);
        // Taking away the rows that were there before leaves only what the command added; a
        // refused command must leave an empty list.
        for (const QString& row : before)
            added.removeOne(row);
        QStringList expected = c.made;
        expected.sort();
        added.sort();
        EXPECT_EQ(added, expected) << c.select.join(u'/').toStdString();
    }
    // Below 2\3 on a fresh report: 2\3\1 to 2\3\12, and the tree shows the first level-3 child selected.
    AddReport(db, 9, QStringLiteral("丙"));
    AddSubTable(db, 9, QStringLiteral("2"), QStringLiteral("二"));
    AddSubTable(db, 9, QStringLiteral("2\\3"), QStringLiteral("三"));
    Select({u"9"_qs, u"2"_qs, u"3"_qs});
    tree->SendCommand(BbCmd::MonthSubTables);
    // The 14 rows are sub-tables 2 and 2\3 plus the twelve new months. In the tree the last child
    // is 12, by value, although the catalogue sorts it as text.
    EXPECT_EQ(Catalogue(9).size(), 14);
    EXPECT_EQ(Selected(), u"(3)三"_qs);
    EXPECT_EQ(tree->GetSelectedItem()->childCount(), 12);
    EXPECT_EQ(tree->GetSelectedItem()->child(11)->text(0), u"(12)月"_qs);
}

TEST_F(BbTreeTest, UnitSubTablesNeedSplitAccountingAndDistinctNumbers)
{
    AddReport(db, 7, QStringLiteral("利润表"));
    AddReport(db, 8, QStringLiteral("附表"));
    // The unit numbers are stored as text, one of them with a leading zero, and not in order of
    // value.
    for (const char* unit : {"('10','十分厂')", "('2','二分厂')", "('01','总厂')"})
        db.Execute(QStringLiteral("Insert Into CKDW(KNO,Na) Values") + QString::fromUtf8(unit), dbFailOnError);
    Select({u"7"_qs});
    EXPECT_FALSE(EnabledCommands().contains(BbCmd::UnitSubTables));
    // Nothing but this table is added between the two checks, so its presence alone turns the
    // command on.
    db.Execute(QStringLiteral("Create Table PM(T CHAR(8),KNO CHAR(25))"), dbFailOnError);
    EXPECT_TRUE(EnabledCommands().contains(BbCmd::UnitSubTables));
    tree->SendCommand(BbCmd::UnitSubTables);
    // Unit 01 becomes sub-table 1: the numbers are taken by value and lose their leading zeros.
    EXPECT_EQ(Catalogue(7), QStringList({u"1|总厂"_qs, u"10|十分厂"_qs, u"2|二分厂"_qs}));

    // "1" and "01" give one number: refused before anything is written.
    db.Execute(QStringLiteral("Insert Into CKDW(KNO,Na) Values('1','一厂')"), dbFailOnError);
    Select({u"8"_qs});
    PromptScript script;
    tree->SendCommand(BbCmd::UnitSubTables);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(script.messages().first().contains(u"子表号“1”"_qs));
    // Units 10 and 2 would have been fine, but the clash must keep them out as well.
    EXPECT_TRUE(Catalogue(8).isEmpty());

    // Each generated number is checked for length, not only the largest as text.
    db.Execute(QStringLiteral("Delete From CKDW"), dbFailOnError);
    db.Execute(QStringLiteral("Insert Into CKDW(KNO,Na) Values('9','九')"), dbFailOnError);
    db.Execute(QStringLiteral("Insert Into CKDW(KNO,Na) Values('1000','千')"), dbFailOnError);
    // Eleven characters leave room for \9 but not for \1000, which makes 16. As text 9 is the
    // larger of the two, so a check of that one alone would let 1000 through.
    AddSubTable(db, 8, QStringLiteral("12345678901"), QStringLiteral("长"));
    Select({u"8"_qs, u"12345678901"_qs});
    PromptScript again;
    tree->SendCommand(BbCmd::UnitSubTables);
    EXPECT_EQ(again.messages(), QStringList{u"该表子表的长度不够！"_qs});
    EXPECT_EQ(Catalogue(8), QStringList{u"12345678901|长"_qs});
}

TEST_F(BbTreeTest, PasteCopiesReportsAndStructuresWithinAndAcrossYearFiles)
{
    AddReport(db, 1, QStringLiteral("利润表"));
    AddSubTable(db, 1, QStringLiteral("1"), QStringLiteral("一月"));
    AddSubTable(db, 1, QStringLiteral("1\\2"), QStringLiteral("二级"));
    AddReport(db, 2, QStringLiteral("附表"));
    tree->Fill();

    // Same file: the next number and "复件_".
    Select({u"1"_qs});
    tree->SendCommand(VkCmd::Copy);
    tree->SendCommand(VkCmd::Paste);
    // Numbers 1 and 2 are taken, so the copy becomes 3; its sub-tables come along with their own
    // numbers and names.
    EXPECT_EQ(Selected(), u"(3)复件_利润表"_qs);
    EXPECT_EQ(Catalogue(3), QStringList({u"1|一月"_qs, u"1\\2|二级"_qs}));

    // Structure: the copied report's sub-tables below report 2.
    Select({u"2"_qs});
    // The clipboard still holds report 1 from the copy above. Report 2 keeps its number and name
    // and gains only the sub-tables.
    tree->SendCommand(BbCmd::PasteStructure);
    EXPECT_EQ(Selected(), u"(2)附表"_qs);
    EXPECT_EQ(Catalogue(2), QStringList({u"1|一月"_qs, u"1\\2|二级"_qs}));

    // Another year file: the number kept where it is free; the source stays as it was.
    JetDb other;
    const QString otherPath = dir.file(QStringLiteral("2006.rwd"));
    MakeReportYearFile(other, otherPath);
    AddReport(other, 6, QStringLiteral("旧表"));
    AddSubTable(other, 6, QStringLiteral("4"), QStringLiteral("四季"));
    // Kept to compare with the source after the paste, which may only read from it. The file is
    // then closed, so the tree has to open it from the path on the clipboard.
    const QStringList sourceBefore = Rows(other, QStringLiteral("Select * From bbInfo7"));
    other.Close();
    // Put together by hand, in the form and under the format number the paste looks for, as though
    // report 6 had been copied from the other file.
    PutClipboardText(BuildListClipboardText(false, otherPath, {u"6"_qs}), 531);
    tree->SendCommand(VkCmd::Paste);
    // Number 6 is free here, so it is kept, and the name gets no prefix.
    EXPECT_EQ(Selected(), u"(6)旧表"_qs);
    EXPECT_EQ(Catalogue(6), QStringList{u"4|四季"_qs});
    other.Open(otherPath);
    EXPECT_EQ(Rows(other, QStringLiteral("Select * From bbInfo7")), sourceBefore);
    other.Close();

    // A copied sub-table is a structure source only; a missing report and file are refused.
    PutClipboardText(BuildListClipboardText(false, otherPath, {u"6"_qs, u"4"_qs}), 531);
    // The whole catalogue before the refused pastes; the sub-table paste and both refusals below
    // are measured against it.
    const QStringList all = Rows(db, QStringLiteral("Select * From bbInfo7 Order By nNo,sSubNo"));
    tree->SendCommand(VkCmd::Paste);
    EXPECT_EQ(Rows(db, QStringLiteral("Select * From bbInfo7 Order By nNo,sSubNo")), all);
    const struct {
        QString source;
        QString message;
    } refusals[] = {
        {otherPath, u"源报表已不存在！"_qs},
        {dir.file(u"无此文件.rwd"_qs), u"打开源数据库："_qs + dir.file(u"无此文件.rwd"_qs) + u" 失败！"_qs},
    };
    for (const auto& r : refusals) {
        PutClipboardText(BuildListClipboardText(false, r.source, {u"44"_qs}), 531);
        PromptScript script;
        tree->SendCommand(VkCmd::Paste);
        EXPECT_EQ(script.messages(), QStringList{r.message});
    }
    EXPECT_EQ(Rows(db, QStringLiteral("Select * From bbInfo7 Order By nNo,sSubNo")), all);
}

TEST_F(BbTreeTest, MenuOrderAndCommandRules)
{
    AddReport(db, 1, QStringLiteral("利润表"));
    tree->Fill();
    QStringList texts;
    for (QAction* action : tree->GetContextMenu()->actions())
        texts << (action->isSeparator() ? u"-"_qs : action->text().section(u'(', 0, 0).section(u' ', 0, 0));
    EXPECT_EQ(texts.join(u','),
              u"新增,打开,修改,删除,-,产生当前报表的月子表,产生当前报表的季子表,产生当前报表的单位子表,-,修改模块标签标题,-,"
              "用文件对话框打开,-,用报表,报表,报表,-,关闭文档模板框,-,复制,粘贴子表结构,粘贴,-,刷新,-,导出报表,载入报表,-,"
              "帮助,计算器"_qs);

    // The report has no sub-tables and the year file no PM table, so months are offered and units
    // are not.
    Select({u"1"_qs});
    const QList<int> report = EnabledCommands();
    for (int command : {VkCmd::New, VkCmd::Open, VkCmd::Modify, VkCmd::Delete, VkCmd::Copy, BbCmd::MonthSubTables,
                        BbCmd::EditGroups, BbCmd::EditGroupFormats, BbCmd::ExportReports, BbCmd::ImportReports})
        EXPECT_TRUE(report.contains(command)) << command;
    EXPECT_FALSE(report.contains(VkCmd::Cut));
    EXPECT_FALSE(report.contains(BbCmd::UnitSubTables));

    // The root: new only among the item commands.
    Select({});
    const QList<int> root = EnabledCommands();
    EXPECT_TRUE(root.contains(VkCmd::New));
    for (int command : {VkCmd::Open, VkCmd::Modify, VkCmd::Delete, VkCmd::Copy, BbCmd::MonthSubTables})
        EXPECT_FALSE(root.contains(command)) << command;

    // Each group and exchange command follows its own right.
    services.allRights = false;
    services.rights = {u"0302"_qs, u"0304"_qs};
    Select({u"1"_qs});
    const QList<int> some = EnabledCommands();
    EXPECT_FALSE(some.contains(BbCmd::EditGroups));
    EXPECT_TRUE(some.contains(BbCmd::EditGroupFormats));
    EXPECT_FALSE(some.contains(BbCmd::ExportReports));
    EXPECT_TRUE(some.contains(BbCmd::ImportReports));

    // The supervisor: refresh, help and the calculator only.
    services.allRights = true;
    services.SetOperator(u"101"_qs);
    tree->SendCommand(VkCmd::Copy);
    QList<int> supervisor = EnabledCommands();
    // Sorted by command number, because the menu order differs; a further command allowed to 101
    // belongs in the expected list at its numeric place.
    std::sort(supervisor.begin(), supervisor.end());
    EXPECT_EQ(supervisor, QList<int>({VkCmd::Calculator, BbCmd::Refresh, VkCmd::Help}));
    // SendCommand goes past the menu, so Delete must be refused there too: no question is asked
    // and the report stays.
    PromptScript script;
    tree->SendCommand(VkCmd::Delete);
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_EQ(Rows(db, QStringLiteral("Select nNo From bbInfo7")), QStringList{u"1"_qs});
}

}  // namespace
