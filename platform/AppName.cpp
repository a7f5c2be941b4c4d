#include "platform/AppName.h"

namespace {

std::string& appName()
{
    static std::string name;
    return name;
}

} // namespace

const std::string& AfxGetAppName()
{
    return appName();
}

void AfxSetAppName(std::string name)
{
    appName() = std::move(name);
}

std::string AppNameFromExecutablePath(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last extension goes; a name that starts with its only dot keeps it.
    const auto dot = file.find_last_of('.');
    if (dot != std::string_view::npos && dot != 0)
        file = file.substr(0, dot);
    return std::string(file);
}
