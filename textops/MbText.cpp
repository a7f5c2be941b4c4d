// MbText: the text rules of the tool: character boundaries, search, comparison, upper-casing, trimming (chief header).
#include "textops/MbText.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <stdexcept>

#include "textops/encoding/CodePage.h"
#include "textops/encoding/Utf8.h"
#include "textops/base/VectorWidth.h"

namespace textops {

namespace {

inline const unsigned char* bytesOf(std::string_view s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// True when one of the bytes after the first of a character is a NUL: a text
// ends at a NUL, so the lead byte before it stands alone.
inline bool holdsNul(const unsigned char* p, std::size_t len)
{
    for (std::size_t k = 1; k < len; ++k)
        if (p[k] == 0)
            return true;
    return false;
}

} // namespace

void rejectCharacter()
{
    throw std::invalid_argument("no character of the encoding");
}

std::size_t lengthWithoutLoneLead(std::string_view text, const Encoding& enc)
{
    const std::size_t n = text.size();
    if (!enc.hasLeadBytes() || n == 0)
        return n;
    const unsigned char* s = bytesOf(text);
    std::size_t i = 0;
    for (;;) {
        const std::size_t len = enc.charLength(s + i, n - i);
        if (i + len >= n) {
            // The last character: a lead byte there without its other bytes stands alone.
            return (len == 1 && enc.isLead(s[i])) ? i : n;
        }
        i += len;
    }
}

std::ptrdiff_t find(std::string_view text, std::string_view pattern, const Encoding& enc)
{
    const std::size_t n = text.size();
    const std::size_t m = pattern.size();
    if (m == 0)
        return 0;
    if (!enc.hasLeadBytes()) {
        auto pos = text.find(pattern);
        return pos == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(pos);
    }
    const unsigned char* s = bytesOf(text);
    const char first = pattern[0];
    std::size_t i = 0;
    while (i < n && n - i >= m) {
        if (text[i] == first && std::memcmp(text.data() + i, pattern.data(), m) == 0)
            return static_cast<std::ptrdiff_t>(i);
        i += enc.charLength(s + i, n - i);
    }
    return -1;
}

bool equal(std::string_view a, std::string_view b, const Encoding& enc)
{
    return a.substr(0, lengthWithoutLoneLead(a, enc)) == b.substr(0, lengthWithoutLoneLead(b, enc));
}

namespace {

// Upper-cases the character that starts at `p` (n bytes remain): writes its
// upper case to `u` and returns that length; `len` is the character's own.
// Throws std::invalid_argument when it is no character of the encoding.
std::size_t upperAt(const unsigned char* p, std::size_t n, const Encoding& enc, std::size_t& len, unsigned char* u)
{
    len = enc.charLength(p, n);
    if (len > 1)
        return enc.upperChar(p, len, u);
    if (p[0] >= 0x80 && !enc.isCharacter(p, 1))
        rejectCharacter();
    u[0] = enc.upperByte(p[0]); // a lone lead byte at the end is left as it is
    return 1;
}

} // namespace

void upper(std::string& text, const Encoding& enc)
{
    const std::size_t n = text.size();
    const unsigned char* s = bytesOf(text);
    // Where lengths are kept the text changes in place.
    const bool inPlace = enc.upperKeepsLength();
    std::string out;
    try {
        for (std::size_t i = 0; i < n;) {
            std::size_t len = 0;
            unsigned char u[4];
            const std::size_t ulen = upperAt(s + i, n - i, enc, len, u);
            if (inPlace)
                std::memcpy(text.data() + i, u, ulen);
            else
                out.append(reinterpret_cast<const char*>(u), ulen);
            i += len;
        }
    } catch (...) {
        text.clear();
        throw;
    }
    if (!inPlace)
        text.swap(out);
}

namespace {

// Code page 936: a lead byte followed by one of these is no character.
inline bool isBadCp936Trail(unsigned char b)
{
    return b < 0x40 || b == 0x7F || b == 0xFF;
}

// The generic walk, character by character from `p`, which is a boundary.
bool hasInvalidFrom(const unsigned char* p, const unsigned char* end, const Encoding& enc)
{
    while (p < end) {
        // Bytes below 0x80 are never lead bytes: step over them eight at a time.
        p += asciiPrefixLength(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)));
        // Then a run of characters up to the next ASCII byte.
        while (p < end) {
            const unsigned char c = *p;
            if (c < 0x80) {
                ++p;
                break;
            }
            const std::size_t len = enc.charLength(p, static_cast<std::size_t>(end - p));
            if (len == 1 || holdsNul(p, len)) {
                // A byte of its own, or a lead byte that stands alone before
                // the end of a text.
                if (len == 1 && !enc.isCharacter(p, 1))
                    return true;
                ++p;
                continue;
            }
            if (!enc.isCharacter(p, len))
                return true;
            p += len;
        }
    }
    return false;
}

// Code page 936 with its classic rules, one byte at a time from `p`, which
// starts a character: true when a lead byte pairs with a byte that makes no
// character.
bool cp936ClassicHasBadFrom(const unsigned char* p, const unsigned char* end)
{
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x81 || c > 0xFE || p + 1 == end) {
            ++p;
            continue;
        }
        const unsigned char trail = p[1];
        if (trail == 0) {
            ++p; // a NUL ends a text: the lead byte before it stands alone
            continue;
        }
        if (isBadCp936Trail(trail))
            return true;
        p += 2;
    }
    return false;
}

#if defined(__x86_64__)
// Masks of 64 bytes in code page 936: lead bytes (0x81 to 0xFE), and bytes
// that no lead byte may be followed by (0x01 to 0x3F, 0x7F, 0xFF; a NUL ends
// the text instead).
inline void cp936Masks(const unsigned char* p, std::uint64_t& lead, std::uint64_t& bad)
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

// The same, 32 bytes at a time.
__attribute__((target("avx2"))) inline void cp936MasksAvx2(const unsigned char* p, std::uint64_t& lead,
                                                           std::uint64_t& bad)
{
    lead = 0;
    bad = 0;
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i zero = _mm256_setzero_si256();
    for (int k = 0; k < 2; ++k) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
        const __m256i x = _mm256_xor_si256(v, flip);
        // Signed: 0x81..0xFE are 0x01..0x7E once flipped; 0x01..0x3F are themselves.
        const __m256i isLead = _mm256_and_si256(_mm256_cmpgt_epi8(x, zero), _mm256_cmpgt_epi8(_mm256_set1_epi8(0x7F), x));
        const __m256i isLow = _mm256_and_si256(_mm256_cmpgt_epi8(v, zero), _mm256_cmpgt_epi8(_mm256_set1_epi8(0x40), v));
        const __m256i isBad =
            _mm256_or_si256(isLow, _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x7F)),
                                                   _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(0xFF)))));
        lead |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(isLead))) << (32 * k);
        bad |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(isBad))) << (32 * k);
    }
}

// One step of 64 bytes: true when a lead byte that starts a character is
// followed by a bad byte. A pair can only be bad where a lead byte is
// followed by a bad byte, and that lead byte starts a character exactly when
// the run of lead bytes it ends has an odd length (the byte after any other
// byte starts a character; inside a run every second byte does). The
// positions right after odd-length runs come from carries through the runs,
// the way runs of backslashes are measured in fast JSON parsers. `prevOdd`
// carries whether the last 64 bytes ended in an odd-length run.
inline bool cp936Step(std::uint64_t lead, std::uint64_t bad, std::uint64_t& prevOdd)
{
    constexpr std::uint64_t even = 0x5555555555555555ULL;
    constexpr std::uint64_t odd = ~even;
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
    return (afterOddRun & bad) != 0;
}

bool cp936ClassicHasBadSse2(const unsigned char*& p, const unsigned char* end, std::uint64_t& prevOdd)
{
    while (end - p >= 64) {
        std::uint64_t lead, bad;
        cp936Masks(p, lead, bad);
        if (cp936Step(lead, bad, prevOdd))
            return true;
        p += 64;
    }
    return false;
}

__attribute__((target("avx2"))) bool cp936ClassicHasBadAvx2(const unsigned char*& p, const unsigned char* end,
                                                            std::uint64_t& prevOdd)
{
    while (end - p >= 64) {
        std::uint64_t lead, bad;
        cp936MasksAvx2(p, lead, bad);
        if (cp936Step(lead, bad, prevOdd))
            return true;
        p += 64;
    }
    return false;
}
#endif

// The classic rules of code page 936, 64 bytes at a time (cp936Step).
bool cp936ClassicHasBad(const unsigned char* p, const unsigned char* end)
{
#if defined(__x86_64__)
    std::uint64_t prevOdd = 0;
    if (useAvx2() ? cp936ClassicHasBadAvx2(p, end, prevOdd)
                  : useSse2() && cp936ClassicHasBadSse2(p, end, prevOdd))
        return true;
    // The rest byte by byte, from the first byte that starts a character.
    if (prevOdd) {
        // A lead byte that starts a character ended the last 64 bytes.
        if (p == end)
            return false;
        const unsigned char trail = *p;
        if (trail != 0 && isBadCp936Trail(trail))
            return true;
        if (trail != 0)
            ++p;
    }
#endif
    return cp936ClassicHasBadFrom(p, end);
}

// Code page 936. Widened to GB18030, a four-byte character is two pairs in a
// row whose second bytes are digits, which the classic rules call bad: where
// they find one, the exact walk decides. Without such pairs the two walks
// are the same.
bool cp936HasInvalid(const unsigned char* p, const unsigned char* end, const Encoding& enc)
{
    if (!cp936ClassicHasBad(p, end))
        return false;
    const bool widened = enc.codePage() != nullptr && enc.codePage()->hasFourByteCharacters();
    return widened ? hasInvalidFrom(p, end, enc) : true;
}

} // namespace

bool hasInvalidCharacter(std::string_view text, const Encoding& enc)
{
    if (!enc.hasLeadBytes())
        return false;
    const unsigned char* p = bytesOf(text);
    const unsigned char* end = p + text.size();
    if (enc.fastPath() == Encoding::FastPath::Cp936)
        return cp936HasInvalid(p, end, enc);
    // In UTF-8 every byte of a character is no NUL and every other byte is
    // none: a text holds no invalid character exactly when it is well formed.
    if (enc.fastPath() == Encoding::FastPath::Utf8)
        return validUtf8Prefix(text) != text.size();
    return hasInvalidFrom(p, end, enc);
}

FoldedPrefix foldedPrefix(std::string_view text, std::string_view folded, const Encoding& enc, std::size_t* consumed)
{
    const unsigned char* s = bytesOf(text);
    const std::size_t n = text.size();
    const std::size_t f = folded.size();
    std::size_t k = 0, j = 0;
    while (j < f) {
        if (k >= n)
            return FoldedPrefix::NoMatch;
        const std::size_t len = enc.charLength(s + k, n - k);
        if (len == 1 || holdsNul(s + k, len)) {
            if (len == 1 && s[k] >= 0x80 && !enc.isCharacter(s + k, 1))
                return FoldedPrefix::InvalidCharacter;
            if (static_cast<char>(enc.upperByte(s[k])) != folded[j])
                return FoldedPrefix::NoMatch;
            j += 1;
            k += 1;
            continue;
        }
        if (!enc.isCharacter(s + k, len))
            return FoldedPrefix::InvalidCharacter;
        unsigned char u[4];
        const std::size_t ulen = enc.upperChar(s + k, len, u);
        // A character that the search text only begins is compared as far as it goes.
        const std::size_t cmp = f - j < ulen ? f - j : ulen;
        if (std::memcmp(u, folded.data() + j, cmp) != 0)
            return FoldedPrefix::NoMatch;
        j += ulen;
        k += len;
    }
    if (consumed != nullptr)
        *consumed = k;
    return FoldedPrefix::Match;
}

std::size_t trimmedLength(std::string_view text, const Encoding& enc)
{
    const std::size_t n = text.size();
    const unsigned char* s = bytesOf(text);
    if (!enc.hasLeadBytes()) {
        std::size_t keep = n;
        while (keep > 0 && isSpaceByte(s[keep - 1]))
            --keep;
        return keep;
    }
    // Walk the characters; remember where the current run of white space began.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < n;) {
        const std::size_t len = enc.charLength(s + i, n - i);
        if (len > 1 || !isSpaceByte(s[i]))
            keep = i + len;
        i += len;
    }
    return keep;
}

void trimRightSpace(std::string& text, const Encoding& enc)
{
    text.resize(trimmedLength(text, enc));
}

std::size_t asciiPrefixLength(std::string_view text)
{
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (n - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL)
            break;
        i += 8;
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80)
        ++i;
    return i;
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
