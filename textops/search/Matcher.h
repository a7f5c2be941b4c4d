// Matcher: what a replace pass asks of a search, so that another kind of search can take the literal one's place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace textops {

// The searching part of a replace: where in a block of lines a match may be,
// and what a line becomes once every match in it is replaced. The pass over
// the file (textops/pass/LinePass.h) reads the blocks, cuts them into lines,
// reads their line ends under the file's policy and hands the lines on; a
// matcher knows what a match is and how a line is replaced: the fixed text's
// (textops/search/LiteralMatcher.h) and the regular expression's
// (textops/search/RegexMatcher.h). A new kind of search is a new matcher,
// which textops/pass/PassChoice.h hands to the pass.
class Matcher {
public:
    virtual ~Matcher() = default;

    // The first place at or after `p`, in a block of whole raw lines that ends
    // at `end`, where a match may start; `end` when there is none. The lines
    // before it hold no match and are not looked at again.
    virtual const char* nextCandidate(const char* p, const char* end) = 0;

    // True when the matcher takes every line of `lines` (whole raw lines) as
    // it is. A matcher may refuse bytes that are no character of the file's
    // encoding (ignoring case upper-cases every line, which rejects them):
    // the pass then refuses the file, wherever they stand.
    virtual bool accepts(std::string_view lines) const = 0;

    // Replaces every match in one line: `text` followed by `tail`, a line end
    // that the pass read apart from the bytes of the line. `accepted` tells
    // that accepts() was true for the line; `noMatchBefore` that no match
    // starts before that offset of it. Returns the number of replacements;
    // result() then holds the line. Throws FileError (Failure::NeverEnds) when
    // the replacing would never end, std::invalid_argument for bytes that
    // accepts() refuses.
    virtual std::int64_t replace(std::string_view text, std::string_view tail, bool accepted,
                                 std::size_t noMatchBefore) = 0;

    // The line that the last replace() made, in two pieces, one after the
    // other; valid until the next replace().
    virtual std::pair<std::string_view, std::string_view> result() const = 0;
};

} // namespace textops
