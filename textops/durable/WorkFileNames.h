// WorkFileNames: the names of the files the engine makes beside the ones it edits, in one place.
#pragma once

#include <string>
#include <string_view>

namespace textops {

// The work file of a rewrite: "tempKiv.txt" for n = 0, else "tempKivN.txt",
// tried in that order until one is free.
std::string workFileName(int n);

// A hidden file made beside the edited one: ".tempKiv-<number><suffix>",
// the number a random one. The suffixes in use: ".tmp" (the new content
// copied from another file system), ".bak" (a backup on its way to its name).
std::string hiddenFileName(unsigned number, const char* suffix);

// The backup of the file named `name`: its name followed by the suffix.
std::string backupName(const std::string& name, const std::string& suffix);

// True for a name that the engine gives its own files above (not a backup,
// which takes a name that the user chose): a walk of folders leaves them alone.
bool isWorkFileName(std::string_view name);

} // namespace textops
