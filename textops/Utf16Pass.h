// utf16LiteralPass(): the replace pass of a case-matching fixed text over a UTF-16 file in its own bytes, only the lines that hold the text decoded.
#pragma once

#include <cstdint>
#include <string_view>

#include "textops/Progress.h"
#include "textops/ReplaceSink.h"
#include "textops/encoding/Utf16Order.h"
#include "textops/search/Matcher.h"

namespace textops {

// Reads the UTF-16 file open at `fd` (from its start; a mark of `bomBytes`
// bytes) once, in blocks of whole lines, and looks for `find16`, the search
// text in the file's UTF-16, in its bytes: at a unit boundary it is whole
// characters, as a text matched case for case is. Only a line that holds it
// is decoded, replaced by `utf8Matcher` (which matches case, in UTF-8) and
// encoded again; `sink` is told every other line as the file's own bytes,
// and a changed line as its old bytes and its new ones in UTF-16. Lines end at
// the units LF, CR LF or CR. Every block is checked for surrogates out of
// their pair first. Returns the number of replacements.
//
// Throws FileError (a failed read, Failure::Utf16Malformed, Failure::Cancelled
// from `progress`, what the matcher throws) and what the sink throws.
std::int64_t utf16LiteralPass(int fd, Utf16Order order, std::size_t bomBytes, std::string_view find16,
                              Matcher& utf8Matcher, ReplaceSink& sink, Progress* progress, std::uint64_t total);

} // namespace textops
