// IsNewerVersion(): whether a published version text names a newer version than the program's own.
#pragma once

#include <string_view>

// Whether the version text `published` (from the vendor site) names a newer
// version than `own`. Two dotted numbers ("2.0", "2.10.1") are compared as
// numbers, part by part, a missing part counting as 0: "1.0" is older than
// "2.0", and "2.00" and "2" are the same as "2.0". Any other text counts as
// newer unless it equals `own`.
bool IsNewerVersion(std::string_view published, std::string_view own);
