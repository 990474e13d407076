#include "platform/Prompt.h"
#include "platform/ZelquinApplication.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    SetPromptLiftCheck([](const QString& what) {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        EXPECT_TRUE(!cursor || cursor->shape() == Qt::ArrowCursor)
            << "the wait cursor over \"" << what.toStdString() << '"';
    });
    // ... and fits the smallest screen the program is made for.
    SetPromptSizeCheck([](const QString& what, const QSize& size) {
        EXPECT_TRUE(size.width() <= 1024 && size.height() <= 768)
            << size.width() << " x " << size.height() << " pixels: \"" << what.left(200).toStdString() << '"';
    });
    return RUN_ALL_TESTS();
}
