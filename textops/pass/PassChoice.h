// runPass(): which pass a file and a search get, chosen in one place, and the form in which its sink hears the lines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "textops/base/Progress.h"
#include "textops/encoding/FileEncoding.h"
#include "textops/pass/ReplaceSink.h"
#include "textops/pass/Utf16Pass.h"
#include "textops/search/Matcher.h"
#include "textops/search/RegexReplacer.h"

namespace textops {

// What a replace looks for, as the passes take it. Set up for one file once
// its encoding is known; one of the first two is set.
struct PassSearch {
    // The matcher of lines, in the encoding the lines are read in (UTF-8 for
    // a UTF-16 file's text): made when the pass starts, once every file the
    // operation opens is open.
    std::function<Matcher&(const Encoding& linesIn)> lineMatcher;
    // A regular expression matched with the whole file as one text.
    std::shared_ptr<RegexReplacer> wholeFile;
    // A fixed text that a UTF-16 file is searched for in its own bytes.
    std::shared_ptr<const Utf16Candidates> utf16Bytes;
};

// In which form a pass tells the sink the lines: as the file's bytes, or
// as its text in UTF-8 (a UTF-16 file read through its decoder), which a
// rewrite then encodes again.
enum class LinesTold { FileBytes, Text };

LinesTold linesTold(const FileEncoding& fileEncoding, const PassSearch& search);

// Runs over the file open at `fd` (`total` bytes, from its start) the pass
// that the file and the search call for: the whole-file pass for a
// multi-line expression; the UTF-16 pass in the file's own bytes for a fixed
// text that can be found there; else the line pass (through the file's
// decoder for a UTF-16 file). Every one of them tells `sink` through the one
// pass core. Returns the number of replacements; throws what the pass throws.
std::int64_t runPass(int fd, const FileEncoding& fileEncoding, const PassSearch& search, ReplaceSink& sink,
                     Progress* progress, std::uint64_t total);

} // namespace textops
