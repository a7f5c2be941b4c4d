// Utf8: UTF-8 as an encoding of the text rules, with Unicode's one-to-one case mapping.
#include "textops/encoding/Utf8.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>

#include "textops/MbText.h"
#include "textops/encoding/Iconv.h"
#include "textops/encoding/UnicodeUpper.h"
#include "textops/base/VectorWidth.h"

namespace textops {

namespace {

// For every upper-case code point, the code points that upper-case to it.
const std::multimap<char32_t, char32_t>& lowerForms()
{
    static const std::multimap<char32_t, char32_t> forms = [] {
        std::multimap<char32_t, char32_t> m;
        forEachUpperMapping([](char32_t from, char32_t to, void* context) {
            static_cast<std::multimap<char32_t, char32_t>*>(context)->emplace(to, from);
        }, &m);
        return m;
    }();
    return forms;
}

} // namespace

const Utf8& Utf8::encoding()
{
    static const Utf8 utf8;
    return utf8;
}

Utf8::Utf8()
{
    fastPath_ = FastPath::Utf8;
    upperKeepsLength_ = false;
    for (int b = 0; b < 256; ++b)
        upper1_[b] = static_cast<unsigned char>((b >= 'a' && b <= 'z') ? b - 0x20 : b);
    // Lead bytes and the range of the byte after each; 0xC0, 0xC1 and 0xF5
    // to 0xFF never start a character.
    for (int b = 0xC2; b <= 0xF4; ++b) {
        length_[b] = kUtf8Lead;
        secondLow_[b] = 0x80;
        secondHigh_[b] = 0xBF;
    }
    secondLow_[0xE0] = 0xA0; // no overlong forms
    secondHigh_[0xED] = 0x9F; // no surrogates
    secondLow_[0xF0] = 0x90;
    secondHigh_[0xF4] = 0x8F; // nothing above U+10FFFF
}

bool Utf8::isCharacter(const unsigned char* p, std::size_t len) const
{
    return len > 1 || p[0] < 0x80;
}

std::size_t Utf8::upperChar(const unsigned char* p, std::size_t len, unsigned char* out) const
{
    if (!isCharacter(p, len))
        throw std::invalid_argument("no UTF-8 character");
    std::size_t unused = 0;
    const char32_t c = decodeUtf8(std::string_view(reinterpret_cast<const char*>(p), len), unused);
    std::string bytes;
    appendUtf8(simpleUpper(c), bytes);
    std::memcpy(out, bytes.data(), bytes.size());
    return bytes.size();
}

std::vector<std::string> Utf8::upperSources(std::string_view folded) const
{
    std::size_t unused = 0;
    const char32_t upper = decodeUtf8(folded, unused);
    std::vector<std::string> sources;
    if (simpleUpper(upper) == upper)
        sources.emplace_back(folded);
    const auto range = lowerForms().equal_range(upper);
    for (auto it = range.first; it != range.second; ++it) {
        std::string bytes;
        appendUtf8(it->second, bytes);
        sources.push_back(bytes);
    }
    return sources;
}

std::string Utf8::toUtf8(std::string_view text) const
{
    const std::size_t valid = validUtf8Prefix(text);
    if (valid != text.size())
        throw TextConversionError(0, valid);
    return std::string(text);
}

std::string Utf8::fromUtf8(std::string_view utf8) const
{
    return toUtf8(utf8);
}

namespace {

// One character at a time.
std::size_t validUtf8PrefixScalar(std::string_view text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        i += asciiPrefixLength(text.substr(i));
        if (i == n)
            break;
        const std::size_t len = wellFormedUtf8Length(text.substr(i));
        if (len == 0)
            return i;
        i += len;
    }
    return n;
}

#if defined(__x86_64__)
// The classes of errors that a pair of bytes can show, looked up by the high
// and the low half of the first byte and the high half of the second
// (Keiser and Lemire, "Validating UTF-8 in less than one instruction per
// byte", 2021): a pair is wrong when all three lookups share a bit.
constexpr std::uint8_t kTooShort = 1 << 0;  // a lead byte or ASCII, then a continuation was due
constexpr std::uint8_t kTooLong = 1 << 1;   // ASCII, then a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2; // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;  // F4 90.., F5..
constexpr std::uint8_t kSurrogate = 1 << 4; // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5; // C0, C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6;
constexpr std::uint8_t kOverlong4 = 1 << 6; // F0 80..8F
constexpr std::uint8_t kTwoConts = 1 << 7;  // two continuations where no lead byte allows them
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

// The constants of the check, made once for a whole run of steps rather than
// at every step (too many to stay in registers otherwise).
struct Utf8Constants {
    __m256i byte1High, byte1Low, byte2High, low4, thirdLead, fourthLead, high, unfinishedMax;
};

__attribute__((target("avx2"))) inline __m256i table16(std::uint8_t const (&table)[16])
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

__attribute__((target("avx2"))) Utf8Constants utf8Constants()
{
    static const std::uint8_t byte1High[16] = {
        kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
        kTwoConts, kTwoConts, kTwoConts, kTwoConts,
        kTooShort | kOverlong2,
        kTooShort,
        kTooShort | kOverlong3 | kSurrogate,
        kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,
    };
    static const std::uint8_t byte1Low[16] = {
        kCarry | kOverlong3 | kOverlong2 | kOverlong4,
        kCarry | kOverlong2,
        kCarry,
        kCarry,
        kCarry | kTooLarge,
        kCarry | kTooLarge | kTooLarge1000,
        kCarry | kTooLarge | kTooLarge1000,
        kCarry | kTooLarge | kTooLarge1000,
        kCarry | kTooLarge | kTooLarge1000,
        kCarry | kTooLarge | kTooLarge1000,
        kCarry | kTooLarge | kTooLarge1000,
        kCarry | kTooLarge | kTooLarge1000,
        kCarry | kTooLarge | kTooLarge1000,
        kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
        kCarry | kTooLarge | kTooLarge1000,
        kCarry | kTooLarge | kTooLarge1000,
    };
    static const std::uint8_t byte2High[16] = {
        kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
        kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
        kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
        kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
        kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
        kTooShort, kTooShort, kTooShort, kTooShort,
    };
    Utf8Constants c;
    c.byte1High = table16(byte1High);
    c.byte1Low = table16(byte1Low);
    c.byte2High = table16(byte2High);
    c.low4 = _mm256_set1_epi8(0x0F);
    c.thirdLead = _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80));
    c.fourthLead = _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80));
    c.high = _mm256_set1_epi8(static_cast<char>(0x80));
    c.unfinishedMax = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                       -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                                       static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
    return c;
}

// The bytes of `input` moved up by N places, the last N of `previous` coming in
// (`across` holds the upper half of `previous` and the lower half of `input`).
template <int N>
__attribute__((target("avx2"))) inline __m256i before(__m256i input, __m256i across)
{
    return _mm256_alignr_epi8(input, across, 16 - N);
}

// Non-zero bytes where `input` (with `previous` before it) is no UTF-8.
__attribute__((target("avx2"))) inline __m256i utf8Errors(__m256i input, __m256i previous, const Utf8Constants& c)
{
    const __m256i across = _mm256_permute2x128_si256(previous, input, 0x21);
    const __m256i prev1 = before<1>(input, across);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(c.byte1High, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), c.low4)),
                         _mm256_shuffle_epi8(c.byte1Low, _mm256_and_si256(prev1, c.low4))),
        _mm256_shuffle_epi8(c.byte2High, _mm256_and_si256(_mm256_srli_epi16(input, 4), c.low4)));
    // The third and fourth bytes of three- and four-byte characters must be continuations.
    const __m256i third = _mm256_subs_epu8(before<2>(input, across), c.thirdLead);
    const __m256i fourth = _mm256_subs_epu8(before<3>(input, across), c.fourthLead);
    const __m256i must = _mm256_and_si256(_mm256_or_si256(third, fourth), c.high);
    return _mm256_xor_si256(must, special);
}

// The first 64-byte step, from the start, where the text may be no UTF-8
// (within the group of steps that begins there), or the end of the whole
// steps (a character may go on past it). Steps are checked in groups, so that
// well-formed text costs one test a group rather than one a step.
__attribute__((target("avx2"))) std::size_t firstBadStepAvx2(const unsigned char* p, std::size_t n)
{
    constexpr std::size_t kGroup = 4 * 64;
    const Utf8Constants c = utf8Constants();
    __m256i previous = _mm256_setzero_si256();
    __m256i pending = _mm256_setzero_si256(); // a character left unfinished by the step before
    std::size_t i = 0;
    while (n - i >= 64) {
        const std::size_t group = i;
        const std::size_t end = n - i >= kGroup ? i + kGroup : i + (n - i) / 64 * 64;
        __m256i errors = _mm256_setzero_si256();
        for (; i < end; i += 64) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
            if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
                // ASCII: only an unfinished character before it can be wrong.
                errors = _mm256_or_si256(errors, pending);
                pending = _mm256_setzero_si256();
            } else {
                errors = _mm256_or_si256(errors, _mm256_or_si256(utf8Errors(a, previous, c), utf8Errors(b, a, c)));
                // Non-zero where the last bytes begin a character that goes on past them.
                pending = _mm256_subs_epu8(b, c.unfinishedMax);
            }
            previous = b;
        }
        if (!_mm256_testz_si256(errors, errors))
            return group;
    }
    return i;
}
#endif

} // namespace

std::size_t validUtf8Prefix(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t from = 0;
#if defined(__x86_64__)
    if (useAvx2() && n >= 64) {
        // Whole steps of 64 bytes at a time; where one is wrong (or after the
        // last), one character at a time, from the start of the character
        // that the step begins in: all before it is well formed.
        const std::size_t stop = firstBadStepAvx2(p, n);
        from = stop;
        // A lead byte among the last three before it whose character reaches past it.
        for (std::size_t q = stop; q > 0 && stop - q < 3;) {
            const unsigned char b = p[--q];
            if ((b & 0xC0) == 0x80)
                continue;
            const std::size_t len = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            if (q + len > stop)
                from = q;
            break;
        }
    }
#endif
    return from + validUtf8PrefixScalar(text.substr(from));
}

bool isCutUtf8(std::string_view tail)
{
    if (tail.empty() || tail.size() > 3)
        return false;
    // Completed with continuation bytes of the right kind, it must be well formed.
    const auto* p = reinterpret_cast<const unsigned char*>(tail.data());
    const std::size_t len = p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
    if (p[0] < 0xC2 || p[0] > 0xF4 || tail.size() >= len)
        return false;
    for (unsigned char second = 0x80; second <= 0xBF; ++second) {
        if (tail.size() >= 2 && second != p[1])
            continue;
        std::string whole(tail.substr(0, 1));
        whole.push_back(static_cast<char>(second));
        for (std::size_t k = 2; k < len; ++k)
            whole.push_back(k < tail.size() ? tail[k] : '\x80');
        if (wellFormedUtf8Length(whole) == len)
            return true;
    }
    return false;
}

} // namespace textops
