// HeldMessageSink: the worker's messages kept while an operation runs on a worker thread, shown afterwards.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/MessageSink.h"

// Keeps the worker's messages while an operation runs on a worker thread,
// where no box can be shown, and hands them on afterwards, in order.
class HeldMessageSink final : public MessageSink {
public:
    void message(std::string_view text) override { m_messages.emplace_back(std::string(text), false); }
    void error(std::string_view text) override { m_messages.emplace_back(std::string(text), true); }

    void handOn(MessageSink& to)
    {
        for (const auto& [text, isError] : m_messages) {
            if (isError)
                to.error(text);
            else
                to.message(text);
        }
        m_messages.clear();
    }

private:
    std::vector<std::pair<std::string, bool>> m_messages;
};
