// ShellOpenUrl(): a URL opened in the user's browser, with the seam through which a test receives it.
#pragma once

#include <functional>
#include <string>

// Opens the URL (code-page bytes, in practice ASCII) in the user's browser; the
// outcome is not reported, as with the shell's "open" verb.
void ShellOpenUrl(const std::string& url);

using UrlOpenerHook = std::function<void(const std::string& url)>;
// Test seam: while a hook is set, it receives every URL instead of the browser.
// Returns the previous hook.
UrlOpenerHook SetUrlOpenerHook(UrlOpenerHook hook);
