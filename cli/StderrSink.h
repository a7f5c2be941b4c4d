#pragma once

#include <string_view>

#include "textops/MessageSink.h"

namespace cli {

class TerminalText;

// Prints each of the engine's messages on its own line on stderr, in the
// terminal's character set.
class StderrSink : public textops::MessageSink {
public:
    explicit StderrSink(const TerminalText& terminal) : terminal_(terminal) {}
    void message(std::string_view text) override;

    // How many messages the engine has told.
    int count() const { return count_; }

private:
    const TerminalText& terminal_;
    int count_ = 0;
};

} // namespace cli
