// MbText: the text rules of the tool: character boundaries, search, comparison, upper-casing, trimming (chief header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textops/encoding/Encoding.h"

// The text rules of the tool. A text is a run of bytes in an encoding that
// holds no NUL byte; character boundaries are found by walking forward from
// its start (Encoding::charLength), never backwards.
namespace textops {

// Length in bytes of the character that starts at `pos` (a boundary before the end).
inline std::size_t charLength(std::string_view text, std::size_t pos, const Encoding& enc)
{
    return enc.charLength(reinterpret_cast<const unsigned char*>(text.data()) + pos, text.size() - pos);
}

// Tab, LF, VT, FF, CR and space: the only white space, and only as one-byte characters.
inline bool isSpaceByte(unsigned char b)
{
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
}

// Offset of the first occurrence of `pattern` that begins on a character
// boundary of `text`, or -1. An empty pattern is found at 0.
std::ptrdiff_t find(std::string_view text, std::string_view pattern, const Encoding& enc);

// True when the two texts hold the same characters; a lead byte standing alone
// at the end of a text counts as its end.
bool equal(std::string_view a, std::string_view b, const Encoding& enc);

// Upper-cases `text` character by character. A character that is no character
// of the encoding empties the text and throws std::invalid_argument.
void upper(std::string& text, const Encoding& enc);

// Throws what `upper` throws for bytes that are no character of the
// encoding: std::invalid_argument.
[[noreturn]] void rejectCharacter();

// True when `text` holds a character that `upper` would reject. A NUL byte is
// taken as the end of a text: a lead byte before it stands alone.
bool hasInvalidCharacter(std::string_view text, const Encoding& enc);

// Removes the longest run of one-byte white-space characters from the end; a
// byte inside a longer character never counts.
void trimRightSpace(std::string& text, const Encoding& enc);
// The length that trimRightSpace would leave.
std::size_t trimmedLength(std::string_view text, const Encoding& enc);

// The number of ASCII bytes (below 0x80) that `text` starts with.
std::size_t asciiPrefixLength(std::string_view text);

// Decimal digits of a count, no sign, no leading zeros, no grouping.
std::string decimal(std::uint64_t n);

// Whether `text`, taken from a character boundary and upper-cased, begins with
// `folded` (an upper-cased text). A character that is no character of the
// encoding on the way is told apart, since upper-casing would reject it.
// With `consumed`, tells how many bytes of `text` the match took (upper-casing
// can change a character's length).
enum class FoldedPrefix { Match, NoMatch, InvalidCharacter };
FoldedPrefix foldedPrefix(std::string_view text, std::string_view folded, const Encoding& enc,
                          std::size_t* consumed = nullptr);

// Length of the text without a lead byte that stands alone at its end.
std::size_t lengthWithoutLoneLead(std::string_view text, const Encoding& enc);

// The text as a text string sees it: everything before the first NUL.
inline std::string_view asText(std::string_view bytes)
{
    auto nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

} // namespace textops
