/*
 * Counts failures, keeping only the first kNamedFailures paths by name, and turns the counts into
 * an exit status.
 */
#include "batch/Summary.h"

namespace batch {

void Summary::failed(const std::string& path)
{
    ++failedFiles_;
    if (failedPaths_.size() < kNamedFailures)
        failedPaths_.push_back(path);
}

int Summary::exitStatus() const
{
    if (failedFiles_ > 0)
        return 2;
    return changedFiles_ > 0 ? 0 : 1;
}

} // namespace batch
