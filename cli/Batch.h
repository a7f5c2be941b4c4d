// runBatch(): tarn-cli's many-file form, run with the command line's settings, each file told whole in path order.
#pragma once

#include <memory>
#include <stdexcept>

#include "cli/CommandLine.h"
#include "cli/TerminalText.h"
#include "textops/search/RegexSearch.h"

namespace cli {

// The many-file form: runs the many-file engine (batch/Batch.h) with the
// command line's settings, and prints what it hears: each file's output (its
// result, its diff in a dry run, its failure on stderr) whole and in path
// order, then a summary line (cli/SummaryLine.h).
//
// Returns the exit status: 0 when something was replaced or appended and
// nothing failed, 1 when nothing was, 2 when any file failed. Throws
// ConversionError for a text that cannot be taken, before any file is looked at.
// With -E, `regex` is FIND and REPLACE compiled (textops/search/RegexSearch.h).
// A list of files that cannot be read (--files-from).
class ListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

int runBatch(const CommandLine& cl, const TerminalText& terminal,
             std::shared_ptr<const textops::RegexSearch> regex = nullptr);

} // namespace cli
