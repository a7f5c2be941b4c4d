// AfxMessageBox(): a modal message box captioned with the application's name, with the seam through which a test answers it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Buttons and icons of a message box (combine one of each).
enum : unsigned { MB_OK = 0x00, MB_YESNO = 0x04, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30 };
// The button pressed.
enum { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Shows a modal box on the active dialog (or with no parent when none runs),
// captioned with AfxGetAppName(); `text` is in code-page 936 bytes. Returns the
// button pressed.
int AfxMessageBox(std::string_view text, unsigned type = MB_OK | MB_ICONEXCLAMATION);

struct MessageBoxRequest {
    std::string text;    // code-page bytes
    std::string caption; // the application's name
    unsigned type;
};
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;

// Test seam: while a hook is set, it answers every box instead of a real one.
// Returns the previous hook.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
