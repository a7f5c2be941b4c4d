// summaryLine(): the closing line of the many-file form: files changed, replacements, skipped, failed.
#pragma once

#include <string>

#include "batch/Summary.h"

namespace cli {

// The closing line of the many-file form: "3 files changed, 17
// replacements; 120 without a match; skipped: 2 binary, 1 UTF-16; 1 failed:
// a/b.txt". Paths stand as they are.
std::string summaryLine(const batch::Summary& summary, bool replace, bool dryRun);

} // namespace cli
