#pragma once

#include <cstdint>

namespace textops {

// Lets the caller of a long file operation follow it and stop it. Called on
// the thread that runs the operation, after each block of the file.
class Progress {
public:
    virtual ~Progress() = default;

    // Bytes of the file read so far, of `total`.
    virtual void advanced(std::uint64_t done, std::uint64_t total) = 0;

    // True stops the operation: the file is then as it was, no work file is
    // left, and the outcome is Failure::Cancelled.
    virtual bool cancelRequested() = 0;
};

} // namespace textops
