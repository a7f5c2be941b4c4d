#pragma once

#include <string>
#include <string_view>

#include "textops/Encoding.h"
#include "textops/Outcome.h"
#include "textops/Progress.h"

namespace textops {

// Rewrites the file at `path` with every occurrence of `find` replaced by
// `replace`, line by line (each line searched again after every splice), and
// tells how many replacements were made. The file is rewritten as a whole
// through a SafeRewrite, and only when something was replaced; a file without
// a match is never opened for writing. An empty search text does nothing.
// Texts are bytes in `enc`; they end at their first NUL byte. `progress`, when
// given, follows the reading of the file and can stop it.
Outcome replaceInFile(const std::string& path, std::string_view find, std::string_view replace, bool matchCase,
                      const Encoding& enc, Progress* progress = nullptr);

} // namespace textops
