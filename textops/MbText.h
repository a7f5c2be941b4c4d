#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textops/CodePage.h"

// The text rules of the tool. A text is a run of code-page bytes that holds no
// NUL byte; character boundaries are found by walking forward from its start:
// a lead byte and the byte after it form one character, a lead byte at the very
// end stands alone, any other byte is a character by itself.
namespace textops {

// Length in bytes of the character that starts at `pos` (a boundary before the end).
inline std::size_t charLength(std::string_view text, std::size_t pos, const CodePage& cp)
{
    return (cp.isLead(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()) ? 2 : 1;
}

// Offset of the first occurrence of `pattern` that begins on a character
// boundary of `text`, or -1. An empty pattern is found at 0.
std::ptrdiff_t find(std::string_view text, std::string_view pattern, const CodePage& cp);

// True when the two texts hold the same characters; a lead byte standing alone
// at the end of a text counts as its end.
bool equal(std::string_view a, std::string_view b, const CodePage& cp);

// Upper-cases `text` in place, character by character; byte lengths never change.
// A pair that is no character of the code page empties the text and throws
// std::invalid_argument.
void upper(std::string& text, const CodePage& cp);

// True when `text` holds a two-byte pair that `upper` would reject. A NUL byte
// is taken as the end of a text: a lead byte before it stands alone.
bool hasInvalidPair(std::string_view text, const CodePage& cp);

// Removes the longest run of one-byte white-space characters (tab, LF, VT, FF,
// CR, space) from the end; the trail byte of a two-byte character never counts.
void trimRightSpace(std::string& text, const CodePage& cp);
// The length that trimRightSpace would leave.
std::size_t trimmedLength(std::string_view text, const CodePage& cp);

// The first / last `n` bytes: the whole text when n >= its length, "" when n <= 0.
std::string left(std::string_view text, std::ptrdiff_t n);
std::string right(std::string_view text, std::ptrdiff_t n);

// Decimal digits of a count, no sign, no leading zeros, no grouping.
std::string decimal(std::uint64_t n);

// Whether `text`, taken from a character boundary and upper-cased, begins with
// `folded` (an upper-cased text). A pair that is no character on the way is
// told apart, since upper-casing would reject it.
enum class FoldedPrefix { Match, NoMatch, InvalidPair };
FoldedPrefix foldedPrefix(std::string_view text, std::string_view folded, const CodePage& cp);

// Length of the text without a lead byte that stands alone at its end.
std::size_t lengthWithoutLoneLead(std::string_view text, const CodePage& cp);

// The text as a text string sees it: everything before the first NUL.
inline std::string_view asText(std::string_view bytes)
{
    auto nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

} // namespace textops
