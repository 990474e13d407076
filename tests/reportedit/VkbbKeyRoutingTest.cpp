// Keys pressed in a report window inside the program's main frame: the window's own keys come
// before the frame's, as the operator expects of the active document.
#include "reportedit/ReportEditFixture.h"

#include "reportedit/VkbbView.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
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

// Tab belongs to the sheet, not to the window's focus chain: typing 项目, Tab, 金额, Tab, 备注
// fills A1, B1 and C1, the focus never leaving the sheet for the splitter's folded panes or the
// format bar. Shift+Tab stays in the sheet as well.
TEST_F(ReportEditTest, TabTypesARowCellByCellAndShiftTabStaysInTheSheet)
{
    ASSERT_TRUE(app.CreateMainFrame());
    CVkMainFrm* frame = app.GetMainFrame();
    frame->show();
    QApplication::setActiveWindow(frame);
    const QString path = writeReport(u"三栏.QRX"_s, 4, 4, {});
    CVkbbDoc* doc = reportTemplate()->OpenReport(path, 0, -1, QString(), false, true);
    ASSERT_NE(doc, nullptr);
    Settle();
    CVkbbView* view = doc->GetFrame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    view->SetCurrentCell(0, 0);
    Settle();
    ASSERT_TRUE(view->hasFocus());

    const QStringList words = {u"项目"_s, u"金额"_s, u"备注"_s};
    for (int i = 0; i < words.size(); ++i) {
        if (i > 0)
            PressUserKey(QApplication::focusWidget(), Qt::Key_Tab, Qt::NoModifier, u"\t"_s);
        PressUserKey(QApplication::focusWidget(), Qt::Key_unknown, Qt::NoModifier, words[i]);
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), view) << i;
    }
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(CVkbbDoc::StripCodes(doc->GetCellText(column, 0, 0)), words[column]) << column;
    EXPECT_EQ(doc->bbData.ptCur, CVkbbPair(2, 0));

    // Shift+Tab stays in the sheet too: as every key of the table with Shift, it stretches a
    // range, the current cell staying; Esc folds it and typing lands in the cell again.
    PressUserKey(view, Qt::Key_Left, Qt::NoModifier);
    PressUserKey(view, Qt::Key_Left, Qt::NoModifier);
    PressUserKey(view, Qt::Key_Left, Qt::NoModifier);
    Settle();
    ASSERT_EQ(doc->bbData.ptCur, CVkbbPair(1, 0));
    PressUserKey(view, Qt::Key_Backtab, Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(doc->bbData.nSelMode, 2);
    EXPECT_EQ(doc->bbData.ptCur, CVkbbPair(1, 0));
    PressUserKey(view, Qt::Key_Escape, Qt::NoModifier);
    PressUserKey(view, Qt::Key_End, Qt::NoModifier);
    PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, u"数"_s);
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(doc->bbData.ptCur, CVkbbPair(1, 0));
    EXPECT_EQ(CVkbbDoc::StripCodes(doc->GetCellText(1, 0, 0)), u"金额数"_s);
    EXPECT_EQ(CVkbbDoc::StripCodes(doc->GetCellText(2, 0, 0)), u"备注"_s);
    // Enter goes down the column, as the key table has it.
    PressUserKey(view, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
    Settle();
    EXPECT_EQ(doc->bbData.ptCur, CVkbbPair(1, 1));
    EXPECT_EQ(QApplication::focusWidget(), view);

    PromptScript prompts;
    doc->GetFrame()->close();
    Settle();
}

} // namespace

namespace {

// The layer typing goes into stands in the status bar, and the layer keys work whatever the
// menu bar did: after Alt+R and Esc the keys are the menu bar's, and F4, F2 still switch the
// layer of the sheet and give it the keys back. A formula typed into the text layer is kept as
// text: leaving its cell says so in the status bar.
TEST_F(ReportEditTest, TheLayerKeysWorkAfterTheMenuBarAndTheLayerIsShown)
{
    ASSERT_TRUE(app.CreateMainFrame());
    CVkMainFrm* frame = app.GetMainFrame();
    frame->show();
    QApplication::setActiveWindow(frame);
    const QString path = writeReport(u"层.QRX"_s, 4, 4, {});
    CVkbbDoc* doc = reportTemplate()->OpenReport(path, 0, -1, QString(), false, true);
    ASSERT_NE(doc, nullptr);
    Settle();
    CVkbbChildFrm* child = doc->GetFrame();
    CVkbbView* view = child->GetActiveView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    Settle();
    QLabel* layerPane = child->GetStatusPane(1);
    ASSERT_NE(layerPane, nullptr);
    EXPECT_EQ(layerPane->text(), u"母表正文"_s);
    EXPECT_TRUE(layerPane->isVisible());

    // Typed in the text layer, a formula is told when its cell is left.
    PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, u"fd(1122,1:3)"_s);
    PressUserKey(view, Qt::Key_Down, Qt::NoModifier);
    Settle();
    EXPECT_TRUE(child->GetStatusPane(0)->text().startsWith(u"A1 的母表正文“fd(1122,1:3)”像公式"_s))
        << child->GetStatusPane(0)->text().toStdString();

    const auto throughTheMenuBar = [&](Qt::Key key) {
        PressUserKey(view, Qt::Key_R, Qt::AltModifier);
        Settle();
        if (QWidget* popup = QApplication::activePopupWidget())
            PressUserKey(popup, Qt::Key_Escape);
        Settle();
        ASSERT_TRUE(qobject_cast<QMenuBar*>(QApplication::focusWidget()))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        PressUserKey(QApplication::focusWidget(), key);
        Settle();
    };
    throughTheMenuBar(Qt::Key_F4);
    EXPECT_EQ(doc->nLayer, 1);
    EXPECT_EQ(layerPane->text(), u"取数公式"_s);
    EXPECT_EQ(QApplication::focusWidget(), view);
    // Typing goes on into the formula layer.
    PressUserKey(view, Qt::Key_unknown, Qt::NoModifier, u"1+1"_s);
    Settle();
    EXPECT_EQ(CVkbbData::GetPlainLayer(doc->bbData.GetCell(0, 1), 1), u"1+1"_s);
    throughTheMenuBar(Qt::Key_F2);
    EXPECT_EQ(doc->nLayer, 0);
    EXPECT_EQ(layerPane->text(), u"母表正文"_s);

    PromptScript prompts;
    child->close();
    Settle();
}

} // namespace
