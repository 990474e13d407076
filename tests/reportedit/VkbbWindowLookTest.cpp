// The report window inside the program's main frame as the operator meets it: its icon and menu
// keys in the menu bar, where the keys go when it opens and after a dialog, and the format bar's
// lists.
#include "reportedit/ReportEditFixture.h"

#include "app/AppResources.h"
#include "reportedit/VkbbView.h"
#include "ui/VkDlg.h"

#include "support/KeyPress.h"
#include "support/WindowLook.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

QString NameOf(const QWidget* widget)
{
    return widget ? QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName() : u"nothing"_s;
}

// The report window in the shown, active main frame.
class ReportWindowTest : public ReportEditTest {
protected:
    void SetUp() override
    {
        ReportEditTest::SetUp();
        ASSERT_TRUE(app.CreateMainFrame());
        mainFrame = app.GetMainFrame();
        mainFrame->show();
        QApplication::setActiveWindow(mainFrame);
        Settle();
    }

    void TearDown() override
    {
        // Windows the test typed into close without storing.
        PromptScript prompts;
        for (int i = 0; i < 4; ++i)
            prompts.answer(IDNO);
        ReportEditTest::TearDown();
    }

    CVkbbDoc* openReport(const QStringList& cells, bool readOnly = false)
    {
        const QString path = writeReport(u"资产.QRX"_s, 3, 3, cells);
        CVkbbDoc* doc = reportTemplate()->OpenReport(path, 0, -1, QString(), readOnly, true);
        Settle();
        return doc;
    }

    QMenu* menuTitled(CVkbbChildFrm* window, const QString& title)
    {
        for (QMenu* menu : window->GetMenus())
            if (menu->title() == title)
                return menu;
        return nullptr;
    }

    CVkMainFrm* mainFrame = nullptr;
};

TEST_F(ReportWindowTest, TheMenuBarShowsTheReportIconAndAKeyOfItsOwnForEachMenu)
{
    CVkbbDoc* doc = openReport({u"甲"_s});
    ASSERT_NE(doc, nullptr);
    CVkbbChildFrm* window = doc->GetFrame();
    ASSERT_TRUE(window->isMaximized());

    // The report's own icon, not the toolkit's placeholder, at the left of the menu bar.
    EXPECT_EQ(IconImage(window->windowIcon()), IconImage(LoadIconResource(304)));
    QMenuBar* bar = mainFrame->menuBar();
    EXPECT_TRUE(MenuBarShowsIcon(bar, LoadIconResource(304)));

    const QStringList shared = SharedMenuKeys(bar);
    EXPECT_TRUE(shared.isEmpty()) << shared.join(u" | "_s).toStdString();

    // Alt with each title's letter opens that menu and no other.
    CVkbbView* pane = window->GetViews().first();
    for (QAction* title : bar->actions()) {
        SCOPED_TRACE(title->text().toStdString());
        const QKeySequence alt = QKeySequence::mnemonic(title->text());
        ASSERT_FALSE(alt.isEmpty());
        PressUserKey(pane, Qt::Key(alt[0].key()), Qt::AltModifier);
        Settle();
        for (QAction* other : bar->actions())
            EXPECT_EQ(other->menu()->isVisible(), other == title) << other->text().toStdString();
        title->menu()->hide();
        Settle();
    }
}

// The operator works in a cell, runs a dialog of the format menu, and types on: the keys land in
// the cell at the caret, also when a list of the format bar had them before the command.
TEST_F(ReportWindowTest, AfterADialogOfTheFormatMenuTheKeysGoBackToThePaneWithTheCaretWhereItWas)
{
    CVkbbDoc* doc = openReport({u"ab"_s});
    ASSERT_NE(doc, nullptr);
    CVkbbChildFrm* window = doc->GetFrame();
    CVkbbView* pane = window->GetViews().first();
    // The window opens with the keys in its pane, not in the format bar's first list.
    ASSERT_EQ(QApplication::focusWidget(), pane) << NameOf(QApplication::focusWidget()).toStdString();
    PressUserKey(pane, Qt::Key_Home);
    PressUserKey(pane, Qt::Key_Right);

    QMenu* format = menuTitled(window, u"格式(&O)"_s);
    ASSERT_NE(format, nullptr);
    const auto action = [format](int id) -> QAction* {
        for (QAction* item : format->actions())
            if (item->objectName().toInt() == id)
                return item;
        return nullptr;
    };
    QLineEdit* faceField = window->GetFormatBar()->GetFaceCombo()->lineEdit();
    ASSERT_NE(faceField, nullptr);

    const struct {
        int id;
        bool ok;
        bool fromList;  // the face list's field had the keys when the command was chosen
    } runs[] = {
        {43302, false, false}, {43302, false, true}, {43317, false, false}, {43305, true, false},
        {43304, true, true},   {43303, false, false}, {43301, false, false}, {43318, false, true},
    };
    QString typed;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.id);
        if (run.fromList) {
            SendMouse(faceField, QEvent::MouseButtonPress, faceField->rect().center());
            SendMouse(faceField, QEvent::MouseButtonRelease, faceField->rect().center());
            Settle();
            ASSERT_FALSE(pane->hasFocus());
        }
        QAction* command = action(run.id);
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        {
            VkModalScript script;
            if (run.ok)
                script.ok();
            else
                script.cancel();
            PromptScript prompts;
            command->trigger();
            Settle();
            ASSERT_EQ(script.shown().size(), 1u);
        }
        // The window system gives the activation back to the program's window.
        QApplication::setActiveWindow(mainFrame);
        Settle();
        QWidget* keys = QApplication::focusWidget();
        EXPECT_EQ(keys, pane) << NameOf(keys).toStdString();
        PressUserKey(keys, Qt::Key_X, Qt::NoModifier, u"X"_s);
        Settle();
        typed += u'X';
        EXPECT_EQ(doc->GetCellText(0, 0, 0), u"a"_s + typed + u"b"_s);
        if (HasFailure())
            return;
    }
}

// The size list (and the face and zoom lists) drop down with entries as large as the program's
// other lists, whole; and a reopened report shows its current cell's look in the lists at once.
TEST_F(ReportWindowTest, TheFormatListsShowTheCellsLookAtOnceAndDropDownInTheProgramsFont)
{
    const QFont programFont = QApplication::font();
    QFont large = programFont;
    large.setPixelSize(19);
    QApplication::setFont(large);
    struct Restore {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{programFont};

    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        CVkbbDoc* doc = openReport({Coded(u"~P20|~O黑体|甲"_s), u"乙"_s}, readOnly);
        ASSERT_NE(doc, nullptr);
        CVkbbChildFrm* window = doc->GetFrame();
        CVkbbFormatBar* formatBar = window->GetFormatBar();
        EXPECT_EQ(formatBar->GetSizeCombo()->currentText(), u"20"_s);
        EXPECT_EQ(formatBar->GetFaceCombo()->currentText(), u"黑体"_s);

        const QFontMetrics program(large);
        for (QComboBox* list : {formatBar->GetSizeCombo(), formatBar->GetFaceCombo(), formatBar->GetZoomCombo()}) {
            SCOPED_TRACE(list->objectName().toStdString());
            // The field keeps the bar's small face.
            EXPECT_LT(QFontInfo(list->font()).pixelSize(), 19);
            QAbstractItemView* entries = ClickListArrow(list);
            ASSERT_TRUE(entries->isVisible());
            for (int row = 0; row < list->count(); ++row) {
                const QRect item = entries->visualRect(entries->model()->index(row, 0));
                EXPECT_GE(item.height(), program.height()) << list->itemText(row).toStdString();
            }
            // Every entry whole: the list is as wide as its widest entry needs.
            EXPECT_GE(entries->viewport()->width(), entries->sizeHintForColumn(0));
            list->hidePopup();
            Settle();
        }
        window->close();
        Settle();
    }
}

} // namespace
