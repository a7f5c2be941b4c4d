#pragma once

#include <string_view>

#include "platform/MessageBox.h"
#include "textops/MessageSink.h"

// Shows each message of the engine in a message box with OK and the
// exclamation icon.
class MessageBoxSink final : public textops::MessageSink {
public:
    void message(std::string_view text) override { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }
};
