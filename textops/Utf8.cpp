/*
 * Implements UTF-8 as one of the engine's encodings, as a single shared instance. Its constructor
 * fills the byte tables: ASCII upper-casing, the lead bytes, and the allowed range of each lead's
 * second byte. Case mapping works on decoded code points through simpleUpper(), and upperSources()
 * uses a reverse map built once from forEachUpperMapping(). Converting to and from UTF-8 only
 * checks the text and copies it. validUtf8Prefix() and isCutUtf8() tell callers where valid text
 * stops and whether a tail is a character cut off at the end of a block.
 */
#include "textops/Utf8.h"

#include <cstring>
#include <map>
#include <stdexcept>

#include "textops/Iconv.h"
#include "textops/MbText.h"
#include "textops/UnicodeUpper.h"

namespace textops {

namespace {

// For every upper-case code point, the code points that upper-case to it.
const std::multimap<char32_t, char32_t>& lowerForms()
{
    // Built once, on first use; the callback gets the map through its void* context. A mapping a→A
    // is stored under its target as (A, a).
    static const std::multimap<char32_t, char32_t> forms = [] {
        std::multimap<char32_t, char32_t> m;
        forEachUpperMapping([](char32_t from, char32_t to, void* context) {
            static_cast<std::multimap<char32_t, char32_t>*>(context)->emplace(to, from);
        }, &m);
        return m;
    }();
    return forms;
}

} // namespace

const Utf8& Utf8::encoding()
{
    static const Utf8 utf8;
    return utf8;
}

Utf8::Utf8()
{
    fastPath_ = FastPath::Utf8;
    // Upper-casing a UTF-8 character can change how many bytes it takes.
    upperKeepsLength_ = false;
    // Only a–z change in the single-byte table; bytes from 0x80 up are parts of multi-byte
    // characters and keep their value.
    for (int b = 0; b < 256; ++b)
        upper1_[b] = static_cast<unsigned char>((b >= 'a' && b <= 'z') ? b - 0x20 : b);
    // Lead bytes and the range of the byte after each; 0xC0, 0xC1 and 0xF5
    // to 0xFF never start a character.
    for (int b = 0xC2; b <= 0xF4; ++b) {
        length_[b] = kUtf8Lead;
        secondLow_[b] = 0x80;
        secondHigh_[b] = 0xBF;
    }
    secondLow_[0xE0] = 0xA0; // no overlong forms
    secondHigh_[0xED] = 0x9F; // no surrogates
    secondLow_[0xF0] = 0x90;
    secondHigh_[0xF4] = 0x8F; // nothing above U+10FFFF
}

bool Utf8::isCharacter(const unsigned char* p, std::size_t len) const
{
    // A single byte is a character only if it is ASCII; a sequence of two or more bytes is taken
    // to be one whole character.
    return len > 1 || p[0] < 0x80;
}

std::size_t Utf8::upperChar(const unsigned char* p, std::size_t len, unsigned char* out) const
{
    if (!isCharacter(p, len))
        throw std::invalid_argument("no UTF-8 character");
    std::size_t unused = 0;
    // The character is decoded, upper-cased as a code point and encoded again, so `out` must have
    // room for up to 4 bytes.
    const char32_t c = decodeUtf8(std::string_view(reinterpret_cast<const char*>(p), len), unused);
    std::string bytes;
    appendUtf8(simpleUpper(c), bytes);
    std::memcpy(out, bytes.data(), bytes.size());
    return bytes.size();
}

std::vector<std::string> Utf8::upperSources(std::string_view folded) const
{
    std::size_t unused = 0;
    const char32_t upper = decodeUtf8(folded, unused);
    std::vector<std::string> sources;
    // `folded` counts as its own source only if upper-casing leaves it unchanged. Every code point
    // that upper-cases to it is added too, so "K" gives "K" and "k".
    if (simpleUpper(upper) == upper)
        sources.emplace_back(folded);
    const auto range = lowerForms().equal_range(upper);
    for (auto it = range.first; it != range.second; ++it) {
        std::string bytes;
        appendUtf8(it->second, bytes);
        sources.push_back(bytes);
    }
    return sources;
}

std::string Utf8::toUtf8(std::string_view text) const
{
    const std::size_t valid = validUtf8Prefix(text);
    // The error carries `valid`, the offset of the first byte that does not belong to a
    // well-formed character.
    if (valid != text.size())
        throw TextConversionError(0, valid);
    return std::string(text);
}

std::string Utf8::fromUtf8(std::string_view utf8) const
{
    return toUtf8(utf8);
}

std::size_t validUtf8Prefix(std::string_view text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs are skipped quickly, then one multi-byte character is checked. For "ab\xFF",
        // the ASCII prefix is 2 bytes, the check gives 0, and 2 is returned.
        i += asciiPrefixLength(text.substr(i));
        if (i == n)
            break;
        const std::size_t len = wellFormedUtf8Length(text.substr(i));
        if (len == 0)
            return i;
        i += len;
    }
    return n;
}

bool isCutUtf8(std::string_view tail)
{
    if (tail.empty() || tail.size() > 3)
        return false;
    // Completed with continuation bytes of the right kind, it must be well formed.
    const auto* p = reinterpret_cast<const unsigned char*>(tail.data());
    // The lead byte gives the full length: below 0xE0 two bytes, below 0xF0 three, otherwise four.
    const std::size_t len = p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
    if (p[0] < 0xC2 || p[0] > 0xF4 || tail.size() >= len)
        return false;
    // Tries each possible second byte and pads with 0x80. "\xE0" fails with E0 80 80 (overlong)
    // but passes with E0 A0 80, giving true. "\xED\xA0" keeps A0, and ED A0 80 is a surrogate,
    // giving false.
    for (unsigned char second = 0x80; second <= 0xBF; ++second) {
        if (tail.size() >= 2 && second != p[1])
            continue;
        std::string whole(tail.substr(0, 1));
        whole.push_back(static_cast<char>(second));
        for (std::size_t k = 2; k < len; ++k)
            whole.push_back(k < tail.size() ? tail[k] : '\x80');
        if (wellFormedUtf8Length(whole) == len)
            return true;
    }
    return false;
}

} // namespace textops
