#include "web/WebEngineRendering.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QtGlobal>

namespace {

constexpr char kXcbGlIntegration[] = "QT_XCB_GL_INTEGRATION";

bool& settingIsOurs()
{
    static bool ours = false;
    return ours;
}

QtMessageHandler& previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

// Qt says that X gives it no OpenGL, as asked; every other message goes on.
void withoutOurOwnGlWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QXcbIntegration: Cannot create platform OpenGL context")))
        return;
    if (QtMessageHandler previous = previousHandler())
        previous(type, context, message);
    else
        qt_message_output(type, context, message);
}

} // namespace

void PrepareWebEngineRendering()
{
    // The engine, loaded later, takes the shared context that the
    // application object makes when asked.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // Without OpenGL on the X connection that context is made at once, and
    // without anything behind it.
    if (!qEnvironmentVariableIsSet(kXcbGlIntegration) && qputenv(kXcbGlIntegration, QByteArrayLiteral("none"))) {
        settingIsOurs() = true;
        previousHandler() = qInstallMessageHandler(withoutOurOwnGlWarning);
    }

    // The engine describes its graphics set-up on stderr at every start.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

void ForgetWebEngineRenderingSetting()
{
    if (settingIsOurs() && qunsetenv(kXcbGlIntegration)) {
        settingIsOurs() = false;
        qInstallMessageHandler(previousHandler());
    }
}
