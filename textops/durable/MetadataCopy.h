// MetadataCopy: a new file given the old one's metadata: inode flags, extended attributes and access list, owner, group and mode.
#pragma once

#include "textops/base/Failure.h"
#include "textops/durable/TargetFile.h"

namespace textops {

// Gives the new, still empty file open at `to` the inode flags (chattr(1)) of
// the one open at `from` and drops the ones it took from its folder, where
// the file system has them and we may; some (compression, no copy on write)
// only take on an empty file. Best effort: never fails.
void copyFlags(int to, int from);

// Gives the new file open at `to` the extended attributes, owner, group and
// permission bits of `from`, as far as we may; its capabilities last, since a
// change of owner or content clears them. Throws FileError with `failure`
// where the access list, a security attribute (a security label, the
// capabilities) or the mode cannot be carried over, or the owner when running
// as root. The integrity attributes that the kernel computes for each file
// (security.ima, security.evm) are not carried over.
void copyOwnerAndMode(int to, const TargetFile& from, Failure failure);

} // namespace textops
