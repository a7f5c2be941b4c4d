// RegexMatcher: the search for a regular expression line by line, behind the replace pass's matcher seam.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "textops/encoding/Encoding.h"
#include "textops/search/CandidateFinder.h"
#include "textops/search/Matcher.h"
#include "textops/search/RegexProgram.h"
#include "textops/search/RegexReplacer.h"

namespace textops {

// A regular expression matched in each line on its own: the subject is the
// line without its line end, so that a match never spans lines and ^ and $
// match at the line's start and end; the line end stays as it was. Every
// match is replaced once, left to right (RegexReplacer): the line is never
// searched again. Candidate lines are found by a byte search for text that
// every match holds (textops/search/RequiredLiteral.h); without such text
// every line is searched.
class RegexMatcher final : public Matcher {
public:
    // Throws FileError as RegexReplacer does.
    RegexMatcher(const RegexProgram& program, const Encoding& enc, const RegexBounds& bounds, std::uint64_t fileSize);

    const char* nextCandidate(const char* p, const char* end) override;
    // Any bytes: those that are no character are never part of a match.
    bool accepts(std::string_view) const override { return true; }
    std::int64_t replace(std::string_view text, std::string_view tail, bool accepted,
                         std::size_t noMatchBefore) override;
    std::pair<std::string_view, std::string_view> result() const override { return {line_, {}}; }

    // At most `most` replacements in all, the first ones in the file; negative: no bound.
    void setMaxCount(std::int64_t most) { replacer_.setMaxCount(most); }

private:
    RegexReplacer replacer_;
    std::unique_ptr<CandidateFinder> candidates_;
    std::string line_;
};

} // namespace textops
