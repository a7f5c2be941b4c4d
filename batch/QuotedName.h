// quotedName(): a file name as Tarn prints it, in quotes with C escapes when it holds a control character, a quote or a backslash.
#pragma once

#include <string>
#include <string_view>

namespace batch {

// A file name as Tarn prints it anywhere (a diff header, an outcome line, the
// summary, a message, the window): as it stands, unless it holds a control
// character, a double quote or a backslash; then in double quotes, with those
// written as C escapes (\n, \t, \033...), as git quotes a path. A name can
// then never start a line of its own in a diff, move the cursor or colour a
// terminal. Bytes from 0x80 up (a name in UTF-8 or GBK) stay as they are, but
// for the C1 controls in UTF-8 (U+0080 to U+009F), which some terminals obey.
std::string quotedName(std::string_view name);

// A message that may hold a name or other outside text (a library's error),
// with each control character, C1 ones in UTF-8 too, shown as \xNN.
std::string visibleText(std::string_view text);

} // namespace batch
