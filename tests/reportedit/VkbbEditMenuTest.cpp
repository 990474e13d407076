// The report window's 编辑 menu inside the program's main frame: where it sits, what it lists, that
// Alt+E opens it and that its entries and their keys do what the tool bar's buttons do.
#include "reportedit/ReportEditFixture.h"

#include "reportedit/VkbbView.h"

#include "docview/FormChildFrm.h"
#include "platform/Clipboard.h"
#include "support/KeyPress.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

class ReportEditMenu : public ReportEditTest {
protected:
    CVkMainFrm* frame = nullptr;
    CVkbbDoc* doc = nullptr;
    CVkbbView* view = nullptr;

    void SetUp() override
    {
        ReportEditTest::SetUp();
        ASSERT_TRUE(app.CreateMainFrame());
        frame = app.GetMainFrame();
        frame->resize(1000, 700);
        frame->show();
        QApplication::setActiveWindow(frame);
        Settle();
        const QString path = writeReport(u"编辑.QRX"_s, 3, 3, {u"甲"_s, u"乙"_s, u"丙"_s, u"丁"_s});
        doc = reportTemplate()->OpenReport(path, 0, -1, QString(), false, true);
        ASSERT_NE(doc, nullptr);
        Settle();
        ASSERT_EQ(frame->GetActiveChildFrame(), doc->GetFrame());
        view = doc->GetFrame()->GetActiveView();
        ASSERT_NE(view, nullptr);
        view->setFocus();
        Settle();
    }

    void TearDown() override
    {
        // The edits leave the report changed: closing it is not to save it.
        PromptScript prompts;
        prompts.answer(IDNO);
        ReportEditTest::TearDown();
    }

    QMenu* editMenu() const
    {
        for (QAction* action : frame->menuBar()->actions())
            if (action->text() == u"编辑(&E)"_s)
                return action->menu();
        return nullptr;
    }

    QAction* toolButton(int id) const
    {
        for (QAction* action : doc->GetFrame()->GetFrameToolBar()->actions())
            if (action->objectName() == QString::number(id))
                return action;
        return nullptr;
    }

    // Alt+E as the operator presses it in the pane: the menu that comes up, null when none.
    QMenu* openByAltE()
    {
        PressUserKey(view, Qt::Key_E, Qt::AltModifier);
        Settle();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // The entry whose Alt letter is pressed in the open menu.
    void pick(QMenu* menu, Qt::Key letter)
    {
        PressUserKey(menu, letter, Qt::NoModifier, QString(QChar(letter)).toLower());
        Settle();
    }

    void select(int left, int top, int right, int bottom)
    {
        CVkbbData& d = doc->bbData;
        d.ptCur = {left, top};
        d.rectSel = {left, top, right, bottom};
        d.nSelMode = left == right && top == bottom ? 0 : 2;
        d.arArea.clear();
    }
};

TEST_F(ReportEditMenu, TheMenuBarShowsTheEditMenuWithItsEntriesAndDistinctAltLetters)
{
    QStringList titles;
    for (QAction* action : frame->menuBar()->actions())
        if (action->isVisible())
            titles << action->text();
    EXPECT_EQ(titles, (QStringList{u"文件(&F)"_s, u"编辑(&E)"_s, u"查看(&V)"_s, u"格式(&O)"_s, u"报表(&R)"_s}));

    QMenu* menu = editMenu();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << (action->isSeparator() ? u"-"_s : action->text());
    EXPECT_EQ(entries, (QStringList{u"撤消(&U)\tCtrl+Z"_s, u"恢复撤消(&R)\tCtrl+Y"_s, u"-"_s, u"剪切(&T)\tCtrl+X"_s,
                                    u"复制(&C)\tCtrl+C"_s, u"粘贴(&P)\tCtrl+V"_s}));
    // Each entry runs the tool bar button's command.
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) {
            EXPECT_NE(toolButton(action->objectName().toInt()), nullptr) << action->text().toStdString();
        }

    // Alt+E brings up this menu, on screen under its title.
    QMenu* shown = openByAltE();
    ASSERT_EQ(shown, menu);
    EXPECT_TRUE(menu->isVisible());
    const QRect title = frame->menuBar()->actionGeometry(menu->menuAction());
    const QPoint under = frame->menuBar()->mapToGlobal(title.bottomLeft());
    EXPECT_NEAR(menu->geometry().left(), under.x(), 4);
    EXPECT_NEAR(menu->geometry().top(), under.y(), 4);
    EXPECT_GT(menu->height(), 6 * menu->fontMetrics().height());
    PressUserKey(menu, Qt::Key_Escape);
    Settle();
}

TEST_F(ReportEditMenu, EntriesAreEnabledAsTheToolBarsButtonsAndChangeThePaneAsTheyDo)
{
    PutClipboardText(QString(), ClipboardFormatText);
    select(0, 0, 1, 0);
    QMenu* menu = openByAltE();
    ASSERT_EQ(menu, editMenu());
    // Nothing done yet: no undo, no redo; a range selected: cut and copy.
    for (QAction* entry : menu->actions()) {
        if (entry->isSeparator())
            continue;
        QAction* button = toolButton(entry->objectName().toInt());
        ASSERT_NE(button, nullptr);
        UpdateFrameToolBar(doc->GetFrame(), doc->GetFrame()->GetFrameToolBar());
        EXPECT_EQ(entry->isEnabled(), button->isEnabled()) << entry->text().toStdString();
    }
    const QMap<QString, bool> expected{{u"撤消"_s, false}, {u"恢复撤消"_s, false}, {u"剪切"_s, true}, {u"复制"_s, true}};
    for (QAction* entry : menu->actions())
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (entry->text().startsWith(it.key() + u'(')) {
                EXPECT_EQ(entry->isEnabled(), it.value()) << entry->text().toStdString();
            }

    // 复制 with its letter, then 粘贴 at the start of the last row.
    pick(menu, Qt::Key_C);
    EXPECT_FALSE(menu->isVisible());
    QString clip;
    ASSERT_TRUE(GetClipboardText(clip, ClipboardFormatText));
    EXPECT_EQ(clip, u"甲\t乙\n"_s);
    select(0, 2, 0, 2);
    menu = openByAltE();
    ASSERT_NE(menu, nullptr);
    pick(menu, Qt::Key_P);
    EXPECT_EQ(doc->bbData.GetCell(0, 2), u"甲"_s);
    EXPECT_EQ(doc->bbData.GetCell(1, 2), u"乙"_s);

    // 撤消 takes the paste back; the tool bar's 恢复撤消 puts it again, as the menu's would.
    menu = openByAltE();
    ASSERT_NE(menu, nullptr);
    pick(menu, Qt::Key_U);
    EXPECT_TRUE(doc->bbData.GetCell(0, 2).isEmpty());
    EXPECT_TRUE(doc->bbData.GetCell(1, 2).isEmpty());
    UpdateFrameToolBar(doc->GetFrame(), doc->GetFrame()->GetFrameToolBar());
    QAction* redo = toolButton(57644);
    ASSERT_TRUE(redo->isEnabled());
    redo->trigger();
    Settle();
    EXPECT_EQ(doc->bbData.GetCell(0, 2), u"甲"_s);

    // Read-only: the writing entries go grey in the menu as on the tool bar.
    doc->bReadOnly = 1;
    menu = openByAltE();
    ASSERT_NE(menu, nullptr);
    UpdateFrameToolBar(doc->GetFrame(), doc->GetFrame()->GetFrameToolBar());
    for (QAction* entry : menu->actions())
        if (!entry->isSeparator() && entry->objectName().toInt() != 57634) {
            EXPECT_FALSE(entry->isEnabled()) << entry->text().toStdString();
            EXPECT_FALSE(toolButton(entry->objectName().toInt())->isEnabled()) << entry->text().toStdString();
        }
    PressUserKey(menu, Qt::Key_Escape);
    Settle();
    doc->bReadOnly = 0;
}

TEST_F(ReportEditMenu, TheKeysTheMenuShowsWorkInThePaneEachOnOneAction)
{
    // Ctrl+C over a range, Ctrl+V at a cell, Ctrl+Z, Ctrl+Y, Ctrl+X: each key reaches its command.
    select(0, 0, 1, 0);
    PressUserKey(view, Qt::Key_C, Qt::ControlModifier);
    Settle();
    QString clip;
    ASSERT_TRUE(GetClipboardText(clip, ClipboardFormatText));
    EXPECT_EQ(clip, u"甲\t乙\n"_s);
    select(1, 2, 1, 2);
    PressUserKey(view, Qt::Key_V, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(doc->bbData.GetCell(1, 2), u"甲"_s);
    EXPECT_EQ(doc->bbData.GetCell(2, 2), u"乙"_s);
    PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_TRUE(doc->bbData.GetCell(1, 2).isEmpty());
    PressUserKey(view, Qt::Key_Y, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(doc->bbData.GetCell(2, 2), u"乙"_s);
    select(1, 2, 2, 2);
    PressUserKey(view, Qt::Key_X, Qt::ControlModifier);
    Settle();
    EXPECT_TRUE(doc->bbData.GetCell(1, 2).isEmpty());
    EXPECT_TRUE(doc->bbData.GetCell(2, 2).isEmpty());

    // No key sits on two actions of the window: the entries show their keys but leave them to
    // the window's key table.
    QMap<QString, int> owners;
    QList<QAction*> actions = doc->GetFrame()->findChildren<QAction*>();
    for (QAction* action : actions)
        for (const QKeySequence& keys : action->shortcuts())
            ++owners[keys.toString()];
    for (const char* keys : {"Ctrl+Z", "Ctrl+Y", "Ctrl+X", "Ctrl+C", "Ctrl+V"})
        EXPECT_EQ(owners.value(QString::fromLatin1(keys)), 1) << keys;
}

} // namespace

TEST_F(ReportEditMenu, CtrlCWithOnlyTheCurrentCellCopiesThatCellForTheNextCtrlV)
{
    // Another window's text lies on the clipboard; the operator chooses 乙 alone and copies.
    ASSERT_TRUE(PutClipboardText(u"别处的文字"_s, ClipboardFormatText));
    select(1, 0, 1, 0);
    PressUserKey(view, Qt::Key_C, Qt::ControlModifier);
    Settle();
    QString clip;
    ASSERT_TRUE(GetClipboardText(clip, ClipboardFormatText));
    EXPECT_EQ(clip, u"乙\n"_s);
    select(2, 2, 2, 2);
    PressUserKey(view, Qt::Key_V, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(doc->bbData.GetCell(2, 2), u"乙"_s);

    // An empty cell copied is what lies on the clipboard then: the paste adds nothing.
    ASSERT_TRUE(PutClipboardText(u"别处的文字"_s, ClipboardFormatText));
    select(1, 1, 1, 1);
    PressUserKey(view, Qt::Key_C, Qt::ControlModifier);
    Settle();
    ASSERT_TRUE(GetClipboardText(clip, ClipboardFormatText));
    EXPECT_EQ(clip, u"\n"_s);
    select(0, 2, 0, 2);
    PressUserKey(view, Qt::Key_V, Qt::ControlModifier);
    Settle();
    EXPECT_TRUE(doc->bbData.GetCell(0, 2).isEmpty());

    // What another program copies after ours is what the next paste takes.
    ASSERT_TRUE(PutClipboardText(u"后来的"_s, ClipboardFormatText));
    select(2, 1, 2, 1);
    PressUserKey(view, Qt::Key_V, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(doc->bbData.GetCell(2, 1), u"后来的"_s);
    // Three pastes, three steps back.
    for (int i = 0; i < 3; ++i)
        PressUserKey(view, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_TRUE(doc->bbData.GetCell(2, 1).isEmpty());
    EXPECT_TRUE(doc->bbData.GetCell(2, 2).isEmpty());
}
