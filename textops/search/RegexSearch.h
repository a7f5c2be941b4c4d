// RegexSearch: a regular expression and its replacement as the user gave them, compiled before any file is touched, for the encodings files can be in.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textops/encoding/Encoding.h"
#include "textops/encoding/EncodingChoice.h"
#include "textops/search/RegexProgram.h"
#include "textops/search/RegexReplacer.h"

namespace textops {

// What a replace by regular expression is to do, for one file or many:
// the pattern and its replacement, compiled once, how case is taken, whether
// the whole file is one subject (multi-line) or each line its own, and the
// bounds on matching. Made before any file is touched, so that a pattern or
// a replacement that cannot work is refused at once; shared, read-only, by
// every file and thread of a run.
//
// The texts are taken in `form` (textops/FileOptions.h). In UTF-8 or in the
// tool's encoding they are one text, compiled once. Taken as bytes (the C
// locale), they stand for the characters those bytes are in each file's own
// encoding: ASCII is the same in all of them; other bytes are compiled for
// each encoding in which they are text, and a file in an encoding in which
// they are not is refused (Failure::TextInvalid), as the fixed-text form
// refuses such a text for a UTF-8 file.
class RegexSearch {
public:
    struct Settings {
        bool matchCase = false;
        bool multiline = false;
        RegexBounds bounds;
    };

    // Throws RegexError (the pattern does not compile, the replacement does
    // not parse or names a group the pattern does not have).
    RegexSearch(std::string_view pattern, std::string_view replacement, TextForm form, Settings settings);

    // The program for a file in `enc`. Throws FileError (Failure::TextInvalid)
    // when the texts, taken as bytes, are no text of `enc`.
    const RegexProgram& programFor(const Encoding& enc) const;

    bool multiline() const { return settings_.multiline; }
    const RegexBounds& bounds() const { return settings_.bounds; }
    // The pattern as compiled (UTF-8, or bytes as given), for messages.
    const std::string& pattern() const { return pattern_; }

private:
    std::string pattern_;
    Settings settings_;
    // Compiled for every encoding (when `shared_`), or one for each encoding in which the bytes are text.
    std::shared_ptr<const RegexProgram> shared_;
    std::vector<std::pair<const Encoding*, std::shared_ptr<const RegexProgram>>> byEncoding_;
};

} // namespace textops
