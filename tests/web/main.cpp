#include <cstdlib>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/web/WebTestSupport.h"
#include "web/WebEngineRendering.h"

namespace {

QString& home()
{
    static QString path;
    return path;
}

} // namespace

QString testHome()
{
    return home();
}

int main(int argc, char* argv[])
{
    // The tests talk to their own server on 127.0.0.1 only: a proxy taken from
    // the environment must not carry their requests anywhere else.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    // The test program also lists its tests at build time, where no display is.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));

    // A home of its own, so that a test can see whether the panel writes there.
    QTemporaryDir homeDir;
    if (!homeDir.isValid())
        return 2;
    home() = homeDir.path();
    qputenv("HOME", QFile::encodeName(homeDir.path()));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        unsetenv(name);

    // The engine draws as it does in the program.
    PrepareWebEngineRendering();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    ForgetWebEngineRenderingSetting();
    return RUN_ALL_TESTS();
}
