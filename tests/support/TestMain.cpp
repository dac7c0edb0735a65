// Test entry point: one QApplication for the whole test executable (offscreen, set by CTest),
// so that widget and dialog tests can create windows without a display. Started with
// "--dv-child <name>", it runs that registered child function instead (ChildProcess.h).
#include "tests/support/ChildProcess.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Test discovery runs the executable outside CTest's environment: never ask for a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int childExit = 0;
    if (dv::test::runChildFromCommandLine(argc, argv, childExit))
        return childExit;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
