#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textops/encoding/Encoding.h"

namespace batch {

// One change that a dry run found, as a diff shows it: lines `before`, from
// line number `line` on (the first line is 1), would become `after`. Texts
// are in the file's encoding with their line ends; in a code-page-936 file,
// which is read as text, CR LF is given as LF. `before` is one line of a
// replace (`after` may hold several, when the replacement brings line
// ends); for an append it is empty (lines added before `line`) or the
// file's last line, which has no line end and gets one.
struct Change {
    std::uint64_t line = 0;
    std::string before;
    std::string after;
};

// Changes of one file, in the order of the file.
struct FileChanges {
    // The encoding of their texts; null while there are none.
    const textops::Encoding* encoding = nullptr;
    std::vector<Change> changes;
};

} // namespace batch
