// MetadataCopy: a new file given the old one's metadata: inode flags, extended attributes and access list, owner, group and mode.
#pragma once

#include "textops/Failure.h"
#include "textops/durable/TargetFile.h"

namespace textops {

// Gives the new, still empty file open at `to` the inode flags (chattr(1)) of
// the one open at `from` and drops the ones it took from its folder, where
// the file system has them and we may; some (compression, no copy on write)
// only take on an empty file. Best effort: never fails.
void copyFlags(int to, int from);

// Gives the new file open at `to` the extended attributes (its access control
// list exactly), owner, group and permission bits of `from`, as far as we
// may. Throws FileError with `failure` where the access list or the mode
// cannot be carried over, or the owner when running as root.
void copyOwnerAndMode(int to, const TargetFile& from, Failure failure);

} // namespace textops
