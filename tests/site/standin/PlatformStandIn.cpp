// Test-only stand-in for the platform layer: without a hook nothing is shown
// or opened, and a message box answers as if closed.

#include "AppName.h"
#include "MessageBox.h"
#include "Shell.h"

#include <utility>

namespace {
MessageBoxHook messageBoxHook;
UrlOpenerHook urlOpenerHook;
std::string appName = "tarn";
} // namespace

int AfxMessageBox(std::string_view text, unsigned type)
{
    if (!messageBoxHook)
        return IDNO;
    return messageBoxHook(MessageBoxRequest{std::string(text), AfxGetAppName(), type});
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    return std::exchange(messageBoxHook, std::move(hook));
}

void ShellOpenUrl(const std::string& url)
{
    if (urlOpenerHook)
        urlOpenerHook(url);
}

UrlOpenerHook SetUrlOpenerHook(UrlOpenerHook hook)
{
    return std::exchange(urlOpenerHook, std::move(hook));
}

const std::string& AfxGetAppName()
{
    return appName;
}

void AfxSetAppName(std::string name)
{
    appName = std::move(name);
}
