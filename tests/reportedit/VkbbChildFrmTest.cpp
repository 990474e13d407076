/*
 * Opens one report window through the template and checks its format bar, status bar, splitter
 * panes and command routing in a single test. The steps share the frame and one CCmdUI, so their
 * order counts: a bar toggled in one step stays that way for the next. OnCmdMsg with a CCmdUI asks
 * for a command's state; with a null pointer it carries the command out.
 */
#include "reportedit/ReportEditFixture.h"

#include "reportedit/VkbbView.h"

#include <QComboBox>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

TEST_F(ReportEditTest, TheReportWindowsBarsAndPanes)
{
    CVkbbDoc* doc = reportTemplate()->OpenReport(QString(), 0, -1, QString(), false, false);
    ASSERT_NE(doc, nullptr);
    CVkbbChildFrm* frame = doc->GetFrame();
    frame->resize(800, 600);
    frame->show();
    Settle();

    // The format bar: 28 items in order, the combo boxes over their placeholders.
    const QList<QAction*> items = frame->GetFormatBar()->actions();
    ASSERT_EQ(items.size(), 28);
    const int buttons[] = {32787, 43308, 43309, 43310, 43311, 43312, 43327, 43328, 43329, 43330, 43331,
                           43332, 43334, 43333, 43335, 43336, 43337, 43338};
    QList<int> shownButtons;
    // An object name that is not a number gives 0, so such items drop out together with the
    // separators and the ids up to 2000; 18 of the 28 items remain.
    for (QAction* action : items)
        if (!action->isSeparator() && action->objectName().toInt() > 2000)
            shownButtons << action->objectName().toInt();
    EXPECT_EQ(shownButtons, QList<int>(std::begin(buttons), std::end(buttons)));
    EXPECT_TRUE(items[4]->isCheckable());
    EXPECT_FALSE(items[23]->isCheckable());  // 框粗网细 is a push button
    EXPECT_EQ(items[20]->toolTip(), u"跨行靠下"_s);
    QComboBox* face = frame->GetFormatBar()->GetFaceCombo();
    QComboBox* size = frame->GetFormatBar()->GetSizeCombo();
    QComboBox* zoom = frame->GetFormatBar()->GetZoomCombo();
    ASSERT_TRUE(face && size && zoom);
    EXPECT_EQ(face->objectName(), u"1070"_s);
    EXPECT_TRUE(face->isEditable());
    EXPECT_EQ(face->insertPolicy(), QComboBox::InsertAlphabetically);
    EXPECT_TRUE(size->isEditable());
    EXPECT_FALSE(zoom->isEditable());
    EXPECT_EQ(face->width(), 110);

    // Status bar: five panes, pane 2 five halves of pane 3.
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(frame->GetStatusPane(i), nullptr) << i;
    // Whole-number arithmetic: a pane 3 of 41 pixels goes with a pane 2 of 102.
    EXPECT_EQ(frame->GetStatusPane(2)->width(), frame->GetStatusPane(3)->width() * 5 / 2);
    EXPECT_TRUE(frame->GetStatusPane(3)->text().isEmpty());

    // 对话栏 hides and shows the format bar, which keeps its combo boxes and their lists.
    const int listed = face->count();
    // With an empty list the later comparison of counts would pass without showing that the
    // entries were kept.
    ASSERT_GT(listed, 0);
    CCmdUI ui(ID_REPORT_FORMAT_BAR);
    ASSERT_TRUE(frame->OnCmdMsg(ID_REPORT_FORMAT_BAR, &ui));
    EXPECT_EQ(ui.m_nCheck, 1);
    frame->OnCmdMsg(ID_REPORT_FORMAT_BAR, nullptr);
    EXPECT_TRUE(frame->GetFormatBar()->isHidden());
    // Overwrites the 1 left in ui by the query made while the bar was visible.
    frame->OnCmdMsg(ID_REPORT_FORMAT_BAR, &ui);
    EXPECT_EQ(ui.m_nCheck, 0);
    frame->OnCmdMsg(ID_REPORT_FORMAT_BAR, nullptr);
    EXPECT_FALSE(frame->GetFormatBar()->isHidden());
    EXPECT_EQ(frame->GetFormatBar()->GetFaceCombo()->count(), listed);
    for (int id : {ID_REPORT_TOOLBAR, ID_REPORT_STATUS_BAR}) {
        frame->OnCmdMsg(id, nullptr);
        frame->OnCmdMsg(id, &ui);
        EXPECT_EQ(ui.m_nCheck, 0) << id;
    }

    // Four panes of the one document; the second row and column start collapsed.
    const QList<CVkbbView*> views = frame->GetViews();
    ASSERT_EQ(views.size(), 4);
    for (CVkbbView* view : views)
        EXPECT_EQ(view->GetDocument(), doc);
    EXPECT_EQ(frame->GetRowSplitter()->sizes().value(1), 0);
    EXPECT_EQ(frame->GetColumnSplitters()[0]->sizes().value(1), 0);
    // Dragging opens them.
    frame->GetRowSplitter()->setSizes({300, 300});
    frame->GetColumnSplitters()[0]->setSizes({400, 400});
    // setSizes moves the panes without emitting splitterMoved, so the signal a real drag gives is
    // sent by hand; the second column splitter must then have the sizes of the first.
    emit frame->GetColumnSplitters()[0]->splitterMoved(400, 1);
    EXPECT_GT(frame->GetRowSplitter()->sizes().value(1), 0);
    EXPECT_EQ(frame->GetColumnSplitters()[1]->sizes(), frame->GetColumnSplitters()[0]->sizes());

    // The document's commands reach it through the frame.
    CCmdUI form(ID_SAVE_FORM_FILE);
    ASSERT_TRUE(frame->OnCmdMsg(ID_SAVE_FORM_FILE, &form));
    EXPECT_EQ(form.m_nCheck, 1);
    frame->SetStatusText(u"处理:表"_s);
    EXPECT_EQ(frame->GetStatusPane(0)->text(), u"处理:表"_s);
    // deleteLater leaves the deletion to the event loop, hence the Settle before the fixture is
    // torn down.
    frame->deleteLater();
    Settle();
}

} // namespace
