// RawLineReader: a file read in large blocks of whole lines as they are on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "textops/base/ByteSource.h"

namespace textops {

// Reads a file in large blocks of whole lines, as they are on disk: every block
// ends just after a line end (LF, CR LF, or a CR not followed by LF), so a CR LF
// pair is never split; only the last block may end with a final line that has
// no line end. A line longer than a block makes the buffer grow to hold it,
// and shrink again after it.
//
// Working on the bytes as they are spares the copying of a text-mode reader:
// the text-mode view of a line differs only in its line end (CR LF is LF).
class RawLineReader {
public:
    static constexpr std::size_t kDefaultBlockSize = 1 << 20;

    // Reads `fd`, or `source` in its place when one is given (a UTF-16 file
    // read as UTF-8).
    explicit RawLineReader(int fd, std::size_t blockSize = kDefaultBlockSize, ByteSource* source = nullptr);
    ~RawLineReader();
    RawLineReader(const RawLineReader&) = delete;
    RawLineReader& operator=(const RawLineReader&) = delete;

    // The next block; empty at the end of the file. Valid until the next call.
    // Throws FileError (Failure::Read) when a read fails.
    std::string_view next();

    // At the end: true when the file is empty or its last byte is a line end,
    // so that an empty final line follows the last one.
    bool endsWithLineEnd() const { return total_ == 0 || lastByte_ == '\n' || lastByte_ == '\r'; }

private:
    struct Buffer {
        char* data = nullptr;
        std::size_t capacity = 0;
    };
    // Gives `b` room for `size` bytes at least, keeping those it holds.
    void reserve(Buffer& b, std::size_t size);

    int fd_;
    ByteSource* source_;
    std::size_t blockSize_;
    Buffer buf_;
    std::size_t used_ = 0;     // bytes in buf_
    std::size_t consumed_ = 0; // bytes handed out by the last next()
    bool eof_ = false;
    std::uint64_t total_ = 0;
    char lastByte_ = 0;
};

} // namespace textops
