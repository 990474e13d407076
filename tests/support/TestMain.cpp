#include <QApplication>
#include <gtest/gtest.h>

// Every test executable gets one QApplication (offscreen under ctest), so GUI and
// non-GUI tests share one main.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
