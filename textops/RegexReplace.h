// replaceRegexInFile(): replace by regular expression in one file, rewritten as a whole, or described in a dry run.
#pragma once

#include <string>

#include "textops/FileAt.h"
#include "textops/FileOptions.h"
#include "textops/Outcome.h"
#include "textops/search/RegexSearch.h"

namespace textops {

// Rewrites the file at `path` with every match of `search` replaced, each
// match once, left to right, in one pass: line by line (a match never spans
// a line end, which stays as it was), or with the whole file as one text when
// search.multiline() (the file is then held in memory, up to
// kWholeFileLimit). The file is matched in UTF-8 whatever its encoding
// (textops/search/Utf8Subject.h): every byte outside a match stays as it was,
// and bytes that are no character are never part of a match. Rewritten as a
// whole, or described in a dry run, exactly as replaceInFile() does
// (textops/ReplaceFrame.h).
//
// Refused, the file unchanged: a replacement the file's encoding cannot hold
// (Failure::TextNotRepresentable), texts taken as bytes that are no text of
// it (Failure::TextInvalid), matching that reaches a limit or the file's time
// bound (Failure::RegexLimit), a multi-line match of a larger file
// (Failure::WholeFileTooLarge).
Outcome replaceRegexInFile(const std::string& path, const RegexSearch& search, const FileOptions& options = {});

// The same for a file given by its folder and name (textops/FileAt.h).
Outcome replaceRegexInFile(const FileAt& file, const RegexSearch& search, const FileOptions& options = {});

} // namespace textops
