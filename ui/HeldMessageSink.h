#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "textops/MessageSink.h"

// Keeps the engine's messages while an operation runs on a worker thread,
// where no box can be shown, and hands them on afterwards, in order.
class HeldMessageSink final : public textops::MessageSink {
public:
    void message(std::string_view text) override { m_messages.emplace_back(text); }

    void handOn(textops::MessageSink& to)
    {
        for (const std::string& text : m_messages)
            to.message(text);
        m_messages.clear();
    }

private:
    std::vector<std::string> m_messages;
};
