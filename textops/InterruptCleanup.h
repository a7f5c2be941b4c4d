#pragma once

#include <string>

namespace textops {

struct CleanupNode;

// Makes the files that an operation is still writing go away when the process
// is told to stop (SIGINT, SIGTERM, SIGHUP): they are removed and the process
// then ends by the same signal, as it would have. Signals that the program
// already handles or ignores are left as they are. A SIGKILL cannot be caught:
// a work file may then stay behind; the named file is whole either way.
void installInterruptCleanup();

// Registers a file for removal on such a signal for as long as it lives.
class InterruptCleanup {
public:
    InterruptCleanup() = default;
    ~InterruptCleanup() { clear(); }
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

    // `path` is relative to the current directory or absolute.
    void set(const std::string& path);
    void clear();

private:
    struct CleanupNode* node_ = nullptr;
};

} // namespace textops
