// FoldedAnchor: where to look for an upper-cased search text in text that is not upper-cased.
#include "textops/search/FoldedAnchor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "textops/search/ByteSearch.h"

namespace textops {

namespace {

// The bytes that a character of the text may start with when its upper case
// starts with `x`, as the code pages have them: a lead byte only comes from
// itself, a one-byte character from every byte that upper-cases to it.
std::vector<char> codePageSources(unsigned char x, const Encoding& enc)
{
    std::vector<char> bytes;
    for (int b = 0; b < 256; ++b) {
        const unsigned char c = static_cast<unsigned char>(b);
        if (enc.isLead(c) ? c == x : (!enc.isLead(x) && enc.upperByte(c) == x))
            bytes.push_back(static_cast<char>(c));
    }
    return bytes;
}

// Upper-casing keeps lengths: the anchor is a character start of the search
// text, chosen by the cost of its possible bytes times its count.
void chooseKeptLength(std::string_view folded, const Encoding& enc, std::size_t& offset, std::vector<char>& bytes,
                      PairScan& pair)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(folded.data());
    const std::size_t f = folded.size();
    long count[256] = {};
    for (std::size_t k = 0; k < f;) {
        ++count[s[k]];
        k += enc.charLength(s + k, f - k);
    }
    long cost[256];
    for (int x = 0; x < 256; ++x) {
        cost[x] = -1;
        if (count[x] == 0)
            continue;
        long sum = 0;
        for (char c : codePageSources(static_cast<unsigned char>(x), enc))
            sum += ByteSearch::commonness(static_cast<unsigned char>(c));
        cost[x] = sum * count[x];
    }
    long best = -1;
    std::vector<PairScan::Place> places;
    for (std::size_t k = 0; k < f;) {
        const unsigned char x = s[k];
        if (best < 0 || cost[x] < best) {
            best = cost[x];
            offset = k;
        }
        const std::vector<char> sources = codePageSources(x, enc);
        places.push_back({k, std::string(sources.begin(), sources.end()), cost[x]});
        k += enc.charLength(s + k, f - k);
    }
    bytes = codePageSources(s[offset], enc);
    pair = PairScan::leastCommon(places, f);
}

// One character of the search text, with every character of the text that
// upper-cases to it (its sources) and their lengths.
struct FoldedChar {
    std::string folded;
    std::vector<std::string> sources;
    std::size_t minLen = 0, maxLen = 0;
};

std::vector<FoldedChar> foldedChars(std::string_view folded, const Encoding& enc)
{
    std::vector<FoldedChar> chars;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(folded.data());
    for (std::size_t k = 0; k < folded.size();) {
        const std::size_t len = enc.charLength(s + k, folded.size() - k);
        FoldedChar c;
        c.folded.assign(folded.substr(k, len));
        // Bytes that are no character match only themselves.
        if (len > 1 || s[k] < 0x80)
            c.sources = enc.upperSources(c.folded);
        if (c.sources.empty())
            c.sources.push_back(c.folded);
        c.minLen = c.maxLen = c.sources.front().size();
        for (const std::string& src : c.sources) {
            c.minLen = std::min(c.minLen, src.size());
            c.maxLen = std::max(c.maxLen, src.size());
        }
        chars.push_back(std::move(c));
        k += len;
    }
    return chars;
}

// The bytes that the sources of `c` hold at place `t`, each once, and how
// common they are together.
std::string bytesAt(const FoldedChar& c, std::size_t t, long& commonness)
{
    std::string seen;
    commonness = 0;
    for (const std::string& src : c.sources) {
        if (seen.find(src[t]) == std::string::npos) {
            seen.push_back(src[t]);
            commonness += ByteSearch::commonness(static_cast<unsigned char>(src[t]));
        }
    }
    return seen;
}

// The anchor: a byte at a fixed place of every source of one character (the
// first byte; or the last, when all its sources are equally long, which tells
// apart the characters that share a lead byte), the least common; and the
// first bytes of the characters while their distances are fixed.
struct Anchor {
    std::string bytes;
    std::size_t minBefore = 0, maxBefore = 0;
    std::vector<PairScan::Place> fixedPlaces;
};

Anchor leastCommonAnchor(const std::vector<FoldedChar>& chars)
{
    Anchor anchor;
    long best = -1;
    std::size_t beforeMin = 0, beforeMax = 0;
    for (const FoldedChar& c : chars) {
        long count = 0;
        for (const FoldedChar& other : chars)
            count += other.folded == c.folded;
        const std::size_t places = c.minLen == c.maxLen ? c.minLen : 1;
        for (std::size_t t = 0; t < places; t += (places > 1 ? places - 1 : 1)) {
            long sum = 0;
            const std::string seen = bytesAt(c, t, sum);
            const long cost = sum * count;
            if (t == 0 && beforeMin == beforeMax)
                anchor.fixedPlaces.push_back({beforeMin, seen, cost});
            if (best < 0 || cost < best) {
                best = cost;
                anchor.minBefore = beforeMin + t;
                anchor.maxBefore = beforeMax + t;
                anchor.bytes = seen;
            }
            if (places == 1)
                break;
        }
        beforeMin += c.minLen;
        beforeMax += c.maxLen;
    }
    return anchor;
}

// A partner for an anchor `anchorAt` bytes into the text: the first byte of a
// character that lies a fixed distance from it, because every character
// between them comes from characters of one length, the least common such.
struct Partner {
    bool found = false;
    std::ptrdiff_t distance = 0; // from the anchor; negative when it comes first
    std::string bytes;
};

Partner fixedDistancePartner(const std::vector<FoldedChar>& chars, std::size_t anchorAt)
{
    std::size_t anchorChar = 0, anchorOffset = 0; // the anchor's character, and the anchor's place in it
    for (std::size_t i = 0, before = 0; i < chars.size(); before += chars[i].minLen, ++i) {
        if (chars[i].minLen == chars[i].maxLen ? (anchorAt >= before && anchorAt < before + chars[i].minLen)
                                               : anchorAt == before) {
            anchorChar = i;
            anchorOffset = anchorAt - before;
            break;
        }
    }
    Partner partner;
    long bestCost = -1;
    auto consider = [&](std::size_t j, std::ptrdiff_t distance) {
        long sum = 0;
        const std::string seen = bytesAt(chars[j], 0, sum);
        if (seen.size() > PairScan::kMaxBytes || chars[j].folded == chars[anchorChar].folded)
            return;
        if (bestCost < 0 || sum < bestCost) {
            bestCost = sum;
            partner = {true, distance, seen};
        }
    };
    if (chars[anchorChar].minLen == chars[anchorChar].maxLen) {
        std::size_t distance = chars[anchorChar].minLen - anchorOffset;
        for (std::size_t j = anchorChar + 1; j < chars.size(); ++j) {
            consider(j, static_cast<std::ptrdiff_t>(distance));
            if (chars[j].minLen != chars[j].maxLen)
                break;
            distance += chars[j].minLen;
        }
    }
    std::size_t distance = anchorOffset;
    for (std::size_t j = anchorChar; j-- > 0;) {
        if (chars[j].minLen != chars[j].maxLen)
            break;
        distance += chars[j].minLen;
        consider(j, -static_cast<std::ptrdiff_t>(distance));
    }
    return partner;
}

} // namespace

FoldedAnchor::FoldedAnchor(std::string_view folded, const Encoding& enc)
{
    if (folded.empty())
        return;
    if (enc.upperKeepsLength()) {
        std::size_t offset = 0;
        chooseKeptLength(folded, enc, offset, bytes_, pair_);
        minBefore_ = maxBefore_ = offset;
        minMatch_ = maxMatch_ = folded.size();
        fixed_ = true;
        return;
    }

    const std::vector<FoldedChar> chars = foldedChars(folded, enc);
    for (const FoldedChar& c : chars) {
        minMatch_ += c.minLen;
        maxMatch_ += c.maxLen;
    }
    const Anchor anchor = leastCommonAnchor(chars);
    bytes_.assign(anchor.bytes.begin(), anchor.bytes.end());
    minBefore_ = anchor.minBefore;
    maxBefore_ = anchor.maxBefore;
    // Every character comes from characters of one length: each lies at a fixed distance.
    fixed_ = minMatch_ == maxMatch_;
    if (fixed_) {
        pair_ = PairScan::leastCommon(anchor.fixedPlaces, minMatch_);
        return;
    }
    if (bytes_.size() > PairScan::kMaxBytes)
        return;
    const Partner partner = fixedDistancePartner(chars, minBefore_);
    if (!partner.found)
        return;
    partner_ = partner.distance;
    const std::string_view anchorBytes(bytes_.data(), bytes_.size());
    const auto d = static_cast<std::size_t>(partner_ > 0 ? partner_ : -partner_);
    hitPair_ = partner_ > 0 ? PairScan(0, anchorBytes, d, partner.bytes, d + 1)
                            : PairScan(0, partner.bytes, d, anchorBytes, d + 1);
}

std::size_t FoldedAnchor::nextHit(const char* text, std::size_t n, std::size_t from) const
{
    if (hitPair_.usable()) {
        if (partner_ > 0)
            return hitPair_.next(text, n, from);
        // The partner comes first: the pair is found by its place.
        const auto d = static_cast<std::size_t>(-partner_);
        const std::size_t at = hitPair_.next(text, n, from > d ? from - d : 0);
        return at >= n ? n : at + d;
    }
    std::size_t at = from;
    std::size_t window = 256;
    while (at < n) {
        const std::size_t limit = n - at < window ? n : at + window;
        std::size_t best = limit;
        for (char b : bytes_) {
            if (const void* hit = std::memchr(text + at, b, best - at))
                best = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
        }
        if (best < limit)
            return best;
        at = limit;
        window *= 2;
    }
    return n;
}

std::size_t FoldedAnchor::next(const char* text, std::size_t n, std::size_t from) const
{
    if (pair_.usable())
        return pair_.next(text, n, from);
    const std::size_t hit = nextHit(text, n, from + minBefore_);
    return hit >= n ? n : hit - minBefore_;
}

} // namespace textops
