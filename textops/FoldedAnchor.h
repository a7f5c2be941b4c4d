#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "textops/Encoding.h"

namespace textops {

// Where to look for an upper-cased search text in text that is not: one of its
// characters whose possible bytes in the text are the least common, counting
// how often the character comes back in the search text itself, so that a
// search text like "ZZZ...ZQ" is looked for by its Q. In a code page,
// upper-casing keeps lead bytes, so a lead byte in the search text can only
// come from itself; a one-byte character can come from any byte that
// upper-cases to it.
class FoldedAnchor {
public:
    FoldedAnchor(std::string_view folded, const Encoding& enc);

    // Offset of the chosen character in the search text.
    std::size_t offset() const { return offset_; }
    // The bytes that the text may hold there.
    const std::vector<char>& bytes() const { return bytes_; }

    // First position p >= from in [text, text+n) where text[p + offset()] is
    // one of bytes(), or n. Looks through growing windows, so that one byte
    // found near by never costs a search of the whole text for the others.
    std::size_t next(const char* text, std::size_t n, std::size_t from) const;

private:
    std::size_t offset_ = 0;
    std::vector<char> bytes_;
};

} // namespace textops
