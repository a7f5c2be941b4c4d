// unnamedTemporaryFile(): a temporary file without a name in $TMPDIR (else /tmp), through the file-system seam.
#pragma once

#include <string>

#include "textops/base/Failure.h"
#include "textops/base/UniqueFd.h"

namespace textops {

// The folder for temporary files: $TMPDIR, else /tmp.
std::string temporaryFolder();

// A new temporary file in temporaryFolder(), open for reading and writing,
// without a name (O_TMPFILE; where the file system has none, a fresh name
// removed at once), so that nothing is left behind whatever ends the process.
// Throws FileError with `failure` when it cannot be made.
UniqueFd unnamedTemporaryFile(Failure failure);

} // namespace textops
