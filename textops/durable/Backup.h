// Backup: the old content of a rewritten file kept beside it under the file's name plus a suffix.
#pragma once

#include <string>

#include "textops/Progress.h"
#include "textops/durable/FlushGroup.h"
#include "textops/durable/TargetFile.h"

namespace textops {

// Gives the old file that `target` holds open the backup's name too, before
// the new content takes the file's name: the file's name plus `suffix`
// (which holds no '/'). The old file itself takes it (a hard link made under
// a temporary name and renamed onto the backup's, which replaces an older
// backup in one step), or, where the file system has no hard links, a flushed
// copy of it; a backup's name that is a hard link of the file already is
// left as it is, since it keeps the old content. The backup's name is made
// durable before the caller renames, so that after a crash either the file is
// old, or the file is new and the backup old: flushed now, or, with a
// `flushGroup`, by the group's flush of its files' data, which comes before
// any of them is renamed.
// Nothing is made of a file that another program changed meanwhile. A copy
// can be stopped through `progress` (may be null) until it has its name.
//
// Throws FileError: Failure::Changed, Failure::Backup, Failure::Cancelled.
void makeBackup(TargetFile& target, const std::string& suffix, FlushGroup* flushGroup, Progress* progress);

} // namespace textops
