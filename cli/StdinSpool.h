// StdinSpool: standard input kept in a temporary file for a filter, and the file written out when it is done.
#pragma once

#include <string>

#include "textops/durable/InterruptCleanup.h"

namespace cli {

// A temporary file in $TMPDIR (else /tmp) that holds what a filter read from
// standard input, so that the engine edits it as any file, its encoding
// found from its bytes; memory stays flat however large the input. Removed
// when the spool goes, and when a signal ends the process.
class StdinSpool {
public:
    StdinSpool();
    ~StdinSpool();
    StdinSpool(const StdinSpool&) = delete;
    StdinSpool& operator=(const StdinSpool&) = delete;

    // Reads `fd` to its end into the file; false (error() says why) when the
    // file cannot be made or written, or `fd` read.
    bool fill(int fd);
    // Writes the file, as it is now, to `fd`; false when that fails.
    bool copyTo(int fd);

    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }
    int error() const { return error_; }

private:
    std::string folder_;
    std::string path_;
    textops::InterruptCleanup onSignal_;
    int error_ = 0;
};

} // namespace cli
