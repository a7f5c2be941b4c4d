// LineScanner: a file read in blocks of whole raw lines, cut into runs without a candidate and candidate lines.
#include "textops/search/LineScanner.h"

#include "textops/base/VectorWidth.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace textops {

const char* lineStartBefore(const char* p, const char* pos)
{
    const std::size_t n = static_cast<std::size_t>(pos - p);
    const char* lf = static_cast<const char*>(::memrchr(p, '\n', n));
    const char* from = lf ? lf + 1 : p;
    if (const void* cr = ::memrchr(from, '\r', static_cast<std::size_t>(pos - from)))
        return static_cast<const char*>(cr) + 1;
    return from;
}

const char* rawLineEnd(const char* p, const char* end)
{
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* limit = lf ? static_cast<const char*>(lf) : end;
    if (const void* hit = std::memchr(p, '\r', static_cast<std::size_t>(limit - p))) {
        const char* cr = static_cast<const char*>(hit);
        return (cr + 1 < end && cr[1] == '\n') ? cr + 2 : cr + 1;
    }
    return lf ? static_cast<const char*>(lf) + 1 : end;
}

namespace {

// A NUL, or an LF after a byte that is not CR, at p[k] for some k in [from, n); p[from - 1] exists.
bool holdsNulOrLoneLfFrom(const char* p, std::size_t from, std::size_t n, bool textMode)
{
    for (std::size_t k = from; k < n; ++k)
        if (p[k] == '\0' || (textMode && p[k] == '\n' && p[k - 1] != '\r'))
            return true;
    return false;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) bool holdsNulOrLoneLfAvx2(const char* p, std::size_t n, bool textMode)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lfIf = textMode ? lf : zero; // without text mode, LF is sought as NUL is
    std::size_t k = 1;
    for (; k + 32 <= n; k += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k - 1));
        const __m256i lone = _mm256_andnot_si256(_mm256_cmpeq_epi8(before, cr), _mm256_cmpeq_epi8(v, lfIf));
        if (!_mm256_testz_si256(_mm256_or_si256(lone, _mm256_cmpeq_epi8(v, zero)), _mm256_set1_epi8(-1)))
            return true;
    }
    return holdsNulOrLoneLfFrom(p, k, n, textMode);
}

bool holdsNulOrLoneLfSse2(const char* p, std::size_t n, bool textMode)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lfIf = textMode ? _mm_set1_epi8('\n') : zero;
    const __m128i cr = _mm_set1_epi8('\r');
    std::size_t k = 1;
    for (; k + 16 <= n; k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k - 1));
        const __m128i lone = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(v, lfIf));
        if (_mm_movemask_epi8(_mm_or_si128(lone, _mm_cmpeq_epi8(v, zero))) != 0)
            return true;
    }
    return holdsNulOrLoneLfFrom(p, k, n, textMode);
}
#endif

} // namespace

bool asOnDisk(std::string_view lines, bool textMode)
{
    const char* p = lines.data();
    const std::size_t n = lines.size();
    if (n == 0)
        return true;
    // An LF that starts the lines is alone: a CR before it would have ended the line before.
    if (p[0] == '\0' || (textMode && p[0] == '\n'))
        return false;
#if defined(__x86_64__)
    if (useAvx2())
        return !holdsNulOrLoneLfAvx2(p, n, textMode);
    if (useSse2())
        return !holdsNulOrLoneLfSse2(p, n, textMode);
#endif
    return !holdsNulOrLoneLfFrom(p, 1, n, textMode);
}

} // namespace textops
