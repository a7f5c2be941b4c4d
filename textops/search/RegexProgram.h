// RegexProgram: a regular expression compiled by PCRE2 (with its JIT) and its parsed replacement, shared by every file of a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textops/search/ReplacementTemplate.h"

struct pcre2_real_code_8;

namespace textops {

// A regular expression in PCRE2's syntax, compiled once for UTF-8 subjects
// with Unicode's rules (UTF and UCP: \w, \d, \b and case cover every script),
// and its replacement. Files in other encodings are matched through UTF-8.
//
// Compiled with:
// - case ignored unless `matchCase` (Unicode's case folding: "é" matches
//   "É", Greek and full-width letters too);
// - ^ and $ at the start and end of every line, and a line end (LF, CR LF or
//   CR) as the only thing that '.' does not match unless the pattern says (?s);
// - bytes that are no UTF-8 in the subject never matched, and kept;
// - \C (one byte of a character) refused, so that a match is always whole
//   characters.
// Immutable once made: any number of threads may match with it at once,
// each with its own match data.
class RegexProgram {
public:
    // `pattern` and `replacement` in UTF-8. Throws RegexError for a pattern
    // that does not compile, a replacement that does not parse, or one that
    // names a group the pattern does not have.
    RegexProgram(std::string_view pattern, std::string_view replacement, bool matchCase);
    ~RegexProgram();
    RegexProgram(const RegexProgram&) = delete;
    RegexProgram& operator=(const RegexProgram&) = delete;

    const pcre2_real_code_8* code() const { return code_; }
    // True when PCRE2's JIT compiled the pattern (it is then matched by the JIT).
    bool jitCompiled() const { return jit_; }
    // The same pattern anchored at the start of the search, compiled by the
    // JIT, for the search that follows an empty match; null without the JIT.
    // (Anchoring asked at match time would leave the JIT for the interpreter,
    // which checks the whole subject's UTF-8 at every call.)
    const pcre2_real_code_8* anchoredCode() const { return anchored_; }
    bool matchCase() const { return matchCase_; }
    const std::string& pattern() const { return pattern_; }
    std::uint32_t groupCount() const { return groups_; }
    const ReplacementTemplate& replacement() const { return replacement_; }

private:
    std::string pattern_;
    bool matchCase_;
    pcre2_real_code_8* code_ = nullptr;
    bool jit_ = false;
    pcre2_real_code_8* anchored_ = nullptr;
    std::uint32_t groups_ = 0;
    ReplacementTemplate replacement_;
};

} // namespace textops
