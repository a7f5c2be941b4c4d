// ReferenceReplace: the replacing loop in its plain form, beside the fast one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/textops/TextString.h"
#include "textops/encoding/CodePage.h"
#include "textops/search/LineReplacer.h"
#include "textops/MbText.h"

// The replacing loop in its plain form: after every splice the whole line is
// rebuilt, upper-cased again when case is ignored, and searched from its first
// byte; where the replacement holds the search text, one plain walk over the
// line instead. Slow, but obviously what it is: the fast replacer is compared
// with it.
struct ReferenceOutcome {
    enum Kind { Done, Invalid, Limit };
    Kind kind = Done;
    std::string line;
    std::int64_t count = 0;
};

// Where upper-casing changes lengths (UTF-8), an offset in the upper-cased
// line is no offset in the line: the loop then compares characters. A match
// starts at a character of the line and takes the characters whose upper
// cases, one after the other, are the upper-cased search text. Returns the
// match's start and length in bytes, or false.
inline bool referenceFindChars(const std::string& line, const std::string& pattern, const textops::Encoding& enc,
                               std::size_t& start, std::size_t& length)
{
    using namespace textops;
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < line.size();) {
        starts.push_back(i);
        i += charLength(line, i, enc);
    }
    starts.push_back(line.size());
    for (std::size_t a = 0; a + 1 < starts.size(); ++a) {
        std::string folded;
        for (std::size_t b = a; b + 1 < starts.size() && folded.size() < pattern.size(); ++b) {
            std::string c = line.substr(starts[b], starts[b + 1] - starts[b]);
            upper(c, enc);
            folded += c;
            if (folded == pattern) {
                start = starts[a];
                length = starts[b + 1] - starts[a];
                return true;
            }
        }
    }
    return false;
}

// Whether the replacement holds the search text as the loop compares them:
// on the replacement's own character boundaries, both upper-cased when case
// is ignored. A replacement that upper-casing rejects holds nothing.
inline bool referenceHolds(const std::string& find, const std::string& replace, bool matchCase,
                           const textops::Encoding& cp)
{
    std::string pattern = find;
    std::string text = replace;
    if (!matchCase) {
        try {
            textops::upper(pattern, cp);
            textops::upper(text, cp);
        } catch (const std::invalid_argument&) {
            return false;
        }
    }
    return textops::find(text, pattern, cp) >= 0;
}

// A replacement that holds the search text: one walk over the characters of
// the line as it is, each match replaced once and counted, the walk going on
// at the line's next character after it. The line is upper-cased once, as the loop's first pass does, which
// rejects bytes that are no character anywhere in it.
inline ReferenceOutcome referenceOnePass(const std::string& line, const std::string& find,
                                         const std::string& replace, bool matchCase, const textops::Encoding& cp)
{
    using namespace textops;
    ReferenceOutcome out;
    std::string pattern = find;
    std::string work = line;
    try {
        if (!matchCase) {
            upper(pattern, cp);
            upper(work, cp);
        }
    } catch (const std::invalid_argument&) {
        return {ReferenceOutcome::Invalid, {}, 0};
    }
    const bool byCharacters = !matchCase && !cp.upperKeepsLength();
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t length = 0;
        if (byCharacters) {
            // The characters from here whose upper cases, one after the other, are the pattern.
            std::string folded;
            for (std::size_t k = i; k < line.size() && folded.size() < pattern.size();) {
                std::string c = line.substr(k, charLength(line, k, cp));
                k += c.size();
                upper(c, cp);
                folded += c;
                if (folded == pattern)
                    length = k - i;
            }
        } else if (work.compare(i, pattern.size(), pattern) == 0) {
            length = pattern.size();
        }
        if (length != 0) {
            // A match that ends inside a character of the line leaves the
            // rest of that character as it is; the walk goes on after it.
            std::size_t next = i;
            while (next < i + length)
                next += charLength(line, next, cp);
            out.line += replace;
            out.line += line.substr(i + length, next - (i + length));
            ++out.count;
            i = next;
            continue;
        }
        const std::size_t c = charLength(line, i, cp);
        out.line += line.substr(i, c);
        i += c;
    }
    return out;
}

inline ReferenceOutcome referenceReplace(std::string line, const std::string& find, const std::string& replace,
                                         bool matchCase, const textops::Encoding& cp, std::int64_t maxPasses,
                                         std::int64_t maxLength)
{
    using namespace textops;
    if (referenceHolds(find, replace, matchCase, cp))
        return referenceOnePass(line, find, replace, matchCase, cp);
    ReferenceOutcome out;
    if (!matchCase && !cp.upperKeepsLength()) {
        try {
            std::string pattern = find;
            upper(pattern, cp);
            for (;;) {
                std::string work = line;
                upper(work, cp); // the loop upper-cases the whole line, which rejects bad bytes anywhere
                std::size_t pos = 0, len = 0;
                if (!referenceFindChars(line, pattern, cp, pos, len)) {
                    out.line = line;
                    return out;
                }
                if (++out.count > maxPasses)
                    return {ReferenceOutcome::Limit, {}, 0};
                line = left(line, static_cast<std::ptrdiff_t>(pos)) + replace +
                       right(line, static_cast<std::ptrdiff_t>(line.size() - pos - len));
                if (static_cast<std::int64_t>(line.size()) > maxLength)
                    return {ReferenceOutcome::Limit, {}, 0};
            }
        } catch (const std::invalid_argument&) {
            return {ReferenceOutcome::Invalid, {}, 0};
        }
    }
    try {
        std::string pattern = find;
        std::string work = line;
        if (!matchCase) {
            upper(pattern, cp);
            upper(work, cp);
        }
        const std::ptrdiff_t findLen = static_cast<std::ptrdiff_t>(find.size());
        for (;;) {
            const std::ptrdiff_t pos = textops::find(work, pattern, cp);
            if (pos < 0) {
                out.line = line;
                return out;
            }
            if (++out.count > maxPasses)
                return {ReferenceOutcome::Limit, {}, 0};
            std::string result = left(line, pos) + replace;
            const std::ptrdiff_t rightLen = static_cast<std::ptrdiff_t>(line.size()) - findLen - pos;
            result += right(line, rightLen);
            line = result;
            if (static_cast<std::int64_t>(line.size()) > maxLength)
                return {ReferenceOutcome::Limit, {}, 0};
            work = line;
            if (!matchCase)
                upper(work, cp);
        }
    } catch (const std::invalid_argument&) {
        return {ReferenceOutcome::Invalid, {}, 0};
    }
}

// The fast replacer's outcome in the same terms.
inline ReferenceOutcome fastOutcome(textops::LineReplacer& replacer, std::string line)
{
    try {
        const std::int64_t count = replacer.apply(line);
        return {ReferenceOutcome::Done, line, count};
    } catch (const textops::ReplaceLimitError&) {
        return {ReferenceOutcome::Limit, {}, 0};
    } catch (const std::invalid_argument&) {
        return {ReferenceOutcome::Invalid, {}, 0};
    }
}
