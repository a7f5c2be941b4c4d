// FoldedAnchor: where to look for an upper-cased search text in text that is not upper-cased.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "textops/encoding/Encoding.h"
#include "textops/search/PairScan.h"

namespace textops {

// Where to look for an upper-cased search text in text that is not: one byte
// of one of its characters whose possible bytes in the text are the least
// common, counting how often the character comes back in the search text
// itself, so that a search text like "ZZZ...ZQ" is looked for by its Q.
//
// A character of the search text can come from every character that
// upper-cases to it. When upper-casing keeps lengths (the code pages), a match
// starts a fixed distance before the anchor; otherwise ("ſ" is "S" upper-cased)
// the characters before the anchor may be longer or shorter in the text, and a
// match starts within a range of distances before it.
//
// Where every character of the search text comes from characters of one
// length only (always in the code pages, for most search texts in UTF-8), a
// match starts a fixed distance before every character, and two of them,
// the least common, are looked for at once (PairScan).
class FoldedAnchor {
public:
    FoldedAnchor(std::string_view folded, const Encoding& enc);

    // Bytes between the start of a match and the anchor byte: at least
    // minBefore(), at most maxBefore() (the same when lengths are kept).
    std::size_t minBefore() const { return minBefore_; }
    std::size_t maxBefore() const { return maxBefore_; }
    // The fewest and the most bytes that a match in the text can take.
    std::size_t minMatchLength() const { return minMatch_; }
    std::size_t maxMatchLength() const { return maxMatch_; }

    // True when a match starts a fixed distance before each character of the
    // search text (minBefore() == maxBefore()), so that next() finds its starts.
    bool fixedDistances() const { return fixed_; }

    // First position p >= from in [text, text+n) where a match may start, or
    // n: where text[p + minBefore()] is one of the anchor's bytes (and, where two anchors
    // are looked for, the other one's byte stands at its place too), when
    // distances are fixed.
    std::size_t next(const char* text, std::size_t n, std::size_t from) const;

    // First position h >= from in [text, text+n) that holds one of the anchor's bytes,
    // or n: an anchor hit, whose match would start between h - maxBefore()
    // and h - minBefore(). Where a character at a fixed distance from the
    // anchor can be looked for with it, only hits that have it are told.
    // Looks through growing windows, so that one byte found near by never
    // costs a search of the whole text for the others.
    std::size_t nextHit(const char* text, std::size_t n, std::size_t from) const;

private:
    std::size_t minBefore_ = 0;
    std::size_t maxBefore_ = 0;
    std::size_t minMatch_ = 0;
    std::size_t maxMatch_ = 0;
    std::vector<char> bytes_; // the bytes that the text may hold at the anchor
    bool fixed_ = false;
    PairScan pair_;
    // The anchor and a character at a fixed distance from it (`partner_`
    // bytes after it; before it when negative), for nextHit().
    PairScan hitPair_;
    std::ptrdiff_t partner_ = 0;
};

} // namespace textops
