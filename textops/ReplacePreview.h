#pragma once

#include <cstdint>
#include <string_view>

#include "textops/encoding/FileEncoding.h"
#include "textops/FileOptions.h"

namespace textops {

// The pass of a replace's dry run over the file open at `fd` (at its start):
// every line is read and replaced exactly as replaceInFile() does, but nothing
// is written; `options.preview` hears each line that changes, with its number.
// Returns the number of replacements, which is the real run's. The texts are
// in the file's encoding already.
//
// Kept apart from the writing pass on purpose: that one is tuned for speed,
// and a dry run needs line numbers, which it does not count. A differential
// test holds the two to the same counts and the same lines.
//
// Throws what the writing pass throws: IoError, FileError (an encoding the
// file's bytes contradict, or Failure::Cancelled), ReplaceLimitError and
// std::invalid_argument.
std::int64_t previewReplace(int fd, std::string_view find, std::string_view replace, bool matchCase,
                            const FileEncoding& fileEncoding, const FileOptions& options, std::uint64_t total);

} // namespace textops
