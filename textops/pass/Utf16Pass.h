// utf16LiteralPass(): the replace pass of a fixed text over a UTF-16 file in its own bytes, only the lines where it may be decoded.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "textops/base/Progress.h"
#include "textops/pass/ReplaceSink.h"
#include "textops/encoding/Utf16Order.h"
#include "textops/search/ByteSearch.h"
#include "textops/search/Matcher.h"

namespace textops {

// Where a match of a fixed text may start in the bytes of a UTF-16 file:
// the text itself in UTF-16 when case matters; else a place where two of
// its characters stand at their distance, each as one of the characters
// whose upper case is its own (n or N, s or S or ſ). Not usable when case is
// ignored and some character of the text comes from characters of different
// lengths in UTF-16, so that distances are not fixed.
class Utf16Candidates {
public:
    // `find` is the search text in UTF-8, not empty.
    Utf16Candidates(std::string_view find, bool matchCase, Utf16Order order);

    bool usable() const { return exact_ != nullptr || pair_.usable(); }

    // The first place in [p, end) where a match may start, at a unit boundary
    // or not; null when there is none.
    const char* next(const char* p, const char* end) const;

private:
    std::unique_ptr<ByteSearch> exact_;
    PairScan pair_;
};

// Reads the UTF-16 file open at `fd` (from its start; a mark of `bomBytes`
// bytes) once, in blocks of whole lines, and looks for the search text in its
// bytes (`candidates`); a place at a unit boundary is whole characters. Only
// a line that may hold a match is decoded, replaced by `utf8Matcher` (the
// same search, in UTF-8) and, when something was replaced, encoded again;
// `sink` is told every other line as the file's own bytes, and a changed
// line as its old bytes and its new ones in UTF-16. Lines end at the units
// LF, CR LF or CR. Every block is checked for surrogates out of their pair
// first. Returns the number of replacements.
//
// Throws FileError (a failed read, Failure::Utf16Malformed, Failure::Cancelled
// from `progress`, what the matcher throws) and what the sink throws.
std::int64_t utf16LiteralPass(int fd, Utf16Order order, std::size_t bomBytes, const Utf16Candidates& candidates,
                              Matcher& utf8Matcher, ReplaceSink& sink, Progress* progress, std::uint64_t total);

} // namespace textops
