#include "textops/MbText.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <stdexcept>

namespace textops {

namespace {

inline unsigned char byteAt(std::string_view s, std::size_t i)
{
    return static_cast<unsigned char>(s[i]);
}

inline bool isSpaceByte(unsigned char b)
{
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
}

} // namespace

std::size_t lengthWithoutLoneLead(std::string_view s, const CodePage& cp)
{
    if (!cp.hasLeadBytes() || s.empty())
        return s.size();
    std::size_t i = 0;
    while (i + 1 < s.size())
        i += cp.isLead(byteAt(s, i)) ? 2 : 1;
    // i is the last boundary; a lead byte there is the last byte and stands alone.
    if (i == s.size() - 1 && cp.isLead(byteAt(s, i)))
        return s.size() - 1;
    return s.size();
}

std::ptrdiff_t find(std::string_view text, std::string_view pattern, const CodePage& cp)
{
    const std::size_t n = text.size();
    const std::size_t m = pattern.size();
    if (m == 0)
        return 0;
    if (!cp.hasLeadBytes()) {
        auto pos = text.find(pattern);
        return pos == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(pos);
    }
    const char first = pattern[0];
    std::size_t i = 0;
    while (i < n && n - i >= m) {
        if (text[i] == first && std::memcmp(text.data() + i, pattern.data(), m) == 0)
            return static_cast<std::ptrdiff_t>(i);
        if (cp.isLead(byteAt(text, i))) {
            if (i + 1 >= n)
                break; // a lead byte at the very end: nothing further to search
            i += 2;
        } else {
            i += 1;
        }
    }
    return -1;
}

bool equal(std::string_view a, std::string_view b, const CodePage& cp)
{
    return a.substr(0, lengthWithoutLoneLead(a, cp)) == b.substr(0, lengthWithoutLoneLead(b, cp));
}

void upper(std::string& text, const CodePage& cp)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (cp.isLead(c) && i + 1 < n) {
            unsigned char lead = c;
            unsigned char trail = static_cast<unsigned char>(text[i + 1]);
            try {
                cp.upperPair(lead, trail);
            } catch (...) {
                text.clear();
                throw;
            }
            text[i] = static_cast<char>(lead);
            text[i + 1] = static_cast<char>(trail);
            i += 2;
        } else {
            // A lone lead byte at the end is left as it is.
            text[i] = static_cast<char>(cp.upperByte(c));
            i += 1;
        }
    }
}

namespace {

// The plain walk: character by character from `p`, which is a boundary.
bool hasInvalidPairFrom(const unsigned char* p, const unsigned char* end, const CodePage& cp)
{
    while (p < end) {
        // Bytes below 0x80 are never lead bytes: step over them eight at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        // Then a run of characters up to the next ASCII byte.
        while (p < end) {
            const unsigned char c = *p;
            if (c < 0x80) {
                ++p;
                break;
            }
            if (!cp.isLead(c) || p + 1 == end) {
                ++p; // not a lead byte, or a lead byte alone at the end
                continue;
            }
            const unsigned char trail = p[1];
            if (trail == 0) {
                // A NUL ends a text: the lead byte before it stands alone.
                ++p;
                continue;
            }
            if (!cp.isValidTrail(trail))
                return true;
            p += 2;
        }
    }
    return false;
}

#if defined(__SSE2__)
// Masks of 64 bytes in code page 936: lead bytes (0x81 to 0xFE), and bytes
// that no lead byte may be followed by (0x01 to 0x3F, 0x7F, 0xFF; a NUL ends
// the text instead).
inline void gbkMasks(const unsigned char* p, std::uint64_t& lead, std::uint64_t& bad)
{
    lead = 0;
    bad = 0;
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i x = _mm_xor_si128(v, flip);
        const __m128i isLead = _mm_and_si128(_mm_cmpgt_epi8(x, zero), _mm_cmplt_epi8(x, _mm_set1_epi8(0x7F)));
        const __m128i isLow = _mm_and_si128(_mm_cmpgt_epi8(v, zero), _mm_cmplt_epi8(v, _mm_set1_epi8(0x40)));
        const __m128i isBad = _mm_or_si128(isLow, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)),
                                                                _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xFF)))));
        lead |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(isLead))) << (16 * k);
        bad |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(isBad))) << (16 * k);
    }
}

// Code page 936, 64 bytes at a time. A pair can only be bad where a lead byte
// is followed by a bad byte, and that lead byte starts a character exactly when
// the run of lead bytes it ends has an odd length (the byte after any other
// byte starts a character; inside a run every second byte does). The positions
// right after odd-length runs come from carries through the runs, the way
// runs of backslashes are measured in fast JSON parsers.
bool gbkHasInvalidPair(const unsigned char* p, const unsigned char* end, const CodePage& cp)
{
    constexpr std::uint64_t even = 0x5555555555555555ULL;
    constexpr std::uint64_t odd = ~even;
    std::uint64_t prevOdd = 0; // the last 64 bytes ended in an odd-length run
    while (end - p >= 64) {
        std::uint64_t lead, bad;
        gbkMasks(p, lead, bad);
        const std::uint64_t starts = lead & ~(lead << 1);
        const std::uint64_t evenStartMask = even ^ prevOdd;
        const std::uint64_t evenStarts = starts & evenStartMask;
        const std::uint64_t oddStarts = starts & ~evenStartMask;
        const std::uint64_t evenCarries = lead + evenStarts;
        std::uint64_t oddCarries;
        const bool endsOdd = __builtin_add_overflow(lead, oddStarts, &oddCarries);
        oddCarries |= prevOdd;
        prevOdd = endsOdd ? 1 : 0;
        const std::uint64_t afterOddRun = ((evenCarries & ~lead) & odd) | ((oddCarries & ~lead) & even);
        if (afterOddRun & bad)
            return true;
        p += 64;
    }
    // The rest byte by byte, from the first byte that starts a character.
    if (prevOdd) {
        // A lead byte that starts a character ended the last 64 bytes.
        if (p == end)
            return false;
        const unsigned char trail = *p;
        if (trail != 0 && !cp.isValidTrail(trail))
            return true;
        if (trail != 0)
            ++p;
    }
    return hasInvalidPairFrom(p, end, cp);
}
#endif

} // namespace

bool hasInvalidPair(std::string_view text, const CodePage& cp)
{
    if (!cp.hasLeadBytes())
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
#if defined(__SSE2__)
    if (&cp == &CodePage::gbk())
        return gbkHasInvalidPair(p, end, cp);
#endif
    return hasInvalidPairFrom(p, end, cp);
}

FoldedPrefix foldedPrefix(std::string_view text, std::string_view folded, const CodePage& cp)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const std::size_t f = folded.size();
    std::size_t k = 0, j = 0;
    while (j < f) {
        if (k >= n)
            return FoldedPrefix::NoMatch;
        const unsigned char x = s[k];
        if (cp.isLead(x) && k + 1 < n && s[k + 1] != 0) {
            unsigned char u0 = x, u1 = s[k + 1];
            if (!cp.isValidTrail(u1))
                return FoldedPrefix::InvalidPair;
            cp.upperPair(u0, u1);
            // A pair that the search text only begins is compared by its first byte.
            if (static_cast<char>(u0) != folded[j] || (j + 1 < f && static_cast<char>(u1) != folded[j + 1]))
                return FoldedPrefix::NoMatch;
            j += 2;
            k += 2;
        } else {
            if (static_cast<char>(cp.upperByte(x)) != folded[j])
                return FoldedPrefix::NoMatch;
            j += 1;
            k += 1;
        }
    }
    return FoldedPrefix::Match;
}

std::size_t trimmedLength(std::string_view text, const CodePage& cp)
{
    const std::size_t n = text.size();
    // Walk the characters; remember where the current run of white space began.
    std::size_t keep = 0;
    std::size_t i = 0;
    if (!cp.hasLeadBytes()) {
        keep = n;
        while (keep > 0 && isSpaceByte(byteAt(text, keep - 1)))
            --keep;
        return keep;
    }
    while (i < n) {
        unsigned char c = byteAt(text, i);
        if (cp.isLead(c) && i + 1 < n) {
            i += 2;
            keep = i;
        } else {
            i += 1;
            if (!isSpaceByte(c))
                keep = i;
        }
    }
    return keep;
}

void trimRightSpace(std::string& text, const CodePage& cp)
{
    text.resize(trimmedLength(text, cp));
}

std::string left(std::string_view text, std::ptrdiff_t n)
{
    if (n <= 0)
        return {};
    return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

std::string right(std::string_view text, std::ptrdiff_t n)
{
    if (n <= 0)
        return {};
    if (static_cast<std::size_t>(n) >= text.size())
        return std::string(text);
    return std::string(text.substr(text.size() - static_cast<std::size_t>(n)));
}

std::string decimal(std::uint64_t n)
{
    char buf[24];
    char* p = buf + sizeof buf;
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    return std::string(p, buf + sizeof buf);
}

} // namespace textops
