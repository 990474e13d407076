#include "ui/VkProgressDlg.h"

#include "platform/Prompt.h"
#include "ui/VkWaitBox.h"

#include <QFrame>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// The texts the bar shows after Show and each step.
QStringList Steps(int range, int steps)
{
    CVkProgressDlg dlg;
    EXPECT_TRUE(dlg.Create(range));
    dlg.Show();
    QStringList texts;
    for (int i = 0; i < steps; ++i) {
        dlg.StepIt();
        texts << dlg.GetBarText();
    }
    dlg.Hide();
    return texts;
}

TEST(VkProgressDlg, PercentagesOfEachStep)
{
    const struct { int range; int steps; QStringList texts; } cases[] = {
        {4, 4, {"25％", "50％", "75％", "100％"}},
        {4, 6, {"25％", "50％", "75％", "100％", "100％", "100％"}},
        {3, 3, {"33％", "66％", "100％"}},
        // A job without steps still shows its bar whole instead of dividing by zero.
        {0, 2, {"100％", "100％"}},
        {-5, 1, {"100％"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Steps(c.range, c.steps), c.texts) << c.range;
}

TEST(VkProgressDlg, TheBarGrowsFromTheLeftInDarkBlue)
{
    CVkProgressDlg dlg;
    dlg.Create(4);
    dlg.Show();
    dlg.StepIt();
    dlg.StepIt();  // half
    QImage image(dlg.size(), QImage::Format_RGB32);
    dlg.render(&image);
    const QRect bar = dlg.GetFrame()->geometry().adjusted(2, 2, -2, -2);
    const int y = bar.top() + 1;  // above the text
    EXPECT_EQ(QColor(image.pixel(bar.left() + 1, y)), QColor(0, 0, 128));
    EXPECT_EQ(QColor(image.pixel(bar.left() + bar.width() / 2 - 2, y)), QColor(0, 0, 128));
    EXPECT_NE(QColor(image.pixel(bar.left() + bar.width() / 2 + 2, y)), QColor(0, 0, 128));
    EXPECT_NE(QColor(image.pixel(bar.right() - 1, y)), QColor(0, 0, 128));
    EXPECT_EQ(dlg.GetPos(), 3);
}

TEST(VkProgressDlg, ShowStartsAgainFromTheFirstStep)
{
    CVkProgressDlg dlg;
    dlg.Create(2);
    dlg.Show();
    dlg.StepIt();
    dlg.StepIt();
    EXPECT_EQ(dlg.GetBarText(), QStringLiteral("100％"));
    dlg.Show();
    EXPECT_EQ(dlg.GetPos(), 1);
    dlg.StepIt();
    EXPECT_EQ(dlg.GetBarText(), QStringLiteral("50％"));
    EXPECT_TRUE(dlg.isVisible());
    dlg.Hide();
    EXPECT_FALSE(dlg.isVisible());
}

// The wait box of the job, kept on top, steps aside while the bar shows (it would stand over
// it) and comes back once the bar has gone; a second showing does not bring it back early.
TEST(VkProgressDlg, TheJobsWaitBoxStepsAsideWhileTheBarShows)
{
    CVkWaitBox wait;
    QWidget* box = wait.GetWindow();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    {
        CVkProgressDlg dlg;
        dlg.Create(3);
        dlg.Show();
        EXPECT_FALSE(box->isVisible());
        EXPECT_TRUE(WindowsOverPrompts().isEmpty());
        dlg.StepIt();
        dlg.Show();
        EXPECT_FALSE(box->isVisible());
        dlg.Hide();
        EXPECT_TRUE(box->isVisible());
        // Shown again and destroyed while showing: the box returns with it.
        dlg.Show();
        EXPECT_FALSE(box->isVisible());
    }
    EXPECT_TRUE(box->isVisible());
}

} // namespace
