#pragma once

#include <string>
#include <string_view>

#include "textops/Encoding.h"
#include "textops/Outcome.h"
#include "textops/Progress.h"

namespace textops {

// Appends CR LF, the content and CR LF to the file at `path` (created when
// missing); with `onlyIfAbsent`, only when no line of the file equals the
// content, as it is or with its trailing white space removed (upper-cased
// with the content when case is ignored). A file that cannot be read for that
// check is still appended to, and the outcome's notice says so. `progress`,
// when given, follows the presence check and can stop it.
Outcome appendLine(const std::string& path, std::string_view content, bool onlyIfAbsent, bool matchCase,
                   const Encoding& enc, Progress* progress = nullptr);

} // namespace textops
