#include "MbText.h"

#include <cstring>
#include <stdexcept>

namespace textops {

namespace {

inline unsigned char byteAt(std::string_view s, std::size_t i)
{
    return static_cast<unsigned char>(s[i]);
}

inline bool isSpaceByte(unsigned char b)
{
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
}

} // namespace

std::size_t lengthWithoutLoneLead(std::string_view s, const CodePage& cp)
{
    if (!cp.hasLeadBytes() || s.empty())
        return s.size();
    std::size_t i = 0;
    while (i + 1 < s.size())
        i += cp.isLead(byteAt(s, i)) ? 2 : 1;
    // i is the last boundary; a lead byte there is the last byte and stands alone.
    if (i == s.size() - 1 && cp.isLead(byteAt(s, i)))
        return s.size() - 1;
    return s.size();
}

std::ptrdiff_t find(std::string_view text, std::string_view pattern, const CodePage& cp)
{
    const std::size_t n = text.size();
    const std::size_t m = pattern.size();
    if (m == 0)
        return 0;
    if (!cp.hasLeadBytes()) {
        auto pos = text.find(pattern);
        return pos == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(pos);
    }
    const char first = pattern[0];
    std::size_t i = 0;
    while (i < n && n - i >= m) {
        if (text[i] == first && std::memcmp(text.data() + i, pattern.data(), m) == 0)
            return static_cast<std::ptrdiff_t>(i);
        if (cp.isLead(byteAt(text, i))) {
            if (i + 1 >= n)
                break; // a lead byte at the very end: nothing further to search
            i += 2;
        } else {
            i += 1;
        }
    }
    return -1;
}

bool equal(std::string_view a, std::string_view b, const CodePage& cp)
{
    return a.substr(0, lengthWithoutLoneLead(a, cp)) == b.substr(0, lengthWithoutLoneLead(b, cp));
}

void upper(std::string& text, const CodePage& cp)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (cp.isLead(c) && i + 1 < n) {
            unsigned char lead = c;
            unsigned char trail = static_cast<unsigned char>(text[i + 1]);
            try {
                cp.upperPair(lead, trail);
            } catch (...) {
                text.clear();
                throw;
            }
            text[i] = static_cast<char>(lead);
            text[i + 1] = static_cast<char>(trail);
            i += 2;
        } else {
            // A lone lead byte at the end is left as it is.
            text[i] = static_cast<char>(cp.upperByte(c));
            i += 1;
        }
    }
}

bool hasInvalidPair(std::string_view text, const CodePage& cp)
{
    if (!cp.hasLeadBytes())
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        // Bytes below 0x80 are never lead bytes: step over them eight at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        // Then a run of characters up to the next ASCII byte.
        while (p < end) {
            const unsigned char c = *p;
            if (c < 0x80) {
                ++p;
                break;
            }
            if (!cp.isLead(c) || p + 1 == end) {
                ++p; // not a lead byte, or a lead byte alone at the end
                continue;
            }
            const unsigned char trail = p[1];
            if (trail == 0) {
                // A NUL ends a text: the lead byte before it stands alone.
                ++p;
                continue;
            }
            if (!cp.isValidTrail(trail))
                return true;
            p += 2;
        }
    }
    return false;
}

std::size_t trimmedLength(std::string_view text, const CodePage& cp)
{
    const std::size_t n = text.size();
    // Walk the characters; remember where the current run of white space began.
    std::size_t keep = 0;
    std::size_t i = 0;
    if (!cp.hasLeadBytes()) {
        keep = n;
        while (keep > 0 && isSpaceByte(byteAt(text, keep - 1)))
            --keep;
        return keep;
    }
    while (i < n) {
        unsigned char c = byteAt(text, i);
        if (cp.isLead(c) && i + 1 < n) {
            i += 2;
            keep = i;
        } else {
            i += 1;
            if (!isSpaceByte(c))
                keep = i;
        }
    }
    return keep;
}

void trimRightSpace(std::string& text, const CodePage& cp)
{
    text.resize(trimmedLength(text, cp));
}

std::string left(std::string_view text, std::ptrdiff_t n)
{
    if (n <= 0)
        return {};
    return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

std::string right(std::string_view text, std::ptrdiff_t n)
{
    if (n <= 0)
        return {};
    if (static_cast<std::size_t>(n) >= text.size())
        return std::string(text);
    return std::string(text.substr(text.size() - static_cast<std::size_t>(n)));
}

std::string decimal(std::uint64_t n)
{
    char buf[24];
    char* p = buf + sizeof buf;
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    return std::string(p, buf + sizeof buf);
}

} // namespace textops
