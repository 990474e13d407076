// Keys pressed in a report window inside the program's main frame: the window's own keys come
// before the frame's, as the operator expects of the active document.
#include "reportedit/ReportEditFixture.h"

#include "reportedit/VkbbView.h"

#include <QAction>
#include "support/KeyPress.h"
#include <gtest/gtest.h>

namespace {

QStringList g_warnings;

void Collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

// The frame's accelerator of a key, found by the name it was made with.
QAction* FrameAccelerator(CVkMainFrm* frame, const QString& keys)
{
    return frame->findChild<QAction*>(u"accel_"_s + keys, Qt::FindDirectChildrenOnly);
}

TEST_F(ReportEditTest, CtrlSSavesTheReportWindowAndTheFrameTakesTheKeyBackAfterwards)
{
    ASSERT_TRUE(app.CreateMainFrame());
    CVkMainFrm* frame = app.GetMainFrame();
    frame->show();
    QApplication::setActiveWindow(frame);
    Settle();
    QAction* frameSave = FrameAccelerator(frame, u"Ctrl+S"_s);
    ASSERT_NE(frameSave, nullptr);
    EXPECT_EQ(frameSave->shortcut(), QKeySequence(u"Ctrl+S"_s));

    const QString path = writeReport(u"资产.QRX"_s, 3, 3, {u"甲"_s, u"乙"_s, u"丙"_s});
    CVkbbDoc* doc = reportTemplate()->OpenReport(path, 0, -1, QString(), false, true);
    ASSERT_NE(doc, nullptr);
    Settle();
    ASSERT_EQ(frame->GetActiveChildFrame(), doc->GetFrame());
    CVkbbView* view = doc->GetFrame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    Settle();
    ASSERT_TRUE(view->hasFocus());

    doc->SetCellText(1, 1, u"99"_s);
    doc->RecordUndo(CBbUndoRec{0, 1, 1, 0, 0, QString()}, false, true, true);
    ASSERT_TRUE(doc->IsModified());

    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(Collect);
    PromptScript prompts;
    PressUserKey(view, Qt::Key_S, Qt::ControlModifier);
    Settle();
    qInstallMessageHandler(previous);

    EXPECT_TRUE(g_warnings.filter(u"Ambiguous"_s).isEmpty()) << g_warnings.join(u'\n').toStdString();
    EXPECT_FALSE(doc->IsModified());
    CVkbbData stored;
    ASSERT_TRUE(stored.LoadFile(path));
    EXPECT_EQ(stored.GetCell(1, 1), u"99"_s);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(u'|').toStdString();

    // With the window gone the frame's own key works again.
    doc->GetFrame()->close();
    Settle();
    ASSERT_TRUE(frame->GetMdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(frameSave->shortcut(), QKeySequence(u"Ctrl+S"_s));
}

} // namespace
