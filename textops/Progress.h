// Progress: how the caller of a long file operation follows it and stops it.
#pragma once

#include <cstddef>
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
    // left, and the outcome is Failure::Cancelled. Also asked while the
    // operation waits for the file (waitingForFile()).
    virtual bool cancelRequested() = 0;

    // Called once when the operation has waited about a second for another
    // Tarn (or another program that locks files with flock(2)) to finish with
    // the file; the wait goes on, bounded (textops/durable/TargetFile.h).
    virtual void waitingForFile() {}
};

// Tells `progress` (when there is one) that `n` more bytes of `total` were
// read, and throws FileError(Failure::Cancelled) when its caller asked to stop.
void reportRead(Progress* progress, std::uint64_t& done, std::size_t n, std::uint64_t total);

} // namespace textops
