// CrossDeviceCopy: the new content put in the file's place when the work file lies on another file system, which a rename cannot cross.
#pragma once

#include <sys/stat.h>

#include "textops/base/Progress.h"
#include "textops/durable/HiddenCopy.h"
#include "textops/durable/TargetFile.h"
#include "textops/durable/WorkFile.h"

namespace textops {

// The new content copied beside the file, as a hidden ".tempKiv-N.tmp", for
// a work file on another file system: made (with the file's metadata, and
// flushed) first, renamed onto the file's name later, so that whatever comes
// between them (a backup) comes after the long copy. Removed unless it takes
// the file's name.
class CrossDeviceCopy {
public:
    // Copies the closed work file. `progress` (may be null) is told the phase
    // and the bytes copied, and may stop the copy (Failure::Cancelled).
    // Throws FileError: Failure::Commit, Failure::WorkFileReplaced (another
    // file under the work file's name), Failure::Cancelled.
    CrossDeviceCopy(const WorkFile& work, const TargetFile& target, Progress* progress);

    // Renames the copy onto the file's name, once that name still holds the
    // file as it was read and the copy's name still holds the copy. Throws
    // FileError: Failure::Commit, Failure::WorkFileReplaced, Failure::Changed.
    void commit();

private:
    const TargetFile& target_;
    HiddenCopy copy_;
    struct stat copyStat_ {};
};

} // namespace textops
