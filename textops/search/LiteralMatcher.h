// LiteralMatcher: the search for a fixed text, with the tool's case rule and the bound on replacements that never end.
#pragma once

#include <string_view>

#include "textops/encoding/Encoding.h"
#include "textops/search/CandidateFinder.h"
#include "textops/search/LineReplacer.h"
#include "textops/search/Matcher.h"

namespace textops {

// A fixed search text: matched on whole characters of the encoding, compared
// upper-cased when case is ignored, each line searched again after every
// splice, or replaced in one pass when the replacement holds the search text
// (LineReplacer), and any other replacement that would never end refused.
// Candidate lines are found by a byte search for the text, or for where its
// upper-cased form may start (CandidateFinder).
class LiteralMatcher final : public Matcher {
public:
    // Texts in the file's encoding; `find` is not empty. Throws
    // std::invalid_argument when case is ignored and `find` holds bytes that
    // are no character.
    LiteralMatcher(std::string_view find, std::string_view replace, bool matchCase, const Encoding& enc);

    const char* nextCandidate(const char* p, const char* end) override;
    bool accepts(std::string_view lines) const override;
    std::int64_t replace(std::string_view text, std::string_view tail, bool accepted,
                         std::size_t noMatchBefore) override;
    std::pair<std::string_view, std::string_view> result() const override { return replacer_.result(); }

    // At most `most` replacements in all, the first ones in the file; negative: no bound.
    void setMaxCount(std::int64_t most) { remaining_ = most; }

private:
    const Encoding& enc_;
    bool matchCase_;
    LineReplacer replacer_;
    CandidateFinder candidates_;
    std::int64_t remaining_ = -1; // replacements still allowed; negative: any number
};

} // namespace textops
