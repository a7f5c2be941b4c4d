#include "web/WebEngineSandbox.h"

#include <QByteArray>
#include <QtGlobal>

namespace {

constexpr char kDisableSandbox[] = "QTWEBENGINE_DISABLE_SANDBOX";

} // namespace

bool PrepareWebEngineSandbox(bool runningAsRoot, std::FILE* messages)
{
    // The engine reads the switch as set or not set, whatever its value.
    if (qEnvironmentVariableIsSet(kDisableSandbox))
        return true;
    if (!runningAsRoot)
        return false;
    if (!qputenv(kDisableSandbox, QByteArrayLiteral("1"))) {
        std::fputs("tarn: cannot turn off the web panel's sandbox; the panel may stay empty when run as root.\n", messages);
        return false;
    }
    std::fputs("tarn: running as root: the web panel runs without its sandbox.\n", messages);
    return true;
}
