#include <QApplication>
#include <gtest/gtest.h>

// Every test executable gets one QApplication (offscreen under ctest), so GUI and
// non-GUI tests share one main.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Tests never need a screen, also when run by hand or listed by ctest's discovery.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
