// FolderEntry: what the durable file unit asks of an entry of a folder: whether a name still holds a file, and a rename made durable.
#pragma once

#include <sys/stat.h>

#include <string>

namespace textops {

// True when `name` in `folder` is still the very file `st` describes (not a
// link, nor another file put under that name meanwhile).
bool nameHolds(int folder, const std::string& name, const struct stat& st);

// Makes a rename in `folder` durable. Some file systems refuse fsync on a
// folder, and a folder we may only pass through cannot be opened for it; the
// rename itself has already happened, so neither is an error.
void syncFolder(int folder);

} // namespace textops
