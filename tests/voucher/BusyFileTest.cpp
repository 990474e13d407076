// A year file another operator holds: every window command that meets it says "数据文件正忙，
// 请稍后再试！" with 重试 and 取消, never the engine's text or a statement, and 重试 runs the command
// again. The other operator is another process holding a long read or a long write, or (for
// the table of commands) a second connection of this one holding the file alone.
#include "VoucherTestSupport.h"
#include "support/KeyPress.h"
#include "support/OtherOperatorLock.h"
#include "support/VoucherDocSupport.h"

#include "admin/BusinessMonthDlg.h"
#include "admin/VkSqlDlg.h"
#include "admin/VkYearFileInfoDlg.h"
#include "app/VkMainFrm.h"
#include "docview/FormChildFrm.h"
#include "docview/VkDocTemplate.h"
#include "docview/VkTemplateList.h"
#include "split/SplitSetupCommands.h"
#include "split/SplitUnitCommands.h"
#include "ui/VkEdit.h"
#include "ui/VkListCommands.h"
#include "voucher/ZwCerClsDlg.h"
#include "voucher/ZwCerDirDlg.h"
#include "voucher/ZwCerView.h"
#include "voucher/ZwFlxzDlg.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString kBusy = u"数据文件“2007.rwd”正忙，请稍后再试！"_s;

// The messages, each busy message naming the year file written as kBusy, whatever work it
// names before it (打开记账凭证, 保存 ...).
QStringList BusyAsOne(const QStringList& messages)
{
    QStringList out;
    for (const QString& message : messages)
        out << (IsBusyMessage(message, u"2007.rwd"_s) ? kBusy : message);
    return out;
}
// The directory as the operator leaves it with `chosen` ("TT_CER" each) and no browsing.
bool ChooseInDirectory(CVkzwpzDoc* doc, bool& browse, const QString& chosen)
{
    browse = false;
    QStringList& params = doc->Params();
    while (params.size() < 9)
        params << QString();
    params[8] = chosen;
    return true;
}
const char kHoldVariable[] = "ZQ_BUSY_HOLD";

// Run in another process: the other operator. "read" reads the year's subjects and stops at
// the first, as a long report or formula does in the middle of its read; "write" keeps a write
// transaction open. Either until told to quit.
TEST(BusyFileChild, DISABLED_HoldsTheYearFile)
{
    const QString path = ChildDatabasePath();
    if (path.isEmpty())
        GTEST_SKIP() << "run by BusyFileTest";
    JetDb db;
    db.Open(path);
    const auto holdUntilQuit = [&path] {
        QFile(path + u".held"_s).open(QIODevice::WriteOnly);
        ASSERT_TRUE(WaitForFile(path + u".quit"_s));
    };
    if (qEnvironmentVariable(kHoldVariable) == u"write") {
        JetTransaction transaction(db);
        db.Execute(u"Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(998,1,'x','y')"_s, dbFailOnError);
        holdUntilQuit();
    } else {
        bool held = false;
        db.ForEachRow(u"Select KNO From SUBT"_s, {}, [&](const JetRow&) {
            if (!std::exchange(held, true))
                holdUntilQuit();
        });
    }
}

// The other operator's process: holds the file from the constructor until `release`.
class OtherOperator {
public:
    OtherOperator(const QString& path, const char* mode) : m_path(path)
    {
        for (const char* signal : {".held", ".quit"})
            QFile::remove(path + QString::fromLatin1(signal));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildDbVariable), path);
        env.insert(QString::fromLatin1(kHoldVariable), QString::fromLatin1(mode));
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {u"--gtest_filter=BusyFileChild.DISABLED_HoldsTheYearFile"_s, u"--gtest_also_run_disabled_tests"_s});
        EXPECT_TRUE(m_process.waitForStarted());
        EXPECT_TRUE(WaitForFile(path + u".held"_s)) << m_process.readAllStandardError().toStdString();
    }
    ~OtherOperator() { release(); }
    // The other operator ends his work and leaves.
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        QFile(m_path + u".quit"_s).open(QIODevice::WriteOnly);
        EXPECT_TRUE(m_process.waitForFinished(60000));
        EXPECT_EQ(m_process.exitCode(), 0) << m_process.readAllStandardOutput().toStdString();
    }

private:
    QString m_path;
    QProcess m_process;
    bool m_released = false;
};

class BusyFileTest : public VoucherLogTest {
public:
    void SetUp() override
    {
        VoucherLogTest::SetUp();
        // A short wait: each busy message comes after it.
        JetDb::SetDefaultBusyTimeout(150);
        db().SetBusyTimeout(150);
        path = db().GetName();
        CVkYearFile& year = app.GetYearFile();
        year.m_strRights = u"0114011601170118012001320115"_s;
        year.SetOperatorName(u"操作员201"_s);
    }
    void TearDown() override
    {
        closeWindows();
        VoucherLogTest::TearDown();
    }
    void closeWindows()
    {
        if (CVkMainFrm* frame = app.GetMainFrame())
            for (QMdiSubWindow* w : frame->GetMdiArea()->subWindowList())
                if (auto* f = qobject_cast<CFormChildFrm*>(w); f && f->GetDocument())
                    f->GetDocument()->OnCloseDocument();
        QCoreApplication::processEvents();
    }
    CVkDocTemplate* voucherTemplate()
    {
        for (const auto& owned : app.GetDocTemplates())
            if (auto* t = dynamic_cast<CVkDocTemplate*>(owned.get()); t && t->m_nFlag == 100)
                return t;
        return nullptr;
    }
    // A new voucher of January in its document: cash 100 against income.
    static void fill(CVkzwpzDoc& doc)
    {
        VoucherNote(doc, u"制证月"_s) = u"01"_s;
        SetVoucherRows(doc, {{u"收款", "1001", "100", ""}, {u"收款", "5101", "", "100"}});
    }
    long vouchers() { return count(u"Select Count(*) From CerDir"_s); }

    QString path;
};

// Behind another operator's long read the save cannot commit, behind his long write it cannot
// begin: either way the busy message with 重试 and 取消, and 重试 once he is done saves the voucher
// (取消 is the table's below).
TEST_F(BusyFileTest, ASaveBehindAnotherOperatorIsBusyAndRetrySavesItOnceHeIsDone)
{
    int number = 0;
    for (const char* hold : {"read", "write"}) {
        SCOPED_TRACE(hold);
        const long before = vouchers();
        auto doc = NewVoucherDoc();
        ASSERT_TRUE(doc);
        fill(*doc);
        VoucherNote(*doc, u"凭证号"_s) = QString::number(++number).rightJustified(4, u'0');
        OtherOperator other(path, hold);
        PromptScript prompts;
        prompts.answer(IDRETRY, [&] { other.release(); });
        EXPECT_TRUE(doc->SaveData(false));
        EXPECT_EQ(BusyAsOne(prompts.messages()), QStringList{kBusy});
        EXPECT_EQ(prompts.shown().at(0).style, unsigned(MB_RETRYCANCEL | MB_ICONEXCLAMATION));
        EXPECT_EQ(prompts.pending(), 0);
        EXPECT_EQ(vouchers(), before + 1);
        EXPECT_EQ(count(u"Select Count(*) From P0 Where TT='01' And CER=?"_s, {doc->m_current.CER}), 2);
        EXPECT_EQ(doc->OutputLines().last(), u"存盘成功！"_s);
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    }
    VoucherInvariants invariants(db());
    EXPECT_VOUCHER_INVARIANTS(invariants);
}

// The window commands that used to show what the engine said: with the file held by another,
// each ends with the busy message alone (取消), nothing of the engine's text or the statement.
TEST_F(BusyFileTest, NoWindowCommandShowsTheEnginesTextForABusyFile)
{
    ASSERT_TRUE(app.CreateMainFrame());
    CVkMainFrm* frame = app.GetMainFrame();
    frame->show();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(save(header(u"01"_s, u"0001"_s), simpleLines()));
    exec(u"Insert Into CerCls(CNO,NA) Values('A','记账')"_s);
    exec(u"Insert Into FLXZ(KNO,NA,KNOJ,KNOD,USE0,USE1) Values('0001','收款','1001','','0','0')"_s);

    const struct {
        const char* name;
        std::function<void(const std::function<void()>& hold)> run;  // calls hold() just before the command
        std::vector<int> asked = {};  // answers to what the command asks before it meets the file
        QStringList undone = {};      // what it says it did not do after 取消
    } cases[] = {
        {"记账凭证: 存盘 (Ctrl+S)",
         [&](const auto& hold) {
             CVkDoc* doc = voucherTemplate()->OpenEntry(voucherTemplate()->m_entries[0], false, true, false);
             auto* view = doc ? dynamic_cast<CVkzwpzView*>(doc->GetFirstView()) : nullptr;
             ASSERT_TRUE(view);
             fill(*view->GetVoucherDoc());
             view->setFocus();
             QCoreApplication::processEvents();
             hold();
             PressUserKey(view, Qt::Key_S, Qt::ControlModifier);
             // 取消 keeps what was typed, and the info box says the save did not go through.
             EXPECT_EQ(view->GetVoucherDoc()->RowCell(1, VC_SUBJECT), u"5101"_s);
             EXPECT_EQ(view->GetVoucherDoc()->OutputLines().mid(view->GetVoucherDoc()->OutputLines().size() - 2),
                       (QStringList{u"凭证没有存盘：数据文件“2007.rwd”正忙。"_s, u"存盘失败！"_s}));
         },
         {},
         {u"凭证没有存盘：数据文件“2007.rwd”正忙。"_s}},
        {"文件 → 打开 记账凭证",
         [&](const auto& hold) {
             FindDataType(1)->RefreshPane();
             auto* list = qobject_cast<CVkTemplateList*>(FindDataType(1)->GetPane());
             ASSERT_TRUE(list);
             ASSERT_GE(list->SelectItemByText(u"记账凭证"_s), 0);
             hold();
             frame->SendCommand(ID_FILE_OPEN);
         }},
        {"凭证目录: 删除",
         [&](const auto& hold) {
             QStringList params(14, QString());
             for (int i : {3, 4, 9, 10})
                 params[i] = u"0"_s;
             CZwCerDirDlg dialog(params, db(), 0);
             dialog.Create();
             dialog.GetList()->ClearSelection();
             ASSERT_EQ(dialog.GetList()->SelectItemsByText({u"01_0001"_s}), 1);
             hold();
             dialog.GetList()->SendCommand(VkCmd::Delete);
         }},
        {"凭证类别: 确认",
         [&](const auto& hold) {
             CZwCerCls cls;
             cls.CNO = u"A"_s;
             cls.NA = u"记账"_s;
             VkModalScript modal;
             modal.then([&](CVkDlg& d) {
                 d.GetDlgItemAs<CVkEdit>(1011)->setText(u"A"_s);
                 d.GetDlgItemAs<CVkEdit>(1012)->setText(u"记账凭证"_s);
                 hold();
                 d.SendCommand(1010);
                 d.SendCommand(IDCANCEL);
             });
             CZwCerClsEditDlg dialog(db(), cls, false);
             dialog.DoModal();
         }},
        {"分录类型: 删除",
         [&](const auto& hold) {
             CZwFlxzDlg dialog(db());
             dialog.Create();
             auto* list = dialog.findChild<VkListWindow*>();
             ASSERT_TRUE(list);
             ASSERT_EQ(list->SelectItemsByText({u"0001"_s}), 1);
             hold();
             list->SendCommand(VkCmd::Delete);
         }},
        {"SQL语言数据维护: 执行",
         [&](const auto& hold) {
             CVkSqlDlg dialog(db());
             dialog.Create();
             dialog.GetDlgItemAs<QPlainTextEdit>(1000)->setPlainText(u"Update SysTab Set NA='乙公司'"_s);
             hold();
             dialog.SendCommand(IDOK);
         }},
        {"年度文件信息: 确认",
         [&](const auto& hold) {
             VkModalScript modal;
             modal.then([&](CVkDlg& d) {
                 d.GetDlgItemAs<QLineEdit>(1105)->setText(u"甲公司"_s);
                 d.GetDlgItemAs<QLineEdit>(1150)->setText(u"王主管"_s);
                 d.GetDlgItemAs<QLineEdit>(1152)->setText(u"李法人"_s);
                 hold();
                 d.SendCommand(IDOK);
                 d.SendCommand(IDCANCEL);
             });
             CVkYearFileInfoDlg dialog(app.GetYearFile());
             dialog.DoModal();
         }},
        {"分项目核算: 项目",
         [&](const auto& hold) {
             hold();
             frame->SendCommand(ID_SPLIT_PROJECTS);
         }},
        {"分项目核算: 单位",
         [&](const auto& hold) {
             hold();
             frame->SendCommand(ID_SPLIT_UNITS);
         }},
        {"系统 → 操作员及其操作权限表",
         [&](const auto& hold) {
             login(u"101"_s);
             hold();
             frame->SendCommand(43104);
             login(u"201"_s);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeWindows();
        const long before = vouchers();
        std::unique_ptr<OtherOperatorLock> held;
        PromptScript prompts;
        for (int answer : c.asked)
            prompts.answer(answer);
        for (int i = 0; i < 3; ++i)
            prompts.answer(IDCANCEL);
        c.run([&] { held = std::make_unique<OtherOperatorLock>(path, "EXCLUSIVE"); });
        EXPECT_TRUE(held && held->held()) << "the file was never held";
        held.reset();
        QCoreApplication::processEvents();
        const qsizetype asked = qsizetype(c.asked.size());
        ASSERT_GT(prompts.shown().size(), size_t(asked));
        EXPECT_EQ(BusyAsOne(prompts.messages().mid(asked)), QStringList{kBusy} + c.undone);
        EXPECT_EQ(prompts.shown()[asked].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        ExpectNoEngineText(prompts.messages());
        EXPECT_EQ(vouchers(), before);
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
        EXPECT_TRUE(frame->isVisible());
    }
}

// Another operator's long read, long write or exclusive hold, met by a command: the window is
// painted again within a second, the waiting box with 取消 shows, the busy message with 重试
// follows the wait (a second here) rather than half a minute later, and 重试 once he is done runs
// the command.
TEST_F(BusyFileTest, ACommandThatWaitsShowsTheWaitThenTheBusyMessageAndRetryRunsIt)
{
    ASSERT_TRUE(app.CreateMainFrame());
    CVkMainFrm* frame = app.GetMainFrame();
    frame->show();
    QApplication::setActiveWindow(frame);
    const BusyWaitTimings timings(1000, 200, &db());
    CVkzwpzView* view = nullptr;
    std::unique_ptr<CZwCerDirDlg> directory;
    int number = 0;
    long before = 0;

    const struct {
        const char* name;
        bool writes;
        std::function<void()> prepare;
        std::function<void()> act;
        std::function<bool()> done;
        std::vector<int> asked = {};
        // What it asks it asks once it has read the file: behind a hold that keeps readers
        // out too, after the busy message.
        bool asksAfterReading = false;
    } cases[] = {
        {"记账凭证: 存盘 (Ctrl+S)", true,
         [&] {
             CVkDoc* doc = voucherTemplate()->OpenEntry(voucherTemplate()->m_entries[0], false, true, false);
             view = doc ? dynamic_cast<CVkzwpzView*>(doc->GetFirstView()) : nullptr;
             ASSERT_TRUE(view);
             fill(*view->GetVoucherDoc());
             // The next number of the month: a number skipping some would be asked about first.
             VoucherNote(*view->GetVoucherDoc(), u"凭证号"_s) = NextMaxVoucherNumber(QString(), u"01"_s, db());
             view->setFocus();
             QCoreApplication::processEvents();
         },
         [&] { PressUserKey(view, Qt::Key_S, Qt::ControlModifier); },
         [&] { return vouchers() == before + 1; }},
        {"凭证目录: 删除", true,
         [&] {
             ASSERT_TRUE(save(header(u"01"_s, QString::number(++number + 10).rightJustified(4, u'0')), simpleLines()));
             before = vouchers();
             QStringList params(14, QString());
             for (int i : {3, 4, 9, 10})
                 params[i] = u"0"_s;
             directory = std::make_unique<CZwCerDirDlg>(params, db(), 0);
             directory->Create();
             directory->GetList()->ClearSelection();
             ASSERT_EQ(directory->GetList()->SelectItemsByText({u"01_"_s + QString::number(number + 10).rightJustified(4, u'0')}), 1);
         },
         [&] { directory->GetList()->SendCommand(VkCmd::Delete); },
         [&] { return vouchers() == before - 1; },
         {IDYES},
         true},
    };
    for (const auto& c : cases) {
        for (const char* lock : {"SHARED", "IMMEDIATE", "EXCLUSIVE"}) {
            if (!c.writes && QByteArray(lock) != "EXCLUSIVE")
                continue;
            SCOPED_TRACE(std::string(c.name) + ", " + lock);
            closeWindows();
            directory.reset();
            before = vouchers();
            c.prepare();
            if (HasFatalFailure())
                return;
            auto other = std::make_unique<OtherOperatorLock>(path, lock);
            ASSERT_TRUE(other->held());
            BusyWaitWatch watch;
            PromptScript prompts;
            const bool readFirst = c.asksAfterReading && QByteArray(lock) == "EXCLUSIVE";
            if (!readFirst)
                for (int answer : c.asked)
                    prompts.answer(answer);
            prompts.answer(IDRETRY, [&] {
                watch.asked();
                other.reset();
            });
            if (readFirst)
                for (int answer : c.asked)
                    prompts.answer(answer);
            watch.start(frame);
            c.act();
            QCoreApplication::processEvents();
            other.reset();
            const qsizetype asked = readFirst ? 0 : qsizetype(c.asked.size());
            ASSERT_GT(prompts.shown().size(), size_t(asked));
            EXPECT_EQ(BusyAsOne({prompts.shown()[size_t(asked)].text}), QStringList{kBusy});
            EXPECT_EQ(prompts.shown()[size_t(asked)].style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
            EXPECT_EQ(prompts.pending(), 0);
            ExpectNoEngineText(prompts.messages());
            ExpectOneWaitThenTheBusyMessage(watch, 1000, 200);
            EXPECT_TRUE(c.done()) << "重试 did not run the command";
            EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
        }
    }
    directory.reset();
}

// The ledger book (分类账) opened while another operator holds the file, as a voucher's 查分类账
// opens it. Where the opening waits (behind his exclusive hold) the window is painted again
// within a second, the waiting box with 取消 shows, the busy message with 重试 follows the
// wait, and 重试 once he is done opens the book; behind his long read or his long write the
// opening only reads, at once: even the first opening writes no layout into the year file.
TEST_F(BusyFileTest, TheLedgerBookOpenedBehindAnotherOperatorWaitsThenOffersRetry)
{
    ASSERT_TRUE(app.CreateMainFrame());
    CVkMainFrm* frame = app.GetMainFrame();
    frame->show();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(save(header(u"01"_s, u"0001"_s), simpleLines()));
    CVkDocTemplate* books = nullptr;
    for (const auto& owned : app.GetDocTemplates())
        if (auto* t = dynamic_cast<CVkDocTemplate*>(owned.get()); t && t->m_nFlag == 102)
            books = t;
    ASSERT_TRUE(books && !books->m_entries.isEmpty());
    const BusyWaitTimings timings(1000, 200, &db());

    const struct {
        const char* lock;
        bool waits;
    } cases[] = {{"SHARED", false}, {"IMMEDIATE", false}, {"EXCLUSIVE", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        closeWindows();
        auto other = std::make_unique<OtherOperatorLock>(path, c.lock);
        ASSERT_TRUE(other->held());
        BusyWaitWatch watch;
        PromptScript prompts;
        prompts.answer(IDRETRY, [&] {
            watch.asked();
            other.reset();
        });
        watch.start(frame);
        CVkDoc* doc = books->OpenEntryWithParams(books->m_entries[0], {u"01"_s, u"12"_s, u"1001"_s}, true);
        QCoreApplication::processEvents();
        other.reset();
        ASSERT_TRUE(doc) << "the book did not open";
        EXPECT_EQ(frame->GetMdiArea()->subWindowList().size(), 1);
        ExpectNoEngineText(prompts.messages());
        if (!c.waits) {
            EXPECT_TRUE(prompts.shown().empty());
            EXPECT_LT(watch.boxMs, 0) << "a read beside his long write waited";
            continue;
        }
        ASSERT_EQ(BusyAsOne(prompts.messages()), QStringList{kBusy});
        EXPECT_EQ(prompts.shown().at(0).style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        EXPECT_EQ(prompts.pending(), 0);
        ExpectOneWaitThenTheBusyMessage(watch, 1000, 200);
        EXPECT_EQ(JetWorkspace::Instance().depth(), 0);
    }
}

// 重试 runs the command again: the voucher directory deletes the voucher once the other
// operator has let go of the file.
TEST_F(BusyFileTest, RetryOnTheBusyMessageRunsTheCommandAgain)
{
    ASSERT_TRUE(save(header(u"01"_s, u"0001"_s), simpleLines()));
    QStringList params(14, QString());
    for (int i : {3, 4, 9, 10})
        params[i] = u"0"_s;
    CZwCerDirDlg dialog(params, db(), 0);
    dialog.Create();
    ASSERT_EQ(dialog.GetList()->SelectItemsByText({u"01_0001"_s}), 1);
    auto held = std::make_unique<OtherOperatorLock>(path, "EXCLUSIVE");
    ASSERT_TRUE(held->held());
    PromptScript prompts;
    prompts.answer(IDRETRY).answer(IDRETRY, [&] { held.reset(); }).answer(IDYES);
    dialog.GetList()->SendCommand(VkCmd::Delete);
    EXPECT_EQ(BusyAsOne(prompts.messages()), (QStringList{kBusy, kBusy, u"真的要删除这 1 张凭证吗？\n01_0001"_s}));
    EXPECT_EQ(prompts.pending(), 0);
    EXPECT_EQ(vouchers(), 0);
    EXPECT_EQ(logNotes(105).size(), 1);
}

// A voucher window opened from elsewhere (a book's line, the next of several chosen) while
// another operator holds the file: the busy message with 重试, never the engine's text thrown
// to the caller nor a half-made window; 重试 once the other is done opens the voucher.
TEST_F(BusyFileTest, AVoucherWindowOpenedBehindAnotherOperatorOffersRetry)
{
    ASSERT_TRUE(app.CreateMainFrame());
    CVkMainFrm* frame = app.GetMainFrame();
    frame->show();
    ASSERT_TRUE(save(header(u"01"_s, u"0001"_s), simpleLines()));
    CVkDocTemplate* vouchers = voucherTemplate();
    ASSERT_TRUE(vouchers);
    auto held = std::make_unique<OtherOperatorLock>(path, "EXCLUSIVE");
    ASSERT_TRUE(held->held());
    {
        PromptScript prompts;
        prompts.answer(IDCANCEL);
        EXPECT_EQ(vouchers->OpenEntryWithParams(vouchers->m_entries[0], {u"01_0001"_s}, true), nullptr);
        EXPECT_EQ(BusyAsOne(prompts.messages()), QStringList{kBusy});
        EXPECT_EQ(prompts.shown().at(0).style & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        EXPECT_TRUE(frame->GetMdiArea()->subWindowList().isEmpty());
    }
    PromptScript prompts;
    prompts.answer(IDRETRY, [&] { held.reset(); });
    CVkDoc* doc = vouchers->OpenEntryWithParams(vouchers->m_entries[0], {u"01_0001"_s}, true);
    ASSERT_TRUE(doc);
    EXPECT_EQ(BusyAsOne(prompts.messages()), QStringList{kBusy});
    auto* voucher = dynamic_cast<CVkzwpzDoc*>(doc);
    ASSERT_TRUE(voucher);
    EXPECT_EQ(voucher->m_current.CER, u"0001"_s);
    EXPECT_EQ(voucher->RowCell(0, VC_SUBJECT), u"1002-01"_s);
    EXPECT_EQ(frame->GetMdiArea()->subWindowList().size(), 1);
}

// 打开 记账凭证: voucher 01_0002 is chosen in the directory, and as the directory closes another
// operator takes the year file alone. Loading it meets his hold: the busy message; 重试, once he
// is done, opens the voucher chosen without showing the directory again; 取消 opens nothing.
TEST_F(BusyFileTest, RetryOfAVoucherChosenInTheDirectoryOpensItWithoutTheDirectoryAgain)
{
    ASSERT_TRUE(app.CreateMainFrame());
    ASSERT_TRUE(save(header(u"01"_s, u"0001"_s), simpleLines()));
    ASSERT_TRUE(save(header(u"01"_s, u"0002"_s), simpleLines(250)));
    CVkDocTemplate* vouchers = voucherTemplate();
    ASSERT_TRUE(vouchers);
    // The directory as the operator answers it; a runner is a plain function.
    static int s_asked = 0;
    static std::unique_ptr<OtherOperatorLock> s_held;
    static QString s_path;
    s_path = path;
    SetVoucherDirectoryRunner([](CVkzwpzDoc* doc, int, bool& browse) {
        // Asked again, the operator would take the first voucher.
        ChooseInDirectory(doc, browse, ++s_asked == 1 ? u"01_0002"_s : u"01_0001"_s);
        if (s_asked == 1)
            s_held = std::make_unique<OtherOperatorLock>(s_path, "EXCLUSIVE");
        return true;
    });
    const auto putBack = qScopeGuard([] {
        SetVoucherDirectoryRunner(&RunVoucherDirectory);
        s_held.reset();
    });
    for (const int answer : {IDRETRY, IDCANCEL}) {
        SCOPED_TRACE(answer == IDRETRY ? "重试" : "取消");
        closeWindows();
        s_asked = 0;
        PromptScript prompts;
        prompts.answer(answer, [] { s_held.reset(); });
        CVkDoc* doc = vouchers->OpenEntry(vouchers->m_entries[0], true, true, false);
        s_held.reset();
        EXPECT_EQ(BusyAsOne(prompts.messages()), QStringList{kBusy});
        EXPECT_EQ(s_asked, 1) << "the directory was shown again";
        if (answer == IDCANCEL) {
            EXPECT_EQ(doc, nullptr);
            continue;
        }
        auto* voucher = dynamic_cast<CVkzwpzDoc*>(doc);
        ASSERT_TRUE(voucher);
        EXPECT_EQ(voucher->m_current.CER, u"0002"_s);
        EXPECT_EQ(voucher->RowCell(0, VC_SUBJECT), u"1002-01"_s);
    }
}

// Three vouchers are chosen in the directory, and another operator holds the year file alone
// all the while. The first opening waits and the busy message comes; 取消 ends the command:
// the two vouchers left are not waited for again, and no voucher window opens.
TEST_F(BusyFileTest, SeveralVouchersChosenBehindAHoldWaitOnceAndCancelEndsThemAll)
{
    ASSERT_TRUE(app.CreateMainFrame());
    for (const QString& cer : {u"0001"_s, u"0002"_s, u"0003"_s})
        ASSERT_TRUE(save(header(u"01"_s, cer), simpleLines()));
    CVkDocTemplate* vouchers = voucherTemplate();
    ASSERT_TRUE(vouchers);
    static std::unique_ptr<OtherOperatorLock> s_held;
    static QString s_path;
    s_path = path;
    SetVoucherDirectoryRunner([](CVkzwpzDoc* doc, int, bool& browse) {
        s_held = std::make_unique<OtherOperatorLock>(s_path, "EXCLUSIVE");
        return ChooseInDirectory(doc, browse, u"01_000101_000201_0003"_s);
    });
    const auto putBack = qScopeGuard([] {
        SetVoucherDirectoryRunner(&RunVoucherDirectory);
        s_held.reset();
    });
    const BusyWaitTimings timings(300, 600000, &db());
    closeWindows();
    PromptScript prompts;
    // One 取消 for each opening that could ask, so that a second wait shows as a second message
    // rather than as the default 重试 against a hold that never ends.
    prompts.answer(IDCANCEL).answer(IDCANCEL).answer(IDCANCEL);
    CVkDoc* doc = vouchers->OpenEntry(vouchers->m_entries[0], true, true, false);
    s_held.reset();
    EXPECT_EQ(BusyAsOne(prompts.messages()), QStringList{kBusy});
    EXPECT_EQ(doc, nullptr);
    EXPECT_TRUE(app.GetMainFrame()->GetMdiArea()->subWindowList().isEmpty());
}

} // namespace
