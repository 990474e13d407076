/*
 * Runs the variable table dialog and its nested edit dialog from scripts, then checks the
 * resulting table, the questions asked and the selected rows. RunTable queues the handler for the
 * outer dialog first and the edit dialog handlers after it, opens the dialog modally and gathers
 * what happened into a TableRun. EditHandler builds the nested handlers from a list of names to
 * try. Tests then compare the TableRun with literal variables, so row order matters as much as
 * content. The clipboard outlives a single dialog, which lets one run copy and later runs paste.
 */
#include "formula/FormulaTestSupport.h"
#include "formula/VkVarTabDlg.h"
#include "platform/Clipboard.h"
#include "ui/VkEdit.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

// The default module 0 is the one whose defaults are the shared variables; another number makes
// the table belong to that module.
CVkVarTab Table(std::initializer_list<CVkVar> vars, int module = 0)
{
    CVkVarTab table;
    table.nSoft = module;
    table.vars = vars;
    return table;
}

// The three differ in type on purpose: 4, 5 and 100 show as 数值, 字符 and 自动 in the list. kC also has
// no note, which covers the empty text.
const CVkVar kA(u"#a"_s, u"1+1"_s, 4, u"甲"_s);
const CVkVar kB(u"#b"_s, u"\"2\""_s, 5, u"乙"_s);
const CVkVar kC(u"#c"_s, u"3"_s, 100, QString());

struct TableRun {
    int result = 0;
    CVkVarTab table;  // the dialog's result table
    std::vector<PromptRecord> prompts;
    std::vector<VkModalScript::Record> dialogs;
    // Read after the action but before the closing command, while the list still shows the state
    // the action left.
    QList<int> selectedAfter;
};

// Runs dialog 820 on the table: the action works on its list, then OK (or Cancel) closes
// it. Nested edit dialogs take the handlers queued by `edits`.
TableRun RunTable(const CVkVarTab& table, const std::function<void(CVkVarTabDlg&)>& action, std::vector<int> answers = {},
             std::vector<VkModalScript::Handler> edits = {}, bool ok = true)
{
    TableRun run;
    PromptScript prompts;
    // Answers are given in the order in which the questions are expected, so {IDYES, IDNO} would
    // accept the first and refuse the second.
    for (int a : answers)
        prompts.answer(a);
    VkModalScript script;
    // This handler has to be queued first because the table dialog opens first. Edit dialogs open
    // while the action is still running and take the handlers queued after it.
    script.then([&](CVkDlg& d) {
        // The cast holds because the first handler meets the outer dialog, which is created below
        // as a CVkVarTabDlg.
        auto& dlg = static_cast<CVkVarTabDlg&>(d);
        action(dlg);
        run.selectedAfter = dlg.GetList()->GetSelectedItems();
        d.SendCommand(ok ? IDOK : IDCANCEL);
    });
    for (auto& edit : edits)
        script.then(std::move(edit));
    CVkVarTabDlg dlg(table);
    run.result = dlg.DoModal();
    // The edited table is taken from the dialog after DoModal returns; the table passed in is a
    // const reference and keeps its old content for comparison.
    run.table = dlg.m_tabResult;
    run.prompts = prompts.shown();
    run.dialogs = script.shown();
    return run;
}

QStringList Column(CVkVarTabDlg& dlg, int column)
{
    QStringList texts;
    for (int row = 0; row < dlg.GetList()->GetItemCount(); ++row)
        texts << dlg.GetList()->GetItemText(row, column);
    return texts;
}

class VkVarTabDlgTest : public FormulaFileTest {};

TEST_F(VkVarTabDlgTest, CopiedVariablesPasteIntoAnotherTableAskingBeforeOverwriting)
{
    // Copy #a and #b out of one table.
    RunTable(
        Table({kA, kB, kC}),
        [](CVkVarTabDlg& dlg) {
            // SetItemSelected adds to the selection, so both rows end up selected; SelectOnly
            // would drop the first.
            dlg.GetList()->SetItemSelected(0, true);
            dlg.GetList()->SetItemSelected(1, true);
            dlg.GetList()->SendCommand(VkCmd::Copy);
        },
        {}, {}, false);
    QString copied;
    ASSERT_TRUE(GetClipboardText(copied, CF_VKVAR));
    // A variable takes four lines: name, formula, type number and note, each closed by a newline.
    // Two variables therefore give eight lines, in list order.
    EXPECT_EQ(copied, u"#a\n1+1\n4\n甲\n#b\n\"2\"\n5\n乙\n"_s);
    EXPECT_FALSE(GetClipboardText(copied, ClipboardFormatText));  // other programs see nothing

    // Shares its name with kB but differs in formula, type and note, so the result shows which of
    // the two survived.
    const CVkVar oldB(u"#b"_s, u"old"_s, 4, u"旧"_s);
    const CVkVar kX(u"#x"_s, u"9"_s, 4, QString());
    // A replaced variable keeps its row and a new one goes to the end. Pasting #a and #b into {#b,
    // #x} asks about #b alone and gives {#b, #x, #a}, with the new or old #b in row 0 depending on
    // the answer.
    const struct {
        const char* what;
        CVkVarTab target;
        std::vector<int> answers;
        QList<CVkVar> expected;
        QStringList asked;
    } cases[] = {
        {"yes replaces", Table({oldB, kX}), {IDYES}, {kB, kX, kA}, {u"#b"_s}},
        {"no keeps", Table({oldB, kX}), {IDNO}, {oldB, kX, kA}, {u"#b"_s}},
        {"into the source, yes", Table({kA, kB, kC}), {IDYES, IDYES}, {kA, kB, kC}, {u"#a"_s, u"#b"_s}},
        {"into the source, no", Table({kA, kB, kC}), {IDNO, IDNO}, {kA, kB, kC}, {u"#a"_s, u"#b"_s}},
        {"empty table", Table({}), {}, {kA, kB}, {}},
    };
    for (const auto& c : cases) {
        const TableRun run = RunTable(c.target, [](CVkVarTabDlg& dlg) { dlg.GetList()->SendCommand(VkCmd::Paste); }, c.answers);
        EXPECT_EQ(run.result, IDOK) << c.what;
        EXPECT_EQ(run.table.vars, c.expected) << c.what;
        // Paste leaves the last row selected even if nothing was added: pasting into the source
        // table selects row 2, which is #c and was not on the clipboard.
        EXPECT_EQ(run.selectedAfter, QList<int>{int(c.expected.size()) - 1}) << c.what;
        // The counts must agree before the loop below uses one index for both lists.
        ASSERT_EQ(run.prompts.size(), c.asked.size()) << c.what;
        for (size_t i = 0; i < run.prompts.size(); ++i) {
            EXPECT_EQ(run.prompts[i].text, u"变量“"_s + c.asked[qsizetype(i)] + u"”已存在，覆盖它吗？"_s) << c.what;
            EXPECT_EQ(run.prompts[i].caption, u"黄牌警告："_s) << c.what;
            // MB_DEFBUTTON2 makes No the default button, so pressing Enter does not overwrite a
            // variable.
            EXPECT_EQ(run.prompts[i].style, unsigned(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2)) << c.what;
        }
    }
}

TEST_F(VkVarTabDlgTest, DefaultsReplaceTheTableAfterTheQuestion)
{
    const QList<CVkVar> shared = {CVkVar(u"#z"_s, u"zw()"_s, 5, u"当前账务数据文件名"_s),
                                  CVkVar(u"#y"_s, u"pzt(1)"_s, 4, u"当前业务月"_s),
                                  CVkVar(u"#y1"_s, u"\"1:\"+str(pzt(1))"_s, 5, u"一月至当前业务月"_s)};
    // The one default expected for module 1. It shares no name with the shared defaults, so a
    // mix-up between the two sources would show.
    const CVkVar moduleDefault(u"#m"_s, u"1"_s, 4, u"模块"_s);
    // The question depends on whether the table has rows, not on whether defaults exist: module 7
    // is asked about and answered yes, yet keeps #a because there is nothing to put in its place.
    const struct {
        const char* what;
        CVkVarTab table;
        std::vector<int> answers;
        QList<CVkVar> expected;
        bool asked;
    } cases[] = {
        {"yes", Table({kA, kB}), {IDYES}, shared, true},
        {"no", Table({kA, kB}), {IDNO}, {kA, kB}, true},
        {"empty shared table, no question", Table({}), {}, shared, false},
        {"a module's table takes its module's defaults", Table({kA}, 1), {IDYES}, {moduleDefault}, true},
        {"a module without defaults leaves the table", Table({kA}, 7), {IDYES}, {kA}, true},
    };
    for (const auto& c : cases) {
        const TableRun run = RunTable(c.table, [](CVkVarTabDlg& dlg) { dlg.GetList()->SendCommand(ID_VKVAR_DEFAULTS); },
                                 c.answers);
        EXPECT_EQ(run.table.vars, c.expected) << c.what;
        // Taking defaults must not move the table to another module.
        EXPECT_EQ(run.table.nSoft, c.table.nSoft) << c.what;
        ASSERT_EQ(run.prompts.size(), c.asked ? 1u : 0u) << c.what;
        if (c.asked) {
            EXPECT_EQ(run.prompts[0].text, u"取默认值时将先清除当前变量表，继续吗？"_s);
            // There is no MB_DEFBUTTON2 here, so Yes is the default, unlike in the overwrite
            // question.
            EXPECT_EQ(run.prompts[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
        }
    }
}

TEST_F(VkVarTabDlgTest, TheListMenuOffersDefaultsInPlaceOfCutAndTheListShowsTypes)
{
    // #d has type 0, which the list is expected to show as 自动, the same text as type 100.
    CVkVarTab table = Table({kA, kB, kC, CVkVar(u"#d"_s, u"4"_s, 0, QString())});
    PutClipboardText(u"正文"_s, ClipboardFormatText);  // nothing of this list's format to paste
    QStringList items;
    QList<int> enabled;
    QStringList types;
    RunTable(table, [&](CVkVarTabDlg& dlg) {
        CVkVarTabList& list = *dlg.GetList();
        for (QAction* action : list.GetContextMenu()->actions())
            items << (action->isSeparator() ? u"-"_s : action->text());
        // One selected row is what Modify needs; with none or several it would be missing from the
        // enabled commands.
        list.SelectOnly(0);
        for (int command : {VkCmd::Open, VkCmd::Modify, VkCmd::Delete, VkCmd::Copy, VkCmd::Cut, VkCmd::Paste,
                            ID_VKVAR_DEFAULTS})
            if (list.IsCommandEnabled(command))
                enabled << command;
        types = Column(dlg, 2);
    });
    const qsizetype defaults = items.indexOf(u"取默认值"_s);
    // indexOf gives -1 for a missing entry, so this also guards the indexing below. At least one
    // item has to stand before the defaults entry.
    ASSERT_GE(defaults, 1);
    EXPECT_EQ(items[defaults + 1], u"-"_s);
    EXPECT_EQ(items[defaults + 2], u"复制(&C)\tCtrl+C"_s);
    EXPECT_FALSE(items.contains(u"剪切(&T)\tCtrl+X"_s));
    // The order follows the loop above. Cut stays disabled despite the selected row, and Paste
    // because the clipboard holds ordinary text.
    EXPECT_EQ(enabled, (QList<int>{VkCmd::Open, VkCmd::Modify, VkCmd::Delete, VkCmd::Copy, ID_VKVAR_DEFAULTS}));
    EXPECT_EQ(types, (QStringList{u"数值"_s, u"字符"_s, u"自动"_s, u"自动"_s}));
}

// Fills dialog 822 and presses its OK; records the message it showed, if any, and whether it
// stayed open.
struct EditStep {
    QString name;
    QString message;  // "" accepted
};

// Tries the steps in order within one open dialog: a refused name leaves it open for the next
// step, an accepted one closes it. So an accepted step belongs at the end. The handler runs later,
// inside RunTable, and the caption and prefill targets must still exist then.
VkModalScript::Handler EditHandler(std::vector<EditStep> steps, QString* caption = nullptr,
                                   QStringList* prefill = nullptr, const QString& formula = QString())
{
    return [=](CVkDlg& d) {
        auto* name = d.GetDlgItemAs<CVkEdit>(1045);
        ASSERT_NE(name, nullptr);
        if (caption)
            *caption = d.windowTitle();
        // Collected before anything is typed: name, formula, note, then the id of the checked type
        // button. With no button or two checked the list has the wrong length, and the caller's
        // comparison fails.
        if (prefill) {
            *prefill << name->text() << d.GetDlgItemAs<QPlainTextEdit>(1046)->toPlainText()
                     << d.GetDlgItemAs<QLineEdit>(1047)->text();
            for (int id : {1059, 1060, 1053})
                if (d.GetDlgItemAs<QRadioButton>(id)->isChecked())
                    *prefill << QString::number(id);
        }
        if (!formula.isEmpty())
            d.GetDlgItemAs<QPlainTextEdit>(1046)->setPlainText(formula);
        for (const EditStep& step : steps) {
            // A new script for each step, so the messages compared below come from this press of
            // OK alone.
            PromptScript prompts;
            name->setText(step.name);
            d.SendCommand(1062);
            EXPECT_EQ(prompts.messages(), step.message.isEmpty() ? QStringList() : QStringList{step.message})
                << step.name.toStdString();
            EXPECT_EQ(d.isVisible(), !step.message.isEmpty()) << step.name.toStdString();
            if (!step.message.isEmpty()) {
                EXPECT_EQ(prompts.shown()[0].style & MB_ICONMASK, unsigned(MB_ICONERROR));
                // After a refusal the focus has to be on the name, ready for correction.
                EXPECT_EQ(d.focusWidget(), name);
            }
        }
        // If the last name was refused the dialog is still open, and without this its modal loop
        // would not end.
        if (d.isVisible())
            d.SendCommand(IDCANCEL);
    };
}

// The message is compared as a whole, including the two carriage returns in its middle.
const QString kNameRule = u"变量名必须是以“#”开始且由“数字、字母”构\r\r成的非空字符串！“#”必须在第一位。"_s;

TEST_F(VkVarTabDlgTest, AddTakesTheSelectedRowsValuesAndChecksTheName)
{
    QString caption;
    QStringList prefill;
    // The refused names cover a bare "#", a "#" that is not first, a second "#", and a name that
    // row 0 already uses. The last step, #n, is accepted and ends the dialog.
    const TableRun run = RunTable(
        Table({kA, kB}),
        [](CVkVarTabDlg& dlg) {
            dlg.GetList()->SelectOnly(1);
            // In the table dialog 1059 is the add button; in the edit dialog the same id is the
            // type button for 字符.
            dlg.SendCommand(1059);
        },
        {},
        {EditHandler({{u"#"_s, kNameRule},
                      {u"a#"_s, kNameRule},
                      {u"#a#b"_s, kNameRule},
                      {u"#a"_s, u"变量名“#a”已被使用！"_s},
                      {u"#n"_s, QString()}},
                     &caption, &prefill)});
    EXPECT_EQ(caption, u"新增变量"_s);
    // The name starts as "#"; formula, note and type come from the selected row.
    EXPECT_EQ(prefill, (QStringList{u"#"_s, u"\"2\""_s, u"乙"_s, u"1059"_s}));
    // The new variable goes to the end with kB's formula, type and note, and kB itself is
    // unchanged.
    EXPECT_EQ(run.table.vars, (QList<CVkVar>{kA, kB, CVkVar(u"#n"_s, u"\"2\""_s, 5, u"乙"_s)}));
    EXPECT_EQ(run.selectedAfter, QList<int>{2});
}

TEST_F(VkVarTabDlgTest, ModifyKeepsOrRenamesButNeverToAUsedName)
{
    QString caption;
    QStringList prefill;
    // A variable may keep its own name: #b is refused because another row has it, while #c is
    // accepted for the row being edited. The formula 5*2 is typed once and must survive the
    // refused attempt.
    const TableRun kept = RunTable(
        Table({kA, kB, kC}),
        [](CVkVarTabDlg& dlg) {
            dlg.GetList()->SelectOnly(2);
            dlg.SendCommand(1003);
        },
        {}, {EditHandler({{u"#b"_s, u"变量名“#b”已被使用！"_s}, {u"#c"_s, QString()}}, &caption, &prefill, u"5*2"_s)});
    EXPECT_EQ(caption, u"修改变量"_s);
    EXPECT_EQ(prefill, (QStringList{u"#c"_s, u"3"_s, QString(), u"1053"_s}));
    EXPECT_EQ(kept.table.vars, (QList<CVkVar>{kA, kB, CVkVar(u"#c"_s, u"5*2"_s, 100, QString())}));
    EXPECT_EQ(kept.selectedAfter, QList<int>{2});

    // Renaming, and choosing the number type.
    const TableRun renamed = RunTable(
        Table({kA, kB}),
        [](CVkVarTabDlg& dlg) {
            dlg.GetList()->SelectOnly(0);
            // Reaches the edit dialog through the list's command, where the run above used button
            // 1003.
            dlg.GetList()->SendCommand(VkCmd::Modify);
        },
        {}, {[](CVkDlg& d) {
            // Clicks away from the stored type and back to check that the buttons exclude each
            // other. 1060 stands for type 4, so the result keeps kA's type.
            d.GetDlgItemAs<QRadioButton>(1059)->click();
            EXPECT_TRUE(d.GetDlgItemAs<QRadioButton>(1059)->isChecked());
            EXPECT_FALSE(d.GetDlgItemAs<QRadioButton>(1060)->isChecked());
            d.GetDlgItemAs<QRadioButton>(1060)->click();
            EXPECT_FALSE(d.GetDlgItemAs<QRadioButton>(1059)->isChecked());
            d.GetDlgItemAs<CVkEdit>(1045)->setText(u"#A"_s);
            d.SendCommand(1062);
        }});
    EXPECT_EQ(renamed.table.vars, (QList<CVkVar>{CVkVar(u"#A"_s, u"1+1"_s, 4, u"甲"_s), kB}));

    // Cancel in the table dialog discards every change.
    const TableRun cancelled = RunTable(
        Table({kA}),
        [](CVkVarTabDlg& dlg) {
            dlg.GetList()->SelectOnly(0);
            dlg.SendCommand(1004);
        },
        {}, {}, false);
    EXPECT_EQ(cancelled.result, IDCANCEL);
    // After Cancel the result table is empty, not the original {#a}, so a caller has to check the
    // result code before using it.
    EXPECT_TRUE(cancelled.table.vars.isEmpty());
}

TEST_F(VkVarTabDlgTest, TheNameFieldTakesOnlyLettersDigitsAndHashUpToTheStoredWidth)
{
    CVkVarTab table;
    // Declared before the edit dialog that takes it as owner, so it is destroyed after that
    // dialog.
    CVkVarTabDlg owner(table);
    CVkVarEditDlg dlg(u"新增变量"_s, QString(), &owner);
    auto* name = dlg.GetDlgItemAs<CVkEdit>(1045);
    ASSERT_NE(name, nullptr);
    for (const QString& ch : {u"a"_s, u"Z"_s, u"7"_s, u"#"_s})
        EXPECT_TRUE(name->IsCharAcceptable(ch)) << ch.toStdString();
    // é and 甲 count as letters in Unicode, so a plain isLetter test would not be enough; just
    // ASCII letters and digits pass, besides "#".
    for (const QString& ch : {u"é"_s, u"甲"_s, u"-"_s, u" "_s, u"'"_s})
        EXPECT_FALSE(name->IsCharAcceptable(ch)) << ch.toStdString();
    // Twelve characters go in and the first ten stay, the width of the SVAR column.
    name->setText(u"#abcdefghijk"_s);
    EXPECT_EQ(name->text(), u"#abcdefghi"_s);
}

TEST_F(VkVarTabDlgTest, DeleteRemovesTheSelectedRowsWithoutAskingAndTheButtonsFollowTheSelection)
{
    const CVkVar kD(u"#d"_s, u"4"_s, 4, QString());
    const CVkVar kE(u"#e"_s, u"5"_s, 4, QString());
    struct States {
        bool modify, remove;
    };
    QList<States> states;
    // Appends the current state of the modify (1003) and delete (1004) buttons, so the position in
    // states follows the order of calls.
    auto buttons = [&](CVkVarTabDlg& dlg) {
        states << States{dlg.GetDlgItem(1003)->isEnabled(), dlg.GetDlgItem(1004)->isEnabled()};
    };
    const TableRun middle = RunTable(Table({kA, kB, kC, kD, kE}), [&](CVkVarTabDlg& dlg) {
        buttons(dlg);  // nothing selected
        // Adds row 1, then row 2 below, passing through one and two selected rows.
        dlg.GetList()->SetItemSelected(1, true);
        buttons(dlg);
        dlg.GetList()->SetItemSelected(2, true);
        buttons(dlg);
        dlg.SendCommand(1004);
        buttons(dlg);
    });
    EXPECT_TRUE(middle.prompts.empty());
    EXPECT_EQ(middle.table.vars, (QList<CVkVar>{kA, kD, kE}));
    // Rows 1 and 2 are gone, so row 1 now holds #d.
    EXPECT_EQ(middle.selectedAfter, QList<int>{1});  // the first removed position
    ASSERT_EQ(states.size(), 4);
    EXPECT_FALSE(states[0].modify);
    EXPECT_FALSE(states[0].remove);
    EXPECT_TRUE(states[1].modify);
    EXPECT_TRUE(states[1].remove);
    // Modify needs exactly one selected row, while delete takes one or more.
    EXPECT_FALSE(states[2].modify);
    EXPECT_TRUE(states[2].remove);
    // The row selected after the deletion counts as a single selection, so modify is available
    // again.
    EXPECT_TRUE(states[3].modify);

    const TableRun last = RunTable(Table({kA, kB, kC}), [](CVkVarTabDlg& dlg) {
        dlg.GetList()->SelectOnly(2);
        dlg.GetList()->SendCommand(VkCmd::Delete);
    });
    EXPECT_EQ(last.table.vars, (QList<CVkVar>{kA, kB}));
    // Row 2 no longer exists after the deletion, so the selection falls back to the new last row.
    EXPECT_EQ(last.selectedAfter, QList<int>{1});

    // Emptied so that index 0 below means the state after the only row is deleted.
    states.clear();
    const TableRun all = RunTable(Table({kA}), [&](CVkVarTabDlg& dlg) {
        dlg.GetList()->SelectOnly(0);
        dlg.SendCommand(1004);
        buttons(dlg);
    });
    EXPECT_TRUE(all.table.vars.isEmpty());
    EXPECT_FALSE(states[0].modify);
    EXPECT_FALSE(states[0].remove);
}

} // namespace
