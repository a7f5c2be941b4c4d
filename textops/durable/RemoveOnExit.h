// RemoveOnExit: a file on its way to its final name, removed when the scope ends without it, or when a signal ends the process.
#pragma once

#include <string>

#include "textops/durable/InterruptCleanup.h"

namespace textops {

// Removes the file `name` in `folder` when the scope ends, unless released
// first, and also when a signal ends the process meanwhile. `folder` stays
// open for as long.
class RemoveOnExit {
public:
    RemoveOnExit(int folder, std::string name);
    ~RemoveOnExit();
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

    // The file took its final name: it stays.
    void release();

private:
    int folder_;
    std::string name_;
    InterruptCleanup onSignal_;
};

} // namespace textops
