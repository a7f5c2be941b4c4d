#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "textops/ByteSink.h"
#include "textops/UninitializedAllocator.h"

namespace textops {

// Writes all of `n` bytes to `fd`, or throws IoError (ENOSPC for a write that stops short).
void writeAll(int fd, const char* data, std::size_t n);

// Writes text in text mode, in large blocks: each LF is stored as CR LF,
// every other byte as it stands. Every write is checked: a failed or short
// write (a full disk) throws, IoError when writing to a file descriptor, the
// sink's own error otherwise.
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
    // Writes out what is buffered.
    void flush();
    // Bytes handed on so far, line ends expanded.
    std::uint64_t bytesWritten() const { return written_; }

private:
    class FdSink : public ByteSink {
    public:
        explicit FdSink(int fd) : fd_(fd) {}
        void write(const char* data, std::size_t n) override { writeAll(fd_, data, n); }

    private:
        int fd_;
    };

    void writeRaw(const char* data, std::size_t n);
    void emit(const char* data, std::size_t n);

    FdSink fdSink_;
    ByteSink& sink_;
    std::vector<char, UninitializedAllocator<char>> buf_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;
};

} // namespace textops
