// Year-end carry-forward as the operator runs it from the system menu, seen from the module
// tabs: what it carried into the open year shows in the tab's pane at once.
#include "ZwApp.h"
#include "admin/VkYearEndDlg.h"
#include "app/VkApp.h"
#include "app/VkDataType.h"
#include "app/VkMainFrm.h"
#include "app/VkTemplateBox.h"
#include "platform/Prompt.h"
#include "report/BbTree.h"
#include "report/VkbbData.h"
#include "support/InventoryFixture.h"
#include "support/WidgetEvents.h"

#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

class YearEndCatalogueTest : public InventoryFixture {
protected:
    void SetUp() override
    {
        InventoryFixture::SetUp();
        ASSERT_TRUE(app.OpenSettingsDatabase());
        ASSERT_TRUE(app.CreateMainFrame());
        frame = app.GetMainFrame();
        startLog();
        // The frame and its panes as the start-up and the login leave them.
        frame->showMaximized();
        for (CVkDataType* module : app.GetModules())
            module->RefreshPane();
        ShowTemplateBox(true);
        // Last year holds report 8 with its sub-table 1; the open 2007 holds no report.
        JetDb last;
        last.Create(folder + u"/2006.rwd"_s);
        app.CreateSystemTables(last);
        app.InsertSystemDefaults(last, 2006);
        CVkbbData report;
        report.SetGridSize(2, 2);
        report.sNa = report.sTabNa = u"资产负债表"_s;
        ASSERT_TRUE(report.SaveToDb(8, QString(), false, last));
        CVkbbData month;
        month.SetGridSize(2, 2);
        month.sTabNa = u"一月"_s;
        ASSERT_TRUE(month.SaveSubTableToDb(8, u"1"_s, true, last));
    }
    void TearDown() override
    {
        Settle();
        InventoryFixture::TearDown();
    }
    static QStringList Items(QTreeWidget* tree)
    {
        QStringList out;
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            out << QString(depth * 2, u' ') + item->text(0);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        if (tree->topLevelItem(0))
            walk(tree->topLevelItem(0), 0);
        return out;
    }

    CVkMainFrm* frame = nullptr;
};

TEST_F(YearEndCatalogueTest, TheReportTabShowsTheCarriedReportsAtOnce)
{
    CVkTemplateBox* box = frame->GetTemplateBox();
    box->SelectModule(2);
    Settle();
    auto* tree = qobject_cast<CVkbbTree*>(box->GetCurrentPane());
    ASSERT_TRUE(tree);
    EXPECT_EQ(Items(tree), QStringList{u"我的报表"_s});

    const QStringList carried{u"我的报表"_s, u"  (8)资产负债表"_s, u"    (1)一月"_s};
    PromptScript prompts;
    VkModalScript dialogs;
    QStringList whileOpen;
    dialogs.then([&](CVkDlg& d) {
        CVkYearEndList* list = static_cast<CVkYearEndDlg&>(d).GetList();
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, 0) == u"报表表样"_s)
                list->SelectOnly(row);
        d.SendCommand(IDOK);
        // The catalogue behind the dialog already shows them.
        whileOpen = Items(tree);
        d.SendCommand(IDCANCEL);
    });
    frame->SendCommand(43109);
    Settle();
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(prompts.messages(), QStringList{u"结转完毕！"_s});
    EXPECT_EQ(whileOpen, carried);
    EXPECT_EQ(Items(tree), carried);
    // On screen: the tab's pane, the report's row unfolded and in view.
    ASSERT_EQ(box->GetCurrentPane(), tree);
    EXPECT_TRUE(tree->isVisible());
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_TRUE(root && root->childCount() == 1);
    EXPECT_TRUE(root->isExpanded());
    const QRect row = tree->visualItemRect(root->child(0));
    EXPECT_FALSE(row.isEmpty());
    EXPECT_TRUE(tree->viewport()->rect().contains(row.topLeft()));
}

} // namespace
