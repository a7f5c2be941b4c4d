// replaceInFile(): find and replace in one file, rewritten as a whole, or described in a dry run.
#pragma once

#include <string>
#include <string_view>

#include "textops/FileAt.h"
#include "textops/FileOptions.h"
#include "textops/Outcome.h"

namespace textops {

// Rewrites the file at `path` with every occurrence of `find` replaced by
// `replace`, line by line (each line searched again after every splice), and
// tells how many replacements were made. The file is rewritten as a whole
// through a SafeRewrite, and only when something was replaced; a file without
// a match is never opened for writing. An empty search text does nothing.
//
// The file is read and written in its own encoding (options.encoding), into
// which the texts are converted first; they end at their first NUL byte. Its
// line ends follow the line-end policy (textops/encoding/LineEnds.h): every
// file keeps its line ends (CR LF, LF, a CR, none) and a UTF-8 file its
// byte-order mark: every byte outside the replaced text stays as it was.
Outcome replaceInFile(const std::string& path, std::string_view find, std::string_view replace, bool matchCase,
                      const FileOptions& options = {});
// The same for a file given by its folder and name (textops/FileAt.h).
Outcome replaceInFile(const FileAt& file, std::string_view find, std::string_view replace, bool matchCase,
                      const FileOptions& options = {});

} // namespace textops
