// UsageError: a command line that does not say what to do, with what is wrong.
#pragma once

#include <stdexcept>
#include <string>

namespace cli {

// The command line does not say what to do (unknown command or option, wrong
// number of arguments); the text says what is wrong, in ASCII.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace cli
