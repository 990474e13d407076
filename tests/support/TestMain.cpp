#include "platform/Prompt.h"
#include "platform/ZelquinApplication.h"

#include "platform/SystemNames.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void ExpectArrowOver(const QString& what)
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    EXPECT_TRUE(!cursor || cursor->shape() == Qt::ArrowCursor) << "the wait cursor over \"" << what.toStdString() << '"';
}

// Every dialog window a test shows is looked at once it is up, from outside the prompt layer:
// one that comes without the layer's lift is caught as well as one whose lift failed.
class ShownDialogCursorCheck : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || !qobject_cast<QDialog*>(window))
            return false;
        // A dialog may put the arrow up in its own show handler, which runs after this one.
        QTimer::singleShot(0, window, [shown = QPointer<QWidget>(window)] {
            if (shown && shown->isVisible())
                ExpectArrowOver(shown->windowTitle());
        });
        return false;
    }
};

// The mount table of this process: only its own temporary folder is a volume, so a search of
// every volume walks nothing of the machine's or of another process's.
void WriteOwnMountTable(const QString& folder)
{
    QFile table(folder + QStringLiteral("/mounts"));
    if (!table.open(QIODevice::WriteOnly))
        return;
    QByteArray point = QFile::encodeName(folder);
    point.replace(' ', "\\040");
    table.write("zq-test " + point + " tmpfs rw 0 0\n");
    table.close();
    SetMountTablePath(table.fileName());
}

} // namespace

// Every test executable gets one QApplication (offscreen under ctest), so GUI and
// non-GUI tests share one main.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // ctest lists the suites of every executable before each run: no Qt start for that.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // Tests never need a screen, also when run by hand.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Temporary files of this process and of the programs it starts go to a folder of its own,
    // removed at the end: no test meets, or counts, what another process makes there.
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/zq-test-XXXXXX"));
    if (temporary.isValid()) {
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        WriteOwnMountTable(temporary.path());
    }
    // Settings the program and the tools it starts write (the checked year files, say) go to a
    // folder of this run, never into the configuration of whoever runs the tests.
    QTemporaryDir config;
    if (config.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // The program's application object: an engine error in an event handler ends as it does there.
    ZelquinApplication app(argc, argv);
    // Every message, chooser and dialog any test brings up, scripted or shown, is looked at as
    // it comes: the operator has the ordinary cursor over it, never the wait cursor of the
    // work that asks.
    SetPromptLiftCheck(ExpectArrowOver);
    ShownDialogCursorCheck shownDialogs;
    app.installEventFilter(&shownDialogs);
    // ... and fits the smallest screen the program is made for.
    SetPromptSizeCheck([](const QString& what, const QSize& size) {
        EXPECT_TRUE(size.width() <= 1024 && size.height() <= 768)
            << size.width() << " x " << size.height() << " pixels: \"" << what.left(200).toStdString() << '"';
    });
    return RUN_ALL_TESTS();
}
