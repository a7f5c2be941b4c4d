// Progress: how the caller of a long file operation follows it and stops it.
#include "textops/base/Progress.h"

#include "textops/base/FileError.h"

namespace textops {

void reportRead(Progress* progress, std::uint64_t& done, std::size_t n, std::uint64_t total)
{
    if (progress == nullptr)
        return;
    done += n;
    progress->advanced(done, total);
    checkCancelled(progress);
}

void reportPhase(Progress* progress, Progress::Phase phase)
{
    if (progress == nullptr)
        return;
    progress->phaseStarted(phase);
    checkCancelled(progress);
}

void checkCancelled(Progress* progress)
{
    if (progress != nullptr && progress->cancelRequested())
        throw FileError(Failure::Cancelled, "", 0);
}

} // namespace textops
