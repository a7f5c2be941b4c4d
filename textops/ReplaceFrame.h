// replaceInFrame(): the frame of a replace in one file, whatever searches it: the file opened and locked, its encoding chosen, one pass into the dry run's sink or the rewrite's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "textops/FileOptions.h"
#include "textops/Outcome.h"
#include "textops/pass/PassChoice.h"
#include "textops/durable/TargetFile.h"
#include "textops/encoding/FileEncoding.h"

namespace textops {

// Sets a search up for a file once its encoding is known. It may refuse the
// file (throwing FileError) before anything is created.
using ReplacePrepare = std::function<PassSearch(const FileEncoding& fileEncoding, std::uint64_t total)>;

// Replaces in `target` (not yet resolved), as one file from start to end: resolved,
// opened and locked against other Tarns, its encoding chosen (options).
// `prepare` then sets the search up; the pass the file and the search call
// for (textops/pass/PassChoice.h) runs once, heard by a sink that describes
// (a dry run, options.preview: nothing is created, the lock is shared) or by
// the rewrite's writer, whose work file is made at the first
// change and takes the file's place only when something was replaced (a file
// without a match leaves its folder as it was). What fails becomes the
// outcome (textops/OutcomeOf.h).
// `target` is owned here, since a flush group (options.flushGroup) takes it
// over with the rewrite at the end.
Outcome replaceInFrame(std::unique_ptr<TargetFile> target, const FileOptions& options, const ReplacePrepare& prepare);

} // namespace textops
