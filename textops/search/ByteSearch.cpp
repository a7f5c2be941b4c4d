// ByteSearch: a fixed run of bytes found fast, by its two least common bytes.
#include "textops/search/ByteSearch.h"

#include <cstring>

namespace textops {

// Line ends, spaces, frequent letters and the bytes of Chinese characters are
// common; capitals, digits and punctuation less so.
int ByteSearch::commonness(unsigned char b)
{
    static const char* const frequentLetters = "etaoinshrdlcumwfgypbvkjxqz";
    if (b == ' ' || b == '\n' || b == '\r')
        return 100;
    if (b >= 0x80)
        return 60;
    if (b >= 'a' && b <= 'z')
        return 90 - static_cast<int>(std::strchr(frequentLetters, b) - frequentLetters) * 3;
    if (b >= 'A' && b <= 'Z')
        return 20;
    if (b >= '0' && b <= '9')
        return 25;
    return 10;
}

ByteSearch::ByteSearch(std::string_view needle, Commonness commonness) : needle_(needle)
{
    // A byte that comes back often in the needle is likely to come back often
    // in the text too: weigh each byte by its count.
    long count[256] = {};
    for (char c : needle_)
        ++count[static_cast<unsigned char>(c)];
    auto cost = [&](std::size_t k) {
        const unsigned char b = static_cast<unsigned char>(needle_[k]);
        return commonness(b) * count[b];
    };
    for (std::size_t k = 1; k < needle_.size(); ++k)
        if (cost(k) < cost(rare_))
            rare_ = k;
    if (needle_.size() >= 2 && needle_.size() <= kLongNeedle) {
        std::size_t second = rare_ == 0 ? 1 : 0;
        for (std::size_t k = 0; k < needle_.size(); ++k)
            if (k != rare_ && cost(k) < cost(second))
                second = k;
        pair_ = PairScan(rare_, needle_.substr(rare_, 1), second, needle_.substr(second, 1), needle_.size());
    }
}

const char* ByteSearch::find(const char* p, std::size_t n) const
{
    const std::size_t m = needle_.size();
    if (m == 0)
        return p;
    if (n < m)
        return nullptr;
    // A long needle is checked in full at every hit of its byte, which text
    // made to resemble it would turn into a search of length times size; the
    // C library's search never looks at a byte more than a few times.
    if (m > kLongNeedle)
        return static_cast<const char*>(::memmem(p, n, needle_.data(), m));
    if (pair_.usable()) {
        for (std::size_t at = pair_.next(p, n, 0); at < n; at = pair_.next(p, n, at + 1))
            if (std::memcmp(p + at, needle_.data(), m) == 0)
                return p + at;
        return nullptr;
    }
    const char* last = p + (n - m); // the last place where the needle can start
    const char* from = p + rare_;
    const char rareByte = needle_[rare_];
    while (from <= last + rare_) {
        const void* hit = std::memchr(from, rareByte, static_cast<std::size_t>(last + rare_ - from) + 1);
        if (!hit)
            return nullptr;
        const char* start = static_cast<const char*>(hit) - rare_;
        if (std::memcmp(start, needle_.data(), m) == 0)
            return start;
        from = static_cast<const char*>(hit) + 1;
    }
    return nullptr;
}

} // namespace textops
