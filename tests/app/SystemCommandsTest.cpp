/*
 * Checks which system commands are enabled for an operator, that their handlers apply the same
 * rule when called directly, and what two of the dialogs do to the open year file. The fixture
 * starts the application once per test and prepares a year file; login then opens it for an
 * operator and loads the rights, and openDocument sets whether a document window is active. Rights
 * and active window together decide the outcome, so both are set before a command is queried or
 * sent. Modal dialogs are answered by a script that must be in place before the command runs.
 */
#include "AppTestSupport.h"

#include "app/VkChildFrm.h"
#include "app/VkMainFrm.h"
#include "platform/Prompt.h"
#include "support/WidgetEvents.h"
#include "ui/VkDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

class SystemCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        JetDb::SetDefaultBusyTimeout(200);
        app.onRegisterModules = [](TestApp& a) { a.add(1, u"复式账"_s, 309); };
        app.SetCommandLine({});
        ASSERT_TRUE(app.InitInstance());
        frame = app.GetMainFrame();
        path = folders.path(u"2007.rwd"_s);
        // Local to SetUp, so this connection is gone before login opens the same file through the
        // application.
        JetDb db;
        db.Create(path);
        app.CreateSystemTables(db);
        app.InsertSystemDefaults(db, 2007);
        // Operator 103 is given no rights here, which makes him the case of a login that may do
        // almost nothing.
        db.Execute(u"INSERT INTO OPR(OPNO,NA,PSD) VALUES('103','无权者','')"_s, dbFailOnError);
        // The company name appears in the window title, where a later test looks for it.
        db.Execute(u"UPDATE SYSTAB SET NA='甲公司'"_s, dbFailOnError);
        Settle();
    }
    void TearDown() override
    {
        // The pointer is null if no document was opened or it is already destroyed. The window
        // goes before the year file is closed.
        if (document)
            document->close();
        Settle();
        app.GetYearFile().Close();
    }
    void login(const QString& opno)
    {
        // The same year file object is used for each login, so the previous one is closed before
        // Open.
        app.GetYearFile().Close();
        ASSERT_EQ(app.GetYearFile().Open(path, opno, 0, u"rwd"_s), 1);
        app.GetYearFile().LoadRights();
        // No login dialog runs here, so the title has to be renewed by hand.
        frame->OnUpdateFrameTitle(true);
    }
    void openDocument(bool open)
    {
        // Acts only when the wanted state differs from the present one, so repeated calls neither
        // stack up windows nor close one twice.
        if (open && !document) {
            document = new CVkChildFrm;
            document->setWindowTitle(u"记账凭证"_s);
            document->setWidget(new QWidget);
            frame->AddChildFrame(document);
        } else if (!open && document) {
            document->close();
        }
        // Lets the pending events of opening or closing run, so that the check below sees the
        // final state.
        Settle();
        ASSERT_EQ(app.IsChildFrameActive(), open);
    }

    UserFolders folders;
    TestApp app;
    CVkMainFrm* frame = nullptr;
    QString path;
    // Becomes null by itself when the window is destroyed, which is what openDocument and TearDown
    // test for.
    QPointer<CVkChildFrm> document;
};

TEST_F(SystemCommandsTest, EnablingBySupervisorRightsAndDocumentWindows)
{
    // Enabled for: 101 without and with a document, 102 (every right but 0001) without and
    // with one, 103 (no rights) without one.
    const struct {
        int id;
        bool s, sDoc, o, oDoc, none;
    } table[] = {
        {43100, true, false, true, false, true},   {43105, true, true, true, true, true},
        {57600, true, true, true, true, true},     {57601, true, true, true, true, true},
        {43002, true, true, true, true, true},     {43123, true, true, true, true, false},
        {43124, true, true, true, true, false},    {43108, true, true, false, false, false},
        {43107, true, true, false, false, false},  {43110, true, true, false, false, false},
        {43104, true, true, false, false, false},  {43115, true, true, false, false, false},
        {43117, true, false, true, false, false},  {43118, true, true, false, false, false},
        {43132, true, true, false, false, false},  {43131, true, true, false, false, false},
        {43130, true, false, true, false, false},  {43113, true, false, false, false, false},
        {43114, true, false, false, false, false}, {43109, true, true, false, false, false},
    };
    // Each column names a login, a window state and the table field to expect. The lambdas capture
    // nothing, so they convert to plain function pointers.
    const struct {
        QString opno;
        bool withDocument;
        bool (*pick)(const decltype(table[0])&);
    } columns[] = {
        {u"101"_s, false, [](const auto& r) { return r.s; }},  {u"101"_s, true, [](const auto& r) { return r.sDoc; }},
        {u"102"_s, false, [](const auto& r) { return r.o; }},  {u"102"_s, true, [](const auto& r) { return r.oDoc; }},
        {u"103"_s, false, [](const auto& r) { return r.none; }},
    };
    for (const auto& column : columns) {
        login(column.opno);
        openDocument(column.withDocument);
        for (const auto& row : table)
            EXPECT_EQ(frame->QueryCommand(row.id).m_bEnabled, column.pick(row))
                << row.id << " for " << column.opno.toStdString() << (column.withDocument ? " with" : " without")
                << " a document";
    }
}

// Disabling a command is not enough, since a call can bypass the frame. For example, 43130 opens
// dialog 795 for 102, but nothing for 103 or while a document is open.
TEST_F(SystemCommandsTest, HandlersCheckTheirRuleAgain)
{
    const struct {
        QString opno;
        bool withDocument;
        int id;
        std::uint32_t dialog;  // 0: nothing may open
    } cases[] = {
        {u"102"_s, false, 43104, 0},   {u"101"_s, false, 43104, 810}, {u"101"_s, true, 43130, 0},
        {u"101"_s, false, 43130, 795}, {u"102"_s, false, 43130, 795}, {u"103"_s, false, 43130, 0},
        {u"102"_s, false, 43110, 0},   {u"101"_s, false, 43110, 814}, {u"101"_s, true, 43100, 0},
    };
    for (const auto& c : cases) {
        login(c.opno);
        openDocument(c.withDocument);
        VkModalScript script;
        // Cancels a dialog that does open, since a modal one would otherwise wait for an operator.
        script.cancel();
        // Straight to the application, as an accelerator or another caller would.
        app.OnCmdMsg(c.id, nullptr);
        if (c.dialog == 0) {
            EXPECT_TRUE(script.shown().empty()) << c.id << " " << c.opno.toStdString();
        } else {
            ASSERT_EQ(script.shown().size(), 1u) << c.id;
            EXPECT_EQ(script.shown()[0].templateId, c.dialog);
        }
    }
}

TEST_F(SystemCommandsTest, TheYearFileInformationRenewsTheTitle)
{
    login(u"101"_s);
    EXPECT_TRUE(frame->windowTitle().contains(u"甲公司"_s));
    VkModalScript script;
    // Queued beforehand because the dialog runs inside SendCommand, which returns only after it
    // has closed.
    script.then([](CVkDlg& d) {
        d.GetDlgItemAs<QLineEdit>(1105)->setText(u"乙公司"_s);
        d.SendCommand(IDOK);
    });
    EXPECT_TRUE(frame->SendCommand(43108));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].result, IDOK);
    EXPECT_TRUE(frame->windowTitle().contains(u"乙公司"_s)) << frame->windowTitle().toStdString();
    // The title could change without anything being stored, so the name is also read back from the
    // year file.
    JetRecordset rs = app.GetYearFile().m_database.OpenRecordset(u"SELECT NA FROM SYSTAB"_s);
    EXPECT_EQ(rs.getText(0), u"乙公司"_s);
}

TEST_F(SystemCommandsTest, ACancelledRestoreKeepsTheLogin)
{
    login(u"101"_s);
    VkModalScript script;
    script.cancel();
    EXPECT_TRUE(frame->SendCommand(43118));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].templateId, 817u);
    // Cancelling must leave the year file open and the operator logged in, as if the command had
    // not been chosen.
    EXPECT_TRUE(app.GetYearFile().m_database.IsOpen());
    EXPECT_EQ(app.GetYearFile().GetOperatorNo(), u"101"_s);
}

} // namespace
