/*
 * Checks a dockable bar, with the template box as the example: the ids of the dock sides, the
 * caption buttons, hiding, floating, resizing by mouse and the painted borders. SetUp runs a main
 * frame of fixed size so that the bar has room to move. A test docks the bar or presses a button,
 * lets Settle handle the pending events and then reads the geometry. The bar keeps separate sizes
 * for the left and right sides, for top and bottom, and for floating; a change to one must leave
 * the others alone.
 */
#include "AppTestSupport.h"

#include "app/AppResources.h"
#include "app/VkBar.h"
#include "app/VkMainFrm.h"
#include "support/WidgetEvents.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

// Counts the context-menu requests that reach a widget and keeps them there.
class ContextMenuCounter : public QObject {
public:
    // Returning true ends the event here, so the frame does not go on to open its own menu, which
    // would wait for input during the test.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return false;
        ++count;
        return true;
    }
    int count = 0;
};

class VkBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        JetDb::SetDefaultBusyTimeout(200);
        app.onRegisterModules = [](TestApp& a) {
            a.add(1, u"复式账"_s, 309);
            a.add(2, u"单式账"_s, 310);
        };
        app.SetCommandLine({});
        ASSERT_TRUE(app.InitInstance());
        frame = app.GetMainFrame();
        // Clears a maximised state first, so that the size set next really applies.
        frame->showNormal();
        frame->resize(1000, 700);
        box = frame->GetTemplateBox();
        Settle();
    }

    UserFolders folders;
    TestApp app;
    CVkMainFrm* frame = nullptr;
    CVkTemplateBox* box = nullptr;
};

TEST_F(VkBarTest, DockBarIdsAndSides)
{
    const struct {
        int id;
        Qt::DockWidgetArea area;
    } cases[] = {
        {59419, Qt::TopDockWidgetArea},   {59420, Qt::LeftDockWidgetArea}, {59421, Qt::RightDockWidgetArea},
        {59422, Qt::BottomDockWidgetArea}, {59423, Qt::NoDockWidgetArea},  {0, Qt::NoDockWidgetArea},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CVkDockBar::AreaOf(c.id), c.area) << c.id;
        // The last two ids both map to NoDockWidgetArea, so the way back from area to id is only
        // defined for the four sides.
        if (c.area != Qt::NoDockWidgetArea) {
            EXPECT_EQ(CVkDockBar::IdOf(c.area), c.id);
        }
    }
    // Asserted for all four, because two of these pointers are followed below.
    for (int id : {59419, 59420, 59421, 59422})
        ASSERT_NE(frame->GetDockBar(id), nullptr) << id;
    EXPECT_EQ(frame->GetDockBar(59420)->GetDockedBars(), QList<QDockWidget*>{box});
    EXPECT_TRUE(frame->GetDockBar(59422)->GetDockedBars().isEmpty());  // the info box is hidden
}

// The caption buttons draw no focus: the keyboard never rests on them unseen. Once the frame is
// active the focus is elsewhere, and Space, wherever it lands, leaves the box shown; a click
// still presses them.
TEST_F(VkBarTest, TheKeyboardNeverRestsUnseenOnACaptionButton)
{
    CVkButton* hide = box->GetHideButton();
    CVkButton* minimise = box->GetMinimizeButton();
    ASSERT_NE(hide, nullptr);
    ASSERT_NE(minimise, nullptr);
    ASSERT_TRUE(box->isVisible());
    // Focus is handed out only in an active window; without this the loop could find no focus
    // widget to test.
    QApplication::setActiveWindow(frame);
    Settle();
    // Each round looks at the focus, presses Space on it and moves on with Tab. If nothing has the
    // focus, the round still checks that the box is visible.
    for (int i = 0; i < 4; ++i) {
        QWidget* focus = QApplication::focusWidget();
        EXPECT_NE(focus, hide) << i;
        EXPECT_NE(focus, minimise) << i;
        if (focus) {
            QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
            QApplication::sendEvent(focus, &space);
            // A Qt button clicks when Space is released, so a press alone would prove nothing.
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_s);
            QApplication::sendEvent(focus, &release);
            Settle();
        }
        EXPECT_TRUE(box->isVisible()) << i;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, u"\t"_s);
        // Asked for again, because handling Space may have moved the focus.
        if (QApplication::focusWidget())
            QApplication::sendEvent(QApplication::focusWidget(), &tab);
        Settle();
    }
    // Four Tab presses need not reach every widget, so the focus policy is checked directly as
    // well.
    EXPECT_FALSE(hide->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(minimise->focusPolicy() & Qt::TabFocus);
}

TEST_F(VkBarTest, CaptionButtonsFollowTheSideTheBarIsDockedAt)
{
    CVkButton* hide = box->GetHideButton();
    CVkButton* minimise = box->GetMinimizeButton();
    ASSERT_NE(hide, nullptr);
    ASSERT_NE(minimise, nullptr);
    EXPECT_EQ(hide->toolTip(), u"Hide Docked Window"_s);
    EXPECT_EQ(minimise->toolTip(), u"Minimize Docked Window"_s);
    EXPECT_FALSE(hide->IsFlat());
    EXPECT_FALSE(minimise->IsFlat());
    // The expected pictures are cut from the bitmap in steps of 13 pixels: 0 is for hide, 1 for
    // minimise at the left and right, 2 for minimise at the top and bottom.
    const QList<QPixmap> glyphs = CutImageList(LoadBitmapResource(1001), 13, QColor(0, 255, 0));
    ASSERT_EQ(glyphs.size(), 3);
    EXPECT_EQ(glyphs[0].size(), QSize(13, 13));

    // A negative x counts from the right edge of the caption strip, so one row fits any width.
    // Along the top the buttons lie side by side; in the upright strip minimise sits below hide.
    // Both layouts leave 2 pixels between them: 3 + 12 = 15, and the next starts at 17.
    const struct {
        int dockBar;
        QRect hide, minimise;  // in the caption strip; w its width
        int glyph;
    } cases[] = {
        {AFX_IDW_DOCKBAR_LEFT, QRect(-17, 3, 12, 12), QRect(-31, 3, 12, 12), 1},
        {AFX_IDW_DOCKBAR_RIGHT, QRect(-17, 3, 12, 12), QRect(-31, 3, 12, 12), 1},
        {AFX_IDW_DOCKBAR_TOP, QRect(2, 3, 12, 12), QRect(2, 17, 12, 12), 2},
        {AFX_IDW_DOCKBAR_BOTTOM, QRect(2, 3, 12, 12), QRect(2, 17, 12, 12), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dockBar);
        frame->DockControlBar(box, c.dockBar);
        Settle();
        EXPECT_EQ(box->GetDockBarId(), c.dockBar);
        const int w = box->GetCaptionBar()->width();
        // With a strip 250 wide, x = -17 becomes 233 and -31 becomes 219; rectangles that start at
        // 2 stay as they are.
        const auto place = [w](QRect r) { return r.left() < 0 ? r.translated(w, 0) : r; };
        EXPECT_TRUE(hide->isVisible());
        EXPECT_TRUE(minimise->isVisible());
        EXPECT_EQ(hide->geometry(), place(c.hide));
        EXPECT_EQ(minimise->geometry(), place(c.minimise));
        // Compared as images, because QPixmap has no equality operator.
        EXPECT_EQ(minimise->GetIcon().toImage(), glyphs[c.glyph].toImage());
        EXPECT_EQ(hide->GetIcon().toImage(), glyphs[0].toImage());
        // The strip runs along the top at the sides, down the left at the top and bottom.
        if (box->IsVertDocked())
            EXPECT_GT(box->GetCaptionBar()->width(), box->GetCaptionBar()->height());
        else
            EXPECT_LT(box->GetCaptionBar()->width(), box->GetCaptionBar()->height());
    }
}

TEST_F(VkBarTest, MinimiseFloatsADockedBarAndDocksItAgain)
{
    // The box starts at the left, so finding it at the right again later shows that the last side
    // was remembered and not a default used.
    frame->DockControlBar(box, AFX_IDW_DOCKBAR_RIGHT);
    Settle();
    box->GetMinimizeButton()->click();
    Settle();
    EXPECT_TRUE(box->IsFloating());
    EXPECT_EQ(box->GetDockBarId(), AFX_IDW_DOCKBAR_FLOAT);
    EXPECT_EQ(box->size(), box->m_szFloat);
    EXPECT_FALSE(box->GetMinimizeButton()->isVisible());

    // The minimise button is hidden while the bar floats, so docking goes through the command. A
    // null second argument runs the command, whereas a CCmdUI asks for its state.
    EXPECT_TRUE(box->OnCmdMsg(ID_BAR_TOGGLE_DOCKING, nullptr));
    Settle();
    EXPECT_EQ(box->GetDockBarId(), AFX_IDW_DOCKBAR_RIGHT);  // where it was docked last
    EXPECT_TRUE(box->GetMinimizeButton()->isVisible());
}

TEST_F(VkBarTest, HideHidesTheBarAtOnce)
{
    // No Settle follows: the bar must be gone when the click returns, not after further events.
    box->GetHideButton()->click();
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(frame->QueryCommand(43101).m_nCheck, 0);
    CCmdUI ui(ID_BAR_HIDE);
    // The hide command stays enabled even though the bar is already hidden.
    EXPECT_TRUE(box->OnCmdMsg(ID_BAR_HIDE, &ui));
    EXPECT_TRUE(ui.m_bEnabled);
}

// Drags the separator between the bar and the document area by the distance.
void DragSeparator(CVkMainFrm* frame, QPoint from, QPoint by)
{
    const auto send = [frame](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, frame->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        // Sent to the frame itself, since QMainWindow handles its separators and they are not
        // widgets of their own.
        QApplication::sendEvent(frame, &event);
    };
    // The frame follows the mouse from its event loop.
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    Settle();
    // The mouse moves in two steps, as a real drag does: a distance of 100 passes through 50
    // first.
    send(QEvent::MouseMove, from + by / 2, Qt::LeftButton);
    Settle();
    send(QEvent::MouseMove, from + by, Qt::LeftButton);
    Settle();
    // The button state of a release event describes what is still held, hence no button.
    send(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
    Settle();
}

TEST_F(VkBarTest, DraggingTheSeparatorResizesTheDockedBarDownToItsMinimum)
{
    // The start is 250 wide at the sides and 200 high at top and bottom. At the left, 100 gives
    // 350, while -300 would give -50 and stops at the minimum of 32. At the right and the bottom a
    // negative distance enlarges the bar: 250 + 80 = 330 and 200 + 60 = 260.
    const struct {
        int dockBar;
        int by;       // mouse travel across the separator (right or down)
        int expected; // the thickness afterwards
    } cases[] = {
        {AFX_IDW_DOCKBAR_LEFT, 100, 350},   {AFX_IDW_DOCKBAR_LEFT, -300, 32},
        {AFX_IDW_DOCKBAR_RIGHT, -80, 330},  {AFX_IDW_DOCKBAR_BOTTOM, -60, 260},
        {AFX_IDW_DOCKBAR_TOP, 40, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dockBar);
        SCOPED_TRACE(c.by);
        // Resets what the previous case dragged, and comes before docking so that the bar takes
        // its place with these sizes.
        box->SetSizes(QSize(250, 200));
        frame->DockControlBar(box, c.dockBar);
        Settle();
        const QRect bar = box->geometry();
        const QRect area = frame->GetMdiArea()->geometry();
        // A point in the gap between bar and document area, where the separator lies.
        // QRect::right() is the last pixel inside, so a bar ending at 249 and an area starting at
        // 254 give x = 251.
        QPoint edge;
        switch (c.dockBar) {
        case AFX_IDW_DOCKBAR_LEFT: edge = QPoint((bar.right() + area.left()) / 2, bar.center().y()); break;
        case AFX_IDW_DOCKBAR_RIGHT: edge = QPoint((area.right() + bar.left()) / 2, bar.center().y()); break;
        case AFX_IDW_DOCKBAR_BOTTOM: edge = QPoint(bar.center().x(), (area.bottom() + bar.top()) / 2); break;
        default: edge = QPoint(bar.center().x(), (bar.bottom() + area.top()) / 2); break;
        }
        const bool sideways = box->IsVertDocked();
        DragSeparator(frame, edge, sideways ? QPoint(c.by, 0) : QPoint(0, c.by));
        if (sideways) {
            EXPECT_EQ(box->width(), c.expected);
            EXPECT_EQ(box->m_szVert.width(), c.expected);
            EXPECT_EQ(box->m_szHorz.height(), 200);  // the size for the top and bottom is kept
        } else {
            EXPECT_EQ(box->height(), c.expected);
            EXPECT_EQ(box->m_szHorz.height(), c.expected);
            // The counterpart of the check above: dragging at the top or bottom leaves the width
            // for the sides alone.
            EXPECT_EQ(box->m_szVert.width(), 250);
        }
    }
}

TEST_F(VkBarTest, RightClickingABarWithoutAMenuShowsNothing)
{
    ContextMenuCounter counter;
    frame->installEventFilter(&counter);
    QContextMenuEvent onBar(QContextMenuEvent::Mouse, QPoint(40, 40), box->mapToGlobal(QPoint(40, 40)));
    // An event nobody accepts travels up through the parents to the frame. A count of zero
    // therefore means that the bar kept it.
    QApplication::sendEvent(box->GetCaptionBar(), &onBar);
    EXPECT_EQ(counter.count, 0);
    // Elsewhere in the frame the request reaches the frame (which shows its View menu).
    QContextMenuEvent onToolBar(QContextMenuEvent::Mouse, QPoint(2, 2),
                                frame->GetToolBar()->mapToGlobal(QPoint(2, 2)));
    // Also proves that the counter works; otherwise the zero above would say nothing.
    QApplication::sendEvent(frame->GetToolBar(), &onToolBar);
    EXPECT_EQ(counter.count, 1);
    frame->removeEventFilter(&counter);
}

TEST_F(VkBarTest, CaptionButtonsAreDrawnWithTheirBorders)
{
    // A raised button is light at the top left and a pressed one swaps the two colours. A flat
    // button has no border until it is pressed, and then uses Dark in place of Shadow.
    const struct {
        bool flat, down;
        QPalette::ColorRole topLeft, bottomRight;  // NoRole: the face colour throughout
    } cases[] = {
        {false, false, QPalette::Light, QPalette::Shadow},
        {false, true, QPalette::Shadow, QPalette::Light},
        {true, false, QPalette::NoRole, QPalette::NoRole},
        {true, true, QPalette::Dark, QPalette::Light},
    };
    for (const auto& c : cases) {
        CVkButton button;
        button.resize(12, 12);
        button.SetFlat(c.flat);
        button.setDown(c.down);
        // grab() paints the button without showing it. The pixel positions below rely on an image
        // of 12 by 12, that is, on a device pixel ratio of one.
        const QImage image = button.grab().toImage();
        const QPalette& pal = button.palette();
        const QRgb face = pal.color(QPalette::Button).rgb();
        const QRgb topLeft = c.topLeft == QPalette::NoRole ? face : pal.color(c.topLeft).rgb();
        const QRgb bottomRight = c.bottomRight == QPalette::NoRole ? face : pal.color(c.bottomRight).rgb();
        // Column 0 is the left border, column 11 the right one, and (5, 5) lies inside, where the
        // face colour must remain in every state.
        EXPECT_EQ(image.pixel(0, 5), topLeft) << c.flat << c.down;
        EXPECT_EQ(image.pixel(11, 5), bottomRight) << c.flat << c.down;
        EXPECT_EQ(image.pixel(5, 5), face);
    }
}

} // namespace
