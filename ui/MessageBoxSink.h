// MessageBoxSink: each message of the dialog's worker shown in a message box.
#pragma once

#include <string_view>

#include "platform/MessageBox.h"
#include "ui/MessageSink.h"

// Shows each message of the worker in a message box: the tool's own with OK
// and the exclamation icon, the errors that end an operation at once with the
// stop icon, as the application framework shows them.
class MessageBoxSink final : public MessageSink {
public:
    void message(std::string_view text) override { AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }
    void error(std::string_view text) override { AfxMessageBox(text, MB_OK | MB_ICONSTOP); }
};
