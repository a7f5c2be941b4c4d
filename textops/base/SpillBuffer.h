// SpillBuffer: bytes kept in memory up to a bound, the rest in an unnamed temporary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "textops/base/UniqueFd.h"

namespace textops {

// Bytes appended one piece after another and read back in order, whatever
// their amount: up to `memoryLimit` stay in memory; beyond it they go to a
// temporary file that has no name (O_TMPFILE, or a file removed at once where
// the file system has none) in $TMPDIR or /tmp, which goes when the buffer
// does. Failures to create, write or read that file throw FileError
// (Failure::WorkFile). Moved, never copied.
class SpillBuffer {
public:
    explicit SpillBuffer(std::size_t memoryLimit = kDefaultMemoryLimit);
    // The one moved from is left empty.
    SpillBuffer(SpillBuffer&& other) noexcept;
    SpillBuffer& operator=(SpillBuffer&& other) noexcept;

    void append(std::string_view bytes);
    void append(char c) { append(std::string_view(&c, 1)); }
    // Appends the bytes of `other`.
    void append(const SpillBuffer& other);

    std::uint64_t size() const { return spilled_ + memory_.size(); }
    bool empty() const { return size() == 0; }
    // Whether some of the bytes are in the temporary file.
    bool spilled() const { return file_.valid(); }

    // Hands the bytes to `piece` in order, in pieces of at most 64 KiB.
    void read(const std::function<void(std::string_view)>& piece) const;
    // Empties it; the temporary file goes.
    void clear();

    static constexpr std::size_t kDefaultMemoryLimit = std::size_t{64} << 10;

private:
    void spill();

    std::size_t limit_;
    std::string memory_;       // the bytes after those in the file
    UniqueFd file_;            // the temporary file, once the bytes outgrew memory
    std::uint64_t spilled_ = 0; // bytes in the file
};

} // namespace textops
