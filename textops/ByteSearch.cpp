/*
 * Finds a needle by scanning with memchr for its rarest byte, then comparing the whole needle at
 * the start that this byte implies. The constructor picks that position once from a fixed ranking,
 * and find() reuses it.
 */
#include "ByteSearch.h"

#include <cstring>

namespace textops {

// Line ends, spaces, frequent letters and the bytes of Chinese characters are
// common; capitals, digits and punctuation less so.
int ByteSearch::commonness(unsigned char b)
{
    // Ranked by letter frequency: 90 minus 3 per place, so 'e' gives 90 and 'z' gives 15.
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

ByteSearch::ByteSearch(std::string_view needle) : needle_(needle)
{
    // Strict < keeps the earliest of equally rare bytes. For "ab1", the digit (25) beats 'a' (84)
    // and 'b' (33), so rare_ becomes 2.
    for (std::size_t k = 1; k < needle_.size(); ++k)
        if (commonness(static_cast<unsigned char>(needle_[k])) < commonness(static_cast<unsigned char>(needle_[rare_])))
            rare_ = k;
}

const char* ByteSearch::find(const char* p, std::size_t n) const
{
    const std::size_t m = needle_.size();
    if (m == 0)
        return p;
    if (n < m)
        return nullptr;
    const char* last = p + (n - m); // the last place where the needle can start
    const char* from = p + rare_;
    const char rareByte = needle_[rare_];
    // The rare byte lies rare_ bytes after each start, so it is sought in [p+rare_, last+rare_],
    // which holds both ends. With n=10, m=3 and rare_=1, that is p+1 to p+8: 8 bytes.
    while (from <= last + rare_) {
        const void* hit = std::memchr(from, rareByte, static_cast<std::size_t>(last + rare_ - from) + 1);
        if (!hit)
            return nullptr;
        const char* start = static_cast<const char*>(hit) - rare_;
        if (std::memcmp(start, needle_.data(), m) == 0)
            return start;
        // The search resumes just past this hit, so starts are tried in order and the first match
        // wins.
        from = static_cast<const char*>(hit) + 1;
    }
    return nullptr;
}

} // namespace textops
