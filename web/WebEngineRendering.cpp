#include "web/WebEngineRendering.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

namespace {

constexpr char kXcbGlIntegration[] = "QT_XCB_GL_INTEGRATION";

bool& settingIsOurs()
{
    static bool ours = false;
    return ours;
}

} // namespace

void PrepareWebEngineRendering()
{
    // The engine's view is a Qt Quick scene; drawn in software it is no
    // texture of the window, so the window keeps its surface.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    // Without OpenGL on the X connection, the engine's start-up context
    // cannot be made and the engine draws in software without asking for it.
    if (!qEnvironmentVariableIsSet(kXcbGlIntegration) && qputenv(kXcbGlIntegration, QByteArrayLiteral("none")))
        settingIsOurs() = true;

    // The engine describes its graphics set-up on stderr at every start.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

void ForgetWebEngineRenderingSetting()
{
    if (settingIsOurs() && qunsetenv(kXcbGlIntegration))
        settingIsOurs() = false;
}
