// appendLine(): append a line to a file unless it is present, whole or not at all.
#pragma once

#include <string>
#include <string_view>

#include "textops/FileAt.h"
#include "textops/FileOptions.h"
#include "textops/Outcome.h"

namespace textops {

// Appends the content as a new line at the end of the file at `path`
// (created when missing); with `onlyIfAbsent`, only when no line of the file
// equals the content, as it is or with its trailing white space removed
// (upper-cased with the content when case is ignored). A missing file is
// created, and the outcome's notice says that it could not be read; a file
// that is there but cannot be read for that check gets nothing
// (Failure::CannotOpen). The file is locked against other Tarns from its
// first read to the append, and nothing is appended when another program
// changed it meanwhile (Failure::Changed).
//
// The content is converted into the file's own encoding first, and written
// with the file's own last line end (textops/encoding/LineEnds.h): a
// code-page-936 file gains that line end, the content and the line end again
// (CR LF where the file has none); a UTF-8 file gains the content as its new
// last line (LF where it has none), with a line end before it only when its
// last line has none.
Outcome appendLine(const std::string& path, std::string_view content, bool onlyIfAbsent, bool matchCase,
                   const FileOptions& options = {});
// The same for a file given by its folder and name (textops/FileAt.h).
Outcome appendLine(const FileAt& file, std::string_view content, bool onlyIfAbsent, bool matchCase,
                   const FileOptions& options = {});

} // namespace textops
