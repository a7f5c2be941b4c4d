// MessageSink: where the dialog's worker tells the user something.
#pragma once

#include <string_view>

// Where the dialog's worker (CTextFileEditor) tells the user something. The
// text is in code-page bytes; the dialog shows it in a message box, a test
// records it.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // A message of the tool's own: a box with the exclamation icon.
    virtual void message(std::string_view text) = 0;
    // One of the two errors that end an operation at once, told as the
    // application framework reports such an error: a box with the stop icon.
    virtual void error(std::string_view text) = 0;
};
