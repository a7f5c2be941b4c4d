// patternErrorText(): the message for a pattern or replacement that cannot be used, with a caret under the place.
#pragma once

#include <string>
#include <string_view>

#include "textops/search/RegexError.h"

namespace cli {

// The message for a regular expression or a replacement that cannot be used:
// what is wrong, at which character, and the text as given with a caret
// under that place. `shown` is the text as typed (for the terminal), `utf8`
// the same in UTF-8, in which the error's offset counts. A tab is shown as a
// tab (the caret line has one under it), another control character as \xNN.
std::string patternErrorText(const textops::RegexError& error, std::string_view shown, std::string_view utf8);

} // namespace cli
