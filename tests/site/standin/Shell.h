#pragma once

// Test-only stand-in for the platform layer's URL opener, used until platform/ exists.

#include <functional>
#include <string>

void ShellOpenUrl(const std::string& url);
using UrlOpenerHook = std::function<void(const std::string& url)>;
UrlOpenerHook SetUrlOpenerHook(UrlOpenerHook hook);
