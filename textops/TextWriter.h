#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace textops {

// Writes text in text mode, in large blocks: each LF is stored as CR LF,
// every other byte as it stands. Every write is checked: a failed or short
// write (a full disk) throws IoError.
class TextWriter {
public:
    explicit TextWriter(int fd, std::size_t blockSize = 1 << 20);

    void write(std::string_view text);
    // Writes whole lines read as they are on disk: CR LF and a lone CR stay as
    // they are, a lone LF becomes CR LF, as text-mode reading and writing would
    // make them. `lines` starts at the beginning of a line.
    void writeDiskLines(std::string_view lines);
    void put(char c);
    // Writes out what is buffered.
    void flush();
    // Asks the kernel to start writing out every `bytes` written, so that a
    // final fsync finds most of the file on the disk already.
    void startWritebackEvery(std::uint64_t bytes) { writebackEvery_ = bytes; }
    // Bytes handed to the file so far, line ends expanded.
    std::uint64_t bytesWritten() const { return written_; }

private:
    void writeRaw(const char* data, std::size_t n);
    void kickWriteback();

    int fd_;
    std::vector<char> buf_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t writebackEvery_ = 0;
    std::uint64_t writebackFrom_ = 0;
};

// Writes all of `n` bytes to `fd`, or throws IoError (ENOSPC for a write that stops short).
void writeAll(int fd, const char* data, std::size_t n);

} // namespace textops
