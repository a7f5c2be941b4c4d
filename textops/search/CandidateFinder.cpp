// CandidateFinder: where in a block of lines a match of a fixed text may start, case matching or not.
#include "textops/search/CandidateFinder.h"

#include "textops/MbText.h"

namespace textops {

CandidateFinder::CandidateFinder(std::string_view needle, bool matchCase, const Encoding& enc)
    : enc_(enc), matchCase_(matchCase), needle_(needle), search_(needle), anchor_(needle, enc),
      everyLine_(needle.empty() || needle.find_first_of("\r\n") != std::string_view::npos)
{
}

const char* CandidateFinder::next(const char* p) const
{
    if (everyLine_)
        return p;
    if (matchCase_) {
        const char* hit = search_.find(p, static_cast<std::size_t>(end_ - p));
        return hit ? hit : end_;
    }
    const bool utf8 = enc_.fastPath() == Encoding::FastPath::Utf8;
    if (anchor_.fixedDistances()) {
        // A match starts a fixed distance before the anchors.
        for (;;) {
            const std::size_t n = static_cast<std::size_t>(end_ - p);
            if (n < anchor_.minMatchLength())
                return end_;
            const std::size_t at = anchor_.next(p, n, 0);
            if (at >= n)
                return end_;
            // In UTF-8 a continuation byte never starts a character.
            if (!(utf8 && (static_cast<unsigned char>(p[at]) & 0xC0) == 0x80) && foldedMatchAt(p + at))
                return p + at;
            p += at + 1;
        }
    }
    // Upper-casing changes lengths: an anchor hit allows a range of starts,
    // tried in order, so that the first match is found first.
    const std::size_t n = static_cast<std::size_t>(end_ - p);
    if (n < anchor_.minMatchLength())
        return end_;
    std::size_t from = anchor_.minBefore();
    for (;;) {
        const std::size_t hit = anchor_.nextHit(p, n, from);
        if (hit >= n)
            return end_;
        const std::size_t low = hit >= anchor_.maxBefore() ? hit - anchor_.maxBefore() : 0;
        const std::size_t high = hit - anchor_.minBefore();
        for (std::size_t start = low; start <= high; ++start) {
            // In UTF-8 a continuation byte never starts a character.
            if (utf8 && (static_cast<unsigned char>(p[start]) & 0xC0) == 0x80)
                continue;
            if (foldedMatchAt(p + start))
                return p + start;
        }
        from = hit + 1;
    }
}

// Whether the text from `c`, upper-cased, begins with the needle. Bytes that
// are no character count as a match: the line then goes to the replacer,
// which rejects them.
bool CandidateFinder::foldedMatchAt(const char* c) const
{
    const std::string_view text(c, static_cast<std::size_t>(end_ - c));
    return foldedPrefix(text, needle_, enc_) != FoldedPrefix::NoMatch;
}

} // namespace textops
