#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "platform/WinApp.h"
#include "textops/durable/InterruptCleanup.h"
#include "web/WebEngineRendering.h"
#include "web/WebEngineSandbox.h"

namespace {

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

int main(int argc, char* argv[])
{
    // Without a display Qt would abort with a long message of its own.
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("QT_QPA_PLATFORM")) {
        std::fputs("tarn: no display to open the dialog on (DISPLAY is not set); use tarn-cli instead.\n", stderr);
        return 1;
    }
    // Ctrl-C or a kill in the middle of a rewrite leaves no work file behind.
    textops::installInterruptCleanup();
    // The browser engine reads this when the application object starts it.
    PrepareWebEngineSandbox(geteuid() == 0, stderr);
    PrepareWebEngineRendering();
    return AfxWinMain(argc, argv);
}
