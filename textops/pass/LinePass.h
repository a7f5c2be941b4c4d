// replacePass(): the one pass of a replace over a file, which a writing sink or a describing sink hears.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textops/base/Progress.h"
#include "textops/pass/ReplaceSink.h"
#include "textops/encoding/FileEncoding.h"
#include "textops/search/Matcher.h"

namespace textops {

// Reads the file open at `fd` (from its start) once, in blocks of whole raw
// lines, has `matcher` find the lines that may hold a match and replace in
// them, and tells `sink` what became of every line, in order. Lines are read
// under the file's line-end policy (fileEncoding.lineEnds()); a NUL byte is
// data that no text holds: it cuts a line into texts of their own, each
// replaced apart, and stays between them. Every block is checked against the
// file's encoding first. Returns the number of replacements.
//
// Throws FileError (a failed read, an encoding that the bytes contradict,
// Failure::Cancelled from `progress`, Failure::NeverEnds from the matcher),
// std::invalid_argument for bytes that the matcher refuses, and what the sink
// throws.
std::int64_t replacePass(int fd, Matcher& matcher, const FileEncoding& fileEncoding, ReplaceSink& sink,
                         Progress* progress, std::uint64_t total);

// Replaces every match in `line`, a whole raw line that holds NUL bytes: each
// text between them is replaced apart (no match spans a NUL) and the NULs
// stay. With `crLfIsLf` its CR LF is read as one LF. Appends the line as
// replaced to `out`; returns the number of replacements.
std::int64_t replaceAroundNuls(Matcher& matcher, std::string_view line, bool crLfIsLf, std::string& out);

} // namespace textops
