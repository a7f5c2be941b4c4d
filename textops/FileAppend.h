// appendLine(): append a line to a file unless it is present, whole or not at all.
#pragma once

#include <string>
#include <string_view>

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
// The content is converted into the file's own encoding first, and its line
// ends follow the encoding's line-end policy (textops/encoding/LineEnds.h): a
// code-page-936 file gains CR LF, the content and CR LF; a UTF-8 file gains
// the content as its new last line, with the file's own line end (and one
// before it when its last line has none).
Outcome appendLine(const std::string& path, std::string_view content, bool onlyIfAbsent, bool matchCase,
                   const FileOptions& options = {});

} // namespace textops
