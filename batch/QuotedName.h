#pragma once

#include <string>
#include <string_view>

namespace batch {

// A file name as Tarn prints it anywhere (a diff header, an outcome line, the
// summary, a message, the window): as it stands, unless it holds a control
// character, a double quote or a backslash; then in double quotes, with those
// written as C escapes (\n, \t, \033...), as git quotes a path. A name can
// then never start a line of its own in a diff, move the cursor or colour a
// terminal. Bytes from 0x80 up (a name in UTF-8 or GBK) stay as they are.
std::string quotedName(std::string_view name);

} // namespace batch
