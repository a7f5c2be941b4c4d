/*
 * Keeps a process-wide registry of control factories keyed by class id, plus a flag that
 * AfxEnableControlContainer switches on. CreateHostedControl consults both: it needs hosting
 * enabled and a registered factory before it calls the factory. Ids are compared
 * case-insensitively by upper-casing them before each lookup and store.
 */
#include "platform/ControlFactory.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include <QWidget>

namespace {

std::map<std::string, ControlFactory>& factories()
{
    static std::map<std::string, ControlFactory> registry;
    return registry;
}

bool& hostingEnabled()
{
    static bool enabled = false;
    return enabled;
}

std::string normalised(std::string clsid)
{
    // The char is widened to unsigned char first, because std::toupper is undefined for negative
    // values. "{8856f961-...}" and "{8856F961-...}" map to one key.
    std::transform(clsid.begin(), clsid.end(), clsid.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return clsid;
}

} // namespace

ControlFactory RegisterControlFactory(const std::string& clsid, ControlFactory factory)
{
    auto& registry = factories();
    const std::string key = normalised(clsid);
    ControlFactory previous;
    // The old entry is moved out and erased, then the new one is added only if it is non-empty. An
    // empty factory therefore just unregisters.
    if (auto it = registry.find(key); it != registry.end()) {
        previous = std::move(it->second);
        registry.erase(it);
    }
    if (factory)
        registry.emplace(key, std::move(factory));
    return previous;
}

void AfxEnableControlContainer()
{
    hostingEnabled() = true;
}

QWidget* CreateHostedControl(const std::string& clsid, QWidget* parent)
{
    if (!hostingEnabled())
        return nullptr;
    const auto it = factories().find(normalised(clsid));
    if (it == factories().end())
        return nullptr;
    QWidget* control = nullptr;
    try {
        // Any exception from the factory counts as failure and yields null, which makes the whole
        // dialog fail to build.
        control = it->second(parent);
    } catch (...) {
        // A control that fails to start is a control that cannot be created.
        return nullptr;
    }
    // A factory that left its control unparented or under another parent has it moved into
    // `parent`.
    if (control && control->parentWidget() != parent)
        control->setParent(parent);
    return control;
}
