// The "设置(&S)" commands of the ledger and the single-entry books as the application routes
// them: enabling by right and document window, the same rule inside each handler, the
// variable table of the entry templates, and browsing without the maintenance right.
#include "ZwApp.h"
#include "app/VkChildFrm.h"
#include "app/VkMainFrm.h"
#include "formula/VkVarTab.h"
#include "formula/VkVarTabDlg.h"
#include "platform/Prompt.h"
#include "support/InventoryFixture.h"
#include "support/WidgetEvents.h"
#include "ui/VkCodeListDlg.h"
#include "ui/VkListCommands.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Drives menu commands by number through the application and checks which are enabled, which
// dialog opens and what reaches the ledger tables. The fixture opens the settings database and the
// main frame, then operatorWith and openDocument set the two conditions the command rules depend
// on: the operator's rights and an active document window. Tests compare QueryCommand with the
// effect of OnCmdMsg, or script the opened dialog and read the tables back. A VkModalScript and,
// where messages matter, a PromptScript are created before each command is sent, so their records
// cover that command alone.
class SetupCommandsTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        ASSERT_TRUE(app.OpenSettingsDatabase());
        ASSERT_TRUE(app.CreateMainFrame());
        frame = app.GetMainFrame();
        startLog();
    }
    void TearDown() override
    {
        if (document)
            document->close();
        Settle();
        InventoryFixture::TearDown();
    }
    // Writes the operator straight into the open year file, so rights can change between commands
    // without logging in again.
    void operatorWith(const QString& opno, const QString& rights)
    {
        app.GetYearFile().m_strOperatorNo = opno;
        app.GetYearFile().m_strRights = rights;
    }
    void openDocument(bool open)
    {
        // Reopening relies on the QPointer turning null once the closed window is destroyed.
        // Asking for the state already in force changes nothing.
        if (open && !document) {
            document = new CVkChildFrm;
            document->setWindowTitle(u"记账凭证"_s);
            document->setWidget(new QWidget);
            frame->AddChildFrame(document);
        } else if (!open && document) {
            document->close();
        }
        Settle();
        ASSERT_EQ(app.IsChildFrameActive(), open);
    }
    // A command that is not in the menu counts as disabled, so a false result does not prove that
    // the item exists.
    static bool enabledIn(const QMenu& menu, int command)
    {
        for (QAction* action : menu.actions())
            if (action->data().toInt() == command)
                return action->isEnabled();
        return false;
    }

    CVkMainFrm* frame = nullptr;
    QPointer<CVkChildFrm> document;
};

TEST_F(SetupCommandsTest, EachCommandIsEnabledByItsRuleAndRefusedDirectlyWithoutIt)
{
    const struct {
        int id;
        const char* right;  // null: always
        bool noDocument;
        unsigned dialog;  // the dialog the command opens
    } commands[] = {
        {43502, nullptr, false, 860}, {43503, "0112", false, 860}, {43804, nullptr, false, 952},
        {43714, "0131", false, 0},    {43501, "0002", false, 863}, {43715, "0132", false, 966},
        {43504, "0120", false, 875},  {43505, "0121", false, 872}, {43119, "0123", false, 820},
        {43708, "0126", true, 942},   {43709, "0127", true, 943},  {40010, "0128", false, 944},
        {43506, "0119", false, 879},  {43507, nullptr, false, 860}, {43508, "0212", false, 860},
    };
    // Collects each right named in the table, so a command added there is granted to operator 201
    // without further edits.
    QStringList every;
    for (const auto& c : commands)
        if (c.right)
            every << QString::fromLatin1(c.right);
    const struct {
        const char* name;
        QString opno, rights;
        // The expected answer for a command that needs a right. The supervisor has an empty rights
        // string and still holds them all.
        bool holds;
    } operators[] = {
        {"the supervisor", u"101"_s, QString(), true},
        {"an operator with the rights", u"201"_s, every.join(u' '), true},
        {"an operator without them", u"202"_s, QString(), false},
    };
    for (const auto& op : operators)
        for (bool withDocument : {false, true}) {
            SCOPED_TRACE(std::string(op.name) + (withDocument ? ", a document window" : ", no document window"));
            operatorWith(op.opno, op.rights);
            openDocument(withDocument);
            for (const auto& c : commands) {
                SCOPED_TRACE(c.id);
                // For 43708, which needs 0126 and no document, operator 201 gets true without a
                // window and false with one; operator 202 gets false both times. 43502 names no
                // right, so it is true in all six rounds.
                const bool expected = (!c.right || op.holds) && !(c.noDocument && withDocument);
                EXPECT_EQ(frame->QueryCommand(c.id).m_bEnabled, expected);
                // Called directly, the handler applies the same rule: the dialog runs or nothing does.
                VkModalScript dialogs;
                PromptScript prompts;
                // True is expected for a refused command too: it counts as handled, though no
                // dialog runs.
                EXPECT_TRUE(app.OnCmdMsg(c.id, nullptr));
                ASSERT_EQ(dialogs.shown().size(), expected ? 1u : 0u);
                // An entry with dialog 0 is checked only for having opened one dialog, not for
                // which.
                if (expected && c.dialog) {
                    EXPECT_EQ(dialogs.shown()[0].templateId, c.dialog);
                }
                // Refusal is silent: the operator sees no message either.
                EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();
            }
            // The voucher window's items of the popup are greyed without one.
            for (int id : {43701, 43702, 43706, 43202, 43704})
                EXPECT_FALSE(frame->QueryCommand(id).m_bEnabled) << id;
        }
}

TEST_F(SetupCommandsTest, TheTemplateVariablesAreStoredAndLoggedOnlyOnOkWithAChange)
{
    CVkVarTab stored;
    stored.nSoft = 1;
    stored.nNo = 0;
    stored.vars = {CVkVar(u"#a"_s, u"1+1"_s, 4, u"甲"_s), CVkVar(u"#b"_s, u"2"_s, 4, u"乙"_s)};
    stored.Save(ledger());
    // Reads the table afresh on each call, so it shows what was stored and not what the dialog
    // holds.
    auto variables = [&] {
        return column(ledger(), u"Select SVAR From VKVAR Where NSOFT=1 And NNO=0 Order By SVAR"_s);
    };
    auto deleteFirst = [](CVkDlg& d) {
        auto& dialog = static_cast<CVkVarTabDlg&>(d);
        dialog.GetList()->SelectOnly(0);
        dialog.GetList()->SendCommand(VkCmd::Delete);
    };
    const struct {
        const char* name;
        std::function<void(CVkDlg&)> handler;
        QStringList after;
        // The running total of log entries, not those of this step: the steps share one ledger and
        // log, so the one that changes the table has to come last.
        int logged;
    } steps[] = {
        {"cancelled", [](CVkDlg& d) { d.SendCommand(IDCANCEL); }, {u"#a"_s, u"#b"_s}, 0},
        {"OK without a change", [](CVkDlg& d) { d.SendCommand(IDOK); }, {u"#a"_s, u"#b"_s}, 0},
        {"a change cancelled",
         [&](CVkDlg& d) {
             deleteFirst(d);
             d.SendCommand(IDCANCEL);
         },
         {u"#a"_s, u"#b"_s}, 0},
        {"a change kept",
         [&](CVkDlg& d) {
             deleteFirst(d);
             d.SendCommand(IDOK);
         },
         {u"#b"_s}, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        VkModalScript dialogs;
        dialogs.then([&](CVkDlg& d) {
            // Checked before the handler runs, because deleteFirst casts the dialog without a
            // check of its own.
            ASSERT_EQ(d.GetTemplateId(), 820u);
            s.handler(d);
        });
        app.OnCmdMsg(43119, nullptr);
        // Proves that the dialog opened; otherwise the steps that expect no change would pass with
        // nothing run.
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(variables(), s.after);
        EXPECT_EQ(logNotes(107), QStringList(s.logged, u"修改分录模板变量表"_s));
    }
}

TEST_F(SetupCommandsTest, WithoutTheMaintenanceRightSubjectsAndAccountsAreOnlyBrowsed)
{
    ledger().Execute(u"Insert Into XM(KNO,NA,CLAS,OP,FZ,FZN,DL,DLF,DLW) Values('101','现金账',1,'0','','','',0,0)"_s,
                     dbFailOnError);
    // Taken after the insert, so the added account belongs to the state that must survive.
    const QStringList before = dump(ledger(), u"SUBT"_s) + dump(ledger(), u"XM"_s);
    // Both commands open for everyone, as their null rights in the first test show; the right
    // paired here governs only changes inside the list.
    for (const auto& [command, right] : {std::pair{43502, u"0111"_s}, std::pair{43507, u"0211"_s}}) {
        SCOPED_TRACE(command);
        for (bool holds : {true, false}) {
            operatorWith(u"202"_s, holds ? right : QString());
            // Start as the opposite of what is expected, so the checks fail if the dialog script
            // never runs.
            bool canAdd = !holds, canDelete = !holds;
            int rows = 0;
            VkModalScript dialogs;
            PromptScript prompts;
            prompts.answer(IDYES).answer(IDOK);  // a deletion run anyway is confirmed, and must still change nothing
            dialogs.then([&](CVkDlg& d) {
                auto& subjects = static_cast<CVkCodeListDlg&>(d);
                CVkCodeList& list = subjects.GetCodeList();
                rows = list.GetItemCount();
                list.SelectOnly(0);
                // The menu is read without being popped up, so its state is refreshed by hand
                // after the selection.
                list.UpdateMenuState();
                canAdd = enabledIn(*list.GetContextMenu(), VkCmd::New);
                canDelete = enabledIn(*list.GetContextMenu(), VkCmd::Delete);
                // Sent only without the right: with it, the confirmed deletion could really remove
                // a row and upset the final comparison.
                if (!holds)
                    list.SendCommand(VkCmd::Delete);
                d.SendCommand(IDCANCEL);
            });
            app.OnCmdMsg(command, nullptr);
            EXPECT_GT(rows, 0);
            EXPECT_EQ(canAdd, holds);
            EXPECT_EQ(canDelete, holds);
        }
    }
    EXPECT_EQ(dump(ledger(), u"SUBT"_s) + dump(ledger(), u"XM"_s), before);
}

} // namespace
