/*
 * Checks the assembled application object in three steps: the identity it sets, the modules and
 * function codes it registers, and one whole session from a first start to the exit log. Each test
 * makes its UserFolders before the application object, so the folders outlive it. The session runs
 * unattended: PromptScript holds the answers to message boxes and VkModalScript the handlers for
 * dialogs, both filled before InitInstance, which comes back with the login finished. What the
 * session leaves on disk is checked afterwards.
 */
#include "ZwApp.h"

#include "admin/VkOpenDataDlg.h"
#include "app/VkMainFrm.h"
#include "split/CkType.h"
#include "platform/Prompt.h"
#include "report/BbDataType.h"
#include "singlebook/XmDataType.h"
#include "support/UserFolders.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The program's application object, except that it leaves the desktop's caches alone.
class QuietZwApp : public CZwApp {
protected:
    // The empty body drops this step alone. The desktop entry itself is still written, and the
    // session test looks for it.
    void RefreshDesktopCaches(const QString&) override {}
};

TEST(ZwAppTest, Identity)
{
    UserFolders folders;
    CZwApp app;
    app.SetAppIdentity();
    EXPECT_EQ(app.m_nProductNo, 6);
    EXPECT_EQ(app.m_strDataFileExt, u"rwd"_s);
    EXPECT_EQ(app.m_strDataFileDesc, u"Zelquin财务数据文件"_s);
    EXPECT_EQ(app.m_strInternalName, u"Vkrw"_s);
    EXPECT_EQ(app.m_strProductName, u"Zelquin财务软件"_s);
    EXPECT_EQ(app.m_strModuleCode, u"Rw"_s);
    // The edition is spelled two ways: 标准版 in this title, the bare 标准 at the end of the registry
    // key.
    EXPECT_EQ(app.GetAppTitle(), u"Zelquin财务软件(标准版)"_s);
    EXPECT_EQ(app.GetRegistryKey(), u"Software\\ZiRurad\\Vkrw\\标准"_s);
}

TEST(ZwAppTest, RegistersTheThreeModulesInTabOrder)
{
    UserFolders folders;
    CZwApp app;
    app.SetAppIdentity();
    app.RegisterModules();
    const auto& modules = app.GetModules();
    // ASSERT, because the lines below index the list up to 2.
    ASSERT_EQ(modules.size(), 3);
    // One object answers to both types, so the split module shares the ledger's place instead of
    // taking a tab of its own.
    EXPECT_NE(dynamic_cast<CCkType*>(modules[0]), nullptr);
    EXPECT_NE(dynamic_cast<CZwDataType*>(modules[0]), nullptr);
    EXPECT_NE(dynamic_cast<CXmDataType*>(modules[1]), nullptr);
    EXPECT_NE(dynamic_cast<CBbDataType*>(modules[2]), nullptr);
    // Ids start at 1 and positions at 0: position 2 holds id 3.
    const struct {
        int id, icon;
        const char16_t* label;
    } expected[] = {{1, 309, u"复式账"}, {2, 310, u"单式账"}, {3, 304, u"报表"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(modules[i]->GetId(), expected[i].id);
        EXPECT_EQ(modules[i]->GetResourceId(), expected[i].icon);
        EXPECT_EQ(modules[i]->GetLabel(), QString::fromUtf16(expected[i].label));
        // The lookup by id must give back the very object in the list, not an equal one.
        EXPECT_EQ(FindDataType(expected[i].id), modules[i]);
    }

    QStringList codes, names;
    app.GetSystemFunctions(codes, names);
    // The system's six, the ledger's shared one, the ledger's 26 functions and the split
    // module's two, the single-entry books' nine (their shared one is the ledger's), then the
    // report module's four.
    ASSERT_EQ(codes.size(), 48);
    // The offsets follow from the group sizes: 6 is past the system's six, 7 to 32 are the
    // ledger's 26, 33 starts the split module's pair, 35 the nine, 44 the last four. A function
    // added to one group shifts every offset after it.
    EXPECT_EQ(codes[6], u"0002"_s);
    EXPECT_EQ(names[6], u"外币账户设置"_s);
    EXPECT_EQ(codes[7], u"0101"_s);
    EXPECT_EQ(names[7], u"会计账簿"_s);
    EXPECT_EQ(codes.mid(33, 2), QStringList({u"0140"_s, u"0141"_s}));
    EXPECT_EQ(codes.mid(35, 9), QStringList({u"0201"_s, u"0206"_s, u"0207"_s, u"0208"_s, u"0209"_s, u"0211"_s,
                                             u"0212"_s, u"0213"_s, u"0214"_s}));
    // No length is given, so this also proves that nothing follows 0304.
    EXPECT_EQ(codes.mid(44), QStringList({u"0301"_s, u"0302"_s, u"0303"_s, u"0304"_s}));
    EXPECT_EQ(names.last(), u"载入报表"_s);
}

TEST(ZwAppTest, StartsWithTheLoginShowsItsTitleAndShutsDown)
{
    UserFolders folders;
    QuietZwApp app;
    app.SetCommandLine({});
    const QString root = QDir::homePath() + u"/Zelquin数据/"_s;
    const QString file = root + u"示例/2007.rwd"_s;
    PromptScript script;
    script.answer(IDYES).answer(IDOK);  // the creation confirmed, its success message
    // A fresh machine: the account-set dialog at the data root, where "&N.新建" makes the
    // first account set; the supervisor logs in with an empty password.
    VkModalScript dialogs;
    // The second handler runs inside the first: command 1075 opens the creation dialog and returns
    // once that is closed, which is why the list can be checked on the next line.
    dialogs
        .then([&](CVkDlg& login) {
            EXPECT_EQ(login.GetTemplateId(), 815u);
            EXPECT_EQ(login.GetDlgItemAs<QLineEdit>(1052)->text(), root);
            login.SendCommand(1075);
            auto* list = login.findChild<CVkOpenDataList*>();
            // A failing ASSERT leaves this lambda, not the test; it keeps row 0 of an empty list
            // from being read.
            ASSERT_EQ(list->GetItemCount(), 1);
            EXPECT_EQ(list->GetItemText(0, 2), file);
            EXPECT_EQ(login.GetDlgItemAs<QComboBox>(1051)->currentText(), u"101 管理员"_s);
            login.SendCommand(IDOK);
        })
        .then([&](CVkDlg& create) {
            EXPECT_EQ(create.GetTemplateId(), 813u);
            EXPECT_EQ(create.GetDlgItemAs<QLineEdit>(1155)->text(), root);
            // This folder and the year 2007 together give 示例/2007.rwd, the path held in file.
            create.GetDlgItemAs<QLineEdit>(1155)->setText(root + u"示例"_s);
            create.GetDlgItemAs<QLineEdit>(1105)->setText(u"2007"_s);
            // Raises both scripted prompts in turn: the question takes IDYES, the success message
            // IDOK.
            create.SendCommand(IDOK);
            create.SendCommand(IDCANCEL);
        });
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(script.messages(), (QStringList{u"真的要在：\n"_s + root + u"示例\n位置下建立2007年的数据文件吗？"_s,
                                              u"年度文件“"_s + file + u"”\n创建成功！"_s}));
    EXPECT_EQ(app.GetYearFile().GetPathName(), file);
    EXPECT_EQ(app.GetYearFile().GetOperatorNo(), u"101"_s);
    EXPECT_EQ(app.GetMainFrame()->windowTitle(), u"Zelquin财务软件(标准)：××单位("_s + file + u')');
    QTabBar* tabs = app.GetMainFrame()->GetTemplateBox()->GetTabBar();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ((QStringList{tabs->tabText(0), tabs->tabText(1), tabs->tabText(2)}),
              (QStringList{u"复式账"_s, u"单式账"_s, u"报表"_s}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    CVkMainFrm* frame = app.GetMainFrame();
    EXPECT_TRUE(frame->GetTemplateBox()->isVisible());
    EXPECT_TRUE(frame->GetToolBar()->isVisible());
    EXPECT_TRUE(frame->statusBar()->isVisible());
    EXPECT_FALSE(frame->GetInfoBox()->isVisible());  // until the View menu shows it
    QStringList menus;
    for (QAction* action : frame->menuBar()->actions())
        menus << action->text();
    // The ledger's tab puts its setup popup at place 1.
    EXPECT_EQ(menus, (QStringList{u"文件(&F)"_s, u"设置(&S)"_s, u"系统(&X)"_s, u"查看(&V)"_s, u"帮助(&H)"_s}));
    EXPECT_TRUE(QFileInfo::exists(app.GetSettingsDatabasePath()));
    EXPECT_TRUE(QFileInfo::exists(folders.path(u"data/applications/zirurad-vkrw.desktop"_s)));
    EXPECT_TRUE(app.GetMainFrame()->close());
    EXPECT_EQ(app.ExitInstance(), 0);
    // Counted again after the shutdown: still the two prompts of the creation, so closing and
    // leaving asked nothing.
    EXPECT_EQ(script.shown().size(), 2u);

    // The work task was logged beside the year file, begun and ended.
    JetDb log;
    // The log's name is the year file's with the dot turned into an underscore, 2007.rwd to
    // 2007_rwd.vlg. It is read after ExitInstance because the second entry belongs to the end of
    // the session.
    log.Open(root + u"示例/2007_rwd.vlg"_s);
    QStringList notes;
    for (JetRecordset rs = log.OpenRecordset(u"SELECT sNote FROM VkLog"_s); !rs.isEOF(); rs.moveNext())
        notes << rs.getText(0);
    EXPECT_EQ(notes, (QStringList{u"操作员：管理员(101) 开始工作"_s, u"操作员：管理员(101) 结束工作"_s}));
}

} // namespace
