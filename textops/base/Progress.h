// Progress: how the caller of a long file operation follows it and stops it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textops {

// Lets the caller of a long file operation follow it and stop it. Called on
// the thread that runs the operation: after each block of the file as it is
// read, and in each phase of putting the new content in the file's place.
class Progress {
public:
    // What a rewrite does once the file has been read and its new content
    // written, in this order; each phase that takes place is told once, as it
    // starts.
    enum class Phase {
        Flushing,  // the new content is flushed to the disk
        Copying,   // it is copied onto the file's own file system (the work
                   // file lay on another one); copied() tells how far
        Replacing, // it takes the file's place, after the old content was kept
                   // as a backup where one is asked for: a stop is heard as
                   // it starts and while a backup is copied, no later
    };

    virtual ~Progress() = default;

    // Bytes of the file read so far, of `total`.
    virtual void advanced(std::uint64_t done, std::uint64_t total) = 0;

    // True stops the operation: the file is then as it was, no work file or
    // copy of it is left, and the outcome is Failure::Cancelled. Asked after
    // each block read, while the operation waits for the file
    // (waitingForFile()), and in every phase until the file is replaced.
    virtual bool cancelRequested() = 0;

    // Called once when the operation has waited about a second for another
    // Tarn (or another program that locks files with flock(2)) to finish with
    // the file; the wait goes on, bounded (textops/durable/TargetFile.h).
    virtual void waitingForFile() {}

    // A phase of putting the new content in the file's place starts.
    virtual void phaseStarted(Phase) {}

    // During Phase::Copying: bytes of the new content copied, of `total`.
    virtual void copied(std::uint64_t, std::uint64_t) {}
};

// Tells `progress` (when there is one) that `n` more bytes of `total` were
// read, and throws FileError(Failure::Cancelled) when its caller asked to stop.
void reportRead(Progress* progress, std::uint64_t& done, std::size_t n, std::uint64_t total);

// Tells `progress` (when there is one) that a phase starts, then stops as
// checkCancelled() does.
void reportPhase(Progress* progress, Progress::Phase phase);

// Throws FileError(Failure::Cancelled) when the caller of `progress` (when
// there is one) asked to stop.
void checkCancelled(Progress* progress);

} // namespace textops
