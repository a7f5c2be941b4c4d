#pragma once

// Test-only stand-in for the platform layer's message box, used until platform/ exists.

#include <functional>
#include <string>
#include <string_view>

enum : unsigned { MB_OK = 0x00, MB_YESNO = 0x04, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30 };
enum { IDOK = 1, IDYES = 6, IDNO = 7 };
int AfxMessageBox(std::string_view text, unsigned type = MB_OK | MB_ICONEXCLAMATION);
struct MessageBoxRequest {
    std::string text;
    std::string caption;
    unsigned type;
};
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
