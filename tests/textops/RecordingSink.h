#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "textops/MessageSink.h"

// Keeps every message the engine sends, in order.
class RecordingSink : public textops::MessageSink {
public:
    void message(std::string_view text) override { messages.emplace_back(text); }
    std::vector<std::string> messages;
};
