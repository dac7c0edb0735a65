// Test entry point: one QApplication for the whole test executable (offscreen, set by CTest),
// so that widget and dialog tests can create windows without a display.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
