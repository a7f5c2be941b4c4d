// replaceOneFile(): the frame of a replace in one file, whatever searches it: the file opened and locked, its encoding chosen, one pass into the dry run's sink or the rewrite's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "textops/FileOptions.h"
#include "textops/Outcome.h"
#include "textops/pass/ReplaceSink.h"
#include "textops/durable/TargetFile.h"
#include "textops/encoding/FileEncoding.h"

namespace textops {

// The pass of a replace over the file open at `fd` (`total` bytes), read in
// `passEncoding` and told to `sink`; returns the number of replacements.
// `passEncoding` is the file's, but for a dry run of a UTF-16 file, whose
// pass reads a copy of its text in UTF-8.
struct ReplaceRun {
    std::function<std::int64_t(int fd, const FileEncoding& passEncoding, ReplaceSink& sink, std::uint64_t total)> pass;
    // For a UTF-16 file: the pass tells the sink the file's own bytes (the
    // lines as they are, the changed ones in UTF-16), not its text in UTF-8.
    bool inFileBytes = false;
};

// Sets a search up for a file once its encoding is known, and gives its pass.
// It may refuse the file (throwing FileError) before anything is created.
using ReplacePrepare = std::function<ReplaceRun(const FileEncoding& fileEncoding, std::uint64_t total)>;

// Replaces in `target` (not yet resolved), as one file from start to end: resolved,
// opened and locked against other Tarns, its encoding chosen (options).
// `prepare` then sets the search up; its pass runs once, heard by a sink that
// describes (a dry run, options.preview: nothing is created, the lock is
// shared) or by the rewrite's writer, whose work file is made at the first
// change and takes the file's place only when something was replaced (a file
// without a match leaves its folder as it was). What fails becomes the
// outcome (textops/OutcomeOf.h).
// `target` is owned here, since a flush group (options.flushGroup) takes it
// over with the rewrite at the end.
Outcome replaceOneFile(std::unique_ptr<TargetFile> target, const FileOptions& options, const ReplacePrepare& prepare);

} // namespace textops
