// TextWriter: bytes written in large blocks, with in-place pieces and one writev, and LF stored as CR LF where asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "textops/base/Failure.h"
#include "textops/base/ByteSink.h"
#include "textops/base/UninitializedAllocator.h"

namespace textops {

// Writes all of `n` bytes to `fd`, or throws FileError with `failure` (and
// ENOSPC for a write that stops short).
void writeAll(int fd, const char* data, std::size_t n, Failure failure);
// The same for pieces written one after the other, many in one call.
void writePartsAll(int fd, const std::string_view* parts, std::size_t count, Failure failure);

// Writes text in text mode, in large blocks: each LF is stored as CR LF,
// every other byte as it stands. Every write is checked: a failed or short
// write (a full disk) throws, FileError (Failure::WorkFile) when writing to a
// file descriptor, the sink's own error otherwise.
//
// Bytes that stay where they are until the next flush() (a block just read)
// can be handed over by reference: they are then written from where they
// are, together with the buffered bytes around them, in one call, and never
// copied.
class TextWriter {
public:
    TextWriter(ByteSink& sink, std::size_t blockSize = 1 << 20);
    explicit TextWriter(int fd, std::size_t blockSize = 1 << 20);

    void write(std::string_view text);
    // Writes whole lines read as they are on disk: CR LF and a lone CR stay as
    // they are, a lone LF becomes CR LF, as text-mode reading and writing would
    // make them. `lines` starts at the beginning of a line.
    void writeDiskLines(std::string_view lines);
    void put(char c);
    // Writes the bytes as they stand.
    void writeAsIs(std::string_view bytes) { writeRaw(bytes.data(), bytes.size()); }
    // Writes the bytes as they stand, from where they are: they must stay
    // there, unchanged, until the next flush().
    void writeAsIsInPlace(std::string_view bytes);
    // Writes out what is buffered.
    void flush();
    // Bytes handed on so far, line ends expanded.
    std::uint64_t bytesWritten() const { return written_; }

private:
    class FdSink : public ByteSink {
    public:
        explicit FdSink(int fd) : fd_(fd) {}
        void write(const char* data, std::size_t n) override { writeAll(fd_, data, n, Failure::WorkFile); }
        void writeParts(const std::string_view* parts, std::size_t count) override
        {
            writePartsAll(fd_, parts, count, Failure::WorkFile);
        }

    private:
        int fd_;
    };

    // A run of bytes to write: in buf_ (from `offset`) or where it was handed over.
    struct Piece {
        const char* data;
        std::size_t offset;
        std::size_t size;
    };
    static constexpr std::size_t kMaxPieces = 1024;

    void writeRaw(const char* data, std::size_t n);
    void emit(const char* data, std::size_t n);

    FdSink fdSink_;
    ByteSink& sink_;
    std::vector<char, UninitializedAllocator<char>> buf_;
    std::size_t used_ = 0;
    std::vector<Piece> pieces_;
    std::vector<std::string_view> parts_;
    std::uint64_t written_ = 0;
};

} // namespace textops
