// FileError: the engine's one error type, thrown where a failure happens.
#pragma once

#include <stdexcept>
#include <string>

#include "textops/base/Failure.h"

namespace textops {

// A failure with its context, thrown where it happens: its kind, the system
// call and errno where there is one, and the character of a typed text that
// the file's encoding cannot hold. outcomeOf() (textops/OutcomeOf.h) turns it
// into the operation's outcome.
class FileError : public std::runtime_error {
public:
    FileError(Failure failure, const std::string& call, int error, char32_t character = 0)
        : std::runtime_error(call), failure_(failure), error_(error), character_(character)
    {
    }
    Failure failure() const { return failure_; }
    int error() const { return error_; }
    char32_t character() const { return character_; }

private:
    Failure failure_;
    int error_;
    char32_t character_;
};

// Throws FileError: for a failed system call, `error` its errno.
[[noreturn]] inline void fail(Failure failure, const char* call, int error)
{
    throw FileError(failure, call, error);
}

} // namespace textops
