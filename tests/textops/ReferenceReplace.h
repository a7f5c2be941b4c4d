#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "tests/textops/TextString.h"
#include "textops/CodePage.h"
#include "textops/LineReplacer.h"
#include "textops/MbText.h"

// The replacing loop in its plain form: after every splice the whole line is
// rebuilt, upper-cased again when case is ignored, and searched from its first
// byte. Slow, but obviously what it is: the fast replacer is compared with it.
struct ReferenceOutcome {
    enum Kind { Done, Invalid, Limit };
    Kind kind = Done;
    std::string line;
    std::int64_t count = 0;
};

inline ReferenceOutcome referenceReplace(std::string line, const std::string& find, const std::string& replace,
                                         bool matchCase, const textops::CodePage& cp, std::int64_t maxPasses,
                                         std::int64_t maxLength)
{
    using namespace textops;
    ReferenceOutcome out;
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
