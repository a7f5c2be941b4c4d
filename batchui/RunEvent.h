// RunEvent: what a many-file run told of one path, as the window takes it on its own thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/SkipReason.h"
#include "batchui/HunkChanges.h"
#include "textops/Outcome.h"

namespace batchui {

// What a many-file run told of one path, as the window takes it on its own
// thread (batchui/BatchRun.h).
struct RunEvent {
    enum class Kind {
        Done,    // the file's operation came to `outcome`
        Skipped, // left alone for `reason` (`error`: errno of an unreadable one)
        Failed,  // could not be handled at all: `error` (errno) or `message`
        Notice,  // something to tell about a folder: `message`
    };
    Kind kind = Kind::Done;
    std::string path;
    textops::Outcome outcome;
    // A dry run's changed lines of the file, in its encoding
    // (`changesEncoding`), the first of them only when there are many:
    // `changesLeftOut` more.
    const textops::Encoding* changesEncoding = nullptr;
    std::vector<ChangedRun> changes;
    std::uint64_t changesLeftOut = 0;
    batch::SkipReason reason = batch::SkipReason::Unreadable;
    int error = 0;
    std::string message;
};

} // namespace batchui
