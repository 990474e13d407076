/*
 * Runs the folder dialog modally with scripted input and checks its result, its folder and the
 * messages it raised. Because DoModal blocks, what happens inside the dialog is queued on a
 * VkModalScript beforehand, and prompt answers on a PromptScript. RunWith wraps one such round and
 * returns an Outcome. The folder confirmed last outlives the dialog object, so one run can
 * influence where a later dialog starts.
 */
#include "support/TempDir.h"
#include "ui/VkFolderDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    int result = 0;
    // Tells a refused OK from an accepted one; result alone shows just how the dialog finally
    // ended.
    bool openAfterOk = false;
    QString folder;
    QStringList messages;
    std::vector<PromptRecord> shown;
};

// Types the folder, presses OK with the message answers given, cancels when OK left it open.
Outcome RunWith(const QString& typed, std::vector<int> answers = {})
{
    Outcome out;
    // Has to exist before DoModal, since the prompts come up while OK is being handled, and is
    // read afterwards for what was shown.
    PromptScript prompts;
    for (int a : answers)
        prompts.answer(a);
    // The braces matter: with parentheses around QString() this would declare a function instead
    // of a dialog.
    CVkFolderDlg dlg{QString()};
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        d.GetDlgItemAs<QLineEdit>(1013)->setText(typed);
        d.SendCommand(IDOK);
        out.openAfterOk = d.isVisible();
        // A refused OK keeps the dialog open, and DoModal would not return without this cancel.
        if (d.isVisible())
            d.SendCommand(IDCANCEL);
    });
    out.result = dlg.DoModal();
    out.folder = dlg.GetFolder();
    out.messages = prompts.messages();
    out.shown = prompts.shown();
    return out;
}

TEST(VkFolderDlg, ChecksTheFolderOnOk)
{
    TempDir dir;
    QFile file(dir.file(QStringLiteral("a.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // IDCANCEL in the first three rows comes from the cancel in RunWith after OK was refused with
    // one message. The existing folder closes at once without any.
    const struct { QString typed; int result; QStringList messages; } cases[] = {
        {QString(), IDCANCEL, {QStringLiteral("没有指定文件夹名！")}},
        {dir.file(QStringLiteral("a.txt")), IDCANCEL, {QStringLiteral("文件名已存在！")}},
        {QStringLiteral("C:\\帐套"), IDCANCEL, {QStringLiteral("文件名中含有无效驱动器名！")}},
        {dir.path(), IDOK, {}},
    };
    for (const auto& c : cases) {
        const Outcome out = RunWith(c.typed);
        EXPECT_EQ(out.result, c.result) << c.typed.toStdString();
        EXPECT_EQ(out.openAfterOk, c.result != IDOK) << c.typed.toStdString();
        EXPECT_EQ(out.messages, c.messages) << c.typed.toStdString();
        for (const PromptRecord& r : out.shown)
            EXPECT_EQ(r.style & MB_ICONMASK, unsigned(MB_ICONERROR));
    }
}

TEST(VkFolderDlg, AMissingFolderIsCreatedOnYesAndStillChosenOnNo)
{
    TempDir dir;
    // Two levels deep, and the test creates neither, so a yes has to make 帐套 as well as 2007.
    const QString wanted = dir.file(QStringLiteral("帐套/2007"));
    {
        // No must be tried before yes: once the folder exists, there is nothing left to ask.
        // Declining still ends in IDOK with the folder chosen, just not created.
        const Outcome out = RunWith(wanted, {IDNO});
        EXPECT_EQ(out.result, IDOK);
        EXPECT_EQ(out.folder, wanted);
        // Asserted rather than expected, so the test stops before shown[0] is read if the question
        // did not come.
        ASSERT_EQ(out.messages, QStringList{QStringLiteral("文件夹“%1”不存在，要创建它吗？").arg(wanted)});
        EXPECT_EQ(out.shown[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
        EXPECT_FALSE(QDir(wanted).exists());
    }
    {
        const Outcome out = RunWith(wanted, {IDYES});
        EXPECT_EQ(out.result, IDOK);
        EXPECT_TRUE(QDir(wanted).exists());
    }
}

TEST(VkFolderDlg, TheStartFolderIsKeptAndPickingInTheTreeFillsTheText)
{
    TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("凭证")));
    const QString sub = dir.file(QStringLiteral("凭证"));
    // The start text names a folder the test never creates; it must appear in the field unchanged.
    CVkFolderDlg dlg(QStringLiteral("typed/start"));
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1013)->text(), QStringLiteral("typed/start"));
        auto* tree = d.GetDlgItemAs<QTreeView>(1014);
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        ASSERT_NE(model, nullptr);
        // Setting the current index from code is enough to fill the text; no click is simulated.
        tree->setCurrentIndex(model->index(sub));
        EXPECT_EQ(d.GetDlgItemAs<QLineEdit>(1013)->text(), sub);
        d.SendCommand(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetFolder(), sub);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("文件夹浏览"));
}

// A caller without a folder of its own (the export and import of the interface files) starts
// where the operator confirmed a folder last; one that names a folder starts there.
TEST(VkFolderDlg, WithoutAStartFolderItStartsAtTheFolderLastConfirmed)
{
    TempDir first, second;
    EXPECT_EQ(RunWith(first.path()).result, IDOK);
    // Constructing the dialog is enough to see the start folder; it need not be shown.
    EXPECT_EQ(CVkFolderDlg(QString()).GetFolder(), first.path());
    EXPECT_EQ(RunWith(second.path()).result, IDOK);
    EXPECT_EQ(CVkFolderDlg(QString()).GetFolder(), second.path());
    // A named folder wins even though second was confirmed last.
    EXPECT_EQ(CVkFolderDlg(first.path()).GetFolder(), first.path());
    // Cancelled, the dialog leaves the folder to start at as it was.
    CVkFolderDlg cancelled{QString()};
    VkModalScript script;
    script.then([](CVkDlg& d) { d.SendCommand(IDCANCEL); });
    cancelled.DoModal();
    // Still second, so neither the cancelled dialog nor the one built with first.path() changed
    // what is remembered.
    EXPECT_EQ(CVkFolderDlg(QString()).GetFolder(), second.path());
}

} // namespace

namespace {

// The tree reads folders in the background; once it has read those on the way, the start
// folder is on screen, selected, however many folders come before it.
TEST(VkFolderDlg, TheStartFolderIsInViewOnceTheTreeHasReadItsWay)
{
    TempDir dir;
    QDir root(dir.path());
    // Zero padding gives a00 to a59, all sorting before zz, so the start folder is the last of 61
    // rows and needs scrolling to be seen.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(root.mkdir(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0'))));
    ASSERT_TRUE(root.mkdir(QStringLiteral("zz")));
    const QString start = dir.file(QStringLiteral("zz"));
    CVkFolderDlg dlg(start);
    VkModalScript script;
    script.then([&](CVkDlg& d) {
        auto* tree = d.GetDlgItemAs<QTreeView>(1014);
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        ASSERT_NE(model, nullptr);
        const QModelIndex parent = model->index(dir.path());
        QElapsedTimer clock;
        clock.start();
        // Rows arrive through the event loop, so events must be processed while waiting; 20
        // seconds bounds the wait if they never come.
        while (model->rowCount(parent) < 61 && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Extra rounds let selection, layout and scrolling that follow the last rows settle.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_EQ(model->rowCount(parent), 61);
        EXPECT_EQ(model->filePath(tree->currentIndex()), start);
        // visualRect is in viewport coordinates, so it can be compared with the viewport's own
        // rectangle. A row not laid out gives an empty rectangle, which contains() rejects too.
        const QRect row = tree->visualRect(tree->currentIndex());
        EXPECT_TRUE(tree->viewport()->rect().contains(row)) << row.y() << " of " << tree->viewport()->height();
        d.SendCommand(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

} // namespace
