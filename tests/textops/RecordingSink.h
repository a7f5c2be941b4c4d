// RecordingSink: every message the dialog's worker sends, kept in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/MessageSink.h"

// Keeps every message the worker sends, in order: its own messages, and apart
// the errors that end an operation at once.
class RecordingSink : public MessageSink {
public:
    void message(std::string_view text) override { messages.emplace_back(text); }
    void error(std::string_view text) override { errors.emplace_back(text); }
    std::vector<std::string> messages;
    std::vector<std::string> errors;
};
