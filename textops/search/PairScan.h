// PairScan: places where two bytes of a pattern stand at their distance, found 16 or 64 bytes at a time.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace textops {

// Finds where a pattern may start by two of its bytes at once: the places
// where the text holds one of a few bytes at one offset of the pattern and one
// of a few bytes at another. With two bytes that are rare together (a pair of
// letters, a lead byte beside a letter), few places pass, and they are found
// 16 or 64 bytes at a time (SSE2, or AVX2 where the processor has it:
// textops/base/VectorWidth.h). The caller looks at each place closely.
class PairScan {
public:
    // At most this many bytes each offset may hold.
    static constexpr std::size_t kMaxBytes = 4;

    PairScan() = default;
    // `span` is the pattern's length: a start s is only reported when s + span
    // <= n. Both offsets lie below it; each set of bytes has 1 to kMaxBytes bytes.
    PairScan(std::size_t firstOffset, std::string_view firstBytes, std::size_t secondOffset,
             std::string_view secondBytes, std::size_t span);

    bool usable() const { return span_ > 0; }

    // A place of a pattern at a fixed distance from a match's start: the
    // bytes the text may hold there, and how common they are.
    struct Place {
        std::size_t offset;
        std::string bytes;
        long cost;
    };
    // The scan of the two least common places that have 1 to kMaxBytes bytes;
    // an unusable one when there are not two.
    static PairScan leastCommon(const std::vector<Place>& places, std::size_t span);

    // The first start s >= from with s + span() <= n where both offsets hold
    // one of their bytes; n when there is none.
    std::size_t next(const char* text, std::size_t n, std::size_t from) const;

private:
    std::size_t scanBytes(const unsigned char* s, std::size_t from, std::size_t last) const;

    std::size_t first_ = 0;
    std::size_t second_ = 0;
    std::string firstBytes_;
    std::string secondBytes_;
    std::size_t span_ = 0;
    int firstKind_ = 0; // how each set is compared
    int secondKind_ = 0;
    std::array<bool, 256> inFirst_{};
    std::array<bool, 256> inSecond_{};
};

} // namespace textops
