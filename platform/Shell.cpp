#include "platform/Shell.h"

#include <utility>

#include <QDesktopServices>
#include <QUrl>

#include "platform/CodePageText.h"

namespace {

UrlOpenerHook& hook()
{
    static UrlOpenerHook h;
    return h;
}

} // namespace

UrlOpenerHook SetUrlOpenerHook(UrlOpenerHook h)
{
    return std::exchange(hook(), std::move(h));
}

void ShellOpenUrl(const std::string& url)
{
    if (hook()) {
        hook()(url);
        return;
    }
    // xdg-open decides which browser; a failure is not reported to the user.
    QDesktopServices::openUrl(QUrl(platform::fromCodePage(url), QUrl::TolerantMode));
}
