// TerminalText: texts carried between the terminal's character set and the encodings of files and messages.
#pragma once

#include <string>
#include <string_view>

#include "textops/encoding/Encoding.h"

namespace cli {

// Carries texts between the terminal's character set (the locale's, after
// setlocale(LC_ALL, "")) and the encodings of files and messages.
// In the C or POSIX locale nothing is converted: scripts pass and read the
// code page's bytes as they stand.
class TerminalText {
public:
    // Takes the character set of the locale in force.
    TerminalText();

    // True in the C or POSIX locale, where texts pass as bytes.
    bool passesBytes() const { return passesBytes_; }
    const std::string& charset() const { return charset_; }

    // A text typed in the locale's character set, in UTF-8. Throws
    // ConversionError, naming `what`, for bytes that are no text in the
    // locale's character set: a text is never changed behind the user's back.
    std::string toUtf8(std::string_view text, std::string_view what) const;

    // Text in `enc` for the terminal. These are only messages: a character
    // the terminal's character set cannot show comes out as '?'.
    std::string toTerminal(std::string_view text, const textops::Encoding& enc) const;
    // The tool's own messages, in code page 936 (widened to GB18030), for the terminal.
    std::string toTerminal(std::string_view codePageText) const;

private:
    bool passesBytes_ = true;
    std::string charset_;
};

} // namespace cli
