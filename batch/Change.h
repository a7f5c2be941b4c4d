// FileChanges: what a dry run found one file would become, as the hunks of a unified diff.
#pragma once

#include "textops/pass/ChangeObserver.h"

namespace batch {

// What a dry run found one file would become (textops/pass/ChangeObserver.h): the
// hunks of a unified diff in the file's own bytes, held in memory up to a
// bound and beyond it in an unnamed temporary file. Its hunks are empty when
// nothing would change, and for a file that failed.
using FileChanges = textops::FileDiff;

} // namespace batch
