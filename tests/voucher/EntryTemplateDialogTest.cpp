/*
 * Drives the entry template dialog, which shows the templates (AutDir) in one list and the lines
 * of the selected template (AutCer) in another. Its commands open further dialogs, and one script
 * serves them all: handlers are used in the order in which dialogs open, so a handler that sends a
 * command is suspended while the following ones run. The sequence of script.then calls must
 * therefore match the nesting. Tests then compare the messages shown, a dump of both tables and
 * the operation log.
 */
#include "EntryTemplateSupport.h"

#include "platform/Clipboard.h"
#include "ui/ListClipboard.h"
#include "ui/VkEdit.h"
#include "voucher/ZwAutDirDlg.h"

#include "app/CmdTarget.h"

#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace {

class EntryTemplateDialogTest : public EntryTemplateTest {
public:
    void SetUp() override
    {
        EntryTemplateTest::SetUp();
        // Right 0121 opens the templates and 0122 is needed as well to change them; one test below
        // takes 0122 away again.
        app.GetYearFile().m_strRights = QStringLiteral("0121,0122");
        startLog();
    }
    // An edit field may be a single-line or a multi-line control, so both kinds are tried. An id
    // that matches neither is passed over without an error.
    static void type(CVkDlg& dlg, int id, const QString& text)
    {
        if (auto* edit = dlg.GetDlgItemAs<QLineEdit>(id))
            edit->setText(text);
        else if (auto* box = dlg.GetDlgItemAs<QPlainTextEdit>(id))
            box->setPlainText(text);
    }
    static QString text(CVkDlg& dlg, int id) { return dlg.GetDlgItemAs<QLineEdit>(id)->text(); }
    // Fills the template edit dialog and presses 确认.
    static VkModalScript::Handler editTemplate(const QString& number, const QString& name, QString* proposed = nullptr)
    {
        // Captures by value because the handler runs long after the arguments are gone. `proposed`
        // is copied only as a pointer, so its target must outlive the script.
        return [=](CVkDlg& dlg) {
            if (proposed)
                *proposed = text(dlg, CZwAutDirEditDlg::IDC_NUMBER);
            type(dlg, CZwAutDirEditDlg::IDC_NUMBER, number);
            type(dlg, CZwAutDirEditDlg::IDC_NAME, name);
            dlg.SendCommand(IDOK);
        };
    }
    // Joins the first `columns` cells of each row with bars, for example "7|计提工资|0".
    static QStringList rows(const VkListWindow& list, int columns)
    {
        QStringList out;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            QStringList cells;
            for (int c = 0; c < columns; ++c)
                cells << list.GetItemText(row, c);
            out << cells.join(u'|');
        }
        return out;
    }
};

TEST_F(EntryTemplateDialogTest, AddModifyAndDeleteTemplatesWithTheirMessages)
{
    PromptScript prompts;
    QString proposed;
    QStringList shownRows, caption;
    VkModalScript script;
    script.then([&](CVkDlg& dlg) {
        auto& dir = static_cast<CZwAutDirDlg&>(dlg);
        EXPECT_TRUE(dir.GetDlgItem(CZwAutDirDlg::IDC_NEW)->isEnabled());
        // After a save the edit dialog opens again for the next template, so this one command uses
        // up three handlers: two that save and one that cancels.
        dir.SendCommand(CZwAutDirDlg::IDC_NEW);
        // This one uses a single handler. It ends with a refusal, so nothing is added the second
        // time.
        dir.SendCommand(CZwAutDirDlg::IDC_NEW);
        shownRows = rows(*dir.GetTemplateList(), 3);
        caption << dir.m_strCaption;
        // Row 0 is template 7. After the change the caption names 70, so the selection follows the
        // template to its new number and place.
        dir.GetTemplateList()->SelectOnly(0);
        dir.SendCommand(CZwAutDirDlg::IDC_MODIFY);
        caption << dir.m_strCaption;
        dir.GetTemplateList()->SelectAll();
        dir.SendCommand(CZwAutDirDlg::IDC_DELETE);
    });
    // New: the proposal, the name check, then a saved template; the dialog reopens until cancelled.
    script.then([&](CVkDlg& dlg) {
        proposed = text(dlg, CZwAutDirEditDlg::IDC_NUMBER);
        // The empty name is refused and the dialog stays open, so the same handler can go on to
        // fill it in properly.
        type(dlg, CZwAutDirEditDlg::IDC_NAME, QString());
        dlg.SendCommand(IDOK);
        editTemplate(QStringLiteral("7"), QStringLiteral("计提工资"))(dlg);
    });
    script.then(editTemplate(QStringLiteral("8"), QStringLiteral("结转成本")));
    script.cancel();
    // A second new: the proposal follows the highest number; a taken number is refused.
    script.then([&](CVkDlg& dlg) {
        // The highest number, 8, plus one.
        EXPECT_EQ(text(dlg, CZwAutDirEditDlg::IDC_NUMBER), QStringLiteral("9"));
        // 8 is already taken. The field is then emptied to reach the separate message for a
        // missing number.
        editTemplate(QStringLiteral("8"), QStringLiteral("重号"))(dlg);
        type(dlg, CZwAutDirEditDlg::IDC_NUMBER, QString());
        dlg.SendCommand(IDOK);
    });
    // Modify 7 into 70 with flag 3.
    script.then([&](CVkDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("修改自动凭证模板目录..."));
        dlg.GetDlgItemAs<QComboBox>(CZwAutDirEditDlg::IDC_FLAG)->setCurrentIndex(3);
        editTemplate(QStringLiteral("70"), QStringLiteral("计提工资"))(dlg);
    });
    // This line waits under number 7 before the template exists. It must move along when 7 becomes
    // 70 and go when 70 is deleted; left behind at either step, it would show in the final dump.
    // The first proposal is still 1, so lines do not count towards the next template number.
    ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("7"), entry(QStringLiteral("1"), QStringLiteral("6602")), db()));
    CZwAutDirDlg dlg(&db(), false);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);  // the last templates deleted close it
    EXPECT_EQ(proposed, QStringLiteral("1"));
    EXPECT_EQ(shownRows, QStringList({"7|计提工资|0", "8|结转成本|0"}));
    EXPECT_EQ(caption, QStringList({"(8)结转成本的分录：", "(70)计提工资的分录："}));
    EXPECT_EQ(prompts.messages(), QStringList({"模板名称不能为空，请重输!", "模板序号已存在，请重输!",
                                               "模板序号不能为空，请重输!"}));
    EXPECT_EQ(dumpTemplates(db()), QStringList());
    // Each save is logged once, and deleting both templates gives one entry that names them. The
    // order is 8 before 70, by number and not as text. Refused attempts are not logged.
    EXPECT_EQ(logEntries(), QStringList({"103|增加凭证分录模板", "103|增加凭证分录模板", "103|修改凭证分录模板",
                                         "103|删除分录模板：结转成本 计提工资"}));
}

TEST_F(EntryTemplateDialogTest, LinesAreCheckedInOrderSavedAndDeleted)
{
    ASSERT_TRUE(tmpl(QStringLiteral("3"), QStringLiteral("计提")).Insert(db()));
    PromptScript prompts;
    QStringList lineRows, stored;
    VkModalScript script;
    script.then([&](CVkDlg& dlg) {
        auto& dir = static_cast<CZwAutDirDlg&>(dlg);
        // Moves the focus to the list of lines, so that New and Delete act on lines and not on
        // templates.
        dir.SetFocusList(false);
        dir.SendCommand(CZwAutDirDlg::IDC_NEW);
        lineRows = rows(*dir.GetLineList(), 6);
        // Dumped before the deletion, so that the saved lines can be checked after the dialog is
        // gone.
        stored = dumpTemplates(db());
        snapshot(dir, QStringLiteral("2-template-with-two-lines"));
        dir.GetLineList()->SelectAll();
        dir.SendCommand(CZwAutDirDlg::IDC_DELETE);
    });
    script.then([&](CVkDlg& line) {
        EXPECT_EQ(line.windowTitle(), QStringLiteral("增加模板(3)分录取数公式..."));
        EXPECT_EQ(text(line, CZwAutCerEditDlg::IDC_NUMBER), QStringLiteral("1"));
        // Each step corrects one field and presses OK again, so each press meets the next check.
        // Number 1 is proposed, so the first press complains about the summary; clearing the
        // number then shows that it is checked before the summary. The last step completes the
        // line and saves it.
        const struct {
            int id;
            const char16_t* value;
        } steps[] = {{CZwAutCerEditDlg::IDC_NUMBER, u""},        {CZwAutCerEditDlg::IDC_NUMBER, u"2"},
                     {CZwAutCerEditDlg::IDC_SUMMARY, u"计提工资"}, {CZwAutCerEditDlg::IDC_SUBJECT, u"6602"},
                     {CZwAutCerEditDlg::IDC_AMOUNT, u"fj(pk(),#y) {O'Neil}"}};
        line.SendCommand(IDOK);
        for (const auto& s : steps) {
            type(line, s.id, QString::fromUtf16(s.value));
            line.SendCommand(IDOK);
        }
    });
    // The dialog reopens with 2 + 1 = 3 as the number. Summary and amount are carried over from
    // the line just saved, so this handler does not type them.
    script.then([&](CVkDlg& line) {
        EXPECT_EQ(text(line, CZwAutCerEditDlg::IDC_NUMBER), QStringLiteral("3"));
        type(line, CZwAutCerEditDlg::IDC_NUMBER, QStringLiteral("2"));
        // Credit together with in-use is stored as -2 in the table, while the first line, left at
        // its default choices, is stored as 1.
        line.GetDlgItemAs<QRadioButton>(CZwAutCerEditDlg::IDC_CREDIT)->setChecked(true);
        line.GetDlgItemAs<QRadioButton>(CZwAutCerEditDlg::IDC_IN_USE)->setChecked(true);
        // Opens the subject dialog, so the next handler runs in the middle of this one. The
        // subject picked there replaces the 6602 carried over.
        line.SendCommand(CZwAutCerEditDlg::IDC_PICK);  // the subject dialog picks 1001
        snapshot(line, QStringLiteral("1-line-after-picking"));
        line.SendCommand(IDOK);
        // 2 was refused as taken. 5 is accepted although 3 and 4 are unused, so line numbers may
        // have gaps.
        type(line, CZwAutCerEditDlg::IDC_NUMBER, QStringLiteral("5"));
        line.SendCommand(IDOK);
    });
    script.then([&](CVkDlg& subjects) {
        subjects.GetDlgItemAs<QLineEdit>(1000)->setText(QStringLiteral("1001"));
        snapshot(subjects, QStringLiteral("0-subject-picker"));
        subjects.SendCommand(IDOK);
    });
    // Answers the line dialog that reopens after the second save; without it New would have no
    // end.
    script.cancel();
    CZwAutDirDlg dlg(&db(), false);
    dlg.DoModal();
    EXPECT_EQ(prompts.messages(),
              QStringList({"分录摘要不能为空，请重输!", "分录序号不能为空，请重输!", "分录摘要不能为空，请重输!",
                           "会计科目不能为空，请重输!", "分录金额取数分式不能为空，请重输!", "分录序号已存在，请重输!"}));
    // The amount box keeps what the formula template allows: the apostrophe is not typed.
    EXPECT_EQ(lineRows, QStringList({"2|计提工资|6602|借|fj(pk(),#y) {ONeil}|", "5|计提工资|1001|贷|fj(pk(),#y) {ONeil}|"}));
    EXPECT_EQ(stored, QStringList({"AutDir|3|计提|0", "AutCer|3|2|计提工资|6602|1|fj(pk(),#y) {ONeil}|",
                                   "AutCer|3|5|计提工资|1001|-2|fj(pk(),#y) {ONeil}|"}));
    // Deleting all lines leaves the template itself in place.
    EXPECT_EQ(dumpTemplates(db()), QStringList({"AutDir|3|计提|0"}));
    EXPECT_EQ(logEntries(), QStringList({"103|增加凭证分录模板记录", "103|增加凭证分录模板记录", "103|删除凭证分录模板记录"}));
}

TEST_F(EntryTemplateDialogTest, PickingReturnsTheNumberAndRightsGateEditing)
{
    ASSERT_TRUE(tmpl(QStringLiteral("1"), QStringLiteral("甲")).Insert(db()));
    ASSERT_TRUE(tmpl(QStringLiteral("2"), QStringLiteral("乙")).Insert(db()));
    ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("2"), entry(QStringLiteral("1"), QStringLiteral("6602")), db()));
    // Leaves only the right to open the templates.
    app.GetYearFile().m_strRights = QStringLiteral("0121");
    VkModalScript script;
    script.then([&](CVkDlg& dlg) {
        auto& dir = static_cast<CZwAutDirDlg&>(dlg);
        for (int id : {CZwAutDirDlg::IDC_NEW, CZwAutDirDlg::IDC_MODIFY, CZwAutDirDlg::IDC_DELETE})
            EXPECT_FALSE(dir.GetDlgItem(id)->isEnabled()) << id;
        CZwAutDirList& templates = *dir.GetTemplateList();
        // The list has its own commands beside the buttons, and they must follow the same right.
        // Copy and Open stay enabled because they change nothing in the file.
        for (int command : {VkCmd::New, VkCmd::Modify, VkCmd::Delete, VkCmd::Paste})
            EXPECT_FALSE(templates.IsCommandEnabled(command)) << command;
        EXPECT_TRUE(templates.IsCommandEnabled(VkCmd::Copy));
        EXPECT_TRUE(templates.IsCommandEnabled(VkCmd::Open));
        // SendCommand goes past the disabled button, so the command itself must refuse.
        dir.SendCommand(CZwAutDirDlg::IDC_DELETE);  // refused: nothing happens
        templates.SelectOnly(1);
        dir.SendCommand(IDOK);
    });
    // Opened for picking: OK ends the dialog and leaves the number of the selected template in
    // m_strChosen.
    CZwAutDirDlg dlg(&db(), true);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strChosen, QStringLiteral("2"));
    // Two templates and one line, all still there.
    EXPECT_EQ(dumpTemplates(db()).size(), 3);
    EXPECT_TRUE(logEntries().isEmpty());
}

TEST_F(EntryTemplateDialogTest, CopyAndPasteBetweenYearFilesSkipExistingNumbers)
{
    ASSERT_TRUE(tmpl(QStringLiteral("1"), QStringLiteral("源一"), 2).Insert(db()));
    ASSERT_TRUE(tmpl(QStringLiteral("2"), QStringLiteral("源二")).Insert(db()));
    for (const char* rn : {"1", "2"})
        ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("1"), entry(QString::fromLatin1(rn), QStringLiteral("6602")), db()));
    JetDb& other = otherYear();
    ASSERT_TRUE(tmpl(QStringLiteral("2"), QStringLiteral("目标二")).Insert(other));
    ASSERT_TRUE(CZwAutCer::Insert(QStringLiteral("2"), entry(QStringLiteral("2"), QStringLiteral("1001")), other));
    const QString otherPath = other.GetName();
    // Closed here so that it can be opened again below under the name `target`.
    other.Close();

    PromptScript prompts;
    VkModalScript script;
    script.then([&](CVkDlg& dlg) {
        auto& dir = static_cast<CZwAutDirDlg&>(dlg);
        dir.GetTemplateList()->SelectAll();
        dir.GetTemplateList()->OnCopy();
        dir.GetTemplateList()->OnPaste();  // the same file: refused
        dir.GetTemplateList()->SelectOnly(0);
        // Row 0 is template 1, so its two lines are copied. They go to the clipboard in their own
        // format, separate from that for templates.
        dir.GetLineList()->SelectAll();
        dir.GetLineList()->OnCopy();
    });
    CZwAutDirDlg source(&db(), false);
    source.DoModal();
    EXPECT_EQ(prompts.messages(), QStringList({"不能就地粘贴！"}));

    JetDb target;
    target.Open(otherPath);
    QString copiedLines;
    ASSERT_TRUE(GetClipboardText(copiedLines, CF_ZWAUTCER));
    script.then([&](CVkDlg& dlg) {
        auto& dir = static_cast<CZwAutDirDlg&>(dlg);
        dir.GetTemplateList()->SelectItemByText(QStringLiteral("2"));
        dir.GetLineList()->OnPaste();  // lines 1 and 2 of template 1 into template 2: 2 is taken
    });
    CZwAutDirDlg lines(&target, false);
    lines.DoModal();
    EXPECT_EQ(column(QStringLiteral("Select Trim(KNO) From AutCer Where N=2 Order By RN"), {}, target),
              QStringList({"6602", "1001"}));

    // The clipboard text holds only the path of the source file and the template numbers, so the
    // paste has to read the templates and their lines from that file.
    PutClipboardText(BuildListClipboardText(false, db().GetName(), {QStringLiteral("1"), QStringLiteral("2")}),
                     CF_ZWAUTDIR);
    script.then([&](CVkDlg& dlg) {
        static_cast<CZwAutDirDlg&>(dlg).GetTemplateList()->OnPaste();
        snapshot(dlg, QStringLiteral("3-pasted-into-2008"));
    });
    CZwAutDirDlg templates(&target, false);
    templates.DoModal();
    // Template 1 arrives with its flag 2 and both lines. Template 2 exists in the target and is
    // skipped, so it keeps its own name.
    EXPECT_EQ(dumpTemplates(target),
              QStringList({"AutDir|1|源一|2", "AutDir|2|目标二|0", "AutCer|1|1|摘要1|6602|1|100|", "AutCer|1|2|摘要2|6602|1|100|",
                           "AutCer|2|1|摘要1|6602|1|100|", "AutCer|2|2|摘要2|1001|1|100|"}));
    target.Close();
    EXPECT_EQ(logEntries(), QStringList({"103|从" + db().GetName() + "粘贴凭证分录模板记录",
                                         "103|从" + db().GetName() + "粘贴凭证分录模板"}));
}

} // namespace

namespace {

TEST_F(EntryTemplateDialogTest, TheLedgerSetupCommandOpensTheTemplates)
{
    for (const char* rights : {"0121", ""}) {
        app.GetYearFile().m_strRights = QString::fromLatin1(rights);
        CCmdUI ui(ID_ZW_ENTRY_TEMPLATES);
        // The command counts as handled even without the right; only its enabled state differs.
        EXPECT_TRUE(app.OnCmdMsg(ID_ZW_ENTRY_TEMPLATES, &ui));
        EXPECT_EQ(ui.m_bEnabled, *rights != 0) << rights;
    }
    // The last round of the loop left the rights empty, so they must be set again before the
    // command is run.
    app.GetYearFile().m_strRights = QStringLiteral("0121");
    VkModalScript script;
    script.cancel();
    app.OnCmdMsg(ID_ZW_ENTRY_TEMPLATES, nullptr);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].templateId, std::uint32_t(CZwAutDirDlg::IDD));
}

} // namespace
