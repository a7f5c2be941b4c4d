// Utf16: UTF-16 files read as UTF-8 text and written back unit for unit, and UTF-16 told from its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textops/base/ByteSink.h"
#include "textops/encoding/Utf16Order.h"
#include "textops/base/ByteSource.h"

namespace textops {

// The 16-bit unit at `p`, in big-endian order or little-endian.
inline unsigned utf16Unit(const void* p, bool bigEndian)
{
    const auto* b = static_cast<const unsigned char*>(p);
    return bigEndian ? (unsigned{b[0]} << 8 | b[1]) : (unsigned{b[1]} << 8 | b[0]);
}

// Whether the `n` bytes at `head` start with a UTF-16 byte-order mark; sets
// `order` to its byte order when they do.
bool hasUtf16Mark(const unsigned char* head, std::size_t n, Utf16Order& order);

// True when the file open at `fd` starts with a UTF-16 byte-order mark.
// Throws FileError (Failure::Read) when it cannot be read.
bool startsWithUtf16Mark(int fd);

// Refuses `n` bytes of whole units (n even) that hold a surrogate out of its
// pair, a pair cut by their end included: throws FileError
// (Failure::Utf16Malformed). Looks at 8 units at a time.
void checkUtf16Pairs(const char* p, std::size_t n, Utf16Order order);

// A UTF-16 text as UTF-8, and back. Well-formed UTF-16 (every surrogate in
// a pair, an even length) and the UTF-8 made of it map one to one, so a
// file read through one and written through the other gets back every unit
// that was not replaced. utf16ToUtf8() throws FileError
// (Failure::Utf16Malformed) for an odd length or an unpaired surrogate.
std::string utf16ToUtf8(std::string_view utf16, Utf16Order order);
// `utf8` must be well-formed UTF-8 (as every text handed to a UTF-16 file is).
std::string utf8ToUtf16(std::string_view utf8, Utf16Order order);

// The file open at `fd`, read from where its offset stands, as UTF-8.
// Throws FileError: Failure::Read when a read fails, Failure::Utf16Malformed
// for an unpaired surrogate or an odd byte at the end.
class Utf16Reader final : public ByteSource {
public:
    // Where reading starts: where the file's offset stands (read(2), which
    // moves it), or at the file's start by position (pread(2), which leaves
    // the offset alone).
    enum class From { Offset, Start };
    Utf16Reader(int fd, Utf16Order order, From from = From::Offset)
        : fd_(fd), order_(order), positional_(from == From::Start)
    {
    }
    std::size_t read(char* buf, std::size_t n) override;
    // Bytes of the file read so far.
    std::uint64_t bytesRead() const { return bytesRead_; }

private:
    int fd_;
    Utf16Order order_;
    bool positional_;
    std::vector<char> raw_;
    std::size_t carry_ = 0; // bytes at raw_'s start not decoded yet: half a unit, or a lead surrogate
    std::string out_;       // decoded and not handed out yet
    std::size_t outAt_ = 0;
    bool eof_ = false;
    std::uint64_t bytesRead_ = 0;
};

// A copy of the UTF-16 file open at `fd` as UTF-8, in a temporary file
// without a name, to be read by position: for a dry run, whose diff reads
// the text again. Sets `size` to its length. Throws FileError.
int decodedCopy(int fd, Utf16Order order, std::uint64_t& size);

// Writes the UTF-8 text it is given to `out` as UTF-16. Pieces may cut a
// character anywhere; finish() says that the text has ended.
class Utf16Sink final : public ByteSink {
public:
    Utf16Sink(ByteSink& out, Utf16Order order) : out_(out), order_(order) {}
    void write(const char* data, std::size_t n) override;
    void writeParts(const std::string_view* parts, std::size_t count) override;

private:
    void encode(const char* data, std::size_t n);

    ByteSink& out_;
    Utf16Order order_;
    std::string buf_;
    char pending_[4] = {};
    std::size_t pendingLen_ = 0;
};

// Whether the start of a file without a byte-order mark is unmistakably
// UTF-16 (`head` its first bytes, `fileSize` its length): the length is even
// and at least 4 bytes; in the first 4 KiB (the whole file when shorter) no
// unit is NUL, every surrogate is paired (a pair cut by the window's end
// aside), and at least half of the units are ASCII characters, U+0001 to
// U+007F, in that byte order (and not half in both). Sets `order`.
bool looksLikeUtf16(const unsigned char* head, std::size_t n, std::uint64_t fileSize, Utf16Order& order);

// How much of a file's start looksLikeUtf16() looks at.
inline constexpr std::size_t kUtf16SniffBytes = 4096;

} // namespace textops
