/*
 * Finds the next start in a text where the byte at one fixed offset belongs to a first byte set
 * and the byte at a second offset belongs to a second set. The constructor builds 256-entry lookup
 * tables and copies of both sets padded to kMaxBytes. next() keeps every read inside the text,
 * then tries AVX2 (64 starts per round) when allowed and present, then SSE2 (16 per round) from
 * where that stopped, and ends with scanBytes for the last few starts. The process-wide setting
 * from useVectors applies to every instance.
 */
#include "textops/PairScan.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Only x86 builds define this; elsewhere next() always runs scanBytes alone.
#define TARN_PAIR_SCAN_X86 1
#endif

namespace textops {

namespace {

// Shared by every PairScan and read on each call of next(), so a change through useVectors applies
// to later scans of all of them.
PairScan::Vectors vectorsInUse = PairScan::Vectors::Widest;

// The bytes of a set, repeated up to kMaxBytes: comparing with a byte twice
// finds the same places.
std::string padded(std::string_view bytes)
{
    // The set must not be empty, since bytes[0] is read. With a kMaxBytes of 4, for example, "ab"
    // becomes "abaa".
    std::string out(bytes);
    while (out.size() < PairScan::kMaxBytes)
        out.push_back(bytes[0]);
    return out;
}

} // namespace

// One place at a time, for the last few starts and where no vectors exist.
std::size_t PairScan::scanBytes(const unsigned char* s, std::size_t from, std::size_t last) const
{
    if (single_) {
        // The C library's search for the first byte, the second checked at each hit.
        const unsigned char wantB = static_cast<unsigned char>(secondBytes_[0]);
        std::size_t i = from;
        while (i <= last) {
            // The search covers s+i+first_ through s+last+first_, so each hit maps back to a start
            // in [i, last]. For example, with first_ = 2 and a hit at byte 7, the start is 5, and
            // s[5 + second_] is then checked.
            const void* hit = std::memchr(s + i + first_, firstBytes_[0], last - i + 1);
            if (hit == nullptr)
                break;
            i = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - s) - first_;
            if (s[i + second_] == wantB)
                return i;
            // Without this step, a start that fails the second byte would be found again on every
            // pass and the loop would never end.
            ++i;
        }
        return static_cast<std::size_t>(-1);
    }
    // The lookup tables accept sets of any size, so this path serves sets that are not single
    // bytes.
    for (std::size_t i = from; i <= last; ++i)
        if (inFirst_[s[i + first_]] && inSecond_[s[i + second_]])
            return i;
    return static_cast<std::size_t>(-1);
}

namespace {

#if defined(TARN_PAIR_SCAN_X86)
// Whether each of 16 bytes is one of the set's (of N bytes, N being 1 or kMaxBytes).
template <int N>
inline __m128i inSet16(__m128i x, const __m128i* set)
{
    // Because the padded sets repeat bytes, the four compares give the same answer as comparing
    // with each distinct byte once.
    if constexpr (N == 1) {
        return _mm_cmpeq_epi8(x, set[0]);
    } else {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, set[0]), _mm_cmpeq_epi8(x, set[1])),
                            _mm_or_si128(_mm_cmpeq_epi8(x, set[2]), _mm_cmpeq_epi8(x, set[3])));
    }
}

// SSE2, which every x86-64 processor has: 16 starts at a time. Returns the
// first start that passes in [from, last], or -1, and sets `done` to the first
// start it did not look at.
template <int NA, int NB>
std::size_t scanSse2(const unsigned char* s, std::size_t from, std::size_t last, std::size_t a, const std::string& sa,
                     std::size_t b, const std::string& sb, std::size_t& done)
{
    __m128i va[PairScan::kMaxBytes], vb[PairScan::kMaxBytes];
    for (std::size_t k = 0; k < PairScan::kMaxBytes; ++k) {
        va[k] = _mm_set1_epi8(static_cast<char>(sa[k]));
        vb[k] = _mm_set1_epi8(static_cast<char>(sb[k]));
    }
    std::size_t i = from;
    // Written as last - i >= 15 so that i + 15 cannot overflow. It ensures all 16 starts i..i+15
    // are at most last, which keeps both loads inside the text. The i <= last test comes first so
    // the subtraction cannot wrap.
    for (; i <= last && last - i >= 15; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + a));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + b));
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(inSet16<NA>(x, va), inSet16<NB>(y, vb))));
        if (mask != 0) {
            done = i;
            // Bit k of the mask stands for start i+k, and the lowest set bit is the earliest
            // match. For example, a mask of 0b1000 gives i+3.
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
        }
    }
    // Fewer than 16 starts remain from `done`, and the caller's next scanner takes them.
    done = i;
    return static_cast<std::size_t>(-1);
}

template <int N>
__attribute__((target("avx2"))) inline __m256i inSet32(__m256i x, const __m256i* set)
{
    if constexpr (N == 1) {
        return _mm256_cmpeq_epi8(x, set[0]);
    } else {
        return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, set[0]), _mm256_cmpeq_epi8(x, set[1])),
                               _mm256_or_si256(_mm256_cmpeq_epi8(x, set[2]), _mm256_cmpeq_epi8(x, set[3])));
    }
}

// AVX2: 64 starts at a time, as two halves of 32.
template <int NA, int NB>
__attribute__((target("avx2"))) std::size_t scanAvx2(const unsigned char* s, std::size_t from, std::size_t last,
                                                      std::size_t a, const std::string& sa, std::size_t b,
                                                      const std::string& sb, std::size_t& done)
{
    __m256i va[PairScan::kMaxBytes], vb[PairScan::kMaxBytes];
    for (std::size_t k = 0; k < PairScan::kMaxBytes; ++k) {
        va[k] = _mm256_set1_epi8(static_cast<char>(sa[k]));
        vb[k] = _mm256_set1_epi8(static_cast<char>(sb[k]));
    }
    std::size_t i = from;
    for (; i <= last && last - i >= 63; i += 64) {
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + a));
        const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + b));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + a + 32));
        const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + b + 32));
        const __m256i m0 = _mm256_and_si256(inSet32<NA>(x0, va), inSet32<NB>(y0, vb));
        const __m256i m1 = _mm256_and_si256(inSet32<NA>(x1, va), inSet32<NB>(y1, vb));
        // A nonzero result means some lane of either half passed; only then are the masks built.
        if (!_mm256_testz_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m0, m1))) {
            // Each half goes through uint32_t so that a set top bit does not sign-extend into the
            // upper half. Bits 32 to 63 come from m1, covering starts i+32 to i+63.
            const std::uint64_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(m0)) |
                                       static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(m1)))
                                           << 32;
            done = i;
            return i + static_cast<std::size_t>(__builtin_ctzll(mask));
        }
    }
    done = i;
    return static_cast<std::size_t>(-1);
}

bool hasAvx2()
{
    // The processor is queried once, on first use; later calls return the stored answer.
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

} // namespace

void PairScan::useVectors(Vectors vectors)
{
    vectorsInUse = vectors;
}

PairScan::PairScan(std::size_t firstOffset, std::string_view firstBytes, std::size_t secondOffset,
                   std::string_view secondBytes, std::size_t span)
    : first_(firstOffset), second_(secondOffset), firstBytes_(padded(firstBytes)), secondBytes_(padded(secondBytes)),
      span_(span), single_(firstBytes.size() == 1 && secondBytes.size() == 1)
{
    for (char c : firstBytes)
        inFirst_[static_cast<unsigned char>(c)] = true;
    for (char c : secondBytes)
        inSecond_[static_cast<unsigned char>(c)] = true;
}

std::size_t PairScan::next(const char* text, std::size_t n, std::size_t from) const
{
    // When no start fits, or `from` is past the last start, the result is n, which means no match.
    if (n < span_ || from > n - span_)
        return n;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    // Both offsets must be below span_ for this bound to keep reads inside the text.
    const std::size_t last = n - span_; // the last start; s + last + offset stays inside the text
    std::size_t at = from;
#if defined(TARN_PAIR_SCAN_X86)
    if (vectorsInUse != Vectors::None) {
        std::size_t done = at;
        std::size_t hit = static_cast<std::size_t>(-1);
        // After AVX2 stops, SSE2 continues from `done` on the 0 to 63 starts left. With
        // Vectors::None, both vector scans are skipped.
        if (vectorsInUse == Vectors::Widest && hasAvx2()) {
            hit = single_ ? scanAvx2<1, 1>(s, at, last, first_, firstBytes_, second_, secondBytes_, done)
                          : scanAvx2<kMaxBytes, kMaxBytes>(s, at, last, first_, firstBytes_, second_, secondBytes_, done);
            if (hit != static_cast<std::size_t>(-1))
                return hit;
            at = done;
        }
        hit = single_ ? scanSse2<1, 1>(s, at, last, first_, firstBytes_, second_, secondBytes_, done)
                      : scanSse2<kMaxBytes, kMaxBytes>(s, at, last, first_, firstBytes_, second_, secondBytes_, done);
        if (hit != static_cast<std::size_t>(-1))
            return hit;
        at = done;
    }
#endif
    const std::size_t hit2 = scanBytes(s, at, last);
    // The -1 from scanBytes becomes n, the same no-match value that the early return gives.
    return hit2 == static_cast<std::size_t>(-1) ? n : hit2;
}

} // namespace textops
