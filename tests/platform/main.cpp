#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    // The test program also lists its tests at build time, where no display is.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The locale of a usual system, whatever the machine's: a file of ASCII
    // bytes only takes its character set, UTF-8.
    qputenv("LC_ALL", "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
