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
//   with `crlfForm`, also a second form for texts whose every line end is CR
//   LF, where a CR LF is one line end that ^, $ and '.' never split (else $
//   would match between its CR and its LF, and "\s+$" take the CR);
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
    RegexProgram(std::string_view pattern, std::string_view replacement, bool matchCase, bool crlfForm = false);
    ~RegexProgram();
    RegexProgram(const RegexProgram&) = delete;
    RegexProgram& operator=(const RegexProgram&) = delete;

    // Which line ends the text to match has: any (LF, CR LF, CR), or CR LF
    // only (the second form, when it was compiled).
    enum class LineEndForm { Any, CrLf };

    const pcre2_real_code_8* code(LineEndForm form = LineEndForm::Any) const { return compiled(form).code; }
    // True when PCRE2's JIT compiled the pattern (it is then matched by the JIT).
    bool jitCompiled(LineEndForm form = LineEndForm::Any) const { return compiled(form).jit; }
    // The same pattern anchored at the start of the search, compiled by the
    // JIT, for the search that follows an empty match; null without the JIT.
    // (Anchoring asked at match time would leave the JIT for the interpreter,
    // which checks the whole subject's UTF-8 at every call.)
    const pcre2_real_code_8* anchoredCode(LineEndForm form = LineEndForm::Any) const { return compiled(form).anchored; }
    bool matchCase() const { return matchCase_; }
    const std::string& pattern() const { return pattern_; }
    std::uint32_t groupCount() const { return groups_; }
    const ReplacementTemplate& replacement() const { return replacement_; }

private:
    struct Compiled {
        pcre2_real_code_8* code = nullptr;
        bool jit = false;
        pcre2_real_code_8* anchored = nullptr;
    };
    const Compiled& compiled(LineEndForm form) const
    {
        return form == LineEndForm::CrLf && crlf_.code != nullptr ? crlf_ : any_;
    }
    static Compiled compile(std::string_view pattern, std::uint32_t options, std::uint32_t newline);
    static void release(Compiled& c);

    std::string pattern_;
    bool matchCase_;
    Compiled any_;
    Compiled crlf_;
    std::uint32_t groups_ = 0;
    ReplacementTemplate replacement_;
};

} // namespace textops
