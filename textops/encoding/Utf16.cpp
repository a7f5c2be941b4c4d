// Utf16: UTF-16 files read as UTF-8 text and written back unit for unit, and UTF-16 told from its bytes.
#include "textops/encoding/Utf16.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "textops/base/FileError.h"
#include "textops/base/Reads.h"
#include "textops/base/TemporaryFile.h"
#include "textops/base/TextWriter.h"
#include "textops/base/UniqueFd.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace textops {

namespace {

// Each refill of Utf16Reader reads up to 512 KiB (1 << 19 bytes). raw_ is sized 4 bytes larger
// because up to 3 undecoded bytes are carried in front of the new ones.
constexpr std::size_t kRawBlock = std::size_t{1} << 19;

[[noreturn]] void malformed()
{
    throw FileError(Failure::Utf16Malformed, "", 0);
}

// Decodes the whole units of [p, p + n) into `out` (room for n / 2 * 3
// bytes), up to a last half unit or a last lead surrogate whose partner has
// not come yet. Returns the bytes of `p` decoded; `written` the bytes of out.
std::size_t decodeUnits(const unsigned char* p, std::size_t n, bool be, char* out, std::size_t& written)
{
    // i counts input bytes and o the output position. Each unit below U+D800 or above U+DFFF
    // yields 1 to 3 bytes and each surrogate pair (4 bytes) yields 4, so n / 2 * 3 bytes of room
    // always suffice.
    std::size_t i = 0;
    char* o = out;
    while (i + 2 <= n) {
#if defined(__x86_64__)
        // Runs of ASCII, 16 units at a time.
        while (i + 32 <= n) {
            // Reads 32 input bytes, which are 16 units, into two vectors.
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
            if (be) {
                // For big-endian input, swaps the two bytes of every 16-bit lane so that each lane
                // holds the unit's value.
                a = _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8));
                b = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));
            }
            // A lane ANDed with 0xFF80 is non-zero only when its unit is 0x80 or above.
            const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
            const __m128i any = _mm_or_si128(_mm_and_si128(a, high), _mm_and_si128(b, high));
            // The mask is 0xFFFF only when all 16 bytes of the ORed high bits are zero, that is,
            // when all 16 units are ASCII. Otherwise the scalar path below takes the unit.
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF)
                break;
            // Saturating pack of sixteen 16-bit lanes into 16 bytes. It is exact here because
            // every lane is below 0x80.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(a, b));
            o += 16;
            i += 32;
        }
        // The vector loop may have used up every whole unit, so this re-checks before reading one.
        if (i + 2 > n)
            break;
#endif
        const unsigned u = utf16Unit(p + i, be);
        // Worked example for the two-byte branch: U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
        // 0xA9.
        if (u < 0x80) {
            *o++ = static_cast<char>(u);
            i += 2;
        } else if (u < 0x800) {
            *o++ = static_cast<char>(0xC0 | (u >> 6));
            *o++ = static_cast<char>(0x80 | (u & 0x3F));
            i += 2;
        } else if (u < 0xD800 || u > 0xDFFF) {
            *o++ = static_cast<char>(0xE0 | (u >> 12));
            *o++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (u & 0x3F));
            i += 2;
        } else if (u >= 0xDC00) {
            malformed(); // a trail surrogate without its lead
        } else {
            // A lead surrogate in the last 2 or 3 bytes is left undecoded, so the caller can carry
            // it into the next block.
            if (i + 4 > n)
                break; // the partner is still to come
            const unsigned t = utf16Unit(p + i + 2, be);
            if (t < 0xDC00 || t > 0xDFFF)
                malformed();
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is written
            // as F0 9F 98 80.
            const unsigned c = 0x10000 + ((u - 0xD800) << 10) + (t - 0xDC00);
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
            i += 4;
        }
    }
    written = static_cast<std::size_t>(o - out);
    // Between 0 and 3 bytes are left unused: an odd byte, or a lead surrogate with or without an
    // odd byte after it.
    return i;
}

// The length of the UTF-8 sequence that starts with `b` (well-formed input).
inline std::size_t utf8SequenceLength(unsigned char b)
{
    // Only lead bytes give a meaningful answer; a continuation byte (0x80 to 0xBF) would also give
    // 2.
    return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// Writes one unit as two bytes, high byte first for big-endian, and returns the position after
// them.
inline char* putUnit(char* o, unsigned u, bool be)
{
    if (be) {
        o[0] = static_cast<char>(u >> 8);
        o[1] = static_cast<char>(u & 0xFF);
    } else {
        o[0] = static_cast<char>(u & 0xFF);
        o[1] = static_cast<char>(u >> 8);
    }
    return o + 2;
}

// Encodes the whole characters of the UTF-8 text [p, p + n) into `out`
// (room for 2 * n bytes). Returns the bytes of `p` encoded; a character cut
// by the end is left.
std::size_t encodeChars(const unsigned char* p, std::size_t n, bool be, char* out, std::size_t& written)
{
    // Room of 2 * n suffices: characters of 1, 2 or 3 bytes become one 2-byte unit, and characters
    // of 4 bytes become a 4-byte pair.
    std::size_t i = 0;
    char* o = out;
    while (i < n) {
#if defined(__x86_64__)
        while (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            // If any of the 16 bytes has its high bit set, they are not all ASCII, so the scalar
            // path takes over.
            if (_mm_movemask_epi8(v) != 0)
                break;
            const __m128i zero = _mm_setzero_si128();
            // Interleaves each ASCII byte with a zero byte: the zero comes second for
            // little-endian and first for big-endian, giving 32 output bytes.
            __m128i lo = be ? _mm_unpacklo_epi8(zero, v) : _mm_unpacklo_epi8(v, zero);
            __m128i hi = be ? _mm_unpackhi_epi8(zero, v) : _mm_unpackhi_epi8(v, zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), hi);
            o += 32;
            i += 16;
        }
        if (i >= n)
            break;
#endif
        const unsigned char b = p[i];
        const std::size_t len = utf8SequenceLength(b);
        // A character that the end of the input cuts is left out of the returned count.
        if (i + len > n)
            break;
        switch (len) {
        case 1:
            o = putUnit(o, b, be);
            break;
        case 2:
            // Example: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
            o = putUnit(o, (unsigned{b} & 0x1F) << 6 | (p[i + 1] & 0x3F), be);
            break;
        case 3:
            o = putUnit(o, (unsigned{b} & 0x0F) << 12 | (unsigned{p[i + 1]} & 0x3F) << 6 | (p[i + 2] & 0x3F), be);
            break;
        default: {
            const unsigned c = (unsigned{b} & 0x07) << 18 | (unsigned{p[i + 1]} & 0x3F) << 12 |
                               (unsigned{p[i + 2]} & 0x3F) << 6 | (p[i + 3] & 0x3F);
            // Example: U+1F600 minus 0x10000 is 0xF600. Its top 10 bits (0x3D) give D83D and its
            // low 10 bits (0x200) give DE00.
            o = putUnit(o, 0xD800 + ((c - 0x10000) >> 10), be);
            o = putUnit(o, 0xDC00 + ((c - 0x10000) & 0x3FF), be);
            break;
        }
        }
        i += len;
    }
    written = static_cast<std::size_t>(o - out);
    return i;
}

} // namespace

std::string utf16ToUtf8(std::string_view utf16, Utf16Order order)
{
    std::string out(utf16.size() / 2 * 3 + 16, '\0');
    std::size_t written = 0;
    const std::size_t used = decodeUnits(reinterpret_cast<const unsigned char*>(utf16.data()), utf16.size(),
                                         order == Utf16Order::Be, out.data(), written);
    // A leftover odd byte or a trailing lead surrogate makes the whole text malformed.
    if (used != utf16.size())
        malformed(); // an odd byte or a lead surrogate at the end
    out.resize(written);
    return out;
}

std::string utf8ToUtf16(std::string_view utf8, Utf16Order order)
{
    // 2 * n bytes bound the output, as encodeChars requires.
    std::string out(utf8.size() * 2 + 32, '\0');
    std::size_t written = 0;
    encodeChars(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), order == Utf16Order::Be,
                out.data(), written);
    out.resize(written);
    return out;
}

std::size_t Utf16Reader::read(char* buf, std::size_t n)
{
    // Refills until decoded text is waiting. A refill can decode nothing, for example when the new
    // bytes only complete half a unit, so this is a loop.
    while (outAt_ == out_.size()) {
        if (eof_)
            return 0;
        // resize keeps the carried bytes at the front, and the new block is read in after them.
        raw_.resize(kRawBlock + 4);
        // A positional read uses bytesRead_ as the offset, so reading starts at the file's byte 0
        // whatever the descriptor's offset is.
        const std::size_t got = positional_
                                    ? readAt(fd_, raw_.data() + carry_, kRawBlock, static_cast<off_t>(bytesRead_))
                                    : readSome(fd_, raw_.data() + carry_, kRawBlock);
        if (got == 0) {
            eof_ = true;
            // At the end of the file, any carried byte is an odd byte or a lead surrogate that has
            // no partner.
            if (carry_ > 0)
                malformed(); // an odd length, or a lead surrogate that ends the file
            return 0;
        }
        bytesRead_ += got;
        const std::size_t have = carry_ + got;
        out_.resize(have / 2 * 3 + 16);
        std::size_t written = 0;
        const std::size_t used = decodeUnits(reinterpret_cast<const unsigned char*>(raw_.data()), have,
                                             order_ == Utf16Order::Be, out_.data(), written);
        out_.resize(written);
        outAt_ = 0;
        // The undecoded tail (0 to 3 bytes) moves to raw_'s start for the next refill.
        carry_ = have - used;
        std::memmove(raw_.data(), raw_.data() + used, carry_);
    }
    // Hands out at most n bytes. The rest stays in out_ for the next calls.
    const std::size_t k = std::min(n, out_.size() - outAt_);
    std::memcpy(buf, out_.data() + outAt_, k);
    outAt_ += k;
    return k;
}

int decodedCopy(int fd, Utf16Order order, std::uint64_t& size)
{
    UniqueFd copy = unnamedTemporaryFile(Failure::TempFolder);
    // Reads from the file's start by position, so it does not depend on the descriptor's offset.
    Utf16Reader reader(fd, order, Utf16Reader::From::Start);
    std::vector<char> buf(std::size_t{1} << 16);
    // size counts UTF-8 bytes of the copy, not bytes of the UTF-16 file.
    size = 0;
    for (;;) {
        const std::size_t n = reader.read(buf.data(), buf.size());
        if (n == 0)
            break;
        writeAll(copy.get(), buf.data(), n, Failure::TempFolder);
        size += n;
    }
    // The descriptor's ownership passes to the caller.
    return copy.release();
}

void Utf16Sink::encode(const char* data, std::size_t n)
{
    const std::size_t base = buf_.size();
    // Appends to buf_ rather than replacing it, so writeParts can gather several pieces into one
    // buffer. The room covers the pending bytes plus 2 bytes per input byte.
    buf_.resize(base + 2 * (pendingLen_ + n) + 32);
    char* o = buf_.data() + base;
    std::size_t written = 0;
    if (pendingLen_ > 0) {
        // Complete the character that the last piece cut.
        const std::size_t need = utf8SequenceLength(static_cast<unsigned char>(pending_[0]));
        // Takes continuation bytes from the new piece until the cut character is whole.
        while (pendingLen_ < need && n > 0) {
            pending_[pendingLen_++] = *data++;
            --n;
        }
        // The piece was too short even to finish the pending character. Nothing is output, and the
        // bytes stay pending.
        if (pendingLen_ < need) {
            buf_.resize(base);
            return;
        }
        encodeChars(reinterpret_cast<const unsigned char*>(pending_), pendingLen_, order_ == Utf16Order::Be, o,
                    written);
        o += written;
        pendingLen_ = 0;
    }
    const std::size_t used =
        encodeChars(reinterpret_cast<const unsigned char*>(data), n, order_ == Utf16Order::Be, o, written);
    o += written;
    // encodeChars stops before a cut character, so at most 3 bytes are kept here for the next
    // piece.
    std::memcpy(pending_, data + used, n - used);
    pendingLen_ = n - used;
    buf_.resize(static_cast<std::size_t>(o - buf_.data()));
}

void Utf16Sink::write(const char* data, std::size_t n)
{
    // Each call forwards its units to out_ in a single write.
    buf_.clear();
    encode(data, n);
    out_.write(buf_.data(), buf_.size());
}

void Utf16Sink::writeParts(const std::string_view* parts, std::size_t count)
{
    buf_.clear();
    for (std::size_t k = 0; k < count; ++k)
        encode(parts[k].data(), parts[k].size());
    out_.write(buf_.data(), buf_.size());
}

bool hasUtf16Mark(const unsigned char* head, std::size_t n, Utf16Order& order)
{
    // FF FE marks little-endian and FE FF big-endian. order is left unchanged when there is no
    // mark.
    if (n < 2 || !((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))
        return false;
    order = head[0] == 0xFF ? Utf16Order::Le : Utf16Order::Be;
    return true;
}

bool startsWithUtf16Mark(int fd)
{
    unsigned char head[2];
    Utf16Order order;
    // Reads the first 2 bytes by position. A file shorter than that yields fewer bytes, and so
    // false.
    return hasUtf16Mark(head, readAt(fd, reinterpret_cast<char*>(head), 2, 0), order);
}

namespace {

// Whether the 8 units at `p` hold a surrogate (D800 to DFFF).
inline bool anySurrogate(const char* p, bool be)
{
#if defined(__x86_64__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // The unit's high byte is the first of each pair big-endian, the second little-endian.
    const __m128i mask = be ? _mm_set1_epi16(0x00F8) : _mm_set1_epi16(static_cast<short>(0xF800));
    // A unit is a surrogate when (u & 0xF800) == 0xD800. Loaded as little-endian lanes, a
    // big-endian unit has its high byte in the lane's low half, hence 0x00F8 and 0x00D8.
    const __m128i want = be ? _mm_set1_epi16(0x00D8) : _mm_set1_epi16(static_cast<short>(0xD800));
    // cmpeq_epi16 sets all 16 bits of a matching lane, so any non-zero mask bit means at least one
    // surrogate.
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, mask), want)) != 0;
#else
    for (int k = 0; k < 16; k += 2)
        if ((utf16Unit(p + k, be) & 0xF800) == 0xD800)
            return true;
    return false;
#endif
}

} // namespace

void checkUtf16Pairs(const char* p, std::size_t n, Utf16Order order)
{
    const bool be = order == Utf16Order::Be;
    std::size_t i = 0;
    while (i < n) {
        // Skips 16 bytes at once when none of their 8 units is a surrogate.
        if (i + 16 <= n && !anySurrogate(p + i, be)) {
            i += 16;
            continue;
        }
        // Unit by unit up to the next 16 bytes (or past them by a pair).
        const std::size_t stop = std::min(n, i + 16);
        while (i < stop) {
            const unsigned u = utf16Unit(p + i, be);
            if (u < 0xD800 || u > 0xDFFF) {
                i += 2;
            } else if (u <= 0xDBFF && i + 4 <= n && (utf16Unit(p + i + 2, be) & 0xFC00) == 0xDC00) {
                i += 4;
            } else {
                malformed();
            }
        }
    }
}

bool looksLikeUtf16(const unsigned char* head, std::size_t n, std::uint64_t fileSize, Utf16Order& order)
{
    if (fileSize % 2 != 0 || fileSize < 4)
        return false;
    // Caps the window at kUtf16SniffBytes and rounds it down to whole units: 4097 becomes 4096,
    // and 7 becomes 6.
    n = std::min<std::size_t>(n, kUtf16SniffBytes) & ~std::size_t{1};
    if (n < 4)
        return false;
    std::size_t asciiLe = 0;
    std::size_t asciiBe = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        if (head[i] == 0 && head[i + 1] == 0)
            return false;
        // Both bytes being zero was refused above, so the units counted here are U+0001 to U+007F.
        if (head[i + 1] == 0 && head[i] < 0x80)
            ++asciiLe;
        if (head[i] == 0 && head[i + 1] < 0x80)
            ++asciiBe;
    }
    const std::size_t units = n / 2;
    const bool le = asciiLe * 2 >= units;
    const bool be = asciiBe * 2 >= units;
    // Example: 4 units, 2 ASCII in each order, makes both true, so the file is refused. Neither
    // being true also refuses it.
    if (le == be)
        return false;
    order = le ? Utf16Order::Le : Utf16Order::Be;
    // Every surrogate paired; a lead that the window cuts off from its trail is no fault.
    for (std::size_t i = 0; i < n; i += 2) {
        const unsigned u = utf16Unit(head + i, order == Utf16Order::Be);
        if (u >= 0xDC00 && u <= 0xDFFF)
            return false;
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A lead whose trail lies past the window is not held against the file.
            if (i + 4 > n)
                break;
            const unsigned t = utf16Unit(head + i + 2, order == Utf16Order::Be);
            if (t < 0xDC00 || t > 0xDFFF)
                return false;
            // Steps over the trail that was just checked, together with the loop's own step.
            i += 2;
        }
    }
    return true;
}

} // namespace textops
