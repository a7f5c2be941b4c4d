// LiteralMatcher: the search for a fixed text, with the tool's case rule and the bound on replacements that never end.
#include "textops/search/LiteralMatcher.h"

#include "textops/MbText.h"

namespace textops {

LiteralMatcher::LiteralMatcher(std::string_view find, std::string_view replace, bool matchCase, const Encoding& enc)
    : enc_(enc), matchCase_(matchCase), replacer_(find, replace, matchCase, enc),
      candidates_(replacer_.foldedFind(), matchCase, enc)
{
}

const char* LiteralMatcher::nextCandidate(const char* p, const char* end)
{
    if (remaining_ == 0)
        return end; // no more replacements: no line need be looked at
    return candidates_.next(p, end);
}

bool LiteralMatcher::accepts(std::string_view lines) const
{
    // Ignoring case upper-cases every line, which rejects bytes that are no character.
    return matchCase_ || !hasInvalidCharacter(lines, enc_);
}

std::int64_t LiteralMatcher::replace(std::string_view text, std::string_view tail, bool accepted,
                                     std::size_t noMatchBefore)
{
    if (remaining_ == 0)
        return 0;
    replacer_.setBudget(remaining_);
    const std::int64_t n = replacer_.run(text, tail, accepted, noMatchBefore);
    if (remaining_ > 0)
        remaining_ -= n;
    return n;
}

} // namespace textops
