// RegexMatcher: the search for a regular expression line by line, behind the replace pass's matcher seam.
#include "textops/search/RegexMatcher.h"

#include "textops/search/RequiredLiteral.h"

namespace textops {

RegexMatcher::RegexMatcher(const RegexProgram& program, const Encoding& enc, const RegexBounds& bounds,
                           std::uint64_t fileSize)
    : replacer_(program, enc, bounds, fileSize)
{
    const std::string needle = candidateNeedle(requiredLiterals(program.pattern()), program.matchCase(), enc);
    if (!needle.empty())
        candidates_ = std::make_unique<CandidateFinder>(needle, program.matchCase(), enc);
}

const char* RegexMatcher::nextCandidate(const char* p, const char* end)
{
    return candidates_ ? candidates_->next(p, end) : p;
}

std::int64_t RegexMatcher::replace(std::string_view text, std::string_view tail, bool, std::size_t)
{
    // The line end is no part of the subject. A match may start anywhere in
    // the line, before the place where its required text was found.
    std::size_t n = text.size();
    if (n > 0 && text[n - 1] == '\n') {
        --n;
        if (n > 0 && text[n - 1] == '\r')
            --n;
    } else if (n > 0 && text[n - 1] == '\r') {
        --n;
    }
    const std::string_view content = text.substr(0, n);
    const auto& matches = replacer_.run(content);
    if (matches.empty())
        return 0;
    line_.clear();
    std::size_t last = 0;
    for (const RegexReplacer::Match& m : matches) {
        line_.append(content.substr(last, m.start - last));
        line_.append(replacer_.replacementOf(m));
        last = m.end;
    }
    line_.append(content.substr(last));
    line_.append(text.substr(n));
    line_.append(tail);
    return static_cast<std::int64_t>(matches.size());
}

} // namespace textops
