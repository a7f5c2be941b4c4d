/*
 * Chooses the character of an upper-cased search text to scan for first: each byte value that
 * starts a character is priced by how common its possible source bytes are, times its count, and
 * next() scans growing windows of text for the cheapest one's bytes.
 */
#include "textops/FoldedAnchor.h"

#include <cstring>

#include "textops/ByteSearch.h"

namespace textops {

namespace {

// For a lead byte x, this is only x itself; otherwise it is every non-lead byte that upper-cases
// to x.
std::vector<char> sourcesOf(unsigned char x, const Encoding& enc)
{
    std::vector<char> bytes;
    for (int b = 0; b < 256; ++b) {
        const unsigned char c = static_cast<unsigned char>(b);
        if (enc.isLead(c) ? c == x : (!enc.isLead(x) && enc.upperByte(c) == x))
            bytes.push_back(static_cast<char>(c));
    }
    return bytes;
}

} // namespace

FoldedAnchor::FoldedAnchor(std::string_view folded, const Encoding& enc)
{
    if (folded.empty())
        return;
    // How often each byte starts a character of the search text, and what
    // its possible bytes cost, once per byte value.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(folded.data());
    const std::size_t f = folded.size();
    long count[256] = {};
    for (std::size_t k = 0; k < f;) {
        const unsigned char x = static_cast<unsigned char>(folded[k]);
        ++count[x];
        k += enc.charLength(s + k, f - k);
    }
    long cost[256];
    for (int x = 0; x < 256; ++x) {
        cost[x] = -1;
        if (count[x] == 0)
            continue;
        long sum = 0;
        for (char c : sourcesOf(static_cast<unsigned char>(x), enc))
            sum += ByteSearch::commonness(static_cast<unsigned char>(c));
        // Example: a byte met three times whose sources have commonness 4 and 6 costs 30.
        cost[x] = sum * count[x];
    }
    long best = -1;
    for (std::size_t k = 0; k < f;) {
        const unsigned char x = s[k];
        // Strict less keeps the earliest of equally cheap characters.
        if (best < 0 || cost[x] < best) {
            best = cost[x];
            offset_ = k;
        }
        k += enc.charLength(s + k, f - k);
    }
    bytes_ = sourcesOf(s[offset_], enc);
}

std::size_t FoldedAnchor::next(const char* text, std::size_t n, std::size_t from) const
{
    std::size_t at = from + offset_;
    std::size_t window = 256;
    while (at < n) {
        const std::size_t limit = n - at < window ? n : at + window;
        std::size_t best = limit;
        for (char b : bytes_) {
            // Each memchr stops at the nearest hit found so far, so later bytes search less of the
            // window.
            if (const void* hit = std::memchr(text + at, b, best - at))
                best = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
        }
        if (best < limit)
            return best - offset_;
        at = limit;
        window *= 2;
    }
    return n;
}

} // namespace textops
