#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    // The test program also lists its tests at build time, where no display is.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
