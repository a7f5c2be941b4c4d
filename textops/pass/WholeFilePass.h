// wholeFilePass(): the replace pass of a multi-line regular expression: the whole file one subject, told to the same sinks as the line pass.
#pragma once

#include <cstdint>

#include "textops/base/Progress.h"
#include "textops/pass/ReplaceSink.h"
#include "textops/encoding/FileEncoding.h"
#include "textops/search/RegexReplacer.h"

namespace textops {

// The most a file may hold to be matched as one text: it is read whole, and
// a code-page file decoded whole besides, so memory grows with it.
inline constexpr std::uint64_t kWholeFileLimit = std::uint64_t{256} << 20;

// Reads the file open at `fd` (from its start) whole and has `replacer` find
// its matches with the whole file as one subject (its byte-order mark apart),
// so that a match can span lines. Tells `sink` what became of every line, as
// the line pass does (textops/pass/LinePass.h): the lines a match touches are
// told as changed, the first with all of their new text, the others empty.
// Nothing is told when nothing matched. Returns the number of replacements.
//
// Throws FileError: Failure::WholeFileTooLarge past kWholeFileLimit, a failed
// read, an encoding that the bytes contradict, Failure::Cancelled from
// `progress`, and what the replacer throws; and what the sink throws.
std::int64_t wholeFilePass(int fd, RegexReplacer& replacer, const FileEncoding& fileEncoding, ReplaceSink& sink,
                           Progress* progress, std::uint64_t total);

} // namespace textops
