#pragma once

#include <stdexcept>
#include <string>

namespace textops {

// A system call on a file failed; `error` is its errno.
class IoError : public std::runtime_error {
public:
    IoError(const std::string& what, int error) : std::runtime_error(what), error_(error) {}
    int error() const { return error_; }

private:
    int error_;
};

} // namespace textops
