// CrossDeviceCopy: the new content put in the file's place when the work file lies on another file system, which a rename cannot cross.
#pragma once

#include "textops/durable/TargetFile.h"
#include "textops/durable/WorkFile.h"

namespace textops {

// Copies the closed work file beside the file as a hidden ".tempKiv-N.tmp",
// gives the copy the file's metadata, flushes it, and renames it onto the
// file's name, once that name still holds the file as it was read and the
// copy's name still holds the copy. Throws FileError: Failure::Commit,
// Failure::WorkFileReplaced (another file under the work file's or the copy's
// name), Failure::Changed.
void commitByCopy(const WorkFile& work, const TargetFile& target);

} // namespace textops
