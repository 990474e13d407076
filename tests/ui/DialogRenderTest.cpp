/*
 * Checks what the user sees: that dialog text is really drawn in the expected font, and that wait
 * boxes handle the cursor and make way for prompts. The first test renders a dialog into an image
 * and counts pixels unlike the background. The others nest wait boxes, or open a modal question
 * and dialog over one, and look at the box from inside the modal loop and again after it.
 */
#include "platform/Fonts.h"
#include "platform/Prompt.h"
#include "ui/CaculateDlg.h"
#include "ui/VkDlg.h"
#include "ui/VkWaitBox.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Pixels of a widget's area that differ clearly from its background.
int InkIn(const QImage& image, const QRect& area, QColor background)
{
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // The three channel differences are summed: a grey 40 levels off the background gives
            // exactly 120 and is not counted, while black on white gives 765. QRect's right and
            // bottom are the last pixels inside, hence the inclusive loops.
            const QColor c(image.pixel(x, y));
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) > 120)
                ++ink;
        }
    return ink;
}

TEST(DialogRender, ChineseTextIsDrawnInTheProjectsSongFont)
{
    // Comes before the dialog is built, so that its font is resolved with the substitutions in
    // place. QFontInfo then tells the family really used, not the one asked for.
    InstallFontSubstitutions();
    CCaculateDlg dlg(0, QStringLiteral("计算"));
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(QFontInfo(dlg.font()).family(), QStringLiteral("AR PL UMing CN"));

    QImage image(dlg.size(), QImage::Format_RGB32);
    dlg.render(&image);
    QLabel* label = nullptr;
    for (QLabel* l : dlg.findChildren<QLabel*>())
        if (l->text() == QStringLiteral("计算结果："))
            label = l;
    ASSERT_NE(label, nullptr);
    const QColor background = dlg.palette().color(QPalette::Window);
    EXPECT_GT(InkIn(image, label->geometry(), background), 20);
    // An empty stretch of the dialog stays empty, so the count above is the text's.
    const QRect gap(label->geometry().left(), 0, 2, 2);
    EXPECT_EQ(InkIn(image, gap, background), 0);

    // Shrunk by 4 pixels on each side to keep the button's frame out of the count.
    const QRect button = dlg.GetDlgItem(1003)->geometry().adjusted(4, 4, -4, -4);
    EXPECT_GT(InkIn(image, button, dlg.GetDlgItem(1003)->palette().color(QPalette::Button)), 10);
}

TEST(WaitBox, ShowsAWaitCursorUntilTheLastBoxEnds)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        CVkWaitBox outer;
        ASSERT_NE(outer.GetWindow(), nullptr);
        EXPECT_TRUE(outer.GetWindow()->isVisible());
        EXPECT_EQ(outer.GetWindow()->objectName(), QStringLiteral("802"));
        {
            CVkWaitBox inner;
            inner.Hide();
            EXPECT_FALSE(inner.GetWindow()->isVisible());
            ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // The inner box has ended, but the outer one still holds the wait cursor.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The work behind a wait box asks a question (the depreciation run asks whether to run again):
// the box steps aside for the question, whose buttons nothing covers, and comes back after.
// A dialog the work opens gets the same.
TEST(WaitBox, StepsAsideForAQuestionAndADialog)
{
    CVkWaitBox wait;
    ASSERT_TRUE(wait.GetWindow()->isVisible());
    bool boxSeen = false;
    bool waitShown = true;
    // Starts non-empty, so the isEmpty check cannot pass unless the callback filled it in.
    QStringList over{QStringLiteral("?")};
    // Queued before the question opens, since VkMessageBox blocks; it fires inside the box's own
    // event loop.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            boxSeen = true;
            waitShown = wait.GetWindow()->isVisible();
            // Read before the click, which ends the question and lets the wait box return.
            over = WindowsOverPrompts();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("是(&Y)"))
                    b->click();
        }
    });
    EXPECT_EQ(VkMessageBox(QStringLiteral("本月已计提过折旧，是否再次计提？"), MB_YESNO | MB_ICONQUESTION), IDYES);
    ASSERT_TRUE(boxSeen);
    EXPECT_FALSE(waitShown);
    EXPECT_TRUE(over.isEmpty()) << over.join(u',').toStdString();
    EXPECT_TRUE(wait.GetWindow()->isVisible());

    CVkDlg dialog(800);
    VkModalScript script;
    script.then([&](CVkDlg& shown) {
        waitShown = wait.GetWindow()->isVisible();
        shown.SendCommand(IDOK);
    });
    // The question left this false, so it is set again for the dialog's step to prove.
    waitShown = true;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(waitShown);
    EXPECT_TRUE(wait.GetWindow()->isVisible());
}

} // namespace
