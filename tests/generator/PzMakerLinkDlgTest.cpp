// The association dialogs: the category and association lists of 943 and the item dialog 945
// with its checks, its add series, its pickers and its log entries.
#include "generator/PzMakerLinkDlg.h"
#include "generator/GdLibDlg.h"
#include "generator/MoneyDirDlg.h"
#include "platform/Prompt.h"
#include "support/InventoryFixture.h"
#include "support/KeyPress.h"
#include "ui/VkCodeListDlg.h"
#include "ui/VkEdit.h"
#include "ui/VkListCommands.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeySequence>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// Runs the dialogs against a fresh fixture ledger and reads the outcome twice: from the list
// windows as joined texts, and from the tables PzMakerKno and SUBT by SQL. A dialog that shows a
// change without storing it, or the reverse, therefore fails a test.
class PzMakerLinkDlgTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first. The log is started for every test here, so that the
        // expectations of an empty logNotes(110) are made with logging on.
        InventoryFixture::SetUp();
        startLog();
    }
    // Read from the details view's model, so the texts are those the user sees above the columns.
    // A list without columns gives an empty result.
    static QStringList headings(const VkListWindow& list)
    {
        QStringList out;
        for (int c = 0; c < list.GetColumnCount(); ++c)
            out << list.GetDetailsView()->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    // One text per row with the cells joined by '|'. An empty cell leaves two bars side by side:
    // "1243-1||1" is subject 1243-1 with an empty warehouse code and goods 1.
    static QStringList rows(const VkListWindow& list)
    {
        QStringList out;
        for (int r = 0; r < list.GetItemCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < list.GetColumnCount(); ++c)
                cells << list.GetItemText(r, c);
            out << cells.join(u'|');
        }
        return out;
    }
    // The row number in the category list is the category number. A failed ASSERT leaves only this
    // helper, not the test that called it.
    static void showCategory(CPzMakerLinkDlg& dialog, int rn)
    {
        dialog.GetCategoryList()->SelectOnly(rn);
        ASSERT_EQ(dialog.GetCategory(), rn);
    }
    // The edit fields have the ids 1001, 1004 and 1007: subject, first code, second code. The ids
    // between them belong to the browse buttons and the labels. Pass no more texts than the dialog
    // has fields, as 1007 does not exist in a category with one code.
    static void setEdits(CVkDlg& dialog, const QStringList& texts)
    {
        for (int i = 0; i < texts.size(); ++i)
            dialog.GetDlgItemAs<CVkEdit>(1001 + 3 * i)->setText(texts[i]);
    }
    // The counterpart of setEdits, in the same field order. The caller gives the count, 2 or 3,
    // because it depends on the category.
    static QStringList edits(CVkDlg& dialog, int count)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << dialog.GetDlgItemAs<CVkEdit>(1001 + 3 * i)->text();
        return out;
    }
    // The category's rows, sorted as texts.
    QStringList links(int rn)
    {
        // FNO2 is selected for every category, so a row with one code ends in a bar, as in
        // "5401|1|". The list windows leave that column out, which is why rows() gives "5401|1"
        // for the same row.
        QStringList out = column(ledger(), u"Select ZWNO+'|'+FNO1+'|'+FNO2 From PzMakerKno Where Fn=0 And Rn=?"_s,
                                 {std::int64_t(rn)});
        out.sort();
        return out;
    }
    // A subject that is not in SUBT gives an empty text, which equals neither "0" nor "1", so a
    // mistyped subject cannot pass a check.
    QString mark(const char* subject)
    {
        return column(ledger(), u"Select OP From SUBT Where KNO=?"_s, {QString::fromLatin1(subject)}).value(0);
    }
    static QAction* openAction(CVkListCtrl& list)
    {
        // The menu state is brought up to date before the action is looked up, since callers test
        // isEnabled(). The action is found by its command code and not by its text, which this
        // dialog replaces with its own wording.
        list.UpdateMenuState();
        for (QAction* action : list.GetContextMenu()->actions())
            if (action->data().toInt() == VkCmd::Open)
                return action;
        return nullptr;
    }
};

TEST_F(PzMakerLinkDlgTest, TheListsFollowTheSourceAndTheCategory)
{
    CPzMakerLinkDlg dialog(ledger());
    dialog.Create();
    EXPECT_EQ(dialog.GetDlgItemAs<QComboBox>(1006)->currentText(), u"存货账套  .\\*.CHD"_s);
    // The categories are numbered 0 to 10, and the first is selected as soon as the dialog is
    // created.
    ASSERT_EQ(dialog.GetCategoryList()->GetItemCount(), 11);
    EXPECT_EQ(dialog.GetCategoryList()->GetSelectedItems(), QList<int>{0});
    QAction* check = openAction(*dialog.GetCategoryList());
    ASSERT_TRUE(check);
    EXPECT_EQ(check->text(), u"完备性检测\tCtrl+O"_s);
    EXPECT_TRUE(check->isEnabled());

    // A category with one code has two columns and category 0 has three. Categories 3 and 8 have
    // no rows in the fixture, so their columns must appear without data.
    const struct {
        int rn;
        QStringList columns;
        QStringList rows;
    } cases[] = {
        {0, {u"会计科目"_s, u"仓    库"_s, u"存    货"_s}, {u"1243-1||1"_s, u"1243-2||2"_s}},
        {1, {u"会计科目"_s, u"存    货"_s}, {u"5101|"_s}},
        {3, {u"会计科目"_s, u"单    位"_s}, {}},
        {7, {u"会计科目"_s, u"客    户"_s}, {u"1131|"_s}},
        {8, {u"会计科目"_s, u"货币资金"_s}, {}},
    };
    // One dialog goes through all the cases, so each switch has to replace the columns and rows of
    // the category before it, for example three columns by two on going from 0 to 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rn);
        showCategory(dialog, c.rn);
        EXPECT_EQ(headings(*dialog.GetLinkList()), c.columns);
        EXPECT_EQ(rows(*dialog.GetLinkList()), c.rows);
        // The list is enabled without rows too, otherwise the first association of a category
        // could not be added.
        EXPECT_TRUE(dialog.GetLinkList()->isEnabled());
    }

    // Without a category nothing is shown and nothing can be added.
    dialog.GetCategoryList()->ClearSelection();
    EXPECT_EQ(dialog.GetCategory(), -1);
    EXPECT_EQ(dialog.GetLinkList()->GetColumnCount(), 0);
    EXPECT_FALSE(dialog.GetLinkList()->isEnabled());

    // OK never closes it.
    EXPECT_FALSE(dialog.ValidateInput());
}

// The labels' letters reach their controls: Alt+L the category list, Alt+G the association
// list, Alt+Z the source; the lists' letters did nothing before.
TEST_F(PzMakerLinkDlgTest, TheLabelLettersReachTheirControls)
{
    CPzMakerLinkDlg dialog(ledger());
    dialog.Create();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QWidget* combo = dialog.GetDlgItem(1006);
    // Focus starts on the source box, so the first Alt+G has to move it. Every later key is sent
    // to the control the previous case reached: box, association list, category list, box,
    // association list.
    combo->setFocus();
    ASSERT_EQ(dialog.focusWidget(), combo);
    const struct {
        Qt::Key key;
        // Focus lands on the details view inside a list window, not on the window itself, so the
        // inner widget is what is compared.
        QWidget* reached;
    } cases[] = {
        {Qt::Key_G, dialog.GetLinkList()->GetDetailsView()},
        {Qt::Key_L, dialog.GetCategoryList()->GetDetailsView()},
        {Qt::Key_Z, combo},
        {Qt::Key_G, dialog.GetLinkList()->GetDetailsView()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        PressUserKey(dialog.focusWidget(), c.key, Qt::AltModifier);
        EXPECT_EQ(dialog.focusWidget(), c.reached);
    }
}

TEST_F(PzMakerLinkDlgTest, WithoutTheSourceFileNothingChangesOrIsChecked)
{
    // The setting must be stored before the dialog is created. It gives source 0 a path that
    // cannot be opened, and the box shows that path in place of the default one.
    ledger().Execute(u"Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9130,0,'存货账套','/nowhere/*.CHD')"_s,
                     dbFailOnError);
    CPzMakerLinkDlg dialog(ledger());
    dialog.Create();
    EXPECT_EQ(dialog.GetDlgItemAs<QComboBox>(1006)->currentText(), u"存货账套  /nowhere/*.CHD"_s);
    // A category is selected here, so the disabled list and menu entry below come from the source
    // that is not open and not from a missing selection.
    ASSERT_EQ(dialog.GetCategory(), 0);
    EXPECT_FALSE(dialog.IsSourceOpen());
    EXPECT_FALSE(dialog.GetLinkList()->isEnabled());
    EXPECT_FALSE(openAction(*dialog.GetCategoryList())->isEnabled());
    PromptScript prompts;
    VkModalScript dialogs;
    // The commands are sent directly, past the disabled menu entry and list. The handlers must
    // refuse by themselves, with neither a message nor an item dialog.
    dialog.GetCategoryList()->SendCommand(VkCmd::Open);
    dialog.GetLinkList()->SendCommand(VkCmd::New);
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PzMakerLinkDlgTest, TheCompletenessCheckTellsItsResult)
{
    CPzMakerLinkDlg dialog(ledger());
    dialog.Create();
    showCategory(dialog, 1);  // 5101 takes every goods item
    PromptScript prompts;
    dialog.GetCategoryList()->SendCommand(VkCmd::Open);
    showCategory(dialog, 2);  // nothing is associated
    dialog.GetCategoryList()->SendCommand(VkCmd::Open);
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_EQ(prompts.messages()[0], u"此项数据关联已定义完备！"_s);
    // Only the end of the message is compared, as the text also names the data file. Items 1-1,
    // 1-2, 2-1 and 3 are listed; the classes 1 and 2 above them are not.
    EXPECT_TRUE(prompts.messages()[1].contains(u"1-1 \n\t1-2 \n\t2-1 \n\t3 \n\t\n\t没有包含在关联表内！"_s));
}

TEST_F(PzMakerLinkDlgTest, TheItemDialogRefusesWhatCannotBeAssociated)
{
    JetDb source;
    CPzMaker maker;
    maker.Load(ledger());
    ASSERT_TRUE(maker.OpenSourceFile(0, &source));
    // The cases run in order on one ledger, so a stored row stays for those after it. The fixture
    // already holds 1243-1||1 and 1243-2||2. Hence an empty warehouse with goods 1 is a duplicate
    // even under 1243-3, while 02 with empty goods is accepted beside the stored 02 and 1-1: only
    // equal codes clash, not codes that contain one another.
    const struct {
        const char* name;
        QStringList typed;
        QString message;  // empty: stored
    } cases[] = {
        {"no subject", {u""_s, u"01"_s, u"1-1"_s}, u"会计科目不能为空！"_s},
        {"a subject with lower subjects", {u"1243"_s, u"01"_s, u"1-1"_s}, u"符合条件的会计科目不存在！"_s},
        {"a split subject", {u"5501"_s, u"01"_s, u"1-1"_s}, u"符合条件的会计科目不存在！"_s},
        {"no such subject", {u"9999"_s, u"01"_s, u"1-1"_s}, u"符合条件的会计科目不存在！"_s},
        {"no such warehouse", {u"1243-3"_s, u"09"_s, u"1-1"_s}, u"符合条件的对应科目不存在！"_s},
        {"no such goods", {u"1243-3"_s, u"01"_s, u"9-9"_s}, u"符合条件的对应科目不存在！"_s},
        {"the codes of another subject's row", {u"1243-3"_s, u""_s, u"1"_s}, u"对应关联项重复！"_s},
        {"a subject already marked for the category", {u"1243-1"_s, u"02"_s, u"1-1"_s}, QString()},
        {"empty codes stand for all", {u"1243-3"_s, u"02"_s, u""_s}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read again for each case, because the accepted ones add a row.
        const QStringList before = links(0);
        CPzMakerLinkItemDlg dialog(2, ledger(), source);
        // The category is set before Create, after which the labels already carry the captions of
        // its two codes.
        dialog.m_nRn = 0;
        dialog.Create();
        EXPECT_EQ(dialog.windowTitle(), u"增加凭证生成器数据关联项"_s);
        EXPECT_EQ(dialog.GetDlgItemAs<QLabel>(1003)->text(), u"仓    库："_s);
        EXPECT_EQ(dialog.GetDlgItemAs<QLabel>(1006)->text(), u"存    货："_s);
        setEdits(dialog, c.typed);
        PromptScript prompts;
        // ValidateInput both checks and stores, so a single call yields the answer, the message
        // and the new row.
        EXPECT_EQ(dialog.ValidateInput(), c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts.messages().isEmpty());
            QStringList expected = before;
            // The typed texts joined by bars have the same form as a line of links(): subject,
            // first code, second code.
            expected << c.typed.join(u'|');
            expected.sort();
            EXPECT_EQ(links(0), expected);
            EXPECT_EQ(dialog.m_values.mid(0, 3), c.typed);
        } else {
            EXPECT_EQ(prompts.messages(), QStringList{c.message});
            EXPECT_EQ(links(0), before);
        }
    }
    // Of the cases for 1243-3 only the last was stored, so the mark comes from that row.
    EXPECT_EQ(mark("1243-3"), u"1"_s);
    EXPECT_EQ(logNotes(110), QStringList());  // adding is not logged
}

TEST_F(PzMakerLinkDlgTest, NewRepeatsPreFilledUntilCancelled)
{
    CPzMakerLinkDlg dialog(ledger());
    dialog.Create();
    showCategory(dialog, 2);
    CPzMakerLinkList& list = *dialog.GetLinkList();
    ASSERT_EQ(list.GetItemCount(), 0);

    VkModalScript dialogs;
    // One New command opens four dialogs in turn, and each step below answers one of them. Every
    // dialog after the first must start with the values just stored.
    dialogs
        .then([&](CVkDlg& item) {
            EXPECT_EQ(item.GetTemplateId(), 945u);
            EXPECT_EQ(item.windowTitle(), u"增加凭证生成器数据关联项"_s);
            EXPECT_EQ(edits(item, 2), QStringList(2, QString()));
            EXPECT_EQ(item.GetDlgItem(1007), nullptr);  // one code in this category
            setEdits(item, {u"5401"_s, u"1"_s});
            item.SendCommand(IDOK);
        })
        .then([&](CVkDlg& item) {
            EXPECT_EQ(edits(item, 2), (QStringList{u"5401"_s, u"1"_s}));
            setEdits(item, {u"5101"_s, u"2"_s});
            item.SendCommand(IDOK);
        })
        .then([&](CVkDlg& item) {
            EXPECT_EQ(edits(item, 2), (QStringList{u"5101"_s, u"2"_s}));
            // A refused OK keeps it open and writes nothing; the corrected one goes through.
            PromptScript prompts;
            // Code 2 was stored under 5101 in the step before, so it is refused for 1243-3 as
            // well.
            setEdits(item, {u"1243-3"_s, u"2"_s});
            item.SendCommand(IDOK);
            EXPECT_EQ(prompts.messages(), QStringList{u"对应关联项重复！"_s});
            setEdits(item, {u"1243-3"_s, u"3"_s});
            item.SendCommand(IDOK);
        })
        .then([&](CVkDlg& item) {
            EXPECT_EQ(edits(item, 2), (QStringList{u"1243-3"_s, u"3"_s}));
            // Cancel is what ends the series. The pre-filled values of this fourth dialog are not
            // stored, so three rows remain.
            item.SendCommand(IDCANCEL);
        });
    list.SendCommand(VkCmd::New);
    EXPECT_EQ(dialogs.pending(), 0);
    // The rows stand in subject order, although they were entered as 5401, 5101, 1243-3. The
    // selected row 0 is therefore the one added last.
    EXPECT_EQ(rows(list), (QStringList{u"1243-3|3"_s, u"5101|2"_s, u"5401|1"_s}));
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{0});
    EXPECT_EQ(links(2), (QStringList{u"1243-3|3|"_s, u"5101|2|"_s, u"5401|1|"_s}));
    EXPECT_EQ(logNotes(110), QStringList());
}

TEST_F(PzMakerLinkDlgTest, ModifyWritesAndLogsOnlyAChangeAndDeleteLogsEachRow)
{
    CPzMakerLinkDlg dialog(ledger());
    dialog.Create();
    showCategory(dialog, 0);
    CPzMakerLinkList& list = *dialog.GetLinkList();
    // Both tables are captured, since a modification can change the association as well as the
    // marks of the subjects.
    const QStringList before = dump(ledger(), u"PzMakerKno"_s) + dump(ledger(), u"SUBT"_s);

    // Unchanged: closes, nothing written or logged.
    list.SelectOnly(1);
    {
        VkModalScript dialogs;
        dialogs.then([](CVkDlg& item) {
            EXPECT_EQ(item.windowTitle(), u"修改凭证生成器数据关联项"_s);
            item.SendCommand(IDOK);
        });
        list.SendCommand(VkCmd::Modify);
        // The result shows that OK closed the dialog, so the missing log entry is not the effect
        // of a cancelled one.
        EXPECT_EQ(dialogs.shown().at(0).result, IDOK);
    }
    EXPECT_EQ(dump(ledger(), u"PzMakerKno"_s) + dump(ledger(), u"SUBT"_s), before);
    EXPECT_EQ(logNotes(110).size(), 0);

    // Changed: the row and the marks follow, one entry.
    {
        VkModalScript dialogs;
        dialogs.then([](CVkDlg& item) {
            EXPECT_EQ(edits(item, 3), (QStringList{u"1243-2"_s, QString(), u"2"_s}));
            setEdits(item, {u"1243-3"_s, u"02"_s, u"2"_s});
            item.SendCommand(IDOK);
        });
        list.SendCommand(VkCmd::Modify);
    }
    EXPECT_EQ(rows(list), (QStringList{u"1243-1||1"_s, u"1243-3|02|2"_s}));
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{1});
    // 1243-2 has lost its only row of the category and goes back to 0, while 1243-3 takes the mark
    // over.
    EXPECT_EQ(mark("1243-2"), u"0"_s);
    EXPECT_EQ(mark("1243-3"), u"1"_s);
    EXPECT_EQ(logNotes(110).size(), 1);

    // Delete answered No keeps the row; Yes removes it, selects the row now in its place and
    // resets the subject's mark with its last row of the category.
    PromptScript prompts;
    // Three Delete commands follow, and each uses up one answer in this order.
    prompts.answer(IDNO).answer(IDYES).answer(IDYES);
    list.SendCommand(VkCmd::Delete);
    EXPECT_EQ(list.GetItemCount(), 2);
    list.SendCommand(VkCmd::Delete);
    EXPECT_EQ(rows(list), QStringList{u"1243-1||1"_s});
    EXPECT_EQ(list.GetSelectedItems(), QList<int>{0});
    EXPECT_EQ(mark("1243-3"), u"0"_s);
    list.SendCommand(VkCmd::Delete);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(links(0), QStringList());
    EXPECT_EQ(mark("1243-1"), u"0"_s);
    EXPECT_EQ(prompts.messages(), QStringList(3, u"真的要删除吗？"_s));
    // One entry for the modification and one for each of the two rows deleted. The deletion
    // answered No leaves none.
    EXPECT_EQ(logNotes(110).size(), 3);
}

TEST_F(PzMakerLinkDlgTest, EachBrowseButtonOpensItsPickerAndTakesTheCode)
{
    JetDb source;
    CPzMaker maker;
    maker.Load(ledger());
    ASSERT_TRUE(maker.OpenSourceFile(0, &source));
    // Each button sits one id above the edit it fills: 1002 for the subject in 1001, 1005 and 1008
    // for the codes in 1004 and 1007. The same button opens a different picker from one category
    // to the next, such as 917 in category 1 and 936 in category 8.
    const struct {
        int rn, button;
        unsigned templateId;
        QString pick, name;  // the row picked and its name (column 1)
    } cases[] = {
        {0, 1002, 860, u"5401"_s, u"主营业务成本"_s}, {0, 1005, 916, u"02"_s, u"二号库"_s},
        {0, 1008, 917, u"3"_s, u"毛巾"_s},             {1, 1005, 917, u"2"_s, u"日用品"_s},
        {3, 1005, 941, u"1"_s, u"一车间"_s},           {6, 1005, 941, u"1"_s, u"供应商甲"_s},
        {7, 1005, 941, u"2"_s, u"客户丙"_s},           {8, 1005, 936, u"0002"_s, u"工行"_s},
        {10, 1005, 941, u"1"_s, u"零售点一"_s},
    };
    for (const auto& c : cases) {
        // Category and button packed into one number for the failure output: category 3 with
        // button 1005 reads 31005.
        SCOPED_TRACE(c.rn * 10000 + c.button);
        // The number of codes is taken from the category's captions, so the dialog is built with
        // as many code fields as the category has.
        const int n = int(maker.m_sources[0].categories[c.rn].captions.size());
        CPzMakerLinkItemDlg dialog(n, ledger(), source);
        dialog.m_nRn = c.rn;
        dialog.Create();
        VkModalScript dialogs;
        dialogs.then([&c](CVkDlg& picker) {
            EXPECT_EQ(picker.GetTemplateId(), c.templateId);
            CVkListCtrl* list = nullptr;
            // The pickers are of three classes that hand out their list in different ways, so the
            // type is found by trying each cast. A picker of another class leaves the pointer null
            // and fails the check below.
            if (auto* codes = dynamic_cast<CVkCodeListDlg*>(&picker))
                list = &codes->GetCodeList();
            else if (auto* warehouses = dynamic_cast<CGdLibDlg*>(&picker))
                list = warehouses->GetList();
            else if (auto* accounts = dynamic_cast<CMoneyDirDlg*>(&picker))
                list = accounts->GetList();
            ASSERT_TRUE(list);
            // Any preselected row is dropped first, so that the code taken over is the one picked
            // here.
            list->ClearSelection();
            const int row = list->SelectItemByText(c.pick);
            ASSERT_GE(row, 0);
            EXPECT_EQ(list->GetItemText(row, 1).trimmed(), c.name);
            picker.SendCommand(IDOK);
        });
        dialog.SendCommand(c.button);
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(dialog.GetDlgItemAs<CVkEdit>(c.button - 1)->text(), c.pick);
    }
}

// Typed by keys alone: Tab and Enter go from the subject to the first code and on to the
// second, the pickers being reached by a click (or Alt+B); where every code is left empty the
// row would post each document of the category to the subject, so the dialog asks, and 否
// keeps it open on the first code with nothing stored.
TEST_F(PzMakerLinkDlgTest, KeysGoFromFieldToFieldAndAllCodesEmptyIsAsked)
{
    JetDb source;
    CPzMaker maker;
    maker.Load(ledger());
    ASSERT_TRUE(maker.OpenSourceFile(0, &source));
    CPzMakerLinkItemDlg dialog(2, ledger(), source);
    dialog.m_nRn = 0;
    dialog.Create();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* subject = dialog.GetDlgItemAs<CVkEdit>(1001);
    auto* first = dialog.GetDlgItemAs<CVkEdit>(1004);
    auto* second = dialog.GetDlgItemAs<CVkEdit>(1007);
    ASSERT_TRUE(subject && first && second);
    for (const auto& [key, text] : {std::pair{Qt::Key_Tab, u"\t"_s}, std::pair{Qt::Key_Return, u"\r"_s}}) {
        // Focus returns to the subject for each key, so Tab and Enter are both tried over the
        // whole way and neither stops on the browse buttons between the fields.
        subject->setFocus();
        PressUserKey(subject, key, Qt::NoModifier, text);
        EXPECT_EQ(dialog.focusWidget(), first) << "key " << key;
        PressUserKey(first, key, Qt::NoModifier, text);
        EXPECT_EQ(dialog.focusWidget(), second) << "key " << key;
    }

    setEdits(dialog, {u"1243-3"_s, u""_s, u""_s});
    const QStringList before = links(0);
    {
        PromptScript prompts;
        prompts.answer(IDNO);
        // The question is put inside ValidateInput, so No makes it return false like any other
        // refusal. The message has to name the subject that would take all the documents.
        EXPECT_FALSE(dialog.ValidateInput());
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONQUESTION));
        EXPECT_TRUE(prompts.shown()[0].text.contains(u"1243-3"_s)) << prompts.shown()[0].text.toStdString();
        EXPECT_EQ(links(0), before);
        EXPECT_EQ(dialog.focusWidget(), first);
    }
    {
        PromptScript prompts;
        prompts.answer(IDYES);
        // The same dialog with unchanged fields is asked again; Yes stores exactly one row.
        EXPECT_TRUE(dialog.ValidateInput());
        EXPECT_EQ(links(0).size(), before.size() + 1);
    }
}

} // namespace
