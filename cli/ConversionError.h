// ConversionError: a text from the command line that cannot be carried into the code page.
#pragma once

#include <stdexcept>
#include <string>

namespace cli {

// A text given on the command line cannot be carried into the code page
// (a character the code page cannot hold, or bytes that are no text in the
// locale's character set); the text says which, in ASCII.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace cli
