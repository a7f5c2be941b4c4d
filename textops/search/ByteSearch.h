// ByteSearch: a fixed run of bytes found fast, by its two least common bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "textops/search/PairScan.h"

namespace textops {

// Finds a fixed run of bytes, whatever the character boundaries. It looks for
// places where the needle's two least common bytes stand at their distance
// (PairScan, many bytes at a time) and checks the whole needle there, so that
// a needle starting with a common letter does not stop the search at every
// such letter. Cheap to call many times on short spans.
class ByteSearch {
public:
    // How common a byte is in the text searched; lower is rarer.
    using Commonness = int (*)(unsigned char b);

    explicit ByteSearch(std::string_view needle, Commonness commonness = &ByteSearch::commonness);

    // First occurrence in [p, p+n), or null. An empty needle is found at p.
    const char* find(const char* p, std::size_t n) const;

    // A rough guess of how common a byte is in Chinese and English text;
    // lower is rarer.
    static int commonness(unsigned char b);

private:
    static constexpr std::size_t kLongNeedle = 32;

    std::string needle_;
    std::size_t rare_ = 0; // position of the byte that memchr looks for
    PairScan pair_;        // the two rarest bytes, for needles of 2 to kLongNeedle bytes
};

} // namespace textops
