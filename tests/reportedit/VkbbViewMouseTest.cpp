// Selection by mouse and keys, boundary drags and the context menu of a shown report pane.
#include "reportedit/ViewSheet.h"

#include "platform/Clipboard.h"
#include "reportedit/VkbbChildFrm.h"

#include <QLabel>
#include <QMenu>
#include <functional>
#include <gtest/gtest.h>

namespace {

QStringList Numbered(int count)
{
    QStringList cells;
    for (int i = 0; i < count; ++i)
        cells.append(QString::number(i));
    return cells;
}

TEST(VkbbViewMouse, HeadersCellsAndModifierRanges)
{
    Sheet s(4, 5);
    const CVkbbData& d = s.doc.bbData;
    struct Step {
        QPoint point;
        Qt::KeyboardModifiers modifiers;
        int mode;
        CVkbbRect range;
        CVkbbPair current;
        int extraRanges;
    };
    const Step steps[] = {
        // The corner: the whole sheet, cell (0, 0) current.
        {QPoint(10, 10), Qt::NoModifier, 2, {0, 0, 3, 4}, {0, 0}, 0},
        // Column B, then Shift on column D.
        {QPoint(30 + 75 + 10, 10), Qt::NoModifier, 2, {1, 0, 1, 4}, {1, 0}, 0},
        {QPoint(30 + 225 + 10, 10), Qt::ShiftModifier, 2, {1, 0, 3, 4}, {1, 0}, 0},
        // Row 3 header.
        {QPoint(10, 20 + 60 + 10), Qt::NoModifier, 2, {0, 2, 3, 2}, {0, 2}, 0},
        // A plain click collapses; Shift takes a range from the current cell.
        {Sheet::In(2, 2), Qt::NoModifier, 0, {2, 2, 2, 2}, {2, 2}, 0},
        {Sheet::In(3, 3), Qt::ShiftModifier, 2, {2, 2, 3, 3}, {2, 2}, 0},
        // Ctrl keeps that range and starts another; Ctrl on a row header adds the row.
        {Sheet::In(0, 0), Qt::ControlModifier, 2, {0, 0, 0, 0}, {2, 2}, 1},
        {QPoint(10, 20 + 120 + 10), Qt::ControlModifier, 2, {0, 4, 3, 4}, {0, 2}, 2},
        {Sheet::In(1, 1), Qt::NoModifier, 0, {1, 1, 1, 1}, {1, 1}, 0},
    };
    int i = 0;
    for (const Step& step : steps) {
        s.Click(step.point, step.modifiers);
        EXPECT_EQ(d.nSelMode, step.mode) << i;
        EXPECT_EQ(s.Range(), step.range) << i;
        EXPECT_EQ(d.ptCur, step.current) << i;
        EXPECT_EQ(d.arArea.size(), step.extraRanges) << i;
        EXPECT_FALSE(s.view->IsTracking()) << i;
        ++i;
    }
    EXPECT_TRUE(s.doc.IsCellSelected(-1, -1) == false);
    s.Click(QPoint(10, 10));
    EXPECT_TRUE(s.doc.IsCellSelected(-1, -1));
}

TEST(VkbbViewMouse, DraggingSelectsCellsOrText)
{
    Sheet s(4, 4, {u"1"_s, u"abc"_s, u"2.5"_s, QString(), u"abcd"_s});
    const CVkbbData& d = s.doc.bbData;
    // Across cells: a range, and the calculator's text of its numbers.
    s.Drag(Sheet::In(0, 0), Sheet::In(2, 0));
    EXPECT_EQ(d.nSelMode, 2);
    EXPECT_EQ(s.Range(), (CVkbbRect{0, 0, 2, 0}));
    EXPECT_EQ(s.doc.GetSelectionSumExpression(), u"1+2.5"_s);

    // Inside the current cell: a text selection from the press to the point.
    s.Click(Sheet::In(0, 1));
    const QRect cell = s.view->GetCellRect(0, 1);
    s.Drag(QPoint(cell.x() + 4, cell.y() + 10), QPoint(cell.right() - 2, cell.y() + 10));
    EXPECT_EQ(d.nSelMode, 1);
    EXPECT_EQ(d.nEditSelFrom, 0);
    EXPECT_EQ(d.nEditSelTo, 4);
    EXPECT_EQ(d.nEditCaret, 4);
    // Typing replaces the selected text.
    s.Type(u"x"_s);
    EXPECT_EQ(s.Cell(0, 1), u"x"_s);
}

TEST(VkbbViewMouse, BoundaryDragsResizeWithOneUndoStep)
{
    Sheet s(6, 4);
    CVkbbData& d = s.doc.bbData;
    const QList<std::int32_t> widths = d.arColWidth;
    const auto tenths = [](int pixels) { return std::int32_t(pixels / (100 * CVkbbView::kScreenFactor * 0.01)); };

    // Column B's right edge (x 180) pressed and released where it was: nothing changes.
    s.Click(QPoint(180, 10));
    EXPECT_EQ(d.arColWidth, widths);
    EXPECT_TRUE(s.doc.undoLog.isEmpty());

    // Dragged left past B's own left edge (105) to 60: B hides, A ends at 60.
    s.Drag(QPoint(180, 10), QPoint(60, 10));
    EXPECT_EQ(d.arColWidth[1], 0);
    EXPECT_EQ(d.arColWidth[0], tenths(60 - 30));
    EXPECT_EQ(d.arColWidth.mid(2), widths.mid(2));
    ASSERT_EQ(s.doc.undoLog.size(), 1);
    EXPECT_EQ(s.doc.undoLog[0].nKind, 3);
    s.view->OnEditUndo();
    EXPECT_EQ(d.arColWidth, widths);

    // A hidden next column is grabbed on the right half of the boundary (cursor 351).
    d.arColWidth[2] = 0;
    s.view->RedrawAllPanes(true);
    CVkbbPair hit;
    QPoint tracker;
    int grab = 0, cursor = 0;
    EXPECT_EQ(s.view->HitTestHeader(QPoint(181, 10), hit, tracker, grab, &cursor), 3);
    EXPECT_EQ(cursor, int(CVkbbView::kCursorRevealColumn));
    EXPECT_EQ(s.view->HitTestHeader(QPoint(178, 10), hit, tracker, grab, &cursor), 2);
    EXPECT_EQ(cursor, int(CVkbbView::kCursorColumnBoundary));
    s.Drag(QPoint(181, 10), QPoint(221, 10));
    EXPECT_EQ(d.arColWidth[2], tenths(40));
    EXPECT_EQ(d.arColWidth[1], widths[1]);

    // Rows 2 and 3 selected whole: dragging row 2's lower edge gives both that height.
    s.Drag(QPoint(10, 20 + 30 + 10), QPoint(10, 20 + 60 + 10));
    EXPECT_EQ(s.Range(), (CVkbbRect{0, 1, 5, 2}));
    const std::int32_t row3 = d.arRowHeight[3];
    s.Drag(QPoint(10, 80), QPoint(10, 100));
    EXPECT_EQ(d.arRowHeight[1], tenths(100 - 50));
    EXPECT_EQ(d.arRowHeight[2], tenths(100 - 50));
    EXPECT_EQ(d.arRowHeight[3], row3);
    EXPECT_EQ(s.doc.undoLog.last().nKind, 3);
}

TEST(VkbbViewMouse, ADragLeftOfTheCellsScrollsOnEveryTimerTick)
{
    Sheet s(20, 20, Numbered(400));
    const CVkbbData& d = s.doc.bbData;
    s.view->ScrollHorzAllPanes(CVkbbView::SB_THUMBTRACK, 3 * 75 + 1);
    ASSERT_EQ(s.view->GetFirstVisibleColumn(), 3);
    s.Mouse(QEvent::MouseButtonPress, QPoint(40, 30));
    EXPECT_EQ(d.ptCur, CVkbbPair(3, 0));
    EXPECT_TRUE(s.view->IsTimerActive());
    // Over the row band: one column left, and each tick goes on until column 0.
    s.Mouse(QEvent::MouseMove, QPoint(5, 30));
    EXPECT_EQ(s.view->GetFirstVisibleColumn(), 2);
    EXPECT_EQ(d.rectSel.right, 2);
    s.view->OnTimer();
    EXPECT_EQ(s.view->GetFirstVisibleColumn(), 1);
    s.view->OnTimer();
    s.view->OnTimer();
    EXPECT_EQ(s.view->GetFirstVisibleColumn(), 0);
    EXPECT_EQ(s.Range(), (CVkbbRect{0, 0, 3, 0}));
    // Back over the cells the range follows the mouse; the release ends the timer.
    s.Mouse(QEvent::MouseMove, Sheet::In(1, 1));
    EXPECT_EQ(s.Range(), (CVkbbRect{1, 0, 3, 1}));
    s.Mouse(QEvent::MouseButtonRelease, Sheet::In(1, 1));
    EXPECT_FALSE(s.view->IsTimerActive());
    s.view->OnTimer();
    EXPECT_EQ(s.Range(), (CVkbbRect{1, 0, 3, 1}));
}

TEST(VkbbViewMouse, NavigationKeys)
{
    Sheet s(5, 12, {u"ab"_s});
    CVkbbData& d = s.doc.bbData;
    // Right moves the caret inside the text first; Tab always moves on.
    s.Key(Qt::Key_Right);
    EXPECT_EQ(d.ptCur, CVkbbPair(0, 0));
    EXPECT_EQ(d.nEditCaret, 1);
    s.Key(Qt::Key_Tab);
    EXPECT_EQ(d.ptCur, CVkbbPair(1, 0));
    s.Key(Qt::Key_Left);
    s.Key(Qt::Key_Right);
    s.Key(Qt::Key_Right);
    EXPECT_EQ(d.ptCur, CVkbbPair(0, 0));
    EXPECT_EQ(d.nEditCaret, 2);
    // Enter goes down with the caret at 0; Ctrl+Enter to the last row that shows.
    s.Key(Qt::Key_Return);
    EXPECT_EQ(d.ptCur, CVkbbPair(0, 1));
    EXPECT_EQ(d.nEditCaret, 0);
    d.arRowHeight[11] = 0;
    s.Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(d.ptCur, CVkbbPair(0, 10));
    EXPECT_EQ(s.view->GetFirstVisibleRow() > 0, true);
    s.Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(d.ptCur, CVkbbPair(0, 0));
    EXPECT_EQ(s.view->GetFirstVisibleRow(), 0);
    // Shift extends a range from the current cell; Esc collapses it.
    s.Key(Qt::Key_Down, Qt::ShiftModifier);
    s.Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(d.nSelMode, 2);
    EXPECT_EQ(s.Range(), (CVkbbRect{0, 0, 1, 1}));
    s.Key(Qt::Key_Escape);
    EXPECT_EQ(d.nSelMode, 0);
    EXPECT_EQ(s.Range(), (CVkbbRect{0, 0, 0, 0}));
    // A page down moves the current cell past what shows.
    s.Key(Qt::Key_PageDown);
    EXPECT_GT(d.ptCur.second, 5);
}

// Keys move the current cell without making a range: the range Shift then takes, by key or by
// click, starts at the cell the keys reached, never where the last click left the range.
TEST(VkbbViewMouse, ShiftStartsTheRangeWhereKeysLeftTheCurrentCell)
{
    struct Case {
        const char* name;
        std::function<void(Sheet&)> extend;
        CVkbbRect range;
    };
    const Case cases[] = {
        {"Shift+Down", [](Sheet& s) { s.Key(Qt::Key_Down, Qt::ShiftModifier); }, {2, 2, 2, 3}},
        {"Shift+Right", [](Sheet& s) { s.Key(Qt::Key_Right, Qt::ShiftModifier); }, {2, 2, 3, 2}},
        {"Shift+PageDown", [](Sheet& s) { s.Key(Qt::Key_PageDown, Qt::ShiftModifier); }, {2, 2, 2, 5}},
        {"Shift+click", [](Sheet& s) { s.Click(Sheet::In(3, 4), Qt::ShiftModifier); }, {2, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet s(5, 6);
        s.Click(Sheet::In(0, 0));
        for (int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down})
            s.Key(key);
        ASSERT_EQ(s.doc.bbData.ptCur, CVkbbPair(2, 2));
        ASSERT_EQ(s.doc.bbData.nSelMode, 0);
        c.extend(s);
        EXPECT_EQ(s.doc.bbData.nSelMode, 2);
        EXPECT_EQ(s.Range(), c.range);
        EXPECT_EQ(s.doc.bbData.ptCur, CVkbbPair(2, 2));
    }
}

TEST(VkbbViewMouse, ContextMenuStatesByPosition)
{
    struct Case {
        const char* name;
        std::function<void(Sheet&)> setup;
        // positions 0, 1, 3, 4, 5, 7; 复制 (4) takes the current cell where no area is chosen
        bool enabled[6];
    };
    const Case cases[] = {
        {"fresh", [](Sheet&) {}, {false, false, false, true, true, false}},
        {"typed, text selected",
         [](Sheet& s) {
             s.Type(u"ab"_s);
             s.Key(Qt::Key_Left, Qt::ShiftModifier);
         },
         {true, false, true, true, true, false}},
        {"undone, Ctrl range, sub-table",
         [](Sheet& s) {
             s.Type(u"ab"_s);
             s.view->OnEditUndo();
             s.doc.bSubTable = 1;
             s.Click(Sheet::In(1, 1), Qt::ControlModifier);
         },
         {false, true, false, false, true, true}},
        {"read-only range",
         [](Sheet& s) {
             s.Type(u"ab"_s);
             s.Click(Sheet::In(1, 1), Qt::ShiftModifier);
             s.doc.bReadOnly = 1;
             s.doc.bSubTable = 1;
         },
         {false, false, false, true, false, false}},
        {"database form without number",
         [](Sheet& s) {
             s.doc.bSubTable = 1;
             s.doc.nSaveForm = 1;
             s.doc.nNo = 0;
             s.doc.sSubNo = u"1"_s;
         },
         {false, false, false, true, true, false}},
        {"database form with number, fetch layer",
         [](Sheet& s) {
             s.doc.bSubTable = 1;
             s.doc.nSaveForm = 1;
             s.doc.nNo = 7;
             s.doc.sSubNo = u"1"_s;
             s.doc.nLayer = 1;
         },
         {false, false, false, true, true, true}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(PutClipboardText(u"x"_s, ClipboardFormatText));
        Sheet s;
        c.setup(s);
        std::unique_ptr<QMenu> menu(s.view->CreateContextMenu());
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        ASSERT_GE(actions.size(), 8);
        EXPECT_TRUE(actions[2]->isSeparator() && actions[6]->isSeparator());
        EXPECT_EQ(actions[7]->text(), u"报表计算...\tF5"_s);
        const int positions[] = {0, 1, 3, 4, 5, 7};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(actions[positions[i]]->isEnabled(), c.enabled[i]) << c.name << " position " << positions[i];
    }
    Sheet empty(0, 0);
    EXPECT_EQ(empty.view->CreateContextMenu(), nullptr);
}

TEST_F(ReportEditTest, BoundaryDragTracksInThePanesOfOneSplitterColumn)
{
    CVkbbDoc* doc = openShownReport(6, 10);
    ASSERT_NE(doc, nullptr);
    CVkbbChildFrm* frame = doc->GetFrame();
    const QList<CVkbbView*> views = frame->GetViews();
    ASSERT_EQ(views.size(), 4);
    views[0]->RedrawAllPanes(true);
    // Column B's right edge at 180, dragged to 200: both panes of the column track it and
    // the status bar reads the width.
    views[0]->OnLButtonDown(QPoint(180, 10), Qt::NoModifier);
    views[0]->OnMouseMove(QPoint(200, 10), Qt::NoModifier);
    EXPECT_EQ(views[0]->GetTrackerPosition().x(), 200);
    EXPECT_EQ(views[2]->GetTrackerPosition().x(), 200);
    EXPECT_EQ(views[1]->GetHitKind(), 0);
    const QString readout = frame->GetStatusPane(0)->text();
    EXPECT_EQ(readout, u"B 栏宽："_s + QString::asprintf("%.1f", 95 / (100 * CVkbbView::kScreenFactor * 0.1)) + u"毫米"_s);
    views[0]->OnLButtonUp(QPoint(200, 10), Qt::NoModifier);
    EXPECT_TRUE(frame->GetStatusPane(0)->text().isEmpty());
    EXPECT_EQ(doc->bbData.arColWidth[1], std::int32_t(95 / (100 * CVkbbView::kScreenFactor * 0.01)));
    EXPECT_EQ(views[2]->GetHitKind(), 0);
}

} // namespace
