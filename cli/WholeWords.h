// wholeWordPattern(): a search text, fixed or a regular expression, turned into the pattern that finds it as a whole word (-w).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

// The regular expression that finds `find` only where no word character
// stands right before or after it: `find` itself when `isRegex`, else the
// fixed text, every ASCII character that is not a letter or a digit escaped.
// A word character is Unicode's \w: a letter of any script (a Chinese
// character too), a digit, or '_'.
std::string wholeWordPattern(std::string_view find, bool isRegex);

// How many bytes wholeWordPattern() puts before a regular expression: an
// error's place in the pattern, less this, is its place in what was typed.
std::size_t wholeWordPrefixLength();

// A fixed text as a replacement that puts it in as it stands ('$' and '\' escaped).
std::string literalReplacement(std::string_view text);

} // namespace cli
