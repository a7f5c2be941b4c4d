// RegexReplacer: the matches of a regular expression in a line or a file, left to right as a global substitution finds them, each with its replacement in the file's encoding.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textops/encoding/Encoding.h"
#include "textops/search/RegexProgram.h"
#include "textops/search/Utf8Subject.h"

struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;
struct pcre2_real_jit_stack_8;

namespace textops {

// What one file's matching may cost before the file is given up
// (Failure::RegexLimit, the file left as it was).
struct RegexBounds {
    // PCRE2's limits on one search: steps of backtracking (the match limit),
    // the interpreter's depth of nesting and heap, and the JIT's stack.
    std::uint32_t matchLimit = 10'000'000;
    std::uint32_t depthLimit = 1'000'000;
    std::uint32_t heapLimitKiB = 64 * 1024;
    std::size_t jitStackBytes = 8 << 20;
    // The time that matching one file may take: this much, and `per16MiB`
    // more for every 16 MiB of the file, so that no single file can hold a
    // run up for long, however slow its pattern.
    std::chrono::milliseconds time{60'000};
    std::chrono::milliseconds per16MiB{1'000};
};

// Finds the matches of a program in a text of a file, as PCRE2's global
// substitution finds them: left to right, each once, the next search
// starting where the last match ended; after an empty match the next must
// not be empty at the same place, else the search moves on by one character
// (a CR LF counts as one). Gives each match as offsets in the file's bytes
// and its replacement in the file's encoding: a group as it stands is the
// file's own bytes; text, and a group in another case, is encoded, and a
// character the encoding cannot hold is refused (never turned into '?').
//
// One for each file (and thread): it holds the match data, and the clock
// of the file's time bound runs from its making.
class RegexReplacer {
public:
    struct Match {
        std::size_t start = 0; // in the raw text
        std::size_t end = 0;
        std::size_t replacementStart = 0; // in replacements()
        std::size_t replacementLength = 0;
    };

    // `fileSize` sets the time bound. Throws FileError
    // (Failure::TextNotRepresentable) when the replacement's text holds a
    // character that `enc` cannot hold.
    RegexReplacer(const RegexProgram& program, const Encoding& enc, const RegexBounds& bounds, std::uint64_t fileSize);
    ~RegexReplacer();
    RegexReplacer(const RegexReplacer&) = delete;
    RegexReplacer& operator=(const RegexReplacer&) = delete;

    // Every match in `raw` (bytes in the file's encoding: a line without its
    // line end, or a whole file), in order; valid until the next run(). Throws
    // FileError: Failure::RegexLimit when a limit or the time bound is
    // reached, Failure::TextNotRepresentable as above.
    // `wholeText`: `raw` is a whole file's text, lines and their ends, whose
    // line ends decide how ^, $ and '.' meet them (textops/search/RegexProgram.h).
    const std::vector<Match>& run(std::string_view raw, bool wholeText = false);

    std::string_view replacementOf(const Match& m) const
    {
        return std::string_view(replacements_).substr(m.replacementStart, m.replacementLength);
    }

    // Throws FileError (Failure::RegexLimit) once the file's time is up.
    void checkTime() const;

    // At most `most` matches in all the runs from now on (the first ones);
    // negative: no bound.
    void setMaxCount(std::int64_t most) { remaining_ = most; }

private:
    int search(std::string_view subject, std::size_t offset, std::uint32_t options);
    void expand(std::string_view raw, std::string_view subject);
    void appendEncoded(const std::string& utf8);

    const RegexProgram& program_;
    RegexProgram::LineEndForm form_ = RegexProgram::LineEndForm::Any; // of the text being matched
    const Encoding& enc_;
    Utf8Subject subject_;
    pcre2_real_match_data_8* matchData_ = nullptr;
    pcre2_real_match_context_8* context_ = nullptr;
    pcre2_real_jit_stack_8* jitStack_ = nullptr;
    // The replacement's text pieces in the file's encoding (empty for groups).
    std::vector<std::string> encodedText_;
    std::vector<Match> matches_;
    std::string replacements_;
    std::int64_t deadline_ = 0; // in the coarse monotonic clock's nanoseconds
    std::int64_t remaining_ = -1; // matches still allowed; negative: any number
};

} // namespace textops
