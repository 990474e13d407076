// A statement that meets another operator's lock: the windows keep painting, after a moment
// the waiting box with 取消 says what the program waits for, and when the wait is over the
// statement fails with the Locked class (the busy message's cause) or, once the other
// operator lets go, runs. Nothing else can start meanwhile.
#include "support/JetFixture.h"
#include "support/OtherOperatorLock.h"

#include "platform/OtherOperatorWait.h"
#include "platform/Prompt.h"
#include "platform/db/JetError.h"

#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>
#include <gtest/gtest-spi.h>

using namespace Qt::StringLiterals;

namespace {

class OtherOperatorWaitTest : public JetFileTest {
protected:
    void SetUp() override
    {
        JetFileTest::SetUp();
        InstallOtherOperatorWait();
        exec(u"Insert Into SUBT(KNO,NA) Values('1001','现金')"_s);
        window.resize(320, 200);
        window.show();
        QCoreApplication::processEvents();
    }
    static QWidget* box()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"VkBusyWait"_s && w->isVisible())
                return w;
        return nullptr;
    }
    // Runs `statement` and returns the class of the error it ended with (Runtime: none).
    static JetErrorClass run(const std::function<void()>& statement)
    {
        try {
            statement();
        } catch (const JetError& e) {
            return e.kind();
        }
        return JetErrorClass::Runtime;
    }

    QWidget window;
};

// A long read of another operator keeps our writes from committing, his long write keeps them
// from starting, his exclusive hold keeps out reads too. What waits: the window is painted
// while it waits, the box with 取消 comes after its delay, and the busy error follows the
// wait's timeout, with nothing left of the box or its cursor.
TEST_F(OtherOperatorWaitTest, AWaitPaintsShowsTheBoxAndEndsBusy)
{
    const BusyWaitTimings timings(1200, 300, &db);
    const struct {
        const char* lock;
        bool writeWaits;
        bool readWaits;
    } locks[] = {{"SHARED", true, false}, {"IMMEDIATE", true, false}, {"EXCLUSIVE", true, true}};
    BusyWaitWatch watch;
    for (const auto& lock : locks) {
        for (const bool write : {false, true}) {
            SCOPED_TRACE(std::string(lock.lock) + (write ? " write" : " read"));
            const bool waits = write ? lock.writeWaits : lock.readWaits;
            OtherOperatorLock other(db.GetName(), lock.lock);
            ASSERT_TRUE(other.held());
            watch.start(&window);
            const JetErrorClass ended = run([&] {
                if (write)
                    exec(u"Update SUBT Set NA='库存现金' Where KNO='1001'"_s);
                else
                    text(u"Select NA From SUBT Where KNO='1001'"_s);
            });
            const qint64 elapsed = watch.elapsed();
            if (!waits) {
                EXPECT_EQ(ended, JetErrorClass::Runtime);
                EXPECT_EQ(watch.boxMs, -1);
                continue;
            }
            EXPECT_EQ(ended, JetErrorClass::Locked);
            EXPECT_GE(elapsed, 1200);
            // Room for a loaded machine: it only tells a wait from the old 30 s freeze.
            EXPECT_LT(elapsed, 20000);
            // Nothing but the wait runs the window's events here: a paint came while it waited.
            EXPECT_GE(watch.paintMs, 0) << "the window was never painted while it waited";
            EXPECT_GE(watch.boxMs, 300);
            EXPECT_LT(watch.boxMs, elapsed);
            EXPECT_TRUE(watch.boxHasCancel);
            EXPECT_EQ(box(), nullptr);
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        }
    }
}

// A command that shows the work's wait picture (a small window kept on top) and then waits
// for another operator: the picture goes while the waiting box is up, so the box's text and
// 取消 are seen, and comes back after the wait.
TEST_F(OtherOperatorWaitTest, TheWorksWaitPictureGivesWayToTheBox)
{
    const BusyWaitTimings timings(800, 200, &db);
    QWidget picture(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    picture.resize(280, 70);
    picture.move(window.frameGeometry().center() - QPoint(140, 35));
    RegisterPromptCover(&picture);
    picture.show();
    QCoreApplication::processEvents();
    OtherOperatorLock other(db.GetName(), "EXCLUSIVE");
    ASSERT_TRUE(other.held());
    bool seen = false;
    PressOnBox look([&](QWidget*) {
        seen = true;
        EXPECT_FALSE(picture.isVisible()) << "the wait picture covers the waiting box";
    });
    const JetErrorClass ended = run([&] { text(u"Select NA From SUBT Where KNO='1001'"_s); });
    EXPECT_EQ(ended, JetErrorClass::Locked);
    EXPECT_TRUE(seen) << "the waiting box never showed";
    EXPECT_TRUE(picture.isVisible());
    UnregisterPromptCover(&picture);
}

// 取消 ends the wait at once, with the busy error; the other operator letting go while the box
// is up lets the statement run, and the box goes.
TEST_F(OtherOperatorWaitTest, CancelEndsTheWaitAndALetGoRunsTheStatement)
{
    // A wait far longer than any delay a loaded machine brings: what ends it sooner is 取消 or
    // the let-go.
    constexpr int kTimeout = 60000;
    const BusyWaitTimings timings(kTimeout, 200, &db);
    {
        OtherOperatorLock other(db.GetName(), "EXCLUSIVE");
        PressOnBox press(CancelTheWait());
        BusyWaitWatch watch;
        watch.start(&window);
        EXPECT_EQ(run([&] { text(u"Select NA From SUBT"_s); }), JetErrorClass::Locked);
        EXPECT_GE(watch.boxMs, 200);
        EXPECT_LT(watch.elapsed(), kTimeout) << "取消 did not end the wait";
        EXPECT_EQ(box(), nullptr);
    }
    {
        auto other = std::make_unique<OtherOperatorLock>(db.GetName(), "EXCLUSIVE");
        PressOnBox letGo([&](QWidget*) { other.reset(); });
        BusyWaitWatch watch;
        watch.start(&window);
        EXPECT_EQ(run([&] { exec(u"Update SUBT Set NA='库存现金' Where KNO='1001'"_s); }), JetErrorClass::Runtime);
        EXPECT_LT(watch.elapsed(), kTimeout);
        EXPECT_EQ(text(u"Select NA From SUBT Where KNO='1001'"_s), u"库存现金"_s);
        EXPECT_EQ(box(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// While a statement waits, what the window system runs cannot start anything: a queued call
// that reaches the database finds it busy, and a key typed into the window never arrives.
TEST_F(OtherOperatorWaitTest, NothingStartsWhileAStatementWaits)
{
    const BusyWaitTimings timings(800, 200, &db);
    QLineEdit edit(&window);
    edit.show();
    OtherOperatorLock other(db.GetName(), "EXCLUSIVE");
    std::optional<JetErrorClass> queued;
    QMetaObject::invokeMethod(qApp, [&] { queued = run([&] { text(u"Select Count(*) From P0"_s); }); },
                              Qt::QueuedConnection);
    QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, u"5"_s));
    EXPECT_EQ(run([&] { text(u"Select NA From SUBT"_s); }), JetErrorClass::Locked);
    ASSERT_TRUE(queued.has_value()) << "the queued call did not run while the statement waited";
    EXPECT_EQ(*queued, JetErrorClass::Locked);
    other.release();
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.text(), QString());
}

// The schema lookups meet the lock as every statement does: a table of a file another operator
// holds is busy, never missing.
TEST_F(OtherOperatorWaitTest, ALookupOfABusyFileIsBusyNotMissing)
{
    const BusyWaitTimings timings(200, 1000, &db);
    db.Close();
    OtherOperatorLock other(dir.file(u"2007.rwd"_s), "EXCLUSIVE");
    ASSERT_TRUE(other.held());
    JetDb fresh;
    EXPECT_EQ(run([&] { fresh.Open(dir.file(u"2007.rwd"_s)); }), JetErrorClass::Locked);
    other.release();
    fresh.Open(dir.file(u"2007.rwd"_s));
    OtherOperatorLock again(dir.file(u"2007.rwd"_s), "EXCLUSIVE");
    ASSERT_TRUE(again.held());
    EXPECT_EQ(run([&] { fresh.Fields(u"SUBT"_s); }), JetErrorClass::Locked);
    EXPECT_EQ(run([&] { fresh.Indexes(u"SUBT"_s); }), JetErrorClass::Locked);
    EXPECT_EQ(run([&] { fresh.OpenRecordset(u"Select KNO From SUBT"_s); }), JetErrorClass::Locked);
    EXPECT_EQ(run([&] { fresh.TableExists(u"SUBT"_s); }), JetErrorClass::Locked);
}

// Opening a file another operator holds alone, read-only or not, is one wait, as for any
// statement: one waiting box, then the busy error, never a second wait after the first.
TEST_F(OtherOperatorWaitTest, OpeningAHeldFileIsOneWaitThenBusy)
{
    const BusyWaitTimings timings(600, 200, &db);
    db.Close();
    OtherOperatorLock other(dir.file(u"2007.rwd"_s), "EXCLUSIVE");
    ASSERT_TRUE(other.held());
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        BusyWaitWatch watch;
        watch.start(&window);
        JetDb fresh;
        EXPECT_EQ(run([&] { fresh.Open(dir.file(u"2007.rwd"_s), readOnly); }), JetErrorClass::Locked);
        watch.asked();
        ExpectOneWaitThenTheBusyMessage(watch, 600, 200);
        EXPECT_EQ(watch.boxes, 1);
        EXPECT_FALSE(fresh.IsOpen());
        EXPECT_EQ(box(), nullptr);
    }
}

// The real timings, once: the box a second into the wait, the busy error five seconds in.
TEST_F(OtherOperatorWaitTest, TheDefaultsAreABoxAfterASecondAndBusyAfterFive)
{
    EXPECT_EQ(OtherOperatorWaitDelay(), 1000);
    const BusyWaitTimings timings(5000, OtherOperatorWaitDelay());
    JetDb fresh;
    fresh.Open(db.GetName());
    OtherOperatorLock other(db.GetName(), "EXCLUSIVE");
    BusyWaitWatch watch;
    watch.start(&window);
    EXPECT_EQ(run([&] { fresh.OpenRecordset(u"Select NA From SUBT"_s); }), JetErrorClass::Locked);
    const qint64 elapsed = watch.elapsed();
    EXPECT_GE(elapsed, 5000);
    EXPECT_LT(elapsed, 15000);
    EXPECT_GE(watch.boxMs, 1000);
    // The box came within the wait, and the window was painted before it, in the second before.
    EXPECT_LT(watch.boxMs, 5000);
    EXPECT_TRUE(watch.boxHasCancel);
    EXPECT_GE(watch.paintMs, 0) << "the window was never painted while it waited";
    EXPECT_LT(watch.paintMs, watch.boxMs);
}

// A message or dialog that comes up while the work shows the wait cursor has the arrow over it;
// the wait cursor is back once it has gone.
TEST(PromptCursorTest, APromptHasTheArrowOverTheWorksWaitCursor)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<Qt::CursorShape> during;
    {
        PromptScript prompts;
        prompts.answer(IDOK, [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            during = cursor ? cursor->shape() : Qt::BitmapCursor;
        });
        VkMessageBox(u"借贷不平衡！"_s);
    }
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(during, Qt::ArrowCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Every test program looks at each dialog window once it is up: one shown over the wait cursor
// without the prompt layer's lift is a failure there; the same dialog with the lift passes.
TEST(PromptCursorTest, ADialogShownOverTheWaitCursorIsCaught)
{
    EXPECT_NONFATAL_FAILURE(
        {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            QDialog dialog;
            dialog.setWindowTitle(QStringLiteral("没有箭头的对话框"));
            dialog.show();
            QCoreApplication::processEvents();
            dialog.hide();
            QGuiApplication::restoreOverrideCursor();
        },
        "the wait cursor over \"没有箭头的对话框\"");
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    {
        const PromptCoverLift lift(u"有箭头的对话框"_s);
        QDialog dialog;
        dialog.setWindowTitle(u"有箭头的对话框"_s);
        dialog.show();
        QCoreApplication::processEvents();
    }
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
