#pragma once

#include <string_view>

namespace textops {

// Where the engine tells the user something. The text is in code-page bytes;
// the dialog shows it in a message box, the command line prints it to stderr,
// a test records it.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void message(std::string_view text) = 0;
};

} // namespace textops
