// checkFile(): the look at a file before the many-file engine edits it: why it is to be skipped, if it is.
#pragma once

#include <optional>
#include <string>

#include "batch/SkipReason.h"
#include "textops/FileOptions.h"

namespace batch {

// How many bytes at the start of a file decide that it is binary (a NUL byte
// among them), as grep looks at its first buffer.
inline constexpr std::size_t kBinaryCheckBytes = 32 * 1024;

// Looks at the file `name` in the folder open at `folder` (AT_FDCWD: a path
// from the current folder) before the many-file engine hands it to the
// one-file operation: why it is to be skipped, or nothing when it is to be
// edited. `followLink` opens through a symbolic link (a path the caller
// named); otherwise a link in its place is refused as one. With `binaryAsText`
// a NUL byte does not make a file binary. A UTF-16 file (its mark, or a start
// that is unmistakably UTF-16) is edited before the binary test looks at its
// NUL bytes, unless `encoding` names an encoding other than UTF-16; with
// UTF-16 named, every file is taken as UTF-16 and none is binary. `error`
// tells errno for an unreadable file (ENOENT for one that is not there).
std::optional<SkipReason> checkFile(int folder, const std::string& name, bool followLink, bool binaryAsText,
                                    textops::EncodingChoice encoding, int& error);

} // namespace batch
