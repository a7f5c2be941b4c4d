// PairScan: places where two bytes of a pattern stand at their distance, found 16 or 64 bytes at a time.
#include "textops/search/PairScan.h"

#include <cstdint>
#include <cstring>

#include "textops/base/VectorWidth.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace textops {

namespace {

// How a set of bytes is compared, many bytes at a time.
enum SetKind {
    kOne = 1,  // one byte
    kCase = 2, // an ASCII letter in both cases: the byte with 0x20 set is the small letter
    kAny = 3,  // up to kMaxBytes bytes, each compared
};

int kindOf(std::string_view bytes)
{
    if (bytes.size() == 1)
        return kOne;
    const unsigned char a = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 2 && (a | 0x20) >= 'a' && (a | 0x20) <= 'z' && (a ^ 0x20) == static_cast<unsigned char>(bytes[1]))
        return kCase;
    return kAny;
}

// The bytes of a set as the vector loops take them: the small letter for
// kCase; else the bytes, repeated up to kMaxBytes (comparing with a byte
// twice finds the same places).
std::string loopBytes(std::string_view bytes)
{
    std::string out(bytes);
    if (kindOf(bytes) == kCase)
        out.assign(1, static_cast<char>(static_cast<unsigned char>(bytes[0]) | 0x20));
    while (out.size() < PairScan::kMaxBytes)
        out.push_back(out[0]);
    return out;
}

#if defined(__x86_64__)
// Whether each of 16 bytes is one of the set's.
template <int K>
inline __m128i inSet16(__m128i x, const __m128i* set)
{
    if constexpr (K == kOne) {
        return _mm_cmpeq_epi8(x, set[0]);
    } else if constexpr (K == kCase) {
        return _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(0x20)), set[0]);
    } else {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, set[0]), _mm_cmpeq_epi8(x, set[1])),
                            _mm_or_si128(_mm_cmpeq_epi8(x, set[2]), _mm_cmpeq_epi8(x, set[3])));
    }
}

// SSE2, which every x86-64 processor has: 16 starts at a time. Returns the
// first start that passes in [from, last], or -1, and sets `done` to the first
// start it did not look at.
template <int KA, int KB>
std::size_t scanSse2(const unsigned char* s, std::size_t from, std::size_t last, std::size_t a, const std::string& sa,
                     std::size_t b, const std::string& sb, std::size_t& done)
{
    __m128i va[PairScan::kMaxBytes], vb[PairScan::kMaxBytes];
    for (std::size_t k = 0; k < PairScan::kMaxBytes; ++k) {
        va[k] = _mm_set1_epi8(static_cast<char>(sa[k]));
        vb[k] = _mm_set1_epi8(static_cast<char>(sb[k]));
    }
    std::size_t i = from;
    for (; i <= last && last - i >= 15; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + a));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + b));
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(inSet16<KA>(x, va), inSet16<KB>(y, vb))));
        if (mask != 0) {
            done = i;
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
        }
    }
    done = i;
    return static_cast<std::size_t>(-1);
}

template <int K>
__attribute__((target("avx2"))) inline __m256i inSet32(__m256i x, const __m256i* set)
{
    if constexpr (K == kOne) {
        return _mm256_cmpeq_epi8(x, set[0]);
    } else if constexpr (K == kCase) {
        return _mm256_cmpeq_epi8(_mm256_or_si256(x, _mm256_set1_epi8(0x20)), set[0]);
    } else {
        return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, set[0]), _mm256_cmpeq_epi8(x, set[1])),
                               _mm256_or_si256(_mm256_cmpeq_epi8(x, set[2]), _mm256_cmpeq_epi8(x, set[3])));
    }
}

// AVX2: 64 starts at a time, as two halves of 32.
template <int KA, int KB>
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
        const __m256i m0 = _mm256_and_si256(inSet32<KA>(x0, va), inSet32<KB>(y0, vb));
        const __m256i m1 = _mm256_and_si256(inSet32<KA>(x1, va), inSet32<KB>(y1, vb));
        if (!_mm256_testz_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m0, m1))) {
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

using ScanFn = std::size_t (*)(const unsigned char*, std::size_t, std::size_t, std::size_t, const std::string&,
                               std::size_t, const std::string&, std::size_t&);

// The loop for each pair of set kinds, by [kind of the first - 1][kind of the second - 1].
const ScanFn kSse2[3][3] = {
    {scanSse2<kOne, kOne>, scanSse2<kOne, kCase>, scanSse2<kOne, kAny>},
    {scanSse2<kCase, kOne>, scanSse2<kCase, kCase>, scanSse2<kCase, kAny>},
    {scanSse2<kAny, kOne>, scanSse2<kAny, kCase>, scanSse2<kAny, kAny>},
};
const ScanFn kAvx2[3][3] = {
    {scanAvx2<kOne, kOne>, scanAvx2<kOne, kCase>, scanAvx2<kOne, kAny>},
    {scanAvx2<kCase, kOne>, scanAvx2<kCase, kCase>, scanAvx2<kCase, kAny>},
    {scanAvx2<kAny, kOne>, scanAvx2<kAny, kCase>, scanAvx2<kAny, kAny>},
};
#endif

} // namespace

PairScan::PairScan(std::size_t firstOffset, std::string_view firstBytes, std::size_t secondOffset,
                   std::string_view secondBytes, std::size_t span)
    : first_(firstOffset), second_(secondOffset), firstBytes_(loopBytes(firstBytes)),
      secondBytes_(loopBytes(secondBytes)), span_(span), firstKind_(kindOf(firstBytes)),
      secondKind_(kindOf(secondBytes))
{
    for (char c : firstBytes)
        inFirst_[static_cast<unsigned char>(c)] = true;
    for (char c : secondBytes)
        inSecond_[static_cast<unsigned char>(c)] = true;
}

// One place at a time, for the last few starts and where no vectors are used.
std::size_t PairScan::scanBytes(const unsigned char* s, std::size_t from, std::size_t last) const
{
    if (firstKind_ == kOne) {
        // The C library's search for the first byte, the second checked at each hit.
        std::size_t i = from;
        while (i <= last) {
            const void* hit = std::memchr(s + i + first_, firstBytes_[0], last - i + 1);
            if (hit == nullptr)
                break;
            i = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - s) - first_;
            if (inSecond_[s[i + second_]])
                return i;
            ++i;
        }
        return static_cast<std::size_t>(-1);
    }
    for (std::size_t i = from; i <= last; ++i)
        if (inFirst_[s[i + first_]] && inSecond_[s[i + second_]])
            return i;
    return static_cast<std::size_t>(-1);
}

std::size_t PairScan::next(const char* text, std::size_t n, std::size_t from) const
{
    if (n < span_ || from > n - span_)
        return n;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const std::size_t last = n - span_; // the last start; s + last + offset stays inside the text
    std::size_t at = from;
#if defined(__x86_64__)
    if (useSse2()) {
        std::size_t done = at;
        std::size_t hit = static_cast<std::size_t>(-1);
        if (useAvx2() && last - at >= 63) {
            hit = kAvx2[firstKind_ - 1][secondKind_ - 1](s, at, last, first_, firstBytes_, second_, secondBytes_, done);
            if (hit != static_cast<std::size_t>(-1))
                return hit;
            at = done;
        }
        if (last - at >= 15) {
            hit = kSse2[firstKind_ - 1][secondKind_ - 1](s, at, last, first_, firstBytes_, second_, secondBytes_, done);
            if (hit != static_cast<std::size_t>(-1))
                return hit;
            at = done;
        }
    }
#endif
    const std::size_t hit = scanBytes(s, at, last);
    return hit == static_cast<std::size_t>(-1) ? n : hit;
}

PairScan PairScan::leastCommon(const std::vector<Place>& places, std::size_t span)
{
    const Place* best = nullptr;
    const Place* second = nullptr;
    for (const Place& p : places) {
        if (p.bytes.empty() || p.bytes.size() > kMaxBytes)
            continue;
        if (best == nullptr || p.cost < best->cost) {
            second = best;
            best = &p;
        } else if (second == nullptr || p.cost < second->cost) {
            second = &p;
        }
    }
    if (best == nullptr || second == nullptr)
        return {};
    return PairScan(best->offset, best->bytes, second->offset, second->bytes, span);
}

} // namespace textops
