// shownUtf8(): text in a file's or the tool's encoding as UTF-8 to show, every byte that is no character marked.
#pragma once

#include <string>
#include <string_view>

#include "textops/encoding/Encoding.h"

namespace textops {

// `text` in `enc` as UTF-8, for showing it: each byte that is no character of
// `enc` becomes `mark` (U+FFFD in a window, '?' on a terminal) and the rest
// goes on after it. Never throws for the bytes.
std::string shownUtf8(std::string_view text, const Encoding& enc, std::string_view mark);

} // namespace textops
